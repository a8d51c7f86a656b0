#include "capture/rig/RigPlayer.h"

#include "capture/model/NamStage.h"
#include "capture/rig/ToneCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorvane::rigplayer
{
namespace
{
constexpr int64_t silentLimit = (int64_t (1) << 61) - 1;
constexpr int mixDelayLength = 16384;
constexpr double toneSeconds = 0.1;

template <typename Table, typename Entries>
void fillCleanTable (Table& target, const Entries& entries)
{
    // Entry by entry: a chunk may see some entries old and some new, never a torn one.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& e = target.entries[i];
        e.lag.store (entries[i].lag, std::memory_order_relaxed);
        e.polarity.store (entries[i].polarity, std::memory_order_relaxed);
        e.allpass[0].store (entries[i].allpass[0], std::memory_order_relaxed);
        e.allpass[1].store (entries[i].allpass[1], std::memory_order_relaxed);
    }

    target.count.store (entries.size(), std::memory_order_release);
}

int orderOf (const EdgeFilter& f) { return f.isOn() ? std::clamp ((f.dbPerOct + 3) / 6, 1, 8) : 0; }
int placeOf (const EdgeFilter& f) { return ! f.isOn() ? 0 : f.placement == "pre" ? 1 : 2; }
} // namespace

//==============================================================================
bool NamStageSlot::process (float** channels, int numChannels, int numSamples, bool run) noexcept
{
    return current()->process (channels, numChannels, numSamples, run);
}

int NamStageSlot::latencySamples() const noexcept { return current()->latencySamples(); }
uint64_t NamStageSlot::drainedSamples() const noexcept { return current()->drainedSamples(); }

//==============================================================================
float RigPlayer::Gain::advance (int n, double sampleRate, float t) noexcept
{
    const auto c = current;
    const auto k = std::exp (-n / (0.01 * sampleRate));
    const auto d = (double) (c - t) * k;
    auto next = std::abs (d) < 1e-30 ? t : (float) (t + d);

    // A step that no longer moves the value lands on the target.
    if (next == c)
        next = t;

    current = next;
    return next;
}

void RigPlayer::Gain::applyTo (float* const* io, int numChannels, int n, double sampleRate, float t) noexcept
{
    const auto c = current;

    if (c == 1.0f && t == 1.0f)
        return;

    const auto next = advance (n, sampleRate, t);
    const auto step = (next - c) / (float) n;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto g = c;

        for (int i = 0; i < n; ++i)
        {
            g += step;
            io[ch][i] *= g;
        }
    }
}

void RigPlayer::Gain::apply (float* const* io, int numChannels, int n, double sampleRate) noexcept
{
    applyTo (io, numChannels, n, sampleRate, target.load (std::memory_order_relaxed));
}

//==============================================================================
RigPlayer::RigPlayer()
{
    for (auto& m : mailboxes)
        for (auto& s : m.sets)
            s = initBandSet();

    blendDry.current = 0.0f;
    mix = 0.5f;

    for (auto& ring : scopeRings)
        ring = std::make_unique<std::atomic<float>[]> ((size_t) scopeRingLength);
}

RigPlayer::~RigPlayer() = default;

bool RigPlayer::prepare (double sampleRate, int maxBlock, int numChannels)
{
    if (! (sampleRate > 0.0) || maxBlock < 1 || numChannels < 1 || numChannels > 2)
        return false;

    rate = sampleRate;
    block = maxBlock;
    channels = numChannels;

    for (int c = 0; c < 2; ++c)
    {
        zeros[c].assign ((size_t) block, 0.0f);
        slotB[c].assign ((size_t) block, 0.0f);
        dry[c].assign ((size_t) block, 0.0f);
    }

    alignScratch.assign ((size_t) block, 0.0f);
    tapCopy.assign ((size_t) block, 0.0f);
    mixDelay.prepare (channels, block, mixDelayLength);
    blendDelay.prepare (channels, block, mixDelayLength);

    for (int s = 0; s < 3; ++s)
    {
        // A tone stage that refuses stays out: its process refuses every block
        // and the rest of the chain plays on.
        (void) tone[s].prepare (rate, block, channels, toneSeconds);

        if (! toneFir[s].empty())
        {
            const float* data = toneFir[s].data();
            tone[s].setImpulse (&data, 1, (int) toneFir[s].size(), rate);
        }

        skipTone[s].store (toneFir[s].empty());
    }

    cleanMatch.prepare (rate, block, channels);
    bands[0].prepare (rate);
    bands[1].prepare (rate);
    forceCutDesign = true;
    prepared = true;
    reset();
    return true;
}

