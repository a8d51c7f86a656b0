/*
 * Turns a rig description into what a two-slot player runs, and keeps the player's gains, tones,
 * blend, delays and alignment table in step with it. load fills the plan inputs and rebuild
 * decides which stage each slot wants; the player's request then becomes a job in takeLoadJob,
 * runLoadJob builds a runner from that job alone, and install publishes it into the slot. With a
 * positive preload budget, stages are built ahead and handed over when a request comes. Files with
 * the same key share one stage id, counted from 1, with 0 for none. One job is out at a time, so
 * each job taken has to come back through install before the next can start.
 */
#include "capture/block/RigLoader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::rigplayer
{
namespace
{
// Upper bound, in samples, of the delay posted with a newly loaded slot. publishCleanMatchTable
// uses the same bound to tell whether the raw delays fit.
constexpr int maxSlotDelay = 128;

/** A cut filter the player can run: on only for a capture stage, a positive corner and
    a slope of 6 to 48 dB per octave in steps of 6. */
EdgeFilter usableCut (const EdgeFilter& filter, StageKind kind)
{
    const bool on = kind == StageKind::nam && filter.hz > 0.0 && filter.dbPerOct >= 6 && filter.dbPerOct <= 48
                    && filter.dbPerOct % 6 == 0 && (filter.placement == "pre" || filter.placement == "post");
    return on ? filter : EdgeFilter {};
}

// Returns a reference to either the map's entry or the fallback itself, so the fallback has to
// outlive the result. Passing a temporary string would leave the caller with a dangling reference.
const std::string& labelIn (const TextMap& map, const std::string& key, const std::string& fallback)
{
    const auto it = map.find (key);
    return it != map.end() ? it->second : fallback;
}

std::string decimalOf (double x, int sweep)
{
    return std::to_string (std::lround (std::clamp (x, 0.0, (double) sweep)));
}

/** The selection with the first control value at which the plan finds a capture;
    the selection unchanged when none does. */
TextMap firstPlayableSelection (const std::vector<PlanControl>& controls, const std::vector<PlanCapture>& captures,
                                const TextMap& selection, const OperatingPoint& point, const CrossfadeShape& shape)
{
    // Each trial starts again from the given selection and changes one control, so a capture that
    // needs two controls changed together is not found here. The order of controls and labels
    // decides which match wins.
    for (const auto& control : controls)
    {
        for (const auto& label : control.labels)
        {
            auto trial = selection;
            trial[control.name] = label;

            if (resolvePlan (controls, captures, trial, point, shape).modelA >= 0)
                return trial;
        }
    }

    return selection;
}

} // namespace

//==============================================================================
CleanMatchSet alignmentFactsOf (const ModelSet& models)
{
    // Collects per-file alignment facts, keyed by file name. The listed lags come from one source
    // for the whole set: the files' own lags if every named file has one, otherwise the input lags
    // if every named file has one, otherwise none. Mixing the two would compare figures measured
    // against different origins.
    CleanMatchSet facts;
    bool allListed = true, allInput = true;
    std::map<std::string, int> inputLags;

    for (const auto& file : models.modelFiles)
    {
        // Unnamed entries are skipped before the two flags below are updated, so they cannot spoil
        // the "all files have it" test.
        if (file.file.empty())
            continue;

        // The first named file becomes the reference that the input lags are taken relative to.
        if (facts.referenceKey.empty())
            facts.referenceKey = file.file;

        if (file.inputLagSamples.hasValue)
            inputLags[file.file] = file.inputLagSamples.value;

        if (file.polarity.hasValue && file.polarity.value == -1)
            facts.polarity[file.file] = true;

        if (file.cleanMatch.hasValue)
        {
            const auto& match = file.cleanMatch.value;
            const bool cornersOk = match.allpassHz.size() <= 2
                                   && std::all_of (match.allpassHz.begin(), match.allpassHz.end(),
                                                   [] (double hz) { return std::isfinite (hz) && hz >= 1.0; });

            // A fit is taken whole or not at all. The limit of two corners checked above also
            // keeps the copy loop below inside the fit's corner array, which is read with two
            // entries when the table is built.
            if (match.lagSamples >= 0 && match.lagSamples <= 48000 && (match.polarity == 1 || match.polarity == -1) && cornersOk)
            {
                CleanMatchFit fit;
                fit.lag = match.lagSamples;
                fit.inverted = match.polarity == -1;

                for (size_t j = 0; j < match.allpassHz.size(); ++j)
                    fit.allpassHz[j] = match.allpassHz[j];

                facts.fitted[file.file] = fit;
            }
        }

        allListed = allListed && file.lagSamples.hasValue;
        allInput = allInput && file.inputLagSamples.hasValue;
    }

    if (allListed)
    {
        for (const auto& file : models.modelFiles)
            if (! file.file.empty())
                facts.listedLags[file.file] = file.lagSamples.value;
    }
    else if (allInput && ! facts.referenceKey.empty())
    {
        // Every named file has an input lag here, so the reference key is present in the map. The
        // subtraction is done in 64 bits because the difference of two ints can overflow an int.
        // With a reference at 100, a file at 130 is listed as 30 and one at 90 as -10.
        const auto reference = (int64_t) inputLags[facts.referenceKey];

        for (const auto& [key, lag] : inputLags)
        {
            const auto relative = (int64_t) lag - reference;

            if (relative < std::numeric_limits<int>::min() || relative > std::numeric_limits<int>::max())
            {
                // One lag that does not fit an int discards the whole list, since a partly filled
                // list would align some files and not others.
                facts.listedLags.clear();
                break;
            }

            facts.listedLags[key] = (int) relative;
        }
    }

    return facts;
}

//==============================================================================
RigLoader::RigLoader (RigPlayer& p) : player (p)
{
    // Each slot has an own stage that lives as long as the loader, and a view that the player
    // reads through. A view can be pointed at a preloaded stage and later back at the own one.
    for (int slot = 0; slot < 2; ++slot)
    {
        stages[slot] = nam::NamStage::create();
        views[slot] = std::make_unique<NamStageSlot> (*stages[slot]);
    }

    player.setSlots (views[0].get(), views[1].get());
}

RigLoader::~RigLoader()
{
    // The player holds raw pointers to the views, so they are taken away before the members that
    // own the views are destroyed.
    player.setSlots (nullptr, nullptr);
}

bool RigLoader::prepare (double newRate, int newBlock, int newChannels)
{
    // A rate that is not positive falls back to 48000, the block is at least one sample and the
    // channel count is 1 or 2, so later code can divide by the rate and size buffers without
    // checking again.
    rate = newRate > 0.0 ? newRate : 48000.0;
    block = std::max (1, newBlock);
    channels = std::clamp (newChannels, 1, 2);
    // The longest lag the alignment table may hold, scaled with the host rate: 2048 samples at
    // 48000 and 1882 at 44100.
    largest = (int) std::ceil (rate * 0.042666666666666665);

    bool ok = player.prepare (rate, block, channels);

    // The call stands before "&& ok" so that each stage is prepared even after an earlier one has
    // failed. Swapping the operands would skip the rest.
    for (auto& stage : stages)
        ok = stage->prepare (rate, block, channels) && ok;

    for (auto& stage : preloaded)
        ok = stage->prepare (rate, block, channels) && ok;

    // Has to be set before the refreshes below: refreshTones and refreshBlend return early while
    // it is false, which is also why a rig loaded before the first prepare gets its shaping here.
    prepared = true;

    if (rigLoaded)
        refreshShaping();

    publishCleanMatchTable();
    alignDelays();
    updatePlannedLatency();
    return ok;
}

void RigLoader::clear()
{
    // Goes back to an empty rig. The order matters: the slots are pointed at the own stages first,
    // then the preloaded stages are dropped, and the own stages are unloaded after that.
    rigLoaded = false;
    rememberedSnap = -1;
    // A job still out for the old rig carries the old serial, so install will throw its result
    // away. jobInFlight is left alone, because that job still has to come back.
    ++serial;
    wanted[0] = wanted[1] = 0;
    position = 0.0;
    player.requestCrossfade (0, 0, 0.0);

    // Must come before the entries are dropped, otherwise a view could keep pointing at a
    // preloaded stage that is being destroyed.
    for (int slot = 0; slot < 2; ++slot)
        views[slot]->exchange (*stages[slot]);

    for (auto& entry : entries)
        dropPreloadStage (entry);

    entries.clear();
    snapshotFiles.clear();
    snapshotLabels.clear();
    workingBudget = 0;
    allPreloaded = false;

    // A request made for the old rig names a stage of its model list.
    player.takePromotion();
    player.resetCrossfade();

    for (auto& stage : stages)
        stage->unload();

    models.clear();
    fileToStage.clear();
    modelRates.clear();
    selected.clear();
    tones.clear();
    extraTones.clear();
    mergedTones.clear();
    blends.clear();
    point = {};
    plan = {};
    slotFiles = {};
    planControls.clear();
    planCaptures.clear();

    rig = RigStage {};
    provider = nullptr;
    matchFacts = {};
    player.setModels (ModelSet {});

    // With every mailbox still busy the player keeps its bands until the next rig posts its own.
    (void) player.publishBands (0, {});
    (void) player.publishBands (1, {});
    applyLevels();
    applyCutFilters();

    player.setBlend (nullptr, {});
    player.setPostGain (1.0f);
    player.setSlotGains (1.0f, 1.0f, true);
    player.requestDelay (0, 0, 0);
    player.requestDelay (1, 0, 0);
    // With no models left, publishing the table posts default entries, which replaces the lags and
    // polarities of the rig before.
    table.clear();
    publishCleanMatchTable();
    updatePlannedLatency();
}

void RigLoader::load (const RigStage& stage, ByteProvider byteProvider, const std::string& deviceKey, CleanMatchSet newFacts)
{
    // Starting from an empty state gives the new rig its own serial and also drops the extra tone
    // controls, so setExtraToneControls has to be called again after each load.
    clear();
    rig = stage;
    applyCutFilters();
    provider = std::move (byteProvider);

    for (const auto& file : rig.models.modelFiles)
    {
        // The index is taken before the push, so for a new key it equals the size of the list,
        // which is where the entry lands. Files named A, B, A give indices 0, 1, 0 and stage ids
        // 1, 2, 1.
        const auto found = std::find_if (models.begin(), models.end(), [&] (const ModelEntry& e) { return e.key == file.file; });
        fileToStage.push_back ((int) (found - models.begin()));

        if (found == models.end())
            models.push_back ({ file.file, nullptr });
    }

    player.setModels (rig.models);

    for (const auto& control : rig.models.controls)
        planControls.push_back ({ control.name, static_cast<int> (control.role), control.sweep, control.values });

    // One plan capture per file in file order, so a file index from the plan can be used directly
    // on modelFiles and fileToStage.
    for (const auto& file : rig.models.modelFiles)
        planCaptures.push_back ({ file.settings, file.inputDb });

    selected = defaultSettingsOf (rig.models);
    point = chooseOperatingPoint (planControls, selected);

    // A default that no capture was taken at: the first value of a control that resolves.
    if (point.name.empty() && resolvePlan (planControls, planCaptures, selected, point, shape).modelA < 0)
        selected = firstPlayableSelection (planControls, planCaptures, selected, point, shape);

    // The default labels below are written per merged tone, so the merge has to run first.
    mergeTones();

    // Every control starts at its own default label.
    for (const auto& tone : mergedTones)
        tones[tone.name] = tone.defaultValue.empty() ? tone.reference : tone.defaultValue;

    for (const auto& blend : rig.blends)
        blends[blend.name] = blend.defaultValue.empty() ? blend.reference : blend.defaultValue;

    matchFacts = std::move (newFacts);
    // NaN marks a stage whose rate is not known yet. publishStage fills in the real rate the first
    // time the stage goes into a slot.
    modelRates.assign (models.size(), std::numeric_limits<double>::quiet_NaN());
    lagBaseKeeper.setCurrentDevice (deviceKey);
    lagBaseKeeper.update (matchFacts, true);
    publishCleanMatchTable();
    // Set before updatePlannedLatency and rebuild, which both do next to nothing while no rig is
    // loaded.
    rigLoaded = true;
    updatePlannedLatency();
    // A budget above zero selects preload mode for this rig, and takeLoadJob branches on this
    // copy. It is taken here because clear has just set it to 0.
    workingBudget = std::max (0, preloadBudget);
    planDirty = true;
    allPreloaded = false;
    refreshShaping();
    rebuild();
}

void RigLoader::updateFacts (CleanMatchSet newFacts)
{
    if (! rigLoaded)
        return;

    // Replaces the alignment facts while the rig keeps playing. The table is published and the
    // slot delays are requested again, since both are computed from these facts; the plan and the
    // loaded stages are not touched.
    matchFacts = std::move (newFacts);
    lagBaseKeeper.update (matchFacts, false);
    publishCleanMatchTable();
    alignDelays();
}

//==============================================================================
std::optional<RigLoader::LoadJob> RigLoader::takeLoadJob()
{
    // Hands out at most one job until install has been called with its result. An empty answer
    // means there is nothing to load now, not that nothing is pending.
    if (jobInFlight || ! rigLoaded)
        return {};

    if (workingBudget > 0)
        return takePreloadJob();

    const auto r = player.takePromotion();

    if (r == 0)
        return {};

    // A request packs the slot into the lowest bit and the stage id into the rest: 5 means slot 1
    // and stage 2. Zero means no request.
    const auto slot = (uint32_t) (r & 1);
    auto stageId = r >> 1;

    // The crossfade only asks for the stage the plan wants in the slot. A request taken
    // after the plan moved on (or made for the rig before) is served with what is wanted
    // now, or answered when the slot now wants nothing.
    if (stageId == 0 || stageId > models.size() || wanted[slot] == 0)
    {
        acknowledge (slot);
        return {};
    }

    jobInFlight = true;
    return jobFor (slot, wanted[slot]);
}

RigLoader::LoadJob RigLoader::jobFor (uint32_t slot, uint64_t stageId) const
{
    // Copies all that the build needs into the job, so the work can run without reading the loader
    // while the rig changes. The stage id has to be between 1 and the number of models.
    const auto& entry = models[stageId - 1];
    LoadJob job;
    job.slot = slot;
    job.stageId = stageId;
    job.key = entry.key;
    job.bytes = entry.bytes;
    job.provider = provider;
    job.rate = rate;
    job.block = block;
    job.channels = channels;
    job.serial = serial;
    return job;
}

// Works only on the job and the result, never on the loader's members. It reports every failure as
// a missing runner instead of throwing, so the caller always has a result to give to install.
RigLoader::Loaded RigLoader::runLoadJob (LoadJob&& job)
{
    Loaded result;
    result.bytes = job.bytes;

    try
    {
        // Bytes kept from an earlier load are used again and the provider is not called. If the
        // provider throws, fetched stays false; if the build throws, the bytes are already in the
        // result and install can still keep them.
        if (result.bytes == nullptr && job.provider)
        {
            result.bytes = std::make_shared<const Bytes> (job.provider (job.key));
            result.fetched = true;
        }

        if (result.bytes != nullptr && ! result.bytes->empty())
            result.runner = nam::buildRunnerForJob (result.bytes, job.rate, job.block, job.channels);
    }
    catch (...)
    {
        // An unreadable file or a runner that cannot be built: no runner.
        result.runner = nullptr;
    }

    result.job = std::move (job);
    return result;
}

void RigLoader::install (Loaded&& result)
{
    // Cleared before the serial check, because a result for an older rig must also free the job
    // place. Returning first would block all later loads.
    jobInFlight = false;

    if (result.job.serial != serial || ! rigLoaded)
        return;

    const auto s = result.job.stageId;
    const auto slot = result.job.slot & 1;

    // Kept even when no runner could be built, so that the file is not fetched again. Empty bytes
    // are not kept, which leaves a later job free to ask the provider once more.
    if (result.fetched && result.bytes != nullptr && ! result.bytes->empty() && s >= 1 && s <= models.size()
        && models[s - 1].bytes == nullptr)
    {
        models[s - 1].bytes = result.bytes;
        ++cachedBytes;
    }

    if (result.job.preload)
    {
        installPreloaded (std::move (result));
        return;
    }

    if (result.runner != nullptr && stages[slot]->install (std::move (result.runner)))
    {
        stages[slot]->publish();
        publishStage (slot, *stages[slot], s);
    }
    else
    {
        // A failed load is still answered, so that the player does not wait for a stage that will
        // not come.
        acknowledge (slot);
    }
}

void RigLoader::publishStage (unsigned slot, nam::NamStage& stage, uint64_t s)
{
    // The stage it replaces stays alive: an own stage lives with the loader, a preloaded one
    // that has played is only ever retired.
    views[slot & 1]->exchange (stage);

    // The rate is recorded first, because the table, the planned latency and the other slot's
    // delay all read it. Captures aligned per model rate can shift when one rate becomes known,
    // hence the new delay requests.
    if (s >= 1 && s <= modelRates.size())
    {
        modelRates[s - 1] = stage.modelRate();
        publishCleanMatchTable();
        updatePlannedLatency();

        if (matchFacts.perModelRate)
            alignDelays();
    }

    const auto delay = std::clamp (delayOfStage (s, stage.modelRate()), 0, maxSlotDelay);

    // A request left in place (preload mode) is answered by the stage it gets.
    if (const auto r = player.promotionRequest(); r != 0 && (r & 1) == (slot & 1))
        player.clearPromotion (r);

    // Posted last, when the view already points at the new stage and its delay has been worked
    // out, so the slot is not announced before it can run.
    player.postSlotLoaded ((int) (slot & 1), s, prewarmAtHostRate (stage), delay);
}

void RigLoader::acknowledge (uint32_t slot)
{
    player.acknowledge ((int) (slot & 1));
}

void RigLoader::collect()
{
    // Preloaded and retired stages are included as well as the two own ones, since any of them may
    // have been in a slot.
    for (auto* list : { &preloaded, &retired })
        for (auto& stage : *list)
            stage->collect();

    for (auto& stage : stages)
        stage->collect();
}

int64_t RigLoader::prewarmAtHostRate (const nam::NamStage& stage) const
{
    const auto tail = (double) stage.tailSamples();

    if (tail <= 0.0)
        return 0;

    // The tail is counted in samples at the model's rate and scaled to the host's. A tail of 4800
    // at 48000 becomes 9600 at a host rate of 96000, and the stage's latency and one block are
    // added. A stage without a tail needs no prewarming and returns 0 above.
    const auto m = effectiveModelRate (stage.modelRate());
    const auto ratio = rate > 0.0 && m > 0.0 ? rate / m : 1.0;
    return (int64_t) std::ceil (tail * ratio) + stage.latencySamples() + block;
}

int RigLoader::latencySamples() const noexcept
{
    // The larger of what plays now and what any capture of the rig may need, so the figure does
    // not fall when the plan moves to a capture with less delay.
    return std::max ({ views[0]->current()->latencySamples(), views[1]->current()->latencySamples(), plannedLatency.load() });
}

void RigLoader::updatePlannedLatency()
{
    // A capture's delay follows from its rate and the host's alone, so a host that reads
    // the latency once at activation reads the figure the capture will play with.
    int latency = 0;

    if (rigLoaded && prepared)
        for (size_t i = 0; i < models.size(); ++i)
            latency = std::max (latency, (int) nam::resamplingDelay (rate, std::isnan (modelRates[i]) ? 0.0 : modelRates[i]));

    plannedLatency.store (latency);
}

//==============================================================================
const ModelFile* RigLoader::modelFileAt (int file) const noexcept
{
    // Returns null for a file index outside the list, including the -1 that the plan uses for no
    // capture.
    return file >= 0 && file < (int) rig.models.modelFiles.size() ? &rig.models.modelFiles[(size_t) file] : nullptr;
}

uint64_t RigLoader::stageOfFile (int file) const noexcept
{
    // Stage ids are one above the index into models, which leaves 0 free to mean that no stage is
    // wanted.
    return file >= 0 && file < (int) fileToStage.size() ? (uint64_t) fileToStage[(size_t) file] + 1 : 0;
}

uint64_t RigLoader::stageOfKey (const std::string& key) const noexcept
{
    for (size_t i = 0; i < models.size(); ++i)
        if (models[i].key == key)
            return (uint64_t) i + 1;

    return 0;
}

int RigLoader::shownFile (int slot) const noexcept
{
    return fileOfStage (slot, player.currentStage (slot & 1));
}

int RigLoader::fileOfStage (int slot, uint64_t stageId) const noexcept
{
    if (stageId == 0)
        return -1;

    // Several files can share one stage, so the id alone does not name the file. The file planned
    // for this slot is preferred, and only then the first one in the list that uses the stage.
    const auto planned = (slot & 1) == 0 ? slotFiles.fileA : slotFiles.fileB;

    if (stageOfFile (planned) == stageId)
        return planned;

    for (int file = 0; file < (int) fileToStage.size(); ++file)
        if (stageOfFile (file) == stageId)
            return file;

    return -1;
}

// Works out from the current selection what each slot should hold, and sends gains and crossfade
// to the player. It loads nothing itself: a stage that is wanted but not present arrives later
// through a job.
void RigLoader::rebuild()
{
    applyLevels();

    if (! rigLoaded)
        return;

    plan = resolvePlan (planControls, planCaptures, selected, point, shape);

    // In snap mode the plan is reduced to one capture. rememberedSnap carries the last choice from
    // one rebuild to the next, and clear resets it to -1.
    if (interpolationMode == 1 && plan.lower >= 0)
        snapToOneCapture (plan, rememberedSnap);

    // The list of stages to build ahead is made anew only when the files or labels it was made
    // from have changed, not each time the operating point moves between the same captures.
    if (workingBudget > 0 && (planDirty || ! preloadPlanCurrent()))
        planPreloads();

    if (plan.modelA < 0)
    {
        slotFiles = {};
        wanted[0] = wanted[1] = 0;
        position = 0.0;
    }
    else if (plan.modelA == plan.modelB || plan.lower == plan.upper)
    {
        // One capture plays alone. It stays in the slot that holds it, or that is loading it
        // unheard, or else goes into the slot that is not heard so that the crossfade moves
        // over to it; the other slot wants nothing and parks once it is silent. Where the
        // audio thread stands decides, not the position last asked for: the slot last asked
        // for may never have played (its load not served yet), and a capture asked into the
        // slot that is heard waits there for a silence that never comes.
        const auto file = plan.modelA;
        const auto s = stageOfFile (file);
        const auto heardPosition = player.crossfadePosition();
        // At position 0 only slot 0 is heard, at 1 only slot 1, and anywhere between both are. The
        // starting choice is the quieter slot: at 0.3 that is slot 1.
        const bool heard[2] = { heardPosition < 1.0, heardPosition > 0.0 };
        int into = heardPosition >= 0.5 ? 0 : 1;

        if (s != 0)
        {
            // Reads wanted as the previous rebuild left it, so it has to run before wanted is
            // overwritten below. The loop after it overrides this one, because a slot that already
            // holds the capture is better than one still loading it.
            for (int slot = 0; slot < 2; ++slot)
                if (wanted[slot] == s && ! heard[slot])
                    into = slot;

            for (int slot = 0; slot < 2; ++slot)
                if (player.currentStage (slot) == s)
                    into = slot;
        }

        slotFiles = {};
        const auto* model = modelFileAt (file);
        const auto level = model != nullptr ? model->inputDb : 0.0;
        (into == 0 ? slotFiles.fileA : slotFiles.fileB) = file;
        (into == 0 ? slotFiles.levelA : slotFiles.levelB) = level;
        slotFiles.mix = into;
        wanted[into] = s;
        // The other slot wants nothing, and the position sits fully on the chosen slot at 0 or 1.
        wanted[1 - into] = 0;
        position = into;
    }
    else
    {
        slotFiles = slotModels (plan, planCaptures);
        wanted[0] = stageOfFile (slotFiles.fileA);
        wanted[1] = stageOfFile (slotFiles.fileB);

        // Snap mode asks for just the slot on the nearer side of the mix, so no load is started
        // for a capture that would not be heard.
        if (interpolationMode == 1)
            wanted[slotFiles.mix >= 0.5 ? 0 : 1] = 0;

        position = std::clamp (slotFiles.mix, 0.0, 1.0);
    }

    // The level and mix fields were filled by whichever branch ran, so both gains belong to the
    // same plan as the crossfade request. alignDelays also reads slotFiles and has to follow that
    // choice.
    player.setSlotGains (gainOfDecibels (slotFiles.levelA), gainOfDecibels (slotFiles.levelB), true);
    player.setPostGain (gainOfDecibels (plan.gainDb));
    player.requestCrossfade (wanted[0], wanted[1], position);
    alignDelays();

    // The operating point's label follows the capture that plays.
    if (! point.name.empty() && plan.modelA >= 0)
        if (const auto* model = modelFileAt (plan.modelA))
            if (const auto it = model->settings.find (point.name); it != model->settings.end())
                selected[point.name] = it->second;
}

bool RigLoader::setControlPosition (const std::string& name, double x)
{
    if (! rigLoaded)
        return false;

    // The operating point moves continuously and is the one control that keeps its exact value.
    // Other plan controls jump to their nearest label, while tones and blends round to a whole
    // number.
    if (! point.name.empty() && name == point.name)
    {
        point.value = std::clamp (x, 0.0, (double) point.maximum);
        rebuild();
        return true;
    }

    for (const auto& control : planControls)
    {
        if (control.name != name)
            continue;

        // Goes on through setControl, which applies the rule that a capture must exist. The two
        // methods call each other but cannot loop, because setControl comes back here only for the
        // operating point, and that is handled above.
        const auto label = nearestLabel (control, x);
        return ! label.empty() && setControl (name, label);
    }

    for (const auto& tone : mergedTones)
    {
        if (tone.name != name || tone.sweep <= 0)
            continue;

        tones[name] = decimalOf (x, tone.sweep);
        // Placement "pre" is place 0 and any other placement is place 1. Only the changed side is
        // rebuilt.
        refreshTones (tone.placement == "pre" ? 0 : 1);
        return true;
    }

    for (const auto& blend : rig.blends)
    {
        if (blend.name != name || blend.sweep <= 0)
            continue;

        blends[name] = decimalOf (x, blend.sweep);
        refreshBlend();
        return true;
    }

    return false;
}

bool RigLoader::setControl (const std::string& name, const std::string& label)
{
    if (! rigLoaded)
        return false;

    for (const auto& control : rig.models.controls)
    {
        if (control.name != name)
            continue;

        if (! point.name.empty() && name == point.name)
        {
            // The operating point takes its label as a number, and a negative parse result refuses
            // the change.
            const auto n = parseShortDecimal (label);
            return n >= 0 && setControlPosition (name, n);
        }

        // The change is tried on a copy, so a label that leads to no capture leaves the current
        // selection as it was.
        auto trial = selected;

        if (rig.models.chooseModelFile (trial, name, label) == nullptr)
            return false;

        selected = std::move (trial);
        rebuild();
        return true;
    }

    for (const auto& tone : mergedTones)
    {
        if (tone.name != name)
            continue;

        // A tone without a sweep accepts only the labels of its listed positions. One with a sweep
        // can stand between them, so its label is not compared with the list.
        if (tone.sweep < 1
            && std::none_of (tone.positions.begin(), tone.positions.end(), [&] (const TonePosition& p) { return p.value == label; }))
            return false;

        tones[name] = label;
        refreshTones (tone.placement == "pre" ? 0 : 1);
        return true;
    }

    for (const auto& blend : rig.blends)
    {
        if (blend.name != name)
            continue;

        blends[name] = label;
        refreshBlend();
        return true;
    }

    return false;
}

double RigLoader::nearestMeasured (double x) const
{
    if (plan.points.empty())
        return x;

    double best = plan.points.front().position;

    // The comparison is strict, so on a tie the point listed first stays. With points at 3 and 5
    // in that order, 4 gives 3. Without any points the position comes back unchanged.
    for (const auto& p : plan.points)
        if (std::abs (p.position - x) < std::abs (best - x))
            best = p.position;

    return best;
}

//==============================================================================
void RigLoader::applyLevels()
{
    if (rig.kind != StageKind::nam)
    {
        player.setInputGain (gainOfDecibels (trimDb));
        player.setOutputGain (1.0f);
        return;
    }

    // A level set by the user replaces the rig's own figure, while the trim is added on top of
    // either. A rig input of -6 dB with a trim of 2 dB gives -4 dB.
    player.setInputGain (gainOfDecibels (inputLevelDb.value_or (rig.inputDb) + trimDb));
    player.setOutputGain (gainOfDecibels (outputLevelDb.value_or (rig.outputDb)));
}

void RigLoader::applyCutFilters()
{
    player.setCutFilters (usableCut (rig.highPass, rig.kind), usableCut (rig.lowPass, rig.kind));
}

void RigLoader::refreshTones (int place)
{
    // Nothing is posted before prepare has run; prepare calls refreshShaping afterwards, so no
    // change is lost.
    if (! prepared)
        return;

    player.rebuildCurves (place, mergedTones, tones);
    // Busy mailboxes keep the bands playing now; the next tone change posts again.
    (void) player.rebuildBands (place, mergedTones, tones);
}

void RigLoader::mergeTones()
{
    const auto extraNamed = [this] (const std::string& name)
    {
        return std::find_if (extraTones.begin(), extraTones.end(), [&] (const ToneControl& t) { return t.name == name; });
    };

    // The rig's order is kept. An extra tone with the name of a rig tone takes its place, and the
    // others go at the end: bass and treble with extras treble and air give bass, the extra
    // treble, air.
    mergedTones.clear();

    for (const auto& tone : rig.tones)
    {
        const auto extra = extraNamed (tone.name);
        mergedTones.push_back (extra != extraTones.end() ? *extra : tone);
    }

    for (const auto& extra : extraTones)
    {
        const bool onStage = std::any_of (rig.tones.begin(), rig.tones.end(), [&] (const ToneControl& t) { return t.name == extra.name; });

        if (! onStage)
            mergedTones.push_back (extra);
    }
}

void RigLoader::setExtraToneControls (std::vector<ToneControl> extra)
{
    if (! rigLoaded)
        return;

    extraTones = std::move (extra);
    mergeTones();

    // Only tones without a label get their default, so a knob already turned keeps its setting
    // when the extra controls change.
    for (const auto& tone : mergedTones)
        if (tones.find (tone.name) == tones.end())
            tones[tone.name] = tone.defaultValue.empty() ? tone.reference : tone.defaultValue;

    refreshShaping();
}

void RigLoader::refreshShaping()
{
    refreshTones (0);
    refreshTones (1);
    refreshBlend();
}

void RigLoader::refreshBlend()
{
    if (! prepared)
        return;

    const auto* blend = rig.blends.empty() ? nullptr : &rig.blends.front();
    player.setBlend (blend, blend != nullptr ? labelIn (blends, blend->name, blend->defaultValue) : std::string());
}

//==============================================================================
double RigLoader::rateOfKey (const std::string& key) const
{
    const auto s = stageOfKey (key);

    // Until a stage has been published its rate is unknown, and 48000 is assumed for it.
    if (s == 0 || std::isnan (modelRates[s - 1]))
        return 48000.0;

    return effectiveModelRate (modelRates[s - 1]);
}

int RigLoader::delayOfStage (uint64_t s, double stageModelRate) const
{
    const auto key = s >= 1 && s <= models.size() ? models[s - 1].key : std::string();
    // The stage's own rate is passed in and takes priority over the recorded one for its key. The
    // lookup holds a reference to the local key, so it must not be kept beyond this call.
    const RateLookup lookup = [this, &key, stageModelRate] (const std::string& k)
    {
        return k == key ? effectiveModelRate (stageModelRate) : rateOfKey (k);
    };

    return delayOfModel (matchFacts, key, rate, stageModelRate, lookup);
}

void RigLoader::alignDelays()
{
    if (! rigLoaded)
        return;

    const int files[2] = { slotFiles.fileA, slotFiles.fileB };

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto s = stageOfFile (files[slot]);
        // A slot without a planned file is sent stage 0 with delay 0, which clears what was asked
        // for it before.
        player.requestDelay (slot, s, s != 0 ? delayOfStage (s, views[slot]->current()->modelRate()) : 0);
    }
}

