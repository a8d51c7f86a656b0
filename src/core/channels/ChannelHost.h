#pragma once

#include "capture/device/DeviceLibrary.h"
#include "core/channels/CatalogKeys.h"
#include "core/folders/ProductFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tamsvik::channels
{

/** A factory cabinet of the built-in catalogs: its title and its description text. */
struct CatalogCabinet
{
    juce::String title, description;
};

/** What the channel store, the channel engine and the user presets need of
    their processor. The processor implements it over its members; tests
    implement it over a bare parameter tree. Message thread only. */
class ChannelHost
{
public:
    virtual ~ChannelHost() = default;

    virtual juce::AudioProcessorValueTreeState& parameterState() = 0;
    virtual bool isBassProduct() const = 0;
    virtual const ProductFolders& productFolders() const = 0;

    /** The real value a parameter is reset to (for ids::preampDevice the product's default device). */
    virtual float resetValueOf (const juce::RangedAudioParameter& parameter) const = 0;

    /** Opens and closes one change batch of the snapshot manager: the
        parameter writes in between make no undo step. Batches nest. */
    virtual void beginChangeBatch() = 0;
    virtual void endChangeBatch() = 0;

    //==============================================================================
    // Devices
    virtual const std::vector<device::DeviceLibrary::Pack>& deviceRows() const = 0;

    /** Whether a capture file is loaded directly (a direct capture name is set). */
    virtual bool playsDirectCapture() const = 0;

    /** The captured block's selectByKey: remembers a missing key and selects
        the row; an empty key forgets a remembered one. */
    virtual void selectDeviceByKey (const juce::String& key, int index) = 0;

    /** After a channel whose capture is not listed: model synchronisation and
        the device mapping of slot 0. */
    virtual void syncModelsAndMapDevice() = 0;

    /** Model synchronisation and, when ids::preampDevice moved or `forced`, the device mapping. */
    virtual void refreshDevice (bool forced) = 0;

    /** Forgets a remembered missing device name (its index becomes -1). */
    virtual void forgetMissingDevice() = 0;

    //==============================================================================
    // Cabinets

    /** The built-in cabinet catalog that a key names, in catalog order. */
    virtual std::vector<CatalogCabinet> factoryCabinets (const CatalogKey& key) const = 0;

    /** Whether a text parses as a cabinet description the catalogs know. */
    virtual bool isCabinetDescription (const juce::String& text) const = 0;

    /** The description of a default cabinet with this box, flag and first microphone. */
    virtual juce::String defaultCabinetDescription (const juce::String& box, bool flag, const juce::String& mic) const = 0;

    /** Asks for a cabinet to be rendered from its description. */
    virtual void requestCabSynth (const juce::String& description) = 0;

    /** Whether the cabinet choice reports this embedded impulse-response key as missing. */
    virtual bool isMissingImpulseResponse (const juce::String& key) const = 0;

    /** Stores impulse-response bytes in the embedded store; their key, or empty when refused. */
    virtual juce::String addEmbeddedImpulseResponse (const juce::MemoryBlock& bytes) = 0;

    /** The embedded store's key of impulse-response bytes. */
    virtual juce::String impulseResponseKeyOf (const juce::MemoryBlock& bytes) const = 0;

    /** Whether the bytes open as an impulse response (WAV or AIFF, 8 to 768 kHz, at most 5 s). */
    virtual bool isImpulseResponse (const juce::MemoryBlock& bytes) const = 0;

    /** Imports a user cabinet file anew, setting "cab_ir_user"; false on failure. */
    virtual bool importUserCabinet (const juce::File& file) = 0;

    /** Tells the host that state outside the parameters changed. */
    virtual void nonParameterStateChanged() = 0;
};

/** Opens a change batch for its lifetime. */
class ScopedChangeBatch
{
public:
    explicit ScopedChangeBatch (ChannelHost& h) : host (h) { host.beginChangeBatch(); }
    ~ScopedChangeBatch() { host.endChangeBatch(); }

private:
    ChannelHost& host;
    JUCE_DECLARE_NON_COPYABLE (ScopedChangeBatch)
};

/** Sets a parameter from a real value with host notification, unless it
    already holds (approximately) that value; an unknown id is ignored. */
void setParam (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value);

/** A parameter's real value, or `fallback` when there is no such parameter. */
float realValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float fallback = 0.0f);

} // namespace tamsvik::channels
