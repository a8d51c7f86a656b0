#include "capture/block/CapturedBlock.h"

#include "capture/block/CleanMatchFitting.h"
#include "capture/block/RigPlan.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::core
{
namespace
{
juce::String keyOfDevice (const device::DeviceLibrary::Pack& pack)
{
    return pack.name.isNotEmpty() ? pack.name : pack.alias;
}

void rampGain (juce::AudioBuffer<float>& buffer, int n, float from, float to) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.applyGainRamp (c, 0, n, from, to);
}
} // namespace

CapturedBlock::CapturedBlock() = default;

CapturedBlock::~CapturedBlock()
{
    // Posted results find the block gone.
    liveness.reset();
}

int CapturedBlock::indexOfKey (const juce::String& key) const
{
    for (size_t i = 0; i < devices.size(); ++i)
        if (keyOfDevice (devices[i]) == key)
            return static_cast<int> (i);

    return -1;
}

void CapturedBlock::selectByKey (const juce::String& key, int index)
{
    if (key.isNotEmpty())
    {
        if (key != missingKey || index != selectedIndex)
        {
            missingKey = key;
            select (index);
        }
    }
    else if (missingKey.isNotEmpty())
    {
        missingKey.clear();
        selectedIndex = -1;
    }
}

void CapturedBlock::clearSelection()
{
    currentKey.clear();
    selected.reset();
    ++selectionSerial;
    fitQueue.clear();
    player.clear();
    resetSlots();
}

void CapturedBlock::resetSlots()
{
    ++loadSerial;
    slotKeys = {};

    for (auto& gain : slotGains)
        gain.store (1.0f);
}

void CapturedBlock::select (int index)
{
    selectedIndex = index;

    if (missingKey.isNotEmpty())
    {
        clearSelection();
        silenced.store (true);
        return;
    }

    wasSilenced = silenced.load();

    if (devices.empty())
    {
        silenced.store (false);
        wasSilenced = false;
        clearSelection();
        return;
    }

    const auto& device = devices[(size_t) index < devices.size() ? (size_t) index : 0];
    currentKey = keyOfDevice (device);
    auto pack = std::make_shared<const Pack> (device);

    // The worker reads the files through its own hold on the device.
    auto readBytes = [pack] (const std::string& key)
    {
        const auto block = device::readPackageEntry (*pack, juce::String (key));
        const auto* data = static_cast<const uint8_t*> (block.getData());
        return quorvane::rigplayer::SlotLoader::Bytes (data, data + block.getSize());
    };

    resetSlots();
    const auto* stage = captureStageOf (*pack);

    if (stage == nullptr)
    {
        player.clear();
    }
    else
    {
        std::vector<std::string> keys;
        for (const auto& file : stage->models.modelFiles)
            keys.push_back (file.file);

        player.load (keys, readBytes);
        playPlan (*stage);
    }

    selected = std::move (pack);
    ++selectionSerial;
    planFits();
}

void CapturedBlock::enableFits()
{
    fitsEnabled = true;
    planFits();
}

void CapturedBlock::planFits()
{
    fitQueue.clear();
    fitted.clear();

    const auto* stage = selected != nullptr ? captureStageOf (*selected) : nullptr;

    if (! fitsEnabled || stage == nullptr || ! player.isRigLoaded())
        return;

    std::vector<const quorvane::rigplayer::ModelFile*> unmatched;

    for (const auto& file : stage->models.modelFiles)
        if (! file.file.empty() && ! file.cleanMatch.hasValue)
            unmatched.push_back (&file);

    if (unmatched.empty())
        return;

    fitCacheKey = selected->file.getFullPathName() + "|" + juce::String (selected->modified);

    if (const auto cached = fitCache.find (fitCacheKey); cached != fitCache.end())
    {
        fitted = cached->second;
        return;
    }

    for (const auto* file : unmatched)
    {
        const bool queued = std::any_of (fitQueue.begin(), fitQueue.end(), [&] (const FitAsk& ask) { return ask.key == file->file; });

        if (queued)
            continue;

        const auto estimate = file->inputLagSamples.hasValue ? file->inputLagSamples.value
                                                             : (file->lagSamples.hasValue ? file->lagSamples.value : 0);
        const bool inverted = file->polarity.hasValue && file->polarity.value == -1;
        fitQueue.push_back ({ selected, file->file, stage->inputDb + file->inputDb, estimate, inverted });
    }
}

