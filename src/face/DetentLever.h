#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamsvik::face
{

/** A lever that rests in one of a row of detents; the wheel steps it one
    detent at a time. The derived lever draws it and animates towards
    targetPosition from its timer. */
class DetentLever : public juce::Component, public juce::Timer
{
public:
    ~DetentLever() override = default;

    /** The lever's drawn value (its y in design units) at a fractional detent position. */
    virtual float valueAt (float position) const = 0;
    /** The fractional detent position under a y value. */
    virtual float positionOf (float y) const = 0;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override;
    /** What a wheel turn does, whatever the pointer is over. */
    void wheelMoved (const juce::MouseWheelDetails& wheel);

    int detents = 1;
    int index = 0;
    float targetPosition = 0.0f;
    std::function<void (int)> onChange;
};

} // namespace tamsvik::face
