// GPU time of a drive frame by pass count at the windscreen's full size,
// measured by the renderer's own timer queries. Needs a display with GL
// (run under xvfb-run); `--stills DIR` writes a still of each gear instead.
//   bench_drive_gpu [--stills DIR] [--size WIDTHxHEIGHT]

#include "drive/TitanDrive.h"
#include "../tests/support/GlWindow.h"

#include <cstdio>

namespace
{
using namespace juce::gl;

/** Renders frames until the smoothed GPU time has settled; returns it. */
float settledFrameMs (tamsvik::sorrelwick::TitanDrive& drive, int width, int height, unsigned int target)
{
    // The GL objects are rebuilt for each measurement, so no pass count starts from what the one
    // before it left.
    drive.releaseGl();
    drive.buildGl();
    // glFinish blocks until the GPU has carried out the frame's commands. Without it, frames could
    // queue up and the time read after the loop might still lack the latest ones.
    for (int frame = 0; frame < 6; ++frame)
    {
        drive.advance (1.0 / 60.0);
        drive.render (width, height, 1.0f, target, 0, 0);
        glFinish();
    }
    return drive.gpuFrameMs();
}

void writeStill (tamsvik::sorrelwick::TitanDrive& drive, const juce::File& file)
{
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    if (! drive.readPixels (pixels, width, height))
        return;

    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The pixels arrive four bytes each with the bottom row first, while the image counts
            // rows from the top, so the rows are flipped. At 1672 x 418, y = 0 reads row 417,
            // which starts at byte 417 * 1672 * 4 = 2788896. The fourth byte is dropped, as the
            // image has no alpha.
            const auto* p = pixels.data() + ((size_t) (height - 1 - y) * (size_t) width + (size_t) x) * 4;
            image.setPixelAt (x, y, juce::Colour (p[0], p[1], p[2]));
        }

    // FileOutputStream appends to an existing file, so an old still has to go first or the new PNG
    // would land behind it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    // Unbuffered output shows each line as it is printed, even if a slow build or render never
    // returns.
    std::setvbuf (stdout, nullptr, _IONBF, 0);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String stills;
    int width = 1672, height = 418;
    // Stopping one short of the end guarantees that argv[i + 1] exists; a flag given last, without
    // its value, is ignored.
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (juce::String (argv[i]) == "--stills")
            stills = argv[i + 1];
        if (juce::String (argv[i]) == "--size")
        {
            // "1672x418" splits at the x into 1672 and 418. The x is needed: without it the height
            // reads as 0.
            width = juce::String (argv[i + 1]).upToFirstOccurrenceOf ("x", false, false).getIntValue();
            height = juce::String (argv[i + 1]).fromFirstOccurrenceOf ("x", false, false).getIntValue();
        }
    }

    tamsvik::test::GlWindow window;
    if (! window.open (width, height))
    {
        // Exits with 0, so a script run on a machine without a display does not count this as a
        // failure.
        std::printf ("no display or no OpenGL 3.2 core: nothing measured\n");
        return 0;
    }

    tamsvik::sorrelwick::TitanDrive drive;
    window.run ([&]
    {
        std::printf ("GL: %s / %s\n", (const char*) glGetString (GL_RENDERER), (const char*) glGetString (GL_VERSION));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // A return in here leaves only the lambda; control still reaches the releaseGl at the end
        // of main.
        if (! drive.buildGl())
        {
            std::printf ("build failed: %s\n", drive.lastError().c_str());
            return;
        }
        std::printf ("build: %.1f ms\n", juce::Time::getMillisecondCounterHiRes() - start);

        drive.setGear (3);
        drive.setWipers (2);
        drive.setSearchlights (true, true);
        for (const auto scale : { 1.0f })
            if (stills.isEmpty())
            for (const auto passes : { 1, 4, 16 })
            {
                drive.setPasses (passes);
                const auto w = (int) std::lround (width * scale), h = (int) std::lround (height * scale);
                std::printf ("%d x %d, %2d pass%s: %8.2f ms a frame\n", w, h, passes, passes == 1 ? "  " : "es",
                             settledFrameMs (drive, w, h, window.framebuffer()));
            }
        drive.setPasses (1);

        if (stills.isEmpty())
            return;

        const juce::File folder (stills);
        folder.createDirectory();
        struct Still { const char* name; int gear; bool turbo; int wipers; float heard; bool lights; };
        for (const auto& s : { Still { "gear1", 1, false, 1, 0.0f, false }, Still { "gear2", 2, false, 2, 0.0f, false },
                               Still { "gear3", 3, false, 2, 0.0f, false }, Still { "gear4", 4, false, 3, 0.0f, false },
                               Still { "gear4-turbo-burst", 4, true, 3, 0.95f, true }, Still { "gear2-wipers-off", 2, false, 0, 0.0f, true } })
        {
            drive.setWipers (s.wipers);
            drive.setSearchlights (s.lights, s.lights);
            drive.pose (s.gear, s.turbo);
            // Half a second of motion, 30 steps of 1/60 s, comes before the one rendered frame. A
            // still with a heard level gets it before step 20, which leaves ten steps, a sixth of
            // a second, for the scene to react.
            for (int frame = 0; frame < 30; ++frame)
            {
                if (s.heard > 0.0f && frame == 20)
                    drive.hear (s.heard, 0.8f);
                drive.advance (1.0 / 60.0);
            }
            for (int i = 0; i < 1; ++i)
            {
                // The clock stops after glFinish, so the figure covers the GPU's work and not just
                // the submission of commands.
                const auto t0 = juce::Time::getMillisecondCounterHiRes();
                drive.render (width, height, 1.0f, window.framebuffer(), 0, 0);
                glFinish();
                std::printf ("  render %.1f ms\n", juce::Time::getMillisecondCounterHiRes() - t0);
            }
            writeStill (drive, folder.getChildFile (juce::String (s.name) + ".png"));
            std::printf ("still %s\n", s.name);
        }
    }, 600000);
    drive.releaseGl();
    return 0;
}
