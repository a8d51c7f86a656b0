// The CLAP wrapper over a small recording processor: how host events,
// buffers and transport reach the processor, and what comes back.
#include "ClapTestHost.h"
#include "plugin/clap/ClapWrapper.h"
#include "support/MinimalProcessor.h"

#include <gtest/gtest.h>

namespace tamsvik::test
{
namespace
{
/** Copies input to output and notes what each block brought. */
class Recorder : public tamsvik::test::MinimalProcessor
{
public:
    using MinimalProcessor::processBlock;

    Recorder()
        : MinimalProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        // The order counts: the parameter test expects gain at index 0 and mode at index 1. The
        // processor owns both objects, so these pointers last as long as it does.
        addParameter (gain = new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", 0.0f, 10.0f, 5.0f));
        addParameter (mode = new juce::AudioParameterChoice ({ "mode", 1 }, "Mode", { "A", "B", "C" }, 0));
        messages.reserve (64);
        blockSizes.reserve (64);
    }

    const juce::String getName() const override { return "Recorder"; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        blockSizes.push_back (buffer.getNumSamples());
        // Positions are relative to the current chunk; adding `offset` makes them relative to the
        // whole run. Bytes a short message lacks are noted as 0, so a program change has data2 0.
        for (const auto m : midi)
            if (messages.size() < messages.capacity())
                messages.push_back ({ m.samplePosition + offset, juce::MidiMessage (m.data, m.numBytes).getRawData()[0],
                                      m.numBytes > 1 ? m.data[1] : 0, m.numBytes > 2 ? m.data[2] : 0 });
        // Moved on after the messages are noted, since they need the start of this chunk. It is
        // not reset between play() calls, so times keep counting through a test.
        offset += buffer.getNumSamples();

        // Cleared first so that a block without a tempo reads 0 and not the tempo of the block
        // before.
        bpm = 0.0;
        if (auto* head = getPlayHead())
            if (auto position = head->getPosition())
                bpm = position->getBpm().orFallback (0.0);

        // Identity: the wrapper must have put the inputs in the channels already.
        lastChannels = buffer.getNumChannels();
    }
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }

