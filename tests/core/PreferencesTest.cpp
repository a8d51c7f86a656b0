/*
 * Checks how stored settings become usable values: numbers snap to fixed steps, a display or
 * tuning that does not fit falls back, and a list of preset sets is read from text. Cached
 * settings are read from the product's file once and then live in memory cells, so the tests write
 * the file first and ask for the value afterwards. Each test that touches the store takes product
 * names of its own, since a cell kept for a shared name would still hold another test's values.
 */
#include "core/prefs/Preferences.h"
#include "core/settings/SettingsStore.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

using namespace tamsvik;

TEST (Preferences, ReferencePitchSnapsToTheNearestCandidate)
{
    // 434 lies two away from both 432 and 436 and goes to the lower one, while 435 is nearer to
    // 436. Values beyond either end, such as -5 and 100000, take the end candidate.
    const std::pair<int, int> cases[] = { { 400, 432 }, { 450, 445 }, { 434, 432 }, { 435, 436 }, { 440, 440 },
                                          { 446, 445 }, { 433, 432 }, { 438, 438 }, { -5, 432 }, { 100000, 445 } };

    for (const auto& [stored, expected] : cases)
        EXPECT_EQ (prefs::snapReferenceHz (stored), expected) << stored;
}

TEST (Preferences, TunerFloorSnapsToTenDecibelStepsTakingTheLowerOnATie)
{
    // -55 is as far from -60 as from -50 and takes the lower step; -54 is nearer to -50. Results
    // stay between -80 and -50, so -100 gives -80 and -20 gives -50.
    const std::pair<double, int> cases[] = { { -55, -60 }, { -75, -80 }, { -20, -50 }, { -65, -70 }, { -45, -50 },
                                             { -60, -60 }, { -100, -80 }, { -71, -70 }, { -56, -60 }, { -54, -50 } };

    for (const auto& [stored, expected] : cases)
        EXPECT_EQ (prefs::snapFloorDb (stored), expected) << stored;
}

TEST (Preferences, TunerDisplayKeepsOnlyNeedleAndStrobe)
{
    // A whole number counts even when it is held as a double, so 1.0 gives 1, while 1.5 and the
    // text "1" fall back to 0.
    const std::pair<juce::var, int> cases[] = { { 0, 0 }, { 1, 1 }, { 2, 0 }, { 3, 0 }, { -1, 0 }, { 1.0, 1 }, { 1.5, 0 }, { "1", 0 } };

    for (const auto& [stored, expected] : cases)
        EXPECT_EQ (prefs::tunerDisplayFrom (stored), expected) << stored.toString();
}

TEST (Preferences, CachesReadTheFileOnceAndKeepTheirCells)
{
    const juce::String product ("PreferencesCacheTest");
    auto& store = quorvane::appkit::SettingsStore::forProduct (product);
    store.path().deleteFile();
    ASSERT_TRUE (store.set ([] (juce::var& object)
    {
        // The first read snaps these: 440.4 becomes 440, -75 becomes -80 on the tie, and display 3
        // becomes 0.
        object.getDynamicObject()->setProperty (prefs::keys::tunerReferenceHz, 440.4);
        object.getDynamicObject()->setProperty (prefs::keys::tunerFloorDb, -75);
        object.getDynamicObject()->setProperty (prefs::keys::tunerDisplay, 3);
        object.getDynamicObject()->setProperty (prefs::keys::litByGuitar, true);
        object.getDynamicObject()->setProperty (prefs::keys::tunerTuning, "drop-d");
    }));

    auto* reference = prefs::tunerReferenceHzSlot (product);
    EXPECT_EQ (*reference, 440);
    EXPECT_EQ (prefs::tunerFloorDb (product), -80);
    EXPECT_EQ (prefs::tunerDisplay (product), 0);
    EXPECT_TRUE (prefs::litByGuitar (product, false)->load());
    EXPECT_EQ (prefs::tunerTuningId (product), "drop-d");

    // Later changes to the file are not seen; writes through the cell are.
    ASSERT_TRUE (store.set (prefs::keys::tunerReferenceHz, 432));
    EXPECT_EQ (prefs::tunerReferenceHz (product), 440);
    *reference = 442;
    // The cell keeps its address, so a caller may hold on to the pointer and see later writes.
    EXPECT_EQ (prefs::tunerReferenceHzSlot (product), reference);
    EXPECT_EQ (prefs::tunerReferenceHz (product), 442);

    prefs::tunerDisplay (product) = 1;
    EXPECT_EQ (prefs::tunerDisplay (product), 1);
}

TEST (Preferences, AFileWithoutTheKeysGivesTheDefaults)
{
    const juce::String product ("PreferencesDefaultsTest");
    auto& store = quorvane::appkit::SettingsStore::forProduct (product);
    store.path().deleteFile();
    // The file exists but lacks the keys, so the defaults below come from absent keys and not from
    // an absent file.
    ASSERT_TRUE (store.set ("unrelated", 1));

    EXPECT_EQ (prefs::tunerReferenceHz (product), 440);
    EXPECT_EQ (prefs::tunerFloorDb (product), -60);
    EXPECT_EQ (prefs::tunerDisplay (product), 0);
    EXPECT_FALSE (prefs::litByGuitar (product, false)->load());
    EXPECT_TRUE (prefs::tunerTuningId (product).isEmpty());
}

TEST (Preferences, TheStoredTuningPicksARowOfTheProductsKind)
{
    const auto* guitarId = tuningTable()[1].id;

    Product guitar, bass;
    guitar.name = "PreferencesTuningGuitarTest";
    bass.name = "PreferencesTuningBassTest";
    bass.kind = Product::bass;

    for (const auto* product : { &guitar, &bass })
    {
        auto& store = quorvane::appkit::SettingsStore::forProduct (*product);
        store.path().deleteFile();
        ASSERT_TRUE (store.set (prefs::keys::tunerTuning, guitarId));
    }

    EXPECT_STREQ (prefs::tunerTuning (guitar).id, guitarId);
    // Compares addresses, so the fallback must be the very row that an empty id finds among the
    // bass tunings.
    EXPECT_EQ (&prefs::tunerTuning (bass), &findTuning ("", true)) << "a guitar tuning is not a bass row";
}

TEST (PresetSets, ListsTrimmedNamesWithoutCommentsOrBlankLines)
{
    test::TemporaryFolder factory;
    ASSERT_TRUE ((factory / "sets").createDirectory());
    ASSERT_TRUE ((factory / "sets/SorrelwickAmp.txt").replaceWithText ("# factory list\r\n\n   IRs/Group/one.wav  \n#IRs/x.wav\nsecond\n"));

    EXPECT_EQ (readPresetSets (factory.get(), "SorrelwickAmp"), juce::StringArray ({ "IRs/Group/one.wav", "second" }));
    EXPECT_TRUE (readPresetSets (factory.get(), "Other").isEmpty());
}
