// The Console in a window on a display with a window manager: its title and
// kiosk mode in the stand-alone program, its letterbox in a host that sizes
// the editor as it likes (skips without a display).
#include "CabinetFixture.h"
#include "FaceFill.h"
#include "TestFace.h"

#include "MenuFixture.h"
#include "PanelTestArt.h"
#include "core/identity/ProductIdentity.h"
#include "panel/LanternfellEditor.h"
#include "panel/sections/EffectsSection.h"
#include "face/WidgetEvents.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;
using face::Console;

bool haveDisplay()
{
    return std::getenv ("DISPLAY") != nullptr && ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("untitled", juce::Colours::black, juce::DocumentWindow::closeButton) {}
    void closeButtonPressed() override {}
};

TEST (ConsoleWindow, KioskModeInTheStandaloneProgramAndBack)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    std::vector<juce::Point<int>> saved;
    face::standaloneHooks().saveWindowPosition = [&saved] (juce::Point<int> p) { saved.push_back (p); };

    test::ConsoleRig rig (juce::AudioProcessor::wrapperType_Standalone);
    auto& console = *rig.console;
    Window window;
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (26);
    window.setContentNonOwned (&console, true);
    window.setTopLeftPosition (40, 30);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    const auto* row = findProductRow (rig.processor->getProduct().name);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (window.getName(), row->title());

    const auto before = window.getPosition();
    EXPECT_TRUE (test::pressKey (console, juce::KeyPress ('f', juce::ModifierKeys::ctrlModifier, 0)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (window.isKioskMode());
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), &window);
    EXPECT_EQ (window.getTitleBarHeight(), 0);
    EXPECT_EQ (console.getConstrainer()->getFixedAspectRatio(), 0.0);
    EXPECT_EQ (console.getConstrainer()->getMaximumWidth(), 1073741823);
    EXPECT_TRUE (saved.empty()) << "entering full screen writes nothing";

    EXPECT_TRUE (test::pressKey (console, juce::KeyPress (juce::KeyPress::escapeKey)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_FALSE (window.isKioskMode());
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
    EXPECT_EQ (window.getTitleBarHeight(), 26);
    EXPECT_DOUBLE_EQ (console.getConstrainer()->getFixedAspectRatio(), 1672.0 / 941.0);
    EXPECT_EQ (console.getConstrainer()->getMaximumWidth(), 2048);
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0], before);

    // Escape outside full screen is not the face's.
    EXPECT_FALSE (test::pressKey (console, juce::KeyPress (juce::KeyPress::escapeKey)));

    window.clearContentComponent();
    face::standaloneHooks() = {};
}

TEST (ConsoleWindow, APlugInKeepsItsHostsWindow)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    test::ConsoleRig rig (juce::AudioProcessor::wrapperType_VST3);
    Window window;
    window.setContentNonOwned (rig.console.get(), true);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    EXPECT_EQ (window.getName(), "untitled");
    rig.console->setFullScreen (true);
    EXPECT_FALSE (window.isKioskMode());
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
    window.clearContentComponent();
}

TEST (ConsoleWindow, AHostThatSizesTheEditorGetsTheWholeFaceLetterboxed)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    // A host's window that gives the editor whatever size the window manager gives it.
    test::ConsoleRig rig (juce::AudioProcessor::wrapperType_VST3);
    Window window;
    window.setUsingNativeTitleBar (true);
    window.setResizable (true, false);
    window.setResizeLimits (200, 100, 8000, 8000);
    window.setContentNonOwned (rig.console.get(), true);
    window.setVisible (true);
    ASSERT_TRUE (test::waitUntilFramed (window));

    struct Size
    {
        const char* name;
        int width, height;
    };

    for (const auto& size : { Size { "larger", 1200, 700 }, Size { "smaller", 700, 500 }, Size { "wider", 1260, 400 },
                              Size { "taller", 600, 700 } })
    {
        ASSERT_TRUE (test::resizeThroughWindowManager (window, size.width, size.height)) << size.name;
        ASSERT_TRUE (test::waitUntil ([&] { return rig.console->getWidth() == size.width && rig.console->getHeight() == size.height; }))
            << size.name << ": " << rig.console->getBounds().toString();
        test::expectFaceFillsItsEditor (*rig.console, size.name);
    }

    window.clearContentComponent();
}

