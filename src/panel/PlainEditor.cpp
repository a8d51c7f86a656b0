/*
 * Builds the remote target before the pump, because the pump's constructor takes it.
 */
#include "panel/PlainEditor.h"

namespace tamsvik::face
{
PlainEditor::PlainEditor (juce::AudioProcessor& processorToShow, EditorSurface& surface)
    : juce::GenericAudioProcessorEditor (processorToShow), remoteTarget (surface), remotePump (surface, remoteTarget)
{
}
} // namespace tamsvik::face
