/*
 * Opens the product's editor on a real processor and compares the face with expected positions,
 * states, settings and drawing. EditorRig builds the pair and takes it down in the order JUCE
 * needs; the menu helpers read a menu's lines and run an item's action without showing it. Tests
 * that write settings use a product under a name of their own, because settings are kept by
 * product and a new editor reads them as it opens. The later tests go through the canvas's
 * children to check stacking, repaints, overlapping captions and the room for translated text.
 */
#include "core/BuiltFactory.h"
#include "core/TestProduct.h"
#include "core/channels/ChannelEngine.h"
#include "core/settings/SettingsStore.h"
#include "core/ui/MissingFileBanner.h"
#include "face/Meters.h"
#include "face/TunerFace.h"
#include "face/WidgetEvents.h"
#include "panel/EditorFactory.h"
#include "panel/LanternfellEditor.h"
#include "panel/PanelTestArt.h"
#include "panel/ProductPlaces.h"
#include "face/LabelFont.h"
#include "face/LearnGlass.h"
#include "drive/TitanDrive.h"
#include "face/EngravedCaptions.h"
#include "panel/Dashboard.h"
#include "panel/FaceMenus.h"
#include "appkit/Translations.h"
#include "panel/sections/DriveSection.h"
#include "panel/sections/EffectsSection.h"
#include "panel/sections/LevelsSection.h"
#include "panel/sections/TunerSection.h"

#include <gtest/gtest.h>

#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>

namespace tamsvik::test
{
namespace
{
using lanternfell::LanternfellEditor;

/** The editor's product under a build name of a test's own, so that its
    settings file is its own while other test programs run beside it. */
const Product& productNamed (const char* name)
{
    // The map is static and holds pointers, so a returned reference stays valid while more names
    // are added, for the rest of the program.
    static std::map<juce::String, std::unique_ptr<Product>> products;
    auto& product = products[name];

    // The first call for a name copies the editor's product and renames the copy; later calls
    // return that same object, so a test and its rig agree on the settings they use.
    if (product == nullptr)
    {
        product = std::make_unique<Product> (editorProduct());
        product->name = name;
    }

    return *product;
}

quorvane::appkit::SettingsStore& settingsOf (const Product& product)
{
    return quorvane::appkit::SettingsStore::forProduct (product);
}

/** The product's processor and its editor, as the factory makes it. */
struct EditorRig
{
    explicit EditorRig (const Product& product = editorProduct())
    {
        // The art is selected before the processor and editor are made, as the editor is built
        // from it.
        useBuildArt();
        processor = makeProcessor (product);
        // If the factory's editor were of another class the cast would give null, so the opening
        // test asserts on the pointer first.
        editor.reset (dynamic_cast<LanternfellEditor*> (lanternfell::editorFactory (*processor)));
    }

    ~EditorRig()
    {
        // JUCE expects the processor to be told before its editor is deleted. The editor then goes
        // first, since it still refers to the processor.
        if (editor != nullptr)
            audioProcessorOf (*processor).editorBeingDeleted (editor.get());

        editor.reset();
        processor.reset();
    }

    int activeChannel() const { return processor->getChannelEngine()->channels.activeChannel(); }

    std::unique_ptr<AmpProcessor> processor;
    std::unique_ptr<LanternfellEditor> editor;
};

/** The items of a menu with their texts, ticks and whether they are enabled. */
struct MenuLine
{
    juce::String text;
    bool ticked, enabled, header;
};

std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;

    // The iterator stays on the menu's top level by default, so items inside sub-menus do not
    // appear in the result.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back ({ item.text, item.isTicked, item.isEnabled, item.isSectionHeader });
    }

    return lines;
}

// Gives the first line with exactly this text, or null. The pointer refers into the vector passed
// in, so with a temporary vector it may be used only within the same expression.
const MenuLine* find (const std::vector<MenuLine>& lines, const juce::String& text)
{
    for (const auto& line : lines)
        if (line.text == text)
            return &line;

    return nullptr;
}

// Runs the first matching item that has an action, which passes over a header of the same text.
// FAIL leaves only this function, so the calling test goes on after a missing item.
void choose (juce::PopupMenu menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().action != nullptr)
            return it.getItem().action();

    FAIL() << "no item " << text;
}
} // namespace

