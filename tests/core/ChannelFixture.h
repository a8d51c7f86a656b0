/*
 * Stands in for the host side of the channel store and engine, so they can be tested without
 * audio, thread pools or real devices. FakeChannelHost attaches a parameter state, laid out by
 * channelTestLayout, to a BareProcessor, and offers a few devices made by deviceRow. It answers
 * questions from public members that a test may change, and notes requests in lists and counters
 * that a test may read. Requests are completed or merely noted before the call returns. writeIr
 * makes files that the host's impulse-response check accepts.
 */
#pragma once

#include "core/ChannelSet.h"
#include "core/channels/ChannelEngine.h"
#include "core/presets/Presets.h"

#include "support/MinimalProcessor.h"
#include "support/TestFolders.h"

#include <map>
#include <vector>

namespace tamsvik::test
{

/** A processor with the parameters the channel store touches and no audio. */
class BareProcessor : public test::MinimalProcessor
{
public:
    // The processor exists because an AudioProcessorValueTreeState has to be attached to one.
    BareProcessor() : MinimalProcessor (BusesProperties()) {}
    const juce::String getName() const override { return "bare"; }
};

// Several defaults differ on purpose of contrast from what an engine writes: reverb_mix starts at
// 30 where a test expects 15, cab_hpf_hz at 100 where it expects 80, and tuner_on at off. A value
// that was never written is therefore visible.
inline juce::AudioProcessorValueTreeState::ParameterLayout channelTestLayout (const channels::ChannelSet& set)
{
    using namespace juce;
    AudioProcessorValueTreeState::ParameterLayout layout;
    auto real = [&layout] (const char* id, float low, float high, float initial)
    {
        layout.add (std::make_unique<AudioParameterFloat> (ParameterID { id, 1 }, id, NormalisableRange<float> (low, high), initial));
    };
    auto flag = [&layout] (const char* id, bool initial)
    {
        layout.add (std::make_unique<AudioParameterBool> (ParameterID { id, 1 }, id, initial));
    };
    auto whole = [&layout] (const char* id, int low, int high, int initial)
    {
        layout.add (std::make_unique<AudioParameterInt> (ParameterID { id, 1 }, id, low, high, initial));
    };

    // The choices are the channel names in row order, so the parameter's plain value is the
    // channel's index and its range follows the number of rows in the set.
    StringArray names;
    for (const auto& row : set.channels)
        names.add (row.name);
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { set.parameterId, 1 }, "Channel", names, 0));

    whole ("preamp_device", 0, 127, 0);
    real ("preamp_gain", 0, 10, 5);
    flag ("preamp_boost", false);
    // Gives preamp_meas1 to preamp_meas6. The pointer comes from a temporary String that lives
    // until the end of the statement; the lambda has built its parameter from the text by then, so
    // the pointer is not needed afterwards.
    for (int k = 1; k <= 6; ++k)
        real (("preamp_meas" + String (k)).toRawUTF8(), 0, 1, 0.5f);
    whole ("preamp_sel1", 0, 7, 0);
    whole ("preamp_sel2", 0, 7, 0);
    flag ("cab_hpf_on", true);
    flag ("cab_lpf_on", true);
    real ("reverb_mix", 0, 100, 30);
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "reverb_type", 1 }, "reverb_type",
                                                        StringArray { "Ambience", "Room", "Hall", "Plate", "Spring", "Modulated" }, 3));
    real ("delay_mix", 0, 100, 0);
    whole ("delay_div", 0, 9, 2);
    real ("in_trim", -24, 24, 0);
    flag ("preamp_smooth", true);
    for (auto id : { "tuner_on", "preamp_on", "delay_on", "delay_sync", "delay_host_tempo", "reverb_on", "cab_on" })
        flag (id, false);
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "preamp_eq_mode", 1 }, "preamp_eq_mode",
                                                        StringArray { "Device Tone", "Studio" }, 1));
    real ("preamp_eq_lo_db", -12, 12, 3);
    real ("preamp_eq_b1_db", -12, 12, 3);
    real ("preamp_eq_hi_db", -12, 12, 3);
    real ("cab_hpf_hz", 20, 500, 100);
    real ("cab_lpf_hz", 1000, 20000, 9000);
    real ("amp_blend_wet", 0, 1, 1);
    real ("out_trim", -24, 24, 0);
    return layout;
}

/** A device row with four tone controls (default label "5" of 10 steps,
    the third one "7"), a "Boost" switch and a switch of kind 1. */
