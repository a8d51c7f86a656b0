#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamsvik::test
{

/** A key, a paint and a timer tick delivered as JUCE delivers them, through the
    base class: a component's handlers are its own, not part of its interface. */
inline bool pressKey (juce::Component& target, const juce::KeyPress& key) { return target.keyPressed (key); }
inline void paintOnly (juce::Component& target, juce::Graphics& g) { target.paint (g); }
inline void tick (juce::Timer& timer) { timer.timerCallback(); }

/** Mouse events for a component, as the mouse source would give them. */
struct Mouse
{
    juce::Component& target;
    juce::Point<float> pressAt {};

    juce::MouseEvent at (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                         int clicks = 1) const
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 mods,
                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target,
                 &target,
                 now,
                 pressAt,
                 now,
                 clicks,
                 position != pressAt };
    }

    /** A press, remembered as the start of the drag that follows. */
    juce::MouseEvent press (juce::Point<float> position,
                            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        pressAt = position;
        return at (position, mods);
    }

    void down (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        target.mouseDown (press (position, mods));
    }
    void drag (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        target.mouseDrag (at (position, mods));
    }
    void up (juce::Point<float> position)
    {
        target.mouseUp (at (position, juce::ModifierKeys()));
    }
    void doubleClick (juce::Point<float> position)
    {
        target.mouseDoubleClick (at (position, juce::ModifierKeys::leftButtonModifier, 2));
    }
    void wheel (float deltaY, bool reversed = false)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        details.isReversed = reversed;
        target.mouseWheelMove (at ({ 1.0f, 1.0f }, juce::ModifierKeys()), details);
    }
};

inline const juce::ModifierKeys shiftDrag { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

/** Counts the repaints a component asks for, as the invalidations of a
    cache image that the component owns from then on (it paints nothing). */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    int count() const noexcept { return repaints; }
    void reset() noexcept { repaints = 0; }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++repaints; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return true; }
    void releaseResources() override {}

private:
    int repaints = 0;
};

/** Makes the component visible and counts its repaints from now on. */
inline RepaintCounter& countRepaints (juce::Component& component)
{
    auto* counter = new RepaintCounter();
    component.setVisible (true);
    component.setCachedComponentImage (counter);
    counter->reset();
    return *counter;
}

/** Paints a component into an image at a pixel scale. */
inline juce::Image paintOf (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, scale);
}

} // namespace tamsvik::test
