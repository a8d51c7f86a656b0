// The drive scene on a real GL context: needs a display (it runs under Xvfb
// in CI) and skips when there is no display or no OpenGL 3.2 core.
#include "drive/GpuLog.h"
#include "drive/TitanDrive.h"
#include "drive/Windscreen.h"
#include "support/GlWindow.h"

#include <gtest/gtest.h>

#include <set>

using tamsvik::sorrelwick::TitanDrive;
using tamsvik::sorrelwick::TitanGl;
using tamsvik::sorrelwick::TitanScene;
using tamsvik::lanternfell::ShaderSourceTable;
using namespace juce::gl;

namespace
{
// Opens a fresh window and context for each test. A skip in SetUp keeps the test body from
// running, so the tests can take the context for granted.
class DriveGl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! window.open())
            GTEST_SKIP() << "no display or no OpenGL 3.2 core";
    }

    // The lambdas capture the test's locals by reference, which relies on run having finished them
    // when it returns. An ASSERT inside a lambda leaves only that lambda, and the one here leaves
    // only onGl; the test body goes on after either.
    void onGl (std::function<void()> fn) { ASSERT_TRUE (window.run (std::move (fn))); }

    tamsvik::test::GlWindow window;
};

/** The built-in sources with one text replaced. */
struct ChangedSources
{
    // The changed entry points into this object's own text, so the object must outlive everything
    // that reads the table and must not be copied or moved. A path that matches no entry leaves
    // the built-in sources as they are.
    ChangedSources (const char* path, std::string replacement) : text (std::move (replacement))
    {
        auto entries = ShaderSourceTable::builtIn().entries();
        for (auto& e : entries)
            if (std::string (e.path) == path)
            {
                e.text = text.c_str();
                e.length = (std::int32_t) text.size();
            }
        table = std::make_unique<ShaderSourceTable> (std::move (entries));
    }

    // Declared before the table, so it is destroyed after it and the entry's pointer holds for the
    // table's whole life.
    std::string text;
    std::unique_ptr<ShaderSourceTable> table;
};

// Packs red, green and blue into one number and leaves alpha out: 255, 128, 0 becomes 0xFF8000.
// The loop bound drops an incomplete last pixel, and an empty buffer gives 0.
size_t distinctColours (const std::vector<std::uint8_t>& pixels)
{
    std::set<std::uint32_t> colours;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        colours.insert ((std::uint32_t) pixels[i] << 16 | (std::uint32_t) pixels[i + 1] << 8 | pixels[i + 2]);
    return colours.size();
}
} // namespace

