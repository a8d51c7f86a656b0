/*
 * Times a polyphase resampler at four pairs of rates. Each benchmark passes its rates to one
 * shared function, which designs the resampler and fills its input before timing, then alternates
 * one push with one pull. The resampler is kept between iterations, so only the first starts from
 * a fresh stream.
 */
#include "BenchSupport.h"

#include "capture/model/PolyphaseResampler.h"

#include <cmath>
#include <vector>

using quorvane::nam::PolyphaseResampler;

namespace
{
constexpr int block = 256;

/** One second of input at inRate, streamed in host blocks; "rtf" is the time
    spent per second of audio. */
void resampleOneSecond (benchmark::State& state, double inRate, double outRate)
{
    PolyphaseResampler resampler;
    resampler.design (inRate, outRate, 2 * block + 16);
    const int seconds = (int) inRate;
    // Room for one block at the output rate plus 64 spare samples: 44100 to 48000 gives 278 + 64 =
    // 342.
    std::vector<float> input ((size_t) block), output ((size_t) (block * outRate / inRate) + 64);

    // One block is prepared here and pushed again and again, so no sine is computed in the timed
    // loop.
    for (int i = 0; i < block; ++i)
        input[(size_t) i] = (float) std::sin (0.05 * i);

    for (auto _ : state)
    {
        for (int done = 0; done < seconds; done += block)
        {
            resampler.push (input.data(), block);
            benchmark::DoNotOptimize (resampler.pull (output.data(), (int) output.size()));
        }

        // Makes the compiler treat the output samples as read, so their writes cannot be dropped.
        benchmark::ClobberMemory();
    }

    // With the rate also given as the sample count, an iteration counts as exactly one second of
    // audio.
    tamsvik::bench::reportRealTimeFactor (state, inRate, inRate);
}
} // namespace

static void BM_Resample44100To48000 (benchmark::State& state) { resampleOneSecond (state, 44100.0, 48000.0); }
static void BM_Resample96000To48000 (benchmark::State& state) { resampleOneSecond (state, 96000.0, 48000.0); }
static void BM_Resample48000To44100 (benchmark::State& state) { resampleOneSecond (state, 48000.0, 44100.0); }
static void BM_Resample48000To96000 (benchmark::State& state) { resampleOneSecond (state, 48000.0, 96000.0); }

BENCHMARK (BM_Resample44100To48000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Resample96000To48000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Resample48000To44100)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Resample48000To96000)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
