/*
 * Drives the meter, the lamp and the other animated widgets by calling their ticks by hand, so
 * results do not hang on a real timer. Most sources are lambdas over a local variable: a test
 * changes the variable, and the widget sees it at its next tick. The meter counts ticks, while the
 * lamp is given the time in milliseconds. Drawing is checked by single pixels, and the last test
 * counts allocations over many ticks.
 */
#include "face/ArtKnob.h"
#include "face/Emblem.h"
#include "face/Meters.h"
#include "face/Palette.h"
#include "face/PushButton.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamsvik;
using face::Lamp;
using face::SegmentMeter;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

void ticks (SegmentMeter& meter, int count)
{
    for (int i = 0; i < count; ++i)
        meter.tick();
}
} // namespace

TEST (SegmentMeter, LevelsLightTheirSegments)
{
    struct Case
    {
        float db;
        int lit;
    };
    // The scale runs from -60 dB to 6 dB over 26 segments: -27 lies 33 of 66 dB up and lights 13.
    // Levels beyond either end clamp, and NaN counts as silence.
    for (const auto& c : { Case { 6.0f, 26 }, { 20.0f, 26 }, { inf, 26 }, { -60.0f, 0 }, { -100.0f, 0 }, { notANumber, 0 },
                           { -inf, 0 }, { -27.0f, 13 } })
    {
        SCOPED_TRACE (c.db);
        SegmentMeter meter ([&] { return c.db; });
        ticks (meter, 200);
        EXPECT_EQ (meter.litSegments(), c.lit);
        EXPECT_TRUE (std::isfinite (meter.shownLevel()));
    }

    // A meter without a source rests at -90 dB, below the -60 where the scale begins.
    SegmentMeter silent (nullptr);
    ticks (silent, 100);
    EXPECT_FLOAT_EQ (silent.shownLevel(), -90.0f);
    EXPECT_EQ (silent.litSegments(), 0);
}

TEST (SegmentMeter, RisesAtOnceAndFallsThirtyDecibelsIn24Ticks)
{
    float level = 0.0f;
    SegmentMeter meter ([&] { return level; });
    meter.tick();
    EXPECT_FLOAT_EQ (meter.shownLevel(), 0.0f);

    level = -30.0f;
    // An even fall of 30 dB in 24 ticks is 1.25 dB a tick: 23 ticks reach -28.75, and the 24th
    // lands on -30.
    ticks (meter, 23);
    EXPECT_GT (meter.shownLevel(), -30.0f);
    meter.tick();
    EXPECT_FLOAT_EQ (meter.shownLevel(), -30.0f);

    level = 3.0f;
    meter.tick();
    EXPECT_FLOAT_EQ (meter.shownLevel(), 3.0f);
}

TEST (SegmentMeter, DotsLightFromTheBottom)
{
    SegmentMeter meter ([] { return 6.0f; });
    meter.dotCount = 8;
    meter.dotSize = 6.0f;
    // Eight rows of 20 px put the lowest dot's centre at y 150 and the top one's at y 10, the two
    // pixels read below. One tick is enough to light them all, since a rise is immediate.
    meter.setBounds (0, 0, 20, 160);
    meter.tick();
    juce::Image image (juce::Image::ARGB, 20, 160, true);
    {
        // The Graphics object lives in its own block so that drawing has ended before the pixels
        // are read.
        juce::Graphics g (image);
        meter.paintEntireComponent (g, false);
    }
    EXPECT_EQ (image.getPixelAt (10, 150).getARGB(), face::accent.getARGB()) << "the lowest dot";
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xffff4646u) << "the top dot is red";
}

TEST (Lamp, HoldsThenFallsLinearly)
{
    float source = 1.0f;
    Lamp lamp ({}, [&] { return source; }, 1000.0, 500.0);
    lamp.tick (10000.0);
    source = 0.0f;

    struct Case
    {
        double at;
        float shown;
    };
    // The hold runs from the last lit tick at 10000, so the lamp is full up to 11000. Then it
    // falls over 500 ms: at 11250 half is gone, at 11400 400 / 500 is gone and 0.2 is left.
    for (const auto& c : { Case { 10500.0, 1.0f }, { 11000.0, 1.0f }, { 11250.0, 0.5f }, { 11400.0, 0.2f },
                           { 11500.0, 0.0f }, { 13000.0, 0.0f } })
    {
        lamp.tick (c.at);
        EXPECT_NEAR (lamp.shownValue(), c.shown, 1.0e-4f) << c.at;
    }
}

