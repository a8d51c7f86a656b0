#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamsvik::face
{

/** The face's colours. The derived ones are made from their base colours,
    which are defined before them. */
extern const juce::Colour accent;
extern const juce::Colour accentSoft;
extern const juce::Colour warm;
extern const juce::Colour warmVeil;
extern const juce::Colour good;
extern const juce::Colour tunerInk;
extern const juce::Colour keyInkHover;
extern const juce::Colour keyInk;
extern const juce::Colour keyInkDim;
extern const juce::Colour lilac;
extern const juce::Colour aboutAccent;
extern const juce::Colour paperInk;
extern const juce::Colour mutedInk;
extern const juce::Colour faintInk;
extern const juce::Colour backdrop;
extern const juce::Colour bannerPanel;
extern const juce::Colour loadPanel;
extern const juce::Colour loadWell;
extern const juce::Colour accentWash;
extern const juce::Colour accentTint;

} // namespace tamsvik::face
