// The face's small rules: key rows, tone curves, clock suffixes and texts.
#include "TestFace.h"

#include "core/ParameterIds.h"
#include "panel/EqCurve.h"
#include "panel/sections/ToneSection.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;
using namespace tamsvik::face;

// Keys keep their pitch and stay centred while they fit, then shrink together, and are dropped
// only once the smallest scale is reached. The capacity is therefore counted at that scale: the
// 600 below is the width 300 divided by 0.5.
TEST (KeyRows, PlaceKeysByPitchShrinkingThenDropping)
{
    KeyRow row { 0.0f, 100.0f, 300.0f, 40.0f, 60.0f, 50.0f, 0.5f, false, false };

    EXPECT_EQ (rowCapacity (row), 10); // floor ((600 - 50) / 60) + 1

    auto three = placeKeys (row, 3);
    ASSERT_EQ (three.centres.size(), 3u);
    EXPECT_FLOAT_EQ (three.scale, 1.0f);
    // Three keys take 2 * 60 + 50 = 170, centred on 150, so the first centre is at 150 - 60 = 90
    // and the last at 210. Vertically they sit in the middle of the row, 100 + 20.
    EXPECT_FLOAT_EQ (three.centres[0].x, 90.0f);
    EXPECT_FLOAT_EQ (three.centres[2].x, 210.0f);
    EXPECT_FLOAT_EQ (three.centres[1].y, 120.0f);

    // Six need 350: they shrink to 300 / 350.
    auto six = placeKeys (row, 6);
    EXPECT_NEAR (six.scale, 300.0f / 350.0f, 1.0e-6f);
    EXPECT_NEAR (six.centres[1].x - six.centres[0].x, 60.0f * six.scale, 1.0e-4f);

    // Past the smallest scale the row keeps what fits.
    row.minimumScale = 0.95f;
    // 300 / 0.95 is about 315.8, and floor (265.8 / 60) + 1 = 5, so one of the six keys is dropped
    // and the rest stay at 0.95.
    auto many = placeKeys (row, 6);
    EXPECT_EQ ((int) many.centres.size(), rowCapacity (row));
    EXPECT_FLOAT_EQ (many.scale, 0.95f);

    // No keys, or a row left at its defaults with no width or pitch, must give an empty result and
    // not a division by zero.
    EXPECT_TRUE (placeKeys (row, 0).centres.empty());
    EXPECT_TRUE (placeKeys ({}, 3).centres.empty());
    EXPECT_EQ (rowCapacity ({}), 0);
}

TEST (KeyRows, SpreadAndFitRows)
{
    KeyRow spread { 0.0f, 0.0f, 400.0f, 40.0f, 50.0f, 50.0f, 1.0f, true, false };
    const auto capacity = rowCapacity (spread); // floor (350 / 50) + 1 = 8
    ASSERT_EQ (capacity, 8);
    auto two = placeKeys (spread, 2);
    // A spread row pushes its keys apart to the span a full row would have: two keys stand 7 * 50
    // = 350 apart.
    EXPECT_FLOAT_EQ (two.centres[1].x - two.centres[0].x, (float) (capacity - 1) * 50.0f);

    KeyRow fit { 0.0f, 0.0f, 300.0f, 40.0f, 100.0f, 50.0f, 0.5f, false, true };
    EXPECT_EQ (rowCapacity (fit), 6);
    auto four = placeKeys (fit, 4);
    // A fitting row counts a whole pitch for each key, so four need 400 and scale to 300 / 400 =
    // 0.75. The scaled pitch is 75, which puts the first centre half of that, 37.5, from the left
    // edge. Eight keys are cut to the six that fit at 0.5.
    EXPECT_FLOAT_EQ (four.scale, 0.75f);
    EXPECT_FLOAT_EQ (four.centres[0].x, 37.5f);
    EXPECT_FLOAT_EQ (four.centres[3].x, 262.5f);
    auto eight = placeKeys (fit, 8);
    EXPECT_EQ (eight.centres.size(), 6u);
    EXPECT_FLOAT_EQ (eight.scale, 0.5f);
}

TEST (KeyRows, CentredRectanglesRound)
{
    EXPECT_EQ (centredRect ({ 100.0f, 50.0f }, 44.0f, 44.0f), juce::Rectangle<int> (78, 28, 44, 44));
    // The corner is rounded to the nearest pixel, not down: 10.2 - 2 = 8.2 gives 8 and 10.7 - 3 =
    // 7.7 also gives 8.
    EXPECT_EQ (centredRect ({ 10.2f, 10.7f }, 4.0f, 6.0f), juce::Rectangle<int> (8, 8, 4, 6));
}

