#include "drive/GpuLog.h"
#include "drive/Windscreen.h"
#include "drive/FakeDrive.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using tamsvik::lanternfell::AdaptiveScale;
using tamsvik::lanternfell::Drive;
using tamsvik::lanternfell::Windscreen;
using tamsvik::test::FakeDrive;
namespace gpulog = tamsvik::lanternfell::gpulog;

namespace
{
/** A windscreen on a fake drive and a clock the test moves. */
struct Rig
{
    Rig()
    {
        screen.setSize (400, 100);
    }

    void advance (double seconds) { now += seconds; }

    /** One second of GPU frames at the given time each, then the tick that measures them. */
    void gpuSecond (float ms, int frames = 8)
    {
        record->gpuMs = ms;
        for (int i = 0; i < frames; ++i)
        {
            advance (1.0 / frames);
            screen.renderFrame (0, 0, 400, 100, 0);
        }
        screen.tick();
    }

    std::shared_ptr<FakeDrive::Record> record = std::make_shared<FakeDrive::Record>();
    double now = 100.0;
    juce::OpenGLContext host; // never attached: a host that draws nothing
    Windscreen screen { std::make_unique<FakeDrive> (record), [this] { return now; } };
};

void runMessages (int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace

TEST (Windscreen, AFrameAfterALongPauseStepsAtMostAFiftieth)
{
    Rig rig;
    rig.screen.renderFrame (0, 0, 400, 100, 0);
    rig.advance (0.01);
    rig.screen.renderFrame (0, 0, 400, 100, 0);
    rig.advance (30.0);
    rig.screen.renderFrame (0, 0, 400, 100, 0);

    ASSERT_EQ (rig.record->advances.size(), 3u);
    EXPECT_LE (rig.record->advances[0], 0.05);
    EXPECT_NEAR (rig.record->advances[1], 0.01, 1.0e-9);
    EXPECT_DOUBLE_EQ (rig.record->advances[2], 0.05);

    // A clock that goes back steps nothing.
    rig.advance (-5.0);
    rig.screen.renderFrame (0, 0, 400, 100, 0);
    EXPECT_EQ (rig.record->advances.back(), 0.0);
}

TEST (Windscreen, FramesPassTheControlStateToTheDrive)
{
    Rig rig;
    rig.screen.setGear (9);
    rig.screen.setWipers (7);
    rig.screen.setSearchlights (2);
    rig.screen.setSteering (std::numeric_limits<float>::quiet_NaN());
    rig.screen.setListeningProvider ([] { return true; });
    rig.screen.setHearingProvider ([] { return tamsvik::worlds::Ear::Heard { std::numeric_limits<float>::infinity(), 0.0f }; });
    rig.screen.renderFrame (0, 0, 400, 100, 0);

    EXPECT_EQ (rig.record->gear, 4);   // clamped to the drive's gears
    EXPECT_EQ (rig.record->wipers, 3); // clamped to 0..3
    EXPECT_FALSE (rig.record->left);
    EXPECT_TRUE (rig.record->right);
    EXPECT_EQ (rig.record->steer, 0.0f);
    EXPECT_TRUE (rig.record->listening);
    EXPECT_EQ (rig.record->heardA, 0.0f);
    EXPECT_EQ (rig.screen.getFrameCounter(), 1);
}

TEST (Windscreen, AZeroSizeFrameRendersNothing)
{
    Rig rig;
    rig.screen.renderFrame (0, 0, 0, 100, 0);
    rig.screen.renderFrame (0, 0, 400, 0, 0);
    EXPECT_EQ (rig.record->renders, 0);
    EXPECT_TRUE (rig.record->advances.empty());

    // Nor does the software landscape on a windscreen without an area.
    rig.screen.setSize (0, 0);
    rig.screen.setView (Windscreen::softwareView);
    rig.screen.applyView();
    EXPECT_FALSE (rig.screen.getLandscapeImage().isValid());
}

TEST (Windscreen, SoftwareFramesArePacedToTheCap)
{
    // On a host's context every landscape frame is a frame of the whole editor: there it draws at most 30.
    struct Case { int cap; bool hosted; int frames; };
    for (auto c : { Case { 60, false, 60 }, Case { 30, false, 30 }, Case { 60, true, 30 }, Case { 30, true, 30 } })
    {
        const auto cap = c.cap;
        Rig rig;
        if (c.hosted)
            rig.screen.hostOn (rig.host);
        rig.screen.setAdaptive (false);
        rig.screen.setFrameRateCap (cap);
        rig.screen.setView (Windscreen::softwareView);
        rig.screen.resetFrameStats();
        rig.screen.applyView();

        // Vertical blanks at 240 Hz for just under a second.
        for (int i = 0; i < 239; ++i)
        {
            rig.advance (1.0 / 240.0);
            rig.screen.tick();
        }
        // The first frame came from applying the view.
        const auto frames = rig.screen.frameStats().cpuFrames - 1;
        EXPECT_NEAR (frames, c.frames, 1) << cap << (c.hosted ? " on a host" : "");
        EXPECT_TRUE (rig.screen.getLandscapeImage().isValid());
        // Rows: the height at scale 1.0, even and at least 50; the columns follow.
        EXPECT_EQ (rig.screen.frameStats().frameHeight, 100);
        EXPECT_EQ (rig.screen.frameStats().frameWidth, 534);
    }
}

TEST (Windscreen, TheScaleStepsDownAfterFiveSlowSecondsAndBackAfterThirtyCalmOnes)
{
    Rig rig;
    rig.screen.hostOn (rig.host);
    rig.screen.setView (Windscreen::gpuView);
    rig.screen.resetFrameStats();
    rig.screen.applyView();

    struct Phase { float ms; int seconds; float scaleAfter; const char* status; };
    const Phase phases[] = {
        { 9.0f, 4, 1.0f, "" },                           // four slow seconds: not yet
        { 9.0f, 1, 0.75f, "scale 0.75: 9.0 ms a frame for 5 s" },
        { 9.0f, 4, 0.75f, "scale 0.75: 9.0 ms a frame for 5 s" }, // the count started again
        { 9.0f, 1, 0.5f, "scale 0.5: 9.0 ms a frame for 5 s" },
        { 9.0f, 10, 0.5f, "scale 0.5: 9.0 ms a frame for 5 s" },  // nothing below 0.5 without feet
        { 0.5f, 29, 0.5f, "scale 0.5: 9.0 ms a frame for 5 s" },
        { 0.5f, 1, 0.75f, "scale 0.75: calm again" },
        { 0.5f, 29, 0.75f, "scale 0.75: calm again" },
        { 0.5f, 1, 1.0f, "scale 1.00: calm again" },
        { 0.5f, 40, 1.0f, "scale 1.00: calm again" },     // at the cap it stays
    };

    for (const auto& phase : phases)
    {
        for (int s = 0; s < phase.seconds; ++s)
            rig.gpuSecond (phase.ms);
        EXPECT_FLOAT_EQ (rig.screen.getRenderScale(), phase.scaleAfter) << phase.ms << " x " << phase.seconds;
        EXPECT_EQ (rig.screen.frameStats().status, juce::String (phase.status));
    }
}

TEST (Windscreen, ACalmSecondBetweenSlowOnesStartsTheCountAgain)
{
    Rig rig;
    rig.screen.hostOn (rig.host);
    rig.screen.applyView();

    for (int s = 0; s < 4; ++s)
        rig.gpuSecond (9.0f);
    rig.gpuSecond (3.9f);
    EXPECT_EQ (rig.screen.getController().slowCount, 0);
    for (int s = 0; s < 4; ++s)
        rig.gpuSecond (9.0f);
    EXPECT_FLOAT_EQ (rig.screen.getRenderScale(), 1.0f);
    rig.gpuSecond (9.0f);
    EXPECT_FLOAT_EQ (rig.screen.getRenderScale(), 0.75f);
    EXPECT_EQ (rig.screen.getController().slowCount, 0);
    EXPECT_EQ (rig.screen.getController().calmCount, 0);
}

TEST (Windscreen, ARingWithoutNewEntriesChangesNothing)
{
    Rig rig;
    rig.screen.hostOn (rig.host);
    rig.screen.applyView();

    for (int s = 0; s < 3; ++s)
        rig.gpuSecond (9.0f);
    // Frames are drawn but none is timed: the measure is -1.
    for (int s = 0; s < 20; ++s)
        rig.gpuSecond (-1.0f);

    EXPECT_EQ (rig.screen.getController().slowCount, 3);
    EXPECT_FLOAT_EQ (rig.screen.getRenderScale(), 1.0f);
    EXPECT_EQ (rig.screen.frameStats().status, juce::String());
    EXPECT_NEAR (rig.screen.frameStats().framesPerSecond, 8.0, 1.0e-6);
}

TEST (Windscreen, TheControllerTakesTheMedianOfTheSecond)
{
    AdaptiveScale controller;
    controller.reset (1.0f);
    EXPECT_EQ (controller.step (std::numeric_limits<double>::quiet_NaN(), true), AdaptiveScale::unchanged);

    Rig rig;
    rig.screen.hostOn (rig.host);
    rig.screen.applyView();
    // Nine fast frames and one very slow one: the median is fast.
    for (int s = 0; s < 6; ++s)
    {
        for (int i = 0; i < 9; ++i)
        {
            rig.record->gpuMs = 1.0f;
            rig.advance (0.125);
            rig.screen.renderFrame (0, 0, 400, 100, 0);
        }
        rig.record->gpuMs = 80.0f;
        rig.advance (0.1);
        rig.screen.renderFrame (0, 0, 400, 100, 0);
        rig.screen.tick();
    }
    EXPECT_FLOAT_EQ (rig.screen.getRenderScale(), 1.0f);
    EXPECT_EQ (rig.screen.getController().slowCount, 0);
}

TEST (Windscreen, AFailedGpuViewFallsBackToTheLandscape)
{
    static std::vector<std::string> lines;
    lines.clear();
    const auto previous = tamsvik::lanternfell::gpuLogSink().exchange ([] (const char* label, const char* gl, const char* message)
                                                                       { lines.push_back (std::string (label) + "|" + gl + "|" + message); });

    Rig rig;
    rig.screen.setLabel ("Sorrelwick Amp  VST3");
    // With no GL context current, the windscreen reports a GL without shaders.
    rig.screen.newOpenGLContextCreated();
    EXPECT_TRUE (rig.screen.hasGlFailed());
    EXPECT_EQ (rig.record->builds, 0);
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0], "Sorrelwick Amp  VST3||Fake: this GL runs no shaders");

