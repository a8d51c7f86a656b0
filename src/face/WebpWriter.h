#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace tamsvik::face
{

/** Encodes an image as WebP (with alpha when any pixel is not opaque) and
    replaces the file with it, creating its folder; false when nothing was
    written: a null image, a side above 16383 pixels or a failed encoding. */
bool writeWebp (const juce::File& file, const juce::Image& image, int quality);

/** A sprite's description: key -> stem.webp, key1x -> stem@1x.webp, keyHalf -> stem@half.webp. */
juce::var spriteEntry (const juce::String& stem, const juce::String& key);

/** Writes a sprite at full, half and quarter size (key.webp, key@1x.webp,
    key@half.webp) and gives its description; a null image writes nothing
    and gives a void var. The full and half sizes are written at quality 70,
    the quarter size at the given quality. */
juce::var writeSprite (const juce::File& folder, const juce::String& key, const juce::Image& image,
                       int quarterQuality = 70);

/** The same with files named after a stem of their own and described under
    a key of their own (stem.webp under key, stem@1x.webp under key1x, ...). */
juce::var writeSprite (const juce::File& folder, const juce::String& stem, const juce::String& key,
                       const juce::Image& image, int quarterQuality = 70);

} // namespace tamsvik::face
