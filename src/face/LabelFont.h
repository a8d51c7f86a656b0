#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamsvik::face
{

/** The embedded label typeface, decoded once; null when its data does not decode. */
juce::Typeface::Ptr labelTypeface();

/** The label typeface at a height; the default font in bold when the typeface is missing. */
juce::Font labelFont (float height);

/** The same font under the name the about panel and the brand mark use. */
juce::Font panelFont (float height);

} // namespace tamsvik::face
