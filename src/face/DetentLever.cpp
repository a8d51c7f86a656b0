#include "face/DetentLever.h"

namespace tamsvik::face
{

void DetentLever::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    wheelMoved (wheel);
}

void DetentLever::wheelMoved (const juce::MouseWheelDetails& wheel)
{
    const auto dy = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;

    if (dy == 0.0f)
        return;

    const auto previous = index;
    // Pulling the wheel towards the player moves the lever down one gear.
    index = juce::jlimit (0, juce::jmax (0, detents - 1), index + (dy < 0.0f ? 1 : -1));
    targetPosition = (float) index;
    startTimerHz (60);

    if (index != previous && onChange)
        onChange (index);
}

} // namespace tamsvik::face
