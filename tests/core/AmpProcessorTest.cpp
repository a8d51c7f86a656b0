/*
 * Checks what a processor looks like from outside once it is built from a product: its alignment,
 * parameters, cached pointers and guards, then the interface a host sees, and last that the audio
 * callback does not allocate. Most tests make a processor from the default test product; where a
 * property depends on the product, the test copies that product, changes one field and builds from
 * the copy. The host tail is checked through a static function, so its table needs no processor.
 */
#include "TestProduct.h"

#include "core/ParameterIds.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;

TEST (AmpProcessor, IsAllocatedWithSixtyFourByteAlignment)
{
    static_assert (alignof (AmpProcessor) == 64);

    // The processors stay alive together, so the three addresses differ. A single one could fall
    // on a multiple of 64 by chance even if the allocation ignored the type's alignment.
    std::vector<std::unique_ptr<AmpProcessor>> processors;

    for (int i = 0; i < 3; ++i)
    {
        processors.push_back (test::makeProcessor());
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (processors.back().get()) % 64, 0u);
    }
}

TEST (AmpProcessor, ConstructionLeavesTheProcessorReadyToRun)
{
    const auto processor = test::makeProcessor();

    EXPECT_EQ (processor->getParameterState().state.getType().toString(), "state");
    EXPECT_EQ (processor->getParameterState().undoManager, nullptr);
    EXPECT_EQ ((int) processor->getParameterState().state.getProperty ("cab_opening"), 29);
    EXPECT_NE (processor->getEngine(), nullptr);
    EXPECT_TRUE (processor->getEngine()->drawsCabinets());
    EXPECT_EQ (processor->getDefaultDevice(), -1);
    EXPECT_TRUE (processor->isTimerRunning());
    EXPECT_EQ (processor->getTimerInterval(), 33);
    EXPECT_EQ (processor->midiProgramSlot().load(), -1);

    // Covers the whole range of MIDI controller numbers, 0 to 127.
    for (int controller = 0; controller < 128; ++controller)
        EXPECT_EQ (processor->midiControllerSlot (controller).load(), -1);

    ASSERT_EQ (processor->getBusCount (true), 1);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
}

TEST (AmpProcessor, ProductWithoutEngineFactoryHasNoEngine)
{
    auto product = test::sorrelwickProduct();
    // The product is a local copy, so clearing the factory does not reach the other tests.
    product.makeEngine = nullptr;
    EXPECT_EQ (test::makeProcessor (product)->getEngine(), nullptr);
}

TEST (AmpProcessor, BypassIsHostVisibleButNotInTheTreeOrTheState)
{
    const auto processor = test::makeProcessor();

    EXPECT_EQ (processor->getParameterState().getParameter (ids::bypass), nullptr);
    EXPECT_FALSE (processor->getParameterState().state.getChildWithProperty ("id", ids::bypass).isValid());

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    // The quotes are part of the search, so only a complete attribute value matches and not a
    // longer id containing the word. The next check looks for another id in the same form, which
    // shows that ids do appear like this in the XML.
    EXPECT_FALSE (xml->toString().contains ("\"bypass\""));
    EXPECT_TRUE (xml->toString().contains ("\"zurer_channel\""));
}

TEST (AmpProcessor, StageSwitchesAbsentFromTheLayoutAreNotCached)
{
    const auto processor = test::makeProcessor();
    const auto& cached = processor->getCachedParameters();

    // A null pointer in the cache means that the product has no such switch, so code reading
    // stageOn must test the pointer before loading from it.
    for (auto stage : { dsp::stageComp, dsp::stageOctave, dsp::stageEnvelope, dsp::stageDrive, dsp::stageChorus, dsp::stagePhaser })
        EXPECT_EQ (cached.stageOn[(size_t) stage], nullptr) << dsp::stageTable[(size_t) stage].label;

    for (auto stage : { dsp::stageTuner, dsp::stageGate, dsp::stageAmp, dsp::stageDelay, dsp::stageReverb, dsp::stageCab, dsp::stageLimit })
        EXPECT_NE (cached.stageOn[(size_t) stage], nullptr) << dsp::stageTable[(size_t) stage].label;

    for (const auto* present : cached.stagePresent)
        EXPECT_EQ (present, nullptr);

    for (const auto* value : { cached.pedals.comp, cached.pedals.compAttack, cached.pedals.compRatio })
        EXPECT_EQ (value, nullptr);

    EXPECT_NE (cached.preampGain, nullptr);
    EXPECT_NE (cached.eq.bandQ[2], nullptr);
}

