#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamsvik::test
{

/** What a component paints at a size, on a transparent image of that size. */
inline juce::Image paintedImage (juce::Component& component, int width, int height)
{
    component.setBounds (component.getX(), component.getY(), width, height);
    juce::Image image (juce::Image::ARGB, std::max (1, width), std::max (1, height), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

} // namespace tamsvik::test
