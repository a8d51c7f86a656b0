#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace juce { class MidiBuffer; }

namespace tamsvik::dsp
{

/** The last MIDI program change and controller values of the audio thread,
    for the editor's remote control. A slot holds -1 when nothing new came;
    the reader takes a value and empties the slot in one exchange. */
class MidiSlots
{
public:
    static constexpr int empty = -1;

    MidiSlots() noexcept;

    /** Audio thread: keeps the newest program change and controller values
        (any channel); every other message is ignored. */
    void scan (const juce::MidiBuffer& midi) noexcept;

    int takeProgram() noexcept                 { return program.exchange (empty); }
    int takeController (int number) noexcept   { return controllers[(size_t) (number & 0x7f)].exchange (empty); }

    /** The slots themselves, for readers that exchange them directly. */
    std::atomic<int>& programSlot() noexcept                 { return program; }
    std::atomic<int>& controllerSlot (int number) noexcept   { return controllers[(size_t) (number & 0x7f)]; }

    int peekProgram() const noexcept                { return program.load(); }
    int peekController (int number) const noexcept  { return controllers[(size_t) (number & 0x7f)].load(); }

private:
    std::atomic<int> program { empty };
    std::array<std::atomic<int>, 128> controllers;
};

} // namespace tamsvik::dsp