TEST (AmpProcessor, TunerWithoutSwitchIgnoresItsOnParameter)
{
    auto product = test::sorrelwickProduct();
    // The test above finds this switch cached for the unchanged product, so the null pointer here
    // comes from the flag alone.
    product.tunerSwitch = false;
    EXPECT_EQ (test::makeProcessor (product)->getCachedParameters().stageOn[dsp::stageTuner], nullptr);
}

TEST (AmpProcessor, GuardsCoverEveryTreeParameterWithItsResetValue)
{
    const auto processor = test::makeProcessor();
    const auto& guards = processor->getGuards();
    auto& state = processor->getParameterState();

    // An exact count: adding a parameter to the layout or removing one means updating it.
    ASSERT_EQ (guards.size(), 77u);

    // Finds a guard by the address of the atomic it watches, since that is what ties it to a
    // parameter. A miss records a failure and returns an empty guard, so the remaining comparisons
    // still run.
    const auto guardOf = [&] (const char* id)
    {
        for (const auto& guard : guards)
            if (guard.value == state.getRawParameterValue (id))
                return guard;

        ADD_FAILURE() << "no guard for " << id;
        return ParameterGuard {};
    };

    // Reset values differ from the defaults where a reset should not follow the channel.
    EXPECT_FLOAT_EQ (guardOf ("reverb_mix").resetValue, 30.0f);
    EXPECT_FLOAT_EQ (guardOf ("delay_mix").resetValue, 0.0f);
    EXPECT_FLOAT_EQ (guardOf ("stereo_mode").resetValue, 0.0f);
    EXPECT_FLOAT_EQ (guardOf ("reverb_type").resetValue, 3.0f);
    EXPECT_FLOAT_EQ (guardOf ("preamp_device").resetValue, 0.0f);
    EXPECT_FLOAT_EQ (guardOf ("limiter_ceiling").resetValue, -0.3f);
    EXPECT_FLOAT_EQ (guardOf ("preamp_eq_lpf_hz").resetValue, 10000.0f);

    for (const auto& guard : guards)
    {
        EXPECT_FALSE (guard.special);
        // Before any audio has run, the last good value is already the reset value, so a guard has
        // something valid to fall back on from the start.
        EXPECT_EQ (guard.lastGood, guard.resetValue);
    }
}

//==============================================================================
TEST (AmpProcessorHost, PresentsTheProductsFixedInterface)
{
    const auto processor = test::makeProcessor();

    EXPECT_EQ (processor->getName(), "Sorrelwick Amp");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_FALSE (processor->supportsMPE());
    EXPECT_FALSE (processor->supportsDoublePrecisionProcessing());
    EXPECT_FALSE (processor->canAddBus (true));
    EXPECT_FALSE (processor->canRemoveBus (false));
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Default");
    EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), 8.0);
}

// Three stage tails in seconds go in; the name appears in the message when a case fails.
struct TailCase
{
    const char* name;
    bool bass;
    double delay, reverb, cabinet, expected;
};

class HostTail : public ::testing::TestWithParam<TailCase> {};

TEST_P (HostTail, AddsTheStageTailsWithinEightToThirtySeconds)
{
    const auto& c = GetParam();
    EXPECT_NEAR (AmpProcessor::tailSeconds (c.bass, c.delay, c.reverb, c.cabinet), c.expected, 1.0e-12) << c.name;
}

INSTANTIATE_TEST_SUITE_P (AmpProcessorHost, HostTail, ::testing::Values (
    TailCase { "silent stages", false, 0, 0, 0, 8.0 },
    TailCase { "long tails", false, 20, 9, 2, 30.0 },
    TailCase { "guitar sum", false, 6.0, 3.0, 0.5, 9.6 },
    TailCase { "bass sum", true, 6.0, 3.0, 0.5, 9.5 + 0.17101265341043473 }));