//==============================================================================
TEST (ProductPlaces, EveryPlaceAsTheFaceTableSaysAndTheDialInsideTheTuner)
{
    const auto& skin = panelSkin();
    const auto p = lanternfell::makePlaces (skin);
    using R = juce::Rectangle<float>;

    // Expected places are in the face's own units, 1672 wide, and do not depend on the window's
    // size.
    struct Case
    {
        const char* what;
        R actual, expected;
    };

    const Case rects[] = {
        { "drive knob", p.driveKnob, { 652.7f, 544.5f, 160.0f, 160.0f } },
        { "tone row", p.toneRow.area(), { 1158.1f, 530.5f, 379.9f, 118.0f } },
        { "switch row", p.switchRow.area(), { 1294.75f, 651.5f, 243.0f, 72.0f } },
        { "slider 1", p.sliderRects[0], { 248.0f, 796.0f, 399.0f, 32.0f } },
        { "slider 2", p.sliderRects[1], { 241.0f, 843.0f, 405.0f, 32.0f } },
        { "slider 3", p.sliderRects[2], { 1020.0f, 827.0f, 412.0f, 32.0f } },
        { "slider legend 1", p.sliderLegendRects[0], { 248.0f, 759.0f, 399.0f, 30.0f } },
        { "slider legend 2", p.sliderLegendRects[1], { 241.0f, 820.0f, 405.0f, 30.0f } },
        { "slider legend 3", p.sliderLegendRects[2], { 1020.0f, 760.0f, 412.0f, 30.0f } },
        { "input meter", p.inputMeterRect, { 50.3f, 513.25f, 24.0f, 207.2f } },
        { "input fader", p.inputFaderRect, { 12.5f, 494.0f, 44.0f, 217.0f } },
        { "output meter", p.outputMeterRect, { 1596.5f, 513.25f, 24.0f, 207.2f } },
        { "output fader", p.outputFaderRect, { 1616.0f, 494.0f, 44.0f, 217.0f } },
        { "tuner", p.tunerRect, { 390.0f, 507.0f, 186.0f, 186.0f } },
        { "lamp 1", p.lampRects[0], { 47.3f, 486.0f, 30.0f, 30.0f } },
        { "lamp 2", p.lampRects[1], { 1592.2f, 486.2f, 30.0f, 30.0f } },
        { "lamp 3", p.lampRects[2], { 88.5f, 799.0f, 30.0f, 30.0f } },
        { "lamp 4", p.lampRects[3], { 1552.5f, 799.0f, 30.0f, 30.0f } },
        { "emblem", p.emblemRect, { 799.5f, 403.0f, 76.0f, 76.0f } },
        { "version", p.versionRect, { 700.0f, 760.0f, 275.0f, 30.0f } },
        { "load", p.loadRect, { 857.0f, 837.0f, 110.0f, 28.0f } },
        { "spare", p.spareRect, { 857.0f, 809.0f, 110.0f, 28.0f } },
        { "preset", p.presetRect, { 700.0f, 801.0f, 120.0f, 73.0f } },
        { "gate legend", p.gateRect, { 44.2f, 868.0f, 110.0f, 28.0f } },
        { "limiter legend", p.limiterRect, { 1510.0f, 868.0f, 124.0f, 28.0f } },
        { "learning glass", p.learnGlassRect, { 123.0f, 555.0f, 154.0f, 67.0f } },
        { "tuner window", p.tunerDial.textBox, { 453.0f, 654.0f, 59.0f, 22.0f } },
        { "windscreen", skin.faceGeometry().windscreen, { 0.0f, 0.0f, 1672.0f, 418.0f } },
    };

    for (const auto& c : rects)
    {
        SCOPED_TRACE (c.what);
        // Each side is compared with a small tolerance, as the places are floats and an exact
        // match could fail on rounding.
        EXPECT_NEAR (c.actual.getX(), c.expected.getX(), 1.0e-3f);
        EXPECT_NEAR (c.actual.getY(), c.expected.getY(), 1.0e-3f);
        EXPECT_NEAR (c.actual.getWidth(), c.expected.getWidth(), 1.0e-3f);
        EXPECT_NEAR (c.actual.getHeight(), c.expected.getHeight(), 1.0e-3f);
    }

    EXPECT_FLOAT_EQ (p.toneRow.pitch, 130.95f);
    EXPECT_FLOAT_EQ (p.toneRow.keySize, 118.0f);
    EXPECT_FLOAT_EQ (p.toneRow.minimumScale, 0.58f);
    EXPECT_EQ (p.toneRowValues, (std::array<float, 5> { 76.0f, 522.0f, 19.5938f, 12.0f, 16.0f }));
    EXPECT_EQ (p.filterKeyCentres[0], juce::Point<float> (1186.7f, 687.5f));
    EXPECT_EQ (p.filterKeyCentres[1], juce::Point<float> (1242.8f, 687.4f));
    EXPECT_FLOAT_EQ (p.keySize, 50.0f);
    EXPECT_FLOAT_EQ (p.switchRow.pitch, 57.5f);
    EXPECT_FLOAT_EQ (p.switchRow.keySize, 70.5f);
    EXPECT_FLOAT_EQ (p.switchRow.minimumScale, 0.75f);
    EXPECT_EQ (p.keyCaptionValues, (std::array<float, 3> { 654.0f, 728.0f, 52.0f }));
    EXPECT_TRUE (p.keyFrameShown);
    EXPECT_TRUE (p.captionsBelowKeys);
    EXPECT_EQ (p.reservedKeySlots, (std::vector<int> { 4, 5 }));
    EXPECT_EQ (p.recallKeyCentres[0], juce::Point<float> (678.2f, 30.4f));
    EXPECT_EQ (p.recallKeyCentres[5], juce::Point<float> (976.7f, 30.3f));
    EXPECT_FLOAT_EQ (p.recallKeySize, 44.0f);
    EXPECT_FLOAT_EQ (p.sliderAngle, 0.0f);
    EXPECT_FLOAT_EQ (p.sliderTravel, 54.0f);
    EXPECT_FLOAT_EQ (p.faderWidth, 16.0f);
    EXPECT_EQ (p.meterRange, (std::array<float, 2> { 8.0f, 9.0f }));
    EXPECT_FLOAT_EQ (p.lampGlow, 11.0f);
    EXPECT_EQ (p.emblemOutline.size(), 6u);
    EXPECT_FLOAT_EQ (p.gateAngle, 0.0f);
    EXPECT_FLOAT_EQ (p.captionHeight, 21.2265625f);
    EXPECT_TRUE (p.captionsFramed);

    // The dial: centred in the tuner's rectangle and lying within it.
    const auto& dial = p.tunerDial;
    // The tuner's rectangle starts at 390, 507 and is 186 square, so its centre is 390 + 93, 507 +
    // 93. A radius of 85 leaves 8 units free on each side.
    EXPECT_EQ (dial.centre, juce::Point<float> (483.0f, 600.0f));
    EXPECT_FLOAT_EQ (dial.radius, 85.0f);
    EXPECT_FLOAT_EQ (dial.halfAngle, juce::degreesToRadians (120.0f));
    EXPECT_TRUE (p.tunerRect.contains (juce::Rectangle<float> (2.0f * dial.radius, 2.0f * dial.radius).withCentre (dial.centre)));
    EXPECT_TRUE (p.tunerRect.contains (dial.textBox));
}

