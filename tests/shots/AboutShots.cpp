// Draws the version badge and the about panel on a small test window and
// writes what it shows as PNG files, for judging them by eye:
//     about_shots <output folder>
// Needs a display (run it under Xvfb with a window manager). No network: the
// checker's requests get canned replies.

#include "appkit/Translations.h"
#include "appkit/VersionBadge.h"
#include "core/AmpProcessor.h"
#include "core/identity/ProductIdentity.h"
#include "face/LabelFont.h"
#include "face/Logo.h"
#include "face/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace quorvane::appkit;

// Plays a server reply from memory. A status of zero or less makes connect() fail, so main's { 0,
// {} } stands for a connection that never came about, while { 200, text } hands out the text.
class CannedRequest : public UpdateChecker::Request
{
public:
    CannedRequest (int s, std::string b) : status (s), body (std::move (b)) {}
    bool connect() override { return status > 0; }
    int statusCode() override { return status; }
    // Hands out the next piece of the body and moves `at` past it, returning 0 once the body is
    // used up. A 50-character body read through a 20-byte buffer gives 20, 20, 10 and then 0. `at`
    // never passes body.size(), so the subtraction can't wrap; bytes must not be negative, as it
    // is cast to an unsigned type.
    int read (void* buffer, int bytes) override
    {
        const auto n = (int) std::min ((size_t) bytes, body.size() - at);
        std::memcpy (buffer, body.data() + at, (size_t) n);
        at += (size_t) n;
        return n;
    }
    // True from the start for an empty body, before any read.
    bool isComplete() override { return at == body.size(); }
    void cancel() override {}

private:
    int status;
    std::string body;
    size_t at = 0;
};

/** A stand-in for the amp face: a dark plate with the badge in its corner. */
class TestFace : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.setGradientFill ({ juce::Colour (0xff1c1b26), 0, 0, juce::Colour (0xff0b0b11), 0, (float) getHeight(), false });
        g.fillAll();
        g.setColour (juce::Colour (0xff2a2838));

        // Circles with left edges at 80, 220 and so on up to 780; the last ends at 870, inside the
        // 1000 pixels that Scene gives the face.
        for (int i = 0; i < 6; ++i)
            g.drawEllipse (juce::Rectangle<float> (80.0f + (float) i * 140.0f, 300.0f, 90.0f, 90.0f), 3.0f);

        g.setColour (juce::Colour (0xff6f6b86));
        g.setFont (juce::Font (15.0f));
        g.drawText ("test window: stands in for the amp face", getLocalBounds().reduced (16), juce::Justification::bottomLeft);
    }
};

/** The face's typeface, logo and palette, as the editor hands them to the kit. */
VersionBadge::Config withFaceLook (VersionBadge::Config config)
{
    namespace face = tamsvik::face;
    config.style.labelFont = face::panelFont;
    // Looks the logo up at each drawing and draws nothing when there is none.
    config.style.drawLogo = [] (juce::Graphics& g, juce::Rectangle<float> area)
    {
        if (const auto* logo = face::logoDrawable())
            logo->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    };
    config.makerEmblem = nullptr;
    config.accentColour = face::aboutAccent;
    config.highlightColour = face::warm;
    config.titleColour = face::paperInk;
    config.lineColour = face::faintInk;
    config.markColour1 = face::mutedInk;
    config.markColour2 = face::paperInk;
    return config;
}

// Owns what the badge needs, declared in order of dependence. Members are destroyed in reverse, so
// the badge goes before the face that holds it as a child and before the checker it was built on,
// and the settings go last because the checker's config reaches them through a callback.
struct Scene
{
    explicit Scene (const juce::File& settingsFile, std::function<std::pair<int, std::string>()> reply)
    {
        settings = std::make_unique<juce::PropertiesFile> (settingsFile, juce::PropertiesFile::Options());
        tamsvik::Product product;
        product.name = "SorrelwickAmp";
        // The callback captures this and looks the settings up when it is called, so the Scene has
        // to stay where it was built.
        auto config = tamsvik::AmpProcessor::makeUpdateConfig (product, false, [this] { return settings.get(); });
        // Ignores the address and the other arguments. reply() runs when a request is made, not
        // here, so a caller can change the answer between two checks.
        config.requestFactory = [reply] (const juce::URL&, const juce::String&, int)
        {
            const auto [status, body] = reply();
            return std::make_unique<CannedRequest> (status, body);
        };
        checker = std::make_unique<UpdateChecker> (config);

        badge = std::make_unique<VersionBadge> (*checker, withFaceLook (tamsvik::face::aboutTheProduct (product, {}, false)), "VST3");
        // The size comes before the badge's bounds, which are worked out from the width: 1000 -
        // 110 puts the badge at x = 890, and its 90 pixels leave a margin of 20 on the right.
        face.setSize (1000, 660);
        badge->setBounds (face.getWidth() - 110, 18, 90, 34);
        face.addAndMakeVisible (*badge);
    }

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<UpdateChecker> checker;
    TestFace face;
    std::unique_ptr<VersionBadge> badge;
};

