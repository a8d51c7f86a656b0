/*
 * Feeds up to two channels into recirculating delay lines, reads as many as four taps from each,
 * and adds the tap sum to the dry input after a short per-channel offset delay. The setters store
 * targets, and process moves delay time, offsets, tap factors and gains towards them sample by
 * sample. startBlock prepares the channels, then the block goes to runLines, to the cheaper
 * runSilentLines when the lines hold only zeros, or to idleWithoutLines when there is neither
 * audio nor an echo to continue. prepare must succeed first. Both channels share the write
 * positions, so these advance only after the lanes are done.
 */
#include "dsp/units/Delay.h"
#include "dsp/units/EnvelopeTiming.h"
#include "dsp/util/ApproxEqual.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tamsvik::dsp
{
namespace
{
    constexpr double pi = 3.141592653589793238;
    bool changed (float a, float b) noexcept { return ! approxEqual (a, b); }

    /** Reads `line` `delay` samples before `writeIndex`, interpolating linearly. */
    float readInterpolated (const std::vector<float>& line, int32_t length, int32_t writeIndex, double delay) noexcept
    {
        // The delay must lie between 0 and the length, since one wrap is all that is applied. With
        // length 10, writeIndex 1 and delay 2.25 the position is -1.25, wrapped to 8.75, and the
        // result lies three quarters of the way from entry 8 to entry 9.
        auto position = writeIndex - delay;
        if (position < 0.0)
            position += length;

        auto i0 = static_cast<int32_t> (position);
        const auto fraction = static_cast<float> (position - i0);
        // Adding the length to a tiny negative position can round up to the length itself, which
        // would read past the end.
        if (i0 >= length)
            i0 -= length;
        const auto i1 = i0 + 1 == length ? 0 : i0 + 1;
        const auto a = line[(size_t) i0];
        return a + (line[(size_t) i1] - a) * fraction;
    }
}

double Delay::divisionBeats (int index) noexcept
{
    static constexpr double beats[numDivisions] = { 4.0, 3.0, 2.0, 4.0 / 3.0, 1.5, 1.0, 2.0 / 3.0,
                                                    0.75, 0.5, 1.0 / 3.0, 0.375, 0.25, 1.0 / 6.0 };
    return beats[std::clamp (index, 0, numDivisions - 1)];
}

double Delay::timeForParameters (const Parameters& p, double hostBpm) noexcept
{
    // Written as a negation so that a NaN switch counts as off.
    if (! (p.sync > 0.5f))
        return p.timeMs;

    // The host tempo needs both a positive value and its switch; otherwise the unit's own bpm
    // applies, and an unusable bpm falls back to the free time.
    const auto tempo = hostBpm > 0.0 && p.hostTempo > 0.5f ? hostBpm : static_cast<double> (p.bpm);
    if (! (tempo > 0.0) || ! std::isfinite (tempo))
        return p.timeMs;

    const auto division = std::isfinite (p.division) ? static_cast<int> (std::lround (p.division)) : 0;
    // At 120 bpm a beat is 500 ms, so a division of 0.75 beats gives 375 ms.
    return divisionBeats (division) * 60000.0 / tempo;
}

Delay::Delay()
{
    setTap (0, 1.0f, 1.0f, 0.0f);
    for (int i = 1; i < 4; ++i)
        setTap (i, 1.0f, 0.0f, 0.0f);

    // Starts each tap at its target so that the first block has no glide in tap time.
    for (auto& tap : taps)
        tap.smoothedFactor = tap.factor;

    resetDisplay();
    updateTail();
}

bool Delay::prepare (double rate, int newMaxBlock, int channels)
{
    prepared = 0;

    // The comparisons are phrased so that a NaN rate is refused as well.
    if (! (rate >= 1000.0 && rate <= 768000.0) || newMaxBlock < 1 || channels < 1 || channels > 2)
        return false;

    sampleRate = rate;
    maxBlock = newMaxBlock;
    maxChannels = channels;
    // Room for the longest time setTime accepts, 6100 ms, plus spare samples; reads are clamped to
    // 4 below the length. Raising that limit means raising this factor too.
    mainLength = static_cast<int32_t> (std::ceil (6.1 * rate)) + 8;
    offsetLength = static_cast<int32_t> (std::ceil (0.031 * rate)) + 8;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        // An unused second channel keeps empty lines, so no lane beyond maxChannels may be read or
        // written.
        const auto used = (int) ch < channels;
        mainLines[ch].assign (used ? (size_t) mainLength : 0, 0.0f);
        offsetLines[ch].assign (used ? (size_t) offsetLength : 0, 0.0f);
    }

    writeIndex = offsetWriteIndex = 0;
    loopState = {};
    smoothedOffset = {};
    smoothedDelay = static_cast<float> (timeMs * 0.001 * rate);
    timeSmoothing = 1.0 - std::exp (-1.0 / (0.15 * rate));
    offsetSmoothing = 1.0 - std::exp (-1.0 / (0.03 * rate));
    dampingCoefficient = static_cast<float> (1.0 - std::exp (-2.0 * pi * dampingHz / rate));
    feedRampLength = std::max (1, static_cast<int32_t> (std::lround (rate * 0.005)));
    feedRampStep = 1.0f / static_cast<float> (feedRampLength);
    feedRamp = 0;
    gainRampLength = std::max (1, static_cast<int32_t> (std::lround (rate * 0.02)));
    gainRampStep = 1.0 / gainRampLength;

    for (auto& tap : taps)
    {
        tap.smoothedFactor = tap.factor;
        tap.currentGain = tap.rampStart = tap.rampTarget = {};
        tap.rampCounter = {};
    }

    // With these flags at 0 the next block jumps to the current targets instead of gliding from
    // old values.
    gainsReady = smoothersReady = 0;
    offsetReady = { 1, 1 };
    dirty = {};
    clean = 1;
    prepared = 1;
    resetDisplay();
    updateTail();
    return true;
}

