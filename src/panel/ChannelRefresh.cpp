/*
 * Keeps the preamp smoothing opposite to the stepped DRIVE setting and puts the active channel
 * back in force after history changes. A request waits on the message queue, so a burst of changes
 * ends in one run, which asks again whether work is left before it applies.
 */
#include "panel/ChannelRefresh.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"

namespace tamsvik::face
{
bool smoothingOutOfStep (juce::AudioProcessorValueTreeState& state, bool driveSteps)
{
    auto* smoothing = state.getParameter (ids::preampSmooth);

    if (smoothing == nullptr)
        return false;

    const auto on = smoothing->getValue() > 0.5f;
    // With driveSteps true, a value of 1.0 is out of step and 0.0 is in step; with false it is the
    // reverse.
    return driveSteps ? on : ! on;
}

void syncSmoothing (juce::AudioProcessorValueTreeState& state, bool driveSteps)
{
    // A missing parameter counts as in step, so the pointer below is never null.
    if (smoothingOutOfStep (state, driveSteps))
        state.getParameter (ids::preampSmooth)->setValueNotifyingHost (driveSteps ? 0.0f : 1.0f);
}

//==============================================================================
DeferredChannelRefresh::DeferredChannelRefresh (Steps stepsToUse) : steps (std::move (stepsToUse)) {}

void DeferredChannelRefresh::request()
{
    if (pending || (steps.settled != nullptr && steps.settled()))
        return;

    pending = true;
    juce::MessageManager::callAsync ([weak = juce::WeakReference<DeferredChannelRefresh> (this)]
                                     {
                                         if (weak != nullptr)
                                             weak->run();
                                     });
}

void DeferredChannelRefresh::run()
{
    // Cleared before the work, so that a request made while apply runs can post another run.
    pending = false;

    if (steps.settled != nullptr && steps.settled())
        return;

    if (steps.apply != nullptr)
        steps.apply();
}

void reapplyChannel (EditorSurface& surface, bool driveSteps)
{
    const SnapshotManager::Batch batch (surface.getSnapshots());

    if (auto* engine = surface.getChannelEngine())
    {
        auto& channels = engine->getChannels();

        if (! channels.setNode().isValid())
            channels.matchDeviceToChannel();

        channels.applyChannel();
    }

    syncSmoothing (surface.getParameterState(), driveSteps);
}
} // namespace tamsvik::face
