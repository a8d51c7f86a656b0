// Loads the built CLAP module as a host does and drives the plug-in through it.
#include "ClapTestHost.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace tamsvik::test
{
namespace
{
/** The module, opened once per test program and closed at its end. */
class ClapModule : public ::testing::Environment
{
public:
    // Null before SetUp has run and after TearDown, so callers check it before use.
    static const clap_plugin_entry_t* entry() { return instance != nullptr ? instance->loaded : nullptr; }
    static const clap_plugin_factory_t* factory()
    {
        auto* e = entry();
        return e != nullptr ? static_cast<const clap_plugin_factory_t*> (e->get_factory (SORRELWICK_CLAP_PLUGIN_FACTORY_ID)) : nullptr;
    }

    // A fatal failure here keeps GoogleTest from running the tests, so they need not cope with a
    // module that did not load.
    void SetUp() override
    {
        instance = this;
        handle = dlopen (SORRELWICK_CLAP_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();
        loaded = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
        ASSERT_NE (loaded, nullptr);
        ASSERT_TRUE (loaded->init (SORRELWICK_CLAP_FILE));
    }

    void TearDown() override
    {
        if (loaded != nullptr)
            loaded->deinit();
        // The module stays mapped: JUCE keeps thread-local state until the process ends.
        instance = nullptr;
    }

private:
    // Lets the static accessors reach the one environment object, which GoogleTest owns.
    static inline ClapModule* instance = nullptr;
    void* handle = nullptr;
    const clap_plugin_entry_t* loaded = nullptr;
};

// The initialiser registers the environment before main starts, early enough for GoogleTest to set
// it up ahead of the first test. GoogleTest takes ownership and deletes the object; the variable
// exists to make the call happen.
const auto* registered = ::testing::AddGlobalTestEnvironment (new ClapModule());

constexpr const char* ourId = "com.velmora.sorrelwick-amp";

/** The rule hosts rely on for stored parameter ids: FNV-1a of the parameter's id text. */
clap_id documentedId (const char* text)
{
    // The test works out the hash on its own instead of asking the plug-in, so a changed rule
    // there shows up as an id that is not found. The text "foobar" gives 0xbf9cf968.
    uint32_t hash = 2166136261u;
    for (auto* p = text; *p != 0; ++p)
        hash = (hash ^ (uint8_t) *p) * 16777619u;
    return hash;
}

TEST (ClapEntry, VersionFactoryAndDescriptor)
{
    auto* entry = ClapModule::entry();
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->clap_version.major, 1u);
    EXPECT_EQ (entry->clap_version.minor, 2u);
    EXPECT_EQ (entry->clap_version.revision, 7u);

    // One id is a character too long and one a character too short, so comparing just a prefix
    // would be caught. The last is the id of a different CLAP factory, which this module does not
    // offer.
    for (const char* other : { "clap.plugin-factoryx", "clap.plugin-factor", "", "clap.preset-discovery-factory" })
        EXPECT_EQ (entry->get_factory (other), nullptr) << other;
    EXPECT_EQ (entry->get_factory (nullptr), nullptr);

    auto* factory = ClapModule::factory();
    ASSERT_NE (factory, nullptr);
    EXPECT_EQ (factory->get_plugin_count (factory), 1u);

    auto* d = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (d, nullptr);
    // There is one plug-in, and its descriptor is returned even for an index out of range or a
    // null factory.
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 5), d);
    EXPECT_EQ (factory->get_plugin_descriptor (nullptr, 0), d);
    // The three parts are packed into one number: 1 * 100 + 2 * 10 + 7 = 127.
    EXPECT_EQ (d->clap_version.major * 100 + d->clap_version.minor * 10 + d->clap_version.revision, 127u);
    EXPECT_STREQ (d->id, ourId);
    EXPECT_STREQ (d->name, "Sorrelwick Amp");
    EXPECT_STREQ (d->vendor, "Velmora");
    EXPECT_STREQ (d->url, "");
    EXPECT_STREQ (d->manual_url, "");
    EXPECT_STREQ (d->support_url, "");
    EXPECT_STREQ (d->version, "1.0.0");
    EXPECT_STREQ (d->description, "Sorrelwick Amp");

    std::vector<std::string> features;
    // The feature list has no count; a null pointer ends it.
    for (auto* f = d->features; *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "guitar", "amplifier" }));
}

TEST (ClapEntry, AnUnknownIdGivesNullAndTheWarningLine)
{
    auto* factory = ClapModule::factory();
    ASSERT_NE (factory, nullptr);
    ClapTestHost host;

    ::testing::internal::CaptureStdout();
    // Each refused id prints one line, so the captured text must hold exactly two, the null id
    // written as (null).
    EXPECT_EQ (factory->create_plugin (factory, &host.record, "com.velmora.other"), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, &host.record, nullptr), nullptr);
    const auto printed = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ (printed, "Warning: CLAP asked for plugin_id 'com.velmora.other' and JuceCLAPWrapper ID is "
                        "'com.velmora.sorrelwick-amp'\n"
                        "Warning: CLAP asked for plugin_id '(null)' and JuceCLAPWrapper ID is "
                        "'com.velmora.sorrelwick-amp'\n");
    EXPECT_EQ (factory->get_plugin_count (factory), 1u);
    // The id is right this time, so the missing host alone is the reason for the refusal. The
    // capture has ended by now, so nothing printed here is compared.
    EXPECT_EQ (factory->create_plugin (factory, nullptr, ourId), nullptr);
}