//==============================================================================
TEST (LanternfellEditor, OpensOnTheFaceWithEveryPartInItsPlace)
{
    EditorRig rig;
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;
    EXPECT_EQ (e.getWidth(), 1024);
    EXPECT_EQ (e.getHeight(), 576);
    EXPECT_TRUE (e.isResizable());

    // Bounds are in canvas units, not window pixels: the windscreen is 1672 wide although the
    // window opens at 1024, because the canvas is scaled as a whole.
    EXPECT_EQ (e.getGearLever().getBounds(), juce::Rectangle<int> (882, 517, 25, 207));
    // Component bounds are whole numbers while the art's centres are fractions, hence the
    // tolerance of one unit.
    EXPECT_NEAR (e.getTurboKey().getBounds().getCentreX(), 1031.5, 1.0);
    EXPECT_NEAR (e.getTurboKey().getBounds().getCentreY(), 643.3, 1.0);
    EXPECT_EQ (e.getWindscreen().getBounds(), juce::Rectangle<int> (0, 0, 1672, 418));
    EXPECT_EQ (e.getMonitor().getBounds(), juce::Rectangle<int> (123, 555, 154, 67));
    // The tuner face draws into the printed dial, in its own space.
    EXPECT_EQ (e.findSection<face::TunerSection>()->getTunerFace().getDial().centre, juce::Point<float> (93.0f, 93.0f));
    // The dial is the same as in the places table, moved into the tuner's own space: 453 - 390
    // gives 63 and 654 - 507 gives 147.
    EXPECT_EQ (e.findSection<face::TunerSection>()->getTunerFace().getDial().textBox, juce::Rectangle<float> (63.0f, 147.0f, 59.0f, 22.0f));
    EXPECT_EQ (e.getLearnGateKey().getBounds().getCentre(), juce::Point<int> (327, 577)) << "on its seat, below its caption";
    EXPECT_TRUE ((bool) e.getMonitor().getProperties()[ui::MissingFileBanner::roomProperty]);
    EXPECT_EQ (e.wiperKeyCount(), 4);
    EXPECT_EQ (e.searchlightKeyCount(), 2);
    EXPECT_EQ (e.getKnobRings().size(), 7u);
    // A fader that stands upright must be taller than it is wide; one that says it is horizontal
    // is let through.
    EXPECT_TRUE (e.getGateFader().getWidth() < e.getGateFader().getHeight() || e.getGateFader().horizontal);
    EXPECT_EQ (e.getWindscreen().getLabel(), rig.processor->editorCaption());
    EXPECT_TRUE (e.getWindscreen().isHosted());

    // The plain parameter list is gone; the face lays the missing-file banner over itself, once,
    // however it is made.
    const auto bannersOn = [] (const juce::Component& editor)
    {
        int count = 0;
        for (auto* child : editor.getChildren())
            count += dynamic_cast<ui::MissingFileBanner*> (child) != nullptr ? 1 : 0;
        return count;
    };
    EXPECT_EQ (bannersOn (e), 1);

    // The processor's own route to an editor must give the same class and a single banner too, not
    // a second one laid over the first.
    std::unique_ptr<juce::AudioProcessorEditor> hosted (rig.processor->createEditor());
    ASSERT_NE (hosted, nullptr);
    EXPECT_EQ (bannersOn (*hosted), 1);
    EXPECT_NE (dynamic_cast<LanternfellEditor*> (hosted.get()), nullptr);
    // This editor is outside the rig, so the processor is told about it here, before the pointer
    // deletes it.
    rig.processor->editorBeingDeleted (hosted.get());
}

TEST (LanternfellEditor, TheLeverAndTurboFollowTheChannel)
{
    EditorRig rig;
    auto& e = *rig.editor;

    struct Case
    {
        int channel, lever;
        bool turbo;
        int driveGear;
        const char* word;
    };

    // The first step from 5 to 4 keeps the gear and drops TURBO, and the following ones change the
    // gear as well. The lever counts gears from 0 and the windscreen from 1: channel 5 is lever 2
    // and drive gear 3.
    for (const auto& c : { Case { 5, 2, true, 3, "HI-GAIN" }, Case { 4, 2, false, 3, "HI-GAIN" }, Case { 1, 0, true, 1, "CLEAN" },
                           Case { 2, 1, false, 2, "CRUNCH" } })
    {
        SCOPED_TRACE (c.channel);
        e.selectChannel (c.channel);
        EXPECT_EQ (rig.activeChannel(), c.channel);
        // The detent is the lever's target and changes at once, while the timer still moves the
        // lever towards it.
        EXPECT_EQ (e.getGearLever().getDetent(), c.lever);
        EXPECT_TRUE (e.getGearLever().isTimerRunning()) << "the lever springs to its detent";
        EXPECT_EQ (e.getTurboKey().isOn(), c.turbo);
        EXPECT_EQ (e.getWindscreen().getGear(), c.driveGear);
        EXPECT_EQ (e.getWindscreen().getTurbo(), c.turbo);
        EXPECT_EQ (e.getNavHeader().title, c.word);
    }

    // The loop ended on channel 2. Clicking the key flips to 3, while setTurbo sets a state: true
    // on channel 3 changes nothing, and false leads back to 2.
    e.getTurboKey().onClick();
    EXPECT_EQ (rig.activeChannel(), 3) << "TURBO toggles the twin of the gear";
    e.setTurbo (true);
    EXPECT_EQ (rig.activeChannel(), 3);
    e.setTurbo (false);
    EXPECT_EQ (rig.activeChannel(), 2);
}

TEST (LanternfellEditor, DigitKeysShiftGearsAndTTogglesTurbo)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.selectChannel (0);

    auto press = [&e] (juce::juce_wchar c) { return test::pressKey (e, juce::KeyPress (c, {}, c)); };

    EXPECT_TRUE (press ('3'));
    // Halving the channel drops the TURBO bit, so this checks the gear whichever twin is chosen.
    EXPECT_EQ (rig.activeChannel() / 2, 2);
    EXPECT_TRUE (press ('2'));
    EXPECT_EQ (rig.activeChannel() / 2, 1);

    const auto before = rig.activeChannel();
    EXPECT_TRUE (press ('t'));
    // TURBO is the channel's lowest bit, so the exclusive or gives the twin: 2 becomes 3 and 3
    // becomes 2.
    EXPECT_EQ (rig.activeChannel(), before ^ 1);

    // A key that is not the editor's must return false, so that it can be passed on instead of
    // being swallowed.
    EXPECT_FALSE (e.handleKey (juce::KeyPress ('4', {}, '4'))) << "three gears: 4 is not the editor's";
    EXPECT_FALSE (e.handleKey (juce::KeyPress ('0', {}, '0')));

    // Held by the pointer on its grip, the lever keeps its gear.
    auto& lever = e.getGearLever();
    // The timer is run by hand until the spring settles, since the grip's place is read next and
    // must not move afterwards. The limit of 600 ends the loop even if the lever should never come
    // to rest.
    for (int i = 0; i < 600 && lever.isTimerRunning(); ++i)
        lever.timerCallback();
    Mouse mouse { lever };
    const auto grip = lever.gripBounds().getCentre();
    mouse.down (grip);
    ASSERT_TRUE (lever.isDragging());
    const auto held = rig.activeChannel();
    // The key is reported as handled although the gear stays, so it does not travel further while
    // the lever is held.
    EXPECT_TRUE (e.handleKey (juce::KeyPress ('1', {}, '1')));
    EXPECT_EQ (rig.activeChannel(), held) << "consumed, but the dragged lever wins";
    mouse.up (grip);
    EXPECT_FALSE (lever.isDragging());
    EXPECT_EQ (rig.activeChannel(), held) << "a click on the grip where it rests changes nothing";
}

