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

/** A control that a "Select" parameter sets: neither a gain nor a generic control (those
    are knobs, one of them perhaps the operating point) nor the topology, with at least two
    values. */
bool isChannelSwitch (const quorvane::rigplayer::RigControl& control)
{
    using Role = quorvane::rigplayer::ControlRole;
    return control.values.size() >= 2 && control.role != Role::gain && control.role != Role::generic
           && control.role != Role::topology;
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

int CapturedBlock::indexOfDevice (const juce::String& key) const
{
    if (const auto index = indexOfKey (key); index >= 0)
        return index;

    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].rigId.isNotEmpty() && devices[i].rigId == key)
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
    beginSlotChange();
    loader.clear();
    rigPlaying.store (false, std::memory_order_release);
    endSlotChange();
    resetSlots();
    updateHasControls();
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

    beginSlotChange();

    // The worker reads the files through its own hold on the device.
    auto readBytes = [pack] (const std::string& key)
    {
        const auto block = device::readPackageEntry (*pack, juce::String (key));
        const auto* data = static_cast<const uint8_t*> (block.getData());
        return quorvane::rigplayer::RigLoader::Bytes (data, data + block.getSize());
    };

    if (const auto* stage = captureStageOf (*pack))
        loader.load (*stage, std::move (readBytes), currentKey.toStdString(),
                     quorvane::rigplayer::alignmentFactsOf (stage->models));
    else
        loader.clear();

    resetSlots();
    player.setOff (! engaged);
    player.restartMix();
    rigPlaying.store (loader.isRigLoaded(), std::memory_order_release);
    endSlotChange();

    selected = std::move (pack);
    ++selectionSerial;
    planFits();
    applySwitches();

    if (reapplyOnSelect)
        reapplyControls();

    updateHasControls();
}

void CapturedBlock::applySwitches()
{
    if (! loader.isRigLoaded())
        return;

    size_t count = 0;

    for (const auto& control : loader.stage().models.controls)
    {
        if (! isChannelSwitch (control))
            continue;

        if (count == switches.size())
            break;

        const auto wanted = switches[count++];
        const auto label = juce::isPositiveAndBelow (wanted, (int) control.values.size())
                               ? control.values[(size_t) wanted]
                               : quorvane::rigplayer::defaultLabelOf (control);
        loader.setControl (control.name, label);
    }
}

juce::StringArray CapturedBlock::channelSwitchNames() const
{
    juce::StringArray names;

    if (loader.isRigLoaded())
        for (const auto& control : loader.stage().models.controls)
            if (isChannelSwitch (control) && names.size() < (int) switches.size())
                names.add (control.name);

    return names;
}

void CapturedBlock::setSwitches (int first, int second)
{
    if (switches == std::array<int, 2> { first, second })
        return;

    switches = { first, second };
    applySwitches();
}

bool CapturedBlock::setControl (const juce::String& name, const juce::String& label)
{
    return loader.setControl (name.toStdString(), label.toStdString());
}

bool CapturedBlock::setControlPosition (const juce::String& name, double x)
{
    return loader.setControlPosition (name.toStdString(), x);
}

void CapturedBlock::reapplyControls()
{
    const auto tones = loader.toneOverrides();

    for (const auto& tone : loader.controls())
        if (const auto it = tones.find (tone.name); it != tones.end())
            loader.setControl (tone.name, it->second);
}

juce::Array<CapturedBlock::Choice> CapturedBlock::controlChoices() const
{
    juce::Array<Choice> choices;

    if (! loader.isRigLoaded())
        return choices;

    for (const auto& control : loader.stage().models.controls)
    {
        if (control.sweep > 0 || control.values.size() < 2)
            continue;

        Choice choice;
        choice.name = control.name;

        for (const auto& value : control.values)
            choice.labels.add (value);

        choice.defaultIndex = juce::jmax (0, choice.labels.indexOf (quorvane::rigplayer::defaultLabelOf (control)));
        choices.add (choice);
    }

    return choices;
}

