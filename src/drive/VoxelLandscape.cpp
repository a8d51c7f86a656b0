#include "drive/VoxelLandscape.h"
#include "core/Palette.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace tamsvik::lanternfell
{
namespace
{
using Rgb6 = std::array<int, 3>;
namespace scene = palette::scene;

using Anchor = scene::GroundAnchor;
constexpr const auto& tableAnchors = scene::groundAnchors;

using ColourTable = std::array<Rgb6, VoxelLandscape::tableColours>;

ColourTable makeColourTable()
{
    ColourTable table {};

    for (size_t a = 0; a + 1 < std::size (tableAnchors); ++a)
    {
        const auto& from = tableAnchors[a];
        const auto& to = tableAnchors[a + 1];
        const auto span = to.index - from.index;

        // Anchors 63 and 64 start separate ramps: nothing runs between them.
        for (int i = from.index; i < to.index; ++i)
            for (size_t c = 0; c < 3; ++c)
                table[(size_t) i][c] = span == 1 ? from.colour[c]
                                                 : from.colour[c] + (to.colour[c] - from.colour[c]) * (i - from.index) / span;
    }

    table[VoxelLandscape::tableColours - 1] = tableAnchors[std::size (tableAnchors) - 1].colour;
    return table;
}

const ColourTable& colourTable()
{
    static const ColourTable table = makeColourTable();
    return table;
}

std::uint32_t widen (Rgb6 c)
{
    const auto wide = [] (int v) { return (std::uint32_t) (v * 4 + v / 16); };
    return 0xff000000u | wide (c[0]) << 16 | wide (c[1]) << 8 | wide (c[2]);
}

std::uint32_t mix (std::uint32_t a, std::uint32_t b, float t)
{
    const auto channel = [&] (int shift)
    {
        const auto x = (float) ((a >> shift) & 0xff), y = (float) ((b >> shift) & 0xff);
        return (std::uint32_t) std::lround (x + (y - x) * std::clamp (t, 0.0f, 1.0f)) << shift;
    };
    return 0xff000000u | channel (16) | channel (8) | channel (0);
}

std::uint32_t scaled (std::uint32_t c, float r, float g, float b)
{
    const auto channel = [&] (int shift, float k)
    {
        return (std::uint32_t) std::clamp ((int) std::lround ((float) ((c >> shift) & 0xff) * k), 0, 255) << shift;
    };
    return 0xff000000u | channel (16, r) | channel (8, g) | channel (0, b);
}

// Where the mode passes put their colours in the palette.
constexpr int rampStart = 98;      // 64 ground shades drifting into haze with distance
constexpr int rampShades = 41;     // the first 41 are the plain shades, the rest haze
constexpr int skyStart = 162;      // 32 sky bands, zenith to horizon
constexpr int skyBands = 32;
constexpr int farRidgeIndex = 194;
constexpr int nearRidgeIndex = 195;

/** What sets a mode apart: which ground ramp it draws from, its tint, haze and sky. */
struct ModeLook
{
    bool desertRamp;
    float tint[3];
    std::uint32_t haze, zenith, horizonSky, farRidge, nearRidge;
    bool hazed;
};

constexpr ModeLook modeLooks[VoxelLandscape::modeCount] = {
    // 0: green hills under a clear day.
    { false, { 1.0f, 1.0f, 1.0f }, scene::dayHaze, scene::dayZenith, scene::dayHorizon, scene::dayFarRidge, scene::dayNearRidge, true },
    // 1: the raw palette, no haze: hard colour bands like an old VGA game.
    { false, { 1.0f, 1.0f, 1.0f }, scene::rawHaze, scene::rawZenith, scene::rawHorizon, scene::rawFarRidge, scene::rawNearRidge, false },
    // 2: the dusk desert: sand ramp, violet zenith, an orange horizon glow.
    { true, { 1.0f, 1.0f, 1.0f }, scene::duskHaze, scene::duskZenith, scene::duskHorizon, scene::duskFarRidge, scene::duskNearRidge, true },
    // 3: moonlit night.
    { false, { 0.32f, 0.38f, 0.62f }, scene::nightHaze, scene::nightZenith, scene::nightHorizon, scene::nightFarRidge, scene::nightNearRidge, true },
    // 4: snowfields under a pale sky.
    { false, { 1.55f, 1.5f, 1.7f }, scene::snowHaze, scene::snowZenith, scene::snowHorizon, scene::snowFarRidge, scene::snowNearRidge, true },
};

int wrapIndex (int index) noexcept { return index & (VoxelLandscape::mapCells - 1); }

int cellIndex (int column, int row) noexcept
{
    return (row & (VoxelLandscape::mapSide - 1)) * VoxelLandscape::mapSide + (column & (VoxelLandscape::mapSide - 1));
}

/** A map sampled at a point in 1/256 of a cell, with 8-bit bilinear weights. */
int sampleMap (const std::vector<std::uint8_t>& map, int x, int y) noexcept
{
    const auto column = x >> 8, row = y >> 8;
    const auto fx = x & 255, fy = y & 255;
    const auto top = map[(size_t) cellIndex (column, row)] * (256 - fx) + map[(size_t) cellIndex (column + 1, row)] * fx;
    const auto bottom = map[(size_t) cellIndex (column, row + 1)] * (256 - fx) + map[(size_t) cellIndex (column + 1, row + 1)] * fx;
    return (top * (256 - fy) + bottom * fy) >> 8; // in 1/256 of a map unit
}

constexpr float heightUnitInCells = 0.13f;
constexpr float focalRowsAt200 = 220.0f;
} // namespace

const std::array<float, VoxelLandscape::depthSteps + 1>& VoxelLandscape::distances() noexcept
{
    // Close steps are fine so the ground under the nose stays smooth; far ones
    // grow quadratically out to about one and a third map widths.
    static const auto table = []
    {
        std::array<float, depthSteps + 1> d {};
        for (int k = 0; k <= depthSteps; ++k)
            d[(size_t) k] = 0.8f * (float) k + 0.08f * (float) (k * k);
        return d;
    }();
    return table;
}

int VoxelLandscape::columnsFor (int rowCount) noexcept
{
    return 2 * (int) std::lround ((double) rowCount * 5.3451 / 2.0);
}

std::vector<float> VoxelLandscape::ridgeLine (std::uint32_t& seed, float roughness, float threshold, float scale)
{
    std::vector<float> samples ((size_t) ridgeSamples, 0.0f);
    auto amplitude = 1.0f;

    for (int d = ridgeSamples / 2; d >= 1; d /= 2)
    {
        for (int i = d; i < ridgeSamples; i += 2 * d)
        {
            seed = nextSeed (seed);
            samples[(size_t) i] = (samples[(size_t) ((i + d) % ridgeSamples)] + samples[(size_t) (i - d)]) / 2.0f
                                  + ((float) seed / 53125.0f - 0.5f) * amplitude;
        }
        amplitude *= roughness;
    }

    const auto [lo, hi] = std::minmax_element (samples.begin(), samples.end());
    const auto low = *lo, range = std::max (*hi - low, 1.0e-6f);

    for (auto& v : samples)
    {
        const auto n = (v - low) / range;
        v = n > threshold ? std::pow ((n - threshold) / (1.0f - threshold), 1.3f) * scale : 0.0f;
    }

    return samples;
}

void VoxelLandscape::init (std::uint32_t seedToUse, int modeToUse)
{
    mode = std::clamp (modeToUse, 0, modeCount - 1);
    buildPalette();

    seed = nextSeed (seedToUse & 0x7fffu);
    const auto ridgeSeed = seed ^ 0x5a5au;

    // The colour source: coarse patches of sand and rock, a few anchored ones.
    std::vector<std::uint8_t> source ((size_t) mapCells, 255);
    source[(size_t) cellIndex (128, 0)] = 0;
    source[(size_t) cellIndex (0, 128)] = 254;
    source[(size_t) cellIndex (64, 0)] = 254;
    source[(size_t) cellIndex (0, 192)] = 0;
    source[(size_t) cellIndex (0, 0)] = 128;
    subdivide (source, 0, 0, mapSide);
    for (auto& v : source)
        v = (std::uint8_t) (0x40 | (v >> 3));

    heights.assign ((size_t) mapCells, 255);
    heights[0] = 128;
    seed = nextSeed (seed);
    subdivide (heights, 0, 0, mapSide);

    {
        const auto raw = heights;
        for (int i = 0; i < mapCells; ++i)
            heights[(size_t) i] = (std::uint8_t) ((raw[(size_t) wrapIndex (i + 514)] + raw[(size_t) wrapIndex (i - 257)]
                                                   + raw[(size_t) wrapIndex (i + 4)] + raw[(size_t) i]) / 4);
    }

    colourTerrain (source);

    nearRidge.clear();
    farRidge.clear();
    if (mode == 0 || mode == 3 || mode == 4)
    {
        auto s = ridgeSeed;
        farRidge = ridgeLine (s, 0.5f, 0.36f, 0.4f);
        nearRidge = ridgeLine (s, 0.52f, 0.32f, 0.12f);
    }

    {
        const auto raw = heights;
        for (int i = 0; i < mapCells; ++i)
            heights[(size_t) i] = (std::uint8_t) ((raw[(size_t) wrapIndex (i + 257)] + raw[(size_t) wrapIndex (i + 256)]
                                                   + raw[(size_t) wrapIndex (i + 1)] + raw[(size_t) i]) / 4);
    }
}

void VoxelLandscape::buildPalette()
{
    const auto& table = colourTable();
    palette.fill (scene::unlit);
    for (int i = 0; i < tableColours; ++i)
        palette[(size_t) i] = widen (table[(size_t) i]);

    const auto& look = modeLooks[mode];

    // The ground ramp of the mode: the plain shades first, then the drift into haze.
    const auto shade = [&] (float c)
    {
        const auto index = look.desertRamp ? 64 + (int) std::lround (c * 31.0f / 63.0f) : (int) std::lround (c);
        return scaled (palette[(size_t) index], look.tint[0], look.tint[1], look.tint[2]);
    };

    for (int k = 0; k < 64; ++k)
    {
        if (k < rampShades)
            palette[(size_t) (rampStart + k)] = shade ((float) k * 63.0f / (float) (rampShades - 1));
        else
            palette[(size_t) (rampStart + k)] = mix (shade (44.0f), look.haze, (float) (k - rampShades + 1) / (float) (64 - rampShades));
    }

    for (int band = 0; band < skyBands; ++band)
    {
        const auto t = (float) band / (float) (skyBands - 1);
        palette[(size_t) (skyStart + band)] = mix (look.zenith, look.horizonSky, t * t);
    }

    palette[(size_t) farRidgeIndex] = look.farRidge;
    palette[(size_t) nearRidgeIndex] = look.nearRidge;
}

std::uint8_t VoxelLandscape::displaced (int sum, int count, int half)
{
    seed = nextSeed (seed);
    const auto shift = std::clamp ((half * ((int) seed - 26562)) >> 13, -128, 127);
    return (std::uint8_t) std::clamp (sum / count + shift, 0, 254);
}

void VoxelLandscape::subdivide (std::vector<std::uint8_t>& map, int a, int b, int side)
{
    const auto h = side / 2;
    const auto at = [&map] (int column, int row) -> std::uint8_t& { return map[(size_t) cellIndex (column, row)]; };

    const auto c00 = at (a, b), c10 = at (a + side, b), c11 = at (a + side, b + side), c01 = at (a, b + side);

    const auto edge = [&] (int column, int row, int first, int second)
    {
        if (at (column, row) == 255)
            at (column, row) = displaced (first + second, 2, h);
    };
    edge (a + h, b, c00, c10);
    edge (a + side, b + h, c10, c11);
    edge (a + h, b + side, c01, c11);
    edge (a, b + h, c00, c01);

    at (a + h, b + h) = displaced (c00 + c10 + c11 + c01, 4, h);

    if (h == 1)
        return;

    subdivide (map, a, b, h);
    subdivide (map, a + h, b, h);
    subdivide (map, a + h, b + h, h);
    subdivide (map, a, b + h, h);
}

void VoxelLandscape::colourTerrain (const std::vector<std::uint8_t>& source)
{
    const auto slope = [this] (int i) { return (int) heights[(size_t) i] - (int) heights[(size_t) wrapIndex (i + 3)]; };

    if (mode == 2)
    {
        // The desert's dunes: the coarse levels' plateaus worn down by two
        // passes of sand drift, then the sand patch lit by the slope.
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto raw = heights;
            for (int i = 0; i < mapCells; ++i)
            {
                auto sum = 0;
                for (const auto offset : { -257, -256, -255, -1, 0, 1, 255, 256, 257 })
                    sum += raw[(size_t) wrapIndex (i + offset)];
                heights[(size_t) i] = (std::uint8_t) (sum / 9);
            }
        }

        for (int i = 0; i < mapCells; ++i)
            colours[(size_t) i] = (std::uint8_t) (64 + std::clamp (((int) source[(size_t) i] - 64) * 2 + slope (i) + 8, 0, 63));
        return;
    }

    for (auto& h : heights)
        h = (std::uint8_t) (((int) h - 128) / 4 + 128);

    for (int i = 0; i < mapCells; ++i)
        colours[(size_t) i] = (std::uint8_t) std::clamp (2 * slope (i) + 32, 0, 63);
}

