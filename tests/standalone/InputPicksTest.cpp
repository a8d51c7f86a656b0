/*
 * Checks the rules that decide which device inputs feed the amp, mostly as tables of cases run
 * through one test body each. A pick is followed from its text in the settings, through the first
 * choice on a new device and the fallback when an input is missing, to the packed routing word and
 * the effect of clicks. Inputs count from 0 in the code and from 1 in the texts, and a set of
 * active inputs is a 64-bit mask.
 */
#include "standalone/InputPicks.h"

#include <gtest/gtest.h>

namespace tamsvik::standaloneInputs
{
namespace
{
// Sets bit i for input i, so inputs 0, 2 and 3 give 1 + 4 + 8 = 13. The 64-bit one is needed for
// inputs above 31, and an input must lie within 0 to 63 for the shift to be defined.
std::uint64_t bits (std::initializer_list<int> inputs)
{
    std::uint64_t mask = 0;
    for (int i : inputs)
        mask |= std::uint64_t (1) << i;
    return mask;
}

// One text and what it should parse to. The numbers of an invalid text are never compared, nor is
// `second` for a single pick.
struct TextCase
{
    const char* text;
    bool valid;
    int mode, first, second;
};

// GoogleTest prints a failing case through this operator.
std::ostream& operator<< (std::ostream& os, const TextCase& c) { return os << '"' << c.text << '"'; }

class PickTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P (PickTexts, ParseAsTheSettingsWriteThem)
{
    const auto& c = GetParam();
    const auto pick = parsePick (c.text);
    // Stops the test on a mismatch, because the lines below read the pick and need it to hold a
    // value.
    ASSERT_EQ (pick.has_value(), c.valid) << c.text;

    if (! c.valid)
        return;

    EXPECT_EQ (pick->mode, c.mode);
    EXPECT_EQ (pick->first, c.first);
    if (c.mode != Pick::single)
    {
        EXPECT_EQ (pick->second, c.second);
    }

