/*
 * Checks that a processor's workspace (parameters, snapshots, user impulse response, input choice)
 * survives saving and loading, on the message thread and on a host's own thread. fullWorkspace
 * builds a processor whose state differs from a fresh one, saveOf and treeOf turn it into bytes
 * and back into a tree, and the tests compare both forms. A load from a host thread sets the
 * parameter values at once but leaves the rest to a posted message, so those tests deliver the
 * posted messages before they look at the whole state.
 */
#include "StateTestSupport.h"
#include "TestProduct.h"

#include "core/ParameterIds.h"
#include "core/state/StateBytes.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace tamsvik;

juce::MemoryBlock saveOf (AmpProcessor& processor)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);
    return bytes;
}

// Comparing trees shows whether the content agrees even where the bytes might not. Bytes that
// cannot be read show up as an invalid tree, which the thread test relies on.
juce::ValueTree treeOf (const juce::MemoryBlock& bytes)
{
    return StateBytes::read (bytes.getData(), bytes.getSize());
}

/** Moves every host-visible parameter off its default (the bypass lives outside the state). */
void setEveryParameterOffDefault (AmpProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || ranged->getParameterID() == ids::bypass)
            continue;

        // Goes to the end of the range farther from the default: 0.3 moves to 1, 0.5 moves to 0.
        // No default within 0..1 can equal its target. A failed assertion leaves only this helper,
        // not the test that called it.
        const auto normalisedDefault = ranged->getDefaultValue();
        ranged->setValueNotifyingHost (normalisedDefault < 0.5f ? 1.0f : 0.0f);
        ASSERT_NE (ranged->getValue(), normalisedDefault) << ranged->getParameterID();
    }
}

juce::MemoryBlock impulseResponse()
{
    juce::MemoryBlock bytes (4096);

    // A fixed pattern, the same on every call, so a test can build the bytes again and find the
    // key under which fullWorkspace stored them.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        static_cast<char*> (bytes.getData())[i] = (char) (i * 7);

    return bytes;
}

/** A processor with a full workspace: every parameter moved, three snapshots,
    slot 2 active, a user impulse response and the right input. */
std::unique_ptr<AmpProcessor> fullWorkspace()
{
    auto processor = test::makeProcessor();
    test::settleStartupCabinet (*processor);
    auto& snapshots = processor->getSnapshots();
    auto& live = processor->getParameterState();

    for (int slot = 1; slot <= 3; ++slot)
    {
        // Each slot gets its own normalised gain, 0.1, 0.2 and 0.3, so mixed-up slots would be
        // noticed. The later move to 0 or 1 sets the live gain apart from all three.
        live.getParameter (ids::preampGain)->setValueNotifyingHost (0.1f * (float) slot);
        snapshots.storeAt (slot, live.copyState(), {});
    }

    snapshots.switchTo (2);
    setEveryParameterOffDefault (*processor);

    // The tree holds only the key; the bytes sit in the embedded store. Both have to be saved for
    // the impulse response to come back.
    const auto key = processor->getEmbeddedIrs().add (impulseResponse());
    live.state.setProperty ("cab_ir_user", key, nullptr);
    live.state.setProperty ("cab_ir_name", "Room 4x12", nullptr);
    live.state.setProperty ("cab_ir_from", "Rooms/Room 4x12.wav", nullptr);
    processor->setInputMode (1);
    return processor;
}

TEST (AmpProcessorState, RoundTripIntoAFreshProcessor)
{
    const auto source = fullWorkspace();
    const auto saved = saveOf (*source);
    const auto savedTree = treeOf (saved);
    ASSERT_TRUE (savedTree.getChildWithName ("EmbeddedIRs").isValid());
    EXPECT_EQ ((int) savedTree["active"], 2);
    EXPECT_EQ (savedTree["input"].toString(), "right");

    const auto fresh = test::makeProcessor();
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_TRUE (fresh->getParameterState().copyState().isEquivalentTo (source->getParameterState().copyState()));
    EXPECT_EQ (fresh->getSnapshots().getActiveSlot(), 2);
    EXPECT_EQ (fresh->getInputMode(), 1);
    EXPECT_TRUE (fresh->getEmbeddedIrs().contains (EmbeddedIrStore::keyOf (impulseResponse())));

    for (int slot : { 1, 3 })
        EXPECT_TRUE (fresh->getSnapshots().getSlot (slot).isEquivalentTo (source->getSnapshots().getSlot (slot))) << slot;

    // Saving the loaded processor must reproduce the file exactly. The tree is compared first, so
    // a failure tells a difference in content from one in encoding alone.
    const auto again = saveOf (*fresh);
    EXPECT_TRUE (treeOf (again).isEquivalentTo (savedTree));
    EXPECT_EQ (again, saved);
}

