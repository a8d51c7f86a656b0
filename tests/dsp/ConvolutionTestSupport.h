#pragma once

#include "dsp/convolution/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <cmath>
#include <random>
#include <vector>

namespace tamsvik::test
{

inline std::vector<float> noise (size_t length, unsigned seed, float decayOverLength = 0.0f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> samples (length);

    for (size_t i = 0; i < length; ++i)
        samples[i] = uniform (random) * std::exp (-decayOverLength * (float) i / (float) std::max<size_t> (length, 1));

    return samples;
}

/** Linear convolution in double precision, the first outputLength samples. */
inline std::vector<double> convolveDirect (const std::vector<float>& x, const std::vector<float>& h, size_t outputLength)
{
    std::vector<double> y (outputLength, 0.0);
    std::vector<double> hd (h.begin(), h.end());

    for (size_t n = 0; n < x.size() && n < outputLength; ++n)
    {
        const auto xn = (double) x[n];

        if (xn == 0.0)
            continue;

        const auto count = std::min (hd.size(), outputLength - n);
        auto* out = y.data() + n;

        for (size_t k = 0; k < count; ++k)
            out[k] += xn * hd[k];
    }

    return y;
}

/** Largest difference relative to the reference's peak. */
inline double relativeError (const std::vector<float>& actual, const std::vector<double>& reference)
{
    double peak = 0.0, worst = 0.0;

    for (size_t i = 0; i < reference.size(); ++i)
    {
        peak = std::max (peak, std::abs (reference[i]));
        worst = std::max (worst, std::abs ((double) actual[i] - reference[i]));
    }

    return peak > 0.0 ? worst / peak : worst;
}

/** Runs the engine in place over channels of equal length, block by block. */
inline void processInBlocks (PartitionedConvolver& engine, std::vector<std::vector<float>>& channels, int block)
{
    const auto length = (int) channels[0].size();

    for (int start = 0; start < length; start += block)
    {
        float* pointers[2] = { channels[0].data() + start, channels.size() > 1 ? channels[1].data() + start : nullptr };
        engine.process (pointers, std::min (block, length - start));
    }
}

/** Plans an engine and makes the response active, with clean history. */
inline bool planWithResponse (PartitionedConvolver& engine, const std::vector<float>& ir, int channels, int capacity = -1)
{
    if (! engine.plan (128, capacity < 0 ? (int) ir.size() : capacity, 1, channels))
        return false;

    const float* arrays[2] = { ir.data(), ir.data() };

    if (! engine.stageIr (arrays, channels, (int) ir.size()))
        return false;

    // A fade length of one sample completes the switch within one sample of silence.
    std::vector<float> silence (2, 0.0f);
    float* pointers[2] = { silence.data(), silence.data() + 1 };
    engine.process (pointers, 1);
    engine.reset();
    return engine.getHandoverState() == PartitionedConvolver::idle;
}

/** A test name from a case's name field: letters and digits kept, the rest '_'. */
template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    std::string name;

    for (auto ch : std::string (info.param.name))
        name += std::isalnum ((unsigned char) ch) ? ch : '_';

    return name;
}

} // namespace tamsvik::test
