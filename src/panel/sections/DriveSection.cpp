/*
 * Puts the drive knob on the canvas, attaches it to the preamp gain and gives it a snap that sends
 * each value through mapValue. That reads the face's stepped setting by reference and the playing
 * capture's steps on each call, so a change of either counts at the next snap without rebuilding
 * the knob.
 */
#include "panel/sections/DriveSection.h"

#include "core/ParameterIds.h"
#include "panel/DragReadout.h"
#include "panel/FaceActions.h"

namespace tamsvik::face
{

DriveSection::DriveSection (const SectionContext& contextToUse, const bool& steppedTurn)
    : Section (contextToUse),
      stepped (steppedTurn),
      knob (contextToUse.look.driveKnobSprite,
            { contextToUse.look.driveKnobArt[0], contextToUse.look.driveKnobArt[1], contextToUse.look.driveKnobArt[2] })
{
    context.canvas.addAndMakeVisible (knob);
    place (knob, context.places.driveKnob);
    subscriptions.attach (knob, ids::preampGain);

    // As the faders do, the drive knob shows its setting while it turns.
    sayWhileDragged (
        knob,
        [this]
        {
            // The text is made from the parameter, not from the knob, with one decimal; without
            // the parameter it is empty.
            const auto* gain = context.parameter (ids::preampGain);
            const auto b = knob.getBounds().toFloat();
            context.frame.showTag ({ b.getCentreX(), b.getY() - 24.0f },
                                   gain != nullptr ? "GAIN  " + juce::String (gain->convertFrom0to1 (gain->getValue()), 1)
                                                   : juce::String());
        },
        [this] { context.frame.showTag ({}, {}); });

    knob.snap = [this] (float value) { return mapValue (value); };
}

float DriveSection::mapValue (float value) const
{
    return driveValue (value, stepped, captureStepsOf (context.surface));
}

} // namespace tamsvik::face
