// Which rig switch each key slot shows, for the faces and rigs the Console meets.
#include "panel/KeyAssignment.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik::face;

/** One key as slot:caption/group/control/on/off, spares as slot:caption!. */
std::string describe (const std::vector<KeyAssignment>& keys)
{
    // A flat string makes a failed comparison show the whole layout at once, with slot order and
    // choices readable in the message.
    std::string text;

    for (const auto& k : keys)
    {
        if (! text.empty())
            text += " ";

        text += std::to_string (k.slot) + ":" + k.caption.toStdString();

        // A spare key belongs to no switch, so its group and choices are left out and only the
        // mark is written.
        if (k.spare)
            text += "!";
        else
            text += "/" + k.group.toStdString() + "/" + std::to_string (k.control) + "/" + std::to_string (k.onChoice)
                    + "/" + std::to_string (k.offChoice);
    }

    return text;
}

// Switches are shown unless a case says otherwise; a hidden one still takes up its index, so "Fat"
// after a hidden "Turbo" is control 1.
RigSwitch rigSwitch (const char* name, juce::StringArray choices, bool hidden = false)
{
    return { name, std::move (choices), hidden };
}

// The face names are lists by channel; left empty, the rig's own switches decide the keys.
struct Case
{
    const char* what;
    std::vector<RigSwitch> switches;
    std::vector<juce::StringArray> faceNames;
    std::vector<int> reserved;
    juce::StringArray reservedCaptions;
    const char* expected;
};

TEST (KeyAssignment, SlotsTakeTheRigsSwitches)
{
    // Slots run from 2 to 6. In the expected text the third field is the switch's index in the
    // rig, and the last two the choices for lit and unlit, with -1 where no choice reads as off.
    // When A takes slots 2 to 5, B needs three and is passed over, and C still gets slot 6.
    const Case cases[] = {
        { "an off/on switch takes one key that lights on", { rigSwitch ("Bright", { "Off", "On" }) }, {}, {}, {},
          "2:BRIGHT//0/1/0" },
        { "the off choice may come second", { rigSwitch ("Boost", { "Engaged", "no" }) }, {}, {}, {},
          "2:BOOST//0/0/1" },
        { "plain choices take a key each under a group caption",
          { rigSwitch ("Voice", { "1", "2", "3" }) }, {}, {}, {}, "2:1/VOICE/0/0/-1 3:2/VOICE/0/1/-1 4:3/VOICE/0/2/-1" },
        { "named choices take a key each, a number among them with the name",
          { rigSwitch ("Mode", { "Warm", "2" }) }, {}, {}, {}, "2:WARM//0/0/-1 3:MODE 2//0/1/-1" },
        { "a switch set by the channel shows no key",
          { rigSwitch ("Turbo", { "off", "on" }, true), rigSwitch ("Fat", { "off", "on" }) }, {}, {}, {},
          "2:FAT//1/1/0" },
        { "a switch too big for the slots left is skipped, a later one still fits",
          { rigSwitch ("A", { "1", "2", "3", "4" }), rigSwitch ("B", { "1", "2", "3" }), rigSwitch ("C", { "off", "on" }) },
          {}, {}, {}, "2:1/A/0/0/-1 3:2/A/0/1/-1 4:3/A/0/2/-1 5:4/A/0/3/-1 6:C//2/1/0" },
        { "reserved slots are skipped and follow as spares",
          { rigSwitch ("Bright", { "Off", "On" }), rigSwitch ("Deep", { "Off", "On" }) }, {}, { 2, 4 },
          { "LIGHT L", "LIGHT R" }, "3:BRIGHT//0/1/0 5:DEEP//1/1/0 2:LIGHT L! 4:LIGHT R!" },
        { "the face's names pick switches by name, ignoring case and blanks",
          { rigSwitch ("Bright", { "Off", "On" }), rigSwitch ("Deep", { "Off", "On" }) }, { { " deep ", "Missing" } }, {},
          {}, "2:DEEP//1/1/0 3:MISSING!" },
        { "a named switch without an off choice lights on its first",
          { rigSwitch ("Voice", { "Warm", "Bright" }) }, { { "Voice" } }, {}, {}, "2:VOICE//0/0/-1" },
        { "a rig without switches leaves every slot empty", {}, {}, {}, {}, "" },
    };

    for (const auto& c : cases)
    {
        // The first channel's names are used. With no lists this pointer is null, which makes the
        // assignment go through the switches in rig order.
        const auto* names = keyNamesFor (c.faceNames, 0);
        EXPECT_EQ (describe (assignKeys (c.switches, names, c.reserved, c.reservedCaptions)), c.expected) << c.what;
    }
}

TEST (KeyAssignment, TheLastNameListServesHigherChannels)
{
    // Two lists serve channels 0 and 1; channel 5 lies past the end and takes the last list. With
    // no list at all the result is null and not an empty list.
    const std::vector<juce::StringArray> lists { { "A" }, { "B" } };
    EXPECT_EQ ((*keyNamesFor (lists, 0))[0], "A");
    EXPECT_EQ ((*keyNamesFor (lists, 1))[0], "B");
    EXPECT_EQ ((*keyNamesFor (lists, 5))[0], "B");
    EXPECT_EQ (keyNamesFor ({}, 0), nullptr);
}

TEST (KeyAssignment, OffReadsAsOff)
{
    // Case and surrounding blanks are ignored, and the text must match as a whole: "offset" begins
    // with "off" but does not count, nor does an empty text.
    for (const auto* text : { "off", " OFF ", "0", "false", "No" })
        EXPECT_TRUE (readsAsOff (text)) << text;

    for (const auto* text : { "on", "", "1", "offset", "none" })
        EXPECT_FALSE (readsAsOff (text)) << text;
}

} // namespace
