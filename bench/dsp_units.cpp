/*
 * Times the effect units one by one, so that a change in cost can be traced to a single unit. Each
 * benchmark prepares its unit and sets its parameters outside the timing, then passes a lambda to
 * the shared run helper, which owns the stereo buffers, repeats the step and reports the real-time
 * factor. Where preparation goes through bench::prepared, a failure ends the benchmark before the
 * loop. The lambdas hold their units by reference, so filter memories, envelopes and delay lines
 * carry over from one block to the next.
 */
#include "BenchSupport.h"

#include "dsp/units/Chorus.h"
#include "dsp/units/Compressor.h"
#include "dsp/units/Delay.h"
#include "dsp/units/DrivePedal.h"
#include "dsp/units/EnvelopeFilter.h"
#include "dsp/units/InputFilter.h"
#include "dsp/units/Limiter.h"
#include "dsp/units/NoiseGate.h"
#include "dsp/units/OctaveDivider.h"
#include "dsp/units/Phaser.h"
#include "dsp/units/PreampEq.h"
#include "dsp/units/Reverb.h"

#include <array>
#include <cmath>
#include <random>
#include <vector>

// Each benchmark runs one unit on stereo blocks of 256 samples at 48 kHz as the chain
// calls it; "rtf" is the time spent per second of audio (0.001 = 1 ms per second).
namespace
{
    constexpr int block = 256;
    constexpr double rate = 48000.0;

    // Stereo noise between -0.5 and 0.5. The fixed seed gives every benchmark the same start, and
    // drawing left and right in turn from one generator makes the channels differ.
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

        // The pointers are set on each call, so they always match the vectors of this very object,
        // even after a copy. They stay valid only as long as it lives.
        float* const* get() { pointers[0] = left.data(); pointers[1] = right.data(); return pointers; }

        std::vector<float> left, right;
        float* pointers[2] {};
    };

    template <typename Step>
    void run (benchmark::State& state, Step&& step)
    {
        // The noise is made once and never refilled here. A unit that writes in place therefore
        // gets its own last output as the next input, unless its step copies in fresh samples as
        // the octave divider's does.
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
    // The optional sections are switched on and the bands get gains other than 0 dB, so the figure
    // stands for the equaliser with everything in use.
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
    // Only the left channel is followed, and the restart is part of the timed step.
    run (state, [&] (float* const* io) { follower.update (io[0], block); follower.restart(); });
}

static void BM_NoiseGate (benchmark::State& state)
{
    tamsvik::dsp::NoiseGate gate;
    if (! tamsvik::bench::prepared (state, gate.prepare (rate, block, 2)))
        return;
    gate.setOn (true);
    // The analysis reads the block before apply changes it; the figure is the sum of both.
    run (state, [&] (float* const* io) { (void) gate.analyse (io, 2, block, true, -50.0f); (void) gate.apply (io, 2, block); });
}

static void BM_Delay (benchmark::State& state)
{
    tamsvik::dsp::Delay delay;
    if (! tamsvik::bench::prepared (state, delay.prepare (rate, block, 2)))
        return;
    delay.setOffset (10.0f);
    run (state, [&] (float* const* io) { (void) delay.process (io, 2, block, true); });
}

static void BM_Reverb (benchmark::State& state)
{
    tamsvik::dsp::Reverb reverb;
    if (! tamsvik::bench::prepared (state, reverb.prepare (rate, block, 2)))
        return;
    reverb.setType (static_cast<float> (state.range (0)));
    run (state, [&] (float* const* io) { (void) reverb.process (io, 2, block, true); });
}

static void BM_Limiter (benchmark::State& state)
{
    tamsvik::dsp::Limiter limiter;
    if (! tamsvik::bench::prepared (state, limiter.prepare (rate, 2, block)))
        return;
    tamsvik::dsp::Limiter::Settings s;
    s.thresholdDb = -1.3;
    s.releaseMs = 60.0;
    limiter.setParameters (s);
    run (state, [&] (float* const* io) { (void) limiter.process (io, 2, block); });
}

// One instance per channel, as the compressor stage runs them; Arg = character.
static void BM_Compressor (benchmark::State& state)
{
    std::array<tamsvik::dsp::Compressor, 2> comps;
    const int character = (int) state.range (0);
    for (auto& comp : comps)
    {
        if (! tamsvik::bench::prepared (state, comp.prepare (rate, block)))
            return;
        comp.setAmount (1.0);
    }
    const tamsvik::dsp::FadeRamp steady { 1.0f, 1.0f, false, 0 };
    run (state, [&] (float* const* io)
    {
        for (int c = 0; c < 2; ++c)
            comps[(size_t) c].process (io[c], block, 1.0, steady, 1, 0, character, -30.0, 4.0);
    });
}