inline device::DeviceLibrary::Pack deviceRow (const juce::String& key)
{
    device::DeviceLibrary::Pack pack;
    pack.name = key;
    pack.key = key;
    device::DeviceLibrary::Stage stage;
    stage.kind = 0;

    // The spaces around Gain are part of the name, so a lookup that compares without trimming does
    // not find it.
    for (auto name : { " Gain ", "Bass", "Middle", "Treble" })
    {
        device::DeviceLibrary::Control control;
        control.name = name;
        control.steps = 10;
        control.defaultLabel = juce::String (name) == "Middle" ? "7" : "5";
        stage.controls.push_back (control);
    }

    stage.selectors.push_back ({ "Mode", 1, { "a", "b" } });
    stage.selectors.push_back ({ "Boost", 0, { "off", "on" } });
    // The order of the labels is turned round here: position 0 means on, whereas for Boost it is
    // position 1. Code has to go by the label and not by the number.
    stage.selectors.push_back ({ "Bright", 0, { "On", "Off" } });
    // An empty stage of kind 1 comes first and the stage with the controls second, so code that
    // simply takes the first stage finds no controls.
    pack.stages = { device::DeviceLibrary::Stage { 1, {}, {} }, stage };
    return pack;
}

/** The host side of the store over a bare processor; records what it is asked. */
class FakeChannelHost : public channels::ChannelHost, public channels::PresetHost
{
public:
    explicit FakeChannelHost (const channels::ChannelSet& set, bool bassProduct = false)
        : bass (bassProduct),
          folders ("SorrelwickAmp", factoryRoot.get(), userRoot.get()),
          state (processor, nullptr, "state", channelTestLayout (set))
    {
        // The order matters, because tests choose a row by its number through preamp_device:
        // ChannelEngineTest expects row 2 to lead to channel 2 and row 3 to channel 4.
        for (auto key : { "other-device", "v4-copper-4ae0", "v4-sheriff-ch1-82ab", "v4-kraken-ch1-f7fc" })
            devices.push_back (deviceRow (key));
    }

    juce::AudioProcessorValueTreeState& parameterState() override { return state; }
    bool isBassProduct() const override { return bass; }
    const ProductFolders& productFolders() const override { return folders; }
    // The default is stored in the range 0 to 1 and has to be converted back: 0.3 for reverb_mix
    // becomes 30. The device parameter resets to row 0 in any case.
    float resetValueOf (const juce::RangedAudioParameter& p) const override
    {
        return p.getParameterID() == "preamp_device" ? 0.0f : p.convertFrom0to1 (p.getDefaultValue());
    }
    // A depth rather than a flag: 0 after an operation shows that each begin had its end, and a
    // nested batch would show as 2.
    void beginChangeBatch() override { ++openBatches; }
    void endChangeBatch() override { --openBatches; }

    const std::vector<device::DeviceLibrary::Pack>& deviceRows() const override { return devices; }
    bool playsDirectCapture() const override { return directCapture; }
    // Only noted, as key@index; preamp_device and the other parameters stay as they are, so a test
    // that needs the device changed must set it itself.
    void selectDeviceByKey (const juce::String& key, int index) override { selectedByKey.add (key + "@" + juce::String (index)); }
    void syncModelsAndMapDevice() override { ++mappings; }
    void refreshDevice (bool forced) override { refreshes.add (forced ? "forced" : "plain"); }
    void forgetMissingDevice() override { ++forgets; }

