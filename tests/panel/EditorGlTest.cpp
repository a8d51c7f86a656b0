// The product editor on a real display: its OpenGL context renders on its own
// thread while the message thread opens, resizes and closes the editor.
#include "core/TestProduct.h"
#include "panel/EditorFactory.h"
#include "panel/LanternfellEditor.h"
#include "panel/SceneEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace tamsvik::test
{
namespace
{
// Gives each test a processor and ways to open, feed and close an editor in a real window. The
// test body runs on the message thread, so its waits go through runUntil, which keeps messages
// moving while the GL thread draws.
class EditorGl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves the processor null. The test body does not run then, and TearDown
        // only resets an empty pointer.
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
        // Null when the factory hands back another kind of editor, so each test checks the result
        // before using it.
        std::unique_ptr<lanternfell::LanternfellEditor> editor (
            dynamic_cast<lanternfell::LanternfellEditor*> (lanternfell::editorFactory (*processor)));
        // Only the construction is timed. The window is shown afterwards, and the tests wait for
        // the first frame themselves.
        openMs = juce::Time::getMillisecondCounterHiRes() - started;

        if (editor != nullptr)
        {
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
        }

        return editor;
    }

    /** Opens the editor on its GPU view at half the design size, which keeps
        the software GL's frames short on a busy machine. */
    std::unique_ptr<lanternfell::LanternfellEditor> openOnTheScene()
    {
        double openMs = 0.0;
        auto editor = open (openMs);
        if (editor != nullptr)
        {
            // Half of 1672 x 941, with 470.5 rounded up.
            editor->setSize (836, 471);
            editor->chooseView (0);
        }
        return editor;
    }

    void close (std::unique_ptr<lanternfell::LanternfellEditor>& editor)
    {
        // The processor forgets the editor first, then the editor is deleted, even if its context
        // is still drawing.
        audioProcessorOf (*processor).editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** Runs the message loop until `done` holds, playing a loud and a quiet
        block in turn, which keep the level meters and lamps moving. */
    bool playWhile (const std::function<bool()>& done, int timeoutMs)
    {
        return runUntil ([&]
        {
            // The level changes every eight blocks: blocks 0 to 7 play at 0.8, blocks 8 to 15 at
            // 0.01, then loud again.
            const auto amplitude = (blocks++ / 8) % 2 == 0 ? 0.8f : 0.01f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, amplitude * std::sin ((float) i * 0.2f));
            // Processing works in place, so the buffer is filled afresh before each call. A test
            // that plays must have called prepareToPlay with blocks of 256 samples.
            processor->processBlock (buffer, midi);
            return done();
        }, timeoutMs);
    }

    std::unique_ptr<AmpProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;
    int blocks = 0;
};

/** The deliverables' scene, counting the frames it draws: the windscreen's
    calls pass through to it unchanged. */
class CountingDrive final : public lanternfell::Drive
{
public:
    // Keeps a reference to the counter, which must outlive the drive. Here it is a global, so a
    // late frame on the GL thread can still count.
    explicit CountingDrive (std::atomic<int>& renderCount) : renders (renderCount) {}

    std::string name() const override { return scene.name(); }
    int gearCount() const override { return scene.gearCount(); }
    void setGear (int gear) override { scene.setGear (gear); }
    void setTurbo (bool turbo) override { scene.setTurbo (turbo); }
    void setSteer (float steer) override { scene.setSteer (steer); }
    void setParked (bool parked) override { scene.setParked (parked); }
    void setWipers (int mode) override { scene.setWipers (mode); }
    void setSearchlights (bool left, bool right) override { scene.setSearchlights (left, right); }
    void hear (float a, float b) override { scene.hear (a, b); }
    void setLevel (double level) override { scene.setLevel (level); }
    void setListening (bool listening) override { scene.setListening (listening); }
    void advance (double seconds) override { scene.advance (seconds); }
    void pose (int gear, bool turbo) override { scene.pose (gear, turbo); }
    void placeAt (double x, double y, double heading) override { scene.placeAt (x, y, heading); }
    void placeAlong (double distance, double seconds) override { scene.placeAlong (distance, seconds); }
    float speed() const override { return scene.speed(); }
    float gearSpeed (int gear, bool turbo) const override { return scene.gearSpeed (gear, turbo); }
    double fadeSeconds() const override { return scene.fadeSeconds(); }
    int landscapeMode() const override { return scene.landscapeMode(); }
    std::string describeNearby (double radius) const override { return scene.describeNearby (radius); }
    bool buildGl() override { return scene.buildGl(); }
    std::string lastError() const override { return scene.lastError(); }
    void releaseGl() override { scene.releaseGl(); }
    void render (int width, int height, float scale, unsigned int target, int x, int y) override
    {
        scene.render (width, height, scale, target, x, y);
        // Counted after the scene has drawn, so a reader that sees the number rise knows the
        // frame's drawing calls were made. The count is atomic because rendering and reading
        // happen on different threads.
        renders.fetch_add (1);
    }
    void present (int width, int height, unsigned int target, int x, int y) override { scene.present (width, height, target, x, y); }
    int maxFoot() const override { return scene.maxFoot(); }
    void setFoot (int foot) override { scene.setFoot (foot); }
    float gpuFrameMs() const override { return scene.gpuFrameMs(); }
    bool readPixels (std::vector<std::uint8_t>& pixels, int& width, int& height) override { return scene.readPixels (pixels, width, height); }
    int frameWidth() const override { return scene.frameWidth(); }
    int frameHeight() const override { return scene.frameHeight(); }
    void setPasses (int passes) override { scene.setPasses (passes); }
    bool isReady() const override { return scene.isReady(); }
    void setAdvancing (bool advancing) override { scene.setAdvancing (advancing); }
    bool hitTest (float x, float y) const override { return scene.hitTest (x, y); }

private:
    sorrelwick::TitanDrive scene;
    std::atomic<int>& renders;
};

