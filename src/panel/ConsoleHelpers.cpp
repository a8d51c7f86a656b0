#include "panel/Console.h"

#include <cmath>

namespace tamsvik::face
{

Console::After::~After()
{
    stopTimer();
    callback = nullptr;
}

void Console::After::timerCallback()
{
    stopTimer();

    if (callback)
        callback();
}

void Console::Pulse::timerCallback()
{
    if (callback)
        callback();
}

//==============================================================================
bool looksLikeSwitchOrNumber (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    return t == "on" || t == "off" || (t.isNotEmpty() && t.containsOnly ("0123456789.+-"));
}

void selectRegister (SnapshotManager& snapshots, int index)
{
    if (! juce::isPositiveAndBelow (index, juce::jmin (4, snapshots.getSlotCount())) || snapshots.isBusy())
        return;

    // Switching keeps the live state in the register left and makes the new
    // register's stored state the live one; the register already current
    // keeps its live state as it is.
    if (index != snapshots.getActiveSlot())
        snapshots.switchTo (index);
    else
        snapshots.commitLive();
}

juce::String spacedCapitals (const juce::String& id)
{
    juce::String spaced;
    juce::juce_wchar previous = 0;

    for (auto p = id.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (juce::CharacterFunctions::isUpperCase (c) && juce::CharacterFunctions::isLowerCase (previous))
            spaced << ' ';

        spaced << juce::String::charToString (c);
        previous = c;
    }

    return spaced;
}

} // namespace tamsvik::face
