/*
 * Works out which captions the face carries and where, and engraves them. engravedCaptions derives
 * the list from the geometry, engraveCaption draws a caption, and captionInk measures the area its
 * letters and shadow take. Drawing and measuring share captionBox, captionSqueeze and
 * squeezeAbout, so a change to placement reaches both.
 */
#include "face/EngravedCaptions.h"

#include "face/Drawing.h"
#include "face/KeyRows.h"
#include "face/LabelFont.h"

namespace tamsvik::face
{
namespace
{
constexpr float captionKerning = 0.08f;
constexpr float shadowDrop = 1.5f;

juce::Rectangle<float> captionBox (juce::Point<float> point, float boxWidth)
{
    return { point.x - boxWidth / 2.0f, point.y - 14.0f, boxWidth, 28.0f };
}

juce::AffineTransform squeezeAbout (juce::Point<float> point, float squeeze)
{
    // Scaling about the caption's own point keeps it centred there; the height is untouched.
    return juce::AffineTransform::scale (squeeze, 1.0f, point.x, point.y);
}
} // namespace

std::vector<EngravedCaption> engravedCaptions (const tamsvik::FaceGeometry& geometry)
{
    std::vector<EngravedCaption> captions;
    captions.push_back ({ "GATE", geometry.gateCaption, captionHeights::small, 90.0f });
    captions.push_back ({ "LIMITER", geometry.limiterCaption, captionHeights::small, 110.0f });

    // The lever, wiper and searchlight captions are added only when the geometry gives their
    // controls a size.
    if (const auto& lever = geometry.leverBounds; ! lever.isEmpty())
        captions.push_back ({ "CHANNEL", { lever.getCentreX(), lever.getY() - 10.0f }, captionHeights::small, 90.0f });

    if (const auto size = geometry.wiperKeySize; size > 0.0f)
    {
        const auto first = geometry.wiperKeys.front(), last = geometry.wiperKeys.back();
        // The centre lies 40 beyond the last key's right edge. Half the width of 76 is 38, which
        // leaves 2 units between key and caption.
        captions.push_back ({ "WIPERS", { last.x + size / 2.0f + 40.0f, (first.y + last.y) / 2.0f }, captionHeights::small, 76.0f });
    }

    // The two searchlight keys share one caption under them, as the key row's captions stand.
    if (const auto lights = searchlightKeysArea (geometry); ! lights.isEmpty())
        captions.push_back ({ "LIGHTS", { lights.getCentreX(), lights.getBottom() + 14.0f }, captionHeights::key, lights.getWidth() + 20.0f });

    return captions;
}

float captionSqueeze (const juce::String& text, float height, float kerning, float maxWidth)
{
    // A limit of zero or less means no limit. Otherwise text 120 wide with a limit of 90 gives
    // 0.75, and text that fits is never widened.
    if (maxWidth <= 0.0f)
        return 1.0f;

    const auto width = labelFont (height).withExtraKerningFactor (kerning).getStringWidthFloat (text);
    return width > maxWidth ? maxWidth / width : 1.0f;
}

void engraveCaption (juce::Graphics& g, const juce::String& text, juce::Point<float> point, float maxWidth, float boxWidth,
                     juce::Colour ink, juce::Colour shadow, float height)
{
    const auto upper = text.toUpperCase();
    const auto box = captionBox (point, boxWidth);
    const auto squeeze = captionSqueeze (upper, height, captionKerning, maxWidth);
    // Restores the context on return, so the squeeze does not carry over to later drawing.
    const juce::Graphics::ScopedSaveState saved (g);

    if (squeeze < 1.0f)
        g.addTransform (squeezeAbout (point, squeeze));

    if (! shadow.isTransparent())
        drawLabel (g, upper, box.translated (0.0f, shadowDrop), height, shadow, captionKerning, 0.0f);

    drawLabel (g, upper, box, height, ink, captionKerning, 0.0f);
}

void engraveCaption (juce::Graphics& g, const EngravedCaption& caption, juce::Colour ink, juce::Colour shadow)
{
    engraveCaption (g, caption.text, caption.centre, caption.maxWidth, caption.maxWidth, ink, shadow, caption.height);
}

juce::Rectangle<float> captionInk (const EngravedCaption& caption)
{
    const auto upper = caption.text.toUpperCase();
    const auto squeeze = captionSqueeze (upper, caption.height, caption.kerning, caption.maxWidth);
    const auto letters = labelOutline (upper, captionBox (caption.centre, caption.maxWidth), caption.height, caption.kerning)
                             .getBoundsTransformed (squeezeAbout (caption.centre, squeeze));
    // The union adds the shadow's drop below the letters: bounds 10 high become 11.5.
    return letters.getUnion (letters.translated (0.0f, shadowDrop));
}

} // namespace tamsvik::face