TEST (EqCurves, FlatAndBrokenBandsDrawTheMiddleLine)
{
    // Each list must give a flat line for its own reason: no bands, no gain, a zero frequency or a
    // zero Q, and a gain of 0.05 dB. The last matters because curves are stretched to full height,
    // which would make a negligible gain look like a large one.
    const std::vector<std::vector<EqBand>> flat {
        {},
        { { EqBand::peak, 1000.0, 1.0, 0.0, 0.0 } },
        { { EqBand::lowShelf, 0.0, 1.0, 12.0, 0.0 }, { EqBand::peak, 500.0, 0.0, 12.0, 0.0 } },
        { { EqBand::peak, 1000.0, 1.0, 0.05, 0.0 } },
    };

    for (const auto& bands : flat)
    {
        const auto curve = eqCurve (bands);
        ASSERT_EQ (curve.size(), 40u);

        for (auto v : curve)
            EXPECT_FLOAT_EQ (v, 0.5f);
    }
}

TEST (EqCurves, ShelvesAndPeaksRiseWhereTheyAct)
{
    EXPECT_NEAR (eqCurveHz (0), 30.0, 1.0e-9);
    EXPECT_NEAR (eqCurveHz (39), 16000.0, 1.0e-6);

    const EqBand low { EqBand::lowShelf, 200.0, 0.707, 6.0, 0.0 };
    EXPECT_NEAR (bandDb (low, 5.0), 6.0, 0.05);
    EXPECT_NEAR (bandDb (low, 20000.0), 0.0, 0.05);
    EXPECT_NEAR (bandDb (low, 200.0), 3.0, 0.05); // half the gain at the corner

    const auto lowCurve = eqCurve ({ low });
    // The drawn curve is scaled between its own lowest and highest points, so the ends are exactly
    // 1 and 0 whatever the gain in dB.
    EXPECT_FLOAT_EQ (lowCurve.front(), 1.0f);
    EXPECT_FLOAT_EQ (lowCurve.back(), 0.0f);

    const auto highCurve = eqCurve ({ { EqBand::highShelf, 3000.0, 0.707, 6.0, 0.0 } });
    EXPECT_FLOAT_EQ (highCurve.front(), 0.0f);
    EXPECT_FLOAT_EQ (highCurve.back(), 1.0f);

    const EqBand peak { EqBand::peak, 1000.0, 2.0, -9.0, 0.0 };
    EXPECT_NEAR (bandDb (peak, 1000.0), -9.0, 1.0e-9);
    const auto dip = eqCurve ({ peak });
    const auto lowest = std::min_element (dip.begin(), dip.end()) - dip.begin();
    // The curve has only 40 points, so its lowest one lies near the band's frequency but need not
    // fall on it; hence the wide tolerance.
    EXPECT_NEAR (eqCurveHz ((int) lowest), 1000.0, 200.0);

    // A tilt gives part of its gain back across the band.
    const EqBand tilt { EqBand::tilt, 1000.0, 0.707, 6.0, 0.5 };
    EXPECT_NEAR (bandDb (tilt, 20000.0), 3.0, 0.05);
    EXPECT_NEAR (bandDb (tilt, 5.0), -3.0, 0.05);
}

TEST (EqCurves, WithoutBandsTheMeasuredCurveIsUsed)
{
    // With both frequencies zero the measured values are laid over the whole width of the curve.
    const auto rising = eqCurve ({}, { { 0.0, 10.0 }, 0.0, 0.0 });
    EXPECT_FLOAT_EQ (rising.front(), 0.0f);
    EXPECT_FLOAT_EQ (rising.back(), 1.0f);
    EXPECT_TRUE (std::is_sorted (rising.begin(), rising.end()));

    // Its ends are held outside its span.
    const auto narrow = eqCurve ({}, { { 0.0, 10.0 }, 1000.0, 2000.0 });
    // The measured span is 1000 to 2000 Hz. Points below it, the second one included, take the
    // first value, and points above it take the last.
    EXPECT_FLOAT_EQ (narrow.front(), 0.0f);
    EXPECT_FLOAT_EQ (narrow.back(), 1.0f);
    EXPECT_FLOAT_EQ (narrow[1], 0.0f);
}

