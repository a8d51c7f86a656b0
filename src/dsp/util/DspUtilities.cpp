/*
 * Offline helpers for preparing filters and impulse responses: decay time, phase reconstruction,
 * loudness matching and sample rate conversion. The spectral functions share one packed real
 * layout, with DC in slot 0, Nyquist in slot 1 and (re, im) pairs after them. Resampling takes its
 * Kaiser window from besselI0 and runs each output position through a KernelCache that lives for
 * one call. Unusable input yields an empty vector or a neutral gain rather than an error.
 */
#include "dsp/util/DspUtilities.h"

#include "dsp/fft/RadixTwoFft.h"
#include "dsp/units/RigFilterDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tamsvik
{

// The slower pole sets the decay. Real poles have the larger modulus (|a| + sqrt (discriminant)) /
// 2, a complex pair sqrt (b). For a = 0.5, b = 0 the radius is 0.5 and the result ln 0.001 / ln
// 0.5, about 10 samples.
double poleDecaySamples (double a, double b, double fallback) noexcept
{
    const auto discriminant = a * a - 4.0 * b;
    const auto radius = discriminant >= 0.0 ? (std::sqrt (discriminant) + std::abs (a)) / 2.0
                                            : std::sqrt (std::abs (b));

    // Written as a negation so that a NaN radius also returns 0, as do poles at the origin, which
    // would otherwise reach log (0).
    if (! (radius > 0.0))
        return 0.0;

    if (radius >= 1.0)
        return fallback;

    return std::log (0.001) / std::log (radius);
}

// Works through the real cepstrum: the inverse transform of the log magnitude is folded, and the
// imaginary part of its forward transform is the phase. That phase is only right if inverseReal
// followed by forwardReal has unit gain.
std::vector<float> toMinimumPhase (const std::vector<float>& magnitudes, float blend)
{
    const auto half = (int) magnitudes.size() - 1;
    const auto n = 2 * half;

    // An empty input gives half = -1 and is rejected here as well, before any element is read.
    if (half < 2 || (half & (half - 1)) != 0)
        return {};

    blend = std::clamp (blend, 0.0f, 1.0f);
    RadixTwoFft fft (n);
    std::vector<float> packed ((size_t) n), cepstrum ((size_t) n);

    // The floor of 1e-5 (-100 dB) keeps log finite for empty bins.
    auto logMagnitude = [&] (int k) { return std::log (std::max (std::abs (magnitudes[(size_t) k]), 1.0e-5f)); };

    packed[0] = logMagnitude (0);
    packed[1] = logMagnitude (half);

    for (int k = 1; k < half; ++k)
    {
        packed[(size_t) (2 * k)] = logMagnitude (k);
        packed[(size_t) (2 * k + 1)] = 0.0f;
    }

    fft.inverseReal (packed.data(), cepstrum.data());

    // Folding the cepstrum towards positive quefrencies makes the phase minimum.
    for (int k = 1; k < half; ++k)
    {
        cepstrum[(size_t) k] *= 1.0f + blend;
        cepstrum[(size_t) (n - k)] *= 1.0f - blend;
    }

    fft.forwardReal (cepstrum.data(), packed.data());

    std::vector<float> result ((size_t) n);
    // The output takes the unfloored input magnitudes, so a zero bin stays zero. DC and Nyquist
    // are real and get no phase.
    result[0] = magnitudes[0];
    result[1] = magnitudes[(size_t) half];

    for (int k = 1; k < half; ++k)
    {
        const auto phase = packed[(size_t) (2 * k + 1)];
        result[(size_t) (2 * k)] = magnitudes[(size_t) k] * std::cos (phase);
        result[(size_t) (2 * k + 1)] = magnitudes[(size_t) k] * std::sin (phase);
    }

    return result;
}

// The gain comes from a weighted mean of the bin powers, so the transform size and the sum of the
// weights cancel out of the level.
float loudnessNormalisationGain (const std::vector<float>& ir, double irRate, bool bassWeighting)
{
    if (ir.empty() || ! (irRate > 0.0))
        return 1.0f;

    const auto length = (size_t) std::min ((long long) ir.size(), std::llround (irRate));
    int n = 256;

    // At least twice the length, for finer bins: one second at 48 kHz needs 96000 and gets 131072.
    // The cap of 2^21 can end the search early, which is why the copy below is limited to n.
    while ((size_t) n < 2 * length && n < (1 << 21))
        n *= 2;

    std::vector<float> padded ((size_t) n, 0.0f), spectrum ((size_t) n);
    std::copy (ir.begin(), ir.begin() + (std::ptrdiff_t) std::min (length, (size_t) n), padded.begin());
    RadixTwoFft fft (n);
    fft.forwardReal (padded.data(), spectrum.data());

    double weighted = 0.0, weights = 0.0;
    const auto lastBin = bassWeighting ? n / 2 - 1 : n / 2;

    // Bin 0 is skipped because the bass weight divides by f. Bin n / 2 has its power in slot 1,
    // not in a pair, and the bass weighting leaves it out.
    for (int k = 1; k <= lastBin; ++k)
    {
        const auto f = (double) k * irRate / (double) n;
        const auto power = k == n / 2 ? (double) spectrum[1] * spectrum[1]
                                      : std::pow ((double) spectrum[(size_t) (2 * k)], 2.0) + std::pow ((double) spectrum[(size_t) (2 * k + 1)], 2.0);
        // The bass weight is about 0.49 at both 40 and 120 Hz and peaks at 0.81 near 69 Hz; the
        // other weight is 0.5 at 2 kHz.
        const auto w = bassWeighting ? 1.0 / ((1.0 + std::pow (40.0 / f, 4.0)) * (1.0 + std::pow (f / 120.0, 4.0)))
                                     : 1.0 / (1.0 + std::pow (f / 2000.0, 2.0));
        weighted += w * power;
        weights += w;
    }

    const auto energy = weights > 0.0 ? weighted / weights : 0.0;

    // Also catches NaN, which fails every comparison.
    if (! (energy >= 1.0e-6))
        return 1.0f;

    // A mean power of 0.01 is -20 dB, so the gain is 10. Below 0.001 the limit holds it at about
    // 31.6.
    const auto db = std::clamp (-10.0 * std::log10 (energy), -30.0, 30.0);
    return (float) std::pow (10.0, db / 20.0);
}

} // namespace tamsvik