void RigPlayer::reset() noexcept
{
    align[0].clear();
    align[1].clear();
    bands[0].reset();
    bands[1].reset();
    lastChannels = 0;
    cleanMatch.reset();

    for (int c = 0; c < 2; ++c)
    {
        std::fill (zeros[c].begin(), zeros[c].end(), 0.0f);
        std::fill (slotB[c].begin(), slotB[c].end(), 0.0f);
        std::fill (dry[c].begin(), dry[c].end(), 0.0f);
    }

    std::fill (alignScratch.begin(), alignScratch.end(), 0.0f);
    std::fill (tapCopy.begin(), tapCopy.end(), 0.0f);
}

void RigPlayer::suspend() noexcept
{
    suspended = true;
    silentCount.store (silentLimit);
    tone[0].clearState();
    tone[1].clearState();
    tone[2].clearState();

    for (int c = 0; c < 2; ++c)
        std::fill (dry[c].begin(), dry[c].end(), 0.0f);

    blendDelay.clear();

    bands[0].clearStates();
    bands[1].clearStates();
    align[0].clear();
    align[1].clear();
    cleanMatch.reset();
    cleanMatch.suspended = true;
    cleanMatch.active = false;
    lastChannels = 0;
    resumed = true;
}

//==============================================================================
void RigPlayer::setSlotGains (float a, float b, bool use) noexcept
{
    slotGain[0].target.store (a);
    slotGain[1].target.store (b);
    useSlotGains.store (use);
}

void RigPlayer::setCutFilters (const EdgeFilter& highPass, const EdgeFilter& lowPass) noexcept
{
    cutHz[0].store (highPass.hz, std::memory_order_relaxed);
    cutOrder[0].store (orderOf (highPass), std::memory_order_relaxed);
    cutPlace[0].store (placeOf (highPass), std::memory_order_relaxed);
    cutHz[1].store (lowPass.hz, std::memory_order_relaxed);
    cutOrder[1].store (orderOf (lowPass), std::memory_order_relaxed);
    cutPlace[1].store (placeOf (lowPass), std::memory_order_relaxed);
    cutChanges.fetch_add (1);
}

bool RigPlayer::publishBands (int place, const std::vector<BandSection>& sections)
{
    auto set = initBandSet();
    dropped = 0;

    for (const auto& s : sections)
    {
        if (set.count < maxBands)
            set.sections[set.count++] = s;
        else
            ++dropped;
    }

    auto& box = mailboxes[place & 1];

    for (int i = 0; i < 4; ++i)
    {
        if (box.busy[i].load (std::memory_order_acquire))
            continue;

        box.sets[i] = set;
        box.busy[i].store (true, std::memory_order_release);
        const auto old = box.posted.exchange (i, std::memory_order_acq_rel);

        if (old >= 0)
            box.busy[old].store (false, std::memory_order_release);

        return true;
    }

    return false;
}

bool RigPlayer::rebuildBands (int place, const std::vector<ToneControl>& tones, const TextMap& values)
{
    return publishBands (place, bandsOfPlace (place, tones, values, rate));
}

void RigPlayer::setToneFir (int stageIndex, const std::vector<float>& fir)
{
    toneFir[stageIndex] = fir;

    if (! fir.empty() && prepared)
    {
        const float* data = fir.data();
        tone[stageIndex].setImpulse (&data, 1, (int) fir.size(), rate);
        skipTone[stageIndex].store (false);
    }
    else
        skipTone[stageIndex].store (true);
}

void RigPlayer::rebuildCurves (int place, const std::vector<ToneControl>& tones, const TextMap& values)
{
    const auto grid = logGrid (20.0, 20000.0, 121);
    Curve sum (grid.size(), 0.0);
    bool contributed = false;

    for (const auto& control : tones)
    {
        const int controlPlace = control.placement == "pre" ? 0 : control.placement == "post" ? 1 : -1;

        if (controlPlace != place)
            continue;

        bool hasFixed = false;

        for (const auto& p : control.positions)
            hasFixed = hasFixed || ! p.bands.empty() || p.hz > 0.0;

        if (hasFixed || ! control.sweptBands.empty())
            continue;

        const auto found = values.find (control.name);
        const auto label = found != values.end() ? found->second : control.defaultValue.empty() ? control.reference : control.defaultValue;
        const auto curve = toneCurveOf (control, label);

        if (curve.empty())
            continue;

        const auto controlGrid = logGrid (control.grid.loHz, control.grid.hiHz, control.grid.points);

        if (controlGrid.size() != curve.size())
            continue;

        for (size_t i = 0; i < grid.size(); ++i)
            sum[i] += curveValueAt (curve, controlGrid, grid[i]);

        contributed = true;
    }

    setToneFir (place, contributed ? curveToFir (sum, grid, rate, 0.0, 0.0) : std::vector<float>());
}