    // Frames stop; choosing the GPU view shows the landscape.
    rig.screen.renderFrame (0, 0, 400, 100, 0);
    EXPECT_EQ (rig.record->renders, 0);
    rig.screen.setView (Windscreen::gpuView);
    rig.screen.applyView();
    EXPECT_EQ (rig.screen.getView(), Windscreen::softwareView);
    EXPECT_EQ (rig.screen.getChosenView(), Windscreen::gpuView);
    EXPECT_FALSE (rig.screen.isGlActive());
    EXPECT_TRUE (rig.screen.getLandscapeImage().isValid());

    // A still without a still picture is a copy of a landscape frame.
    rig.screen.setView (Windscreen::stillView);
    rig.screen.applyView();
    ASSERT_TRUE (rig.screen.getStillImage().isValid());
    EXPECT_EQ (rig.screen.getStillImage().getWidth(), rig.screen.getLandscapeImage().getWidth());
    EXPECT_EQ (rig.screen.speedKmh(), 2.0 * 1 * 3.6);

    tamsvik::lanternfell::gpuLogSink().exchange (previous);
}

TEST (Windscreen, AFailureFoundByTheTickSwitchesTheShownView)
{
    Rig rig;
    rig.screen.hostOn (rig.host);
    rig.screen.setView (Windscreen::gpuView);
    rig.screen.applyView();
    EXPECT_TRUE (rig.screen.isGlActive());

    rig.screen.newOpenGLContextCreated(); // fails: no context is current
    rig.advance (1.5);
    rig.screen.tick();
    EXPECT_EQ (rig.screen.getView(), Windscreen::softwareView);
    EXPECT_EQ (rig.screen.frameStats().status, juce::String ("the GPU's shaders did not build"));
    EXPECT_FALSE (rig.screen.isGlActive());
}

