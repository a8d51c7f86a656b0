// The MIDI slots between the audio thread, which leaves the values, and the
// remote's tick on the message thread, which takes them: no value is applied
// twice, the newest survives, and the audio side never allocates.
#include "core/TestProduct.h"

#include "core/ParameterIds.h"
#include "panel/MidiRemote.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace tamsvik;

struct CountingTarget : face::RemoteTarget
{
    void selectProgram (int program) override { programs.push_back (program); }
    void setTurbo (bool) override {}
    std::vector<int> programs;
};

TEST (MidiRemoteThreads, TheAudioThreadLeavesValuesThatEachTickTakesOnce)
{
    auto processor = test::makeProcessor();
    constexpr int block = 64, blocks = 400;
    processor->prepareToPlay (48000.0, block);

    auto& surface = editorSurfaceOf (*processor);
    CountingTarget target;
    face::MidiRemote remote (surface, target);

    std::atomic<bool> playing { true };
    size_t allocations = 0;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        const test::ScopedAllocationCount counted;

        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 23, b % 128), 0);
            midi.addEvent (juce::MidiMessage::programChange (1, b % 6), 1);
            processor->processBlock (buffer, midi);
        }

        // The last block leaves the values a tick must end on.
        buffer.clear();
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 23, 127), 0);
        midi.addEvent (juce::MidiMessage::programChange (1, 2), 1);
        processor->processBlock (buffer, midi);

        allocations = counted.count();
        playing = false;
    });

    while (playing)
        remote.applyWaiting();

    audio.join();
    remote.applyWaiting();

    EXPECT_EQ (allocations, 0u);
    ASSERT_FALSE (target.programs.empty());
    EXPECT_EQ (target.programs.back(), 2) << "the newest program change survives";
    EXPECT_LE (target.programs.size(), (size_t) blocks + 1) << "no value is applied twice";
    EXPECT_EQ (surface.getParameterState().getParameter (ids::preampGain)->getValue(), 1.0f);
    EXPECT_EQ (surface.midiProgramSlot().load(), -1);
    EXPECT_EQ (surface.midiControllerSlot (23).load(), -1);
}
} // namespace