void RigPlayer::setBlend (const BlendControl* record, const std::string& label)
{
    std::vector<float> fir;

    if (record != nullptr && record->grid.points >= 1)
    {
        const auto grid = logGrid (record->grid.loHz, record->grid.hiHz, record->grid.points);

        if (record->dryCurve.size() == grid.size())
            fir = curveToFir (holdBelow50 (holdCurveEnds (record->dryCurve, record->trusted), grid), grid, rate, 0.0, 0.0);
    }

    setToneFir (2, fir);
    float d = 0.0f, w = 1.0f;
    blendGainsOf (record, label, d, w);
    blendDryTarget.store (d);
    blendWetTarget.store (w);
    blendEnabled.store (record != nullptr);
}

void RigPlayer::setCleanMatch (float amount, float gain, float crossover) noexcept
{
    cleanAmount.store (std::clamp (amount, 0.0f, 1.0f));
    cleanGain.store (gain);
    crossoverHz.store (crossover);
}

void RigPlayer::setCleanMatchTable (std::vector<CleanMatchEntry> table, int largest, int mode)
{
    largestLag.store (std::max (0, largest));
    polarityMode.store (mode);

    if (cleanTable == nullptr || cleanTable->capacity < table.size())
    {
        auto next = std::make_unique<CleanTable> (std::max<size_t> (16, table.size()));
        fillCleanTable (*next, table);
        publishedTable.store (next.get(), std::memory_order_release);

        if (cleanTable != nullptr)
            retiredTables.push_back (std::move (cleanTable));

        cleanTable = std::move (next);
        return;
    }

    fillCleanTable (*cleanTable, table);
}

void RigPlayer::postSlotLoaded (int slot, uint64_t stage, int64_t prewarm, int delay) noexcept
{
    loadedSlot.store (slot, std::memory_order_relaxed);
    loadedStage.store (stage, std::memory_order_relaxed);
    loadedPrewarm.store (prewarm, std::memory_order_relaxed);
    loadedDelay.store (delay, std::memory_order_relaxed);
    slotLoadedFlag.store (true, std::memory_order_release);
}

void RigPlayer::requestCrossfade (uint64_t stageA, uint64_t stageB, double position) noexcept
{
    requestStage[0].store (stageA);
    requestStage[1].store (stageB);
    requestPosition.store (position);
}

void RigPlayer::requestDelay (int slot, uint64_t stage, int delay) noexcept
{
    requestedDelay[slot & 1].store ((stage << 32) | (uint32_t) std::clamp (delay, 0, AlignDelay::maxDelay));
}

//==============================================================================
void RigPlayer::setModels (const ModelSet& models)
{
    modelKeys.clear();
    modelBytes.clear();
    fileModelIndex.clear();

    for (const auto& file : models.modelFiles)
    {
        const auto found = std::find (modelKeys.begin(), modelKeys.end(), file.file);

        if (found == modelKeys.end())
        {
            fileModelIndex.push_back ((int) modelKeys.size());
            modelKeys.push_back (file.file);
            modelBytes.emplace_back();
        }
        else
            fileModelIndex.push_back ((int) (found - modelKeys.begin()));
    }

    modelRates.assign (modelKeys.size(), std::numeric_limits<double>::quiet_NaN());
    rigLoaded = ! modelKeys.empty();
}

void RigPlayer::setModelRate (const std::string& key, double modelRateHz)
{
    const auto found = std::find (modelKeys.begin(), modelKeys.end(), key);

    if (found != modelKeys.end())
        modelRates[(size_t) (found - modelKeys.begin())] = modelRateHz;
}

double RigPlayer::modelRate (const std::string& key, double fallback) const
{
    const auto found = std::find (modelKeys.begin(), modelKeys.end(), key);

    if (found != modelKeys.end())
    {
        const auto r = modelRates[(size_t) (found - modelKeys.begin())];

        if (! std::isnan (r))
            return r > 0.0 ? r : 48000.0;
    }

    return fallback;
}

