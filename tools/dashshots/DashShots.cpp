// The dashboard's own parts drawn into PNG files for judging them by eye, and
// the windscreen's frame times measured in each view.
//     dashshots <output folder> [--factory-root <folder>]
//     dashshots --measure [seconds a view]
//     dashshots --editor <output folder> [seconds a shot]
// The GPU pictures and the measuring need a display with OpenGL 3.2 (run
// them under Xvfb with a window manager); without one the GPU view is left out.

#include "core/AmpProcessor.h"
#include "core/FaceLayout.h"
#include "core/SorrelwickProduct.h"
#include "core/ChannelSet.h"
#include "drive/TitanDrive.h"
#include "drive/VoxelLandscape.h"
#include "drive/Windscreen.h"
#include "face/SkinArt.h"
#include "panel/EditorFactory.h"
#include "panel/LanternfellEditor.h"
#include "panel/dashboard/GearLever.h"
#include "panel/dashboard/GlassFilm.h"
#include "panel/dashboard/SpeedReadouts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
using namespace tamsvik;
using namespace tamsvik::lanternfell;

// Writes one image as a PNG. The folder must already be there, which is why shots() and
// editorShots() create it before their first picture.
void writePng (const juce::Image& image, const juce::File& file)
{
    // A juce::FileOutputStream opened on an existing file starts at its end, so without this a
    // second run would add its PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Turns the landscape's palette indices into colours, one image pixel to a cell. The indices lie
// row after row: in a landscape 10 columns wide, row 2, column 5 is index 25.
juce::Image landscapeImage (const VoxelLandscape& landscape)
{
    // The last argument leaves the new image uncleared, which is fine as long as the loops below
    // set each of its pixels.
    juce::Image image (juce::Image::ARGB, landscape.getColumns(), landscape.getRows(), false);
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);
    const auto& palette = landscape.getPalette();
    const auto& pixels = landscape.getPixels();
    for (int r = 0; r < landscape.getRows(); ++r)
        for (int c = 0; c < landscape.getColumns(); ++c)
            bits.setPixelColour (c, r, juce::Colour (palette[pixels[(size_t) (r * landscape.getColumns() + c)]]));
    return image;
}

/** Runs the message loop until the condition holds or the time is up. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    // The elapsed time is an unsigned difference, so it stays right when the counter wraps: from
    // 4294967290 to 10 it gives 16 ms.
    const auto start = juce::Time::getMillisecondCounter();
    while (! condition() && juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Asked once more, so that a condition met during the last 20 ms slice still counts. The
    // condition therefore runs several times and must not change anything when called.
    return condition();
}

// The variable is looked at first, so the desktop is asked for its displays only when an X display
// is named.
bool haveDisplay()
{
    return std::getenv ("DISPLAY") != nullptr && ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

/** The GPU drive's first frame at the windscreen's size, through a windscreen on the desktop. */
juce::Image gpuFrame (int gear, int width, int height)
{
    // A null image tells shots() that there is no GPU picture. It then leaves out the GPU view and
    // draws the still view from the software landscape.
    if (! haveDisplay())
        return {};

    // The window only has to bring up the drive, so it can be small: the size of the wanted
    // picture goes to firstFrame() separately.
    Windscreen screen (std::make_unique<sorrelwick::TitanDrive>());
    screen.setSize (64, 32);
    screen.addToDesktop (0);
    screen.setVisible (true);
    // Gears count from 0 in this tool's loops and from 1 here, so gear 2 is handed over as 3.
    screen.setGear (gear + 1);
    screen.setView (Windscreen::gpuView);
    screen.applyView();
    // Waits for a first frame with a width, or for OpenGL to report failure, so that a failed
    // context does not cost the whole minute.
    waitFor ([&] { return screen.frameStats().frameWidth > 0 || screen.hasGlFailed(); }, 60000);

    juce::Image frame;
    // The callback below writes to these two locals by reference, so the function has to wait for
    // it before it returns. If the two minutes run out first, the image is still null.
    auto done = false;
    screen.firstFrame (std::make_unique<sorrelwick::TitanDrive>(), width, height, [&] (juce::Image image) { frame = image; done = true; });
    waitFor ([&] { return done; }, 120000);
    return frame;
}

