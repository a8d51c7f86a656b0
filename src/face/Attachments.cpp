/*
 * Binds each kind of control to a JUCE parameter through one template, so a widget type needs only
 * matching callbacks, setValue and defaultValue. Parameter changes reach the widget normalised and
 * clamped; drags go back through callbacks that point at the returned attachment.
 */
#include "face/Attachments.h"

#include "face/ArtKnob.h"
#include "face/Sliders.h"
#include "face/UnitValue.h"

namespace tamsvik::face
{
namespace
{
template <typename Widget>
std::unique_ptr<juce::ParameterAttachment> bind (Widget& widget, juce::RangedAudioParameter& parameter,
                                                 float resetValue)
{
    auto* shown = &widget;
    auto* source = &parameter;
    auto attachment = std::make_unique<juce::ParameterAttachment> (
        parameter, [shown, source] (float value) { shown->setValue (unitClamp (source->convertTo0to1 (value))); },
        nullptr);

    // The callbacks hold a raw pointer because ownership leaves with the return value. Moving the
    // unique_ptr does not move the attachment, so the pointer stays good while the caller keeps
    // it.
    auto* gestures = attachment.get();
    // Some controls hand their gesture callbacks the mouse event, others nothing.
    widget.onDragStart = [gestures] (auto&&...) { gestures->beginGesture(); };
    widget.onDragEnd = [gestures] (auto&&...) { gestures->endGesture(); };
    // The attachment expects the parameter's own units: on a linear range of 20 to 120, a widget
    // value of 0.25 is sent as 45.
    widget.onValueChange = [gestures, source] (float value) {
        gestures->setValueAsPartOfGesture (source->convertFrom0to1 (value));
    };
    widget.defaultValue = resetValue;
    attachment->sendInitialUpdate();
    return attachment;
}
} // namespace

std::unique_ptr<juce::ParameterAttachment> attach (ArtKnob& knob, juce::RangedAudioParameter& parameter,
                                                   float resetValue)
{
    return bind (knob, parameter, resetValue);
}

std::unique_ptr<juce::ParameterAttachment> attach (PlateSlider& slider, juce::RangedAudioParameter& parameter,
                                                   float resetValue)
{
    return bind (slider, parameter, resetValue);
}

std::unique_ptr<juce::ParameterAttachment> attach (ColumnFader& fader, juce::RangedAudioParameter& parameter,
                                                   float resetValue)
{
    return bind (fader, parameter, resetValue);
}

} // namespace tamsvik::face
