#include "dsp/chain/StageSettings.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{

const std::array<const char*, StageSettingsReader::numIds> StageSettingsReader::ids {
    "gate_on", "gate_threshold", "gate_pos", "gate_decay",
    "comp_present", "comp_on", "comp", "comp_threshold", "comp_ratio", "comp_attack", "comp_release", "comp_character",
    "octave_present", "octave_on", "octave", "octave_tone_hz",
    "filter_present", "filter_on", "filter", "filter_mode", "filter_direction", "filter_resonance", "filter_range",
    "filter_keep_lows", "filter_keep_hz", "filter_release_ms",
    "chorus_present", "chorus_on", "chorus", "chorus_rate_hz", "chorus_crossover_hz",
    "delay_present", "delay_on", "delay_place", "delay_sync", "delay_host_tempo", "delay_div", "delay_bpm", "delay_time_ms",
    "delay_repeats", "delay_dark", "delay_offset", "delay_mix",
    "reverb_present", "reverb_on", "reverb_place", "reverb_type", "reverb_mix", "reverb_decay", "reverb_predelay", "reverb_hpf_hz",
    "cab_on", "cab_mix", "bass_hpf_on", "bass_hpf", "bass_hpf_hz_4", "bass_hpf_hz_5", "bass_lpf_on", "bass_lpf",
    "bass_lpf_hz_fingers", "bass_lpf_hz_slap",
};

void StageSettingsReader::bind (const dsp::EngineParameters::Lookup& find, const dsp::ProductStages& stages)
{
    product = stages;

    for (size_t i = 0; i < ids.size(); ++i)
        values[i] = find (ids[i]);
}

StageSettings StageSettingsReader::read (double hostBpm) const noexcept
{
    using P = dsp::EngineParameters;
    auto value = [this] (Id id, float fallback) { return P::read (values[(size_t) id], fallback); };
    auto on = [this] (Id id, bool fallback)
    {
        const auto* p = values[(size_t) id];
        return p == nullptr ? fallback : p->load (std::memory_order_relaxed) > 0.5f;
    };
    auto choice = [&value] (Id id, int fallback)
    {
        const float v = value (id, (float) fallback);
        return std::isfinite (v) ? (int) std::nearbyint (v) : fallback;
    };
    auto stage = [&on] (Id present, Id sw) { return on (present, true) && on (sw, true); };

    const bool bass = product.isBass();
    StageSettings s;
    s.gateOn = on (gateOn, true);
    s.gateThresholdDb = value (gateThreshold, -50.0f);
    s.gateBeforeAmp = choice (gatePos, 1) == 0;
    s.gateDecay = std::clamp (choice (gateDecay, 0), 0, 1);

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

    s.delayPresent = on (delayPresent, true);
    s.delayOn = stage (delayPresent, delayOn);
    s.delayAfterCab = on (delayPlace, false);
    s.delaySync = on (delaySync, true);
    s.delayHostTempo = on (delayHostTempo, true);
    s.delayDivision = choice (delayDiv, 5);
    s.delayBpm = value (delayBpm, 120.0f);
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
