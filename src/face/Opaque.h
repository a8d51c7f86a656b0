#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamsvik::face
{

/** The box of a sprite's opaque pixels (alpha above 128), computed once per
    pixel data and kept for the life of the process; empty for an invalid or
    fully transparent image. */
juce::Rectangle<float> opaqueBounds (const juce::Image& image);

/** The same scan as opaqueBounds, made on every call. */
juce::Rectangle<float> opaqueRowSpan (const juce::Image& image);

/** Where a sprite's opaque box goes so that it fills the target at its own
    proportions, centred; the target itself for an invalid image, and an empty
    rectangle at the target's centre when nothing of the image is opaque. */
juce::Rectangle<float> fitToOpaque (const juce::Image& image, juce::Rectangle<float> target);

} // namespace tamsvik::face
