#include "dsp/units/PolyphaseOversampler.h"
#include "dsp/units/RigFilterDesign.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamsvik::dsp
{
namespace
{
    constexpr double pi = 3.141592653589793238;

    int32_t roundUpToFour (int32_t n) noexcept { return (n + 3) & ~3; }

    // Inputs are taken in passes of this many base-rate samples: each pass copies them
    // behind the history of its line, where the filters read them in place.
    constexpr int32_t passLength = 64;

    // Outputs computed side by side by the decimating filter.
    constexpr int32_t downLanes = 8;

    // Every output is a sum of products in four partial sums, s[r] taking the taps
    // r, r + 4, r + 8 ... in turn, then (s0 + s1) + (s2 + s3). The outputs depend on that
    // order to the bit; the loops only choose which sums run side by side.

    // Four floats side by side, added and multiplied lane by lane (one SSE or NEON register).
    using Lanes = float __attribute__ ((vector_size (4 * sizeof (float))));

    Lanes loadLanes (const float* source) noexcept
    {
        Lanes lanes;
        std::memcpy (&lanes, source, sizeof (lanes));
        return lanes;
    }

    // The limiter oversamples by 4, the drive pedal by 2, 4 or 8: those factors get loops
    // of a fixed length, any other factor the general form.

    /** One input sample's factor outputs, the phases side by side. newest[-m] is the
        input m samples back; taps holds tap m of phase l at m * factor + l. */
    template <int32_t fixedFactor>
    void upSample (const float* newest, const float* taps, int32_t runFactor, int32_t tapCount, float gain,
                   float* out) noexcept
    {
        const auto phaseCount = fixedFactor > 0 ? fixedFactor : runFactor;
        float s[4][fixedFactor > 0 ? fixedFactor : 64];

        for (auto& partial : s)
            std::fill (partial, partial + phaseCount, 0.0f);

        for (int32_t m = 0; m < tapCount; m += 4)
            for (int32_t r = 0; r < 4; ++r)
            {
                const auto x = newest[-(m + r)];
                const auto* c = taps + (size_t) ((m + r) * phaseCount);
                auto* partial = s[r];

                for (int32_t l = 0; l < phaseCount; ++l)
                    partial[l] += x * c[l];
            }

        for (int32_t l = 0; l < phaseCount; ++l)
            out[l] = gain * ((s[0][l] + s[1][l]) + (s[2][l] + s[3][l]));
    }

    /** upSample for a factor that is a multiple of four, four phases to a Lanes. */
    template <int32_t factor>
    void upSampleInLanes (const float* newest, const float* taps, int32_t tapCount, float gain, float* out) noexcept
    {
        static_assert (factor % 4 == 0, "whole Lanes of phases");
        constexpr int32_t groups = factor / 4;
        Lanes s[4][groups] {};

        const auto add = [&] (Lanes* partial, int32_t m)
        {
            const auto x = newest[-m];
            const auto* c = taps + (size_t) (m * factor);

            for (int32_t g = 0; g < groups; ++g)
                partial[g] += loadLanes (c + 4 * g) * x;
        };

        for (int32_t m = 0; m < tapCount; m += 4)
        {
            add (s[0], m);
            add (s[1], m + 1);
            add (s[2], m + 2);
            add (s[3], m + 3);
        }

        for (int32_t g = 0; g < groups; ++g)
        {
            const Lanes phases = gain * ((s[0][g] + s[1][g]) + (s[2][g] + s[3][g]));
            std::memcpy (out + 4 * g, &phases, sizeof (phases));
        }
    }

    /** downLanes consecutive outputs of the decimating filter (the first count are
        written). Line q holds the oversampled inputs of phase q (x[n * factor + q] at n);
        newest is the position in the lines of the first output's base-rate sample. */
    template <int32_t fixedFactor>
    void downSamples (const float* lines, int32_t stride, int32_t newest, const float* taps, int32_t tapCount,
                      int32_t runFactor, float* out, int32_t count) noexcept
    {
        static_assert (downLanes == 8, "two Lanes per partial sum");
        const auto phaseCount = fixedFactor > 0 ? fixedFactor : runFactor;
        Lanes s0[2] {}, s1[2] {}, s2[2] {}, s3[2] {};

        // Tap i meets x[k * factor + factor - 1 - i] for output k.
        const auto add = [&] (Lanes* partial, int32_t i)
        {
            const auto phase = phaseCount - 1 - i % phaseCount;
            const auto* x = lines + (size_t) (phase * stride + newest - i / phaseCount);
            const auto c = taps[i];
            partial[0] += loadLanes (x) * c;
            partial[1] += loadLanes (x + 4) * c;
        };

        for (int32_t i = 0; i < tapCount; i += 4)
        {
            add (s0, i);
            add (s1, i + 1);
            add (s2, i + 2);
            add (s3, i + 3);
        }

        const Lanes sums[2] { (s0[0] + s1[0]) + (s2[0] + s3[0]), (s0[1] + s1[1]) + (s2[1] + s3[1]) };
        std::memcpy (out, sums, sizeof (float) * (size_t) count);
    }
}

bool PolyphaseOversampler::prepare (int32_t newFactor, int32_t newChannels, int32_t newTapsPerPhase)
{
    if (newFactor < 2 || newFactor > 64 || newTapsPerPhase < 4 || newTapsPerPhase > 1024)
        return false;

    factor = newFactor;
    tapsPerPhase = newTapsPerPhase;
    channels = newChannels <= 0 ? 1 : std::min (newChannels, 16);
    length = factor * tapsPerPhase;
    tapsPerPhase4 = roundUpToFour (tapsPerPhase);
    length4 = roundUpToFour (length);

    // Kaiser-windowed sinc (beta 9), normalised to unity gain at DC.
    const auto fc = 0.45 / factor;
    const auto n = length;
    std::vector<double> taps ((size_t) n);
    const auto windowNorm = quorvane::rigplayer::besselI0 (9.0);
    auto sum = 0.0;

    for (int32_t i = 0; i < n; ++i)
    {
        const auto c = i - (n - 1) / 2.0;
        const auto s = std::abs (c) < 1.0e-9 ? 2.0 * fc : std::sin (2.0 * pi * fc * c) / (pi * c);
        const auto t = (2.0 * i - n + 1.0) / (n - 1.0);
        const auto w = quorvane::rigplayer::besselI0 (9.0 * std::sqrt (std::max (1.0 - t * t, 0.0))) / windowNorm;
        taps[(size_t) i] = w * s;
        sum += taps[(size_t) i];
    }

    fir.assign ((size_t) length4, 0.0f);
    for (int32_t i = 0; i < n; ++i)
        fir[(size_t) i] = static_cast<float> (taps[(size_t) i] / sum);

    phases.assign ((size_t) (factor * tapsPerPhase4), 0.0f);
    for (int32_t l = 0; l < factor; ++l)
        for (int32_t m = 0; m < tapsPerPhase; ++m)
            phases[(size_t) (m * factor + l)] = fir[(size_t) (l + m * factor)];

    upDepth = tapsPerPhase4 - 1;
    upStride = upDepth + passLength;
    downDepth = (length4 + factor - 1) / factor - 1;
    downStride = downDepth + passLength + downLanes;   // the last lanes of a pass may read past it
    upLines.assign ((size_t) (channels * upStride), 0.0f);
    downLines.assign ((size_t) (channels * factor * downStride), 0.0f);
    return true;
}

void PolyphaseOversampler::reset() noexcept
{
    std::fill (upLines.begin(), upLines.end(), 0.0f);
    std::fill (downLines.begin(), downLines.end(), 0.0f);
}

void PolyphaseOversampler::up (const float* const* input, int32_t numChannels, int32_t numSamples,
                               float* const* output) noexcept
{
    const auto gain = static_cast<float> (factor);

    for (int32_t ch = 0; ch < std::min (numChannels, channels); ++ch)
    {
        auto* line = upLines.data() + (size_t) (ch * upStride);
        const auto* in = input[ch];
        auto* out = output[ch];

        for (int32_t start = 0; start < numSamples; start += passLength)
        {
            const auto count = std::min (passLength, numSamples - start);
            std::copy (in + start, in + start + count, line + upDepth);

            for (int32_t t = 0; t < count; ++t)
            {
                const auto* newest = line + upDepth + t;
                auto* phasesOut = out + (size_t) (start + t) * (size_t) factor;

                switch (factor)
                {
                    case 2:  upSample<2> (newest, phases.data(), factor, tapsPerPhase4, gain, phasesOut); break;
                    case 4:  upSampleInLanes<4> (newest, phases.data(), tapsPerPhase4, gain, phasesOut); break;
                    case 8:  upSampleInLanes<8> (newest, phases.data(), tapsPerPhase4, gain, phasesOut); break;
                    default: upSample<0> (newest, phases.data(), factor, tapsPerPhase4, gain, phasesOut); break;
                }
            }

            std::copy (line + count, line + count + upDepth, line);
        }
    }
}

void PolyphaseOversampler::down (const float* const* input, int32_t numChannels, int32_t numSamples,
                                 float* const* output) noexcept
{
    for (int32_t ch = 0; ch < std::min (numChannels, channels); ++ch)
    {
        auto* lines = downLines.data() + (size_t) (ch * factor * downStride);
        const auto* in = input[ch];
        auto* out = output[ch];

        for (int32_t start = 0; start < numSamples; start += passLength)
        {
            const auto count = std::min (passLength, numSamples - start);

            for (int32_t t = 0; t < count; ++t)
                for (int32_t q = 0; q < factor; ++q)
                    lines[(size_t) (q * downStride + downDepth + t)] = in[(size_t) (start + t) * (size_t) factor + (size_t) q];

            for (int32_t t = 0; t < count; t += downLanes)
            {
                const auto lanes = std::min (downLanes, count - t);

                const auto first = downDepth + t;
                auto* written = out + start + t;

                switch (factor)
                {
                    case 2:  downSamples<2> (lines, downStride, first, fir.data(), length4, factor, written, lanes); break;
                    case 4:  downSamples<4> (lines, downStride, first, fir.data(), length4, factor, written, lanes); break;
                    case 8:  downSamples<8> (lines, downStride, first, fir.data(), length4, factor, written, lanes); break;
                    default: downSamples<0> (lines, downStride, first, fir.data(), length4, factor, written, lanes); break;
                }
            }

            for (int32_t q = 0; q < factor; ++q)
            {
                auto* line = lines + (size_t) (q * downStride);
                std::copy (line + count, line + count + downDepth, line);
            }
        }
    }
}

//==============================================================================
bool HalfBandPlan::plan (double rate, int32_t factor, int32_t channels, int32_t tapsPerPhase)
{
    stages = 0;
    taps.clear();
    shifts.clear();
    latency = 0;

    const auto powerOfTwo = factor >= 2 && factor <= 64 && (factor & (factor - 1)) == 0;

    if (! (rate >= 8000.0 && rate <= 3000000.0) || ! powerOfTwo || channels < 1 || channels > 16
        || tapsPerPhase < 4 || tapsPerPhase > 1024)
        return false;

    int32_t stageCount = 0;
    while ((1 << stageCount) < factor)
        ++stageCount;

    const auto edge = std::min (rate * 20000.0 / 44100.0, 20000.0);
    int32_t half = 16;
    while (half < 1024 && rate / 2.0 - edge < (3.0 / half + 5.755) * rate / half)
        ++half;

    if (half >= 1024)
        return false;

    static constexpr int32_t laterTaps[] = { 27, 23, 23, 15, 15 };
    std::vector<int32_t> stageTaps { 2 * half };
    for (int32_t s = 1; s < stageCount; ++s)
        stageTaps.push_back (laterTaps[s - 1]);

    for (int32_t choice = 0; choice < (1 << stageCount); ++choice)
    {
        int64_t sum = 0;
        for (int32_t s = 0; s < stageCount; ++s)
            sum += (int64_t) (factor >> (s + 1)) * (stageTaps[(size_t) s] - 1 - ((choice >> s) & 1));

        if (sum % factor == 0)
        {
            stages = stageCount;
            taps = stageTaps;
            for (int32_t s = 0; s < stageCount; ++s)
                shifts.push_back ((choice >> s) & 1);
            latency = static_cast<int32_t> (sum / factor);
            transitionStartHz = rate / 2.0 - (1.6 / half + 3.01) * rate / half;
            return true;
        }
    }

    return false;
}

//==============================================================================
void FixedDelay::resizeAll (std::vector<FixedDelay>& lines, int64_t count, int32_t length)
{
    lines.resize ((size_t) std::max<int64_t> (count, 0));

    for (auto& line : lines)
    {
        line.length = std::max (length, 0);
        line.buffer.assign ((size_t) line.length + 1, 0.0f);
        line.writeIndex = 0;
        line.delay = 0;
    }
}

void FixedDelay::setDelay (int32_t samples) noexcept
{
    delay = std::clamp (samples, 0, length);
}

void FixedDelay::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

int32_t msToSamples (double ms, double rate, int32_t factor) noexcept
{
    auto r = static_cast<int32_t> (std::lround (ms * 0.001 * rate));
    if (r < 2)
        r = 1;
    return factor * r;
}

} // namespace tamsvik::dsp