    struct Message
    {
        int time;
        int status, data1, data2;
        // EXPECT_EQ on two vectors of messages needs this, and operator<< below to print them when
        // they differ.
        bool operator== (const Message& o) const { return time == o.time && status == o.status && data1 == o.data1 && data2 == o.data2; }
    };

    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterChoice* mode = nullptr;
    std::vector<Message> messages;
    std::vector<int> blockSizes;
    int offset = 0, lastChannels = 0;
    double bpm = 0.0;
};

std::ostream& operator<< (std::ostream& os, const Recorder::Message& m)
{
    // The stream stays in hex until told otherwise, so std::dec at the end keeps later numbers
    // decimal.
    return os << m.time << ": " << std::hex << m.status << " " << m.data1 << " " << m.data2 << std::dec;
}

const clap_plugin_descriptor_t testDescriptor { SORRELWICK_CLAP_VERSION, "test", "", "", "", "", "", "", "", nullptr };

// Puts a wrapper around a fresh Recorder for each test and drives it through the C plug-in
// interface. Tests activate the plug-in themselves, as the rate and largest block differ between
// them.
class ClapWrapperFixture : public ::testing::Test
{
protected:
    ClapWrapperFixture()
    {
        auto owned = std::make_unique<Recorder>();
        // Taken before the move below empties `owned`; it is a borrowed pointer that is dangling
        // once the wrapper is reset.
        recorder = owned.get();
        wrapper = std::make_unique<clap::Wrapper> (&host.record, &testDescriptor, nullptr, std::move (owned));
        plugin = wrapper->plugin();
        params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, "clap.params"));
        latency = static_cast<const clap_plugin_latency_t*> (plugin->get_extension (plugin, "clap.latency"));
        plugin->init (plugin);
    }

    ~ClapWrapperFixture() override
    {
        plugin->deactivate (plugin);
        // Destroyed while `host` still exists, because the wrapper was given a pointer to its
        // record. The declaration order of the members gives the same guarantee.
        wrapper.reset();
    }

    /** Processes `frames` of a ramp input through in and out buffers of the given channel counts. */
    void play (uint32_t frames, uint32_t inChannels = 2, uint32_t outChannels = 2, bool inPlace = false)
    {
        input.assign (inChannels, std::vector<float> (frames));
        // 99 is a value the ramp does not reach here, so an output channel that the wrapper leaves
        // unwritten shows up instead of passing for silence.
        output.assign (outChannels, std::vector<float> (frames, 99.0f));
        inPointers.clear();
        outPointers.clear();

        for (uint32_t c = 0; c < inChannels; ++c)
        {
            // Each sample tells its channel and position: channel 1 at sample 5 holds 2 + 0.005 =
            // 2.005.
            for (uint32_t s = 0; s < frames; ++s)
                input[c][s] = (float) (c + 1) + (float) s * 1e-3f;
            inPointers.push_back (input[c].data());
        }

        // In place, an output shares the input's memory where there is one, so processing
        // overwrites `input`; output channels beyond the inputs keep their own buffers.
        for (uint32_t c = 0; c < outChannels; ++c)
            outPointers.push_back (inPlace && c < inChannels ? input[c].data() : output[c].data());

        clap_audio_buffer_t in { inPointers.data(), nullptr, inChannels, 0, 0 };
        clap_audio_buffer_t out { outPointers.data(), nullptr, outChannels, 0, 0 };
        clap_process_t process {};
        process.frames_count = frames;
        // A non-zero header size marks that the test has filled in a transport; otherwise the
        // plug-in gets null, as from a host without one.
        process.transport = transport.header.size != 0 ? &transport : nullptr;
        process.audio_inputs = &in;
        process.audio_outputs = &out;
        // Zero input channels are presented as no input port at all, not as a port with no
        // channels.
        process.audio_inputs_count = inChannels > 0 ? 1 : 0;
        process.audio_outputs_count = 1;
        // The list is not emptied afterwards: a second play() sends the same events again unless
        // the test calls clear(). Sent values pile up in the same way.
        process.in_events = events.get();
        process.out_events = sent.get();
        // A failed ASSERT leaves play() but not the calling test, and it compiles here because
        // play() returns void.
        ASSERT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);
    }

    // Reads through the pointers given to the plug-in, so it works in place too; it shows the
    // latest play().
    float outputSample (uint32_t channel, uint32_t sample) const { return outPointers[channel][sample]; }

    ClapTestHost host;
    Recorder* recorder = nullptr;
    std::unique_ptr<clap::Wrapper> wrapper;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    ClapEventList events;
    ClapOutputList sent;
    clap_event_transport_t transport {};
    std::vector<std::vector<float>> input, output;
    std::vector<float*> inPointers, outPointers;
};

TEST_F (ClapWrapperFixture, NoteAndMidiEventsArriveAtTheirSampleOffsets)
{
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));

    events.add (ClapEventList::midi (10, 0xb0, 23, 64));
    // Channel 2 goes into the low half of the status, 0x90 + 2 = 0x92, and velocity 0.5 of 127 is
    // 63.5, expected as 64.
    events.add (ClapEventList::note (20, true, 60, 0.5, 2));
    // The wildcard channel -1 has no MIDI counterpart and is expected on channel 0, status 0x80.
    events.add (ClapEventList::note (30, false, 60, 0.0, -1));
    events.add (ClapEventList::midi (40, 0xf0, 1, 2));         // system messages are not channel MIDI
    events.add (ClapEventList::note (50, true, 200, 0.5));     // no such key
    auto foreign = ClapEventList::midi (60, 0x90, 1, 1);
    // Outside the core event space the type number has another meaning, so the event must be
    // dropped although it looks like MIDI.
    foreign.header.space_id = 3;
    events.add (foreign);
    auto cut = ClapEventList::midi (70, 0x90, 1, 1);
    // Less than the header alone takes. add() still copies the full struct, so just the claimed
    // size is short.
    cut.header.size = 8;
    events.add (cut);
    events.add (ClapEventList::midi (900, 0xc0, 5, 0));        // past the block: its last sample

    play (256);
    const std::vector<Recorder::Message> expected {
        { 10, 0xb0, 23, 64 }, { 20, 0x92, 60, 64 }, { 30, 0x80, 60, 0 }, { 255, 0xc0, 5, 0 }
    };
    EXPECT_EQ (recorder->messages, expected);
}

