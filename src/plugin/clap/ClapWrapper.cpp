/*
 * Turns a CLAP host's C calls into calls on one juce::AudioProcessor and sends the processor's own
 * changes back. The functions in record, and the tables that extension() hands out, find their
 * Wrapper through plugin_data. init settles who moves JUCE's messages: the host's timer, its
 * descriptor watch or a thread of the plug-in's own. activate then sizes the buffers that process
 * works in, so process refuses to run without it. Parameter edits wait in changeFifo until process
 * or flush pushes them out, and settingFromHost keeps the host's own values from coming back as
 * edits.
 */
#include "plugin/clap/ClapWrapper.h"

#include "core/state/BypassTrailer.h"
#include "core/state/ValueOrigin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace juce
{
// JUCE's own step of its Linux message loop (juce_events).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tamsvik::clap
{
namespace
{
// The processor's timers and posted calls run when the host's timer lets JUCE's queue move.
constexpr uint32_t messagePeriodMs = 10;
// Bounds one tick, so that a queue which keeps refilling can't hold the host's main thread. What
// is left waits for the next tick.
constexpr int messagesPerTick = 256;

// Set while the wrapper hands a host value to a parameter, so the change is not sent back.
thread_local bool settingFromHost = false;

// One GiB. It also keeps the size within an int, which is what setStateInformation takes.
constexpr uint64_t largestState = uint64_t (1) << 30;

void copyText (const juce::String& text, char* destination, size_t capacity)
{
    if (destination == nullptr || capacity == 0)
        return;

    text.copyToUTF8 (destination, capacity);
    destination[capacity - 1] = 0;
}

// The size is checked before an event is cast to its full type, since a shorter one would be read
// past its end.
bool isCoreEvent (const clap_event_header_t& event, uint32_t minimumSize) noexcept
{
    return event.space_id == CLAP_CORE_EVENT_SPACE_ID && event.size >= minimumSize;
}
} // namespace

// Hashes the UTF-8 bytes with 32-bit FNV-1a, so the id depends on the text alone and not on the
// parameter's position. Hosts store these ids in projects and automation: a change to the hash or
// to a parameter's JUCE id cuts those links.
clap_id parameterIdFor (const juce::String& juceId) noexcept
{
    uint32_t hash = 2166136261u;

    for (auto* p = juceId.toRawUTF8(); *p != 0; ++p)
    {
        hash ^= (uint8_t) *p;
        hash *= 16777619u;
    }

    // CLAP reserves the invalid id, so a hash that lands on it becomes 0.
    return hash == CLAP_INVALID_ID ? 0u : hash;
}

/** The host's transport as JUCE's play head, read on the audio thread. */
class Wrapper::PlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void update (const clap_event_transport_t& transport) noexcept
    {
        // Each update starts from an empty position, so a field the host no longer flags
        // disappears instead of keeping its last value.
        PositionInfo info;
        const auto flags = transport.flags;

        if ((flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite (transport.tempo) && transport.tempo > 0.0)
            info.setBpm (transport.tempo);

        if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0 && transport.tsig_num > 0 && transport.tsig_denom > 0)
            info.setTimeSignature (TimeSignature { transport.tsig_num, transport.tsig_denom });

        if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
        {
            // CLAP sends beats and seconds as fixed-point integers: a raw value of 4 *
            // CLAP_BEATTIME_FACTOR is quarter note 4.0.
            info.setPpqPosition ((double) transport.song_pos_beats / (double) CLAP_BEATTIME_FACTOR);
            info.setPpqPositionOfLastBarStart ((double) transport.bar_start / (double) CLAP_BEATTIME_FACTOR);
            info.setBarCount (transport.bar_number);
        }

        if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
            info.setTimeInSeconds ((double) transport.song_pos_seconds / (double) CLAP_SECTIME_FACTOR);

        info.setIsPlaying ((flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
        info.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
        info.setIsLooping ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);
        position = info;
    }

    void clear() noexcept { position = {}; }

private:
    juce::Optional<PositionInfo> position;
};

//==============================================================================
Wrapper::Wrapper (const clap_host_t* hostToUse, const clap_plugin_descriptor_t* descriptor,
                  std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce, std::unique_ptr<juce::AudioProcessor> p)
    : host (hostToUse), juceRunning (std::move (juce)), processor (std::move (p)), playHead (std::make_unique<PlayHead>())
{
    // The host holds only a pointer to this record; plugin_data is the way back to the wrapper,
    // used by from().
    record.desc = descriptor;
    record.plugin_data = this;

    record.init = [] (const clap_plugin* pl) { auto* w = from (pl); return w != nullptr && w->init(); };
    // The record is part of the wrapper, so the host's plug-in pointer dies with this call.
    record.destroy = [] (const clap_plugin* pl) { delete from (pl); };
    record.activate = [] (const clap_plugin* pl, double rate, uint32_t minFrames, uint32_t maxFramesCount)
    {
        auto* w = from (pl);
        return w != nullptr && w->activate (rate, minFrames, maxFramesCount);
    };
    record.deactivate = [] (const clap_plugin* pl) { if (auto* w = from (pl)) w->deactivate(); };
    // There is nothing to start: activate has prepared the processor already.
    record.start_processing = [] (const clap_plugin* pl) { return from (pl) != nullptr; };
    record.stop_processing = [] (const clap_plugin*) {};
    record.reset = [] (const clap_plugin* pl)
    {
        if (auto* w = from (pl); w != nullptr && w->processor != nullptr)
            w->processor->reset();
    };
    record.process = [] (const clap_plugin* pl, const clap_process_t* pr) -> clap_process_status
    {
        auto* w = from (pl);
        return w != nullptr && pr != nullptr ? w->process (*pr) : CLAP_PROCESS_ERROR;
    };
    record.get_extension = [] (const clap_plugin* pl, const char* id) -> const void*
    {
        auto* w = from (pl);
        return w != nullptr && id != nullptr ? w->extension (id) : nullptr;
    };
    record.on_main_thread = [] (const clap_plugin* pl) { if (auto* w = from (pl)) w->onMainThread(); };

    // A wrapper without a processor still has a complete record, and its init answers false.
    if (processor == nullptr)
        return;

    processor->setPlayHead (playHead.get());

    auto* bypass = processor->getBypassParameter();
    auto list = processor->getParameters();

    // JUCE lets a processor name a bypass parameter that is not in its list. It is added at the
    // end, so that the others keep their JUCE index as their position in parameters, which
    // audioProcessorParameterChanged relies on.
    if (bypass != nullptr && ! list.contains (bypass))
        list.add (bypass);

    for (auto* parameter : list)
    {
        Parameter entry;
        entry.juce = parameter;

        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        // A parameter without an ID of its own is hashed by its index: the fourth one hashes the
        // text "3". Its id therefore changes when parameters are reordered.
        entry.id = parameterIdFor (withId != nullptr ? withId->getParameterID() : juce::String (parameter->getParameterIndex()));

        const int steps = parameter->getNumSteps();
        // One step would later mean a division by steps - 1 = 0. The upper bound leaves out
        // parameters that report a huge count, and those are treated as continuous.
        if ((parameter->isDiscrete() || parameter->isBoolean()) && steps >= 2 && steps <= 1 << 20)
            entry.steps = steps;

        byId.emplace_back (entry.id, (int) parameters.size());
        parameters.push_back (entry);
    }

    // parameterById searches by bisection, so the pairs of id and position have to be sorted
    // before the first lookup.
    std::sort (byId.begin(), byId.end());
    // Added last, so that a change heard from the processor finds the tables complete.
    processor->addListener (this);
}

Wrapper::~Wrapper()
{
    // The editor and the descriptor loop go first, while the processor, the host and the message
    // thread they use still exist.
    onMessageThread ([this]
    {
        editorWindow = nullptr;
        fdLoop = nullptr;
    });

    if (messageTimer != CLAP_INVALID_ID)
        if (auto* timers = hostExtension<clap_host_timer_support_t> (SORRELWICK_CLAP_EXT_TIMER_SUPPORT))
            if (timers->unregister_timer != nullptr)
                timers->unregister_timer (host, messageTimer);

    if (processor != nullptr)
    {
        processor->removeListener (this);

        if (active)
            processor->releaseResources();

        // The play head belongs to the wrapper, so the processor lets go of it before either is
        // destroyed.
        processor->setPlayHead (nullptr);
    }

    // The processor is destroyed on the message thread, so that thread may be released only
    // afterwards. It is shared between instances and ends with the last one that holds it. JUCE
    // itself, held in juceRunning, outlives both.
    onMessageThread ([this] { processor = nullptr; });
    ownMessageThread = nullptr;
}

// Calls straight through when the host moves JUCE's messages. With a message thread of the
// plug-in's own, the call runs there and the caller blocks until it is done, which is why lambdas
// passed in may capture locals by reference. A result type has to be default-constructible, as it
// is created before the call fills it.
template <typename Call>
auto Wrapper::onMessageThread (Call&& call) -> decltype (call())
{
    if (ownMessageThread == nullptr)
        return call();

    if constexpr (std::is_void_v<decltype (call())>)
    {
        OwnMessageThread::callOnMessageThread (call);
    }
    else
    {
        decltype (call()) result {};
        OwnMessageThread::callOnMessageThread ([&] { result = call(); });
        return result;
    }
}

Wrapper* Wrapper::from (const clap_plugin_t* plugin) noexcept
{
    return plugin != nullptr ? static_cast<Wrapper*> (plugin->plugin_data) : nullptr;
}

// The cast is unchecked: the id and the Extension type have to belong together at each call. Null
// means that the host lacks the extension, and callers also test the function they want.
template <typename Extension>
const Extension* Wrapper::hostExtension (const char* id) const noexcept
{
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;

    return static_cast<const Extension*> (host->get_extension (host, id));
}

bool Wrapper::init()
{
    if (processor == nullptr)
        return false;

    // A refused timer leaves messageTimer invalid, which onTimer, the destructor and the choice of
    // message thread below all test.
    if (auto* timers = hostExtension<clap_host_timer_support_t> (SORRELWICK_CLAP_EXT_TIMER_SUPPORT))
        if (timers->register_timer != nullptr && ! timers->register_timer (host, messagePeriodMs, &messageTimer))
            messageTimer = CLAP_INVALID_ID;

    // Both functions are required, since a descriptor that could not be taken back would outlive
    // the loop.
    if (auto* fds = hostExtension<clap_host_posix_fd_support_t> (SORRELWICK_CLAP_EXT_POSIX_FD_SUPPORT))
        if (fds->register_fd != nullptr && fds->unregister_fd != nullptr)
            fdLoop = std::make_unique<HostFdLoop> (*host, *fds);

    // A host that can neither call a timer nor watch JUCE's descriptors leaves
    // JUCE's messages to a thread of the plug-in's own.
    if (messageTimer == CLAP_INVALID_ID && fdLoop == nullptr)
        ownMessageThread = std::make_unique<juce::SharedResourcePointer<OwnMessageThread>>();

    // Only the holder is made here; the editor itself comes with the host's gui create call.
    editorWindow = std::make_unique<EditorWindow> (*processor);
    editorWindow->onResizedByEditor = [this] (uint32_t width, uint32_t height)
    {
        if (auto* gui = hostExtension<clap_host_gui_t> (SORRELWICK_CLAP_EXT_GUI))
            if (gui->request_resize != nullptr)
                gui->request_resize (host, width, height);
    };

    return true;
}

void Wrapper::onFd (int fd) noexcept
{
    if (fdLoop != nullptr)
        fdLoop->onFd (fd);
}

void Wrapper::onTimer (clap_id timer) noexcept
{
    // Ticks of any other timer are ignored.
    if (timer != messageTimer || messageTimer == CLAP_INVALID_ID)
        return;

    // Passing true makes the call return false on an empty queue instead of waiting, which ends
    // the loop early.
    for (int i = 0; i < messagesPerTick && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }

    // A rescan that is due also goes out on the tick, so it does not depend on the host answering
    // request_callback.
    giveDueRescan();
}

bool Wrapper::activate (double rate, uint32_t, uint32_t maxFramesCount)
{
    // The finite test comes first because a NaN rate would pass the comparison with 0.
    if (processor == nullptr || ! std::isfinite (rate) || rate <= 0.0 || maxFramesCount == 0)
        return false;

    // A second activate without a deactivate releases the processor's resources before preparing
    // it again.
    if (active)
        deactivate();

    sampleRate = rate;
    // The processor is prepared for at most 1048576 frames; process cuts longer blocks into chunks
    // of this size.
    maxFrames = std::min<uint32_t> (maxFramesCount, 1u << 20);
    inputChannels = processor->getTotalNumInputChannels();
    outputChannels = processor->getTotalNumOutputChannels();

    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor->prepareToPlay (sampleRate, (int) maxFrames);

    // Input copies come first, then room for outputs the host gives no memory for. With two inputs
    // and two outputs, channels 0 and 1 are the copies and 2 and 3 the outputs. At least one
    // channel is kept when the processor has none.
    scratch.setSize (std::max (1, inputChannels + outputChannels), (int) maxFrames);
    scratch.clear();
    channels.assign ((size_t) std::max (inputChannels, outputChannels), nullptr);
    // Reserved here so that applyEvent can add MIDI on the audio thread without allocating; it
    // checks against the same capacity.
    midi.ensureSize (midiCapacity);
    playHead->clear();
    active = true;

    // The latency may change only here; the host asks for it again when told.
    const int latencyNow = processor->getLatencySamples();

    // exchange stores the new latency and returns the one last reported, so the host is told only
    // when the two differ.
    if (reportedLatency.exchange (latencyNow) != latencyNow)
        if (auto* hostLatency = hostExtension<clap_host_latency_t> (SORRELWICK_CLAP_EXT_LATENCY))
            if (hostLatency->changed != nullptr)
                hostLatency->changed (host);

    return true;
}

void Wrapper::deactivate()
{
    // Calling this twice, or before any activate, does nothing.
    if (! active || processor == nullptr)
        return;

    processor->releaseResources();
    active = false;
}

void Wrapper::onMainThread()
{
    giveDueRescan();
}

void Wrapper::requestRescan() noexcept
{
    // Only the change that raises the flag asks for a callback. A hundred changes before the next
    // main-thread call cost the host one request.
    if (! rescanDue.exchange (true) && host != nullptr && host->request_callback != nullptr)
        host->request_callback (host);
}

void Wrapper::giveDueRescan() noexcept
{
    // The flag is lowered before the host rescans, so a change that arrives meanwhile raises it
    // again and gets a rescan of its own.
    if (! rescanDue.exchange (false))
        return;

    if (auto* hostParams = hostExtension<clap_host_params_t> (SORRELWICK_CLAP_EXT_PARAMS))
        if (hostParams->rescan != nullptr)
            hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
}

bool Wrapper::processorDerivesValues() const
{
    // The snapshot manager belongs to the message thread; elsewhere nothing is derived.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return false;

    // A processor that does not implement ValueOrigin counts as one that derives nothing, so its
    // changes are sent as edits.
    const auto* origin = dynamic_cast<const tamsvik::ValueOrigin*> (processor.get());
    return origin != nullptr && origin->derivesValues();
}

//==============================================================================
clap_process_status Wrapper::process (const clap_process_t& p) noexcept
{
    // Without activate the scratch buffer, the channel table and maxFrames are not set up for this
    // block.
    if (! active || processor == nullptr)
        return CLAP_PROCESS_ERROR;

    if (p.transport != nullptr)
        playHead->update (*p.transport);

    // The event cursor is kept in the object, so each chunk goes on where the one before stopped.
    nextEvent = 0;
    eventCount = p.in_events != nullptr && p.in_events->size != nullptr && p.in_events->get != nullptr
                     ? p.in_events->size (p.in_events)
                     : 0;

    // A block of 1200 frames with maxFrames 512 runs as chunks of 512, 512 and 176, starting at 0,
    // 512 and 1024.
    for (uint32_t start = 0; start < p.frames_count; start += maxFrames)
        processChunk (p, start, std::min (maxFrames, p.frames_count - start));

    // Events left over (a block of no frames, or times past its end) still count.
    while (nextEvent < eventCount)
        if (auto* event = p.in_events->get (p.in_events, nextEvent++))
            applyEvent (*event, -1);

    // Pushed last, so that changes the processor made during this block go out with it.
    pushOutputChanges (p.out_events);
    return CLAP_PROCESS_CONTINUE;
}

void Wrapper::processChunk (const clap_process_t& p, uint32_t start, uint32_t length) noexcept
{
    // The buffer still holds the messages of the chunk before.
    midi.clear();

    while (nextEvent < eventCount)
    {
        auto* event = p.in_events->get (p.in_events, nextEvent);

        // An event beyond this chunk waits for the next one. The last chunk has none after it and
        // takes whatever remains.
        if (event != nullptr && event->time >= start + length && start + length < p.frames_count)
            break;

        ++nextEvent;

        // Block time becomes chunk time, held within the chunk: in a chunk that starts at 512,
        // time 600 becomes offset 88 and an earlier time becomes 0. In a last chunk of 176 frames,
        // a time past the end becomes 175. Parameter changes ignore the offset and hold for the
        // whole chunk.
        if (event != nullptr)
            applyEvent (*event, (int) std::min (length - 1, event->time > start ? event->time - start : 0u));
    }

    const clap_audio_buffer_t* in = p.audio_inputs_count > 0 ? p.audio_inputs : nullptr;  // may still be null
    const clap_audio_buffer_t* out = p.audio_outputs_count > 0 ? p.audio_outputs : nullptr;
    const auto bytes = sizeof (float) * length;

    // Inputs are copied first, so outputs that share their memory (in place) are safe.
    for (int c = 0; c < inputChannels; ++c)
    {
        auto* copy = scratch.getWritePointer (c);
        // A channel the host leaves out, or gives as null, is read as silence.
        const float* source = (in != nullptr && in->data32 != nullptr && (uint32_t) c < in->channel_count)
                                  ? in->data32[c]
                                  : nullptr;

        if (source != nullptr)
            std::memcpy (copy, source + start, bytes);
        else
            std::memset (copy, 0, bytes);
    }

    // JUCE processes in place, so each channel must hold its input before processBlock and its
    // output after it. Outputs point into the host's memory where there is some and into scratch
    // where there is not. With two inputs and one output, channel 0 is the host's output filled
    // with input 0, and channel 1 is the scratch copy of input 1, which the processor may
    // overwrite.
    for (int c = 0; c < (int) channels.size(); ++c)
    {
        float* target = nullptr;

        if (c < outputChannels)
        {
            if (out != nullptr && out->data32 != nullptr && (uint32_t) c < out->channel_count && out->data32[c] != nullptr)
                target = out->data32[c] + start;
            else
                target = scratch.getWritePointer (inputChannels + c);

            if (c < inputChannels)
                std::memcpy (target, scratch.getReadPointer (c), bytes);
            else
                std::memset (target, 0, bytes);
        }
        else
        {
            target = scratch.getWritePointer (c);
        }

        channels[(size_t) c] = target;
    }

    // This buffer only refers to the channels above; no samples are copied, and the results land
    // directly in the host's memory.
    juce::AudioBuffer<float> buffer (channels.data(), (int) channels.size(), (int) length);

    // A suspended processor must not be called, and its outputs still hold the copied input, so
    // they are silenced.
    if (! processor->isSuspended())
        processor->processBlock (buffer, midi);
    else
        for (int c = 0; c < outputChannels; ++c)
            std::memset (channels[(size_t) c], 0, bytes);

    // Outputs beyond the processor's channels are silent.
    if (out != nullptr && out->data32 != nullptr)
        for (uint32_t c = (uint32_t) outputChannels; c < out->channel_count; ++c)
            if (out->data32[c] != nullptr)
                std::memset (out->data32[c] + start, 0, bytes);
}

// Applies one host event. An offset of -1 means that there is no block to place it in: parameter
// and transport events still count, while notes and MIDI are dropped.
void Wrapper::applyEvent (const clap_event_header_t& event, int sampleOffset) noexcept
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;

    // A three-byte message with JUCE's header for it fits in 16 bytes. Once that much room is
    // gone, further MIDI in the chunk is dropped rather than making the buffer allocate on the
    // audio thread.
    const bool forMidi = sampleOffset >= 0 && midi.data.size() + 16 <= midiCapacity;

    switch (event.type)
    {
        case CLAP_EVENT_PARAM_VALUE:
            if (isCoreEvent (event, sizeof (clap_event_param_value_t)))
            {
                const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);

                if (auto* parameter = parameterById (change.param_id))
                    setFromHost (*parameter, change.value);
            }
            break;

        case CLAP_EVENT_MIDI:
            if (forMidi && isCoreEvent (event, sizeof (clap_event_midi_t)))
            {
                const auto& message = reinterpret_cast<const clap_event_midi_t&> (event);
                // A first byte below 0x80 is not a status byte, so its length is set to 0 and the
                // message is dropped.
                const int length = (message.data[0] & 0x80) != 0 ? juce::MidiMessage::getMessageLengthFromFirstByte (message.data[0]) : 0;

                // Channel messages only: 0x90 has three bytes and 0xC0 two, while system messages
                // from 0xf0 up are left out.
                if (length > 0 && length <= 3 && message.data[0] < 0xf0)
                    midi.addEvent (message.data, length, sampleOffset);
            }
            break;

        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
            if (forMidi && isCoreEvent (event, sizeof (clap_event_note_t)))
            {
                const auto& note = reinterpret_cast<const clap_event_note_t&> (event);

                // CLAP uses -1 for "any key", which a MIDI note can't express, so such an event is
                // dropped.
                if (note.key < 0 || note.key > 127)
                    break;

                // A channel outside 0 to 15, such as CLAP's -1 for any, is sent as channel 0.
                const auto channel = (uint8_t) (note.channel >= 0 && note.channel < 16 ? note.channel : 0);
                const double velocity = std::isfinite (note.velocity) ? std::clamp (note.velocity, 0.0, 1.0) : 0.0;
                const bool on = event.type == CLAP_EVENT_NOTE_ON;
                // The status byte joins the kind and the channel: a note-on for channel 2 is 0x92.
                // MIDI reads a note-on of velocity 0 as a note-off, so a note-on sends at least 1.
                // A velocity of 0.5 becomes 64.
                const uint8_t bytes[3] = { (uint8_t) ((on ? 0x90 : 0x80) | channel), (uint8_t) note.key,
                                           (uint8_t) (on ? std::max (1, (int) std::lround (velocity * 127.0))
                                                         : (int) std::lround (velocity * 127.0)) };
                midi.addEvent (bytes, 3, sampleOffset);
            }
            break;

        case CLAP_EVENT_TRANSPORT:
            if (isCoreEvent (event, sizeof (clap_event_transport_t)))
                playHead->update (reinterpret_cast<const clap_event_transport_t&> (event));
            break;

        default:
            break;
    }
}

