/*
 * Tests how PluginState writes a workspace to bytes, loads it back and caches the bytes it hands
 * to the host. Rig joins it to a fake owner, a snapshot manager and an impulse response store, and
 * starts with a gain of 0.25. savedWith produces bytes from a second Rig with a gain of 0.75, so
 * the gain shows whether a load was applied. A load on the message thread applies at once. One
 * from another thread, or from inside an undo, stays pending until posted messages are delivered,
 * and until then the host gets back the bytes it gave.
 */
#include "StateTestSupport.h"

#include "core/state/PluginState.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
using namespace tamsvik;

/** A processor reduced to what the saved state asks of it. */
struct FakeOwner : StateOwner
{
    // The type "state" matters: a Live child of another type is refused on load.
    juce::ValueTree live { "state" };
    std::atomic<int> input { 0 };
    bool bass = false;
    // Makes migrateLoadedTree throw, which breaks a load off part way through.
    bool throwOnMigrate = false;
    // Count the calls, so tests can check how often a load reached the owner.
    int syncs = 0, polls = 0;

    bool isBassProduct() const override { return bass; }
    juce::String getProductName() const override { return "Test Amp"; }
    int getInputMode() const override { return input.load(); }
    void setInputMode (int mode) override { input.store (mode); }
    void prepareStateWrite() override {}
    void migrateLoadedTree (juce::ValueTree&) override
    {
        if (throwOnMigrate)
            throw std::runtime_error ("migration failed");
    }
    // ValueTree is a shared handle, so live refers to the same node as the given tree afterwards,
    // not to a copy.
    void replaceLiveState (const juce::ValueTree& tree) override { live = tree; }
    void syncFromState() override { ++syncs; }
    void pollDeviceRestore() override { ++polls; }
    void takeParameterValues (const juce::ValueTree&) override {}
};

struct Rig
{
    // Declared before state, which is constructed from these members, and therefore destroyed
    // after it.
    FakeOwner owner;
    // Copies go both ways, so later edits to the live tree cannot alter a stored snapshot.
    SnapshotManager snapshots { [this] { return owner.live.createCopy(); },
                                [this] (const juce::ValueTree& t) { owner.live = t.createCopy(); } };
    EmbeddedIrStore store;
    PluginState state { owner, snapshots, store };

    Rig()
    {
        // The gain is set before the snapshots are reset and the cache is forced, so both start
        // from 0.25 and not from an empty tree.
        setGain (0.25);
        snapshots.reset();
        state.refreshStateCache (true);
    }

    // Changes the tree and reports it in one step, which the tests of cache rebuilding depend on.
    void setGain (double value)
    {
        owner.live.setProperty ("gain", value, nullptr);
        state.markChanged();
    }

    double gain() const { return owner.live["gain"]; }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock bytes;
        state.getStateInformation (bytes);
        return bytes;
    }

    void load (const juce::MemoryBlock& bytes) { state.setStateInformation (bytes.getData(), (int) bytes.getSize()); }
};

juce::ValueTree treeOf (const juce::MemoryBlock& bytes)
{
    return StateBytes::read (bytes.getData(), bytes.getSize());
}

// The seed is the first byte and each later one counts up, so irBytes (3, 1) holds 1, 2, 3. Values
// wrap at 256, so seeds 0 and 256 give equal blocks.
juce::MemoryBlock irBytes (int size, int seed)
{
    juce::MemoryBlock block ((size_t) size);

    for (int i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) (seed + i);

    return block;
}

/** A saved workspace from another rig, edited by the given function. */
juce::MemoryBlock savedWith (std::function<void (juce::ValueTree&)> edit)
{
    Rig source;
    source.setGain (0.75);
    // The edit works on a tree read back from real saved bytes, so a test changes just one thing
    // in an otherwise valid workspace.
    auto tree = treeOf (source.save());
    edit (tree);
    return StateBytes::write (tree);
}

