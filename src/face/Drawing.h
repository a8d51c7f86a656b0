#pragma once

#include "core/Palette.h"
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tamsvik::face
{

/** Text centred in a box in the label font; a positive stroke thickens the
    letters by outlining them. */
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                juce::Colour colour, float kerning, float stroke);

/** How engraved text is drawn: a shadow above and a highlight below the ink. */
struct EmbossStyle
{
    juce::Colour ink;
    juce::Colour second;
    juce::Colour lit;
    juce::Colour highlight;
    float inkAlpha = 1.0f;
    juce::Colour shadow;
    float stroke = 0.0f;

    /** Engraved text, upper-cased first. */
    void drawIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                 juce::Colour colour, float kerning) const;
    /** Engraved text as given. */
    void drawInRect (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                     juce::Colour colour, float kerning) const;
};

/** A thin outline of the path with a soft glow of the colour around it. */
void drawGlowStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour);

/** The darkness a text drawn over the scene stands on: a soft halo about the
    glyphs, so that it reads against a bright sky as well as a dark one. */
void drawHalo (juce::Graphics& g, const juce::Path& glyphs, float radius, juce::Colour colour = palette::haloInk);

/** The glyphs of a label as drawLabel places them (centred in the box, no stroke). */
juce::Path labelOutline (const juce::String& text, juce::Rectangle<float> box, float height, float kerning);

/** Values 0..1 as a line across the box, bottom to top; nothing for fewer than two. */
void drawValueCurve (juce::Graphics& g, juce::Rectangle<float> box, const std::vector<float>& values,
                     float thickness, juce::Colour colour);

/** The little rising or falling filter-slope curve of a sweep key. */
void drawSweepStrip (juce::Graphics& g, juce::Rectangle<float> box, bool rising, juce::Colour colour);

/** A tone curve at most 52 wide and of the given height, centred in the box;
    a flat line at half height for fewer than two values. */
void drawCurveBand (juce::Graphics& g, juce::Rectangle<float> box, const std::vector<float>& values,
                    juce::Colour colour, float height);

/** The colours and density of a brushed-fibre texture. */
struct GrainLook
{
    juce::Colour light;
    juce::Colour dark;
    float density = 0.0f;
};

/** Brushed fibres inside an outline; the same box always gets the same grain. */
void drawGrain (juce::Graphics& g, const juce::Path& outline, const GrainLook& look);

} // namespace tamsvik::face
