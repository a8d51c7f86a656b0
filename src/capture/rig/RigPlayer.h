#pragma once

#include "capture/rig/RigPackage.h"
#include "capture/rig/RigUnits.h"
#include "dsp/convolution/Convolver.h"
#include "dsp/engine/DelayLine.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace quorvane::nam
{
class NamStage;
}

namespace quorvane::rigplayer
{

/** What the rig player needs of a model slot. */
class ModelSlot
{
public:
    virtual ~ModelSlot() = default;

    /** Runs the slot in place; 0 channels only drains idle tails. False on failure. */
    [[nodiscard]] virtual bool process (float** channels, int numChannels, int numSamples, bool run) noexcept = 0;
    virtual int latencySamples() const noexcept = 0;
    virtual uint64_t drainedSamples() const noexcept = 0;
};

/** A model slot over the capture stage that loads and hands over model runners. */
class NamStageSlot final : public ModelSlot
{
public:
    explicit NamStageSlot (nam::NamStage& s) : stage (&s) {}

    [[nodiscard]] bool process (float** channels, int numChannels, int numSamples, bool run) noexcept override;
    int latencySamples() const noexcept override;
    uint64_t drainedSamples() const noexcept override;

    /** Message thread: points the slot at another stage while audio runs; returns the one
        it played, which the audio thread may still be running this chunk. */
    nam::NamStage* exchange (nam::NamStage& next) noexcept { return stage.exchange (&next, std::memory_order_acq_rel); }
    nam::NamStage* current() const noexcept { return stage.load (std::memory_order_acquire); }

private:
    std::atomic<nam::NamStage*> stage;
};

/** Plays a rig on the audio thread: two crossfaded model slots with cut filters, EQ bands
    before and after them, tone-curve convolutions, alignment delays, a dry blend, the
    clean-match block and an on/off mix against the delayed dry signal.

    Set-up calls (everything but process) come from the message thread; they reach the audio
    thread through plain settings read once per chunk or through atomic mailboxes. prepare()
    and reset() run while audio is stopped. */
class RigPlayer
{
public:
    RigPlayer();
    ~RigPlayer();

    //==============================================================================
    /** Sizes every buffer; audio stopped. */
    [[nodiscard]] bool prepare (double sampleRate, int maxBlock, int numChannels);

    /** Clears all DSP state without allocating. */
    void reset() noexcept;

    /** Audio thread: one block of up to the prepared channel count, in place. */
    [[nodiscard]] bool process (float** channels, int numChannels, int numSamples) noexcept;

    //==============================================================================
    // Set-up side.

    /** The model slots (null: the player's own stages are empty). Audio stopped. */
    void setSlots (ModelSlot* a, ModelSlot* b) noexcept { slots[0] = a; slots[1] = b; }

    void setOff (bool shouldBeOff) noexcept { off.store (shouldBeOff); }
    void setMixStep (float perSample) noexcept { mixStep.store (perSample); }
    /** Asks the audio thread to restart the on/off mix at 0.5. */
    void restartMix() noexcept { mixRestart.store (true); }

    void setRunFlag (bool run) noexcept { runFlag.store (run); }
    void setInputGain (float linear) noexcept { inputGain.target.store (linear); }
    /** Gain of the scope tap's copy of the input (the signal itself is not touched). */
    void setTapGain (float linear) noexcept { tapGain.target.store (linear); }
    void setOutputGain (float linear) noexcept { outputGain.target.store (linear); }
    void setPostGain (float linear) noexcept { postGain.target.store (linear); }
    void setSlotGains (float a, float b, bool use) noexcept;

    /** Cut filters from a stage's edge filters ("pre" before the chain, otherwise after it). */
    void setCutFilters (const EdgeFilter& highPass, const EdgeFilter& lowPass) noexcept;

    /** Posts designed sections for a place (0 pre, 1 post); beyond 24 they are dropped. False
        when every mailbox set is still busy. */
    [[nodiscard]] bool publishBands (int place, const std::vector<BandSection>& sections);

    /** Designs the EQ bands of the tone controls of a place at their value labels and posts them. */
    [[nodiscard]] bool rebuildBands (int place, const std::vector<ToneControl>& tones, const TextMap& values);

    /** Tone-curve FIR of a place (0 pre, 1 post, 2 blend); empty skips the stage. */
    void setToneFir (int stageIndex, const std::vector<float>& fir);

    /** Sums the tone controls of a place at their value labels into that place's FIR. */
    void rebuildCurves (int place, const std::vector<ToneControl>& tones, const TextMap& values);

