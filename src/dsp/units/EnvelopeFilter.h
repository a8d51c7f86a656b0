/*
 * Holds the settings, the level follower, the cutoff and the crossover sections of one effect,
 * together with the declarations of the steps that process runs for each sample. Level detection
 * feeds the follower, its envelope selects a cutoff target, and the split, filter and mix step
 * then works on the channels. The filter and crossover arrays have two entries, which limits the
 * kept state to two channels. The members are plain values without atomics, so the getters belong
 * on the thread that changes them.
 */
#pragma once

#include "dsp/units/EnvelopeTiming.h"
#include "dsp/units/FilterSections.h"

#include <array>
#include <cstdint>

namespace tamsvik::dsp
{

/** Envelope-controlled resonant filter applied above a crossover, so that the
    lowest band stays clean. The played level sweeps the cutoff between two
    corners (up or down). Audio thread only, after prepare. */
class EnvelopeFilter
{
public:
    struct Settings
    {
        double sensitivityDb = 6.0;   // -24..36
        double attackMs = 3.0;        // 0.1..100
        double releaseMs = 120.0;     // 5..2000
        double frequencyA = 150.0;    // 20..12000
        double frequencyB = 3000.0;
        bool sweepDown = false;
        double q = 4.0;               // 0.5..12
        double mix = 1.0;             // 0..1
        double crossoverHz = 150.0;   // 80..300
        double amount = 1.0;          // 0..1
    };

    // Passes the member itself as the argument, so setParameters has to cope with a reference to
    // the very object it may write.
    EnvelopeFilter() { setParameters (settings); }

    [[nodiscard]] bool prepare (double sampleRate);
    void setParameters (const Settings& settings) noexcept;
    // The channel samples are writable and the side chain is read-only.
    [[nodiscard]] bool process (float* const* channels, int32_t numChannels, int32_t numSamples,
                  const float* const* sideChain, int32_t sideChainChannels) noexcept;

    // This is a reference to the live member: copy it to keep values across a later setParameters.
    const Settings& getSettings() const noexcept { return settings; }
    /** The cutoff now, in Hz. */
    double currentFrequency() const noexcept { return cutoffHz; }
    double detectionThreshold() const noexcept { return threshold; }
    // Tests a counter, not a setting, so it holds for as long as wetCount is above 0.
    bool isSwitchedOn() const noexcept { return wetCount > 0; }
    bool isSplit() const noexcept { return splitCount > 0; }

private:
    struct Smoothed
    {
        double value = 0.0, target = 0.0;
        bool step (double c) noexcept;
    };

    void clearState() noexcept;
    void deriveFromSettings() noexcept;
    void designCrossover() noexcept;
    // The steps of one sample, in the order process runs them.
    double detectionLevel (const float* const* input, int32_t numChannels, int32_t i) const noexcept;
    bool stepSettings() noexcept;
    double followLevel (double level) noexcept;
    double sweepTarget (double envelope) const noexcept;
    void moveCutoff (double target) noexcept;
    void advanceFades (bool on) noexcept;
    void splitFilterAndMix (float* const* channels, int32_t numChannels, int32_t i, double split, double wet) noexcept;
    void flushStates() noexcept;

    Settings settings;
    // The default topHz is 0.45 * 48000 = 21600, so it belongs to the default rate.
    double rate = 48000.0, smoothing = 1.0, cutoffSmoothing = 1.0, topHz = 21600.0;
    Smoothed sensitivity, bottom, top, sweep, q, mix, crossover, amount;
    EnvelopeTiming follower;
    double threshold = 0.0, inverseQ = 0.25, resonanceGain = 0.5;
    double cutoffLog2 = 0.0, cutoffHz = 21600.0;
    double a1 = 1.0, a2 = 0.0, a3 = 0.0, k = 0.25;
    std::array<double, 2> ic1 {}, ic2 {};
    std::array<HighPassSection, 2> splitHighPass {};
    std::array<std::array<SvfSection, 2>, 2> splitLowPass {};   // 24 dB per octave: two in series
    int wetLength = 1200, splitLength = 480, holdLength = 9600;
    int wetCount = 0, splitCount = 0, holdCount = 0;
    std::array<bool, 2> used {};
    int32_t sinceFlush = 0;
    bool prepared = false;
};

} // namespace tamsvik::dsp
