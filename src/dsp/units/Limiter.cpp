/*
 * Holds down peaks by working on an upsampled copy of the signal. Limiter::process cuts a block
 * into pieces of at most maxBlock samples, upsamples each, has processPiece work out one gain per
 * step for all channels and apply it to the delayed samples, then downsamples into the caller's
 * arrays. SlidingMax supplies the peak window and both windows of the second stage. Envelopes,
 * threshold glide and delay lines carry over between calls, so prepare has to succeed before
 * process will run. DryDelay stands apart, with a ring for each channel and one shared position.
 */
#include "dsp/units/Limiter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsvik::dsp
{
namespace
{
    constexpr double dbToGainFactor = 0.11512925464970229;   // ln (10) / 20

    double finiteOr (double value, double fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }

    // The floor of 1e-12 turns silence into -240 dB instead of minus infinity. That lies below
    // -200 dB, the lowest threshold setParameters accepts, so silence asks for no reduction.
    float gainToDb (float x) noexcept
    {
        return 20.0f * std::log10 (std::max (x, 1.0e-12f));
    }
}

//==============================================================================
void SlidingMax::prepare (int32_t newCapacity)
{
    capacity = window = std::max (newCapacity, 1);
    values.assign ((size_t) capacity, 0.0f);
    times.assign ((size_t) capacity, 0);
    clear();
}

void SlidingMax::setWindow (int32_t samples) noexcept
{
    window = std::clamp (samples, 1, capacity);
}

void SlidingMax::clear() noexcept
{
    // The stored values can stay: with count at 0, push reads none of them before overwriting.
    head = tail = count = 0;
    time = 0;
}

// Keeps a ring of candidates whose values fall from head to tail, so the head is the maximum. With
// a window of 3, pushing 5, 3, 4, 1 returns 5, 5, 5, 4: the 4 removes the 3, and the 5 expires on
// the fourth push.
float SlidingMax::push (float value) noexcept
{
    while (count > 0 && times[(size_t) head] <= time - window)
    {
        head = head + 1 == capacity ? 0 : head + 1;
        --count;
    }

    // A stored value no larger than the new one can't be the maximum again, because it also
    // expires sooner. Expiry has to run first: it leaves at most window - 1 entries, so a slot is
    // free even when the window equals the capacity.
    while (count > 0)
    {
        const auto before = tail == 0 ? capacity - 1 : tail - 1;
        if (value < values[(size_t) before])
            break;
        tail = before;
        --count;
    }

    values[(size_t) tail] = value;
    times[(size_t) tail] = time;
    tail = tail + 1 == capacity ? 0 : tail + 1;
    ++count;
    ++time;
    return values[(size_t) head];
}

//==============================================================================
void Limiter::DryDelay::prepare (int32_t numChannels, int32_t newLength)
{
    length = std::max (newLength, 0);
    rings.assign ((size_t) std::max (numChannels, 0), std::vector<float> ((size_t) length, 0.0f));
    index = 0;
}

void Limiter::DryDelay::clear() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);
    index = 0;
}

void Limiter::DryDelay::process (const float* const* input, float* const* output,
                                 int32_t numChannels, int32_t numSamples) noexcept
{
    for (int32_t ch = 0; ch < numChannels; ++ch)
    {
        const auto* in = input[ch];
        auto* out = output != nullptr ? output[ch] : nullptr;

        // A channel without a ring, or a length of 0, passes through undelayed.
        if (ch >= (int32_t) rings.size() || length <= 0)
        {
            if (out != nullptr && out != in)
                std::copy (in, in + numSamples, out);
            continue;
        }

        auto* ring = rings[(size_t) ch].data();
        auto position = index;

        for (int32_t k = 0; k < numSamples; ++k)
        {
            const auto x = in[k];   // read first: input and output may be the same array
            if (out != nullptr)
                out[k] = ring[position];
            ring[position] = x;
            position = position + 1 == length ? 0 : position + 1;
        }
    }

    // The channels all start from the same index, so it moves once, after the loop. The 64-bit sum
    // keeps a long block from overflowing.
    if (length > 0)
        index = static_cast<int32_t> ((index + (int64_t) numSamples) % length);
}

//==============================================================================
Limiter::Limiter()
{
    updateCeiling (currentDb);
}

namespace
{
    constexpr Limiter::Config config {};

    // The half-band cascade is planned (for its latency) but has no processing of its own.
    static_assert (config.mode == 0, "only the polyphase oversampler runs the limiter");
}

