#pragma once

#include <array>
#include <atomic>
#include <vector>

namespace tamsvik::dsp
{

/** A two-channel whole-sample delay whose capacity can grow while audio runs.

    The message thread sizes a spare set of lines and publishes its length;
    the audio thread swaps the spare set in at its next call (no allocation,
    no free on the audio thread). Used to keep a stage's dry copy in time with
    a stage that has latency, and to keep that latency while the stage is off. */
class BypassWire
{
public:
    static constexpr int maxCapacity = 262144;

    /** Sizes the lines to capacity zero samples; not while audio runs. */
    void prepare (int capacity);

    /** Message thread: grows the wire to n samples (clamped) unless it already
        carries that many or a grow is still waiting. Returns true when a grow
        was published. */
    [[nodiscard]] bool requestGrow (int n);

    /** Audio thread. Records the input; with an output (which may be the
        input) writes the input delayed by delay samples. */
    void process (const float* const* input, float* const* output, int numChannels, int numSamples, int delay) noexcept;

    int getCapacity() const noexcept         { return capacity.load (std::memory_order_relaxed); }
    int getPendingCapacity() const noexcept  { return pendingCapacity.load (std::memory_order_acquire); }
    bool hasShortfall() const noexcept       { return shortfall.load (std::memory_order_relaxed); }

private:
    struct Lines
    {
        std::array<std::vector<float>, 2> history;
        std::vector<float> tail, scratch;

        void assign (int n);
    };

    void takeOverPending() noexcept;

    Lines live, spare;
    std::atomic<int> capacity { 0 };
    std::atomic<int> pendingCapacity { 0 };
    std::atomic<bool> shortfall { false };
};

} // namespace tamsvik::dsp
