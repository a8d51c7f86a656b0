// The editor's surface on a real processor: every record it reads and every
// command it sends reaches the part of the processor that owns it.
#include "BuiltFactory.h"
#include "ProcessorDriving.h"
#include "TestProduct.h"

#include "capture/model/ModelLoading.h"
#include "core/EditorSurface.h"
#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "core/state/StateIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace tamsvik;

// Gives the value in the parameter's own range, not 0 to 1. The id must exist, since the pointer
// is used unchecked.
float valueOf (EditorSurface& surface, const char* id)
{
    return surface.getParameterState().getRawParameterValue (id)->load();
}

TEST (EditorSurface, ReadsWhatTheProductAndTheProcessorAre)
{
    auto processor = test::makeProcessor();
    EditorSurface& surface = editorSurfaceOf (*processor);
    const auto& product = test::sorrelwickProduct();

    // Comparing addresses, here and below, shows that the surface hands out the processor's own
    // objects; an equal copy would fail.
    EXPECT_EQ (&surface, static_cast<EditorSurface*> (processor.get()));
    EXPECT_EQ (&surface.getProduct(), &product);
    EXPECT_EQ (surface.versionText(), juce::String (product.version));
    EXPECT_TRUE (surface.editorCaption().startsWith (processor->getName() + "  CLAP"));
    // The test builds the processor directly, so no plug-in wrapper has set a type.
    EXPECT_EQ (surface.getWrapperType(), juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (&surface.getParameterState(), &processor->getParameterState());
    EXPECT_EQ (&surface.getSnapshots(), &processor->getSnapshots());
    EXPECT_EQ (&surface.getUpdateChecker(), &processor->getUpdateChecker());
    EXPECT_EQ (&surface.getTuner(), &processor->getTuner());
    EXPECT_EQ (surface.inputChannelCount(), processor->getTotalNumInputChannels());

    auto* reverbMix = dynamic_cast<juce::RangedAudioParameter*> (surface.getParameterState().getParameter (ids::reverbMix));
    ASSERT_NE (reverbMix, nullptr);
    // The reset value is 30 in the parameter's own unit, but resetValueFor() answers on the 0 to 1
    // scale that hosts use.
    EXPECT_FLOAT_EQ (surface.resetValueFor (*reverbMix), reverbMix->convertTo0to1 (30.0f));

    ASSERT_NE (surface.getChannelEngine(), nullptr);
    EXPECT_EQ (surface.getChannelEngine(), processor->getEngine());
    // The temporary processor lives until the end of this full expression, so the surface taken
    // from it is still valid when it is compared.
    EXPECT_EQ (editorSurfaceOf (*test::makeProcessor (test::productWithoutChannels())).getChannelEngine(), nullptr);
}

TEST (EditorSurface, ListsTheDevicesByName)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    // The second row has an alias and no name, so the list has to fall back on the alias.
    std::vector<core::CapturedBlock::Pack> rows (2);
    rows[0].name = "First amp";
    rows[1].alias = "Second amp";
    processor->setupDevices (rows);

    EXPECT_EQ (editorSurfaceOf (*processor).deviceNames(), juce::StringArray ({ "First amp", "Second amp" }));
}

TEST (EditorSurface, UndoRedoAndTheRegistersTellBothSlots)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    auto& surface = editorSurfaceOf (*processor);
    int registerChanges = 0, inputChanges = 0;
    surface.registerChangeSlot() = [&] { ++registerChanges; };
    surface.inputChangeSlot() = [&] { ++inputChanges; };

    auto& snapshots = surface.getSnapshots();
    const auto before = valueOf (surface, ids::reverbMix);
    // The first commit records the starting value and the second the 55. Without the first, undo
    // would have no earlier state to return to.
    snapshots.commitLive();
    auto* reverbMix = surface.getParameterState().getParameter (ids::reverbMix);
    reverbMix->setValueNotifyingHost (reverbMix->convertTo0to1 (55.0f));
    snapshots.commitLive();
    ASSERT_TRUE (snapshots.canUndo());

    // Each step tells both slots at least once, and always both alike.
    auto expectBothTold = [&, last = registerChanges] () mutable
    {
        // The captured "last" starts at the count reached after the commits and moves on with each
        // call, so a step cannot pass on an earlier step's changes. The next line compares the
        // totals, so it covers the commits as well.
        EXPECT_GT (registerChanges, last);
        EXPECT_EQ (inputChanges, registerChanges);
        last = registerChanges;
    };

    snapshots.undo();
    EXPECT_FLOAT_EQ (valueOf (surface, ids::reverbMix), before);
    expectBothTold();
    snapshots.redo();
    EXPECT_FLOAT_EQ (valueOf (surface, ids::reverbMix), 55.0f);
    expectBothTold();
    snapshots.switchTo (1);
    EXPECT_EQ (snapshots.getActiveSlot(), 1);
    expectBothTold();

    // A slot left empty is simply not called.
    surface.inputChangeSlot() = nullptr;
    // Both counts are equal up to here, so one number serves as the baseline for both.
    const auto told = inputChanges;
    snapshots.switchTo (0);
    EXPECT_GT (registerChanges, told);
    EXPECT_EQ (inputChanges, told);
}

