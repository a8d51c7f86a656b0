/*
 * Defines the plain snapshot that the effect stages work from and the reader that fills it. bind()
 * resolves the parameters up front, and each later read() returns a fresh StageSettings by value.
 * Code that keeps one snapshot for a whole chunk therefore sees settings that do not move under
 * it, even while the parameters change.
 */
#pragma once

#include "dsp/engine/EngineParameters.h"

#include <array>

namespace tamsvik
{

/** A snapshot of every effect setting, read once per chunk, that the second
    effects chain and the bass stages consume. */
struct StageSettings
{
    // The numeric defaults here are repeated as fallbacks in StageSettingsReader::read(), so a
    // change to one belongs in both places.
    bool gateOn = false;
    float gateThresholdDb = -50.0f;
    bool gateBeforeAmp = false;
    int gateDecay = 0;

    // As filled by read(), this already includes presence and product kind, so a consumer need not
    // test them again.
    bool compOn = false;
    float compAmount = 0.0f, compThresholdDb = -24.0f, compRatio = 4.0f;
    int compAttack = 1, compRelease = 0, compCharacter = 2;

    bool octaveOn = false;
    float octaveAmount = 0.0f, octaveToneHz = 120.0f;

    bool envelopeOn = false;
    float envelopeAmount = 0.0f;
    int envelopeMode = 0, envelopeDirection = 0;
    float envelopeResonance = 4.0f;
    int envelopeRange = 1;
    bool envelopeKeepLows = true;
    float envelopeKeepHz = 150.0f, envelopeReleaseMs = 120.0f;

    bool chorusOn = false;
    float chorusAmount = 0.0f, chorusRateHz = 0.7f, chorusCrossoverHz = 200.0f;

    bool delayPresent = true, delayOn = false, delayAfterCab = false, delaySync = true, delayHostTempo = true;
    int delayDivision = 5;
    float delayBpm = 120.0f;
    // Tempo handed to read() by its caller rather than taken from a parameter; 0 until then.
    double hostBpm = 0.0;
    float delayTimeMs = 350.0f, delayRepeats = 35.0f, delayDark = 45.0f, delayOffset = 0.0f, delayMix = 0.0f;

    bool reverbPresent = true, reverbOn = false, reverbAfterCab = false;
    int reverbType = 3;
    float reverbMix = 30.0f, reverbDecay = 1.0f, reverbPredelayMs = 0.0f, reverbHpfHz = 120.0f;

    bool cabOn = true;
    float cabMix = 70.0f;

    bool bassHpfOn = false;
    int bassHpfChoice = 0;
    float bassHpfHz4 = 32.0f, bassHpfHz5 = 22.0f;
    bool bassLpfOn = false;
    int bassLpfChoice = 0;
    float bassLpfHzFingers = 4500.0f, bassLpfHzSlap = 9500.0f;

    // read() does not set this, so a new snapshot carries false.
    bool hpfHold = false;
};

/** Resolves the parameters of the snapshot once (message thread) and reads them
    into a StageSettings on the audio thread. */
class StageSettingsReader
{
public:
    using Value = dsp::EngineParameters::Value;

    // Has to finish before read() runs on another thread, because the slots it writes are plain
    // values without synchronisation.
    void bind (const dsp::EngineParameters::Lookup& find, const dsp::ProductStages& product);

    /** Missing parameters take the defaults of StageSettings. */
    StageSettings read (double hostBpm) const noexcept;

private:
    // Indexes both ids and values. The order must match the id table, and numIds must stay last
    // because it sizes both arrays.
    enum Id : int
    {
        gateOn, gateThreshold, gatePos, gateDecay,
        compPresent, compOn, comp, compThreshold, compRatio, compAttack, compRelease, compCharacter,
        octavePresent, octaveOn, octave, octaveToneHz,
        filterPresent, filterOn, filter, filterMode, filterDirection, filterResonance, filterRange,
        filterKeepLows, filterKeepHz, filterReleaseMs,
        chorusPresent, chorusOn, chorus, chorusRateHz, chorusCrossoverHz,
        delayPresent, delayOn, delayPlace, delaySync, delayHostTempo, delayDiv, delayBpm, delayTimeMs,
        delayRepeats, delayDark, delayOffset, delayMix,
        reverbPresent, reverbOn, reverbPlace, reverbType, reverbMix, reverbDecay, reverbPredelay, reverbHpfHz,
        cabOn, cabMix, bassHpfOn, bassHpf, bassHpfHz4, bassHpfHz5, bassLpfOn, bassLpf, bassLpfHzFingers, bassLpfHzSlap,
        numIds
    };

    static const std::array<const char*, numIds> ids;
    // Holds pointers to the live parameter values, null where none was found, so what they point
    // to must outlive the reader.
    std::array<Value, numIds> values {};
    dsp::ProductStages product;
};

} // namespace tamsvik
