#pragma once

#include "dsp/engine/StageTable.h"

namespace tamsvik
{
/** How the editor's load display shows a row of the stage table. */
struct StageDisplay
{
    bool primary;
    bool shown;
};

/** One entry per row of dsp::stageTable, in its order. */
inline constexpr std::array<StageDisplay, dsp::numStages> stageDisplay { {
    { false, true },  // IN
    { false, true },  // TUNER
    { false, false }, // GATE
    { false, false }, // COMP
    { false, false }, // OCTAVE
    { false, false }, // ENVELOPE
    { false, true },  // DRIVE
    { true, true },   // AMP
    { false, false }, // CHORUS
    { false, true },  // PHASER
    { false, true },  // DELAY
    { false, true },  // REVERB
    { true, true },   // CAB IR
    { false, false }, // LIMIT
    { false, true },  // OUT
} };
} // namespace tamsvik