TEST (EditorSurface, PresetExtrasKeepOrDropTheFileProperties)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    auto& surface = editorSurfaceOf (*processor);
    surface.getParameterState().state.setProperty (stateIds::cabIrName, "Room", nullptr);

    // Both trees start invalid and take their type from presetExtras(), which is checked for each
    // below.
    juce::ValueTree with, without;
    surface.presetExtras (with, true);
    surface.presetExtras (without, false);

    EXPECT_EQ (with.getProperty (stateIds::cabIrName).toString(), "Room");
    EXPECT_FALSE (without.hasProperty (stateIds::cabIrName));
    EXPECT_TRUE (with.hasType (stateIds::state));
    EXPECT_TRUE (without.hasType (stateIds::state));

    // A guitar product finds no user cabinet for a tree: the tree stays as it is.
    auto tree = with.createCopy();
    surface.restoreUserCab (tree);
    // The copy is a separate tree, so this compares contents and not identity.
    EXPECT_TRUE (tree.isEquivalentTo (with));
}

TEST (EditorSurface, TheRecordedLatestVersionIsTheUpdateStores)
{
    auto processor = test::makeProcessor();
    auto& surface = editorSurfaceOf (*processor);
    const auto& config = surface.getUpdateChecker().getConfig();
    auto* settings = config.settings();
    ASSERT_NE (settings, nullptr);

    // The recorded version belongs to the update store's settings, so the old value is read first
    // and put back at the end. The check between them is an EXPECT, which lets the restoring line
    // run even when it fails.
    const auto before = settings->getValue (config.seenLatestKey);
    settings->setValue (config.seenLatestKey, "9.8.7");
    EXPECT_EQ (surface.recordedLatestVersion(), "9.8.7");
    settings->setValue (config.seenLatestKey, before);
}

TEST (EditorSurface, ReadsTheAudioThreadsRecordsAndTakesTheLatches)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    auto& surface = editorSurfaceOf (*processor);
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 9), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 99), 1);

    // Alternating between 1.5 and -1.5 gives a peak of 20 * log10 (1.5), about 3.5 dB. That is
    // above the 3 dB asked for below and beyond full scale, so the input clip latch is set.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, i % 2 == 0 ? 1.5f : -1.5f);

    processor->processBlock (buffer, midi);

    const auto meters = surface.meters();
    EXPECT_GT (meters.inputDb.load(), 3.0f);
    EXPECT_GE (meters.outputDb.load(), -90.0f);
    EXPECT_LE (meters.gateGainDb.load(), 0.0f);
    EXPECT_LE (meters.limiterGainDb.load(), 0.0f);
    EXPECT_GE (meters.loadPercent.load(), 0.0f);
    // The addresses can match only because the meter record refers to the processor's atomics and
    // does not copy them.
    EXPECT_EQ (&surface.gateLevel(), &meters.gateGainDb);

    // Taking a latch reads and clears it, so the second call gives false.
    EXPECT_TRUE (surface.takeInputClip());
    EXPECT_FALSE (surface.takeInputClip());
    // Whether the output clipped is left open here; only the cleared latch afterwards is checked.
    surface.takeOutputClip();
    EXPECT_FALSE (surface.takeOutputClip());

    EXPECT_EQ (surface.readHostBpm(), 0.0);
    // -1 means that nothing is waiting. Exchanging it in takes the message, so the same program
    // change is not acted on twice.
    EXPECT_EQ (surface.midiProgramSlot().exchange (-1), 9);
    EXPECT_EQ (surface.midiControllerSlot (7).exchange (-1), 99);
    EXPECT_EQ (surface.midiProgramSlot().load(), -1);

    // The tuner block steps on the processor's tick and keeps its history readable.
    processor->tick();
    EXPECT_EQ (&surface.getTuner().history(), &processor->getTuner().history());
}

