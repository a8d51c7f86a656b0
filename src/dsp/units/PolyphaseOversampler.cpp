#include "dsp/units/PolyphaseOversampler.h"
#include "dsp/units/RigFilterDesign.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::dsp
{
namespace
{
    constexpr double pi = 3.141592653589793238;

    int32_t roundUpToFour (int32_t n) noexcept { return (n + 3) & ~3; }

    float dot (const float* a, const float* b, int32_t n) noexcept
    {
        // Four partial sums let the compiler vectorise; n is a multiple of four.
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        for (int32_t i = 0; i < n; i += 4)
        {
            s0 += a[i] * b[i];
            s1 += a[i + 1] * b[i + 1];
            s2 += a[i + 2] * b[i + 2];
            s3 += a[i + 3] * b[i + 3];
        }
        return (s0 + s1) + (s2 + s3);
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
            phases[(size_t) (l * tapsPerPhase4 + m)] = fir[(size_t) (l + m * factor)];

    upRing.assign ((size_t) (channels * 2 * tapsPerPhase4), 0.0f);
    downRing.assign ((size_t) (channels * 2 * length4), 0.0f);
    upIndex.assign ((size_t) channels, 0);
    downIndex.assign ((size_t) channels, 0);
    return true;
}

void PolyphaseOversampler::reset() noexcept
{
    std::fill (upRing.begin(), upRing.end(), 0.0f);
    std::fill (downRing.begin(), downRing.end(), 0.0f);
    std::fill (upIndex.begin(), upIndex.end(), 0);
    std::fill (downIndex.begin(), downIndex.end(), 0);
}

void PolyphaseOversampler::up (const float* const* input, int32_t numChannels, int32_t numSamples,
                               float* const* output) noexcept
{
    const auto gain = static_cast<float> (factor);

    for (int32_t ch = 0; ch < std::min (numChannels, channels); ++ch)
    {
        auto* ring = upRing.data() + (size_t) (ch * 2 * tapsPerPhase4);
        auto j = upIndex[(size_t) ch];
        const auto* in = input[ch];
        auto* out = output[ch];

        for (int32_t k = 0; k < numSamples; ++k)
        {
            j = (j == 0 ? tapsPerPhase4 : j) - 1;
            ring[j] = ring[j + tapsPerPhase4] = in[k];

            for (int32_t l = 0; l < factor; ++l)
                out[k * factor + l] = gain * dot (ring + j, phases.data() + (size_t) (l * tapsPerPhase4), tapsPerPhase4);
        }

        upIndex[(size_t) ch] = j;
    }
}

void PolyphaseOversampler::down (const float* const* input, int32_t numChannels, int32_t numSamples,
                                 float* const* output) noexcept
{
    for (int32_t ch = 0; ch < std::min (numChannels, channels); ++ch)
    {
        auto* ring = downRing.data() + (size_t) (ch * 2 * length4);
        auto j = downIndex[(size_t) ch];
        const auto* in = input[ch];
        auto* out = output[ch];

        for (int32_t k = 0; k < numSamples; ++k)
        {
            for (int32_t l = 0; l < factor; ++l)
            {
                j = (j == 0 ? length4 : j) - 1;
                ring[j] = ring[j + length4] = in[k * factor + l];
            }

            out[k] = dot (ring + j, fir.data(), length4);
        }

        downIndex[(size_t) ch] = j;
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
