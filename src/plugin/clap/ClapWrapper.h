#pragma once

#include "plugin/clap/ClapAbi.h"
#include "plugin/clap/ClapEventLoop.h"
#include "plugin/clap/ClapGui.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tamsvik::clap
{
/** The stable CLAP id of a parameter: FNV-1a over its JUCE id text (never
    the invalid id). Hosts store these, so the rule never changes. */
clap_id parameterIdFor (const juce::String& juceId) noexcept;

/** Drives a JUCE processor for a CLAP host: lifecycle, audio and note ports,
    parameters, state, latency, tail, processing with parameter, MIDI and
    transport events, and the editor in the host's window. JUCE's messages run
    on the host's main thread through its timer and descriptor support, or,
    for a host with neither, on a message thread of the plug-in's own. The `clap_plugin` record it hands out points back at it.
    Every entry point tolerates null and unknown arguments. */
class Wrapper : private juce::AudioProcessorListener
{
public:
    /** juce keeps JUCE initialised for as long as the processor lives. */
    Wrapper (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor,
             std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce, std::unique_ptr<juce::AudioProcessor> processor);
    ~Wrapper() override;

    const clap_plugin_t* plugin() const noexcept { return &record; }
    static Wrapper* from (const clap_plugin_t* plugin) noexcept;

private:
    struct Parameter
    {
        juce::AudioProcessorParameter* juce = nullptr;
        clap_id id = CLAP_INVALID_ID;
        int steps = 0;  // 0: continuous, normalised 0..1; else values 0 .. steps - 1
    };

    class PlayHead;
    struct ParameterChange
    {
        clap_id id;
        double value;
    };

    // clap_plugin
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t& process) noexcept;
    const void* extension (const char* id) const noexcept;
    void onMainThread();
    void onTimer (clap_id timer) noexcept;
    /** Asks the host, on its main thread, to read every value again. */
    void requestRescan() noexcept;
    void giveDueRescan() noexcept;
    /** Whether a change now is one the processor derives from the state it holds. */
    bool processorDerivesValues() const;

    // Extensions
    uint32_t audioPortCount (bool isInput) const noexcept;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const noexcept;
    const Parameter* parameterById (clap_id id) const noexcept;
    bool parameterInfo (uint32_t index, clap_param_info_t& info) const noexcept;
    bool parameterValue (clap_id id, double& value) const noexcept;
    bool valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;
    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);
    uint32_t latency() const noexcept;
    uint32_t tail() const noexcept;
    const clap_plugin_gui_t* guiExtension() const noexcept;
    void onFd (int fd) noexcept;
    /** Runs a call of the host's main thread where JUCE's messages run. */
    template <typename Call>
    auto onMessageThread (Call&& call) -> decltype (call());

    // Processing helpers
    void applyEvent (const clap_event_header_t& event, int sampleOffset) noexcept;
    void setFromHost (const Parameter& parameter, double plainValue) noexcept;
    void pushOutputChanges (const clap_output_events_t* out) noexcept;
    void processChunk (const clap_process_t& process, uint32_t start, uint32_t length) noexcept;

    // AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override {}
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override {}

    template <typename Extension>
    const Extension* hostExtension (const char* id) const noexcept;

    const clap_host_t* host;
    clap_plugin_t record {};
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceRunning;
    std::unique_ptr<juce::SharedResourcePointer<OwnMessageThread>> ownMessageThread;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<EditorWindow> editorWindow;
    std::unique_ptr<HostFdLoop> fdLoop;
    std::unique_ptr<PlayHead> playHead;
    std::vector<Parameter> parameters;
    std::vector<std::pair<clap_id, int>> byId;  // sorted by id
    bool active = false;
    clap_id messageTimer = CLAP_INVALID_ID;
    uint32_t maxFrames = 0;
    double sampleRate = 44100.0;
    int inputChannels = 0, outputChannels = 0;
    juce::AudioBuffer<float> scratch;
    std::vector<float*> channels;
    juce::MidiBuffer midi;
    static constexpr int midiCapacity = 1 << 16;
    uint32_t nextEvent = 0, eventCount = 0;
    mutable std::atomic<int> reportedLatency { 0 };
    std::atomic<bool> rescanDue { false };

    // Parameter changes made inside the plug-in, handed to the host by the audio thread.
    juce::AbstractFifo changeFifo { 1024 };
    std::vector<ParameterChange> changes = std::vector<ParameterChange> (1024);

    JUCE_DECLARE_NON_COPYABLE (Wrapper)
};
} // namespace tamsvik::clap