    std::vector<channels::CatalogCabinet> factoryCabinets (const channels::CatalogKey& key) const override
    {
        // The address is kept rather than a copy, so tests can check that the caller passed the
        // one shared key. This relies on catalogKey's objects outliving the call.
        askedCatalogs.push_back (&key);
        const auto kind = key.kind;
        std::vector<channels::CatalogCabinet> catalog;
        // The kind and index are written into both texts, so a test can tell from a title such as
        // Kind 2 cabinet 11 which catalog and entry were read.
        for (int j = 0; j < 12; ++j)
            catalog.push_back ({ "Kind " + juce::String (kind) + " cabinet " + juce::String (j),
                                 "[cabinet]\nkind = " + juce::String (kind) + "\nindex = " + juce::String (j) });
        return catalog;
    }
    bool isCabinetDescription (const juce::String& text) const override { return text.startsWith ("[cabinet]"); }
    // Only the box enters the text. The result begins with the marker that isCabinetDescription
    // looks for, so it counts as a valid description.
    juce::String defaultCabinetDescription (const juce::String& box, bool, const juce::String&) const override
    {
        return "[cabinet]\nbox = " + box;
    }
    // The drawing counts as delivered before the call returns. A test that wants to see a request
    // still waiting has to empty cab_ir_from itself afterwards.
    void requestCabSynth (const juce::String& description) override
    {
        renders.add (description);
        // The render delivery records what was drawn.
        state.state.setProperty ("cab_ir_from", description, nullptr);
    }
    bool isMissingImpulseResponse (const juce::String& key) const override { return missingKeys.contains (key); }
    // Equal bytes give equal keys. The size is part of the key, so files that writeIr pads to
    // different lengths get different keys even if their text hashes alike.
    juce::String impulseResponseKeyOf (const juce::MemoryBlock& bytes) const override
    {
        return juce::String::toHexString (bytes.toString().hashCode64()) + "-" + juce::String ((juce::int64) bytes.getSize());
    }
    juce::String addEmbeddedImpulseResponse (const juce::MemoryBlock& bytes) override
    {
        // Adding the same bytes again finds the same key and replaces the entry, so the map does
        // not grow.
        const auto key = impulseResponseKeyOf (bytes);
        embedded[key] = bytes;
        return key;
    }
    bool isImpulseResponse (const juce::MemoryBlock& bytes) const override
    {
        // More than four bytes are required, so the bare marker is refused; the smallest file
        // writeIr makes with its default body has six.
        return bytes.getSize() > 4 && bytes.toString().startsWith ("RIFF");
    }
    bool importUserCabinet (const juce::File& file) override
    {
        juce::MemoryBlock bytes;
        // An unreadable file is refused before anything is stored, so cab_ir_user keeps its former
        // value.
        if (! file.loadFileAsData (bytes))
            return false;
        state.state.setProperty ("cab_ir_user", addEmbeddedImpulseResponse (bytes), nullptr);
        return true;
    }
    void nonParameterStateChanged() override { ++stateChanges; }

    juce::String productName() const override { return "SorrelwickAmp"; }
    juce::String inputZeroProperty() const override { return "zurer_input_zero"; }
    juce::ValueTree presetState() override
    {
        // This is a copy, so the product and chain marks go into the preset and not into the live
        // state.
        auto tree = state.copyState();
        tree.setProperty ("product", "SorrelwickAmp", nullptr);
        tree.setProperty ("chain", "guitar", nullptr);
        return tree;
    }
    void prepareLoadedState (juce::ValueTree&) override { ++preparedLoads; }
    void loadAsCurrent (const juce::ValueTree& tree, const juce::String& label) override
    {
        loadLabels.add (label);
        // The whole tree is replaced, so a child node fetched before this call belongs to the
        // former state and has to be looked up again.
        state.replaceState (tree);
    }

    // The last argument lies outside every range in channelTestLayout, so a test cannot mistake it
    // for a real parameter value.
    float value (const juce::String& id) { return channels::realValue (state, id, -1000.0f); }
    void set (const juce::String& id, float v) { channels::setParam (state, id, v); }

    bool bass = false;
    // The order of these members matters: folders is built from both roots and state is attached
    // to processor, so each must come after what it uses. Destruction runs the other way, and
    // state goes before its processor.
    TemporaryFolder factoryRoot, userRoot;
    ProductFolders folders;
    BareProcessor processor;
    juce::AudioProcessorValueTreeState state;
    std::vector<device::DeviceLibrary::Pack> devices;
    bool directCapture = false;
    // Entries stand in the order of the calls, except missingKeys, which is an input: a test fills
    // it with the keys that isMissingImpulseResponse should report.
    juce::StringArray selectedByKey, refreshes, renders, loadLabels, missingKeys;
    std::map<juce::String, juce::MemoryBlock> embedded;
    // Mutable because factoryCabinets is const and still has to note the key it was asked for.
    mutable std::vector<const channels::CatalogKey*> askedCatalogs;
    int mappings = 0, forgets = 0, openBatches = 0, stateChanges = 0, preparedLoads = 0;
};

/** A small WAV-like file: the fake host takes anything starting with "RIFF". */
inline void writeIr (const juce::File& file, const juce::String& body = "ir", juce::int64 extraBytes = 0)
{
    // The folder may not exist yet in a fresh temporary root, and writing the file would then
    // fail.
    file.getParentDirectory().createDirectory();
    juce::MemoryBlock bytes;
    bytes.append ("RIFF", 4);
    bytes.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    // The added space is filled with zeros, so the file is the same on every run: the default body
    // with 100 extra bytes gives 106 bytes, the last 100 of them zero.
    if (extraBytes > 0)
        bytes.setSize (bytes.getSize() + (size_t) extraBytes, true);
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

} // namespace tamsvik::test
