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

/** Asks the window manager, as a user's drag would, to size a window. */
inline void resizeThroughWindowManager (juce::Component& window, int width, int height)
{
    const auto id = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    const auto command = "xdotool windowsize " + juce::String (id) + " " + juce::String (width) + " " + juce::String (height);
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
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

    EXPECT_NEAR (face.getWidth() / face.getHeight(), (float) face::Console::aspectRatio, 0.002f);
    EXPECT_NEAR (face.getCentreX(), editor.getCentreX(), tolerance);
    EXPECT_NEAR (face.getCentreY(), editor.getCentreY(), tolerance);

    const auto fillsTheWidth = std::abs (face.getWidth() - editor.getWidth()) <= tolerance;
    const auto fillsTheHeight = std::abs (face.getHeight() - editor.getHeight()) <= tolerance;
    EXPECT_TRUE (fillsTheWidth || fillsTheHeight) << "face " << face.toString() << " in " << editor.toString();
    EXPECT_TRUE (editor.expanded (tolerance).contains (face)) << "face " << face.toString() << " in " << editor.toString();
}
} // namespace tamsvik::test
