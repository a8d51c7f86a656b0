// The program's window on a display with a window manager: the manager sizes
// it larger, smaller and wider, full screen comes and goes, and the face fills
// the window at its proportions after each step; its size comes back at the
// next start; made before the manager frames it, it keeps its smallest size
// (skips without a display).
#include "FakeAudioDevice.h"

#include "core/TestProduct.h"
#include "panel/EditorFactory.h"
#include "panel/FaceFill.h"
#include "standalone/StandaloneWindow.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace tamsvik
{
namespace
{
/** The build's factory folder, above the test program in the build tree. */
juce::File builtFactoryRoot()
{
    for (auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
         ! folder.isRoot(); folder = folder.getParentDirectory())
        if (folder.getChildFile ("factory-root").isDirectory())
            return folder.getChildFile ("factory-root");

    return {};
}

const Product& productWithItsFace()
{
    static const Product product = []
    {
        auto copy = test::sorrelwickProduct();
        copy.makeEditor = lanternfell::editorFactory;
        copy.factoryRoot = builtFactoryRoot();
        return copy;
    }();
    return product;
}

class StandaloneWindowOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! test::haveDisplayAndWindowManager())
            GTEST_SKIP() << "no display";

        ASSERT_TRUE (builtFactoryRoot().isDirectory()) << "the build lays out the factory folder";
        settings = std::make_unique<juce::PropertiesFile> (folder / "standalone.settings", juce::PropertiesFile::Options());
    }

    void TearDown() override { window.reset(); }

    void open()
    {
        make();
        window->setVisible (true);
        ASSERT_TRUE (test::waitUntilFramed (*window));
    }

    void make()
    {
        StandaloneHolder::DeviceTypes types;
        types.push_back (std::make_unique<test::FakeAudioDeviceType> (std::vector<std::pair<juce::String, int>> { { "Card A", 2 } }));
        auto holder = std::make_unique<StandaloneHolder> (
            settings.get(),
            [] { return std::unique_ptr<juce::AudioProcessor> (test::makeProcessor (productWithItsFace(), juce::AudioProcessor::wrapperType_Standalone)); },
            "Card A", std::move (types));
        window = std::make_unique<StandaloneWindow> ("Velmora Sorrelwick Amp", juce::Colours::black, std::move (holder));
    }

    face::Console& console()
    {
        auto* face = dynamic_cast<face::Console*> (window->getEditor());
        EXPECT_NE (face, nullptr);
        return *face;
    }

    /** The editor takes all of the window below the bar (all of it in full screen), and the face fills the editor. */
    void expectTheFaceFillsTheWindow (const juce::String& step, int barHeight)
    {
        SCOPED_TRACE (step);
        auto* editor = window->getEditor();
        ASSERT_NE (editor, nullptr);
        const auto editorInWindow = window->getLocalArea (editor, editor->getLocalBounds());
        EXPECT_EQ (editorInWindow, window->getLocalBounds().withTrimmedTop (barHeight));
        test::expectFaceFillsItsEditor (console(), step);
    }

    /** False when the window manager kept another size (below the smallest one). */
    bool resizeTo (int width, int height) { return test::resizeThroughWindowManager (*window, width, height); }

    test::TemporaryFolder folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<StandaloneWindow> window;
};