//==============================================================================
void RigPlayer::runCutFilters (int place, float** io, int numChannels, int n) noexcept
{
    for (int f = 0; f < 2; ++f)
        if (cutPlaceInUse[f] == place && place != 0)
            cuts[f].process (io, numChannels, n);
}

void RigPlayer::applyDelayNow (int k, int delay) noexcept
{
    applied[k] = delay;
    align[k].clear();
    align[k].setTarget (delay, 0);

    if (cleanMatch.enabled)
    {
        cleanMatch.alignDelay (k).clear();
        cleanMatch.alignDelay (k).setTarget (delay, 0);
        cleanMatch.zeroAllpassStates (k);
    }
}

bool RigPlayer::process (float** io, int numChannels, int numSamples) noexcept
{
    calls.fetch_add (1);

    if (numChannels < 0 || numSamples < 0 || ! prepared || io == nullptr || numChannels > channels)
        return false;

    if (numSamples == 0)
        return true;

    if (numChannels < lastChannels)
    {
        for (int c = numChannels; c < std::min (lastChannels, 2); ++c)
        {
            align[0].clearChannel (c);
            align[1].clearChannel (c);
            cleanMatch.clearChannel (c);
        }
    }

    lastChannels = numChannels;

    const bool run = runFlag.load();
    const bool isOff = off.load();
    bool ok = true;
    float* chunk[2] {};

    for (int offset = 0; offset < numSamples;)
    {
        const int n = std::min (numSamples - offset, block);

        for (int c = 0; c < channels; ++c)
        {
            if (c < numChannels && io[c] != nullptr)
                chunk[c] = io[c] + offset;
            else
            {
                chunk[c] = zeros[c].data();
                std::fill (chunk[c], chunk[c] + n, 0.0f);
            }
        }

        ok = processChunk (chunk, numChannels, n, isOff, run) && ok;
        offset += n;
    }

    return ok;
}

bool RigPlayer::processChunk (float** io, int numChannels, int n, bool isOff, bool run) noexcept
{
    const int latency = std::max (slots[0] != nullptr ? slots[0]->latencySamples() : 0,
                                  slots[1] != nullptr ? slots[1]->latencySamples() : 0);
    mixDelay.process (io, channels, n, latency);

    const auto ramp = advanceOnOffMix (isOff, n);

    if (isOff && ! ramp.active)
    {
        passWhileOff (io, numChannels, n, run);
        return true;
    }

    resumeIfSuspended();
    takePostedBands();

    // The scope sees the input before the player's own input gain.
    const bool tapping = numChannels >= 1 && tapEnabled.load (std::memory_order_relaxed) != 0;

    if (tapping)
        keepTapInput (io[0], n);

    inputGain.apply (io, numChannels, n, rate);
    redesignCutFilters();
    runCutFilters (1, io, numChannels, n);

    // Delayed dry copy for the blend and the clean match.
    blendDelay.process (io, channels, n, latency);
    float* dryPtr[2] = { dry[0].data(), dry[1].data() };

    for (int c = 0; c < channels; ++c)
        std::memcpy (dryPtr[c], blendDelay.getOutput (c), sizeof (float) * (size_t) n);

    const bool resetFade = resetCrossfadeMailbox.exchange (false);
    feedCleanMatch (dryPtr, n, resetFade);

    bool ok = true;
    bands[0].process (io, channels, n);

    if (! skipTone[0].load (std::memory_order_relaxed))
        ok = tone[0].process (io, channels, n) && ok;

    postGain.apply (io, numChannels, n, rate);
    noteSilenceEnteringModels (io, numChannels, n);

    SlotFade::Params params;
    SlotFade::Step result;
    advanceSlotFade (n, resetFade, params, result);
    serveAlignmentRequests (result);
    countFadeEvents (result);
    runAndMixSlots (io, numChannels, n, run, params, result, ok);

    bands[1].process (io, channels, n);

    if (! skipTone[1].load (std::memory_order_relaxed))
        ok = tone[1].process (io, channels, n) && ok;

    if (blendEnabled.load (std::memory_order_relaxed))
        ok = blendWithDry (io, dryPtr, n) && ok;

    if (cleanMatch.active)
        cleanMatch.blend (io, n);

    runCutFilters (2, io, numChannels, n);
    outputGain.apply (io, numChannels, n, rate);

    if (tapping)
        writeScope (tapCopy.data(), io[0], n);

    if (ramp.active)
        applyOnOffRamp (io, numChannels, n, ramp);

    return ok;
}

