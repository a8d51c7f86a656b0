/*
 * Compares two real transforms with a direct DFT computed in double precision, and checks that
 * each one inverts its own spectrum. Both use one packed layout of n floats: DC, Nyquist, then
 * real and imaginary parts for each bin between them. A RealFft has to be given a valid size by
 * init before it does any work; without one, its transforms leave the output buffers alone.
 * Spectra from forward can be multiplied and summed by convolveAccumulate, then turned back into
 * samples by inverse.
 */
#include "dsp/fft/RadixTwoFft.h"
#include "dsp/fft/RealFft.h"

#include "ConvolutionTestSupport.h"

#include <gtest/gtest.h>

#include <complex>

using namespace tamsvik;

namespace
{
    /** Packed spectrum by the definition X_k = sum x_n e^(-2 pi i k n / N), in double. */
    std::vector<double> packedDft (const std::vector<float>& x)
    {
        const auto n = x.size();
        std::vector<double> packed (n);

        // Real input makes the upper half of the spectrum the conjugate of the lower, so bins 0 to
        // n / 2 hold everything. The length must be even for the last of them to exist.
        for (size_t k = 0; k <= n / 2; ++k)
        {
            std::complex<double> sum;

            // Taking k * i modulo n keeps the angle within one turn and so keeps it precise. With
            // n = 4096, k = 2048 and i = 4095 the product 8386560 reduces to 2048, half a turn.
            for (size_t i = 0; i < n; ++i)
                sum += (double) x[i] * std::polar (1.0, -2.0 * M_PI * (double) (k * i % n) / (double) n);

            // Bins 0 and n / 2 have no imaginary part for real input, which is why both fit in the
            // first two elements.
            if (k == 0)
                packed[0] = sum.real();
            else if (k == n / 2)
                packed[1] = sum.real();
            else
            {
                packed[2 * k] = sum.real();
                packed[2 * k + 1] = sum.imag();
            }
        }

        return packed;
    }
}

TEST (RealFft, InitAcceptsPowersOfTwoFrom32To2Pow26)
{
    RealFft fft;

    // 16 is below the smallest size, 48 is not a power of two and 2^27 is above the largest; after
    // each refusal the size must read 0.
    for (const auto n : { 16, 48, 0, -32, 1 << 27 })
    {
        EXPECT_FALSE (fft.init (n)) << n;
        EXPECT_EQ (fft.getSize(), 0) << n;
    }

    EXPECT_TRUE (fft.init (32));
    EXPECT_EQ (fft.getSize(), 32);
    EXPECT_TRUE (fft.init (1 << 26));
    EXPECT_EQ (fft.getSize(), 1 << 26);
    fft.release();
    EXPECT_EQ (fft.getSize(), 0);
}

TEST (RealFft, AnUnsetObjectLeavesOutputsUntouched)
{
    RealFft fft;
    ASSERT_FALSE (fft.init (48));
    // The fill values 7 and 3 differ from the input, so a stray write would show up.
    std::vector<float> in (64, 1.0f), out (64, 7.0f), accumulator (64, 3.0f);

    fft.forward (in.data(), out.data());
    fft.inverse (in.data(), out.data());
    fft.convolveAccumulate (in.data(), in.data(), accumulator.data());

    EXPECT_EQ (out, std::vector<float> (64, 7.0f));
    EXPECT_EQ (accumulator, std::vector<float> (64, 3.0f));
}

class FftSizes : public ::testing::TestWithParam<int> {};

TEST_P (FftSizes, BothTransformsMatchTheDefinitionAndInvert)
{
    const auto n = GetParam();
    const auto x = test::noise ((size_t) n, (unsigned) n);
    const auto expected = packedDft (x);

    RealFft fast;
    ASSERT_TRUE (fast.init (n));
    RadixTwoFft small (n);
    std::vector<float> fastSpectrum ((size_t) n), smallSpectrum ((size_t) n), back ((size_t) n);

    fast.forward (x.data(), fastSpectrum.data());
    small.forwardReal (x.data(), smallSpectrum.data());
    // A bin sums n samples, so the allowed error grows with n, from 0.00032 at 32 to about 0.041
    // at 4096.
    const auto tolerance = 1.0e-5 * n;

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        ASSERT_NEAR (fastSpectrum[i], expected[i], tolerance) << "element " << i;
        ASSERT_NEAR (smallSpectrum[i], expected[i], tolerance) << "element " << i;
    }

    // Both inverses return the input itself, not n times it, so callers need no scaling and a
    // fixed tolerance will do.
    fast.inverse (fastSpectrum.data(), back.data());

    for (size_t i = 0; i < (size_t) n; ++i)
        ASSERT_NEAR (back[i], x[i], 1.0e-5) << "sample " << i;

    small.inverseReal (smallSpectrum.data(), back.data());

    for (size_t i = 0; i < (size_t) n; ++i)
        ASSERT_NEAR (back[i], x[i], 1.0e-5) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Fft, FftSizes, ::testing::Values (32, 64, 256, 1024, 4096));