// Never set back to zero, so the test takes a first reading and works with differences.
std::atomic<int> sceneRenders { 0 };

const Product& editorProductWithCountedScene()
{
    // The product is built once, but its function makes a new CountingDrive at each call, and all
    // of them share the one counter.
    static const ProductWithScene product ([]() -> std::unique_ptr<lanternfell::Drive> { return std::make_unique<CountingDrive> (sceneRenders); });
    return product.product;
}

/** How long the message thread keeps messages waiting: a thread posts one
    every 2 ms and the message thread notes how late each one runs. */
class MessageLag
{
public:
    MessageLag()
    {
        // Started in the constructor's body, when all the members, the stop flag among them,
        // already exist.
        poster = std::thread ([this]
        {
            while (! stop.load())
            {
                const auto posted = juce::Time::getMillisecondCounterHiRes();
                // The callback holds its own share of the list, so one still queued after this
                // object has gone writes to a live vector. The list is filled on the message
                // thread only and needs no lock, as long as figures is called there too.
                juce::MessageManager::callAsync ([lags = lags, posted]
                                                 { lags->push_back (juce::Time::getMillisecondCounterHiRes() - posted); });
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~MessageLag() { finish(); }

    // May be called twice, since the destructor calls it again: the second time the thread is no
    // longer joinable. Without the join, destroying the running thread would end the program.
    void finish()
    {
        stop.store (true);
        if (poster.joinable())
            poster.join();
    }

    /** The median and the 99th percentile, in ms. */
    std::pair<double, double> figures()
    {
        // Sorts a copy, because callbacks still in the queue may add to the list later.
        auto sorted = *lags;
        if (sorted.empty())
            return { -1.0, -1.0 };
        std::sort (sorted.begin(), sorted.end());
        // With 200 entries these are indices 100 and 198. The integer division keeps the second
        // index below the size, even for a single entry.
        return { sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100] };
    }

private:
    std::shared_ptr<std::vector<double>> lags = std::make_shared<std::vector<double>>();
    std::atomic<bool> stop { false };
    std::thread poster;
};

/** The scene's last frame, read back on the GL thread. */
std::vector<std::uint8_t> readBack (juce::OpenGLContext& context, lanternfell::Drive& drive)
{
    // Both results are shared with the job, because it may still run after the wait below has
    // timed out and this function has returned. The drive is captured by reference, so it must
    // outlive the job.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>();
    auto done = std::make_shared<std::atomic<bool>> (false);
    context.executeOnGLThread ([&drive, pixels, done] (juce::OpenGLContext&)
                               {
                                   int width = 0, height = 0;
                                   // A failed read leaves the list empty, and the caller takes an
                                   // empty list as failure.
                                   if (! drive.readPixels (*pixels, width, height))
                                       pixels->clear();
                                   // Stored last, so the pixels are complete by the time the
                                   // waiting thread sees the flag.
                                   done->store (true);
                               },
                               false);
    // The job is queued without blocking, and messages keep running during the wait. JUCE's GL
    // thread may need the message manager's lock to paint components, so a message thread that
    // simply blocked could hold it up.
    runUntil ([&] { return done->load(); }, 30000);
    return *pixels;
}

/** Without a scene the windscreen draws its landscape on the message thread
    and the context paints it; with one it renders the scene on the GL thread. */
class EditorGlCloses : public EditorGl, public ::testing::WithParamInterface<bool> {};
} // namespace

TEST_P (EditorGlCloses, RendersOnItsOwnContextAndClosesWhileRendering)
{
    // SetUp has already made a processor without a scene, which serves the other variant.
    if (GetParam())
        processor = makeProcessor (editorProductWithScene());

    std::vector<double> openTimes;

    // The same processor opens an editor three times, so each round also shows that the last close
    // left it able to open another.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        double openMs = 0.0;
        auto editor = open (openMs);
        ASSERT_NE (editor, nullptr);
        openTimes.push_back (openMs);

        // A failed ASSERT leaves the whole test, so the code after the loop can count on three
        // recorded times.
        ASSERT_TRUE (runUntil ([&] { return editor->renderedFrames() > 0; }, 30000)) << "the context renders";
        EXPECT_TRUE (editor->getGlContext().isAttached());

        // Keep the GL thread busy, then close in the middle of its frames.
        const auto before = editor->renderedFrames();
        editor->getGlContext().triggerRepaint();
        editor->setSize (1672, 941);
        editor->getGlContext().triggerRepaint();
        // The result is ignored on purpose: the wait only gets the resized frame going, and the
        // repaint asked for next is what the close has to interrupt.
        runUntil ([&] { return editor->renderedFrames() > before; }, 30000);
        editor->getGlContext().triggerRepaint();
        close (editor);
    }

    std::sort (openTimes.begin(), openTimes.end());
    // The middle of three sorted times. It is printed as a measurement and has no limit to meet.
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
        // The condition never holds, so this just runs messages for 300 ms and lets the new size
        // take effect before the timing starts.
        runUntil ([&] { return false; }, 300);

        std::vector<double> frames, gl;

        for (int i = 0; i < 12; ++i)
        {
            // Read before the repaint is asked for, so the wait below ends only at a frame
            // finished after this point.
            const auto before = editor->renderedFrames();
            const auto started = juce::Time::getMillisecondCounterHiRes();
            editor->repaint();
            editor->getGlContext().triggerRepaint();

            // A frame that takes over 20 s ends the series, and the medians then use the frames
            // already measured. Only a series without a single frame fails the test.
            if (! runUntil ([&] { return editor->renderedFrames() > before; }, 20000))
                break;

            frames.push_back (juce::Time::getMillisecondCounterHiRes() - started);
            gl.push_back (editor->lastFrameMs());
        }

        ASSERT_FALSE (frames.empty());
        std::sort (frames.begin(), frames.end());
        std::sort (gl.begin(), gl.end());
        // With all twelve frames, index 6 is the seventh smallest value, the upper of the two
        // middle ones.
        std::cout << "[ measure ] " << size.x << " x " << size.y << ": whole frame median " << frames[frames.size() / 2]
                  << " ms, windscreen render median " << gl[gl.size() / 2] << " ms\n";
    }

