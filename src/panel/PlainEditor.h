#pragma once

#include "panel/MidiRemote.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamsvik::face
{
/** The plain list of the parameters, with the MIDI remote applied while it
    is open: what the deliverables show until the product's face takes its place. */
class PlainEditor : public juce::GenericAudioProcessorEditor
{
public:
    PlainEditor (juce::AudioProcessor& processorToShow, EditorSurface& surface);

private:
    EngineRemoteTarget remoteTarget;
    MidiRemotePump remotePump;
};
} // namespace tamsvik::face
