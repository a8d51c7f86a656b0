// The Console's menu seams, cabinet sheet, drops and clicks on a real processor.
#include "CabinetFixture.h"
#include "TestFace.h"

#include "core/BuiltFactory.h"
#include "core/ProcessorDriving.h"

#include "core/ParameterIds.h"
#include "face/TunerFace.h"
#include "face/WidgetEvents.h"
#include "panel/CabPanel.h"
#include "panel/EffectMenus.h"
#include "panel/sections/DriveSection.h"
#include "panel/sections/EffectsSection.h"
#include "panel/sections/StatusSection.h"
#include "panel/sections/TunerSection.h"

using namespace tamsvik;
using namespace tamsvik::face;
using test::describe;

namespace
{
/** A Console on a processor of the product given, with the test's menus, choosers, trash and boxes. */
struct ServicedConsole
{
    explicit ServicedConsole (const Product& product)
        : rig (juce::AudioProcessor::wrapperType_Undefined, test::testPlaces(), product)
    {
        console().useServices (presenter, choosers, trash, dialogs);
    }

    // The Console's deferred start-up step runs before it goes, so nothing is left posted.
    ~ServicedConsole() { juce::MessageManager::getInstance()->runDispatchLoopUntil (400); }

    Console& console() { return *rig.console; }
    juce::StringArray lastMenu() { return describe (presenter.last().menu); }

    test::ConsoleRig rig;
    test::RecordingPresenter presenter;
    test::FakeChoosers choosers;
    test::FakeTrash trash;
    test::RecordingDialogs dialogs;
};

struct ConsoleMenus : ::testing::Test, ServicedConsole
{
    ConsoleMenus() : ServicedConsole (test::sorrelwickProduct()) {}
};

TEST_F (ConsoleMenus, EverySeamShowsItsMenu)
{
    console().showOutputMenu();
    EXPECT_EQ (lastMenu()[0], "[LIMITER]");
    console().showGateMenu();
    EXPECT_EQ (lastMenu()[0], "[GATE]");
    showTunerMenu (console().menuHost());
    EXPECT_EQ (lastMenu()[0], "[TUNER]");
    console().showSettingsMenu();
    EXPECT_TRUE (lastMenu().contains ("[OUTPUT]"));
    console().showDelayMenu();
    EXPECT_EQ (lastMenu()[0], "1/1");
    console().showReverbMenu();
    EXPECT_TRUE (lastMenu().contains ("[PLACE]"));
    console().showRegisterMenu (0);
    EXPECT_EQ (lastMenu()[0], "Copy A to B");
    EXPECT_EQ (presenter.last().options.getTargetComponent(), &console().findSection<face::ToneSection>()->getRecallKey (0));

    // This product draws its cabinets: the CAB slider's popup opens their menu.
    auto& cabSlider = console().findSection<face::EffectsSection>()->getSlider (2);
    cabSlider.onPopup (test::Mouse { cabSlider }.at ({}));
    EXPECT_EQ (lastMenu()[0], "[CABINET]");

    console().showPresetMenu();
    EXPECT_EQ (presenter.last().options.getTargetComponent(), &console().findSection<StatusSection>()->getPresetLegend());
    EXPECT_TRUE (lastMenu().contains ("Init"));

    juce::PopupMenu boost;
    console().addBoostLevels (boost);
    EXPECT_EQ (describe (boost)[0], "[TURBO OUTPUT]");
}

TEST_F (ConsoleMenus, ChoicesReachTheParametersThroughTheFace)
{
    console().showOutputMenu();
    ASSERT_TRUE (triggerMenuItem (presenter.last().menu, "On"));
    const auto on = rig.parameter (ids::limiterOn).getValue() > 0.5f;
    console().showOutputMenu();
    EXPECT_EQ (lastMenu()[1], on ? "On *" : "On");

    console().showReverbMenu();
    presenter.last().onResult (reverbPostId);
    EXPECT_GT (rig.parameter (ids::reverbPlace).getValue(), 0.5f);
}

TEST_F (ConsoleMenus, TheTunerFaceFollowsItsSwitchesAndShowsTheMuteOnlyWhileOn)
{
    auto& tuner = console().findSection<TunerSection>()->getTunerFace();
    const auto shown = [&tuner] { return juce::String (tuner.on ? "on" : "off") + (tuner.mute ? " muted" : ""); };
    EXPECT_EQ (shown(), "on");

    // Through the tuner menu, as the player switches them.
    showTunerMenu (console().menuHost());
    ASSERT_TRUE (triggerMenuItem (presenter.last().menu, "Mute the amp"));
    EXPECT_EQ (shown(), "on muted");
    showTunerMenu (console().menuHost());
    ASSERT_TRUE (triggerMenuItem (presenter.last().menu, "On"));
    EXPECT_EQ (shown(), "off") << "the mute switch stays on, but shows only while the tuner is on";

    // From the host: the mute switch alone while the tuner is off changes nothing.
    rig.parameter (ids::tunerMute).setValueNotifyingHost (0.0f);
    EXPECT_EQ (shown(), "off");
    rig.parameter (ids::tunerOn).setValueNotifyingHost (1.0f);
    EXPECT_EQ (shown(), "on");
    rig.parameter (ids::tunerMute).setValueNotifyingHost (1.0f);
    EXPECT_EQ (shown(), "on muted");
}

TEST_F (ConsoleMenus, TheCabinetSheetListsTheCabinetsAndItsOkClosesIt)
{
    console().setSize (1254, 706);
    console().showCabs();
    auto* sheet = test::sheetOf (console());
    ASSERT_NE (sheet, nullptr);
    auto* panel = dynamic_cast<CabPanel*> (&sheet->getContent());
    ASSERT_NE (panel, nullptr);
    EXPECT_LE (panel->getWidth(), 1254);
    EXPECT_FALSE (panel->getSections().empty());

    panel->key ("OK").onClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (test::sheetOf (console()), nullptr);
}

TEST_F (ConsoleMenus, TheCabinetSheetForwardsItsEventsToTheFacesListenerWhenOneIsSet)
{
    console().showCabs();
    auto* panel = dynamic_cast<CabPanel*> (&test::sheetOf (console())->getContent());
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->onForward);
    panel->onForward (CabinetEvent::hovered, 2, "Room"); // no listener yet: nothing happens

