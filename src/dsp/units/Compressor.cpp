/*
 * Compresses one channel in place by running two gain cores on each sample, crossfading between
 * their outputs, adding make-up gain and blending the result with the dry input. prepare must
 * succeed before process does anything; it sizes the buffers and turns times into per-sample
 * coefficients. process clamps the settings into targets, glides threshold and ratio once per
 * piece of about 1 ms, and has deriveTimes refresh the coefficients before that piece's samples
 * run. The averaged gain reduction is used twice: for the make-up gain and for the automatic
 * release time.
 */
#include "dsp/units/Compressor.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::dsp
{

namespace
{
    constexpr double pi = 3.141592653589793;
    // Turns decibels into a natural exponent: exp (-6 * ln10Over20) is about 0.501, the same as
    // 10^(-6/20).
    constexpr double ln10Over20 = 2.302585092994046 / 20.0;

    // Milliseconds, with rows in the order of the Character enum and columns from the slowest to
    // the fastest choice. A new character needs a row here and in releaseTable, and a higher limit
    // in the clamps to 4.
    constexpr std::array<std::array<double, 3>, 5> attackTable { {
        { 30.0, 15.0, 5.0 }, { 30.0, 15.0, 5.0 }, { 20.0, 10.0, 5.0 }, { 3.0, 1.0, 0.3 }, { 12.0, 6.0, 3.0 },
    } };

    constexpr std::array<std::array<double, 2>, 5> releaseTable { {
        { 80.0, 400.0 }, { 80.0, 400.0 }, { 400.0, 2000.0 }, { 50.0, 500.0 }, { 250.0, 900.0 },
    } };

    bool isClassic (int character) noexcept  { return character == Compressor::smooth || character == Compressor::punchy; }
    bool meanSquared (int character) noexcept { return character == Compressor::smooth || character == Compressor::opto; }
    bool feedback (int character) noexcept   { return character == Compressor::opto || character == Compressor::squash; }

    double saturationOf (int character) noexcept
    {
        return character == Compressor::fet ? 0.16 : character == Compressor::squash ? 0.08 : 0.0;
    }

    // Fraction of the remaining gap that a one-pole smoother closes per sample, so ms is the time
    // to close about 63 % of it. For 10 ms at 48000 it is 1 - exp (-1/480), about 0.0021.
    double alpha (double ms, double rate) noexcept { return 1.0 - std::exp (-1.0 / (ms * 0.001 * rate)); }
}

double Compressor::attackMs (int character, int attack) noexcept
{
    return attackTable[(size_t) std::clamp (character, 0, 4)][(size_t) std::clamp (attack, 0, 2)];
}

std::array<double, 2> Compressor::releaseRangeMs (int character) noexcept
{
    return releaseTable[(size_t) std::clamp (character, 0, 4)];
}

bool Compressor::prepare (double sampleRate, int block)
{
    // Cleared first, so that a refused rate leaves process a no-op instead of letting it run on
    // old coefficients.
    prepared = false;
    const double r = sampleRate > 0.0 ? sampleRate : 48000.0;

    if (r > 3000000.0 || ! std::isfinite (r))
        return false;

    rate = r;
    maxBlock = std::max (1, block);
    // The control step is 48 samples at 48000. The floor of 1 keeps the loop in process advancing
    // at very low rates.
    pieceLength = std::max (1, (int) std::lround (rate * 0.001));
    // Linear steps per sample: the amount crosses its full range in 20 ms (960 samples at 48000),
    // the crossfade in 15 ms (720 samples).
    amountStep = 1.0 / (0.02 * rate);
    crossfadeStep = 1.0 / (0.015 * rate);
    averageCoefficient = 1.0 - std::exp (-1.0 / (0.5 * rate));
    estimateCoefficient = 1.0 - std::exp (-1.0 / (0.4 * rate));
    peakHoldCoefficient = std::exp (-1.0 / (0.15 * rate));
    meanSquareCoefficient = 1.0 - std::exp (-1.0 / (0.01 * rate));
    envelopeCoefficient = 1.0 - std::exp (-1.0 / (0.1 * rate));
    fastOptoCoefficient = alpha (60.0, rate);
    memoryRiseCoefficient = alpha (800.0, rate);
    darkCoefficient = 1.0 - std::exp (-2.0 * pi * 3000.0 / rate);

    for (auto& section : detectorHighPass)
        section.design (30.0, 0.7071067811865476, rate);

    // The half-band filter: even taps around the centre, Blackman-windowed.
    double sum = 0.0;

    for (int k = 0; k < 31; ++k)
    {
        double tap = 0.0;

        // With the centre at 15, k - 15 is odd for the even taps, so the sine is +1 or -1, and the
        // odd taps stay zero. Next to the centre, k = 14 gives 2/pi * 0.5 * 0.982, about 0.313,
        // before scaling.
        if (k % 2 == 0 && k != 15)
        {
            const double window = 0.42 - 0.5 * std::cos (2.0 * pi * k / 30.0) + 0.08 * std::cos (4.0 * pi * k / 30.0);
            const double t = (k - 15) * pi / 2.0;
            tap = window * std::sin (t) / t * 0.5;
        }

        halfBand[(size_t) k] = tap;
        sum += tap;
    }

    // The side taps are scaled to sum to one half, so that with the centre tap of
    // one half the filter passes DC at unity.
    for (int k = 0; k < 31; ++k)
        halfBand[(size_t) k] = k == 15 ? 0.5 : (sum != 0.0 ? halfBand[(size_t) k] * 0.5 / sum : 0.0);

    const size_t n = (size_t) maxBlock;

    for (auto* b : { &inputCopy, &classicOut, &characterOut, &wetOut, &mixedOut, &gainTrace })
        b->assign (n, 0.0f);

    classicDetector.prepare (rate);
    prepared = true;
    reset();
    return true;
}

// Clears the signal state but keeps the chosen settings and amountNow. Threshold, ratio and
// crossfade jump to where the settings want them, so nothing glides in from stale values.
void Compressor::reset() noexcept
{
    for (auto* b : { &inputCopy, &classicOut, &characterOut, &wetOut, &mixedOut, &gainTrace })
        std::fill (b->begin(), b->end(), 0.0f);

    classicDetector.state = 0.0f;
    classicGainDb = 0.0;

    for (auto& section : detectorHighPass)
        section.clear();

    meanSquare = reduction = memory = saturationEnvelope = darkState = 0.0;
    upHistory.fill (0.0);
    downHistory.fill (0.0);
    upIndex = downIndex = 0;
    crossfade = isClassic (characterIndex) ? 0.0 : 1.0;
    averageReduction = estimate = makeUpDb = inputPeak = 0.0;
    sinceReset = 0;
    gainReductionDb = 0.0f;
    thresholdNow = thresholdTarget;
    ratioNow = ratioTarget;
    // No clamped character equals -1, so the next deriveTimes recomputes the coefficients and sets
    // up the classic detector again.
    derivedCharacter = -1;
    monitoredLength = 0;
}

// Writes the amount and its target together, so process has no gap to glide over. Above 0 the
// make-up gain also jumps to the average reduction and sinceReset moves past the start ramp, which
// lets the wet signal in from the first sample.
void Compressor::setAmount (double amount) noexcept
{
    amountNow = amountTarget = std::isfinite (amount) ? std::clamp (amount, 0.0, 1.0) : 0.0;

    if (amountNow > 0.0)
    {
        estimate = makeUpDb = averageReduction;
        sinceReset = std::numeric_limits<int32_t>::max();
        idle = false;
    }
}

Compressor::MonitorView Compressor::monitorView() const noexcept
{
    if (monitoredLength == 0)
        return { nullptr, nullptr, nullptr, nullptr, 0 };

    // The pointers lead into the unit's own buffers, which the next process overwrites and prepare
    // may reallocate.
    return { inputCopy.data(), wetOut.data(), mixedOut.data(), gainTrace.data(), monitoredLength };
}

void Compressor::deriveTimes() noexcept
{
    attackMsNow = attackMs (characterIndex, attackIndex);
    const auto range = releaseRangeMs (characterIndex);
    const double position = std::clamp (averageReduction / 6.0, 0.0, 1.0);
    // Choice 1 takes the lower end of the range and 2 the upper; 0 moves between them as the
    // average reduction goes from 0 to 6 dB. An average of 3 dB with Smooth gives 80 + 320 * 0.5 =
    // 240 ms.
    releaseMsNow = releaseIndex == 1 ? range[0] : releaseIndex == 2 ? range[1] : range[0] + (range[1] - range[0]) * position;

    if (attackMsNow == derivedAttack && releaseMsNow == derivedRelease && characterIndex == derivedCharacter
        && thresholdNow == derivedThreshold && ratioNow == derivedRatio)
        return;

    if (characterIndex != derivedCharacter)
    {
        // The classic detector is set up for the character core's choices too, because the classic
        // core keeps running beneath the crossfade.
        const bool squares = meanSquared (characterIndex);
        classicDetector.setSquared (squares ? 1 : 0);
        classicDetector.setTimes (squares ? 10.0 : 0.1, squares ? 10.0 : 5.0);
    }

    derivedAttack = attackMsNow;
    derivedRelease = releaseMsNow;
    derivedCharacter = characterIndex;
    derivedThreshold = thresholdNow;
    derivedRatio = ratioNow;
    classicAttack = EnvelopeTiming::coefficient (attackMsNow, rate);
    classicRelease = EnvelopeTiming::coefficient (releaseMsNow, rate);
    attackAlpha = alpha (attackMsNow, rate);
    releaseAlpha = alpha (releaseMsNow, rate);
}

double Compressor::classicSample (double x) noexcept
{
    auto& env = classicDetector.state;
    double levelDb;

    if (classicDetector.isSquared())
    {
        const double sq = x * x;
        // The coefficient is the share of the old value that is kept, so near 1 means slow, the
        // reverse of alpha. The envelope holds squares here, hence 10 * log10; both floors,
        // 1.0e-24 and 1.0e-12, come out at -240 dB.
        env = (float) (sq + (env - sq) * (env < sq ? classicDetector.attackCoefficient() : classicDetector.releaseCoefficient()));
        levelDb = 10.0 * std::log10 (std::max ((double) env, 1.0e-24));
    }
    else
    {
        const double m = std::abs (x);
        env = (float) (m + (env - m) * (env < m ? classicDetector.attackCoefficient() : classicDetector.releaseCoefficient()));
        levelDb = 20.0 * std::log10 (std::max ((double) env, 1.0e-12));
    }

    constexpr double width = 8.0;
    const double over = levelDb - thresholdNow;
    // Quadratic knee from 4 dB below to 4 dB above the threshold, meeting the straight parts at
    // both ends: over = 4 gives 64 / 16 = 4. At the threshold itself it gives 1 dB, which a ratio
    // of 4 turns into -0.75 dB of gain.
    const double kneed = over < -width / 2.0 ? 0.0 : over > width / 2.0 ? over : (over + width / 2.0) * (over + width / 2.0) / (2.0 * width);
    const double gain = std::max (-60.0, -(1.0 - 1.0 / ratioNow) * kneed);
    // A lower gain means more reduction is wanted, so a falling gain takes the attack coefficient.
    const double c = gain < classicGainDb ? classicAttack : classicRelease;
    classicGainDb = gain + (classicGainDb - gain) * c;
    return x * std::pow (10.0, std::clamp (classicGainDb, -400.0, 400.0) / 20.0);
}

double Compressor::saturate (double y, double drive) noexcept
{
    // Twice the rate: zero-stuffed up through the half-band, shaped, filtered back down.
    auto filter = [this] (std::array<double, 32>& history, int& index, double in)
    {
        // The history has 32 places for 31 taps so that the mask can wrap the index: at index 0
        // with k = 1 it yields 31, the value stored just before.
        history[(size_t) index] = in;
        double acc = 0.0;

        for (int k = 0; k < 31; ++k)
            acc += halfBand[(size_t) k] * history[(size_t) ((index - k) & 31)];

        index = (index + 1) & 31;
        return acc;
    };

    double out = 0.0;

    for (int phase = 0; phase < 2; ++phase)
    {
        // The factor of 2 restores the level lost by inserting a zero after each sample.
        const double u = 2.0 * filter (upHistory, upIndex, phase == 0 ? y : 0.0);
        const double a = std::abs (u);
        // Rises at once to a new peak and decays smoothly, so u / env stays within -1 and 1.
        saturationEnvelope = std::max (a, saturationEnvelope + (a - saturationEnvelope) * envelopeCoefficient);
        const double env = std::max (saturationEnvelope, 1.0e-9);
        const double m = std::clamp (u / env, -1.0, 1.0);
        // m^3 - 0.75 m is a quarter of the third Chebyshev polynomial: for a sine at envelope
        // level it adds only a third harmonic. At a peak, m = 1, a drive of 0.16 takes off 0.16 *
        // 0.25, or 4 %.
        const double d = filter (downHistory, downIndex, u - drive * env * (m * m * m - 0.75 * m));

        // Both phases must pass through the filter to keep its history complete, but only one
        // result per input sample is kept.
        if (phase == 0)
            out = d;
    }

    return out;
}

double Compressor::characterSample (double x, double detector) noexcept
{
    constexpr double knee = 4.0;
    double levelDb;

    if (characterIndex == opto)
    {
        meanSquare += (detector * detector - meanSquare) * meanSquareCoefficient;
        levelDb = 10.0 * std::log10 (std::max (meanSquare, 1.0e-14));
    }
    else
    {
        levelDb = 20.0 * std::log10 (std::max (std::abs (detector), 1.0e-7));
    }

    const bool fb = feedback (characterIndex);
    // A feedback character measures its own output, so the reduction already applied is subtracted
    // from the input level.
    const double over = levelDb - thresholdNow - (fb ? reduction : 0.0);
    const double kneed = over < -knee ? 0.0 : over > knee ? over : (over + knee) * (over + knee) / (4.0 * knee);
    // The feedback slope ratio - 1 settles at the same curve as feed-forward: 24 dB over at a
    // ratio of 4 rests at 18 dB of reduction, since (24 - 18) * 3 = 18 and also 24 * 0.75 = 18.
    const double target = std::min (kneed * (fb ? ratioNow - 1.0 : 1.0 - 1.0 / ratioNow), 60.0);
    // The feedback loop would shorten the attack by its own gain, so the step is divided by one
    // plus that gain: 4 above the knee at a ratio of 4, and 1 below it.
    const double divisor = fb ? 1.0 + (ratioNow - 1.0) * std::clamp ((over + knee) / (2.0 * knee), 0.0, 1.0) : 1.0;

    if (target > reduction)
        reduction += (target - reduction) * attackAlpha / divisor;
    else if (characterIndex == opto)
        reduction = std::max (std::min (memory, reduction), reduction + (target - reduction) * fastOptoCoefficient / divisor);
    else
        reduction += (target - reduction) * releaseAlpha / divisor;

    if (characterIndex == opto)
        memory += (reduction - memory) * (reduction > memory ? memoryRiseCoefficient : releaseAlpha);

    double y = x * std::exp (-reduction * ln10Over20);
    // Colour grows with compression and is full from 12 dB on. FET at 6 dB of reduction gets a
    // drive of 0.16 * 0.5 = 0.08.
    const double depth = std::clamp (reduction / 12.0, 0.0, 1.0);
    const double saturation = saturationOf (characterIndex);

    if (saturation > 0.0)
        y = saturate (y, saturation * depth);

    if (characterIndex == squash)
    {
        // Moves the output towards its low-passed copy; at full depth only that copy remains.
        darkState += (y - darkState) * darkCoefficient;
        y += (darkState - y) * depth;
    }

    return y;
}

void Compressor::process (float* samples, int numSamples, double amount, const FadeRamp& fade,
                          int attack, int release, int character, double thresholdDb, double ratio) noexcept
{
    if (! prepared || samples == nullptr || numSamples < 1 || numSamples > maxBlock)
        return;

    amountTarget = std::isfinite (amount) ? std::clamp (amount, 0.0, 1.0) : 0.0;

    // The dry path is taken only once the amount has glided down to exactly 0, so turning the unit
    // off does not click. The state is reset once on entry, not on each idle block.
    if (! (amountTarget > 0.0) && ! (amountNow > 0.0))
    {
        if (! idle)
        {
            reset();
            idle = true;
        }

        gainReductionDb = 0.0f;
        monitoredLength = 0;
        return;
    }

    idle = false;
    attackIndex = std::clamp (attack, 0, 2);
    releaseIndex = std::clamp (release, 0, 2);
    characterIndex = std::clamp (character, 0, 4);

    // A non-finite threshold or ratio leaves the previous target in place.
    if (std::isfinite (thresholdDb))
        thresholdTarget = std::clamp (thresholdDb, -48.0, 0.0);

    if (std::isfinite (ratio))
        ratioTarget = std::clamp (ratio, 1.5, 10.0);

    const bool wantClassic = isClassic (characterIndex);
    // Largest change per piece, sized to cross the whole range in 20 ms: at 48000 that is 2.4 dB
    // of threshold or 0.425 of ratio.
    const double thresholdGlide = 48.0 * pieceLength / (0.02 * rate);
    const double ratioGlide = 8.5 * pieceLength / (0.02 * rate);
    // After a reset the wet signal is held back for 30 ms plus three attack times, 75 ms for a 15
    // ms attack, so the reduction can settle unheard.
    const int64_t rampStart = (int64_t) std::lround ((attackMsNow * 3.0 + 30.0) * 0.001 * rate);
    const double rampLength = 0.015 * rate;
    const int fadeSpan = numSamples < fade.length ? numSamples : std::max (1, fade.length);
    const float fadeSlope = (fade.end - fade.start) / (float) fadeSpan;
    double gr = 0.0;

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        thresholdNow += std::clamp (thresholdTarget - thresholdNow, -thresholdGlide, thresholdGlide);
        ratioNow += std::clamp (ratioTarget - ratioNow, -ratioGlide, ratioGlide);
        deriveTimes();

        const int end = std::min (numSamples, start + pieceLength);

        for (int i = start; i < end; ++i)
        {
            double x = samples[i];
            // One NaN or infinity would stay in the recursive filters and envelopes for good, so
            // it is replaced before anything reads it.
            x = std::isfinite (x) ? std::clamp (x, -1.0e6, 1.0e6) : 0.0;
            const double detector = detectorHighPass[1].process (detectorHighPass[0].process (x));

            amountNow += std::clamp (amountTarget - amountNow, -amountStep, amountStep);
            crossfade = std::clamp (crossfade + (wantClassic ? -crossfadeStep : crossfadeStep), 0.0, 1.0);

            // Both cores run whichever one is heard, so a switch of character fades into a core
            // whose state is already current.
            const double classic = classicSample (x);
            const double shaped = characterSample (x, detector);
            const double wetCore = classic + (shaped - classic) * crossfade;
            gr = classicGainDb + (-reduction - classicGainDb) * crossfade;

            inputPeak = std::max (std::abs (x), inputPeak * peakHoldCoefficient);

            // The average freezes once the input peak has decayed below the gate, so the make-up
            // gain does not sink during pauses.
            if (inputPeak > inputGate)
                averageReduction += (-gr - averageReduction) * averageCoefficient;

            estimate += (averageReduction - estimate) * estimateCoefficient;
            makeUpDb += (estimate - makeUpDb) * (estimate > makeUpDb ? attackAlpha : releaseAlpha);

            const double wet = wetCore * std::pow (10.0, makeUpDb / 20.0);
            const double sinceStart = (double) (sinceReset - rampStart);
            const double startRamp = sinceStart <= 0.0 ? 0.0 : std::min (1.0, sinceStart / rampLength);
            const double f = i < fadeSpan ? fade.start + (float) i * fadeSlope : fade.end;
            // If the start ramp, the amount or the fade is 0, the output is exactly x.
            const double out = x + (wet - x) * startRamp * amountNow * f;

            if (sinceReset < std::numeric_limits<int32_t>::max())
                ++sinceReset;

            inputCopy[(size_t) i] = (float) x;
            classicOut[(size_t) i] = (float) classic;
            characterOut[(size_t) i] = (float) shaped;
            wetOut[(size_t) i] = (float) wet;
            gainTrace[(size_t) i] = (float) gr;
            samples[i] = (float) out;
            mixedOut[(size_t) i] = samples[i];
        }
    }

    for (auto& section : detectorHighPass)
        section.flush();

    for (auto* v : { &meanSquare, &darkState, &saturationEnvelope })
        flushState (*v);

    gainReductionDb = (float) std::min (0.0, gr);
    // The buffers are filled either way; a length of 0 is what makes monitorView return null
    // pointers.
    monitoredLength = monitor != 0 ? numSamples : 0;
}

} // namespace tamsvik::dsp