const Wrapper::Parameter* Wrapper::parameterById (clap_id id) const noexcept
{
    // The smallest int sorts before every real position, so the search lands on the first pair
    // with this id, or on a different id when there is none.
    const auto found = std::lower_bound (byId.begin(), byId.end(), std::make_pair (id, std::numeric_limits<int>::min()));
    return found != byId.end() && found->first == id ? &parameters[(size_t) found->second] : nullptr;
}

namespace
{
// The host sees a stepped parameter as whole numbers from 0 to steps - 1, and a continuous one as
// JUCE's own 0 to 1. With five steps, 0.5 becomes 2, and normalisedFromPlain turns 2 back into
// 0.5.
double plainFromNormalised (int steps, double normalised) noexcept
{
    return steps > 0 ? std::round (normalised * (steps - 1)) : normalised;
}

float normalisedFromPlain (int steps, double plain) noexcept
{
    if (! std::isfinite (plain))
        return 0.0f;

    // The step is rounded and clamped before the division: with five steps, 3.4 gives 3 / 4 = 0.75
    // and 9 gives 1.
    return (float) (steps > 0 ? std::clamp (std::round (plain), 0.0, (double) (steps - 1)) / (steps - 1)
                              : std::clamp (plain, 0.0, 1.0));
}
} // namespace

