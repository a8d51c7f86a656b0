/*
 * Sweeps a resonant low-pass over the band above a crossover, following the loudness of the input
 * or of a side chain. For each sample, process measures the level, advances the smoothed settings,
 * turns the envelope into a cutoff and the on/off state into two fades, and then filters and mixes
 * every channel with the same coefficients. setParameters changes only targets once prepare has
 * succeeded, so edits glide in. The filter memory is cleared when the effect starts again from
 * fully off.
 */
#include "dsp/units/EnvelopeFilter.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::dsp
{

namespace
{
    constexpr double pi = 3.141592653589793;

    void take (double& field, double value, double lo, double hi) noexcept
    {
        // A value that is not finite leaves the field at its last valid setting.
        if (std::isfinite (value))
            field = std::clamp (value, lo, hi);
    }
}

bool EnvelopeFilter::Smoothed::step (double c) noexcept
{
    if (value == target)
        return false;

    value += (target - value) * c;

    // An exponential glide would creep toward its target for a long time, so it snaps once close.
    // That last step still returns true, so derived values are computed once more from the exact
    // target.
    if (std::abs (target - value) <= std::max (std::abs (target), 1.0) * 1.0e-9)
        value = target;

    return true;
}

bool EnvelopeFilter::prepare (double sampleRate)
{
    // Written as a negated comparison so that NaN is refused too. A refused rate leaves the
    // earlier setup as it was.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return false;

    rate = sampleRate;
    smoothing = 1.0 - std::exp (-1.0 / (0.02 * rate));
    cutoffSmoothing = 1.0 - std::exp (-1.0 / (0.004 * rate));
    // The fade lengths are in samples and at least 1, since process divides by two of them. At 48
    // kHz they are 480 for the split, 1200 for the wet path and 9600 for the hold.
    splitLength = std::max (1, (int) (0.01 * rate + 0.5));
    wetLength = std::max (1, (int) (0.025 * rate + 0.5));
    holdLength = std::max (1, (int) (0.2 * rate + 0.5));
    topHz = 0.45 * rate;
    follower.prepare (rate);
    follower.setTimes (settings.attackMs, settings.releaseMs);

    for (auto* s : { &sensitivity, &bottom, &top, &sweep, &q, &mix, &crossover, &amount })
        s->value = s->target;

    deriveFromSettings();
    cutoffLog2 = bottom.value;
    clearState();
    prepared = true;
    return true;
}

void EnvelopeFilter::setParameters (const Settings& s) noexcept
{
    take (settings.sensitivityDb, s.sensitivityDb, -24.0, 36.0);
    take (settings.attackMs, s.attackMs, 0.1, 100.0);
    take (settings.releaseMs, s.releaseMs, 5.0, 2000.0);
    take (settings.frequencyA, s.frequencyA, 20.0, 12000.0);
    take (settings.frequencyB, s.frequencyB, 20.0, 12000.0);
    settings.sweepDown = s.sweepDown;
    take (settings.q, s.q, 0.5, 12.0);
    take (settings.mix, s.mix, 0.0, 1.0);
    take (settings.crossoverHz, s.crossoverHz, 80.0, 300.0);
    take (settings.amount, s.amount, 0.0, 1.0);

    sensitivity.target = settings.sensitivityDb;
    // The two frequencies may arrive in either order: the lower becomes bottom and the higher top.
    // They are kept as log2, so glides and sweeps move evenly in octaves.
    bottom.target = std::log2 (std::min (settings.frequencyA, settings.frequencyB));
    top.target = std::log2 (std::max (settings.frequencyA, settings.frequencyB));
    sweep.target = settings.sweepDown ? 1.0 : 0.0;
    q.target = settings.q;
    mix.target = settings.mix;
    crossover.target = settings.crossoverHz;
    amount.target = settings.amount;
    follower.setTimes (settings.attackMs, settings.releaseMs);

    // Before prepare nothing is sounding, so the values jump to their targets instead of gliding.
    if (! prepared)
    {
        for (auto* v : { &sensitivity, &bottom, &top, &sweep, &q, &mix, &crossover, &amount })
            v->value = v->target;

        deriveFromSettings();
    }
}

// Works from the smoothed values, not the targets, so stepSettings must call it whenever q,
// sensitivity or crossover moves.
void EnvelopeFilter::deriveFromSettings() noexcept
{
    inverseQ = 1.0 / q.value;
    // Lowers the output as the resonance grows, so Q = 4 halves it. At Q = 1 or below the gain
    // stays 1.
    resonanceGain = q.value > 1.0 ? 1.0 / std::sqrt (q.value) : 1.0;
    // This is the level at which the formula in sweepTarget reaches 0, namely 30 dB below the
    // point of full sweep. A sensitivity of 12 dB starts the sweep at -42 dB and completes it at
    // -12 dB.
    threshold = std::pow (10.0, -(sensitivity.value + 30.0) / 20.0);
    designCrossover();
}

void EnvelopeFilter::designCrossover() noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        splitHighPass[c].design (crossover.value, 0.5, rate);

        for (auto& section : splitLowPass[c])
            section.design (crossover.value, rate, false);
    }
}

