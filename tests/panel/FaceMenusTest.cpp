// The face's popup menus read through the menu seam: what each would show,
// and what choosing from it changes.
#include "MenuFixture.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "core/prefs/Preferences.h"
#include "core/settings/SettingsStore.h"

using namespace tamsvik;
using namespace tamsvik::face;
using test::describe;
using test::TestMenuHost;

namespace
{
// The menu compares a float parameter with printed values, so equality has a tolerance; these
// pairs pin down where it ends.
TEST (FaceMenus, CeilingTicksOnlyStrictlyWithinTheTolerance)
{
    struct Case
    {
        float current, item;
        bool ticked;
    };

    // A value 0.04 dB away still ticks (-0.26 against -0.3), while 0.05 dB away does not, on
    // either side: -0.25 ticks neither -0.3 nor -0.2, so a value midway between two items leaves
    // both unticked.
    const Case cases[] = { { -0.3f, -0.3f, true },   { -0.26f, -0.3f, true }, { -0.25f, -0.3f, false },
                           { -0.25f, -0.2f, false }, { -0.35f, -0.3f, false }, { -1.0f, -1.0f, true },
                           { -3.0f, -2.0f, false } };

    for (const auto& c : cases)
        EXPECT_EQ (ceilingMatches (c.current, c.item), c.ticked) << c.current << " against " << c.item;
}

TEST (FaceMenus, OutputMenuTicksTheCeilingAndDisablesItWithTheLimiterOff)
{
    TestMenuHost host;
    host.set (ids::limiterOn, 1.0f);
    host.set (ids::limiterCeiling, -1.0f);

    // In these descriptions brackets mark a header, a star a ticked item and a tilde a disabled
    // one. The menu is compared whole, so a reordered, added or renamed line fails here.
    EXPECT_EQ (describe (outputMenu (host)), (juce::StringArray { "[LIMITER]", "On *", "[CEILING]", "-0.1 dB", "-0.3 dB",
                                                                   "-0.5 dB", "-1.0 dB *", "-2.0 dB", "-3.0 dB" }));

    // Switching the limiter off must not lose the ceiling: the value's line keeps its tick and is
    // greyed, while "On" stays enabled so that the limiter can be switched back.
    host.set (ids::limiterOn, 0.0f);
    const auto off = describe (outputMenu (host));
    EXPECT_EQ (off[1], "On");
    EXPECT_EQ (off[6], "-1.0 dB * ~");
    EXPECT_EQ (off[3], "-0.1 dB ~");

    // Item ids count the items before them, headers included.
    const auto items = test::itemsOf (outputMenu (host));
    // The first header holds id 1, "On" 2, the second header 3, and the six ceilings 4 to 9. The
    // header is not among the items returned, so the front one has id 2.
    EXPECT_EQ (items.front().itemId, 2);
    EXPECT_EQ (items.back().itemId, 9);

    host.set (ids::limiterOn, 1.0f);
    // The menu is built anew for each choice, as its ticks and enabled states are taken from the
    // host when it is made.
    ASSERT_TRUE (triggerMenuItem (outputMenu (host), "-2.0 dB"));
    EXPECT_FLOAT_EQ (host.value (ids::limiterCeiling), -2.0f);
    // "On" is a toggle: chosen while the limiter runs, it writes 0.
    ASSERT_TRUE (triggerMenuItem (outputMenu (host), "On"));
    EXPECT_FLOAT_EQ (host.value (ids::limiterOn), 0.0f);
}

TEST (FaceMenus, GateMenuTicksThresholdsWithinThreeAndNamesItsSubMenus)
{
    TestMenuHost host;
    host.set (ids::gateOn, 1.0f);
    // -63 lies 2 dB from -65 and exactly 3 dB from -60. Both tick, so the distance of three counts
    // as within, unlike the ceiling's strict limit.
    host.set (ids::gateThreshold, -63.0f);

    const auto lines = describe (gateMenu (host));
    EXPECT_EQ (lines[0], "[GATE]");
    EXPECT_EQ (lines[1], "Learn");
    EXPECT_EQ (lines[2], "On *");
    EXPECT_EQ (lines[3], "Threshold  -63 dB >");

    juce::StringArray ticked;
    // Threshold values sit one level down. The depth test leaves out the top level, whose
    // "Threshold" line shows a level in dB too, and the suffix leaves out the items of the other
    // sub-menus.
    for (const auto& line : readMenu (gateMenu (host)))
        if (line.depth == 1 && line.ticked && line.text.endsWith (" dB"))
            ticked.add (line.text);
    EXPECT_EQ (ticked, (juce::StringArray { "-65 dB", "-60 dB" }));

    // A sub-menu's title carries its current choice, so the setting can be read without opening
    // it.
    EXPECT_TRUE (lines.contains ("Closes  Normal >"));
    EXPECT_TRUE (lines.contains ("Mutes at  End >"));
    EXPECT_TRUE (lines.contains ("  End *"));

    // The item is found by its text inside a sub-menu, so the search goes below the top level.
    ASSERT_TRUE (triggerMenuItem (gateMenu (host), "-20 dB"));
    EXPECT_FLOAT_EQ (host.value (ids::gateThreshold), -20.0f);
    ASSERT_TRUE (triggerMenuItem (gateMenu (host), "Metal"));
    EXPECT_FLOAT_EQ (host.value (ids::gateDecay), 1.0f);
    ASSERT_TRUE (triggerMenuItem (gateMenu (host), "Learn"));
    EXPECT_TRUE (host.learning);

    // With the gate off the three sub-menus are disabled, yet their titles go on showing the
    // choices made above, -20 dB and Metal.
    host.set (ids::gateOn, 0.0f);
    const auto off = describe (gateMenu (host));
    EXPECT_TRUE (off.contains ("Threshold  -20 dB > ~"));
    EXPECT_TRUE (off.contains ("Closes  Metal > ~"));
    EXPECT_TRUE (off.contains ("Mutes at  End > ~"));
}

TEST (FaceMenus, BoostLevelsTickTheRoundedLevel)
{
    TestMenuHost host;
    // Levels above zero are written with a plus sign and zero without one, so the texts here must
    // match to the sign.
    host.set (ids::outBoost, 6.0f);
    EXPECT_EQ (describe (boostMenu (host)), (juce::StringArray { "[TURBO OUTPUT]", "-3 dB", "0 dB", "+3 dB", "+6 dB *", "+9 dB" }));

    ASSERT_TRUE (triggerMenuItem (boostMenu (host), "-3 dB"));
    EXPECT_FLOAT_EQ (host.value (ids::outBoost), -3.0f);
}

TEST (FaceMenus, TunerMenuOffersTwoDisplaysAndStoresTheReference)
{
    TestMenuHost host;
    host.set (ids::tunerOn, 0.0f);
    // The reference and the display belong to the product's preferences and not to the host, so
    // they outlive this test's host. Both are set before reading, and the reference is put back to
    // 440 at the end.
    const auto& product = host.surface().getProduct();
    *prefs::tunerReferenceHzSlot (product) = 440;
    prefs::tunerDisplay (product) = 1;

    const auto lines = describe (tunerMenu (host));
    EXPECT_EQ (lines[0], "[TUNER]");
    // Muting is offered only while the tuner runs; the last choice in this test turns it on and
    // the tilde goes.
    EXPECT_EQ (lines[2], "Mute the amp ~");
    EXPECT_TRUE (lines.contains ("Reference  A = 440 Hz >"));
    EXPECT_TRUE (lines.contains ("  440 Hz *"));
    EXPECT_TRUE (lines.contains ("Display  Strobe >"));
    EXPECT_TRUE (lines.contains ("  Needle"));
    EXPECT_TRUE (lines.contains ("  Strobe *"));
    EXPECT_FALSE (lines.contains ("  Poly"));
    // "On" and the mute item, eleven reference pitches and two displays make 15. Headers and the
    // two sub-menu titles are not counted.
    EXPECT_EQ (test::itemsOf (tunerMenu (host)).size(), 2u + 11u + 2u);

    ASSERT_TRUE (triggerMenuItem (tunerMenu (host), "442 Hz"));
    EXPECT_EQ (prefs::tunerReferenceHz (product), 442);
    // A chosen reference must reach both the value in memory and the settings store; reading one
    // alone would not show that the other was written.
    EXPECT_EQ ((int) quorvane::appkit::SettingsStore::forProduct (product).read (prefs::keys::tunerReferenceHz, 0), 442);
    ASSERT_TRUE (triggerMenuItem (tunerMenu (host), "Needle"));
    EXPECT_EQ (prefs::tunerDisplay (product), 0);

    ASSERT_TRUE (triggerMenuItem (tunerMenu (host), "On"));
    EXPECT_EQ (describe (tunerMenu (host))[2], "Mute the amp");
    *prefs::tunerReferenceHzSlot (product) = 440;
}

TEST (FaceMenus, SettingsMenuHasMidiOnlyStandAloneAndDemosWhenThereAreSome)
{
    // A host made without a wrapper type stands for a plug-in here, with neither MIDI item nor
    // demos.
    TestMenuHost plugin;
    const auto lines = describe (settingsMenu (plugin));
    EXPECT_TRUE (lines.contains ("[INPUT]"));
    EXPECT_TRUE (lines.contains ("DRIVE turns  Smoothly >"));
    EXPECT_TRUE (lines.contains ("[OUTPUT]"));
    // The stereo mode is left as the host starts it, so either state of the tick is accepted.
    EXPECT_TRUE (lines.contains ("Mono") || lines.contains ("Mono *"));
    EXPECT_TRUE (lines.contains ("Stereo Space") || lines.contains ("Stereo Space *"));
    EXPECT_FALSE (lines.contains ("MIDI..."));
    EXPECT_FALSE (lines.contains ("[DEMO]"));

    ASSERT_TRUE (triggerMenuItem (settingsMenu (plugin), "Stereo Space"));
    EXPECT_FLOAT_EQ (plugin.value (ids::stereoMode), 2.0f);
    ASSERT_TRUE (triggerMenuItem (settingsMenu (plugin), "In steps"));
    EXPECT_EQ (plugin.turn, 1);

    TestMenuHost standalone (juce::AudioProcessor::wrapperType_Standalone);
    standalone.demos = { "Riff", "Chords" };
    // With -1 as the demo index the first name is ticked, as the description below shows.
    standalone.demo = -1;
    const auto own = describe (settingsMenu (standalone));
    const auto midi = own.indexOf ("MIDI...");
    // indexOf gives -1 for a missing line, and the checks below index around the result, so the
    // test stops here unless there is a line before it.
    ASSERT_GE (midi, 1);
    EXPECT_EQ (own[midi - 1], "-");
    EXPECT_EQ (own.indexOf ("[DEMO]"), midi + 1);
    EXPECT_EQ (own[midi + 2], "Play");
    EXPECT_EQ (own[midi + 3], "Riff *");
    EXPECT_EQ (own[midi + 4], "Chords");

    ASSERT_TRUE (triggerMenuItem (settingsMenu (standalone), "MIDI..."));
    EXPECT_EQ (standalone.midiPanels, 1);
    ASSERT_TRUE (triggerMenuItem (settingsMenu (standalone), "Chords"));
    EXPECT_EQ (standalone.demo, 1);
}

TEST (FaceMenus, RegisterMenuListsTheOtherRegistersAndCopiesOne)
{
    TestMenuHost host;
    // Register 1 is B. The menu leaves out the register it was opened on and names the rest in
    // order.
    EXPECT_EQ (describe (registerMenu (host, 1)), (juce::StringArray { "Copy B to A", "Copy B to C", "Copy B to D" }));
    EXPECT_TRUE (describe (registerMenu (host, 0, 1)).isEmpty());

    auto& snapshots = host.surface().getSnapshots();
    // The value is changed in the live state just before copying A, so finding -33 in slot 2,
    // which is C, shows that the copy took the current sound.
    host.set (ids::gateThreshold, -33.0f);
    ASSERT_TRUE (triggerMenuItem (registerMenu (host, 0), "Copy A to C"));
    const auto copied = snapshots.getSlot (2);
    ASSERT_TRUE (copied.isValid());
    EXPECT_EQ ((float) copied.getChildWithProperty ("id", ids::gateThreshold)["value"], -33.0f);
    EXPECT_FALSE (snapshots.isBusy());
}

TEST (FaceMenus, DrawnCabinetMenuTicksTheChannelsCabinetWhileOn)
{
    TestMenuHost host;
    auto* store = host.channelStore();
    ASSERT_NE (store, nullptr);
    store->setCabOn (true);

    const auto lines = describe (drawnCabinetMenu (host));
    const auto count = (int) store->getChannelSet().cabinets.size();
    ASSERT_EQ (lines.size(), count + 3);
    EXPECT_EQ (lines[0], "[CABINET]");
    EXPECT_EQ (lines[1 + store->cabinetIndex()], store->cabinetTitle (store->cabinetIndex()) + " *");
    EXPECT_EQ (lines[count + 2], "CABINET OFF");

    ASSERT_TRUE (triggerMenuItem (drawnCabinetMenu (host), "CABINET OFF"));
    EXPECT_FALSE (store->cabOn());
    EXPECT_EQ (describe (drawnCabinetMenu (host))[count + 2], "CABINET OFF *");

    // An index past the end is held to the last cabinet, and choosing a cabinet also switches the
    // cabinet back on after "CABINET OFF" above.
    chooseDrawnCabinet (host, count + 5);
    EXPECT_TRUE (store->cabOn());
    EXPECT_EQ (store->cabinetIndex(), count - 1);
}

TEST (FaceMenus, ShowingClosesTheBatchFirstAndOpensAtTheRegisterKey)
{
    TestMenuHost host;
    showOutputMenu (host);
    showGateMenu (host);
    showTunerMenu (host);
    showSettingsMenu (host);
    showDrawnCabs (host);
    showBoostMenu (host);
    // Six show calls, six closed batches and six presented menus. The menus pass no result
    // callback, because their items carry their own actions.
    EXPECT_EQ (host.batchCloses, 6);
    ASSERT_EQ (host.presenter.shown.size(), 6u);
    EXPECT_EQ (host.presenter.shown[0].onResult, nullptr);

    juce::Component key;
    // This host hands out a real component as the register's key, so the test can see that the
    // menu is anchored to it.
    struct KeyedHost : TestMenuHost
    {
        juce::Component* k = nullptr;
        juce::Component* registerKey (int) override { return k; }
    } keyed;
    keyed.k = &key;
    showRegisterMenu (keyed, 2);
    EXPECT_EQ (keyed.presenter.last().options.getTargetComponent(), &key);
    EXPECT_EQ (keyed.batchCloses, 1);
}

TEST (FaceMenus, AChoiceAfterTheFaceClosedDoesNothing)
{
    // The host is held by pointer so that it can be destroyed while the menu lives on. The items'
    // actions must notice that it is gone before touching it; triggering still returns true
    // because the item itself was found.
    auto host = std::make_unique<TestMenuHost>();
    const auto menu = gateMenu (*host);
    host.reset();

    // The items still exist; their host does not.
    EXPECT_TRUE (triggerMenuItem (menu, "Learn"));
    EXPECT_TRUE (triggerMenuItem (menu, "-20 dB"));
}
} // namespace