void RigLoader::publishCleanMatchTable()
{
    const RateLookup lookup = [this] (const std::string& k) { return rateOfKey (k); };
    // Entry i belongs to stage id i + 1, and there are at least 16 entries even for a small rig.
    // Unused ones keep their default values.
    std::vector<RigPlayer::CleanMatchEntry> next (std::max<size_t> (16, models.size()));
    inRange = rawFit = true;

    for (size_t i = 0; i < models.size(); ++i)
    {
        const auto& key = models[i].key;
        const auto recorded = std::isnan (modelRates[i]) ? 0.0 : modelRates[i];
        const auto d = lagOf (matchFacts, key, rate, effectiveModelRate (recorded), lagBaseKeeper.value(), 0);

        // Range is judged only after prepare, since largest is not worked out before. The entry
        // itself is clamped, so a lag of -5 is published as 0 while inRange records that it did
        // not fit.
        if (prepared && (d < 0 || d > largest))
            inRange = false;

        auto& entry = next[i];
        entry.lag = std::clamp (d, 0, largest);

        // A measured fit brings its own polarity and wins over the plain polarity flag, which is
        // used only for files without a fit.
        if (const auto fit = matchFacts.fitted.find (key); fit != matchFacts.fitted.end())
        {
            entry.polarity = fit->second.inverted;

            for (int j = 0; j < 2; ++j)
                entry.allpass[j] = allpassCoefficient (fit->second.allpassHz[j], rate);
        }
        else if (const auto flag = matchFacts.polarity.find (key); flag != matchFacts.polarity.end())
        {
            entry.polarity = flag->second;
        }

        // Half a sample above the bound is the first value that would round past it: 128.4 still
        // fits, 128.5 rounds to 129 and does not.
        if (prepared && rawDelayOf (matchFacts, key, rate, recorded, lookup) >= maxSlotDelay + 0.5)
            rawFit = false;
    }

    table = next;
    player.setCleanMatchTable (std::move (next), largest, 0);
}