TEST (Lamp, ZeroFallFallsInAMillisecondAndBadSourcesClamp)
{
    float source = 1.0f;
    // A fall time of zero counts as 1 ms, which keeps it usable as a divisor: half a millisecond
    // after the lit tick the value is 0.5.
    Lamp lamp ({}, [&] { return source; }, 0.0, 0.0);
    lamp.tick (100.0);
    source = 0.0f;
    lamp.tick (100.5);
    EXPECT_NEAR (lamp.shownValue(), 0.5f, 1.0e-4f);
    lamp.tick (101.0);
    EXPECT_FLOAT_EQ (lamp.shownValue(), 0.0f);

    for (const auto& [given, shown] : { std::pair { notANumber, 0.0f }, { 7.0f, 1.0f }, { -1.0f, 0.0f } })
    {
        // Each value gets a new lamp, because a held value from the case before would hide a low
        // one.
        Lamp fresh ({}, [v = given] { return v; }, 10.0, 10.0);
        fresh.tick (1000.0);
        EXPECT_FLOAT_EQ (fresh.shownValue(), shown);
    }
}

TEST (Lamp, WithoutASpriteDrawsALitDisc)
{
    // The source is lit from the start, but a lamp reads it only in tick, so the first picture
    // below still shows it unlit.
    Lamp lamp ({}, [] { return 1.0f; }, 100.0, 100.0);
    lamp.diameter = 14.0f;
    lamp.colour = juce::Colour (0xff40ff70);
    lamp.setBounds (0, 0, 30, 30);
    juce::Image dark (juce::Image::ARGB, 30, 30, true);
    {
        juce::Graphics g (dark);
        lamp.paintEntireComponent (g, false);
    }
    EXPECT_EQ (dark.getPixelAt (15, 15).getARGB(), 0xff070709u) << "an unlit lamp shows its dark well";

    lamp.tick (1000.0);
    juce::Image lit (juce::Image::ARGB, 30, 30, true);
    {
        juce::Graphics g (lit);
        lamp.paintEntireComponent (g, false);
    }
    EXPECT_EQ (lit.getPixelAt (15, 15).getARGB(), 0xff40ff70u);
}

TEST (WidgetTimers, DoNotAllocateOnceShown)
{
    float level = -20.0f;
    SegmentMeter meter ([&] { return level; });
    Lamp lamp ({}, [&] { return level > -30.0f ? 1.0f : 0.0f; }, 100.0, 100.0);
    face::ArtKnob knob ({}, { 0.3f, 0.85f, 0.12f });
    knob.setBounds (0, 0, 60, 60);
    face::KnobRing ring (knob, face::accent, 40.0f, 3.0f);
    face::PushButton key ("Gate");
    face::Emblem emblem;
    key.setOn (true, false);
    emblem.mouseEnter ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                         &emblem, &emblem, juce::Time(), {}, juce::Time(), 1, false });

    // Counting starts after the widgets are built, the key switched and the emblem entered, so
    // only the ticks themselves are measured.
    const test::ScopedAllocationCount allocations;

    for (int i = 0; i < 60; ++i)
    {
        // Swinging between -40 and 0 dB makes the meter both rise and fall, and crosses the -30 dB
        // at which the lamp's source flips.
        level = i % 2 == 0 ? -40.0f : 0.0f;
        meter.tick();
        lamp.tick (1000.0 + 33.0 * i);
        knob.setValue ((float) i / 60.0f);
        ring.tick (i < 30, 1000.0 + 33.0 * i);
        key.animate();
        emblem.animate();
    }

    EXPECT_EQ (allocations.count(), 0u);
}
