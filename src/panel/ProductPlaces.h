#pragma once

#include "core/FaceLayout.h"
#include "core/Skin.h"
#include "panel/Places.h"

namespace tamsvik::lanternfell
{
/** The Console's places of the product's face, read from the skin's face table. */
face::Places makePlaces (const Skin& skin);

/** The Console's look of the product's face: the skin's sprites, the brand
    mark and the inks. */
face::Look makeLook (const Skin& skin);

/** Where the tuner's dial sits in the places' tunerRects: the first holds
    (pivot x, pivot y, reach, half sweep in radians), the second the window of
    its note text. */
std::array<juce::Rectangle<float>, 2> tunerDialRects (const FaceLayout& layout);
} // namespace tamsvik::lanternfell