void EnvelopeFilter::clearState() noexcept
{
    follower.state = 0.0f;
    ic1.fill (0.0);
    ic2.fill (0.0);

    for (size_t c = 0; c < 2; ++c)
    {
        splitHighPass[c].clear();
        splitLowPass[c][0].clear();
        splitLowPass[c][1].clear();
    }

    cutoffLog2 = bottom.value;
    sinceFlush = 0;
}

bool EnvelopeFilter::process (float* const* channels, int32_t numChannels, int32_t numSamples,
                              const float* const* sideChain, int32_t sideChainChannels) noexcept
{
    if (! prepared || numChannels < 0 || numChannels > 2 || numSamples < 0 || (numChannels > 0 && channels == nullptr))
        return false;

    // A channel that drops out loses its filter memory, so it starts from silence when it returns
    // instead of replaying old state.
    for (int c = numChannels; c < 2; ++c)
        if (used[(size_t) c])
        {
            used[(size_t) c] = false;
            ic1[(size_t) c] = ic2[(size_t) c] = 0.0;
            splitHighPass[(size_t) c].clear();
            splitLowPass[(size_t) c][0].clear();
            splitLowPass[(size_t) c][1].clear();
        }

    for (int c = 0; c < numChannels; ++c)
        used[(size_t) c] = true;

    const bool useSideChain = sideChain != nullptr && sideChainChannels > 0;

    for (int32_t i = 0; i < numSamples; ++i)
    {
        // The level must be read before splitFilterAndMix overwrites sample i, because the
        // channels are processed in place.
        const double level = useSideChain ? detectionLevel (sideChain, sideChainChannels, i)
                                          : detectionLevel (channels, numChannels, i);
        const bool on = stepSettings();
        const double envelope = followLevel (level);
        moveCutoff (sweepTarget (envelope));
        advanceFades (on);

        const double split = (double) splitCount / splitLength;
        // The product is evaluated from the left in double, so wetCount / wetLength is never an
        // integer division.
        const double wet = mix.value * amount.value * wetCount / wetLength;
        splitFilterAndMix (channels, numChannels, i, split, wet);

        // The count carries over between blocks, so the flush interval does not depend on the
        // block size.
        if (++sinceFlush >= 64)
            flushStates();
    }

    return true;
}

// Takes the loudest channel. Values that are not finite are skipped, so they cannot lodge in the
// follower, and no usable input counts as level 0.
double EnvelopeFilter::detectionLevel (const float* const* input, int32_t numChannels, int32_t i) const noexcept
{
    double level = 0.0;

    for (int32_t c = 0; c < numChannels; ++c)
    {
        const double v = input[c][i];

        if (std::isfinite (v))
            level = std::max (level, std::abs (v));
    }

    return level;
}

bool EnvelopeFilter::stepSettings() noexcept
{
    bool derive = q.step (smoothing);
    // step stands to the left of || on purpose: in the other order, a derive that is already true
    // would skip the call and freeze that smoother.
    derive = sensitivity.step (smoothing) || derive;
    derive = crossover.step (smoothing) || derive;

    for (auto* v : { &bottom, &top, &sweep, &mix, &amount })
        v->step (smoothing);

    if (derive)
        deriveFromSettings();

    // Switching on from off restarts the state.
    const bool on = amount.target > 0.0;

    // Runs once per restart, because advanceFades raises splitCount to 1 in the same sample.
    // Switching on again during the hold keeps the running filter state.
    if (on && splitCount == 0 && wetCount == 0)
        clearState();

    return on;
}