int VoxelLandscape::cameraAltitude (int x, int y) const noexcept
{
    const auto column = x >> 4, row = y >> 4;
    const auto fx = x & 15, fy = y & 15;
    const auto at = [this] (int c, int r) { return (int) heights[(size_t) cellIndex (c, r)]; };
    const auto ground = at (column, row) * (16 - fx) * (16 - fy) + at (column + 1, row) * fx * (16 - fy)
                        + at (column, row + 1) * (16 - fx) * fy + at (column + 1, row + 1) * fx * fy;
    return ground >= 59136 ? 65535 : ground + 6400;
}

void VoxelLandscape::resize (int rowCount, double surfaceAspect)
{
    rows = std::max (2, rowCount - (rowCount & 1));
    if (rowCount < 4)
        rows = 2;
    columns = columnsFor (rows);
    horizon = rows / 2;
    scale = rows / 200.0;
    aspect = surfaceAspect;
    stretch = aspect > 0.0 ? ((double) columns / rows) / aspect : 1.0;

    pixels.assign ((size_t) rows * (size_t) columns, 0);
    depth.assign ((size_t) columns, 32000);
    spanColour.assign ((size_t) columns, 0);
}

void VoxelLandscape::rebuildLookup (float distance)
{
    for (int i = 0; i < paletteSize; ++i)
        lookup[(size_t) i] = (std::uint8_t) i;

    if (mode == 1)
        return;

    const auto first = mode == 2 ? 64 : 0;
    const auto haze = mode == 2 ? std::pow (distance / (distance + 20.0f), 2.0f) : std::min (1.0f, distance * 0.35f / 100.0f);

    for (int v = 0; v < 64; ++v)
    {
        const auto shade = (float) v * (float) (rampShades - 1) / 63.0f;
        const auto k = (int) std::lround (shade + (63.0f - shade) * haze);
        lookup[(size_t) (first + v)] = (std::uint8_t) (rampStart + std::clamp (k, 0, 63));
    }
}

