#pragma once

#include "dsp/chain/EnvelopeDisplay.h"
#include "dsp/chain/FadedStage.h"
#include "dsp/chain/StageSettings.h"
#include "dsp/units/Chorus.h"
#include "dsp/units/Compressor.h"
#include "dsp/units/Delay.h"
#include "dsp/units/EnvelopeFilter.h"
#include "dsp/units/FilterSections.h"
#include "dsp/units/InputFilter.h"
#include "dsp/units/NoiseGate.h"
#include "dsp/units/OctaveDivider.h"
#include "dsp/units/Reverb.h"

#include <array>

namespace tamsvik
{

/** The framework's self-contained effect chain of the bass product kind: its own
    gate, compressor, filter taps, octave, envelope filter, chorus, delay and
    reverb, all configured from one StageSettings snapshot. Constructed with the
    default sound; prepared and run only by products that use it. */
class EffectsChain
{
public:
    EffectsChain();

    /** Readies every unit (message thread). Returns false when a unit refused;
        the units that took the rate, block and channels still run. */
    [[nodiscard]] bool prepare (double sampleRate, int maxBlock, int channels);
    bool isPrepared() const noexcept { return prepared; }
    bool isCompressorPrepared() const noexcept { return compReady; }
    bool isOctavePrepared() const noexcept { return octaveReady; }
    bool isEnvelopePrepared() const noexcept { return envelopeReady; }
    bool isChorusPrepared() const noexcept { return chorusReady; }
    int getNumChannels() const noexcept { return channels; }

    /** Carries the delay and reverb settings into the chain. */
    void applySettings (const StageSettings& settings) noexcept;

    //==========================================================================
    // Unit setters: each compares with the last applied values and recomputes
    // only on a change; values that are not finite are skipped.

    void applyChorusSettings (const StageSettings& settings) noexcept;
    void applyEnvelopeSettings (const StageSettings& settings) noexcept;
    void applyDynamicsSettings (const StageSettings& settings) noexcept;

    /** The level that counts as a played note: the gate's threshold (-90..-20 dB)
        while the gate is on, else -50 dB. The octave tracks above it. */
    static float trackingThresholdDb (const StageSettings& settings) noexcept;

    /** The envelope filter's record from the settings and the last record. */
    static dsp::EnvelopeFilter::Settings envelopeRecord (const StageSettings& settings,
                                                         const dsp::EnvelopeFilter::Settings& previous) noexcept;

    struct BassFilter
    {
        bool highPassOn = false, lowPassOn = false;
        float highPassHz = 22.0f, lowPassHz = 4500.0f;
    };
    static BassFilter pickBassFilter (const StageSettings& settings) noexcept;

    /** The two-corner filter after the cabinet, with the bass high-pass and low-pass corners. */
    void runPostCabFilter (const StageSettings& settings, float* const* channels, int numChannels, int numSamples) noexcept;

    /** Runs one filter tap (0..3) on a channel: two high-pass sections and two low-pass ones. */
    void runFilterTap (int tap, const StageSettings& settings, float* samples, int numSamples) noexcept;

    //==========================================================================
    // The faded places of the delay and the reverb.

    void runDelayPlace (const StageSettings& settings, float* const* channels, int numChannels, int numSamples) noexcept;
    void runReverbPlace (const StageSettings& settings, float* const* channels, int numChannels, int numSamples) noexcept;

    dsp::NoiseGate& gate() noexcept { return noiseGate; }
    dsp::Compressor& compressor() noexcept { return comp; }
    dsp::OctaveDivider& octave() noexcept { return octaveUnit; }
    dsp::EnvelopeFilter& envelope() noexcept { return envelopeUnit; }
    dsp::Chorus& chorus() noexcept { return chorusUnit; }
    dsp::Delay& delay() noexcept { return echo; }
    dsp::Reverb& reverb() noexcept { return room; }
    const dsp::Delay& delay() const noexcept { return echo; }
    const dsp::Reverb& reverb() const noexcept { return room; }
    const dsp::Chorus::Settings& chorusSettings() const noexcept { return chorusApplied; }
    const dsp::EnvelopeFilter::Settings& envelopeSettings() const noexcept { return envelopeApplied; }
    const dsp::OctaveDivider::Settings& dynamicsSettings() const noexcept { return octaveApplied; }
    PeakRing& delayPeaks() noexcept { return delayRing; }
    EnvelopeDisplay& envelopeDisplay() noexcept { return envelopeTrace; }
    PeakRing& reverbPeaks() noexcept { return reverbRing; }

private:
    double rate = 48000.0;
    int maxBlock = 1, channels = 2;
    bool prepared = false, delayReady = false, reverbReady = false, chorusReady = false;
    bool compReady = false, octaveReady = false, envelopeReady = false;

    dsp::NoiseGate noiseGate;
    dsp::Compressor comp;
    dsp::InputFilter postCabFilter;

    struct FilterTap
    {
        std::array<dsp::HighPassSection, 2> highPass {};
        std::array<dsp::SvfSection, 2> lowPass {};
        bool designed = false, highPassRan = false;
        float highPassHz = 0.0f, lowPassHz = 0.0f;
    };
    std::array<FilterTap, 4> taps {};

    dsp::OctaveDivider octaveUnit;
    dsp::OctaveDivider::Settings octaveApplied;
    bool octaveValid = false;
    dsp::EnvelopeFilter envelopeUnit;
    dsp::EnvelopeFilter::Settings envelopeApplied;
    bool envelopeValid = false;
    dsp::Chorus chorusUnit;
    dsp::Chorus::Settings chorusApplied;
    bool chorusValid = false;

    dsp::Delay echo;
    dsp::Reverb room;
    int reverbTypeApplied = -1;
    float reverbDecayApplied = 0.0f, reverbPredelayApplied = -1.0f, reverbHpfApplied = -1.0f;

    FadedStage delayPlace, reverbPlace;
    PeakRing delayRing, reverbRing;
    EnvelopeDisplay envelopeTrace;
};

} // namespace tamsvik
