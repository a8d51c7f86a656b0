#pragma once

#include "core/EditorSurface.h"

#include <functional>

namespace tamsvik::face
{
/** Whether "preamp_smooth" disagrees with the way the DRIVE knob turns:
    on while it turns in steps, or off while it turns smoothly. */
bool smoothingOutOfStep (juce::AudioProcessorValueTreeState& state, bool driveSteps);
/** Puts the smoothing in step with the DRIVE knob (host notified); nothing when it already is. */
void syncSmoothing (juce::AudioProcessorValueTreeState& state, bool driveSteps);

/** The channel's re-application after a change of the history, posted to
    the message thread once however many changes come before it runs, and
    only when something is left to do. Message thread only. */
class DeferredChannelRefresh
{
public:
    struct Steps
    {
        /** True when nothing is left to do (the channel's node is there, no
            user cabinet waits for its file and the smoothing is in step). */
        std::function<bool()> settled;
        /** The re-application itself. */
        std::function<void()> apply;
    };

    explicit DeferredChannelRefresh (Steps steps);

    /** Posts the refresh unless one is pending or nothing is left to do. */
    void request();
    bool isPending() const noexcept { return pending; }

private:
    void run();

    Steps steps;
    bool pending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeferredChannelRefresh)
};

/** The re-application of the active channel: in one change batch, a
    missing channel node is rebuilt from the playing device, the channel
    applied and the smoothing put in step. */
void reapplyChannel (EditorSurface& surface, bool driveSteps);
} // namespace tamsvik::face
