#pragma once

#include "core/FaceGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tamsvik::face
{

/** The sizes of the face's captions: a control's, a key's and the small one. */
namespace captionHeights
{
inline constexpr float control = 21.2265625f;
inline constexpr float key = 17.9609375f;
inline constexpr float small = 13.878906f;
} // namespace captionHeights

/** A caption engraved into the face: upper-case text in the label font,
    centred on a point and squeezed sideways when wider than its room. */
struct EngravedCaption
{
    juce::String text;
    juce::Point<float> centre;
    float height = captionHeights::small;
    float maxWidth = 90.0f;
    float kerning = 0.08f;
    /** Drawn in the face's second ink rather than its first. */
    bool accented = false;
};

/** The captions the dashboard art engraves beside the controls that carry
    no caption of their own: the gate and limiter faders, the channel lever,
    the wiper keys and the searchlight keys. All of them sit at fixed places
    of the face table, so the art tool draws them once. */
std::vector<EngravedCaption> engravedCaptions (const tamsvik::FaceGeometry& geometry);

/** The horizontal squeeze of a text in the label font that keeps it within maxWidth; 1 when it fits (or maxWidth is 0). */
float captionSqueeze (const juce::String& text, float height, float kerning, float maxWidth);

/** Draws an engraved caption: upper case, its shadow 1.5 units lower, squeezed
    about its point when wider than maxWidth, centred in a box of boxWidth. */
void engraveCaption (juce::Graphics& g, const juce::String& text, juce::Point<float> point, float maxWidth, float boxWidth,
                     juce::Colour ink, juce::Colour shadow, float height);
void engraveCaption (juce::Graphics& g, const EngravedCaption& caption, juce::Colour ink, juce::Colour shadow);

/** The area the caption's letters and their shadow cover, as engraveCaption draws them. */
juce::Rectangle<float> captionInk (const EngravedCaption& caption);

} // namespace tamsvik::face