    juce::StringArray heard;
    console().cabinetListener = [&] (CabinetEvent event, int index, const juce::String& name)
    {
        heard.add ((event == CabinetEvent::chosen ? "chosen " : "hovered ") + juce::String (index) + " " + name);
    };
    panel->onForward (CabinetEvent::hovered, 1, "Greenback 4x12");
    panel->onForward (CabinetEvent::chosen, 1, "Greenback 4x12");
    panel->onForward (CabinetEvent::hovered, -1, {});
    EXPECT_EQ (heard, (juce::StringArray { "hovered 1 Greenback 4x12", "chosen 1 Greenback 4x12", "hovered -1 " }));
}

TEST_F (ConsoleMenus, DropsAreRefusedWhileTheFaceDrawsItsCabinets)
{
    test::TemporaryFolder folder;
    test::writeIr (folder / "in.wav", "in");
    juce::FileDragAndDropTarget& target = console();
    EXPECT_FALSE (target.isInterestedInFileDrag ({ (folder / "in.wav").getFullPathName() }));
}

TEST_F (ConsoleMenus, TheCabinetSelectorFollowsTheDrawnCabinets)
{
    console().cabinetsChanged();
    auto& selector = console().findSection<EffectsSection>()->getSlider (2);
    EXPECT_EQ (selector.stepCount, juce::jmax (2, (int) channels::sorrelwickChannels().cabinets.size()));
    EXPECT_TRUE (selector.isEnabled());
}

TEST_F (ConsoleMenus, TheSavedCaptureNeedsACapture)
{
    console().saveCapture();
    EXPECT_TRUE (choosers.titles.isEmpty());

    console().captureExport = []
    {
        CaptureExport capture { "Plexi", {}, 0.0 };
        capture.bytes.append ("{}", 2);
        return capture;
    };
    console().saveCapture();
    ASSERT_EQ (choosers.titles.size(), 1);
    EXPECT_EQ (choosers.suggested[0].getFileName(), "SorrelwickAmp-NamA2-Plexi.nam");
}

