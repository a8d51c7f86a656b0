#pragma once

#include "params/ParameterIds.h"

#include <array>

namespace tamsvik::dsp
{

/** The rows of the amplifier chain in their fixed order. The index is the
    index of the cached on/present parameters, the stage fades and the load
    figures everywhere. */
enum Stage : int
{
    stageIn, stageTuner, stageGate, stageComp, stageOctave, stageEnvelope, stageDrive, stageAmp,
    stageChorus, stagePhaser, stageDelay, stageReverb, stageCab, stageLimit, stageOut,
    numStages
};

struct StageRow
{
    const char* label;
    const char* onParameter;      // nullptr: the row has no switch
    int loadSlot;                 // 16: no slot
    int secondLoadSlot;
    const char* presentParameter; // nullptr: the stage is always placed
};

constexpr int noLoadSlot = 16;
constexpr int numLoadSlots = 16;

inline constexpr std::array<StageRow, numStages> stageTable { {
    { "IN",       nullptr,      16, 16, nullptr },
    { "TUNER",    ids::tunerOn,    1, 16, nullptr },
    { "GATE",     ids::gateOn,     2, 16, nullptr },
    { "COMP",     ids::compOn,     3, 16, ids::compPresent },
    { "OCTAVE",   ids::octaveOn,   4, 16, ids::octavePresent },
    { "ENVELOPE", ids::filterOn,   5, 16, ids::filterPresent },
    { "DRIVE",    ids::driveOn,    6, 16, ids::drivePresent },
    { "AMP",      ids::preampOn,   7,  8, nullptr },
    { "CHORUS",   ids::chorusOn,   9, 16, ids::chorusPresent },
    { "PHASER",   ids::phaserOn,  10, 16, nullptr },
    { "DELAY",    ids::delayOn,   11, 16, ids::delayPresent },
    { "REVERB",   ids::reverbOn,  12, 16, ids::reverbPresent },
    { "CAB IR",   ids::cabOn,     13, 16, nullptr },
    { "LIMIT",    ids::limiterOn, 14, 16, nullptr },
    { "OUT",      nullptr,      15, 16, nullptr },
} };

/** What the product descriptor says about the stages it has. */
struct ProductStages
{
    int kind = 0;               // 1 = bass product, anything else = guitar
    bool hasTunerSwitch = true;
    bool hasComp = false;
    bool hasOctave = false;
    bool hasDrive = false;
    bool hasPhaser = false;
    bool noAmpBlend = false;

    bool isBass() const noexcept { return kind == 1; }

    /** Whether the product has the stage at all, whatever its parameters say. */
    bool has (int stage) const noexcept
    {
        if (isBass())
            return stage != stageDrive && stage != stagePhaser;

        switch (stage)
        {
            case stageEnvelope:
            case stageChorus:  return false;
            case stageComp:    return hasComp;
            case stageOctave:  return hasOctave;
            case stageDrive:   return hasDrive;
            case stagePhaser:  return hasPhaser;
            default:           return true;
        }
    }
};

} // namespace tamsvik::dsp