void Delay::resetDisplay() noexcept
{
    displayTime.store (timeMs, std::memory_order_relaxed);
    displayOffset.store (offsetMs, std::memory_order_relaxed);
    for (size_t i = 0; i < taps.size(); ++i)
        tapTimes[i].store (taps[i].factor * timeMs, std::memory_order_relaxed);
}

void Delay::clearChannel (int channel) noexcept
{
    const auto ch = (size_t) channel;
    std::fill (mainLines[ch].begin(), mainLines[ch].end(), 0.0f);
    std::fill (offsetLines[ch].begin(), offsetLines[ch].end(), 0.0f);
    loopState[ch] = 0.0f;
    // The count restarts although the line is now all zeros, so the silent shortcut becomes
    // available only after a full length of zero writes.
    silentWrites[ch] = 0;
    dirty[ch] = 0;
}

void Delay::clearLines() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        clearChannel (ch);

    writeIndex = offsetWriteIndex = 0;
    smoothersReady = gainsReady = 0;
    clean = 1;
}

void Delay::reset() noexcept
{
    resetDisplay();

    // Filling lines of more than six seconds is costly, so repeated resets skip it until
    // startBlock has marked the unit as used.
    if (clean == 0)
        clearLines();
}

void Delay::updateTail() noexcept
{
    const auto t = timeMs / 1000.0;
    double seconds;

    // A single echo ends after one delay time. The second test also keeps a zero gain sum out of
    // the logarithm below.
    if (feedback == 0.0f || tapGainSum <= 0.001)
        seconds = t;
    else if (feedback < 1.0f)
        seconds = t * (std::log2 (0.001 / tapGainSum) / std::log2 ((double) feedback) + 1.0);
    else
        seconds = 1000000.0;

    tail.store (static_cast<float> (seconds + std::abs (offsetMs) / 1000.0), std::memory_order_relaxed);
}

void Delay::setTime (float ms) noexcept
{
    if (! std::isfinite (ms))
        return;

    ms = std::clamp (ms, 1.0f, 6100.0f);
    if (! changed (ms, timeMs))
        return;

    timeMs = ms;
    displayTime.store (ms, std::memory_order_relaxed);
    // Before the first block there is no smoothed time to show, so the tap times follow the
    // setting directly; afterwards updateDisplay publishes them.
    if (smoothersReady == 0)
        for (size_t i = 0; i < taps.size(); ++i)
            tapTimes[i].store (taps[i].factor * timeMs, std::memory_order_relaxed);
    updateTail();
}

