/*
 * Converts input picks to and from their settings text and the packed routing word, and works out
 * which pick to use from a mask of active inputs. The functions keep no state: the caller passes
 * the stored pick and the mask and gets a new value back. Inputs count from 1 in the text and from
 * 0 everywhere else. A click builds on the pick that resolvePick makes playable, not on the stored
 * one.
 */
#include "standalone/InputPicks.h"

#include <algorithm>

namespace tamsvik::standaloneInputs
{
namespace
{
std::optional<int> parseInputNumber (const juce::String& text)
{
    // A third digit is refused even when the value would fit: "064" gives none, while "07" is read
    // as 7 and gives input 6.
    if (text.isEmpty() || text.length() > 2 || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    const int value = text.getIntValue();

    if (value < 1 || value > maxInputs)
        return std::nullopt;

    return value - 1;
}

bool isActive (std::uint64_t activeMask, int input) noexcept
{
    // The range test has to come first, since shifting a 64-bit mask by a negative count or by 64
    // and more is undefined.
    return input >= 0 && input < maxInputs && ((activeMask >> input) & 1u) != 0;
}
} // namespace

int Pick::routingWord() const noexcept
{
    // Two summed inputs 0 and 3 give 0x010003.
    return (mode & 0xff) << 16 | std::clamp (first, 0, maxInputs - 1) << 8 | std::clamp (second, 0, maxInputs - 1);
}

juce::String pickText (const Pick& pick)
{
    const juce::String firstText (pick.first + 1);

    switch (pick.mode)
    {
        case Pick::summed:  return firstText + "+" + juce::String (pick.second + 1);
        case Pick::twoAmps: return firstText + "/" + juce::String (pick.second + 1);
        default:            return firstText;
    }
}

std::optional<Pick> parsePick (const juce::String& text)
{
    const int plus = text.indexOfChar ('+');
    const int slash = text.indexOfChar ('/');
    // Splits at the leftmost separator. A second one lands in the right-hand part and fails the
    // digit test there, so "1+2/3" gives none.
    const int separator = plus < 0 ? slash : (slash < 0 ? plus : std::min (plus, slash));

    if (separator < 0)
    {
        if (auto input = parseInputNumber (text))
            return Pick { Pick::single, *input, 0 };

        return std::nullopt;
    }

    const auto first = parseInputNumber (text.substring (0, separator));
    const auto second = parseInputNumber (text.substring (separator + 1));

    if (! first || ! second)
        return std::nullopt;

    return Pick { text[separator] == '+' ? Pick::summed : Pick::twoAmps, *first, *second };
}

juce::String singleKey (const juce::String& deviceName) { return "inputOf " + deviceName; }
juce::String dualKey (const juce::String& deviceName)   { return "inputOf " + deviceName + " (STEREO)"; }

int lowestActive (std::uint64_t activeMask, int from) noexcept
{
    for (int i = std::max (from, 0); i < maxInputs; ++i)
        if (isActive (activeMask, i))
            return i;

    return -1;
}

Pick resolvePick (const Pick& stored, std::uint64_t activeMask) noexcept
{
    if (isActive (activeMask, stored.first) && (stored.mode == Pick::single || isActive (activeMask, stored.second)))
        return stored;

    const int lo = lowestActive (activeMask);
    const int next = lo < 0 ? -1 : lowestActive (activeMask, lo + 1);

    // The pick is replaced as a whole: with inputs 2 and 4 active, a summed 0 and 4 becomes 2 and
    // 4. With one active input a two-input mode falls back to single, and with none to single on
    // input 0.
    Pick resolved;
    resolved.first = std::max (lo, 0);
    resolved.mode = next >= 0 ? stored.mode : Pick::single;
    resolved.second = resolved.mode != Pick::single ? next : 0;
    return resolved;
}

FirstUsePicks firstUsePicks (std::uint64_t activeMask, int inputChoice) noexcept
{
    const int lo = lowestActive (activeMask);
    const int next = lo < 0 ? -1 : lowestActive (activeMask, lo + 1);
    const bool both = lo >= 0 && next >= 0;

    FirstUsePicks picks;

    if (both && inputChoice == 2)
        picks.single = { Pick::summed, lo, next };
    else if (both && inputChoice == 1)
        picks.single = { Pick::single, next, 0 };
    else
        picks.single = { Pick::single, std::max (lo, 0), 0 };

    // With one active input both amps get that same input.
    if (lo < 0)
        picks.dual = { Pick::twoAmps, 0, 1 };
    else
        picks.dual = { Pick::twoAmps, lo, next >= 0 ? next : lo };

    return picks;
}

Pick clickedPick (const Pick& stored, std::uint64_t activeMask, bool twoAmps, int input, bool shift) noexcept
{
    const auto resolved = resolvePick (stored, activeMask);
    const int f = resolved.first;

    if (! twoAmps)
    {
        if (! shift)
            return { Pick::single, input, 0 };

        if (input == f)
            return { Pick::single, f, 0 };

        // Sorted, so the order of the clicks does not show in the text: inputs 2 and 0 are stored
        // as "1+3". A shift-click on a third input replaces the higher one.
        return { Pick::summed, std::min (input, f), std::max (input, f) };
    }

    // A plain click moves the left amp and keeps the right one. When the pick fell back to single,
    // its second input is a mere 0, so the right amp takes f.
    if (! shift)
        return { Pick::twoAmps, input, resolved.mode != Pick::single ? resolved.second : f };

    return { Pick::twoAmps, f, input };
}
} // namespace tamsvik::standaloneInputs
