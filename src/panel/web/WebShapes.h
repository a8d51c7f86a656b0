#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tamsvik::face
{

/** The small JSON shapes the web export writes: every number a JSON number,
    floats widened to double. */
namespace web
{
/** { "x", "y", "w", "h" } */
juce::var rect (juce::Rectangle<float> r);
/** { "x", "y" } */
juce::var point (juce::Point<float> p);
/** { "inner", "outer", "width" }: a knob pointer's radius shares and width. */
juce::var pointer (float inner, float outer, float width);
/** "#rrggbbaa", lower-case, alpha last. */
juce::var colour (juce::Colour c);
/** A colour with its alpha byte replaced by a share of 255, rounded. */
juce::Colour withAlphaShare (juce::Colour c, float alpha);
juce::var points (const std::vector<juce::Point<float>>& list);
juce::var rects (const std::vector<juce::Rectangle<float>>& list);
/** { "x", "y", "w", "h", "name" } */
juce::var namedRect (juce::Rectangle<float> r, const juce::String& name);

/** { "param", "value", "min", "max" }: "min" and "max" are the parameter's
    normalisable range when the id is in the parameter state, else absent. */
juce::var range (const juce::AudioProcessorValueTreeState* state, const juce::String& id, float value);

/** A new object to fill, and the var that owns it. */
struct Object
{
    juce::DynamicObject::Ptr object { new juce::DynamicObject() };

    Object& set (const juce::Identifier& key, const juce::var& value)
    {
        object->setProperty (key, value);
        return *this;
    }
    juce::DynamicObject& operator*() const noexcept { return *object; }
    juce::DynamicObject* operator->() const noexcept { return object.get(); }
    operator juce::var() const { return juce::var (object.get()); }
};
} // namespace web

} // namespace tamsvik::face
