#pragma once

// Checks for a face on screen: that it fills its editor at its own proportions
// (touching two opposite edges, centred between the other two), and a window
// manager's resize of a real window by xdotool.
#include "panel/Console.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tamsvik::test
{
inline bool haveDisplayAndWindowManager()
{
    return std::getenv ("DISPLAY") != nullptr && ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

/** Runs the message loop until the check holds or the time is up; true when it held. */
template <typename Check>
bool waitUntil (Check check, int milliseconds = 4000)
{
    for (int waited = 0; waited < milliseconds; waited += 20)
    {
        if (check())
            return true;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    return check();
}

/** Waits until the window manager has framed a window on the desktop: a
    request to size it before then may be lost in the manager's placing it. */
inline bool waitUntilFramed (juce::Component& window)
{
    return waitUntil ([&window]
    {
        auto* peer = window.getPeer();
        return peer != nullptr && window.isShowing() && (bool) peer->getFrameSizeIfPresent();
    }, 20000);
}

/** Asks the window manager, as a user's drag would, to size a window, and waits
    until the window has that size; asks again while it has not (a busy machine
    may be slow to answer). False when the window never took the size, as when
    the manager keeps it at its smallest. */
inline bool resizeThroughWindowManager (juce::Component& window, int width, int height)
{
    const auto id = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    const auto command = "xdotool windowsize " + juce::String (id) + " " + juce::String (width) + " " + juce::String (height);

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        EXPECT_EQ (std::system (command.toRawUTF8()), 0) << command;

        if (waitUntil ([&] { return window.getWidth() == width && window.getHeight() == height; }, 5000))
        {
            // Let the size reach every child before the caller looks.
            waitUntil ([] { return false; }, 200);
            return true;
        }
    }

    return false;
}

/** The face as the user sees it: the canvas's area in the editor. */
inline juce::Rectangle<float> faceArea (face::Console& console)
{
    return console.getCanvas().getLocalBounds().toFloat().transformedBy (console.getCanvas().getTransform());
}

/** The face fills the editor at its proportions: two opposite edges touch, the
    other two are centred, and the width is to the height as on the design canvas. */
inline void expectFaceFillsItsEditor (face::Console& console, const juce::String& step)
{
    SCOPED_TRACE (step);
    const auto face = faceArea (console);
    const auto editor = console.getLocalBounds().toFloat();
    const auto tolerance = 1.5f;

    EXPECT_NEAR (face.getWidth() / face.getHeight(), (float) face::CanvasSize::aspectRatio, 0.002f);
    EXPECT_NEAR (face.getCentreX(), editor.getCentreX(), tolerance);
    EXPECT_NEAR (face.getCentreY(), editor.getCentreY(), tolerance);

    const auto fillsTheWidth = std::abs (face.getWidth() - editor.getWidth()) <= tolerance;
    const auto fillsTheHeight = std::abs (face.getHeight() - editor.getHeight()) <= tolerance;
    EXPECT_TRUE (fillsTheWidth || fillsTheHeight) << "face " << face.toString() << " in " << editor.toString();
    EXPECT_TRUE (editor.expanded (tolerance).contains (face)) << "face " << face.toString() << " in " << editor.toString();
}
} // namespace tamsvik::test