void VoxelLandscape::drawSky()
{
    // Banded from the zenith down to a little below the horizon, haze beneath.
    const auto skyRows = std::max (1, horizon + rows / 10);
    for (int r = 0; r < rows; ++r)
    {
        const auto band = std::min (skyBands - 1, r * skyBands / skyRows);
        const auto index = r < skyRows ? skyStart + band : (mode == 1 ? skyStart + skyBands - 1 : rampStart + 63);
        std::fill_n (pixels.begin() + (std::ptrdiff_t) r * columns, columns, (std::uint8_t) index);
    }
}

void VoxelLandscape::frame (int x, int y)
{
    if (columns == 0)
        return;

    drawSky();

    const auto cameraX = (double) x / 16.0, cameraY = (double) y / 16.0;
    const auto focal = (float) (focalRowsAt200 * scale);

    // Far mountains in the sky: two ridge lines that slide with the camera at their own parallax.
    const auto ridge = [&] (const std::vector<float>& line, double parallax, int index)
    {
        if (line.empty())
            return;
        for (int c = 0; c < columns; ++c)
        {
            const auto at = (int) std::floor (cameraX * parallax + (double) c / stretch * 0.5) & (ridgeSamples - 1);
            const auto top = horizon - (int) std::lround (line[(size_t) at] * (float) rows * 0.6f);
            for (int r = std::max (0, top); r <= horizon && r < rows; ++r)
                pixels[(size_t) r * (size_t) columns + (size_t) c] = (std::uint8_t) index;
        }
    };
    ridge (farRidge, 0.25, farRidgeIndex);
    ridge (nearRidge, 0.6, nearRidgeIndex);

    std::fill (depth.begin(), depth.end(), 32000);
    std::fill (spanColour.begin(), spanColour.end(), 0);

    const auto altitude = (float) cameraAltitude (x, y);
    const auto& d = distances();
    const auto lastRow = rows - 1;
    const auto halfColumns = (double) columns / 2.0;

    for (int step = depthSteps; step >= 1; --step)
    {
        const auto distance = d[(size_t) step];
        rebuildLookup (distance);

        const auto rowsPerUnit = focal * heightUnitInCells / distance / 256.0f;
        const auto sampleY = (int) std::lround ((cameraY + distance) * 256.0);
        // Across the screen the sample steps in 8-bit fixed point.
        const auto across = (double) distance / (stretch * focal);
        auto sampleX = (std::int64_t) std::llround ((cameraX + (0.5 - halfColumns) * across) * 256.0);
        const auto stepX = (std::int64_t) std::llround (across * 256.0);

        for (int c = 0; c < columns; ++c, sampleX += stepX)
        {
            const auto sx = (int) (sampleX & 0xffffff);
            const auto height = (float) sampleMap (heights, sx, sampleY);
            const auto colour = lookup[(size_t) (sampleMap (colours, sx, sampleY) >> 8)];

            auto row = step == 1 ? lastRow : horizon + (int) std::lround ((altitude - height) * rowsPerUnit);
            row = std::clamp (row, -1, lastRow);

            const auto previous = depth[(size_t) c];
            const auto colourFixed = (int) colour << 8;

            if (row > previous)
            {
                const auto first = previous + 1;
                const auto count = row - previous;
                auto value = spanColour[(size_t) c];
                const auto delta = (colourFixed - value) / count;

                for (int r = first; r <= row; ++r)
                {
                    value += delta;
                    if (r >= 0)
                        pixels[(size_t) r * (size_t) columns + (size_t) c] = (std::uint8_t) (value >> 8);
                }
            }

            depth[(size_t) c] = row;
            spanColour[(size_t) c] = colourFixed;
        }
    }
}
} // namespace tamsvik::lanternfell
