/*
 * Works out which rig switch, and which of its choices, each key slot stands for. assignKeys()
 * gathers the unreserved slots and hands them either to assignNamed(), where the face's names fix
 * the places, or to assignAll(), which fills them from the rig in order. Both only append to the
 * result, and the reserved slots are appended last, so the result is not sorted by slot.
 */
#include "panel/KeyAssignment.h"

#include "panel/Console.h"

#include <algorithm>

namespace tamsvik::face
{

bool KeyAssignment::operator== (const KeyAssignment& other) const
{
    // Compares every field, so a changed caption alone makes two assignments differ.
    return slot == other.slot && control == other.control && onChoice == other.onChoice
           && offChoice == other.offChoice && controlName == other.controlName && caption == other.caption
           && group == other.group && spare == other.spare;
}

bool readsAsOff (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    return t == "off" || t == "0" || t == "false" || t == "no";
}

const juce::StringArray* keyNamesFor (const std::vector<juce::StringArray>& lists, int channel) noexcept
{
    if (lists.empty())
        return nullptr;

    // A negative channel gets the first list. The pointer leads into `lists` and holds only while
    // that vector is left unchanged.
    return &lists[(size_t) juce::jlimit (0, (int) lists.size() - 1, channel)];
}

namespace
{
    int firstOffChoice (const juce::StringArray& choices)
    {
        for (int i = 0; i < choices.size(); ++i)
            if (readsAsOff (choices[i]))
                return i;

        return -1;
    }

    int countOffChoices (const juce::StringArray& choices)
    {
        return (int) std::count_if (choices.begin(), choices.end(), [] (const juce::String& c) { return readsAsOff (c); });
    }

    /** Keys named by the face: name k on free slot k, carried by the switch of that name. */
    void assignNamed (const std::vector<RigSwitch>& switches, const juce::StringArray& names,
                      const std::vector<int>& freeSlots, std::vector<KeyAssignment>& out)
    {
        // Names beyond the number of free slots are dropped.
        for (int k = 0; k < names.size() && k < (int) freeSlots.size(); ++k)
        {
            KeyAssignment key;
            key.slot = freeSlots[(size_t) k];
            key.caption = names[k].trim().toUpperCase();
            // Spare until a switch matches: a name the rig lacks still takes its slot and caption,
            // so the names after it keep their places.
            key.spare = true;

            for (size_t c = 0; c < switches.size(); ++c)
            {
                const auto& rigSwitch = switches[c];

                // A switch with fewer than two choices has nothing to toggle between. The search
                // goes on past it, and the first usable match wins.
                if (rigSwitch.hidden || rigSwitch.choices.size() < 2
                    || ! rigSwitch.name.trim().equalsIgnoreCase (names[k].trim()))
                    continue;

                key.spare = false;
                key.control = (int) c;
                key.controlName = rigSwitch.name;
                key.offChoice = firstOffChoice (rigSwitch.choices);
                // For "Off", "On" this gives off 0 and on 1; for "On", "Off" it gives off 1 and on
                // 0. Without an off choice offChoice stays -1 and the key sets choice 0.
                key.onChoice = key.offChoice == 0 ? 1 : 0;
                break;
            }

            out.push_back (key);
        }
    }

    /** Every switch of the rig, in order, while slots remain. */
    void assignAll (const std::vector<RigSwitch>& switches, const std::vector<int>& freeSlots,
                    std::vector<KeyAssignment>& out)
    {
        size_t next = 0;

        for (size_t c = 0; c < switches.size(); ++c)
        {
            const auto& rigSwitch = switches[c];

            if (rigSwitch.hidden || rigSwitch.choices.isEmpty())
                continue;

            const auto& choices = rigSwitch.choices;
            // Exactly one choice must read as off for a single key to do. "Off" and "0" together
            // count two, so that switch gets one key per choice.
            const bool isSwitch = choices.size() == 2 && countOffChoices (choices) == 1;
            const auto needed = isSwitch ? size_t { 1 } : (size_t) choices.size();

            // A switch gets all its keys or none. With two slots left a three-choice switch is
            // passed over, but a later on/off switch can still take one. `next` never passes the
            // size, so the unsigned subtraction cannot wrap.
            if (freeSlots.size() - next < needed)
                continue;

            if (isSwitch)
            {
                KeyAssignment key;
                key.slot = freeSlots[next++];
                key.control = (int) c;
                key.controlName = rigSwitch.name;
                key.offChoice = firstOffChoice (choices);
                key.onChoice = 1 - key.offChoice;
                key.caption = rigSwitch.name.toUpperCase();
                out.push_back (key);
                continue;
            }

            // Bare captions under a group heading are used only when every choice passes this
            // test; in a mixed list the passing choices carry the switch's name in the caption
            // instead.
            const bool allPlain = std::all_of (choices.begin(), choices.end(),
                                               [] (const juce::String& choice) { return looksLikeSwitchOrNumber (choice); });

            for (int i = 0; i < choices.size(); ++i)
            {
                KeyAssignment key;
                key.slot = freeSlots[next++];
                key.control = (int) c;
                key.controlName = rigSwitch.name;
                key.onChoice = i;

                if (allPlain)
                {
                    key.caption = choices[i].toUpperCase();
                    key.group = rigSwitch.name.toUpperCase();
                }
                else
                {
                    key.caption = (looksLikeSwitchOrNumber (choices[i]) ? rigSwitch.name + " " + choices[i] : choices[i])
                                      .toUpperCase();
                }

                out.push_back (key);
            }
        }
    }
} // namespace

std::vector<KeyAssignment> assignKeys (const std::vector<RigSwitch>& switches, const juce::StringArray* faceKeyNames,
                                       const std::vector<int>& reservedSlots,
                                       const juce::StringArray& reservedCaptions)
{
    std::vector<int> freeSlots;

    for (int slot = 2; slot < 8; ++slot)
        if (std::find (reservedSlots.begin(), reservedSlots.end(), slot) == reservedSlots.end())
            freeSlots.push_back (slot);

    std::vector<KeyAssignment> result;

    if (faceKeyNames != nullptr)
        assignNamed (switches, *faceKeyNames, freeSlots, result);
    else
        assignAll (switches, freeSlots, result);

    for (size_t r = 0; r < reservedSlots.size(); ++r)
    {
        KeyAssignment spare;
        spare.slot = reservedSlots[r];
        spare.spare = true;
        // StringArray answers an index past its end with an empty string, so a short caption list
        // leaves the later spares blank.
        spare.caption = reservedCaptions[(int) r];
        result.push_back (spare);
    }

    return result;
}

} // namespace tamsvik::face
