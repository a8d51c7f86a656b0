/*
 * Runs the engine's audio and message side at the same time, with one thread in processBlock and
 * the test's own thread polling until a flag ends the loop. The two share the engine and the spy
 * amp's latency. The checks at the end are loose, because the number of polls depends on timing.
 */
#include "EngineFixture.h"

#include <thread>

using namespace tamsvik;
using tamsvik::test::EngineRig;

// The audio thread plays while the message thread reads every published
// figure, takes MIDI slots and snapshots, and lands models that grow the
// bypass wire. ThreadSanitizer must see no race.
TEST (EngineThreads, MessageThreadReadsMetersWhileAudioRuns)
{
    EngineRig rig;
    rig.allStagesOn();
    rig.prepare (48000.0, 64);

    std::atomic<bool> done { false };
    const auto signal = tamsvik::test::testSignal (64, 48000.0);

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        // The same buffer goes into each block, so controller 22 keeps refilling its slot after
        // the poll has taken it.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 9), 0);

        for (int b = 0; b < 3000; ++b)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, signal.data(), 64);
            rig.engine->processBlock (buffer, midi);
        }

        done = true;
    });

    auto& m = rig.engine->meters();
    // Adding up the figures gives each read a use, and one NaN or infinity among them would
    // survive to the final check.
    float sink = 0.0f;
    int taken = 0, latency = 0;

    while (! done)
    {
        sink += m.inputLevelDb.load() + m.outputLevelDb.load() + m.ampLevelDb.load() + m.cabLevelDb.load()
                + m.gateGainDb.load() + m.limiterGainDb.load() + m.engineLoad.load();

        for (const auto& load : m.stageLoad)
            sink += load.load();

        sink += m.loadHistory[(size_t) m.loadHistoryIndex.load()].load();
        taken += rig.engine->midiSlots().takeController (22) >= 0 ? 1 : 0;

        // The samples may be read only while a snapshot is ready; takeSnapshot then gives the
        // space back for the next copy.
        if (m.ampHistory.isSnapshotReady())
        {
            sink += m.ampHistory.snapshotSamples()[m.ampHistory.snapshotLength() - 1];
            m.ampHistory.takeSnapshot();
        }

        // Moves the latency on by 17 samples at a time below 2000, so the wire is asked for ever
        // new lengths during playback.
        rig.amp.latency = (rig.amp.latency + 17) % 2000;
        latency = rig.engine->sizeBypassWire();
        std::this_thread::yield();
    }

    audio.join();
    EXPECT_TRUE (std::isfinite (sink));
    EXPECT_GT (taken, 0);
    EXPECT_GE (latency, rig.engine->getLimiterLatency());
}
