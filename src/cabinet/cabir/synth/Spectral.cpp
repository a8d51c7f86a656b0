/*
 * Holds the spectral arithmetic for synthesis: a radix-2 transform, a minimum-phase construction
 * that runs it in both directions, and digital and analog filter responses evaluated at single
 * frequencies. The functions share no mutable state; fft overwrites its argument, while the others
 * return their result.
 */
#include "cabinet/cabir/synth/Spectral.h"

#include <algorithm>
#include <cmath>

namespace cabir::synth
{

namespace
{
    constexpr double pi = 3.14159265358979323846;
    const Complex j (0.0, 1.0);
}

void fft (std::vector<Complex>& a, bool inverse)
{
    const auto n = a.size();
    if (n < 2)
        return;

    // Here r follows i with its bits reversed, by carrying from the top bit downwards: for n = 8,
    // i = 1, 2, 3 gives r = 4, 2, 6. Swapping only when i < r exchanges each pair once; a second
    // swap would undo it.
    for (size_t i = 1, r = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (r & bit) != 0; bit >>= 1)
            r ^= bit;
        r ^= bit;
        if (i < r)
            std::swap (a[i], a[r]);
    }

    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto theta = (inverse ? 2.0 : -2.0) * pi / (double) len;
        const Complex step (std::cos (theta), std::sin (theta));
        const auto half = len / 2;
        for (size_t start = 0; start < n; start += len)
        {
            // The twiddle factor restarts at 1 for each block and advances by multiplication,
            // which saves a sine and cosine per butterfly.
            Complex w (1.0, 0.0);
            for (size_t k = start; k < start + half; ++k)
            {
                const auto t = a[k + half] * w;
                a[k + half] = a[k] - t;
                a[k] = a[k] + t;
                w *= step;
            }
        }
    }

    if (inverse)
        for (auto& v : a)
            v /= (double) n;
}

std::vector<Complex> minimumPhase (const std::vector<double>& m, size_t n)
{
    std::vector<Complex> x (n);
    for (size_t i = 0; i < n; ++i)
    {
        // The upper bins mirror the lower ones, so with n = 8 bin 6 reads m[2]. The magnitude
        // needs at least n/2 + 1 entries.
        const auto source = i <= n / 2 ? i : n - i;
        // The floor of 1e-9, or -180 dB, keeps the logarithm finite where the magnitude is zero.
        x[i] = std::log (std::max (m[source], 1e-9));
    }

    fft (x, true);
    if (n > 3)
    {
        // The buffer now holds the real cepstrum. Doubling its first half and clearing its second
        // folds the anticausal part onto the causal one: the log magnitude is unchanged and the
        // matching minimum phase appears as the imaginary part. Entries 0 and n/2 have no partner
        // and keep their weight.
        for (size_t i = 1; i < n / 2; ++i)
            x[i] *= 2.0;
        for (size_t i = n / 2 + 1; i < n; ++i)
            x[i] = 0.0;
    }
    fft (x, false);

    for (auto& v : x)
        v = std::exp (v);
    return x;
}

Complex Biquad::responseAt (double frequency, double rate) const noexcept
{
    // This is the unit delay, z to the power -1, so the polynomials below use it without
    // inversion.
    const auto z = std::polar (1.0, -2.0 * pi * frequency / rate);
    return (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
}

Biquad designBiquad (std::string_view type, double f0, double q, double gainDb, double rate)
{
    // Dividing by 40 makes A the square root of the linear gain. A peak of +12 dB has A = 1.995
    // and reaches A * A = 3.98 at f0.
    const auto A = std::pow (10.0, gainDb / 40.0);
    const auto w0 = 2.0 * pi * f0 / rate;
    const auto cw = std::cos (w0);
    // Needs q above zero and f0 below rate / 2; just past that the sine turns negative and the
    // poles leave the unit circle.
    const auto alpha = std::sin (w0) / (2.0 * q);

    double b0, b1, b2, a0, a1, a2;
    if (type == "hp")
    {
        b0 = (1.0 + cw) / 2.0; b1 = -(1.0 + cw); b2 = b0;
        a0 = 1.0 + alpha; a1 = -2.0 * cw; a2 = 1.0 - alpha;
    }
    else if (type == "lp")
    {
        b0 = (1.0 - cw) / 2.0; b1 = 1.0 - cw; b2 = b0;
        a0 = 1.0 + alpha; a1 = -2.0 * cw; a2 = 1.0 - alpha;
    }
    else if (type == "peak")
    {
        b0 = 1.0 + alpha * A; b1 = -2.0 * cw; b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A; a1 = -2.0 * cw; a2 = 1.0 - alpha / A;
    }
    else if (type == "lowshelf")
    {
        const auto s = 2.0 * std::sqrt (A) * alpha;
        b0 = A * ((A + 1.0) - (A - 1.0) * cw + s);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cw);
        b2 = A * ((A + 1.0) - (A - 1.0) * cw - s);
        a0 = (A + 1.0) + (A - 1.0) * cw + s;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cw);
        a2 = (A + 1.0) + (A - 1.0) * cw - s;
    }
    else if (type == "highshelf")
    {
        const auto s = 2.0 * std::sqrt (A) * alpha;
        b0 = A * ((A + 1.0) + (A - 1.0) * cw + s);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cw);
        b2 = A * ((A + 1.0) + (A - 1.0) * cw - s);
        a0 = (A + 1.0) - (A - 1.0) * cw + s;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cw);
        a2 = (A + 1.0) - (A - 1.0) * cw - s;
    }
    else
    {
        return {};
    }

    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

Complex lowPass1 (double f, double fc) noexcept
{
    return 1.0 / (1.0 + j * (f / fc));
}

Complex lowPass2 (double f, double fc, double q) noexcept
{
    const auto x = f / fc;
    // At f = fc the real part cancels and the magnitude equals q, as it does in highPass2;
    // bandPass2 gives exactly 1 there.
    return 1.0 / (1.0 - x * x + j * (x / q));
}

Complex highPass2 (double f, double fc, double q) noexcept
{
    const auto x = f / fc;
    return -x * x / (1.0 - x * x + j * (x / q));
}

Complex bandPass2 (double f, double fc, double q) noexcept
{
    const auto x = f / fc;
    return (j * (x / q)) / (1.0 - x * x + j * (x / q));
}

} // namespace cabir::synth
