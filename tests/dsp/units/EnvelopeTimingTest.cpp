/*
 * Checks the arithmetic behind envelopes and the recorders that keep their history. Coefficients
 * and the damping curve are plain calculations, compared with values worked out by hand.
 * EnvelopeTiming also holds a state that can be a magnitude or a square, and its flush limit
 * depends on which. DynamicsHistory and OctaveScope are prepared with a rate, fed with blocks and
 * read back by index; both stop or hold back recording in silence.
 */
#include "dsp/units/EnvelopeTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tamsvik::dsp;

TEST (EnvelopeTiming, CoefficientsAndTheirLimits)
{
    EXPECT_EQ (EnvelopeTiming::coefficient (0.0, 48000.0), 0.0f) << "instant";
    // 1 ms at 48 kHz is 48 samples, which gives exp (-1 / 48) = 0.979.
    EXPECT_FLOAT_EQ (EnvelopeTiming::coefficient (1.0, 48000.0), std::exp (-1.0f / 48.0f));
    EXPECT_EQ (EnvelopeTiming::coefficient (1.0, 0.0), 0.0f);
    EXPECT_EQ (EnvelopeTiming::coefficient (std::nan (""), 48000.0), 0.0f);
    // 0.0001 ms is 0.0048 samples, and exp (-208) is far below the limit.
    EXPECT_EQ (EnvelopeTiming::coefficient (0.0001, 48000.0), 0.0f) << "below 1e-15";
    // The exact value is about 1 - 2e-14, which single precision would round to 1. With that
    // coefficient an envelope would never move.
    EXPECT_LT (EnvelopeTiming::coefficient (1.0e12, 48000.0), 1.0f) << "never reaches 1";

    EnvelopeTiming timing;
    // The times are set before the rate is known, so prepare has to work out the coefficients from
    // the stored times.
    timing.setTimes (1.0, 10.0);
    timing.prepare (48000.0);
    EXPECT_FLOAT_EQ (timing.attackCoefficient(), std::exp (-1.0f / 48.0f));
    EXPECT_FLOAT_EQ (timing.releaseCoefficient(), std::exp (-1.0f / 480.0f));
}

TEST (EnvelopeTiming, StateConvertsBetweenMagnitudesAndSquaresAndFlushes)
{
    EnvelopeTiming timing;
    timing.state = 0.5f;
    timing.setSquared (1);
    EXPECT_FLOAT_EQ (timing.state, 0.25f);
    timing.setSquared (1);
    EXPECT_FLOAT_EQ (timing.state, 0.25f) << "already squares";
    timing.setSquared (0);
    EXPECT_FLOAT_EQ (timing.state, 0.5f);

    timing.state = 1.0e-20f;
    timing.flush();
    EXPECT_EQ (timing.state, 0.0f);
    timing.state = std::nanf ("");
    timing.flush();
    EXPECT_EQ (timing.state, 0.0f);

    timing.setSquared (1);
    // As a square this stands for a magnitude of 1e-10, so it survives, while the same number was
    // flushed as a magnitude above.
    timing.state = 1.0e-20f;
    timing.flush();
    EXPECT_EQ (timing.state, 1.0e-20f) << "squares keep down to 1e-30";
}

TEST (EnvelopeTiming, DarkSettingMapsToTheDampingCorner)
{
    EXPECT_EQ (darkToHz (0.0f), 16000.0f);
    EXPECT_NEAR (darkToHz (100.0f), 800.0f, 0.01f);
    // The curve is 16000 x (1 / 20)^(dark / 100), so halfway gives 16000 / sqrt (20) = 3577.7 Hz.
    EXPECT_NEAR (darkToHz (50.0f), 3577.7f, 0.1f);
}

TEST (DynamicsHistory, WritesFiveMillisecondColumnsAndStopsInSilence)
{
    DynamicsHistory history;
    history.prepare (48000.0);
    EXPECT_EQ (history.samplesPerColumn(), 240);

    std::vector<float> loud (2400, 0.5f), gain (2400, -3.0f), silence (240 * 60, 0.0f);
    history.push (loud.data(), loud.data(), loud.data(), gain.data(), 2400, false);
    ASSERT_EQ (history.columnCount(), 10);
    // The published count runs one ahead of the ten finished columns.
    EXPECT_EQ (history.publishedCount(), 11);
    EXPECT_EQ (history.column (0).continuous, 0);
    EXPECT_EQ (history.column (1).continuous, 1);
    EXPECT_FLOAT_EQ (history.column (3).first, 0.5f);
    EXPECT_FLOAT_EQ (history.column (3).smallestGain, -3.0f);

    // Sixty columns of silence go in. The gain pointer may be null.
    history.push (silence.data(), silence.data(), silence.data(), nullptr, (int) silence.size(), false);
    EXPECT_EQ (history.columnCount(), 10 + 40) << "forty silent columns, then nothing";

    history.push (loud.data(), loud.data(), loud.data(), nullptr, 240, false);
    EXPECT_EQ (history.columnCount(), 51);
    EXPECT_EQ (history.column (50).continuous, 0) << "after a gap";
}

TEST (OctaveScope, DecimatesToAtMostFortyEightKilohertz)
{
    struct Case { double rate; int decimation; };
    for (auto c : { Case { 96000.0, 2 }, Case { 44100.0, 1 }, Case { 48000.0, 1 }, Case { 192000.0, 4 } })
    {
        OctaveScope scope;
        scope.prepare (c.rate);
        EXPECT_EQ (scope.decimation(), c.decimation) << c.rate;
    }

    OctaveScope scope;
    scope.prepare (96000.0);
    std::vector<float> input { 0.5f, 0.7f, 0.1f, 0.3f }, output { 0.5f, 0.9f, 0.1f, 0.1f };
    // Pairs are averaged: the inputs give 0.6 and 0.2, the outputs 0.7 and 0.1, so the differences
    // are 0.1 and -0.1.
    scope.push (input.data(), output.data(), 4);
    ASSERT_EQ (scope.writtenCount(), 2);
    EXPECT_FLOAT_EQ (scope.inputAt (0), 0.6f);
    EXPECT_FLOAT_EQ (scope.differenceAt (0), 0.1f);
    EXPECT_FLOAT_EQ (scope.differenceAt (1), -0.1f);

    OctaveScope quiet;
    quiet.prepare (48000.0);
    std::vector<float> zeros (64, 0.0f);
    quiet.push (zeros.data(), zeros.data(), 64);
    EXPECT_EQ (quiet.writtenCount(), 0) << "nothing before the first sound";
}
