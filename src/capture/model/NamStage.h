#pragma once

#include "capture/model/ModelRunner.h"

#include <array>
#include <atomic>
#include <memory>

namespace quorvane::nam
{

/** The hand-over mailbox between the message thread and the audio thread.
    The audio thread bumps counter and then reads published; a runner that the
    message thread exchanges out waits in a slot until counter has moved past
    the value recorded at the exchange, which proves the audio thread has left
    it. */
struct RetireList
{
    static constexpr int numSlots = 64;

    ~RetireList();

    /** Frees the retired runners that the audio thread can no longer hold. */
    void collect();

    /** Publishes the holder's runner and retires the old one; false (the
        runner destroyed) when a runner is published and every slot is taken. */
    [[nodiscard]] bool swap (RunnerHolder holder);

    /** Takes the published runner out and retires it; false when no slot is free. */
    bool unpublish();

    double rate = 48000.0;
    uint32_t block = 512;
    std::atomic<uint32_t> channels { 2 };
    std::atomic<ModelRunner*> published { nullptr };
    std::atomic<uint64_t> counter { 0 };
    std::atomic<uint32_t> latency { 0 };

    struct Slot
    {
        RunnerHolder runner;
        uint64_t retiredAt = 0;
    };

    std::array<Slot, numSlots> slots;
    int count = 0;

private:
    void retire (ModelRunner* old);
};

/** One neural-amp-model slot on the audio path: a published runner that
    process() runs, a pending one waiting for publication, and the runners
    the audio thread may still be using. Everything but process() runs on the
    message thread (or the one thread that owns the stage); prepare and flush
    only while the audio thread is not processing this stage. No locks: the
    audio thread never loads, allocates or frees. */
class NamStage
{
public:
    static std::unique_ptr<NamStage> create();
    ~NamStage();

    NamStage (const NamStage&) = delete;
    NamStage& operator= (const NamStage&) = delete;

    [[nodiscard]] bool prepare (double rate, int block, int channels);
    [[nodiscard]] bool prepareStereo (double rate, int block) { return prepare (rate, block, 2); }

    /** Takes the runner, re-prepared for this stage when needed, as pending and
        publishes it now or at a later collect. False when there is no runner or
        it cannot prepare. */
    [[nodiscard]] bool install (RunnerHolder holder);

    [[nodiscard]] bool loadAndInstall (const uint8_t* bytes, size_t length, float levelOffsetDb);

    /** Drops the pending runner and asks to publish nothing. */
    bool unload();

    /** Frees what the audio thread has left and publishes the pending request. */
    bool collect() { return publish(); }
    bool publish();

    /** Audio thread. In place; false, leaving the audio untouched, for a
        shape the stage was not prepared for. */
    [[nodiscard]] bool process (float** channels, int numChannels, int numSamples, bool applyGain) noexcept;

    /** Runs the published runner's tails out; only while not processing. */
    void flush();

    int latencySamples() const noexcept;
    uint32_t tailSamples() const noexcept;
    double modelRate() const noexcept;
    uint64_t drainedSamples() const noexcept;
    uint64_t flushedSamples() const noexcept;
    uint32_t identity() const noexcept;
    double loudness() const noexcept;
    bool hasLoudness() const noexcept;

    bool hasPending() const noexcept;
    bool isPublished() const noexcept;
    int retiredCount() const noexcept;
    const ModelRunner* publishedRunner() const noexcept;

private:
    NamStage();
    void copyModelFields (const ModelRunner* runner);

    struct State;
    std::unique_ptr<State> state;
};

} // namespace quorvane::nam