    close (editor);
}

TEST_F (EditorGl, TheWindscreenRendersThreeHundredFramesOfTheScene)
{
    // Must come before the editor is opened, since the editor belongs to the processor that made
    // it.
    processor = makeProcessor (editorProductWithScene());

    auto editor = openOnTheScene();
    ASSERT_NE (editor, nullptr);
    auto& screen = editor->getWindscreen();
    ASSERT_TRUE (runUntil ([&] { return editor->renderedFrames() > 0; }, 30000));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The count starts here, so frames drawn while the editor was opening are not among the 300.
    const auto first = editor->renderedFrames();

    // The windscreen paces the editor's context itself; on a slow GL it steps its scale down.
    // A software GL on a loaded machine may take seconds a frame: the wait fails only
    // when no frame comes for a minute, not when the 300 take long.
    ASSERT_TRUE (runWhileProgressing ([&] { return editor->renderedFrames() - first >= 300 || screen.hasGlFailed(); },
                                      [&] { return editor->renderedFrames(); }, 60000))
        << editor->renderedFrames() - first << " frames, then none for a minute";
    // A GL failure also ends the wait above, so it is reported here with its status instead of as
    // a timeout.
    EXPECT_FALSE (screen.hasGlFailed()) << screen.frameStats().status;
    EXPECT_EQ (screen.getView(), 0);
    EXPECT_GT (screen.frameStats().frameWidth, 0) << "the scene drew into its own frame";

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    std::cout << "[ measure ] 300 editor frames with the scene in " << seconds << " s; render scale "
              << screen.getRenderScale() << ", " << screen.frameStats().status << "\n";
    close (editor);
}