TEST_F (StandaloneWindowOnScreen, TheFaceFillsTheWindowAtEverySizeAndInFullScreen)
{
    open();
    ASSERT_NE (window->getEditor(), nullptr);
    const auto bar = StandaloneWindow::barHeight;
    expectTheFaceFillsTheWindow ("as it opens", bar);

    struct Size
    {
        const char* name;
        int width, height;
    };

    for (const auto& size : { Size { "larger", 1300, 820 }, Size { "smaller", 1000, 600 }, Size { "wider", 1500, 640 },
                              Size { "taller", 980, 900 } })
    {
        EXPECT_TRUE (resizeTo (size.width, size.height)) << size.name;
        expectTheFaceFillsTheWindow (size.name, bar);
    }

    // Below the editor's smallest size the window manager keeps it at that size.
    EXPECT_FALSE (resizeTo (800, 300));
    EXPECT_GE (window->getWidth(), face::CanvasSize::minimumWidth);
    EXPECT_GE (window->getHeight(), face::CanvasSize::minimumHeight + bar);
    expectTheFaceFillsTheWindow ("below the smallest size", bar);

    ASSERT_TRUE (resizeTo (1300, 820));
    console().setFullScreen (true);
    const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds())->totalArea;
    ASSERT_TRUE (test::waitUntil ([&] { return window->getScreenBounds() == screen; }, 20000)) << window->getScreenBounds().toString();
    test::waitUntil ([] { return false; }, 200);
    expectTheFaceFillsTheWindow ("full screen", 0);

    console().setFullScreen (false);
    ASSERT_TRUE (test::waitUntil ([&] { return window->getScreenBounds() != screen; }, 20000));
    test::waitUntil ([] { return false; }, 200);
    EXPECT_FALSE (window->isKioskMode());
    expectTheFaceFillsTheWindow ("after full screen", bar);
}

TEST_F (StandaloneWindowOnScreen, TheNextStartOpensAtTheLastSizeOutsideFullScreen)
{
    open();
    ASSERT_TRUE (resizeTo (1300, 820));
    const auto place = window->getPosition();

    // Quitting in full screen keeps the window's own size, not the screen's.
    console().setFullScreen (true);
    ASSERT_TRUE (test::waitUntil ([this] { return window->getWidth() != 1300; }, 20000));
    window.reset();

    EXPECT_EQ (settings->getIntValue ("windowWidth"), 1300);
    EXPECT_EQ (settings->getIntValue ("windowHeight"), 820);
    EXPECT_EQ (settings->getIntValue ("windowX"), place.x);
    EXPECT_EQ (settings->getIntValue ("windowY"), place.y);

    open();
    EXPECT_EQ (window->getWidth(), 1300);
    EXPECT_EQ (window->getHeight(), 820);
    expectTheFaceFillsTheWindow ("at the next start", StandaloneWindow::barHeight);

    // A size below the smallest one, as an old or edited file may hold, opens at the smallest.
    window.reset();
    settings->setValue ("windowWidth", 200);
    settings->setValue ("windowHeight", 100);
    open();
    EXPECT_EQ (window->getWidth(), face::CanvasSize::minimumWidth);
    EXPECT_EQ (window->getHeight(), face::CanvasSize::minimumHeight + StandaloneWindow::barHeight);
}

/** Holds the display's window manager still (the Xvfb wrapper names its
    process) until released, so that it frames no window meanwhile. */
class HeldWindowManager
{
public:
    HeldWindowManager()
    {
        if (const auto* text = std::getenv ("XVFB_WINDOW_MANAGER_PID"))
            process = std::atoi (text);

        if (process > 0 && ::kill (process, SIGSTOP) != 0)
            process = 0;
    }

    ~HeldWindowManager() { release(); }

    bool holds() const noexcept { return process > 0; }

    void release()
    {
        if (process > 0)
            ::kill (process, SIGCONT);
        process = 0;
    }

private:
    pid_t process = 0;
};

// Whether the manager has told the window its frame before the window is made
// is a race; the window is made here while the manager cannot answer.
TEST_F (StandaloneWindowOnScreen, KeepsItsSmallestSizeWhenMadeBeforeTheManagerFramesIt)
{
    settings->setValue ("windowWidth", 200);
    settings->setValue ("windowHeight", 100);
    const auto smallestWidth = face::CanvasSize::minimumWidth, smallestHeight = face::CanvasSize::minimumHeight + StandaloneWindow::barHeight;

    HeldWindowManager manager;
    ASSERT_TRUE (manager.holds()) << "the wrapper names its window manager in XVFB_WINDOW_MANAGER_PID";
    make();
    EXPECT_EQ (window->getWidth(), smallestWidth);
    EXPECT_EQ (window->getHeight(), smallestHeight);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), smallestWidth);
    EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), smallestHeight);
    manager.release();

    window->setVisible (true);
    ASSERT_TRUE (test::waitUntilFramed (*window));
    EXPECT_EQ (window->getWidth(), smallestWidth);
    EXPECT_EQ (window->getHeight(), smallestHeight);
}
} // namespace
} // namespace tamsvik