void setValue (AmpProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

TEST (ConsoleCapture, TheDrivePopupSavesThePlayingCaptureAndAFailedWriteSaysSo)
{
    ServicedConsole face (test::productOnBuiltFactory());
    auto& processor = *face.rig.processor;
    processor.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (test::runUntil ([&] { return editorSurfaceOf (processor).captureStepCount() > 0; }));
    setValue (processor, ids::preampSmooth, 0.0f);
    setValue (processor, ids::preampGain, 8.0f);
    processor.tick();

    // The popup's last item saves, whichever way the DRIVE knob turns.
    face.console().findSection<face::DriveSection>()->getKnob().onPopup();
    const auto items = test::itemsOf (face.presenter.last().menu);
    ASSERT_FALSE (items.empty());
    EXPECT_TRUE (items.back().text.endsWith (" as .nam..."));
    ASSERT_TRUE (triggerMenuItem (face.presenter.last().menu, items.back().text));
    ASSERT_EQ (face.choosers.titles.size(), 1);
    EXPECT_EQ (face.choosers.suggested[0].getFileName(), "SorrelwickAmp-NamA2-gain-10-boost-off-4h30.nam");

    test::TemporaryFolder folder;
    const auto target = folder / "Copper.nam";
    face.choosers.saveAnswer (target);
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, editorSurfaceOf (processor).exportCapture().bytes);
    EXPECT_TRUE (face.dialogs.warnings.empty());

    // A folder where the chosen file would go cannot be written over.
    const auto blocked = folder / "blocked.nam";
    ASSERT_TRUE (blocked.getChildFile ("inside").create());
    face.console().saveCapture();
    face.choosers.saveAnswer (blocked);
    ASSERT_EQ (face.dialogs.warnings.size(), 1u);
    EXPECT_EQ (face.dialogs.warnings[0].title, "Not saved");
    EXPECT_EQ (face.dialogs.warnings[0].text, blocked.getFullPathName());
}

TEST (ConsoleDemo, TheSettingsMenuOffersTheClipsThatExistAndPlaysThem)
{
    {
        ServicedConsole plain (test::sorrelwickProduct());
        plain.console().showSettingsMenu();
        EXPECT_FALSE (plain.lastMenu().contains ("[DEMO]")) << "no clip files, no section";
    }

    ServicedConsole face (test::demoTestProduct());
    auto& surface = editorSurfaceOf (*face.rig.processor);
    const auto demoLines = [&face]
    {
        face.console().showSettingsMenu();
        const auto lines = face.lastMenu();
        const auto header = lines.indexOf ("[DEMO]");
        return header < 0 ? juce::StringArray() : juce::StringArray (lines.begin() + header, lines.size() - header);
    };

    // No clip chosen yet: the first counts as chosen.
    EXPECT_EQ (demoLines(), (juce::StringArray { "[DEMO]", "Play", "Funk Chords *", "Blues Lead" }));

    ASSERT_TRUE (triggerMenuItem (face.presenter.last().menu, "Play"));
    EXPECT_TRUE (surface.isDemoPlaying());
    EXPECT_EQ (demoLines()[1], "Play *");
    ASSERT_TRUE (triggerMenuItem (face.presenter.last().menu, "Play"));
    EXPECT_FALSE (surface.isDemoPlaying());

    ASSERT_TRUE (triggerMenuItem (face.presenter.last().menu, "Funk Chords"));
    EXPECT_EQ (surface.demoIndex(), 0);
    EXPECT_TRUE (surface.isDemoPlaying());

    // The choice lives in the processor: a face opened again shows it.
    face.rig.console = std::make_unique<Console> (*face.rig.processor, std::make_unique<BlankPicture>(), test::testPlaces(), Look {});
    face.console().useServices (face.presenter, face.choosers, face.trash, face.dialogs);
    EXPECT_EQ (demoLines(), (juce::StringArray { "[DEMO]", "Play *", "Funk Chords *", "Blues Lead" }));
}
} // namespace