TEST_F (DriveGl, BuildsRendersAndMeasures)
{
    TitanDrive drive;
    onGl ([&]
    {
        ASSERT_TRUE (drive.buildGl()) << drive.lastError();
        EXPECT_EQ (drive.lastError(), "");
        // A successful build draws nothing yet, so there is no frame size before the first render.
        EXPECT_EQ (drive.frameWidth(), 0);

        drive.setGear (3);
        drive.setWipers (2);
        drive.pose (3, false);
        drive.render (320, 180, 0.5f, window.framebuffer(), 0, 0);
        EXPECT_EQ (drive.frameWidth(), 160);
        EXPECT_EQ (drive.frameHeight(), 90);

        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE (drive.readPixels (pixels, width, height));
        EXPECT_EQ (width, 160);
        EXPECT_EQ (height, 90);
        ASSERT_EQ (pixels.size(), 160u * 90u * 4u);
        // The frame has 14400 pixels; more than 500 colours among them rules out a blank or flatly
        // filled picture.
        EXPECT_GT (distinctColours (pixels), 500u);

        // Sky above, sea below: the top row is brighter than the bottom one.
        const auto rowLight = [&] (int row)
        {
            // Adds up the blue bytes only, at offset 2 of each four-byte pixel.
            long sum = 0;
            for (int x = 0; x < width; ++x)
                sum += pixels[(size_t) (row * width + x) * 4 + 2];
            return sum;
        };
        // Rows count from the bottom up. With 90 rows this compares row 67, in the upper part of
        // the picture, with row 22 in the lower part.
        EXPECT_GT (rowLight (height * 3 / 4), rowLight (height / 4));

        // A GPU time can arrive some frames after the frame it measures, so up to 12 frames are
        // drawn until one is there. glFinish completes the queued work, so a pending measurement
        // does not wait on it.
        for (int frame = 0; frame < 12 && drive.gpuFrameMs() <= 0.0f; ++frame)
        {
            drive.advance (1.0 / 60.0);
            drive.render (320, 180, 0.5f, window.framebuffer(), 0, 0);
            glFinish();
        }
        EXPECT_GT (drive.gpuFrameMs(), 0.0f);

        // Rendering at half scale goes through a frame of its own size; afterwards the caller's
        // framebuffer must be the bound one again.
        GLint bound = -1;
        glGetIntegerv (GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ ((unsigned int) bound, window.framebuffer());

        drive.releaseGl();
        EXPECT_EQ (drive.frameWidth(), 0);
        EXPECT_EQ (drive.gpuFrameMs(), -1.0f);
        EXPECT_FALSE (drive.readPixels (pixels, width, height));
        // A GL error flag stays set until it is read, so this also catches errors raised by
        // earlier calls, not just by the release.
        EXPECT_EQ (glGetError(), (GLenum) GL_NO_ERROR);

        // A later build starts from scratch.
        ASSERT_TRUE (drive.buildGl()) << drive.lastError();
        drive.releaseGl();
    });
}

// Changes every control at its own pace so that many combinations meet: gears 1 to 4 for 150
// frames each, turbo in frames 201 to 299 and 501 to 599, a new wiper setting every 50 frames and
// a steering flip every 100.
TEST_F (DriveGl, NoErrorAcrossSixHundredFrames)
{
    TitanDrive drive;
    onGl ([&]
    {
        ASSERT_TRUE (drive.buildGl()) << drive.lastError();
        drive.setSearchlights (true, true);
        auto errors = 0;
        for (int frame = 0; frame < 600; ++frame)
        {
            drive.setGear (1 + frame / 150);
            drive.setTurbo (frame % 300 > 200);
            drive.setWipers ((frame / 50) % 4);
            drive.setSteer (frame % 200 < 100 ? 0.6f : -0.6f);
            drive.hear (frame % 45 == 0 ? 0.95f : 0.2f, 0.4f);
            drive.advance (1.0 / 60.0);
            const auto size = frame % 100 < 50 ? 32 : 24;       // and a resize now and then
            // The frame alternates between 64 x 32 and 48 x 24 every 50 frames, so its size
            // changes eleven times in the run.
            drive.render (size * 2, size, 1.0f, window.framebuffer(), 0, 0);
            // Read after each frame, so the sum counts the frames that left an error and one early
            // error cannot hide the later ones.
            errors += glGetError() != GL_NO_ERROR ? 1 : 0;
        }
        EXPECT_EQ (errors, 0);
        EXPECT_GT (drive.gpuFrameMs(), 0.0f);
        drive.releaseGl();
    });
}

TEST_F (DriveGl, SizesOfTheFrame)
{
    TitanDrive drive;
    onGl ([&]
    {
        ASSERT_TRUE (drive.buildGl()) << drive.lastError();

        // The order of the rows matters: the empty and negative sizes expect the 160 x 90 left by
        // the row before them. A 1 x 1 area at half scale still gets a 2 x 2 frame, and a scale
        // that is not a number counts as 1.0.
        struct Case { int width, height; float scale; int frameWidth, frameHeight; };
        const std::vector<Case> cases {
            { 1, 1, 0.5f, 2, 2 },
            { 320, 180, 0.5f, 160, 90 },
            { 0, 180, 1.0f, 160, 90 },          // nothing drawn, the frame stays
            { 320, -4, 1.0f, 160, 90 },
            { 101, 51, std::numeric_limits<float>::quiet_NaN(), 101, 51 },
        };
        for (const auto& c : cases)
        {
            drive.render (c.width, c.height, c.scale, window.framebuffer(), 0, 0);
            EXPECT_EQ (drive.frameWidth(), c.frameWidth) << c.width << " x " << c.height;
            EXPECT_EQ (drive.frameHeight(), c.frameHeight) << c.width << " x " << c.height;
        }

        // A size beyond the GL's limits is held to them, with no error.
        GLint maxTexture = 0;
        glGetIntegerv (GL_MAX_TEXTURE_SIZE, &maxTexture);
        // Asks for a width of 1048576 pixels; the limit differs between GLs, so the result is
        // compared with the value just queried.
        drive.render (1 << 20, 4, 1.0f, window.framebuffer(), 0, 0);
        EXPECT_LE (drive.frameWidth(), maxTexture);
        EXPECT_EQ (glGetError(), (GLenum) GL_NO_ERROR);
        drive.releaseGl();
    });
}

TEST_F (DriveGl, ABrokenShaderLeavesNothingBuilt)
{
    struct Case { const char* path; std::string text; std::string expectedStart; };
    // Covers a failure at each stage: an unknown name, a syntax error and a missing include in
    // fragment shaders, a syntax error in a vertex shader, and a pair that fails only at the link.
    // The last text compiles by itself, and the stages are matched to each other only when the
    // program is linked.
    const std::vector<Case> cases {
        { "titan/buoy.frag", "out vec4 fragColor;\nvoid main() { fragColor = undefinedThing; }\n",
          "the buoy shader did not build \xe2\x80\x94 fragment: " },
        { "titan/glass.frag", "void main() { syntax error here }\n", "the glass shader did not build \xe2\x80\x94 fragment: " },
        { "titan/scene.frag", "#include \"titan/missing.glsl\"\nout vec4 fragColor;\nvoid main() { fragColor = vec4 (1.0); }\n",
          "the scene shader did not build \xe2\x80\x94 fragment: " },
        { "titan/spray.vert", "void main() { gl_Position = vec4 (0.0) }\n", "the spray shader did not build \xe2\x80\x94 vertex: " },
        { "titan/glass-trail.frag", "in vec2 vAcross;\nout vec4 fragColor;\nvoid main() { fragColor = vec4 (vAcross, 0.0, 1.0); }\n",
          "the glass trail shader did not build \xe2\x80\x94 link: " },
    };

    for (const auto& c : cases)
    {
        // The sources and the scene are declared before gl, so they outlive the object that was
        // given them.
        ChangedSources sources (c.path, c.text);
        TitanScene scene;
        TitanGl gl (scene, *sources.table);
        onGl ([&]
        {
            EXPECT_FALSE (gl.build()) << c.path;
            // rfind with position 0 can match only at the start, so a result of 0 means that the
            // message begins with the expected text.
            EXPECT_EQ (gl.getLastError().rfind (c.expectedStart, 0), 0u) << gl.getLastError();
            EXPECT_GT (gl.getLastError().size(), c.expectedStart.size()) << "the GL's log follows";
            EXPECT_FALSE (gl.isBuilt());
            // Rendering after a failed build must do nothing: the frame width stays 0 and no GL
            // error is raised.
            gl.render (64, 64, 1.0f, window.framebuffer(), 0, 0);
            EXPECT_EQ (gl.getFrameWidth(), 0);
            EXPECT_EQ (glGetError(), (GLenum) GL_NO_ERROR);
        });
    }
}

TEST_F (DriveGl, WithoutTimerQueriesEverySixtiethFrameIsTimed)
{
    TitanScene scene;
    TitanGl gl (scene);
    // Called before the build, which is then expected to come up without timer queries.
    gl.avoidTimerQueries();
    gl.setPasses (3);
    onGl ([&]
    {
        ASSERT_TRUE (gl.build()) << gl.getLastError();
        EXPECT_FALSE (gl.hasTimerQueries());
        EXPECT_EQ (gl.getFrameMs(), -1.0f);
        gl.render (64, 32, 1.0f, window.framebuffer(), 0, 0);     // frame 0 is timed
        const auto first = gl.getFrameMs();
        EXPECT_GT (first, 0.0f);
        // Draws frames 1 to 59, none of which is timed. The value must therefore equal the first
        // one exactly, since a new measurement would hardly repeat it to the last bit.
        for (int frame = 1; frame < 60; ++frame)
            gl.render (64, 32, 1.0f, window.framebuffer(), 0, 0);
        EXPECT_EQ (gl.getFrameMs(), first);
        EXPECT_EQ (glGetError(), (GLenum) GL_NO_ERROR);
        gl.release();
    });
}

namespace
{
/** A windscreen on the desktop with its own GL context, on the product's drive. */
class WindscreenGl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The probe only finds out whether a context can be had; it is gone when SetUp returns,
        // and each windscreen then makes its own.
        tamsvik::test::GlWindow probe;
        if (! probe.open())
            GTEST_SKIP() << "no display or no OpenGL 3.2 core";
    }

    // A JUCE context attached to a component starts only once that component has a native window
    // and is showing, so this comes before the view is applied.
    void show (tamsvik::lanternfell::Windscreen& screen)
    {
        screen.setSize (320, 80);
        screen.addToDesktop (0);
        screen.setVisible (true);
    }

    /** Runs the message loop until the condition holds or the time is up. */
    static bool waitFor (const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        // The counter is an unsigned 32-bit number that wraps; the unsigned subtraction below
        // still gives the right time across the wrap.
        const auto start = juce::Time::getMillisecondCounter();
        while (! condition() && juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // The condition is asked once more after the loop, even when it has just held, so it must
        // stay true when it is called twice.
        return condition();
    }
};
} // namespace