RigPlayer::OnOffRamp RigPlayer::advanceOnOffMix (bool isOff, int n) noexcept
{
    if (mixRestart.exchange (false))
        mix = 0.5f;

    const float mixTarget = isOff ? 0.0f : 1.0f;
    const float step = mixStep.load (std::memory_order_relaxed);
    OnOffRamp ramp;
    ramp.start = ramp.end = mix;

    if (! (std::abs (mixTarget - mix) <= std::max (std::abs (mixTarget), std::abs (mix)) * 1.1920929e-7f
           || std::abs (mixTarget - mix) <= 1.1754944e-38f))
    {
        const auto steps = std::ceil (std::abs (mixTarget - mix) / std::max (step, 1e-9f));
        ramp.length = steps > 0.0f ? (int) std::min ((float) n, steps) : 1;
        ramp.start = mix;
        mix = mixTarget > mix ? std::min (mixTarget, mix + (float) ramp.length * step)
                              : std::max (mixTarget, mix - (float) ramp.length * step);
        ramp.end = mix;
        ramp.active = true;
    }

    return ramp;
}

void RigPlayer::passWhileOff (float** io, int numChannels, int n, bool run) noexcept
{
    if (! suspended)
        suspend();

    for (int c = 0; c < numChannels; ++c)
        std::memcpy (io[c], mixDelay.getOutput (c), sizeof (float) * (size_t) n);

    // Idle slots keep draining their tails while the player is off.
    bool unused = true;
    const bool drainedA = runSlot (0, nullptr, 0, n, run, unused);
    const bool drainedB = runSlot (1, nullptr, 0, n, run, unused);
    countSlotActivity (drainedA, drainedB);
}

void RigPlayer::resumeIfSuspended() noexcept
{
    if (! suspended)
        return;

    suspended = false;
    cleanMatch.active = cleanMatch.enabled;
    cleanMatch.suspended = false;
    inputGain.current = inputGain.target.load();
    tapGain.current = tapGain.target.load();
    resumed = false;
}

void RigPlayer::takePostedBands() noexcept
{
    for (int place = 0; place < 2; ++place)
    {
        auto& box = mailboxes[place];
        const auto posted = box.posted.exchange (-1, std::memory_order_acq_rel);

        if (posted >= 0)
        {
            bands[place].takeSet (box.sets[posted]);
            box.busy[posted].store (false, std::memory_order_release);
        }
    }
}

void RigPlayer::keepTapInput (const float* input, int n) noexcept
{
    std::memcpy (tapCopy.data(), input, sizeof (float) * (size_t) n);
    float* tap[1] = { tapCopy.data() };
    tapGain.apply (tap, 1, n, rate);
}

void RigPlayer::redesignCutFilters() noexcept
{
    const auto changes = cutChanges.load (std::memory_order_acquire);

    if (changes == cutChangesSeen && ! forceCutDesign)
        return;

    cutChangesSeen = changes;
    forceCutDesign = false;

    for (int f = 0; f < 2; ++f)
    {
        cuts[f].design (f == 0, cutHz[f].load (std::memory_order_relaxed), cutOrder[f].load (std::memory_order_relaxed), rate);
        const auto place = cuts[f].count > 0 ? cutPlace[f].load (std::memory_order_relaxed) : 0;

        if (cutPlaceInUse[f] == 0 && place != 0)
            cuts[f].resetState();

        cutPlaceInUse[f] = place;
    }
}

void RigPlayer::feedCleanMatch (float* const* dryInput, int n, bool resetFade) noexcept
{
    cleanMatch.cleanAmount = cleanAmount.load (std::memory_order_relaxed);
    cleanMatch.cleanGain = cleanGain.load (std::memory_order_relaxed);
    cleanMatch.crossoverHz = crossoverHz.load (std::memory_order_relaxed);

    if (resetFade && cleanMatch.enabled)
        cleanMatch.reset();

    if (! cleanMatch.enabled && cleanMatch.cleanAmount > 0.0f)
    {
        cleanMatch.enabled = true;
        cleanMatch.engagement = 0.0f;
        cleanMatch.cleanWeight = 0.0f;
        cleanMatch.wetWeight = 1.0f;
        cleanMatch.snap = true;
        cleanMatch.cutoff = 1.0f;
        cleanMatch.reset();
        cleanMatch.active = true;
    }

    if (cleanMatch.enabled)
        cleanMatch.write (dryInput, n);
}