void Wrapper::setFromHost (const Parameter& parameter, double plainValue) noexcept
{
    // A NaN or infinite value leaves the parameter as it is; normalisedFromPlain alone would turn
    // it into 0.
    if (! std::isfinite (plainValue))
        return;

    // Listeners are called on this same thread before the scope ends, so
    // audioProcessorParameterChanged sees the flag and returns. Being thread-local, it does not
    // hide an edit made on another thread meanwhile.
    const juce::ScopedValueSetter<bool> fromHost (settingFromHost, true);
    parameter.juce->setValue (normalisedFromPlain (parameter.steps, plainValue));
    // setValue tells no listeners, so they are told here. The value is read back because the
    // parameter may have snapped it.
    parameter.juce->sendValueChangedMessageToListeners (parameter.juce->getValue());
}

void Wrapper::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // The index is JUCE's and serves directly as a position in parameters. A parameter outside the
    // processor's list has no valid index and is ignored.
    if (settingFromHost || index < 0 || index >= (int) parameters.size())
        return;

    // A value the processor derives as a load settles (a device found by its key, a
    // position by its label) is no edit: the host reads it with the others.
    if (processorDerivesValues())
    {
        requestRescan();
        return;
    }

    const auto& parameter = parameters[(size_t) index];
    const auto scope = changeFifo.write (1);

    // A full fifo grants no slot, and the change is then not queued.
    if (scope.blockSize1 > 0)
        changes[(size_t) scope.startIndex1] = { parameter.id, plainFromNormalised (parameter.steps, newValue) };

    // While the host is not calling process, nothing else would fetch the queue, so it is asked
    // for a flush.
    if (auto* hostParams = hostExtension<clap_host_params_t> (SORRELWICK_CLAP_EXT_PARAMS))
        if (hostParams->request_flush != nullptr)
            hostParams->request_flush (host);
}

void Wrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // A new latency reaches the host through a restart, in which activate reports it.
    if (details.latencyChanged && processor != nullptr && active
        && processor->getLatencySamples() != reportedLatency.load() && host != nullptr && host->request_restart != nullptr)
        host->request_restart (host);
}

void Wrapper::pushOutputChanges (const clap_output_events_t* out) noexcept
{
    if (out == nullptr || out->try_push == nullptr)
    {
        // Without an output list the waiting changes are discarded, not saved for a later call.
        changeFifo.reset();
        return;
    }

    // The fifo is a ring, so the ready entries may lie in two runs: six entries that begin two
    // before the end come as 2 and then 4. Both runs have to be sent, in this order.
    const auto scope = changeFifo.read (changeFifo.getNumReady());

    auto send = [&] (int first, int count)
    {
        for (int i = first; i < first + count; ++i)
        {
            clap_event_param_value_t event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = changes[(size_t) i].id;
            // -1 in these fields addresses no single note, so the value is for the parameter as a
            // whole.
            event.note_id = -1;
            event.port_index = event.channel = event.key = -1;
            event.value = changes[(size_t) i].value;
            out->try_push (out, &event.header);
        }
    };

    send (scope.startIndex1, scope.blockSize1);
    send (scope.startIndex2, scope.blockSize2);
}