    /** The blend record (null: none) at its value label: its FIR and gains. */
    void setBlend (const BlendControl* record, const std::string& label);

    /** Clean-match settings. */
    void setCleanMatch (float amount, float gain, float crossoverHz) noexcept;
    /** The share of the clean signal alone (clamped to 0..1; above 0 engages the block). */
    void setCleanAmount (float amount) noexcept { cleanAmount.store (std::clamp (amount, 0.0f, 1.0f)); }
    /** The crossover below which the clean signal blends in; 20000 Hz or more blends the whole band. */
    void setCrossover (float hz) noexcept { crossoverHz.store (hz); }
    float getCleanAmount() const noexcept { return cleanAmount.load(); }
    float getCrossover() const noexcept { return crossoverHz.load(); }

    struct CleanMatchEntry
    {
        int lag = 0;
        bool polarity = false;
        float allpass[2] { 1.0f, 1.0f };
    };

    /** Per stage (1-based stage ids index entry stage - 1). Safe while audio runs: a table
        that fits is rewritten in place entry by entry, a larger one replaces it. */
    void setCleanMatchTable (std::vector<CleanMatchEntry> table, int largestLag, int polarityMode);

    /** A stage arrived in a slot with its prewarm count and alignment delay. */
    void postSlotLoaded (int slot, uint64_t stage, int64_t prewarm, int delay) noexcept;
    void acknowledge (int slot) noexcept { acknowledgeMailbox.store (slot + 1); }
    void requestCrossfade (uint64_t stageA, uint64_t stageB, double position) noexcept;

    /** Starts the slots afresh; a slot load not yet taken by the audio thread
        belongs to the old models and is withdrawn. */
    void resetCrossfade() noexcept
    {
        slotLoadedFlag.store (false, std::memory_order_release);
        resetCrossfadeMailbox.store (true);
    }

    void requestDelay (int slot, uint64_t stage, int delay) noexcept;
    void setDipMode (bool dip, int64_t length) noexcept { dipMode.store (dip); dipLength.store (length); }
    void setIdleHold (int64_t samples) noexcept { idleHold.store (samples); }
    void setAlignGlide (int samples) noexcept { alignGlide.store (samples); }

    /** The promotion asked for by the audio thread (0 none: bit 0 the slot, stage << 1); clears it. */
    uint64_t takePromotion() noexcept { return promotion.exchange (0); }
    /** The promotion asked for, left in place (the audio thread posts no other meanwhile). */
    uint64_t promotionRequest() const noexcept { return promotion.load(); }
    /** Clears the request when it still is the one given. */
    void clearPromotion (uint64_t request) noexcept { promotion.compare_exchange_strong (request, 0); }

    //==============================================================================
    // Model table.

    /** Fills the model table from a model set: distinct keys in order of first use. */
    void setModels (const ModelSet& models);
    void setModelRate (const std::string& key, double rate);
    /** The rate of a model: its installed rate (0 taken as 48000), else the fallback. */
    double modelRate (const std::string& key, double fallback) const;

    int modelCount() const noexcept { return (int) modelKeys.size(); }
    const std::vector<int>& modelIndexOfFile() const noexcept { return fileModelIndex; }

    //==============================================================================
    double getSampleRate() const noexcept { return rate; }
    bool isPrepared() const noexcept { return prepared; }
    bool hasRig() const noexcept { return rigLoaded; }
    int slotIndex (int slot) const noexcept { return slotIndices[slot]; }
    bool hasPendingRequest() const noexcept { return pendingRequest >= 0; }

    double crossfadePosition() const noexcept { return publishedPosition.load(); }
    uint64_t currentStage (int slot) const noexcept { return publishedStage[slot].load(); }
    int appliedDelay (int slot) const noexcept { return applied[slot]; }
    float currentMix() const noexcept { return mix; }
    int64_t silentSamples() const noexcept { return silentCount.load(); }
    uint64_t callCount() const noexcept { return calls.load(); }
    int droppedBands() const noexcept { return dropped; }
    bool isSlotIdle (int slot) const noexcept { return publishedIdle[slot & 1].load (std::memory_order_relaxed); }
    bool isOutputLevelAboveZero() const noexcept { return levelAboveZero.load (std::memory_order_relaxed); }
    float blendDryInUse() const noexcept { return publishedBlendDry.load (std::memory_order_relaxed); }
    float blendWetInUse() const noexcept { return publishedBlendWet.load (std::memory_order_relaxed); }