juce::String CapturedBlock::positionLabel (int controlIndex, float x) const
{
    const auto& tones = loader.controls();

    if (! juce::isPositiveAndBelow (controlIndex, (int) tones.size()))
        return {};

    const auto& tone = tones[(size_t) controlIndex];
    const auto n = (int) tone.positions.size();

    if (tone.sweep >= 1 || n == 0)
        return {};

    return tone.positions[(size_t) nearestPosition (x, n)].label;
}

int CapturedBlock::nearestPosition (float x, int count) noexcept
{
    return juce::jlimit (0, count - 1, (int) std::nearbyint ((double) x * (count - 1)));
}

void CapturedBlock::updateHasControls()
{
    controlsPresent = false;

    for (const auto& tone : loader.controls())
    {
        const bool numeric = tone.sweep >= 1;
        const bool carriesValues = std::any_of (tone.positions.begin(), tone.positions.end(), [] (const auto& p)
        {
            return ! p.dbCurve.empty() || ! p.bands.empty() || p.hz > 0.0;
        });

        if (numeric || carriesValues)
        {
            controlsPresent = true;
            return;
        }
    }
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

    if (! fitsEnabled || stage == nullptr || ! loader.isRigLoaded())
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

        if (! fitted.empty())
            applyFits (fitted);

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

            const auto lock = holdSetUp();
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

    if (! result.empty())
        applyFits (fitted);

    if (fitQueue.empty() && ! fitBusy)
        fitCache[fitCacheKey] = fitted;
}

void CapturedBlock::applyFits (const FitMap& fits)
{
    if (! loader.isRigLoaded())
        return;

    // The rig's own clean-match records stay; fits fill in the models that had none.
    auto facts = quorvane::rigplayer::alignmentFactsOf (loader.stage().models);

    for (const auto& [key, fit] : fits)
        facts.fitted.emplace (key, fit);

    loader.updateFacts (std::move (facts));
}

const quorvane::rigplayer::RigStage* CapturedBlock::captureStageOf (const Pack& pack)
{
    for (const auto& stage : pack.rig.chain)
        if (stage.kind == quorvane::rigplayer::StageKind::nam)
            return stage.models.modelFiles.empty() ? nullptr : &stage;

    return nullptr;
}

void CapturedBlock::pump (juce::ThreadPool* pool)
{
    loader.collect();
    loader.promotePending();

    if (pool != nullptr)
    {
        if (auto job = loader.takeLoadJob())
        {
            auto shared = std::make_shared<quorvane::rigplayer::RigLoader::LoadJob> (std::move (*job));
            std::weak_ptr<int> alive = liveness;
            const auto serial = loadSerial;

            // The job touches only its own copies; the block is reached again on the
            // message thread, and only while it lives.
            pool->addJob ([this, alive, shared, serial]
            {
                auto loaded = std::make_shared<Loaded> (quorvane::rigplayer::RigLoader::runLoadJob (std::move (*shared)));

                juce::MessageManager::callAsync ([this, alive, loaded, serial]
                {
                    if (alive.lock() == nullptr)
                        return;

                    const auto lock = holdSetUp();
                    acceptLoaded (std::move (*loaded), serial);
                    loadFinished();
                });
            });
        }

        serveFit (pool);
        return;
    }

    bool ran = false;

    while (auto job = loader.takeLoadJob())
    {
        acceptLoaded (quorvane::rigplayer::RigLoader::runLoadJob (std::move (*job)), loadSerial);
        ran = true;
    }

    if (ran)
        loadFinished();

    if (onLoaded)
        onLoaded();

    serveFit (nullptr);
}

void CapturedBlock::loadFinished()
{
    if (wasSilenced)
    {
        wasSilenced = false;
        silenced.store (false);
    }
}

void CapturedBlock::acceptLoaded (Loaded&& result, int serial)
{
    const bool current = serial == loadSerial && result.runner != nullptr;
    const auto slot = result.job.slot & 1;
    const auto key = result.job.key;

    loader.install (std::move (result));

    if (current)
    {
        slotKeys[slot] = key;
        syncSlotGains();
    }

    noteLatency();
}

