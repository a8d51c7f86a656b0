/*
 * Sets the face's colours from ARGB values and makes the veiled, wash and tint shades by replacing
 * the alpha of a colour defined above them, so a base has to stay above what is derived from it.
 */
#include "face/Palette.h"

namespace tamsvik::face
{

// One translation unit, so the derived colours are made after their bases.
const juce::Colour accent { 0xff9778ff };
const juce::Colour accentSoft { 0xffb9a6ff };
const juce::Colour warm { 0xffff8a3d };
const juce::Colour warmVeil = warm.withAlpha (0.8f);
const juce::Colour good { 0xff5fc97a };
const juce::Colour tunerInk { 0xffece9f6 };
const juce::Colour keyInkHover { 0xffece9f6 };
// Spelt out rather than taken from lilac, which has the same value but is initialised further
// down.
const juce::Colour keyInk = juce::Colour (0xffc9b8f5).withAlpha (0.85f);
const juce::Colour keyInkDim = juce::Colour (0xffc9b8f5).withAlpha (0.45f);
const juce::Colour lilac { 0xffc9b8f5 };
const juce::Colour aboutAccent { 0xffac93ff };
const juce::Colour paperInk { 0xffece9f6 };
const juce::Colour mutedInk { 0xffa6a2bd };
const juce::Colour faintInk { 0xff6f6b86 };
const juce::Colour backdrop { 0xff08080d };
const juce::Colour bannerPanel { 0xff15151f };
const juce::Colour loadPanel { 0xff111119 };
const juce::Colour loadWell { 0xff050509 };
const juce::Colour accentWash = accent.withAlpha (0.12f);
const juce::Colour accentTint = accent.withAlpha (0.24f);

} // namespace tamsvik::face
