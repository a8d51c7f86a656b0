/*
 * Turns a settings record into parameters for the effect units and runs the filter taps, the
 * post-cab filter, the delay and the reverb. prepare comes first: it readies the units, notes
 * which of them succeeded and marks the stored records stale. The settings methods build the next
 * values from the last applied ones, so that an unusable input can leave a value as it was, and
 * many of them call a unit only on a change. The delay and reverb places apply their settings
 * themselves before they run.
 */
#include "dsp/chain/EffectsChain.h"

#include "dsp/util/ApproxEqual.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsvik
{

namespace
{
    // One row per reverb type, 0 to 5. applySettings hands the first number to the room as the
    // second argument of setParameters and the second number as the fifth.
    constexpr std::array<std::array<float, 2>, 6> reverbTypeShape { {
        { 0.85f, 0.9f }, { 0.5f, 0.8f }, { 0.3f, 1.0f }, { 0.15f, 1.0f }, { 0.7f, 0.45f }, { 0.25f, 1.0f },
    } };

    // Sweep ranges of the envelope filter, Hz.
    constexpr std::array<std::array<double, 2>, 3> envelopeRanges { { { 100.0, 1500.0 }, { 150.0, 3000.0 }, { 300.0, 6000.0 } } };

    // The stored value goes first and the new one second, as at the call sites below.
    bool changed (float a, float b) noexcept { return differsFromStored (a, b); }

    /** The octave's settings before the first apply: both voices at their full default level. */
    dsp::OctaveDivider::Settings firstOctaveSettings() noexcept
    {
        dsp::OctaveDivider::Settings s;
        s.level1 = 1.25f;
        s.level2 = 1.25f;
        s.toneHz = 120.0f;
        s.widthHz = 25.0f;
        s.thresholdDb = -50.0f;
        return s;
    }
}

EffectsChain::EffectsChain()
{
    StageSettings defaults;
    defaults.compAmount = 0.5f;
    applySettings (defaults);
}

bool EffectsChain::prepare (double sampleRate, int block, int numChannels)
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    maxBlock = std::max (1, block);
    channels = std::clamp (numChannels, 1, 2);

    // Each unit is prepared even when an earlier one failed. The delay and the reverb run on their
    // own ready flags, so a failure elsewhere clears prepared without stopping them.
    bool ok = noiseGate.prepare (rate, maxBlock, channels);
    postCabFilter.prepare (rate);
    compReady = comp.prepare (rate, maxBlock);
    octaveReady = octaveUnit.prepare (rate, maxBlock, channels);
    envelopeReady = envelopeUnit.prepare (rate);
    envelopeTrace.prepare (rate);
    chorusReady = chorusUnit.prepare (rate, maxBlock, channels);
    delayReady = echo.prepare (rate, maxBlock, channels);
    reverbReady = room.prepare (rate, maxBlock, channels);

    // Clearing designed makes the next runFilterTap compute its coefficients at the new rate, and
    // clearing highPassRan makes it drop the old filter state.
    for (auto& tap : taps)
        tap.designed = tap.highPassRan = false;

    delayPlace.prepare (rate, maxBlock, channels, false);
    reverbPlace.prepare (rate, maxBlock, channels, false);
    // One step for about every 5 ms of sound: 48000 Hz gives 240 samples. The lower limit keeps
    // the step from becoming zero at very low rates.
    delayRing.decimation = reverbRing.decimation = std::max (1, (int) std::lround (rate / 200.0));
    // Without these resets, settings equal to the last ones would count as unchanged and never
    // reach the freshly prepared units. The chorus and octave also start again from their default
    // records.
    octaveValid = envelopeValid = chorusValid = false;
    prepared = ok && compReady && octaveReady && envelopeReady && chorusReady && delayReady && reverbReady;
    return prepared;
}

