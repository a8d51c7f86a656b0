#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamsvik::face
{

/** The horizontal slider of the face: a dark track with a lit fill, a sprite
    thumb and, when stepped, a row of step ticks. Continuous, or a selector of
    stepCount positions that reports through onStep. */
class PlateSlider : public juce::Component
{
public:
    PlateSlider();
    ~PlateSlider() override;

    /** Moves a stepped slider to a step; with notify, onStep hears a changed index. */
    void setStep (int index, bool notify);
    /** Shows a value without calling back (no rounding to a step); the attachment's way in. */
    void setValue (float newValue);

    float getValue() const noexcept { return value; }
    bool isStepped() const noexcept { return stepCount >= 2; }
    /** The step the value stands on. */
    int stepIndex() const noexcept;
    /** The thumb's centre line runs from x = 26 over this many pixels. */
    float travel() const noexcept;
    float thumbX() const noexcept { return 26.0f + travel() * value; }

    float thumbAngle = 0.0f;
    /** 0 or less: the height less 4. */
    float thumbSize = 0.0f;
    juce::Colour glowColour;
    std::function<void (const juce::MouseEvent&)> onDragStart;
    std::function<void (const juce::MouseEvent&)> onDragEnd;
    std::function<void (float)> onValueChange;
    std::function<void (int)> onStep;
    std::function<void (bool)> onHover;
    std::function<void (const juce::MouseEvent&)> onPopup;
    float defaultValue = 0.0f;
    juce::Image thumb;
    juce::Colour fillStart;
    juce::Colour fillEnd;
    /** Below 2: continuous. */
    int stepCount = 0;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    /** Moves to a fraction of the travel by the continuous or the stepped rule. */
    void moveTo (float fraction);

    float value = 0.0f;
    float dragStartValue = 0.0f;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlateSlider)
};

/** The fader of the face: a slot with a tick scale and a sprite cap, upright
    or turned to run left to right. */
class ColumnFader : public juce::Component
{
public:
    explicit ColumnFader (juce::Image capSprite);
    ~ColumnFader() override;

    /** Shows a value without calling back; the attachment's way in. */
    void setValue (float newValue);
    float getValue() const noexcept { return value; }

    /** The end margin, the low end and where the cap sits, along the fader. */
    float endMargin() const noexcept;
    float lowEnd() const noexcept;
    float capPosition() const noexcept;
    bool isDragging() const noexcept { return dragging; }

    /** 0: the width across less 8. */
    float capSize = 0.0f;
    float capAspect = 1.0f;
    /** Scales the slot and the ticks. */
    float unit = 1.0f;
    juce::Colour glowColour;
    int tickCount = 10;
    int highlightedTick = 5;
    std::function<void()> onDragStart;
    std::function<void (const juce::MouseEvent&)> onDragEnd;
    std::function<void (float)> onValueChange;
    std::function<void (bool)> onHover;
    std::function<void (const juce::MouseEvent&)> onPopup;
    float defaultValue = 0.5f;
    juce::Image cap;
    bool horizontal = false;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    float along() const noexcept { return (float) (horizontal ? getWidth() : getHeight()); }
    float across() const noexcept { return (float) (horizontal ? getHeight() : getWidth()); }
    /** Sets the value and reports it when it moved. */
    void change (float newValue);

    float value = 0.5f;
    float dragStartValue = 0.0f;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColumnFader)
};

} // namespace tamsvik::face
