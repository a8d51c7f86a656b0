/*
 * Derives follower coefficients from times in milliseconds and condenses audio-rate data into
 * rings that another thread can read. EnvelopeTiming keeps its state in the unit its mode calls
 * for, while DynamicsHistory and OctaveScope reduce groups of samples to one ring entry. Both
 * recorders fill the slots first and then store the count with release order, so a reader that
 * acquires the count finds those entries complete. Their prepare has to run before push, because
 * it derives column length, decimation and smoothing from the rate.
 */
#include "dsp/units/EnvelopeTiming.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsvik::dsp
{

float EnvelopeTiming::coefficient (double ms, double rate) noexcept
{
    // The negated comparisons also catch NaN. A coefficient of 0 keeps nothing of the old state.
    if (! (ms > 0.0) || ! (rate > 0.0) || ! std::isfinite (ms) || ! std::isfinite (rate))
        return 0.0f;

    // For example, 10 ms at 48000 Hz is 480 samples, giving exp (-1 / 480), about 0.9979.
    const auto c = std::exp (-1.0 / (ms * 0.001 * rate));

    if (c < 1.0e-15)
        return 0.0f;

    // A very long time, such as 48 million samples, would round to 1.0f in the cast, and the state
    // would then never decay.
    const auto largestBelowOne = std::nextafter (1.0f, 0.0f);
    return std::min (static_cast<float> (c), largestBelowOne);
}

void EnvelopeTiming::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    updateCoefficients();
    state = 0.0f;
}

void EnvelopeTiming::setTimes (double newAttackMs, double newReleaseMs) noexcept
{
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    updateCoefficients();
}

void EnvelopeTiming::updateCoefficients() noexcept
{
    attackCoef = coefficient (attackMs, rate);
    releaseCoef = coefficient (releaseMs, rate);
}

void EnvelopeTiming::setSquared (int32_t squared) noexcept
{
    const auto wantSquares = squared != 0;

    // Converts on a change of mode only, since a repeated call would square twice. A state of 0.5
    // becomes 0.25, and 0.5 again on the way back.
    if (wantSquares && squaredState == 0)
    {
        state = state * state;
        // Squaring a large magnitude such as 1e20 overflows a float.
        if (! std::isfinite (state))
            state = 0.0f;
    }
    else if (! wantSquares && squaredState != 0)
    {
        state = state > 0.0f ? std::sqrt (state) : 0.0f;
    }

    squaredState = wantSquares ? 1 : 0;
}

void EnvelopeTiming::flush() noexcept
{
    const auto floor = squaredState != 0 ? 1.0e-30f : 1.0e-15f;

    if (! std::isfinite (state) || std::abs (state) < floor)
        state = 0.0f;
}

float darkToHz (float percent) noexcept
{
    // Equal percentage steps give equal frequency ratios: 50 % lands at about 3578 Hz, the
    // geometric mean of the two ends.
    return static_cast<float> (16000.0 * std::pow (0.05, static_cast<double> (percent) / 100.0));
}

//==============================================================================
void DynamicsHistory::prepare (double sampleRate) noexcept
{
    columnLength = std::max (1, static_cast<int32_t> (std::lround (0.005 * sampleRate)));
    coef = static_cast<float> (1.0 - std::exp (-1.0 / (std::max (sampleRate, 1.0) * 0.01)));
    smoothed = {};
    // Starts beyond the limit of 40, so silence straight after prepare adds no columns.
    silentColumns = 41;
    restart();
}

void DynamicsHistory::restart() noexcept
{
    restartRunning();
    continuous = false;
}

void DynamicsHistory::restartRunning() noexcept
{
    runningMax = {};
    runningGain = 0.0f;
    samplesInColumn = 0;
}

DynamicsHistory::Column DynamicsHistory::column (int32_t index) const noexcept
{
    // The mask wraps the index because ringSize is a power of two: 1024 reads slot 0 again. The
    // values below follow the field order of Column, with second after smallestGain.
    const auto i = static_cast<size_t> (index & (ringSize - 1));
    return { firstLevel[i], thirdLevel[i], smallestGain[i], secondLevel[i], continuity[i] };
}

