// Real-time factor of every reference model at host blocks of 64 and 512
// samples, one thread.

#include "BenchSupport.h"

#include "nam/GetDsp.h"
#include "nam/Kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace
{
std::filesystem::path modelFolder()
{
    return std::filesystem::path (SORRELWICK_NAM_MODELS_DIR);
}

/** One second of a guitar-like test signal at 48 kHz. */
std::vector<float> testSignal()
{
    std::vector<float> signal (48000);

    for (size_t n = 0; n < signal.size(); ++n)
    {
        const double t = (double) n / 48000.0;
        signal[n] = (float) (0.5 * std::sin (2.0 * M_PI * 110.0 * t) + 0.3 * std::exp (-4.0 * t) * std::sin (2.0 * M_PI * 330.0 * t));
    }

    return signal;
}

void runModel (benchmark::State& state, const std::filesystem::path& file, int blockSize)
{
    auto model = nam::get_dsp (file);
    model->Reset (48000.0, blockSize);

    const auto input = testSignal();
    std::vector<float> output (input.size());

    for (auto _ : state)
    {
        for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, input.size() - start);
            const float* in = input.data() + start;
            float* out = output.data() + start;
            model->process (&in, &out, n);
        }

        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    tamsvik::bench::reportRealTimeFactor (state, (double) input.size());
}
} // namespace

int main (int argc, char** argv)
{
    const auto folder = modelFolder();

    if (! std::filesystem::is_directory (folder))
    {
        std::cerr << "model folder not found: " << folder << "\n";
        return 1;
    }

    std::vector<std::filesystem::path> files;

    for (const auto& entry : std::filesystem::directory_iterator (folder))
        if (entry.path().extension() == ".nam")
            files.push_back (entry.path());

    std::sort (files.begin(), files.end());
    std::cerr << "convolution kernels: " << (nam::kernels::usesAvx2() ? "AVX2 + FMA" : "portable") << "\n";

    for (const auto& file : files)
        for (const int blockSize : { 64, 512 })
            benchmark::RegisterBenchmark ((file.stem().string() + "/block" + std::to_string (blockSize)).c_str(),
                                          [file, blockSize] (benchmark::State& state) { runModel (state, file, blockSize); })
                ->Unit (benchmark::kMillisecond);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
