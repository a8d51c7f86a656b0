#pragma once

#include "dsp/chain/BassInputDetector.h"
#include "dsp/chain/CabBlend.h"
#include "dsp/chain/EffectsChain.h"
#include "dsp/chain/StageSettings.h"
#include "dsp/convolution/CabConvolver.h"
#include "dsp/engine/BypassWire.h"
#include "dsp/engine/DelayLine.h"
#include "dsp/engine/EngineHooks.h"
#include "dsp/engine/EngineMeters.h"
#include "dsp/engine/EngineParameters.h"
#include "dsp/engine/InputRouter.h"
#include "dsp/engine/MidiSlots.h"
#include "dsp/engine/StageFade.h"
#include "dsp/engine/StageTable.h"
#include "dsp/tuner/TunerRing.h"
#include "dsp/units/Compressor.h"
#include "dsp/units/Delay.h"
#include "dsp/units/DrivePedal.h"
#include "dsp/units/InputFilter.h"
#include "dsp/units/Limiter.h"
#include "dsp/units/NoiseGate.h"
#include "dsp/units/OctaveDivider.h"
#include "dsp/units/Phaser.h"
#include "dsp/units/PreampEq.h"
#include "dsp/units/Reverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tamsvik::dsp
{

/** The audio side of the amplifier: takes host blocks, cuts them into chunks
    of at most the prepared size and runs the fixed stage order on each chunk,
    with 15 ms fades for every switch, a latency-true host bypass and
    lock-free meters. The processor owns one, binds its parameters and wires
    in the captured amp and the tuner. */
class AmpEngine
{
public:
    explicit AmpEngine (const ProductStages& product = {});

    //==========================================================================
    // Set-up, message thread, before audio runs.

    EngineParameters& parameters() noexcept { return params; }
    const EngineParameters& parameters() const noexcept { return params; }
    void bindParameters (const EngineParameters::Lookup& find)
    {
        params.bind (find, product);
        stageSettings.bind (find, product);
    }
    void setAmpModelStage (AmpModelStage* stage) noexcept { ampModel = stage; }

    /** The channel counts of the processor's current layout. */
    void setChannelCounts (int totalInputs, int totalOutputs) noexcept;

    /** Readies every member for a rate and a largest block; ends by computing
        the latency (read it with getReportedLatency). */
    void prepare (double sampleRate, int samplesPerBlock);

    /** Computes the latency, grows the amp stage's bypass wire when a model
        needs more delay than it carries, logs a shortfall once. Returns the
        latency that the host must be told. Message thread. */
    int sizeBypassWire();

    //==========================================================================
    // Audio thread.

    /** The host block: MIDI slots, chunking, the scratch path for narrow
        buffers. The MIDI buffer is left as it came. */
    void processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;

    /** One chunk of at most the prepared block size, in place. */
    void processCore (juce::AudioBuffer<float>& chunk) noexcept;

    /** A host block with no channels: the second effects chain's filters,
        envelope filter, delay and reverb advance on silence, so that time moves
        on for them as it does for the host. Nothing is metered. */
    void advanceWithoutChannels (int numSamples) noexcept;

    /** Host tempo for the delay's sync (0 = none), read by the processor from
        the play head before each block. */
    void setHostBpm (double bpm) noexcept { hostBpm.store (bpm, std::memory_order_relaxed); }
    double getHostBpm() const noexcept { return hostBpm.load (std::memory_order_relaxed); }

    //==========================================================================
    // Shared with the message thread.

    MidiSlots& midiSlots() noexcept { return midi; }
    EngineMeters& meters() noexcept { return meter; }
    const EngineMeters& meters() const noexcept { return meter; }
    InputRouter& inputRouter() noexcept { return router; }

    /** The tuner's feed: channel 0 of every chunk while the tuner is on. */
    TunerRing& tunerRing() noexcept { return tuner; }

    int getReportedLatency() const noexcept { return reportedLatency.load (std::memory_order_relaxed); }
    int getChunkSize() const noexcept { return chunkSize.load (std::memory_order_relaxed); }
    int getEngineChannels() const noexcept { return engineChannels; }
    int getLimiterLatency() const noexcept { return limiterLatency.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return rate; }
    double getReverbTailSeconds() const noexcept { return reverbTailSeconds.load (std::memory_order_relaxed); }
    bool isLimiterPrepared() const noexcept { return limiterPrepared; }
    bool isDelayPrepared() const noexcept { return delayPrepared; }
    bool isReverbPrepared() const noexcept { return reverbPrepared; }

    /** 0 = left, 1 = right, 2 = both (the state's "input" choice). */
    void setInputChoice (int choice) noexcept { inputChoice.store (choice, std::memory_order_relaxed); }
    int getInputChoice() const noexcept { return inputChoice.load (std::memory_order_relaxed); }
    void setCabinetMissing (bool missing) noexcept { cabMissing.store (missing, std::memory_order_relaxed); }
    /** 0 or 1: that amp slot's selector decides the boost; else preamp_boost. */
    void setActiveAmpSlot (int slot) noexcept { activeAmpSlot.store (slot, std::memory_order_relaxed); }
    void setSnapshotLevel (int level) noexcept { snapshotLevel.store (level, std::memory_order_relaxed); }
    bool levelCompensationOn() const noexcept { return levelCompensation.load (std::memory_order_relaxed); }

    /** The measurement job's running figures: channel-0 peak before the amp,
        and sum and count after it, kept while measuring is on. */
    struct Measurement
    {
        std::atomic<bool> on { false };
        std::atomic<float> peak { 0.0f };
        std::atomic<double> sum { 0.0 };
        std::atomic<std::int64_t> count { 0 };
    };
    Measurement& measurement() noexcept { return measure; }

    /** Replaces the looped demo clip (message thread; spins only against the
        audio thread's short try-lock). */
    void setDemoClip (juce::AudioBuffer<float>&& clip, double clipRate);
    void setDemoClipOn (bool on) noexcept { demoOn.store (on, std::memory_order_relaxed); }

    /** The units, for the processor and for tests. */
    NoiseGate& gate() noexcept { return noiseGate; }
    Limiter& limiter() noexcept { return outputLimiter; }
    Delay& delay() noexcept { return echo; }
    Reverb& reverb() noexcept { return room; }
    CabConvolver& cabinet() noexcept { return cab; }
    const Delay& delay() const noexcept { return echo; }
    const Reverb& reverb() const noexcept { return room; }
    const CabConvolver& cabinet() const noexcept { return cab; }
    PreampEq& preampEq() noexcept { return eq; }

    /** The snapshot of every effect setting that the second chain consumes. */
    StageSettings readStageSettings (double bpm) const noexcept { return stageSettings.read (bpm); }
    /** The framework's second effects chain: built with its defaults, prepared only for bass products. */
    EffectsChain& effectsChain() noexcept { return chain; }
    bool isEffectsChainPrepared() const noexcept { return chainPrepared; }
    Compressor& compressor (int channel) noexcept { return pedals.comp[(size_t) (channel & 1)]; }
    OctaveDivider& octave() noexcept { return pedals.octave; }
    DrivePedal& drivePedal (int channel) noexcept { return pedals.drive[(size_t) (channel & 1)]; }
    Phaser& phaser() noexcept { return pedals.phaser; }
    bool isCompressorPrepared() const noexcept { return pedals.compPrepared; }
    bool isOctavePrepared() const noexcept { return pedals.octavePrepared; }
    bool isDrivePrepared() const noexcept { return pedals.drivePrepared; }
    bool isPhaserPrepared() const noexcept { return pedals.phaserPrepared; }

    /** The octave's follower: its input and what the octave added, decimated, for
        the editor's monitor. Fed while the octave stage runs with an amount above 0. */
    const OctaveScope& octaveScope() const noexcept { return octaveFollower.scope; }
    /** The compressor's display columns, filled while the monitor is wanted. */
    const DynamicsHistory& compressorHistory() const noexcept { return compHistory; }
    /** Set by the editor while its monitor shows the compressor. */
    void setPedalMonitor (bool wanted) noexcept { pedalMonitor.store (wanted, std::memory_order_relaxed); }
    /** A bass product's input detector (its high-pass hold and display flag). */
    const BassInputDetector& bassInputDetector() const noexcept { return bassDetector; }

    /** What a bass's stages found in their last chunk, for the editor. A stage
        plays while its switch is on and its amount is above 0 (a missing amount
        reads as 0). The envelope filter publishes its cutoff while it plays, and
        is idle unless its band split and its filtered path are both engaged, so
        it counts as idle from the moment its filtered path has faded out. */
    struct BassStageFlags
    {
        bool octaveActive = false, envelopeActive = false, chorusActive = false;
        bool envelopeTracking = false, envelopeIdle = true;
    };
    /** The three "plays" flags that a settings record gives. */
    static BassStageFlags activeBassStages (const StageSettings& settings) noexcept;
    /** Written on the audio thread; readable on any thread. */
    BassStageFlags bassStageFlags() const noexcept;

    /** The octave's settings from ids::octave, ids::octaveToneHz and the gate; applied
        to the unit only when they differ from the last applied. */
    OctaveDivider::Settings readOctaveSettings() const noexcept;
    void applyOctaveSettings() noexcept;
    Phaser::Settings readPhaserSettings() const noexcept;
    BypassWire& ampBypassWire() noexcept { return ampWire; }

    /** The three tests of the stage table, on any thread. */
    bool stageNeedsPrepare (int stage) const noexcept { return product.has (stage); }
    bool stageActive (int stage) const noexcept;
    bool hasStage (int stage) const noexcept;

    /** Carries parameters into the units; each touches a unit only when a value
        is finite and changed. */
    void applyDelayParameters (double bpm) noexcept;
    void applyReverbParameters() noexcept;
    void updatePreampEq() noexcept;
    PreampEq::Settings readPreampEqSettings() const noexcept;
    float boostGain() const noexcept;

    /** How often the preamp EQ was redesigned since construction. */
    int getPreampEqUpdates() const noexcept { return preampEqUpdates; }

    /** The "lit by the guitar" setting (null: off); read every chunk. */
    void setLitByGuitar (const std::atomic<bool>* setting) noexcept { litByGuitar = setting; }

private:
    using Clock = std::int64_t;
    struct Timers;
    struct ChunkView;

    /** One step of a chain: it runs a stage's work on the chunk, timed through
        that stage's load slot unless the step times its own parts, and only when
        its test (if any) holds for the chunk. */
    struct ChainStep
    {
        int stage;
        void (AmpEngine::*run) (ChunkView&) noexcept;
        bool (AmpEngine::*runsNow) (const ChunkView&, int stage) const noexcept = nullptr;
        bool timedBySlot = true;
    };

    static const std::array<ChainStep, 18> guitarChain;
    static const std::array<ChainStep, 20> bassChain;

    ChunkView beginChunk (juce::AudioBuffer<float>& chunk, Timers& timers) noexcept;
    void applyInputTrim (juce::AudioBuffer<float>& chunk, int nCh, int numSamples) noexcept;
    void readChunkSettings() noexcept;
    template <size_t n>
    void runChain (const std::array<ChainStep, n>& steps, ChunkView& view) noexcept;
    void finishChunk (ChunkView& view) noexcept;
    void publishChunkLoad (const ChunkView& view, std::int64_t startTicks) noexcept;

    // The tests of the chain steps.
    bool tunerListens (const ChunkView& view, int stage) const noexcept;
    bool placedBeforeCab (const ChunkView& view, int stage) const noexcept;
    bool placedAfterCab (const ChunkView& view, int stage) const noexcept;
    bool gateFollowsAmp (const ChunkView& view, int stage) const noexcept;

    // The steps of the chains, in the order of the stage table.
    void feedTuner (ChunkView& view) noexcept;
    void meterInput (ChunkView& view) noexcept;
    void runGuitarGate (ChunkView& view) noexcept;
    void runBassGateStep (ChunkView& view) noexcept;
    void keepEnvelopeKey (ChunkView& view) noexcept;
    void runCompStep (ChunkView& view) noexcept;
    void runOctaveStep (ChunkView& view) noexcept;
    void runDriveStep (ChunkView& view) noexcept;
    void runBassCompStep (ChunkView& view) noexcept;
    void runBassOctaveStep (ChunkView& view) noexcept;
    void runBassEnvelopeStep (ChunkView& view) noexcept;
    void runAmpStep (ChunkView& view) noexcept;
    void gateGuitarAfterAmp (ChunkView& view) noexcept;
    void gateBassAfterAmp (ChunkView& view) noexcept;
    void spreadToStereo (ChunkView& view) noexcept;
    void runBassChorusStep (ChunkView& view) noexcept;
    void runPhaserStep (ChunkView& view) noexcept;
    void runDelayStep (ChunkView& view) noexcept;
    void runReverbStep (ChunkView& view) noexcept;
    void runCabStep (ChunkView& view) noexcept;
    void applyBoost (ChunkView& view) noexcept;
    void applyOutputTrim (ChunkView& view) noexcept;
    void runLimiterStep (ChunkView& view) noexcept;

    void routeInputs (juce::AudioBuffer<float>& chunk, int numChannels, int numSamples) noexcept;
    void playDemoClip (juce::AudioBuffer<float>& chunk, int numChannels, int numSamples) noexcept;
    void processAmpStage (juce::AudioBuffer<float>& preView, int preCh, int numSamples, Timers& timers) noexcept;
    void preparePedals (double sampleRate, int block, int channels);
    // The parts of prepare, in its order.
    void resetLevels() noexcept;
    void prepareLimiter (double sampleRate, int channels, int block);
    void prepareGuitarUnits (double sampleRate, int block, int channels);
    void prepareBassChain (double sampleRate, int block, int channels);
    void prepareStageFades (double sampleRate);
    void runOctaveStage (float* const* channels, int preCh, int numSamples) noexcept;
    void runCompStage (float* const* channels, int preCh, int numSamples) noexcept;
    void runDriveStage (float* const* channels, int preCh, int numSamples) noexcept;
    void runPhaserStage (float* const* channels, int numChannels, int numSamples) noexcept;
    void runBassGate (float* const* channels, int preCh, int numSamples, float inputDb, bool beforeAmp) noexcept;
    void runBassComp (float* const* channels, int preCh, int numSamples) noexcept;
    void pushCompressorMonitor (const Compressor& comp, int character) noexcept;
    void runOctavePieces (OctaveDivider& unit, float* const* channels, int numChannels, int numSamples,
                          bool feedFollower) noexcept;
    void runBassOctave (float* const* channels, int preCh, int numSamples) noexcept;
    void runBassEnvelope (float* const* channels, int preCh, int numSamples) noexcept;
    void runBassChorus (float* const* channels, int postCh, int numSamples) noexcept;
    BassStageFlags publishBassStages() noexcept;
    void runDelayStage (float* const* channels, int postCh, int numSamples) noexcept;
    void runReverbStage (float* const* channels, int postCh, int numSamples) noexcept;
    void processCabStage (float* const* channels, int postCh, int numSamples) noexcept;
    void muteMissingCab (float* const* channels, int numChannels, int numSamples, bool run, bool bass) noexcept;
    void processLimiter (float* const* channels, int postCh, int numSamples) noexcept;
    void processHostBypass (juce::AudioBuffer<float>& chunk, int nCh, int numSamples) noexcept;
    void publishLoad (const Timers& timers, int numSamples) noexcept;
    bool fitsDryBuffer (int numChannels, int numSamples) const noexcept;
    void copyToDry (const float* const* channels, int numChannels, int numSamples) noexcept;
    const float* const* dryPointers() const noexcept { return stageDry.getArrayOfReadPointers(); }
    int snapshotInterval() const noexcept;
    void tapRing (HistoryRing& ring, const float* samples, int count, int level) noexcept;

    ProductStages product;
    EngineParameters params;
    AmpModelStage* ampModel = nullptr;

    // Preparation.
    double rate = 0.0;
    int totalInputs = 2, totalOutputs = 2;
    int preparedBlock = 0;
    std::atomic<int> chunkSize { 0 };
    int engineChannels = 0;
    juce::AudioBuffer<float> scratch;

    // Processing core.
    std::array<StageFade, numStages> stageFade {};
    StageFade bypassFade;
    juce::AudioBuffer<float> stageDry;
    quorvane::rigplayer::DelayLine hostDryDelay;
    int hostDryChannels = 1;
    std::atomic<int> reportedLatency { 0 };
    std::atomic<int> limiterLatency { 0 };

    float inGain = 1.0f, outGain = 1.0f, muteGain = 1.0f, cabMuteGain = 1.0f;
    float lastGateDecay = std::numeric_limits<float>::quiet_NaN();
    float lastCeiling = 1.0e9f;
    juce::SmoothedValue<float> boost { 1.0f };

    Limiter::DryDelay limiterDry;

    InputRouter router;
    juce::AudioBuffer<float> routerBuffer;
    bool routerConfigured = false;
    std::atomic<int> inputChoice { 2 };

    NoiseGate noiseGate;
    InputFilter inputFilter;
    TransientFollower litFollower;
    const std::atomic<bool>* litByGuitar = nullptr;
    int preampEqUpdates = 0;
    PreampEq eq;
    BypassWire ampWire;
    Delay echo;
    Reverb room;
    CabConvolver cab;
    Limiter outputLimiter;

    StageSettingsReader stageSettings;
    EffectsChain chain;
    bool chainPrepared = false;
    StageSettings bassSettings;
    CabBlend cabBlend;
    StageFade bassCompFade;
    BassInputDetector bassDetector;
    int bassGateDecay = -1;
    // Channel 0 after the gate, for the envelope filter's detector; and channel 0
    // before the cabinet, for the cabinet monitor.
    juce::AudioBuffer<float> bassKey, bassCabInput;
    bool bassKeyCopied = false, chorusRecording = false;

    struct PublishedBassFlags
    {
        std::atomic<bool> octave { false }, envelope { false }, chorus { false };
        std::atomic<bool> envelopeTracking { false }, envelopeIdle { true };
    } bassFlags;

    struct OctaveFollower
    {
        OctaveScope scope;
        std::array<float, 256> input {};
    } octaveFollower;

    DynamicsHistory compHistory;
    std::atomic<bool> pedalMonitor { false };

    // The pedal stages a product descriptor may enable (never prepared otherwise).
    struct Pedals
    {
        std::array<Compressor, 2> comp;
        bool compPrepared = false, secondCompActive = false;
        OctaveDivider octave;
        OctaveDivider::Settings octaveApplied;
        bool octavePrepared = false, octaveApplyPending = true;
        std::array<DrivePedal, 2> drive;
        std::array<bool, 2> driveFirstUse { true, true };
        BypassWire driveWire;
        juce::AudioBuffer<float> driveDry;
        bool drivePrepared = false, driveWireInUse = false;
        int driveState = 0;
        Phaser phaser;
        bool phaserPrepared = false, phaserRunning = false;
    } pedals;
    bool limiterPrepared = false, delayPrepared = false, reverbPrepared = false;
    bool loggedShortfall = false;

    std::atomic<double> hostBpm { 0.0 };
    std::atomic<double> reverbTailSeconds { 0.0 };
    std::atomic<bool> cabMissing { false };
    std::atomic<int> activeAmpSlot { -1 };
    std::atomic<int> snapshotLevel { 11 };
    std::atomic<bool> levelCompensation { false };
    Measurement measure;

    // Demo clip: the audio thread only try-locks; a failed try keeps the live input.
    std::atomic<int> demoLock { 0 };
    std::atomic<bool> demoOn { false };
    juce::AudioBuffer<float> demoClip;
    double demoRate = 0.0, demoPosition = 0.0;

    TunerRing tuner;
    MidiSlots midi;
    EngineMeters meter;
    float loadWindowMax = 0.0f;
    int loadWindowCount = 0;
};

} // namespace tamsvik::dsp
