#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamsvik::face
{

/** What the face's controls do when the mouse comes or goes: redraw for the
    hover look, then tell the owner (the hint bubble follows it). */
inline void hoverChanged (juce::Component& control, const std::function<void (bool)>& onHover, bool hovered)
{
    control.repaint();

    if (onHover)
        onHover (hovered);
}

} // namespace tamsvik::face
