// Saving and restoring the processor's state. For now the state is the
// parameter tree as XML; anything that does not read as one is ignored.
#include "core/AmpProcessor.h"

namespace tamsvik
{
void AmpProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void AmpProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    stateLoaded = true;   // from now on the bus layout no longer sets "stereo_mode"
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));

    // The input choice that the audio engine's routing follows.
    const auto input = parameters.state.getProperty ("input").toString();
    audio.setInputChoice (input == "left" ? 0 : input == "right" ? 1 : 2);
}
} // namespace tamsvik