TEST (LanternfellEditor, TheMenusWriteTheirSettings)
{
    // The choices below are stored for real. A name of its own keeps them out of the settings that
    // the other tests open with.
    const auto& product = productNamed ("SorrelwickMenusTest");
    auto settings = [&product]() -> quorvane::appkit::SettingsStore& { return settingsOf (product); };
    EditorRig rig (product);
    auto& e = *rig.editor;

    auto window = linesOf (e.makeWindowMenu());
    EXPECT_EQ (find (window, "WINDOW"), nullptr) << "a plug-in has no window section";
    ASSERT_NE (find (window, "LANDSCAPE"), nullptr);
    ASSERT_NE (find (window, "Titan (GPU)"), nullptr);
    ASSERT_NE (find (window, "1993 (CPU)"), nullptr);
    ASSERT_NE (find (window, "Still"), nullptr);
    ASSERT_NE (find (window, "60 frames a second"), nullptr);
    ASSERT_NE (find (window, "Lit by the guitar"), nullptr);

    // Choosing a view must do two things: write its name for the next opening and change the
    // windscreen that is open now.
    choose (e.makeWindowMenu(), "Still");
    EXPECT_EQ (settings().read ("landscape", {}).toString(), "still");
    EXPECT_EQ (e.getWindscreen().getChosenView(), 2);
    // Ticks and enabled states are fixed when a menu is made, so the menu has to be read again
    // after a choice.
    window = linesOf (e.makeWindowMenu());
    EXPECT_TRUE (find (window, "Still")->ticked);
    EXPECT_FALSE (find (window, "60 frames a second")->enabled) << "a still has no frame rate";
    EXPECT_FALSE (find (window, "30 frames a second")->enabled);

    choose (e.makeWindowMenu(), "1993 (CPU)");
    EXPECT_EQ (settings().read ("landscape", {}).toString(), "1993");
    // Frame rates can be chosen again only because the view was changed from the still one just
    // before.
    choose (e.makeWindowMenu(), "30 frames a second");
    EXPECT_EQ ((int) settings().read ("landscape_fps", 0), 30);
    EXPECT_EQ (e.getWindscreen().getFrameRateCap(), 30);

    // The starting state may be either, so the tick is read first, the item expected to turn it
    // over, and a second choice turns it back.
    const auto lit = find (linesOf (e.makeWindowMenu()), "Lit by the guitar")->ticked;
    choose (e.makeWindowMenu(), "Lit by the guitar");
    EXPECT_EQ ((bool) settings().read ("view_lit_by_guitar", ! lit), ! lit);
    choose (e.makeWindowMenu(), "Lit by the guitar");

    const auto screen = linesOf (e.makeScreenMenu());
    EXPECT_NE (find (screen, "SCREEN"), nullptr);
    EXPECT_EQ (find (screen, "None"), nullptr) << "mode 0 is never offered";
    // "Envelope" is mode 4; the number is what gets stored, and the editor shows it at once.
    choose (e.makeScreenMenu(), "Envelope");
    EXPECT_EQ ((int) settings().read ("screen", 0), 4);
    EXPECT_EQ (e.getMonitorMode(), 4);
    EXPECT_EQ (e.getMonitorHz(), 60);

    // The two searchlights share one stored number as bits: key 0 adds 1 and key 1 adds 2, so the
    // second alone gives 2 and both together 3. A fallback of -1 cannot be mistaken for a stored
    // state.
    e.getSearchlightKey (1).setOn (true, true);
    EXPECT_EQ ((int) settings().read ("searchlights", -1), 2);
    EXPECT_EQ (e.getWindscreen().getSearchlights(), 2);
    e.getSearchlightKey (0).setOn (true, true);
    EXPECT_EQ ((int) settings().read ("searchlights", -1), 3);
    e.getSearchlightKey (0).setOn (false, true);
    e.getSearchlightKey (1).setOn (false, true);

    // The four wiper keys stand for modes 0 to 3, so a key's index is the value stored.
    e.getWiperKey (3).onClick();
    EXPECT_EQ ((int) settings().read ("wipers", -1), 3);
    EXPECT_EQ (e.getWindscreen().getWipers(), 3);

    // The header's area starts where the monitor does, at x 123; 122 lies one unit outside it, and
    // the click is left alone.
    EXPECT_TRUE (e.clickElsewhere ({ 200, 540 })) << "the header opens the SCREEN menu";
    EXPECT_FALSE (e.clickElsewhere ({ 122, 540 })) << "just beside it nothing opens";
    // The opened menu would otherwise stay up after the test, while its editor is destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST (LanternfellEditor, StoredSettingsAreClampedAtOpening)
{
    struct Case
    {
        juce::var screen, wipers, fps, landscape;
        int mode, wiperMode, rate, view;
    };

    const auto& product = productNamed ("SorrelwickSettingsTest");
    auto settings = [&product]() -> quorvane::appkit::SettingsStore& { return settingsOf (product); };

    // The first row lies above the limits: 9 becomes mode 5, 7 becomes wiper mode 3, and 59 frames
    // fall to 30. The second lies below them, with an unknown view name that gives view 0. In the
    // third only the rate changes, from 120 to 60.
    const Case cases[] = {
        { 9, 7, 59, "still", 5, 3, 30, 2 },
        { 0, -2, 60, "LANDSCAPE", 1, 0, 60, 0 },
        { 3, 2, 120, "1993", 3, 2, 60, 1 },
    };

    for (const auto& c : cases)
    {
        // The values have to be stored before the rig is made, because they are taken up when the
        // editor opens.
        settings().set ("screen", c.screen);
        settings().set ("wipers", c.wipers);
        settings().set ("landscape_fps", c.fps);
        settings().set ("landscape", c.landscape);
        EditorRig rig (product);
        auto& e = *rig.editor;
        EXPECT_EQ (e.getMonitorMode(), c.mode);
        EXPECT_EQ (e.getWipers(), c.wiperMode);
        EXPECT_EQ (e.getWindscreen().getWipers(), c.wiperMode);
        EXPECT_EQ (e.getWindscreen().getFrameRateCap(), c.rate);
        EXPECT_EQ (e.getWindscreen().getChosenView(), c.view);
    }
}

TEST (LanternfellEditor, TheChannelVariableSelectsAChannelSafely)
{
    struct Case
    {
        const char* text;
        int channel;
    };

    // The text is read as a number first and then held to the channels: the twenty nines stop at
    // the largest int and end at channel 5, -4 ends at 0, and text without digits counts as 0.
    for (const auto& c : { Case { "3", 3 }, Case { "abc", 0 }, Case { "99999999999999999999", 5 }, Case { "-4", 0 } })
    {
        SCOPED_TRACE (c.text);
        ::setenv ("ZURER_CHANNEL", c.text, 1);
        // The variable matters while the editor is being made, so it is set just before and
        // removed right after, and later tests do not open on its channel.
        EditorRig rig;
        ::unsetenv ("ZURER_CHANNEL");
        EXPECT_EQ (rig.activeChannel(), c.channel);
        EXPECT_EQ (rig.editor->getTurboKey().isOn(), c.channel % 2 == 1);
    }
}

TEST (LanternfellEditor, TheWindscreenRectangleFollowsTheFaceAndItsLetterbox)
{
    EXPECT_EQ (LanternfellEditor::screenRectangleFor (1672, 941), juce::Rectangle<int> (0, 0, 1672, 418));

    // At 941 high the face keeps its full size, so a window 2000 wide has 328 pixels left over
    // beside it.
    const auto wide = LanternfellEditor::screenRectangleFor (2000, 941);
    EXPECT_GT (wide.getX(), 0) << "letterboxed left and right";
    EXPECT_EQ (wide.getY(), 0);
    EXPECT_EQ (wide.getWidth(), 1672);

    // Here the width decides: 1024 / 1672 is about 0.61, which makes the face about 576 high, and
    // the rest of the 800 lies above and below it.
    const auto tall = LanternfellEditor::screenRectangleFor (1024, 800);
    EXPECT_EQ (tall.getX(), 0);
    EXPECT_GT (tall.getY(), 0);

    EditorRig rig;
    rig.editor->setSize (1672, 941);
    EXPECT_EQ (rig.editor->screenRectangle(), juce::Rectangle<int> (0, 0, 1672, 418));
    // The open editor and the static rule must agree at another size too, so code without an
    // editor can rely on the static one.
    rig.editor->setSize (2048, 1153);
    EXPECT_EQ (rig.editor->screenRectangle(), LanternfellEditor::screenRectangleFor (2048, 1153));
}

TEST (LanternfellEditor, WithoutADriveTheWindscreenShowsItsLandscape)
{
    auto product = editorProduct();
    // The product holds a pointer to its skin, so the changed copy is static and outlives the
    // product and editor made from it.
    static lanternfell::Skin noScene = panelSkin();
    noScene.makeDrive = nullptr;
    product.skin = &noScene;

    useBuildArt();
    auto processor = makeProcessor (product);
    std::unique_ptr<juce::AudioProcessorEditor> editor (lanternfell::editorFactory (*processor));
    auto* e = dynamic_cast<LanternfellEditor*> (editor.get());
    ASSERT_NE (e, nullptr);
    // With no drive to show, the windscreen falls back to view 1, the 1993 landscape drawn on the
    // CPU, reports that GL failed, and the menu greys the Titan view.
    EXPECT_EQ (e->getWindscreen().getView(), 1);
    EXPECT_TRUE (e->getWindscreen().hasGlFailed());
    EXPECT_FALSE (find (linesOf (e->makeWindowMenu()), "Titan (GPU)")->enabled);
    // The pointer was declared after the processor, so the editor is deleted first; the processor
    // is told while both still exist.
    processor->editorBeingDeleted (editor.get());
}
} // namespace tamsvik::test