/** One plug-in instance created through the module, destroyed at the end. */
class ClapPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* factory = ClapModule::factory();
        ASSERT_NE (factory, nullptr);

        // Counting starts just before the creation. If the count stayed at 0 here, the zero that
        // the processing test expects would prove nothing.
        const ScopedAllocationCount allocations;
        plugin = factory->create_plugin (factory, &host.record, ourId);
        ASSERT_NE (plugin, nullptr);
        // The plug-in allocates through this program's operator new, so the guard sees it.
        ASSERT_GT (allocations.count(), 0u);
        ASSERT_TRUE (plugin->init (plugin));
        // The plug-in registers its one timer while initialising; TearDown expects the count to be
        // back at 0 once the plug-in is destroyed.
        EXPECT_EQ (host.timersRegistered, 1);

        params = extension<clap_plugin_params_t> (SORRELWICK_CLAP_EXT_PARAMS);
        state = extension<clap_plugin_state_t> (SORRELWICK_CLAP_EXT_STATE);
        latency = extension<clap_plugin_latency_t> (SORRELWICK_CLAP_EXT_LATENCY);
        ASSERT_NE (params, nullptr);
        ASSERT_NE (state, nullptr);
        ASSERT_NE (latency, nullptr);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
        {
            // Runs for every instance, also one that a test never activated, so deactivating an
            // inactive plug-in has to be harmless.
            plugin->deactivate (plugin);
            plugin->destroy (plugin);
        }
        EXPECT_EQ (host.timersRegistered, 0);
    }

    // The cast is unchecked, so the type has to be the one that belongs to the id. An extension
    // that is not offered comes back null.
    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    std::map<std::string, clap_param_info_t> parameterInfos() const
    {
        std::map<std::string, clap_param_info_t> infos;
        const auto count = params->count (plugin);
        for (uint32_t i = 0; i < count; ++i)
        {
            clap_param_info_t info {};
            if (params->get_info (plugin, i, &info))
                infos[info.name] = info;
        }
        return infos;
    }

    double valueOf (clap_id id) const
    {
        // The start value lies outside the 0 to 1 range of the continuous parameters, so a read
        // that fails without writing is not taken for a real value.
        double value = -1.0;
        EXPECT_TRUE (params->get_value (plugin, id, &value));
        return value;
    }

    /** Plays blocks on a thread of its own, as a host's audio thread does. */
    struct Played
    {
        // Once a sample is infinite or not a number this stays false, whatever follows.
        bool finite = true;
        size_t allocations = 0;
        int errors = 0;
    };

    // The plug-in must already be active with a block size of at least blockSize. The events go
    // into the first block alone, and the call returns after the audio thread has ended.
    Played playOnAudioThread (uint32_t blockSize, int blocks, const ClapEventList& events, ClapOutputList& outputs)
    {
        // All buffers are made here, before the audio thread starts counting, so that the test's
        // own allocations are not charged to the plug-in.
        std::vector<float> left (blockSize), right (blockSize);
        float* outChannels[2] = { left.data(), right.data() };
        std::vector<float> inLeft (blockSize), inRight (blockSize);
        float* inChannels[2] = { inLeft.data(), inRight.data() };

        clap_audio_buffer_t input { inChannels, nullptr, 2, 0, 0 };
        clap_audio_buffer_t output { outChannels, nullptr, 2, 0, 0 };
        clap_event_transport_t transport {};
        transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
        transport.tempo = 97.0;
        transport.tsig_num = 4;
        transport.tsig_denom = 4;

        clap_process_t process {};
        process.transport = &transport;
        process.audio_inputs = &input;
        process.audio_outputs = &output;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.out_events = outputs.get();

        // Handed in from the second block on, so that the events are not played again with each
        // block.
        ClapEventList none;
        Played played;
        // Shared by both threads while they run, hence atomic. The plain fields of played are
        // written by the audio thread and read after the join.
        std::atomic<bool> playing { true };

        std::thread audio ([&]
        {
            // CLAP wants start_processing and stop_processing called on the audio thread, the same
            // one that calls process.
            EXPECT_TRUE (plugin->start_processing (plugin));
            // The count covers the loop of process calls and leaves out starting and stopping.
            const ScopedAllocationCount allocations;
            double phase = 0.0;

            for (int b = 0; b < blocks; ++b)
            {
                // The phase runs on from block to block, so the sine has no jumps at block edges.
                // A step of 0.05 radians makes a period of about 126 samples, roughly 351 Hz at
                // 44100 Hz.
                for (uint32_t s = 0; s < blockSize; ++s, phase += 0.05)
                    inLeft[s] = inRight[s] = 0.5f * (float) std::sin (phase);

                process.frames_count = blockSize;
                // The position of the block's first sample: with blocks of 64, the third block
                // starts at 128. The cast comes first so that the product is worked out in 64
                // bits.
                process.steady_time = (int64_t) b * blockSize;
                process.in_events = b == 0 ? events.get() : none.get();

                if (plugin->process (plugin, &process) == CLAP_PROCESS_ERROR)
                    ++played.errors;

                for (uint32_t s = 0; s < blockSize; ++s)
                    played.finite = played.finite && std::isfinite (left[s]) && std::isfinite (right[s]);
            }

            played.allocations = allocations.count();
            plugin->stop_processing (plugin);
            // Ends the main thread's loop, so it comes after the last call into the plug-in from
            // this thread.
            playing = false;
        });

        // Meanwhile the main thread does what a host's does: reads values and runs the timer.
        auto* timers = extension<clap_plugin_timer_support_t> ("clap.timer-support");
        const auto gain = documentedId ("preamp_gain");
        // Runs without pausing, so these calls overlap the audio thread's work as often as
        // possible.
        while (playing)
        {
            double value = 0.0;
            params->get_value (plugin, gain, &value);
            latency->get (plugin);
            timers->on_timer (plugin, 7);
        }

        // The join also makes everything the audio thread wrote to played visible here.
        audio.join();
        return played;
    }

    // The plug-in holds on to this host's record. TearDown destroys the plug-in before the
    // fixture's members go, so the record outlives it.
    ClapTestHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
};

