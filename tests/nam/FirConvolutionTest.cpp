// The impulse-response convolution of Linear models, direct and in FFT
// partitions, against a plain convolution in double precision: response lengths
// around the partition edges, every block size, in place, and after a reset.

#include "support/AllocationGuard.h"
#include "nam/FirConvolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace nam::test
{
namespace
{
struct FirCase
{
    int length, partition, headLength, partitions;
};

void PrintTo (const FirCase& c, std::ostream* out) { *out << c.length << " taps, partition " << c.partition; }

const FirCase firCases[] = {
    { 1, 1, 1, 0 },           // one tap, direct
    { 200, 256, 200, 0 },     // shorter than the partition: all direct
    { 17, 16, 16, 1 },        // the smallest partition, one tap beyond the head
    { 64, 32, 32, 1 },        // exactly one partition after the head
    { 65, 32, 32, 2 },        // one tap into the next
    { 1500, 128, 128, 11 },   // the long test model's shape
    { 5000, 64, 64, 78 },     // many partitions
};

std::vector<double> directConvolution (const std::vector<float>& h, const std::vector<float>& x)
{
    std::vector<double> y (x.size(), 0.0);

    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += (double) h[k] * (double) x[n - k];

    return y;
}

class FirConvolutionForms : public testing::TestWithParam<FirCase>
{
};

TEST_P (FirConvolutionForms, MatchTheDirectSumAtEveryBlockSizeWithoutLatency)
{
    const auto& c = GetParam();
    std::mt19937 random (7);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<float> h ((size_t) c.length), x (12000);

    for (auto& tap : h)
        tap = value (random) * 0.2f;

    for (auto& sample : x)
        sample = value (random);

    const auto expected = directConvolution (h, x);
    double peak = 0.0;

    for (const double v : expected)
        peak = std::max (peak, std::abs (v));

    FirConvolution filter (h.data(), c.length, c.partition);
    EXPECT_EQ (filter.getHeadLength(), c.headLength);
    EXPECT_EQ (filter.getPartitionCount(), c.partitions);

    for (const int blockSize : { 1, 37, 64, 512, 4096 })
    {
        filter.prepare (blockSize);

        for (const bool inPlace : { false, true })
        {
            filter.reset();
            std::vector<float> output = x;
            const tamsvik::test::ScopedAllocationCount allocations;

            for (int start = 0; start < (int) x.size(); start += blockSize)
            {
                const int n = std::min (blockSize, (int) x.size() - start);
                filter.process (inPlace ? output.data() + start : x.data() + start, output.data() + start, n);
            }

            EXPECT_EQ (allocations.count(), 0u);
            double worst = 0.0;

            for (size_t i = 0; i < x.size(); ++i)
                worst = std::max (worst, std::abs ((double) output[i] - expected[i]));

            EXPECT_LE (worst, 1e-5 * std::max (1.0, peak)) << "block " << blockSize << (inPlace ? ", in place" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Lengths, FirConvolutionForms, testing::ValuesIn (firCases),
                          [] (const testing::TestParamInfo<FirCase>& p) {
                              return std::to_string (p.param.length) + "_taps_partition_" + std::to_string (p.param.partition);
                          });

TEST (FirConvolution, RefusesAPartitionTheTransformCannotTake)
{
    const std::vector<float> h (100, 0.1f);

    for (const int partition : { 0, 8, 15, 48, 100 - 1 })
        EXPECT_THROW (FirConvolution (h.data(), 100, partition), std::invalid_argument) << partition;

    EXPECT_THROW (FirConvolution (h.data(), 0, 16), std::invalid_argument);
}
} // namespace
} // namespace nam::test