namespace tamsvik::test
{
TEST (LanternfellEditor, TheSpeedFollowsTheViewAndTheGear)
{
    // Skin and product are both static because the product points to the skin, and the rig's
    // processor in turn is made from the product.
    static const lanternfell::Skin withScene = []
    {
        auto s = panelSkin();
        s.makeDrive = []() -> std::unique_ptr<lanternfell::Drive> { return std::make_unique<sorrelwick::TitanDrive>(); };
        return s;
    }();
    static const Product product = []
    {
        auto p = productNamed ("SorrelwickSpeedTest");
        p.skin = &withScene;
        return p;
    }();

    EditorRig rig (product);
    auto& e = *rig.editor;
    // Channel 5 is the third gear with TURBO, the case whose pace sets the upper limit below.
    e.selectChannel (5);
    const auto* drive = e.getWindscreen().getDrive();
    ASSERT_NE (drive, nullptr);

    // Every view reads the windscreen's own speed, never more than the gear's pace with TURBO.
    for (const auto view : { 2, 1, 0 })
    {
        e.chooseView (view);
        // The editor's speed must be the windscreen's own figure and not a second calculation that
        // could drift from it.
        EXPECT_FLOAT_EQ (e.speedKmh(), (float) e.getWindscreen().speedKmh()) << "view " << view;
        EXPECT_GE (e.speedKmh(), 0.0f) << "view " << view;
        // The drive gives its speed in metres a second, and 3.6 turns that into kilometres an
        // hour. The small allowance covers rounding.
        EXPECT_LE (e.speedKmh(), drive->gearSpeed (3, true) * 3.6f + 1.0e-3f) << "view " << view;
    }
}

TEST (LanternfellEditor, TheDashboardsWidgetsStackAsTheFaceLayersThem)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& canvas = e.getCanvas();
    // JUCE draws children in index order, so a larger index lies in front and also gets the mouse
    // first.
    const auto depth = [&canvas] (const juce::Component& c) { return canvas.getIndexOfChildComponent (&c); };

    // The windscreen lies under the picture and every control; a ring over its
    // knob, a searchlight over the rig key whose slot it takes, the monitor over
    // the header, and the learner's glass over every control the product adds.
    EXPECT_EQ (depth (e.getWindscreen()), 0);
    EXPECT_EQ (depth (e.getPicture()), 1);

    // Each pair names the lower component first. What matters is their order and not their exact
    // index, so a control added between them breaks nothing.
    const std::pair<const juce::Component*, const juce::Component*> overs[] = {
        { &e.findSection<face::DriveSection>()->getKnob(), e.getKnobRings()[0].get() },
        { &e.findSection<face::ToneSection>()->getToneKnob (0), e.getKnobRings()[1].get() },
        { &e.findSection<face::ToneSection>()->getSwitchKey (7), &e.getSearchlightKey (0) },
        { &e.getNavHeader(), &e.getMonitor() },
        { &e.getMonitor(), e.findSection<face::LevelsSection>()->getLearnGlass() },
        { &e.getWiperKey (3), e.findSection<face::LevelsSection>()->getLearnGlass() },
        { &e.getLearnGateKey(), e.findSection<face::LevelsSection>()->getLearnGlass() },
    };