TEST (ConsoleHelpers, ClockSuffixes)
{
    // The time is rounded to whole minutes before it is split, so 11.999 becomes 12h and not
    // 11h60. The hour 0 is written as 12, which makes 0.25 read 12h15. Zero, negative and NaN
    // hours give no suffix.
    const std::pair<double, const char*> cases[] = { { 3.5, "-3h30" }, { 12.0, "-12h" }, { 0.25, "-12h15" },
                                                     { 6.0, "-6h" },   { 0.0, "" },      { -2.0, "" },
                                                     { 11.999, "-12h" }, { std::nan (""), "" } };

    for (const auto& [hours, text] : cases)
        EXPECT_EQ (captureClockSuffix (hours), text) << hours;
}

TEST (ConsoleHelpers, SwitchWordsAndNumbers)
{
    // Outer spaces and letter case do not count, and a number may carry a sign. A number with a
    // unit or a word with a space inside is an ordinary text.
    for (const auto* text : { " ON ", "off", "-3.5", "10", "+2" })
        EXPECT_TRUE (looksLikeSwitchOrNumber (text)) << text;

    for (const auto* text : { "", "3dB", "Bright", "o n" })
        EXPECT_FALSE (looksLikeSwitchOrNumber (text)) << text;

    // A space goes in where a capital follows a small letter, so a run of capitals stays whole.
    EXPECT_EQ (spacedCapitals ("SettingsPanel"), "Settings Panel");
    EXPECT_EQ (spacedCapitals ("SorrelwickAmp"), "Sorrelwick Amp");
    EXPECT_EQ (spacedCapitals ("ABC"), "ABC");
}

TEST (ConsoleHelpers, TheTimersAndHoverSpot)
{
    Console::After after;
    int fired = 0;
    after.callback = [&] { ++fired; };
    // The wait is ten times the interval, long enough for a repeating timer to fire again; After
    // must stop itself after one call.
    after.startTimer (10);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (fired, 1);
    EXPECT_FALSE (after.isTimerRunning());

    Console::Pulse pulse;
    int ticks = 0;
    pulse.callback = [&] { ++ticks; };
    pulse.startTimer (5);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    pulse.stopTimer();
    // Pulse repeats until it is stopped. Some twenty ticks would fit in the wait, but only more
    // than two are asked for, since a busy machine may deliver fewer.
    EXPECT_GT (ticks, 2);

    ToneSection::HoverSpot spot;
    // No onHover is set yet, so entering must not call the empty function, which would throw.
    spot.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, &spot,
                                       &spot, {}, {}, {}, 1, false));
    std::vector<bool> heard;
    spot.onHover = [&] (bool entered) { heard.push_back (entered); };
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, &spot, &spot, {},
                              {}, {}, 1, false);
    spot.mouseEnter (e);
    spot.mouseExit (e);
    EXPECT_EQ (heard, (std::vector<bool> { true, false }));
}

TEST (ConsoleHelpers, RegisterSelectionKeepsTheLiveStateAndIgnoresBadIndices)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    auto& snapshots = processor->getSnapshots();
    auto& gain = *processor->getParameterState().getParameter (ids::preampGain);

    gain.setValueNotifyingHost (0.2f);
    selectRegister (snapshots, 1);
    EXPECT_EQ (snapshots.getActiveSlot(), 1);
    gain.setValueNotifyingHost (0.8f);
    selectRegister (snapshots, 0);
    EXPECT_NEAR (gain.getValue(), 0.2f, 1.0e-4f);

    // The register already current keeps its live state.
    gain.setValueNotifyingHost (0.4f);
    // Loading register 0 here would bring back the stored 0.2, so 0.4 shows that nothing was
    // loaded.
    selectRegister (snapshots, 0);
    EXPECT_EQ (snapshots.getActiveSlot(), 0);
    EXPECT_NEAR (gain.getValue(), 0.4f, 1.0e-4f);

    for (const int bad : { -1, 4, 100 })
    {
        selectRegister (snapshots, bad);
        EXPECT_EQ (snapshots.getActiveSlot(), 0) << bad;
    }

    selectRegister (snapshots, 1);
    // Register 1 still holds the 0.8 it had when it was left, so neither the repeated choice nor
    // the bad indices wrote over it.
    EXPECT_NEAR (gain.getValue(), 0.8f, 1.0e-4f);
}

} // namespace