// Exchanges parameter values without any audio. The offset of -1 makes applyEvent skip notes and
// MIDI.
void Wrapper::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    const uint32_t count = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size (in) : 0;

    for (uint32_t i = 0; i < count; ++i)
        if (auto* event = in->get (in, i))
            applyEvent (*event, -1);

    pushOutputChanges (out);
}

//==============================================================================
uint32_t Wrapper::audioPortCount (bool isInput) const noexcept
{
    if (processor == nullptr)
        return 0;

    // Only the first bus in each direction is offered as a port. A disabled or empty one counts as
    // none, which lets audioPortInfo use the bus without testing it again.
    auto* bus = processor->getBus (isInput, 0);
    return bus != nullptr && bus->isEnabled() && bus->getNumberOfChannels() > 0 ? 1 : 0;
}

bool Wrapper::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const noexcept
{
    if (index >= audioPortCount (isInput))
        return false;

    auto* bus = processor->getBus (isInput, 0);
    const int count = bus->getNumberOfChannels();

    info = {};
    // Input and output get different ids, 0 and 1, so a port can be told by its id alone.
    info.id = isInput ? 0 : 1;
    copyText (bus->getName(), info.name, sizeof (info.name));
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = (uint32_t) count;
    // Only mono and stereo have a named type here; any other count is described by channel_count
    // with a null type.
    info.port_type = count == 1 ? SORRELWICK_CLAP_PORT_MONO : (count == 2 ? SORRELWICK_CLAP_PORT_STEREO : nullptr);
    // No pair is declared, though process copies its inputs first and so works with shared buffers
    // too.
    info.in_place_pair = CLAP_INVALID_ID;
    return true;
}

