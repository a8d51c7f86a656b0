#include "dsp/engine/EngineParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace tamsvik::dsp
{

void EngineParameters::bind (const Lookup& find, const ProductStages& product)
{
    auto* const hostBypass = bypass;
    *this = EngineParameters();
    bypass = hostBypass;

    for (int i = 0; i < numStages; ++i)
    {
        const auto& row = stageTable[(size_t) i];

        if (row.onParameter != nullptr && ! (i == stageTuner && ! product.hasTunerSwitch))
            stageOn[(size_t) i] = find (row.onParameter);

        if (row.presentParameter != nullptr)
            stagePresent[(size_t) i] = find (row.presentParameter);
    }

    inTrim = find ("in_trim");
    outTrim = find ("out_trim");
    tunerMute = find ("tuner_mute");
    stereoMode = find ("stereo_mode");
    gateThreshold = find ("gate_threshold");
    gatePos = find ("gate_pos");
    gateDecay = find ("gate_decay");
    delayPlace = find ("delay_place");
    reverbPlace = find ("reverb_place");
    packLevelComp = find ("pack_level_comp");
    limiterCeiling = find ("limiter_ceiling");
    outBoost = find ("out_boost");
    preampBoost = find ("preamp_boost");
    ampSelect = { find ("preamp_sel1"), find ("preamp_sel2") };

    if (product.hasDrive || product.isBass())
        driveGain = find ("drive_gain");

    if (! product.isBass())
    {
        auto& p = pedals;

        if (product.hasComp)
        {
            p.comp = find ("comp");
            p.compAttack = find ("comp_attack");
            p.compRelease = find ("comp_release");
            p.compCharacter = find ("comp_character");
            p.compThreshold = find ("comp_threshold");
            p.compRatio = find ("comp_ratio");
        }

        if (product.hasOctave)
        {
            p.octave = find ("octave");
            p.octaveToneHz = find ("octave_tone_hz");
        }

        if (product.hasDrive)
        {
            p.driveTone = find ("drive_tone");
            p.driveVolume = find ("drive_volume");
        }

        if (product.hasPhaser)
        {
            p.phaserMix = find ("phaser_mix");
            p.phaserRate = find ("phaser_rate");
            p.phaserDepth = find ("phaser_depth");
            p.phaserFeedback = find ("phaser_feedback");
            p.phaserStages = find ("phaser_stages");
            p.phaserPlace = find ("phaser_place");
        }
    }

    delaySync = find ("delay_sync");
    delayHostTempo = find ("delay_host_tempo");
    delayDivision = find ("delay_div");
    delayBpm = find ("delay_bpm");
    delayTimeMs = find ("delay_time_ms");
    delayRepeats = find ("delay_repeats");
    delayDark = find ("delay_dark");
    delayOffset = find ("delay_offset");
    delayMix = find ("delay_mix");
    reverbType = find ("reverb_type");
    reverbMix = find ("reverb_mix");
    reverbDecay = find ("reverb_decay");
    reverbPredelay = find ("reverb_predelay");
    reverbHpfHz = find ("reverb_hpf_hz");

    eq.hpfOn = find ("preamp_eq_hpf_on");
    eq.hpfHz = find ("preamp_eq_hpf_hz");
    eq.hpfSlope = find ("preamp_eq_hpf_slope");
    eq.loDb = find ("preamp_eq_lo_db");
    eq.loHz = find ("preamp_eq_lo_hz");

    for (int k = 0; k < 3; ++k)
    {
        const auto band = "preamp_eq_b" + std::to_string (k + 1);
        eq.bandDb[(size_t) k] = find ((band + "_db").c_str());
        eq.bandHz[(size_t) k] = find ((band + "_hz").c_str());
        eq.bandQ[(size_t) k] = find ((band + "_q").c_str());
    }

    eq.b3On = find ("preamp_eq_b3_on");
    eq.hiDb = find ("preamp_eq_hi_db");
    eq.hiHz = find ("preamp_eq_hi_hz");
    eq.lpfOn = find ("preamp_eq_lpf_on");
    eq.lpfHz = find ("preamp_eq_lpf_hz");
    eq.lpfSlope = find ("preamp_eq_lpf_slope");
    eq.mode = find ("preamp_eq_mode");

    // Every value the engine reads is guarded; its value now is its default.
    auto addGuard = [this] (Value v)
    {
        if (v == nullptr)
            return;

        for (const auto& g : guarded)
            if (g.value == v)
                return;

        const float now = v->load();
        guarded.push_back ({ v, std::isfinite (now) ? now : 0.0f, true, std::isfinite (now) ? now : 0.0f });
    };

    for (auto v : stageOn) addGuard (v);
    for (auto v : stagePresent) addGuard (v);
    for (auto v : { inTrim, outTrim, tunerMute, stereoMode, gateThreshold, gatePos, gateDecay, delayPlace, reverbPlace,
                    packLevelComp, limiterCeiling, outBoost, preampBoost, ampSelect[0], ampSelect[1], driveGain,
                    delaySync, delayHostTempo, delayDivision, delayBpm, delayTimeMs, delayRepeats, delayDark,
                    delayOffset, delayMix, reverbType, reverbMix, reverbDecay, reverbPredelay, reverbHpfHz,
                    eq.hpfOn, eq.hpfHz, eq.hpfSlope, eq.loDb, eq.loHz, eq.b3On, eq.hiDb, eq.hiHz, eq.lpfOn,
                    eq.lpfHz, eq.lpfSlope, eq.mode })
        addGuard (v);

    for (size_t k = 0; k < 3; ++k)
        for (auto v : { eq.bandDb[k], eq.bandHz[k], eq.bandQ[k] })
            addGuard (v);
}

void EngineParameters::setGuards (std::vector<std::tuple<std::atomic<float>*, float, bool>> entries)
{
    guarded.clear();

    for (const auto& [value, fallback, remembers] : entries)
        if (value != nullptr)
            guarded.push_back ({ value, fallback, remembers, fallback });
}

void EngineParameters::guard() noexcept
{
    for (auto& g : guarded)
    {
        const float v = g.value->load (std::memory_order_relaxed);

        if (! std::isfinite (v))
            g.value->store (g.remembers ? g.lastGood : g.fallback, std::memory_order_relaxed);
        else if (g.remembers)
            g.lastGood = v;
    }
}

float EngineParameters::bypassValue() const noexcept
{
    return bypass != nullptr ? bypass->getValue() : 0.0f;
}

} // namespace tamsvik::dsp
