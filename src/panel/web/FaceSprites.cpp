/*
 * Saves sprites as WebP files under "sprites/" and keeps each saved name with its opaque box in
 * one list, from which path lookups and the bounds object are both answered.
 */
#include "panel/web/FaceSprites.h"

#include "face/Opaque.h"
#include "face/WebpWriter.h"
#include "panel/web/WebShapes.h"

namespace tamsvik::face
{
namespace
{
constexpr int faceSpriteQuality = 70;

juce::String relativePath (const juce::String& name)
{
    return "sprites/" + name + ".webp";
}
} // namespace

juce::var FaceSprites::write (const juce::File& folder, const juce::String& name, const juce::Image& image)
{
    const auto path = relativePath (name);

    // The record is added only after the file is written, so a failed write adds neither a path
    // for fileOf nor a box for describeBounds.
    if (! writeWebp (folder.getChildFile (path), image, faceSpriteQuality))
        return {};

    // Alpha 129 or more counts as opaque, the same rule the face fits sprites by.
    bounds.emplace_back (name, opaqueRowSpan (image));
    return path;
}

juce::var FaceSprites::fileOf (const juce::String& name) const
{
    for (const auto& [written, box] : bounds)
        if (written == name)
            return relativePath (name);

    return {};
}

juce::var FaceSprites::describeBounds() const
{
    web::Object described;

    for (const auto& [name, box] : bounds)
        described.set (name, web::rect (box));

    return described;
}

} // namespace tamsvik::face
