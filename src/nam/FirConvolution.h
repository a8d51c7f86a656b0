#pragma once

#include "nam/Convolution.h"

#include "dsp/fft/AlignedBuffer.h"
#include "dsp/fft/RealFft.h"

#include <vector>

namespace nam
{

/** Zero-latency convolution of one signal with a fixed impulse response, where
    taps[0] multiplies the current sample.

    The first `partition` taps run directly in the time domain. The rest, if any,
    is cut into partitions of that many taps, each convolved by FFT (overlap-save
    with transforms of twice the partition). Every partition lies at least one
    partition behind the current sample, so its transform can wait for a whole
    block of input: the direct head covers that delay. Blocks of the FFT part
    start at fixed sample positions, so the output is the same whatever the
    block sizes it is fed in.

    The constructor and prepare() allocate; process() and reset() do not. */
class FirConvolution
{
public:
    /** A partition that leaves taps for the FFT part must be a power of two of
        at least minimumPartition; any shorter head is taken as all-direct. */
    static constexpr int minimumPartition = tamsvik::RealFft::minimumSize / 2;

    FirConvolution (const float* taps, int length, int partition);

    FirConvolution (const FirConvolution&) = delete;
    FirConvolution& operator= (const FirConvolution&) = delete;

    /** Sizes the direct history for blocks of up to maxFrames and clears the state. */
    void prepare (int maxFrames);
    void reset() noexcept;

    /** Writes the convolution at the n new samples x[0..n) to y, which may be x.
        n is at most the prepared block size. */
    void process (const float* x, float* y, int n) noexcept;

    int getHeadLength() const noexcept { return headLength; }
    int getPartitionCount() const noexcept { return partitions; }

private:
    void finishBlock() noexcept;

    const int headLength;
    std::vector<float> reversedHead;  // oldest tap first, as the product kernel reads it
    std::vector<std::ptrdiff_t> headOffsets;
    History history;

    int partitions = 0;               // FFT partitions after the head
    tamsvik::RealFft fft;
    tamsvik::AlignedBuffer responseSpectra;  // partition j (1 ..) of the response
    tamsvik::AlignedBuffer inputSpectra;     // a ring of the last input windows' spectra
    tamsvik::AlignedBuffer window;           // the previous block, then the block being filled
    tamsvik::AlignedBuffer accumulator, transformed;
    tamsvik::AlignedBuffer tail;             // the FFT part's output for the block being filled
    int filled = 0, newest = 0;
};

} // namespace nam
