/*
 * Scans hand-made MIDI buffers and reads the slots back. A slot keeps one value per controller
 * number, plus one for the program, until it is taken or overwritten.
 */
#include "dsp/engine/MidiSlots.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

using tamsvik::dsp::MidiSlots;

TEST (MidiSlots, KeepsTheNewestProgramAndControllerOfAnyChannel)
{
    MidiSlots slots;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (10, 42), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 22, 100), 5);
    // Same controller as the event before, on another channel and later in the buffer, so 7 must
    // replace 100.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 7), 9);
    slots.scan (midi);

    EXPECT_EQ (slots.takeProgram(), 42);
    EXPECT_EQ (slots.takeController (22), 7);
    EXPECT_EQ (slots.takeProgram(), MidiSlots::empty) << "taking empties the slot";
    EXPECT_EQ (slots.takeController (22), MidiSlots::empty);
}

TEST (MidiSlots, OtherMessagesChangeNoSlot)
{
    // A controller status byte and number without the value byte, so there is nothing to store.
    const juce::uint8 twoByteController[] = { 0xb0, 22 };
    juce::MidiBuffer midi;
    // Note and aftertouch also carry the number 22, so a scan that ignored the message type would
    // fill that controller's slot.
    midi.addEvent (juce::MidiMessage::noteOn (1, 22, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 1);
    midi.addEvent (juce::MidiMessage::aftertouchChange (1, 22, 50), 2);
    midi.addEvent (twoByteController, 2, 3);

    MidiSlots slots;
    slots.scan (midi);
    EXPECT_EQ (slots.peekProgram(), MidiSlots::empty);

    for (int cc = 0; cc < 128; ++cc)
        ASSERT_EQ (slots.peekController (cc), MidiSlots::empty) << cc;
}
