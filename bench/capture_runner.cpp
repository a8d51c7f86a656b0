/*
 * Times a single model stage on its own, for two WaveNet files at different host rates. The shared
 * function reads the file, prepares the stage for the rate and block size, installs the model, and
 * only then enters the timed loop. A failure in either step marks the benchmark as failed and
 * returns before anything is timed.
 */
#include "BenchSupport.h"

#include "capture/model/NamStage.h"

#include <fstream>
#include <iterator>
#include <vector>

using namespace quorvane::nam;

namespace
{
constexpr int block = 256;

// A missing file yields an empty vector, which then goes to loadAndInstall like any other content.
std::vector<uint8_t> readModel (const char* name)
{
    std::ifstream file (std::string (SORRELWICK_NAM_MODELS_DIR) + "/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

/** One second of mono audio through a stage holding the model; "rtf" is the
    time spent per second of audio. */
void runOneSecond (benchmark::State& state, const char* model, double hostRate)
{
    const auto bytes = readModel (model);
    auto stage = NamStage::create();
    if (! tamsvik::bench::prepared (state, stage->prepare (hostRate, block, 1)))
        return;

    if (! stage->loadAndInstall (bytes.data(), bytes.size(), 0.0f))
    {
        state.SkipWithError ("model not found or not loadable");
        return;
    }

    std::vector<float> buffer ((size_t) block, 0.1f);
    float* channels[] = { buffer.data() };
    // Rounds down to whole blocks: 187 at 48000, 172 at 44100 and exactly 375 at 96000.
    const int blocks = (int) (hostRate / block);

    for (auto _ : state)
        for (int i = 0; i < blocks; ++i)
            benchmark::DoNotOptimize (stage->process (channels, 1, block, true));

    // Counts the samples really played, 187 * 256 = 47872 at 48000, so the rounding does not skew
    // the factor.
    tamsvik::bench::reportRealTimeFactor (state, blocks * block, hostRate);
}
} // namespace

static void BM_WaveNetAt48000 (benchmark::State& state) { runOneSecond (state, "wavenet.nam", 48000.0); }
static void BM_WaveNetAt44100 (benchmark::State& state) { runOneSecond (state, "wavenet.nam", 44100.0); }
static void BM_StandardWaveNetAt48000 (benchmark::State& state) { runOneSecond (state, "wavenet_a1_standard.nam", 48000.0); }
static void BM_StandardWaveNetAt96000 (benchmark::State& state) { runOneSecond (state, "wavenet_a1_standard.nam", 96000.0); }

BENCHMARK (BM_WaveNetAt48000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WaveNetAt44100)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StandardWaveNetAt48000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StandardWaveNetAt96000)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