void Delay::setFeedback (float value) noexcept
{
    if (! std::isfinite (value))
        return;

    value = std::clamp (value, 0.0f, 1.0f);
    // Exactly 0 must stick: it is what makes a single echo.
    if (! changed (value, feedback) && ! (value == 0.0f && feedback != 0.0f))
        return;

    feedback = value;
    updateTail();
}

void Delay::setDamping (float hz) noexcept
{
    if (! std::isfinite (hz))
        return;

    hz = std::clamp (hz, 1.0f, 100000.0f);
    if (! changed (hz, dampingHz))
        return;

    dampingHz = hz;
    // One-pole low-pass coefficient for the feedback loop, below or equal to 1 for any accepted
    // frequency. It depends on the sample rate, so prepare computes it again.
    dampingCoefficient = static_cast<float> (1.0 - std::exp (-2.0 * pi * dampingHz / sampleRate));
}

void Delay::setOffset (float ms) noexcept
{
    if (! std::isfinite (ms))
        return;

    ms = std::clamp (ms, -31.0f, 31.0f);
    displayOffset.store (ms, std::memory_order_relaxed);

    if (ms != offsetMs)
    {
        offsetMs = ms;
        updateTail();
    }
}

void Delay::setMix (float value) noexcept
{
    if (std::isfinite (value))
        mix = std::clamp (value, 0.0f, 1.0f);
}

void Delay::applyParameters (const Parameters& p, double hostBpm) noexcept
{
    setTime (static_cast<float> (timeForParameters (p, hostBpm)));
    setFeedback (p.repeats / 100.0f);
    setDamping (darkToHz (p.dark));
    setOffset (p.offset);
    setMix (p.mix / 100.0f);
}

float Delay::gainTarget (const Tap& tap, int side) const noexcept
{
    // In mono both sides use the plain level, because a panned tap would otherwise change loudness
    // with only one channel to carry it.
    return monoGains != 0 ? tap.level : (side == 0 ? tap.left : tap.right);
}

void Delay::setTap (int index, float factor, float level, float pan) noexcept
{
    if (index < 0 || index >= (int) taps.size())
        return;

    auto& tap = taps[(size_t) index];

    // The lower limit is the smallest normal float, so a factor stays above 0.
    if (std::isfinite (factor))
        tap.factor = std::clamp (factor, std::numeric_limits<float>::min(), 1.0f);

    const auto oldLevel = tap.level, oldPan = tap.pan;

    if (std::isfinite (level))
    {
        tap.level = std::clamp (level, 0.0f, 1.0f);
        if (tap.level < 1.0e-15f)
            tap.level = 0.0f;
    }

    if (std::isfinite (pan))
        tap.pan = std::clamp (pan, -1.0f, 1.0f);

    // A change of factor alone ends here: it needs no new gains, and process glides towards it.
    if (tap.level == oldLevel && tap.pan == oldPan)
        return;

    // Keeps the summed power of both sides constant: pan 0 gives 1 and 1, pan 1 gives 0 and about
    // 1.414, each times the level, and the squares add up to 2 both times.
    const auto norm = 1.0f / std::sqrt (1.0f + tap.pan * tap.pan);
    tap.left = (1.0f - tap.pan) * norm * tap.level;
    tap.right = (1.0f + tap.pan) * norm * tap.level;

    // Before the first block with audio there is nothing to ramp from; followChannelCount then
    // sets the gains directly.
    if (gainsReady != 0)
        startGainRamps();

    // The louder side of each tap counts towards the tail length, so a hard-panned tap is not
    // underestimated.
    auto sum = 0.0;
    for (const auto& t : taps)
        sum += std::max (t.left, t.right);

    if (sum != tapGainSum)
    {
        tapGainSum = sum;
        updateTail();
    }
}

