#include "drive/VoxelLandscape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using tamsvik::lanternfell::VoxelLandscape;

namespace
{
std::set<std::uint8_t> distinct (const std::vector<std::uint8_t>& bytes) { return { bytes.begin(), bytes.end() }; }
} // namespace

TEST (VoxelLandscape, TheSameSeedGivesTheSameWorldAndFrame)
{
    for (int mode = 0; mode < VoxelLandscape::modeCount; ++mode)
    {
        VoxelLandscape a, b, other;
        a.init (12345, mode);
        b.init (12345, mode);
        other.init (54321, mode);

        EXPECT_EQ (a.getHeights(), b.getHeights()) << "mode " << mode;
        EXPECT_EQ (a.getColours(), b.getColours()) << "mode " << mode;
        EXPECT_EQ (a.getPalette(), b.getPalette()) << "mode " << mode;
        EXPECT_NE (a.getHeights(), other.getHeights()) << "mode " << mode;

        // Only the low 15 bits of the seed count.
        VoxelLandscape high;
        high.init (12345u | 0x10000u, mode);
        EXPECT_EQ (a.getHeights(), high.getHeights());

        a.resize (100, 4.0);
        b.resize (100, 4.0);
        a.frame (1000, 1000);
        b.frame (1000, 1000);
        EXPECT_EQ (a.getPixels(), b.getPixels());
        // Sky, haze and ground in several shades: a picture, not a flat fill.
        EXPECT_GT (distinct (a.getPixels()).size(), 12u) << "mode " << mode;
    }
}

TEST (VoxelLandscape, MapsStayInTheirRanges)
{
    VoxelLandscape flat, desert;
    flat.init (777, 0);
    desert.init (777, 2);

    for (auto h : flat.getHeights())
        ASSERT_TRUE (h >= 96 && h <= 159) << (int) h;
    for (auto c : flat.getColours())
        ASSERT_LE (c, 63);
    for (auto c : desert.getColours())
        ASSERT_TRUE (c >= 64 && c <= 127) << (int) c;
    for (auto h : desert.getHeights())
        ASSERT_LE (h, 254);

    // The table's colours are opaque and widened from six bits: 63 reads 255.
    const auto& palette = flat.getPalette();
    for (auto colour : palette)
        ASSERT_EQ (colour >> 24, 0xffu);
    EXPECT_EQ (palette[97], 0xff000000u);
}

TEST (VoxelLandscape, RidgeLinesRepeatAndKeepTheirShape)
{
    std::uint32_t s1 = 4242, s2 = 4242;
    const auto a = VoxelLandscape::ridgeLine (s1, 0.5f, 0.36f, 0.4f);
    const auto b = VoxelLandscape::ridgeLine (s2, 0.5f, 0.36f, 0.4f);
    ASSERT_EQ (a.size(), 1024u);
    EXPECT_EQ (a, b);
    EXPECT_EQ (s1, s2);
    EXPECT_NE (s1, 4242u);

    auto zeros = 0;
    auto peak = 0.0f;
    for (auto v : a)
    {
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 0.4f + 1.0e-5f);
        zeros += v == 0.0f ? 1 : 0;
        peak = std::max (peak, v);
    }
    // Below the threshold the line is flat; the highest point reaches the scale.
    EXPECT_GT (zeros, 0);
    EXPECT_NEAR (peak, 0.4f, 1.0e-5f);
}

TEST (VoxelLandscape, ResizeFollowsTheRowRules)
{
    struct Case { int rows, expectRows; };
    for (auto c : { Case { -5, 2 }, Case { 0, 2 }, Case { 1, 2 }, Case { 2, 2 }, Case { 3, 2 }, Case { 4, 4 },
                    Case { 51, 50 }, Case { 209, 208 }, Case { 418, 418 } })
    {
        VoxelLandscape landscape;
        landscape.init (1, 2);
        landscape.resize (c.rows, 4.0);
        EXPECT_EQ (landscape.getRows(), c.expectRows) << c.rows;
        EXPECT_EQ (landscape.getColumns(), 2 * (int) std::lround (c.expectRows * 5.3451 / 2.0)) << c.rows;
        EXPECT_EQ (landscape.getPixels().size(), (size_t) (landscape.getRows() * landscape.getColumns()));
    }

    VoxelLandscape landscape;
    landscape.resize (100, 4.0);
    EXPECT_NEAR (landscape.getStretch(), (534.0 / 100.0) / 4.0, 1.0e-9);
    landscape.resize (100, 0.0);
    EXPECT_EQ (landscape.getStretch(), 1.0);

    // A resize clears what was drawn.
    landscape.init (9, 0);
    landscape.frame (0, 0);
    landscape.resize (100, 4.0);
    EXPECT_EQ (distinct (landscape.getPixels()), std::set<std::uint8_t> { 0 });
}

TEST (VoxelLandscape, AFrameBeforeAnySizeDoesNothing)
{
    VoxelLandscape landscape;
    landscape.init (5, 0);
    landscape.frame (100, 100);
    EXPECT_TRUE (landscape.getPixels().empty());
}

TEST (VoxelLandscape, CameraAltitudeRidesTheGround)
{
    VoxelLandscape landscape;
    landscape.init (31, 2);
    const auto& h = landscape.getHeights();

    // On a cell corner the ground is the cell itself, in 1/256 units.
    EXPECT_EQ (landscape.cameraAltitude (16 * 10, 16 * 20), h[20 * 256 + 10] * 256 + 6400);
    // Halfway across a cell, the mean of its two neighbours.
    const auto expected = (h[20 * 256 + 10] + h[20 * 256 + 11]) * 128 + 6400;
    EXPECT_EQ (landscape.cameraAltitude (16 * 10 + 8, 16 * 20), expected);
    // Wrapping: a whole map away is the same place.
    EXPECT_EQ (landscape.cameraAltitude (16 * 10 + 4096, 16 * 20 - 4096), landscape.cameraAltitude (16 * 10, 16 * 20));
}

TEST (VoxelLandscape, TheNearestStepReachesTheBottomRow)
{
    for (int mode = 0; mode < VoxelLandscape::modeCount; ++mode)
    {
        VoxelLandscape landscape;
        landscape.init (2024, mode);
        landscape.resize (60, 4.0);
        landscape.frame (3000, 7000);

        // The bottom row is ground (a ramp or a plain shade), never sky.
        const auto& pixels = landscape.getPixels();
        const auto columns = (size_t) landscape.getColumns();
        for (size_t c = 0; c < columns; ++c)
        {
            const auto index = pixels[59 * columns + c];
            ASSERT_TRUE (index < 162) << "mode " << mode << " column " << c << " index " << (int) index;
        }
    }
}