void CapturedBlock::syncSlotGains()
{
    if (! loader.isRigLoaded())
        return;

    const auto& files = loader.stage().models.modelFiles;

    for (size_t slot = 0; slot < 2; ++slot)
    {
        if (slotKeys[slot].empty())
            continue;

        if (const auto file = loader.fileOfStage ((int) slot, loader.stageOfKey (slotKeys[slot])); file >= 0)
            slotGains[slot].store (quorvane::rigplayer::gainOfDecibels (files[(size_t) file].outputDb));
    }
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
    return loader.latencySamples();
}

void CapturedBlock::prepareStage (double sampleRate, int maxBlock, int numChannels)
{
    const auto lock = holdSetUp();
    // A stage that refuses these figures stays silent in its slot (its process
    // refuses the block) and the block passes the audio through.
    (void) loader.prepare (sampleRate, maxBlock, numChannels);
    player.setIdleHold ((int64_t) (0.25 * (sampleRate > 0.0 ? sampleRate : 48000.0)));
    scope.prepare (sampleRate);
    dry.setSize (1, juce::jmax (1, maxBlock), false, true, false);
    outputSmoother.reset (sampleRate > 0.0 ? sampleRate : 48000.0, 0.05);
    const auto db = outputDb.load();
    outputSmoother.setCurrentAndTargetValue (db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f);
    inputGainApplied = inputGain.load();
    lastOutput = {};
    cutRemaining = 0;
    slotChangesSeen = slotChanges.load();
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

    // Without a rig the block passes the audio through.
    // A new selection empties the player's slots at once; that cut is smoothed below.
    const auto changesBefore = slotChanges.load (std::memory_order_acquire);
    const bool playing = rigPlaying.load (std::memory_order_acquire);
    const bool stagesBefore = player.currentStage (0) != 0 || player.currentStage (1) != 0;

    // A refused block is left as it came in: the dry signal plays on.
    if (playing)
        (void) player.process (const_cast<float**> (buffer.getArrayOfWritePointers()), channels, n);

    const bool stagesAfter = player.currentStage (0) != 0 || player.currentStage (1) != 0;

    // A selection raises the count before it touches the player and again when it is done.
    // A chunk that met any of its changes sees the count moved by the time the player has
    // run (the fence orders the player's own relaxed reads before this read); the chunk
    // that starts from a new even count may still be the first to take some of them.
    std::atomic_thread_fence (std::memory_order_acquire);
    const auto changesAfter = slotChanges.load (std::memory_order_acquire);
    const bool handingOver = (changesBefore & 1u) != 0 || changesAfter != changesBefore || changesBefore != slotChangesSeen;
    const bool cut = (playing && stagesBefore && ! stagesAfter) || playing != wasPlaying || (handingOver && playing);
    wasPlaying = playing;
    slotChangesSeen = changesBefore;

    const auto position = (float) player.crossfadePosition();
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

    smoothCut (buffer, n, cut);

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
    scope.push (drySamples, wetSamples, n);
}
void CapturedBlock::smoothCut (juce::AudioBuffer<float>& buffer, int n, bool cut) noexcept
{
    const int channels = juce::jmin (buffer.getNumChannels(), (int) lastOutput.size());

    // The output picks up where the last block ended and glides onto the new signal.
    if (cut)
    {
        cutRemaining = cutGlideSamples;

        for (int c = 0; c < channels; ++c)
            cutOffset[(size_t) c] = lastOutput[(size_t) c] - buffer.getSample (c, 0);
    }

    if (cutRemaining > 0)
    {
        const int count = juce::jmin (n, cutRemaining);

        for (int c = 0; c < channels; ++c)
        {
            auto* samples = buffer.getWritePointer (c);
            const auto offset = cutOffset[(size_t) c];

            for (int i = 0; i < count; ++i)
                samples[i] += offset * (float) (cutRemaining - i) / (float) cutGlideSamples;
        }

        cutRemaining -= count;
    }

    for (int c = 0; c < channels; ++c)
        lastOutput[(size_t) c] = buffer.getSample (c, n - 1);
}
} // namespace tamsvik::core