TEST_F (ClapWrapperFixture, LongBlocksAreCutIntoPreparedChunksWithTheirEvents)
{
    ASSERT_TRUE (plugin->activate (plugin, 44100.0, 1, 64));
    events.add (ClapEventList::midi (130, 0xb0, 20, 1));
    play (200);

    // 200 frames with a prepared maximum of 64 make three full chunks and 200 - 192 = 8. The event
    // at 130 falls in the third, at 130 - 128 = 2, and the recorder adds the 128 back.
    EXPECT_EQ (recorder->blockSizes, (std::vector<int> { 64, 64, 64, 8 }));
    ASSERT_EQ (recorder->messages.size(), 1u);
    EXPECT_EQ (recorder->messages[0].time, 130);

    // The first and last samples, and the two on either side of the first cut.
    for (uint32_t s : { 0u, 63u, 64u, 199u })
        for (uint32_t c : { 0u, 1u })
            EXPECT_FLOAT_EQ (outputSample (c, s), input[c][s]) << c << " " << s;
}

struct Layout
{
    uint32_t inChannels, outChannels;
    bool inPlace;
};

class ClapBufferLayouts : public ClapWrapperFixture, public ::testing::WithParamInterface<Layout> {};

TEST_P (ClapBufferLayouts, FillEveryOutputTheHostGives)
{
    const auto layout = GetParam();
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 128));
    play (128, layout.inChannels, layout.outChannels, layout.inPlace);
    // The processor sees its own stereo layout whatever channel counts the host gives.
    EXPECT_EQ (recorder->lastChannels, 2);

    for (uint32_t c = 0; c < layout.outChannels; ++c)
    {
        // Channels with an input carry the ramp at sample 5, such as 1.005 on channel 0. The rest
        // must be silent: a mono input is not copied to the right, and outputs 2 and 3 of four are
        // zeroed.
        const float expected = c < 2 && c < layout.inChannels ? (float) (c + 1) + 5e-3f : 0.0f;
        EXPECT_FLOAT_EQ (outputSample (c, 5), expected) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ClapBufferLayouts, ::testing::Values (
    Layout { 2, 2, false }, Layout { 2, 2, true }, Layout { 1, 2, false }, Layout { 0, 2, false },
    Layout { 2, 1, false }, Layout { 2, 1, true }, Layout { 2, 4, false }));

TEST_F (ClapWrapperFixture, TheHostTempoReachesThePlayHead)
{
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 64));
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = 133.0;
    play (64);
    EXPECT_DOUBLE_EQ (recorder->bpm, 133.0);

    // A tempo change inside the block, then a transport without a tempo.
    auto change = transport;
    // process.transport still says 133, so reading 90 shows that the event at the block's start
    // overrides it.
    change.header.time = 0;
    change.tempo = 90.0;
    events.add (change);
    play (64);
    EXPECT_DOUBLE_EQ (recorder->bpm, 90.0);

    // Without this the 90 event would be sent again. The tempo field still holds 133, but with its
    // flag gone it must not be used.
    events.clear();
    transport.flags = 0;
    play (64);
    EXPECT_DOUBLE_EQ (recorder->bpm, 0.0);
}