/** Sets a parameter by its own value, as the face does. */
void setValue (EditorSurface& surface, const char* id, float value)
{
    // The id must name an existing parameter, since getParameter() gives null for others and the
    // result is used at once.
    auto* parameter = surface.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** One silent block through the processor: the input meter's reading and the output's peak. */
std::pair<float, float> playSilence (AmpProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // processBlock() works in place, so the buffer now holds the output. The first number is in
    // dB, the second a linear peak.
    return { editorSurfaceOf (processor).meters().inputDb.load(), buffer.getMagnitude (0, 256) };
}

TEST (EditorSurface, DemoClipsAreTheFilesThatExistAndPlayInPlaceOfTheInput)
{
    EXPECT_TRUE (editorSurfaceOf (*test::makeProcessor()).demoNames().isEmpty()) << "no clip files, no clips";

    auto processor = test::makeProcessor (test::demoTestProduct());
    auto& surface = editorSurfaceOf (*processor);
    // The indices used below count within this list: 0 is the playable clip, 1 the file that is
    // not audio, and 2 is past the end.
    EXPECT_EQ (surface.demoNames(), (juce::StringArray { "Funk Chords", "Blues Lead" }));
    EXPECT_EQ (surface.demoIndex(), -1);
    EXPECT_FALSE (surface.isDemoPlaying());

    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    setValue (surface, ids::cabOn, 0.0f);
    EXPECT_LE (playSilence (*processor).first, -89.0f);

    // A file that is not audio, and an index off the list, change nothing.
    for (const auto refused : { 1, 2, -1 })
        EXPECT_FALSE (surface.selectDemo (refused)) << refused;

    EXPECT_FALSE (surface.isDemoPlaying());
    EXPECT_EQ (surface.demoIndex(), -1);

    // Play before any choice plays the first clip; stopping gives the input back.
    surface.setDemoPlaying (true);
    EXPECT_TRUE (surface.isDemoPlaying());
    // The input was cleared, so a level above -12 dB on the input meter can only be the clip
    // taking its place.
    EXPECT_GT (playSilence (*processor).first, -12.0f);
    surface.setDemoPlaying (false);
    EXPECT_FALSE (surface.isDemoPlaying());
    // One block after stopping, the meter is back near its floor of -90 dB, so no part of the clip
    // lingers.
    EXPECT_LE (playSilence (*processor).first, -89.0f);

    ASSERT_TRUE (surface.selectDemo (0));
    EXPECT_EQ (surface.demoIndex(), 0);
    EXPECT_TRUE (surface.isDemoPlaying()) << "a chosen clip plays";
    EXPECT_GT (playSilence (*processor).second, 1.0e-3f) << "the output carries the clip, not the silent input";
}

TEST (DemoClipsThreads, ClipsAreChosenStartedAndStoppedWhileTheAudioPlays)
{
    auto processor = test::makeProcessor (test::demoTestProduct());
    auto& surface = editorSurfaceOf (*processor);
    processor->setRateAndBufferSizeDetails (48000.0, 128);
    processor->prepareToPlay (48000.0, 128);
    // Shared between the two threads: the audio thread counts the blocks in which the clip was
    // heard and sets the flag after its last one.
    std::atomic<bool> done { false };
    std::atomic<int> heard { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;

        // 1500 blocks of 128 samples are 192,000, or four seconds at 48 kHz, processed as fast as
        // the thread can run.
        for (int b = 0; b < 1500; ++b)
        {
            // Cleared in each round because processBlock() leaves its output here. Otherwise the
            // last block would be fed back as input and could be counted as heard.
            buffer.clear();
            processor->processBlock (buffer, midi);

            if (processor->getAudioEngine().meters().inputLevelDb.load() > -12.0f)
                heard.fetch_add (1);
        }

        done = true;
    });

    // The rounds repeat in threes: 0 selects the clip, which also starts it, 1 asks for play and 2
    // stops it. Starting and stopping thus keep meeting a running processBlock().
    for (int round = 0; ! done; ++round)
    {
        if (round % 3 == 0)
            surface.selectDemo (0);
        else
            surface.setDemoPlaying (round % 3 == 1);

        // Runs the message loop for about a millisecond, so that work posted to this thread is
        // carried out between the switches.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // The thread uses the processor and the counters by reference, so it must end before they are
    // read or destroyed.
    audio.join();
    EXPECT_GT (heard.load(), 0) << "the clip reached the audio while it was switched";
}

TEST (EditorSurface, TheInputChoiceGoesToTheRouting)
{
    auto processor = test::makeProcessor();
    auto& surface = editorSurfaceOf (*processor);

    // 0 comes last, so it is tested as a real change back from 2 and not as a value that may have
    // been there from the start.
    for (const auto mode : { 1, 2, 0 })
    {
        surface.setInputMode (mode);
        EXPECT_EQ (surface.getInputMode(), mode);
        EXPECT_EQ (processor->getAudioEngine().getInputChoice(), mode);
    }
}
} // namespace