namespace quorvane::rigplayer
{

// The plain formula, without the recovery of infinite and NaN products that std::complex
// multiplication may add.
std::complex<double> complexMultiply (std::complex<double> a, std::complex<double> b) noexcept
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

namespace
{
    // Round fractions such as 0.5 and 0.25 have only zeros in their low bits, the very bits the
    // table mask keeps, so the key is mixed first.
    std::uint64_t splitMix64 (std::uint64_t z) noexcept
    {
        z += 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    /** Remembers the kernels of fractional positions already seen: a rational rate
        ratio repeats a few positions over and over. Changes no output value. */
    class KernelCache
    {
    public:
        KernelCache (int kernelLength, int maxKernels)
            : length (kernelLength), capacity (maxKernels)
        {
            // At least half of the slots stay empty, so a probe always ends at a match or a free
            // slot.
            size_t tableSize = 1;

            while (tableSize < 2 * (size_t) maxKernels)
                tableSize <<= 1;

            keys.assign (tableSize, emptyKey);
            indices.assign (tableSize, -1);
        }

        /** The weights (then their sum) for a position, computing them on a miss. */
        template <typename Compute>
        const double* find (double fraction, Compute&& compute, std::vector<double>& scratch)
        {
            if (! enabled)
            {
                compute (scratch.data());
                return scratch.data();
            }

            std::uint64_t key;
            // Keys compare by bit pattern. The empty key is the pattern of a NaN, which no finite
            // fraction can have.
            std::memcpy (&key, &fraction, sizeof key);
            const auto mask = keys.size() - 1;

            for (auto slot = (size_t) splitMix64 (key) & mask;; slot = (slot + 1) & mask)
            {
                if (keys[slot] == key)
                {
                    anyHit = true;
                    return weights.data() + (size_t) indices[slot] * (size_t) (length + 1);
                }

                if (keys[slot] == emptyKey)
                {
                    // After 4096 misses without one hit the positions are taken not to repeat, and
                    // lookups stop for good. A single hit keeps the cache on.
                    if (! anyHit && ++misses >= 4096)
                        enabled = false;

                    // A full table still serves what it holds; new positions are computed into
                    // scratch.
                    if (stored >= capacity || ! enabled)
                    {
                        compute (scratch.data());
                        return scratch.data();
                    }

                    keys[slot] = key;
                    indices[slot] = stored;
                    weights.resize ((size_t) (stored + 1) * (size_t) (length + 1));
                    auto* kernel = weights.data() + (size_t) stored * (size_t) (length + 1);
                    ++stored;
                    compute (kernel);
                    return kernel;
                }
            }
        }

    private:
        static constexpr std::uint64_t emptyKey = ~std::uint64_t { 0 };
        int length, capacity, stored = 0, misses = 0;
        bool enabled = true, anyHit = false;
        std::vector<std::uint64_t> keys;
        std::vector<int> indices;
        std::vector<double> weights;
    };
}

std::vector<float> resampleImpulse (const float* samples, int count, double fromRate, double toRate, ResampleSettings settings)
{
    const auto ratio = toRate / fromRate;

    // Zero or non-finite rates show up here as a bad ratio. The bound on count * ratio keeps
    // llround in range.
    if (samples == nullptr || count <= 0 || ! std::isfinite (fromRate) || ! std::isfinite (toRate)
        || ! (fromRate > 0.0) || ! (toRate > 0.0) || ! std::isfinite (ratio) || ! (ratio > 0.0)
        || (double) count * ratio >= 2147483647.0 || settings.halfWidth > 4096 || settings.beta > 53.0)
        return {};

    const auto outputLength = std::max (1LL, std::llround ((double) count * ratio));

    if (outputLength > (1LL << 24))
        return {};

    // Milder faults in the settings are replaced, not refused: a half-width below 1 becomes 1, a
    // negative or NaN beta 8, a cutoff outside (0, 1] 0.95.
    const auto halfWidth = std::max (1, settings.halfWidth);
    const auto beta = settings.beta >= 0.0 ? settings.beta : 8.0;
    const auto cutoff = std::isfinite (settings.cutoff) && settings.cutoff > 0.0 && settings.cutoff <= 1.0 ? settings.cutoff : 0.95;
    // In cycles per input sample. Going from 96 to 48 kHz gives 0.5 * 0.5 * 0.95 = 0.2375, or 22.8
    // kHz, below the new Nyquist frequency.
    const auto fc = 0.5 * std::min (ratio, 1.0) * cutoff;
    const auto taps = 2 * halfWidth;
    const auto windowNorm = besselI0 (beta);

    // Weights of taps j0 - halfWidth + 1 .. j0 + halfWidth for a position o = j0 + fraction,
    // followed by their sum.
    auto computeKernel = [&] (double fraction, double* kernel)
    {
        double sum = 0.0;

        for (int m = 0; m < taps; ++m)
        {
            // Distance from the position to tap m. With a half-width of 32, m = 31 is sample j0 at
            // x = fraction and m = 32 is the next one at fraction - 1.
            const auto x = fraction + (double) (halfWidth - 1 - m);
            const auto sinc = std::abs (x) < 1.0e-12 ? 2.0 * fc : std::sin (2.0 * M_PI * fc * x) / (M_PI * x);
            const auto edge = x / (double) halfWidth;
            const auto window = std::abs (edge) < 1.0 ? besselI0 (beta * std::sqrt (1.0 - edge * edge)) / windowNorm : 0.0;
            kernel[m] = sinc * window;
            sum += kernel[m];
        }

        kernel[taps] = sum;
    };

    // Bounds the stored weights to 1048576 doubles, 8 MB: 64 taps plus their sum allow 16131
    // kernels.
    const auto maxKernels = (int) std::max (1LL, std::min (outputLength, (long long) (1048576 / (taps + 1))));
    KernelCache cache (taps, maxKernels);
    std::vector<double> scratch ((size_t) taps + 1);
    std::vector<float> result ((size_t) outputLength);

    for (long long i = 0; i < outputLength; ++i)
    {
        // Aligns sample centres, not first samples: at ratio 2 outputs 0 and 1 fall at -0.25 and
        // 0.25. Positions can be negative, hence floor and not a cast.
        const auto o = ((double) i + 0.5) / ratio - 0.5;
        const auto j0 = (long long) std::floor (o);
        const auto fraction = o - (double) j0;
        const auto* kernel = cache.find (fraction, [&] (double* k) { computeKernel (fraction, k); }, scratch);
        const auto sum = kernel[taps];

        if (sum == 0.0)
            continue;

        // Taps outside the input count as silence; the normalisation still uses
        // every weight, so the DC gain stays 1 inside the signal.
        const auto first = j0 - halfWidth + 1;
        const auto from = (int) std::max (0LL, -first);
        const auto to = (int) std::min ((long long) taps, (long long) count - first);
        double acc = 0.0;

        for (int m = from; m < to; ++m)
            acc += (double) samples[first + m] * kernel[m];

        result[(size_t) i] = (float) (acc / sum);
    }

    return result;
}

} // namespace quorvane::rigplayer