void RigPlayer::noteSilenceEnteringModels (float* const* io, int numChannels, int n) noexcept
{
    bool silent = true;

    for (int c = 0; c < numChannels && silent; ++c)
        for (int i = 0; i < n && silent; ++i)
            silent = io[c][i] == 0.0f;

    silentCount.store (silent ? std::min (silentLimit, silentCount.load (std::memory_order_relaxed) + n) : 0);
}

void RigPlayer::advanceSlotFade (int n, bool resetFade, SlotFade::Params& params, SlotFade::Step& result) noexcept
{
    if (resetFade)
    {
        fade = {};
        wasIdle[0] = wasIdle[1] = false;
    }

    const auto ack = acknowledgeMailbox.exchange (0);

    if (ack == 1 || ack == 2)
    {
        const auto k = ack - 1;
        fade.servedStage[k] = fade.pendingStage[k];
        fade.pendingStage[k] = 0;
        fade.pending[k] = false;
    }

    if (slotLoadedFlag.exchange (false, std::memory_order_acq_rel))
    {
        const auto v = loadedSlot.load (std::memory_order_relaxed);
        const auto stage = loadedStage.load (std::memory_order_relaxed);
        const auto delay = loadedDelay.load (std::memory_order_relaxed);
        const auto p = v & 1;
        const auto d = std::clamp (delay, 0, AlignDelay::maxDelay);
        appliedRequest[p] = (stage << 32) | (uint32_t) d;
        requestedDelay[p].store (appliedRequest[p]);
        applyDelayNow (p, d);
        applied[p] = delay;

        if (v == 0 || v == 1)
            fade.load (v, stage, loadedPrewarm.load (std::memory_order_relaxed));
    }

    SlotFade::Request request { requestStage[0].load(), requestStage[1].load(), requestPosition.load() };
    params.stepPerChunk = 0.25;
    params.idleHold = idleHold.load();
    params.dip = dipMode.load();
    params.dipDown = params.dipUp = params.dip ? dipLength.load() : 1;
    SlotFade::advance (result, fade, request, n, params);
    levelAboveZero.store (result.levelTo > 0.0, std::memory_order_relaxed);

    for (int k = 0; k < 2; ++k)
    {
        publishedStage[k].store (fade.stage[k], std::memory_order_relaxed);
        publishedIdle[k].store (fade.idle[k], std::memory_order_relaxed);

        if (fade.idle[k] && ! wasIdle[k])
            applyDelayNow (k, align[k].targetDelay());

        wasIdle[k] = fade.idle[k];

        if (fade.idle[k])
            idleChunks[k].fetch_add (1);
    }
}

void RigPlayer::serveAlignmentRequests (const SlotFade::Step& result) noexcept
{
    const double weightFrom[2] = { 1.0 - result.mixFrom, result.mixFrom };
    const double weightTo[2] = { 1.0 - result.mixTo, result.mixTo };
    const auto glide = alignGlide.load();

    for (int k = 0; k < 2; ++k)
    {
        const auto req = requestedDelay[k].load();

        if (req == appliedRequest[k])
            continue;

        const auto delay = (int) (req & 0xffffffffu);
        const auto stage = req >> 32;

        if (weightFrom[k] == 0.0 && weightTo[k] == 0.0)
        {
            appliedRequest[k] = req;
            applyDelayNow (k, delay);
        }
        else if (fade.stage[k] != 0 && fade.stage[k] == stage)
        {
            appliedRequest[k] = req;
            applied[k] = delay;
            align[k].setTarget (delay, glide);

            if (cleanMatch.enabled)
                cleanMatch.alignDelay (k).setTarget (delay, glide);
        }
    }
}

void RigPlayer::countFadeEvents (const SlotFade::Step& result) noexcept
{
    publishedPosition.store (result.mixTo, std::memory_order_relaxed);

    if (fade.warm[0] < fade.prewarm[0] || fade.warm[1] < fade.prewarm[1])
        warmingChunks.fetch_add (1);

    const auto jump = (float) std::abs (result.mixTo - result.mixFrom);

    if (jump > 0.02f)
    {
        jumpChunks.fetch_add (1);
        auto largest = largestJump.load (std::memory_order_relaxed);

        while (jump > largest && ! largestJump.compare_exchange_weak (largest, jump))
        {
        }
    }
}

