#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace tamsvik::face
{

/** The sprites one web export wrote to its "sprites/" folder, each with the
    box of its opaque pixels in its own pixels. */
class FaceSprites
{
public:
    /** Writes "sprites/<name>.webp" into the folder and records its opaque
        box; the relative path as a string, or a void var (and no record)
        when the image is invalid or the file could not be written. */
    juce::var write (const juce::File& folder, const juce::String& name, const juce::Image& image);

    /** "sprites/<name>.webp" when a sprite of that name was written, else a void var. */
    juce::var fileOf (const juce::String& name) const;

    void clear() { bounds.clear(); }
    const std::vector<std::pair<juce::String, juce::Rectangle<float>>>& opaqueBoxes() const noexcept { return bounds; }

    /** The "spriteBounds" object: sprite name -> its opaque box. */
    juce::var describeBounds() const;

private:
    std::vector<std::pair<juce::String, juce::Rectangle<float>>> bounds;
};

} // namespace tamsvik::face