void Delay::startGainRamps() noexcept
{
    for (auto& tap : taps)
    {
        for (int side = 0; side < 2; ++side)
        {
            const auto target = gainTarget (tap, side);
            const auto s = (size_t) side;

            if (target != tap.rampTarget[s])
            {
                // Starting from the gain in use now lets a change in the middle of a ramp continue
                // without a jump. Sides whose target is unchanged keep their running counter.
                tap.rampStart[s] = tap.currentGain[s];
                tap.rampTarget[s] = target;
                tap.rampCounter[s] = gainRampLength;
            }
        }
    }
}

// Moves tap factors and gains on by one sample and tells whether anything is still in motion, so
// that runLines can stop calling it once all have arrived.
bool Delay::advanceTapSmoothing() noexcept
{
    auto moving = false;

    for (auto& tap : taps)
    {
        const auto audible = tap.currentGain[0] > 0.0f || tap.currentGain[1] > 0.0f
                          || tap.rampTarget[0] > 0.0f || tap.rampTarget[1] > 0.0f;

        if (tap.smoothedFactor != tap.factor)
        {
            const auto next = tap.smoothedFactor + (tap.factor - tap.smoothedFactor) * timeSmoothing;
            // An inaudible tap jumps, since nobody hears its time change. A step too small to
            // alter the value also jumps to the target; otherwise the glide would stall just short
            // and count as moving for good.
            tap.smoothedFactor = ! audible || next == tap.smoothedFactor ? (double) tap.factor : next;
            moving = moving || tap.smoothedFactor != tap.factor;
        }

        for (size_t s = 0; s < 2; ++s)
        {
            if (tap.rampCounter[s] <= 0)
                continue;

            const auto remaining = --tap.rampCounter[s];
            // The ramp lasts 20 ms, 960 samples at 48000, so 480 remaining is the halfway point.
            // The last step takes the target itself, free of rounding, because isSingleUnityTap
            // compares with exactly 1.
            auto gain = remaining == 0 ? tap.rampTarget[s]
                                       : static_cast<float> (tap.rampStart[s] + (tap.rampTarget[s] - tap.rampStart[s]) * (1.0 - remaining * gainRampStep));
            if (std::abs (gain) < std::numeric_limits<float>::min())
                gain = 0.0f;
            tap.currentGain[s] = gain;
            moving = moving || remaining > 0;
        }
    }

    return moving;
}

// True when the wet signal equals the plain read at the main delay, which lets runLane skip the
// tap sum. In mono the first tap's second side is ignored.
bool Delay::isSingleUnityTap() const noexcept
{
    const auto& first = taps[0];
    if (first.smoothedFactor != 1.0 || first.currentGain[0] != 1.0f || (monoGains == 0 && first.currentGain[1] != 1.0f))
        return false;

    for (size_t i = 1; i < taps.size(); ++i)
        if (taps[i].currentGain[0] > 0.0f || taps[i].currentGain[1] > 0.0f)
            return false;

    return true;
}

void Delay::advanceOffsetSmoothers() noexcept
{
    // A negative offset delays channel 0 and a positive one channel 1, so one side stays
    // undelayed: -10 ms at 48000 asks for 480 samples on channel 0 and none on the other.
    const double targets[2] = { offsetMs < 0.0f ? -offsetMs * 0.001 * sampleRate : 0.0,
                                offsetMs > 0.0f ? offsetMs * 0.001 * sampleRate : 0.0 };
    for (size_t ch = 0; ch < 2; ++ch)
        smoothedOffset[ch] += (targets[ch] - smoothedOffset[ch]) * offsetSmoothing;
}

float Delay::feedGain() const noexcept
{
    // The full ramp returns exactly 1, which the rounded product of count and step might miss.
    return feedRamp == feedRampLength ? 1.0f : static_cast<float> (feedRamp) * feedRampStep;
}