//==============================================================================
void EffectsChain::applySettings (const StageSettings& s) noexcept
{
    // A synced time needs a usable tempo: the host's when it has one and it is
    // followed, else the manual one; without either the time stays as it was.
    double time = s.delayTimeMs;

    if (s.delaySync)
    {
        const double bpm = s.hostBpm > 0.0 && s.delayHostTempo ? s.hostBpm : (double) s.delayBpm;
        const int index = std::clamp (s.delayDivision, 0, dsp::Delay::numDivisions - 1);
        // Beats times 60000 / bpm gives milliseconds: one beat at 120 bpm is 500 ms. Without a
        // positive tempo the NaN fails the finite check below, so setTime is not called.
        time = bpm > 0.0 ? dsp::Delay::divisionBeats (index) * 60000.0 / bpm : std::numeric_limits<double>::quiet_NaN();
    }

    if (std::isfinite (time))
        echo.setTime ((float) time);

    echo.setFeedback (s.delayRepeats * 0.01f);
    echo.setDamping (dsp::darkToHz (s.delayDark));
    echo.setOffset (s.delayOffset);
    echo.setMix (s.delayMix * 0.01f);

    const int type = std::clamp (s.reverbType, 0, 5);
    // A decay that is not finite falls back to the room's own, so the type change below can still
    // work out a valid room.
    const float decay = std::isfinite (s.reverbDecay) ? std::clamp (s.reverbDecay, 0.5f, 2.0f) : room.getDecay();

    // setParameters replaces a whole group of values, so it runs only when the type changes. The
    // decay is already part of the room chosen here; a later change of decay alone goes through
    // setDecay.
    if (type != reverbTypeApplied)
    {
        reverbTypeApplied = type;
        room.setType ((float) type);
        const auto& shape = reverbTypeShape[(size_t) type];
        room.setParameters (dsp::Reverb::roomFor (type, decay), shape[0], 1.0f / 3.0f, 0.0f, shape[1], 0.0f);
    }

    room.setMix (s.reverbMix);

    if (changed (reverbDecayApplied, decay))
    {
        reverbDecayApplied = decay;
        room.setDecay (decay);
    }

    if (std::isfinite (s.reverbPredelayMs))
    {
        // The limit comes before the comparison, so moving from 120 to 150 ms, both held at 100,
        // sends nothing to the room.
        const float predelay = std::clamp (s.reverbPredelayMs, 0.0f, 100.0f);

        if (changed (reverbPredelayApplied, predelay))
        {
            reverbPredelayApplied = predelay;
            room.setPredelayMs (predelay);
        }
    }

    if (std::isfinite (s.reverbHpfHz) && changed (reverbHpfApplied, s.reverbHpfHz))
    {
        reverbHpfApplied = s.reverbHpfHz;
        room.setHighPassHz (s.reverbHpfHz);
    }
}

//==============================================================================
void EffectsChain::applyChorusSettings (const StageSettings& s) noexcept
{
    // Starting from the last applied record lets a rate or crossover that is not finite keep its
    // earlier value.
    auto next = chorusValid ? chorusApplied : dsp::Chorus::Settings {};
    // A chorus that is off, or an amount that is not finite, counts as zero and so gives no depth
    // and no mix. An amount of 0.5 gives a depth of 1.5 ms and a mix of 0.5.
    const float e = std::clamp (s.chorusOn && std::isfinite (s.chorusAmount) ? s.chorusAmount : 0.0f, 0.0f, 1.0f);
    next.depthMs = std::clamp (3.0f * e, 0.0f, 10.0f);
    next.mix = e;

    if (std::isfinite (s.chorusRateHz))
        next.rateHz = std::clamp (s.chorusRateHz, 0.05f, 10.0f);

    if (std::isfinite (s.chorusCrossoverHz))
        next.highPassHz = std::clamp (s.chorusCrossoverHz, 100.0f, 1000.0f);

    next.delayMs = 8.0f;

    // delayMs is left out because it is the same constant in each applied record; a new varying
    // field must be added here, or its changes will be dropped.
    const bool same = chorusValid && next.depthMs == chorusApplied.depthMs && next.mix == chorusApplied.mix
                      && next.rateHz == chorusApplied.rateHz && next.highPassHz == chorusApplied.highPassHz;

    if (same)
        return;

    // The record is stored even if the unit is not ready. That loses nothing, because prepare
    // clears chorusValid and the next call sends the settings again.
    chorusApplied = next;
    chorusValid = true;

    if (chorusReady)
        chorusUnit.setParameters (next);
}

