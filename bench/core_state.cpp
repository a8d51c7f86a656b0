// Saving and loading a full workspace: four filled slots, each naming its own
// 1 MiB impulse response, and the host's round trip of the bytes. Building is
// the cost that the state cache keeps off every host call and every change.

#include "core/AmpProcessor.h"
#include "core/SorrelwickProduct.h"
#include "core/state/StateBytes.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
const tamsvik::Product& product()
{
    static const auto skin = tamsvik::sorrelwick::makeSkin (tamsvik::channels::sorrelwickChannels());
    static const auto descriptor = tamsvik::sorrelwick::makeProduct (skin, nullptr);
    return descriptor;
}

std::unique_ptr<tamsvik::AmpProcessor> fullWorkspace()
{
    auto processor = std::make_unique<tamsvik::AmpProcessor> (product());
    auto& live = processor->getParameterState();
    auto& snapshots = processor->getSnapshots();

    for (int slot = 3; slot >= 0; --slot)
    {
        juce::MemoryBlock ir (1 << 20);

        for (size_t i = 0; i < ir.getSize(); ++i)
            static_cast<char*> (ir.getData())[i] = (char) (i * (size_t) (slot + 3));

        live.state.setProperty ("cab_ir_user", processor->getEmbeddedIrs().add (ir), nullptr);

        if (slot > 0)
            snapshots.storeAt (slot, live.copyState(), {});
    }

    return processor;
}

void BM_WriteWorkspace (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto processor = fullWorkspace();
    size_t bytes = 0;

    for (auto _ : state)
    {
        auto block = processor->writeState();
        bytes = block.getSize();
        benchmark::DoNotOptimize (block.getData());
    }

    state.counters["MiB"] = (double) bytes / (1 << 20);
}

void BM_ReadWorkspace (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto saved = fullWorkspace()->writeState();

    for (auto _ : state)
        benchmark::DoNotOptimize (tamsvik::StateBytes::read (saved.getData(), saved.getSize()));
}

void BM_LoadIntoProcessor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto saved = fullWorkspace()->writeState();
    const auto processor = std::make_unique<tamsvik::AmpProcessor> (product());

    // On the message thread: parse, apply, and the forced rebuild after it.
    for (auto _ : state)
        processor->setStateInformation (saved.getData(), (int) saved.getSize());
}

} // namespace

BENCHMARK (BM_WriteWorkspace)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadWorkspace)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadIntoProcessor)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