TEST_F (EditorGl, TheSceneAdvancesWhileTheMetersRepaintTheFace)
{
    processor = makeProcessor (editorProductWithCountedScene());
    // Needed before playWhile hands over blocks, and the size matches the fixture's buffer of 256
    // samples.
    processor->prepareToPlay (48000.0, 256);

    auto editor = openOnTheScene();
    ASSERT_NE (editor, nullptr);
    auto& screen = editor->getWindscreen();
    screen.setWipers (3);
    // One render scale throughout, so that the two read-backs have one size.
    screen.setAdaptive (false);
    // A GL failure ends this wait too, and the next line then reports it with the status text.
    ASSERT_TRUE (runUntil ([&] { return sceneRenders.load() > 0 || screen.hasGlFailed(); }, 60000)) << "the first scene frame";
    ASSERT_FALSE (screen.hasGlFailed()) << screen.frameStats().status;

    // Starts only after the first scene frame, so the cost of opening and building the scene stays
    // out of the lag.
    MessageLag lag;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto firstSwaps = editor->renderedFrames();
    // Both counters are read before the first read-back, so the frames counted below include those
    // drawn while it was waiting.
    const auto firstRenders = sceneRenders.load();
    const auto before = readBack (editor->getGlContext(), *screen.getDrive());
    ASSERT_FALSE (before.empty());

    // Waits for frames of the scene, not of the editor, since the face could repaint many times
    // while the scene stands still.
    EXPECT_TRUE (playWhile ([&] { return sceneRenders.load() - firstRenders >= 20; }, 120000))
        << sceneRenders.load() - firstRenders << " scene frames in " << editor->renderedFrames() - firstSwaps
        << " frames of the editor";
    const auto after = readBack (editor->getGlContext(), *screen.getDrive());
    // Stops the posting before the figures are taken. Messages still waiting in the queue are not
    // counted.
    lag.finish();

    EXPECT_GT (editor->renderedFrames() - firstSwaps, 0) << "the face repainted meanwhile";
    // The two lists are comparable only at the same size, which the fixed render scale above
    // provides.
    ASSERT_EQ (after.size(), before.size());
    EXPECT_TRUE (after != before) << "the windscreen shows the same picture";

    // Read on the message thread, the same one that fills the list.
    const auto [median, worst] = lag.figures();
    std::cout << "[ measure ] " << sceneRenders.load() - firstRenders << " scene frames in " << editor->renderedFrames() - firstSwaps
              << " editor frames and " << (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0
              << " s; message thread lag median " << median << " ms, 99th percentile " << worst << " ms\n";
    close (editor);
}
TEST_F (EditorGl, AMinimisedEditorDrawsNoFramesUntilItIsRestored)
{
    // This test keeps the processor from SetUp, so the frames come from the meters and the drawn
    // landscape, without a scene.
    processor->prepareToPlay (48000.0, 256);
    double openMs = 0.0;
    auto editor = open (openMs);
    ASSERT_NE (editor, nullptr);
    editor->setSize (836, 471);
    ASSERT_TRUE (runUntil ([&] { return editor->renderedFrames() > 0; }, 30000));
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    auto frames = editor->renderedFrames();
    // Asks for at least four more frames. This shows that playing does cause frames, without which
    // the zero expected below would prove nothing.
    ASSERT_TRUE (playWhile ([&] { return editor->renderedFrames() > frames + 3; }, 60000)) << "the meters draw frames";

    peer->setMinimised (true);
    // The window manager carries out the request in its own time, so the state is waited for and
    // not taken for granted.
    ASSERT_TRUE (runUntil ([&] { return peer->isMinimised(); }, 10000)) << "the window manager minimised the window";
    // The frames asked for before the face noticed may still come.
    playWhile ([] { return false; }, 1500);
    // Counted again after the 1.5 s of grace, so late frames do not count against the minimised
    // editor.
    frames = editor->renderedFrames();
    // Plays on for the full 3 s, because the condition never holds. The sound keeps changing the
    // levels, so silence is not the reason for a still picture.
    playWhile ([] { return false; }, 3000);
    EXPECT_EQ (editor->renderedFrames() - frames, 0) << "frames drawn while minimised and playing";

    peer->setMinimised (false);
    ASSERT_TRUE (runUntil ([&] { return ! peer->isMinimised(); }, 10000));
    // Still compares with the count taken while minimised, so a single new frame is enough.
    EXPECT_TRUE (playWhile ([&] { return editor->renderedFrames() > frames; }, 60000)) << "the restored editor draws again";
    close (editor);
}
} // namespace tamsvik::test
