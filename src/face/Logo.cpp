/*
 * Turns the logo's SVG text into a brightness mask and paints it as an engraving. The parsed
 * drawing is kept for good, logoImage renders it into a cache of one mask, and drawLogoEngraved
 * fills that mask three times. The returned reference points into the cache, so a later call with
 * another scale or box changes the image behind it.
 */
#include "face/Logo.h"

namespace tamsvik::face
{
namespace
{
struct LogoCache
{
    juce::Image mask;
    float scale = -1.0f;
    juce::Rectangle<float> box;
};

void fillMask (juce::Graphics& g, const juce::Image& mask, juce::Rectangle<float> box)
{
    // The final true fills the mask's alpha with the current colour or gradient. A mask 240 pixels
    // wide for a box of 120 is scaled by 0.5, then moved, so the box's position is not scaled. The
    // mask must not be empty, as its size is the divisor.
    g.drawImageTransformed (mask,
                            juce::AffineTransform::scale (box.getWidth() / (float) mask.getWidth(),
                                                          box.getHeight() / (float) mask.getHeight())
                                .translated (box.getX(), box.getY()),
                            true);
}
} // namespace

const juce::Drawable* logoDrawable()
{
    // A failed parse is kept as null as well and is not tried again.
    static const std::unique_ptr<juce::Drawable> drawable = []
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (logoSvgText));
        return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    }();

    return drawable.get();
}

const juce::Image& logoImage (float scale, juce::Rectangle<float> box)
{
    static LogoCache cache;

    if (cache.mask.isValid() && std::abs (scale - cache.scale) < 0.001f && box == cache.box)
        return cache.mask;

    cache.scale = scale;
    cache.box = box;
    // Emptied first, so a failed render leaves no old mask behind; an invalid mask never matches
    // above, so the next call tries again.
    cache.mask = {};

    const auto* drawable = logoDrawable();
    const auto width = juce::roundToInt (scale * box.getWidth());
    const auto height = juce::roundToInt (scale * box.getHeight());

    if (drawable == nullptr || width <= 0 || height <= 0)
        return cache.mask;

    juce::Image rendered (juce::Image::ARGB, width, height, true);
    {
        // The block ends this Graphics before the pixels are read below.
        juce::Graphics g (rendered);
        g.setColour (juce::Colours::black);
        g.addTransform (juce::AffineTransform::scale (scale));
        drawable->drawWithin (g, { 0.0f, 0.0f, box.getWidth(), box.getHeight() }, juce::RectanglePlacement::centred, 1.0f);
    }

    juce::Image mask (juce::Image::SingleChannel, width, height, true);
    const juce::Image::BitmapData source (rendered, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (mask, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = source.getPixelColour (x, y);
            // The brightest channel becomes the alpha: 200, 120, 40 gives 200, and black gives
            // nothing.
            const auto brightness = juce::jmax (pixel.getRed(), pixel.getGreen(), pixel.getBlue());
            target.setPixelColour (x, y, juce::Colours::white.withAlpha ((juce::uint8) brightness));
        }

    cache.mask = mask;
    return cache.mask;
}

void drawLogoEngraved (juce::Graphics& g, juce::Rectangle<float> box, float scale, const EngraveColours& colours)
{
    const auto& mask = logoImage (scale, box);

    if (! mask.isValid())
        return;

    // From scale 1 up the offset stays 1.6 physical pixels: at scale 2 it is 0.8 units. The
    // gradient goes last and covers both offset copies except at their edges.
    const auto o = 1.6f / juce::jmax (scale, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (colours.shadowAlpha));
    fillMask (g, mask, box.translated (-o / 2.0f, -o));
    g.setColour (colours.highlight.withAlpha (colours.highlightAlpha));
    fillMask (g, mask, box.translated (0.4f * o, o));
    g.setGradientFill (juce::ColourGradient::vertical (colours.top, box.getY(), colours.bottom, box.getBottom()));
    fillMask (g, mask, box);
}

} // namespace tamsvik::face