double EnvelopeFilter::followLevel (double level) noexcept
{
    auto& state = follower.state;

    if (follower.isSquared())
    {
        const double sq = level * level;
        const double c = state < sq ? follower.attackCoefficient() : follower.releaseCoefficient();
        // The coefficient is the share of the old distance that remains, so a value nearer 1
        // reacts more slowly. In squared mode the state holds power, and the root turns it back
        // into a level.
        state = (float) ((state - sq) * c + sq);
        return std::sqrt (std::max (0.0, (double) state));
    }

    const double c = state < level ? follower.attackCoefficient() : follower.releaseCoefficient();
    state = (float) ((state - level) * c + level);
    return state;
}

double EnvelopeFilter::sweepTarget (double envelope) const noexcept
{
    // The threshold is above 0, so the logarithm never sees a zero envelope.
    const double a = envelope <= threshold
                         ? 0.0
                         : std::clamp ((20.0 * std::log10 (envelope) + sensitivity.value) / 30.0 + 1.0, 0.0, 1.0);
    const double d = (top.value - bottom.value) * a;
    // sweep blends the upward and the downward path, so a change of direction glides. Between 250
    // and 4000 Hz, four octaves apart, a = 0.25 gives 500 Hz upward and 2000 Hz downward.
    return (bottom.value + d) * (1.0 - sweep.value) + (top.value - d) * sweep.value;
}

void EnvelopeFilter::moveCutoff (double target) noexcept
{
    // The cutoff and the state-variable coefficients.
    cutoffLog2 += (target - cutoffLog2) * cutoffSmoothing;
    // The cap at 0.45 of the rate keeps the tangent below finite, even when the chosen frequencies
    // exceed what a low rate allows.
    cutoffHz = std::min (std::exp2 (cutoffLog2), topHz);
    const double g = std::tan (pi * cutoffHz / rate);
    k = inverseQ;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void EnvelopeFilter::advanceFades (bool on) noexcept
{
    // The split engages first (10 ms), then the filtered path fades in (25 ms);
    // off, the split is held 200 ms after the wet path is gone.
    if (on)
    {
        // Refilled on every active sample, so the hold begins in full once the wet path has faded
        // out. Switched off before the split was complete, wetCount is still 0 and the partial
        // split is held, then released.
        holdCount = holdLength;
        splitCount = std::min (splitLength, splitCount + 1);

        if (splitCount == splitLength)
            wetCount = std::min (wetLength, wetCount + 1);
    }
    else if (wetCount > 0)
    {
        --wetCount;
    }
    else if (holdCount > 0)
    {
        --holdCount;
    }
    else
    {
        splitCount = std::max (0, splitCount - 1);
    }
}

void EnvelopeFilter::splitFilterAndMix (float* const* channels, int32_t numChannels, int32_t i, double split, double wet) noexcept
{
    for (int32_t c = 0; c < numChannels; ++c)
    {
        const size_t ch = (size_t) c;
        const double x0 = channels[c][i];
        const double x = std::isfinite (x0) ? x0 : 0.0;

        // With the split fully off the sample is not written at all, and the filters do not run.
        if (split <= 0.0)
            continue;

        const double low = splitLowPass[ch][1].process (splitLowPass[ch][0].process (x));
        const double high = splitHighPass[ch].process (x);
        // One step of a trapezoidal state-variable filter: v1 is the band-pass and v2 the low-pass
        // output, and ic1 and ic2 are the integrator memories carried to the next sample.
        const double v3 = high - ic2[ch];
        const double v1 = a1 * ic1[ch] + a2 * v3;
        const double v2 = ic2[ch] + a2 * ic1[ch] + a3 * v3;
        ic1[ch] = 2.0 * v1 - ic1[ch];
        ic2[ch] = 2.0 * v2 - ic2[ch];
        const double filtered = v2 * resonanceGain;
        // At wet 0 this is the plain sum of both bands. At wet 1 the filtered signal has replaced
        // the high band, while the low band passes unswept.
        const double splitOut = low + high + (filtered - high) * wet;
        // Fading from x to the recombined bands avoids a jump when the split engages, since their
        // sum need not equal x.
        channels[c][i] = (float) (x + (splitOut - x) * split);
    }
}

void EnvelopeFilter::flushStates() noexcept
{
    sinceFlush = 0;
    follower.flush();

    for (size_t c = 0; c < 2; ++c)
    {
        flushState (ic1[c]);
        flushState (ic2[c]);
        splitHighPass[c].flush();
        splitLowPass[c][0].flush();
        splitLowPass[c][1].flush();
    }
}

} // namespace tamsvik::dsp
