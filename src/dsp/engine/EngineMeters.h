#pragma once

#include "dsp/engine/HistoryRing.h"
#include "dsp/engine/StageTable.h"

#include <array>
#include <atomic>
#include <cmath>

namespace tamsvik::dsp
{

/** A float that only ever rises, by compare-and-swap. */
inline void raiseAtomic (std::atomic<float>& target, float value) noexcept
{
    float stored = target.load (std::memory_order_relaxed);

    while (value > stored && ! target.compare_exchange_weak (stored, value, std::memory_order_relaxed))
    {
    }
}

/** 20 log10 (peak), floored at -90 dB. */
inline float levelDb (float peak) noexcept
{
    return peak > 0.0f ? std::fmax (-90.0f, 20.0f * std::log10 (peak)) : -90.0f;
}

/** What the audio thread publishes for the editor: levels in dB, sticky flags,
    monitor rings and load figures. Single writer (the audio thread); every
    figure is a single atomic word, so readers need no lock. */
struct EngineMeters
{
    static constexpr int loadHistorySize = 360;

    std::atomic<float> inputLevelDb { -90.0f };
    std::atomic<bool> inputClip { false };
    std::atomic<float> litPeak { -1.0f }, litValue { -1.0f };
    std::atomic<float> gateGainDb { 0.0f };
    std::atomic<bool> gateClosing { false };
    std::atomic<float> compGainDb { 0.0f };
    /** Peaks before and after the drive stage; they only rise (the reader resets them). */
    std::atomic<float> driveInputPeak { 0.0f }, driveOutputPeak { 0.0f };
    std::atomic<float> ampLevelDb { -90.0f };
    std::atomic<float> cabLevelDb { -90.0f };
    std::atomic<float> limiterGainDb { 0.0f };
    std::atomic<bool> limiterActive { false };
    std::atomic<float> outputLevelDb { -90.0f };
    std::atomic<bool> outputClip { false };

    std::array<std::atomic<float>, numLoadSlots> stageLoad {}, stageLoadPeak {};
    std::atomic<int> overrunCount { 0 };
    std::array<std::atomic<float>, loadHistorySize> loadHistory {};
    std::atomic<int> loadHistoryIndex { 0 };
    std::atomic<float> engineLoad { 0.0f };

    HistoryRing ampRawHistory, ampHistory, cabHistory, reverbInHistory, reverbWetHistory, cabMonitor;
    /** The amp's input, channel 0, as the capture stage receives it: the monitor's dry tap. */
    HistoryRing ampInputHistory;
};

} // namespace tamsvik::dsp
