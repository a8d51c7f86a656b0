/*
 * Resolves parameter ids to pointers at the live atomic values and keeps non-finite numbers out of
 * the guarded ones. bind clears the old pointers, looks up each group and builds the guard list
 * last, from whatever was found. From then on guard walks that list, recording good values and
 * replacing bad ones in the shared atomics themselves, so later readers get the repaired number.
 * setGuards can swap in another list afterwards, but a new bind discards it.
 */
#include "dsp/engine/EngineParameters.h"

#include "params/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamsvik::dsp
{

void EngineParameters::bind (const Lookup& find, const ProductStages& product)
{
    // The host bypass does not come from find, so it is carried across the reset. The reset itself
    // matters when binding again: pointers for stages that the new product lacks go back to null
    // instead of keeping their old targets.
    auto* const hostBypass = bypass;
    *this = EngineParameters();
    bypass = hostBypass;

    bindStageSwitches (find, product);
    bindLevelsAndPlaces (find);
    bindPedals (find, product);
    bindDelayAndReverb (find);
    bindPreampEq (find);
    bindCabinet (find);
    // This runs last because it copies the pointers resolved above; one bound later would not be
    // in the list.
    guardEveryValue();
}

void EngineParameters::bindStageSwitches (const Lookup& find, const ProductStages& product)
{
    for (int i = 0; i < numStages; ++i)
    {
        const auto& row = stageTable[(size_t) i];

        // Without a tuner switch in the product, the tuner's entry stays null even if the layout
        // has the parameter, and isOn then reads it as on.
        if (row.onParameter != nullptr && ! (i == stageTuner && ! product.hasTunerSwitch))
            stageOn[(size_t) i] = find (row.onParameter);

        if (row.presentParameter != nullptr)
            stagePresent[(size_t) i] = find (row.presentParameter);
    }
}

void EngineParameters::bindLevelsAndPlaces (const Lookup& find)
{
    inTrim = find (ids::inTrim);
    outTrim = find (ids::outTrim);
    tunerMute = find (ids::tunerMute);
    stereoMode = find (ids::stereoMode);
    gateThreshold = find (ids::gateThreshold);
    gatePos = find (ids::gatePos);
    gateDecay = find (ids::gateDecay);
    delayPlace = find (ids::delayPlace);
    reverbPlace = find (ids::reverbPlace);
    packLevelComp = find (ids::packLevelComp);
    limiterCeiling = find (ids::limiterCeiling);
    outBoost = find (ids::outBoost);
    preampBoost = find (ids::preampBoost);
    preampGain = find (ids::preampGain);
    preampSmooth = find (ids::preampSmooth);
    // The position in this array matches the position in preampSelects, so the order of the two
    // lookups matters.
    ampSelect = { find (ids::preampSelects[0]), find (ids::preampSelects[1]) };
}

void EngineParameters::bindPedals (const Lookup& find, const ProductStages& product)
{
    // A bass product gets the drive gain even when hasDrive is false, but none of the other pedal
    // values below. For a product that is not bass, each pedal's flag decides, and a skipped
    // pointer stays null so that read returns the caller's fallback.
    if (product.hasDrive || product.isBass())
        driveGain = find (ids::driveGain);

    if (! product.isBass())
    {
        auto& p = pedals;

        if (product.hasComp)
        {
            p.comp = find (ids::comp);
            p.compAttack = find (ids::compAttack);
            p.compRelease = find (ids::compRelease);
            p.compCharacter = find (ids::compCharacter);
            p.compThreshold = find (ids::compThreshold);
            p.compRatio = find (ids::compRatio);
        }

        if (product.hasOctave)
        {
            p.octave = find (ids::octave);
            p.octaveToneHz = find (ids::octaveToneHz);
        }

        if (product.hasDrive)
        {
            p.driveTone = find (ids::driveTone);
            p.driveVolume = find (ids::driveVolume);
        }

        if (product.hasPhaser)
        {
            p.phaserMix = find (ids::phaserMix);
            p.phaserRate = find (ids::phaserRate);
            p.phaserDepth = find (ids::phaserDepth);
            p.phaserFeedback = find (ids::phaserFeedback);
            p.phaserStages = find (ids::phaserStages);
            p.phaserPlace = find (ids::phaserPlace);
        }
    }
}

void EngineParameters::bindDelayAndReverb (const Lookup& find)
{
    delaySync = find (ids::delaySync);
    delayHostTempo = find (ids::delayHostTempo);
    delayDivision = find (ids::delayDiv);
    delayBpm = find (ids::delayBpm);
    delayTimeMs = find (ids::delayTimeMs);
    delayRepeats = find (ids::delayRepeats);
    delayDark = find (ids::delayDark);
    delayOffset = find (ids::delayOffset);
    delayMix = find (ids::delayMix);
    reverbType = find (ids::reverbType);
    reverbMix = find (ids::reverbMix);
    reverbDecay = find (ids::reverbDecay);
    reverbPredelay = find (ids::reverbPredelay);
    reverbHpfHz = find (ids::reverbHpfHz);
}

void EngineParameters::bindPreampEq (const Lookup& find)
{
    eq.hpfOn = find (ids::preampEqHpfOn);
    eq.hpfHz = find (ids::preampEqHpfHz);
    eq.hpfSlope = find (ids::preampEqHpfSlope);
    eq.loDb = find (ids::preampEqLoDb);
    eq.loHz = find (ids::preampEqLoHz);

    // Index k names the same band in all three arrays.
    for (size_t k = 0; k < 3; ++k)
    {
        eq.bandDb[k] = find (ids::preampEqBandDb[k]);
        eq.bandHz[k] = find (ids::preampEqBandHz[k]);
        eq.bandQ[k] = find (ids::preampEqBandQ[k]);
    }

    eq.b3On = find (ids::preampEqB3On);
    eq.hiDb = find (ids::preampEqHiDb);
    eq.hiHz = find (ids::preampEqHiHz);
    eq.lpfOn = find (ids::preampEqLpfOn);
    eq.lpfHz = find (ids::preampEqLpfHz);
    eq.lpfSlope = find (ids::preampEqLpfSlope);
    eq.mode = find (ids::preampEqMode);
}

void EngineParameters::bindCabinet (const Lookup& find)
{
    cab.hpfOn = find (ids::cabHpfOn);
    cab.hpfHz = find (ids::cabHpfHz);
    cab.hpfSlope = find (ids::cabHpfSlope);
    cab.lpfOn = find (ids::cabLpfOn);
    cab.lpfHz = find (ids::cabLpfHz);
    cab.lpfSlope = find (ids::cabLpfSlope);
    cab.trimOn = find (ids::cabTrimOn);
    cab.trim = find (ids::cabTrim);
    cab.phase = find (ids::cabPhase);
}

void EngineParameters::guardEveryValue()
{
    // Every value the engine reads is guarded; its value now is its default.
    auto addGuard = [this] (Value v)
    {
        if (v == nullptr)
            return;

        // A pointer reached through two members gets one entry only, so guard handles it once. The
        // linear search is paid here, at bind time.
        for (const auto& g : guarded)
            if (g.value == v)
                return;

        // A value that is already Inf or NaN at this moment is remembered as 0, so the list never
        // starts with a bad number to put back.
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

// Takes the entries as given, dropping null pointers but not duplicates. The fallback also seeds
// lastGood, so a remembering entry that is bad before its first good reading still has a finite
// value to return to if the fallback is finite.
void EngineParameters::setGuards (std::vector<std::tuple<std::atomic<float>*, float, bool>> entries)
{
    guarded.clear();

    for (const auto& [value, fallback, remembers] : entries)
        if (value != nullptr)
            guarded.push_back ({ value, fallback, remembers, fallback });
}

// Works without allocating or locking. For a remembering entry that read 0.7 on the last call and
// reads NaN now, 0.7 is stored back; an entry that does not remember gets its fixed fallback. Good
// values are never written, only recorded.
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

// Without a bound host switch the result is 0, the same as a switch that is off.
float EngineParameters::bypassValue() const noexcept
{
    return bypass != nullptr ? bypass->getValue() : 0.0f;
}

} // namespace tamsvik::dsp
