/*
 * Tests how a processor draws cabinet responses on background jobs, installs the results on the
 * message thread and carries them into the sound, the saved state and the banner. A request names
 * a cabinet by its description; the result is stored among the embedded responses, and the state
 * tree keeps its key and the description it came from. A later tick brings the chosen cabinet or
 * capture into the audio engine, so most tests stop the timer, let the jobs settle, tick by hand
 * and then play a signal. Migrations of older states, the order of the timer's steps and
 * destruction while jobs run are covered as well.
 */
#include "TestProduct.h"

#include "cabinet/FactoryCabinets.h"
#include "cabinet/cabir/CabDescription.h"
#include "core/ParameterIds.h"
#include "cabinet/ir/IrReader.h"
#include "cabinet/ir/RenderedIrWriter.h"
#include "ProcessorDriving.h"
#include "core/devices/DeviceScan.h"
#include "support/FactoryFolder.h"
#include "SharedCaptures.h"
#include "support/TestFolders.h"
#include "core/state/StateIds.h"
#include "core/state/StateBytes.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tamsvik;
using test::difference;
using test::playNoise;
using test::runUntil;

// An index past the end of the list throws instead of reading beyond it.
const cabir::State& factoryCabinet (size_t index)
{
    return face::factoryCabinets (2).at (index).cabinet;
}

// Gives the same text that the state tree keeps for a drawn cabinet, so the tests can compare the
// two directly.
juce::String textOf (const cabir::State& state)
{
    return AmpProcessor::cabinetText (state);
}

// Gives an empty string while no response is installed, which the tests use as the sign that a
// result was dropped or is still awaited.
juce::String userKey (AmpProcessor& processor)
{
    return processor.getParameterState().state.getProperty (stateIds::cabIrUser).toString();
}

/** A quiet 220 Hz tone, far below the limiter's ceiling even 20 dB up. */
std::vector<float> playQuietTone (AmpProcessor& processor, int length)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // Whole blocks are played, so the result can be longer than asked: 4800 samples take 19 blocks
    // and return 4864. The tone starts at phase zero in each call, and only the left channel is
    // returned.
    for (int offset = 0; offset < length; offset += 256)
    {
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.002f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (offset + i) / 48000.0));

        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }

    return out;
}

//==============================================================================
TEST (ProcessorCabinetJobs, ThreeQuickRequestsInstallOnlyTheLast)
{
    auto processor = test::makeProcessor();
    processor->stopTimer();   // the channel engine would ask for its own cabinet

    // The requests follow each other without the message loop running, so no result can be
    // installed between them.
    for (size_t i = 0; i < 3; ++i)
        processor->requestCabSynth (factoryCabinet (i));

    test::settleCabinetJobs (*processor);

    const auto& tree = processor->getParameterState().state;
    EXPECT_EQ (processor->getAppliedGeneration(), processor->getSynthGeneration());
    EXPECT_EQ (tree.getProperty (stateIds::cabIrFrom).toString(), textOf (factoryCabinet (2)));
    EXPECT_TRUE (processor->getEmbeddedIrs().contains (userKey (*processor)));
    // Two are allowed because the first job may already have been running when the later requests
    // replaced it.
    EXPECT_LE (processor->getEmbeddedIrs().size(), 2) << "a superseded job that had not started rendered";
}

TEST (ProcessorCabinetJobs, RenderedResponseIsTheSizeOfAFullRender)
{
    auto processor = test::makeProcessor();
    // Renders directly on the calling thread, so there are no jobs to wait for.
    const auto result = processor->renderCabinet (factoryCabinet (0), false);
    ASSERT_NE (result.bytes, nullptr);

    const auto reader = decodeIrFile (result.bytes->getData(), result.bytes->getSize());
    ASSERT_NE (reader, nullptr);
    // The renderer stops where the cabinet's response has died away.
    EXPECT_GT (reader->lengthInSamples, 0);
    // 16384 samples are about 341 ms at 48 kHz.
    EXPECT_LE (reader->lengthInSamples, 16384);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 1u);
}