CapturedBlock::FitMap CapturedBlock::fitOne (const FitAsk& ask)
{
    FitMap result;
    const auto block = device::readPackageEntry (*ask.pack, juce::String (ask.key));
    const auto* data = static_cast<const uint8_t*> (block.getData());
    quorvane::rigplayer::CleanMatchFit fit;

    if (quorvane::rigplayer::fitModelCleanMatch ({ data, data + block.getSize() }, ask.inputDb, ask.lagEstimate,
                                                 ask.invertedHint, 48000.0, fit))
        result[ask.key] = fit;

    return result;
}

void CapturedBlock::serveFit (juce::ThreadPool* pool)
{
    if (fitBusy || fitQueue.empty())
        return;

    auto ask = std::make_shared<const FitAsk> (std::move (fitQueue.front()));
    fitQueue.erase (fitQueue.begin());
    const auto serial = selectionSerial;
    ++fitJobs;

    if (pool == nullptr)
    {
        fitDone (serial, fitOne (*ask));
        return;
    }

    fitBusy = true;
    std::weak_ptr<int> alive = liveness;

    pool->addJob ([this, alive, ask, serial]
    {
        auto result = std::make_shared<const FitMap> (fitOne (*ask));

        juce::MessageManager::callAsync ([this, alive, result, serial]
        {
            if (alive.lock() == nullptr)
                return;

            fitBusy = false;
            fitDone (serial, *result);
        });
    });
}

void CapturedBlock::fitDone (int serial, const FitMap& result)
{
    if (serial != selectionSerial)
        return;

    for (const auto& [key, fit] : result)
        fitted[key] = fit;

    if (fitQueue.empty() && ! fitBusy)
        fitCache[fitCacheKey] = fitted;
}

const quorvane::rigplayer::RigStage* CapturedBlock::captureStageOf (const Pack& pack)
{
    for (const auto& stage : pack.rig.chain)
        if (stage.kind == quorvane::rigplayer::StageKind::nam && ! stage.models.modelFiles.empty())
            return &stage;

    return nullptr;
}

void CapturedBlock::setSwitches (int first, int second)
{
    if (switches == std::array<int, 2> { first, second })
        return;

    switches = { first, second };

    if (const auto* stage = selected != nullptr ? captureStageOf (*selected) : nullptr)
        playPlan (*stage);
}

void CapturedBlock::playPlan (const quorvane::rigplayer::RigStage& stage)
{
    namespace rp = quorvane::rigplayer;
    std::vector<rp::PlanControl> controls;
    std::vector<rp::PlanCapture> captures;

    for (const auto& control : stage.models.controls)
        controls.push_back ({ control.name, static_cast<int> (control.role), control.sweep, control.values });

    for (const auto& file : stage.models.modelFiles)
        captures.push_back ({ file.settings, file.inputDb });

    auto selection = rp::defaultSettingsOf (stage.models);
    size_t switchCount = 0;

    for (const auto& control : stage.models.controls)
    {
        if (control.values.size() < 2 || switchCount == switches.size())
            continue;

        const auto wanted = switches[switchCount++];

        if (juce::isPositiveAndBelow (wanted, (int) control.values.size()))
            selection[control.name] = control.values[(size_t) wanted];
    }

    auto plan = rp::resolvePlan (controls, captures, selection, rp::chooseOperatingPoint (controls, selection), {});

    // A selection that no capture matches plays the first one.
    if (plan.modelA < 0)
        plan.modelA = plan.modelB = 0;

    if (plan.modelA == plan.modelB)
    {
        player.setWantedSingle (plan.modelA);
        return;
    }

    const auto slots = rp::slotModels (plan, captures);
    player.setWanted (slots.fileA, slots.fileB, (float) slots.mix);
}

void CapturedBlock::pump (juce::ThreadPool* pool)
{
    player.collect();

    if (pool != nullptr)
    {
        auto job = player.takeLoadJob();

        if (! job)
        {
            serveFit (pool);
            return;
        }

        auto shared = std::make_shared<quorvane::rigplayer::SlotLoader::LoadJob> (std::move (*job));
        std::weak_ptr<int> alive = liveness;
        const auto serial = loadSerial;

        pool->addJob ([this, alive, shared, serial]
        {
            auto loaded = std::make_shared<Loaded> (quorvane::rigplayer::SlotLoader::runLoadJob (std::move (*shared)));

            juce::MessageManager::callAsync ([this, alive, loaded, serial]
            {
                if (alive.lock() == nullptr)
                    return;

                acceptLoaded (std::move (*loaded), serial);

                if (wasSilenced)
                {
                    wasSilenced = false;
                    silenced.store (false);
                }
            });
        });

        serveFit (pool);
        return;
    }

    bool ran = false;

    while (auto job = player.takeLoadJob())
    {
        acceptLoaded (quorvane::rigplayer::SlotLoader::runLoadJob (std::move (*job)), loadSerial);
        ran = true;
    }

    if (ran && wasSilenced)
    {
        wasSilenced = false;
        silenced.store (false);
    }

    if (onLoaded)
        onLoaded();

    serveFit (nullptr);
}

