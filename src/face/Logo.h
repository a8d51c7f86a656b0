#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamsvik::face
{

/** The maker's logo as SVG text; its root element has the id "velmora-logo".
    The brand mark falls back to it when the art set has no "mark.svg". */
extern const char* const logoSvgText;

/** The logo parsed once; null when it does not parse. Never freed before exit. */
const juce::Drawable* logoDrawable();

/** The logo as a single-channel mask (white, alpha = the art's brightness)
    sized for a box at a pixel scale; invalid when nothing can be drawn. */
const juce::Image& logoImage (float scale, juce::Rectangle<float> box);

/** How the engraved logo is coloured. */
struct EngraveColours
{
    juce::Colour top;
    juce::Colour bottom;
    float shadowAlpha = 0.0f;
    float highlightAlpha = 0.0f;
    juce::Colour highlight;
};

/** The logo cut into the surface: a shadow above, a highlight below and a
    vertical gradient fill. */
void drawLogoEngraved (juce::Graphics& g, juce::Rectangle<float> box, float scale, const EngraveColours& colours);

} // namespace tamsvik::face
