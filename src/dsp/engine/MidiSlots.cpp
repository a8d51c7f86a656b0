/*
 * Sifts a MIDI buffer into atomic slots, one for the program and one per controller number; a
 * later event overwrites an earlier one.
 */
#include "dsp/engine/MidiSlots.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tamsvik::dsp
{

MidiSlots::MidiSlots() noexcept
{
    // The class gives this array no initialiser, and a zero would read as a real value.
    for (auto& slot : controllers)
        slot.store (empty);
}

void MidiSlots::scan (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        const auto* data = event.data;
        const auto kind = data[0] & 0xf0;

        if (event.numBytes == 2 && kind == 0xc0)
            program.store (data[1] & 0x7f);
        else if (event.numBytes == 3 && kind == 0xb0)
            controllers[(size_t) (data[1] & 0x7f)].store (data[2] & 0x7f);
    }
}

} // namespace tamsvik::dsp