// On failure prepared stays false and process refuses to run. The order of steps matters:
// setParameters needs rate and oversampling for its time constants, and setWindow clamps to the
// capacity that SlidingMax::prepare has set.
bool Limiter::prepare (double sampleRate, int32_t numChannels, int32_t maxBlockSize)
{
    prepared = false;
    numChannels = std::max (numChannels, 2);

    const auto factor = std::max (config.oversampling, 2);

    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || sampleRate > 3000000.0
        || config.tapsPerPhase < 4 || config.tapsPerPhase > 1024
        || ! std::isfinite (config.lookaheadMs) || config.lookaheadMs < 0.0
        || numChannels < 1 || numChannels > 16 || config.oversampling > 16)
        return false;

    if (config.mode == 1 && ! halfBand.plan (sampleRate, factor, numChannels, config.tapsPerPhase))
        return false;

    // Twenty milliseconds is the longest look-ahead, 960 samples at 48 kHz, and sizes the delay
    // lines and the peak window.
    const auto c20 = static_cast<int32_t> (std::ceil (0.02 * sampleRate));
    if (c20 < 2)
        return false;

    // The upper bound keeps oversampling * maxBlock inside int32_t: at most 16 * 1048576 = 2^24.
    maxBlock = std::clamp (maxBlockSize, 1, 1048576);
    rate = sampleRate;
    channels = numChannels;
    tapsPerPhase = config.tapsPerPhase;
    oversampling = factor;
    mode = config.mode;

    if (mode == 0 && ! oversampler.prepare (oversampling, channels, tapsPerPhase))
        return false;

    oversampled.assign ((size_t) channels, std::vector<float> ((size_t) (oversampling * maxBlock), 0.0f));
    oversampledPointers.resize ((size_t) channels);
    pieceGains.assign ((size_t) (oversampling * maxBlock), 1.0f);
    for (size_t ch = 0; ch < oversampled.size(); ++ch)
        oversampledPointers[ch] = oversampled[ch].data();

    FixedDelay::resizeAll (lookaheadLines, channels, oversampling * c20);

    peakWindow.prepare (oversampling * c20 + 1);
    stage2Warmup = oversampling * std::max (1, static_cast<int32_t> (std::lround (0.07 * rate)));
    stage2Hold.prepare (stage2Warmup);
    stage2Dip.prepare (oversampling * std::max (1, static_cast<int32_t> (std::lround (0.02 * rate))));

    const auto lookaheadMs = std::clamp (config.lookaheadMs, 0.0, 20.0);
    lookahead = std::min (c20, std::max (2, static_cast<int32_t> (std::lround (lookaheadMs * 0.001 * rate))));

    for (auto& line : lookaheadLines)
        line.setDelay (lookahead * oversampling);
    // One step longer than the delay, so a peak still counts at the step where it leaves the delay
    // line. At 48 kHz, 1 ms and 4x give a delay of 48 * 4 = 192 steps and a window of 193.
    peakWindow.setWindow (lookahead * oversampling + 1);

    glideCoef = std::exp (-1.0 / (oversampling * rate * 0.002));
    first = true;
    setParameters (settings);
    reset();
    prepared = true;
    return true;
}

int32_t Limiter::latencySamples() const noexcept
{
    if (! prepared)
        return 0;

    // Counted in host samples. At 48 kHz the default configuration gives 48 + 16 - 1 = 63.
    return mode == 0 ? lookahead + tapsPerPhase - 1 : lookahead + halfBand.latency;
}

// Turns a time into a per-step factor, with a floor of 8 host samples. Very long times round to
// 1.0f, at 192 steps per ms from about 175 s, and would never release, so the next float below is
// used. The effective time is worked back from the rounded factor.
Limiter::TimeConstant Limiter::timeConstant (double ms) const noexcept
{
    const auto perMs = oversampling * rate * 0.001;
    const auto x = ms * perMs;
    auto coef = static_cast<float> (std::exp (-1.0 / std::max (8.0 * oversampling, x)));

    if (! (coef < 1.0f))
        coef = std::nextafter (1.0f, 0.0f);

    const auto samples = coef > 0.0f ? -1.0 / std::log ((double) coef) : 0.0;
    return { coef, samples / perMs };
}

void Limiter::setParameters (const Settings& newSettings) noexcept
{
    settings = newSettings;
    targetDb = std::clamp (finiteOr (settings.thresholdDb, -1.0), -200.0, 60.0);

    // A higher threshold applies at once, a lower one glides.
    if (first || targetDb >= currentDb)
        currentDb = targetDb;

    const auto release = timeConstant (finiteOr (settings.releaseMs, 100.0));
    releaseCoef = release.coefficient;
    releaseCoefMs = release.effectiveMs;

    const auto stage2Release = timeConstant (finiteOr (settings.stage2ReleaseMs, 200.0));
    stage2Coef = stage2Release.coefficient;
    stage2CoefMs = stage2Release.effectiveMs;

    if (settings.stage2 && ! stage2On)
    {
        // Starting from empty windows and a 0 dB envelope keeps reductions from an earlier use of
        // stage 2 out of the gain.
        stage2Hold.clear();
        stage2Dip.clear();
        warmupCounter = 0;
        stage2EnvelopeDb = 0.0f;
    }
    else if (! settings.stage2 && stage2On)
    {
        // The deeper envelope is the gain in force, so the first stage takes it over and releases
        // from there without a jump.
        envelopeDb = std::min (envelopeDb, stage2EnvelopeDb);
    }

    stage2On = settings.stage2;
    clipOn = settings.clip;
    clipOffsetDb = std::clamp (finiteOr (settings.clipOffsetDb, 1.0), 0.0, 12.0);
    kneeDb = std::clamp (finiteOr (settings.kneeDb, 0.0), 0.0, 1.0);
    updateCeiling (currentDb);
}

