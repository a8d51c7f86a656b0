/*
 * Tests the streaming resampler, from its filter table up to whole tones. design sets the rates
 * and the buffer size first; then samples are pushed in and pulled out in blocks, with history
 * carried from one block to the next. The output lags by 32 input samples, which the checks on
 * values and tones allow for.
 */
#include "capture/model/PolyphaseResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using quorvane::nam::PolyphaseResampler;

namespace
{
/** Streams a signal through in blocks, collecting whatever comes out. */
std::vector<float> stream (PolyphaseResampler& resampler, const std::vector<float>& input, int block)
{
    // The chunk has room for four outputs per input plus 8. Samples still held by the resampler at
    // the end are not collected.
    std::vector<float> output, chunk ((size_t) block * 4 + 8);

    for (size_t start = 0; start < input.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
        resampler.push (input.data() + start, n);
        const int got = resampler.pull (chunk.data(), (int) chunk.size());
        output.insert (output.end(), chunk.begin(), chunk.begin() + got);
    }

    return output;
}

std::vector<float> sine (double frequency, double rate, int length)
{
    std::vector<float> s ((size_t) length);

    for (int i = 0; i < length; ++i)
        s[(size_t) i] = (float) std::sin (2.0 * 3.14159265358979323846 * frequency * i / rate);

    return s;
}
} // namespace

TEST (PolyphaseResampler, EqualRatesPassThroughThirtyTwoSamplesLate)
{
    PolyphaseResampler resampler;
    resampler.design (48000.0, 48000.0, 2 * 64 + 16);
    EXPECT_TRUE (resampler.isBypass());
    EXPECT_TRUE (resampler.getTable().empty());

    std::vector<float> input (500);
    // A ramp from 1 stands apart from the 32 leading zeros and shows any lost or repeated sample.
    std::iota (input.begin(), input.end(), 1.0f);
    const auto output = stream (resampler, input, 64);

    ASSERT_GE (output.size(), 400u);

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], i < 32 ? 0.0f : input[i - 32]) << i;
}

TEST (PolyphaseResampler, DesignsStepAndFallsBackForBadRates)
{
    struct Case { double in, out, step; bool bypass; };
    // The step is input samples per output sample: 44100 / 48000 = 0.91875. Zero, NaN and negative
    // rates fall back to step 1 with bypass; the refused ratio gets step 1 without reporting
    // bypass.
    const Case cases[] = {
        { 44100.0, 48000.0, 0.91875, false },  { 48000.0, 44100.0, 48000.0 / 44100.0, false },
        { 0.0, 48000.0, 1.0, true },           { 48000.0, NAN, 1.0, true },
        { -5.0, 44100.0, 1.0, true },          { 1.0e9, 1.0, 1.0, false },  // a ratio beyond a million is refused
    };

    for (const auto& c : cases)
    {
        PolyphaseResampler resampler;
        resampler.design (c.in, c.out, 100);
        EXPECT_DOUBLE_EQ (resampler.getStep(), c.step) << c.in << " " << c.out;
        EXPECT_EQ (resampler.isBypass(), c.bypass) << c.in << " " << c.out;
        EXPECT_EQ (resampler.getFill(), 64);
        // The capacity is the third argument of design plus 72, here 100 + 72.
        EXPECT_EQ (resampler.getCapacity(), 172);
    }
}

TEST (PolyphaseResampler, EveryRowSumsToOne)
{
    for (const double outRate : { 96000.0, 44100.0 })
    {
        PolyphaseResampler resampler;
        resampler.design (48000.0, outRate, 100);
        const auto& table = resampler.getTable();
        ASSERT_EQ (table.size(), 513u * 64u);

        for (size_t row = 0; row <= 512; ++row)
        {
            // Each row must sum to 1 so that a constant input keeps its level. The start value is
            // 0.0 because accumulate sums in that argument's type; a plain 0 would truncate to
            // int.
            const double sum = std::accumulate (table.begin() + (ptrdiff_t) (row * 64), table.begin() + (ptrdiff_t) (row * 64 + 64), 0.0);
            EXPECT_NEAR (sum, 1.0, 1.0e-5) << row;
        }
    }
}

