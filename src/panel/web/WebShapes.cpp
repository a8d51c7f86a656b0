/*
 * Turns geometry, colours and parameter values into vars that a JSON writer can take. The single
 * shapes are built through Object, and the list functions call them once per item, so an entry in
 * a list has the same keys as one written alone. An empty list gives an empty array, not a void
 * var.
 */
#include "panel/web/WebShapes.h"

namespace tamsvik::face::web
{

juce::var rect (juce::Rectangle<float> r)
{
    return Object()
        .set ("x", (double) r.getX())
        .set ("y", (double) r.getY())
        .set ("w", (double) r.getWidth())
        .set ("h", (double) r.getHeight());
}

juce::var point (juce::Point<float> p)
{
    return Object().set ("x", (double) p.x).set ("y", (double) p.y);
}

juce::var pointer (float inner, float outer, float width)
{
    return Object().set ("inner", (double) inner).set ("outer", (double) outer).set ("width", (double) width);
}

juce::var colour (juce::Colour c)
{
    // Colour 0xff102030, whose alpha comes first, becomes "#102030ff".
    return juce::String::formatted ("#%02x%02x%02x%02x", c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
}

juce::Colour withAlphaShare (juce::Colour c, float alpha)
{
    // A share of 0.5 gives 127.5, which rounds to 128. The clamp comes before the cast, because
    // 1.2 gives 306, which would wrap to 50 in a byte.
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, (int) std::lround (alpha * 255.0f)));
}

juce::var points (const std::vector<juce::Point<float>>& list)
{
    juce::Array<juce::var> items;

    for (auto p : list)
        items.add (point (p));

    return items;
}

juce::var rects (const std::vector<juce::Rectangle<float>>& list)
{
    juce::Array<juce::var> items;

    for (auto r : list)
        items.add (rect (r));

    return items;
}

juce::var namedRect (juce::Rectangle<float> r, const juce::String& name)
{
    auto entry = rect (r);
    // The var refers to a shared object, so a property set through the pointer shows in the entry
    // returned.
    entry.getDynamicObject()->setProperty ("name", name);
    return entry;
}

juce::var range (const juce::AudioProcessorValueTreeState* state, const juce::String& id, float value)
{
    Object entry;
    entry.set ("param", id).set ("value", (double) value);

    // A null state and an unknown id both leave an entry with just "param" and "value".
    if (const auto* parameter = state != nullptr ? state->getParameter (id) : nullptr)
    {
        const auto& normalisable = parameter->getNormalisableRange();
        entry.set ("min", (double) normalisable.start).set ("max", (double) normalisable.end);
    }

    return entry;
}

} // namespace tamsvik::face::web
