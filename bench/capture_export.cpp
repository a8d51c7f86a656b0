// The capture save's one message-thread step: the playing capture read back as
// a .nam file, from a factory rig folder (its .nam text as it is) and from a
// loose standard WaveNet capture of the test models. Reports the time per save.

#include "BenchSupport.h"

#include "capture/block/CaptureExport.h"
#include "capture/block/CapturedBlock.h"

namespace
{
tamsvik::core::CapturedBlock::Pack factoryRig()
{
    namespace rp = quorvane::rigplayer;
    tamsvik::core::CapturedBlock::Pack pack;
    pack.name = "Copper";
    pack.file = juce::File (SORRELWICK_SOURCE_DIR).getChildFile ("resources/rigs/v4-copper-4ae0");
    const auto text = pack.file.getChildFile ("rig.json").loadFileAsString();
    pack.rig = rp::readRigJson (text.toStdString());
    return pack;
}

tamsvik::core::CapturedBlock::Pack looseCapture()
{
    namespace rp = quorvane::rigplayer;
    tamsvik::core::CapturedBlock::Pack pack;
    pack.name = "Loose";
    pack.file = juce::File (SORRELWICK_NAM_MODELS_DIR).getChildFile ("wavenet_a1_standard.nam");
    pack.isLooseModel = true;
    rp::RigStage stage;
    stage.kind = rp::StageKind::nam;
    rp::ModelFile file;
    file.file = "wavenet_a1_standard.nam";
    stage.models.modelFiles.push_back (file);
    pack.rig.chain.push_back (stage);
    return pack;
}

void exportCapture (benchmark::State& state, tamsvik::core::CapturedBlock::Pack pack)
{
    tamsvik::core::CapturedBlock block;
    block.devices = { std::move (pack) };
    block.select (0);
    size_t bytes = 0;

    for (auto _ : state)
    {
        const auto capture = tamsvik::core::nearestCapture (tamsvik::core::captureStoreOf (block));
        bytes = capture.bytes.getSize();
        benchmark::DoNotOptimize (capture.bytes.getData());
    }

    if (bytes == 0)
        state.SkipWithError ("nothing was exported");

    state.counters["bytes"] = (double) bytes;
}

void BM_ExportFactoryRigCapture (benchmark::State& state) { exportCapture (state, factoryRig()); }
void BM_ExportLooseCapture (benchmark::State& state) { exportCapture (state, looseCapture()); }
} // namespace

BENCHMARK (BM_ExportFactoryRigCapture)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ExportLooseCapture)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
