// The capture the drive menu saves, its knob position as a clock reading,
// and the store a playing block gives it.
#include "CaptureTestSupport.h"

#include "capture/block/CaptureExport.h"
#include "capture/block/CapturedBlock.h"
#include "support/RigStages.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik::core;

// The reader keeps its own copy of the files, so the store and any copy of it work after the
// argument is gone. A name that is not in the map reads as an empty block, which is how a test
// stands in for a file that cannot be read.
CaptureStore storeOf (std::map<juce::String, juce::MemoryBlock> files)
{
    CaptureStore store;
    store.ready = true;
    store.captureCount = 2;
    store.knobSweep = 300;
    store.gainKey = "Gain";
    store.entries = { { "Clean amp.nam", 0.0, { { "Gain", "240" } } },
                      { "Hot amp.nam", 0.0, { { "Gain", "150" } } },
                      { "../../escape.nam", 0.0, {} } };
    store.readBytes = [files] (const juce::String& name)
    {
        const auto found = files.find (name);
        return found != files.end() ? found->second : juce::MemoryBlock();
    };
    return store;
}

// The size of 20 takes in the 19 characters and the terminating zero, so comparisons cover that
// last byte too. The text names no architecture and has no weights: an export that passes it
// through unchanged does not need a complete model.
const juce::MemoryBlock namText ("{\"version\":\"0.5.4\"}", 20);

// A reading is the angle from the middle of the sweep at 30 degrees an hour: 240 - 150 is 90
// degrees right of twelve, hence 3.0. Straight up reads 12.0, which leaves 0.0 free to mean that
// there is no reading.
TEST (CaptureExport, KnobClockReadsTheGainItWasCapturedAt)
{
    auto store = storeOf ({});
    EXPECT_DOUBLE_EQ (knobClock (store, "Clean amp.nam"), 3.0);   // 240 degrees of 300: three o'clock
    EXPECT_DOUBLE_EQ (knobClock (store, "Hot amp.nam"), 12.0);    // straight up
    EXPECT_DOUBLE_EQ (knobClock (store, "Missing.nam"), 0.0);

    // The last character is the letter O. A parser that stopped in front of it would take 24
    // degrees and answer 7.8.
    store.entries[0].controls["Gain"] = "24O";
    EXPECT_DOUBLE_EQ (knobClock (store, "Clean amp.nam"), 0.0) << "a value with a letter";

    // This goes in front of the entry with the same name, so a search that took the first matching
    // name would read 60 degrees as 9.0.
    store.entries.insert (store.entries.begin(), { "Hot amp.nam", 0.25, { { "Gain", "60" } } });
    EXPECT_DOUBLE_EQ (knobClock (store, "Hot amp.nam"), 12.0) << "an entry off the captured point is skipped";

    store.knobSweep = 0;
    EXPECT_DOUBLE_EQ (knobClock (store, "Hot amp.nam"), 0.0);
    // The sweep is restored so that only the ready flag can cause the 0.0 that follows.
    store.knobSweep = 300;
    store.ready = false;
    EXPECT_DOUBLE_EQ (knobClock (store, "Hot amp.nam"), 0.0);
}

TEST (CaptureExport, TakesTheActiveSidesDevice)
{
    auto store = storeOf ({ { "Clean amp.nam", namText }, { "Hot amp.nam", namText } });
    // Each side has its own index into the entries. Both files hold the same bytes, so only the
    // name and the clock tell which side was taken.
    store.deviceIndex = { 0, 1 };

    auto left = nearestCapture (store);
    EXPECT_EQ (left.name, "Clean amp");
    EXPECT_EQ (left.bytes, namText);
    EXPECT_DOUBLE_EQ (left.clockHours, 3.0);
    EXPECT_FALSE (left.failed);

    store.side = 1.0f;
    EXPECT_EQ (nearestCapture (store).name, "Hot amp");
}