TEST_F (ClapWrapperFixture, SteppedParametersUseWholeValues)
{
    const auto modeId = clap::parameterIdFor ("mode");
    const auto gainId = clap::parameterIdFor ("gain");
    ASSERT_EQ (params->count (plugin), 2u);

    clap_param_info_t info {};
    ASSERT_TRUE (params->get_info (plugin, 1, &info));
    EXPECT_EQ (info.id, modeId);
    // Three choices are numbered 0 to 2.
    EXPECT_EQ (info.max_value, 2.0);
    EXPECT_EQ (info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM), (uint32_t) (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM));

    ASSERT_TRUE (params->get_info (plugin, 0, &info));
    EXPECT_EQ (info.flags & CLAP_PARAM_IS_STEPPED, 0u);
    // A continuous parameter is shown to the host as 0 to 1: the default 5 in a range of 0 to 10
    // becomes 0.5.
    EXPECT_DOUBLE_EQ (info.default_value, 0.5);

    events.add (ClapEventList::paramValue (0, modeId, 2.0));
    events.add (ClapEventList::paramValue (0, gainId, 0.25));
    // Placed after the 0.25 on purpose of order: if NaN were applied it would replace that value,
    // and gain would not read 0.25 * 10 = 2.5.
    events.add (ClapEventList::paramValue (0, gainId, std::nan ("")));
    // The plug-in was not activated in this test, so the values must arrive through flush alone.
    params->flush (plugin, events.get(), sent.get());
    EXPECT_EQ (recorder->mode->getIndex(), 2);
    EXPECT_FLOAT_EQ (recorder->gain->get(), 2.5f);

    double value = 0.0;
    ASSERT_TRUE (params->get_value (plugin, modeId, &value));
    EXPECT_EQ (value, 2.0);
    char text[32];
    ASSERT_TRUE (params->value_to_text (plugin, modeId, 1.0, text, sizeof (text)));
    EXPECT_STREQ (text, "B");
    ASSERT_TRUE (params->text_to_value (plugin, modeId, "C", &value));
    EXPECT_EQ (value, 2.0);
    // Host values are never sent back.
    EXPECT_TRUE (sent.values.empty());
}

TEST_F (ClapWrapperFixture, ChangesMadeInsideThePluginReachTheHost)
{
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 64));
    recorder->gain->setValueNotifyingHost (0.3f);
    // This call takes a normalised value: 1.0 is the last choice, which the host receives as 2.
    recorder->mode->setValueNotifyingHost (1.0f);
    EXPECT_EQ (host.flushRequests, 2);

    play (64);
    ASSERT_EQ (sent.values.size(), 2u);
    EXPECT_EQ (sent.values[0].param_id, clap::parameterIdFor ("gain"));
    EXPECT_NEAR (sent.values[0].value, 0.3, 1e-6);
    EXPECT_EQ (sent.values[1].param_id, clap::parameterIdFor ("mode"));
    EXPECT_EQ (sent.values[1].value, 2.0);

    // `sent` still holds the first two values, so a size of 2 means this block added none.
    play (64);
    EXPECT_EQ (sent.values.size(), 2u);
}

TEST_F (ClapWrapperFixture, ALatencyChangeWhileActiveAsksForARestart)
{
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 64));
    EXPECT_EQ (host.latencyChanges, 0);

    recorder->setLatencySamples (100);
    EXPECT_EQ (host.restarts, 1);

    // The restart: the host deactivates, activates and is told to read the latency again.
    plugin->deactivate (plugin);
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 64));
    EXPECT_EQ (host.latencyChanges, 1);
    EXPECT_EQ (latency->get (plugin), 100u);

    // Setting the latency it already has must not ask for another restart.
    recorder->setLatencySamples (100);
    EXPECT_EQ (host.restarts, 1);

    auto* tail = static_cast<const clap_plugin_tail_t*> (plugin->get_extension (plugin, "clap.tail"));
    // The tail is given in samples at the active rate: 2 s * 48000 = 96000.
    EXPECT_EQ (tail->get (plugin), 96000u);
}
} // namespace
} // namespace tamsvik::test
