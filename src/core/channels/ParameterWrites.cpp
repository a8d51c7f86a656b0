/*
 * Reads and writes parameters by id in real units, converting from and to the 0..1 range they are
 * held in; with an unknown id a write does nothing and a read gives the fallback.
 */
#include "core/channels/ChannelHost.h"

#include "dsp/util/ApproxEqual.h"

namespace tamsvik::channels
{

void setParam (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);

    if (parameter == nullptr)
        return;

    const auto normalised = parameter->convertTo0to1 (value);

    // An unchanged value is not sent, so the host hears of real changes only.
    if (! approxEqual (normalised, parameter->getValue()))
        parameter->setValueNotifyingHost (normalised);
}

float realValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float fallback)
{
    auto* parameter = state.getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : fallback;
}

} // namespace tamsvik::channels