TEST_F (ClapPlugin, OffersItsExtensionsAndPorts)
{
    for (const char* id : { "clap.audio-ports", "clap.note-ports", "clap.params", "clap.state", "clap.latency",
                            "clap.tail", "clap.timer-support", "clap.posix-fd-support", "clap.gui" })
        EXPECT_NE (plugin->get_extension (plugin, id), nullptr) << id;

    for (const char* id : { "clap.gui-x11", "clap.unknown", "" })
        EXPECT_EQ (plugin->get_extension (plugin, id), nullptr) << id;
    EXPECT_EQ (plugin->get_extension (plugin, nullptr), nullptr);
    // One side is a std::string, so the characters are compared and not the two pointers.
    EXPECT_EQ (plugin->desc->id, std::string (ourId));

    auto* audio = extension<clap_plugin_audio_ports_t> ("clap.audio-ports");
    for (bool isInput : { true, false })
    {
        ASSERT_EQ (audio->count (plugin, isInput), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (audio->get (plugin, 0, isInput, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, "stereo");
        EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        // With one port per direction, index 1 is the first one out of range. A null info record
        // must be refused as well.
        EXPECT_FALSE (audio->get (plugin, 1, isInput, &info));
        EXPECT_FALSE (audio->get (plugin, 0, isInput, nullptr));
    }

    auto* notes = extension<clap_plugin_note_ports_t> ("clap.note-ports");
    EXPECT_EQ (notes->count (plugin, true), 1u);
    EXPECT_EQ (notes->count (plugin, false), 0u);
    clap_note_port_info_t note {};
    ASSERT_TRUE (notes->get (plugin, 0, true, &note));
    EXPECT_NE (note.supported_dialects & CLAP_NOTE_DIALECT_MIDI, 0u);
    EXPECT_FALSE (notes->get (plugin, 0, false, &note));

    auto* tail = extension<clap_plugin_tail_t> ("clap.tail");
    // The tail is counted in samples, so the plug-in needs a rate first. At 48000 Hz the limits of
    // 8 and 30 seconds are 384000 and 1440000 samples.
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
    EXPECT_GE (tail->get (plugin), 8u * 48000u);
    EXPECT_LE (tail->get (plugin), 30u * 48000u);

    // Null plug-in records are refused everywhere rather than followed.
    EXPECT_EQ (plugin->get_extension (nullptr, "clap.params"), nullptr);
    EXPECT_FALSE (plugin->activate (nullptr, 48000.0, 1, 512));
    EXPECT_EQ (plugin->process (nullptr, nullptr), CLAP_PROCESS_ERROR);
    EXPECT_EQ (plugin->process (plugin, nullptr), CLAP_PROCESS_ERROR);

    // A block whose buffer and event lists are missing plays silence instead of following them.
    clap_input_events_t noGetter { nullptr, [] (const clap_input_events_t*) { return 5u; }, nullptr };
    clap_process_t bare {};
    bare.frames_count = 64;
    // The counts promise one port each way while the buffer pointers stay null, so a count alone
    // must not be taken as proof of a buffer.
    bare.audio_inputs_count = bare.audio_outputs_count = 1;
    bare.in_events = &noGetter;
    EXPECT_EQ (plugin->process (plugin, &bare), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (params->count (nullptr), 0u);
    EXPECT_FALSE (state->save (plugin, nullptr));
    EXPECT_FALSE (state->load (plugin, nullptr));
    EXPECT_EQ (latency->get (nullptr), 0u);
    plugin->deactivate (nullptr);
    plugin->reset (nullptr);

    // The host's timer moves the processor's message work; other timers and null records are ignored.
    auto* timers = extension<clap_plugin_timer_support_t> ("clap.timer-support");
    // Timer 7 is the one the plug-in acts on; 99 stands for a timer it does not know.
    for (int i = 0; i < 5; ++i)
        timers->on_timer (plugin, 7);
    timers->on_timer (plugin, 99);
    timers->on_timer (nullptr, 7);
}

TEST_F (ClapPlugin, ParametersHaveStableIdsAndConsistentInfo)
{
    const auto count = params->count (plugin);
    ASSERT_GT (count, 50u);

    std::set<clap_id> ids;
    for (uint32_t i = 0; i < count; ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin, i, &info));
        EXPECT_NE (info.id, CLAP_INVALID_ID);
        // The second member is false when the id is already in the set, which is how two texts
        // hashing to the same id would show.
        EXPECT_TRUE (ids.insert (info.id).second) << info.name;
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << info.name;
        EXPECT_LE (info.min_value, info.default_value);
        EXPECT_LE (info.default_value, info.max_value);

        if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
        {
            // A stepped parameter counts in whole steps, so its top must be a whole number. The
            // other parameters all end at 1.
            EXPECT_EQ (info.max_value, std::floor (info.max_value)) << info.name;
        }
        else
        {
            EXPECT_EQ (info.max_value, 1.0) << info.name;
        }

        const double value = valueOf (info.id);
        EXPECT_GE (value, info.min_value);
        EXPECT_LE (value, info.max_value);

        char text[64] {};
        // The value goes to text and back. Text is rounded, so 2 percent of the range is allowed:
        // 0.02 for 0 to 1, but just 0.1 for 0 to 5, which is too little to land on a neighbouring
        // step.
        ASSERT_TRUE (params->value_to_text (plugin, info.id, value, text, sizeof (text))) << info.name;
        double back = -1.0;
        // Text that the plug-in does not read back is accepted; the comparison is made when it
        // does.
        if (params->text_to_value (plugin, info.id, text, &back))
        {
            EXPECT_NEAR (back, value, (info.max_value - info.min_value) * 0.02) << info.name << ": " << text;
        }
    }
    clap_param_info_t info {};
    // Indices run from 0 to count - 1, so count itself is the first one out of range.
    EXPECT_FALSE (params->get_info (plugin, count, &info));
    EXPECT_FALSE (params->get_info (plugin, 0, nullptr));

    // The ids follow the published rule, so sessions that hosts saved stay valid.
    EXPECT_EQ (ids.count (documentedId ("preamp_gain")), 1u);
    EXPECT_EQ (ids.count (documentedId ("stereo_mode")), 1u);

    const clap_id unknown = 0x12345u;
    // Makes sure that this id belongs to no parameter, as the refusals below rely on it.
    ASSERT_EQ (ids.count (unknown), 0u);
    double value = 0.0;
    char text[16];
    EXPECT_FALSE (params->get_value (plugin, unknown, &value));
    EXPECT_FALSE (params->value_to_text (plugin, unknown, 0.5, text, sizeof (text)));
    EXPECT_FALSE (params->text_to_value (plugin, unknown, "1", &value));
    EXPECT_FALSE (params->text_to_value (plugin, documentedId ("preamp_gain"), nullptr, &value));
    EXPECT_FALSE (params->value_to_text (plugin, documentedId ("preamp_gain"), 0.5, nullptr, 16));
}

// One pairing of sample rate and largest block size, used for one run of the test.
struct Activation
{
    double rate;
    uint32_t block;
};

// Adds the test parameter to the fixture, so each pairing gets a freshly created plug-in.
class ClapProcessingThreads : public ClapPlugin, public ::testing::WithParamInterface<Activation> {};

TEST_P (ClapProcessingThreads, ProcessesEventsOnTheAudioThreadWithoutAllocating)
{
    const auto [rate, block] = GetParam();
    ASSERT_TRUE (plugin->activate (plugin, rate, 1, block));

    const auto gain = documentedId ("preamp_gain");
    const double before = valueOf (gain);
    // Picks the far side of the range so that the change is at least 0.3: a gain of 0.7 goes to
    // 0.2, and a gain of 0.5 goes to 0.8. A target near the old value could pass without the event
    // having any effect.
    const double target = before > 0.5 ? 0.2 : 0.8;

    ClapEventList events;
    events.add (ClapEventList::paramValue (0, gain, target));
    // Controller 23 moves the gain too, but its value waits until an editor ticks. No editor is
    // open here, so the gain must still end at target.
    events.add (ClapEventList::midi (0, 0xb0, 23, 64));
    // The last sample of the block is the latest valid position. With a block of 1 this event,
    // like the others, falls on sample 0.
    events.add (ClapEventList::midi (block - 1, 0xc0, 3, 0));
    events.add (ClapEventList::note (block / 2, true, 60, 0.8));
    events.add (ClapEventList::paramValue (0, 0x12345u, 0.5));  // unknown: ignored
    ClapOutputList outputs;

    // Plays about 8192 samples but no fewer than 4 blocks: a block of 1 gives 8192 blocks, 64
    // gives 128, 511 gives 16, and 4096 would give 2 and is raised to 4.
    const int blocks = (int) std::max<uint32_t> (4, 8192 / block);
    const auto played = playOnAudioThread (block, blocks, events, outputs);
    EXPECT_TRUE (played.finite);
    EXPECT_EQ (played.errors, 0);
    EXPECT_EQ (played.allocations, 0u);
    EXPECT_NEAR (valueOf (gain), target, 1e-6);
    // A host's own change is not sent back to it.
    EXPECT_TRUE (outputs.values.empty());
}

// The sizes include a single sample and one that is no power of two. The names, such as
// 48000Hz_511, must be unique and hold only letters, digits and underscores, so the rate is turned
// into an int to drop its decimal point.
INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, ClapProcessingThreads, ::testing::Values (
    Activation { 44100.0, 1 }, Activation { 44100.0, 64 }, Activation { 44100.0, 4096 },
    Activation { 48000.0, 1 }, Activation { 48000.0, 511 }, Activation { 48000.0, 4096 }),
    [] (const auto& param) { return std::to_string ((int) param.param.rate) + "Hz_" + std::to_string (param.param.block); });