TEST_F (WindscreenGl, AShaderThatDoesNotBuildIsLoggedAndTheLandscapeShows)
{
    using tamsvik::lanternfell::Windscreen;
    const auto log = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                         .getChildFile ("Velmora/Amps/Sorrelwick Amp/gpu.log");
    log.deleteFile();
    // Set before the context exists, because the failure is reported while the context is being
    // created. The former sink is kept and put back at the end, as the sink is shared by the whole
    // program.
    const auto previous = tamsvik::lanternfell::gpuLogSink().exchange (tamsvik::lanternfell::writeGpuLog);

    ChangedSources sources ("titan/glass.frag", "void main() { syntax error here }\n");
    Windscreen screen (std::make_unique<TitanDrive> (*sources.table));
    screen.setLabel ("Sorrelwick Amp  VST3 in Test Host");
    show (screen);
    screen.setView (Windscreen::gpuView);
    screen.resetFrameStats();
    screen.applyView();

    // Two waits, because the failure is noted when the context is created but the view changes
    // only in a later tick.
    ASSERT_TRUE (waitFor ([&] { return screen.hasGlFailed(); }));
    // The next measuring second switches to the landscape.
    ASSERT_TRUE (waitFor ([&] { screen.tick(); return screen.getView() == Windscreen::softwareView; }, 5000));
    EXPECT_EQ (screen.frameStats().status, juce::String ("the GPU's shaders did not build"));
    EXPECT_FALSE (screen.isGlActive());
    EXPECT_TRUE (screen.getLandscapeImage().isValid());

    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.contains ("Sorrelwick Amp  VST3 in Test Host  |  GL: ")) << text;
    EXPECT_TRUE (text.contains ("|  Titan: the glass shader did not build")) << text;
    // An empty GL description is logged as "no context", so this shows that the GL was asked for
    // its name while it was still current.
    EXPECT_FALSE (text.contains ("GL: no context")) << "the context was current when it failed";

    tamsvik::lanternfell::gpuLogSink().exchange (previous);
}