TEST (Windscreen, FirstFrameWithoutGlOrSizeCallsBackWithANullImage)
{
    struct Case { int width, height; bool failGl; };
    for (auto c : { Case { 0, 100, false }, Case { 100, 0, false }, Case { 100, 100, true }, Case { 100, 100, false } })
    {
        Rig rig;
        if (c.failGl)
            rig.screen.newOpenGLContextCreated();

        auto calls = 0;
        juce::Image received (juce::Image::ARGB, 1, 1, true);
        auto other = std::make_shared<FakeDrive::Record>();
        // The last case has GL but no attached context: also a null image.
        rig.screen.firstFrame (std::make_unique<FakeDrive> (other), c.width, c.height, [&] (juce::Image image)
        {
            ++calls;
            received = image;
        });
        EXPECT_EQ (calls, 0); // always asynchronous
        runMessages();
        EXPECT_EQ (calls, 1);
        EXPECT_TRUE (received.isNull());
        EXPECT_EQ (other->builds, 0);
    }

    Rig rig;
    auto calls = 0;
    rig.screen.firstFrame (nullptr, 10, 10, [&] (juce::Image image) { calls += image.isNull() ? 1 : 100; });
    runMessages();
    EXPECT_EQ (calls, 1);
}

TEST (Windscreen, TheStillIsPosedReadAndHandedBack)
{
    Rig rig;
    rig.screen.hostOn (rig.host);
    rig.screen.setGear (3);
    rig.screen.setView (Windscreen::stillView);
    rig.screen.applyView();
    EXPECT_TRUE (rig.screen.isGlActive());

    rig.screen.renderFrame (0, 0, 400, 100, 0);
    EXPECT_EQ (rig.record->poses, std::vector<int> { 3 });
    EXPECT_TRUE (rig.record->advances.empty());

    rig.screen.tick();
    const auto& still = rig.screen.getStillImage();
    ASSERT_TRUE (still.isValid());
    EXPECT_EQ (still.getWidth(), 2);
    // Rows come from the bottom up; the red pixel is first in the buffer.
    EXPECT_EQ (still.getPixelAt (0, 0), juce::Colour (255, 0, 0));
    EXPECT_EQ (still.getPixelAt (1, 0), juce::Colour (0, 0, 255));
    EXPECT_FALSE (rig.screen.isGlActive());

    // The next frame advances again.
    rig.screen.renderFrame (0, 0, 400, 100, 0);
    EXPECT_EQ (rig.record->advances.size(), 1u);

    // A still provider's picture wins over a posed frame.
    Rig other;
    other.screen.setView (Windscreen::stillView);
    other.screen.setStillProvider ([] { return juce::Image (juce::Image::RGB, 7, 3, true); });
    EXPECT_EQ (other.screen.getStillImage().getWidth(), 7);
    EXPECT_FALSE (other.screen.isGlActive());
    other.screen.setView (Windscreen::softwareView);
    other.screen.applyView();
    EXPECT_TRUE (other.screen.getStillImage().isNull());
}

