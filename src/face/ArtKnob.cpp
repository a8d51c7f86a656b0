/*
 * Draws a rotary knob and a ring that follows it. Mouse input becomes a raw position, which
 * applyRaw snaps, stores and reports, while setValue brings values in from outside without a
 * callback. Every change made by the user is enclosed by onDragStart and onDragEnd. The ring gets
 * no notice from the knob: it polls value and hover state on a timer and repaints when either its
 * glow or the value moves. Needle and ring share angleOf, so they agree on the sweep.
 */
#include "face/ArtKnob.h"

#include "face/Drawing.h"
#include "face/Opaque.h"
#include "face/Hover.h"
#include "face/Palette.h"
#include "face/UnitValue.h"

namespace tamsvik::face
{
namespace
{
using palette::bareKnob;
using palette::pointerInk;
using palette::trackShade;

constexpr float sweepStart = -135.0f;
constexpr float sweepDegrees = 270.0f;

// Clockwise from the top: 0 gives -135 degrees, 0.5 points straight up and 1 gives 135.
float angleOf (float shown) noexcept
{
    return juce::degreesToRadians (shown * sweepDegrees + sweepStart);
}
} // namespace

ArtKnob::ArtKnob (juce::Image spriteImage, KnobPointer pointerShape)
    : sprite (std::move (spriteImage)), pointer (pointerShape)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

ArtKnob::~ArtKnob() = default;

void ArtKnob::setValue (float newValue)
{
    // Stored even when the knob does not visibly move, so the next wheel step starts from the
    // value set here.
    rawValue = unitClamp (newValue);

    if (movedEnough (rawValue, value))
    {
        value = rawValue;
        repaint();
    }
}

float ArtKnob::snapped (float raw) const
{
    return unitClamp (snap ? snap (raw) : raw);
}

float ArtKnob::shownValue() const
{
    return snapped (value);
}

void ArtKnob::refreshFromSource()
{
    // paintedValue is -1 until the first paint, so before that this always asks for a repaint.
    if (std::abs (shownValue() - paintedValue) > 1.0e-6f)
        repaint();
}

// rawValue keeps its unsnapped position, so small wheel steps add up. With a snap to the nearest
// half, steps of 0.06 from 0.5 show nothing at 0.74 and jump to 1 at 0.80.
void ArtKnob::applyRaw()
{
    const auto v = snapped (rawValue);

    if (! movedEnough (v, value))
        return;

    // Set before the callback, so a listener that answers with setValue finds the value already in
    // place.
    value = v;
    repaint();

    if (onValueChange)
        onValueChange (value);
}

void ArtKnob::mouseEnter (const juce::MouseEvent&)
{
    hoverChanged (*this, onHover, true);
}

void ArtKnob::mouseExit (const juce::MouseEvent&)
{
    hoverChanged (*this, onHover, false);
}

void ArtKnob::mouseDown (const juce::MouseEvent& e)
{
    // Returns with dragging still false, so the drag and release of this press are ignored and no
    // onDragEnd comes without its start. Without an onPopup handler the right button drags like
    // the left.
    if (e.mods.isRightButtonDown() && onPopup)
    {
        onPopup();
        return;
    }

    dragging = true;
    dragStartValue = shownValue();
    pressY = e.getPosition().y;

    if (onDragStart)
        onDragStart();
}

void ArtKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto span = e.mods.isShiftDown() ? fineTravel : travel;
    // Measured from the press and not from the last event, so rounding does not build up. 140 px
    // upwards adds 0.5, or 0.1 with Shift; screen y grows downwards, hence the order of the
    // subtraction.
    rawValue = unitClamp (dragStartValue + (float) (pressY - e.getPosition().y) / span);
    applyRaw();
}

void ArtKnob::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;

    if (onDragEnd)
        onDragEnd();
}

void ArtKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    // The reset is a complete gesture of its own, as is each wheel event below.
    if (onDragStart)
        onDragStart();

    rawValue = unitClamp (defaultValue);
    applyRaw();

    if (onDragEnd)
        onDragEnd();
}

void ArtKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (onDragStart)
        onDragStart();

    const auto delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    // Builds on rawValue, not on the snapped value; otherwise a stepped knob would swallow each
    // small step.
    rawValue = unitClamp (rawValue + 0.12f * delta);
    applyRaw();

    if (onDragEnd)
        onDragEnd();
}