void CapturedBlock::acceptLoaded (Loaded&& result, int serial)
{
    const bool current = serial == loadSerial && result.runner != nullptr;
    const auto slot = result.job.slot & 1;
    const auto key = result.job.key;

    player.install (std::move (result));

    if (current)
    {
        slotKeys[slot] = key;
        syncSlotGains();
    }

    noteLatency();
}

void CapturedBlock::syncSlotGains()
{
    const auto* stage = selected != nullptr ? captureStageOf (*selected) : nullptr;

    if (stage == nullptr)
        return;

    for (size_t slot = 0; slot < 2; ++slot)
        for (const auto& file : stage->models.modelFiles)
            if (! slotKeys[slot].empty() && file.file == slotKeys[slot])
                slotGains[slot].store (quorvane::rigplayer::gainOfDecibels (file.outputDb));
}

void CapturedBlock::noteLatency()
{
    const auto latency = modelLatencySamples();

    if (latency != lastLatency)
    {
        lastLatency = latency;
        if (onLatencyChange)
            onLatencyChange();
    }
}

int CapturedBlock::modelLatencySamples() const noexcept
{
    return player.latencySamples();
}

void CapturedBlock::prepareStage (double sampleRate, int maxBlock, int numChannels)
{
    player.prepare (sampleRate, maxBlock, numChannels);
    dry.setSize (1, juce::jmax (1, maxBlock), false, true, false);
    outputSmoother.reset (sampleRate > 0.0 ? sampleRate : 48000.0, 0.05);
    const auto db = outputDb.load();
    outputSmoother.setCurrentAndTargetValue (db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f);
    inputGainApplied = inputGain.load();
}

void CapturedBlock::processStage (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (n <= 0 || channels <= 0 || n > dry.getNumSamples())
        return;

    // The dry copy is sized at preparation; it never grows here.
    if (buffer.hasBeenCleared())
        dry.clear (0, 0, n);
    else
        dry.copyFrom (0, 0, buffer, 0, 0, n);

    const auto in = inputGain.load (std::memory_order_relaxed);
    if (! juce::approximatelyEqual (in, 1.0f) || ! juce::approximatelyEqual (inputGainApplied, 1.0f))
    {
        rampGain (buffer, n, inputGainApplied, in);
        inputGainApplied = in;
    }

    const auto db = outputDb.load (std::memory_order_relaxed);
    outputSmoother.setTargetValue (db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f);

    if (outputSmoother.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const auto g = outputSmoother.getNextValue();
            for (int c = 0; c < channels; ++c)
                buffer.getWritePointer (c)[i] *= g;
        }
    }
    else if (outputSmoother.getCurrentValue() != 1.0f)
    {
        buffer.applyGain (0, n, outputSmoother.getCurrentValue());
    }

    player.process (buffer.getArrayOfWritePointers(), channels, n);

    const auto position = player.slotPosition();
    const auto gA = slotGains[0].load (std::memory_order_relaxed), gB = slotGains[1].load (std::memory_order_relaxed);
    const auto g = position <= 0.0f ? gA : position >= 1.0f ? gB : gA + (gB - gA) * position;

    if (g != appliedGain)
        rampGain (buffer, n, appliedGain, g);
    else if (g != 1.0f)
        buffer.applyGain (0, n, g);

    appliedGain = g;

    const float mute = silenced.load (std::memory_order_relaxed) ? 0.0f : 1.0f;

    if (mute != muteState)
    {
        rampGain (buffer, n, muteState, mute);
        muteState = mute;
    }
    else if (mute < 0.5f)
    {
        buffer.clear (0, n);
    }

    ringSequence.fetch_add (1);
    const auto* drySamples = dry.getReadPointer (0);
    const auto* wetSamples = buffer.getReadPointer (0);

    for (int i = 0; i < n; ++i)
    {
        dryRing[(size_t) ringIndex] = drySamples[i];
        wetRing[(size_t) ringIndex] = wetSamples[i];
        ringIndex = (ringIndex + 1) & (ringSize - 1);
    }

    ringSequence.fetch_add (1);
}
} // namespace tamsvik::core
