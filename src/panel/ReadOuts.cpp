/*
 * Wraps the processor's levels and parameters in small functions that the face can poll. The
 * sources keep pointers and references instead of values, so the surface and the parameters must
 * outlive them. Levels, lamps and the reverb index replace a value that is not a number before
 * anyone paints from it.
 */
#include "panel/ReadOuts.h"

#include "core/ParameterIds.h"

#include <cmath>

namespace tamsvik::face
{
namespace
{
constexpr float silenceDb = -90.0f;

/** A value that is not a number reads as nothing at all. */
float orZero (float value) noexcept
{
    return std::isnan (value) ? 0.0f : value;
}

// Each poll uses up the clip latch, so a second reader of the same clip would miss what the first
// one took.
std::function<float()> clipSource (std::function<bool()> take)
{
    return [take = std::move (take)] { return take() ? 1.0f : 0.0f; };
}
} // namespace

float meterLevel (float levelDb) noexcept
{
    return std::isnan (levelDb) ? silenceDb : levelDb;
}

float gateLampLevel (float gateGainDb) noexcept
{
    // Nothing is clamped: -6 dB gives 0.3, and anything below -20 dB goes above 1.
    return orZero (-gateGainDb / 20.0f);
}

float limiterLampLevel (float reductionDb) noexcept
{
    return orZero (-reductionDb / 3.0f);
}

LevelSources levelSourcesOf (EditorSurface& surface)
{
    const auto meters = surface.meters();
    const auto* input = &meters.inputDb;
    const auto* output = &meters.outputDb;
    const auto* gate = &surface.gateLevel();
    const auto* limiter = &meters.limiterGainDb;

    LevelSources sources;
    // Relaxed loads are enough, since each level is read by itself and orders no other data.
    sources.inputMeter = [input] { return meterLevel (input->load (std::memory_order_relaxed)); };
    sources.outputMeter = [output] { return meterLevel (output->load (std::memory_order_relaxed)); };
    sources.inputClip = clipSource ([&surface] { return surface.takeInputClip(); });
    sources.outputClip = clipSource ([&surface] { return surface.takeOutputClip(); });
    sources.gateLamp = [gate] { return gateLampLevel (gate->load (std::memory_order_relaxed)); };
    sources.limiterLamp = [limiter] { return limiterLampLevel (limiter->load (std::memory_order_relaxed)); };
    return sources;
}

std::function<float()> leverReadOut (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    auto* parameter = state.getParameter (parameterId);

    // The missing case is settled once here, so the returned function never has to test for null.
    if (parameter == nullptr)
        return [] { return 0.0f; };

    return [parameter] { return parameter->convertFrom0to1 (parameter->getValue()); };
}

int reverbNameIndex (float value, int nameCount) noexcept
{
    if (nameCount <= 0 || std::isnan (value))
        return 0;

    // nearbyint rounds halves to even under the default rounding mode.
    const auto rounded = std::nearbyint ((double) value);
    // Limiting happens before the cast because converting a double outside int's range is
    // undefined. With five names, 2.5 gives 2, 3.5 gives 4 and 1e20 also gives 4.
    return (int) juce::jlimit (0.0, (double) (nameCount - 1), rounded);
}

juce::StringArray reverbNames (juce::AudioProcessorValueTreeState& state)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (ids::reverbType)))
        return choice->choices;

    return {};
}

bool takeTunerSwitches (TunerShown& shown, float tunerOnValue, float tunerMuteValue) noexcept
{
    const auto on = tunerOnValue > 0.5f;
    // While the tuner is off, moving the mute switch changes neither flag and causes no repaint.
    const auto muted = on && tunerMuteValue > 0.5f;

    if (on == shown.on && muted == shown.muted)
        return false;

    shown.on = on;
    shown.muted = muted;
    return true;
}

void grabFocusLater (juce::Component& component, int delayMs)
{
    // The safe pointer turns null if the component is deleted during the delay.
    juce::Timer::callAfterDelay (delayMs, [safe = juce::Component::SafePointer<juce::Component> (&component)]
                                 {
                                     if (safe != nullptr && safe->isShowing())
                                         safe->grabKeyboardFocus();
                                 });
}
} // namespace tamsvik::face
