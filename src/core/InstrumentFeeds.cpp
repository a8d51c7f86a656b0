/*
 * Lets the monitor and the load panel read the figures kept in EngineMeters and ScopeHistory.
 * Monitor snapshots are a handover: a ready block is read in place, then given back by taking it.
 * Load figures are single atomic words, read or cleared one by one. Both feeds keep references, so
 * the objects passed to their constructors must outlive them.
 */
#include "core/InstrumentFeeds.h"

#include "core/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{

ProcessorMonitorFeed::ProcessorMonitorFeed (dsp::EngineMeters& metersIn, const ScopeHistory& scopeIn,
                                            const juce::AudioProcessor& processorIn)
    : meters (metersIn), scopeHistory (scopeIn), processor (processorIn)
{
}

dsp::HistoryRing* ProcessorMonitorFeed::ringOf (int tap) const noexcept
{
    if (tap == 0)
        return &meters.ampInputHistory;

    return tap == 1 ? &meters.ampRawHistory : nullptr;
}

AnalysisBlock ProcessorMonitorFeed::analysisBlock (int tap) const noexcept
{
    const auto* ring = ringOf (tap);

    // An unknown tap and an unready snapshot both give fresh false and null samples, so fresh must
    // be checked before the samples are used.
    if (ring == nullptr || ! ring->isSnapshotReady())
        return {};

    return { true, ring->snapshotLevel(), ring->snapshotLength(), ring->snapshotSamples() };
}

void ProcessorMonitorFeed::takeAnalysisBlock (int tap) noexcept
{
    if (auto* ring = ringOf (tap))
        ring->takeSnapshot();
}

bool ProcessorMonitorFeed::copyTap (float* dry, float* wet) noexcept
{
    // Both taps are snapshot in the same chunk; a reader that comes between
    // the two waits for the next tick, so dry and wet stay in step.
    const auto input = analysisBlock (0), output = analysisBlock (1);

    if (! input.fresh || ! output.fresh)
        return false;

    for (const auto& [block, destination] : { std::pair { input, dry }, std::pair { output, wet } })
    {
        // The newest samples go to the end and zeros fill the front: a count of 512 gives 1536
        // zeros and then 512 samples, while 4096 copies only the last 2048.
        const int count = std::clamp (block.count, 0, tapSize);
        const int missing = tapSize - count;
        std::fill (destination, destination + missing, 0.0f);
        std::copy (block.samples + (block.count - count), block.samples + block.count, destination + missing);
    }

    // The blocks are given back after copying because their samples are read in place and may be
    // refilled from here on. The early return above takes neither, so a tap that was ready alone
    // stays ready.
    takeAnalysisBlock (0);
    takeAnalysisBlock (1);
    return true;
}

ScopeColumns ProcessorMonitorFeed::scope() const noexcept
{
    // These are pointers into the history, not copies. All four share one type, so a changed order
    // would still compile and mix up the curves.
    return { scopeHistory.dryMin.data(), scopeHistory.dryMax.data(), scopeHistory.wetMin.data(), scopeHistory.wetMax.data(),
             scopeHistory.getColumns(), scopeHistory.getColumn(), scopeHistory.getCompleted() };
}

//==============================================================================
ProcessorLoadFeed::ProcessorLoadFeed (dsp::EngineMeters& metersIn, const juce::AudioProcessor& processorIn,
                                      juce::AudioProcessorValueTreeState& parametersIn, dsp::ProductStages stagesIn)
    : meters (metersIn), processor (processorIn), parameters (parametersIn), stages (stagesIn)
{
}

float ProcessorLoadFeed::meanLoad (int slot) const noexcept
{
    return slot >= 0 && slot < slotCount ? meters.stageLoad[(size_t) slot].load (std::memory_order_relaxed) : 0.0f;
}

float ProcessorLoadFeed::worstLoad (int slot) const noexcept
{
    return slot >= 0 && slot < slotCount ? meters.stageLoadPeak[(size_t) slot].load (std::memory_order_relaxed) : 0.0f;
}

float ProcessorLoadFeed::historyAt (int index) const noexcept
{
    return index >= 0 && index < historySize ? meters.loadHistory[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
}

void ProcessorLoadFeed::resetLoad() noexcept
{
    // Each word is cleared separately, so other threads may see a partly cleared state. The
    // smoothed means and the history index are left alone.
    for (auto& worst : meters.stageLoadPeak)
        worst.exchange (0.0f);

    meters.overrunCount.exchange (0);

    for (auto& value : meters.loadHistory)
        value.exchange (0.0f);
}

juce::String ProcessorLoadFeed::stereoModeName() const
{
    // A missing parameter and one that isn't a choice both end as null, giving an empty name.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (ids::stereoMode));
    return choice != nullptr ? choice->getCurrentChoiceName() : juce::String();
}

float ProcessorLoadFeed::switchValue (const char* parameterId) const noexcept
{
    // A null id is answered like an unknown one, with -1, which keeps an absent switch apart from
    // one that reads 0.
    const auto* value = parameterId != nullptr ? parameters.getRawParameterValue (parameterId) : nullptr;
    return value != nullptr ? value->load (std::memory_order_relaxed) : -1.0f;
}

} // namespace tamsvik