    // "01" is read as input 0 but would be written back as "1", so a text with a leading zero
    // skips the round trip.
    if (! juce::String (c.text).startsWithChar ('0'))
    {
        EXPECT_EQ (pickText (*pick), juce::String (c.text));
    }
}

INSTANTIATE_TEST_SUITE_P (Table, PickTexts, ::testing::Values (
    TextCase { "3", true, Pick::single, 2, 0 },
    TextCase { "1+2", true, Pick::summed, 0, 1 },
    TextCase { "1/2", true, Pick::twoAmps, 0, 1 },
    TextCase { "64/64", true, Pick::twoAmps, 63, 63 },
    TextCase { "01", true, Pick::single, 0, 0 },
    TextCase { "65", false, 0, 0, 0 },
    TextCase { "0", false, 0, 0, 0 },
    TextCase { "1+", false, 0, 0, 0 },
    TextCase { "12345", false, 0, 0, 0 },
    TextCase { "", false, 0, 0, 0 },
    TextCase { "+2", false, 0, 0, 0 },
    TextCase { "1+2+3", false, 0, 0, 0 },
    TextCase { "1/+2", false, 0, 0, 0 },
    TextCase { " 1", false, 0, 0, 0 },
    TextCase { "-1", false, 0, 0, 0 },
    TextCase { "1.5", false, 0, 0, 0 }));

// A device has two keys, so its one-amp and two-amp picks are remembered separately.
TEST (PickTexts, KeysNameTheDeviceAndTheTwoAmpKind)
{
    EXPECT_EQ (singleKey ("Card"), "inputOf Card");
    EXPECT_EQ (dualKey ("Card"), "inputOf Card (STEREO)");
}

// The active inputs, the amp's input choice and the two texts expected. In the table, choice 0
// takes the lowest input, 1 the second lowest and 2 both summed; a lone input serves for all of
// them.
struct FirstUseCase
{
    std::uint64_t mask;
    int choice;
    const char* single;
    const char* dual;
};

std::ostream& operator<< (std::ostream& os, const FirstUseCase& c) { return os << c.single << " " << c.dual; }

class FirstUse : public ::testing::TestWithParam<FirstUseCase> {};

TEST_P (FirstUse, PicksFollowTheLowestInputsAndTheInputChoice)
{
    const auto& c = GetParam();
    const auto picks = firstUsePicks (c.mask, c.choice);
    EXPECT_EQ (pickText (picks.single), juce::String (c.single));
    EXPECT_EQ (pickText (picks.dual), juce::String (c.dual));
}

INSTANTIATE_TEST_SUITE_P (Table, FirstUse, ::testing::Values (
    FirstUseCase { bits ({ 0, 1, 2, 3 }), 2, "1+2", "1/2" },
    FirstUseCase { bits ({ 0, 1, 2, 3 }), 1, "2", "1/2" },
    FirstUseCase { bits ({ 0, 1, 2, 3 }), 0, "1", "1/2" },
    FirstUseCase { bits ({ 2, 5 }), 2, "3+6", "3/6" },
    FirstUseCase { bits ({ 4 }), 2, "5", "5/5" },
    FirstUseCase { bits ({ 4 }), 1, "5", "5/5" },
    FirstUseCase { 0, 2, "1", "1/2" },
    FirstUseCase { bits ({ 63 }), 0, "64", "64/64" }));

// A pick survives when its inputs are active, even if lower ones are free: 2 and 3 stay although 0
// is active. Otherwise the lowest active inputs replace the whole pick, so 0 and 9 become 1 and 4.
// With no active input the result is a single pick of input 0.
TEST (ResolvePick, KeepsAPlayablePickAndFallsBackToTheLowestActiveInputs)
{
    EXPECT_TRUE (resolvePick ({ Pick::summed, 2, 3 }, bits ({ 0, 2, 3 })).sameAs ({ Pick::summed, 2, 3 }));
    EXPECT_TRUE (resolvePick ({ Pick::single, 7, 0 }, bits ({ 1, 4 })).sameAs ({ Pick::single, 1, 0 }));
    EXPECT_TRUE (resolvePick ({ Pick::twoAmps, 0, 9 }, bits ({ 1, 4 })).sameAs ({ Pick::twoAmps, 1, 4 }));
    // Two amps with one active input: that input feeds the left amp alone.
    EXPECT_TRUE (resolvePick ({ Pick::twoAmps, 0, 1 }, bits ({ 3 })).sameAs ({ Pick::single, 3, 0 }));
    EXPECT_TRUE (resolvePick ({ Pick::summed, 0, 1 }, 0).sameAs ({ Pick::single, 0, 0 }));
}

TEST (ResolvePick, RoutingWordClampsTheInputs)
{
    // The mode sits above bit 16, the first input above bit 8 and the second in the low byte.
    // Input 70 is clamped to 63, giving 131072 + 768 + 63 = 131903.
    EXPECT_EQ ((Pick { Pick::twoAmps, 3, 70 }).routingWord(), 2 << 16 | 3 << 8 | 63);
    EXPECT_EQ ((Pick { Pick::single, -4, 0 }).routingWord(), 0);
}

struct ClickCase
{
    Pick stored;
    bool twoAmps;
    int input;
    bool shift;
    Pick expected;
};

// Shows inputs as the user counts them, for example "1+2 click 3" for a click on input 2.
std::ostream& operator<< (std::ostream& os, const ClickCase& c)
{
    return os << pickText (c.stored) << (c.shift ? " shift-click " : " click ") << c.input + 1;
}

class Clicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P (Clicks, GiveTheListsPick)
{
    const auto& c = GetParam();
    const auto pick = clickedPick (c.stored, bits ({ 0, 1, 2, 3 }), c.twoAmps, c.input, c.shift);
    EXPECT_TRUE (pick.sameAs (c.expected)) << pickText (pick);
}

// With one amp a plain click replaces the pick, a shift-click adds an input with the lower one
// first, and a shift-click on a summed input leaves a single pick of the clicked one. With two
// amps a click moves the left side and a shift-click the right, while the other side stays.
INSTANTIATE_TEST_SUITE_P (Table, Clicks, ::testing::Values (
    ClickCase { { Pick::summed, 0, 1 }, false, 2, false, { Pick::single, 2, 0 } },
    ClickCase { { Pick::single, 3, 0 }, false, 1, true, { Pick::summed, 1, 3 } },
    ClickCase { { Pick::single, 1, 0 }, false, 3, true, { Pick::summed, 1, 3 } },
    ClickCase { { Pick::summed, 1, 3 }, false, 1, true, { Pick::single, 1, 0 } },
    ClickCase { { Pick::twoAmps, 0, 1 }, true, 2, false, { Pick::twoAmps, 2, 1 } },
    ClickCase { { Pick::twoAmps, 0, 1 }, true, 3, true, { Pick::twoAmps, 0, 3 } },
    // A stored pick on a missing input resolves first: the lowest active inputs.
    ClickCase { { Pick::twoAmps, 9, 12 }, true, 2, false, { Pick::twoAmps, 2, 1 } }));
} // namespace
} // namespace tamsvik::standaloneInputs
