// The product editor on a real display: its OpenGL context renders on its own
// thread while the message thread opens, resizes and closes the editor.
#include "core/TestProduct.h"
#include "panel/EditorFactory.h"
#include "panel/LanternfellEditor.h"
#include "panel/SceneEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tamsvik::test
{
namespace
{
class EditorGl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";

        useBuildArt();
        processor = makeProcessor (editorProduct());
    }

    void TearDown() override { processor.reset(); }

    /** Opens the editor in a window of its own and waits for its first GL frames. */
    std::unique_ptr<lanternfell::LanternfellEditor> open (double& openMs)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        std::unique_ptr<lanternfell::LanternfellEditor> editor (
            dynamic_cast<lanternfell::LanternfellEditor*> (lanternfell::editorFactory (*processor)));
        openMs = juce::Time::getMillisecondCounterHiRes() - started;

        if (editor != nullptr)
        {
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
        }

        return editor;
    }

    void close (std::unique_ptr<lanternfell::LanternfellEditor>& editor)
    {
        audioProcessorOf (*processor).editorBeingDeleted (editor.get());
        editor.reset();
    }

    std::unique_ptr<AmpProcessor> processor;
};

/** Without a scene the windscreen draws its landscape on the message thread
    and the context paints it; with one it renders the scene on the GL thread. */
class EditorGlCloses : public EditorGl, public ::testing::WithParamInterface<bool> {};
} // namespace

TEST_P (EditorGlCloses, RendersOnItsOwnContextAndClosesWhileRendering)
{
    if (GetParam())
        processor = makeProcessor (editorProductWithScene());

    std::vector<double> openTimes;

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        double openMs = 0.0;
        auto editor = open (openMs);
        ASSERT_NE (editor, nullptr);
        openTimes.push_back (openMs);

        ASSERT_TRUE (runUntil ([&] { return editor->renderedFrames() > 0; }, 30000)) << "the context renders";
        EXPECT_TRUE (editor->getGlContext().isAttached());

        // Keep the GL thread busy, then close in the middle of its frames.
        const auto before = editor->renderedFrames();
        editor->getGlContext().triggerRepaint();
        editor->setSize (1672, 941);
        editor->getGlContext().triggerRepaint();
        runUntil ([&] { return editor->renderedFrames() > before; }, 30000);
        editor->getGlContext().triggerRepaint();
        close (editor);
    }

    std::sort (openTimes.begin(), openTimes.end());
    std::cout << "[ measure ] editor open (construction) median " << openTimes[1] << " ms\n";
}

INSTANTIATE_TEST_SUITE_P (EditorGl, EditorGlCloses, ::testing::Values (false, true),
                          [] (const auto& testCase) { return testCase.param ? "WithTheScene" : "WithoutAScene"; });

TEST_F (EditorGl, FrameTimesUnderTheSoftwareRenderer)
{
    double openMs = 0.0;
    auto editor = open (openMs);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (runUntil ([&] { return editor->renderedFrames() > 0; }, 30000));

    for (const auto size : { juce::Point<int> (1024, 576), juce::Point<int> (1672, 941) })
    {
        editor->setSize (size.x, size.y);
        runUntil ([&] { return false; }, 300);

        std::vector<double> frames, gl;

        for (int i = 0; i < 12; ++i)
        {
            const auto before = editor->renderedFrames();
            const auto started = juce::Time::getMillisecondCounterHiRes();
            editor->repaint();
            editor->getGlContext().triggerRepaint();

            if (! runUntil ([&] { return editor->renderedFrames() > before; }, 20000))
                break;

            frames.push_back (juce::Time::getMillisecondCounterHiRes() - started);
            gl.push_back (editor->lastFrameMs());
        }

        ASSERT_FALSE (frames.empty());
        std::sort (frames.begin(), frames.end());
        std::sort (gl.begin(), gl.end());
        std::cout << "[ measure ] " << size.x << " x " << size.y << ": whole frame median " << frames[frames.size() / 2]
                  << " ms, windscreen render median " << gl[gl.size() / 2] << " ms\n";
    }

    close (editor);
}

TEST_F (EditorGl, TheWindscreenRendersThreeHundredFramesOfTheScene)
{
    processor = makeProcessor (editorProductWithScene());

    double openMs = 0.0;
    auto editor = open (openMs);
    ASSERT_NE (editor, nullptr);
    auto& screen = editor->getWindscreen();
    // Half the design size keeps the software GL's frames short on a busy machine.
    editor->setSize (836, 471);
    editor->chooseView (0);
    ASSERT_TRUE (runUntil ([&] { return editor->renderedFrames() > 0; }, 30000));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto first = editor->renderedFrames();

    // The windscreen paces the editor's context itself; on a slow GL it steps its scale down.
    ASSERT_TRUE (runUntil ([&] { return editor->renderedFrames() - first >= 300 || screen.hasGlFailed(); }, 400000))
        << editor->renderedFrames() - first << " frames";
    EXPECT_FALSE (screen.hasGlFailed()) << screen.frameStats().status;
    EXPECT_EQ (screen.getView(), 0);
    EXPECT_GT (screen.frameStats().frameWidth, 0) << "the scene drew into its own frame";

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    std::cout << "[ measure ] 300 editor frames with the scene in " << seconds << " s; render scale "
              << screen.getRenderScale() << ", " << screen.frameStats().status << "\n";
    close (editor);
}
} // namespace tamsvik::test