//==============================================================================
// Preload mode: stages built ahead of the audio thread's requests, one job at a time, and
// handed to a slot when the audio thread asks for them.

int RigLoader::findPreloadEntry (uint64_t s, uint32_t slot) const noexcept
{
    // An entry is identified by stage and slot together. A capture reachable in both slots has two
    // entries, and each builds a stage of its own, because one stage cannot run in two slots at
    // once.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].stageId == s && entries[i].slot == slot)
            return (int) i;

    return -1;
}

bool RigLoader::playsInASlot (const nam::NamStage* stage) const noexcept
{
    return stage != nullptr && (views[0]->current() == stage || views[1]->current() == stage);
}

void RigLoader::dropPreloadStage (PreloadEntry& entry)
{
    if (entry.stage == nullptr)
        return;

    const auto found = std::find_if (preloaded.begin(), preloaded.end(), [&] (const auto& p) { return p.get() == entry.stage; });

    if (found != preloaded.end())
    {
        // The audio thread may still run a stage that has been in a slot this chunk.
        if (entry.published)
            retired.push_back (std::move (*found));

        preloaded.erase (found);
    }

    entry.stage = nullptr;
}

void RigLoader::releaseStages()
{
    std::vector<PreloadEntry> kept;

    // A loading entry is kept even if nobody wants it any more, because installPreloaded looks it
    // up when its job returns. The list is rebuilt here, so indices and references into entries
    // are invalid after this call.
    for (auto& entry : entries)
    {
        if (entry.wanted || playsInASlot (entry.stage) || entry.state == PreloadEntry::loading)
            kept.push_back (entry);
        else
            dropPreloadStage (entry);
    }

    entries = std::move (kept);
}

