// Real-time factor of the capture layer's impulse-response convolution at 48 kHz,
// direct against FFT partitions of several sizes, for a range of response
// lengths and host blocks of 64 and 512. The Linear model's crossover and
// partition come from these figures.

#include "BenchSupport.h"

#include "nam/FirConvolution.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// One second at 48 kHz, the amount of audio that one pass of the timed loop convolves.
constexpr int signalLength = 48000;

std::vector<float> decayingResponse (int length)
{
    std::vector<float> taps ((size_t) length);

    // The decay is relative to the length, so a response of 16 taps and one of 65536 both fall to
    // about exp (-4), or 0.018, at their end.
    for (int k = 0; k < length; ++k)
        taps[(size_t) k] = std::exp (-4.0f * (float) k / (float) length) * std::sin (0.37f * (float) k);

    return taps;
}

void convolve (benchmark::State& state)
{
    const int length = (int) state.range (0), partition = (int) state.range (1), block = (int) state.range (2);
    const auto taps = decayingResponse (length);
    nam::FirConvolution filter (taps.data(), length, partition);
    filter.prepare (block);

    std::vector<float> input ((size_t) signalLength), output ((size_t) signalLength);

    for (size_t n = 0; n < input.size(); ++n)
        input[n] = std::sin (0.05f * (float) n);

    for (auto _ : state)
    {
        // Clearing the output is part of the timed pass, by the same amount for each length and
        // partition.
        std::fill (output.begin(), output.end(), 0.0f);

        // Blocks of 64 divide the second exactly, into 750. Blocks of 512 give 93 full ones and a
        // last one of 384, which std::min cuts to size.
        for (int start = 0; start < signalLength; start += block)
            filter.process (input.data() + start, output.data() + start, std::min (block, signalLength - start));

        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    // A partition of 1 << 20 is longer than any length listed below, so it marks the direct form.
    state.SetLabel (partition >= length ? "direct" : "fft " + std::to_string (partition));
    tamsvik::bench::reportRealTimeFactor (state, (double) signalLength);
}

void lengthsAndPartitions (benchmark::internal::Benchmark* b)
{
    // Partitions not shorter than the response are left out, as they would repeat the direct case:
    // 64 taps run direct and with partitions of 16 and 32, 16 taps only direct.
    for (const int length : { 16, 32, 64, 128, 192, 256, 320, 384, 512, 1024, 1500, 4096, 16384, 65536 })
        for (const int partition : { 1 << 20, 16, 32, 64, 128, 256, 512, 1024, 2048 })
            if (partition < length || partition == 1 << 20)
                for (const int block : { 64, 512 })
                    b->Args ({ length, partition, block });
}
} // namespace

BENCHMARK (convolve)->Apply (lengthsAndPartitions)->ArgNames ({ "taps", "partition", "block" });

BENCHMARK_MAIN();
