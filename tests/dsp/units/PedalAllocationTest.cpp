/*
 * Runs six pedal units for six rounds over the same two buffers and requires that no heap
 * allocation happens on the way. All set-up comes before the counter is created; each round then
 * picks new settings and modes from its own number. The units work in place, so each one receives
 * what the units before it left behind.
 */
#include "UnitTestSignals.h"

#include "support/AllocationGuard.h"
#include "dsp/units/Chorus.h"
#include "dsp/units/Compressor.h"
#include "dsp/units/DrivePedal.h"
#include "dsp/units/EnvelopeFilter.h"
#include "dsp/units/OctaveDivider.h"
#include "dsp/units/Phaser.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;

// Each pedal unit is prepared first; then blocks with changing settings, hostile
// samples, resets and every mode run with the allocation counter watching.
TEST (PedalUnits, ProcessingNeverAllocates)
{
    constexpr int block = 512;
    std::array<dsp::Compressor, 5> comps;
    dsp::OctaveDivider octave;
    dsp::DrivePedal drive;
    dsp::EnvelopeFilter envelope;
    dsp::Chorus chorus;
    dsp::Phaser phaser;

    for (auto& comp : comps)
        ASSERT_TRUE (comp.prepare (48000.0, block));

    ASSERT_TRUE (octave.prepare (48000.0, block, 2));
    ASSERT_TRUE (drive.prepare (48000.0, block));
    ASSERT_TRUE (envelope.prepare (48000.0));
    ASSERT_TRUE (chorus.prepare (48000.0, block, 2));
    // The phaser has no prepare call here; its rate and smoothing fields are set directly.
    phaser.rate = 48000.0;
    phaser.smoothing = 0.999;
    phaser.rateSmoothing = 0.999;

    auto left = sine (110.0, 48000.0, block, 0.7f), right = noise (block, 2, 1.5f);
    // These samples must be written before Channels is built, because the braces below copy both
    // vectors.
    left[17] = std::numeric_limits<float>::quiet_NaN();
    right[99] = std::numeric_limits<float>::infinity();
    Channels io ({ left, right });

    // Counting starts here, after the units and buffers that may allocate are ready.
    const ScopedAllocationCount allocations;

    for (int round = 0; round < 6; ++round)
    {
        for (int c = 0; c < 5; ++c)
        {
            comps[(size_t) c].monitor = (uint8_t) (round & 1);
            // The round number steps both choices through 0, 1 and 2, one apart, and c gives each
            // compressor its own model.
            comps[(size_t) c].process (io[0], block, round == 5 ? 0.0 : 0.8, { 0.5f, 1.0f, true, 100 },
                                       round % 3, (round + 1) % 3, c, -40.0 + round, 3.0 + round);
        }

        dsp::OctaveDivider::Settings octaveSettings;
        octaveSettings.toneHz = 100.0f + 200.0f * (float) round;
        octave.applySettings (octaveSettings);
        (void) octave.process (io.get(), 2, block);

        dsp::DrivePedal::Controls controls;
        // Six rounds visit modes 0, 1, 2, 3, 0, 1, so all four run.
        controls.mode = round % 4;
        controls.gain = (float) round;
        drive.setTargets (controls, round == 0);

        for (int offset = 0; offset < block; offset += 64)
        {
            drive.control (1.0f);
            drive.process (io[1] + offset, 64);
        }

        drive.guard();

        dsp::EnvelopeFilter::Settings envelopeSettings;
        envelopeSettings.amount = round == 3 ? 0.0 : 1.0;
        envelopeSettings.q = 1.0 + round;
        envelope.setParameters (envelopeSettings);
        (void) envelope.process (io.get(), 2, block, nullptr, 0);

        chorus.setParameters ({ 8.0f, 1.0f + (float) round, 0.7f, 0.5f, 150.0f + 50.0f * (float) round });
        (void) chorus.process (io.get(), 2 - (round & 1), block);
        chorus.recordPhase ({ 8.0f, 1.0f, 0.7f, 0.5f, 200.0f }, round == 0, block, true);

        const dsp::Phaser::Settings phaserSettings { 0.7f, 1.0f, 1.0f, 0.4f, round % 2 == 0 ? 4 : 6 };
        if (round == 2)
            phaser.reset (phaserSettings);
        (void) phaser.process (io.get(), 2 - (round & 1), block, phaserSettings);

        // Resetting in round 4 leaves round 5 to process from freshly cleared state.
        if (round == 4)
        {
            chorus.reset();
            drive.reset();
            for (auto& comp : comps)
                comp.reset();
        }
    }

    // One total covers all units, so a failure does not tell which of them allocated.
    EXPECT_EQ (allocations.count(), 0u);
}