// Builds the next record without touching the unit, so the caller can compare it with the applied
// one. The previous record supplies mix, sensitivity and amount when the new amount is not finite.
dsp::EnvelopeFilter::Settings EffectsChain::envelopeRecord (const StageSettings& s,
                                                            const dsp::EnvelopeFilter::Settings& previous) noexcept
{
    auto r = previous;
    r.releaseMs = s.envelopeReleaseMs;
    const auto& range = envelopeRanges[(size_t) std::clamp (s.envelopeRange, 0, 2)];
    r.frequencyA = range[0];
    r.frequencyB = range[1];
    // Up is the default direction; direction 1 sweeps down.
    r.sweepDown = s.envelopeDirection == 1;
    r.q = s.envelopeResonance;
    r.crossoverHz = s.envelopeKeepLows ? (double) s.envelopeKeepHz : 80.0;

    const float amount = s.envelopeOn ? s.envelopeAmount : 0.0f;

    if (std::isfinite (amount))
    {
        // One knob drives three values. The mix is full from halfway up, while the sensitivity
        // climbs over the whole range from -6 to 18 dB: 0.25 gives a mix of 0.5 at 0 dB, and 0.5
        // gives a mix of 1 at 6 dB. Only exactly zero switches amount off.
        const double a = std::clamp ((double) amount, 0.0, 1.0);
        r.mix = a >= 0.5 ? 1.0 : 2.0 * a;
        r.sensitivityDb = 24.0 * a - 6.0;
        r.amount = a > 0.0 ? 1.0 : 0.0;
    }

    return r;
}

void EffectsChain::applyEnvelopeSettings (const StageSettings& s) noexcept
{
    const auto next = envelopeRecord (s, envelopeApplied);
    const auto& a = envelopeApplied;
    // Each field that envelopeRecord writes has to appear in this comparison, or a change to it
    // alone would not reach the unit.
    const bool same = envelopeValid && next.releaseMs == a.releaseMs && next.frequencyA == a.frequencyA
                      && next.frequencyB == a.frequencyB && next.sweepDown == a.sweepDown && next.q == a.q
                      && next.crossoverHz == a.crossoverHz && next.mix == a.mix && next.sensitivityDb == a.sensitivityDb
                      && next.amount == a.amount;

    if (same)
        return;

    envelopeApplied = next;
    envelopeValid = true;
    envelopeUnit.setParameters (next);
}

void EffectsChain::applyDynamicsSettings (const StageSettings& s) noexcept
{
    auto next = octaveValid ? octaveApplied : firstOctaveSettings();
    // The octave takes its threshold from the gate's setting, so moving the gate's threshold also
    // updates the octave.
    next.thresholdDb = trackingThresholdDb (s);
    next.toneHz = s.octaveToneHz;

    const float amount = s.octaveOn ? s.octaveAmount : 0.0f;

    if (std::isfinite (amount))
    {
        const float a = std::clamp (amount, 0.0f, 1.0f);
        // The curve rises slowly at first and meets 1.25 at full: an amount of 0.5 gives 1.25 *
        // 0.75 * 0.5, about 0.47. Any finite amount also silences the second voice, which the
        // first settings had at full level.
        next.level1 = 1.25f * (a * a + a) * 0.5f;
        next.level2 = 0.0f;
    }

    if (octaveValid && next == octaveApplied)
        return;

    octaveApplied = next;
    octaveValid = true;
    octaveUnit.applySettings (next);
}

float EffectsChain::trackingThresholdDb (const StageSettings& s) noexcept
{
    // With the gate off, or its threshold not finite, -50 dB stands in. Otherwise the value is
    // held to -90 .. -20, so a gate at -100 dB gives -90.
    return s.gateOn && std::isfinite (s.gateThresholdDb) ? std::clamp (s.gateThresholdDb, -90.0f, -20.0f) : -50.0f;
}

EffectsChain::BassFilter EffectsChain::pickBassFilter (const StageSettings& s) noexcept
{
    BassFilter f;
    f.highPassOn = s.bassHpfOn && ! s.hpfHold;
    // The taps work at a third of the chosen corner, so 60 Hz becomes 20 Hz. Choice 1 takes the
    // Hz4 value and choice 0 the Hz5 value; other numbers are clamped to the nearer of the two.
    f.highPassHz = (std::clamp (s.bassHpfChoice, 0, 1) == 1 ? s.bassHpfHz4 : s.bassHpfHz5) / 3.0f;
    f.lowPassOn = s.bassLpfOn;
    f.lowPassHz = std::clamp (s.bassLpfChoice, 0, 1) == 1 ? s.bassLpfHzSlap : s.bassLpfHzFingers;
    return f;
}