/** A picture component that draws an image stretched over itself. */
class Picture final : public juce::Component
{
public:
    explicit Picture (juce::Image imageToShow) : image (std::move (imageToShow)) { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override
    {
        // Low quality takes the nearest pixel instead of blending neighbours, which keeps the
        // edges of enlarged voxels hard.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (image, getLocalBounds().toFloat());
    }
    juce::Image image;
};

/** The dashboard at design size with its widgets placed from the face geometry. */
class DashboardPreview final : public juce::Component
{
public:
    // The order in which the children are added is the order in which they are painted: the screen
    // picture lies at the back and shows only where the dashboard art over it is transparent, then
    // come the film, the header, the speed readout and the lever. The gear counts from 0, and the
    // header shows it plus 1.
    DashboardPreview (const Skin& skin, const SkinArt& art, juce::Image screenPicture, int gear, double kmh, juce::String subtitle)
        : screen (std::move (screenPicture)), dashboard (art.dashboard), lever (skin, 3, art, leverGeometry (FaceLayout::product().geometry()))
    {
        const auto& geometry = FaceLayout::product().geometry();
        setSize (1672, 941);

        addAndMakeVisible (screen);
        screen.setBounds (geometry.windscreen.toNearestInt());
        addAndMakeVisible (dashboard);
        dashboard.setBounds (getLocalBounds());

        addAndMakeVisible (film);
        film.setBounds (geometry.header.getUnion (geometry.screen).toNearestInt());

        addAndMakeVisible (header);
        header.setBounds (geometry.header.toNearestInt());
        header.setTexts (juce::String ("GEAR ") + juce::String (gear + 1), subtitle);
        header.showSpeed = false;

        addAndMakeVisible (hud);
        hud.setBounds (geometry.speedReadout.toNearestInt());
        // The speed is captured by value, since the readout keeps this function after the
        // constructor has returned. The source must be set before the poll() that reads it.
        hud.speedSource = [kmh] { return kmh; };
        hud.poll();

        addAndMakeVisible (lever);
        lever.setBounds (geometry.leverBounds.toNearestInt());
        lever.setGear (gear);
        // No message loop runs between here and the snapshot, so the lever's timer would not fire.
        // Its ticks are made by hand until it stops itself, with 600 as the bound in case it does
        // not.
        for (int i = 0; i < 600 && lever.isTimerRunning(); ++i)
            lever.timerCallback();
    }

