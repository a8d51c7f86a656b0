#pragma once

#include "core/FaceGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tamsvik::face
{

/** A row of keys or knobs on the face: the area they share and how they are
    spread over it (see placeKeys). */
struct KeyRow
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    /** Distance between the centres of two neighbours. */
    float pitch = 0.0f;
    float keySize = 0.0f;
    /** The row shrinks its keys no further than this; then it drops keys instead. */
    float minimumScale = 1.0f;
    /** A row with room to spare spreads its keys over its whole capacity. */
    bool spread = false;
    /** The keys share the width equally instead of keeping their pitch. */
    bool fit = false;

    juce::Rectangle<float> area() const noexcept { return { x, y, width, height }; }
};

/** Where the keys of a row go: their centres and the scale they are drawn at. */
struct PlacedKeys
{
    std::vector<juce::Point<float>> centres;
    float scale = 1.0f;
};

/** How many keys fit into a row at its smallest scale. */
int rowCapacity (const KeyRow& row) noexcept;

/** Spreads n keys over a row; a row too short for them drops the last ones. */
PlacedKeys placeKeys (const KeyRow& row, int count);

/** The integer rectangle of a size centred on a point, each value rounded. */
juce::Rectangle<int> centredRect (juce::Point<float> centre, float width, float height) noexcept;

/** A rectangle is present when both its width and its height are above 0. */
inline bool isPresent (juce::Rectangle<float> r) noexcept { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; }

/** The product's row of rig keys as its face geometry gives it: the keys'
    pitch and size, and the frame's caps and height around them. */
KeyRow switchKeyRow (const tamsvik::FaceGeometry& geometry) noexcept;

/** The squares of the two searchlight keys, which take their slots of the
    switch row; empty when the geometry gives them none. */
juce::Rectangle<float> searchlightKeysArea (const tamsvik::FaceGeometry& geometry);

} // namespace tamsvik::face
