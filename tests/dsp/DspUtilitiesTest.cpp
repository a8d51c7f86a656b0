/*
 * Checks the impulse resampler, the minimum-phase construction and the pole decay estimate against
 * answers that can be worked out by hand. The tests share no state. The minimum-phase test takes
 * its reference spectrum from RadixTwoFft, so it relies on both sides using the same packed
 * layout.
 */
#include "dsp/util/DspUtilities.h"
#include "dsp/fft/RadixTwoFft.h"

#include "ConvolutionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using quorvane::rigplayer::resampleImpulse;

TEST (ResampleImpulse, EqualRatesWithAFullBandReturnTheInput)
{
    // At a cut-off of 1 the kernel at whole positions is a single tap.
    const auto x = tamsvik::test::noise (1000, 3);
    const auto y = resampleImpulse (x.data(), (int) x.size(), 48000.0, 48000.0, { 32, 8.0, 1.0 });
    ASSERT_EQ (y.size(), x.size());

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], x[i], 1.0e-6) << i;
}

TEST (ResampleImpulse, LengthFollowsTheRatioAndDcGainIsOne)
{
    const std::vector<float> one { 1.0f };
    // 1 * 48000 / 44100 is about 1.09 and rounds to one sample, so a minimal response does not
    // vanish.
    EXPECT_EQ (resampleImpulse (one.data(), 1, 44100.0, 48000.0).size(), 1u);

    const std::vector<float> constant (4410, 0.25f);

    for (const auto& [from, to] : { std::pair { 44100.0, 48000.0 }, std::pair { 96000.0, 44100.0 }, std::pair { 48000.0, 192000.0 } })
    {
        const auto y = resampleImpulse (constant.data(), (int) constant.size(), from, to);
        // The three cases give 4800, 2026 (from 2025.84) and 17640 samples, so rounding to nearest
        // matters in the second.
        ASSERT_EQ ((long long) y.size(), std::llround (4410.0 * to / from));

        // Away from the edges the kernel sees only the constant.
        for (size_t i = y.size() / 4; i < 3 * y.size() / 4; ++i)
            ASSERT_NEAR (y[i], 0.25f, 1.0e-5) << from << " -> " << to << " at " << i;
    }
}

TEST (ResampleImpulse, AnImpulseAtTheStartSurvives)
{
    std::vector<float> impulse (64, 0.0f);
    impulse[0] = 1.0f;
    // The impulse sits on the very edge, where part of the kernel falls before the first output
    // sample. The sum shows that its area is still about 1.088.
    const auto y = resampleImpulse (impulse.data(), (int) impulse.size(), 44100.0, 48000.0);
    double sum = 0.0;

    for (auto s : y)
        sum += s;

    // Upsampling spreads the impulse over about 48/44.1 samples of the same area.
    EXPECT_NEAR (sum, 48000.0 / 44100.0, 0.05);
}

TEST (ResampleImpulse, RefusesBadArguments)
{
    const std::vector<float> x (100, 1.0f);
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (resampleImpulse (nullptr, 100, 44100.0, 48000.0).empty());
    EXPECT_TRUE (resampleImpulse (x.data(), 0, 44100.0, 48000.0).empty());
    EXPECT_TRUE (resampleImpulse (x.data(), 100, 0.0, 48000.0).empty());
    EXPECT_TRUE (resampleImpulse (x.data(), 100, 44100.0, nan).empty());
    EXPECT_TRUE (resampleImpulse (x.data(), 100, 44100.0, std::numeric_limits<double>::infinity()).empty());
    // 100 samples at a ratio of a million would need 10^8 outputs.
    EXPECT_TRUE (resampleImpulse (x.data(), 100, 1.0, 1.0e6).empty());   // above 2^24 samples
    // Options that are too large are refused, while the out-of-range values -1.0 and 7.0 further
    // down fall back to 8.0 and 0.95 and give an identical result.
    EXPECT_TRUE (resampleImpulse (x.data(), 100, 44100.0, 48000.0, { 4097, 8.0, 0.95 }).empty());
    EXPECT_TRUE (resampleImpulse (x.data(), 100, 44100.0, 48000.0, { 32, 53.5, 0.95 }).empty());
    EXPECT_EQ (resampleImpulse (x.data(), 100, 44100.0, 48000.0, { 32, -1.0, 7.0 }),
               resampleImpulse (x.data(), 100, 44100.0, 48000.0, { 32, 8.0, 0.95 }));
}

TEST (MinimumPhase, BlendZeroGivesZeroPhaseAndBlendOneTheMinimumPhase)
{
    // 1 + 0.5 z^-1 is minimum phase: its magnitudes alone give back its spectrum.
    constexpr int n = 64;
    std::vector<float> h (n, 0.0f), spectrum (n);
    h[0] = 1.0f;
    h[1] = 0.5f;
    tamsvik::RadixTwoFft fft (n);
    fft.forwardReal (h.data(), spectrum.data());

    // The packed spectrum keeps DC in element 0 and Nyquist in element 1, so 64 values unpack to
    // 33 magnitudes.
    std::vector<float> magnitudes (n / 2 + 1);
    magnitudes[0] = std::abs (spectrum[0]);
    magnitudes[n / 2] = std::abs (spectrum[1]);

    for (int k = 1; k < n / 2; ++k)
        magnitudes[(size_t) k] = std::hypot (spectrum[(size_t) (2 * k)], spectrum[(size_t) (2 * k + 1)]);

    const auto zeroPhase = tamsvik::toMinimumPhase (magnitudes, 0.0f);
    const auto minimumPhase = tamsvik::toMinimumPhase (magnitudes, 1.0f);
    ASSERT_EQ (zeroPhase.size(), (size_t) n);

    for (int k = 1; k < n / 2; ++k)
    {
        EXPECT_NEAR (zeroPhase[(size_t) (2 * k)], magnitudes[(size_t) k], 1.0e-5) << k;
        EXPECT_NEAR (zeroPhase[(size_t) (2 * k + 1)], 0.0f, 1.0e-5) << k;
    }

    // The packed layouts match, so DC and Nyquist can be compared in the same loop as the pairs.
    for (size_t i = 0; i < (size_t) n; ++i)
        EXPECT_NEAR (minimumPhase[i], spectrum[i], 1.0e-4) << i;

    // Ten magnitudes would belong to a transform of 2 * (10 - 1) = 18 samples, which is not a
    // power of two.
    EXPECT_TRUE (tamsvik::toMinimumPhase (std::vector<float> (10, 1.0f), 1.0f).empty());
}

TEST (PoleDecay, SamplesUntilSixtyDecibelsDown)
{
    // The results are about 9.97 samples here and 65.6 for the pair below, whose radius is the
    // square root of 0.81.
    EXPECT_NEAR (tamsvik::poleDecaySamples (1.0, 0.25, -1.0), std::log (0.001) / std::log (0.5), 1.0e-9);   // double pole at 0.5
    EXPECT_NEAR (tamsvik::poleDecaySamples (0.0, 0.81, -1.0), std::log (0.001) / std::log (0.9), 1.0e-9);   // complex pair, radius 0.9
    EXPECT_EQ (tamsvik::poleDecaySamples (0.0, 0.0, -1.0), 0.0);
    // These coefficients put a double pole on the unit circle, which never decays, so the third
    // argument comes back as the answer.
    EXPECT_EQ (tamsvik::poleDecaySamples (2.0, 1.0, 1234.0), 1234.0);
}