TEST (ProcessorCabinetJobs, ADrawnResultIsDroppedOnceTheTreeAsksForAnotherCabinet)
{
    auto processor = test::makeProcessor();
    processor->stopTimer();
    auto& tree = processor->getParameterState().state;
    const auto text = textOf (factoryCabinet (3));

    // A new processor draws its channel's cabinet: let that land and forget it.
    test::settleCabinetJobs (*processor);
    tree.removeProperty (stateIds::cabIrUser, nullptr);
    tree.setProperty (stateIds::cabIrFrom, "something else", nullptr);
    // The tree now names another source than the request does, so the finished render must not be
    // installed and the key stays empty.
    processor->requestDrawnOnce (factoryCabinet (3), text);
    test::settleCabinetJobs (*processor);
    EXPECT_TRUE (userKey (*processor).isEmpty());

    // The same text again comes from the process's cache and is installed.
    tree.setProperty (stateIds::cabIrFrom, text, nullptr);
    // The same call as before, but now the tree names this very text, so the result is wanted and
    // gets installed.
    processor->requestDrawnOnce (factoryCabinet (3), text);
    test::settleCabinetJobs (*processor);
    EXPECT_TRUE (userKey (*processor).isNotEmpty());
}

TEST (ProcessorCabinetJobs, ACabinetChoiceReachesTheOutputAndSurvivesSaveAndLoad)
{
    constexpr double rate = 48000.0;
    auto processor = test::makeProcessor();
    processor->stopTimer();
    // In JUCE prepareToPlay does not itself set what getSampleRate and getBlockSize report; a host
    // sets both first, and so does this test.
    processor->setRateAndBufferSizeDetails (rate, 256);
    processor->prepareToPlay (rate, 256);

    auto install = [] (AmpProcessor& p, size_t cabinet)
    {
        p.requestCabSynth (factoryCabinet (cabinet));
        test::settleCabinetJobs (p);
        p.tick();   // model synchronisation loads the stage
        p.tick();
    };

    install (*processor, 0);
    const auto first = playNoise (*processor, 48000);
    install (*processor, 5);
    const auto second = playNoise (*processor, 48000);
    EXPECT_GT (difference (first, second), 1.0) << "the output did not follow the cabinet";

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // This calls the processor's own reset, which clears its audio state; it does not release the
    // pointer. The processor is still compared and played below.
    processor->reset();

    auto restored = test::makeProcessor();
    restored->stopTimer();
    restored->setRateAndBufferSizeDetails (rate, 256);
    restored->prepareToPlay (rate, 256);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    restored->tick();
    restored->tick();

    EXPECT_EQ (userKey (*restored), userKey (*processor));

    // Both from a fresh start of the same signal.
    processor->prepareToPlay (rate, 256);
    // Both processors start from a fresh preparation, so filter and reverb tails of earlier
    // playing cannot cause a difference.
    const auto again = playNoise (*processor, 48000);
    const auto loaded = playNoise (*restored, 48000);
    EXPECT_LT (difference (again, loaded), 1.0e-3);
    // Guards against a restore that falls back to the cabinet installed first: the loaded sound
    // must differ from cabinet 0.
    EXPECT_GT (difference (first, loaded), 1.0);
}

//==============================================================================
TEST (ProcessorBannerKey, CabinetKeysName)
{
    // The fields are filled one after another without clearing the earlier ones, so each check
    // shows which wins: a missing file over a stored response, and a stored response over the
    // factory index.
    CabSource source;
    source.factoryIndex = 3;
    EXPECT_EQ (source.cabinetKey(), "factory:3");
    juce::MemoryBlock bytes (4);
    source.stored = &bytes;
    source.key = "k";
    EXPECT_EQ (source.cabinetKey(), "user:k");
    source.missing = "x.wav";
    EXPECT_EQ (source.cabinetKey(), "missing:x.wav");
}

//==============================================================================
juce::ValueTree parameterTree (std::initializer_list<std::pair<const char*, double>> values)
{
    // Builds the layout in which JUCE's parameter state keeps its values, one PARAM child with an
    // id and a value for each parameter.
    juce::ValueTree state (stateIds::state);

    for (const auto& [id, value] : values)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        state.appendChild (child, nullptr);
    }

    return state;
}

// An id that is not in the tree gives 0, so an expected value of 0 could not tell a missing
// parameter from a stored zero.
double valueOf (const juce::ValueTree& state, const char* id)
{
    return (double) state.getChildWithProperty ("id", id).getProperty ("value");
}

// One row holds the old input zero in dB, the stored trim and gate, and what both must be after
// the migration.
struct InputZeroCase
{
    int zero;
    double inTrim, gate, expectedTrim, expectedGate;
};

