/*
 * Drives the knob with simulated mouse events and checks its value, its callbacks, its repaints
 * and its pixels; the ring around the knob is tested the same way, with a clock made up by the
 * test. CountedKnob records each callback. The central rule is that every drag, wheel turn or
 * double click is bracketed by one start and one end, while a value is sent only if it really
 * changed. Values set from code call nothing back.
 */
#include "face/ArtKnob.h"
#include "face/Palette.h"

#include "face/WidgetEvents.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamsvik;
using face::ArtKnob;
using face::KnobRing;

namespace
{
const face::KnobPointer pointer { 0.3f, 0.85f, 0.12f };

/** A knob with its callbacks counted. */
struct CountedKnob
{
    // The empty first argument means no sprite, so the knob draws its own fallback.
    ArtKnob knob { {}, pointer };
    int starts = 0;
    int ends = 0;
    std::vector<float> values;

    // The callbacks capture this, so a CountedKnob must stay where it was built: a copy or a move
    // would go on counting into the old object.
    CountedKnob()
    {
        knob.setBounds (0, 0, 80, 80);
        knob.onDragStart = [this] { ++starts; };
        knob.onDragEnd = [this] { ++ends; };
        knob.onValueChange = [this] (float v) { values.push_back (v); };
    }
};

struct DragCase
{
    const char* name;
    float start;
    // Positive is upwards, although y grows downwards on screen; the test subtracts it from the
    // starting y.
    int pixelsUp;
    bool shift;
    float expected;
    // Compared only as zero or not zero, since a drag in steps may send several values.
    size_t changes;
};

// The full range takes 280 px, or 1400 px with shift. So 280 px with shift gives 280 / 1400 = 0.2,
// and 70 px down from 0.5 gives 0.5 - 70 / 280 = 0.25.
const DragCase dragCases[] = {
    { "full travel reaches the top", 0.0f, 280, false, 1.0f, 1 },
    { "half the travel is half the range", 0.0f, 140, false, 0.5f, 1 },
    { "shift needs five times the travel", 0.0f, 280, true, 0.2f, 1 },
    { "shift over its whole travel", 0.0f, 1400, true, 1.0f, 1 },
    { "past the top clamps", 0.25f, 600, false, 1.0f, 1 },
    { "down lowers", 0.5f, -70, false, 0.25f, 1 },
    { "at the top further up sends nothing", 1.0f, 100, false, 1.0f, 0 },
    { "a drag that ends where it began sends nothing", 0.4f, 0, false, 0.4f, 0 },
};
} // namespace

TEST (ArtKnob, DragTravel)
{
    for (const auto& c : dragCases)
    {
        SCOPED_TRACE (c.name);
        CountedKnob counted;
        counted.knob.setValue (c.start);
        test::Mouse mouse { counted.knob };
        const auto mods = c.shift ? test::shiftDrag : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

        mouse.down ({ 40.0f, 400.0f }, mods);
        // In steps, as a real drag arrives; the last position is what counts.
        for (int step = 1; step <= 4; ++step)
            mouse.drag ({ 40.0f, 400.0f - (float) (c.pixelsUp * step) / 4.0f }, mods);
        mouse.up ({ 40.0f, 400.0f - (float) c.pixelsUp });

        EXPECT_NEAR (counted.knob.getValue(), c.expected, 1.0e-5f);
        // One start and one end are due even in the rows that send no value.
        EXPECT_EQ (counted.starts, 1);
        EXPECT_EQ (counted.ends, 1);
        EXPECT_EQ (counted.values.empty(), c.changes == 0);

        if (! counted.values.empty())
        {
            EXPECT_NEAR (counted.values.back(), c.expected, 1.0e-5f);
        }
    }
}

