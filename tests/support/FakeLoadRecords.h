/*
 * Answers the LoadRecords interface from public fields that the caller fills directly. The getters
 * return those fields or fixed values and compute nothing, so a change to a field shows at the
 * next read.
 */
#pragma once

#include "core/InstrumentRecords.h"
#include "core/ParameterIds.h"

#include <array>
#include <map>
#include <string>

namespace tamsvik::test
{

/** Load figures as a test, a shot or a benchmark sets them, with the reset
    the load panel asks for. A switch the map does not hold reads as missing. */
struct FakeLoadRecords : LoadRecords
{
    // Indexed by slot without a range check, so a slot must lie from 0 to slotCount - 1.
    std::array<float, slotCount> mean {}, worst {};
    std::array<float, historySize> history {};
    int overruns = 0, newest = 0, blockSize = 256;
    dsp::ProductStages stages;
    std::map<std::string, float> switches { { ids::tunerOn, 1.0f }, { ids::preampOn, 1.0f }, { "delay_on", 0.0f },
                                            { ids::reverbOn, 1.0f }, { "cab_on", 1.0f } };
    // Counts the calls of resetLoad(), so a caller can tell that a reset was asked for even when
    // the figures were already zero.
    int resets = 0;

    float meanLoad (int slot) const noexcept override { return mean[(size_t) slot]; }
    float worstLoad (int slot) const noexcept override { return worst[(size_t) slot]; }
    int overrunCount() const noexcept override { return overruns; }
    float historyAt (int index) const noexcept override { return history[(size_t) index]; }
    int historyIndex() const noexcept override { return newest; }
    void resetLoad() noexcept override
    {
        ++resets;
        // Only the worst figures, the history and the overruns are cleared; mean and newest keep
        // their values.
        worst.fill (0.0f);
        history.fill (0.0f);
        overruns = 0;
    }
    double loadRate() const noexcept override { return 48000.0; }
    int loadBlockSize() const noexcept override { return blockSize; }
    dsp::ProductStages productStages() const noexcept override { return stages; }
    juce::String productName() const override { return "Sorrelwick Amp"; }
    juce::String stereoModeName() const override { return "Stereo"; }
    float switchValue (const char* id) const noexcept override
    {
        const auto found = switches.find (id);
        // -1 keeps a missing switch apart from one that is off: "delay_on" gives 0 by default, an
        // id not in the map -1.
        return found != switches.end() ? found->second : -1.0f;
    }
};

} // namespace tamsvik::test