class ProcessorInputZero : public ::testing::TestWithParam<InputZeroCase>
{
};

TEST_P (ProcessorInputZero, ShiftsTrimAndGateAndDropsTheProperty)
{
    const auto& c = GetParam();
    auto processor = test::makeProcessor();
    auto state = parameterTree ({ { ids::inTrim, c.inTrim }, { ids::gateThreshold, c.gate } });
    state.setProperty ("zurer_input_zero", c.zero, nullptr);

    // Nested inside a workspace, as a saved state holds it.
    juce::ValueTree workspace (stateIds::workspace);
    workspace.appendChild (state, nullptr);
    // The migration gets only the workspace and has to find the state inside it. A ValueTree is a
    // handle to shared data, so the changes show through the state variable too.
    processor->migrateInputZero (workspace);

    EXPECT_DOUBLE_EQ (valueOf (state, ids::inTrim), c.expectedTrim);
    EXPECT_DOUBLE_EQ (valueOf (state, ids::gateThreshold), c.expectedGate);
    EXPECT_FALSE (state.hasProperty ("zurer_input_zero"));
}

// The zero is subtracted from both values, which are then limited to their ranges. With 6, a trim
// of 20 gives 14 and a gate of -70 gives -76. With 30, a trim of 2 would give -28 and stops at
// -24. With -20, 10 and -20 would give 30 and 0 and stop at 24 and -10. With 10, a gate of -75
// would give -85 and stops at -80.
INSTANTIATE_TEST_SUITE_P (Figures, ProcessorInputZero,
                          ::testing::Values (InputZeroCase { 6, 20.0, -70.0, 14.0, -76.0 },
                                             InputZeroCase { 30, 2.0, -20.0, -24.0, -50.0 },
                                             InputZeroCase { -20, 10.0, -20.0, 24.0, -10.0 },
                                             InputZeroCase { 10, 0.0, -75.0, -10.0, -80.0 }));

TEST (ProcessorMigrations, AnOlderOpeningCabinetMovesToTheNewOne)
{
    auto processor = test::makeProcessor();

    // A state that still has the old opening cabinet selected moves on whether or not it records
    // which cabinet it opened with.
    for (const bool withOpening : { true, false })
    {
        auto state = parameterTree ({ { ids::cabIr, 21.0 } });
        if (withOpening)
            state.setProperty ("cab_opening", 21, nullptr);

        juce::ValueTree channel ("Channels"), slot ("Channel");
        slot.setProperty ("cabinet", "02-dark-matter", nullptr);
        channel.appendChild (slot, nullptr);
        state.appendChild (channel, nullptr);

        processor->migrateOpeningCab (state);

        EXPECT_EQ (valueOf (state, ids::cabIr), 29.0) << withOpening;
        EXPECT_EQ ((int) state.getProperty ("cab_opening"), 29);
        // The channel's own cabinet name has to move together with the parameter, or the two would
        // name different cabinets.
        EXPECT_EQ (slot.getProperty ("cabinet").toString(), "11-red-giant");
    }

    // Another factory row stays as it was.
    auto other = parameterTree ({ { ids::cabIr, 4.0 } });
    // The recorded opening is the old one, but the user has chosen row 4, and that choice stays.
    other.setProperty ("cab_opening", 21, nullptr);
    processor->migrateOpeningCab (other);
    EXPECT_EQ (valueOf (other, ids::cabIr), 4.0);
}

TEST (ProcessorMigrations, TreesWithoutThePropertiesStayUnchanged)
{
    auto processor = test::makeProcessor();
    auto state = parameterTree ({ { ids::inTrim, 3.0 } });
    // The state already records the new opening cabinet, so the migration has nothing to do.
    // Comparing the whole tree also catches a property added by mistake.
    state.setProperty ("cab_opening", 29, nullptr);
    const auto before = state.createCopy();

    processor->migrateInputZero (state);
    processor->migrateOpeningCab (state);
    processor->restoreUserCab (state);
    EXPECT_TRUE (state.isEquivalentTo (before));
}

//==============================================================================
TEST (ProcessorTimer, StepsRunInTheirOrder)
{
    auto processor = test::makeProcessor();
    std::vector<AmpProcessor::TimerStep> seen;
    processor->onTimerStep = [&] (AmpProcessor::TimerStep step) { seen.push_back (step); };
    // Without the timer the list holds the steps of the single tick below and nothing else.
    processor->stopTimer();
    processor->tick();

    using S = AmpProcessor::TimerStep;
    EXPECT_EQ (seen, (std::vector<S> { S::channels, S::snapshots, S::deviceRestore, S::models, S::tuner, S::labels,
                                      S::stateCache }));
}

