#pragma once

#include "core/EditorSurface.h"

#include <array>
#include <functional>

namespace tamsvik::face
{
/** A meter's level in dB; a level that is not a number reads as silence (-90). */
float meterLevel (float levelDb) noexcept;
/** The gate lamp: -(gate gain) / 20, so a closed gate (-90 dB) gives 4.5, an open one 0. */
float gateLampLevel (float gateGainDb) noexcept;
/** The limiter lamp: -(reduction) / 3, so 3 dB of reduction gives exactly 1. */
float limiterLampLevel (float reductionDb) noexcept;

/** How long a lamp holds and how it falls, in the order the Lamp takes them. */
struct LampTiming
{
    int holdMs;
    double fallMs;
};

/** The face's four lamps in the order of their places: input clip, output clip, gate, limiter. */
inline constexpr std::array<LampTiming, 4> lampTimings { { { 1000, 500.0 }, { 1000, 500.0 }, { 150, 350.0 }, { 300, 400.0 } } };

/** What the face's meters and lamps poll, read from the processor's records. */
struct LevelSources
{
    std::function<float()> inputMeter, outputMeter;
    /** 1 once after a clip (the latch is taken by exchange), else 0. */
    std::function<float()> inputClip, outputClip;
    std::function<float()> gateLamp, limiterLamp;
};

LevelSources levelSourcesOf (EditorSurface& surface);

/** A lever's read-out: the parameter's value in its own range; 0 when the layout lacks it. */
std::function<float()> leverReadOut (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

/** The index a reverb type value names: rounded (halves to even) and kept within the list. */
int reverbNameIndex (float value, int nameCount) noexcept;
/** The reverb names in the order of the type parameter's choices; empty when it has none. */
juce::StringArray reverbNames (juce::AudioProcessorValueTreeState& state);

/** The two flags a tuner face paints from. */
struct TunerShown
{
    bool on = true;
    bool muted = false;
};

/** Takes the tuner switches: muted only while on. Returns true when a flag
    changed, which is when the tuner face repaints. */
bool takeTunerSwitches (TunerShown& shown, float tunerOnValue, float tunerMuteValue) noexcept;

/** Gives a component the keyboard focus after a delay, if it still exists
    and is showing by then (a Console the host has already hidden or
    deleted is left alone). */
void grabFocusLater (juce::Component& component, int delayMs = 300);
} // namespace tamsvik::face
