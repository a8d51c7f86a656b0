/*
 * Adds voices one and two octaves below the input to each channel. For every sample, process mixes
 * the channels to mono, filters that to a tracking signal and passes it through a trigger, a gate
 * and a peak follower to detectPeriod, which finds where each cycle starts. startPeriod flips the
 * signs of two square waves there, and voicesWhileLocked shapes them with the envelope and filters
 * while the pitch is steady. The helpers share member state and must run in that order, since each
 * reads what the earlier ones have just updated.
 */
#include "dsp/units/OctaveDivider.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::dsp
{

namespace
{
    constexpr double pi = 3.141592653589793;

    double onePole (double hz, double rate) noexcept { return 1.0 - std::exp (-2.0 * pi * hz / rate); }
}

OctaveDivider::OctaveDivider()
{
    rate = 44100.0;
    maxChannels = 2;
    setConstants();
    rate = 48000.0;
    applySettings ({});
    // Copying the targets into the values makes the first block start at the settings instead of
    // ramping to them.
    level1.value = level1.target;
    toneLog2.value = toneLog2.target;
    widthLog2.value = widthLog2.target;
    designVoices();
}

void OctaveDivider::setConstants() noexcept
{
    // These bound the accepted cycle length: at 48 kHz, 100 samples for 480 Hz and 2182 for 22 Hz.
    shortestPeriod = std::max (1, (int) std::floor (rate / 480.0));
    longestPeriod = std::max (1, (int) std::ceil (rate / 22.0));
    dcCoefficient = onePole (5.0, rate);
    peakDecay = std::exp (-1.0 / (0.05 * rate));
    smoothCoefficient = onePole (50.0, rate);
    trackerDecay = std::exp (-1.0 / (0.04 * rate));
    envelopeRise = 1.0 - std::exp (-1.0 / (0.01 * rate));
    envelopeFall = 1.0 - std::exp (-1.0 / (0.005 * rate));
    gateHoldLength = std::max (1, (int) std::lround (0.05 * rate));
    fadeLength = std::max (1, (int) std::lround (0.004 * rate));

    const int rampLength = std::max (1, (int) std::lround (0.02 * rate));

    for (auto* r : { &level1, &level2, &toneLog2, &widthLog2 })
        r->length = rampLength;

    inputHighPass.design (20.0, rate, true);
    inputLowPass.design (400.0, rate, false);
    detector.prepare (rate);
    detector.setTimes (1.0, 30.0);
}

bool OctaveDivider::prepare (double sampleRate, int block, int channels)
{
    // Written as a negated range so that a NaN rate is refused as well.
    if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0) || block < 1 || channels < 1 || channels > 2)
        return false;

    rate = sampleRate;
    maxBlock = block;
    maxChannels = channels;
    // Has to precede clearState, which derives timeout from longestPeriod.
    setConstants();
    designVoices();
    clearState();
    prepared = true;
    return true;
}

void OctaveDivider::clearState() noexcept
{
    inputHighPass.clear();
    inputLowPass.clear();

    for (size_t v = 0; v < 2; ++v)
    {
        voiceLowPass[v].clear();
        voiceHighPass[v].clear();
    }

    detector.state = 0.0f;
    dc = inputPeak = smoothed = previousSmoothed = positivePeak = negativePeak = envelope = 0.0;
    schmittHigh = crossedUp = gateOpen = locked = false;
    armed = voicesClear = true;
    gateHold = sinceStart = periodsSeen = expected = 0;
    timeout = longestPeriod + 2;
    periods.fill (0);
    sign1 = sign2 = 1.0;
    firstSampleScale = 1.0;
    fade = pieceCounter = 0;
}

// A non-finite value keeps the previous target, and an unchanged one doesn't restart its ramp.
// Tone and width ramp in log2, so equal distances are equal frequency ratios: the midpoint between
// 100 and 400 Hz is 200 Hz.
void OctaveDivider::applySettings (const Settings& s) noexcept
{
    auto set = [] (Ramp& r, float x, double lo, double hi, bool inLog2)
    {
        if (! std::isfinite (x))
            return;

        double v = std::clamp ((double) x, lo, hi);

        if (inLog2)
            v = std::log2 (v);

        if (v != r.target)
            r.start (v);
    };

    set (level1, s.level1, 0.0, 2.0, false);
    set (level2, s.level2, 0.0, 2.0, false);
    set (toneLog2, s.toneHz, 30.0, 2000.0, true);
    set (widthLog2, s.widthHz, 10.0, 80.0, true);

    if (std::isfinite (s.thresholdDb))
    {
        const double t = std::pow (10.0, std::clamp ((double) s.thresholdDb, -90.0, -20.0) / 20.0);
        // The gate opens at the full level, holds above half of it, and a hundredth is the least
        // the period detector reacts to. For -60 dB these are 0.001, 0.0005 and 0.00001.
        thresholdLevel = t;
        halfThreshold = 0.5 * t;
        floorThreshold = 0.01 * t;
    }
}

