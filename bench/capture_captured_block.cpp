// The captured block's cost per second of audio at 48 kHz, mono, in blocks of 64 and 256,
// playing a standard WaveNet capture of the test models: one capture settled, and two
// captures of a gain control held halfway between them (both slots running, crossfaded).

#include "BenchSupport.h"

#include "capture/block/CapturedBlock.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;
constexpr const char* modelName = "wavenet_a1_standard.nam";

juce::File modelsFolder()
{
    return juce::File (SORRELWICK_NAM_MODELS_DIR);
}

/** A rig over the test model: one capture, or the same model captured at gain 2 and 8. */
tamsvik::core::CapturedBlock::Pack deviceOf (bool twoCaptures)
{
    namespace rp = quorvane::rigplayer;
    tamsvik::core::CapturedBlock::Pack pack;
    pack.name = "bench";
    pack.file = modelsFolder();

    rp::RigStage stage;
    stage.kind = rp::StageKind::nam;
    rp::ModelFile file;
    file.file = modelName;

    if (twoCaptures)
    {
        rp::RigControl gain;
        gain.name = "Gain";
        gain.role = rp::ControlRole::gain;
        gain.sweep = 10;
        gain.values = { "2", "8" };
        stage.models.controls.push_back (gain);
        file.settings["Gain"] = "2";
        stage.models.modelFiles.push_back (file);
        file.settings["Gain"] = "8";
    }

    stage.models.modelFiles.push_back (file);
    pack.rig.chain.push_back (stage);
    return pack;
}

void runOneSecond (benchmark::State& state, bool twoCaptures)
{
    const auto block = (int) state.range (0);
    tamsvik::core::CapturedBlock captured;
    captured.devices = { deviceOf (twoCaptures) };
    captured.prepareStage (rate, block, 1);
    captured.select (0);

    if (twoCaptures)
        captured.setControlPosition ("Gain", 5.0);

    juce::AudioBuffer<float> buffer (1, block);
    int phase = 0;

    const auto runBlocks = [&] (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            auto* samples = buffer.getWritePointer (0);

            for (int i = 0; i < block; ++i)
                samples[i] = 0.1f * (float) std::sin (0.03 * phase++);

            captured.processStage (buffer);
            benchmark::DoNotOptimize (samples[0]);
        }
    };

    // Loads run at once between blocks until the wanted captures play and the fade has settled.
    for (int pass = 0; pass < 400; ++pass)
    {
        runBlocks (4);
        captured.pump (nullptr);
    }

    const bool loaded = twoCaptures ? ! captured.slotKey (0).empty() && ! captured.slotKey (1).empty()
                                    : ! captured.slotKey (1).empty();

    if (! loaded)
    {
        state.SkipWithError ("model not found or not loadable");
        return;
    }

    const int blocks = (int) (rate / block);

    for (auto _ : state)
        runBlocks (blocks);

    state.counters["position"] = captured.slotPosition();
    tamsvik::bench::reportRealTimeFactor (state, blocks * block, rate);
}
} // namespace

static void BM_CapturedBlockOneCapture (benchmark::State& state) { runOneSecond (state, false); }
static void BM_CapturedBlockTwoCapturesCrossfaded (benchmark::State& state) { runOneSecond (state, true); }

BENCHMARK (BM_CapturedBlockOneCapture)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CapturedBlockTwoCapturesCrossfaded)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