// Runs the message loop for the given time, so that timers, repaints and posted messages get their
// turn. Everything here happens on the message thread, so without these calls nothing asynchronous
// would be delivered between two shots.
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream starts at the end of an existing file, so an old picture has to go first
    // or the new one would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const auto ok = out.openedOk() && png.writeImageToStream (image, out);
    std::printf ("%s %s\n", ok ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8());
    return ok;
}

// Takes the whole display with ImageMagick's import, which shows the call-out as the window
// manager presents it and not only as the component paints itself. Waits up to 20 seconds. It
// returns nothing, so it has no say in main's exit code.
void screenShot (const juce::File& file)
{
    juce::ChildProcess import;

    if (import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }))
        import.waitForProcessToFinish (20000);

    std::printf ("screen %s\n", file.getFullPathName().toRawUTF8());
}

/** The call-out box: a child of the window it points into, or on the desktop without one. */
juce::CallOutBox* openCallout (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            return box;

    // Counts down from the end of the desktop's list, where the front-most components are.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
            return box;

    return nullptr;
}

// Lays the tiles out row by row in cells as large as the widest and the tallest tile, with a gap
// of 10 pixels around each. columns must be at least 1, since it is a divisor. An empty list gives
// a blank strip 10 pixels high.
juce::Image stitch (const std::vector<juce::Image>& tiles, int columns)
{
    int w = 0, h = 0;

    for (const auto& t : tiles)
    {
        w = std::max (w, t.getWidth());
        h = std::max (h, t.getHeight());
    }

    // Rounds up, so that a part-filled last row gets its place: 6 tiles in 4 columns make (6 + 3)
    // / 4 = 2 rows.
    const auto rows = ((int) tiles.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::ARGB, columns * (w + 10) + 10, rows * (h + 10) + 10, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff050509));

    // The remainder picks the column and the quotient the row: tile 5 of a sheet with 4 columns
    // lands in column 1 of row 1, both counted from 0.
    for (size_t i = 0; i < tiles.size(); ++i)
        g.drawImageAt (tiles[i], 10 + (int) (i % (size_t) columns) * (w + 10), 10 + (int) (i / (size_t) columns) * (h + 10));

    return sheet;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: about_shots <output folder>\n");
        return 2;
    }

    // Declared before any component, so that JUCE is shut down only after all of them are gone.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    out.createDirectory();
    // createTempFile only picks an unused name; the next call makes it a folder, which keeps the
    // scene's settings file apart from any other.
    const auto work = juce::File::createTempFile ("about-shots");
    work.createDirectory();
    bool ok = true;

    const std::string upToDate = R"({"schema":1,"latest":"1.0.0","outdated":false})";
    const std::string newer = R"({"schema":1,"latest":"1.1.0","outdated":true,"url":"https://velmora.example/amps/sorrelwick-amp/download"})";
    // The scene's lambda refers to this variable, so it is declared before the scene and outlives
    // it. Assigning to it changes the answer to the next request.
    std::pair<int, std::string> reply { 200, upToDate };

    Scene scene (work.getChildFile ("update.settings"), [&reply] { return reply; });
    juce::DocumentWindow window ("Sorrelwick Amp (about shots)", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (true);
    // The face belongs to the scene, so the window must not delete it; true fits the window to the
    // face's size.
    window.setContentNonOwned (&scene.face, true);
    window.setTopLeftPosition (20, 20);
    window.setVisible (true);
    pump (400);

    // Snapshots the badge alone at four times its size, 360 by 136 pixels. A failed write is kept
    // in ok, and the run goes on.
    auto badgeShot = [&] (const char* name)
    {
        scene.badge->repaint();
        pump (50);
        ok &= writePng (scene.badge->createComponentSnapshot (scene.badge->getLocalBounds(), true, 4.0f), out.getChildFile (name));
    };

    // The badge, plain and with the newer-release dot.
    badgeShot ("badge-plain.png");
    // Writes the stored release by hand, which brings up the dot without a check. It is removed
    // again after the two shots, so that the panels below start without it.
    scene.settings->setValue ("updateLastSeenLatest", "1.1.0");
    badgeShot ("badge-dot.png");
    ok &= writePng (scene.face.createComponentSnapshot (scene.face.getLocalBounds()), out.getChildFile ("face-with-badge-dot.png"));
    scene.settings->removeValue ("updateLastSeenLatest");

    // The about panel as an overlay and as a call-out, in English and German.
    for (const auto* language : { "en", "de" })
    {
        const ScopedLanguage chosen (language);
        scene.badge->showAbout (&scene.face, VersionBadge::Page::about);
        pump (300);
        ok &= writePng (scene.face.createComponentSnapshot (scene.face.getLocalBounds()),
                        out.getChildFile ("about-overlay-" + juce::String (language) + ".png"));

        // Check: a newer release, then the veil is dismissed with Escape.
        reply = { 200, newer };
        // Needs the overlay that showAbout() opened above, so it comes before Escape closes it.
        scene.badge->getOverlay()->getPanel().runCheck();
        pump (600);
        ok &= writePng (scene.face.createComponentSnapshot (scene.face.getLocalBounds()),
                        out.getChildFile ("about-overlay-" + juce::String (language) + "-update.png"));
        // Calls the handler directly, so the shot doesn't depend on which window has the keyboard
        // focus.
        scene.badge->getOverlay()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        pump (200);
        // Puts the settings and the reply back, so that the call-out and the next language start
        // from the up-to-date state.
        scene.settings->removeValue ("updateLastSeenLatest");
        reply = { 200, upToDate };

        // A made-up single click at (10, 10), inside the badge, without a drag. It opens the
        // call-out through the badge's own mouse handling.
        scene.badge->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {}, 1.0f, 0, 0, 0, 0,
                                                scene.badge.get(), scene.badge.get(), juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                                juce::Time::getCurrentTime(), 1, false));
        pump (600);

        if (auto* box = openCallout (window))
        {
            ok &= writePng (box->createComponentSnapshot (box->getLocalBounds()), out.getChildFile ("about-callout-" + juce::String (language) + ".png"));
            screenShot (out.getChildFile ("screen-callout-" + juce::String (language) + ".png"));
            // The box goes away through the message loop, so the pump has to follow; otherwise
            // openCallout() could find this box again in the next pass.
            box->dismiss();
            pump (300);
        }
        else
        {
            std::fprintf (stderr, "no call-out box appeared\n");
            ok = false;
        }
    }

    // Every language, in the states with the longest texts.
    std::vector<juce::Image> tiles;

    for (const auto& row : translationTable())
    {
        const ScopedLanguage chosen (row.language);
        // A new panel for each language, made while that language is in force. It is never put in
        // a window, so resized() is called by hand to lay out the texts before they are measured.
        auto panel = scene.badge->makePanel();
        panel->setInOverlay (true);
        panel->showUpdateStatus ("1.1.0", juce::URL ("https://velmora.example/d"));
        panel->resized();
        const auto clipped = panel->clippedTexts();

        // Fails the run but still adds the tile below, so the cut-off text can be seen on the
        // sheet.
        if (! clipped.isEmpty())
        {
            std::fprintf (stderr, "%s: cut off: %s\n", row.language, clipped.joinIntoString (" | ").toRawUTF8());
            ok = false;
        }

        tiles.push_back (panel->createComponentSnapshot (panel->getLocalBounds()));
    }

    ok &= writePng (stitch (tiles, 4), out.getChildFile ("about-every-language.png"));

    // The status line's other states.
    {
        // The vector still holds the language tiles, which must not get into this sheet.
        tiles.clear();
        auto panel = scene.badge->makePanel();
        panel->setInOverlay (true);
        reply = { 200, upToDate };
        panel->runCheck();
        // Taken before the message loop runs again, so it shows the panel as runCheck() left it;
        // the next tile comes 600 ms later.
        tiles.push_back (panel->createComponentSnapshot (panel->getLocalBounds()));
        pump (600);
        tiles.push_back (panel->createComponentSnapshot (panel->getLocalBounds()));
        // Status 0 makes connect() return false, which gives the third tile its failed check.
        reply = { 0, {} };
        panel->runCheck();
        pump (600);
        tiles.push_back (panel->createComponentSnapshot (panel->getLocalBounds()));
        ok &= writePng (stitch (tiles, 3), out.getChildFile ("about-status-states.png"));
    }

    window.clearContentComponent();
    work.deleteRecursively();
    return ok ? 0 : 1;
}