bool Wrapper::parameterInfo (uint32_t index, clap_param_info_t& info) const noexcept
{
    if (index >= parameters.size())
        return false;

    const auto& parameter = parameters[index];
    auto* p = parameter.juce;

    info = {};
    info.id = parameter.id;
    info.flags = 0;

    if (p->isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (parameter.steps > 0)
        info.flags |= CLAP_PARAM_IS_STEPPED;
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
        info.flags |= CLAP_PARAM_IS_ENUM;
    // Compared by pointer, so this also marks a bypass parameter that the constructor added to the
    // list.
    if (processor != nullptr && p == processor->getBypassParameter())
        info.flags |= CLAP_PARAM_IS_BYPASS;

    copyText (p->getName (CLAP_NAME_SIZE - 1), info.name, sizeof (info.name));
    info.min_value = 0.0;
    // Steps count from 0, so five of them give a range of 0 to 4.
    info.max_value = parameter.steps > 0 ? parameter.steps - 1 : 1.0;
    info.default_value = plainFromNormalised (parameter.steps, p->getDefaultValue());
    return true;
}

bool Wrapper::parameterValue (clap_id id, double& value) const noexcept
{
    auto* parameter = parameterById (id);

    if (parameter == nullptr)
        return false;

    value = plainFromNormalised (parameter->steps, parameter->juce->getValue());
    return true;
}

bool Wrapper::valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    auto* parameter = parameterById (id);

    if (parameter == nullptr || buffer == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;

    auto* p = parameter->juce;
    // One byte is left for the terminator. The label is added after this limit, so copyText cuts
    // the joined text once more: "3.5" and "dB" become "3.5 dB" if the buffer has room.
    auto text = p->getText (normalisedFromPlain (parameter->steps, value), (int) capacity - 1);
    const auto label = p->getLabel();

    if (label.isNotEmpty())
        text << " " << label;

    copyText (text, buffer, capacity);
    return true;
}

bool Wrapper::textToValue (clap_id id, const char* text, double& value) const
{
    auto* parameter = parameterById (id);

    if (parameter == nullptr || text == nullptr)
        return false;

    // The text is turned into a normalised value by the parameter and then into the plain range
    // the host works in.
    value = plainFromNormalised (parameter->steps, parameter->juce->getValueForText (juce::String::fromUTF8 (text)));
    return std::isfinite (value);
}

bool Wrapper::saveState (const clap_ostream_t& stream)
{
    if (processor == nullptr || stream.write == nullptr)
        return false;

    juce::MemoryBlock data;
    processor->getStateInformation (data);

    // The host's bypass switch is the wrapper's to keep: the processor's own bytes leave it out.
    if (auto* bypass = processor->getBypassParameter())
        tamsvik::BypassTrailer::append (data, bypass->getValue() >= 0.5f);

    auto* bytes = static_cast<const char*> (data.getData());
    size_t written = 0;

    // A stream may take fewer bytes than offered: of 1000 it may accept 600, and the next turn
    // offers the other 400. A result of 0 counts as a failure, since repeating it could go on for
    // ever.
    while (written < data.getSize())
    {
        const auto result = stream.write (&stream, bytes + written, data.getSize() - written);

        if (result <= 0)
            return false;

        written += (size_t) result;
    }

    return true;
}

bool Wrapper::loadState (const clap_istream_t& stream)
{
    if (processor == nullptr || stream.read == nullptr)
        return false;

    juce::MemoryOutputStream data;
    char chunk[65536];

    for (;;)
    {
        // Above 0 is the number of bytes read, 0 is the end of the stream and a negative result an
        // error. Nothing reaches the processor until the whole stream has been read, so a failed
        // read leaves its state alone.
        const auto result = stream.read (&stream, chunk, sizeof (chunk));

        if (result < 0)
            return false;

        if (result == 0)
            break;

        // Tested before the bytes are stored, so the buffer never grows past the limit.
        if (data.getDataSize() + (uint64_t) result > largestState)
            return false;

        data.write (chunk, (size_t) result);
    }

    {
        // The host reads the loaded values through the rescan below, not as edits of the plug-in's.
        const juce::ScopedValueSetter<bool> fromHost (settingFromHost, true);
        auto size = data.getDataSize();
        const auto bypassed = tamsvik::BypassTrailer::read (data.getData(), size);

        // The trailer is the wrapper's own, and the processor gets only the bytes before it. A
        // state without one is passed on whole and leaves the bypass switch as it is.
        if (bypassed.has_value())
            size -= tamsvik::BypassTrailer::size;

        processor->setStateInformation (data.getData(), (int) size);

        // Set after the processor's state, so that loading can't overwrite it, and only when it
        // differs, so that listeners hear of real changes only.
        if (auto* bypass = processor->getBypassParameter(); bypass != nullptr && bypassed.has_value())
            if (const auto value = *bypassed ? 1.0f : 0.0f; bypass->getValue() != value)
                bypass->setValueNotifyingHost (value);
    }

    // Every value is in place when the load returns, and the host that asked for
    // the load reads them then. No rescan: a host that is opening a project would
    // take the loaded values for changes of the plug-in's own and mark the project
    // it has just opened as modified.
    return true;
}

uint32_t Wrapper::latency() const noexcept
{
    if (processor == nullptr)
        return 0;

    const int samples = processor->getLatencySamples();
    // The host knows this value from now on, so audioProcessorChanged asks for a restart only when
    // the latency moves away from it.
    reportedLatency.store (samples);
    return (uint32_t) std::max (0, samples);
}

uint32_t Wrapper::tail() const noexcept
{
    if (processor == nullptr)
        return 0;

    const double seconds = processor->getTailLengthSeconds();

    // An endless tail is given as INT32_MAX, which CLAP reads as infinite; NaN, zero and negative
    // lengths give 0.
    if (! std::isfinite (seconds) || seconds <= 0.0)
        return std::isinf (seconds) && seconds > 0.0 ? (uint32_t) INT32_MAX : 0u;

    // Two seconds at 48000 Hz are 96000 samples. The cap is applied in double, before the cast
    // could overflow.
    return (uint32_t) std::min (seconds * sampleRate, (double) INT32_MAX);
}

//==============================================================================
const clap_plugin_gui_t* Wrapper::guiExtension() const noexcept
{
    // Each entry finds its editor window; the window's calls run where JUCE's messages run.
    static const auto withWindow = [] (const clap_plugin_t* pl, auto&& call) -> bool
    {
        auto* w = from (pl);

        if (w == nullptr || w->editorWindow == nullptr)
            return false;

        return w->onMessageThread ([&] { return call (*w->editorWindow); });
    };

    // The entries are matched by position to the members of clap_plugin_gui_t, so their order must
    // not change. The two after set_parent concern floating windows, which isApiSupported turns
    // down, and do nothing.
    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t*, const char* api, bool isFloating) { return EditorWindow::isApiSupported (api, isFloating); },
        [] (const clap_plugin_t* pl, const char** api, bool* isFloating)
        {
            if (from (pl) == nullptr || api == nullptr || isFloating == nullptr)
                return false;

            *api = SORRELWICK_CLAP_WINDOW_API_X11;
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin_t* pl, const char* api, bool isFloating)
        { return withWindow (pl, [&] (EditorWindow& e) { return e.create (api, isFloating); }); },
        [] (const clap_plugin_t* pl) { withWindow (pl, [] (EditorWindow& e) { e.destroy(); return true; }); },
        [] (const clap_plugin_t* pl, double scale)
        { return withWindow (pl, [&] (EditorWindow& e) { return e.setScale (scale); }); },
        [] (const clap_plugin_t* pl, uint32_t* width, uint32_t* height)
        {
            // The pointers are tested before withWindow runs, because the lambda dereferences
            // them.
            return width != nullptr && height != nullptr
                   && withWindow (pl, [&] (EditorWindow& e) { return e.getSize (*width, *height); });
        },
        [] (const clap_plugin_t* pl) { return withWindow (pl, [] (EditorWindow& e) { return e.canResize(); }); },
        [] (const clap_plugin_t* pl, clap_gui_resize_hints_t* hints)
        { return hints != nullptr && withWindow (pl, [&] (EditorWindow& e) { return e.getResizeHints (*hints); }); },
        [] (const clap_plugin_t* pl, uint32_t* width, uint32_t* height)
        {
            return width != nullptr && height != nullptr
                   && withWindow (pl, [&] (EditorWindow& e) { return e.adjustSize (*width, *height); });
        },
        [] (const clap_plugin_t* pl, uint32_t width, uint32_t height)
        { return withWindow (pl, [&] (EditorWindow& e) { return e.setSize (width, height); }); },
        [] (const clap_plugin_t* pl, const clap_window_t* window)
        { return window != nullptr && withWindow (pl, [&] (EditorWindow& e) { return e.setParent (*window); }); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* pl) { return withWindow (pl, [] (EditorWindow& e) { return e.show(); }); },
        [] (const clap_plugin_t* pl) { return withWindow (pl, [] (EditorWindow& e) { return e.hide(); }); },
    };

    return &gui;
}