void Limiter::updateCeiling (double thresholdDb) noexcept
{
    clipLevelDb = thresholdDb + clipOffsetDb;
    ceilingLin = static_cast<float> (std::pow (10.0, clipLevelDb / 20.0));
    // The knee reaches kneeLin to either side of the ceiling. With a ceiling of 1 and a knee of 1
    // dB, kneeLin is 1 - 0.891 = 0.109.
    kneeLin = static_cast<float> ((1.0 - std::pow (10.0, -kneeDb / 20.0)) * ceilingLin);
    kneeScale = kneeLin > 0.0f ? 0.25f / kneeLin : 0.0f;
}

float Limiter::gainReductionDb() const noexcept
{
    if (! prepared)
        return 0.0f;

    return stage2On ? std::min (envelopeDb, stage2EnvelopeDb) : envelopeDb;
}

// Leaves the memo fields alone, since each result depends on its key alone and stays valid. Any
// threshold glide in progress ends at its target.
void Limiter::clearState() noexcept
{
    oversampler.reset();
    for (auto& buffer : oversampled)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    for (auto& line : lookaheadLines)
        line.clear();

    peakWindow.clear();
    stage2Hold.clear();
    stage2Dip.clear();
    warmupCounter = 0;
    envelopeDb = stage2EnvelopeDb = 0.0f;
    peak = 0.0f;
    lastChannels = 0;
    statistics = {};

    if (currentDb != targetDb)
        currentDb = targetDb;
    updateCeiling (targetDb);
}

void Limiter::reset() noexcept
{
    clearState();
    first = true;
}

void Limiter::glideThreshold() noexcept
{
    if (! (targetDb < currentDb))
        return;

    const auto d = (currentDb - targetDb) * glideCoef;
    // The remaining distance shrinks by a constant factor and would approach the target without
    // end, so below 1e-9 dB it snaps and the early return takes over.
    currentDb = d < 1.0e-9 ? targetDb : targetDb + d;

    if (clipOn)
        updateCeiling (currentDb);
}

// Takes the loudest magnitude across the channels and returns one factor for all of them, which
// preserves their balance. Inside the knee a parabola leaves the straight line at ceiling - knee
// with slope 1 and meets the ceiling at ceiling + knee with slope 0. Silence takes the early
// return, so the division by e never sees zero.
float Limiter::clipSample (float e) noexcept
{
    float limit;

    if (kneeLin == 0.0f)
        limit = std::min (e, ceilingLin);
    else if (e <= ceilingLin - kneeLin)
        limit = e;
    else if (e < ceilingLin + kneeLin)
        limit = std::min (e - (e - ceilingLin + kneeLin) * (e - ceilingLin + kneeLin) * kneeScale, ceilingLin);
    else
        limit = ceilingLin;

    ++statistics.examined;

    if (! (e > limit))
    {
        statistics.run = 0;
        return 1.0f;
    }

    ++statistics.clipped;
    if (statistics.run == 0)
        ++statistics.events;
    statistics.longestRun = std::max (statistics.longestRun, ++statistics.run);

    const auto reduction = limit == ceilingLin ? gainToDb (e) - static_cast<float> (clipLevelDb)
                                               : gainToDb (e) - gainToDb (limit);
    statistics.largestReductionDb = std::max (statistics.largestReductionDb, reduction);
    // Bins are 0.1 dB wide: 0.25 dB lands in bin 2, and 12.7 dB or more collects in bin 127.
    const auto bin = std::min (127, std::max (0, static_cast<int32_t> (std::floor (reduction / 0.1f))));
    ++statistics.histogram[(size_t) bin];
    return limit / e;
}