    for (const auto& [under, over] : overs)
    {
        // The glass can be null, so this stops the test before the pointer is used.
        ASSERT_NE (over, nullptr);
        EXPECT_LT (depth (*under), depth (*over)) << under->getName() << " / " << over->getName();
    }
}

TEST (LanternfellEditor, TheLearnGateKeyShowsTheGlassOverTheMonitorAndTheKeyFollowsTheRun)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto* glass = e.findSection<face::LevelsSection>()->getLearnGlass();
    ASSERT_NE (glass, nullptr);
    auto& key = e.getLearnGateKey();
    const auto glassCentre = glass->getBounds().getCentre();
    const auto keyFace = [&key] { return key.createComponentSnapshot (key.getLocalBounds()); };
    // Compares two pictures of the same key pixel by pixel. It goes by the first one's size, so
    // both must be equally large.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // The key's resting look is kept before the run starts; the pictures taken during and after it
    // are compared with this one.
    const auto idle = keyFace();
    EXPECT_NE (e.getCanvas().getComponentAt (glassCentre), glass) << "the waiting glass takes no clicks";

    key.onClick();
    EXPECT_TRUE (e.findSection<face::LevelsSection>()->isLearningGate());
    EXPECT_TRUE (glass->isShown());
    EXPECT_EQ (e.getCanvas().getComponentAt (glassCentre), glass) << "the glass lies over the monitor";
    // The monitor is hidden by its alpha, so it keeps its place and bounds while the glass shows.
    EXPECT_EQ (e.getMonitor().getAlpha(), 0.0f);
    EXPECT_FALSE (same (keyFace(), idle)) << "a running learner holds the key down";

    // The cancel ends the run at once; the glass keeps its message, then a click closes it.
    Mouse { *glass }.down ({ 5.0f, 5.0f });
    // The first click stops the learner but leaves the glass open with its message, so the monitor
    // stays hidden until the second click closes it.
    EXPECT_FALSE (e.findSection<face::LevelsSection>()->isLearningGate());
    EXPECT_EQ (glass->getMessage(), "CANCELLED");
    EXPECT_TRUE (same (keyFace(), idle));
    EXPECT_EQ (e.getMonitor().getAlpha(), 0.0f);

    Mouse { *glass }.down ({ 5.0f, 5.0f });
    EXPECT_FALSE (glass->isShown());
    EXPECT_EQ (e.getMonitor().getAlpha(), 1.0f);
}

namespace
{
/** Takes the repaints a component asks for and notes their areas. */
struct RepaintAreas final : juce::CachedComponentImage
{
    juce::RectangleList<int> areas;
    bool whole = false;

    void paint (juce::Graphics&) override {}
    // Returning false tells JUCE that the repaint has been dealt with here, so it goes no further
    // and the area is simply noted.
    bool invalidateAll() override { whole = true; return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return false; }
    void releaseResources() override {}
};

/** The software renderer, noting what it is asked to draw besides images. */
struct DrawCalls final : juce::LowLevelGraphicsSoftwareRenderer
{
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    // Images are counted apart from paths, glyphs and rectangles: a picture that comes from its
    // cache needs an image and no shapes.
    int images = 0, shapes = 0;

    // Each override counts and then lets the base class draw, so the result on the target stays
    // real.
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        ++images;
        LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        ++shapes;
        LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        ++shapes;
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        ++shapes;
        LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }
};
} // namespace

TEST (LanternfellEditor, AMovingMeterRepaintsOnlyItselfOverTheCachedPicture)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.setSize (1024, 576);
    const auto scale = face::CanvasSize::scale (1024, 576);

    // Takes the first visible meter among the canvas's children, whichever that is.
    face::SegmentMeter* meter = nullptr;
    for (auto* child : e.getCanvas().getChildren())
        if (auto* m = dynamic_cast<face::SegmentMeter*> (child); m != nullptr && m->isVisible() && meter == nullptr)
            meter = m;
    ASSERT_NE (meter, nullptr);
    float level = -90.0f;
    // The level is captured by reference so that the test can move it later. The tick settles the
    // meter at -90 first, which makes the step to -6 the only change observed.
    meter->source = [&level] { return level; };
    meter->tick();

    // The picture under it as the editor's frames paint it, at the canvas's scale.
    auto& picture = e.getPicture();
    // Paints the picture through the counting renderer, clipped to one area and at the canvas's
    // scale. Its first run covers the whole picture and its counts are dropped: it lets the
    // picture build what it caches, so the later run shows an ordinary frame.
    const auto paintPicture = [&] (juce::Rectangle<int> area)
    {
        juce::Image target (juce::Image::ARGB, 1024, 576, true);
        DrawCalls calls (target);
        juce::Graphics g (calls);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (area);
        picture.paintEntireComponent (g, false);
        return std::make_pair (calls.images, calls.shapes);
    };
    (void) paintPicture (picture.getLocalBounds());

    // The editor takes ownership of this object, so resetting the cached image to null at the end
    // deletes it and the pointer must not be used after that.
    auto* repaints = new RepaintAreas();
    e.setVisible (true);
    e.setCachedComponentImage (repaints);
    repaints->whole = false; // installing it repaints the editor
    level = -6.0f;
    meter->tick();

    // The meter's bounds are turned into editor coordinates, where the repaints are noted. One
    // pixel around them allows for scaled edges being rounded outwards.
    const auto meterArea = e.getLocalArea (meter, meter->getLocalBounds());
    EXPECT_FALSE (repaints->whole);
    ASSERT_FALSE (repaints->areas.isEmpty()) << "the meter moved";
    EXPECT_TRUE (meterArea.expanded (1).contains (repaints->areas.getBounds()))
        << repaints->areas.getBounds().toString() << " beyond the meter's " << meterArea.toString();
    e.setCachedComponentImage (nullptr);

    // Under the meter a frame should cost one image from the cache.
    const auto [images, shapes] = paintPicture (picture.getLocalArea (meter, meter->getLocalBounds()));
    EXPECT_EQ (images, 1);
    EXPECT_EQ (shapes, 0) << "the picture under the meter drew captions, marks or halos again";
}
} // namespace tamsvik::test