void RigLoader::updateLoading()
{
    if (allPreloaded || workingBudget <= 0 || ! rigLoaded)
        return;

    bool anyWanted = false;

    for (const auto& entry : entries)
    {
        if (! entry.wanted)
            continue;

        anyWanted = true;

        // Ready, failed and without bytes all count as finished, so one bad file cannot hold up
        // the rest. An empty list does not count as finished.
        if (entry.state == PreloadEntry::notStarted || entry.state == PreloadEntry::loading)
            return;
    }

    allPreloaded = anyWanted;
}

RigLoader::LoadJob RigLoader::startEntry (size_t index)
{
    // Marks the entry before the job leaves, so that neither a replan nor a second request starts
    // the same stage again.
    auto& entry = entries[index];
    entry.state = PreloadEntry::loading;
    auto job = jobFor (entry.slot, entry.stageId);
    job.preload = true;
    jobInFlight = true;
    return job;
}

std::optional<RigLoader::LoadJob> RigLoader::takePreloadJob()
{
    // A stage that is already built is handed over first, with no job needed. What is left then
    // comes in order: the player's open request, followed by the planned entries from front to
    // back.
    promotePending();

    if (! prepared)
        return {};

    updateLoading();

    // The request stays set until its stage is posted or it is answered.
    if (const auto r = player.promotionRequest(); r != 0)
    {
        const auto slot = (uint32_t) (r & 1);

        // A request without a stage, or for one outside the current list, is removed and answered,
        // as it could never be served.
        if (r < 2 || (r >> 1) > models.size())
        {
            player.clearPromotion (r);
            acknowledge (slot);
            return {};
        }

        auto index = findPreloadEntry (r >> 1, slot);

        if (index < 0)
        {
            PreloadEntry entry;
            entry.stageId = r >> 1;
            entry.slot = slot;
            entries.push_back (entry);
            index = (int) entries.size() - 1;
        }

        const auto state = entries[(size_t) index].state;

        // Missing bytes are tried again on request, since the provider may deliver them this time.
        // An entry that failed to build is not, and promotePending answers requests for it.
        if (state == PreloadEntry::notStarted || state == PreloadEntry::noBytes)
            return startEntry ((size_t) index);
    }

    // Once the first set is complete, later entries are built only when the player asks for them,
    // unless keepPreloading is set.
    if (allPreloaded && ! keepPreloading)
        return {};

    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].wanted && entries[i].state == PreloadEntry::notStarted)
            return startEntry (i);

    return {};
}