TEST_F (ClapPlugin, StateRoundTripsThroughPartialStreams)
{
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));
    const auto gain = documentedId ("preamp_gain");
    const auto stereo = documentedId ("stereo_mode");
    ClapEventList events;
    events.add (ClapEventList::paramValue (0, gain, 0.25));
    events.add (ClapEventList::paramValue (0, stereo, 0.0));
    ClapOutputList outputs;
    // A flush carries parameter changes without playing a block; the null lists on the next line
    // must be accepted too.
    params->flush (plugin, events.get(), outputs.get());
    params->flush (plugin, nullptr, nullptr);
    EXPECT_NEAR (valueOf (gain), 0.25, 1e-6);

    ClapByteStream saved (1000);
    ASSERT_TRUE (state->save (plugin, &saved.out));
    // The state has to be longer than the 1000 given to the stream, or it would fit into a single
    // write and the partial path would go untested.
    ASSERT_GT (saved.bytes.size(), 1000u);

    ClapByteStream again;
    ASSERT_TRUE (state->save (plugin, &again.out));
    // Equal bytes show two things: saving twice without a change gives the same state, and cutting
    // it into pieces loses nothing.
    EXPECT_EQ (again.bytes, saved.bytes);

    ClapByteStream failing;
    failing.failWrites = true;
    // An error from the host's stream must reach the host as a failed save.
    EXPECT_FALSE (state->save (plugin, &failing.out));

    // Change the values, then bring them back from the saved bytes.
    events.clear();
    events.add (ClapEventList::paramValue (0, gain, 0.9));
    events.add (ClapEventList::paramValue (0, stereo, 2.0));
    params->flush (plugin, events.get(), outputs.get());
    EXPECT_NEAR (valueOf (gain), 0.9, 1e-6);

    const int rescansBefore = host.rescans;
    // The read size differs from the write size, so the pieces do not line up with those of the
    // save.
    ClapByteStream reader (777);
    reader.bytes = saved.bytes;
    ASSERT_TRUE (state->load (plugin, &reader.in));
    // Allows more than the 1e-6 used after a flush, because this value has been through the saved
    // state.
    EXPECT_NEAR (valueOf (gain), 0.25, 1e-3);
    EXPECT_EQ (valueOf (stereo), 0.0);
    // The host that loads reads the values itself: a rescan would tell a host opening a
    // project that the plug-in changed them.
    plugin->on_main_thread (plugin);
    EXPECT_EQ (host.rescans, rescansBefore);

    // Bytes that are no state leave the values alone.
    ClapByteStream junk;
    junk.bytes.assign (300, 0x5a);
    // The load still reports success for bytes it cannot use, so the unchanged gain is what shows
    // that they were ignored.
    EXPECT_TRUE (state->load (plugin, &junk.in));
    EXPECT_NEAR (valueOf (gain), 0.25, 1e-3);
}

