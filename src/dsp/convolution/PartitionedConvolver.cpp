/*
 * Convolves one or two channels in place without added delay by splitting the impulse response:
 * the first 128 taps run as a direct FIR, the rest in FFT stages whose blocks grow with their
 * offset into the response. Each stage finishes its result just before it is due, which hides the
 * block latency. Two slots hold kernels; stageIr() fills the spare one while the atomic state is
 * idle, and process() then fades to it and returns to idle, which frees the old slot. plan() must
 * succeed before staging or processing does anything, and it sizes the audio buffers.
 */
#include "dsp/convolution/PartitionedConvolver.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tamsvik
{

namespace
{
    // y[t] = sum over k of taps[k] x[t - k], where x points at the first new sample
    // and the 127 samples before it are history. Looping over taps outside and
    // samples inside keeps the inner loop contiguous, so it vectorises.
    void headFir (const float* taps, const float* x, float* __restrict out, int n) noexcept
    {
        std::fill (out, out + n, 0.0f);

        for (int k = 0; k < PartitionedConvolver::headLength; ++k)
        {
            const auto h = taps[k];
            // At t = 0 and k = 127 this reaches the oldest sample of the history.
            const auto* source = x - k;

            for (int t = 0; t < n; ++t)
                out[t] += h * source[t];
        }
    }

    void addInto (float* destination, const float* source, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            destination[i] += source[i];
    }
}

//==============================================================================
bool PartitionedConvolver::plan (int /*headTaps*/, int irCapacity, int requestedFadeLength, int channels)
{
    // The steps below can fail, so process() and stageIr() refuse work until the last line sets
    // this flag again.
    prepared = false;
    stageCount = 0;
    tailStage = -1;

    if (channels < 1 || channels > 2 || irCapacity > maxIrLength)
        return false;

    channelCount = channels;
    capacity = std::max (irCapacity, 0);

    try
    {
        // The order matters: scratch buffers, transforms and slots take their sizes from the
        // layout, and the tail choice needs the finished layout too.
        if (! layOutStages())
            return false;

        fadeLength = std::max (1, requestedFadeLength);
        sizeScratch();

        if (! prepareStages())
            return false;

        clearSlots();
        chooseTailStage();
    }
    catch (const std::bad_alloc&)
    {
        stageCount = 0;
        tailStage = -1;
        return false;
    }

    for (auto& slot : slots)
        slot.spreadCount = slot.doneCount = slot.remainder = 0;

    catchUp.done = catchUp.remainder = catchUp.ringIndex = catchUp.countdown = 0;
    runningFadeLength = fadeLength;
    catchingUp = newSlotSpreading = false;
    firstTailBlock = true;
    activeSlot = 0;
    fadePosition = 0;
    state.store (idle, std::memory_order_release);
    prepared = true;
    return true;
}

bool PartitionedConvolver::layOutStages()
{
    // Blocks double from 128 until 2048; the last takes as many partitions as
    // the capacity needs.
    int offset = headLength, block = firstBlock, count = 0;

    // Each stage begins at an offset equal to its block size: 128 at 128, 256 at 256, up to 2048
    // at 2048. A block therefore has exactly its own length of time to be gathered before its
    // result is due. A capacity of 128 or less needs no stage, as the head covers it.
    if (capacity > headLength)
    {
        while (count < maxStages)
        {
            // Rounds up for the last stage: a capacity of 48000 leaves 45952 samples past offset
            // 2048, which takes 23 partitions and reaches 49152.
            const auto partitions = block < tailBlock ? 1 : std::max (1, (capacity - offset + block - 1) / block);
            layout[(size_t) count] = { block, partitions, offset, 2 * block };
            offset += block * partitions;
            ++count;

            if (block >= tailBlock || offset >= capacity)
                break;

            block *= 2;
        }

        // Holds only when the stage limit ends the loop before the capacity is covered.
        if (offset < capacity)
        {
            stageCount = -1;
            return false;
        }
    }

    stageCount = count;
    // Can exceed the capacity: 1000 samples end with the 512 block, which covers up to 1024.
    coverage = std::max (offset, headLength);
    return true;
}

void PartitionedConvolver::sizeScratch()
{
    int largestFft = 0;

    for (int i = 0; i < stageCount; ++i)
        largestFft = std::max (largestFft, layout[(size_t) i].fftSize);

    // One buffer of the largest size serves all stages, because the audio thread works on one
    // stage at a time.
    spectrumScratch.resize ((size_t) largestFft);

    for (int c = 0; c < 2; ++c)
    {
        stageAccumulators[(size_t) c].resize (c < channelCount ? (size_t) largestFft : 0);
        routeScratch[(size_t) c].resize (c < channelCount ? (size_t) maxChunk : 0);
    }
    inverseScratch.resize ((size_t) largestFft);
    // Kept apart from the audio scratch because stageIr() fills it while audio runs.
    stagingBlock.resize ((size_t) largestFft);

    for (int c = 0; c < 2; ++c)
    {
        // Room for 127 old samples followed by the longest chunk, so the FIR can reach back from
        // the first new sample.
        headHistory[(size_t) c].resize (c < channelCount ? (size_t) (headLength - 1 + maxChunk) : 0);

        for (auto& slotOut : chunkOutput)
            slotOut[(size_t) c].resize (c < channelCount ? (size_t) maxChunk : 0);
    }
}

bool PartitionedConvolver::prepareStages()
{
    for (int i = 0; i < maxStages; ++i)
    {
        auto& stage = stages[(size_t) i];
        const auto used = i < stageCount;
        const auto& s = layout[(size_t) i];

        if (used)
        {
            // Staging has its own transform because stageIr() may run while the audio thread uses
            // the other one.
            if (! stage.audioFft.init (s.fftSize) || ! stage.stagingFft.init (s.fftSize))
                return false;
        }
        else
        {
            stage.audioFft.release();
            stage.stagingFft.release();
        }

        for (int c = 0; c < 2; ++c)
        {
            const auto inUse = used && c < channelCount;
            // The input holds the previous block and the one being gathered; the ring holds one
            // spectrum for each partition.
            stage.input[(size_t) c].resize (inUse ? (size_t) s.fftSize : 0);
            stage.ring[(size_t) c].resize (inUse ? (size_t) s.partitions * (size_t) s.fftSize : 0);
        }

        stage.position = stage.ringIndex = 0;
    }

    return true;
}

void PartitionedConvolver::clearSlots()
{
    for (auto& slot : slots)
    {
        // With no staged channels, accumulateStage() writes silence for this slot until a kernel
        // arrives.
        slot.stagedChannels = slot.pathCount = 0;
        slot.routing = perChannel;

        for (int p = 0; p < (int) slot.paths.size(); ++p)
        {
            auto& path = slot.paths[(size_t) p];
            // Matrix routing on a stereo engine needs a head for each of its four paths; a mono
            // engine uses only the first.
            path.head.resize (p == 0 || channelCount == 2 ? (size_t) headLength : 0);

            // Spectra are freed here and grow again in stageIr() to the length of the kernel being
            // staged.
            for (auto& spectra : path.spectra)
                spectra.release();

            path.count.fill (0);
        }

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < maxStages; ++i)
                slot.output[(size_t) i][(size_t) c].resize (i < stageCount && c < channelCount ? (size_t) layout[(size_t) i].block : 0);
        }
    }
}

