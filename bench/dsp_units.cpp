#include "BenchSupport.h"

#include "dsp/units/Delay.h"
#include "dsp/units/InputFilter.h"
#include "dsp/units/Limiter.h"
#include "dsp/units/NoiseGate.h"
#include "dsp/units/PreampEq.h"
#include "dsp/units/Reverb.h"

#include <random>
#include <vector>

// Each benchmark runs one unit on stereo blocks of 256 samples at 48 kHz as the chain
// calls it; "rtf" is the time spent per second of audio (0.001 = 1 ms per second).
namespace
{
    constexpr int block = 256;
    constexpr double rate = 48000.0;

    struct Stereo
    {
        Stereo() : left (block), right (block)
        {
            std::mt19937 generator (42);
            std::uniform_real_distribution<float> d (-0.5f, 0.5f);
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] = d (generator);
                right[(size_t) i] = d (generator);
            }
        }

        float* const* get() { pointers[0] = left.data(); pointers[1] = right.data(); return pointers; }

        std::vector<float> left, right;
        float* pointers[2] {};
    };

    template <typename Step>
    void run (benchmark::State& state, Step&& step)
    {
        Stereo io;
        for (auto _ : state)
        {
            step (io.get());
            benchmark::ClobberMemory();
        }
        tamsvik::bench::reportRealTimeFactor (state, block, rate);
    }
}

static void BM_PreampEqAllSections (benchmark::State& state)
{
    tamsvik::dsp::PreampEq eq;
    eq.prepare (rate, 2);
    tamsvik::dsp::PreampEq::Settings s;
    s.hpfOn = s.lpfOn = s.b3On = true;
    s.hpfSlope = s.lpfSlope = 24;
    s.lowShelfDb = 3.0; s.b1Db = -2.0; s.b2Db = 4.0; s.b3Db = 6.0; s.highShelfDb = -3.0;
    eq.configure (s, true);
    run (state, [&] (float* const* io) { eq.process (io, 2, block); });
}

static void BM_InputFilter (benchmark::State& state)
{
    tamsvik::dsp::InputFilter filter;
    filter.prepare (rate);
    const tamsvik::dsp::InputFilter::Corners corners { 1, 50.0, 0, 4500.0 };
    run (state, [&] (float* const* io) { filter.process (io, 2, block, corners); });
}

static void BM_TransientFollower (benchmark::State& state)
{
    tamsvik::dsp::TransientFollower follower;
    follower.prepare (rate);
    run (state, [&] (float* const* io) { follower.update (io[0], block); follower.restart(); });
}

static void BM_NoiseGate (benchmark::State& state)
{
    tamsvik::dsp::NoiseGate gate;
    gate.prepare (rate, block, 2);
    gate.setOn (true);
    run (state, [&] (float* const* io) { gate.analyse (io, 2, block, true, -50.0f); gate.apply (io, 2, block); });
}

static void BM_Delay (benchmark::State& state)
{
    tamsvik::dsp::Delay delay;
    delay.prepare (rate, block, 2);
    delay.setOffset (10.0f);
    run (state, [&] (float* const* io) { delay.process (io, 2, block, true); });
}

static void BM_Reverb (benchmark::State& state)
{
    tamsvik::dsp::Reverb reverb;
    reverb.prepare (rate, block, 2);
    reverb.setType (static_cast<float> (state.range (0)));
    run (state, [&] (float* const* io) { reverb.process (io, 2, block, true); });
}

static void BM_Limiter (benchmark::State& state)
{
    tamsvik::dsp::Limiter limiter;
    limiter.prepare (rate, 2, block);
    tamsvik::dsp::Limiter::Settings s;
    s.thresholdDb = -1.3;
    s.releaseMs = 60.0;
    limiter.setParameters (s);
    run (state, [&] (float* const* io) { limiter.process (io, 2, block); });
}

BENCHMARK (BM_PreampEqAllSections);
BENCHMARK (BM_InputFilter);
BENCHMARK (BM_TransientFollower);
BENCHMARK (BM_NoiseGate);
BENCHMARK (BM_Delay);
BENCHMARK (BM_Reverb)->Arg (1)->Arg (5);
BENCHMARK (BM_Limiter);
BENCHMARK_MAIN();