// A host that loads a project on a thread of its own reads every value, the bypass
// among them, as soon as the load returns; the bypass travels in the wrapper's state.
TEST_F (ClapPlugin, ALoadOnAHostThreadGivesEveryValueAtOnceBypassIncluded)
{
    const auto gain = documentedId ("preamp_gain");
    const auto trim = documentedId ("out_trim");
    const auto bypass = documentedId ("bypass");
    ClapEventList events;
    events.add (ClapEventList::paramValue (0, gain, 0.8));
    events.add (ClapEventList::paramValue (0, trim, 0.25));
    events.add (ClapEventList::paramValue (0, bypass, 1.0));
    ClapOutputList outputs;
    params->flush (plugin, events.get(), outputs.get());
    ASSERT_EQ (valueOf (bypass), 1.0);

    // The plug-in folds the changes into its saved bytes on its timer.
    auto* timers = extension<clap_plugin_timer_support_t> ("clap.timer-support");
    for (int i = 0; i < 40; ++i)
        timers->on_timer (plugin, 7);

    ClapByteStream saved;
    ASSERT_TRUE (state->save (plugin, &saved.out));
    // Holds the values in index order, so that they can be compared one by one with those read
    // after the load.
    std::vector<double> before;
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin, i, &info));
        before.push_back (valueOf (info.id));
    }

    // Moves all three values away from the saved ones, so that the load has something to bring
    // back.
    events.clear();
    events.add (ClapEventList::paramValue (0, gain, 0.2));
    events.add (ClapEventList::paramValue (0, trim, 0.75));
    events.add (ClapEventList::paramValue (0, bypass, 0.0));
    params->flush (plugin, events.get(), outputs.get());
    ASSERT_EQ (valueOf (bypass), 0.0);

    std::vector<double> atOnce;
    // Loading and reading happen on this thread while the main thread waits in the join. No timer
    // call can run in between, so the values must be in place without any help from the main
    // thread.
    std::thread loader ([&]
    {
        ClapByteStream reader;
        reader.bytes = saved.bytes;
        EXPECT_TRUE (state->load (plugin, &reader.in));

        for (uint32_t i = 0; i < params->count (plugin); ++i)
        {
            clap_param_info_t info {};
            // A read that fails leaves -1 in the list, and the comparison below then reports it.
            double value = -1.0;
            params->get_info (plugin, i, &info);
            params->get_value (plugin, info.id, &value);
            atOnce.push_back (value);
        }
    });
    loader.join();

    ASSERT_EQ (atOnce.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR (atOnce[i], before[i], 1e-4) << "parameter " << i;

    EXPECT_EQ (valueOf (bypass), 1.0);
    EXPECT_NEAR (valueOf (gain), 0.8, 1e-4);
}