namespace
{
// Every result the learn glass can show fits the product's glass whole, and the
// a narrower glass breaks the words onto two lines.
TEST (ProductPlaces, EveryLearnMessageFitsTheGlass)
{
    using namespace tamsvik;
    const juce::Rectangle<float> glass = lanternfell::makePlaces (test::panelSkin()).learnGlassRect;
    ASSERT_FALSE (glass.isEmpty());

    // The full width is 154, and three quarters of it 115.5, which forces the longer messages to
    // wrap. The messages are two results without a threshold and one with -64.4.
    for (const auto area : { glass, glass.withWidth (glass.getWidth() * 0.75f) })
        for (const auto& message : { face::LearnGlass::messageFor ({ 2, GateLearner::noThreshold }),
                                     face::LearnGlass::messageFor ({ 1, GateLearner::noThreshold }),
                                     face::LearnGlass::messageFor ({ 0, -64.4f }) })
        {
            SCOPED_TRACE (message + " in " + area.toString());
            const auto fit = face::LearnGlass::fitMessage (message, area);
            // Joining the lines with blanks has to restore the message, so breaks may fall only
            // between words.
            EXPECT_EQ (fit.lines.joinIntoString (" "), message) << "no word is lost";
            EXPECT_GE (fit.height, 14.0f) << "still readable";
            // The lines together must fit the glass's height: at the smallest allowed 14, four
            // lines take 56 of its 67.
            EXPECT_LE (fit.height * (float) fit.lines.size(), area.getHeight() + 0.01f);

            for (const auto& line : fit.lines)
                EXPECT_LE (face::labelFont (fit.height).withExtraKerningFactor (0.06f).getStringWidthFloat (line),
                           area.getWidth() + 0.01f) << line;
        }
}
} // namespace

namespace tamsvik::test
{
namespace
{
/** The product editor on the factory content, so that the face shows the rigs' names. */
const Product& factoryEditorProduct()
{
    // Built once and kept, as every later rig on the factory content refers to the same product.
    static const Product product = withProductEditor (productOnBuiltFactory());
    return product;
}

// A thing on the face with its area in window pixels, and a name for the failure message.
struct Placed
{
    juce::String what;
    juce::Rectangle<float> area;
};

juce::String nameOf (const juce::Component& c)
{
    if (c.getName().isNotEmpty())
        return c.getName();

    const auto* type = typeid (c).name();
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free and not
    // delete. If it fails, the raw type name is used.
    std::unique_ptr<char, void (*) (void*)> readable (abi::__cxa_demangle (type, nullptr, nullptr, &status), std::free);
    return status == 0 ? juce::String (readable.get()) : juce::String (type);
}

/** Every part on the face that a user sees or handles, in window pixels: the
    canvas's visible children, but for the picture behind them and the layers
    (windscreen, glass) that span the whole face. */
void collectParts (juce::Component& canvas, const juce::Component& picture, const juce::AffineTransform& toWindow,
                   std::vector<Placed>& parts)
{
    // A child larger than a fifth of this area counts as a layer. The windscreen, 1672 by 418,
    // covers over two fifths and is left out, while the drive knob, 160 by 160, stays.
    const auto faceArea = 1672.0f * 941.0f;

    for (auto* child : canvas.getChildren())
    {
        const auto box = child->getBounds().toFloat();

        // A hover spot is no part on the face but the invisible target of a caption's tip.
        if (child == &picture || ! child->isVisible() || box.isEmpty() || box.getWidth() * box.getHeight() > 0.2f * faceArea
            || nameOf (*child).endsWith ("HoverSpot"))
            continue;

        parts.push_back ({ nameOf (*child) + " " + box.toString(), box.transformedBy (toWindow) });
    }
}
} // namespace

// No caption on the face (the engraved ones of the art, those the picture prints
// from the skin and the tone knobs' names) covers a control's place or another
// caption, in the smallest window and in the largest.
TEST (ProductPlaces, NoCaptionCoversAControlOrAnotherCaption)
{
    EditorRig rig (factoryEditorProduct());
    auto& e = *rig.editor;
    auto* dashboard = dynamic_cast<lanternfell::Dashboard*> (&e.getPicture());
    ASSERT_NE (dashboard, nullptr);

    // Captions come from three places and are gathered in canvas units once, before the window is
    // resized; only the transform differs between the two sizes.
    std::vector<face::EngravedCaption> captions = face::engravedCaptions (panelSkin().faceGeometry());
    for (const auto& list : { dashboard->skinCaptions(), dashboard->toneCaptions() })
        captions.insert (captions.end(), list.begin(), list.end());

    ASSERT_FALSE (dashboard->toneCaptions().empty());

    for (const auto& size : { juce::Point<int> (face::CanvasSize::minimumWidth, face::CanvasSize::minimumHeight),
                              juce::Point<int> (face::CanvasSize::maximumWidth, face::CanvasSize::maximumHeight) })
    {
        e.setSize (size.x, size.y);
        SCOPED_TRACE (size.toString());
        // Read after setSize, because the canvas's scale belongs to the window's current size.
        const auto toWindow = e.getCanvas().getTransform();

        std::vector<Placed> parts;
        collectParts (e.getCanvas(), e.getPicture(), toWindow, parts);
        // With few or no parts the comparisons below would pass without testing anything, so a
        // minimum is required.
        ASSERT_GT (parts.size(), 20u);

        std::vector<Placed> inks;
        for (const auto& caption : captions)
            inks.push_back ({ caption.text, face::captionInk (caption).transformedBy (toWindow) });

        for (size_t i = 0; i < inks.size(); ++i)
        {
            SCOPED_TRACE (inks[i].what + " " + inks[i].area.toString());
            // An empty rectangle intersects nothing, so a caption without ink would slip through
            // the overlap checks.
            EXPECT_FALSE (inks[i].area.isEmpty());

            for (const auto& part : parts)
                EXPECT_FALSE (inks[i].area.intersects (part.area)) << "covers " << part.what << " at " << part.area.toString();

            // Starting behind the current caption compares each pair once and no caption with
            // itself.
            for (size_t j = i + 1; j < inks.size(); ++j)
                EXPECT_FALSE (inks[i].area.intersects (inks[j].area)) << "covers the caption " << inks[j].what;
        }
    }
}
} // namespace tamsvik::test

