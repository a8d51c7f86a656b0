/*
 * Splits an impulse response into a short head, convolved directly, and equal partitions convolved
 * through spectra computed once in the constructor. process adds two parts for each sample: the
 * head's product and a tail already worked out when the previous block of input filled up.
 * finishBlock prepares the next tail from a ring of past input spectra. prepare must come before
 * process, as it sizes the history the head reads.
 */
#include "nam/FirConvolution.h"

#include "nam/Kernels.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

namespace nam
{
namespace
{
int headLengthFor (int length, int partition)
{
    if (length < 1)
        throw std::invalid_argument ("FirConvolution: the response needs at least one tap");

    // Without an FFT part the power-of-two rule does not matter: a partition of 64 for 10 taps
    // simply gives a head of 10.
    if (partition >= length)
        return length;

    if (partition < FirConvolution::minimumPartition || (partition & (partition - 1)) != 0)
        throw std::invalid_argument ("FirConvolution: the partition must be a power of two of at least "
                                     + std::to_string (FirConvolution::minimumPartition));

    return partition;
}
} // namespace

FirConvolution::FirConvolution (const float* taps, int length, int partition)
    : headLength (headLengthFor (length, partition)),
      reversedHead (std::make_reverse_iterator (taps + headLength), std::make_reverse_iterator (taps))
{
    // Column j of the product reads x[t - (head - 1) + j].
    headOffsets.resize ((size_t) headLength);

    // A head of 4 gets offsets -3 to 0, pairing the oldest sample with taps[3], which the reversed
    // head holds first.
    for (int j = 0; j < headLength; ++j)
        headOffsets[(size_t) j] = j - (headLength - 1);

    if (headLength == length)
        return;

    const int block = headLength, size = 2 * block;
    // Rounds up: 1000 taps with a block of 256 leave 744, giving 3 partitions.
    partitions = (length - block + block - 1) / block;

    if (! fft.init (size))
        throw std::invalid_argument ("FirConvolution: no transform of " + std::to_string (size) + " points");

    // Partition j holds taps [block (j + 1), block (j + 2)) in the first half of
    // its window; overlap-save keeps the second half of each product.
    responseSpectra.resize ((size_t) partitions * (size_t) size);
    tamsvik::AlignedBuffer padded ((size_t) size);

    for (int j = 0; j < partitions; ++j)
    {
        // The last partition may be short (232 taps in that case), so padded is cleared each time
        // to drop the previous partition's taps.
        const int first = block * (j + 1), count = std::min (block, length - first);
        padded.clear();
        std::copy (taps + first, taps + first + count, padded.data());
        fft.forward (padded.data(), responseSpectra.data() + (size_t) j * (size_t) size);
    }

    inputSpectra.resize ((size_t) partitions * (size_t) size);
    window.resize ((size_t) size);
    accumulator.resize ((size_t) size);
    transformed.resize ((size_t) size);
    tail.resize ((size_t) block);
}

void FirConvolution::prepare (int maxFrames)
{
    history.prepare (1, headLength - 1, maxFrames);
    reset();
}

void FirConvolution::reset() noexcept
{
    history.clear();
    inputSpectra.clear();
    window.clear();
    tail.clear();
    // Block boundaries are counted afresh from the next sample.
    filled = newest = 0;
}

void FirConvolution::process (const float* x, float* y, int n) noexcept
{
    // The history keeps the input, so y may be x.
    std::memcpy (history.beginWrite (n), x, (size_t) n * sizeof (float));
    history.endWrite (n);
    const float* input = history.current (n);

    kernels::storeProduct (reversedHead.data(), 1, headLength, input, headOffsets.data(), y, 0, n, nullptr);

    if (partitions == 0)
        return;

    const int block = headLength;

    for (int done = 0; done < n;)
    {
        // Stops at the block boundary. With a block of 256, 200 filled and 100 new samples, it
        // takes 56, finishes the block, then takes 44.
        const int count = std::min (n - done, block - filled);
        std::copy (input + done, input + done + count, window.data() + block + filled);

        const float* fromTail = tail.data() + filled;

        for (int t = 0; t < count; ++t)
            y[done + t] += fromTail[t];

        filled += count;
        done += count;

        if (filled == block)
            finishBlock();
    }
}

void FirConvolution::finishBlock() noexcept
{
    // The window's spectrum, with partition 1 applied to it, gives the next
    // block's output; partition j meets the window of j - 1 blocks ago.
    const int block = headLength, size = 2 * block;
    // The slot after the newest holds the oldest spectrum, the one no partition needs any more.
    newest = (newest + 1) % partitions;
    fft.forward (window.data(), inputSpectra.data() + (size_t) newest * (size_t) size);

    accumulator.clear();

    for (int j = 0; j < partitions; ++j)
    {
        // Adding partitions keeps the remainder from going negative: with 3 partitions, newest 0
        // and j = 2, slot 1 is read, written two blocks ago.
        const int past = (newest - j + partitions) % partitions;
        fft.convolveAccumulate (responseSpectra.data() + (size_t) j * (size_t) size,
                                inputSpectra.data() + (size_t) past * (size_t) size, accumulator.data());
    }

    fft.inverse (accumulator.data(), transformed.data());
    // The first half is mixed with wrapped-around samples of the circular convolution and is
    // dropped.
    std::copy (transformed.data() + block, transformed.data() + size, tail.data());

    // The block just filled becomes the past half of the next window; the other half is
    // overwritten before the next transform.
    std::copy (window.data() + block, window.data() + size, window.data());
    filled = 0;
}

} // namespace nam