bool Delay::process (float* const* channels, int numChannels, int numSamples, bool on) noexcept
{
    if (prepared == 0 || numChannels < 0 || numSamples < 0 || numChannels > maxChannels
        || (numChannels >= 1 && channels == nullptr))
        return false;

    if (numSamples == 0)
        return true;

    // Rounded through float just as prepare rounds its starting delay, so an unchanged time yields
    // an identical value.
    const auto targetDelay = static_cast<double> (static_cast<float> (timeMs * 0.001 * sampleRate));
    startBlock (numChannels, on, targetDelay);
    const auto feedTarget = on ? feedRampLength : 0;

    // Without audio the lines still run on silence, so that the echoes already in
    // them recirculate and die away as they would have, and nothing stale is left
    // in the stretch that the write position passes over.
    const bool withAudio = numChannels > 0;
    // A dirty second channel calls for both lanes. Channels that are not dirty hold no echoes and
    // need no run.
    const int lanes = withAudio ? numChannels : (dirty[1] != 0 ? 2 : dirty[0] != 0 ? 1 : 0);

    if (! withAudio && lanes == 0)
    {
        idleWithoutLines (numSamples, targetDelay, feedTarget);
        return true;
    }

    // Without audio the gains stay as they are: there is no channel count to follow.
    if (withAudio)
        followChannelCount (numChannels == 1 ? 1 : 0);

    const auto inputPeak = withAudio && linesAreSilent (lanes, feedTarget)
                               ? runSilentLines (channels, lanes, numSamples, targetDelay)
                               : runLines (withAudio ? channels : nullptr, lanes, numSamples, targetDelay, feedTarget);
    peak.store (inputPeak, std::memory_order_relaxed);

    // A non-finite loop state would recirculate without end, so the lines are emptied and the next
    // block starts afresh.
    if (! std::isfinite (loopState[0]) || ! std::isfinite (loopState[1]))
    {
        resetDisplay();
        clearLines();
        return true;
    }

    updateDisplay();
    return true;
}

void Delay::startBlock (int numChannels, bool on, double targetDelay) noexcept
{
    // A channel that drops out while others play is emptied, so that old echoes do not reappear
    // when it returns. Its offset will then jump to the target rather than glide.
    if (numChannels > 0)
        for (int ch = numChannels; ch < maxChannels; ++ch)
            if (dirty[(size_t) ch] != 0)
            {
                clearChannel (ch);
                offsetReady[(size_t) ch] = 0;
            }

    clean = 0;

    const double offsetTargets[2] = { offsetMs < 0.0f ? -offsetMs * 0.001 * sampleRate : 0.0,
                                      offsetMs > 0.0f ? offsetMs * 0.001 * sampleRate : 0.0 };

    // On the first block after prepare or a clear there are no echoes to disturb, so times,
    // offsets and the input feed start at their targets.
    if (smoothersReady == 0)
    {
        smoothedDelay = targetDelay;
        smoothedOffset = { offsetTargets[0], offsetTargets[1] };
        for (auto& tap : taps)
            tap.smoothedFactor = tap.factor;
        feedRamp = on ? feedRampLength : 0;
        smoothersReady = 1;
        offsetReady = { 1, 1 };
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        dirty[(size_t) ch] = 1;
        if (offsetReady[(size_t) ch] == 0)
        {
            smoothedOffset[(size_t) ch] = offsetTargets[ch];
            offsetReady[(size_t) ch] = 1;
        }
    }
}

void Delay::stepSmoothedDelay (double targetDelay) noexcept
{
    const auto next = smoothedDelay + (targetDelay - smoothedDelay) * timeSmoothing;
    // Rounding can stop the approach just before the target, so a step that changes nothing lands
    // on it.
    smoothedDelay = next == smoothedDelay ? targetDelay : next;
}

void Delay::idleWithoutLines (int numSamples, double targetDelay, int32_t feedTarget) noexcept
{
    // The smoothers still take one step per sample, so the settings are where they would be had
    // audio been running.
    for (int i = 0; i < numSamples; ++i)
    {
        stepSmoothedDelay (targetDelay);
        advanceOffsetSmoothers();
        advanceTapSmoothing();
    }

    feedRamp = feedRamp < feedTarget ? std::min (feedTarget, feedRamp + numSamples)
                                     : std::max (feedTarget, feedRamp - numSamples);
    // The sum is formed in 64 bits so that a large block cannot overflow before the modulo.
    writeIndex = static_cast<int32_t> ((writeIndex + (int64_t) numSamples) % mainLength);
    offsetWriteIndex = static_cast<int32_t> ((offsetWriteIndex + (int64_t) numSamples) % offsetLength);
    peak.store (0.0f, std::memory_order_relaxed);
}

