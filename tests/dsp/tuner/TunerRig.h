#pragma once

#include "dsp/tuner/StrobeDisplay.h"
#include "dsp/tuner/TunerAnalyser.h"
#include "dsp/tuner/TunerHistory.h"
#include "dsp/tuner/TunerRing.h"

#include <functional>
#include <memory>
#include <vector>

namespace tamsvik::test
{

/** The tuner's objects as the processor holds them, ticked at 30 Hz by a fake
    clock while a signal function feeds the ring like the audio thread would. */
struct TunerRig
{
    explicit TunerRig (double rate = 48000.0) : sampleRate (rate)
    {
        inputs.sampleRate = rate;
        inputs.editorOpen = true;
        inputs.tunerOn = true;
        inputs.tuningId = "guitar";
    }

    /** Feeds ticks × 1/30 s of signal (sample index → value) and runs the tuner step after each. */
    void run (int ticks, const std::function<float (int64_t)>& signal)
    {
        for (int t = 0; t < ticks; ++t)
        {
            const auto target = static_cast<int64_t> ((elapsedTicks + 1) * sampleRate / 30.0);
            block.resize ((size_t) (target - samplePosition));
            for (auto& v : block)
                v = signal (samplePosition++);
            ring->write (block.data(), (int) block.size());

            ++elapsedTicks;
            nowMs = startMs + static_cast<uint32_t> (elapsedTicks * 1000 / 30);
            history->step (*ring, *strobe, *analyser, inputs, nowMs);
        }
    }

    double sampleRate;
    TunerTickInputs inputs;
    std::unique_ptr<TunerRing> ring = std::make_unique<TunerRing>();
    std::unique_ptr<TunerHistory> history = std::make_unique<TunerHistory>();
    std::unique_ptr<StrobeDisplay> strobe = std::make_unique<StrobeDisplay>();
    std::unique_ptr<TunerAnalyser> analyser = std::make_unique<TunerAnalyser>();
    uint32_t startMs = 0xFFFF0000u;   // the clock wraps during the test
    uint32_t nowMs = startMs;
    int64_t elapsedTicks = 0;
    int64_t samplePosition = 0;
    std::vector<float> block;
};

inline std::function<float (int64_t)> sine (double frequency, double rate, double amplitude = 0.3)
{
    return [=] (int64_t i) { return static_cast<float> (amplitude * std::sin (6.283185307179586 * frequency * (double) i / rate)); };
}

inline std::function<float (int64_t)> silence()
{
    return [] (int64_t) { return 0.0f; };
}

} // namespace tamsvik::test
