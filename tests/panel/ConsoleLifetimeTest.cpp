// A Console may go while its sheet is open, a bubble waits to be hidden, its
// timers run and posted steps are pending: nothing it left behind touches it.
#include "TestFace.h"

#include "core/ParameterIds.h"
#include "face/WidgetEvents.h"
#include "panel/sections/LevelsSection.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace tamsvik;

TEST (ConsoleLifetime, GoingWithEverythingPendingLeavesNothingBehind)
{
    ::setenv ("TAMSVIK_WEB_EXPORT", "web-export-never-written", 1);
    test::ConsoleRig rig;
    ::unsetenv ("TAMSVIK_WEB_EXPORT");
    auto& console = *rig.console;

    console.showSheet (std::make_unique<juce::Component>());
    test::sheetOf (console)->onDismiss();
    console.sayForAMoment ({ 100.0f, 100.0f }, "BYE");
    test::pressKey (console, juce::KeyPress ('g', {}, 'g'));
    rig.processor->getSnapshots().switchTo (1);
    EXPECT_TRUE (console.isTimerRunning());

    juce::PopupMenu menu;
    console.addChoice (menu, "Later", false, [] (tamsvik::face::Console& c) { c.findSection<face::LevelsSection>()->learnGate(); });
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    const auto action = items.getItem().action;

    rig.console.reset();

    // The processor no longer calls into the face.
    EXPECT_FALSE ((bool) rig.processor->registerChangeSlot());
    rig.processor->getSnapshots().switchTo (0);
    action();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1800);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("web-export-never-written").exists());
}

TEST (ConsoleLifetime, AChoiceReachesTheConsoleWhileItExists)
{
    test::ConsoleRig rig;
    juce::PopupMenu menu;
    int heard = 0;
    rig.console->addChoice (menu, "Now", true, [&heard] (tamsvik::face::Console&) { ++heard; }, false);
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_TRUE (items.getItem().isTicked);
    EXPECT_FALSE (items.getItem().isEnabled);
    items.getItem().action();
    EXPECT_EQ (heard, 1);
}

} // namespace
