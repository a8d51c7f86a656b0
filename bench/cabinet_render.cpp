#include "BenchSupport.h"

#include "cabinet/cabir/CabCatalog.h"
#include "cabinet/cabir/synth/PairRenderer.h"
#include "cabinet/cabir/synth/Render.h"

using namespace cabir::synth;

namespace
{
    /** The guitar catalog's first box with its default microphone, as a new State sets it up. */
    cabir::State defaultCabinet()
    {
        cabir::State state;
        state.box = "4x12-closed";
        state.mic_a.model = "sm57";
        return state;
    }
}

// One take of the default cabinet at the processor's length, on 1 or 4 tasks.
static void BM_RenderDefaultCabinet (benchmark::State& state)
{
    const auto tasks = (int) state.range (0);
    const auto pair = pairOf (defaultCabinet());
    const auto cab = cabOf (tamsvik::CabCatalog::helpFor (2), "4x12-closed", pair.a, 48000.0);
    size_t samples = 0;
    for (auto _ : state)
    {
        const auto ir = render (cab, 16384, tasks);
        samples = ir.size();
        benchmark::DoNotOptimize (ir.data());
    }
    tamsvik::bench::reportRealTimeFactor (state, (double) samples);
}
BENCHMARK (BM_RenderDefaultCabinet)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime();

// Both microphones from an empty cache: two takes side by side, then mixed and filtered.
static void BM_RenderMicrophonePair (benchmark::State& state)
{
    auto cabinet = defaultCabinet();
    cabinet.mic_b.on = true;
    cabinet.eq.on = true;
    cabinet.eq.high_pass = 80.0;
    const auto pair = pairOf (cabinet);
    const auto& table = tamsvik::CabCatalog::helpFor (2);
    size_t samples = 0;
    for (auto _ : state)
    {
        PairRenderer renderer;
        renderer.setTaskCount ((int) state.range (0));
        const auto parts = renderer.renderFiltered (table, cabinet.box, pair, 16384, 48000.0);
        samples = parts.mix.size();
        benchmark::DoNotOptimize (parts.mix.data());
    }
    tamsvik::bench::reportRealTimeFactor (state, (double) samples);
}
BENCHMARK (BM_RenderMicrophonePair)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