void RigLoader::installPreloaded (Loaded&& result)
{
    const auto s = result.job.stageId;
    const auto slot = result.job.slot & 1;
    const auto index = findPreloadEntry (s, slot);

    if (index < 0 || entries[(size_t) index].state != PreloadEntry::loading)
        return;

    auto& entry = entries[(size_t) index];

    if (result.runner != nullptr)
    {
        auto stage = nam::NamStage::create();

        // install refuses a runner that the stage could not prepare for.
        if (prepared)
            (void) stage->prepare (rate, block, channels);

        if (stage->install (std::move (result.runner)))
        {
            // The entry keeps a plain pointer while the preloaded list owns the stage. The pointer
            // stays valid when the list grows, because only the owning pointers move.
            entry.stage = stage.get();
            preloaded.push_back (std::move (stage));
            entry.state = PreloadEntry::ready;
        }
        else
        {
            entry.state = PreloadEntry::failed;
        }
    }
    else
    {
        // Bytes without a runner mean the file could not be used, which is final for this entry.
        // No bytes at all leaves it open for another try.
        entry.state = result.bytes != nullptr && ! result.bytes->empty() ? PreloadEntry::failed : PreloadEntry::noBytes;
    }

    // The player may have asked for this very stage while it was being built. It is then activated
    // or refused at once instead of at the next takeLoadJob.
    if (const auto r = player.promotionRequest(); r != 0 && (r >> 1) == s && (r & 1) == slot)
    {
        if (entry.state == PreloadEntry::ready)
        {
            activateStage ((size_t) index);
        }
        else
        {
            player.clearPromotion (r);
            acknowledge (slot);
        }
    }

    releaseStages();
    updateLoading();
}

