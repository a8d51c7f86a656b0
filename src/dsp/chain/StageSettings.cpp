/*
 * Turns the live parameter values into one StageSettings snapshot. bind() looks up each id once
 * and keeps what the lookup returns; read() then only loads those values, applies fallbacks, and
 * combines presence, switch and product kind into plain on flags. The id table and the Id enum
 * share one order, which ties each name to its slot. Before bind() the slots are null, so the
 * switches read through on() take their fallbacks.
 */
#include "dsp/chain/StageSettings.h"

#include "params/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{

// The position is the only link to the Id enum, so a new id goes to the same place in both lists.
// Two swapped entries still compile, but each field then reads the other's parameter. A missing
// entry leaves a null name at the end of the table.
const std::array<const char*, StageSettingsReader::numIds> StageSettingsReader::ids {
    tamsvik::ids::gateOn, tamsvik::ids::gateThreshold, tamsvik::ids::gatePos, tamsvik::ids::gateDecay,
    tamsvik::ids::compPresent, tamsvik::ids::compOn, tamsvik::ids::comp, tamsvik::ids::compThreshold, tamsvik::ids::compRatio, tamsvik::ids::compAttack, tamsvik::ids::compRelease, tamsvik::ids::compCharacter,
    tamsvik::ids::octavePresent, tamsvik::ids::octaveOn, tamsvik::ids::octave, tamsvik::ids::octaveToneHz,
    tamsvik::ids::filterPresent, tamsvik::ids::filterOn, tamsvik::ids::filter, tamsvik::ids::filterMode, tamsvik::ids::filterDirection, tamsvik::ids::filterResonance, tamsvik::ids::filterRange,
    tamsvik::ids::filterKeepLows, tamsvik::ids::filterKeepHz, tamsvik::ids::filterReleaseMs,
    tamsvik::ids::chorusPresent, tamsvik::ids::chorusOn, tamsvik::ids::chorus, tamsvik::ids::chorusRateHz, tamsvik::ids::chorusCrossoverHz,
    tamsvik::ids::delayPresent, tamsvik::ids::delayOn, tamsvik::ids::delayPlace, tamsvik::ids::delaySync, tamsvik::ids::delayHostTempo, tamsvik::ids::delayDiv, tamsvik::ids::delayBpm, tamsvik::ids::delayTimeMs,
    tamsvik::ids::delayRepeats, tamsvik::ids::delayDark, tamsvik::ids::delayOffset, tamsvik::ids::delayMix,
    tamsvik::ids::reverbPresent, tamsvik::ids::reverbOn, tamsvik::ids::reverbPlace, tamsvik::ids::reverbType, tamsvik::ids::reverbMix, tamsvik::ids::reverbDecay, tamsvik::ids::reverbPredelay, tamsvik::ids::reverbHpfHz,
    tamsvik::ids::cabOn, tamsvik::ids::cabMix, tamsvik::ids::bassHpfOn, tamsvik::ids::bassHpf, tamsvik::ids::bassHpfHz4, tamsvik::ids::bassHpfHz5, tamsvik::ids::bassLpfOn, tamsvik::ids::bassLpf,
    tamsvik::ids::bassLpfHzFingers, tamsvik::ids::bassLpfHzSlap,
};

void StageSettingsReader::bind (const dsp::EngineParameters::Lookup& find, const dsp::ProductStages& stages)
{
    // Kept because read() needs the product kind to decide which stages may run at all.
    product = stages;

    for (size_t i = 0; i < ids.size(); ++i)
        values[i] = find (ids[i]);
}

