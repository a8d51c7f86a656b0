/*
 * Turns two parallel sample streams into a ring of min/max columns. prepare() derives the column
 * length and the smoothing from the sample rate and clears the history; push() then gathers
 * samples and closes a column once enough have come, however the blocks are cut. At each close the
 * wet extremes are scaled by a smoothed level ratio before the four values are stored.
 */
#include "dsp/engine/ScopeHistory.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{

void ScopeHistory::setColumns (int count) noexcept
{
    columns.store (std::clamp (count, 1, maxColumns), std::memory_order_relaxed);
}

void ScopeHistory::prepare (double sampleRate)
{
    rate.store (sampleRate, std::memory_order_relaxed);
    const int cols = std::clamp (columns.load (std::memory_order_relaxed), 1, maxColumns);
    // 48000 Hz and 640 columns give 225 samples per column; the floor of 1 keeps the divisions by
    // this value defined.
    const int perColumn = std::max (1, (int) (sampleRate * 3.0 / cols));
    samplesPerColumn.store (perColumn, std::memory_order_relaxed);

    const double columnsPerSecond = std::max (1.0, sampleRate / perColumn);
    // Time constant of 1.75 s, applied once per column: 213.3 columns a second give about 0.9973.
    decay = (float) std::exp (-1.0 / (1.75 * columnsPerSecond));

    for (auto* values : { &dryMin, &dryMax, &wetMin, &wetMax })
        for (auto& value : *values)
            value.store (0.0f, std::memory_order_relaxed);

    buildDryMin = buildDryMax = buildWetMin = buildWetMax = 0.0f;
    ratio = 1.0f;
    drySquares = wetSquares = 0.0;
    dryLevel = wetLevel = 0.0f;
    column.store (0, std::memory_order_relaxed);
    filled.store (0, std::memory_order_relaxed);
    completed.store (0, std::memory_order_relaxed);
}

void ScopeHistory::push (const float* dry, const float* wet, int count) noexcept
{
    const int cols = std::clamp (columns.load (std::memory_order_relaxed), 1, maxColumns);
    const int perColumn = std::max (1, samplesPerColumn.load (std::memory_order_relaxed));
    // The stored position can lie beyond a column count that has shrunk since the last block.
    int col = std::clamp (column.load (std::memory_order_relaxed), 0, cols - 1);
    int fill = filled.load (std::memory_order_relaxed);

    for (int i = 0; i < count; ++i)
    {
        const float x = dry[i], y = wet[i];
        const auto k = (size_t) col;

        // The first sample seeds both extremes; starting from zero would stretch a column spanning
        // 0.3 to 0.5 down to 0.
        if (fill == 0)
        {
            buildDryMin = buildDryMax = x;
            buildWetMin = buildWetMax = y;
        }
        else
        {
            buildDryMin = std::min (buildDryMin, x);
            buildDryMax = std::max (buildDryMax, x);
            buildWetMin = std::min (buildWetMin, y);
            buildWetMax = std::max (buildWetMax, y);
        }

        drySquares += (double) x * x;
        wetSquares += (double) y * y;

        if (++fill < perColumn)
            continue;

        const auto rmsDry = (float) std::sqrt (drySquares / perColumn);
        const auto rmsWet = (float) std::sqrt (wetSquares / perColumn);
        drySquares = wetSquares = 0.0;

        // Below about -70 dBFS on both signals the column is drawn flat and the ratio is held, so
        // noise cannot steer it.
        if (std::max (rmsDry, rmsWet) < 3.2e-4f)
        {
            buildDryMin = buildDryMax = buildWetMin = buildWetMax = 0.0f;
            dryLevel *= decay;
            wetLevel *= decay;
        }
        else
        {
            dryLevel = (1.0f - decay) * rmsDry + decay * dryLevel;
            wetLevel = (1.0f - decay) * rmsWet + decay * wetLevel;

            // Smoothed levels of 0.2 dry and 0.05 wet give a ratio of 4. Columns already stored
            // keep the ratio they were scaled with.
            if (wetLevel > 1.0e-6f && dryLevel > 1.0e-6f)
                ratio = std::clamp (dryLevel / wetLevel, 0.05f, 20.0f);

            buildWetMin *= ratio;
            buildWetMax *= ratio;
        }

        dryMin[k].store (buildDryMin, std::memory_order_relaxed);
        dryMax[k].store (buildDryMax, std::memory_order_relaxed);
        wetMin[k].store (buildWetMin, std::memory_order_relaxed);
        wetMax[k].store (buildWetMax, std::memory_order_relaxed);

        fill = 0;
        col = (col + 1) % cols;
        completed.fetch_add (1, std::memory_order_release);
    }

    column.store (col, std::memory_order_relaxed);
    filled.store (fill, std::memory_order_relaxed);
}

} // namespace tamsvik
