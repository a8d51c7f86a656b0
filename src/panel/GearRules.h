#pragma once

#include <juce_core/juce_core.h>

namespace tamsvik::lanternfell
{
/** The six channels as three gears of the lever, each with a TURBO twin:
    channel c is gear c / 2, with TURBO when c is odd. */
namespace gears
{
constexpr int gearOf (int channel) noexcept { return channel / 2; }
constexpr bool turboOf (int channel) noexcept { return channel % 2 == 1; }
constexpr int channelFor (int gear, bool turbo) noexcept { return 2 * gear + (turbo ? 1 : 0); }

/** The same gear with TURBO switched over. */
constexpr int turboToggled (int activeChannel) noexcept { return channelFor (gearOf (activeChannel), activeChannel % 2 == 0); }

/** The lever position that shows a gear: 0 for a negative gear, else at most the last position. */
constexpr int leverPositionFor (int gear, int positions) noexcept
{
    return gear < 0 ? 0 : juce::jmin (gear, positions - 1);
}

/** The drive's gear (1-based) for a lever gear: 1 for a negative gear, else at most the drive's top gear. */
constexpr int driveGearFor (int gear, int driveGears) noexcept { return gear < 0 ? 1 : juce::jmin (driveGears, gear + 1); }

/** The gear word the header shows for a gear: "CLEAN", "CRUNCH", "HI-GAIN",
    counted from the top of the list when the lever has fewer positions. */
juce::String gearWordFor (int gear, int positions);

/** What a typed key asks of the lever: the digits 1 .. positions choose a
    gear, T (or the Cyrillic IE on the same key) toggles TURBO. */
struct KeyChoice
{
    enum Kind { none, chooseGear, toggleTurbo } kind = none;
    int gear = 0;
};

KeyChoice keyChoice (juce::juce_wchar character, int positions) noexcept;
} // namespace gears

/** How the editor reads its stored settings. */
namespace screenSettings
{
/** The landscape views by their stored names. */
inline const juce::StringArray& landscapeNames()
{
    static const juce::StringArray names { "plains", "1993", "still" };
    return names;
}

/** The monitor mode of a stored "screen": at most 5, and 1 below 1. */
constexpr int monitorModeFor (int stored) noexcept { return stored >= 1 ? juce::jmin (stored, 5) : 1; }
/** "wipers" clamped to the four modes. */
constexpr int wipersFor (int stored) noexcept { return stored < 0 ? 0 : (stored > 3 ? 3 : stored); }
/** "landscape_fps": 30 below 60, else 60. */
constexpr int frameRateFor (int stored) noexcept { return stored < 60 ? 30 : 60; }
/** "landscape" matched exactly (case and all); an unknown text gives view 0. */
int landscapeViewFor (const juce::String& stored);

/** The channel a "ZURER_CHANNEL" text asks for: its leading decimal integer
    (after blanks, with a sign), saturated at the int range; 0 for text that
    is no number. The channel store then clamps it to its channels. */
int channelFromText (const juce::String& text) noexcept;
} // namespace screenSettings
} // namespace tamsvik::lanternfell
