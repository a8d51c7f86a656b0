// The rig player's cost per second of audio at 48 kHz in blocks of 64, mono, around two
// standard WaveNet slots: the chain alone, one slot playing, both slots held mid-crossfade,
// and both with EQ bands, a tone curve, a blend and the clean match engaged.

#include "BenchSupport.h"

#include "capture/model/NamStage.h"
#include "capture/rig/RigPlayer.h"
#include "capture/rig/ToneCurves.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace quorvane::rigplayer;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;

// A file that cannot be opened gives an empty vector, not an error; the caller finds out when the
// load fails.
std::vector<uint8_t> readModel (const char* name)
{
    std::ifstream file (std::string (SORRELWICK_NAM_MODELS_DIR) + "/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

enum class Setup { chainOnly, oneSlot, crossfading, fullChain };

// The stages are declared before the slots and the slots before the player, so whatever is pointed
// to outlives its user. All setups share the same start and the same timed loop, so their figures
// differ by what each one engages.
void runOneSecond (benchmark::State& state, Setup setup)
{
    const auto bytes = readModel ("wavenet_a1_standard.nam");
    std::unique_ptr<quorvane::nam::NamStage> stages[2] = { quorvane::nam::NamStage::create(), quorvane::nam::NamStage::create() };
    std::unique_ptr<NamStageSlot> slots[2];

    for (int k = 0; k < 2; ++k)
    {
        if (! tamsvik::bench::prepared (state, stages[k]->prepare (rate, block, 1)))
            return;

        // Every setup but chainOnly loads the model into both stages, oneSlot included; there the
        // idle hold is what sets the second slot aside.
        if (setup != Setup::chainOnly && ! stages[k]->loadAndInstall (bytes.data(), bytes.size(), 0.0f))
        {
            state.SkipWithError ("model not found or not loadable");
            return;
        }

        stages[k]->publish();
        slots[k] = std::make_unique<NamStageSlot> (*stages[k]);
    }

    RigPlayer player;
    if (! tamsvik::bench::prepared (state, player.prepare (rate, block, 1)))
        return;
    player.setSlots (slots[0].get(), slots[1].get());
    player.postSlotLoaded (0, 1, 0, 0);

    if (setup == Setup::oneSlot)
        player.setIdleHold (block); // the silent slot B parks

    std::vector<float> buffer ((size_t) block);
    float* channels[] = { buffer.data() };
    int phase = 0;

    // The phase is shared by all calls, so the sine runs on unbroken from the warm-up into the
    // timed blocks. The buffer is refilled each time because the player is handed no other one to
    // work in. The cost of the sine is in every figure, equally for all four setups.
    const auto runBlocks = [&] (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            for (auto& v : buffer)
                v = 0.1f * (float) std::sin (0.03 * phase++);

            benchmark::DoNotOptimize (player.process (channels, 1, block));
        }
    };

    // The request and the load report carry the same pair (1, 2), with four blocks played after
    // each so that the player runs between the steps.
    player.requestCrossfade (1, 2, 0.0);
    runBlocks (4);
    player.postSlotLoaded (1, 2, 0, 0);
    runBlocks (4);

    // Repeats the request at 0.5 to hold the fade halfway; the other two setups stay at 0.0.
    if (setup == Setup::crossfading || setup == Setup::fullChain)
        player.requestCrossfade (1, 2, 0.5);

    if (setup == Setup::fullChain)
    {
        (void) player.publishBands (0, { designBand (0, 120.0, 3.0, 0.7, rate, 0.5), designBand (1, 800.0, -2.0, 1.0, rate, 0.5) });
        (void) player.publishBands (1, { designBand (2, 4000.0, 2.0, 0.7, rate, 0.5) });
        // The grid is asked for four points to match the four curve values.
        player.setToneFir (1, curveToFir ({ 2.0, 0.0, -3.0, -6.0 }, logGrid (20.0, 20000.0, 4), rate, 0.0, 0.0));
        BlendControl blend;
        blend.name = "Mix";
        blend.positions = { { "half", "", 0.0, -6.0, -1.0 } };
        // The key must match a listed position, here the only one.
        player.setBlend (&blend, "half");
        player.setCleanMatch (0.5f, 1.0f, 300.0f);
    }

    // Plays 6400 samples, about 0.13 s, before timing, to keep the changes made above out of the
    // figure.
    runBlocks (100);
    // 48000 / 64 is exactly 750, so an iteration is one full second.
    const int blocks = (int) (rate / block);

    for (auto _ : state)
        runBlocks (blocks);

    tamsvik::bench::reportRealTimeFactor (state, blocks * block, rate);
}
} // namespace

static void BM_RigPlayerChainWithoutModels (benchmark::State& state) { runOneSecond (state, Setup::chainOnly); }
static void BM_RigPlayerOneStandardWaveNet (benchmark::State& state) { runOneSecond (state, Setup::oneSlot); }
static void BM_RigPlayerTwoStandardWaveNetsCrossfading (benchmark::State& state) { runOneSecond (state, Setup::crossfading); }
static void BM_RigPlayerTwoStandardWaveNetsFullChain (benchmark::State& state) { runOneSecond (state, Setup::fullChain); }

BENCHMARK (BM_RigPlayerChainWithoutModels)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RigPlayerOneStandardWaveNet)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RigPlayerTwoStandardWaveNetsCrossfading)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RigPlayerTwoStandardWaveNetsFullChain)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