// The label step comes after the channel and model steps: a channel chosen
// between two ticks has its capture selected and named in the tree by the next one.
TEST (ProcessorTimer, OneTickCarriesAChannelChoiceIntoTheDeviceAndItsLabel)
{
    auto processor = test::makeProcessor();
    processor->stopTimer();
    auto& devices = processor->getCapturedBlock().devices;
    // The scan of the built factory folder replaces the processor's device list, so the keys
    // checked below are those of rigs in the build.
    devices = device::scanDevices ("SorrelwickAmp", device::DeviceLibrary::keepAll, test::buildFactoryRoot()).packs();
    ASSERT_FALSE (devices.empty()) << "the build's factory folder holds no rigs";
    processor->tick();

    auto* channel = processor->getParameterState().getParameter ("zurer_channel");
    channel->setValueNotifyingHost (channel->convertTo0to1 (4.0f));   // "Hi-Gain"
    processor->tick();

    const auto selected = processor->getCapturedBlock().selectedIndex;
    // A negative index fails here as well.
    ASSERT_TRUE (juce::isPositiveAndBelow (selected, (int) devices.size()));
    EXPECT_EQ (processor->getCapturedBlock().indexOfKey ("v4-kraken-ch1-f7fc"), selected);
    EXPECT_EQ (processor->getParameterState().state.getProperty ("preamp_device_dev").toString(), "v4-kraken-ch1-f7fc");
}

TEST (ProcessorTimer, RealTicksRunOnTheMessageLoop)
{
    auto processor = test::makeProcessor();
    int ticks = 0;
    // The state cache is the last step of a tick, so counting it counts ticks that ran to their
    // end. The timer is left running here, and the message loop has to drive it.
    processor->onTimerStep = [&] (AmpProcessor::TimerStep step) { ticks += step == AmpProcessor::TimerStep::stateCache; };
    EXPECT_TRUE (runUntil ([&] { return ticks >= 3; }));
}

TEST (ProcessorDevices, ASavedDeviceThatIsNotInstalledIsKeptThroughASave)
{
    auto processor = test::makeProcessor();
    auto tree = processor->getParameterState().copyState();
    tree.setProperty ("preamp_device_dev", "v4-absent-0000", nullptr);
    juce::MemoryBlock bytes;
    // Wraps the XML in the binary form that JUCE hosts store, since setStateInformation takes
    // bytes.
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), bytes);
    processor->setStateInformation (bytes.getData(), (int) bytes.getSize());

    // The device is looked for over a number of ticks, tracked by the restore countdown. These
    // ticks let it run out, so the check below covers the state after the search has ended.
    for (int i = 0; i < 160; ++i)
        processor->tick();

    EXPECT_EQ (processor->getRestoreCountdown(), 0);
    EXPECT_EQ (processor->getParameterState().state.getProperty ("preamp_device_dev").toString(), "v4-absent-0000");
}

TEST (ProcessorModels, GainWithoutARigIsFourDecibelsAStep)
{
    auto processor = test::makeProcessor();
    auto* gain = processor->getParameterState().getParameter (ids::preampGain);

    // The level is four times the distance from the middle setting: 0 gives (0 - 5) * 4 = -20 dB,
    // 5 gives 0 dB and 10 gives 20 dB.
    for (const auto& [value, db] : { std::pair { 0.0f, -20.0f }, { 5.0f, 0.0f }, { 10.0f, 20.0f } })
    {
        gain->setValueNotifyingHost (gain->convertTo0to1 (value));
        processor->syncModels();
        EXPECT_NEAR (juce::Decibels::gainToDecibels (processor->getOutputGain()), db, 1.0e-3) << value;
    }
}

//==============================================================================
// A product that names its default cabinet by a description, without the
// channel engine that would draw cabinets of its own.
juce::String defaultCabinetText;

// Reads the text when it is called, so a test can change the product's default cabinet after the
// processor has been made.
juce::String giveDefaultCabinet (const Product&)
{
    return defaultCabinetText;
}

