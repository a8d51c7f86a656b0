#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace tamsvik::art
{

/** Art is drawn in design units at twice their size, so the face is crisp at scale 2. */
constexpr float pixelsPerUnit = 2.0f;

/** A transparent picture of a size in design units, with a Graphics that draws in those units. */
struct Canvas
{
    Canvas (float widthUnits, float heightUnits);

    juce::Image image;
    juce::Graphics g;
};

/** A deterministic noise source: the same seed always draws the same art. */
class Noise
{
public:
    explicit Noise (uint32_t seed) noexcept : state (seed * 2654435761u + 0x9e3779b9u) {}
    float next() noexcept; ///< uniform in 0..1
    float signedNext() noexcept { return 2.0f * next() - 1.0f; }

private:
    uint32_t state;
};

/** Streaks of brushed metal, in white (above 0) and black (below 0), for a
    picture of a size in design units; laid over a fill at low opacity. */
juce::Image brushedStreaks (float widthUnits, float heightUnits, uint32_t seed, float strength);

/** The rings and the two reflections of spun metal, centred in a square picture. */
juce::Image spunMetal (float diameterUnits, uint32_t seed, juce::Colour light, juce::Colour dark);

/** Fine grain for cast metal. */
juce::Image castGrain (float widthUnits, float heightUnits, uint32_t seed, float strength);

/** Draws a texture picture over an area, clipped to a path. */
void drawTexture (juce::Graphics& g, const juce::Image& texture, juce::Rectangle<float> area, const juce::Path& clip,
                  float opacity);

/** A soft shadow under a shape. */
void castShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius, juce::Point<float> offset);

/** A soft shadow inside a shape, along its upper edge, as in a recess. */
void innerShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius, juce::Point<float> offset);

/** Light on the upper edge and shade on the lower edge of a shape's rim. */
void bevelEdge (juce::Graphics& g, const juce::Path& shape, float width, juce::Colour light, juce::Colour dark,
                bool raised);

/** A chrome ring between two radii, lit from the upper left. */
void chromeRing (juce::Graphics& g, juce::Point<float> centre, float outer, float inner);

/** Dark glass with a recessed edge and a diagonal reflection. */
void glassWindow (juce::Graphics& g, juce::Rectangle<float> box, float corner, juce::Colour tint);

/** A countersunk screw head. */
void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);

/** Printed text in the label typeface, centred in the box. */
void printText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                juce::Colour colour, float kerning = 0.06f, juce::Justification where = juce::Justification::centred);

juce::Path roundedBox (juce::Rectangle<float> box, float corner);
juce::Path disc (juce::Point<float> centre, float radius);
juce::Path ringPath (juce::Point<float> centre, float outer, float inner);

} // namespace tamsvik::art
