/*
 * Swaps neural models under a running audio thread without locks. On the message thread, install()
 * or unload() records a request in pending and pendingFlag, and publish() carries it out through
 * RetireList, which exchanges the published pointer and parks the old runner in a slot. process(),
 * on the audio thread, bumps a counter, reads that pointer and runs the model in place. A parked
 * runner is freed by a collect after the counter has moved on, so publish() has to be called again
 * later, both to release old runners and to complete a request that was held up.
 */
#include "capture/model/NamStage.h"

#include <cmath>

namespace quorvane::nam
{

RetireList::~RetireList()
{
    delete published.exchange (nullptr);
}

// Compacts in place: a runner goes once the counter has passed its mark, and survivors slide down
// in order. With marks 4, 6 and 7 and the counter at 7, the first two are destroyed, the third
// moves to slot 0 and count becomes 1.
void RetireList::collect()
{
    const auto now = counter.load();
    int kept = 0;

    for (int i = 0; i < count; ++i)
    {
        if (slots[(size_t) i].retiredAt < now)
            slots[(size_t) i].runner.reset();
        else if (kept != i)
            slots[(size_t) kept++] = std::move (slots[(size_t) i]);
        else
            ++kept;
    }

    count = kept;
}

void RetireList::retire (ModelRunner* old)
{
    if (old == nullptr)
        return;

    // There is room here: both callers refuse when a runner is published and count has reached
    // numSlots, and with none published old is null and takes no slot.
    auto& slot = slots[(size_t) count++];
    slot.runner.reset (old);
    // Read after the exchange, so a process() call that picked up the old runner has bumped the
    // counter to this value at most.
    slot.retiredAt = counter.load();
}

bool RetireList::swap (RunnerHolder holder)
{
    collect();

    if (published.load() != nullptr && count >= numSlots)
    {
        if (holder != nullptr)
            holder->setLiveCount (nullptr);  // never counted as retired

        return false;
    }

    const uint32_t newLatency = holder != nullptr && holder->isReady() ? holder->getDelay() : 0;
    auto* old = published.exchange (holder.release());
    latency = newLatency;
    retire (old);
    return true;
}

bool RetireList::unpublish()
{
    collect();

    if (published.load() != nullptr && count >= numSlots)
        return false;

    auto* old = published.exchange (nullptr);
    latency = 0;
    retire (old);
    return true;
}

struct NamStage::State
{
    uint32_t tailBase = 0;
    uint32_t identity = 0;
    double modelRate = 0.0;
    double loudness = 0.0;
    bool hasLoudness = false;
    std::atomic<bool> applyGain { true };
    std::atomic<uint64_t> drainedSamples { 0 };
    std::atomic<uint64_t> flushedSamples { 0 };
    int retiredLive = 0;
    RetireList retire;
    bool pendingFlag = false;
    RunnerHolder pending;
    const ModelRunner* lastPublished = nullptr;
    double preparedRate = 48000.0;
    uint32_t preparedBlock = 512;
    uint32_t preparedChannels = 2;