// The product is built once and shared by the tests; what varies between them is the text that its
// hook returns.
const Product& productWithDefaultCabinet()
{
    static const Product product = []
    {
        auto withHook = test::productWithoutChannels();
        withHook.restoreHook = giveDefaultCabinet;
        return withHook;
    }();
    return product;
}

std::unique_ptr<AmpProcessor> processorWithDefaultCabinet (size_t cabinet)
{
    // The text must be set before the processor is made, because a new processor already takes its
    // opening cabinet from it.
    defaultCabinetText = textOf (factoryCabinet (cabinet));
    auto processor = test::makeProcessor (productWithDefaultCabinet());
    processor->stopTimer();
    return processor;
}

TEST (ProcessorDefaultCabinet, ANewProjectOpensOnItRenderedOncePerProcess)
{
    auto first = processorWithDefaultCabinet (6);
    const auto& tree = first->getParameterState().state;
    EXPECT_EQ (tree.getProperty (stateIds::cabIrFrom).toString(), defaultCabinetText);
    EXPECT_TRUE (tree.getProperty (stateIds::cabIrName).toString().isNotEmpty());

    test::settleCabinetJobs (*first);
    const auto key = userKey (*first);
    ASSERT_TRUE (first->getEmbeddedIrs().contains (key));
    first->tick();
    EXPECT_TRUE (first->bannerText().isEmpty());

    // The next processor takes the render from the process's cache at once.
    auto second = processorWithDefaultCabinet (6);
    // No job is waiting and the key is already there, although neither the message loop nor a tick
    // has run for this processor.
    EXPECT_EQ (second->getCabinetPool().getNumJobs(), 0);
    EXPECT_EQ (userKey (*second), key);
}

// One row gives the text the product offers, the type of the tree that is handed in and whether
// the call should accept it.
struct ProductStateCase
{
    const char* description;
    const char* text;     // null: a factory cabinet's description
    const char* type;
    bool restored;
};

class ProcessorProductState : public ::testing::TestWithParam<ProductStateCase>
{
};

TEST_P (ProcessorProductState, PointsOnlyAStateTreeAtAValidDescription)
{
    const auto& c = GetParam();
    auto processor = processorWithDefaultCabinet (1);
    test::settleCabinetJobs (*processor);
    // The processor opened on cabinet 1 and the product now offers another text, so a restored
    // tree must carry the new one.
    defaultCabinetText = c.text != nullptr ? juce::String (c.text) : textOf (factoryCabinet (2));

    juce::ValueTree tree (c.type);
    // The tree comes with a key, so the test can see that an accepted tree loses it and a refused
    // one keeps it.
    tree.setProperty (stateIds::cabIrUser, "0123456789abcdef-99", nullptr);
    const auto before = tree.createCopy();

    EXPECT_EQ (processor->restoreProductState (tree), c.restored);

    if (c.restored)
    {
        EXPECT_EQ (tree.getProperty (stateIds::cabIrFrom).toString(), defaultCabinetText);
        EXPECT_FALSE (tree.hasProperty (stateIds::cabIrUser)) << "the render fills it in later";
    }
    else
    {
        EXPECT_TRUE (tree.isEquivalentTo (before));
    }

    test::settleCabinetJobs (*processor);
}

// Each refused row differs from the accepted one in a single point, either the text or the type of
// the tree.
INSTANTIATE_TEST_SUITE_P (Trees, ProcessorProductState,
                          ::testing::Values (ProductStateCase { "valid description", nullptr, "state", true },
                                             ProductStateCase { "text that does not parse", "not a cabinet", "state", false },
                                             ProductStateCase { "another kind of tree", nullptr, "Workspace", false }),
                          [] (const auto& each) { return test::caseName (each.param.description); });

TEST (ProcessorDefaultCabinet, ALoadedTreeWithoutItsResponseGetsItDrawnAgain)
{
    auto source = processorWithDefaultCabinet (7);
    test::settleCabinetJobs (*source);
    const auto key = userKey (*source);
    ASSERT_TRUE (key.isNotEmpty());

    // Saved elsewhere, without the response itself.
    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    auto tree = StateBytes::read (saved.getData(), saved.getSize());
    // Removes the stored responses but leaves the key and the description, which is what the
    // missing response is drawn from again.
    tree.removeChild (tree.getChildWithName ("EmbeddedIRs"), nullptr);
    const auto bytes = StateBytes::write (tree);

    // A processor that opened on another cabinet lacks this one.
    auto processor = processorWithDefaultCabinet (0);
    test::settleCabinetJobs (*processor);
    // Without this the key might be found already and nothing would have to be drawn.
    ASSERT_FALSE (processor->getEmbeddedIrs().contains (key));
    processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_TRUE (processor->isCabinetMissing());

    test::settleCabinetJobs (*processor);
    processor->tick();
    // Drawing the same description again gives the same key, so the project keeps pointing at the
    // same response.
    EXPECT_EQ (userKey (*processor), key);
    EXPECT_FALSE (processor->isCabinetMissing());
    EXPECT_TRUE (processor->bannerText().isEmpty());
}