TEST_F (ClapPlugin, LatencyIsReportedAtActivationAndDeactivationReleases)
{
    const int changesBefore = host.latencyChanges;
    ASSERT_TRUE (plugin->activate (plugin, 44100.0, 32, 1024));
    const auto samples = latency->get (plugin);
    EXPECT_LT (samples, 44100u);
    // The host hears of a latency other than the one it last read.
    EXPECT_EQ (host.latencyChanges - changesBefore, samples != 0 ? 1 : 0);

    // The rate can be changed only while the plug-in is inactive, so it is deactivated before the
    // next activation.
    plugin->deactivate (plugin);
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 32, 1024));
    EXPECT_LT (latency->get (plugin), 48000u);
    // A rate of 0, a block of 0 and a rate that is not a number are each refused. Not-a-number
    // needs a check of its own kind, since a plain comparison such as rate <= 0 is false for it.
    EXPECT_FALSE (plugin->activate (plugin, 0.0, 1, 512));
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 1, 0));
    EXPECT_FALSE (plugin->activate (plugin, std::nan (""), 1, 512));
}

/** Where the plug-in finds the factory content a user installs for one account. */
struct FactoryContentInstalled
{
    // Sets the variable for this object's lifetime and removes it afterwards, so the tests that
    // follow do not see the factory content.
    FactoryContentInstalled() { setenv ("XDG_DATA_HOME", SORRELWICK_FACTORY_ROOT, 1); }
    ~FactoryContentInstalled() { unsetenv ("XDG_DATA_HOME"); }
};

/** The plug-in made with the factory content in place: it picks its capture when made. */
class ClapPluginWithFactoryContent : public ClapPlugin
{
    // GoogleTest constructs the fixture before it calls SetUp and destroys it after TearDown. The
    // variable is therefore set before the plug-in is created and stays set until the plug-in is
    // gone.
    const FactoryContentInstalled installed;
};

/** Plays blocks on the calling thread, an impulse at the start if asked, and keeps
    the left output; the host's timer runs between blocks, as its main loop would. */
class ClapPlayer
{
public:
    // The process record is filled once and used again for each block; later calls change just its
    // time and the samples in the buffers. The plug-in must be active and processing before
    // anything is played.
    ClapPlayer (const clap_plugin_t& pluginToPlay, uint32_t blockSize)
        : plugin (pluginToPlay), block (blockSize), left (blockSize), right (blockSize),
          inLeft (blockSize), inRight (blockSize)
    {
        input = { inChannels, nullptr, 2, 0, 0 };
        output = { outChannels, nullptr, 2, 0, 0 };
        process.audio_inputs = &input;
        process.audio_outputs = &output;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.frames_count = block;
        process.in_events = events.get();
        process.out_events = outputs.get();
        timers = static_cast<const clap_plugin_timer_support_t*> (plugin.get_extension (&plugin, "clap.timer-support"));
    }

