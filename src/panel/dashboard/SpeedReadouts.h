#pragma once

#include "core/Palette.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamsvik::lanternfell
{
/** A speed shown in whole km/h, polled from its source at 10 Hz; the owner
    repaints only when the whole number changed. */
class SpeedPoll
{
public:
    std::function<double()> speedSource;

    /** Reads the source (0 without one, NaN as 0) and keeps it rounded;
        true when the shown number changed. */
    bool poll();
    int shownSpeed() const noexcept { return juce::jmax (speed, 0); }
    int rawSpeed() const noexcept { return speed; }

private:
    int speed = -1;
};

/** How the header lays out its texts at its present size. */
struct HeaderLayout
{
    float rowWidth = 0.0f;     ///< the width one row would need
    float subtitleRoom = 0.0f; ///< what one row leaves for the subtitle
    int rows = 1;
    juce::String subtitle;     ///< cut to fit the room, with an ellipsis when cut
};

/** The dashboard's header strip: a title, a subtitle and the speed with "KM/H",
    on one row when it fits, else on two or three. */
class NavHeader final : public juce::Component, public SpeedPoll, private juce::Timer
{
public:
    static constexpr float largeHeight = 24.492188f;
    static constexpr float smallHeight = 21.226563f;

    NavHeader();
    ~NavHeader() override;

    bool showSpeed = true;
    juce::String title, subtitle;

    void setTexts (const juce::String& newTitle, const juce::String& newSubtitle);
    HeaderLayout headerLayout (const juce::String& title, const juce::String& subtitle, int speed) const;

    void paint (juce::Graphics&) override;

    static juce::Font largeFont();
    static juce::Font smallFont();

private:
    void timerCallback() override;
};

/** The large glowing speed read-out with "KM/H" under it. */
class SpeedHud final : public juce::Component, public SpeedPoll, private juce::Timer
{
public:
    static constexpr juce::uint32 ink = palette::hudGreenArgb;

    SpeedHud();
    ~SpeedHud() override;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
};
} // namespace tamsvik::lanternfell
