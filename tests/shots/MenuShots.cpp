// Opens the face's menus, the cabinet sheet, the text prompt and a warning
// box over the dashboard art on a test window and takes a screen shot of
// each, for judging them by eye:
//     menu_shots <output folder> <factory root>
// Needs a display with a window manager (run it under Xvfb with openbox).

#include "core/ChannelFixture.h"
#include "core/TestProduct.h"

#include "core/ParameterIds.h"
#include "core/folders/ProductFolders.h"
#include "core/presets/Presets.h"
#include "panel/CabPanel.h"
#include "panel/EffectMenus.h"
#include "panel/FaceActions.h"
#include "panel/FaceMenuLook.h"
#include "panel/FaceMenus.h"
#include "panel/FileServices.h"
#include "panel/PresetMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace tamsvik;
using namespace tamsvik::face;

constexpr float shotScale = 0.75f;

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

void screenShot (const juce::File& file)
{
    juce::ChildProcess import;

    if (import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }))
        import.waitForProcessToFinish (20000);

    std::printf ("screen %s\n", file.getFullPathName().toRawUTF8());
}

/** The dashboard art as the face shows it, with a veil for the sheet. */
class FaceBackdrop : public juce::Component
{
public:
    FaceBackdrop (juce::Image art, juce::Image view) : image (std::move (art)), still (std::move (view)) {}

    void paint (juce::Graphics& g) override
    {
        // The windscreen shows the still picture through the dashboard's glass.
        g.fillAll (juce::Colours::black);

        if (still.isValid())
            g.drawImage (still, getLocalBounds().toFloat().withHeight ((float) getHeight() * 0.44f), juce::RectanglePlacement::fillDestination);

        g.drawImage (image, getLocalBounds().toFloat());

        if (veiled)
            g.fillAll (juce::Colours::black.withAlpha (0.55f));
    }

    juce::Image image, still;
    bool veiled = false;
};

/** The menus' host over a real processor, as the Console is. */
class ShotHost : public FaceMenuHost
{
public:
    ShotHost (juce::AudioProcessor::WrapperType wrapper, juce::LookAndFeel& look, const Product& product = test::sorrelwickProduct())
        : processor (test::makeProcessor (product, wrapper)), presenter (&look)
    {
    }

    EditorSurface& surface() override { return editorSurfaceOf (*processor); }
    MenuPresenter& menuPresenter() override { return presenter; }
    void closePendingBatch() override {}
    juce::PopupMenu::Options menuOptions() override { return options; }
    juce::StringArray demoNames() const override { return processor->demoNames(); }
    bool isDemoPlaying() const override { return processor->isDemoPlaying(); }
    int demoIndex() const override { return processor->demoIndex(); }
    void addWindowSections (juce::PopupMenu& menu) override
    {
        menu.addSectionHeader ("WINDOW");
        menu.addItem ("Full screen", true, false, [] {});
    }

    std::unique_ptr<AmpProcessor> processor;
    AsyncMenuPresenter presenter;
    juce::PopupMenu::Options options;
};

juce::PopupMenu::Options at (juce::Component& face, int x, int y)
{
    const auto screen = face.localPointToGlobal (juce::Point<int> (x, y));
    return juce::PopupMenu::Options().withTargetScreenArea ({ screen.x, screen.y, 1, 1 }).withParentComponent (nullptr);
}

/** The newest menu window on the desktop. */
juce::Component* newestMenuWindow (juce::Component& face)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != face.getTopLevelComponent())
            return c;

    return nullptr;
}