TEST (Windscreen, SpeedFollowsTheShownView)
{
    Rig rig;
    rig.screen.setGear (2);
    rig.screen.setTurbo (true);

    rig.screen.setView (Windscreen::gpuView);
    EXPECT_NEAR (rig.screen.speedKmh(), 2.4 * 3.6, 1.0e-5); // before any frame
    rig.screen.renderFrame (0, 0, 400, 100, 0);
    EXPECT_NEAR (rig.screen.speedKmh(), 5.0 * 3.6, 1.0e-5);

    rig.screen.setView (Windscreen::stillView);
    EXPECT_NEAR (rig.screen.speedKmh(), 2 * 4.0 * 3.6, 1.0e-5);

    // In the landscape the gear's pace scales by how far the landscape has come up to speed.
    rig.screen.setView (Windscreen::softwareView);
    EXPECT_NEAR (rig.screen.speedKmh(), 2 * 2.0 * (2.0 / 5.0) * 3.6, 1.0e-5);

    rig.screen.setGear (-3);
    EXPECT_NEAR (rig.screen.speedKmh(), 1 * 2.0 * (2.0 / 2.0) * 3.6, 1.0e-5);
}

TEST (Windscreen, SteeringByArrowsAndFocus)
{
    Rig rig;
    struct Case { bool left, right; float steer; bool used; };
    for (auto c : { Case { false, true, 1.0f, true }, Case { true, false, -1.0f, true }, Case { true, true, 0.0f, true },
                    Case { false, false, 0.0f, false } })
    {
        EXPECT_EQ (rig.screen.steerWithArrows (c.left, c.right), c.used);
        EXPECT_EQ (rig.screen.getSteering(), c.steer);
    }

    rig.screen.steerWithArrows (false, true);
    rig.screen.setSteering (0.7f);
    EXPECT_EQ (rig.screen.getSteering(), 1.0f); // the sum is clamped
    rig.screen.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_FLOAT_EQ (rig.screen.getSteering(), 0.7f);

    EXPECT_TRUE (rig.screen.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_FALSE (rig.screen.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));

    // Clicks land where the drive's hit test says.
    EXPECT_TRUE (rig.screen.hitTest (10, 50));
    EXPECT_FALSE (rig.screen.hitTest (390, 50));
    rig.screen.setInterceptsMouseClicks (false, false);
    EXPECT_FALSE (rig.screen.hitTest (10, 50));
}

