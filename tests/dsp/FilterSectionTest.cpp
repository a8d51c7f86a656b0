/*
 * Measures filters from outside by feeding them constants, alternating signs, sines and impulses
 * one sample at a time. A section is first given its rate and channels by init, then its response
 * by design, and after that each processSample call advances the state of one channel. The rest
 * and flush tests look at that state through isAtRest. The crossover test adds both bands and
 * checks the sum with an FFT.
 */
#include "dsp/filters/FilterSection.h"
#include "dsp/fft/RadixTwoFft.h"

#include "ConvolutionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using tamsvik::FilterCascade;
using tamsvik::FilterSection;
using tamsvik::FilterType;

namespace
{
    constexpr double rate = 48000.0;

    /** Steady-state gain for a constant input (DC) or an alternating one (Nyquist). */
    double steadyGain (FilterSection& section, bool nyquist)
    {
        // Without this the second measurement would start from the state left by the first.
        section.reset();
        float y = 0.0f;

        for (int i = 0; i < 20000; ++i)
            y = section.processSample (0, nyquist && (i % 2) != 0 ? -1.0f : 1.0f);

        // An alternating input ends on i = 19999 with -1, so the last output is negative for a
        // positive gain. Only the size counts here.
        return std::abs (y);
    }
}

struct ShelfCase
{
    const char* name;
    FilterType type;
    // gainDb is in decibels, while the two expected gains are linear factors.
    double gainDb, dcGain, nyquistGain;
};

class FilterShelf : public ::testing::TestWithParam<ShelfCase> {};

TEST_P (FilterShelf, GainAtTheBandEdges)
{
    const auto& c = GetParam();
    FilterSection section;
    section.init (rate, 1);
    section.design (c.type, 1000.0, 0.7, c.gainDb);
    EXPECT_NEAR (steadyGain (section, false), c.dcGain, 1.0e-3) << c.name;
    EXPECT_NEAR (steadyGain (section, true), c.nyquistGain, 1.0e-3) << c.name;
}

// 12 dB is a factor of about 3.98 and -6 dB about 0.50. The 90 dB case would give about 31600
// without the clamp, so an expected 1000 proves the limit of 60 dB.
INSTANTIATE_TEST_SUITE_P (FilterSection, FilterShelf, ::testing::Values (
    ShelfCase { "low shelf boost", FilterType::lowShelf, 12.0, std::pow (10.0, 12.0 / 20.0), 1.0 },
    ShelfCase { "high shelf boost", FilterType::highShelf, 12.0, 1.0, std::pow (10.0, 12.0 / 20.0) },
    ShelfCase { "high shelf cut", FilterType::highShelf, -6.0, 1.0, std::pow (10.0, -6.0 / 20.0) },
    ShelfCase { "gain clamped to 60 dB", FilterType::lowShelf, 90.0, 1000.0, 1.0 },
    ShelfCase { "low-pass", FilterType::lowPass, 0.0, 1.0, 0.0 },
    ShelfCase { "high-pass", FilterType::highPass, 0.0, 0.0, 1.0 },
    ShelfCase { "notch passes both ends", FilterType::notch, 0.0, 1.0, 1.0 },
    ShelfCase { "all-pass", FilterType::allPass, 0.0, 1.0, 1.0 }),
    tamsvik::test::caseName<ShelfCase>);

TEST (FilterSection, FlatDesignsPassTheSignalUnchanged)
{
    for (const auto type : { FilterType::bell, FilterType::through })
    {
        FilterSection section;
        section.init (rate, 2);
        section.design (type, 2500.0, 1.4, 0.0);

        for (int i = 0; i < 500; ++i)
        {
            const auto x = std::sin (0.37f * (float) i);
            // The comparison is exact, so a flat design must hand back the very same float, not
            // one that is merely close.
            ASSERT_EQ (section.processSample (1, x), x);
        }
    }
}

TEST (FilterSection, FrequencyAboveTheLimitUsesTheLimit)
{
    FilterSection high, limit;
    high.init (rate, 1);
    limit.init (rate, 1);
    high.design (FilterType::lowPass, 30000.0, 0.7, 0.0);
    // 23520 is 0.49 times the rate. 30000 Hz lies above Nyquist, and equal impulse responses show
    // that both designs end at the same frequency.
    limit.design (FilterType::lowPass, 23520.0, 0.7, 0.0);

    for (int i = 0; i < 64; ++i)
    {
        const auto x = i == 0 ? 1.0f : 0.0f;
        ASSERT_EQ (high.processSample (0, x), limit.processSample (0, x));
    }
}

TEST (FilterSection, ChannelsAreClampedAndIndependent)
{
    FilterSection section;
    section.init (rate, 0);
    EXPECT_EQ (section.getChannels(), 1);
    section.init (rate, 40);
    EXPECT_EQ (section.getChannels(), 16);

    section.design (FilterType::lowPass, 500.0, 0.7, 0.0);
    // Only channel 3 gets a signal, so any output on channel 4 would mean shared state.
    section.processSample (3, 1.0f);
    EXPECT_EQ (section.processSample (4, 0.0f), 0.0f);
}

TEST (FilterSection, RestAndFlushing)
{
    FilterSection section;
    section.init (rate, 2);
    section.design (FilterType::bandPass, 1000.0, 2.0, 0.0);
    EXPECT_TRUE (section.isAtRest());

    section.processSample (0, 1.0f);
    EXPECT_FALSE (section.isAtRest());

    // A decayed state flushes to rest; a negative zero is not rest.
    for (int i = 0; i < 200000 && ! section.isAtRest(); ++i)
    {
        // The loop bound turns a state that never settles into a failure below instead of an
        // endless test.
        section.processSample (0, 0.0f);
        section.flushTiny();
    }

    EXPECT_TRUE (section.isAtRest());
    section.processSample (1, -0.0f);
    // A NaN stays in the recursive state through the feedback, so more input would not clear it;
    // flushNonFinite has to.
    section.processSample (1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (section.isAtRest());
    section.flushNonFinite();
    EXPECT_TRUE (section.isAtRest());

    section.processSample (0, 1.0f);
    section.reset();
    EXPECT_TRUE (section.isAtRest());
}

TEST (FilterCascade, BandsSumToAnAllPass)
{
    constexpr int n = 4096;
    FilterCascade crossover;
    crossover.init (rate, 1);
    crossover.setCutoff (800.0f);

    std::vector<float> sum (n), spectrum (n);

    for (int i = 0; i < n; ++i)
    {
        const auto x = i == 0 ? 1.0f : 0.0f;
        // Both halves get the same input sample, and their sum collects the impulse response of
        // the whole crossover.
        sum[(size_t) i] = crossover.processLow (0, x) + crossover.processHigh (0, x);
    }

    tamsvik::RadixTwoFft fft (n);
    fft.forwardReal (sum.data(), spectrum.data());
    EXPECT_NEAR (std::abs (spectrum[0]), 1.0, 1.0e-3);

    // Only magnitudes are compared, because an all-pass still shifts phase and the sum is not the
    // input itself. Bins are about 11.7 Hz apart, which puts the 800 Hz cut-off near bin 68.
    for (int k = 1; k < n / 2; ++k)
        ASSERT_NEAR (std::hypot (spectrum[(size_t) (2 * k)], spectrum[(size_t) (2 * k + 1)]), 1.0, 1.0e-3) << "bin " << k;
}
