#pragma once

#include "face/SkinArt.h"
#include "panel/Places.h"

namespace tamsvik::face
{

/** A Look whose sprites come from a face's art set: the knobs, the slider
    and fader caps and the four lamps; the rest keeps its defaults. */
Look lookFromArt (const lanternfell::SkinArt& art);

} // namespace tamsvik::face
