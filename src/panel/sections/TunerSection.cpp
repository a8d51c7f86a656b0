/*
 * Puts the tuner's face on the canvas and keeps its on and mute flags in step with the two tuner
 * parameters. The constructor places the face, hands it the printed dial and subscribes; a change
 * of either parameter then runs refresh(), which reads both again. Whether the face is visible is
 * settled apart from the switches, by its bounds in canvasResized().
 */
#include "panel/sections/TunerSection.h"

#include "core/ParameterIds.h"
#include "core/tuner/TunerBlock.h"
#include "panel/ReadOuts.h"
#include "panel/web/WebExport.h"

namespace tamsvik::face
{

TunerSection::TunerSection (const SectionContext& contextToUse)
    : Section (contextToUse),
      tunerFace (&contextToUse.surface.getTuner().history(), &contextToUse.surface.getTuner().strobe(),
                 &contextToUse.surface.getTuner().analyser())
{
    const auto& places = context.places;
    context.canvas.addChildComponent (tunerFace);
    place (tunerFace, places.tunerRect);

    // A face whose art prints the tuner's dial gives its geometry in the places;
    // the tuner face draws its needle and strobe into that dial.
    if (places.tunerDial.radius > 0.0f)
    {
        const auto origin = places.tunerRect.getPosition();
        auto dial = places.tunerDial;
        // The dial is moved from the canvas's coordinates into the face's own: with a tunerRect at
        // (250, 100), a centre of (300, 120) becomes (50, 20).
        dial.centre -= origin;
        dial.textBox -= origin;
        tunerFace.setDial (dial);
    }

    tunerFace.on = true;
    tunerFace.mute = false;
    subscriptions.watch (ids::tunerOn, [this] (float) { refresh(); });
    subscriptions.watch (ids::tunerMute, [this] (float) { refresh(); });
}

void TunerSection::refresh()
{
    const auto valueOf = [this] (const char* id)
    {
        // A missing parameter reads as 0.
        auto* p = context.parameter (id);
        return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
    };

    TunerShown shown { tunerFace.on, tunerFace.mute };

    if (takeTunerSwitches (shown, valueOf (ids::tunerOn), valueOf (ids::tunerMute)))
    {
        tunerFace.on = shown.on;
        tunerFace.mute = shown.muted;
        tunerFace.repaint();
    }
}

void TunerSection::canvasResized()
{
    tunerFace.setVisible (! tunerFace.getBounds().isEmpty());
}

void TunerSection::describe (WebDescription& description)
{
    description.web.addPatch ("tuner", &tunerFace, description.canvas);
}

} // namespace tamsvik::face