TEST_F (WindscreenGl, TheGpuViewRendersStillsAndFirstFrames)
{
    using tamsvik::lanternfell::Windscreen;
    Windscreen screen (std::make_unique<TitanDrive>());
    show (screen);
    screen.setGear (2);
    screen.setView (Windscreen::gpuView);
    screen.resetFrameStats();
    screen.applyView();

    ASSERT_TRUE (waitFor ([&] { return screen.frameStats().frameWidth > 0; })) << "no GPU frame was drawn";
    EXPECT_FALSE (screen.hasGlFailed());

    // A first frame on the attached context comes back at the size asked for.
    juce::Image first;
    auto calls = 0;
    // The first frame uses a drive of its own, apart from the one on show. The callback comes
    // through the message loop and also comes on failure, with a null image, so the call count
    // alone proves no picture.
    screen.firstFrame (std::make_unique<TitanDrive>(), 96, 40, [&] (juce::Image image) { first = image; ++calls; });
    ASSERT_TRUE (waitFor ([&] { return calls > 0; }));
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 96);
    EXPECT_EQ (first.getHeight(), 40);

    // The still view poses the drive on the GPU, reads it back and lets GL go.
    screen.setView (Windscreen::stillView);
    screen.applyView();
    // This condition does not tick the screen itself; running the message loop must be enough to
    // bring the still.
    ASSERT_TRUE (waitFor ([&] { return screen.getStillImage().isValid(); }));
    EXPECT_FALSE (screen.isGlActive());
    EXPECT_GT (screen.getStillImage().getWidth(), 0);
}
