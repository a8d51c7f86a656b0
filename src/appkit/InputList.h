#pragma once

#include "appkit/KitPalette.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane::appkit
{
/** Colours, sizes and text helpers of an `InputList`. */
struct InputListStyle
{
    juce::Colour background = palette::card, title = palette::line, text = palette::text, picked = palette::highlight,
                 pickedFill = palette::pickedFill, meterTrack = palette::meterTrack, meter = palette::accent,
                 hotMeter = palette::highlight;
    float meterFloorDb = -60.0f;
    float hotDb = -3.0f;
    float fontHeight = 13.0f;

    std::function<juce::Font (float height)> makeFont = [] (float height) { return juce::Font (height); };
    std::function<void (juce::Graphics&, const juce::String&, juce::Rectangle<int>, juce::Justification)> drawText
        = [] (juce::Graphics& g, const juce::String& words, juce::Rectangle<int> area, juce::Justification j)
    { g.drawText (words, area, j, true); };
    std::function<int (const juce::Font&, const juce::String&)> textWidth
        = [] (const juce::Font& font, const juce::String& words) { return font.getStringWidth (words); };
};

/** A level-metered list of device inputs, in columns of at most eight,
    that reports clicks on an input. Repaints itself at 30 Hz. */
class InputList : public juce::Component, private juce::Timer
{
public:
    struct Callbacks
    {
        std::function<bool (int input)> picked;
        std::function<juce::String (int input)> badge;
        std::function<float (int input)> level;
        std::function<void (int input, const juce::ModifierKeys&)> click;
    };

    static constexpr int cellWidth = 156, cellHeight = 28, titleHeight = 38;

    InputList (juce::String title, int channelCount, InputListStyle style, Callbacks callbacks);
    ~InputList() override;

    int getChannelCount() const noexcept { return count; }
    int columns() const noexcept { return (count + 7) / 8; }
    int rows() const noexcept { return (count + columns() - 1) / columns(); }
    /** The cell of input i, in the list's coordinates. */
    juce::Rectangle<int> cellBounds (int input) const;
    /** The input under a point, or -1. */
    int inputAt (juce::Point<int> position) const;

    /** The level bar's share of the meter for a linear level: 0 at the floor and below, 1 at 0 dB. */
    static float meterFraction (float level, float floorDb) noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void timerCallback() override { repaint(); }

    juce::String title;
    int count;
    InputListStyle style;
    Callbacks callbacks;
};
} // namespace quorvane::appkit
