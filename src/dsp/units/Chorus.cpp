/*
 * Adds a high-passed, delayed copy of each channel to the dry signal, with the delay swept by an
 * LFO. prepare sizes the rings and loads default glides, setParameters only moves targets, and
 * process advances the glides sample by sample, so prepare must succeed first and setParameters
 * must follow it to take hold. Both channels share one write index, one LFO phase and the same
 * filter design, but each has its own ring, filter state and ramp-in. recordPhase keeps a separate
 * phase of its own for display and does not touch the audio path.
 */
#include "dsp/units/Chorus.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tamsvik::dsp
{

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double butterworthQ = 0.7071067811865476;
}

// Moves one sample toward the target and tells whether value changed. With two stages value
// follows inner, which follows the target, so a glide also starts gently. Snapping to the exact
// target ends the glide, which lets process stop redesigning the filters.
bool Chorus::Smoothed::step() noexcept
{
    const double before = value;

    if (stages == 2)
    {
        inner = target + (inner - target) * coefficient;
        value = inner + (value - inner) * coefficient;

        if (std::abs ((inner - target) * coefficient) < snap && std::abs ((value - target) * coefficient) < snap)
            value = inner = target;
    }
    else
    {
        value = target + (value - target) * coefficient;

        if (std::abs ((value - target) * coefficient) < snap)
            value = target;
    }

    return value != before;
}

bool Chorus::prepare (double sampleRate, int maxBlock, int numChannels)
{
    prepared = false;

    // Written as a negated range so that a NaN rate is refused too. After a refusal prepared stays
    // false and process returns false.
    if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0) || maxBlock < 1 || numChannels < 1 || numChannels > 2)
        return false;

    rate = sampleRate;
    channels = numChannels;
    const int needed = (int) std::ceil (0.035 * rate) + 8;
    ringSize = 64;

    while (ringSize < needed)
        ringSize *= 2;

    ringMask = ringSize - 1;
    // At 48 kHz 1688 samples are needed, so the ring holds 2048 and the largest delay is 2044.
    // readCubic looks two samples further back, to 2046, which still lies inside the ring.
    maxDelay = ringSize - 4;

    for (auto& ring : rings)
        ring.assign ((size_t) ringSize, 0.0f);

    mixRampLength = std::max (1, (int) (0.02 * rate + 0.5));
    rampInLength = std::max (1, (int) (0.01 * rate + 0.5));

    auto coefficient = [this] (double seconds) { return std::exp (-1.0 / (seconds * rate)); };
    // Delays glide in samples, so 8 ms is 384 at 48 kHz. These defaults replace earlier targets;
    // only mixTarget survives prepare.
    centre = { 8.0 * rate / 1000.0, 8.0 * rate / 1000.0, coefficient (0.075), 1.0e-9, 2, 8.0 * rate / 1000.0 };
    depth = { 1.5 * rate / 1000.0, 1.5 * rate / 1000.0, coefficient (0.08), 1.0e-9, 2, 1.5 * rate / 1000.0 };
    lfoRate = { 0.7, 0.7, coefficient (0.05), 1.0e-12, 1, 0.7 };
    corner = { 200.0, 200.0, coefficient (0.03), 0.001, 1, 200.0 };
    prepared = true;
    reset();
    return true;
}

void Chorus::setParameters (const Settings& s) noexcept
{
    auto take = [] (Smoothed& v, double x) { if (std::isfinite (x)) v.target = x; };
    take (centre, (double) s.delayMs * rate / 1000.0);
    take (depth, (double) s.depthMs * rate / 1000.0);
    take (lfoRate, std::max (0.0, (double) s.rateHz));
    take (corner, s.highPassHz);

    const double m = std::isfinite (s.mix) ? std::clamp ((double) s.mix, 0.0, 1.0) : mixTarget;

    // Repeating the same mix must not restart the ramp. A new target ramps from the current mix,
    // even in mid-ramp.
    if (m != mixTarget)
    {
        mixTarget = m;
        mixRampLeft = mixRampLength;
        mixStep = (mixTarget - mix) / mixRampLength;
    }
}

void Chorus::reset() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    writeIndex = 0;
    lfoPhase = 0.0;
    centre.jump();
    depth.jump();
    lfoRate.jump();
    corner.jump();
    mix = mixTarget;
    mixRampLeft = 0;
    rampIn.fill (0);
    channelUsed.fill (false);

    for (auto& pair : highPass)
        for (auto& section : pair)
            section.clear();

    if (prepared)
        designHighPass();
}

void Chorus::designHighPass() noexcept
{
    for (auto& pair : highPass)
        for (auto& section : pair)
            section.design (corner.value, butterworthQ, rate);
}

// Catmull-Rom interpolation: a delay of 383.25 reads a quarter of the way from the sample 383 back
// to the one 384 back. It also uses one newer sample, so the delay must be at least 1; process
// keeps it at 2 or more. The mask wraps negative indices, as -1 to the last slot.
double Chorus::readCubic (const std::vector<float>& ring, double delay) const noexcept
{
    const int whole = (int) std::floor (delay);
    const double t = delay - whole;
    const int base = writeIndex - whole;
    auto at = [&] (int offset) { return (double) ring[(size_t) ((base + offset) & ringMask)]; };
    const double yNewer = at (1), y0 = at (0), y1 = at (-1), y2 = at (-2);
    const double y = ((((y0 - y1) * 1.5 + (y2 - yNewer) * 0.5) * t + (yNewer - 2.5 * y0 + 2.0 * y1 - 0.5 * y2)) * t
                      + (y1 - yNewer) * 0.5) * t + y0;
    return std::clamp (y, (double) -FLT_MAX, (double) FLT_MAX);
}