TEST (ProcessorDefaultCabinet, AnAutomaticRenderLeavesASavedProjectSaved)
{
    auto processor = processorWithDefaultCabinet (8);
    test::settleCabinetJobs (*processor);
    auto& tree = processor->getParameterState().state;
    auto& snapshots = processor->getSnapshots();

    // A fresh processor has unsaved changes until it is marked saved.
    for (const bool saved : { false, true })
    {
        // Each round draws a different cabinet, and neither is the one the processor opened on.
        const auto& cabinet = factoryCabinet (saved ? 9 : 10);
        tree.removeProperty (stateIds::cabIrUser, nullptr);
        tree.setProperty (stateIds::cabIrFrom, textOf (cabinet), nullptr);
        // The edits above pass through a tick before the state is marked clean, so what follows
        // tests the effect of the render and not of the edits.
        processor->tick();

        if (saved)
            snapshots.markClean();
        else
            ASSERT_FALSE (snapshots.isClean());

        processor->requestDrawnOnce (cabinet, textOf (cabinet));
        test::settleCabinetJobs (*processor);

        EXPECT_TRUE (userKey (*processor).isNotEmpty()) << saved;
        // This holds in both directions: the render must not make a saved project look changed,
        // nor an unsaved one look saved.
        EXPECT_EQ (snapshots.isClean(), saved);
    }
}

TEST (ProcessorModels, TheGainWithoutARigSetsTheAmpLevel)
{
    auto processor = processorWithDefaultCabinet (5);
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    test::settleCabinetJobs (*processor);
    processor->tick();   // the drawn cabinet into the stage
    playQuietTone (*processor, 4800);
    processor->tick();
    auto* gain = processor->getParameterState().getParameter (ids::preampGain);
    // Echo and reverb tails of a louder setting would outlast the glide.
    for (const auto* id : { ids::reverbOn, ids::delayOn })
        processor->getParameterState().getParameter (id)->setValueNotifyingHost (0.0f);

    // Sets the gain, lets one tick carry it to the engine, plays about half a second so the level
    // can settle, and returns the RMS level of the next tenth of a second in dB.
    auto levelAt = [&] (float value)
    {
        gain->setValueNotifyingHost (gain->convertTo0to1 (value));
        processor->tick();
        playQuietTone (*processor, 24000);   // past the level's glide
        const auto out = playQuietTone (*processor, 4800);
        double sum = 0.0;
        for (auto x : out)
            sum += (double) x * x;
        return juce::Decibels::gainToDecibels (std::sqrt (sum / (double) out.size()));
    };

    const auto middle = levelAt (5.0f);
    // Only differences are checked, so the level that the rest of the chain adds cancels out. From
    // 5 to 10 is five steps of 4 dB, which is 20 dB.
    EXPECT_NEAR (levelAt (10.0f) - middle, 20.0, 0.5);
    EXPECT_NEAR (levelAt (0.0f) - middle, -20.0, 0.5);
}

