#pragma once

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
    { "TUNER",    "tuner_on",    1, 16, nullptr },
    { "GATE",     "gate_on",     2, 16, nullptr },
    { "COMP",     "comp_on",     3, 16, "comp_present" },
    { "OCTAVE",   "octave_on",   4, 16, "octave_present" },
    { "ENVELOPE", "filter_on",   5, 16, "filter_present" },
    { "DRIVE",    "drive_on",    6, 16, "drive_present" },
    { "AMP",      "preamp_on",   7,  8, nullptr },
    { "CHORUS",   "chorus_on",   9, 16, "chorus_present" },
    { "PHASER",   "phaser_on",  10, 16, nullptr },
    { "DELAY",    "delay_on",   11, 16, "delay_present" },
    { "REVERB",   "reverb_on",  12, 16, "reverb_present" },
    { "CAB IR",   "cab_on",     13, 16, nullptr },
    { "LIMIT",    "limiter_on", 14, 16, nullptr },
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