void OctaveDivider::designVoices() noexcept
{
    // Kept so that process redesigns the filters only in samples where a ramp has moved.
    designedTone = toneLog2.value;
    designedWidth = widthLog2.value;

    for (size_t v = 0; v < 2; ++v)
    {
        voiceLowPass[v].design (std::exp2 (designedTone), rate, false);
        voiceHighPass[v].design (std::exp2 (designedWidth), rate, true);
    }
}

void OctaveDivider::startPeriod (double fraction) noexcept
{
    const int length = sinceStart;
    sinceStart = 0;

    // A start that comes too soon flips no sign, but the count has already restarted from it. The
    // very first length has no earlier start to be measured from, so it isn't checked.
    if (length < shortestPeriod && periodsSeen > 0)
        return;

    periods = { periods[1], periods[2], length };
    ++periodsSeen;

    const int a = periods[1], b = periods[2];

    // The pitch counts as steady when the last two lengths differ by at most a quarter of the
    // longer. Lengths of 400 and 480 pass, as 80 <= 120; with 480 the longest of the three,
    // timeout becomes 601 samples.
    if (periodsSeen >= 3 && std::abs (a - b) <= std::max (a, b) / 4)
    {
        expected = std::max ({ periods[0], a, b });
        timeout = expected * 5 / 4 + 1;
    }
    else
    {
        timeout = longestPeriod + 2;
    }

    // sign1 repeats every two input cycles and sign2, flipped only when sign1 turns positive,
    // every four. An input of 110 Hz gives 55 and 27.5 Hz.
    sign1 = -sign1;

    if (sign1 > 0.0)
        sign2 = -sign2;

    // The edge falls between two samples, so the first one blends old and new sign by the share
    // after the crossing: a fraction of 0.75 gives 0.5, and 0 still gives the old sign.
    firstSampleScale = 2.0 * fraction - 1.0;
}

bool OctaveDivider::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (! prepared || numChannels < 0 || numSamples < 0 || numChannels > maxChannels)
        return false;

    // The targets are checked too, so a fade to zero finishes and a rising level wakes the unit.
    // The state is cleared once on falling asleep, and the channels pass through untouched.
    const bool silent = level1.value <= 0.0 && level1.target <= 0.0 && level2.value <= 0.0 && level2.target <= 0.0;

    if (silent)
    {
        if (! sleeping)
        {
            clearState();
            sleeping = true;
        }

        return true;
    }

    sleeping = false;

    for (int i = 0; i < numSamples; ++i)
    {
        double x = 0.0;

        for (int c = 0; c < numChannels; ++c)
        {
            const double s = channels[c][i];
            x += std::isfinite (s) ? std::clamp (s, -4.0, 4.0) : 0.0;
        }

        if (numChannels > 0)
            x /= numChannels;

        const double g1 = level1.next(), g2 = level2.next();
        toneLog2.next();
        widthLog2.next();

        if (toneLog2.value != designedTone || widthLog2.value != designedWidth)
            designVoices();

        const double tracking = inputLowPass.process (inputHighPass.process (x * inputGain));
        triggerOnRawInput (x);
        const double level = gateTracking (tracking);
        followTracking (tracking);
        detectPeriod (level);
        const double out = voicesWhileLocked (level, g1, g2);

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = (float) (channels[c][i] + out);

        if (++pieceCounter >= 64)
            flushPiece();
    }

    return true;
}

void OctaveDivider::triggerOnRawInput (double x) noexcept
{
    // A Schmitt trigger on the raw input without its DC.
    dc += (x - dc) * dcCoefficient;
    const double centred = x - dc;
    inputPeak = std::max (std::abs (x), inputPeak * peakDecay);
    // A quarter of the recent peak must be crossed in both directions, so ripple around zero
    // doesn't retrigger. A peak of 0.4 asks for 0.1.
    const double hysteresis = std::max (0.25 * inputPeak, halfThreshold);
    crossedUp = false;

    if (! schmittHigh && centred > hysteresis)
    {
        schmittHigh = true;
        crossedUp = true;
    }
    else if (schmittHigh && centred < -hysteresis)
    {
        schmittHigh = false;
    }
}

