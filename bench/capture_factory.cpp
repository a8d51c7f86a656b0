/*
 * Lists the capture names while the program's globals are initialised, then registers one
 * benchmark run per name. Each run takes its index from the benchmark state, loads that capture's
 * .nam file, and plays the same generated signal through it block by block. The list must be
 * defined above the registration, which reads its size.
 */
#include "BenchSupport.h"

#include "nam/GetDsp.h"

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// The cost of each factory capture: one second of guitar-level input in blocks of 256.
// A gain knob between two captured positions plays two of them at once.
namespace
{
    std::vector<std::string> factoryCaptures()
    {
        // Three rigs, three gains and two boosts make 18 names, with boost changing fastest: index
        // 0 is v4-copper-4ae0/gain-0-boost-off and index 7 is v4-sheriff-ch1-82ab/gain-0-boost-on.
        std::vector<std::string> names;
        for (const auto* rig : { "v4-copper-4ae0", "v4-sheriff-ch1-82ab", "v4-kraken-ch1-f7fc" })
            for (const auto* gain : { "0", "5", "10" })
                for (const auto* boost : { "off", "on" })
                    names.push_back (std::string (rig) + "/gain-" + gain + "-boost-" + boost);
        return names;
    }

    const std::vector<std::string> captures = factoryCaptures();

    std::vector<float> testSignal (size_t samples)
    {
        // The fixed seed gives each capture the same noise, so their times can be compared.
        std::mt19937 random (7);
        std::normal_distribution<float> noise (0.0f, 0.05f);
        std::vector<float> signal (samples);
        for (size_t i = 0; i < samples; ++i)
            signal[i] = 0.2f * std::sin (2.0f * 3.14159265f * 110.0f * (float) i / 48000.0f) + noise (random);
        return signal;
    }
}

static void BM_FactoryCapture (benchmark::State& state)
{
    constexpr int blockSize = 256;
    const auto file = std::filesystem::path (SORRELWICK_SOURCE_DIR) / "resources" / "rigs"
                    / (captures[(size_t) state.range (0)] + ".nam");
    const auto model = nam::get_dsp (file);
    model->Reset (48000.0, blockSize);
    const auto input = testSignal (48000);
    std::vector<float> output (blockSize);
    state.SetLabel (captures[(size_t) state.range (0)]);

    for (auto _ : state)
    {
        // Only full blocks are played: 48000 / 256 gives 187, and the last 128 samples are left
        // out.
        for (size_t start = 0; start + blockSize <= input.size(); start += blockSize)
        {
            const float* in[] = { input.data() + start };
            float* out[] = { output.data() };
            model->process (in, out, blockSize);
        }
        benchmark::DoNotOptimize (output.data());
    }
    // The integer division repeats the loop's rounding, 187 * 256 = 47872, so the factor counts
    // just the samples that were processed.
    tamsvik::bench::reportRealTimeFactor (state, (double) (input.size() / blockSize * blockSize));
}
BENCHMARK (BM_FactoryCapture)->DenseRange (0, (int) captures.size() - 1)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
