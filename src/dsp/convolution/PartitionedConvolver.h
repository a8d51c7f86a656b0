#pragma once

#include "dsp/fft/RealFft.h"
#include "dsp/fft/AlignedBuffer.h"

#include <array>
#include <atomic>

namespace tamsvik
{

/** Zero-latency convolution of one or two channels with an impulse response of
    up to 2^24 samples.

    The first 128 taps run directly in the time domain. The rest of the response
    is cut into FFT stages of 128, 256, 512 and 1024 samples (one partition each,
    each starting at the response offset equal to its block, so that its one-block
    delay is hidden) and a last stage of 2048-sample blocks with as many partitions
    as needed. When the last stage has many partitions its products are spread
    evenly over the samples of a block rather than done at the block's end.

    Two slots hold responses: stageIr() writes the spare one off the audio thread,
    and process() primes it from the input history, crossfades to it with a
    smoothstep over the fade length and makes it the active slot. The hand-over
    state is the only word both threads write.

    plan() and stageIr() allocate and run off the audio thread; plan() only while
    process() cannot run. process() and reset() never allocate, lock or throw. */
class PartitionedConvolver
{
public:
    static constexpr int headLength = 128;
    static constexpr int maxStages = 16;
    static constexpr int firstBlock = 128;
    static constexpr int tailBlock = 2048;
    static constexpr int maxIrLength = 1 << 24;
    static constexpr int spreadThreshold = 64;

    enum Handover { idle = 0, staged = 1, switching = 2 };

    /** How a two-channel engine routes its paths. A mono engine always uses path 0. */
    enum Routing
    {
        midSide = 0,      // mid (L+R)/2 through path 0, side (L-R)/2 through path 1; out = mid +/- side
        perChannel = 1,   // output k = input k through path k
        matrix = 2        // out 0 = L path 0 + R path 1; out 1 = L path 2 + R path 3
    };

    struct StageLayout
    {
        int block = 0, partitions = 0, irOffset = 0, fftSize = 0;
    };