// Looks an extension up by its id. The tables are static and shared by all instances: they hold no
// state, and each entry finds its own wrapper from the plug-in pointer. The pointers returned stay
// valid after an instance is gone.
const void* Wrapper::extension (const char* extensionId) const noexcept
{
    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t* pl, bool isInput) -> uint32_t
        {
            auto* w = from (pl);
            return w != nullptr ? w->audioPortCount (isInput) : 0;
        },
        [] (const clap_plugin_t* pl, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        {
            auto* w = from (pl);
            return w != nullptr && info != nullptr && w->audioPortInfo (index, isInput, *info);
        }
    };

    // One input port is offered and no output port, as the wrapper sends no notes to the host.
    static const clap_plugin_note_ports_t notePorts {
        [] (const clap_plugin_t* pl, bool isInput) -> uint32_t { return from (pl) != nullptr && isInput ? 1 : 0; },
        [] (const clap_plugin_t* pl, uint32_t index, bool isInput, clap_note_port_info_t* info)
        {
            if (from (pl) == nullptr || info == nullptr || ! isInput || index != 0)
                return false;

            *info = {};
            info->id = 0;
            // applyEvent takes both dialects and turns CLAP notes into MIDI bytes, so plain MIDI
            // is the preferred form.
            info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
            info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
            copyText ("MIDI In", info->name, sizeof (info->name));
            return true;
        }
    };

    static const clap_plugin_params_t params {
        [] (const clap_plugin_t* pl) -> uint32_t
        {
            auto* w = from (pl);
            return w != nullptr ? (uint32_t) w->parameters.size() : 0;
        },
        [] (const clap_plugin_t* pl, uint32_t index, clap_param_info_t* info)
        {
            auto* w = from (pl);
            return w != nullptr && info != nullptr && w->parameterInfo (index, *info);
        },
        [] (const clap_plugin_t* pl, clap_id id, double* value)
        {
            auto* w = from (pl);
            return w != nullptr && value != nullptr && w->parameterValue (id, *value);
        },
        [] (const clap_plugin_t* pl, clap_id id, double value, char* buffer, uint32_t capacity)
        {
            auto* w = from (pl);
            return w != nullptr && w->valueToText (id, value, buffer, capacity);
        },
        [] (const clap_plugin_t* pl, clap_id id, const char* text, double* value)
        {
            auto* w = from (pl);
            return w != nullptr && value != nullptr && w->textToValue (id, text, *value);
        },
        [] (const clap_plugin_t* pl, const clap_input_events_t* in, const clap_output_events_t* out)
        {
            if (auto* w = from (pl))
                w->flush (in, out);
        }
    };

    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* pl, const clap_ostream_t* stream)
        {
            auto* w = from (pl);
            return w != nullptr && stream != nullptr && w->saveState (*stream);
        },
        [] (const clap_plugin_t* pl, const clap_istream_t* stream)
        {
            auto* w = from (pl);
            return w != nullptr && stream != nullptr && w->loadState (*stream);
        }
    };

    static const clap_plugin_latency_t latencyExtension {
        [] (const clap_plugin_t* pl) -> uint32_t
        {
            auto* w = from (pl);
            return w != nullptr ? w->latency() : 0;
        }
    };

    static const clap_plugin_tail_t tailExtension {
        [] (const clap_plugin_t* pl) -> uint32_t
        {
            auto* w = from (pl);
            return w != nullptr ? w->tail() : 0;
        }
    };

    static const clap_plugin_posix_fd_support_t fdSupport {
        [] (const clap_plugin_t* pl, int fd, clap_posix_fd_flags_t)
        {
            if (auto* w = from (pl))
                w->onFd (fd);
        }
    };

    static const clap_plugin_timer_support_t timerSupport {
        [] (const clap_plugin_t* pl, clap_id timer)
        {
            if (auto* w = from (pl))
                w->onTimer (timer);
        }
    };

    struct Entry
    {
        const char* id;
        const void* extension;
    };

    // An extension is offered to the host only if it is listed here. The array is built once, on
    // the first call.
    static const Entry table[] = {
        { SORRELWICK_CLAP_EXT_AUDIO_PORTS, &audioPorts }, { SORRELWICK_CLAP_EXT_NOTE_PORTS, &notePorts },
        { SORRELWICK_CLAP_EXT_PARAMS, &params },          { SORRELWICK_CLAP_EXT_STATE, &state },
        { SORRELWICK_CLAP_EXT_LATENCY, &latencyExtension }, { SORRELWICK_CLAP_EXT_TAIL, &tailExtension },
        { SORRELWICK_CLAP_EXT_TIMER_SUPPORT, &timerSupport }, { SORRELWICK_CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
        { SORRELWICK_CLAP_EXT_GUI, guiExtension() },
    };

    for (const auto& entry : table)
        if (std::strcmp (entry.id, extensionId) == 0)
            return entry.extension;

    // Null tells the host that the plug-in does not support this extension.
    return nullptr;
}
} // namespace tamsvik::clap