TEST (CaptureExport, NothingToSaveGivesTheEmptyResult)
{
    auto store = storeOf ({ { "Clean amp.nam", namText } });

    // Each case breaks one thing in a fresh copy of a store that would otherwise export "Clean
    // amp". The indices 7 and -1 lie outside the three entries, and calling an empty std::function
    // would throw, so the export has to check for it. All of these count as nothing to save, which
    // is kept apart from a failure.
    for (const auto& broken : std::vector<std::function<void (CaptureStore&)>> {
             [] (CaptureStore& s) { s.ready = false; },
             [] (CaptureStore& s) { s.captureCount = 0; },
             [] (CaptureStore& s) { s.deviceIndex[0] = 7; },
             [] (CaptureStore& s) { s.deviceIndex[0] = -1; },
             [] (CaptureStore& s) { s.deviceIndex[0] = 1; }, // its file cannot be read
             [] (CaptureStore& s) { s.readBytes = nullptr; } })
    {
        auto copy = store;
        broken (copy);
        const auto result = nearestCapture (copy);
        EXPECT_TRUE (result.isEmpty());
        EXPECT_FALSE (result.failed);
        EXPECT_EQ (result.clockHours, 0.0);
    }
}

TEST (CaptureExport, AContainerThatDoesNotConvertFailsAndNamesStayFileNames)
{
    // The explicit length is needed because the zeros would end a C string early. In the layout
    // that header() writes, this is version 2 with "ga" as the extension length: 0x6167, or 24935
    // bytes, with only five left. The bytes can be read but not converted, so the result is failed
    // as well as empty.
    juce::MemoryBlock broken ("TROV\x02\0\0\0garbage", 15);
    auto store = storeOf ({ { "Clean amp.nam", broken }, { "../../escape.nam", namText } });

    const auto result = nearestCapture (store);
    EXPECT_TRUE (result.failed);
    EXPECT_TRUE (result.isEmpty());

    // Entry 2 is taken although captureCount is 2, so the count does not limit the index. The
    // bytes are still looked up under the full stored name; only the exported name loses its path
    // separators.
    store.deviceIndex[0] = 2;
    const auto escaped = nearestCapture (store);
    EXPECT_FALSE (escaped.name.containsAnyOf ("/\\"));
    EXPECT_FALSE (escaped.isEmpty());
}

//==============================================================================
/** A rig folder whose gain was captured at 2 (a .nam file) and 8 (a .trov
    container) of 10, and a block that plays it. */
struct PlayingRig
{
    PlayingRig()
    {
        // Both files come from one model, so the two knob positions differ in file format and not
        // in content.
        const auto model = quorvane::nam::test::linearModel ({ 0.5f, 0.25f });
        folder.get().getChildFile ("gain-2.nam").replaceWithText (model.dump());
        const auto trov = quorvane::nam::test::trovFromNam (model);
        folder.get().getChildFile ("gain-8.trov").replaceWithData (trov.data(), trov.size());

        CapturedBlock::Pack pack;
        pack.name = "Copper";
        pack.file = folder.get();
        quorvane::rigplayer::RigStage stage;
        stage.kind = quorvane::rigplayer::StageKind::nam;
        // The settings are matched as text, so "2" and "8" have to be spelled as in the control's
        // value list.
        stage.models.modelFiles = { tamsvik::test::modelFileOf ("gain-2.nam", { { "Gain", "2" } }),
                                    tamsvik::test::modelFileOf ("gain-8.trov", { { "Gain", "8" } }) };
        stage.models.controls = { tamsvik::test::rigControlOf ("Gain", quorvane::rigplayer::ControlRole::gain, 10, { "2", "8" }) };
        pack.rig.chain.push_back (stage);
        block.devices = { pack };
        // Selecting comes last, once the files exist and the device is in the list. The block is
        // neither prepared nor pumped here, so an export depends on the selection and not on audio
        // having run.
        block.select (0);
    }

    // The store is built anew on each call, so it follows control changes made since the last one.
    CaptureExport exported() { return nearestCapture (captureStoreOf (block)); }

    // Declared before the block, so the block is destroyed first and its folder is still there
    // until then.
    tamsvik::test::TemporaryFolder folder;
    CapturedBlock block;
};