void RigPlayer::runAndMixSlots (float** io, int numChannels, int n, bool run, const SlotFade::Params& params,
                                const SlotFade::Step& result, bool& ok) noexcept
{
    bool runs[2];

    for (int k = 0; k < 2; ++k)
        runs[k] = slots[k] != nullptr && ! fade.idle[k] && ! (params.dip && (fade.stage[k] == 0 || fade.pending[k]));

    SlotFade::Flags flags;
    flags.aOnly = ! runs[1] && result.mixFrom == 0.0 && result.mixTo == 0.0;
    flags.bOnly = ! runs[0] && result.mixFrom >= 1.0 && result.mixTo >= 1.0;
    flags.muted = params.dip && result.levelFrom <= 0.0 && result.levelTo <= 0.0;

    float* bPtr[2] = { slotB[0].data(), slotB[1].data() };

    if (runs[1])
        for (int c = 0; c < numChannels; ++c)
            std::memcpy (bPtr[c], io[c], sizeof (float) * (size_t) n);

    const bool gainsOn = useSlotGains.load();

    if (runs[0])
        slotGain[0].applyTo (io, numChannels, n, rate, gainsOn ? slotGain[0].target.load() : 1.0f);

    if (runs[1])
        slotGain[1].applyTo (bPtr, numChannels, n, rate, gainsOn ? slotGain[1].target.load() : 1.0f);

    bool active[2] {};

    for (int k = 0; k < 2; ++k)
    {
        const bool drained = runSlot (k, k == 0 ? io : bPtr, runs[k] ? numChannels : 0, n, run, ok);
        active[k] = (runs[k] && slots[k] != nullptr && fade.stage[k] != 0) || drained;
    }

    countSlotActivity (active[0], active[1]);

    if (result.promotion && promotion.load() == 0)
        promotion.store ((result.promotionSlot & 1u) | (result.promotionStage << 1));

    for (int c = 0; c < numChannels; ++c)
    {
        if (runs[0])
            align[0].process (c, io[c], n, alignScratch.data());

        if (runs[1])
            align[1].process (c, bPtr[c], n, alignScratch.data());

        mixSlots (io[c], bPtr[c], n, result, flags);
    }

    align[0].advance (n);
    align[1].advance (n);

    if (cleanMatch.active)
        renderCleanMatch (numChannels, n, result, runs, flags);
}

void RigPlayer::renderCleanMatch (int numChannels, int n, const SlotFade::Step& result, const bool (&runs)[2],
                                  const SlotFade::Flags& flags) noexcept
{
    int lags[2] {};
    bool flip[2] {};
    float allpass[2][2] { { 1.0f, 1.0f }, { 1.0f, 1.0f } };
    const auto* table = publishedTable.load (std::memory_order_acquire);
    const auto entryCount = table != nullptr ? table->count.load (std::memory_order_acquire) : 0;
    const auto largest = largestLag.load (std::memory_order_relaxed);
    const auto mode = polarityMode.load (std::memory_order_relaxed);

    for (int k = 0; k < 2; ++k)
    {
        const auto stage = fade.stage[k];
        const SharedEntry* entry = stage != 0 && stage <= entryCount ? &table->entries[(size_t) stage - 1] : nullptr;
        lags[k] = entry != nullptr ? std::clamp (entry->lag.load (std::memory_order_relaxed), 0, largest) : 0;
        const bool inverted = entry != nullptr && entry->polarity.load (std::memory_order_relaxed);
        flip[k] = inverted ? mode != 1 : mode != 0;

        if (entry != nullptr)
        {
            allpass[k][0] = entry->allpass[0].load (std::memory_order_relaxed);
            allpass[k][1] = entry->allpass[1].load (std::memory_order_relaxed);
        }
    }

    cleanMatch.setLags (lags, fade.stage, result);
    WindowRing::SlotRun slotRun;
    slotRun.aRan = runs[0];
    slotRun.bRan = runs[1];
    slotRun.flags = flags;
    cleanMatch.render (numChannels, n, result, flip, allpass, slotRun);
}