void RigLoader::promotePending()
{
    if (workingBudget <= 0 || ! rigLoaded)
        return;

    const auto r = player.promotionRequest();

    if (r < 2 || (r >> 1) > models.size())
        return;

    const auto index = findPreloadEntry (r >> 1, (uint32_t) (r & 1));

    if (index < 0)
        return;

    // Only a ready or failed entry settles the request. In any other state it stays set, so that
    // takePreloadJob can start the load or a running one can finish.
    if (entries[(size_t) index].state == PreloadEntry::ready)
    {
        activateStage ((size_t) index);
    }
    else if (entries[(size_t) index].state == PreloadEntry::failed)
    {
        player.clearPromotion (r);
        acknowledge ((uint32_t) (r & 1));
    }
}

void RigLoader::activateStage (size_t index)
{
    auto& entry = entries[index];

    // Not in any slot yet, so the audio thread is not running it.
    if (entry.stage->tailSamples() == 0)
        entry.stage->flush();

    // Set before the stage reaches a slot: from here on dropPreloadStage has to retire it instead
    // of destroying it.
    entry.published = true;
    publishStage (entry.slot, *entry.stage, entry.stageId);
    // The stage just replaced may have been kept only because it was playing, so it can be let go
    // now. The entry reference must not be used after this line.
    releaseStages();
}

