// Real-time factor of the capture models at host blocks of 64 and 512 samples,
// one thread, beside the figure recorded for the reference library on this kind
// of machine (built -O3, no fast-math, one pinned core). The counter "x_ref" is
// how many times faster than that figure we run: below 1 is a regression.
// The models are the repository's test data. compare_nam_inference.py gives
// before and after figures of two builds run in turns.

#include "BenchSupport.h"

#include "nam/Activations.h"
#include "nam/GetDsp.h"
#include "nam/Kernels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace
{
/** One model as the reference was timed: milliseconds for 10 s of audio. */
struct Row
{
    const char* label;
    const char* file;
    double slimSize;  // below zero: the model's full size
    bool fastTanh;
    double recordedMs64, recordedMs512;
};

constexpr double full = -1.0;

const Row rows[] = {
    { "wavenet", "wavenet", full, false, 111, 96 },
    { "lstm", "lstm", full, false, 76, 75 },
    { "wavenet_a1_standard", "wavenet_a1_standard", full, false, 2571, 2463 },
    { "wavenet_a2_max", "wavenet_a2_max", full, false, 578, 515 },
    { "wavenet_condition_dsp", "wavenet_condition_dsp", full, false, 241, 218 },
    { "slimmable_wavenet", "slimmable_wavenet", full, false, 191, 159 },
    { "slimmable_container", "slimmable_container", full, false, 305, 240 },
    { "A2", "A2", full, false, 756, 703 },             // the reference's fast path
    { "A2_slim0", "A2", 0.0, false, 154, 147 },         // the reference's fast path
    { "synth_convnet_bn", "synth_convnet_bn", full, false, 192, 184 },
    { "synth_linear_fft", "synth_linear_fft", full, false, 41, 41 },
    { "synth_linear_fft_as_direct", "synth_linear_fft_as_direct", full, false, 84, 84 },
    { "synth_lstm_2x5", "synth_lstm_2x5", full, false, 239, 239 },
    { "wavenet_fasttanh", "wavenet", full, true, 65, 54 },
    { "lstm_fasttanh", "lstm", full, true, 36, 36 },
    { "wavenet_a1_standard_fasttanh", "wavenet_a1_standard", full, true, 831, 754 },
};

std::filesystem::path modelFile (const Row& row)
{
    return std::filesystem::path (SORRELWICK_NAM_MODELS_DIR) / (std::string (row.file) + ".nam");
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

/** Turns the process-wide fast tanh on for one benchmark (before the model is built). */
struct FastTanhScope
{
    explicit FastTanhScope (bool on)
    {
        if (on)
            nam::activations::enable_fast_tanh();
    }

    ~FastTanhScope() { nam::activations::disable_fast_tanh(); }
};

void runModel (benchmark::State& state, const Row& row, int blockSize)
{
    const FastTanhScope fastTanh (row.fastTanh);
    auto model = nam::get_dsp (modelFile (row));

    if (row.slimSize >= 0.0)
    {
        auto* slimmable = dynamic_cast<nam::SlimmableModel*> (model.get());

        if (slimmable == nullptr)
        {
            state.SkipWithError ("the model is not slimmable");
            return;
        }

        slimmable->SetSlimmableSize (row.slimSize);
    }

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

    const double seconds = (double) input.size() / 48000.0;
    const double recorded = (blockSize == 64 ? row.recordedMs64 : row.recordedMs512) / 10000.0;
    tamsvik::bench::reportRealTimeFactor (state, (double) input.size());
    state.counters["recorded"] = recorded;
    // recorded / ours, with ours = time / (iterations x seconds).
    state.counters["x_ref"] = benchmark::Counter (recorded * seconds, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

/** "--nam_kernels=avx2" or "=portable" limits the kernels, to time the narrower forms. */
void limitKernels (int& argc, char** argv)
{
    const std::string option = "--nam_kernels=";

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];

        if (argument.rfind (option, 0) != 0)
            continue;

        const auto value = argument.substr (option.size());
        nam::kernels::limitLevel (value == "portable" ? nam::kernels::Level::portable
                                  : value == "avx2"   ? nam::kernels::Level::avx2
                                                      : nam::kernels::Level::avx512);
        std::copy (argv + i + 1, argv + argc, argv + i);
        --argc;
        return;
    }
}

int main (int argc, char** argv)
{
    limitKernels (argc, argv);

    for (const auto& row : rows)
    {
        if (! std::filesystem::is_regular_file (modelFile (row)))
        {
            std::cerr << "model not found: " << modelFile (row) << "\n";
            return 1;
        }
    }

    std::cerr << "capture kernels: " << nam::kernels::levelName (nam::kernels::activeLevel()) << "\n";

    for (const auto& row : rows)
        for (const int blockSize : { 64, 512 })
            benchmark::RegisterBenchmark ((std::string (row.label) + "/block" + std::to_string (blockSize)).c_str(),
                                          [&row, blockSize] (benchmark::State& state) { runModel (state, row, blockSize); })
                ->Unit (benchmark::kMillisecond);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