bool RigPlayer::blendWithDry (float* const* io, float* const* dryInput, int n) noexcept
{
    bool ok = true;

    if (! skipTone[2].load (std::memory_order_relaxed))
        ok = tone[2].process (dryInput, channels, n);

    const auto d0 = blendDry.current, w0 = blendWet.current;
    const auto d1 = blendDry.advance (n, rate, blendDryTarget.load (std::memory_order_relaxed));
    const auto w1 = blendWet.advance (n, rate, blendWetTarget.load (std::memory_order_relaxed));
    const auto dd = (d1 - d0) / (float) n, dw = (w1 - w0) / (float) n;

    const auto mixBlend = [&] (float* out, const float* dryIn)
    {
        auto d = d0, w = w0;

        for (int i = 0; i < n; ++i)
        {
            d += dd;
            w += dw;
            out[i] = w * out[i] + d * dryIn[i];
        }
    };

    for (int c = 0; c < channels; ++c)
    {
        mixBlend (io[c], dryInput[c]);

        if (cleanMatch.active)
            mixBlend (cleanMatch.matched (c), dryInput[c]);
    }

    publishedBlendDry.store (d1, std::memory_order_relaxed);
    publishedBlendWet.store (w1, std::memory_order_relaxed);
    return ok;
}

void RigPlayer::applyOnOffRamp (float* const* io, int numChannels, int n, const OnOffRamp& ramp) noexcept
{
    const int R = std::max (1, std::min (n, ramp.length));

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* delayed = mixDelay.getOutput (c);

        for (int l = 0; l < n; ++l)
        {
            const auto g = l < R ? ramp.start + (ramp.end - ramp.start) * (float) l / (float) R : ramp.end;
            io[c][l] = (io[c][l] - delayed[l]) * g + delayed[l];
        }
    }
}

bool RigPlayer::runSlot (int k, float** io, int numChannels, int n, bool run, bool& ok) noexcept
{
    if (slots[k] == nullptr)
        return false;

    const auto drainedBefore = slots[k]->drainedSamples();
    ok = slots[k]->process (io, numChannels, n, run) && ok;
    return slots[k]->drainedSamples() != drainedBefore;
}

void RigPlayer::countSlotActivity (bool aActive, bool bActive) noexcept
{
    if (aActive)
        activeChunks[0].fetch_add (1);

    if (bActive)
        activeChunks[1].fetch_add (1);

    if (aActive && bActive)
        bothActiveChunks.fetch_add (1);
}

//==============================================================================
namespace
{
int64_t ringIndex (int64_t total) noexcept
{
    const auto r = total % RigPlayer::scopeRingLength;
    return r < 0 ? r + RigPlayer::scopeRingLength : r;
}
} // namespace

void RigPlayer::writeScope (const float* input, const float* output, int n) noexcept
{
    // The total is published before and after the write, so that a reader can tell whether
    // the samples it copied were overwritten meanwhile.
    const auto next = scopeTotal + n;
    scopeTotalBefore.store (next, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (int i = 0; i < n; ++i)
    {
        const auto at = ringIndex (scopeTotal + i);
        scopeRings[0][(size_t) at].store (input[i], std::memory_order_relaxed);
        scopeRings[1][(size_t) at].store (output[i], std::memory_order_relaxed);
    }

    scopeTotal = next;
    scopeTotalAfter.store (next, std::memory_order_release);
}

int64_t RigPlayer::readScope (float* input, float* output, int count) const noexcept
{
    if (count < 0 || count > scopeRingLength)
        return -1;

    const auto end = scopeTotalAfter.load (std::memory_order_acquire);

    for (int i = 0; i < count; ++i)
    {
        const auto at = ringIndex (end - count + i);
        input[i] = scopeRings[0][(size_t) at].load (std::memory_order_relaxed);
        output[i] = scopeRings[1][(size_t) at].load (std::memory_order_relaxed);
    }

    std::atomic_thread_fence (std::memory_order_acquire);
    const auto written = scopeTotalBefore.load (std::memory_order_relaxed);
    return written - end > scopeRingLength - count ? -1 : end;
}

RigPlayer::Diagnostics RigPlayer::diagnostics() const noexcept
{
    Diagnostics d;
    d.warmingChunks = warmingChunks.load();
    d.jumpChunks = jumpChunks.load();
    d.largestJump = largestJump.load();
    d.bothActiveChunks = bothActiveChunks.load();

    for (int k = 0; k < 2; ++k)
    {
        d.idleChunks[k] = idleChunks[k].load();
        d.activeChunks[k] = activeChunks[k].load();
    }

    return d;
}

} // namespace quorvane::rigplayer
