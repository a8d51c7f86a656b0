// The product editor's poster frames on a real display: the poster plan asks
// the windscreen on the editor's own OpenGL context for the first frame of a
// fresh scene in the pose's gear.
#include "../SceneEditor.h"

#include "panel/LanternfellEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tamsvik::test
{
namespace
{
/** What one frame request got back, shared with the callback, which may
    outlive the editor. */
struct FrameAnswer
{
    int calls = 0;
    juce::Image image;
};

/** The mean difference of two images' red, green and blue, 0 .. 255. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    int count = 0;

    for (int y = 0; y < a.getHeight(); y += 4)
        for (int x = 0; x < a.getWidth(); x += 4)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            sum += std::abs (ca.getRed() - cb.getRed()) + std::abs (ca.getGreen() - cb.getGreen())
                 + std::abs (ca.getBlue() - cb.getBlue());
            ++count;
        }

    return count > 0 ? sum / (3.0 * count) : 0.0;
}

class PosterFramesGl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";

        useBuildArt();
        processor = makeProcessor (editorProductWithScene());
        editor.reset (dynamic_cast<lanternfell::LanternfellEditor*> (lanternfell::editorFactory (*processor)));
        ASSERT_NE (editor, nullptr);
        editor->setSize (836, 471);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);

        if (! runUntil ([this] { return editor->renderedFrames() > 0; }, 30000) || editor->getWindscreen().hasGlFailed())
            GTEST_SKIP() << "no OpenGL";

        // The product's extras fill the poster plan; the series itself is not started.
        juce::DynamicObject description, world;
        editor->webExtras (folder.get(), description, world);
    }

    void TearDown() override { close(); }

    void close()
    {
        if (editor != nullptr)
            audioProcessorOf (*processor).editorBeingDeleted (editor.get());

        editor.reset();
        processor.reset();
    }

    std::shared_ptr<FrameAnswer> ask (int place)
    {
        auto answer = std::make_shared<FrameAnswer>();
        editor->webExport().posterPlan.firstFrame (place, [answer] (juce::Image image)
        {
            ++answer->calls;
            answer->image = image;
        });
        return answer;
    }

    TemporaryFolder folder;
    std::unique_ptr<AmpProcessor> processor;
    std::unique_ptr<lanternfell::LanternfellEditor> editor;
};
} // namespace

TEST_F (PosterFramesGl, EachPlaceGetsTheSceneAtItsGearAtThePostersScale)
{
    auto& plan = editor->webExport().posterPlan;
    ASSERT_TRUE ((bool) plan.firstFrame);
    std::vector<juce::Image> frames;

    for (const auto place : { 0, 2 })
    {
        SCOPED_TRACE (place);
        plan.pose (place);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto answer = ask (place);
        EXPECT_EQ (answer->calls, 0); // it comes back later, on the message thread

        ASSERT_TRUE (runUntil ([&] { return answer->calls > 0; }, 60000));
        EXPECT_EQ (answer->calls, 1);
        ASSERT_TRUE (answer->image.isValid()) << "the scene drew no first frame";
        EXPECT_EQ (answer->image.getWidth(), juce::roundToInt (plan.window.getWidth() * 2.0f));
        EXPECT_EQ (answer->image.getHeight(), juce::roundToInt (plan.window.getHeight() * 2.0f));
        frames.push_back (answer->image);
        std::cout << "[ measure ] first frame of place " << place << " at " << answer->image.getWidth() << " x "
                  << answer->image.getHeight() << " in " << juce::Time::getMillisecondCounterHiRes() - started << " ms\n";
    }

    // A flat picture would be no scene; the lowest and the highest gear do not look alike.
    const juce::Image black (juce::Image::RGB, frames[0].getWidth(), frames[0].getHeight(), true);
    EXPECT_GT (meanDifference (frames[0], black), 10.0);
    EXPECT_GT (meanDifference (frames[0], frames[1]), 1.0);
}

TEST_F (PosterFramesGl, AFrameAskedForAsTheEditorClosesDoesNoHarm)
{
    const auto answer = ask (1);
    close();

    // The closing context either renders the queued frame or drops it; the
    // scene it renders is the request's own, so either way the answer comes
    // at most once and touches nothing of the closed editor.
    runUntil ([&] { return answer->calls > 0; }, 3000);
    EXPECT_LE (answer->calls, 1);
}
} // namespace tamsvik::test
