/*
 * Starts from a default Look and replaces the sprites for which the art set has a picture.
 */
#include "panel/FaceLook.h"

namespace tamsvik::face
{

Look lookFromArt (const lanternfell::SkinArt& art)
{
    using lanternfell::Sprite;
    Look look;
    look.driveKnobSprite = art[Sprite::knobDrive];
    look.toneKnobSprite = art[Sprite::knobTone];
    look.sliderCapSprite = art[Sprite::sliderCap];
    look.faderCapSprite = art[Sprite::faderCap];

    // The Look sets the lamp count, so art.lamps needs at least as many entries.
    for (size_t n = 0; n < look.lampSprites.size(); ++n)
        look.lampSprites[n] = art.lamps[n];

    return look;
}

} // namespace tamsvik::face