TEST (ProcessorCabinetMute, AMissingCabinetFallsSilentBeforeTheNextTick)
{
    auto processor = processorWithDefaultCabinet (3);
    test::settleCabinetJobs (*processor);
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    // A response of one sample at full level passes the signal through, so the noise is clearly
    // heard before the cabinet goes missing.
    const auto unitImpulse = cabir::writeWav ({ 1.0f });
    EXPECT_TRUE (processor->getAudioEngine().cabinet().loadIrFile (unitImpulse.data(), unitImpulse.size()));
    processor->getAudioEngine().cabinet().applyPendingIr();

    auto loud = playNoise (*processor, 24000);
    // The difference from an all-zero signal serves as a measure of loudness.
    ASSERT_GT (difference (loud, std::vector<float> (loud.size())), 1.0);

    auto tree = processor->getParameterState().copyState();
    // The tree names a response that the processor does not hold and a source that is no cabinet
    // description, so there is nothing to draw it from.
    tree.setProperty (stateIds::cabIrUser, "0123456789abcdef-99", nullptr);
    tree.setProperty (stateIds::cabIrFrom, "Rooms/Gone.wav", nullptr);
    const auto bytes = StateBytes::write (tree);
    processor->setStateInformation (bytes.getData(), (int) bytes.getSize());

    // No tick comes between loading the state and playing, so the silence has to come from the
    // loading itself.
    const auto after = playNoise (*processor, 4800);
    // The first 2400 samples, 50 ms, are left out to give the output time to fade; the rest must
    // be silent.
    const std::vector<float> tail (after.begin() + 2400, after.end());
    EXPECT_LT (difference (tail, std::vector<float> (tail.size())), 1.0e-6);
}

//==============================================================================
TEST (ProcessorCabinetThreads, DestroyingTheProcessorWhileJobsRunIsClean)
{
    for (int round = 0; round < 3; ++round)
    {
        auto processor = test::makeProcessor();
        processor->requestCabSynth (factoryCabinet ((size_t) round));
        processor->requestDrawnOnce (factoryCabinet ((size_t) round + 3), textOf (factoryCabinet ((size_t) round + 3)));
        // The wait grows from 0 to 10 and 20 ms, so the processor is destroyed at different stages
        // of its jobs.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (round * 10);
        // This releases the pointer and destroys the processor here, unlike a call to the
        // processor's own reset.
        processor.reset();
    }

    // Results posted by the jobs find their processor gone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST (ProcessorCaptureThreads, DestroyingTheProcessorWhileACaptureLoadsIsClean)
{

    for (int round = 0; round < 3; ++round)
    {
        auto processor = test::makeProcessor();
        processor->stopTimer();
        processor->getCapturedBlock().devices = { test::sharedCapture ("A2.nam"), test::sharedCapture ("lstm.nam") };
        processor->prepareToPlay (48000.0, 256);
        // The rounds alternate between the two captures, and the wait below grows by 5 ms each
        // time, so destruction meets the load at different points.
        test::chooseDevice (*processor, round % 2);
        processor->tick();   // starts the load job on the model pool
        juce::MessageManager::getInstance()->runDispatchLoopUntil (round * 5);
        processor.reset();
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
} // namespace

namespace
{
/** A prepared processor offering two shared captures, its timer stopped. */
std::unique_ptr<AmpProcessor> processorWithCaptures()
{
    auto processor = test::makeProcessor();
    processor->stopTimer();
    // The order gives the indices used by the tests: 0 is "A2.nam" and 1 is "lstm.nam".
    processor->getCapturedBlock().devices = { test::sharedCapture ("A2.nam"), test::sharedCapture ("lstm.nam") };
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    processor->tick();
    // A one-sample response leaves the sound unshaped by a cabinet, so differences in the output
    // come from the captures.
    const auto unitImpulse = cabir::writeWav ({ 1.0f });
    EXPECT_TRUE (processor->getAudioEngine().cabinet().loadIrFile (unitImpulse.data(), unitImpulse.size()));
    return processor;
}

} // namespace

TEST (ProcessorCaptureChoice, ACaptureChosenByParameterReachesTheOutputAndSurvivesSaveAndLoad)
{

    auto processor = processorWithCaptures();
    test::chooseDevice (*processor, 0);
    test::tickUntilPlaying (*processor, "A2.nam");
    const auto first = playNoise (*processor, 24000);
    ASSERT_GT (difference (first, std::vector<float> (first.size())), 1.0) << "silent";

    test::chooseDevice (*processor, 1);
    test::tickUntilPlaying (*processor, "lstm.nam");
    const auto second = playNoise (*processor, 24000);
    EXPECT_GT (difference (first, second), 1.0) << "the output did not follow the capture";

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    // The second processor offers the same captures in the same order, so the saved choice can be
    // found again.
    auto restored = processorWithCaptures();
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    test::tickUntilPlaying (*restored, "lstm.nam");
    // The parameter holds its index as a float, so it is rounded before it is compared.
    EXPECT_EQ (juce::roundToInt (restored->getParameterState().getRawParameterValue (ids::preampDevice)->load()), 1);
}
