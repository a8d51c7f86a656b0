#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tamsvik::face
{

/** A level meter over -60 .. +6 dB: a column of 26 segments, or of glowing dots
    when dotCount is above 0. It polls its source at 30 Hz, rises at once and
    falls at most 1.3 dB a tick. */
class SegmentMeter : public juce::Component, private juce::Timer
{
public:
    /** The source gives a level in decibels; NaN counts as silence. */
    explicit SegmentMeter (std::function<float()> levelSource);
    ~SegmentMeter() override;

    float shownLevel() const noexcept { return shown; }
    /** How much of the column is lit, 0 .. 1. */
    float fill() const noexcept;
    /** Segments lit in the segment style, 0 .. 26. */
    int litSegments() const noexcept;

    /** One poll of the source; the timer calls it 30 times a second. */
    void tick();

    void paint (juce::Graphics&) override;

    static constexpr int segmentCount = 26;

    std::function<float()> source;
    /** 0: the segment column; above 0: a column of that many dots. */
    int dotCount = 0;
    float dotSize = 0.0f;

private:
    void timerCallback() override;
    /** A lit dot with its glow, in each of the three level colours, drawn
        once for the dot size and pixel scale: the column repaints 30 times a
        second while the level moves. */
    const juce::Image& dotImage (int colourIndex, float scale);

    float shown = -90.0f;
    std::array<juce::Image, 3> dots;
    float dotsScale = 0.0f;
    float dotsSize = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentMeter)
};

/** An indicator light that holds its peak and then falls linearly, drawn as a
    sprite at the light's strength or, without one, as a lit disc. */
class Lamp : public juce::Component, private juce::Timer
{
public:
    /** The source gives 0 .. 1; times are in milliseconds, a fall of 1 or less falls in 1 ms. */
    Lamp (juce::Image sprite, std::function<float()> source, double holdMs, double fallMs);
    ~Lamp() override;

    float shownValue() const noexcept { return shown; }

    /** One poll at a time on the millisecond counter; the timer calls it 30 times a second. */
    void tick (double nowMs);

    void paint (juce::Graphics&) override;

    /** The disc's diameter and colour when the lamp has no sprite. */
    float diameter = 0.0f;
    juce::Colour colour;

private:
    void timerCallback() override;

    juce::Image sprite;
    std::function<float()> source;
    double holdMs = 0.0;
    double fallMs = 1.0;
    float heldPeak = 0.0f;
    float shown = 0.0f;
    double peakTimeMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lamp)
};

} // namespace tamsvik::face