namespace
{
TEST (EditorSurfaceSteps, TheDriveStepsAreThoseOfThePlayingCaptureSet)
{
    auto processor = test::makeProcessor (test::productOnBuiltFactory());
    EditorSurface& surface = editorSurfaceOf (*processor);
    EXPECT_EQ (editorSurfaceOf (*test::makeProcessor (test::productWithoutChannels())).captureStepCount(), 0)
        << "no capture set: no steps";

    processor->prepareToPlay (48000.0, 256);
    // The capture set is not taken as ready when prepareToPlay() returns, so the test waits until
    // steps are reported.
    ASSERT_TRUE (test::runUntil ([&] { return surface.captureStepCount() > 0; }));

    // The factory devices are captured with the gain at 0, 5 and 10 of 10.
    EXPECT_EQ (surface.captureStepCount(), 10);
    struct Case { double value, step; };
    // A value goes to the nearest captured gain. The midpoints are 2.5 and 7.5, so 2.4 falls to 0,
    // 2.6 rises to 5 and 7.6 rises to 10.
    const Case cases[] = { { 0.0, 0.0 }, { 2.4, 0.0 }, { 2.6, 5.0 }, { 7.6, 10.0 }, { 10.0, 10.0 } };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (surface.roundToCaptureStep (c.value), c.step) << c.value;
}
} // namespace

namespace
{
TEST (EditorSurfaceCapture, ThePlayingFactoryCaptureExportsAsANamFile)
{
    EXPECT_TRUE (editorSurfaceOf (*test::makeProcessor()).exportCapture().isEmpty()) << "no capture plays";

    auto processor = test::makeProcessor (test::productOnBuiltFactory());
    EditorSurface& surface = editorSurfaceOf (*processor);
    processor->prepareToPlay (48000.0, 256);
    ASSERT_TRUE (test::runUntil ([&] { return surface.captureStepCount() > 0; }));

    // Stepped, a gain of 8 plays the capture taken at 10 of 10, where the DRIVE knob points at 4:30.
    setValue (surface, ids::preampSmooth, 0.0f);
    // 8 lies above 7.5, the midpoint between the captures at 5 and 10, so the export names gain
    // 10.
    setValue (surface, ids::preampGain, 8.0f);
    processor->tick();

    const auto capture = surface.exportCapture();
    EXPECT_EQ (capture.name, "gain-10-boost-off");
    // The position is in hours with a decimal fraction, so 4:30 is 4.5.
    EXPECT_NEAR (capture.clockHours, 4.5, 1e-9);
    // An ASSERT, because the bytes are handed to the loader below.
    ASSERT_FALSE (capture.isEmpty());

    // Loading the bytes again shows that the export is a readable model and not merely data that
    // is not empty.
    quorvane::nam::ModelPointer models[2];
    quorvane::nam::ModelInfo info;
    EXPECT_EQ (quorvane::nam::loadModelBytes (static_cast<const uint8_t*> (capture.bytes.getData()), capture.bytes.getSize(), 1,
                                              models, info),
               1);
}
} // namespace