bool Limiter::process (float* const* channelData, int32_t numChannels, int32_t numSamples) noexcept
{
    if (numChannels < 0 || numSamples < 0 || ! prepared || numChannels > channels)
        return false;

    if (numSamples == 0)
        return true;

    if (numChannels > 0 && channelData == nullptr)
        return false;

    // A change of the channel layout starts from silence rather than mixing states.
    if (lastChannels != 0 && lastChannels != numChannels)
        clearState();

    lastChannels = numChannels;
    first = false;

    if (numChannels == 0)
    {
        // Without channels just the threshold glide advances, by as many steps as the block would
        // have taken, and stops early once it arrives.
        for (int64_t j = 0, steps = (int64_t) oversampling * numSamples; j < steps && targetDb < currentDb; ++j)
            glideThreshold();

        if (clipOn)
            updateCeiling (currentDb);

        return true;
    }

    for (int32_t start = 0; start < numSamples; start += maxBlock)
    {
        const auto pieceLength = std::min (maxBlock, numSamples - start);
        float* piece[16];

        for (int32_t ch = 0; ch < numChannels; ++ch)
        {
            piece[ch] = channelData[ch] + start;

            for (int32_t k = 0; k < pieceLength; ++k)
            {
                const auto x = piece[ch][k];
                // A NaN or infinity would otherwise linger in the filters and envelopes long after
                // its sample.
                piece[ch][k] = std::isfinite (x) ? std::clamp (x, -1.0e6f, 1.0e6f) : 0.0f;
            }
        }

        oversampler.up (piece, numChannels, pieceLength, oversampledPointers.data());
        processPiece (numChannels, pieceLength);
        oversampler.down (oversampledPointers.data(), numChannels, pieceLength, piece);

        // Release only multiplies the envelope, so it would creep through ever smaller values; it
        // is set to 0 once negligible.
        if (! std::isfinite (envelopeDb) || std::abs (envelopeDb) < 1.0e-15f)
            envelopeDb = 0.0f;
        if (! std::isfinite (stage2EnvelopeDb) || std::abs (stage2EnvelopeDb) < 1.0e-15f)
            stage2EnvelopeDb = 0.0f;
    }

    return true;
}

void Limiter::processPiece (int32_t numChannels, int32_t numSamples) noexcept
{
    const auto count = oversampling * numSamples;
    const auto stage2HoldStart = stage2Warmup - 1;

    for (int32_t j = 0; j < count; ++j)
    {
        glideThreshold();

        auto e = 0.0f;
        for (int32_t ch = 0; ch < numChannels; ++ch)
            e = std::max (e, std::abs (oversampled[(size_t) ch][(size_t) j]));

        peak = std::max (peak, e);

        if (clipOn)
        {
            const auto scale = clipSample (e);
            if (scale < 1.0f)
            {
                for (int32_t ch = 0; ch < numChannels; ++ch)
                    oversampled[(size_t) ch][(size_t) j] *= scale;
                // The detector has to see the clipped level, or the envelope would also reduce
                // what the clipper has already removed.
                e = std::min (e, e * scale);
            }
        }

        const auto m = peakWindow.push (e);

        if (! (m == memoPeak))
        {
            memoPeak = m;
            memoPeakDb = gainToDb (m);
        }

        const auto required = std::min (0.0f, static_cast<float> (currentDb) - memoPeakDb);
        // Attack is immediate and release decays towards 0 dB. With a threshold of -1 dB, a +3 dB
        // peak requires -4 dB; once it has left the window, a 100 ms release brings that to about
        // -1.5 dB after 100 ms.
        envelopeDb = std::min (releaseCoef * envelopeDb, required);
        auto gainDb = envelopeDb;

        if (stage2On)
        {
            // Negating in and out makes the sliding maximum a minimum: the deepest reduction of
            // the last 20 ms. The hold then takes the shallowest of those over 70 ms, so a lone
            // peak, which fills only 20 ms of it, leaves stage 2 at 0 dB and sustained limiting
            // engages it.
            const auto deepest = -stage2Dip.push (-required);
            auto held = stage2Hold.push (deepest);

            // Until the hold window is full, its maximum covers too few values and a single early
            // peak would pass for sustained limiting.
            if (warmupCounter < stage2HoldStart)
            {
                ++warmupCounter;
                held = 0.0f;
            }

            stage2EnvelopeDb = std::min (stage2Coef * stage2EnvelopeDb, held);
            gainDb = std::min (envelopeDb, stage2EnvelopeDb);
        }

        if (! (gainDb == memoGainDb))
        {
            memoGainDb = gainDb;
            memoGain = static_cast<float> (std::exp (gainDb * dbToGainFactor));
        }

        pieceGains[(size_t) j] = memoGain;
    }

    // Each sample gets its gain through the look-ahead line in a pass of its own:
    // the gains above read no sample after their own.
    for (int32_t ch = 0; ch < numChannels; ++ch)
    {
        auto& line = lookaheadLines[(size_t) ch];
        auto* samples = oversampled[(size_t) ch].data();

        for (int32_t j = 0; j < count; ++j)
            samples[j] = line.process (samples[j]) * pieceGains[(size_t) j];
    }
}

} // namespace tamsvik::dsp