/** Clicks a point of the screen as the user's mouse would. */
void clickAt (juce::Point<int> screenPoint, int button)
{
    const auto command = "xdotool mousemove " + juce::String (screenPoint.x) + " " + juce::String (screenPoint.y)
                         + " click " + juce::String (button);
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
}

TEST (ConsoleWindow, EveryMenuOfTheEditorOpensInTheFacesLookAtItsControlOrThePointer)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    test::useBuildArt();
    auto processor = test::makeProcessor (test::editorProduct(), juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<lanternfell::LanternfellEditor> editor (
        dynamic_cast<lanternfell::LanternfellEditor*> (lanternfell::editorFactory (*processor)));
    ASSERT_NE (editor, nullptr);

    // The face's own presenter draws in the face's menu look; this one keeps what it is asked to show.
    test::RecordingPresenter presenter;
    test::FakeChoosers choosers;
    test::FakeTrash trash;
    test::RecordingDialogs dialogs;
    editor->useServices (presenter, choosers, trash, dialogs);

    Window window;
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (40, 30);
    window.setVisible (true);
    ASSERT_TRUE (test::waitUntil ([&] { return editor->isShowing(); }));
    test::waitUntil ([] { return false; }, 500);

    const auto shownAfter = [&presenter] (size_t before) { return test::waitUntil ([&] { return presenter.shown.size() > before; }); };

    // TURBO, right-clicked: at the key, its header once.
    auto& turbo = editor->getTurboKey();
    auto before = presenter.shown.size();
    clickAt (turbo.getScreenBounds().getCentre(), 3);
    ASSERT_TRUE (shownAfter (before)) << "TURBO";
    EXPECT_EQ (presenter.last().options.getTargetComponent(), &turbo);
    EXPECT_EQ (test::describe (presenter.last().menu).joinIntoString ("|").indexOf ("[TURBO OUTPUT]"), 0);
    EXPECT_EQ (test::describe (presenter.last().menu).joinIntoString ("|").indexOf (1, "[TURBO OUTPUT]"), -1) << "one header";

    // The windscreen, right-clicked far from its left edge: at the pointer.
    const auto glass = editor->getWindscreen().getScreenBounds();
    const auto pointer = juce::Point<int> (glass.getX() + glass.getWidth() * 4 / 5, glass.getCentreY());
    before = presenter.shown.size();
    clickAt (pointer, 3);
    ASSERT_TRUE (shownAfter (before)) << "windscreen";
    EXPECT_EQ (presenter.last().options.getTargetComponent(), nullptr);
    EXPECT_LE (presenter.last().options.getTargetScreenArea().getPosition().getDistanceFrom (pointer), 2);

    // SCREEN, clicked on the monitor: at the monitor.
    before = presenter.shown.size();
    clickAt (editor->getMonitor().getScreenBounds().getCentre(), 1);
    ASSERT_TRUE (shownAfter (before)) << "SCREEN";
    EXPECT_EQ (test::describe (presenter.last().menu)[0], "[SCREEN]");
    EXPECT_EQ (presenter.last().options.getTargetComponent(), &editor->getMonitor());

    // The delay division: at its legend, never at the whole face.
    before = presenter.shown.size();
    editor->showDelayMenu();
    ASSERT_TRUE (shownAfter (before)) << "delay division";
    const auto* target = presenter.last().options.getTargetComponent();
    EXPECT_NE (target, editor.get());

    if (editor->findSection<face::EffectsSection>()->getDivisionLegend().isShowing())
        EXPECT_EQ (target, &editor->findSection<face::EffectsSection>()->getDivisionLegend());
    else
        EXPECT_EQ (target, nullptr);

    window.clearContentComponent();
    processor->editorBeingDeleted (editor.get());
    editor.reset();
}

} // namespace
