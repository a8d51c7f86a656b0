// Costs of the face's instruments on the message thread: one monitor tick
// (its timer's work and the paint it asks for) in each mode, at the face's
// screen size (154 x 91) and at four times that area (308 x 182), and the
// paints of the tuner's dial, of the load panel and of the gate learner's glass.

#include "dsp/tuner/StrobeDisplay.h"
#include "dsp/tuner/TunerAnalyser.h"
#include "dsp/tuner/TunerHistory.h"
#include "face/LearnGlass.h"
#include "face/LoadBreakdown.h"
#include "face/Monitor.h"
#include "face/TunerFace.h"
#include "support/FakeLoadRecords.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace tamsvik;

const juce::ScopedJuceInitialiser_GUI juceForFonts;

/** Two taps of a decaying plucked tone and its clipped copy, fresh on every read. */
struct PluckedTaps : MonitorRecords
{
    std::vector<float> dry = std::vector<float> (tapSize), wet = std::vector<float> (tapSize);
    std::array<std::atomic<float>, 640> low {}, high {};

    PluckedTaps()
    {
        for (int i = 0; i < tapSize; ++i)
        {
            const double t = i / 48000.0;
            dry[(size_t) i] = (float) (0.3 * std::exp (-3.0 * t) * (std::sin (2.0 * M_PI * 110.0 * t) + 0.4 * std::sin (2.0 * M_PI * 330.0 * t)));
            wet[(size_t) i] = 0.6f * std::tanh (6.0f * dry[(size_t) i]);
        }

        for (size_t c = 0; c < low.size(); ++c)
        {
            high[c] = 0.3f * (float) std::exp (-0.004 * (double) (c % 160));
            low[c] = -high[c].load();
        }
    }

    double monitorRate() const noexcept override { return 48000.0; }
    AnalysisBlock analysisBlock (int tap) const noexcept override { return { true, 11, tapSize, tap == 0 ? dry.data() : wet.data() }; }
    void takeAnalysisBlock (int) noexcept override {}
    bool copyTap (float* d, float* w) noexcept override
    {
        std::copy (dry.begin(), dry.end(), d);
        std::copy (wet.begin(), wet.end(), w);
        return true;
    }
    ScopeColumns scope() const noexcept override { return { low.data(), high.data(), low.data(), high.data(), 640, 17, 2000 }; }
};

void monitorTick (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const int scale = (int) state.range (1);
    const int w = 154 * scale, h = 91 * scale;
    PluckedTaps taps;
    face::Monitor monitor (&taps);
    monitor.setBounds (0, 0, w, h);
    monitor.setMode (mode);
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    double now = 0.0;

    for (auto _ : state)
    {
        monitor.tick (now += 16.0);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        monitor.paint (g);
    }

    state.SetLabel ((juce::String (w) + " x " + juce::String (h) + (scale == 1 ? " (face size)" : " (4x area)")).toStdString());
}
BENCHMARK (monitorTick)
    ->ArgNames ({ "mode", "scale" })
    ->ArgsProduct ({ { 1, 2, 3, 4, 5 }, { 1, 2 } })
    ->Unit (benchmark::kMicrosecond);

void tunerDialPaint (benchmark::State& state)
{
    TunerHistory results;
    StrobeDisplay strobe;
    TunerAnalyser display;
    results.frequencyHz = 111.0f;
    results.cents = 15.0f;
    strobe.running = true;
    strobe.note = 45;
    strobe.targetHz = 110.0;
    for (auto& p : strobe.partials)
    {
        p.relLevel = 0.8f;
        p.driftRate = 0.05;
        p.displayPhase = 0.3;
    }

    face::TunerFace tuner (&results, &strobe, &display);
    tuner.setBounds (0, 0, 186, 186);
    tuner.setDial ({ { 93.0f, 93.0f }, 85.0f, { 53.0f, 120.0f, 80.0f, 26.0f }, 2.09f });
    juce::Image image (juce::Image::ARGB, 186, 186, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        tuner.paint (g);
    }
}
BENCHMARK (tunerDialPaint)->Unit (benchmark::kMicrosecond);

/** A steady load: every stage switched on, the means and worsts rising by slot. */
test::FakeLoadRecords steadyLoad()
{
    test::FakeLoadRecords load;
    load.blockSize = 128;
    load.overruns = 1;
    load.newest = 100;
    load.switches["delay_on"] = 1.0f;

    for (int slot = 0; slot < LoadRecords::slotCount; ++slot)
    {
        load.mean[(size_t) slot] = 2.0f + (float) slot;
        load.worst[(size_t) slot] = 5.0f + 2.0f * (float) slot;
    }

    for (int i = 0; i < LoadRecords::historySize; ++i)
        load.history[(size_t) i] = 30.0f + (float) (i % 40);

    return load;
}

void loadPanelPaint (benchmark::State& state)
{
    auto load = steadyLoad();
    LoadBreakdown panel (load);
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
}
BENCHMARK (loadPanelPaint)->Unit (benchmark::kMicrosecond);

/** The learner's glass at the face's size, two seconds into a run (trace and proposal) or showing its result. */
void learnGlassPaint (benchmark::State& state)
{
    juce::AudioParameterBool gateOn ({ "gate_on", 1 }, "Gate", false);
    juce::AudioParameterFloat threshold ({ "gate_threshold", 1 }, "Threshold", -80.0f, -10.0f, -50.0f);
    std::atomic<float> level { -64.0f };
    GateLearner learner (gateOn, threshold, level);
    face::LearnGlass glass (learner);
    glass.setBounds (0, 0, 154, 67);
    learner.start();

    for (int tick = 0; tick < (state.range (0) == 0 ? 60 : GateLearner::runTicks); ++tick)
    {
        level = -64.0f + 3.0f * std::sin ((float) tick);
        learner.tick();
    }

    juce::Image image (juce::Image::ARGB, 154, 67, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        glass.paint (g);
    }
}
BENCHMARK (learnGlassPaint)->ArgName ("result")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
