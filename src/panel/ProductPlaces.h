#pragma once

#include "core/Skin.h"
#include "panel/Places.h"

namespace tamsvik::lanternfell
{
/** The Console's places of the product's face, read from the skin's face table. */
face::Places makePlaces (const Skin& skin);

/** The Console's look of the product's face: the skin's sprites, the brand
    mark and the inks. */
face::Look makeLook (const Skin& skin);
} // namespace tamsvik::lanternfell
