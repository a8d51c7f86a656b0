#pragma once

#include "capture/block/DelayAlignment.h"
#include "capture/block/RigPlan.h"
#include "capture/model/NamStage.h"
#include "capture/rig/RigPlayer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::rigplayer
{

/** The alignment facts a rig's model set gives: lags listed for every model (or input
    lags of every model relative to the first), inverted models and the models' own
    clean-match records. */
CleanMatchSet alignmentFactsOf (const ModelSet& models);

/** The message-thread and worker side of a rig player: the rig's models and
    the two model stages the player plays, the plan that says which model each
    slot should hold, the controls that change it, the load jobs that build a
    model runner on a worker, their install and hand-over to the audio thread,
    and the alignment figures of the loaded stages.

    The audio thread asks for a stage through the player's promotion request;
    takeLoadJob turns it into one job at a time. A job carries the request
    serial of the rig it was made for, so a result for an earlier rig is
    dropped. Everything but runLoadJob runs on the message thread. */
class RigLoader
{
public:
    using Bytes = std::vector<uint8_t>;
    using SharedBytes = std::shared_ptr<const Bytes>;
    using ByteProvider = std::function<Bytes (const std::string& key)>;

    struct ModelEntry
    {
        std::string key;
        SharedBytes bytes;
    };

    struct LoadJob
    {
        uint32_t slot = 0;
        uint64_t stageId = 0;
        std::string key;
        SharedBytes bytes;
        ByteProvider provider;
        double rate = 48000.0;
        int block = 512;
        int channels = 2;
        uint64_t serial = 0;
        bool preload = false; // builds a stage of its own instead of filling the slot's
    };

    struct Loaded
    {
        LoadJob job;
        SharedBytes bytes;
        bool fetched = false;
        nam::RunnerHolder runner;
    };

    /** A stage built ahead of the audio thread's request (preload mode). */
    struct PreloadEntry
    {
        enum State : uint8_t { notStarted, loading, ready, failed, noBytes };

        uint64_t stageId = 0;
        uint32_t slot = 0;
        bool wanted = false;    // the current plan can reach it
        bool published = false; // it has played in a slot
        State state = notStarted;
        nam::NamStage* stage = nullptr; // owned by the loader; null unless ready
    };

    using StagePair = std::pair<uint64_t, uint32_t>; // stage id, slot

    explicit RigLoader (RigPlayer& player);
    ~RigLoader();

    /** Prepares the player and both stages; audio stopped. */
    [[nodiscard]] bool prepare (double rate, int block, int channels);

    /** Empties the rig; results of earlier jobs will be dropped. */
    void clear();

    /** Loads a rig stage: its levels, cut filters, models, default controls,
        operating point, alignment facts and curves, then the plan. */
    void load (const RigStage& stage, ByteProvider provider, const std::string& deviceKey, CleanMatchSet facts);

    /** New alignment facts for the loaded rig (fits that arrived): the lag base,
        the clean-match table and the slot delays follow. */
    void updateFacts (CleanMatchSet facts);

    std::optional<LoadJob> takeLoadJob();

    /** Worker: fetches the bytes when needed and builds the runner; touches
        nothing of the loader. */
    static Loaded runLoadJob (LoadJob&& job);

    /** Installs a finished job's runner into its slot (or acknowledges the slot). */
    void install (Loaded&& result);

    /** Frees runners the audio thread has left. */
    void collect();

    /** Preload mode: hands the audio thread a ready stage it asks for, or answers a request
        for one that failed. Runs on every pass of the model synchronisation. */
    void promotePending();

    /** How many stages may be built ahead of the audio thread's requests; 0 loads every
        model straight into the slot's own stage. Read at the next load. */
    int preloadBudget = 0;

    /** Goes on starting wanted stages once every wanted one is built. */
    bool keepPreloading = false;

    /** The (stage, slot) pairs that the operating point can reach with a selection. */
    std::vector<StagePair> reachableStages (const TextMap& selection) const;

    /** Whether the preload entries were planned for the current plan's captures and the
        current labels of the model controls. */
    bool preloadPlanCurrent() const;

    const std::vector<PreloadEntry>& preloadEntries() const noexcept { return entries; }
    int preloadWorkingBudget() const noexcept { return workingBudget; }
    bool allStagesPreloaded() const noexcept { return allPreloaded; }
    size_t retiredStageCount() const noexcept { return retired.size(); }

    /** The stage a slot plays. */
    const nam::NamStage& slotStage (int slot) const noexcept { return *views[slot & 1]->current(); }

    //==============================================================================
    /** Recomputes the plan, the slot gains and the wanted stages. */
    void rebuild();

    bool setControl (const std::string& name, const std::string& label);
    bool setControlPosition (const std::string& name, double x);

    /** The stage's tone controls, each replaced by the extra control of its name, then the
        extra controls that the stage lacks. */
    const std::vector<ToneControl>& controls() const noexcept { return mergedTones; }

    /** Tone controls of the player's owner for the loaded rig: they replace the stage's own
        of the same name or join them. A new control starts at its default label. Emptied
        with the rig. */
    void setExtraToneControls (std::vector<ToneControl> extra);

    /** The measured point of the operating point nearest to x; x without any. */
    double nearestMeasured (double x) const;

    //==============================================================================
    bool isRigLoaded() const noexcept { return rigLoaded; }
    bool isJobInFlight() const noexcept { return jobInFlight; }
    bool isPrepared() const noexcept { return prepared; }
    uint64_t requestSerial() const noexcept { return serial; }
    uint64_t cachedByteCount() const noexcept { return cachedBytes; }
    size_t modelCount() const noexcept { return models.size(); }
    const RigStage& stage() const noexcept { return rig; }
    const TextMap& selection() const noexcept { return selected; }
    const TextMap& toneOverrides() const noexcept { return tones; }
    const TextMap& blendOverrides() const noexcept { return blends; }
    const OperatingPoint& operatingPoint() const noexcept { return point; }
    const RigPlan& currentPlan() const noexcept { return plan; }
    const SlotModels& slotResults() const noexcept { return slotFiles; }
    const CleanMatchSet& facts() const noexcept { return matchFacts; }
    int lagBase() const noexcept { return lagBaseKeeper.value(); }
    uint64_t wantedStage (int slot) const noexcept { return wanted[slot & 1]; }
    double wantedPosition() const noexcept { return position; }

    /** The model file the player is showing in a slot, -1 none. */
    int shownFile (int slot) const noexcept;

    /** The model file a slot holds when it holds a stage: the file the plan put there
        when that is the stage's, else the first file of the stage's model; -1 none. */
    int fileOfStage (int slot, uint64_t stageId) const noexcept;

    /** The stage id (1-based model index) of a model file, 0 none. */
    uint64_t stageOfFile (int file) const noexcept;

    /** The stage id of a model key, 0 none. */
    uint64_t stageOfKey (const std::string& key) const noexcept;

    /** Figures of the last clean-match table. */
    const std::vector<RigPlayer::CleanMatchEntry>& cleanMatchTable() const noexcept { return table; }
    bool delaysInRange() const noexcept { return inRange; }
    bool rawDelaysFit() const noexcept { return rawFit; }
    int largestLag() const noexcept { return largest; }

    /** The alignment delay, 0..128, of a stage for a stage object of the given model rate. */
    int delayOfStage (uint64_t stageId, double stageModelRate) const;

    /** The prewarm count at the player rate of a stage that just got a runner. */
    int64_t prewarmAtHostRate (const nam::NamStage& stage) const;

    /** The slots' latency: what their stages add, and from the preparation on, what the
        loaded rig's captures will add at the prepared rate before their stages are built. */
    int latencySamples() const noexcept;

    /** 1 snaps to one capture, anything else crossfades. */
    int interpolationMode = 2;
    CrossfadeShape shape;

    /** Levels of the player's owner, in dB: a trim on the input and levels that replace
        the stage's own; applied at the next load or plan. */
    double trimDb = 0.0;
    std::optional<double> inputLevelDb, outputLevelDb;

private:
    void applyLevels();
    void applyCutFilters();
    /** The tone curves and bands of both places and the blend; nothing until prepared. */
    void refreshShaping();
    void refreshTones (int place);
    void mergeTones();
    void refreshBlend();
    void publishCleanMatchTable();
    void alignDelays();
    void updatePlannedLatency();
    void publishStage (unsigned slot, nam::NamStage& stage, uint64_t stageId);
    LoadJob jobFor (uint32_t slot, uint64_t stageId) const;

    // Preload mode.
    std::optional<LoadJob> takePreloadJob();
    LoadJob startEntry (size_t index);
    void installPreloaded (Loaded&& result);
    void activateStage (size_t index);
    void releaseStages();
    void updateLoading();
    int findPreloadEntry (uint64_t stageId, uint32_t slot) const noexcept;
    void dropPreloadStage (PreloadEntry& entry);
    void planPreloads();
    bool playsInASlot (const nam::NamStage* stage) const noexcept;
    void acknowledge (uint32_t slot);
    double rateOfKey (const std::string& key) const;
    const ModelFile* modelFileAt (int file) const noexcept;

    RigPlayer& player;
    std::unique_ptr<nam::NamStage> stages[2];
    std::unique_ptr<NamStageSlot> views[2];

    RigStage rig;
    std::vector<PlanControl> planControls;
    std::vector<PlanCapture> planCaptures;
    std::vector<ModelEntry> models;
    std::vector<int> fileToStage;
    std::vector<double> modelRates;
    ByteProvider provider;
    uint64_t serial = 1, cachedBytes = 0;
    bool jobInFlight = false, rigLoaded = false;

    std::vector<ToneControl> extraTones, mergedTones;
    TextMap selected, tones, blends;
    OperatingPoint point;
    RigPlan plan;
    SlotModels slotFiles;
    int rememberedSnap = -1;
    uint64_t wanted[2] {};
    double position = 0.0;

    CleanMatchSet matchFacts;
    LagBase lagBaseKeeper;
    std::vector<RigPlayer::CleanMatchEntry> table;
    bool inRange = true, rawFit = true;
    int largest = 0;

    double rate = 48000.0;
    int block = 512, channels = 2;
    bool prepared = false;
    std::atomic<int> plannedLatency { 0 }; // read where a host prepares on a thread of its own

    int workingBudget = 0;
    std::vector<std::unique_ptr<nam::NamStage>> preloaded;
    std::vector<std::unique_ptr<nam::NamStage>> retired; // have played: kept while the player lives
    std::vector<PreloadEntry> entries;
    bool planDirty = false, allPreloaded = false;
    std::vector<int> snapshotFiles;
    std::vector<std::string> snapshotLabels;

    RigLoader (const RigLoader&) = delete;
    RigLoader& operator= (const RigLoader&) = delete;
};

} // namespace quorvane::rigplayer