/** Opens the menu, then presses "down" steps times and "right" to open the sub-menu under the highlight. */
void showAndShoot (juce::PopupMenu menu, juce::LookAndFeel& look, juce::PopupMenu::Options options, const juce::File& file,
                   juce::Component& face, int downSteps = -1)
{
    menu.setLookAndFeel (&look);
    menu.showMenuAsync (options);
    pump (400);

    if (downSteps >= 0)
    {
        if (auto* window = newestMenuWindow (face))
        {
            for (int i = 0; i <= downSteps; ++i)
                window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

            window->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
            pump (400);
        }
    }

    screenShot (file);
    juce::PopupMenu::dismissAllActiveMenus();
    pump (300);

    // Xvfb keeps what a closed menu covered until the face paints it again.
    face.getTopLevelComponent()->repaint();
    pump (300);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: menu_shots <output folder> <factory root>\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File factoryRoot (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    out.createDirectory();

    const ProductFolders folders ("SorrelwickAmp", factoryRoot);
    auto art = loadArtImage (folders, "dashboard.webp", "SORRELWICK_ART_DIR");

    if (! art.isValid())
    {
        std::fprintf (stderr, "no dashboard art under %s\n", factoryRoot.getFullPathName().toRawUTF8());
        return 1;
    }

    FaceMenuLook look;
    FaceBackdrop face (art, loadArtImage (folders, "still.jpg", "SORRELWICK_ART_DIR"));
    face.setLookAndFeel (&look);
    face.setSize (juce::roundToInt (1672 * shotScale), juce::roundToInt (941 * shotScale));

    // A real window with the focus: popup menus close at once when no window of the program has it.
    juce::DocumentWindow window ("Sorrelwick Amp (menu shots)", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (0);
    window.setContentNonOwned (&face, true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    window.toFront (true);
    face.setWantsKeyboardFocus (true);
    face.grabKeyboardFocus();
    pump (800);

    const auto px = [] (float units) { return juce::roundToInt (units * shotScale); };

    ShotHost plugin (juce::AudioProcessor::wrapperType_VST3, look);
    // The stand-alone program's settings menu with the factory's DEMO section, one clip playing.
    auto onFactory = test::sorrelwickProduct();
    onFactory.factoryRoot = factoryRoot;
    ShotHost standalone (juce::AudioProcessor::wrapperType_Standalone, look, onFactory);
    standalone.processor->selectDemo (2);
    auto& state = plugin.parameters();
    setRealValue (state, ids::limiterOn, 1.0f);
    setRealValue (state, ids::gateOn, 1.0f);
    setRealValue (state, ids::gateThreshold, -63.0f);
    setRealValue (state, ids::tunerOn, 1.0f);
    setRealValue (state, ids::outBoost, 3.0f);
    setRealValue (state, ids::delayDiv, 5.0f);
    setRealValue (state, ids::reverbType, 3.0f);
    setRealValue (standalone.parameters(), ids::stereoMode, 1.0f);

    showAndShoot (outputMenu (plugin), look, at (face, px (1420), px (520)), out.getChildFile ("menu-output.png"), face);
    showAndShoot (gateMenu (plugin), look, at (face, px (300), px (640)), out.getChildFile ("menu-gate.png"), face, 2);
    showAndShoot (boostMenu (plugin), look, at (face, px (1030), px (640)), out.getChildFile ("menu-boost.png"), face);
    showAndShoot (tunerMenu (plugin), look, at (face, px (480), px (620)), out.getChildFile ("menu-tuner.png"), face, 2);
    showAndShoot (settingsMenu (standalone), look, at (face, px (760), px (260)), out.getChildFile ("menu-settings.png"), face);
    showAndShoot (registerMenu (plugin, 1), look, at (face, px (1290), px (700)), out.getChildFile ("menu-register.png"), face);
    showAndShoot (drawnCabinetMenu (plugin), look, at (face, px (1250), px (300)), out.getChildFile ("menu-cabinet.png"), face);
    showAndShoot (delayMenu (plugin), look, at (face, px (640), px (560)), out.getChildFile ("menu-delay.png"), face);
    showAndShoot (reverbMenu (plugin), look, at (face, px (1160), px (660)), out.getChildFile ("menu-reverb.png"), face);

    // The DRIVE knob's popup as the face builds it, turning smoothly: its last item saves the nearest capture.
    showAndShoot (driveMenu (false, [] (bool) {}, [] {}), look, at (face, px (760), px (620)), out.getChildFile ("menu-drive-save.png"),
                  face);

    // The preset menu with a few presets, one current and changed.
    {
        auto& engine = *plugin.surface().getChannelEngine();
        channels::Presets presets (engine.getHost(), dynamic_cast<channels::PresetHost&> (engine.getHost()), engine.getChannels());
        engine.getChannels().channelNode();

        for (auto name : { "Lead 10", "Lead 2", "Clean Verb", "Crunch Rhythm" })
            presets.save (name);

        setRealValue (state, ids::gateThreshold, -40.0f);
        FaceDialogs dialogs (&face, &look);
        PresetMenu menu (plugin.surface(), presets, dialogs, plugin.presenter);
        showAndShoot (menu.build (menu.readState()), look, at (face, px (600), px (760)), out.getChildFile ("menu-preset.png"), face);

        for (auto name : presets.list())
            presets.fileFor (name).deleteFile();
    }

    // The cabinet sheet over the veiled face: the factory folders and the user's own.
    {
        auto set = channels::sorrelwickChannels();
        set.drawnCabinets = false;
        test::FakeChannelHost host (set);
        host.folders = ProductFolders ("SorrelwickAmp", factoryRoot, host.userRoot.get());
        const auto user = userIrFolder (host.folders);
        for (auto name : { "Mesa 4x12 Close.wav", "Studio Blend.wav", "2x12 Room Air.wav" })
            test::writeIr (user.getChildFile (name), name);
        channels::Channels store (host, set);
        store.refreshCabFiles();
        store.chooseCab (store.factoryCabCount() + 1);
        host.set (ids::cabOn, 1.0f);

        face.veiled = true;
        face.repaint();
        CabPanel panel (store, { face.getWidth() - px (72), face.getHeight() - px (72) });
        face.addAndMakeVisible (panel);
        panel.setCentrePosition (face.getLocalBounds().getCentre());
        pump (500);
        screenShot (out.getChildFile ("cabinet-sheet.png"));

        host.set (ids::cabOn, 0.0f);
        panel.refresh();
        pump (300);
        screenShot (out.getChildFile ("cabinet-sheet-bypassed.png"));
        face.removeChildComponent (&panel);
        face.veiled = false;
        face.repaint();
    }

    // The text prompt and a warning box.
    {
        auto* prompt = quorvane::appkit::textPrompt ("Save preset", "Crunch Rhythm", [] (const juce::String&) {},
                                                     FaceDialogs::promptStyle (&look));
        prompt->centreAroundComponent (&face, prompt->getWidth(), prompt->getHeight());
        pump (500);
        screenShot (out.getChildFile ("prompt-save-preset.png"));
        prompt->exitModalState (0);
        pump (300);

        FaceDialogs dialogs (&face, &look);
        dialogs.warn ("Not added", "Huge Hall.wav\n\nA cabinet is kept inside the session it plays in, and an IR over 8 MB does not fit.");
        pump (500);
        screenShot (out.getChildFile ("box-not-added.png"));

        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                box->exitModalState (0);

        pump (300);
    }

    face.setLookAndFeel (nullptr);
    return 0;
}
