#pragma once

#include "core/Palette.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamsvik::face
{

/** The engraved caption plate of the face: a title and a value side by side
    in the label font, optionally with a warm dot. It can flash, squeeze itself
    to fit, and act as a control: a vertical drag or the wheel gives pixel
    deltas, a click a click. */
class Legend : public juce::Component
{
public:
    explicit Legend (float fontHeight);
    ~Legend() override;

    /** Stores both texts; repaints only when either changed. */
    void setTexts (const juce::String& newTitle, const juce::String& newValue);
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getValue() const noexcept { return value; }

    /** The width the texts need at the font height. */
    float layoutWidth() const;

    /** Lights the legend for a while; the caller chooses how long. */
    void flash (int milliseconds = 450);
    bool isLit() const;

    void setMarked (bool shouldBeMarked);
    bool isMarked() const noexcept { return marked; }

    juce::Colour titleColour = palette::lilac;
    juce::Colour valueColour = palette::paperInk;
    /** The engraving's copies below and above the ink; transparent draws none. */
    juce::Colour highlightColour;
    juce::Colour shadowColour;
    float strokeWidth = 0.0f;
    bool upperCase = true;
    bool leftAligned = false;
    bool scaleToFit = false;

    std::function<void (const juce::MouseEvent&)> onClick;
    std::function<void (const juce::MouseEvent&)> onDoubleClick;
    std::function<void()> onDragStart;
    std::function<void (const juce::MouseEvent&)> onDragEnd;
    /** A vertical movement in pixels, upwards positive. */
    std::function<void (float)> onDelta;
    std::function<void (bool)> onHover;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** Pixels of vertical movement before a press becomes a drag. */
    static constexpr int dragThreshold = 4;

private:
    juce::String shownTitle() const { return upperCase ? title.toUpperCase() : title; }
    juce::String shownValue() const { return upperCase ? value.toUpperCase() : value; }
    float gap() const { return title.isNotEmpty() && value.isNotEmpty() ? 14.0f : 0.0f; }

    float height;
    juce::String title;
    juce::String value;
    bool marked = false;
    bool dragging = false;
    int pressY = 0;
    int lastY = 0;
    double litUntil = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Legend)
};

} // namespace tamsvik::face