TEST (RealFft, ConvolveAccumulateIsCircularConvolution)
{
    constexpr int n = 64;
    const auto a = test::noise (n, 1), b = test::noise (n, 2);
    RealFft fft;
    ASSERT_TRUE (fft.init (n));

    std::vector<float> spectrumA (n), spectrumB (n), accumulator (n, 0.0f), result (n);
    fft.forward (a.data(), spectrumA.data());
    fft.forward (b.data(), spectrumB.data());
    fft.convolveAccumulate (spectrumA.data(), spectrumB.data(), accumulator.data());
    // The second call must add to the first, hence the factor 2.0 below. The accumulator has to be
    // zeroed before the first one.
    fft.convolveAccumulate (spectrumA.data(), spectrumB.data(), accumulator.data());
    fft.inverse (accumulator.data(), result.data());

    for (int i = 0; i < n; ++i)
    {
        double expected = 0.0;

        // Adding n before the remainder keeps the index from going negative: for i = 0 and k = 1
        // it is 63, where -1 % 64 would be -1 in C++.
        for (int k = 0; k < n; ++k)
            expected += (double) a[(size_t) k] * b[(size_t) ((i - k + n) % n)];

        ASSERT_NEAR (result[(size_t) i], 2.0 * expected, 1.0e-4) << i;
    }
}

TEST (RealFft, InverseLeavesTheSpectrumUnchanged)
{
    RealFft fft;
    ASSERT_TRUE (fft.init (128));
    const auto spectrum = test::noise (128, 5);
    auto copy = spectrum;
    std::vector<float> out (128);
    // Inverse must treat its input as read-only, so that a caller can use the same spectrum again.
    fft.inverse (copy.data(), out.data());
    EXPECT_EQ (copy, spectrum);
}

TEST (RadixTwoFft, KnownSpectra)
{
    RadixTwoFft fft (16);
    std::vector<float> impulse (16, 0.0f), ones (16, 1.0f), spectrum (16);
    impulse[0] = 1.0f;

    // DC and Nyquist 1, then every bin (1, 0).
    fft.forwardReal (impulse.data(), spectrum.data());
    const std::vector<float> flat { 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 };
    EXPECT_EQ (spectrum, flat);

    // Sixteen ones add up to 16 at DC and cancel in the other bins, here only to within rounding.
    fft.forwardReal (ones.data(), spectrum.data());
    std::vector<float> dcOnly (16, 0.0f);
    dcOnly[0] = 16.0f;

    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR (spectrum[i], dcOnly[i], 1.0e-6) << i;
}

TEST (RadixTwoFft, TinyTransforms)
{
    std::complex<float> one[1] = { { 3.0f, -1.0f } };
    RadixTwoFft::transform (one, 1, false);
    EXPECT_EQ (one[0], std::complex<float> (3.0f, -1.0f));

    std::complex<float> two[2] = { { 1.0f, 2.0f }, { 5.0f, -1.0f } };
    // Two points reduce to a sum and a difference: (1 + 5, 2 - 1) and (1 - 5, 2 + 1).
    RadixTwoFft::transform (two, 2, false);
    EXPECT_EQ (two[0], std::complex<float> (6.0f, 1.0f));
    EXPECT_EQ (two[1], std::complex<float> (-4.0f, 3.0f));

    RadixTwoFft unset;
    std::vector<float> out (4, 9.0f);
    // An object built without a size must return without writing, even when input and output are
    // the same buffer.
    unset.forwardReal (out.data(), out.data());
    EXPECT_EQ (out, std::vector<float> (4, 9.0f));
}