    Picture screen, dashboard;
    GlassFilm film;
    NavHeader header;
    SpeedHud hud;
    GearLever lever;
};

// Draws each landscape mode, then the dashboard for three gears in up to three views, then the
// lever alone. Missing art is reported but does not stop the run, and the result is 0 either way.
int shots (const juce::File& folder, const juce::File& factoryRoot)
{
    folder.createDirectory();

    for (int mode = 0; mode < VoxelLandscape::modeCount; ++mode)
    {
        VoxelLandscape landscape;
        landscape.init (4321, mode);
        // The ratio comes to 4, the same as that of the 1672 x 418 picture it is scaled to below,
        // so the cells are not stretched out of shape.
        landscape.resize (210, 1672.0 / 418.0);
        landscape.frame (16000, 16000);
        writePng (landscapeImage (landscape).rescaled (1672, 418, juce::Graphics::lowResamplingQuality),
                  folder.getChildFile ("landscape-mode" + juce::String (mode) + ".png"));
    }

    const auto skin = sorrelwick::makeSkin (channels::sorrelwickChannels());
    const auto art = loadSkinArt (skin, ProductFolders ("SorrelwickAmp", factoryRoot, factoryRoot));
    if (! art.dashboard.isValid())
        std::fprintf (stderr, "dashshots: no dashboard art under %s\n", factoryRoot.getFullPathName().toRawUTF8());

    const char* gearNames[] = { "CLEAN", "CRUNCH", "HI-GAIN" };
    // One speed for each gear, turned into the readout's km/h by the factor 3.6 below: 5.0 becomes
    // 18.
    const double gpuSpeeds[] = { 2.4, 5.0, 8.6 };

    for (int gear = 0; gear < 3; ++gear)
    {
        VoxelLandscape landscape;
        landscape.init (4321, 2);
        landscape.resize (210, 1672.0 / 418.0);
        // Each gear gets a different moment of the scene: 16000, 16900 and 17800.
        landscape.frame (16000, 16000 + gear * 900);
        const auto software = landscapeImage (landscape);

        struct View { const char* name; juce::Image picture; double kmh; };
        // Taken once for a gear and used for both the GPU view and the still view, because each
        // call opens a window and may wait for minutes.
        const auto gpu = gpuFrame (gear, 1672, 418);
        const View views[] = {
            { "view0-gpu", gpu, gpuSpeeds[gear] * 3.6 },
            { "view1-software", software, gpuSpeeds[gear] * 3.6 },
            { "view2-still", gpu.isValid() ? gpu : software.createCopy(), gpuSpeeds[gear] * 3.6 },
        };

        for (const auto& view : views)
        {
            // Only the GPU view can be without a picture here, as the still view falls back to a
            // copy of the software one.
            if (! view.picture.isValid())
                continue;
            DashboardPreview preview (skin, art, view.picture, gear, view.kmh, gearNames[gear]);
            writePng (preview.createComponentSnapshot (preview.getLocalBounds(), true, 1.0f),
                      folder.getChildFile (juce::String ("dashboard-") + view.name + "-gear" + juce::String (gear + 1) + ".png"));
        }
    }

    // The lever close up, between detents and seated, at twice the size.
    {
        const auto& layout = FaceLayout::product();
        GearLever lever (skin, 3, art, leverGeometry (layout.geometry()));
        // Widened by 20 pixels on the left and on the right, 40 in all, with the height unchanged.
        lever.setBounds (layout.geometry().leverBounds.expanded (20.0f, 0.0f).toNearestInt());
        writePng (lever.createComponentSnapshot (lever.getLocalBounds(), true, 2.0f), folder.getChildFile ("lever-gear1.png"));
    }
    return 0;
}

/** Shows the windscreen at the dashboard's size in each view and prints what it measures every second. */
int measure (int secondsPerView)
{
    if (! haveDisplay())
    {
        std::fprintf (stderr, "dashshots: --measure needs a display\n");
        return 1;
    }

    Windscreen screen (std::make_unique<sorrelwick::TitanDrive>());
    screen.setSize (1672, 418);
    screen.addToDesktop (0);
    screen.setVisible (true);
    screen.setGear (2);

    for (int view = 0; view < 3; ++view)
    {
        // The view is chosen and the figures are cleared before applyView(), so that the new view
        // does not start with the numbers of the one before.
        screen.setView (view);
        screen.resetFrameStats();
        screen.applyView();

        for (int s = 1; s <= secondsPerView; ++s)
        {
            // Blocks for a second while the message loop runs, so the windscreen's messages and
            // timers are still served between two readings.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
            const auto stats = screen.frameStats();
            std::printf ("view %d  t %2d s  fps %6.2f  frame %8.2f ms  size %4d x %-4d  scale %.2f  %s\n", stats.view, s,
                         stats.framesPerSecond, stats.frameMs, stats.frameWidth, stats.frameHeight, stats.renderScale,
                         stats.status.toRawUTF8());
            std::fflush (stdout);
        }
    }
    return 0;
}
/** The whole product editor on the display in each view with the lever at each
    gear, taken from the screen (the GPU frame is not in a component snapshot). */
int editorShots (const juce::File& folder, int seconds)
{
    if (! haveDisplay())
    {
        std::fprintf (stderr, "dashshots: --editor needs a display\n");
        return 1;
    }

    // Static, so that the skin and the product outlive the processor and the editor made from them
    // below.
    static const Skin skin = []
    {
        auto s = sorrelwick::makeSkin (channels::sorrelwickChannels());
        s.makeDrive = []() -> std::unique_ptr<Drive> { return std::make_unique<sorrelwick::TitanDrive>(); };
        return s;
    }();
    static const Product product = sorrelwick::makeProduct (skin, editorFactory);
    folder.createDirectory();

    AmpProcessor processor (product);
    std::unique_ptr<juce::AudioProcessorEditor> editor (editorFactory (processor));
    // The factory returns a plain editor pointer. The cast gives null when it is not the product's
    // own editor, and then there is no view or channel to choose.
    auto* lanternfell = dynamic_cast<LanternfellEditor*> (editor.get());
    if (lanternfell == nullptr)
    {
        std::fprintf (stderr, "dashshots: no product editor (is the art built?)\n");
        return 1;
    }

    // The editor must sit at the screen's origin at exactly this size, because the grab below cuts
    // 1672x941+0+0 out of the root window.
    editor->setBounds (0, 0, 1672, 941);
    editor->addToDesktop (0);
    editor->setVisible (true);

    for (int view = 0; view < 3; ++view)
    {
        lanternfell->chooseView (view);

        for (int gear = 0; gear < 3; ++gear)
        {
            // Picks one channel for each gear: gears 0, 1 and 2 select channels 0, 2 and 5.
            lanternfell->selectChannel (2 * gear + (gear == 2 ? 1 : 0));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 1000);

            const auto file = folder.getChildFile ("editor-view" + juce::String (view) + "-gear" + juce::String (gear + 1) + ".png");
            // Runs ImageMagick's import on the whole root window. If it cannot be started, the
            // shot is left out and the figures are printed all the same.
            juce::ChildProcess grab;
            if (grab.start (juce::StringArray { "import", "-window", "root", "-crop", "1672x941+0+0", file.getFullPathName() }))
                grab.waitForProcessToFinish (60000);

            const auto stats = lanternfell->getWindscreen().frameStats();
            std::printf ("%s: view %d, %.2f frames a second, frame %.1f ms, scale %.2f, %s\n", file.getFileName().toRawUTF8(),
                         stats.view, stats.framesPerSecond, stats.frameMs, stats.renderScale, stats.status.toRawUTF8());
            std::fflush (stdout);
        }
    }

