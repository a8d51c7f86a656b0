#pragma once

#include <array>

namespace tamsvik
{
/** One stage of the framework's signal chain, as the audio core tests it and
    the editor's load display shows it. */
struct StageRow
{
    const char* label;
    bool primary;     // first display flag
    bool shown;       // second display flag
    const char* onId; // null: the stage has no on switch
    int loadSlot;
    int secondLoadSlot; // noLoadSlot when none
    const char* presentId; // null: the stage has no present switch
};

inline constexpr int noLoadSlot = 16;
inline constexpr int stageCount = 15;

enum StageIndex
{
    stageIn, stageTuner, stageGate, stageComp, stageOctave, stageEnvelope, stageDrive, stageAmp,
    stageChorus, stagePhaser, stageDelay, stageReverb, stageCab, stageLimit, stageOut
};

inline constexpr std::array<StageRow, stageCount> stageTable { {
    { "IN", false, true, nullptr, noLoadSlot, noLoadSlot, nullptr },
    { "TUNER", false, true, "tuner_on", 1, noLoadSlot, nullptr },
    { "GATE", false, false, "gate_on", 2, noLoadSlot, nullptr },
    { "COMP", false, false, "comp_on", 3, noLoadSlot, "comp_present" },
    { "OCTAVE", false, false, "octave_on", 4, noLoadSlot, "octave_present" },
    { "ENVELOPE", false, false, "filter_on", 5, noLoadSlot, "filter_present" },
    { "DRIVE", false, true, "drive_on", 6, noLoadSlot, "drive_present" },
    { "AMP", true, true, "preamp_on", 7, 8, nullptr },
    { "CHORUS", false, false, "chorus_on", 9, noLoadSlot, "chorus_present" },
    { "PHASER", false, true, "phaser_on", 10, noLoadSlot, nullptr },
    { "DELAY", false, true, "delay_on", 11, noLoadSlot, "delay_present" },
    { "REVERB", false, true, "reverb_on", 12, noLoadSlot, "reverb_present" },
    { "CAB IR", true, true, "cab_on", 13, noLoadSlot, nullptr },
    { "LIMIT", false, false, "limiter_on", 14, noLoadSlot, nullptr },
    { "OUT", false, true, nullptr, 15, noLoadSlot, nullptr },
} };
} // namespace tamsvik
