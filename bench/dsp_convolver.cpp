// Our partitioned convolver against JUCE's zero-latency convolution and a direct
// time-domain FIR, mono, same impulse response. After the benchmarks the program
// prints cost per second of audio and the ratio to JUCE's.

#include "BenchSupport.h"

#include "dsp/convolution/CabConvolver.h"
#include "dsp/convolution/PartitionedConvolver.h"

#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// The same length and seed give the same samples on every call, so the engines under comparison
// get identical responses and input. The decay is relative to the length: 5 brings the tail down
// to about e^-5 = 0.0067 of full scale whatever the tap count, and 0 leaves level noise.
std::vector<float> seededNoise (int length, unsigned seed, float decay)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> samples ((size_t) length);

    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = uniform (random) * std::exp (-decay * (float) i / (float) length);

    return samples;
}

void BM_Ours (benchmark::State& state)
{
    const auto taps = (int) state.range (0);
    const auto block = (int) state.range (1);
    const auto ir = seededNoise (taps, 1, 5.0f);
    auto io = seededNoise (block, 2, 0.0f);

    tamsvik::PartitionedConvolver engine;
    if (! tamsvik::bench::prepared (state, engine.plan (128, taps, 1, 1)))
        return;
    const float* arrays[1] = { ir.data() };
    if (! tamsvik::bench::prepared (state, engine.stageIr (arrays, 1, taps)))
        return;
    float* channels[1] = { io.data() };
    engine.process (channels, block);   // completes the switch

    for (auto _ : state)
    {
        engine.process (channels, block);
        // Makes the compiler assume that the written samples are read, so it cannot drop the
        // processing as unused.
        benchmark::ClobberMemory();
    }

    tamsvik::bench::reportRealTimeFactor (state, block);
}

void BM_Juce (benchmark::State& state)
{
    const auto taps = (int) state.range (0);
    const auto block = (int) state.range (1);
    const auto ir = seededNoise (taps, 1, 5.0f);

    juce::dsp::Convolution convolution { juce::dsp::Convolution::Latency { 0 } };
    convolution.prepare ({ sampleRate, (juce::uint32) block, 1 });

    juce::AudioBuffer<float> response (1, taps);
    response.copyFrom (0, 0, ir.data(), taps);
    // Keep trimming and normalising off. Trimming could shorten the response, and the wait below
    // compares its size with taps; a sample rate other than the prepared one would change the size
    // too, by resampling. Normalising would give JUCE a different response from the other engines.
    convolution.loadImpulseResponse (std::move (response), sampleRate, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

    juce::AudioBuffer<float> io (1, block);
    io.copyFrom (0, 0, seededNoise (block, 2, 0.0f).data(), block);
    // The block and the context only refer to io's samples and process them in place, so io has to
    // outlive both.
    juce::dsp::AudioBlock<float> audio (io);
    juce::dsp::ProcessContextReplacing<float> context (audio);

    // The response is built on JUCE's loader thread and faded in: wait for it, then
    // run past the fade, so the loop measures one engine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    // Processing has to go on during the wait, since JUCE takes up a newly loaded response inside
    // process. The deadline keeps a failed load from hanging the program.
    while (convolution.getCurrentIRSize() != taps && std::chrono::steady_clock::now() < deadline)
    {
        convolution.process (context);
        std::this_thread::yield();
    }

    // About one second of audio: 750 blocks of 64 or 93 blocks of 512.
    for (int i = 0; i < (int) sampleRate / block; ++i)
        convolution.process (context);

    // After SkipWithError the timed loop runs no iterations, and the closing table leaves the run
    // out.
    if (convolution.getCurrentIRSize() != taps)
        state.SkipWithError ("JUCE did not load the response");

    for (auto _ : state)
    {
        convolution.process (context);
        benchmark::ClobberMemory();
    }

    tamsvik::bench::reportRealTimeFactor (state, block);
}

void BM_Direct (benchmark::State& state)
{
    const auto taps = (int) state.range (0);
    const auto block = (int) state.range (1);
    const auto ir = seededNoise (taps, 1, 5.0f);
    const auto input = seededNoise (block, 2, 0.0f);
    // Holds just what one block needs: with 2048 taps and blocks of 64, 2047 past samples and 64
    // new ones, 2111 in all.
    std::vector<float> history ((size_t) (taps - 1 + block), 0.0f), output ((size_t) block);

    for (auto _ : state)
    {
        // Newest block behind the past taps - 1 samples.
        std::copy (history.begin() + block, history.end(), history.begin());
        std::copy (input.begin(), input.end(), history.end() - block);
        std::fill (output.begin(), output.end(), 0.0f);
        // Points at the first sample of the newest block. The furthest reach back is k = taps - 1
        // at t = 0, which lands exactly on history[0].
        const auto* x = history.data() + taps - 1;

        // Taps outside and samples inside make the inner loop a plain multiply-add over contiguous
        // memory, which compilers can vectorise. Each block costs taps * block products, so the
        // work per second of audio does not depend on the block size.
        for (int k = 0; k < taps; ++k)
        {
            const auto h = ir[(size_t) k];
            const auto* source = x - k;

            for (int t = 0; t < block; ++t)
                output[(size_t) t] += h * source[t];
        }

        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    tamsvik::bench::reportRealTimeFactor (state, block);
}

// The cabinet stage as the engine runs it: stereo, five seconds' capacity.
void BM_CabinetStageStereo (benchmark::State& state)
{
    const auto taps = (int) state.range (0);
    const auto block = (int) state.range (1);
    tamsvik::CabConvolver cabinet;
    {
        // The lock covers both prepare and the hand-over of the response, and its scope ends
        // before the first process call.
        const std::lock_guard<std::mutex> lock (cabinet.getIrMutex());
        cabinet.prepare (sampleRate, block, 2);
        cabinet.playPreparedIr (seededNoise (taps, 1, 5.0f));
    }

    auto left = seededNoise (block, 2, 0.0f), right = seededNoise (block, 3, 0.0f);
    float* channels[2] = { left.data(), right.data() };

    for (int i = 0; i < (int) sampleRate / block; ++i)   // past the switch
        cabinet.process (channels, 2, block, true);

    for (auto _ : state)
    {
        cabinet.process (channels, 2, block, true);
        benchmark::ClobberMemory();
    }

    tamsvik::bench::reportRealTimeFactor (state, block);
}

BENCHMARK (BM_CabinetStageStereo)->Args ({ 240000, 64 })->Args ({ 240000, 512 })->Unit (benchmark::kMicrosecond);

// Taps first, block second: the reporter reads the two numbers back from the run's name in this
// order. The product gives twelve runs per engine. The list must stay above the registrations,
// which read it during static initialisation.
const std::vector<std::vector<int64_t>> cases { { 2048, 8192, 240000 }, { 32, 64, 128, 512 } };

BENCHMARK (BM_Ours)->ArgsProduct (cases)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Juce)->ArgsProduct (cases)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Direct)->ArgsProduct (cases)->Unit (benchmark::kMicrosecond);