    //==============================================================================
    // Scope tap: the input (after the tap gain) and the output of channel 0.

    static constexpr int scopeRingLength = 16384;

    void setScopeTapEnabled (bool enabled) noexcept { tapEnabled.store (enabled ? 1 : 0); }

    /** Any thread: copies the last count samples of both traces (oldest first) and returns
        the running sample total they end at, or -1 when the audio thread overwrote part of
        them while they were copied or count is out of range. */
    int64_t readScope (float* input, float* output, int count) const noexcept;

    //==============================================================================
    /** Counters the audio thread raises for diagnosis; any thread may read them. */
    struct Diagnostics
    {
        int warmingChunks = 0;      // a slot was still warming up
        int jumpChunks = 0;         // the crossfade moved by more than 0.02
        float largestJump = 0.0f;
        int idleChunks[2] {};       // per slot, the slot was parked
        int activeChunks[2] {};     // per slot, it ran with a stage or drained an idle channel
        int bothActiveChunks = 0;
    };

    Diagnostics diagnostics() const noexcept;

private:
    struct Gain
    {
        std::atomic<float> target { 1.0f };
        float current = 1.0f;

        void apply (float* const* channels, int numChannels, int n, double rate) noexcept;
        void applyTo (float* const* channels, int numChannels, int n, double rate, float targetValue) noexcept;

        /** One chunk's smoothing step toward the target; returns the new current value. */
        float advance (int n, double rate, float targetValue) noexcept;
    };

    struct Mailbox
    {
        BandSet sets[4];
        std::atomic<bool> busy[4] {};
        std::atomic<int> posted { -1 };
    };

    void suspend() noexcept;
    void runCutFilters (int place, float** channels, int numChannels, int n) noexcept;
    void applyDelayNow (int slot, int delay) noexcept;
    /** The on/off mix's ramp over one chunk. */
    struct OnOffRamp
    {
        bool active = false;
        int length = 1;
        float start = 0.0f, end = 0.0f;
    };

    [[nodiscard]] bool processChunk (float** io, int numChannels, int n, bool isOff, bool run) noexcept;
    // The steps of a chunk, in the order it runs them.
    OnOffRamp advanceOnOffMix (bool isOff, int n) noexcept;
    void passWhileOff (float** io, int numChannels, int n, bool run) noexcept;
    void resumeIfSuspended() noexcept;
    void takePostedBands() noexcept;
    void keepTapInput (const float* input, int n) noexcept;
    void redesignCutFilters() noexcept;
    void feedCleanMatch (float* const* dryInput, int n, bool resetFade) noexcept;
    void noteSilenceEnteringModels (float* const* io, int numChannels, int n) noexcept;
    void advanceSlotFade (int n, bool resetFade, SlotFade::Params& params, SlotFade::Step& result) noexcept;
    void serveAlignmentRequests (const SlotFade::Step& result) noexcept;
    void countFadeEvents (const SlotFade::Step& result) noexcept;
    void runAndMixSlots (float** io, int numChannels, int n, bool run, const SlotFade::Params& params,
                         const SlotFade::Step& result, bool& ok) noexcept;
    void renderCleanMatch (int numChannels, int n, const SlotFade::Step& result, const bool (&runs)[2],
                           const SlotFade::Flags& flags) noexcept;
    [[nodiscard]] bool blendWithDry (float* const* io, float* const* dryInput, int n) noexcept;
    void applyOnOffRamp (float* const* io, int numChannels, int n, const OnOffRamp& ramp) noexcept;
    void writeScope (const float* input, const float* output, int n) noexcept;
    /** Runs a model slot (when there is one); true when it drained an idle channel. */
    [[nodiscard]] bool runSlot (int slot, float** io, int numChannels, int n, bool run, bool& ok) noexcept;
    void countSlotActivity (bool aActive, bool bActive) noexcept;

    // Preparation.
    double rate = 48000.0;
    int block = 0, channels = 1, lastChannels = 0;
    bool prepared = false, rigLoaded = false;
    std::atomic<uint64_t> calls { 0 };