double OctaveDivider::gateTracking (double tracking) noexcept
{
    // The gate holds open a while after the level falls.
    const float magnitude = (float) std::abs (tracking);
    auto& env = detector.state;
    env = magnitude + (env - magnitude) * (env < magnitude ? detector.attackCoefficient() : detector.releaseCoefficient());
    const double level = env;

    if (level >= thresholdLevel)
    {
        gateOpen = true;
        gateHold = gateHoldLength;
    }
    else if (gateOpen)
    {
        // Above half the threshold the hold is renewed; at or below it, the gate closes after 50
        // ms, 2400 samples at 48 kHz.
        if (level > halfThreshold)
            gateHold = gateHoldLength;
        else if (--gateHold <= 0)
            gateOpen = false;
    }

    return level;
}

void OctaveDivider::followTracking (double tracking) noexcept
{
    // The smoothed tracking signal and its decaying peaks.
    previousSmoothed = smoothed;
    smoothed += (tracking - smoothed) * smoothCoefficient;
    positivePeak = std::max (smoothed, positivePeak * trackerDecay);
    negativePeak = std::min (smoothed, negativePeak * trackerDecay);
}

void OctaveDivider::detectPeriod (double level) noexcept
{
    ++sinceStart;
    // Demanding 88% of the decaying peak makes the highest peak of a cycle trigger and lower ones
    // not: after 0.5 the signal must pass 0.44.
    const double rise = std::max ({ floorThreshold, 0.1 * level, 0.88 * positivePeak });
    const bool above = smoothed > rise;

    // The first two starts also need a loud raw input with its trigger high; after that the
    // tracking signal suffices. Rearming waits for a negative value, which limits each positive
    // swing to one start.
    if (above && armed && gateOpen && (periodsSeen >= 2 || (inputPeak >= thresholdLevel && (crossedUp || schmittHigh))))
    {
        const double span = smoothed - previousSmoothed;
        const double fraction = span > 0.0 ? std::clamp ((smoothed - rise) / span, 0.0, 1.0) : 0.0;
        armed = false;
        startPeriod (fraction);
    }
    else if (! above && smoothed < 0.0)
    {
        armed = true;
    }

    // After two expected cycles without a start the pitch is forgotten, and three new starts are
    // needed to lock again.
    if (sinceStart >= std::min (longestPeriod, expected > 0 ? 2 * expected : longestPeriod))
    {
        periodsSeen = 0;
        expected = 0;
        periods.fill (0);
        sinceStart = 0;
        timeout = longestPeriod + 2;
    }
}

double OctaveDivider::voicesWhileLocked (double level, double g1, double g2) noexcept
{
    locked = gateOpen && periodsSeen >= 3 && expected > 0 && sinceStart <= timeout;
    // Follows the level even while unlocked, so the voices come in at the current loudness.
    envelope += (level - envelope) * (level > envelope ? envelopeRise : envelopeFall);

    if (locked)
    {
        const double scale = firstSampleScale;
        firstSampleScale = 1.0;
        const double v1 = voiceHighPass[0].process (voiceLowPass[0].process (sign1 * scale * envelope));
        const double v2 = voiceHighPass[1].process (voiceLowPass[1].process (sign2 * envelope));
        voicesClear = false;
        // Fades the voices in over 4 ms, 192 samples at 48 kHz.
        fade = std::min (fadeLength, fade + 1);
        return (g1 * v1 + g2 * v2) * fade / fadeLength;
    }

    // Emptied once on losing the lock, so the next note doesn't begin with the remains of the
    // last.
    if (! voicesClear)
    {
        for (size_t v = 0; v < 2; ++v)
        {
            voiceLowPass[v].clear();
            voiceHighPass[v].clear();
        }

        voicesClear = true;
    }

    fade = std::max (0, fade - 1);
    return 0.0;
}

void OctaveDivider::flushPiece() noexcept
{
    pieceCounter = 0;

    for (auto* s : { &inputHighPass, &inputLowPass, &voiceLowPass[0], &voiceLowPass[1], &voiceHighPass[0], &voiceHighPass[1] })
        s->flush();

    detector.flush();

    // previousSmoothed needs no flush, because followTracking overwrites it before detectPeriod
    // reads it.
    for (auto* v : { &dc, &inputPeak, &smoothed, &positivePeak, &negativePeak, &envelope })
        flushState (*v);
}

} // namespace tamsvik::dsp