/** Keeps each run's time per second of audio for the closing table. */
class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            // Runs that failed have no usable time, and zero iterations would divide by zero
            // below.
            if (run.error_occurred || run.iterations == 0)
                continue;

            int taps = 0, block = 0;
            char kind[32] = {};

            // "BM_Ours/2048/64" yields Ours, 2048 and 64. The width of 31 leaves room for the
            // terminator in kind. The cabinet runs match as well and are stored, but the table
            // never looks them up.
            if (std::sscanf (run.benchmark_name().c_str(), "BM_%31[^/]/%d/%d", kind, &taps, &block) == 3)
            {
                // The accumulated time is in seconds over all iterations. At 20 us for a block of
                // 64, which lasts 1.333 ms, the cost is 15 ms per second of audio.
                const auto secondsPerBlock = run.real_accumulated_time / (double) run.iterations;
                costs[{ taps, block }][kind] = secondsPerBlock / ((double) block / sampleRate) * 1000.0;
            }
        }

        // Passing the runs on keeps the usual console output.
        ConsoleReporter::ReportRuns (runs);
    }

    void printTable() const
    {
        std::printf ("\nCost in ms per second of mono audio at 48 kHz (lower is better)\n");
        std::printf ("%8s %6s %10s %10s %10s %14s\n", "taps", "block", "ours", "JUCE", "direct", "JUCE / ours");

        for (const auto& [key, row] : costs)
        {
            // An engine without a run for this size, for instance when a filter left it out, shows
            // as NaN, and so does a ratio that needs it.
            auto get = [&] (const char* name) { auto it = row.find (name); return it == row.end() ? NAN : it->second; };
            const auto ours = get ("Ours"), juceCost = get ("Juce");
            std::printf ("%8d %6d %10.2f %10.2f %10.2f %14.2f\n", key.first, key.second, ours, juceCost, get ("Direct"), juceCost / ours);
        }
    }

private:
    std::map<std::pair<int, int>, std::map<std::string, double>> costs;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