    // Slots and their crossfade.
    ModelSlot* slots[2] {};
    SlotFade fade;
    std::atomic<uint64_t> requestStage[2] {};
    std::atomic<double> requestPosition { 0.0 };
    std::atomic<int64_t> idleHold { 0 }, dipLength { 1 };
    std::atomic<bool> dipMode { false };
    std::atomic<bool> slotLoadedFlag { false };
    // Beside the slot-loaded flag; atomics, since a new post may overwrite them while the
    // audio thread reads the last one.
    std::atomic<int> loadedSlot { 0 };
    std::atomic<uint64_t> loadedStage { 0 };
    std::atomic<int64_t> loadedPrewarm { 0 };
    std::atomic<int> loadedDelay { 0 };
    std::atomic<int> acknowledgeMailbox { 0 };
    std::atomic<bool> resetCrossfadeMailbox { false };
    std::atomic<uint64_t> promotion { 0 };
    std::atomic<double> publishedPosition { 0.0 };
    std::atomic<uint64_t> publishedStage[2] {};
    bool wasIdle[2] {};
    int slotIndices[2] { -1, -1 };
    int pendingRequest = -1;

    // Alignment.
    AlignDelay align[2];
    std::atomic<int> alignGlide { 0 };
    std::atomic<uint64_t> requestedDelay[2] {};
    uint64_t appliedRequest[2] {};
    int applied[2] {};

    // Gains.
    Gain inputGain, postGain, outputGain, slotGain[2];
    std::atomic<bool> useSlotGains { false };
    Gain blendDry, blendWet;
    std::atomic<float> blendDryTarget { 0.0f }, blendWetTarget { 1.0f };
    std::atomic<bool> blendEnabled { false };

    // Cut filters.
    CutFilter cuts[2];
    // Written by the message thread while audio runs, read at the next redesign.
    std::atomic<double> cutHz[2] {};
    std::atomic<int> cutOrder[2] {}, cutPlace[2] {};
    int cutPlaceInUse[2] {};
    std::atomic<int> cutChanges { 0 };
    int cutChangesSeen = 0;
    bool forceCutDesign = true;

    // Bands.
    Mailbox mailboxes[2];
    BandRunner bands[2];
    int dropped = 0;

    // Tone convolution: pre, post, blend.
    Convolver tone[3];
    std::vector<float> toneFir[3];
    std::atomic<bool> skipTone[3] { true, true, true };

    // Clean match.
    WindowRing cleanMatch;
    struct SharedEntry
    {
        std::atomic<int> lag { 0 };
        std::atomic<bool> polarity { false };
        std::atomic<float> allpass[2] { 1.0f, 1.0f };
    };

    struct CleanTable
    {
        explicit CleanTable (size_t size) : capacity (size), entries (new SharedEntry[size]) {}

        size_t capacity;
        std::atomic<size_t> count { 0 };
        std::unique_ptr<SharedEntry[]> entries;
    };

    std::unique_ptr<CleanTable> cleanTable;
    std::atomic<CleanTable*> publishedTable { nullptr };
    std::vector<std::unique_ptr<CleanTable>> retiredTables; // freed with the player
    std::atomic<int> largestLag { 0 }, polarityMode { 0 };
    std::atomic<float> cleanAmount { 0.0f }, cleanGain { 1.0f }, crossoverHz { 20000.0f };

    // On/off mix.
    std::atomic<bool> off { false }, mixRestart { false };
    std::atomic<float> mixStep { 0.05f };
    float mix = 0.5f;
    bool suspended = false, resumed = false;
    std::atomic<bool> runFlag { true };

    // Silence entering the models.
    std::atomic<int64_t> silentCount { 0 };

    // Published for the message thread.
    std::atomic<bool> publishedIdle[2] {};
    std::atomic<bool> levelAboveZero { false };
    std::atomic<float> publishedBlendDry { 0.0f }, publishedBlendWet { 1.0f };

    // Scope tap.
    Gain tapGain;
    std::atomic<int> tapEnabled { 0 };
    std::unique_ptr<std::atomic<float>[]> scopeRings[2];
    int64_t scopeTotal = 0;
    std::atomic<int64_t> scopeTotalBefore { 0 }, scopeTotalAfter { 0 };
    std::vector<float> tapCopy;

    // Diagnostics.
    std::atomic<int> warmingChunks { 0 }, jumpChunks { 0 }, bothActiveChunks { 0 };
    std::atomic<int> idleChunks[2] {}, activeChunks[2] {};
    std::atomic<float> largestJump { 0.0f };

    // Work buffers and delay lines.
    std::vector<float> zeros[2], slotB[2], dry[2];
    std::vector<float> alignScratch;
    DelayLine mixDelay, blendDelay;

    // Model table.
    std::vector<std::string> modelKeys;
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> modelBytes;
    std::vector<int> fileModelIndex;
    std::vector<double> modelRates;
};

} // namespace quorvane::rigplayer