TEST (AmpProcessorHost, CaptionNamesFormatAndHost)
{
    const auto plugin = test::makeProcessor (test::sorrelwickProduct(), juce::AudioProcessor::wrapperType_VST3);
    // Only the beginning is compared, because the host's name depends on the program running the
    // test. The standalone caption below names no host and is compared whole.
    EXPECT_TRUE (plugin->editorCaption().startsWith ("Sorrelwick Amp  VST3 in "));

    // The CLAP wrapper leaves the wrapper type undefined.
    const auto clap = test::makeProcessor();
    EXPECT_TRUE (clap->editorCaption().startsWith ("Sorrelwick Amp  CLAP"));

    const auto standalone = test::makeProcessor (test::sorrelwickProduct(), juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (standalone->editorCaption(), "Sorrelwick Amp  Standalone");
}

TEST (AmpProcessorHost, EditorComesFromTheProductsFactory)
{
    auto product = test::sorrelwickProduct();
    // Without a factory in the product there is no editor, and the caller gets a null pointer.
    EXPECT_EQ (test::makeProcessor (product)->createEditor(), nullptr);

    product.makeEditor = [] (AmpProcessor& p) -> juce::AudioProcessorEditor* { return new juce::GenericAudioProcessorEditor (p); };
    const auto processor = test::makeProcessor (product);
    // createEditor hands over a raw pointer that the caller owns. It is declared after the
    // processor and so destroyed before it, as the editor refers to the processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), processor.get());
    // JUCE expects this notice while the editor still exists, so it comes before the unique_ptr
    // deletes it.
    processor->editorBeingDeleted (editor.get());
}

TEST (AmpProcessorHost, AcceptsMonoAndStereoMainBuses)
{
    const auto processor = test::makeProcessor();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // In each layout the first list holds the input buses and the second the output buses.
    EXPECT_TRUE (processor->checkBusesLayoutSupported ({ { stereo }, { stereo } }));
    EXPECT_TRUE (processor->checkBusesLayoutSupported ({ { mono }, { mono } }));
    EXPECT_FALSE (processor->checkBusesLayoutSupported ({ { mono }, { stereo } })) << "input and output must match";
    EXPECT_FALSE (processor->checkBusesLayoutSupported ({ { juce::AudioChannelSet::create5point1() }, { stereo } }));
}

TEST (AmpProcessorHost, StateRoundTripRestoresParameters)
{
    const auto source = test::makeProcessor();
    // Set here in normalised form and read back below in the parameters' own units: 0.8 becomes a
    // gain of 8.0, and 1.0 becomes channel 5, the upper end of its range.
    source->getParameterState().getParameter ("preamp_gain")->setValueNotifyingHost (0.8f);
    source->getParameterState().getParameter ("zurer_channel")->setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    const auto target = test::makeProcessor();
    target->setStateInformation (state.getData(), (int) state.getSize());

    auto& restored = target->getParameterState();
    EXPECT_NEAR (restored.getRawParameterValue ("preamp_gain")->load(), 8.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (restored.getRawParameterValue ("zurer_channel")->load(), 5.0f);

    // Bytes that are not a state leave the processor as it is.
    const char junk[] = "not a state";
    target->setStateInformation (junk, (int) sizeof (junk));
    target->setStateInformation (nullptr, 0);
    EXPECT_NEAR (restored.getRawParameterValue ("preamp_gain")->load(), 8.0f, 1.0e-4f);
}

//==============================================================================
TEST (AmpProcessorAudio, ProcessBlockAllocatesNothingForAnyBlockSize)
{
    const auto processor = test::makeProcessor();
    constexpr int maximumBlock = 4096;
    processor->setRateAndBufferSizeDetails (48000.0, maximumBlock);
    processor->prepareToPlay (48000.0, maximumBlock);

    // Allocated at the largest size up front. The last argument of setSize below then lets each
    // smaller block reuse that memory.
    juce::AudioBuffer<float> buffer (2, maximumBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    for (int samples = 1; samples <= maximumBlock; ++samples)
    {
        buffer.setSize (2, samples, false, false, true);
        buffer.clear();
        midi.clear();
        // At position 0 the event lies inside the block even when it is one sample long.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 0);

        // Counting starts only after the buffers are prepared, so what it sees belongs to
        // processBlock. The count is read before the failure message is built, which may allocate
        // itself.
        const test::ScopedAllocationCount allocations;
        processor->processBlock (buffer, midi);

        if (allocations.count() != 0)
        {
            ADD_FAILURE() << "processBlock allocated for a block of " << samples << " samples";
            // Stops at the first size that allocates, since thousands of further sizes would
            // probably report the same thing.
            break;
        }
    }

    processor->releaseResources();
}
} // namespace