    ~State()
    {
        // Runners count themselves out of retiredLive as they go, so they
        // must go before it does.
        pending.reset();
        // Exchanged for null so that RetireList's own destructor does not delete the runner a
        // second time.
        delete retire.published.exchange (nullptr);

        for (auto& slot : retire.slots)
            slot.runner.reset();
    }
};

NamStage::NamStage() : state (std::make_unique<State>()) {}
NamStage::~NamStage() = default;

std::unique_ptr<NamStage> NamStage::create()
{
    return std::unique_ptr<NamStage> (new NamStage());
}

void NamStage::copyModelFields (const ModelRunner* runner)
{
    state->tailBase = runner != nullptr ? (uint32_t) std::max (0, runner->getTailBase()) : 0;
    state->identity = runner != nullptr ? runner->getIdentity() : 0;
    state->modelRate = runner != nullptr ? runner->getModelRate() : 0.0;
    state->loudness = runner != nullptr ? runner->getLoudness() : 0.0;
    state->hasLoudness = runner != nullptr && runner->hasLoudness();
    state->lastPublished = runner;
}

bool NamStage::publish()
{
    auto& s = *state;
    s.retire.collect();

    if (! s.pendingFlag)
        return false;

    const bool wasPublished = s.retire.published.load() != nullptr;

    if (s.pending != nullptr)
    {
        // With every slot occupied the request stays pending; going on would have swap() destroy
        // the new runner.
        if (wasPublished && s.retiredLive > RetireList::numSlots - 1)
            return false;

        auto* runner = s.pending.get();
        runner->setLiveCount (&s.retiredLive);
        s.pendingFlag = false;

        if (! s.retire.swap (std::move (s.pending)))
            return false;

        // The old runner cannot have been freed yet, because swap() collects before it retires, so
        // the count goes up before that runner takes itself off it.
        if (wasPublished)
            ++s.retiredLive;

        copyModelFields (runner);
        return true;
    }

    // A set flag with no pending runner is an unload request; it stays set if no slot is free.
    if (! s.retire.unpublish())
        return false;

    if (wasPublished)
        ++s.retiredLive;

    s.pendingFlag = false;
    copyModelFields (nullptr);
    return true;
}

bool NamStage::install (RunnerHolder holder)
{
    if (holder == nullptr)
        return false;

    auto& s = *state;
    holder->attach (&s.applyGain, &s.drainedSamples, &s.flushedSamples);

    const bool differs = ! (holder->getHostRate() == s.preparedRate) || holder->getBlock() != (int) s.preparedBlock
                      || holder->numModels() < (int) s.preparedChannels;

    // A holder that could not prepare is not ready, and is refused below.
    if (differs)
        (void) holder->prepare (s.preparedRate, (int) s.preparedBlock, (int) s.preparedChannels);

    if (! holder->isReady())
        return false;

    s.pending = std::move (holder);
    s.pendingFlag = true;
    // The result is ignored: when publication has to wait, a later collect() completes it, and the
    // install still counts as successful.
    publish();
    return true;
}

bool NamStage::loadAndInstall (const uint8_t* bytes, size_t length, float levelOffsetDb)
{
    auto& s = *state;
    return install (buildRunner (bytes, length, {}, s.preparedRate, (int) s.preparedBlock, levelOffsetDb,
                                 (int) s.preparedChannels, false));
}

bool NamStage::unload()
{
    state->pending.reset();
    state->pendingFlag = true;
    return publish();
}

bool NamStage::prepare (double rate, int block, int channels)
{
    auto& s = *state;
    s.preparedRate = rate;
    s.preparedBlock = (uint32_t) (block < 2 ? 1 : block);
    s.preparedChannels = channels == 1 ? 1 : 2;

    bool ok = true;

    if (s.pending != nullptr)
        ok = s.pending->prepare (s.preparedRate, (int) s.preparedBlock, (int) s.preparedChannels);

    s.retire.rate = s.preparedRate;
    s.retire.block = s.preparedBlock;
    s.retire.channels = s.preparedChannels;

    if (auto* published = s.retire.published.load())
    {
        ok = published->prepare (s.preparedRate, (int) s.preparedBlock, (int) s.preparedChannels) && ok;
        // The runner was re-prepared in place, with no swap() to refresh the latency.
        s.retire.latency = published->isReady() ? published->getDelay() : 0;
    }

    publish();
    return ok;
}

bool NamStage::process (float** channels, int numChannels, int numSamples, bool applyGain) noexcept
{
    auto& s = *state;
    s.applyGain.store (applyGain, std::memory_order_relaxed);

    if ((channels == nullptr && numChannels >= 1 && numSamples >= 1) || numChannels < 0 || numSamples < 0
        || (uint32_t) numChannels > s.retire.channels.load (std::memory_order_relaxed))
        return false;

    // The bump has to precede the load. In the other order, a runner loaded at count 5 could be
    // retired with mark 5, and this call's own bump to 6 would let it be freed while in use.
    s.retire.counter.fetch_add (1);
    auto* runner = s.retire.published.load (std::memory_order_acquire);

    if (runner == nullptr)
        return true;

    return runner->process (channels, numChannels, numSamples);
}

void NamStage::flush()
{
    if (auto* runner = state->retire.published.load())
        runner->flush();
}

int NamStage::latencySamples() const noexcept { return (int) state->retire.latency.load(); }
uint32_t NamStage::tailSamples() const noexcept { return state->tailBase; }
double NamStage::modelRate() const noexcept { return state->modelRate; }
uint64_t NamStage::drainedSamples() const noexcept { return state->drainedSamples.load(); }
uint64_t NamStage::flushedSamples() const noexcept { return state->flushedSamples.load(); }
uint32_t NamStage::identity() const noexcept { return state->identity; }
double NamStage::loudness() const noexcept { return state->loudness; }
bool NamStage::hasLoudness() const noexcept { return state->hasLoudness; }
// Also true while an unload waits, as it reads the flag and not the pointer.
bool NamStage::hasPending() const noexcept { return state->pendingFlag; }
bool NamStage::isPublished() const noexcept { return state->retire.published.load() != nullptr; }
int NamStage::retiredCount() const noexcept { return state->retire.count; }
const ModelRunner* NamStage::publishedRunner() const noexcept { return state->retire.published.load(); }

} // namespace quorvane::nam