    /** Silence, with time for the plug-in's message work (its capture loads there). */
    void playSilence (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            play (false);
            timers->on_timer (&plugin, 7);
            // The pause gives work on other threads real time to finish: 400 blocks take at least
            // 0.8 seconds, however fast the processing is.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    /** Where the processed impulse peaks: the delay the signal path shows. */
    int impulsePeak (int length)
    {
        // Stays at -1 if the output is silent throughout.
        int peakAt = -1;
        float peak = 0.0f;

        // Plays whole blocks, so a length that is no multiple of the block is rounded up; 8192
        // with blocks of 512 is 16 blocks. The impulse is sample 0 of the first one.
        for (int start = 0; start < length; start += (int) block)
        {
            play (start == 0);

            for (uint32_t i = 0; i < block; ++i)
                if (std::abs (left[i]) > peak)
                    peak = std::abs (left[i]), peakAt = start + (int) i;
        }

        return peakAt;
    }

private:
    void play (bool impulse)
    {
        // Clearing the input each time keeps the impulse one sample long; otherwise it would sound
        // again in the next block.
        std::fill (inLeft.begin(), inLeft.end(), 0.0f);
        std::fill (inRight.begin(), inRight.end(), 0.0f);

        if (impulse)
            inLeft[0] = inRight[0] = 0.25f;

        // The position keeps counting over all calls, also when the plug-in is activated again in
        // between.
        process.steady_time = played;
        played += block;
        EXPECT_NE (plugin.process (&plugin, &process), CLAP_PROCESS_ERROR);
    }

    // A reference, so the plug-in must outlive the player.
    const clap_plugin_t& plugin;
    const uint32_t block;
    std::vector<float> left, right, inLeft, inRight;
    // Members are initialised in the order they are declared, so these must stay below the vectors
    // whose data they point to. The vectors must not be resized afterwards, as that could leave
    // the pointers dangling.
    float* outChannels[2] { left.data(), right.data() };
    float* inChannels[2] { inLeft.data(), inRight.data() };
    clap_audio_buffer_t input {}, output {};
    ClapEventList events;
    ClapOutputList outputs;
    clap_process_t process {};
    const clap_plugin_timer_support_t* timers = nullptr;
    int64_t played = 0;
};

// With a factory capture playing, the latency a host reads right after activating
// is where the processed impulse lands, at every rate: the delay of the path beyond
// it (the capture's own response) is the same stretch of time at each rate.
TEST_F (ClapPluginWithFactoryContent, TheLatencyReadAtActivationIsWhereTheImpulseLands)
{
    ASSERT_TRUE (std::filesystem::is_directory (SORRELWICK_FACTORY_ROOT)) << "the factory folder is missing";
    constexpr uint32_t block = 512;

    // The capture's own delay alone: no cabinet, room or gate around it.
    constexpr const char* stagesOff[] { "cab_on", "reverb_on", "gate_on", "delay_on" };
    ClapEventList off;
    for (const auto* id : stagesOff)
        off.add (ClapEventList::paramValue (0, documentedId (id), 0.0));
    ClapOutputList outputs;
    params->flush (plugin, off.get(), outputs.get());
    // Confirms that the stages are off; one left on would add its own delay or tail to the
    // measurement.
    for (const auto* id : stagesOff)
        ASSERT_EQ (valueOf (documentedId (id)), 0.0) << id;

    ClapPlayer player (*plugin, block);
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, block));
    ASSERT_TRUE (plugin->start_processing (plugin));
    // The first activation gives the capture time to load, so the latencies read below belong to a
    // plug-in that already plays it.
    player.playSilence (400);
    // Keyed by rate, so the second run at 44100 replaces the result of the first.
    std::map<double, double> beyond;

    // Each entry differs from the rate before it, starting from the 48000 above, so every
    // activation is a real change of rate, both up and down.
    for (const auto rate : { 44100.0, 96000.0, 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        plugin->stop_processing (plugin);
        plugin->deactivate (plugin);
        // Taken before activating, so a restart requested during the activation itself counts as
        // well.
        const int restartsBefore = host.restarts;
        ASSERT_TRUE (plugin->activate (plugin, rate, 1, block));
        const auto reported = latency->get (plugin);
        ASSERT_TRUE (plugin->start_processing (plugin));

        // Lets the response to the previous impulse and the effects of the new rate die away
        // before the next measurement.
        player.playSilence (200);
        EXPECT_EQ (latency->get (plugin), reported) << "the latency changed after activation";
        EXPECT_EQ (host.restarts, restartsBefore) << "the plug-in asked for a restart after activation";
        // The delay left over after the reported latency, in seconds so that rates can be
        // compared. A peak at 148 with 100 samples reported leaves 48, which is 0.001 seconds at
        // 48000 Hz.
        beyond[rate] = (player.impulsePeak (8192) - (double) reported) / rate;
    }
    plugin->stop_processing (plugin);

    for (const auto& [rate, seconds] : beyond)
    {
        // A negative result would mean that the sound arrives before the latency the host
        // compensates for.
        EXPECT_GE (seconds, 0.0) << rate;
        // The tolerance of 0.1 ms is about 4.4 samples at 44100 Hz and 9.6 at 96000 Hz.
        EXPECT_NEAR (seconds, beyond[48000.0], 1.0e-4) << rate;
    }
}

} // namespace
} // namespace tamsvik::test

