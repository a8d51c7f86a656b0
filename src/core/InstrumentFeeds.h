#pragma once

#include "core/InstrumentRecords.h"
#include "dsp/engine/EngineMeters.h"
#include "dsp/engine/ScopeHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamsvik
{

/** The monitor's records as the processor keeps them: the snapshots of the
    amp's input and of the model's output that the audio engine takes, and
    the capture stage's scope history. */
class ProcessorMonitorFeed final : public MonitorRecords
{
public:
    ProcessorMonitorFeed (dsp::EngineMeters& meters, const ScopeHistory& scope, const juce::AudioProcessor& processor);

    double monitorRate() const noexcept override { return processor.getSampleRate(); }
    AnalysisBlock analysisBlock (int tap) const noexcept override;
    void takeAnalysisBlock (int tap) noexcept override;
    bool copyTap (float* dry, float* wet) noexcept override;
    ScopeColumns scope() const noexcept override;

private:
    dsp::HistoryRing* ringOf (int tap) const noexcept;

    dsp::EngineMeters& meters;
    const ScopeHistory& scopeHistory;
    const juce::AudioProcessor& processor;
};

/** The load panel's records: the audio engine's load figures, and the
    product, rate, block size and parameters it names them by. */
class ProcessorLoadFeed final : public LoadRecords
{
public:
    ProcessorLoadFeed (dsp::EngineMeters& meters, const juce::AudioProcessor& processor,
                       juce::AudioProcessorValueTreeState& parameters, dsp::ProductStages stages);

    float meanLoad (int slot) const noexcept override;
    float worstLoad (int slot) const noexcept override;
    int overrunCount() const noexcept override { return meters.overrunCount.load (std::memory_order_relaxed); }
    float historyAt (int index) const noexcept override;
    int historyIndex() const noexcept override { return meters.loadHistoryIndex.load (std::memory_order_relaxed); }
    void resetLoad() noexcept override;

    double loadRate() const noexcept override { return processor.getSampleRate(); }
    int loadBlockSize() const noexcept override { return processor.getBlockSize(); }
    dsp::ProductStages productStages() const noexcept override { return stages; }
    juce::String productName() const override { return processor.getName(); }
    juce::String stereoModeName() const override;
    float switchValue (const char* parameterId) const noexcept override;

private:
    dsp::EngineMeters& meters;
    const juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    dsp::ProductStages stages;
};

} // namespace tamsvik
