#pragma once

#include "panel/Places.h"

#include <juce_core/juce_core.h>

namespace tamsvik::face
{
class Emblem;
class FaceSprites;
}

namespace tamsvik::face::web
{

/** The description's keys of the face's places, "format" to "tunerDial", in
    their order; the lit emblem's badge is written as a sprite ("emblemLit"
    is null when the badge cannot be drawn). The cabin entry, when given
    (a void var when the cabin could not be drawn), is copied in key by key. */
void describePlaces (juce::DynamicObject& description, const Places& places, const juce::var& cabin, Emblem& emblem,
                     FaceSprites& sprites, const juce::File& folder);

} // namespace tamsvik::face::web