void Delay::followChannelCount (int mono) noexcept
{
    // The first audio block sets the gains outright; a later change between mono and stereo ramps,
    // because sound may be running.
    if (gainsReady == 0)
    {
        monoGains = (uint8_t) mono;
        for (auto& tap : taps)
            for (int side = 0; side < 2; ++side)
            {
                const auto s = (size_t) side;
                tap.currentGain[s] = tap.rampStart[s] = tap.rampTarget[s] = gainTarget (tap, side);
                tap.rampCounter[s] = 0;
            }
        gainsReady = 1;
    }
    else if (monoGains != mono)
    {
        monoGains = (uint8_t) mono;
        startGainRamps();
    }
}

float Delay::runLines (float* const* channels, int lanes, int numSamples, double targetDelay, int32_t feedTarget) noexcept
{
    auto moving = false;
    // Checked once per block so that settled taps cost nothing in the sample loop.
    for (const auto& tap : taps)
        moving = moving || tap.smoothedFactor != tap.factor || tap.rampCounter[0] > 0 || tap.rampCounter[1] > 0;
    auto single = isSingleUnityTap();

    const auto maxRead = static_cast<double> (mainLength - 4);
    double tapDelays[4] {};
    auto inputPeak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        stepSmoothedDelay (targetDelay);
        // At least one sample, because the entry at writeIndex is written only after the read.
        const auto E = std::clamp (smoothedDelay, 1.0, maxRead);

        if (moving)
        {
            moving = advanceTapSmoothing();
            single = isSingleUnityTap();
        }

        // A factor of exactly 1 takes E itself, so runLane can recognise the equality and reuse
        // its first read. The array is left unset for the single-tap case, where it is not read.
        if (! single)
            for (size_t t = 0; t < taps.size(); ++t)
                tapDelays[t] = taps[t].smoothedFactor == 1.0 ? E : std::clamp (taps[t].smoothedFactor * smoothedDelay, 1.0, maxRead);

        // Switching off fades only the input to the loop, over 5 ms; the echoes already inside
        // keep repeating.
        if (feedRamp != feedTarget)
            feedRamp += feedRamp < feedTarget ? 1 : -1;
        const auto feedScale = feedGain();

        advanceOffsetSmoothers();

        for (int ch = 0; ch < lanes; ++ch)
        {
            auto* samples = channels != nullptr ? channels[ch] : nullptr;
            const auto x = samples != nullptr ? samples[i] : 0.0f;

            if (ch == 0)
                inputPeak = std::max (inputPeak, std::abs (x));

            const auto out = runLane ((size_t) ch, x, E, tapDelays, single, feedScale);

            if (samples != nullptr)
                samples[i] = out;
        }

        writeIndex = writeIndex + 1 == mainLength ? 0 : writeIndex + 1;
        offsetWriteIndex = offsetWriteIndex + 1 == offsetLength ? 0 : offsetWriteIndex + 1;
    }

    return inputPeak;
}