TEST (GpuLog, LinesAreCleanedAndCut)
{
    EXPECT_EQ (gpulog::clean ("  one\r\ntwo\rthree\tfour  "), juce::String ("one / two / three four"));
    const auto longText = juce::String::repeatedString ("x", 3100);
    EXPECT_EQ (gpulog::clean (longText), juce::String::repeatedString ("x", 3000) + "...");
    EXPECT_EQ (gpulog::line ("Sorrelwick Amp  CLAP", "", "Titan: no"), juce::String ("Sorrelwick Amp  CLAP  |  GL: no context  |  Titan: no"));

    EXPECT_EQ (gpulog::productOfLabel ("Sorrelwick Amp"), juce::String ("SorrelwickAmp"));
    EXPECT_EQ (gpulog::productOfLabel ("Sorrelwick Amp  VST3 in Ardour"), juce::String ("SorrelwickAmp"));
    EXPECT_EQ (gpulog::productOfLabel ("Sorrelwick Amplifier"), juce::String());
    EXPECT_EQ (gpulog::productOfLabel ("a windscreen of no amp"), juce::String());
}

TEST (GpuLog, TheFileIsCutToItsNewestHalf)
{
    tamsvik::test::TemporaryFolder folder;
    const auto log = (folder / "product").getChildFile ("gpu.log");
    const auto when = juce::Time (2027, 0, 1, 1, 2, 3);

    ASSERT_TRUE (gpulog::append (log, "first", when));
    EXPECT_EQ (log.loadFileAsString(), juce::String ("2027-01-01 01:02:03  first\n"));

    // Fill it close to the limit with numbered lines, then one more line cuts it.
    juce::String bulk;
    for (int i = 0; bulk.length() < 262000; ++i)
        bulk << "line " << i << " " << juce::String::repeatedString ("-", 90) << "\n";
    ASSERT_TRUE (log.replaceWithText (bulk));
    ASSERT_TRUE (gpulog::append (log, "last", when));

    const auto text = log.loadFileAsString();
    EXPECT_LE (log.getSize(), 131072 + 64);
    EXPECT_TRUE (text.startsWith ("line ")); // a whole line first
    EXPECT_TRUE (text.endsWith ("  last\n"));

    // A folder that cannot be made leaves nothing written.
    ASSERT_TRUE ((folder / "blocked").replaceWithText ("a file"));
    EXPECT_FALSE (gpulog::append ((folder / "blocked").getChildFile ("gpu.log"), "x", when));
}

