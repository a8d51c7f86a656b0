/*
 * Computes complex transforms in place and wraps them for real signals. The real transforms widen
 * their input into the work buffer, run the full complex transform there and convert the result,
 * so input and output may be the same array. setSize() must come first, as it sets both the length
 * and the buffer.
 */
#include "dsp/fft/RadixTwoFft.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tamsvik
{

void RadixTwoFft::setSize (int n)
{
    size = n;
    work.assign ((size_t) std::max (n, 0), {});
}

void RadixTwoFft::transform (std::complex<float>* x, int n, bool inverse) noexcept
{
    // Bit-reversal permutation, keeping the reversed index r of i incrementally.
    for (int i = 1, r = 0; i < n; ++i)
    {
        int bit = n >> 1;

        // Adds one to r with the carry running from the top bit down: for n = 8, r takes the
        // values 4, 2, 6, 1, 5, 3, 7.
        for (; (r & bit) != 0; bit >>= 1)
            r ^= bit;

        r |= bit;

        // Swaps a pair only from its lower index; a second swap would undo the first.
        if (i < r)
            std::swap (x[i], x[r]);
    }

    for (int length = 2; length <= n; length <<= 1)
    {
        const auto half = length / 2;
        const auto angle = (inverse ? 2.0 : -2.0) * M_PI / length;
        const std::complex<double> step (std::cos (angle), std::sin (angle));

        for (int start = 0; start < n; start += length)
        {
            // The twiddle advances by multiplication in double, so long transforms
            // keep their accuracy without a table.
            std::complex<double> twiddle (1.0, 0.0);

            // Each call moves the twiddle on by one step, so the calls must run in ascending j
            // without gaps.
            auto butterfly = [&] (int j)
            {
                const auto w = std::complex<float> ((float) twiddle.real(), (float) twiddle.imag());
                const auto a = x[j];
                const auto b = x[j + half] * w;
                x[j] = a + b;
                x[j + half] = a - b;
                twiddle *= step;
            };

            int j = start;

            for (; j + 4 <= start + half; j += 4)
            {
                butterfly (j);
                butterfly (j + 1);
                butterfly (j + 2);
                butterfly (j + 3);
            }

            // Takes the stages whose half is 1 or 2, which the unrolled loop skips.
            for (; j < start + half; ++j)
                butterfly (j);
        }
    }
}

void RadixTwoFft::forwardReal (const float* input, float* packed) noexcept
{
    const auto n = size;

    if (n <= 0)
        return;

    for (int i = 0; i < n; ++i)
        work[(size_t) i] = { input[i], 0.0f };

    transform (work.data(), n, false);

    // A single point has no Nyquist bin, and packed has no element 1 to hold one.
    if (n == 1)
    {
        packed[0] = work[0].real();
        return;
    }

    packed[0] = work[0].real();
    packed[1] = work[(size_t) n / 2].real();

    for (int k = 1; k < n / 2; ++k)
    {
        packed[2 * k] = work[(size_t) k].real();
        packed[2 * k + 1] = work[(size_t) k].imag();
    }
}

void RadixTwoFft::inverseReal (const float* packed, float* output) noexcept
{
    const auto n = size;

    if (n <= 0)
        return;

    if (n == 1)
    {
        output[0] = packed[0];
        return;
    }

    // Rebuilds the upper half as conjugates of the lower, which makes the result real: for n = 8,
    // bin 1 also fills bin 7.
    work[0] = { packed[0], 0.0f };
    work[(size_t) n / 2] = { packed[1], 0.0f };

    for (int k = 1; k < n / 2; ++k)
    {
        work[(size_t) k] = { packed[2 * k], packed[2 * k + 1] };
        work[(size_t) (n - k)] = { packed[2 * k], -packed[2 * k + 1] };
    }

    transform (work.data(), n, true);

    const auto scale = 1.0f / (float) n;

    for (int i = 0; i < n; ++i)
        output[i] = work[(size_t) i].real() * scale;
}

} // namespace tamsvik