std::vector<RigLoader::StagePair> RigLoader::reachableStages (const TextMap& selection) const
{
    // Lists the stage and slot pairs that turning the operating point can ask for under one
    // selection. The current value is sampled first, and since the order carries over to the
    // entries, what is needed now is also loaded first.
    std::vector<StagePair> pairs;
    const auto add = [&] (int file, uint32_t slot)
    {
        const StagePair pair { stageOfFile (file), slot };

        if (pair.first != 0 && std::find (pairs.begin(), pairs.end(), pair) == pairs.end())
            pairs.push_back (pair);
    };

    const auto planAt = [&] (double value)
    {
        auto at = point;
        at.value = value;
        return resolvePlan (planControls, planCaptures, selection, at, shape);
    };

    const auto current = planAt (point.value);
    std::vector<double> values { point.value, 0.0, (double) point.maximum };

    for (size_t i = 0; i < current.points.size(); ++i)
    {
        values.push_back (current.points[i].position);

        // The middle of each gap is sampled too, because between two points both neighbours play
        // together. Points at 2 and 6 add the values 2, 4 and 6.
        if (i + 1 < current.points.size())
            values.push_back (0.5 * (current.points[i].position + current.points[i + 1].position));
    }

    for (const auto value : values)
    {
        auto trial = planAt (value);
        const auto both = slotModels (trial, planCaptures);
        add (both.fileA, 0);
        add (both.fileB, 1);

        // The same point played as one capture, as the snap mode would with nothing remembered.
        int noSnapYet = -1;
        snapToOneCapture (trial, noSnapYet);
        const auto single = slotModels (trial, planCaptures);

        if (single.mix < 0.5)
            add (single.fileA, 0);
        else
            add (single.fileB, 1);
    }

    return pairs;
}