void DynamicsHistory::push (const float* levelA, const float* levelB, const float* levelC,
                            const float* gainDb, int32_t numSamples, bool rms) noexcept
{
    const float* levels[3] = { levelA, levelB, levelC };
    const auto finiteOrZero = [] (float v) { return std::isfinite (v) ? v : 0.0f; };

    for (int32_t i = 0; i < numSamples; ++i)
    {
        for (size_t k = 0; k < 3; ++k)
        {
            const auto x = levels[k] != nullptr ? finiteOrZero (levels[k][i]) : 0.0f;
            // Runs in peak mode too, so a switch to rms finds a settled average.
            smoothed[k] += (x * x - smoothed[k]) * coef;
            const auto level = rms ? std::sqrt (std::max (smoothed[k], 0.0f)) : std::abs (x);
            runningMax[k] = std::max (runningMax[k], level);
        }

        if (gainDb != nullptr)
            runningGain = std::min (runningGain, finiteOrZero (gainDb[i]));

        if (++samplesInColumn < columnLength)
            continue;

        const auto silent = runningMax[0] < 1.0e-4f && runningMax[2] < 1.0e-4f && runningGain > -0.05f;

        if (silent)
        {
            // After sound, 40 silent columns (about 200 ms) are still kept; the 41st finds the
            // counter at 40 and is dropped.
            const auto alreadyQuiet = silentColumns >= 40;
            silentColumns = std::min (silentColumns + 1, 41);

            if (alreadyQuiet)
            {
                // A gap in the display: the next kept column starts a new run.
                restart();
                continue;
            }
        }
        else
        {
            silentColumns = 0;
        }

        const auto count = columns.load (std::memory_order_relaxed);
        const auto slot = static_cast<size_t> (count & (ringSize - 1));
        firstLevel[slot] = runningMax[0];
        thirdLevel[slot] = runningMax[2];
        smallestGain[slot] = runningGain;
        secondLevel[slot] = runningMax[1];
        continuity[slot] = continuous ? 1 : 0;
        columns.store (count + 1, std::memory_order_release);
        // Stays one ahead of columns: with count at 5, slot 5 is done, columns becomes 6 and
        // published 7.
        published.store (count + 2, std::memory_order_release);
        continuous = true;
        restartRunning();
    }
}

//==============================================================================
void OctaveScope::prepare (double sampleRate) noexcept
{
    // Rounds up so that the reduced rate does not exceed about 48000: 44100 gives 1, 88200 and
    // 96000 give 2. The small offset stops a rounding error just above a whole ratio from adding a
    // step.
    decimationFactor = std::max (1, static_cast<int32_t> (std::ceil (sampleRate / 48000.0 - 1.0e-9)));
    decimatedSampleRate = sampleRate / decimationFactor;
    silenceLimit = std::max (1, static_cast<int32_t> (std::lround (decimatedSampleRate * 0.25)));
    quietSteps = silenceLimit + 1;
    inputSum = differenceSum = 0.0f;
    samplesInStep = 0;
    publishedEndIndex.store (0, std::memory_order_release);
    writeIndex.store (0, std::memory_order_release);
}

void OctaveScope::push (const float* input, const float* output, int32_t numSamples) noexcept
{
    auto index = writeIndex.load (std::memory_order_relaxed);
    // Counts the steps this block completes, silent ones included, so it is an upper bound for
    // writeIndex. With a factor of 2, one sample pending and three new ones, it adds 2.
    publishedEndIndex.store (index + (samplesInStep + numSamples) / decimationFactor, std::memory_order_release);

    const auto startIndex = index;
    const auto scale = 1.0f / static_cast<float> (decimationFactor);

    for (int32_t i = 0; i < numSamples; ++i)
    {
        inputSum += input[i];
        differenceSum += output[i] - input[i];

        if (++samplesInStep < decimationFactor)
            continue;

        const auto inputAverage = inputSum * scale;
        const auto differenceAverage = differenceSum * scale;
        inputSum = differenceSum = 0.0f;
        samplesInStep = 0;

        if (std::abs (inputAverage) < 1.0e-4f && std::abs (differenceAverage) < 1.0e-4f)
            quietSteps = std::min (quietSteps + 1, silenceLimit + 1);
        else
            quietSteps = 0;

        if (quietSteps <= silenceLimit)
        {
            const auto slot = static_cast<size_t> (index & (ringSize - 1));
            inputRing[slot] = inputAverage;
            differenceRing[slot] = differenceAverage;
            ++index;
        }
    }

    if (index != startIndex)
        writeIndex.store (index, std::memory_order_release);
}

} // namespace tamsvik::dsp