bool Chorus::process (float* const* io, int numChannels, int numSamples) noexcept
{
    if (! prepared || numChannels < 0 || numChannels > channels || numSamples < 0 || (numChannels > 0 && io == nullptr))
        return false;

    // A channel that the call no longer carries is cleared once.
    for (int c = numChannels; c < 2; ++c)
        if (channelUsed[(size_t) c])
        {
            channelUsed[(size_t) c] = false;
            std::fill (rings[(size_t) c].begin(), rings[(size_t) c].end(), 0.0f);
            highPass[(size_t) c][0].clear();
            highPass[(size_t) c][1].clear();
            rampIn[(size_t) c] = 0;
        }

    for (int c = 0; c < numChannels; ++c)
        channelUsed[(size_t) c] = true;

    // With no wet signal the audio is left as it is, and only the LFO moves on, by a whole block
    // at once.
    if (mix <= 0.0 && mixTarget <= 0.0 && mixRampLeft == 0)
    {
        lfoRate.step();
        lfoPhase += lfoRate.value / rate * numSamples;
        lfoPhase -= std::floor (lfoPhase);
        return true;
    }

    const double margin = 0.001 * rate, knee = 0.001 * rate;

    for (int i = 0; i < numSamples; ++i)
    {
        if (mixRampLeft > 0)
        {
            mix = --mixRampLeft == 0 ? mixTarget : mix + mixStep;
        }

        centre.step();
        depth.step();
        lfoRate.step();

        if (corner.step())
            designHighPass();

        lfoPhase += lfoRate.value / rate;
        lfoPhase -= std::floor (lfoPhase);

        // A smooth minimum holds the sweep at least 1 ms above zero delay. At 48 kHz a centre of
        // 120 and a depth of 72 meet the limit of 72 exactly, so h is 1 and the depth becomes 72 -
        // 12 = 60.
        const double h = std::max (0.0, knee - std::abs (depth.value - (centre.value - margin))) / knee;
        const double safeDepth = std::min (centre.value - margin, depth.value) - h * h * knee / 4.0;

        for (int c = 0; c < numChannels; ++c)
        {
            const size_t k = (size_t) c;
            double x = io[c][i];

            if (! std::isfinite (x))
                x = 0.0;

            // Only the written signal ramps in: the dry path never fades.
            double written = x;

            if (rampIn[k] < rampInLength)
                written *= (double) ++rampIn[k] / rampInLength;

            double filtered = highPass[k][1].process (highPass[k][0].process (written));

            if (std::abs (filtered) < 1.0e-15)
                filtered = 0.0;

            rings[k][(size_t) writeIndex] = (float) filtered;

            // The channels run a quarter cycle apart: at phase 0 the first sits at the centre
            // delay while the second is at its longest.
            const double lfo = c == 0 ? std::sin (2.0 * pi * lfoPhase) : std::cos (2.0 * pi * lfoPhase);
            const double delay = std::clamp (safeDepth * lfo + centre.value, 2.0, (double) maxDelay);
            const double wet = readCubic (rings[k], delay);

            if (mix > 0.0)
                io[c][i] = (float) (x + wet * mix);
            else
                io[c][i] = (float) x;
        }

        writeIndex = (writeIndex + 1) & ringMask;

        if ((i & 63) == 63)
            for (auto& pair : highPass)
                for (auto& section : pair)
                    section.flush();
    }

    for (auto& pair : highPass)
        for (auto& section : pair)
            section.flush();

    return true;
}

void Chorus::recordPhase (const Settings& settings, bool restart, int numSamples, bool record) noexcept
{
    constexpr int period = 256;   // samples per stored entry
    const double target = std::isfinite (settings.rateHz) ? std::max (0.0, (double) settings.rateHz) : recordedRate;

    if (restart)
    {
        recordedPhase = 0.0;
        recordedRate = target;
        phaseSamples = 0;
    }

    bool continuous = ! restart;

    for (int left = numSamples; left > 0;)
    {
        // Pieces end at entry boundaries: with 200 samples pending, a block of 100 splits into 56,
        // which completes an entry, and 44. Raising the coefficient to the piece length equals
        // that many single glide steps.
        const int step = std::min (left, period - phaseSamples);
        // The rate glides geometrically toward its target, as the audio LFO does.
        const double g = std::pow (lfoRate.coefficient, step);
        recordedRate = target + (recordedRate - target) * g;
        recordedPhase += recordedRate * step / rate;
        recordedPhase -= std::floor (recordedPhase);
        phaseSamples += step;
        left -= step;

        if (phaseSamples >= period)
        {
            phaseSamples = 0;

            if (record)
            {
                // The modulo overwrites the oldest entry once 256 are stored; index keeps the
                // running count.
                phases[(size_t) (phaseCount % recordSize)] = { phaseCount, (float) recordedPhase, continuous ? 1 : 0 };
                ++phaseCount;
                continuous = true;
            }
        }
    }
}

} // namespace tamsvik::dsp