TEST (PluginState, WritesTheWorkspaceWithProductTagsAndInput)
{
    Rig rig;
    rig.owner.input = 2;
    const auto tree = treeOf (rig.save());

    EXPECT_TRUE (tree.hasType ("Workspace"));
    EXPECT_EQ (tree["product"].toString(), "Test Amp");
    EXPECT_EQ (tree["chain"].toString(), "guitar");
    EXPECT_EQ (tree["input"].toString(), "both");
    // The order of the properties is checked too: schema comes first and input sixth.
    EXPECT_EQ (tree.getPropertyName (0).toString(), "schema");
    EXPECT_EQ (tree.getPropertyName (5).toString(), "input");
    EXPECT_EQ ((double) tree.getChildWithName ("Live").getChild (0)["gain"], 0.25);
    // No state names an impulse response here, so the child is left out altogether instead of
    // being written empty.
    EXPECT_FALSE (tree.getChildWithName ("EmbeddedIRs").isValid());
}

TEST (PluginState, EmbedsEachNamedImpulseResponseOnce)
{
    Rig rig;
    const auto key = rig.store.add (irBytes (300, 1));
    rig.store.add (irBytes (400, 2)); // held but named by nothing
    // The key ends up in three places, the live tree and slots 1 and 2, yet the saved tree must
    // carry the data once.
    rig.owner.live.setProperty ("cab_ir_user", key, nullptr);
    rig.snapshots.storeAt (1, rig.owner.live.createCopy(), {});
    // setProperty returns the tree it was called on, so the edited copy is what gets stored.
    rig.snapshots.storeAt (2, rig.owner.live.createCopy().setProperty ("gain", 0.5, nullptr), {});

    const auto embedded = treeOf (rig.save()).getChildWithName ("EmbeddedIRs");
    ASSERT_EQ (embedded.getNumChildren(), 1);
    EXPECT_EQ (*embedded.getChild (0)["data"].getBinaryData(), irBytes (300, 1));

    // Loading puts it back in a fresh store and keeps the tree free of it.
    Rig other;
    other.load (rig.save());
    EXPECT_TRUE (other.store.contains (key));
    EXPECT_EQ (other.store.size(), 1);
    EXPECT_EQ (other.owner.live["cab_ir_user"].toString(), key);
    EXPECT_FALSE (other.owner.live.getChildWithName ("EmbeddedIRs").isValid());
    // Slot 2 keeps its own 0.5 beside the live 0.25, so slots are restored separately from the
    // live tree.
    EXPECT_EQ ((double) other.snapshots.getSlot (2)["gain"], 0.5);
}

TEST (PluginState, LoadOnTheMessageThreadAppliesAtOnceAndRebuilds)
{
    Rig rig;
    const auto given = savedWith ([] (juce::ValueTree& t) { t.setProperty ("input", "right", nullptr); });
    rig.load (given);

    EXPECT_FALSE (rig.state.isLoadPending());
    EXPECT_TRUE (rig.state.wasStateReceived());
    EXPECT_EQ (rig.gain(), 0.75);
    EXPECT_EQ (rig.owner.input.load(), 1);
    EXPECT_EQ (rig.owner.polls, 1);
    // Compared as trees, because once a load is applied the state is written anew and the given
    // bytes are not simply handed back.
    EXPECT_TRUE (treeOf (rig.save()).isEquivalentTo (treeOf (given)));
}

TEST (PluginState, BareStateLoadsAsLiveWithEmptyWorkspace)
{
    Rig rig;
    // Slot 3 is filled first so that the test can see the load empty it.
    rig.snapshots.storeAt (3, rig.owner.live.createCopy().setProperty ("gain", 0.1, nullptr), {});
    // The root itself is the "state" node, with no Workspace around it and so no snapshots to
    // restore.
    juce::ValueTree bare ("state");
    bare.setProperty ("gain", 0.6, nullptr);
    rig.load (StateBytes::write (bare));

    EXPECT_EQ (rig.gain(), 0.6);
    EXPECT_FALSE (rig.snapshots.getSlot (3).isValid());
    EXPECT_FALSE (rig.snapshots.canUndo());
    EXPECT_EQ (rig.owner.syncs, 1);
}

struct InputCase
{
    const char* text; // null: no "input" property
    int expected;
};