float Delay::runLane (size_t c, float x, double E, const double (&tapDelays)[4], bool single, float feedScale) noexcept
{
    const auto maxOffset = static_cast<double> (offsetLength - 4);
    const auto& line = mainLines[c];
    // Read before this sample is written, as the feedback needs the delayed value.
    const auto K = readInterpolated (line, mainLength, writeIndex, E);
    auto wet = K;

    if (! single)
    {
        wet = 0.0f;
        for (size_t t = 0; t < taps.size(); ++t)
        {
            const auto gain = taps[t].currentGain[c];
            // Silent taps are skipped, which saves an interpolated read for each of them.
            if (! (gain > 0.0f))
                continue;
            auto product = gain * (tapDelays[t] == E ? K : readInterpolated (line, mainLength, writeIndex, tapDelays[t]));
            if (std::abs (product) < 1.0e-15f)
                product = 0.0f;
            wet += product;
        }
    }

    // A non-finite input is kept out of the loop, where it would persist, and counts as silence.
    const auto feed = feedRamp == 0 || ! std::isfinite (x) ? 0.0f : (feedScale == 1.0f ? x : x * feedScale);
    auto& state = loopState[c];
    // The low-pass sits inside the loop, so each repeat is darker than the one before.
    state += (K * feedback + feed - state) * dampingCoefficient;
    if (std::abs (state) < 1.0e-15f)
        state = 0.0f;
    // Nearly transparent for small values and bounded at about 0.83, so even a feedback of 1
    // cannot grow without limit. A state of 0.1 is written as about 0.0995, a state of 1 as about
    // 0.69.
    const auto written = std::tanh (1.2f * state) / 1.2f;
    mainLines[c][(size_t) writeIndex] = written;
    offsetLines[c][(size_t) offsetWriteIndex] = wet;
    // Counts unbroken zero writes to both lines. The cap lies above what linesAreSilent asks for
    // and keeps the counter from overflowing.
    silentWrites[c] = isPositiveZero (written) && isPositiveZero (wet) ? std::min (silentWrites[c] + 1, mainLength + offsetLength) : 0;
    const auto offsetDelay = std::clamp (smoothedOffset[c], 0.0, maxOffset);
    // The wet value was stored just above, so an offset of 0 returns this very sample. The dry
    // input passes at full level whatever the mix.
    return x + mix * readInterpolated (offsetLines[c], offsetLength, offsetWriteIndex, offsetDelay);
}

bool Delay::linesAreSilent (int lanes, int32_t feedTarget) const noexcept
{
    // While input is still being fed, or is about to be, the lines cannot be treated as silent.
    if (feedRamp != 0 || feedTarget != 0)
        return false;

    // Once a lane has written zeros for the longer of the two lengths, its older content has been
    // overwritten in both lines.
    for (int ch = 0; ch < lanes; ++ch)
        if (silentWrites[(size_t) ch] < std::max (mainLength, offsetLength))
            return false;

    return true;
}

float Delay::runSilentLines (float* const* channels, int lanes, int numSamples, double targetDelay) noexcept
{
    // Nothing is fed and both lines hold only zeros: each lane reads zeros, writes
    // zeros, and passes its input plus the mix of a zero, as runLines would.
    auto moving = false;
    for (const auto& tap : taps)
        moving = moving || tap.smoothedFactor != tap.factor || tap.rampCounter[0] > 0 || tap.rampCounter[1] > 0;

    const auto silentEcho = mix * 0.0f;
    auto inputPeak = 0.0f;

    // Time, offsets and taps keep moving through silence, so the echoes start from current
    // settings when the feed returns.
    for (int i = 0; i < numSamples; ++i)
    {
        stepSmoothedDelay (targetDelay);

        if (moving)
            moving = advanceTapSmoothing();

        advanceOffsetSmoothers();
    }

    for (int ch = 0; ch < lanes; ++ch)
    {
        auto* samples = channels[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            if (ch == 0)
                inputPeak = std::max (inputPeak, std::abs (samples[i]));

            // Adding the zero turns a negative zero into a positive one, just as the full path
            // does.
            samples[i] = samples[i] + silentEcho;
        }
    }

    writeIndex = static_cast<int32_t> ((writeIndex + (int64_t) numSamples) % mainLength);
    offsetWriteIndex = static_cast<int32_t> ((offsetWriteIndex + (int64_t) numSamples) % offsetLength);
    return inputPeak;
}

void Delay::updateDisplay() noexcept
{
    const auto toMs = 1000.0 / sampleRate;
    displayTime.store (static_cast<float> (smoothedDelay * toMs), std::memory_order_relaxed);
    // The difference restores the sign of the setting: 480 samples on channel 0 alone reads as -10
    // ms at 48000.
    displayOffset.store (static_cast<float> ((smoothedOffset[1] - smoothedOffset[0]) * toMs), std::memory_order_relaxed);

    for (size_t t = 0; t < taps.size(); ++t)
    {
        // Uses the same limits as the reads in runLines, so the published tap times are the delays
        // in use, not the targets.
        const auto samples = std::clamp (taps[t].smoothedFactor * smoothedDelay, 1.0, static_cast<double> (mainLength - 4));
        tapTimes[t].store (static_cast<float> (samples * toMs), std::memory_order_relaxed);
    }
}

} // namespace tamsvik::dsp
