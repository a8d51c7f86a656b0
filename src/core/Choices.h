#pragma once

#include <juce_core/juce_core.h>

/** The process-wide choice lists that parameters, DSP units and the editor
    share. Built once during static initialisation; choice parameters keep
    their own copy. */
namespace tamsvik::choices
{
extern const juce::StringArray gatePositions;
extern const juce::StringArray gateDecays;
extern const juce::StringArray eqModes;
/** Filter slopes in dB per octave. */
extern const juce::StringArray slopes;
/** Display names of the 31 factory impulse responses, in row order. */
extern const juce::StringArray cabinets;
extern const juce::StringArray stereoModes;
extern const juce::StringArray inputLabels;
/** The saved state's "input" property values, in input-router mode order. */
extern const juce::StringArray inputKeys;
extern const juce::StringArray divisions;
extern const juce::StringArray places;
extern const juce::StringArray reverbTypes;
} // namespace tamsvik::choices