TEST (AmpProcessorState, HostThreadGetsBackTheBytesItGaveUntilApplied)
{
    const auto source = fullWorkspace();
    // The source's channel draws its cabinet over the file one: let that land before saving.
    test::settleStartupCabinet (*source);
    const auto given = saveOf (*source);
    const auto processor = test::makeProcessor();
    test::settleStartupCabinet (*processor);
    // Ticks write device labels into each tree at their own moments.
    source->stopTimer();
    processor->stopTimer();
    juce::MemoryBlock returned;

    std::vector<float> valuesAtOnce;

    // Loads, reads the parameters and saves with no message delivered in between, so the values
    // and bytes collected here are what a host sees before the message thread has applied
    // anything.
    std::thread host ([&]
    {
        processor->setStateInformation (given.getData(), (int) given.getSize());

        // Hosts read their parameters as soon as the call returns.
        for (auto* parameter : processor->getParameters())
            valuesAtOnce.push_back (parameter->getValue());

        processor->getStateInformation (returned);
    });
    host.join();

    EXPECT_EQ (returned, given);
    EXPECT_TRUE (processor->wasStateReceived());

    // Pairs parameters by index, which works because both processors are built from the same
    // product and list them in the same order.
    for (int i = 0; i < source->getParameters().size(); ++i)
        EXPECT_EQ (valuesAtOnce[(size_t) i], source->getParameters()[i]->getValue())
            << source->getParameters()[i]->getName (100);

    // ...while the snapshots and the rest wait for the message thread.
    EXPECT_NE (processor->getSnapshots().getActiveSlot(), 2);

    test::deliverPostedMessages();
    EXPECT_TRUE (processor->getParameterState().copyState().isEquivalentTo (source->getParameterState().copyState()));
    EXPECT_EQ (saveOf (*processor), given);
}

TEST (AmpProcessorState, ForeignOrEmptyWorkspacesChangeNothing)
{
    const auto processor = test::makeProcessor();
    processor->getParameterState().getParameter (ids::preampGain)->setValueNotifyingHost (0.3f);

    // The cabinet drawn at start-up must land before the reference is saved, or its arrival would
    // look like a change made by the rejected load.
    test::settleStartupCabinet (*processor);
    const auto before = saveOf (*processor);

    // A ValueTree is a handle to shared data, so each variant is read from a save of its own. Both
    // are complete workspaces but for one thing: the first names another chain, the second has a
    // Live node without children.
    auto bass = treeOf (saveOf (*fullWorkspace()));
    bass.setProperty ("chain", "bass", nullptr);
    auto emptyLive = treeOf (saveOf (*fullWorkspace()));
    emptyLive.getChildWithName ("Live").removeAllChildren (nullptr);

    for (const auto& tree : { bass, emptyLive })
    {
        const auto bytes = StateBytes::write (tree);
        processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
        test::deliverPostedMessages();
        EXPECT_EQ (saveOf (*processor), before);
    }
}

TEST (AmpProcessorState, CopyWithoutFilesDropsFileReferences)
{
    const auto processor = fullWorkspace();
    // A file reference of another kind than the cabinet's, to show that stripping covers this one
    // as well.
    processor->getParameterState().state.setProperty ("preamp_meas2_pos", "Bright", nullptr);

    EXPECT_TRUE (processor->copyStateWithoutFiles (false).hasProperty ("cab_ir_user"));
    const auto stripped = processor->copyStateWithoutFiles (true);

    for (const auto* id : { "cab_ir_user", "cab_ir_name", "cab_ir_from", "preamp_meas2_pos" })
        EXPECT_FALSE (stripped.hasProperty (id)) << id;

    EXPECT_EQ (stripped.getNumChildren(), processor->getParameterState().state.getNumChildren());
}

TEST (AmpProcessorStateThreads, HostSavesAndLoadsWhileTheMessageThreadWorks)
{
    const auto processor = test::makeProcessor();
    // Two different workspaces loaded in turn, so the loads keep changing the state instead of
    // repeating it.
    const auto first = saveOf (*fullWorkspace());
    const auto second = saveOf (*processor);
    std::atomic<bool> hostDone { false };
    std::atomic<int> badSaves { 0 };

    std::thread host ([&]
    {
        juce::MemoryBlock saved;

        for (int i = 0; i < 200; ++i)
        {
            const auto& bytes = i % 2 == 0 ? first : second;
            processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
            processor->getStateInformation (saved);

            // Failures are counted in an atomic and checked after the join, on the test's own
            // thread.
            if (! treeOf (saved).isValid())
                ++badSaves;
        }

        hostDone = true;
    });

    // The message thread applies the posted loads, runs the processor's
    // timer and saves, switches snapshot slots and devices, as a host's user
    // interface would meanwhile.
    auto& live = processor->getParameterState();

    // Runs until the host is done, but at least 20 rounds, so there is work on this side even if
    // the host finishes early. Slot switches come every third round and visit 0, 3, 2, 1; the
    // device alternates every fifth.
    for (int round = 0; ! hostDone.load() || round < 20; ++round)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        live.getParameter (ids::preampGain)->setValueNotifyingHost ((float) (round % 10) / 10.0f);

        if (round % 3 == 0 && ! processor->getSnapshots().isBusy())
            processor->getSnapshots().switchTo (round % 4);

        if (round % 5 == 0)
            live.getParameter (ids::preampDevice)->setValueNotifyingHost (round % 2 == 0 ? 0.0f : 1.0f);

        processor->getSnapshots().tick();
        processor->refreshStateCache (false);
        saveOf (*processor);
    }

    host.join();
    // Loads posted near the end may still be waiting; they have to be applied before the snapshots
    // can be expected to be idle.
    test::deliverPostedMessages();
    EXPECT_EQ (badSaves.load(), 0);
    EXPECT_FALSE (processor->getSnapshots().isBusy());

    // Everything applied: the cache follows the live state again.
    live.getParameter (ids::preampGain)->setValueNotifyingHost (0.55f);
    // The tree stores the value in the parameter's own units, so the normalised 0.55 is converted
    // through its range before comparing.
    EXPECT_NEAR ((double) treeOf (saveOf (*processor)).getChildWithName ("Live").getChild (0)
                     .getChildWithProperty ("id", ids::preampGain)["value"],
                 live.getParameterRange (ids::preampGain).convertFrom0to1 (0.55f), 1e-4);
}
} // namespace