class PluginStateInput : public ::testing::TestWithParam<InputCase> {};

TEST_P (PluginStateInput, SetsOnlyKnownModes)
{
    Rig rig;
    // Mode 1 is the starting point that unknown, empty and absent texts must leave alone; "left"
    // and "both" move it to 0 and 2.
    rig.owner.input = 1;
    rig.load (savedWith ([] (juce::ValueTree& t)
    {
        if (GetParam().text == nullptr)
            t.removeProperty ("input", nullptr);
        else
            t.setProperty ("input", GetParam().text, nullptr);
    }));
    EXPECT_EQ (rig.owner.input.load(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (PluginState, PluginStateInput, ::testing::Values (
    InputCase { "left", 0 }, InputCase { "right", 1 }, InputCase { "both", 2 },
    InputCase { "sideways", 1 }, InputCase { "", 1 }, InputCase { nullptr, 1 }));

struct RefusedCase
{
    // Shown in failure messages and passed through caseName to form the test name, since gtest
    // names cannot contain spaces.
    const char* name;
    // A function, so the large inputs are built while their own test runs and not when the suite
    // is registered.
    std::function<juce::MemoryBlock()> bytes;
};

class PluginStateRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P (PluginStateRefuses, KeepsTheCurrentState)
{
    Rig rig;
    rig.owner.input = 1;
    // Saving first brings the cache up to date, so it can be compared byte for byte after the
    // refused load.
    const auto before = rig.save();
    const auto bytes = GetParam().bytes();
    rig.load (bytes);

    EXPECT_EQ (rig.gain(), 0.25) << GetParam().name;
    EXPECT_EQ (rig.owner.input.load(), 1) << GetParam().name;
    EXPECT_EQ (rig.store.size(), 0) << GetParam().name;
    EXPECT_FALSE (rig.state.isLoadPending()) << GetParam().name;
    EXPECT_EQ (rig.state.copyCache(), before) << GetParam().name;
    // The flag records that the host sent something, so it is true even though the load was
    // refused.
    EXPECT_TRUE (rig.state.wasStateReceived());
}

juce::MemoryBlock workspaceWithIrs (int count, int size)
{
    return savedWith ([=] (juce::ValueTree& t)
    {
        // Differs from the mode 1 that the refusal test starts with, so a load that got through
        // would show in the input as well.
        t.setProperty ("input", "both", nullptr);
        juce::ValueTree embedded ("EmbeddedIRs");

        for (int i = 0; i < count; ++i)
        {
            const auto bytes = irBytes (size, i);
            juce::ValueTree ir ("IR");
            ir.setProperty ("data", juce::var (bytes), nullptr);
            embedded.appendChild (ir, nullptr);
            // Named by a snapshot each, so only the count can refuse them.
            juce::ValueTree snap ("Snap"), state ("state");
            // The key is computed from the content, so the name matches the embedded block without
            // adding it to a store.
            state.setProperty ("cab_ir_user", EmbeddedIrStore::keyOf (bytes), nullptr);
            snap.setProperty ("i", 1, nullptr);
            snap.appendChild (state, nullptr);
            t.getChildWithName ("Snaps").appendChild (snap, nullptr);
        }

        t.appendChild (embedded, nullptr);
    });
}

/** A saved workspace whose one impulse response has the given base64 text. */
juce::MemoryBlock binaryAttributeState (const juce::String& value)
{
    const auto saved = workspaceWithIrs (1, 16);
    auto text = test::xmlTextOf (saved);
    // The search text is 13 characters long, so start is the first character of the value; the
    // next quote ends it. JUCE writes binary data as its length, a dot and then the encoded text,
    // which is why the cases below put a number before the dot.
    const auto start = text.indexOf ("base64:data=\"") + 13;
    text = text.replaceSection (start, text.indexOfChar (start, '"') - start, value);
    return test::wrapXmlText (text);
}

// The cases fall into three groups: readable trees that this guitar product must not accept,
// content beyond a limit, and damaged bytes. The byte edits rely on the layout of a saved block:
// the magic in bytes 0 to 3, the text length in the second 32-bit word, then the text.
INSTANTIATE_TEST_SUITE_P (PluginState, PluginStateRefuses, ::testing::Values (
    RefusedCase { "bass chain", [] { return savedWith ([] (juce::ValueTree& tree) { tree.setProperty ("chain", "bass", nullptr); }); } },
    RefusedCase { "empty Live", [] { return savedWith ([] (juce::ValueTree& tree) { tree.getChildWithName ("Live").removeAllChildren (nullptr); }); } },
    RefusedCase { "no Live", [] { return savedWith ([] (juce::ValueTree& tree) { tree.removeChild (tree.getChildWithName ("Live"), nullptr); }); } },
    RefusedCase { "Live that is not a state", [] { return savedWith ([] (juce::ValueTree& tree)
    {
        auto live = tree.getChildWithName ("Live");
        live.removeAllChildren (nullptr);
        // Live is present and has a child, so only the type of that child can cause the refusal.
        live.appendChild (juce::ValueTree ("bass"), nullptr);
    }); } },
    RefusedCase { "foreign tree", [] { return StateBytes::write (juce::ValueTree ("PLUGIN")); } },
    RefusedCase { "bare state of a bass product", [] { return StateBytes::write (juce::ValueTree ("state").setProperty ("chain", "bass", nullptr)); } },
    RefusedCase { "thousands of IR children", [] { return workspaceWithIrs (3000, 16); } },
    RefusedCase { "IR over 8 MiB", [] { return workspaceWithIrs (1, (int) EmbeddedIrStore::maxFileBytes + 1); } },
    RefusedCase { "length word cuts the text", [] { auto b = savedWith ([] (juce::ValueTree&) {}); static_cast<juce::uint32*> (b.getData())[1] = 60; return b; } },
    RefusedCase { "random bytes", []
    {
        juce::MemoryBlock b (2048);
        // The fixed seed gives the same bytes on every run.
        juce::Random random (99);
        random.fillBitsRandomly (b.getData(), b.getSize());
        return b;
    } },
    RefusedCase { "negative binary length", [] { return binaryAttributeState ("-1.AAAA"); } },
    RefusedCase { "huge binary length", [] { return binaryAttributeState ("2000000000.AAAA"); } },
    RefusedCase { "truncated", [] { auto b = savedWith ([] (juce::ValueTree&) {}); b.setSize (b.getSize() - 20); return b; } },
    RefusedCase { "wrong magic", [] { auto b = savedWith ([] (juce::ValueTree&) {}); static_cast<char*> (b.getData())[3] = '?'; return b; } },
    RefusedCase { "nested 10,000 levels", []
    {
        // Written as text: a tree that deep would strain JUCE's own recursive writer.
        const auto saved = savedWith ([] (juce::ValueTree&) {});
        auto text = test::xmlTextOf (saved);
        // 10,000 opening tags are followed by as many closing ones, so the text stays well formed
        // and only its depth is unusual.
        text = text.replace ("<Snaps", juce::String::repeatedString ("<n>", 10000) + juce::String::repeatedString ("</n>", 10000) + "<Snaps");
        return test::wrapXmlText (text);
    } }),
    [] (const ::testing::TestParamInfo<RefusedCase>& caseInfo) { return tamsvik::test::caseName (caseInfo.param.name); });

TEST (PluginState, FuzzedLoadsLeaveAWorkingState)
{
    const auto seed = workspaceWithIrs (2, 64);
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random (7);
    // One Rig takes all the rounds, so harm done by an earlier load would show up in a later one.
    Rig rig;

    for (int round = 0; round < 1500; ++round)
    {
        // Each round starts again from the valid bytes, so at most four of them differ.
        juce::MemoryBlock bytes (seed);
        auto* data = static_cast<juce::uint8*> (bytes.getData());

        // Offsets run from 8 to size - 2, so the header and the last byte stay intact: with 100
        // bytes, 8 to 98. The string has 12 characters, and index 13 - 1 picks its terminating
        // zero.
        for (int e = 0; e < 4; ++e)
            data[8 + random() % (bytes.getSize() - 9)] = (juce::uint8) "<>/\"=.019aZ-"[random() % 13];

        rig.load (bytes);
        // Either outcome is allowed, applied or refused; what counts is that nothing stays pending
        // and saving still works.
        ASSERT_FALSE (rig.state.isLoadPending());
        ASSERT_TRUE (treeOf (rig.save()).hasType ("Workspace")) << round;
    }
}

TEST (PluginState, LoadNamingFewerIrsThanItCarriesKeepsOnlyTheNamed)
{
    Rig rig;
    rig.load (savedWith ([] (juce::ValueTree& t)
    {
        juce::ValueTree embedded ("EmbeddedIRs");

        for (int i = 0; i < 3; ++i)
            embedded.appendChild (juce::ValueTree ("IR").setProperty ("data", juce::var (irBytes (100, i)), nullptr), nullptr);

        t.appendChild (embedded, nullptr);
        // Three blocks are embedded but only the one with seed 1 is named, so the other two must
        // not stay in the store.
        t.getChildWithName ("Live").getChild (0).setProperty ("cab_ir_user", EmbeddedIrStore::keyOf (irBytes (100, 1)), nullptr);
    }));

    EXPECT_EQ (rig.gain(), 0.75);
    EXPECT_EQ (rig.store.size(), 1);
    EXPECT_TRUE (rig.store.contains (EmbeddedIrStore::keyOf (irBytes (100, 1))));
}

TEST (PluginState, ChainDecidesBetweenGuitarAndBassProducts)
{
    const auto bassState = savedWith ([] (juce::ValueTree& tree) { tree.setProperty ("chain", "bass", nullptr); });
    // A workspace without the tag counts as guitar: the guitar Rig takes it and moves to 0.75,
    // while the bass Rig refuses it and stays at 0.25.
    const auto untagged = savedWith ([] (juce::ValueTree& tree) { tree.removeProperty ("chain", nullptr); });

    Rig guitar;
    guitar.load (untagged);
    EXPECT_EQ (guitar.gain(), 0.75);

    Rig bass;
    bass.owner.bass = true;
    bass.load (untagged);
    EXPECT_EQ (bass.gain(), 0.25);
    bass.load (bassState);
    EXPECT_EQ (bass.gain(), 0.75);
    EXPECT_EQ (treeOf (bass.save())["chain"].toString(), "bass");
}

TEST (PluginState, OverlappingHostLoadsLeaveTheLastOne)
{
    Rig rig;
    // The two loads carry different gains, 0.5 and 0.75, so the result shows which one came last.
    const auto first = savedWith ([] (juce::ValueTree& tree) { tree.getChildWithName ("Live").getChild (0).setProperty ("gain", 0.5, nullptr); });
    const auto second = savedWith ([] (juce::ValueTree&) {});
    juce::MemoryBlock returned;

    std::thread host ([&]
    {
        rig.load (first);
        rig.load (second);
        rig.state.getStateInformation (returned);
    });
    // Both loads are made before the test delivers messages, so they are waiting together.
    host.join();

    EXPECT_EQ (returned, second);
    test::deliverPostedMessages();
    EXPECT_FALSE (rig.state.isLoadPending());
    EXPECT_EQ (rig.gain(), 0.75);
    // The owner is polled once for each load, even though only the last state remains.
    EXPECT_EQ (rig.owner.polls, 2);
}

TEST (PluginState, FailedApplicationReleasesTheCache)
{
    Rig rig;
    // The exception must not leave the load call, as nothing here catches it.
    rig.owner.throwOnMigrate = true;
    rig.load (savedWith ([] (juce::ValueTree&) {}));
    EXPECT_FALSE (rig.state.isLoadPending());

    // Later edits still reach the saved bytes.
    rig.owner.throwOnMigrate = false;
    // If the load still counted as pending, save would go on returning the bytes that were given
    // and this edit would be lost.
    rig.setGain (0.125);
    EXPECT_EQ ((double) treeOf (rig.save()).getChildWithName ("Live").getChild (0)["gain"], 0.125);
}

TEST (PluginState, LoadMeetingABusyWorkspaceIsPostedNotLost)
{
    Rig rig;
    rig.setGain (0.5);
    // The undo below needs a recorded step, and the manager gets these ticks to make one from the
    // gain edit.
    for (int i = 0; i < 13; ++i)
        rig.snapshots.tick();

    const auto given = savedWith ([] (juce::ValueTree&) {});
    juce::MemoryBlock savedDuringLoad;
    rig.snapshots.onEvent = [&] (int event)
    {
        // Other events pass through here too, and the load must happen only inside the undo.
        if (event != SnapshotManager::undone)
            return;

        rig.load (given); // the host loads from inside an undo
        rig.state.getStateInformation (savedDuringLoad);
    };
    rig.snapshots.undo();

    // Being on the message thread is not enough to apply at once: the undo is still changing the
    // workspace, so the load has to wait.
    EXPECT_TRUE (rig.state.isLoadPending());
    EXPECT_EQ (savedDuringLoad, given);
    test::deliverPostedMessages();
    EXPECT_FALSE (rig.state.isLoadPending());
    EXPECT_EQ (rig.gain(), 0.75);
}

TEST (PluginState, PostedLoadForAGoneStateDoesNothing)
{
    // Held by pointer so it can be destroyed while the posted load is still queued.
    auto rig = std::make_unique<Rig>();
    const auto given = savedWith ([] (juce::ValueTree&) {});
    std::thread host ([&] { rig->load (given); });
    host.join();
    // Without a load still waiting, the rest of the test would prove nothing.
    ASSERT_TRUE (rig->state.isLoadPending());

    rig.reset();
    test::deliverPostedMessages();
    // Getting here is the result: the delivered message found its state gone and did not touch it.
    SUCCEED();
}

TEST (PluginState, RebuildsAtMostEveryTenCallsAndOnlyAfterAChange)
{
    Rig rig;
    const auto first = rig.state.copyCache();

    // These calls also serve as the idle time that lets the next change go in on the first call.
    for (int i = 0; i < 20; ++i)
        rig.state.refreshStateCache (false);

    EXPECT_EQ (rig.state.copyCache(), first); // nothing changed

    // Long idle: the first change goes in at once, the next waits ten calls.
    rig.setGain (0.3);
    rig.state.refreshStateCache (false);
    const auto second = rig.state.copyCache();
    EXPECT_NE (second, first);

    rig.setGain (0.35);

    // Counting starts after the last rebuild: nine calls leave the cache as it was and the tenth
    // takes in 0.35.
    for (int i = 0; i < 9; ++i)
        rig.state.refreshStateCache (false);

    EXPECT_EQ (rig.state.copyCache(), second);
    rig.state.refreshStateCache (false);
    EXPECT_NE (rig.state.copyCache(), second);

    // A slot switch changes the workspace without touching the live tree.
    const auto third = rig.state.copyCache();
    // The test does not call markChanged, so the switch has to be noticed without it.
    rig.snapshots.switchTo (1);

    for (int i = 0; i < 10; ++i)
        rig.state.refreshStateCache (false);

    EXPECT_EQ ((int) treeOf (rig.state.copyCache())["active"], 1);
    EXPECT_NE (rig.state.copyCache(), third);
}

TEST (PluginState, HostThreadGetsBackExactlyTheBytesItGave)
{
    Rig rig;
    const auto given = savedWith ([] (juce::ValueTree&) {});
    juce::MemoryBlock returned;

    std::thread host ([&]
    {
        rig.load (given);
        rig.state.getStateInformation (returned);
    });
    host.join();

    // The bytes must match exactly although nothing has been applied yet, so they come from the
    // load itself and not from the live tree.
    EXPECT_EQ (returned, given);
    EXPECT_EQ (rig.gain(), 0.25); // not applied until the message thread runs

    test::deliverPostedMessages();
    EXPECT_EQ (rig.gain(), 0.75);
    EXPECT_FALSE (rig.state.isLoadPending());
    EXPECT_TRUE (treeOf (rig.save()).isEquivalentTo (treeOf (given)));
}
} // namespace