TEST (PolyphaseResampler, OverfullPushKeepsTheNewestSamples)
{
    PolyphaseResampler resampler;
    resampler.design (48000.0, 48000.0, 28);  // capacity 100
    std::vector<float> input (150);
    std::iota (input.begin(), input.end(), 1.0f);
    // The 64 samples of history and 150 new ones exceed the capacity by 114, so the oldest 114 go.
    resampler.push (input.data(), (int) input.size());
    EXPECT_EQ (resampler.getFill(), 100);

    // Reading restarts at position 31 of the newest 100 samples (51..150).
    std::vector<float> out (100);
    const int got = resampler.pull (out.data(), 100);
    // The filter needs 32 samples beyond the reading position, which leaves 37 outputs, running
    // from 82 to 118.
    ASSERT_EQ (got, 100 - 32 - 31);
    EXPECT_EQ (out[0], 51.0f + 31.0f);
    EXPECT_EQ (out[(size_t) got - 1], 51.0f + 31.0f + (float) got - 1.0f);
}

TEST (PolyphaseResampler, ConvertsToneAtTheRightPitchAndLevel)
{
    struct Case { double in, out; };

    for (const auto c : { Case { 44100.0, 48000.0 }, Case { 96000.0, 48000.0 }, Case { 48000.0, 44100.0 } })
    {
        PolyphaseResampler resampler;
        resampler.design (c.in, c.out, 2 * 256 + 16);
        const double frequency = 1000.0;
        const auto output = stream (resampler, sine (frequency, c.in, (int) c.in), 256);
        // The tone lasts one second, so 44100 to 48000 gives 48000 - 34.8, or about 47965 samples.
        const double expectedLength = c.out - 32.0 * c.out / c.in;

        EXPECT_NEAR ((double) output.size(), expectedLength, 100.0) << c.in;

        // Compare a stretch of the output with the ideal tone, delayed by 32 input samples.
        double error = 0.0, power = 0.0;
        const double delay = 32.0 / c.in;

        for (size_t i = 2000; i < 12000; ++i)
        {
            const double ideal = std::sin (2.0 * 3.14159265358979323846 * frequency * (i / c.out - delay));
            error += (output[i] - ideal) * (output[i] - ideal);
            power += ideal * ideal;
        }

        // At -60 dB the error may hold a millionth of the tone's power.
        EXPECT_LT (10.0 * std::log10 (error / power), -60.0) << c.in;
    }
}

TEST (PolyphaseResampler, RemovesToneAboveTheNewNyquist)
{
    PolyphaseResampler resampler;
    resampler.design (96000.0, 48000.0, 2 * 256 + 16);
    // 30 kHz lies above 24 kHz, the limit of the new rate, and would fold back to 18 kHz if it
    // were not filtered out.
    const auto output = stream (resampler, sine (30000.0, 96000.0, 96000), 256);
    double power = 0.0;

    for (size_t i = 2000; i < output.size(); ++i)
        power += output[i] * output[i];

    // 0.5 is the mean power of a full-scale sine, so this is the leftover relative to the input.
    EXPECT_LT (10.0 * std::log10 (power / (double) (output.size() - 2000) / 0.5), -60.0);
}

TEST (PolyphaseResampler, ResetReturnsToSilentHistory)
{
    PolyphaseResampler resampler;
    resampler.design (44100.0, 48000.0, 528);
    const auto tone = sine (500.0, 44100.0, 2000);
    stream (resampler, tone, 256);
    resampler.reset();
    EXPECT_EQ (resampler.getFill(), 64);

    PolyphaseResampler fresh;
    fresh.design (44100.0, 48000.0, 528);
    // Exact equality holds only if reset clears the stored samples and the fractional reading
    // position while keeping the design.
    EXPECT_EQ (stream (resampler, tone, 256), stream (fresh, tone, 256));
}
