#include "nam/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace nam::test
{
namespace
{
/** Random weights, biases and a dilated input for a product of the given shape. */
struct ProductCase
{
    ProductCase (int numRows, int numCols, int length) : rows (numRows), cols (numCols), n (length)
    {
        std::mt19937 random ((unsigned) (rows * 1000 + cols * 10 + n));
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);

        weights.resize ((size_t) (rows * cols));
        biases.resize ((size_t) rows);
        input.resize ((size_t) (n + 3 * cols));
        initial.resize ((size_t) (rows * stride));

        for (auto* v : { &weights, &biases, &input, &initial })
            for (auto& x : *v)
                x = value (random);

        // Column j reads 3 (cols - 1 - j) samples back: a dilation of 3.
        for (int j = 0; j < cols; ++j)
            offsets.push_back ((std::ptrdiff_t) (3 * j));
    }

    double expected (int r, int t, bool fromZero) const
    {
        double sum = (fromZero ? 0.0 : (double) initial[(size_t) (r * stride + t)]) + biases[(size_t) r];

        for (int j = 0; j < cols; ++j)
            sum += (double) weights[(size_t) (r * cols + j)] * input[(size_t) (offsets[(size_t) j] + t)];

        return sum;
    }

    std::vector<float> run (bool fromZero, int length) const
    {
        auto y = initial;
        const auto product = fromZero ? kernels::storeProduct : kernels::accumulateProduct;
        product (weights.data(), rows, cols, input.data(), offsets.data(), y.data(), stride, length, biases.data());
        return y;
    }

    static constexpr std::ptrdiff_t stride = 128;
    const int rows, cols, n;
    std::vector<float> weights, biases, input, initial;
    std::vector<std::ptrdiff_t> offsets;
};

/** Runs at most the given level for one scope. */
struct LevelScope
{
    explicit LevelScope (kernels::Level ceiling) { kernels::limitLevel (ceiling); }
    ~LevelScope() { kernels::limitLevel (kernels::Level::avx512); }
};

constexpr kernels::Level allLevels[] = { kernels::Level::portable, kernels::Level::avx2, kernels::Level::avx512 };

// Every row count around the register tiles (4 and 8 rows) and every length
// around the vector widths (8, 16, 32 samples), on every level this processor
// has: the sums are right, the samples past n are untouched, and a shorter call
// gives the same bits as the start of a longer one.
TEST (ProductKernels, MatchTheExactSumAtEveryShapeOnEveryLevel)
{
    for (const auto level : allLevels)
    {
        const LevelScope scope (level);
        SCOPED_TRACE (kernels::levelName (kernels::activeLevel()));

        for (const int rows : { 1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 17 })
            for (const int cols : { 1, 3, 18, 48 })
                for (const int n : { 1, 7, 8, 15, 16, 17, 31, 32, 33, 64, 100 })
                {
                    const ProductCase c (rows, cols, n);

                    for (const bool fromZero : { false, true })
                    {
                        const auto y = c.run (fromZero, n);
                        const auto shorter = c.run (fromZero, n / 2);

                        for (int r = 0; r < rows; ++r)
                        {
                            for (int t = 0; t < n; ++t)
                                ASSERT_NEAR (y[(size_t) (r * c.stride + t)], c.expected (r, t, fromZero), 1e-5 * cols)
                                    << rows << " x " << cols << ", n " << n << ", row " << r << ", sample " << t;

                            for (int t = n; t < c.stride; ++t)
                                ASSERT_EQ (y[(size_t) (r * c.stride + t)], c.initial[(size_t) (r * c.stride + t)]);

                            for (int t = 0; t < n / 2; ++t)
                                ASSERT_EQ (shorter[(size_t) (r * c.stride + t)], y[(size_t) (r * c.stride + t)]);
                        }
                    }
                }
    }
}

TEST (ProductKernels, TheLevelCanBeLimitedAndReleased)
{
    const auto detected = kernels::detectedLevel();

    for (const auto level : allLevels)
    {
        const LevelScope scope (level);
        EXPECT_EQ (kernels::activeLevel(), std::min (level, detected));
        EXPECT_EQ (kernels::usesAvx2(), kernels::activeLevel() != kernels::Level::portable);
    }

    EXPECT_EQ (kernels::activeLevel(), detected);
}
} // namespace
} // namespace nam::test
