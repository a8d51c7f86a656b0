#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamsvik::face
{
/** Keeps a face from drawing while its window is minimised. Polled from the
    face's own timer, it gives the face's canvas an image cache that takes in
    every repaint and paints nothing, so that the meters, legends and lamps
    that keep moving cost no frames nobody sees. When the window comes back
    the canvas is repainted whole. */
class MinimisedWatch
{
public:
    /** The canvas must outlive the watch. */
    explicit MinimisedWatch (juce::Component& canvas);
    ~MinimisedWatch();

    /** Looks at the canvas's window; whether it is minimised. */
    bool poll();
    bool isAsleep() const noexcept { return asleep; }

private:
    juce::Component& canvas;
    bool asleep = false;

    JUCE_DECLARE_NON_COPYABLE (MinimisedWatch)
};
} // namespace tamsvik::face