namespace tamsvik::test
{
namespace
{
// Reads from the instance given, since the fixture's own valueOf is tied to the fixture's plug-in.
double valueOfIn (const clap_plugin_t* instance, const clap_plugin_params_t* instanceParams, clap_id id)
{
    double value = -1.0;
    EXPECT_TRUE (instanceParams->get_value (instance, id, &value));
    return value;
}

// A host that reopens a project it saved itself hears of no edit while the plug-in
// settles: the device key, the restored device and positions, the channel and the
// rendered cabinet are what the saved state already says.
TEST_F (ClapPluginWithFactoryContent, AReopenedProjectSendsNoEditWhileItSettles)
{
    ASSERT_TRUE (std::filesystem::is_directory (SORRELWICK_FACTORY_ROOT)) << "the factory folder is missing";

    // Everything the plug-in says it changed, gathered as a host's main loop would.
    const auto settle = [this] (const clap_plugin_t* instance, const clap_plugin_params_t* instanceParams)
    {
        // One list collects the output of all rounds, so an edit sent early is still there at the
        // end.
        ClapOutputList outputs;
        for (int i = 0; i < 120; ++i)
        {
            host.pump (instance, 50);
            // With no input events, the flush serves purely to fetch what the plug-in wants to
            // report.
            instanceParams->flush (instance, nullptr, outputs.get());
        }
        return outputs.values;
    };

    ClapEventList chosen;
    chosen.add (ClapEventList::paramValue (0, documentedId ("zurer_channel"), 2.0));
    chosen.add (ClapEventList::paramValue (0, documentedId ("preamp_meas2"), 0.7));
    ClapOutputList ignored;
    params->flush (plugin, chosen.get(), ignored.get());
    // The changes need to take full effect before saving, so that the state holds the settled
    // values. Edits sent during this phase are expected and dropped.
    settle (plugin, params);
    ClapByteStream saved;
    ASSERT_TRUE (state->save (plugin, &saved.out));

    auto* factory = ClapModule::factory();
    // The second instance shares the host record with the first, which is still alive, so both
    // report to the same counters.
    auto* reopened = factory->create_plugin (factory, &host.record, ourId);
    ASSERT_NE (reopened, nullptr);
    ASSERT_TRUE (reopened->init (reopened));
    const auto* reopenedParams = static_cast<const clap_plugin_params_t*> (reopened->get_extension (reopened, SORRELWICK_CLAP_EXT_PARAMS));
    const auto* reopenedState = static_cast<const clap_plugin_state_t*> (reopened->get_extension (reopened, SORRELWICK_CLAP_EXT_STATE));
    ClapByteStream reader;
    reader.bytes = saved.bytes;
    // Taken before the load, so a rescan requested by the load itself counts too.
    const auto rescansBefore = host.rescans;
    ASSERT_TRUE (reopenedState->load (reopened, &reader.in));

    // The values are there when the load returns, for the host to read.
    EXPECT_NEAR (valueOfIn (reopened, reopenedParams, documentedId ("zurer_channel")), 2.0, 1e-9);
    ASSERT_TRUE (reopened->activate (reopened, 48000.0, 1, 256));

    const auto edits = settle (reopened, reopenedParams);
    // Collects name and value of each edit purely for the failure message; an edit with an id that
    // is not listed leaves no text here.
    std::string named;
    for (const auto& edit : edits)
    {
        clap_param_info_t info {};
        for (uint32_t i = 0; i < reopenedParams->count (reopened); ++i)
            if (reopenedParams->get_info (reopened, i, &info) && info.id == edit.param_id)
                named += std::string (info.name) + "=" + std::to_string (edit.value) + " ";
    }
    // Checks the edits themselves and not the text, so an edit without a known name still fails
    // the test.
    EXPECT_TRUE (edits.empty()) << named;
    EXPECT_EQ (host.rescans, rescansBefore) << "the host was told that the plug-in changed its values";

    ClapByteStream again;
    // Saving must still work after the reopened instance has settled; the bytes are not compared.
    ASSERT_TRUE (reopenedState->save (reopened, &again.out));
    // TearDown looks after the fixture's own plug-in, so the test has to release this one itself.
    // That must happen before TearDown checks that the shared host has no timers left.
    reopened->deactivate (reopened);
    reopened->destroy (reopened);
}
} // namespace
} // namespace tamsvik::test
