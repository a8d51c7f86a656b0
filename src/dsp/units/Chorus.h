#pragma once

#include "dsp/units/FilterSections.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tamsvik::dsp
{

/** Modulated-delay chorus: the wet path is high-passed so that the lows stay
    centred, read by cubic interpolation from a ring swept by a sine LFO (cosine
    on the second channel). Audio thread only, after prepare. */
class Chorus
{
public:
    struct Settings
    {
        float delayMs = 8.0f;
        float depthMs = 1.5f;
        float rateHz = 0.7f;
        float mix = 0.0f;
        float highPassHz = 200.0f;
    };

    /** False unless 8000 <= rate <= 768000, maxBlock >= 1 and 1 or 2 channels. */
    [[nodiscard]] bool prepare (double sampleRate, int maxBlock, int channels);
    void setParameters (const Settings& settings) noexcept;
    void reset() noexcept;
    [[nodiscard]] bool process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Integrates the LFO phase over a block for the editor's record of phases. */
    void recordPhase (const Settings& settings, bool restart, int numSamples, bool record) noexcept;

    struct PhaseEntry { int32_t index; float phase; int32_t continuous; };
    static constexpr int recordSize = 256;
    const std::array<PhaseEntry, recordSize>& phaseRecord() const noexcept { return phases; }
    int32_t phaseRecordCount() const noexcept { return phaseCount; }

    int largestDelay() const noexcept { return maxDelay; }
    double phase() const noexcept { return lfoPhase; }

private:
    struct Smoothed
    {
        double value = 0.0, target = 0.0, coefficient = 0.0, snap = 0.0;
        int stages = 1;
        double inner = 0.0;

        bool step() noexcept;
        void jump() noexcept { value = inner = target; }
    };

    void designHighPass() noexcept;
    double readCubic (const std::vector<float>& ring, double delay) const noexcept;

    double rate = 48000.0;
    int channels = 0, ringSize = 0, ringMask = 0, maxDelay = 0, writeIndex = 0;
    std::array<std::vector<float>, 2> rings;
    Smoothed centre, depth, lfoRate, corner;
    double lfoPhase = 0.0;
    double mix = 0.0, mixTarget = 0.0, mixStep = 0.0;
    int mixRampLength = 1, mixRampLeft = 0, rampInLength = 1;
    std::array<int, 2> rampIn {};
    std::array<std::array<HighPassSection, 2>, 2> highPass {};
    std::array<bool, 2> channelUsed {};
    std::array<PhaseEntry, recordSize> phases {};
    int32_t phaseCount = 0, phaseSamples = 0;
    double recordedPhase = 0.0, recordedRate = 0.0;
    bool prepared = false;
};

} // namespace tamsvik::dsp