TEST (ArtKnob, RightButtonOpensThePopupOrDrags)
{
    CountedKnob withPopup;
    int popups = 0;
    withPopup.knob.onPopup = [&] { ++popups; };
    test::Mouse mouse { withPopup.knob };
    mouse.down ({ 40.0f, 100.0f }, test::rightButton);
    mouse.drag ({ 40.0f, 50.0f }, test::rightButton);
    mouse.up ({ 40.0f, 50.0f });
    EXPECT_EQ (popups, 1);
    // With a popup handler the right button never begins a gesture, and the drag that follows
    // moves nothing.
    EXPECT_EQ (withPopup.starts, 0);
    EXPECT_EQ (withPopup.ends, 0);
    EXPECT_TRUE (withPopup.values.empty());

    CountedKnob withoutPopup;
    test::Mouse plain { withoutPopup.knob };
    plain.down ({ 40.0f, 100.0f }, test::rightButton);
    plain.drag ({ 40.0f, 30.0f }, test::rightButton);
    plain.up ({ 40.0f, 30.0f });
    EXPECT_EQ (withoutPopup.starts, 1);
    // Without a handler the right button drags like the left one. A new knob stands at 0.5, and 70
    // px up add 70 / 280 = 0.25.
    EXPECT_NEAR (withoutPopup.knob.getValue(), 0.75f, 1.0e-5f);
}

TEST (ArtKnob, DoubleClickResetsToTheClampedDefault)
{
    // The default may lie outside 0 to 1 and is clamped when it is applied: 1.7 resets to 1 and -2
    // to 0.
    for (const auto& [reset, expected] : { std::pair { 0.3f, 0.3f }, { 1.7f, 1.0f }, { -2.0f, 0.0f } })
    {
        CountedKnob counted;
        counted.knob.setValue (0.6f);
        counted.knob.defaultValue = reset;
        test::Mouse { counted.knob }.doubleClick ({ 40.0f, 40.0f });
        EXPECT_FLOAT_EQ (counted.knob.getValue(), expected);
        EXPECT_EQ (counted.starts, 1);
        EXPECT_EQ (counted.ends, 1);
        // Starting from 0.6, every reset is a real change, so exactly one value is due.
        ASSERT_EQ (counted.values.size(), 1u);
    }
}

TEST (ArtKnob, WheelIsAGestureAndGathersOnTheRawValue)
{
    CountedKnob counted;
    // Snaps to quarters: raw 0.62 gives round (2.48) / 4 = 0.5, and raw 0.68 gives round (2.72) /
    // 4 = 0.75.
    counted.knob.snap = [] (float v) { return std::round (v * 4.0f) / 4.0f; };
    counted.knob.setValue (0.5f);
    test::Mouse mouse { counted.knob };

    mouse.wheel (0.5f); // raw 0.56: still the middle step
    mouse.wheel (0.5f); // raw 0.62
    // Each turn adds 0.06 to the raw value. If turns added to the snapped value instead, each
    // would fall back to 0.5 and the knob could never leave its step.
    EXPECT_TRUE (counted.values.empty());
    mouse.wheel (0.5f); // raw 0.68: the next step
    ASSERT_EQ (counted.values.size(), 1u);
    EXPECT_FLOAT_EQ (counted.values.back(), 0.75f);
    // Each wheel event is a gesture of its own, including the two that sent no value.
    EXPECT_EQ (counted.starts, 3);
    EXPECT_EQ (counted.ends, 3);

    mouse.wheel (0.5f, true); // reversed: back down to raw 0.62
    EXPECT_NEAR (counted.knob.getRawValue(), 0.62f, 1.0e-5f);

    // At the ends the wheel still brackets, but sends no value.
    CountedKnob top;
    top.knob.setValue (1.0f);
    test::Mouse { top.knob }.wheel (1.0f);
    EXPECT_EQ (top.starts, 1);
    EXPECT_EQ (top.ends, 1);
    EXPECT_TRUE (top.values.empty());
    EXPECT_FLOAT_EQ (top.knob.getValue(), 1.0f);
}

