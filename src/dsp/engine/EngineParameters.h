#pragma once

#include "dsp/engine/StageTable.h"

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

namespace juce { class AudioProcessorParameter; }

namespace tamsvik::dsp
{

/** The live parameter values that the audio engine reads, resolved once by
    id. A missing parameter stays null: a null switch counts as on and present,
    and every other value takes its fixed default. */
struct EngineParameters
{
    using Value = std::atomic<float>*;
    using Lookup = std::function<Value (const char* id)>;

    std::array<Value, numStages> stageOn {}, stagePresent {};

    Value inTrim = nullptr, outTrim = nullptr, tunerMute = nullptr, stereoMode = nullptr;
    Value gateThreshold = nullptr, gatePos = nullptr, gateDecay = nullptr;
    Value delayPlace = nullptr, reverbPlace = nullptr, packLevelComp = nullptr;
    Value limiterCeiling = nullptr, outBoost = nullptr, preampBoost = nullptr, preampGain = nullptr, preampSmooth = nullptr;
    std::array<Value, 2> ampSelect {};
    Value driveGain = nullptr;

    /** The pedal stages that a product descriptor may enable; null elsewhere. */
    struct Pedals
    {
        Value comp = nullptr, compAttack = nullptr, compRelease = nullptr, compCharacter = nullptr;
        Value compThreshold = nullptr, compRatio = nullptr;
        Value octave = nullptr, octaveToneHz = nullptr;
        Value driveTone = nullptr, driveVolume = nullptr;
        Value phaserMix = nullptr, phaserRate = nullptr, phaserDepth = nullptr, phaserFeedback = nullptr;
        Value phaserStages = nullptr, phaserPlace = nullptr;
    } pedals;

    Value delaySync = nullptr, delayHostTempo = nullptr, delayDivision = nullptr, delayBpm = nullptr;
    Value delayTimeMs = nullptr, delayRepeats = nullptr, delayDark = nullptr, delayOffset = nullptr, delayMix = nullptr;
    Value reverbType = nullptr, reverbMix = nullptr, reverbDecay = nullptr, reverbPredelay = nullptr, reverbHpfHz = nullptr;

    struct Eq
    {
        Value hpfOn = nullptr, hpfHz = nullptr, hpfSlope = nullptr, loDb = nullptr, loHz = nullptr;
        std::array<Value, 3> bandDb {}, bandHz {}, bandQ {};
        Value b3On = nullptr, hiDb = nullptr, hiHz = nullptr, lpfOn = nullptr, lpfHz = nullptr, lpfSlope = nullptr;
        Value mode = nullptr;
    } eq;

    /** The cabinet's filters, trim and phase. */
    struct Cab
    {
        Value hpfOn = nullptr, hpfHz = nullptr, hpfSlope = nullptr, lpfOn = nullptr, lpfHz = nullptr, lpfSlope = nullptr;
        Value trimOn = nullptr, trim = nullptr, phase = nullptr;
    } cab;

    /** The host's bypass switch (kept outside the parameter tree). */
    juce::AudioProcessorParameter* bypass = nullptr;

    /** Resolves every id through find (null when the layout lacks it) and
        builds the guard list. Message thread, before audio starts. */
    void bind (const Lookup& find, const ProductStages& product);

    /** Replaces the guard list that bind built: each entry puts back its
        fallback (or, when it remembers, its last good value). */
    void setGuards (std::vector<std::tuple<std::atomic<float>*, float, bool>> entries);

    /** Puts back the last good value of any parameter that reads Inf or NaN. */
    void guard() noexcept;

    static float read (const Value p, float fallback) noexcept
    {
        return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
    }

    /** A null switch counts as on. */
    static bool isOn (const Value p) noexcept { return p == nullptr || p->load (std::memory_order_relaxed) > 0.5f; }

    /** The present and on tests of a row, without the product test. */
    bool rowOn (int stage) const noexcept
    {
        return isOn (stagePresent[(size_t) stage]) && isOn (stageOn[(size_t) stage]);
    }

    float bypassValue() const noexcept;

private:
    // The groups that bind resolves, in its order.
    void bindStageSwitches (const Lookup& find, const ProductStages& product);
    void bindLevelsAndPlaces (const Lookup& find);
    void bindPedals (const Lookup& find, const ProductStages& product);
    void bindDelayAndReverb (const Lookup& find);
    void bindPreampEq (const Lookup& find);
    void bindCabinet (const Lookup& find);
    void guardEveryValue();

    struct GuardEntry
    {
        Value value;
        float fallback;
        bool remembers;
        float lastGood;
    };

    std::vector<GuardEntry> guarded;
};

} // namespace tamsvik::dsp
