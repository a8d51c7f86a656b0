#pragma once

#include "cabinet/EmbeddedIrStore.h"
#include "cabinet/cabir/State.h"
#include "core/CabSource.h"
#include "core/Product.h"
#include "core/ProductEngine.h"
#include "core/state/SnapshotManager.h"
#include "dsp/convolution/CabConvolver.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace cabir::synth
{
class PairRenderer;
}

namespace tamsvik
{
/** What the cabinet controller needs of the processor that owns it. */
class CabinetOwner
{
public:
    virtual ~CabinetOwner() = default;

    /** The product's channels, when it has them; null before they are made. */
    virtual ProductEngine* productEngine() const = 0;
    /** Mutes or opens the audio path's cabinet stage (any thread). */
    virtual void muteCabinet (bool muted) = 0;
    /** A rendered cabinet went into the live state: the host is to hear of it. */
    virtual void cabinetInstalled() = 0;
};

/** The processor's cabinet: which response the live state asks for (a
    factory row, a user file in the embedded store, or a described cabinet
    rendered on the cabinet pool), the missing-file flag, the migrations of
    older trees' cabinet choice and the cabinet part of the model sync that
    loads the chosen response into the cabinet stage.

    Message thread unless said otherwise. */
class CabinetController
{
public:
    CabinetController (CabinetOwner& owner, const Product& product, juce::AudioProcessorValueTreeState& parameters,
                       SnapshotManager& snapshots, EmbeddedIrStore& embeddedIrs, CabConvolver& stage);
    ~CabinetController();

    /** The two parts of a rendered response whose sum is the response. */
    struct CabParts
    {
        std::vector<float> first, second;
    };

    struct RenderResult
    {
        std::shared_ptr<const juce::MemoryBlock> bytes;
        std::shared_ptr<const CabParts> parts;
    };

    /** The cabinet the live state asks for, and the file it lacks, if any. */
    CabSource cabSource() const;
    /** Loads the current factory response on demand when the project needs it. */
    void ensureFactoryIr();
    /** Takes a user impulse-response file into the project; false leaves the state unchanged. */
    bool importUserCab (const juce::File& file);
    static void setUserCabProperties (juce::ValueTree& tree, const juce::File& file, const juce::File& folder,
                                      const juce::String& key);
    /** Removes the properties that name a tree's chosen cabinet. */
    static void forgetCabinetChoice (juce::ValueTree& tree);

    // Migrations of an incoming tree; each acts on every "state" tree inside it.
    void migrateOpeningCab (juce::ValueTree& tree);
    void restoreUserCab (juce::ValueTree& tree);
    /** The cabinet's part of a loaded tree's migration: the opening cabinet,
        then a user file found again or a drawn cabinet drawn again. */
    void migrateLoadedTree (juce::ValueTree& tree);

    /** Any thread: renders a described cabinet into WAV bytes (16384 samples, or 8192 when quick). */
    RenderResult renderCabinet (const cabir::State& state, bool quick);
    /** Renders on the cabinet pool; only the newest request is installed. */
    void requestCabSynth (const cabir::State& state);
    /** Renders a described cabinet once per text per process and installs it while the tree still asks for it. */
    void requestDrawnOnce (const cabir::State& state, const juce::String& text);
    void installUserCabinet (juce::ValueTree& tree, const cabir::State& state, const juce::MemoryBlock& bytes,
                             std::shared_ptr<const CabParts> parts);
    /** Points a "state" tree at the product's default cabinet, drawn now from
        the process's cache or later by a render; false when the product names none. */
    bool restoreProductState (juce::ValueTree& tree);
    static cabir::State cabinetState (const juce::String& text, bool* valid = nullptr);
    static juce::String cabinetText (const cabir::State& state);
    void embedCabIrs (juce::ValueTree& tree);

    /** Increments with every synthesis request. */
    int getSynthGeneration() const noexcept { return synthGeneration.load(); }
    int getAppliedGeneration() const noexcept { return appliedGeneration; }

    /** The cabinet step of the model sync, under the captured block's set-up
        lock: the filter settings, then the chosen response into the stage.
        Off the message thread it only reloads a response that preparing emptied. */
    void sync (bool messageThread);
    /** Any thread: the stage lost its response (a preparation) and loads it again on the next sync. */
    void markReloadDue() noexcept { cabinetDirty.exchange (true); }
    /** A new live state was put in place: the missing flag follows it and the next sync keeps its choice. */
    void noteStateApplied();

    bool isCabinetMissing() const noexcept { return cabinetMissing.load(); }
    /** The flag the banner reads and the audio path's cabinet mute, together. */
    void setCabinetMissing (bool missing);

    juce::ThreadPool& getPool() noexcept { return pool; }
    /** Waits for the running render and drops the queued ones and every result still to come. */
    void stopJobs();

private:
    /** Whether the tree's "cab_ir_user" names a response the store holds. */
    bool holdsStoredCabinet (const juce::ValueTree& tree) const;
    void setCabinetSource (std::shared_ptr<const juce::MemoryBlock> bytes, const juce::String& key, bool fromUser,
                           std::shared_ptr<const CabParts> parts);
    void applyFilterSettings();
    void loadChosenResponse (bool messageThread);

    CabinetOwner& owner;
    const Product& product;
    juce::AudioProcessorValueTreeState& parameters;
    SnapshotManager& snapshots;
    EmbeddedIrStore& embeddedIrs;
    CabConvolver& stage;

    // The cabinet filter parameters, looked up once; null where the layout lacks one.
    struct FilterValues
    {
        const std::atomic<float>*hpfOn = nullptr, *hpfHz = nullptr, *hpfSlope = nullptr, *lpfOn = nullptr,
        *lpfHz = nullptr, *lpfSlope = nullptr, *trimOn = nullptr, *trim = nullptr, *phase = nullptr;
    } filters;

    juce::ThreadPool pool { 1 };
    // Render jobs hold this weakly: a result for a destroyed controller is dropped.
    std::shared_ptr<CabinetController*> weakToken = std::make_shared<CabinetController*> (this);
    std::unique_ptr<cabir::synth::PairRenderer> pairRenderer;
    std::atomic<int> synthGeneration { 0 };
    int appliedGeneration = 0;
    int loadSerial = 0;
    juce::String currentUserKey;
    std::shared_ptr<const CabParts> storedUserParts;
    std::atomic<bool> cabinetDirty { false };
    bool installedFromRender = false;

    int lastCabIndex = -1;
    bool stateJustApplied = false;
    std::atomic<bool> cabinetMissing { false };
    juce::String lastAppliedCabKey { "-" };
    // The bytes the off-message-thread reload plays; the message thread replaces them.
    std::shared_ptr<const juce::MemoryBlock> currentUserBytes;
    juce::String currentUserBytesKey;

    struct CabinetSourceBytes
    {
        std::shared_ptr<const juce::MemoryBlock> bytes;
        juce::String key;
        bool fromUser = false;
        std::shared_ptr<const CabParts> parts;
        int counter = 0;
    } cabinetSource;

    JUCE_DECLARE_NON_COPYABLE (CabinetController)
};
} // namespace tamsvik