void PartitionedConvolver::chooseTailStage()
{
    // A long enough last stage is spread over the blocks it covers.
    if (stageCount > 0)
    {
        const auto& last = layout[(size_t) stageCount - 1];
        // Stereo is judged by its worst case, matrix routing with four products per partition: 23
        // partitions give 88, against 22 in mono. Whether a given kernel is really spread is
        // decided again in spreadCountFor().
        const auto products = channelCount == 1 ? last.partitions - 1 : 4 * (last.partitions - 1);

        if (last.partitions >= 2 && products >= spreadThreshold)
            tailStage = stageCount - 1;
    }

    for (int c = 0; c < 2; ++c)
    {
        const auto size = tailStage >= 0 && c < channelCount ? (size_t) layout[(size_t) tailStage].fftSize : 0;

        for (auto& slot : slots)
            slot.tailAccumulator[(size_t) c].resize (size);

        catchUp.accumulator[(size_t) c].resize (size);
    }
}

//==============================================================================
bool PartitionedConvolver::stageIr (const float* const* channelData, int count, int length, int routing)
{
    // Only the idle state lets a kernel in, because in the others the audio thread may read the
    // spare slot. The acquire pairs with the release that ends a crossfade, so the activeSlot read
    // below is current.
    if (! prepared || channelData == nullptr || state.load (std::memory_order_acquire) != idle)
        return false;

    if (routing < midSide || routing > matrix)
        return false;

    if (channelCount == 1)
        routing = perChannel;

    const auto n = channelCount == 1 ? 1 : (routing == matrix ? 4 : 2);

    if (count < n)
        return false;

    for (int c = 0; c < n; ++c)
        if (channelData[c] == nullptr && length > 0)
            return false;

    // Samples past the capacity are cut off, and a length of zero or less gives a silent kernel.
    // The lower bound of 128 lets a short response use the whole head even when the capacity is
    // smaller.
    length = std::clamp (length, 0, std::max (capacity, headLength));
    auto& slot = slots[(size_t) (1 - activeSlot)];

    // Memory is obtained before anything is published. If it runs out, the state stays idle and
    // the active slot plays on untouched.
    try
    {
        for (int c = 0; c < n; ++c)
        {
            auto& path = slot.paths[(size_t) c];

            for (int i = 0; i < stageCount; ++i)
            {
                const auto& s = layout[(size_t) i];
                // Partitions that this kernel reaches, rounded up: 5000 samples against offset
                // 2048 and block 2048 need 2.
                const auto reach = s.irOffset < length ? std::min (s.partitions, (length - s.irOffset + s.block - 1) / s.block) : 0;
                path.spectra[(size_t) i].grow ((size_t) reach * (size_t) s.fftSize);
                path.count[(size_t) i] = 0;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    slot.stagedChannels = channelCount;
    slot.routing = routing;
    slot.pathCount = n;

    for (auto p = (size_t) n; p < slot.paths.size(); ++p)
        slot.paths[p].count.fill (0);

    for (int c = 0; c < n; ++c)
    {
        auto& path = slot.paths[(size_t) c];
        const auto* ir = channelData[c];
        const auto headTaps = std::min (length, headLength);
        // Clearing first leaves zeros behind a response shorter than 128 taps, since the FIR reads
        // the full head.
        path.head.clear();
        std::copy (ir, ir + headTaps, path.head.data());

        for (int i = 0; i < stageCount; ++i)
        {
            const auto& s = layout[(size_t) i];
            const auto reach = s.irOffset < length ? std::min (s.partitions, (length - s.irOffset + s.block - 1) / s.block) : 0;

            for (int j = 0; j < reach; ++j)
            {
                const auto start = s.irOffset + j * s.block;
                // The last partition may be short: with 5000 samples, the one starting at 4096
                // takes 904.
                const auto taken = std::min (s.block, length - start);
                // Taps fill only the first half. The zeros after them confine the circular wrap to
                // the half of the result that inverseToOutput() drops.
                std::fill (stagingBlock.data(), stagingBlock.data() + s.fftSize, 0.0f);
                std::copy (ir + start, ir + start + taken, stagingBlock.data());
                stages[(size_t) i].stagingFft.forward (stagingBlock.data(), path.spectra[(size_t) i].data() + (size_t) j * (size_t) s.fftSize);
            }

            path.count[(size_t) i] = reach;
        }
    }

    // Publishes every write above to the audio thread.
    state.store (staged, std::memory_order_release);
    return true;
}

int PartitionedConvolver::getPartitionCount (int slot, int stageIndex) const noexcept
{
    if (slot < 0 || slot > 1 || stageIndex < 0 || stageIndex >= stageCount)
        return 0;

    // The paths of one kernel share the same count, so the first speaks for them.
    return slots[(size_t) slot].paths[0].count[(size_t) stageIndex];
}

int PartitionedConvolver::getSpanSamples() const noexcept
{
    // A spread tail adds one more block of 2048, so a coverage of 49152 becomes 51200.
    return coverage + (tailStage >= 0 ? tailBlock : 0);
}

//==============================================================================
void PartitionedConvolver::reset() noexcept
{
    if (! prepared)
        return;

    for (auto& history : headHistory)
        history.clear();

    for (int i = 0; i < stageCount; ++i)
    {
        auto& stage = stages[(size_t) i];

        for (int c = 0; c < channelCount; ++c)
        {
            stage.input[(size_t) c].clear();
            stage.ring[(size_t) c].clear();
        }

        stage.position = stage.ringIndex = 0;
    }

    for (auto& slot : slots)
    {
        for (int i = 0; i < stageCount; ++i)
            for (auto& out : slot.output[(size_t) i])
                out.clear();

        for (auto& accumulator : slot.tailAccumulator)
            accumulator.clear();

        // Marks the spread work as done, because the partitions it would sum are silent now. The
        // next finished tail block then adds only its newest partition.
        slot.doneCount = slot.spreadCount;
        slot.remainder = 0;
    }

    for (auto& accumulator : catchUp.accumulator)
        accumulator.clear();

    // A switch still catching up goes straight to its crossfade: the state remains switching, and
    // silent history leaves nothing to rebuild.
    catchingUp = newSlotSpreading = false;
    firstTailBlock = true;
}

//==============================================================================
int PartitionedConvolver::wrapRing (int index, int stageIndex) const noexcept
{
    // Corrects by one lap, so the index may run from minus one ring length to just below two.
    const auto partitions = layout[(size_t) stageIndex].partitions;
    return index < 0 ? index + partitions : (index >= partitions ? index - partitions : index);
}

int PartitionedConvolver::spreadCountFor (int slot) const noexcept
{
    if (tailStage < 0)
        return 0;

    const auto& s = slots[(size_t) slot];
    const auto c = s.paths[0].count[(size_t) tailStage];
    const auto multiplier = channelCount == 1 ? 1 : s.pathCount;
    // Partition 0 is left out because it needs the block still being gathered. A result of 0 means
    // the whole tail is summed at the block boundary.
    return (c <= 1 || (c - 1) * multiplier < spreadThreshold) ? 0 : c - 1;
}

int PartitionedConvolver::chunkLimit() const noexcept
{
    // Chunks end at the first stage's block boundary at the latest. Larger blocks are multiples of
    // that one, so no stage can pass its own boundary inside a chunk.
    return stageCount > 0 ? firstBlock - stages[0].position : maxChunk;
}

void PartitionedConvolver::beginSwitch() noexcept
{
    const auto next = 1 - activeSlot;
    auto& slot = slots[(size_t) next];
    runningFadeLength = fadeLength;
    fadePosition = 0;
    slot.spreadCount = spreadCountFor (next);
    catchingUp = newSlotSpreading = false;

    if (slot.spreadCount == 0 || firstTailBlock)
    {
        // Nothing long to redo: every stage's output for the current block period
        // comes from the newest input spectrum at once.
        for (int i = 0; i < stageCount; ++i)
        {
            if (i == tailStage && slot.spreadCount > 0)
            {
                // No tail block has finished yet, so the tail is still silent.
                for (int c = 0; c < channelCount; ++c)
                    slot.output[(size_t) i][(size_t) c].clear();
            }
            else
            {
                // ringIndex is the entry to be written next, so the newest finished spectrum lies
                // one before it.
                accumulateStage (next, i, wrapRing (stages[(size_t) i].ringIndex - 1, i));
            }
        }

        // The older tail spectra are silent during the first block, so its spread sums count as
        // done.
        if (slot.spreadCount > 0)
        {
            clearAccumulator (next);
            slot.doneCount = slot.spreadCount;
        }
    }
    else
    {
        // The tail's partition sums are rebuilt over one tail block while the old
        // slot keeps playing alone.
        catchingUp = true;
        // Pins the tail block now being gathered as the newest one in the rebuilt sum, since the
        // stage's own index moves on when that block ends.
        catchUp.ringIndex = stages[(size_t) tailStage].ringIndex;
        catchUp.done = catchUp.remainder = 0;
        catchUp.countdown = tailBlock;

        for (auto& accumulator : catchUp.accumulator)
            accumulator.clear();
    }

    // Relaxed is enough: only the audio thread acts on this value, and stageIr() turns away
    // anything but idle.
    state.store (switching, std::memory_order_relaxed);
}

// Runs one tail block after the switch began, when the pinned block has ended and its spectrum is
// in the ring. Adding partition 0 completes the sum, and its inverse is the tail output for the
// present block period. The shorter stages are recomputed in one go, and the crossfade can then
// start.
void PartitionedConvolver::finishCatchUp() noexcept
{
    const auto next = 1 - activeSlot;

    for (int i = 0; i < stageCount; ++i)
    {
        if (i == tailStage)
        {
            accumulatePartition (next, 0, catchUp.ringIndex, catchUp.accumulator);
            invertAccumulators (next, i, catchUp.accumulator);
        }
        else
        {
            accumulateStage (next, i, wrapRing (stages[(size_t) i].ringIndex - 1, i));
        }
    }

    catchingUp = false;
    fadePosition = 0;
}

//==============================================================================
void PartitionedConvolver::process (float* const* channels, int numSamples) noexcept
{
    if (! prepared || channels == nullptr)
        return;

    int done = 0;

    while (done < numSamples)
    {
        // Checked before each chunk, so a kernel staged during a long call is taken up within it.
        if (state.load (std::memory_order_acquire) == staged)
            beginSwitch();

        const auto switchingNow = state.load (std::memory_order_relaxed) == switching;

        if (switchingNow && catchingUp && catchUp.countdown <= 0)
            finishCatchUp();

        auto n = std::min (numSamples - done, chunkLimit());
        const auto crossfading = switchingNow && ! catchingUp;

        // A chunk also stops where the catch-up or the fade ends, so that each change of mode
        // falls on a chunk edge.
        if (switchingNow && catchingUp)
            n = std::min (n, catchUp.countdown);
        else if (crossfading)
            n = std::min (n, runningFadeLength - fadePosition);

        const auto next = 1 - activeSlot;

        // Spread tail work is due before the chunk's samples.
        advanceSpread (activeSlot, n);

        // During catch-up the incoming slot starts its own spread sums only after a tail boundary
        // has passed; until then the catch-up accumulator does its tail work.
        if (crossfading || (catchingUp && newSlotSpreading))
            advanceSpread (next, n);

        if (catchingUp)
            advanceCatchUp (n);

        // The input of both channels is copied before any output is written, which is what permits
        // in-place arrays.
        pushInput (channels, done, n);

        std::array<float*, 2> active { chunkOutput[(size_t) activeSlot][0].data(), chunkOutput[(size_t) activeSlot][1].data() };
        slotOutput (activeSlot, n, active);

        if (crossfading)
        {
            std::array<float*, 2> incoming { chunkOutput[(size_t) next][0].data(), chunkOutput[(size_t) next][1].data() };
            slotOutput (next, n, incoming);

            // Dividing by the length minus one gives the last sample full weight: with 2400
            // samples, position 2399 gives x = 1.
            const auto span = runningFadeLength > 1 ? 1.0 / (double) (runningFadeLength - 1) : 1.0;

            for (int t = 0; t < n; ++t)
            {
                const auto x = (float) ((fadePosition + t) * span);
                // Smoothstep weight, flat at both ends: x = 0.25 gives 0.15625 and x = 0.5 gives
                // 0.5.
                const auto w = x * x * (3.0f - 2.0f * x);

                for (int c = 0; c < channelCount; ++c)
                    active[(size_t) c][t] = active[(size_t) c][t] * (1.0f - w) + incoming[(size_t) c][t] * w;
            }
        }

        for (int c = 0; c < channelCount; ++c)
            std::copy (active[(size_t) c], active[(size_t) c] + n, channels[c] + done);

        // Worked out before the positions advance, because the tail position returns to 0 at the
        // boundary.
        const auto tailWasDue = catchingUp && tailStage >= 0
                                && stages[(size_t) tailStage].position + n == layout[(size_t) tailStage].block;

        advanceStagePositions (n, crossfading);

        if (catchingUp)
        {
            if (tailWasDue)
            {
                // The catch-up rebuilds the output for the tail block that starts here. From now
                // on the new slot also gathers the sums for the block after it, so its tail
                // continues without a gap.
                clearAccumulator (next);
                newSlotSpreading = true;
            }

            catchUp.countdown -= n;
        }

        if (crossfading)
        {
            fadePosition += n;

            if (fadePosition >= runningFadeLength)
            {
                // The old slot becomes the spare. It must change before the release store, so that
                // a thread seeing idle in stageIr() also sees the new activeSlot.
                activeSlot = next;
                state.store (idle, std::memory_order_release);
            }
        }

        done += n;
    }
}

void PartitionedConvolver::pushInput (float* const* channels, int offset, int n) noexcept
{
    for (int c = 0; c < channelCount; ++c)
    {
        const auto* source = channels[c] + offset;
        auto* history = headHistory[(size_t) c].data();
        // New samples start at index 127, right after the history.
        std::copy (source, source + n, history + headLength - 1);

        for (int i = 0; i < stageCount; ++i)
        {
            auto& stage = stages[(size_t) i];
            // Fills the second half of the stage's input; the first half holds the block before
            // it.
            std::copy (source, source + n, stage.input[(size_t) c].data() + layout[(size_t) i].block + stage.position);
        }
    }
}

// Runs the head FIR on the current samples and adds the stage outputs that were computed at
// earlier block boundaries, reading each at its stage's position.
void PartitionedConvolver::slotOutput (int slotIndex, int n, std::array<float*, 2> out) noexcept
{
    auto& slot = slots[(size_t) slotIndex];
    const auto history = [this] (int c) { return headHistory[(size_t) c].data() + headLength - 1; };
    const auto head = [&slot] (int p) { return slot.paths[(size_t) p].head.data(); };

    if (channelCount == 1 || slot.routing == perChannel)
    {
        for (int c = 0; c < channelCount; ++c)
            headFir (head (c), history (c), out[(size_t) c], n);
    }
    else if (slot.routing == matrix)
    {
        auto* scratch = routeScratch[0].data();

        // Output c takes path 2c from the left input and 2c + 1 from the right, the same path
        // order as in accumulatePaths().
        for (int c = 0; c < 2; ++c)
        {
            headFir (head (2 * c), history (0), out[(size_t) c], n);
            headFir (head (2 * c + 1), history (1), scratch, n);
            addInto (out[(size_t) c], scratch, n);
        }
    }
    else
    {
        // mid = h0 * (x0 + x1) / 2, side = h1 * (x0 - x1) / 2, by linearity.
        auto* midRight = routeScratch[0].data();
        auto* sideRight = routeScratch[1].data();
        headFir (head (0), history (0), out[0], n);
        headFir (head (0), history (1), midRight, n);
        headFir (head (1), history (0), out[1], n);
        headFir (head (1), history (1), sideRight, n);

        for (int t = 0; t < n; ++t)
        {
            // With a unit impulse as both kernels, inputs 1 and 0 give mid 0.5 and side 0.5, and
            // so outputs 1 and 0 again.
            const auto mid = 0.5f * (out[0][t] + midRight[t]);
            const auto side = 0.5f * (out[1][t] - sideRight[t]);
            out[0][t] = mid + side;
            out[1][t] = mid - side;
        }
    }

    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < stageCount; ++i)
            addInto (out[(size_t) c], slot.output[(size_t) i][(size_t) c].data() + stages[(size_t) i].position, n);
}

void PartitionedConvolver::advanceStagePositions (int n, bool bothSlots) noexcept
{
    // Slide the head history: the newest 127 samples move to the front.
    for (int c = 0; c < channelCount; ++c)
    {
        auto* history = headHistory[(size_t) c].data();
        // The ranges overlap when n is below 127, hence memmove.
        std::memmove (history, history + n, sizeof (float) * (size_t) (headLength - 1));
    }

    for (int i = 0; i < stageCount; ++i)
    {
        auto& stage = stages[(size_t) i];
        stage.position += n;

        if (stage.position >= layout[(size_t) i].block)
        {
            stage.position = 0;
            completeBlock (i, bothSlots);
        }
    }
}

void PartitionedConvolver::completeBlock (int i, bool bothSlots) noexcept
{
    auto& stage = stages[(size_t) i];
    const auto& s = layout[(size_t) i];

    // The spectrum covers the previous block and the new one. It must be in the ring before the
    // sums below, whose partition 0 reads it.
    for (int c = 0; c < channelCount; ++c)
        stage.audioFft.forward (stage.input[(size_t) c].data(), stage.ring[(size_t) c].data() + (size_t) stage.ringIndex * (size_t) s.fftSize);

    const auto other = 1 - activeSlot;

    if (i == tailStage)
    {
        completeTailForSlot (activeSlot, stage.ringIndex);

        if (bothSlots)
            completeTailForSlot (other, stage.ringIndex);

        firstTailBlock = false;
    }
    else
    {
        accumulateStage (activeSlot, i, stage.ringIndex);

        if (bothSlots)
            accumulateStage (other, i, stage.ringIndex);
    }

    for (int c = 0; c < channelCount; ++c)
    {
        auto* input = stage.input[(size_t) c].data();
        // The finished block becomes the past half of the next transform.
        std::copy (input + s.block, input + 2 * s.block, input);
    }

    // Advanced only after the sums, which count back from the block just stored.
    stage.ringIndex = wrapRing (stage.ringIndex + 1, i);

    if (i == tailStage)
    {
        // The next block's sums start from zero, which has to wait until the finished sum has been
        // inverted above.
        if (slots[(size_t) activeSlot].spreadCount > 0)
            clearAccumulator (activeSlot);

        if (bothSlots && slots[(size_t) other].spreadCount > 0)
            clearAccumulator (other);
    }
}

void PartitionedConvolver::completeTailForSlot (int slotIndex, int ringIndex) noexcept
{
    auto& slot = slots[(size_t) slotIndex];

    if (slot.spreadCount < 1)
    {
        accumulateStage (slotIndex, tailStage, ringIndex);
        return;
    }

    // The older partitions were summed during the block; only the newest remains.
    accumulatePartition (slotIndex, 0, ringIndex, slot.tailAccumulator);
    invertAccumulators (slotIndex, tailStage, slot.tailAccumulator);
}

void PartitionedConvolver::accumulateStage (int slotIndex, int i, int ringIndex) noexcept
{
    auto& slot = slots[(size_t) slotIndex];
    const auto& s = layout[(size_t) i];
    int partitions = 0;

    for (int p = 0; p < slot.pathCount; ++p)
        partitions = std::max (partitions, slot.paths[(size_t) p].count[(size_t) i]);

    // An empty stage must still write silence, or its old output would be played again in the next
    // block.
    if (partitions == 0 || slot.stagedChannels == 0)
    {
        for (int c = 0; c < channelCount; ++c)
            std::fill (slot.output[(size_t) i][(size_t) c].data(), slot.output[(size_t) i][(size_t) c].data() + s.block, 0.0f);

        return;
    }

    for (int c = 0; c < channelCount; ++c)
        std::fill (stageAccumulators[(size_t) c].data(), stageAccumulators[(size_t) c].data() + s.fftSize, 0.0f);

    // Partition j meets the input from j blocks back, pairing later taps with older samples.
    for (int j = 0; j < partitions; ++j)
        accumulatePaths (slot, i, j, ringIndex - j, stageAccumulators);

    invertAccumulators (slotIndex, i, stageAccumulators);
}

void PartitionedConvolver::accumulatePaths (const Slot& slot, int i, int partition, int spectrumIndex,
                                            std::array<AlignedBuffer, 2>& accumulators) noexcept
{
    const auto& s = layout[(size_t) i];
    const auto size = (size_t) s.fftSize;
    const auto index = (size_t) wrapRing (spectrumIndex, i);
    const auto& stage = stages[(size_t) i];

    const auto input = [&] (int c) { return stage.ring[(size_t) c].data() + index * size; };
    const auto response = [&] (int p) -> const float*
    {
        const auto& path = slot.paths[(size_t) p];
        // Null past the end of this path's kernel, which makes the callers skip the product.
        return partition < path.count[(size_t) i] ? path.spectra[(size_t) i].data() + (size_t) partition * size : nullptr;
    };
    const auto add = [&] (const float* x, int p, int output)
    {
        if (const auto* h = response (p))
            RealFft::multiplyAccumulate (x, h, accumulators[(size_t) output].data(), s.fftSize);
    };

    if (channelCount == 1 || slot.routing == perChannel)
    {
        for (int c = 0; c < std::min (channelCount, slot.stagedChannels); ++c)
            add (input (c), c, c);
    }
    else if (slot.routing == matrix)
    {
        add (input (0), 0, 0);
        add (input (1), 1, 0);
        add (input (0), 2, 1);
        add (input (1), 3, 1);
    }
    else
    {
        // The packed spectrum is linear, so mid and side spectra are sums of the inputs'.
        auto* routed = spectrumScratch.data();
        const auto* left = input (0);
        const auto* right = input (1);

        // Mid goes to accumulator 0 and side to 1. invertAccumulators() turns them back into left
        // and right after the inverse transform, so the decoding is done once per block and not
        // for each partition.
        for (int sign = 0; sign < 2; ++sign)
        {
            if (response (sign) == nullptr)
                continue;

            for (size_t k = 0; k < size; ++k)
                routed[k] = 0.5f * (sign == 0 ? left[k] + right[k] : left[k] - right[k]);

            add (routed, sign, sign);
        }
    }
}

void PartitionedConvolver::invertAccumulators (int slotIndex, int i, std::array<AlignedBuffer, 2>& accumulators) noexcept
{
    auto& slot = slots[(size_t) slotIndex];

    for (int c = 0; c < channelCount; ++c)
        inverseToOutput (accumulators[(size_t) c].data(), slot.output[(size_t) i][(size_t) c].data(), i);

    if (channelCount == 2 && slot.routing == midSide)
    {
        auto* left = slot.output[(size_t) i][0].data();
        auto* right = slot.output[(size_t) i][1].data();

        for (int t = 0; t < layout[(size_t) i].block; ++t)
        {
            const auto mid = left[t], side = right[t];
            left[t] = mid + side;
            right[t] = mid - side;
        }
    }
}

void PartitionedConvolver::accumulatePartition (int slotIndex, int partition, int spectrumIndex, std::array<AlignedBuffer, 2>& accumulators) noexcept
{
    const auto& slot = slots[(size_t) slotIndex];

    // A slot without a kernel has no spectra to read.
    if (slot.stagedChannels > 0)
        accumulatePaths (slot, tailStage, partition, spectrumIndex, accumulators);
}

void PartitionedConvolver::inverseToOutput (const float* accumulator, float* destination, int i) noexcept
{
    // Overlap-save: the second half of the circular result is the new block.
    const auto& s = layout[(size_t) i];
    // With a block of 128, the first 128 of the 256 results are spoiled by wraparound and dropped.
    stages[(size_t) i].audioFft.inverse (accumulator, inverseScratch.data());
    std::copy (inverseScratch.data() + s.block, inverseScratch.data() + s.fftSize, destination);
}

void PartitionedConvolver::advanceSpread (int slotIndex, int n) noexcept
{
    auto& slot = slots[(size_t) slotIndex];

    if (tailStage < 0 || slot.doneCount >= slot.spreadCount)
        return;

    // Shares the partitions evenly over 2048 samples and carries the fraction: 22 partitions and a
    // chunk of 128 give 2816, so one step now and 768 carried. A full block yields exactly 22
    // steps, so the sum is complete at its boundary.
    const auto acc = slot.spreadCount * n + slot.remainder;
    slot.remainder = acc % tailBlock;
    const auto steps = std::min (slot.spreadCount - slot.doneCount, acc / tailBlock);
    const auto ringIndex = stages[(size_t) tailStage].ringIndex;

    for (int step = 0; step < steps; ++step)
    {
        // Counts from 1 because partition 0 waits for the block in progress, whose spectrum will
        // land at ringIndex. The input for partition u lies u entries before that.
        const auto u = ++slot.doneCount;
        accumulatePartition (slotIndex, u, ringIndex - u, slot.tailAccumulator);
    }
}

void PartitionedConvolver::advanceCatchUp (int n) noexcept
{
    const auto next = 1 - activeSlot;
    const auto spread = slots[(size_t) next].spreadCount;

    if (catchUp.done >= spread)
        return;

    // Paced like advanceSpread(), but over the countdown of 2048 samples, which may begin in the
    // middle of a tail block.
    const auto acc = spread * n + catchUp.remainder;
    catchUp.remainder = acc % tailBlock;
    const auto steps = std::min (spread - catchUp.done, acc / tailBlock);

    for (int step = 0; step < steps; ++step)
    {
        const auto u = ++catchUp.done;
        // Counts back from the pinned index. The one tail block that ends during the catch-up
        // overwrites only the pinned entry itself, so the older spectra stay readable.
        accumulatePartition (next, u, catchUp.ringIndex - u, catchUp.accumulator);
    }
}

void PartitionedConvolver::clearAccumulator (int slotIndex) noexcept
{
    auto& slot = slots[(size_t) slotIndex];

    for (auto& accumulator : slot.tailAccumulator)
        accumulator.clear();

    // The pacing restarts together with the sum; a leftover count would skip partitions of the
    // next block.
    slot.doneCount = 0;
    slot.remainder = 0;
}

} // namespace tamsvik
