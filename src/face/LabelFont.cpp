/*
 * Joins the base64 chunks, decodes them into a typeface and makes the label fonts from it, or a
 * bold default font when that fails.
 */
#include "face/LabelFont.h"

#include "face/LabelTypefaceData.h"

namespace tamsvik::face
{

juce::Typeface::Ptr labelTypeface()
{
    // Initialised on the first call and kept, a null result included, so a failed decode is not
    // repeated for each font.
    static const juce::Typeface::Ptr typeface = []() -> juce::Typeface::Ptr
    {
        juce::MemoryOutputStream text;

        for (auto chunk = labelTypefaceChunks; *chunk != nullptr; ++chunk)
            text << *chunk;

        juce::MemoryOutputStream bytes;

        if (! juce::Base64::convertFromBase64 (bytes, text.toString()) || bytes.getDataSize() == 0)
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getDataSize());
    }();

    return typeface;
}

juce::Font labelFont (float height)
{
    if (auto typeface = labelTypeface())
        return juce::Font (typeface).withHeight (height);

    return juce::Font (height, juce::Font::bold);
}

juce::Font panelFont (float height)
{
    return labelFont (height);
}

} // namespace tamsvik::face