namespace tamsvik::test
{
namespace
{
/** Every legend on the face whose text is wider than its place: a legend that
    squeezes itself may do so down to a readable squeeze, one that does not
    may not be wider at all. */
void addMisfits (juce::Component& canvas, const juce::String& state, juce::StringArray& misfits, std::set<juce::String>& seen)
{
    constexpr float readableSqueeze = 0.7f;

    for (auto* child : canvas.getChildren())
        if (auto* legend = dynamic_cast<face::Legend*> (child); legend != nullptr && legend->isVisible())
        {
            const auto needed = legend->layoutWidth(), room = (float) legend->getWidth();
            // Noted for every visible legend, whether or not it fits, so that the caller can tell
            // that the texts really changed between states.
            seen.insert (legend->getTitle() + "|" + legend->getValue());

            // Half a unit over is let pass. Beyond that a text needing 100 in a room of 80 is
            // squeezed to 0.8 and accepted if its legend scales, while a room of 60 gives 0.6 and
            // is a misfit.
            if (needed > room + 0.5f && (! legend->scaleToFit || room / needed < readableSqueeze))
                misfits.add (state + ": \"" + legend->getTitle() + " " + legend->getValue() + "\" needs " + juce::String (needed, 1)
                             + " of " + juce::String (room, 1));
        }
}

void setChoice (AmpProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    // The parameter takes normalised values, so the plain one is converted first. The conversion
    // also holds it to the range, which is how the huge tempos below land on its two ends.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    // Changes reach the face through messages, so the loop runs briefly before the legends are
    // measured.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
} // namespace

// In every language of the app kit, every text the face draws fits the place it is
// drawn in, by the font and the rule its painting uses: the legends through every
// channel, reverb type, delay division, tempo and factory cabinet, and the learn
// glass's titles and results.
TEST (ProductPlaces, EveryTextFitsItsPlaceInEveryLanguage)
{
    for (const auto& row : quorvane::appkit::translationTable())
    {
        // The language is set before the editor is made, so that its texts are created in it, and
        // it is restored after the rig is gone, as locals are destroyed in reverse order.
        const quorvane::appkit::ScopedLanguage language (row.language);
        SCOPED_TRACE (row.language);
        EditorRig rig (factoryEditorProduct());
        auto& e = *rig.editor;
        auto& processor = *rig.processor;
        auto& canvas = e.getCanvas();
        juce::StringArray misfits;
        std::set<juce::String> seen;

        const auto& channelSet = processor.getChannelEngine()->channels.getChannelSet();

        for (int channel = 0; channel < (int) channelSet.channels.size(); ++channel)
        {
            e.selectChannel (channel);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            addMisfits (canvas, "channel " + juce::String (channel), misfits, seen);
        }

        for (const auto* id : { ids::reverbType, ids::delayDiv })
        {
            auto* parameter = processor.getParameterState().getParameter (id);
            // The number of steps is the number of choices here, so the values 0 to choices - 1
            // visit each one.
            const auto choices = parameter->getNumSteps();

            for (int i = 0; i < choices; ++i)
            {
                setChoice (processor, id, (float) i);
                addMisfits (canvas, juce::String (id) + " " + juce::String (i), misfits, seen);
            }
        }

        for (const auto bpm : { -1.0e6f, 1.0e6f }) // the ends of its range
        {
            setChoice (processor, ids::delayBpm, bpm);
            addMisfits (canvas, "tempo", misfits, seen);
        }

        // The count before the cabinets is the baseline for telling below whether their names
        // appeared.
        const auto before = seen.size();

        for (int n = 0; n < (int) channelSet.cabinets.size(); ++n)
        {
            // Steps the third slider as a user would, instead of writing to the store, so the path
            // from slider to legend is covered too.
            e.findSection<face::EffectsSection>()->getSlider (2).onStep (n);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            addMisfits (canvas, "cabinet " + juce::String (n), misfits, seen);
        }

        // One cabinet was already showing before the loop, so its name may be in the set: with six
        // cabinets at least five new texts are expected.
        EXPECT_GE (seen.size(), before + channelSet.cabinets.size() - 1) << "the cabinet legend follows the slider";

        // The captions squeeze themselves into their room, no further than is readable.
        auto& dashboard = dynamic_cast<lanternfell::Dashboard&> (e.getPicture());
        std::vector<face::EngravedCaption> captions = face::engravedCaptions (panelSkin().faceGeometry());

        for (const auto& list : { dashboard.skinCaptions(), dashboard.toneCaptions() })
            captions.insert (captions.end(), list.begin(), list.end());

        // Key captions depend on the rig, so they are taken from the face as it now stands and
        // written in capitals before they are measured.
        for (const auto& key : dashboard.getFace().keys)
            captions.push_back ({ key.caption.toUpperCase(), key.captionBox.getCentre(), face::captionHeights::key,
                                  panelSkin().faceGeometry().keyCaptionRoom, 0.04f });

        for (const auto& caption : captions)
            EXPECT_GE (face::captionSqueeze (caption.text, caption.height, caption.kerning, caption.maxWidth), 0.7f) << caption.text;

        EXPECT_TRUE (misfits.isEmpty()) << misfits.joinIntoString ("\n");

        // The learn glass: its two titles in the title strip, and every result in the glass.
        auto* glass = e.findSection<face::LevelsSection>()->getLearnGlass();
        ASSERT_NE (glass, nullptr);
        const auto width = (float) glass->getWidth();

        // The strip shows either title, so both must stay at 13 or more in height and within the
        // glass's width in this language.
        for (const auto& title : { glass->titleText(), juce::String ("LEARN") })
        {
            const auto font = face::LearnGlass::titleFontFor (title, width);
            EXPECT_GE (font.getHeight(), 13.0f) << title << " shrinks past reading";
            EXPECT_LE (font.getStringWidthFloat (title), width + 0.01f) << title;
        }

        for (const auto& message : { face::LearnGlass::messageFor ({ 2, GateLearner::noThreshold }),
                                     face::LearnGlass::messageFor ({ 1, GateLearner::noThreshold }),
                                     face::LearnGlass::messageFor ({ 0, -64.4f }) })
        {
            // Uses the real glass's bounds, so the messages are tested in the room they get on the
            // open face.
            const auto fit = face::LearnGlass::fitMessage (message, glass->getLocalBounds().toFloat());
            EXPECT_EQ (fit.lines.joinIntoString (" "), message);
            EXPECT_GE (fit.height, 14.0f) << message;
        }
    }
}
} // namespace tamsvik::test
