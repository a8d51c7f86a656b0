/*
 * Turns gears, typed characters and stored texts into values the lever and the editor can use,
 * bringing odd input into range instead of reporting it.
 */
#include "panel/GearRules.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tamsvik::lanternfell
{
namespace gears
{
juce::String gearWordFor (int gear, int positions)
{
    static const juce::StringArray words { "CLEAN", "CRUNCH", "HI-GAIN" };
    // With three positions gear 0 gives index 0, "CLEAN"; with two it gives 3 + 0 - 2 = 1,
    // "CRUNCH".
    return words[juce::jlimit (0, words.size() - 1, words.size() + gear - positions)];
}

KeyChoice keyChoice (juce::juce_wchar character, int positions) noexcept
{
    // The C library's upper case may not know Cyrillic, so its ie is mapped here.
    constexpr juce::juce_wchar cyrillicCapitalIe = 1045, cyrillicSmallIe = 1077;
    const auto upper = character == cyrillicSmallIe ? cyrillicCapitalIe : juce::CharacterFunctions::toUpperCase (character);

    // With three positions '1' to '3' pass; the last test stops at '9' however many positions
    // there are.
    if (upper > '0' && upper < '1' + positions && upper <= '9')
        return { KeyChoice::chooseGear, (int) (upper - '1') };

    if (upper == 'T' || upper == cyrillicCapitalIe)
        return { KeyChoice::toggleTurbo, 0 };

    return {};
}
} // namespace gears

namespace screenSettings
{
int landscapeViewFor (const juce::String& stored)
{
    return juce::jmax (0, landscapeNames().indexOf (stored, false));
}

int channelFromText (const juce::String& text) noexcept
{
    const auto bytes = text.toStdString();
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll (bytes.c_str(), &end, 10);

    if (end == bytes.c_str())
        return 0;

    // The sign picks the end of the range: "3000000000" gives INT_MAX, "-3000000000" INT_MIN.
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return value < 0 ? INT_MIN : INT_MAX;

    return (int) value;
}
} // namespace screenSettings
} // namespace tamsvik::lanternfell
