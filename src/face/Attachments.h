#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tamsvik::face
{

class ArtKnob;
class PlateSlider;
class ColumnFader;

/** Binds a continuous control to a parameter both ways: the parameter's value
    (automation, state, presets) shows in the control, and each drag of the
    control is one gesture for the host: one begin, the changed values, one end.
    A double click resets to resetValue (normalised), bracketed the same way.
    The control shows the parameter's value at once. The widget and the
    parameter must outlive the attachment, which must outlive the widget's use
    of its callbacks. */
std::unique_ptr<juce::ParameterAttachment> attach (ArtKnob& knob, juce::RangedAudioParameter& parameter,
                                                   float resetValue);
std::unique_ptr<juce::ParameterAttachment> attach (PlateSlider& slider, juce::RangedAudioParameter& parameter,
                                                   float resetValue);
std::unique_ptr<juce::ParameterAttachment> attach (ColumnFader& fader, juce::RangedAudioParameter& parameter,
                                                   float resetValue);

} // namespace tamsvik::face
