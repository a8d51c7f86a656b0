#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tamsvik::lanternfell
{
/** The software landscape behind the windscreen: a wrapping 256 x 256 height
    field with a colour map, drawn column by column from far to near into a
    buffer of palette indices.

    It is deliberately low-fi: a small palette, banded sky and haze, chunky
    pixels stretched over the glass. The same seed and mode always give the
    same maps, and the same camera the same frame. Used on the message thread.
*/
class VoxelLandscape
{
public:
    static constexpr int mapSide = 256;
    static constexpr int mapCells = mapSide * mapSide;
    static constexpr int tableColours = 97;
    static constexpr int paletteSize = 256;
    static constexpr int depthSteps = 60;
    static constexpr int ridgeSamples = 1024;
    static constexpr int modeCount = 5;

    /** Builds the palette and the maps for a seed (its low 15 bits) and a mode (0 .. 4). */
    void init (std::uint32_t seed, int mode);

    /** Sets the size: rows rounded down to even (at least 2), columns from the rows,
        the aspect of the surface the frame is shown on. Clears the pixels. */
    void resize (int rows, double aspect);

    /** Renders one frame for a camera at (x, y) in 1/16 of a cell, looking along +y. */
    void frame (int x, int y);

    int getRows() const noexcept { return rows; }
    int getColumns() const noexcept { return columns; }
    int getMode() const noexcept { return mode; }
    double getStretch() const noexcept { return stretch; }
    const std::vector<std::uint8_t>& getPixels() const noexcept { return pixels; }
    const std::array<std::uint32_t, paletteSize>& getPalette() const noexcept { return palette; }
    const std::vector<std::uint8_t>& getHeights() const noexcept { return heights; }
    const std::vector<std::uint8_t>& getColours() const noexcept { return colours; }

    /** The camera's altitude over a point, in 1/256 of a height unit. */
    int cameraAltitude (int x, int y) const noexcept;

    /** Columns for a row count: twice the rounded half of rows x 5.3451. */
    static int columnsFor (int rows) noexcept;

    /** The generator's step: (seed x 171 + 11213) mod 53125. */
    static std::uint32_t nextSeed (std::uint32_t seed) noexcept { return (seed * 171u + 11213u) % 53125u; }

    /** A ridge line of 1024 samples made by midpoint displacement from a seed,
        which it advances. */
    static std::vector<float> ridgeLine (std::uint32_t& seed, float roughness, float threshold, float scale);

    /** The distance of each depth step in cells, nearest first (entry 0 is the camera). */
    static const std::array<float, depthSteps + 1>& distances() noexcept;

private:
    void buildPalette();
    void buildHeightMap (std::vector<std::uint8_t>& map);
    void subdivide (std::vector<std::uint8_t>& map, int a, int b, int side);
    std::uint8_t displaced (int sum, int count, int half);
    void colourTerrain (const std::vector<std::uint8_t>& source);
    void rebuildLookup (float distance);
    void drawSky();

    int mode = 0;
    std::uint32_t seed = 0;
    std::array<std::uint32_t, paletteSize> palette {};
    std::array<std::uint8_t, paletteSize> lookup {};
    std::vector<std::uint8_t> heights = std::vector<std::uint8_t> (mapCells, 0);
    std::vector<std::uint8_t> colours = std::vector<std::uint8_t> (mapCells, 0);
    std::vector<float> nearRidge, farRidge;

    int rows = 0, columns = 0, horizon = 0;
    double scale = 0.0, aspect = 0.0, stretch = 1.0;
    std::vector<std::uint8_t> pixels;
    std::vector<int> depth;
    std::vector<int> spanColour;
};
} // namespace tamsvik::lanternfell
