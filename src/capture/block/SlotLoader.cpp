/*
 * Keeps one model stage per slot, fills them on request and crossfades between their outputs.
 * process compares the wanted keys with what the slots hold and posts one request in promotion;
 * takeLoadJob makes a job of it, runLoadJob builds the runner, and install puts it into the slot
 * and reports back through shownKey and shownChanged. The fade holds its position until each
 * wanted stage has arrived. prepare has to come before process, whose second buffer it sizes.
 */
#include "capture/block/SlotLoader.h"

#include <cmath>

namespace quorvane::rigplayer
{

SlotLoader::SlotLoader()
{
    for (auto& stage : stages)
        stage = nam::NamStage::create();
}

SlotLoader::~SlotLoader() = default;

void SlotLoader::prepare (double newRate, int newBlock, int newChannels)
{
    rate = newRate > 0.0 ? newRate : 48000.0;
    block = juce::jmax (1, newBlock);
    channels = juce::jlimit (1, 2, newChannels);

    for (auto& stage : stages)
        stage->prepare (rate, block, channels);

    // process returns without touching a block longer than this buffer, so the prepared block must
    // be the largest that will arrive. The resize can reallocate, so process must not run
    // meanwhile.
    slotB.setSize (channels, block, false, true, false);
}

void SlotLoader::clear()
{
    rigLoaded = false;
    // The new serial makes install drop the result of a job still running. jobInFlight is left
    // alone, because that job's install resets it.
    ++serial;
    models.clear();
    fileToStage.clear();
    provider = nullptr;
    promotion.store (0);

    for (auto& w : wanted)
        w.store (0);
}

void SlotLoader::load (const std::vector<std::string>& fileKeys, ByteProvider byteProvider)
{
    clear();
    provider = std::move (byteProvider);

    for (const auto& key : fileKeys)
    {
        int index = -1;

        // Files with the same key share one model: keys x, y, x give the indexes 0, 1, 0.
        for (size_t i = 0; i < models.size() && index < 0; ++i)
            if (models[i].key == key)
                index = static_cast<int> (i);

        if (index < 0)
        {
            index = static_cast<int> (models.size());
            models.push_back ({ key, nullptr });
        }

        fileToStage.push_back (index);
    }

    rigLoaded = true;
}

int SlotLoader::stageOfFile (int file) const noexcept
{
    // Ids are the model index plus one, which leaves 0 for no stage.
    return file >= 0 && file < static_cast<int> (fileToStage.size()) ? fileToStage[(size_t) file] + 1 : 0;
}

void SlotLoader::setWanted (int fileA, int fileB, float newPosition)
{
    wanted[0].store (keyOf ((uint64_t) stageOfFile (fileA)));
    wanted[1].store (keyOf ((uint64_t) stageOfFile (fileB)));
    wantedPosition.store (juce::jlimit (0.0f, 1.0f, newPosition));
}

void SlotLoader::setWantedSingle (int file)
{
    const auto key = keyOf ((uint64_t) stageOfFile (file));

    // Already wanted in one slot: keep it there.
    for (unsigned slot = 0; slot < 2; ++slot)
        if (key != 0 && wanted[slot].load() == key)
            return;

    // The slot nobody hears, or in a fade the one being left.
    const auto heardNow = slotPosition();
    const unsigned quiet = heardNow <= 0.0f ? 1 : heardNow >= 1.0f ? 0 : (wantedPosition.load() >= 0.5f ? 0 : 1);
    // The other slot now wants nothing but goes on playing the stage it has. From position 0 the
    // new key goes to slot 1, and process stays at 0 until that stage arrives, then fades to 1.
    wanted[quiet].store (key);
    wanted[1 - quiet].store (0);
    wantedPosition.store (quiet == 0 ? 0.0f : 1.0f);
}

std::optional<SlotLoader::LoadJob> SlotLoader::takeLoadJob()
{
    if (jobInFlight || ! rigLoaded)
        return {};

    const auto r = promotion.load();

    if (r == 0)
        return {};

    // The low bit is the slot, the next 24 bits the stage id, and the serial sits above: serial 3,
    // stage 2 and slot 1 make 100663301. The request stays posted while the job runs, so process
    // cannot post another.
    const auto slot = static_cast<uint32_t> (r & 1);
    const auto key = r >> 1;
    const auto stageId = key & 0xffffff;

    if ((key >> 24) != serial || stageId == 0 || stageId > models.size())
    {
        acknowledge (slot);
        return {};
    }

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
    jobInFlight = true;
    return job;
}

SlotLoader::Loaded SlotLoader::runLoadJob (LoadJob&& job)
{
    Loaded result;
    result.bytes = job.bytes;

    if (result.bytes == nullptr && job.provider)
    {
        result.bytes = std::make_shared<const Bytes> (job.provider (job.key));
        result.fetched = true;
    }

    // A provider that returned no bytes still leaves a non-null pointer, hence the second test.
    // Without a runner, install acknowledges the slot.
    if (result.bytes != nullptr && ! result.bytes->empty())
        result.runner = nam::buildRunnerForJob (result.bytes, job.rate, job.block, job.channels);

    result.job = std::move (job);
    return result;
}

void SlotLoader::install (Loaded&& result)
{
    // Reset before the serial check, or a dropped result would block every later job.
    jobInFlight = false;

    if (result.job.serial != serial || ! rigLoaded)
        return;

    const auto s = result.job.stageId;
    const auto slot = result.job.slot & 1;

    if (result.fetched && result.bytes != nullptr && ! result.bytes->empty() && s >= 1 && s <= models.size()
        && models[s - 1].bytes == nullptr)
    {
        models[s - 1].bytes = result.bytes;
        ++cachedBytes;
    }

    if (result.runner != nullptr && stages[slot]->install (std::move (result.runner)))
    {
        stages[slot]->publish();
        publishStage (slot, keyOf (s));
    }
    else
    {
        acknowledge (slot);
    }
}

void SlotLoader::publishStage (unsigned slot, uint64_t stageKey)
{
    shownKey[slot].store (stageKey);
    auto r = promotion.load();

    if (r != 0 && (r & 1) == slot)
        promotion.compare_exchange_strong (r, 0);

    // The release pairs with the acquire in process: once the flag is seen there, the new shownKey
    // is visible too.
    shownChanged.store (1, std::memory_order_release);
}

void SlotLoader::acknowledge (uint32_t slot)
{
    // A stage that cannot be had is not asked for again until the plan changes.
    auto r = promotion.load();
    if (r != 0 && (r & 1) == slot)
    {
        // The wanted key goes before the request, or process could post the same request again.
        // The exchange spares a newer key stored in the meantime.
        auto w = wanted[slot].load();
        if (w == (r >> 1))
            wanted[slot].compare_exchange_strong (w, 0);

        promotion.compare_exchange_strong (r, 0);
    }
}

void SlotLoader::collect()
{
    for (auto& stage : stages)
        stage->collect();
}

int SlotLoader::latencySamples() const noexcept
{
    return juce::jmax (stages[0]->latencySamples(), stages[1]->latencySamples());
}

void SlotLoader::process (float* const* io, int numChannels, int numSamples) noexcept
{
    if (shownChanged.exchange (0, std::memory_order_acquire) != 0)
        for (int slot = 0; slot < 2; ++slot)
            heard[slot] = shownKey[slot].load (std::memory_order_relaxed);

    bool ready = true;

    for (unsigned slot = 0; slot < 2; ++slot)
    {
        const auto w = wanted[slot].load (std::memory_order_relaxed);

        if (w != 0 && heard[slot] != w)
        {
            ready = false;
            // A failed exchange overwrites this variable, so each slot needs a fresh zero. When
            // both stages are missing and nothing is posted, slot 0 asks first.
            uint64_t none = 0;
            promotion.compare_exchange_strong (none, (w << 1) | slot);
        }
    }

    const auto target = ready ? wantedPosition.load (std::memory_order_relaxed) : position;
    const int n = juce::jmin (numSamples, slotB.getNumSamples());
    const int ch = juce::jmin (numChannels, slotB.getNumChannels());

    if (n < numSamples || ch < 1)
        return;

    const bool usesB = position > 0.0f || target > 0.0f;

    // Copied first because stage 0 overwrites io in place and slot B needs the same input.
    if (usesB)
        for (int c = 0; c < ch; ++c)
            juce::FloatVectorOperations::copy (slotB.getWritePointer (c), io[c], n);

    stages[0]->process (const_cast<float**> (io), ch, n, true);

    if (! usesB)
        return;

    stages[1]->process (const_cast<float**> (slotB.getArrayOfWritePointers()), ch, n, true);

    const float step = 1.0f / (float) crossfadeSamples;
    auto p = position;

    for (int i = 0; i < n; ++i)
    {
        // Moves one step per sample and stops exactly at the target. The output is A + p * (B -
        // A): p = 0.25 with samples 0.4 and 0.8 gives 0.5.
        p = target > p ? juce::jmin (target, p + step) : juce::jmax (target, p - step);

        for (int c = 0; c < ch; ++c)
            io[c][i] += p * (slotB.getReadPointer (c)[i] - io[c][i]);
    }

    position = p;
    heardPosition.store (p, std::memory_order_relaxed);
}

} // namespace quorvane::rigplayer