    PartitionedConvolver() = default;
    PartitionedConvolver (const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator= (const PartitionedConvolver&) = delete;

    /** Builds the partition plan and every buffer. The head is always 128 taps,
        whatever headTaps says. Fails for channels other than 1 or 2 and for a
        capacity above 2^24 (or when memory runs out); the engine is then unusable. */
    [[nodiscard]] bool plan (int headTaps, int irCapacity, int fadeLength, int channels);

    /** Transforms a response into the spare slot and marks it staged. channelData
        holds one array per path: one for a mono engine, two (per channel or mid/side)
        or four (matrix) for a two-channel one. Refused (false, nothing changed) when
        not planned, while a hand-over is running, for an unknown routing, or when
        fewer arrays are given than the routing needs. A response longer than the
        capacity is cut at the capacity. Message thread. */
    [[nodiscard]] bool stageIr (const float* const* channelData, int count, int length, int routing = perChannel);

    /** Convolves numSamples of the engine's channels in place, running any
        hand-over. Audio thread. */
    void process (float* const* channels, int numSamples) noexcept;

    /** Clears all signal history; both responses and any switch in progress stay. */
    void reset() noexcept;

    bool isReady() const noexcept { return prepared; }
    bool isMono() const noexcept { return channelCount == 1; }
    int getChannelCount() const noexcept { return channelCount; }
    int getHandoverState() const noexcept { return state.load (std::memory_order_acquire); }
    int getActiveSlot() const noexcept { return activeSlot; }
    int getFadePosition() const noexcept { return fadePosition; }
    int getRunningFadeLength() const noexcept { return runningFadeLength; }
    int getFadeLength() const noexcept { return fadeLength; }
    bool isHistoryClean() const noexcept { return firstTailBlock; }
    int getStageCount() const noexcept { return stageCount; }
    int getTailStage() const noexcept { return tailStage; }
    const StageLayout& getStage (int index) const noexcept { return layout[(size_t) index]; }

    /** Partitions of a stage that the response in a slot reaches. */
    int getPartitionCount (int slot, int stageIndex) const noexcept;

    /** Samples after which the last input has left every stage: the plan's coverage
        plus one tail block when the tail work is spread. */
    int getSpanSamples() const noexcept;

private:
    // The steps of plan, in its order; they may throw std::bad_alloc, which plan catches.
    bool layOutStages();
    void sizeScratch();
    bool prepareStages();
    void clearSlots();
    void chooseTailStage();

    struct StageRuntime
    {
        RealFft audioFft, stagingFft;
        std::array<AlignedBuffer, 2> input;   // 2d: older half, newer half
        std::array<AlignedBuffer, 2> ring;    // partitions x 2d past input spectra
        int position = 0, ringIndex = 0;
    };

    struct Path
    {
        AlignedBuffer head;
        std::array<AlignedBuffer, maxStages> spectra;
        std::array<int, maxStages> count {};
    };

    struct Slot
    {
        int stagedChannels = 0, routing = perChannel, pathCount = 0;
        std::array<Path, 4> paths;
        std::array<std::array<AlignedBuffer, 2>, maxStages> output;   // d samples per channel
        std::array<AlignedBuffer, 2> tailAccumulator;
        int spreadCount = 0, doneCount = 0, remainder = 0;
    };

    struct CatchUp
    {
        std::array<AlignedBuffer, 2> accumulator;
        int done = 0, remainder = 0, ringIndex = 0, countdown = 0;
    };

    static constexpr int maxChunk = firstBlock;

    void beginSwitch() noexcept;
    void finishCatchUp() noexcept;
    int chunkLimit() const noexcept;
    void pushInput (float* const* channels, int offset, int n) noexcept;
    void slotOutput (int slot, int n, std::array<float*, 2> out) noexcept;
    void advanceStagePositions (int n, bool bothSlots) noexcept;
    void completeBlock (int stageIndex, bool bothSlots) noexcept;
    void completeTailForSlot (int slot, int ringIndex) noexcept;
    void accumulateStage (int slot, int stageIndex, int ringIndex) noexcept;
    void accumulatePartition (int slot, int partition, int spectrumIndex, std::array<AlignedBuffer, 2>& accumulators) noexcept;
    void inverseToOutput (const float* accumulator, float* destination, int stageIndex) noexcept;
    void invertAccumulators (int slot, int stageIndex, std::array<AlignedBuffer, 2>& accumulators) noexcept;
    void accumulatePaths (const Slot& slot, int stageIndex, int partition, int spectrumIndex,
                          std::array<AlignedBuffer, 2>& accumulators) noexcept;
    void advanceSpread (int slot, int n) noexcept;
    void advanceCatchUp (int n) noexcept;
    void clearAccumulator (int slot) noexcept;
    int wrapRing (int index, int stageIndex) const noexcept;
    int spreadCountFor (int slot) const noexcept;

    std::array<StageLayout, maxStages> layout {};
    std::array<StageRuntime, maxStages> stages;
    std::array<Slot, 2> slots;
    CatchUp catchUp;

    std::array<AlignedBuffer, 2> headHistory;   // 127 past samples, then the chunk
    AlignedBuffer spectrumScratch, inverseScratch, stagingBlock;
    std::array<AlignedBuffer, 2> stageAccumulators;   // per output, largest FFT size
    std::array<AlignedBuffer, 2> routeScratch;         // one chunk per output for mid/side and matrix heads
    std::array<std::array<AlignedBuffer, 2>, 2> chunkOutput;   // per slot, per channel

    std::atomic<int> state { idle };
    int activeSlot = 0, fadePosition = 0, fadeLength = 1, runningFadeLength = 1;
    int channelCount = 1, stageCount = 0, tailStage = -1, capacity = 0, coverage = 0;
    bool prepared = false, catchingUp = false, newSlotSpreading = false, firstTailBlock = true;
};

} // namespace tamsvik
