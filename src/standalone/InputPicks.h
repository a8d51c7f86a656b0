#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace tamsvik::standaloneInputs
{
/** Which device inputs feed the amp: one input, two summed, or two inputs
    each feeding one of two amps. Inputs count from 0. */
struct Pick
{
    enum Mode : int { single = 0, summed = 1, twoAmps = 2 };

    int mode = single;
    int first = 0;
    int second = 0;

    /** Equal as picks: the second input counts only with two inputs. */
    bool sameAs (const Pick& other) const noexcept
    {
        return mode == other.mode && first == other.first && (mode == single || second == other.second);
    }

    /** The routing word: mode << 16 | first << 8 | second, inputs clamped to 0..63. */
    int routingWord() const noexcept;
};

constexpr int maxInputs = 64;

/** The settings text of a pick: "3", "1+2" or "1/2" (inputs counted from 1). */
juce::String pickText (const Pick& pick);

/** Reads a pick text; none for anything but one or two numbers 1..64 of at
    most two digits, joined by "+" or "/". */
std::optional<Pick> parsePick (const juce::String& text);

/** The settings keys of one device: the one-amp pick and the two-amp pick. */
juce::String singleKey (const juce::String& deviceName);
juce::String dualKey (const juce::String& deviceName);

/** The lowest active input at or above `from`, or -1. */
int lowestActive (std::uint64_t activeMask, int from = 0) noexcept;

/** A stored pick made playable on the active inputs: kept when its inputs are
    active, else the lowest active input (and the next for two inputs). */
Pick resolvePick (const Pick& stored, std::uint64_t activeMask) noexcept;

/** The picks written for a device seen for the first time, from the two
    lowest active inputs and the processor's input choice (0 left, 1 right, 2 both). */
struct FirstUsePicks
{
    Pick single, dual;
};
FirstUsePicks firstUsePicks (std::uint64_t activeMask, int inputChoice) noexcept;

/** The pick after a click (or shift-click) on input `input`, given the
    stored pick of the current kind. */
Pick clickedPick (const Pick& stored, std::uint64_t activeMask, bool twoAmps, int input, bool shift) noexcept;
} // namespace tamsvik::standaloneInputs
