// Paint costs of the face's controls, drawn at pixel scale 2 as on a
// high-density screen, and the cost of one timer tick of the polled ones.
// The controls draw their sprite-less forms, so the figures do not depend on
// the factory art.

#include "face/ArtKnob.h"
#include "face/Legend.h"
#include "face/Meters.h"
#include "face/Palette.h"
#include "face/PushButton.h"
#include "face/Sliders.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tamsvik::face;

// Built before main and kept until the program exits, so JUCE is up before the first component is
// made and outlives the last.
const juce::ScopedJuceInitialiser_GUI juceForFonts;

/** Paints a control into an image of its own at scale 2. */
void paintAtScaleTwo (benchmark::State& state, juce::Component& control)
{
    // The software image type keeps the drawing on the CPU on every platform. The image has twice
    // the control's width and height, to match the scale set below.
    juce::Image image (juce::Image::ARGB, control.getWidth() * 2, control.getHeight() * 2, true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));

    // Paints the children as well and needs no window. The image is not cleared between passes, so
    // clearing is no part of the figures.
    for (auto _ : state)
        control.paintEntireComponent (g, false);
}

void knobWithRing (benchmark::State& state)
{
    // The parent comes first so that it is destroyed last, after its children have detached
    // themselves; the ring refers to the knob and so follows it.
    juce::Component parent;
    ArtKnob knob ({}, { 0.3f, 0.85f, 0.12f });
    knob.setBounds (20, 20, 80, 80);
    parent.setBounds (0, 0, 120, 120);
    parent.addAndMakeVisible (knob);
    KnobRing ring (knob, accent, 48.0f, 3.0f);
    parent.addAndMakeVisible (ring);
    knob.setValue (0.6f);

    // Runs the ring from 1000 to 2947 ms, almost two seconds after the value was set, so that its
    // animation can finish before the timing.
    for (int i = 0; i < 60; ++i)
        ring.tick (true, 1000.0 + 33.0 * i);

    paintAtScaleTwo (state, parent);
}
BENCHMARK (knobWithRing)->Unit (benchmark::kMicrosecond);

void footSwitchKey (benchmark::State& state)
{
    PushButton key ("Boost");
    key.setBounds (0, 0, 50, 50);
    key.setOn (true, false);

    // The animation steps are taken beforehand. The timed loop never calls animate, so each pass
    // paints the same state.
    for (int i = 0; i < 120; ++i)
        key.animate();

    paintAtScaleTwo (state, key);
}
BENCHMARK (footSwitchKey)->Unit (benchmark::kMicrosecond);

void wordKey (benchmark::State& state)
{
    WordKey key ("Rename");
    key.setBounds (0, 0, 100, 30);
    paintAtScaleTwo (state, key);
}
BENCHMARK (wordKey)->Unit (benchmark::kMicrosecond);

void steppedSlider (benchmark::State& state)
{
    PlateSlider slider;
    slider.setBounds (0, 0, 420, 32);
    slider.stepCount = 6;
    slider.fillStart = accent.withAlpha (0.5f);
    slider.fillEnd = warm;
    slider.setStep (3, false);
    paintAtScaleTwo (state, slider);
}
BENCHMARK (steppedSlider)->Unit (benchmark::kMicrosecond);

void fader (benchmark::State& state)
{
    ColumnFader column ({});
    column.setBounds (0, 0, 44, 217);
    paintAtScaleTwo (state, column);
}
BENCHMARK (fader)->Unit (benchmark::kMicrosecond);

void segmentMeter (benchmark::State& state)
{
    SegmentMeter meter ([] { return 3.0f; });
    meter.setBounds (0, 0, 24, 207);
    // The tick fetches the level from the lambda. Painting alone does not tick, so the meter needs
    // this one to have a reading to show.
    meter.tick();
    paintAtScaleTwo (state, meter);
}
BENCHMARK (segmentMeter)->Unit (benchmark::kMicrosecond);

void dotMeter (benchmark::State& state)
{
    SegmentMeter meter ([] { return 3.0f; });
    meter.setBounds (0, 0, 18, 110);
    meter.dotCount = 12;
    meter.dotSize = 7.0f;
    meter.tick();
    paintAtScaleTwo (state, meter);
}
BENCHMARK (dotMeter)->Unit (benchmark::kMicrosecond);

void engravedLegend (benchmark::State& state)
{
    Legend legend (21.226563f);
    legend.setBounds (0, 0, 260, 28);
    legend.setTexts ("Delay", "1/8");
    legend.setMarked (true);
    legend.highlightColour = juce::Colour (0x22ffffff);
    legend.shadowColour = juce::Colour (0xc0000000);
    paintAtScaleTwo (state, legend);
}
BENCHMARK (engravedLegend)->Unit (benchmark::kMicrosecond);

void meterAndLampTicks (benchmark::State& state)
{
    // Both lambdas read this variable by reference, so one assignment in the loop drives the meter
    // and the lamp together.
    float level = -10.0f;
    SegmentMeter meter ([&] { return level; });
    Lamp lamp ({}, [&] { return level > -20.0f ? 1.0f : 0.0f; }, 1000.0, 500.0);
    double now = 0.0;

    for (auto _ : state)
    {
        // Swings across the lamp's threshold of -20 on every pass: -10 becomes -40 and the lamp's
        // source gives 0, then 0 and it gives 1, then -40 again. A steady level would time only
        // ticks in which nothing changes.
        level = level > -20.0f ? -40.0f : 0.0f;
        // Steps of 33.3 ms imitate a timer at about 30 Hz, without waiting for real time to pass.
        now += 33.3;
        meter.tick();
        lamp.tick (now);
    }
}
BENCHMARK (meterAndLampTicks)->Unit (benchmark::kNanosecond);
} // namespace

BENCHMARK_MAIN();