/** Whether the model loader builds a capture from the bytes. */
bool loadsAsCapture (const juce::MemoryBlock& bytes)
{
    quorvane::nam::ModelPointer models[2];
    quorvane::nam::ModelInfo info;
    return quorvane::nam::loadModelBytes (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize(), 1, models, info) == 1;
}

TEST (CaptureExport, ThePlayingCaptureComesBackAsANamFileThatLoads)
{
    PlayingRig rig;
    ASSERT_TRUE (rig.block.getLoader().isRigLoaded());

    struct Case
    {
        const char *gain, *name;
        double clock;
    };

    // The DRIVE knob points at 9:18 for a gain of 2 of 10 and at 2:42 for 8.
    for (const auto& c : { Case { "2", "gain-2", 9.3 }, Case { "8", "gain-8", 2.7 } })
    {
        ASSERT_TRUE (rig.block.setControl ("Gain", c.gain));
        const auto capture = rig.exported();
        EXPECT_EQ (capture.name, c.name);
        // The expected hours fit a travel of 270 degrees: 2 of 10 lies 0.3 of the travel left of
        // the middle, which is 81 degrees or 2.7 hours before twelve. The tolerance allows for
        // decimal fractions that a double cannot hold exactly.
        EXPECT_NEAR (capture.clockHours, c.clock, 1e-9);
        EXPECT_FALSE (capture.failed);
        ASSERT_FALSE (capture.isEmpty()) << c.gain;
        // This matters for the gain of 8, whose file on disk is a container: the export has to
        // turn it into text, and the loader then has to accept that text.
        EXPECT_FALSE (quorvane::nam::isTrov (static_cast<const uint8_t*> (capture.bytes.getData()), capture.bytes.getSize()))
            << "a container is saved as .nam text";
        EXPECT_TRUE (loadsAsCapture (capture.bytes)) << c.gain;
    }
}

TEST (CaptureExport, NoPlayingCaptureGivesNothing)
{
    CapturedBlock idle;
    EXPECT_FALSE (captureStoreOf (idle).ready);
    EXPECT_TRUE (nearestCapture (captureStoreOf (idle)).isEmpty());

    // A saved device that is not in the list plays silence: nothing to save.
    PlayingRig rig;
    // The rig had a valid selection until now, so this also shows that the previous capture is not
    // exported in its place.
    rig.block.selectByKey ("Gone", 0);
    EXPECT_TRUE (rig.exported().isEmpty());

    // A capture file that went away is not saved either.
    PlayingRig removed;
    // The rig starts at a gain of 2, so this is the file an export would use. It is deleted after
    // the selection, which shows that the bytes are read at export time and not kept from the
    // load.
    removed.folder.get().getChildFile ("gain-2.nam").deleteFile();
    EXPECT_TRUE (removed.exported().isEmpty());
}

TEST (CaptureExport, ALooseModelHasNoClock)
{
    CapturedBlock block;
    CapturedBlock::Pack pack;
    pack.name = "Loose";
    // For a loose model the pack points at the model file itself, not at a folder. The stage has
    // no gain control, so there is nothing to derive a clock from.
    pack.file = tamsvik::test::namModelsFolder().getChildFile ("synth_linear_direct.nam");
    pack.isLooseModel = true;
    quorvane::rigplayer::RigStage stage;
    stage.kind = quorvane::rigplayer::StageKind::nam;
    stage.models.modelFiles = { tamsvik::test::modelFileOf ("synth_linear_direct.nam") };
    pack.rig.chain.push_back (stage);
    block.devices = { pack };
    block.select (0);

    const auto capture = nearestCapture (captureStoreOf (block));
    EXPECT_EQ (capture.name, "synth_linear_direct");
    EXPECT_EQ (capture.clockHours, 0.0);
    juce::MemoryBlock original;
    ASSERT_TRUE (pack.file.loadFileAsData (original));
    // A .nam file is exported byte for byte; parsing it and writing it again could change spacing
    // or number formatting.
    EXPECT_EQ (capture.bytes, original);
}

} // namespace