void ArtKnob::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto side = juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto square = juce::Rectangle<float> (side, side).withCentre (bounds.getCentre());
    const auto r = side * 0.5f;
    const auto centre = square.getCentre();

    const auto opaque = sprite.isValid() ? opaqueBounds (sprite) : juce::Rectangle<float>();

    if (! opaque.isEmpty())
    {
        // Only the opaque part of the sprite is fitted, so transparent margins do not shrink the
        // cap. Its corner goes to the origin first, as scaling about any other point would shift
        // it.
        const auto fitted = fitToOpaque (sprite, square);
        g.setOpacity (1.0f);
        g.drawImageTransformed (sprite, juce::AffineTransform::translation (-opaque.getX(), -opaque.getY())
                                            .scaled (fitted.getWidth() / opaque.getWidth())
                                            .translated (fitted.getX(), fitted.getY()));
    }
    else
    {
        g.setColour (bareKnob);
        g.fillEllipse (square);
    }

    const auto shown = shownValue();
    // Recorded for refreshFromSource, which compares against what is on screen.
    paintedValue = shown;

    const auto m = r * pointer.width;
    juce::Path needle;
    // Built around the origin pointing up, then rotated, then moved to the centre; moving it first
    // would swing it around the component's corner.
    needle.addRoundedRectangle (-m * 0.5f, -r * pointer.outerEnd, m, (pointer.outerEnd - pointer.innerEnd) * r, m * 0.5f);
    needle.applyTransform (juce::AffineTransform::rotation (angleOf (shown)).translated (centre));

    const auto hovered = isMouseOverOrDragging() || dragging;
    // Below a radius of 5 px the blur would round to 0, so it is held at 1.
    juce::DropShadow (accent.withAlpha (hovered ? 1.0f : 0.85f), juce::jmax (1, juce::roundToInt (0.1f * r)), {})
        .drawForPath (g, needle);
    g.setColour (pointerInk.brighter (hovered ? 0.15f : 0.0f));
    g.fillPath (needle);
}

//==============================================================================
KnobRing::KnobRing (ArtKnob& followed, juce::Colour ringColour, float radius, float thickness)
    : colour (ringColour), knob (followed)
{
    glow.stiffness = 40.0f;
    glow.damping = 13.0f;
    // The ring lies over the knob and must let the mouse through, or the knob would lose its hover
    // and drags.
    setInterceptsMouseClicks (false, false);
    // The knob's bounds are in its parent's coordinates, so the ring belongs in the same parent.
    placeAround (knob.getBounds().toFloat().getCentre(), radius, thickness);
    startTimerHz (30);
}

KnobRing::~KnobRing() = default;

void KnobRing::placeAround (juce::Point<float> centre, float radius, float thickness)
{
    ringRadius = radius;
    ringThickness = thickness;
    // The 8 px on each side leave room for the glow and shadow: radius 30 and thickness 4 make an
    // 84 px square.
    const auto side = (radius + thickness + 8.0f) * 2.0f;
    setBounds (juce::Rectangle<float> (side, side).withCentre (centre).getSmallestIntegerContainer());
    repaint();
}

void KnobRing::timerCallback()
{
    tick (knob.isMouseOverOrDragging() || knob.isDragging(), juce::Time::getMillisecondCounterHiRes());
}

void KnobRing::tick (bool knobHovered, double nowMs)
{
    if (knobHovered)
        glow.target = 1.0f;
    else if (hoveredBefore)
    {
        leftAtMs = nowMs;
        glow.target = 1.0f;
    }
    else
        glow.target = nowMs - leftAtMs < 1000.0 ? 1.0f : 0.0f;

    hoveredBefore = knobHovered;
    // A fixed step that matches the 30 Hz timer; nowMs serves the hold only.
    const auto moving = glow.step (1.0f / 30.0f);

    if (moving || std::abs (knob.getValue() - shownValue) > 1.0e-4f)
    {
        shownValue = knob.getValue();
        repaint();
    }
}

void KnobRing::paint (juce::Graphics& g)
{
    // The value is -1 until the first tick or paint, so a paint that comes first fetches it.
    if (shownValue < 0.0f)
        shownValue = knob.getValue();

    // Keeps the alpha values in range if the spring runs past its target.
    const auto level = juce::jlimit (0.0f, 1.0f, glow.position);
    const auto centre = getLocalBounds().toFloat().getCentre();

    if (level > 0.01f)
    {
        const auto halo = 0.46f * (float) knob.getWidth();
        juce::Path circle;
        circle.addEllipse (juce::Rectangle<float> (halo * 2.0f, halo * 2.0f).withCentre (centre));
        drawGlowStroke (g, circle, warm.withAlpha (0.8f * level));
    }

    juce::Path track;
    track.addEllipse (juce::Rectangle<float> (ringRadius * 2.0f, ringRadius * 2.0f).withCentre (centre));
    g.setColour (colour.interpolatedWith (trackShade, 0.62f));
    g.strokePath (track, juce::PathStrokeType (ringThickness));

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, ringRadius, ringRadius, 0.0f, angleOf (0.0f),
                       angleOf (unitClamp (shownValue)), true);
    juce::Path outline;
    // The shadow is cast by a filled shape, so the open arc is first turned into the outline of
    // its stroke, which is then filled as well.
    juce::PathStrokeType (ringThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, arc);
    juce::DropShadow (colour.withAlpha (0.35f + 0.4f * level), juce::roundToInt (3.0f + 4.0f * level), {})
        .drawForPath (g, outline);
    g.setColour (colour.withAlpha (0.7f + 0.3f * level));
    g.fillPath (outline);
}

} // namespace tamsvik::face