void EffectsChain::runPostCabFilter (const StageSettings& s, float* const* x, int numChannels, int numSamples) noexcept
{
    // The taps' high-pass sits a third below the chosen corner; this one sits on it.
    // It fades its switches itself, so the input detector's hold is the taps' alone.
    const auto pick = pickBassFilter (s);
    const double highPassHz = std::clamp (s.bassHpfChoice, 0, 1) == 1 ? s.bassHpfHz4 : s.bassHpfHz5;
    const dsp::InputFilter::Corners corners { (uint8_t) (s.bassHpfOn ? 1 : 0), highPassHz,
                                              (uint8_t) (pick.lowPassOn ? 1 : 0), (double) pick.lowPassHz };
    // The channel count is held to what prepare set up, so further channels pass through
    // unfiltered.
    postCabFilter.process (x, std::min (numChannels, channels), numSamples, corners);
}

void EffectsChain::runFilterTap (int index, const StageSettings& s, float* x, int numSamples) noexcept
{
    if (x == nullptr || numSamples < 1)
        return;

    // Each index has its own filter state, so separate signals need separate indices; a number
    // outside 0 .. 3 lands on the nearest end and shares that tap's state.
    auto& tap = taps[(size_t) std::clamp (index, 0, 3)];
    const auto pick = pickBassFilter (s);

    if (! tap.designed)
    {
        for (auto& section : tap.highPass)
            section.design (pick.highPassHz, 0.7071067811865476, rate);

        for (auto& section : tap.lowPass)
            section.design (std::clamp ((double) pick.lowPassHz, 1.0, 0.45 * rate), rate, false);

        tap.highPassHz = pick.highPassHz;
        tap.lowPassHz = pick.lowPassHz;
        tap.designed = true;
    }

    // The low-pass sections run with their switch off: only the high-pass shapes the tap.
    if (! pick.highPassOn)
    {
        // Marks the state as stale, so the next chunk with the high-pass on starts from cleared
        // sections instead of the tail of older sound.
        tap.highPassRan = false;
        return;
    }

    // What the sections held when the high-pass last ran is stale now.
    if (! tap.highPassRan)
        for (auto& section : tap.highPass)
            section.clear();

    tap.highPassRan = true;

    for (int i = 0; i < numSamples; ++i)
    {
        double y = x[i];

        // The sections run in series, each taking the previous one's output in double precision;
        // the sample is rounded to float once, at the end.
        for (auto& section : tap.highPass)
            y = section.process (y);

        x[i] = (float) y;
    }

    for (auto& section : tap.highPass)
        section.flush();
}

//==============================================================================
void EffectsChain::runDelayPlace (const StageSettings& s, float* const* ch, int numChannels, int numSamples) noexcept
{
    // This also applies the reverb's settings, as runReverbPlace does the delay's, so both places
    // should be given the same record within a chunk. It must come before the run for the new
    // values to be heard in this chunk.
    applySettings (s);
    // The place runs the unit only once it prepared; a chunk it still refuses is left as it came.
    delayPlace.run ([this] (float* const* c, int k, int n, bool armed) { (void) echo.process (c, k, n, armed); },
                    [this] { echo.reset(); },
                    delayReady, s.delayOn, s.delayPresent, s.delayMix > 0.0f, ch, numChannels, numSamples, delayRing);
}

void EffectsChain::runReverbPlace (const StageSettings& s, float* const* ch, int numChannels, int numSamples) noexcept
{
    applySettings (s);
    // The place runs the unit only once it prepared; a chunk it still refuses is left as it came.
    reverbPlace.run ([this] (float* const* c, int k, int n, bool armed) { (void) room.process (c, k, n, armed); },
                     [this] { room.reset(); },
                     reverbReady, s.reverbOn, s.reverbPresent, s.reverbMix > 0.0f, ch, numChannels, numSamples, reverbRing);
}

} // namespace tamsvik
