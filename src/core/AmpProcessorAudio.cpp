// The processor's audio-thread side: prepare, the block callback and the bus
// layouts. For now the signal passes through unchanged.
#include "core/AmpProcessor.h"

namespace tamsvik
{
void AmpProcessor::prepareToPlay (double, int samplesPerBlock)
{
    maxBlock = juce::jmax (1, samplesPerBlock);
}

void AmpProcessor::releaseResources()
{
}

void AmpProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

bool AmpProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    return monoOrStereo (in) && monoOrStereo (out);
}

void AmpProcessor::processorLayoutsChanged()
{
}
} // namespace tamsvik