bool RigLoader::preloadPlanCurrent() const
{
    // Compares the plan with the files and labels noted by planPreloads. The operating point's own
    // label is left out, as its whole range is already covered by the pairs that were planned.
    if (snapshotFiles.size() != plan.points.size())
        return false;

    for (size_t i = 0; i < plan.points.size(); ++i)
        if (snapshotFiles[i] != plan.points[i].file)
            return false;

    size_t label = 0;

    for (const auto& control : planControls)
    {
        if (control.name == point.name)
            continue;

        const auto it = selected.find (control.name);
        const auto& now = it != selected.end() ? it->second : std::string();

        if (label >= snapshotLabels.size() || snapshotLabels[label++] != now)
            return false;
    }

    return label == snapshotLabels.size();
}

void RigLoader::planPreloads()
{
    // Judges the old list before it is replaced. Afterwards the new entries that have not started
    // would hide that the first set was complete.
    updateLoading();
    planDirty = false;
    snapshotFiles.clear();
    snapshotLabels.clear();

    for (const auto& p : plan.points)
        snapshotFiles.push_back (p.file);

    // A named empty string, because labelIn returns its fallback by reference.
    const std::string none;

    for (const auto& control : planControls)
        if (control.name != point.name)
            snapshotLabels.push_back (labelIn (selected, control.name, none));

    auto wantedPairs = reachableStages (selected);

    // Other selections a single capture's settings lead to, the closest first.
    std::vector<std::pair<int, TextMap>> variants;

    for (const auto& capture : planCaptures)
    {
        // Each capture suggests the selection that its own settings would give. The number of
        // labels that differ from the current ones measures how far away it is; the operating
        // point does not count.
        auto variant = selected;
        int changed = 0;

        for (const auto& [name, label] : capture.settings)
        {
            if (name == point.name)
                continue;

            if (labelIn (variant, name, none) != label)
            {
                variant[name] = label;
                ++changed;
            }
        }

        const bool repeated = std::any_of (variants.begin(), variants.end(), [&] (const auto& v) { return v.second == variant; });

        if (changed > 0 && ! repeated)
            variants.emplace_back (changed, std::move (variant));
    }

    std::stable_sort (variants.begin(), variants.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& variant : variants)
    {
        const auto reached = reachableStages (variant.second);
        std::vector<StagePair> fresh;

        for (const auto& pair : reached)
            if (std::find (wantedPairs.begin(), wantedPairs.end(), pair) == wantedPairs.end())
                fresh.push_back (pair);

        // The budget counts stage and slot pairs, and a variant is added whole or not at all. The
        // current selection's pairs are always in. With a budget of 8 and 4 pairs in, a variant
        // with 3 new pairs fits, the next with 2 does not, and a later one with 1 still does.
        if (! reached.empty() && (size_t) workingBudget >= fresh.size() + wantedPairs.size())
            wantedPairs.insert (wantedPairs.end(), fresh.begin(), fresh.end());
    }

    std::vector<PreloadEntry> next;
    std::vector<bool> taken (entries.size(), false);

    for (const auto& pair : wantedPairs)
    {
        const auto index = findPreloadEntry (pair.first, pair.second);
        PreloadEntry entry;

        if (index >= 0)
        {
            // An entry that exists already is carried over with its state and stage, so a replan
            // does not build it again.
            entry = entries[(size_t) index];
            taken[(size_t) index] = true;
        }
        else
        {
            entry.stageId = pair.first;
            entry.slot = pair.second;
        }

        entry.wanted = true;
        next.push_back (entry);
    }

    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (! taken[i])
        {
            // Entries no longer planned are passed on as unwanted instead of being dropped here,
            // and releaseStages then decides which of them still play or load and have to stay.
            next.push_back (entries[i]);
            next.back().wanted = false;
        }
    }

    entries = std::move (next);
    releaseStages();
}

} // namespace quorvane::rigplayer
