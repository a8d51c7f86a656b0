#pragma once

#include "core/ParameterGuard.h"
#include "core/Product.h"
#include "core/ProductEngine.h"
#include "core/StageTable.h"

#include "appkit/UpdateChecker.h"
#include "cabinet/EmbeddedIrStore.h"
#include "core/settings/UpdateStore.h"
#include "core/state/PluginState.h"
#include "core/state/SnapshotManager.h"
#include "core/state/ValueOrigin.h"
#include "core/EditorSurface.h"
#include "core/InstrumentFeeds.h"
#include "core/cabinets/CabinetController.h"
#include "core/demo/DemoClips.h"
#include "core/devices/ModelSync.h"
#include "core/tuner/TunerBlock.h"
#include "dsp/engine/AmpEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace tamsvik
{
/** The amp's plug-in processor, built from a product descriptor: the JUCE
    overrides, and the root that owns and wires the parts that do the work.
    The audio engine holds every DSP unit in place (so the audio path never
    allocates for them); beside it live the parameter tree, the snapshot
    manager, the saved state, the update checker, the channel engine, the
    tuner block, the cabinet controller and the model synchronisation. Each
    part reaches the processor only through its owner interface, and the
    30 Hz timer runs their steps in a fixed order.

    Create it with plain `new`: the class is 64-byte aligned, so the
    allocation and the deleting destructor use that alignment. The
    constructor and destructor run on the message thread. */
class alignas (64) AmpProcessor : public juce::AudioProcessor,
                                  public EditorSurface,
                                  public juce::Timer,
                                  public juce::ValueTree::Listener,
                                  public ValueOrigin,
                                  private StateOwner,
                                  private TunerOwner,
                                  private CabinetOwner,
                                  private ModelOwner
{
public:
    explicit AmpProcessor (const Product& product);
    ~AmpProcessor() override;

    /** The tree's parameters: the common layout, then the product's own. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout (const Product& product, int stereoMode);

    /** ids::stereoMode for a new processor: 0 for a bass product, 2 in the
        stand-alone program, else 1 with a stereo main input and 0 with a mono one. */
    static int defaultStereoMode (const Product& product, WrapperType wrapper, int totalInputChannels) noexcept;

    /** The update checker's configuration for a product: the maker's service
        with the product's row, the default configuration without one. */
    static quorvane::appkit::UpdateChecker::Config makeUpdateConfig (const Product& product, bool standalone,
                                                                     std::function<juce::PropertiesFile*()> settings);

    //==============================================================================
    // The parts
    /** The audio engine: chunking, the stage chain, meters and latency. */
    dsp::AmpEngine& getAudioEngine() noexcept { return audio; }
    const dsp::AmpEngine& getAudioEngine() const noexcept { return audio; }
    CabinetController& getCabinets() noexcept { return cabinets; }
    const CabinetController& getCabinets() const noexcept { return cabinets; }
    ModelSync& getModels() noexcept { return models; }
    const ModelSync& getModels() const noexcept { return models; }
    ProductEngine* getEngine() const noexcept { return engine.get(); }
    core::CapturedBlock& getCapturedBlock() noexcept { return models.getCapturedBlock(); }
    juce::ThreadPool& getModelPool() noexcept { return models.getModelPool(); }
    const std::vector<ParameterGuard>& getGuards() const noexcept { return guards; }
    int getDefaultDevice() const noexcept { return models.getDefaultDevice(); }

    /** The effect settings the bass chain reads, at a given host tempo. */
    StageSettings readStageSettings (double bpm) const noexcept { return audio.readStageSettings (bpm); }
    /** Carries the octave's parameters into the unit when they changed. */
    void applyOctaveSettings() noexcept { audio.applyOctaveSettings(); }

    //==============================================================================
    // Host interface
    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool canAddBus (bool) const override { return false; }
    bool canRemoveBus (bool) const override { return false; }
    bool supportsDoublePrecisionProcessing() const override { return false; }
    void memoryWarningReceived() override {}
    void reset() override {}
    void refreshParameterList() override {}
    void numChannelsChanged() override {}
    void numBusesChanged() override {}
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    //==============================================================================
    // State: the saved state's (PluginState), and the processor's migrations
    /** Any thread: the cached state bytes, brought up to date first when
        called on the message thread with no load pending. In the VST3 plug-in
        a bypass trailer follows them. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Any thread: the parameters take their loaded values before it returns;
        the rest of the tree is applied on the message thread, at once or posted. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Fresh state bytes from the workspace (message thread). */
    juce::MemoryBlock writeState() { return savedState.writeState(); }
    /** Rebuilds the state cache when due, or now when forced (message thread). */
    void refreshStateCache (bool forced) { savedState.refreshStateCache (forced); }
    /** A copy of the live parameter state; with strip, without the properties
        that name files and devices (the editor's "Init"). */
    juce::ValueTree copyStateWithoutFiles (bool strip);
    /** Brings derived values in line with a new live state; runs after every
        replacement of it (load, undo, redo, slot switch, preset). */
    void syncFromState() override;

    EmbeddedIrStore& getEmbeddedIrs() noexcept { return embeddedIrs; }

    //==============================================================================
    // Cabinets: the cabinet controller's, message thread unless said otherwise
    using CabParts = CabinetController::CabParts;
    using RenderResult = CabinetController::RenderResult;

    CabSource cabSource() const { return cabinets.cabSource(); }
    void ensureFactoryIr() override { cabinets.ensureFactoryIr(); }
    bool importUserCab (const juce::File& file) { return cabinets.importUserCab (file); }
    static void setUserCabProperties (juce::ValueTree& tree, const juce::File& file, const juce::File& folder,
                                      const juce::String& key)
    {
        CabinetController::setUserCabProperties (tree, file, folder, key);
    }
    static void forgetCabinetChoice (juce::ValueTree& tree) { CabinetController::forgetCabinetChoice (tree); }

    // Migrations of an incoming tree; each acts on every "state" tree inside it.
    void migrateInputZero (juce::ValueTree& tree) const;
    void migrateOpeningCab (juce::ValueTree& tree) { cabinets.migrateOpeningCab (tree); }
    void restoreUserCab (juce::ValueTree& tree) override { cabinets.restoreUserCab (tree); }

    RenderResult renderCabinet (const cabir::State& state, bool quick) { return cabinets.renderCabinet (state, quick); }
    void requestCabSynth (const cabir::State& state) { cabinets.requestCabSynth (state); }
    void requestDrawnOnce (const cabir::State& state, const juce::String& text) { cabinets.requestDrawnOnce (state, text); }
    void installUserCabinet (juce::ValueTree& tree, const cabir::State& state, const juce::MemoryBlock& bytes,
                             std::shared_ptr<const CabParts> parts)
    {
        cabinets.installUserCabinet (tree, state, bytes, std::move (parts));
    }
    bool restoreProductState (juce::ValueTree& tree) { return cabinets.restoreProductState (tree); }
    static cabir::State cabinetState (const juce::String& text, bool* valid = nullptr)
    {
        return CabinetController::cabinetState (text, valid);
    }
    static juce::String cabinetText (const cabir::State& state) { return CabinetController::cabinetText (state); }
    void embedCabIrs (juce::ValueTree& tree) { cabinets.embedCabIrs (tree); }
    int getSynthGeneration() const noexcept { return cabinets.getSynthGeneration(); }
    int getAppliedGeneration() const noexcept { return cabinets.getAppliedGeneration(); }
    bool isCabinetMissing() const noexcept { return cabinets.isCabinetMissing(); }
    juce::ThreadPool& getCabinetPool() noexcept { return cabinets.getPool(); }

    /** The missing-file note for the editor; empty when nothing is missing. */
    juce::String bannerText() const override;
    juce::AudioProcessor& audioProcessor() noexcept override { return *this; }

    //==============================================================================
    // Models and devices: the model synchronisation's
    /** Builds the device list anew (message thread): the device in use stays
        selected where the new list puts it, and a missing one that the list
        now has is taken into use. */
    void setupDevices();
    /** The same with a list of rows already read. */
    void setupDevices (std::vector<core::CapturedBlock::Pack> rows) { models.setupDevices (std::move (rows)); }
    /** The first row whose display name (its second name when the first is empty) is the name; -1 when none. */
    static int indexOfDeviceName (const std::vector<core::CapturedBlock::Pack>& rows, const juce::String& name)
    {
        return ModelSync::indexOfDeviceName (rows, name);
    }

    /** Carries the device, gain and cabinet choices into the capture player and the cabinet stage. */
    void syncModels();
    /** Carries the amp blend (the channel's, else ids::ampBlendWet) and its crossover into the rig player. */
    void syncAmpBlend() { models.syncAmpBlend(); }
    void refreshLabels() { models.refreshLabels(); }
    bool writeDeviceLabels (int slot, bool rewrite) { return models.writeDeviceLabels (slot, rewrite); }
    void writeMeasurementLabel (int slot, int measurement) { models.writeMeasurementLabel (slot, measurement); }
    /** The linear output gain that the preamp gain asks for. */
    float getOutputGain() const noexcept { return models.getOutputGain(); }
    /** Which of the device's first two switches is its boost; -1 when none. */
    int getBoostSwitch() const noexcept { return models.getBoostSwitch(); }
    /** The boost the operating point could not give, in dB. */
    float getBoostOverflowDb() const noexcept { return models.getBoostOverflowDb(); }

    using BoostedPoint = ModelSync::BoostedPoint;
    static BoostedPoint boostTwoPoints (std::vector<double> points, double value)
    {
        return ModelSync::boostTwoPoints (std::move (points), value);
    }
    int getRestoreCountdown() const noexcept { return models.getRestoreCountdown(); }

    /** The steps of one timer tick, in the order they run. */
    enum class TimerStep { channels, snapshots, deviceRestore, models, tuner, labels, stateCache };
    /** Called before each step of a tick; for watching the heartbeat. */
    std::function<void (TimerStep)> onTimerStep;
    /** Runs one tick of the heartbeat now. */
    void tick() { timerCallback(); }

    /** The live state as a user preset keeps it: derived values brought in,
        the embedded impulse responses it names and the product tags added. */
    juce::ValueTree presetStateTree();

    /** Takes a tree read from a user preset into use: its embedded impulse
        responses go into the store and older properties are migrated. */
    void prepareLoadedPreset (juce::ValueTree& tree);
    /** Set by the first setStateInformation; a bus change then keeps ids::stereoMode. */
    bool wasStateReceived() const noexcept { return savedState.wasStateReceived(); }

    /** The input routing's choice (0 left, 1 right, 2 both) that the state saves. */
    int getInputMode() const override { return audio.getInputChoice(); }
    void setInputMode (int mode) override { audio.setInputChoice (mode); }

    //==============================================================================
    // The editor's surface
    const Product& getProduct() const noexcept override { return *product; }
    juce::AudioProcessorValueTreeState& getParameterState() noexcept override { return parameters; }
    SnapshotManager& getSnapshots() noexcept override { return snapshots; }
    bool derivesValues() const override { return snapshots.isDeriving(); }
    /** The checker the about panel asks; it outlives every editor. */
    quorvane::appkit::UpdateChecker& getUpdateChecker() noexcept override { return updateChecker; }
    /** The normalised value a parameter is reset to (guards, reset gestures). */
    float resetValueFor (const juce::RangedAudioParameter& parameter) const override;
    /** The editor's title line: product, format and, in a plug-in, the host. */
    juce::String editorCaption() const override;
    /** The last MIDI program change and controller values; -1 when empty. */
    std::atomic<int>& midiProgramSlot() noexcept override { return audio.midiSlots().programSlot(); }
    std::atomic<int>& midiControllerSlot (int controller) noexcept override
    {
        return audio.midiSlots().controllerSlot (controller);
    }
    /** The tuner's message-thread side: needle history, strobe and string analyser. */
    const TunerBlock& getTuner() const noexcept override { return tuner; }
    /** The host tempo of the last block (0 when the host gives none). */
    double readHostBpm() const noexcept override { return audio.getHostBpm(); }
    int captureStepCount() const noexcept override;
    double roundToCaptureStep (double value) const override;
    juce::String versionText() const override { return product->version; }
    WrapperType getWrapperType() const noexcept override { return wrapperType; }
    std::function<void()>& registerChangeSlot() noexcept override { return onRegisterChange; }
    channels::Engine* getChannelEngine() const noexcept override;
    void presetExtras (juce::ValueTree& tree, bool extras) override { tree = copyStateWithoutFiles (! extras); }
    juce::StringArray deviceNames() const override;
    juce::String recordedLatestVersion() const override;
    MeterView meters() const noexcept override;
    const std::atomic<float>& gateLevel() const noexcept override { return audio.meters().gateGainDb; }
    const std::atomic<float>& gateInputLevel() const noexcept override { return audio.meters().inputLevelDb; }
    MonitorRecords& monitorRecords() noexcept override { return monitorFeed; }
    LoadRecords& loadRecords() noexcept override { return loadFeed; }
    bool takeInputClip() noexcept override { return audio.meters().inputClip.exchange (false); }
    bool takeOutputClip() noexcept override { return audio.meters().outputClip.exchange (false); }
    core::CaptureExport exportCapture() override;
    juce::StringArray demoNames() const override { return demoClips.names(); }
    bool isDemoPlaying() const override { return demoClips.isPlaying(); }
    int demoIndex() const override { return demoClips.index(); }
    void setDemoPlaying (bool on) override { demoClips.setPlaying (on); }
    bool selectDemo (int index) override { return demoClips.select (index); }
    int inputChannelCount() const noexcept override { return getTotalNumInputChannels(); }
    std::function<void()>& inputChangeSlot() noexcept override { return onInputChange; }

    //==============================================================================
    // Audio: the audio engine does the work
    using AudioProcessor::processBlock;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processorLayoutsChanged() override;

    /** The host tail for the stage tails in seconds, clamped to 8 .. 30 s. */
    static double tailSeconds (bool bass, double delayTail, double reverbTail, double cabinetSeconds) noexcept;

    /** Raw values of the parameters that the audio core reads, looked up once
        by id when the engine binds them; null where the layout lacks the id. */
    const dsp::EngineParameters& getCachedParameters() const noexcept { return audio.parameters(); }

private:
    static BusesProperties stereoBuses();
    void timerCallback() override;

    // Any change of the parameter tree makes the state cache due for a rebuild.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { savedState.markChanged(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { savedState.markChanged(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { savedState.markChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { savedState.markChanged(); }
    void valueTreeRedirected (juce::ValueTree&) override { savedState.markChanged(); }
    void valueTreeParentChanged (juce::ValueTree&) override {}

    // What the tuner block reads of the processor.
    double tunerSampleRate() const override { return getSampleRate(); }
    bool isEditorShowing() const override { return getActiveEditor() != nullptr; }

    // What the cabinet controller and the model synchronisation ask of the processor.
    ProductEngine* productEngine() const override { return engine.get(); }
    void selectAmpSlot (int slot) override { audio.setActiveAmpSlot (slot); }
    void modelLatencyChanged() override { syncLatency(); }
    void muteCabinet (bool muted) override { audio.setCabinetMissing (muted); }
    void cabinetInstalled() override { updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true)); }

    // What the saved state asks of the processor.
    bool isBassProduct() const override { return product->isBass(); }
    juce::String getProductName() const override { return product->name; }
    void prepareStateWrite() override;
    void migrateLoadedTree (juce::ValueTree& tree) override;
    void replaceLiveState (const juce::ValueTree& tree) override;
    void takeParameterValues (const juce::ValueTree& live) override;
    void pollDeviceRestore() override;

    void runTimerStep (TimerStep step);
    void buildGuards();
    void bindAudioEngine();
    /** Sizes the bypass wire and remembers the latency it gives; under the set-up lock. */
    void syncLatency();
    /** Tells the host of a changed latency. */
    void reportLatency();
    void syncModelsHeld (bool messageThread);
    static dsp::ProductStages stagesOf (const Product& product) noexcept;

    int maxBlock = 0;
    std::atomic<int> latencyToReport { 0 };
    std::vector<ParameterGuard> guards;
    const Product* product;
    juce::AudioProcessorValueTreeState parameters;
    SnapshotManager snapshots;
    EmbeddedIrStore embeddedIrs;
    PluginState savedState { *this, snapshots, embeddedIrs };
    std::shared_ptr<prefs::UpdateStore> updateStore;
    quorvane::appkit::UpdateChecker updateChecker;

    // Every DSP unit lives in place inside the engine.
    dsp::AmpEngine audio;
    TunerBlock tuner;
    CabinetController cabinets;
    ModelSync models;
    DemoClips demoClips { audio, *product };
    int lastDerivedStereoMode = 0;
    // The editor's slots, told after every register switch, undo and redo.
    std::function<void()> onRegisterChange, onInputChange;
    std::unique_ptr<ProductEngine> engine;
    juce::AudioParameterBool* bypass = nullptr;
    std::atomic<int> levelCount { 0 };
    // What the face's monitor and load panel read of the engine.
    ProcessorMonitorFeed monitorFeed { audio.meters(), getCapturedBlock().scope, *this };
    ProcessorLoadFeed loadFeed { audio.meters(), *this, parameters, stagesOf (*product) };

    JUCE_DECLARE_WEAK_REFERENCEABLE (AmpProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpProcessor)
};
} // namespace tamsvik
