#pragma once

#include <juce_graphics/juce_graphics.h>

/** The kit's own colours: the defaults of its styles (about panel, badge,
    input list, text prompt, brand mark). The kit knows no product; a product
    hands in its own colours through each style. */
namespace quorvane::appkit::palette
{
inline const juce::Colour black { 0xff000000 };
inline const juce::Colour accent { 0xff9778ff };
inline const juce::Colour accentSoft { 0xffb9a6ff };
inline const juce::Colour highlight { 0xffff8a3d };
inline const juce::Colour markInk { 0xffd6d3e4 };
inline const juce::Colour line { 0xff6f6b86 };
inline const juce::Colour text { 0xffa6a2bd };
inline const juce::Colour card { 0xff111119 };
inline const juce::Colour cardWell { 0xff0b0b11 };
inline const juce::Colour pickedFill { 0xff15151f };
inline const juce::Colour meterTrack { 0xff050509 };

// The about panel's greys and its "up to date" green.
inline const juce::Colour dimText { 0xff9a9aa4 };
inline const juce::Colour faintText { 0xff6f6f79 };
inline const juce::Colour noteText { 0xff60606a };
inline const juce::Colour offlineText { 0xffb0b0b8 };
inline const juce::Colour upToDateText { 0xff7be29a };
inline const juce::Colour greyVersion { 0xff8a8a92 };

// The text prompt's field.
inline const juce::Colour promptField { 0xff2b2f36 };
inline const juce::Colour promptOutline { 0xff5a5f68 };
inline const juce::Colour promptFocus { 0xffe0a040 };
inline const juce::Colour promptText { 0xffe8e4dc };
} // namespace quorvane::appkit::palette
