/*
 * Checks the plain number rules behind the dashboard: which gear and TURBO state a channel stands
 * for, what a key press means, and how stored settings and a text channel number become usable
 * values. The rules are free functions without shared state, so the tests feed them tables of
 * inputs, with values beyond both ends of the range among them.
 */
#include "panel/GearRules.h"

#include <gtest/gtest.h>

#include <climits>

namespace tamsvik::lanternfell
{
// A channel is twice its gear plus one for TURBO: gear 2 with TURBO is 5, and its twin is 4. The
// table runs the rule in both directions over six channels.
TEST (GearRules, ChannelsAreGearsWithTurboTwins)
{
    struct Case
    {
        int channel, gear;
        bool turbo;
        int toggled;
    };

    for (const auto& c : { Case { 0, 0, false, 1 }, Case { 1, 0, true, 0 }, Case { 2, 1, false, 3 },
                           Case { 3, 1, true, 2 }, Case { 4, 2, false, 5 }, Case { 5, 2, true, 4 } })
    {
        SCOPED_TRACE (c.channel);
        EXPECT_EQ (gears::gearOf (c.channel), c.gear);
        EXPECT_EQ (gears::turboOf (c.channel), c.turbo);
        EXPECT_EQ (gears::channelFor (c.gear, c.turbo), c.channel);
        EXPECT_EQ (gears::turboToggled (c.channel), c.toggled);
    }

    // The lever counts from zero and the drive from one. Both hold to their ends: 7 of three
    // positions gives lever 2, while -1 gives drive gear 1 and 5 of four gives 4.
    EXPECT_EQ (gears::leverPositionFor (-1, 3), 0);
    EXPECT_EQ (gears::leverPositionFor (2, 3), 2);
    EXPECT_EQ (gears::leverPositionFor (7, 3), 2);
    EXPECT_EQ (gears::driveGearFor (-1, 4), 1);
    EXPECT_EQ (gears::driveGearFor (2, 4), 3);
    EXPECT_EQ (gears::driveGearFor (5, 4), 4);

    EXPECT_EQ (gears::gearWordFor (0, 3), "CLEAN");
    EXPECT_EQ (gears::gearWordFor (2, 3), "HI-GAIN");
    EXPECT_EQ (gears::gearWordFor (0, 2), "CRUNCH") << "counted from the top for fewer positions";
    EXPECT_EQ (gears::gearWordFor (-4, 3), "CLEAN");
    // More positions than words still starts at the first word, and an index outside the range
    // takes the nearest end.
    EXPECT_EQ (gears::gearWordFor (0, 5), "CLEAN");
    EXPECT_EQ (gears::gearWordFor (7, 3), "HI-GAIN");
}

TEST (GearRules, DigitsChooseGearsAndTTogglesTurbo)
{
    struct Case
    {
        juce::juce_wchar key;
        gears::KeyChoice::Kind kind;
        int gear;
    };

    // The gear is the digit less one and must exist: with three gears '3' gives 2 and '4' gives no
    // choice, its gear left at 0. TURBO answers to both cases of the letter and to two character
    // codes beyond ASCII.
    const Case cases[] = {
        { '1', gears::KeyChoice::chooseGear, 0 }, { '3', gears::KeyChoice::chooseGear, 2 }, { '4', gears::KeyChoice::none, 0 },
        { '0', gears::KeyChoice::none, 0 }, { 't', gears::KeyChoice::toggleTurbo, 0 }, { 'T', gears::KeyChoice::toggleTurbo, 0 },
        { 1045, gears::KeyChoice::toggleTurbo, 0 }, { 1077, gears::KeyChoice::toggleTurbo, 0 }, { 'x', gears::KeyChoice::none, 0 },
        { ' ', gears::KeyChoice::none, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.key);
        const auto choice = gears::keyChoice (c.key, 3);
        EXPECT_EQ (choice.kind, c.kind);
        EXPECT_EQ (choice.gear, c.gear);
    }
}

TEST (ScreenSettings, StoredValuesAreClampedOrMatchedExactly)
{
    // Monitor modes run from 1 to 5, so a stored 0 becomes 1; wiper modes run from 0 to 3, where 0
    // is a valid choice.
    EXPECT_EQ (screenSettings::monitorModeFor (-3), 1);
    EXPECT_EQ (screenSettings::monitorModeFor (0), 1);
    EXPECT_EQ (screenSettings::monitorModeFor (3), 3);
    EXPECT_EQ (screenSettings::monitorModeFor (9), 5);

    EXPECT_EQ (screenSettings::wipersFor (-1), 0);
    EXPECT_EQ (screenSettings::wipersFor (2), 2);
    EXPECT_EQ (screenSettings::wipersFor (12), 3);

    // The frame rate is not clamped but chosen: anything tested below 60 gives 30, and 60 or more
    // gives 60.
    EXPECT_EQ (screenSettings::frameRateFor (59), 30);
    EXPECT_EQ (screenSettings::frameRateFor (60), 60);
    EXPECT_EQ (screenSettings::frameRateFor (144), 60);

    EXPECT_EQ (screenSettings::landscapeViewFor ("plains"), 0);
    EXPECT_EQ (screenSettings::landscapeViewFor ("1993"), 1);
    EXPECT_EQ (screenSettings::landscapeViewFor ("still"), 2);
    // View names match by exact spelling and case; an unknown one falls back to view 0.
    EXPECT_EQ (screenSettings::landscapeViewFor ("STILL"), 0);
    EXPECT_EQ (screenSettings::landscapeViewFor ("LANDSCAPE"), 0);
    EXPECT_EQ (screenSettings::landscapeViewFor (""), 0);
}

TEST (ScreenSettings, TheChannelVariableIsReadAsACheckedNumber)
{
    struct Case
    {
        const char* text;
        int channel;
    };

    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "4x" is 4 and "abc" 0. Numbers too large for an int stop at its limits, as 2147483648, one
    // past INT_MAX, shows. Negative results pass through; this function does not clamp to the
    // channels.
    for (const auto& c : { Case { "3", 3 }, Case { " 2", 2 }, Case { "-1", -1 }, Case { "4x", 4 }, Case { "abc", 0 },
                           Case { "", 0 }, Case { "99999999999999999999", INT_MAX }, Case { "-99999999999999999999", INT_MIN },
                           Case { "2147483648", INT_MAX } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (screenSettings::channelFromText (c.text), c.channel);
    }
}
} // namespace tamsvik::lanternfell
