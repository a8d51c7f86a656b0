/*
 * Finds the visible part of a sprite and places it by that part, so transparent margins do not
 * affect size or centring. opaqueRowSpan scans the pixels, opaqueBounds remembers its result per
 * pixel data, and fitToOpaque scales the remembered box into a target.
 */
#include "face/Opaque.h"

#include <functional>
#include <map>

namespace tamsvik::face
{

juce::Rectangle<float> opaqueRowSpan (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The limits start inside out, so the first opaque pixel sets all four and a right still at -1
    // means none was found.
    int left = pixels.width, right = -1, top = pixels.height, bottom = -1;

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour (x, y).getAlpha() > 128)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    if (right < 0)
        return {};

    // Both edges are inclusive: columns 3 to 7 make a width of 5.
    return { (float) left, (float) top, (float) (right - left + 1), (float) (bottom - top + 1) };
}

juce::Rectangle<float> opaqueBounds (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    // The key holds a reference, so the pixel data cannot be freed and its
    // address reused by another image while the entry exists.
    struct ByAddress
    {
        bool operator() (const juce::ImagePixelData::Ptr& a, const juce::ImagePixelData::Ptr& b) const noexcept
        {
            // std::less gives a total order even for unrelated pointers, which plain < does not
            // promise.
            return std::less<const juce::ImagePixelData*>() (a.get(), b.get());
        }
    };
    static std::map<juce::ImagePixelData::Ptr, juce::Rectangle<float>, ByAddress> boxes;
    const juce::ImagePixelData::Ptr key (image.getPixelData());

    if (const auto found = boxes.find (key); found != boxes.end())
        return found->second;

    const auto box = opaqueRowSpan (image);
    boxes.emplace (key, box);
    return box;
}

juce::Rectangle<float> fitToOpaque (const juce::Image& image, juce::Rectangle<float> target)
{
    if (! image.isValid())
        return target;

    const auto box = opaqueBounds (image);

    if (box.isEmpty())
        return juce::Rectangle<float>().withCentre (target.getCentre());

    // The tighter side decides: a 50 by 100 box in a 200 by 200 target scales by 2, to 100 by 200.
    const auto s = juce::jmin (target.getHeight() / box.getHeight(), target.getWidth() / box.getWidth());
    return juce::Rectangle<float> (box.getWidth() * s, box.getHeight() * s).withCentre (target.getCentre());
}

} // namespace tamsvik::face
