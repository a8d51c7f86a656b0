#pragma once

#include "face/Spring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tamsvik::face
{
class PushButton;

/** Draws a key's face in place of the built-in cap; the key owns its painter. */
class KeyPainter
{
public:
    virtual ~KeyPainter() = default;
    /** The face for the key's bounds, down while pressed or on, lit from 0 to 1. */
    virtual void paintKey (juce::Graphics&, const PushButton& key, juce::Rectangle<float> bounds, bool down, float light) = 0;
};

/** The round foot-switch key of the face. A latching key toggles on a release
    inside it, a momentary one calls onClick. Its cap sinks under the press and
    its ring lights when on, both eased by springs at 60 Hz that stop when they
    settle; a painter replaces the built-in cap. */
class PushButton : public juce::Component, private juce::Timer
{
public:
    explicit PushButton (const juce::String& word);
    ~PushButton() override;

    /** Changes the state; nothing at all happens when it is already so. */
    void setOn (bool shouldBeOn, bool notify);
    bool isOn() const noexcept { return on; }
    bool isPressed() const noexcept { return pressed; }
    const juce::String& getWord() const noexcept { return word; }

    float pressLevel() const noexcept { return press.position; }
    float lightLevel() const noexcept { return light.position; }
    /** Where the cap and the ring are heading. */
    float pressTarget() const noexcept { return press.target; }
    float lightTarget() const noexcept { return light.target; }
    /** Lights the ring at once (a key that cannot be released is lit again). */
    void setLightLevel (float level) noexcept { light.position = level; }
    /** Whether the springs are still moving. */
    bool isAnimating() const noexcept { return isTimerRunning(); }

    /** Draws the key with a painter of its own in place of the built-in cap; null restores the cap. */
    void setPainter (std::unique_ptr<KeyPainter> newPainter);
    KeyPainter* getPainter() const noexcept { return painter.get(); }

    bool latching = true;
    std::function<void (bool)> onChange;
    std::function<void()> onClick;
    std::function<void (const juce::MouseEvent&)> onPopup;
    std::function<void (bool)> onHover;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;

    /** One spring step; the timer calls it 60 times a second while they move. */
    void animate();

private:
    void timerCallback() override;
    void aim (float pressTo, float lightTo);

    juce::String word;
    std::unique_ptr<KeyPainter> painter;
    bool on = false;
    bool pressed = false;
    Spring press;
    Spring light;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PushButton)
};

/** The built-in cap of a PushButton: bezel, well, lit ring and a cap that
    sinks with press (0 .. 1.2) and glows with light (0 .. 1). */
void drawButtonCap (juce::Graphics& g, juce::Rectangle<float> bounds, float press, float light);

/** A word upper-cased in the label font, cut with an ellipsis when it does not fit. */
void drawKeyWord (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> bounds, float height,
                  juce::Colour colour, juce::Justification justification);

namespace panel
{

/** The flat word key of the panels: a rounded outline around an upper-case
    word. A flash text shows in place of the word until the key's timer fires
    once: the owner sets flashText, starts the timer with the duration and
    repaints. */
class WordKey : public juce::Component, private juce::Timer
{
public:
    explicit WordKey (const juce::String& word);
    ~WordKey() override;

    /** Shows a text in place of the word for a while. */
    void flash (const juce::String& text, int milliseconds);
    bool isFlashing() const noexcept { return isTimerRunning(); }

    std::function<void()> onClick;
    juce::String word;
    juce::String flashText;
    /** The same text under the name the stand-alone panels use. */
    juce::String& notice = flashText;
    bool active = false;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;

    /** What the timer does when it fires: ends the flash. */
    void endFlash();

    /** Starts or restarts the flash timer (the owners' half of a flash). */
    using juce::Timer::startTimer;

private:
    void timerCallback() override;

    /** A right-button press: its release clicks nothing. */
    bool popupPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WordKey)
};

} // namespace panel

/** The word key under the name the panels of the stand-alone program know it by. */
using WordKey = panel::WordKey;

} // namespace tamsvik::face
