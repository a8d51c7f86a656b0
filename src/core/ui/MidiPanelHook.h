#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tamsvik::ui
{
/** Makes the MIDI panel from the product's display name and its MIDI commands text. */
using MidiPanelFactory = std::function<std::unique_ptr<juce::Component> (const juce::String& productName,
                                                                         const juce::String& commands)>;

/** The stand-alone program registers its MIDI panel here at start and
    removes it (an empty factory) at its end; a plug-in registers none.
    Message thread only. */
void registerMidiPanel (MidiPanelFactory factory);

/** The panel for the editor's "MIDI..." action; null when no program
    registered one, and the action then shows nothing. */
std::unique_ptr<juce::Component> makeMidiPanel (const juce::String& productName, const juce::String& commands);
} // namespace tamsvik::ui
