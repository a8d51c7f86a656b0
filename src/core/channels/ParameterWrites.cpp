#include "core/channels/ChannelHost.h"

#include <cfloat>
#include <cmath>

namespace tamsvik::channels
{

bool approxEqual (float a, float b) noexcept
{
    if (a == b)
        return true;

    if (! std::isfinite (a) || ! std::isfinite (b))
        return false;

    return std::abs (a - b) <= std::max (FLT_MIN, FLT_EPSILON * std::max (std::abs (a), std::abs (b)));
}

void setParam (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);

    if (parameter == nullptr)
        return;

    const auto normalised = parameter->convertTo0to1 (value);

    if (! approxEqual (normalised, parameter->getValue()))
        parameter->setValueNotifyingHost (normalised);
}

float realValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float fallback)
{
    auto* parameter = state.getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : fallback;
}

} // namespace tamsvik::channels