StageSettings StageSettingsReader::read (double hostBpm) const noexcept
{
    using P = dsp::EngineParameters;
    auto value = [this] (Id id, float fallback) { return P::read (values[(size_t) id], fallback); };
    // A switch counts as on above 0.5, so 0.5 itself is off, and so is a value that is not a
    // number. The load is relaxed: each parameter is read by itself, with no ordering between
    // them.
    auto on = [this] (Id id, bool fallback)
    {
        const auto* p = values[(size_t) id];
        return p == nullptr ? fallback : p->load (std::memory_order_relaxed) > 0.5f;
    };
    // Choices arrive as floats and are rounded to the nearest index, so 1.9999 gives 2 where a
    // plain cast would give 1. The finite check comes first because converting NaN or infinity to
    // int is undefined.
    auto choice = [&value] (Id id, int fallback)
    {
        const float v = value (id, (float) fallback);
        return std::isfinite (v) ? (int) std::nearbyint (v) : fallback;
    };
    // A stage runs only when it is both present and switched on. A missing parameter counts as
    // true, so without a presence parameter the switch alone decides.
    auto stage = [&on] (Id present, Id sw) { return on (present, true) && on (sw, true); };

    const bool bass = product.isBass();
    StageSettings s;
    s.gateOn = on (gateOn, true);
    s.gateThresholdDb = value (gateThreshold, -50.0f);
    // Index 0 means before the amp. The fallback of 1 therefore places the gate after it when the
    // parameter is missing.
    s.gateBeforeAmp = choice (gatePos, 1) == 0;
    // Limited to the two decay choices: 3 becomes 1 and -2 becomes 0. The other choices are passed
    // on as rounded, so code that indexes a table with one has to bound it first.
    s.gateDecay = std::clamp (choice (gateDecay, 0), 0, 1);

    // A bass product has the compressor regardless of hasComp; other products need that flag. The
    // octave below follows the same rule with hasOctave.
    s.compOn = (bass || product.hasComp) && stage (compPresent, compOn);
    s.compAmount = value (comp, 0.0f);
    s.compThresholdDb = value (compThreshold, -24.0f);
    s.compRatio = value (compRatio, 4.0f);
    s.compAttack = choice (compAttack, 1);
    s.compRelease = choice (compRelease, 0);
    s.compCharacter = choice (compCharacter, 2);

    s.octaveOn = (bass || product.hasOctave) && stage (octavePresent, octaveOn);
    s.octaveAmount = value (octave, 0.0f);
    s.octaveToneHz = value (octaveToneHz, 120.0f);

    // The envelope filter and the chorus exist for bass products only, so elsewhere their flags
    // stay false whatever the parameters say. Their values are still read.
    s.envelopeOn = bass && stage (filterPresent, filterOn);
    s.envelopeAmount = value (filter, 0.0f);
    s.envelopeMode = choice (filterMode, 0);
    s.envelopeDirection = choice (filterDirection, 0);
    s.envelopeResonance = value (filterResonance, 4.0f);
    s.envelopeRange = choice (filterRange, 1);
    s.envelopeKeepLows = on (filterKeepLows, true);
    s.envelopeKeepHz = value (filterKeepHz, 150.0f);
    s.envelopeReleaseMs = value (filterReleaseMs, 120.0f);

    s.chorusOn = bass && stage (chorusPresent, chorusOn);
    s.chorusAmount = value (chorus, 0.0f);
    s.chorusRateHz = value (chorusRateHz, 0.7f);
    s.chorusCrossoverHz = value (chorusCrossoverHz, 200.0f);

    // Presence is also carried on its own, so a consumer can tell an absent delay from one that is
    // switched off; delayOn is false in both cases. The reverb does the same.
    s.delayPresent = on (delayPresent, true);
    s.delayOn = stage (delayPresent, delayOn);
    s.delayAfterCab = on (delayPlace, false);
    s.delaySync = on (delaySync, true);
    s.delayHostTempo = on (delayHostTempo, true);
    s.delayDivision = choice (delayDiv, 5);
    s.delayBpm = value (delayBpm, 120.0f);
    // Passed through as given; the choice between this tempo, delayBpm and delayTimeMs is left to
    // the consumer, which gets all three along with the sync flags.
    s.hostBpm = hostBpm;
    s.delayTimeMs = value (delayTimeMs, 350.0f);
    s.delayRepeats = value (delayRepeats, 35.0f);
    s.delayDark = value (delayDark, 45.0f);
    s.delayOffset = value (delayOffset, 0.0f);
    s.delayMix = value (delayMix, 0.0f);

    s.reverbPresent = on (reverbPresent, true);
    s.reverbOn = s.reverbPresent && on (reverbOn, true);
    s.reverbAfterCab = on (reverbPlace, false);
    s.reverbType = choice (reverbType, 3);
    s.reverbMix = value (reverbMix, 30.0f);
    s.reverbDecay = value (reverbDecay, 1.0f);
    s.reverbPredelayMs = value (reverbPredelay, 0.0f);
    s.reverbHpfHz = value (reverbHpfHz, 120.0f);

    s.cabOn = on (cabOn, true);
    s.cabMix = value (cabMix, 70.0f);
    // Both bass filters stay off unless their switch is found and on, unlike the stage switches
    // above, which fall back to on.
    s.bassHpfOn = on (bassHpfOn, false);
    s.bassHpfChoice = choice (bassHpf, 0);
    s.bassHpfHz4 = value (bassHpfHz4, 32.0f);
    s.bassHpfHz5 = value (bassHpfHz5, 22.0f);
    s.bassLpfOn = on (bassLpfOn, false);
    s.bassLpfChoice = choice (bassLpf, 0);
    s.bassLpfHzFingers = value (bassLpfHzFingers, 4500.0f);
    s.bassLpfHzSlap = value (bassLpfHzSlap, 9500.0f);
    return s;
}

} // namespace tamsvik
