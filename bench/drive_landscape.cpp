// The software landscape's CPU time a frame at the windscreen's sizes: 1672 x
// 418 at render scales 1.0, 0.75 and 0.5 (rows 418, 314, 210), moving along as
// the windscreen drives it. The windscreen's own frame adds the palette pass
// into its image.

#include "drive/VoxelLandscape.h"

#include <benchmark/benchmark.h>

namespace
{
void landscapeFrame (benchmark::State& state)
{
    tamsvik::lanternfell::VoxelLandscape landscape;
    landscape.init (4321, (int) state.range (1));
    landscape.resize ((int) state.range (0), 1672.0 / 418.0);
    int y = 16000;

    for (auto _ : state)
    {
        landscape.frame (16000, y);
        benchmark::DoNotOptimize (landscape.getPixels().data());
        y += 5;
    }

    state.counters["columns"] = landscape.getColumns();
}
BENCHMARK (landscapeFrame)->ArgsProduct ({ { 418, 314, 210 }, { 2 } })->Args ({ 418, 0 })->Unit (benchmark::kMillisecond);

void landscapeInit (benchmark::State& state)
{
    tamsvik::lanternfell::VoxelLandscape landscape;
    for (auto _ : state)
    {
        landscape.init (4321, 2);
        benchmark::DoNotOptimize (landscape.getHeights().data());
    }
}
BENCHMARK (landscapeInit)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