// Tracking a 110 Hz note, so that both voices run.
static void BM_OctaveDivider (benchmark::State& state)
{
    tamsvik::dsp::OctaveDivider octave;
    if (! tamsvik::bench::prepared (state, octave.prepare (rate, block, 2)))
        return;
    std::vector<float> note (48000);
    // The buffer lasts one second and holds exactly 110 cycles.
    for (size_t i = 0; i < note.size(); ++i)
        note[i] = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 110.0 * (double) i / rate);
    size_t position = 0;
    run (state, [&] (float* const* io)
    {
        // Fresh samples on every step keep the pitch steady, where processing in place would feed
        // the unit its own output. The copy is timed too.
        for (int c = 0; c < 2; ++c)
            std::copy_n (note.data() + position, block, io[c]);
        // Wrapping at 48000 - 256 = 47744 keeps the read inside the buffer: the highest possible
        // position, 47743, ends its block at sample 47999. After 47616 comes 47872 % 47744 = 128.
        position = (position + block) % (note.size() - block);
        (void) octave.process (io, 2, block);
    });
}

// One pedal per channel at eight times the rate; Arg = mode.
static void BM_DrivePedal (benchmark::State& state)
{
    std::array<tamsvik::dsp::DrivePedal, 2> pedals;
    tamsvik::dsp::DrivePedal::Controls controls;
    controls.mode = (int) state.range (0);
    controls.gain = 7.0f;
    for (auto& pedal : pedals)
    {
        if (! tamsvik::bench::prepared (state, pedal.prepare (rate, block)))
            return;
        pedal.setTargets (controls, true);
    }
    run (state, [&] (float* const* io)
    {
        for (int c = 0; c < 2; ++c)
        {
            // The block goes through in four pieces of 64 with a control update before each, and
            // guard runs once after the last. The block size must stay a multiple of 64, or the
            // last piece would run past the buffer.
            for (int offset = 0; offset < block; offset += 64)
            {
                pedals[(size_t) c].control (1.0f);
                pedals[(size_t) c].process (io[c] + offset, 64);
            }
            pedals[(size_t) c].guard();
        }
    });
}

static void BM_EnvelopeFilter (benchmark::State& state)
{
    tamsvik::dsp::EnvelopeFilter filter;
    if (! tamsvik::bench::prepared (state, filter.prepare (rate)))
        return;
    run (state, [&] (float* const* io) { (void) filter.process (io, 2, block, nullptr, 0); });
}

static void BM_Chorus (benchmark::State& state)
{
    tamsvik::dsp::Chorus chorus;
    if (! tamsvik::bench::prepared (state, chorus.prepare (rate, block, 2)))
        return;
    chorus.setParameters ({ 8.0f, 1.5f, 0.7f, 0.5f, 200.0f });
    chorus.reset();
    run (state, [&] (float* const* io) { (void) chorus.process (io, 2, block); });
}

static void BM_Phaser (benchmark::State& state)
{
    tamsvik::dsp::Phaser phaser;
    phaser.rate = rate;
    // This unit is set up field by field. Both values are one-pole coefficients, exp (-1 /
    // (seconds * rate)), with time constants of 20 and 50 ms: at 48 kHz about 0.99896 and 0.99958.
    // They depend on the rate, so a new rate means computing them again.
    phaser.smoothing = std::exp (-1.0 / (0.02 * rate));
    phaser.rateSmoothing = std::exp (-1.0 / (0.05 * rate));
    const tamsvik::dsp::Phaser::Settings settings { 0.5f, 0.5f, 0.8f, 0.3f, 6 };
    phaser.reset (settings);
    run (state, [&] (float* const* io) { (void) phaser.process (io, 2, block, settings); });
}

BENCHMARK (BM_PreampEqAllSections);
BENCHMARK (BM_InputFilter);
BENCHMARK (BM_TransientFollower);
BENCHMARK (BM_NoiseGate);
BENCHMARK (BM_Delay);
BENCHMARK (BM_Reverb)->Arg (1)->Arg (5);
BENCHMARK (BM_Limiter);
// DenseRange includes both ends, so this makes five runs, characters 0 to 4.
BENCHMARK (BM_Compressor)->DenseRange (0, 4);
BENCHMARK (BM_OctaveDivider);
BENCHMARK (BM_DrivePedal)->DenseRange (0, 3);
BENCHMARK (BM_EnvelopeFilter);
BENCHMARK (BM_Chorus);
BENCHMARK (BM_Phaser);
BENCHMARK_MAIN();
