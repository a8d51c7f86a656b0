#pragma once

#include "dsp/engine/StageFade.h"
#include "dsp/units/EnvelopeTiming.h"
#include "dsp/units/FilterSections.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tamsvik::dsp
{

/** Pedal compressor for one channel with five characters: "Smooth" and "Punchy"
    run a classic feed-forward core, "Opto", "FET" and "Squash" a character core
    (feedback or feed-forward, with saturation or darkening); switching between
    the two groups crossfades. An automatic make-up gain follows the average
    reduction, and the amount blends dry and wet. Audio thread only, after prepare. */
class Compressor
{
public:
    enum Character : int { smooth, punchy, opto, fet, squash };

    /** Attack time in ms of a character and an attack choice ("Slow", "Med", "Fast"). */
    static double attackMs (int character, int attack) noexcept;
    /** Release range in ms of a character: { lower, upper }. */
    static std::array<double, 2> releaseRangeMs (int character) noexcept;

    /** Rate 48000 when not positive; false (unprepared) above 3 MHz. */
    [[nodiscard]] bool prepare (double sampleRate, int maxBlock);
    void reset() noexcept;

    /** Taken at once; an amount above 0 makes the unit sound at once. */
    void setAmount (double amount) noexcept;

    /** One channel in place. `fade` is the stage fade of this chunk. */
    void process (float* samples, int numSamples, double amount, const FadeRamp& fade,
                  int attack, int release, int character, double thresholdDb, double ratio) noexcept;

    /** The last sample's gain reduction, <= 0 dB. */
    float gainReductionDb = 0.0f;
    /** Set by the caller each chunk: the block buffers are kept for the monitor. */
    uint8_t monitor = 0;

    struct MonitorView { const float* input; const float* wet; const float* mixed; const float* gainDb; int length; };
    /** Null pointers unless the monitor flag was set for the last processed chunk. */
    MonitorView monitorView() const noexcept;

    double targetThresholdDb() const noexcept { return thresholdTarget; }
    double targetRatio() const noexcept { return ratioTarget; }
    double currentReleaseMs() const noexcept { return releaseMsNow; }
    double currentAttackMs() const noexcept { return attackMsNow; }
    double currentAmount() const noexcept { return amountNow; }
    bool isPrepared() const noexcept { return prepared; }

private:
    void deriveTimes() noexcept;
    double classicSample (double x) noexcept;
    double characterSample (double x, double detector) noexcept;
    double saturate (double y, double drive) noexcept;

    bool prepared = false, idle = false;
    double rate = 48000.0;
    int maxBlock = 1, pieceLength = 48;

    // Settings now and their targets.
    int attackIndex = 1, releaseIndex = 0, characterIndex = 0;
    double thresholdTarget = -20.0, ratioTarget = 4.0, thresholdNow = -20.0, ratioNow = 4.0;
    double amountNow = 0.0, amountTarget = 0.0;
    double attackMsNow = 15.0, releaseMsNow = 80.0;
    double derivedThreshold = 1.0e9, derivedRatio = 0.0, derivedAttack = -1.0, derivedRelease = -1.0;
    int derivedCharacter = -1;

    // Rate-dependent constants.
    double amountStep = 0.0, crossfadeStep = 0.0, averageCoefficient = 0.0, estimateCoefficient = 0.0;
    double peakHoldCoefficient = 0.0, meanSquareCoefficient = 0.0, envelopeCoefficient = 0.0, darkCoefficient = 0.0;
    double fastOptoCoefficient = 0.0, memoryRiseCoefficient = 0.0;
    static constexpr double inputGate = 0.0031622776601683794;   // -50 dB

    // Classic core.
    EnvelopeTiming classicDetector;
    double classicGainDb = 0.0, classicAttack = 0.0, classicRelease = 0.0;

    // Character core.
    std::array<HighPassSection, 2> detectorHighPass {};
    double meanSquare = 0.0, reduction = 0.0, memory = 0.0, attackAlpha = 0.0, releaseAlpha = 0.0;
    double saturationEnvelope = 0.0, darkState = 0.0;
    std::array<double, 31> halfBand {};
    std::array<double, 32> upHistory {}, downHistory {};
    int upIndex = 0, downIndex = 0;

    // Output stage.
    double crossfade = 0.0, averageReduction = 0.0, estimate = 0.0, makeUpDb = 0.0, inputPeak = 0.0;
    int64_t sinceReset = 0;

    std::vector<float> inputCopy, classicOut, characterOut, wetOut, mixedOut, gainTrace;
    int monitoredLength = 0;
};

} // namespace tamsvik::dsp
