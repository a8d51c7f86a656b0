// The drive scene model's CPU time a frame: one advance of 1/60 s with the
// amp heard, the wipers going and drizzle on the glass.

#include "drive/TitanScene.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void sceneAdvance (benchmark::State& state)
{
    tamsvik::sorrelwick::TitanScene scene;
    scene.ensureWorld();
    scene.gear = (int) state.range (0);
    scene.wiperMode = 3;
    scene.searchLeft = scene.searchRight = true;
    int frame = 0;

    for (int i = 0; i < 600; ++i)       // settle: a full glass, speed reached
        scene.advance (1.0 / 60.0);

    for (auto _ : state)
    {
        scene.peakA = std::max (scene.peakA, frame % 40 == 0 ? 0.9f : 0.2f);
        scene.peakB = std::max (scene.peakB, 0.5f);
        scene.steer = std::sin ((float) frame * 0.01f);
        scene.advance (1.0 / 60.0);
        benchmark::DoNotOptimize (scene.cameraX);
        ++frame;
    }

    state.counters["drops"] = (double) scene.drops.size();
}
BENCHMARK (sceneAdvance)->Arg (1)->Arg (4)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