TEST (GpuLog, TheProductWriterUsesTheProductFolder)
{
    // The test environment's HOME keeps this inside the build folder.
    const auto log = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                         .getChildFile ("Velmora/Amps/Sorrelwick Amp/gpu.log");
    log.deleteFile();
    tamsvik::lanternfell::writeGpuLog ("Sorrelwick Amp  VST3", "llvmpipe / Mesa / 4.5", "Titan: a shader did not build");
    EXPECT_TRUE (log.loadFileAsString().contains ("Sorrelwick Amp  VST3  |  GL: llvmpipe / Mesa / 4.5  |  Titan: a shader did not build"));

    const auto before = log.getSize();
    tamsvik::lanternfell::writeGpuLog ("Another Product", "", "x");
    EXPECT_EQ (log.getSize(), before);
}

TEST (AdaptiveScale, BelowHalfScaleAGpuSceneWithFeetStepsItsFoot)
{
    AdaptiveScale controller;
    controller.reset (1.0f);
    controller.maxFoot = 1;
    controller.scale = 0.5f;

    for (int s = 0; s < 4; ++s)
        EXPECT_EQ (controller.step (12.0, true), AdaptiveScale::unchanged);
    EXPECT_EQ (controller.step (12.0, true), AdaptiveScale::steppedDown);
    EXPECT_EQ (controller.foot, 1);
    EXPECT_EQ (controller.footTime, 12.0);

    // At the highest foot nothing is left to step down; the software view has no feet.
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ (controller.step (12.0, true), AdaptiveScale::unchanged);

    // The first measure at the new foot sets what the foot saves (12 - 2.5 ms);
    // the projection without it is 12 ms, never calm, so the foot stays.
    controller.footReference = -1.0;
    for (int s = 0; s < 40; ++s)
        EXPECT_EQ (controller.step (2.5, true), AdaptiveScale::unchanged);
    EXPECT_EQ (controller.foot, 1);
    EXPECT_DOUBLE_EQ (controller.footReference, 9.5);

    // A much lighter scene projects calm and the foot comes back down.
    controller.footReference = 0.5;
    for (int s = 0; s < 29; ++s)
        EXPECT_EQ (controller.step (1.0, true), AdaptiveScale::unchanged);
    EXPECT_EQ (controller.step (1.0, true), AdaptiveScale::steppedUp);
    EXPECT_EQ (controller.foot, 0);
    EXPECT_FLOAT_EQ (controller.scale, 0.5f);

    AdaptiveScale software;
    software.reset (1.0f);
    software.maxFoot = 3;
    software.scale = 0.5f;
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ (software.step (12.0, false), AdaptiveScale::unchanged);
    EXPECT_EQ (software.foot, 0);
}

TEST (Windscreen, WithoutASceneItShowsTheLandscapeAndStills)
{
    Windscreen screen (nullptr);
    screen.setSize (300, 80);
    EXPECT_TRUE (screen.hasGlFailed());
    screen.renderFrame (0, 0, 300, 80, 0);
    screen.newOpenGLContextCreated();
    screen.openGLContextClosing();

    screen.setView (Windscreen::gpuView);
    screen.applyView();
    EXPECT_EQ (screen.getView(), Windscreen::softwareView);
    EXPECT_TRUE (screen.getLandscapeImage().isValid());
    EXPECT_EQ (screen.speedKmh(), 0.0);
    EXPECT_EQ (screen.driveGearCount(), 3);
    EXPECT_TRUE (screen.hitTest (5, 5));

    screen.setView (Windscreen::stillView);
    screen.applyView();
    EXPECT_TRUE (screen.getStillImage().isValid());
}