    // The processor has to let go of its active editor before that editor is deleted, which JUCE's
    // editor destructor asserts.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Has to live as long as main() does, since the modes below use components, the desktop and
    // the message loop.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // Needs a folder after the flag, otherwise the arguments fall through to the other modes. Text
    // that is not a number reads as 0 seconds and is raised to 1.
    if (const auto at = args.indexOf ("--editor"); at >= 0 && at + 1 < args.size())
        return editorShots (juce::File::getCurrentWorkingDirectory().getChildFile (args[at + 1]),
                            at + 2 < args.size() ? juce::jmax (1, args[at + 2].getIntValue()) : 6);

    if (args.contains ("--measure"))
    {
        const auto at = args.indexOf ("--measure");
        return measure (at + 1 < args.size() ? juce::jmax (1, args[at + 1].getIntValue()) : 12);
    }

    auto root = juce::File (SORRELWICK_BUILD_FACTORY_ROOT);
    // getChildFile() returns an absolute path unchanged, so both relative and absolute folders
    // work here.
    if (const auto at = args.indexOf ("--factory-root"); at >= 0 && at + 1 < args.size())
        root = juce::File::getCurrentWorkingDirectory().getChildFile (args[at + 1]);

    return shots (juce::File::getCurrentWorkingDirectory().getChildFile (args.isEmpty() ? juce::String (".") : args[0]), root);
}