TEST (ArtKnob, SetValueClampsAndRepaintsOnlyForARealChange)
{
    CountedKnob counted;
    auto& repaints = test::countRepaints (counted.knob);
    // A difference of 5e-7 from the initial 0.5 is too small to count as a change.
    counted.knob.setValue (0.5f + 5.0e-7f);
    EXPECT_EQ (repaints.count(), 0);
    counted.knob.setValue (0.51f);
    EXPECT_EQ (repaints.count(), 1);

    // NaN has no nearest end, so it is shown as 0, while infinity clamps to 1 like any value that
    // is too large.
    for (const auto& [given, shown] : { std::pair { 1.7f, 1.0f }, { -0.2f, 0.0f },
                                       { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                                       { std::numeric_limits<float>::infinity(), 1.0f } })
    {
        counted.knob.setValue (given);
        EXPECT_FLOAT_EQ (counted.knob.getValue(), shown);
    }
    EXPECT_TRUE (counted.values.empty()) << "setValue calls nothing back";
}

TEST (ArtKnob, RefreshFromSourceRepaintsWhenTheSnapChanges)
{
    CountedKnob counted;
    auto step = 0.25f;
    // Captures step by reference, so the snap can change later without the knob being told.
    counted.knob.snap = [&] (float v) { return std::round (v / step) * step; };
    counted.knob.setValue (0.4f);
    (void) test::paintOf (counted.knob);
    // Counting starts after the first paint, which gives refreshFromSource() a drawn value to
    // compare with. At this point 0.4 is drawn as round (1.6) * 0.25 = 0.5.
    auto& repaints = test::countRepaints (counted.knob);

    counted.knob.refreshFromSource();
    EXPECT_EQ (repaints.count(), 0);
    step = 0.2f; // the same raw value now snaps to 0.4 instead of 0.5
    counted.knob.refreshFromSource();
    EXPECT_EQ (repaints.count(), 1);
}

TEST (ArtKnob, WithoutASpriteDrawsADarkDiscAndThePointer)
{
    CountedKnob counted;
    counted.knob.setValue (0.5f); // pointer straight up
    const auto image = test::paintOf (counted.knob);

    // 20 px below the centre, on the side away from the pointer, so only the disc's own colour is
    // there.
    const auto disc = image.getPixelAt (40, 60);
    EXPECT_EQ (disc.getARGB(), 0xff1a1822u);
    const auto needle = image.getPixelAt (40, 15);
    EXPECT_GT (needle.getBrightness(), 0.7f) << "the pointer is drawn over the disc";
    // The corner lies about 54 px from the centre, outside a disc that can reach 40 px at most.
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "outside the disc stays clear";
}

TEST (KnobRing, ShowsTheKnobBeforeItsFirstTick)
{
    CountedKnob counted;
    counted.knob.setValue (0.7f);
    KnobRing ring (counted.knob, face::accent, 48.0f, 4.0f);
    // A negative shown value marks a ring that has not yet taken one from its knob; painting it is
    // enough to fetch the value.
    EXPECT_LT (ring.getShownValue(), 0.0f);
    (void) test::paintOf (ring);
    EXPECT_FLOAT_EQ (ring.getShownValue(), 0.7f);
    EXPECT_EQ (ring.getWidth(), 120); // (48 + 4 + 8) * 2
}

TEST (KnobRing, HaloRisesHoldsASecondThenFades)
{
    CountedKnob counted;
    KnobRing ring (counted.knob, face::accent, 48.0f, 4.0f);
    double now = 100000.0;
    // Advances the clock by hand at 30 ticks a second, so 0.5 s is 15 ticks and nothing waits for
    // real time. The time is in milliseconds and carries on from one call to the next.
    const auto run = [&] (bool hovered, double seconds)
    {
        for (int i = 0; i < (int) std::lround (seconds * 30.0); ++i)
        {
            now += 1000.0 / 30.0;
            ring.tick (hovered, now);
        }
    };

    run (true, 0.5);
    EXPECT_GT (ring.glowLevel(), 0.5f);
    run (true, 2.0);
    const auto risen = ring.glowLevel();
    EXPECT_NEAR (risen, 1.0f, 0.01f);

    // 0.9 s stays just inside the hold. The next run ends 1.9 s after the mouse left, by which
    // time the fade must be well under way.
    run (false, 0.9);
    EXPECT_NEAR (ring.glowLevel(), 1.0f, 0.01f) << "held for a second after the mouse leaves";
    run (false, 1.0);
    EXPECT_LT (ring.glowLevel(), 0.8f);
    run (false, 5.0);
    EXPECT_LT (ring.glowLevel(), 0.01f);

    counted.knob.setValue (0.9f);
    // The tick also follows the knob's value, even with the mouse away and the halo dark.
    ring.tick (false, now + 30.0);
    EXPECT_FLOAT_EQ (ring.getShownValue(), 0.9f);
}
