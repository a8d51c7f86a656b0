#pragma once

#include "face/SkinArt.h"

namespace tamsvik::art
{

/** Draws one sprite of the face at twice its drawn size. */
juce::Image drawSprite (lanternfell::Sprite sprite);

/** The lit lens of lamp n (0 .. 3); nothing of it is drawn when the lamp is dark. */
juce::Image drawLamp (int lamp);

} // namespace tamsvik::art
