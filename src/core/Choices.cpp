/*
 * Defines the shared choice lists. An entry's position is its choice value, so inserting or
 * reordering entries changes what an existing index means; static initialisers in other source
 * files cannot rely on the lists being filled yet.
 */
#include "core/Choices.h"

namespace tamsvik::choices
{
const juce::StringArray gatePositions { "Start", "End" };
const juce::StringArray gateDecays { "Normal", "Metal" };
const juce::StringArray eqModes { "Device Tone", "Universal EQ" };
const juce::StringArray slopes { "6", "12", "18", "24", "48" };

// Counting from 0, "RED GIANT" is row 29, the row CabSource::factoryIndex starts at.
const juce::StringArray cabinets {
    "COOKIE MONSTER", "DARTH GENOCIDER", "KITTEN SLAYER", "KAIJU TAMER", "ICEBURN SUICIDE",
    "VERTICAL LIP STABBER", "MANSLAUGHTER JOE", "BIG BUBBA", "DEVILS CUNNILINGUS", "OCTOBER 32TH",
    "WUMBO", "WORLD COLLIDER", "CANNIBAL CHOIR", "CATHODE RAY FLESHBURN", "IMPALER JIM",
    "NACHO GUACAMOLE", "PICKLE PUNISHER", "WASABI WARRIOR", "PESTO PALADIN", "DON SPINACIO",
    "KILL DILL",
    "DARK MATTER", "ION CAVITY", "EVENT HORIZON", "CORONAL FLARE", "BROWN DWARF",
    "ACCRETION GAP", "DUST CLOUD", "BLUE SHIFT", "RED GIANT", "PULSAR BEAM"
};

const juce::StringArray stereoModes { "Mono", "Stereo", "Stereo Space" };
const juce::StringArray inputLabels { "Left", "Right", "L+R" };
// Runs parallel to inputLabels: index 2 is "both" here and "L+R" there.
const juce::StringArray inputKeys { "left", "right", "both" };
const juce::StringArray divisions { "1/1", "1/2.", "1/2", "1/2T", "1/4.", "1/4", "1/4T",
                                    "1/8.", "1/8", "1/8T", "1/16.", "1/16", "1/16T" };
const juce::StringArray places { "PRE", "POST" };
// Channel specs find "Plate" (index 3) by its text; if it were renamed, they would fall back to
// index 0, "Ambience".
const juce::StringArray reverbTypes { "Ambience", "Room", "Hall", "Plate", "Spring", "Modulated" };
} // namespace tamsvik::choices
