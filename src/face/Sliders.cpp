/*
 * Draws and drives two mouse controls that hold a value from 0 to 1, one with a horizontal thumb
 * and one with an upright or turned cap. A press, drag or double click becomes a fraction of the
 * travel, passes through moveTo() or change(), and reaches the owner through a callback after the
 * value is stored. setValue() stores without calling back, so an owner can feed values in without
 * an echo. Painting and hit testing share the same position functions, thumbX() and capPosition(),
 * so changing that geometry moves both together.
 */
#include "face/Sliders.h"

#include "face/Drawing.h"
#include "face/Opaque.h"
#include "face/Hover.h"
#include "face/Palette.h"
#include "face/UnitValue.h"

namespace tamsvik::face
{
namespace
{
using palette::slotInk;
using palette::bareCap;

/** A press this close to the thumb or cap drags it from where it is. */
constexpr float grabDistance = 16.0f;
// The thumb's centre at value 0. thumbX() in the header repeats this 26 as a literal, so the two
// must change together.
constexpr float thumbStart = 26.0f;

/** A sprite's opaque box drawn scaled and centred on a point, turned by an angle;
    false when the sprite has nothing to draw. */
bool drawSpriteAt (juce::Graphics& g, const juce::Image& sprite, juce::Point<float> centre, float scaleAcross,
                   float scaleAlong, float angle)
{
    const auto opaque = sprite.isValid() ? opaqueBounds (sprite) : juce::Rectangle<float>();

    // The paint methods pass a scale of 0 for an empty box and rely on this false to draw the bare
    // cap instead.
    if (opaque.isEmpty())
        return false;

    // Images are drawn with the context's current opacity, so a translucent colour set earlier
    // would otherwise fade the sprite.
    g.setOpacity (1.0f);
    // The opaque centre goes to the origin first, so scaling and turning pivot on it and
    // transparent borders cannot push the sprite off centre.
    g.drawImageTransformed (sprite, juce::AffineTransform::translation (-opaque.getCentreX(), -opaque.getCentreY())
                                        .scaled (scaleAcross, scaleAlong)
                                        .rotated (angle)
                                        .translated (centre));
    return true;
}

void drawBareCap (juce::Graphics& g, juce::Point<float> centre, float size, float angle)
{
    juce::Path cap;
    // Built around the origin so that the rotation turns the cap about its own middle.
    cap.addRoundedRectangle (juce::Rectangle<float> (size, 0.4f * size).withCentre ({}), 4.0f);
    g.setColour (bareCap);
    g.fillPath (cap, juce::AffineTransform::rotation (angle).translated (centre));
}

/** The hover outline around a drawn thumb or cap. */
void drawCapGlow (juce::Graphics& g, juce::Rectangle<float> drawn, float angle, juce::Point<float> centre,
                  juce::Colour colour)
{
    // Only the size of the drawn box counts; its position is dropped. A 40 by 20 box shrinks to
    // 38.4 by 18.4, with corners of about 2.2.
    const auto box = drawn.withCentre ({}).reduced (0.8f);
    juce::Path outline;
    outline.addRoundedRectangle (box, 0.12f * juce::jmin (box.getWidth(), box.getHeight()));
    outline.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    drawGlowStroke (g, outline, colour);
}

juce::Rectangle<float> opaqueSize (const juce::Image& sprite)
{
    return sprite.isValid() ? opaqueBounds (sprite) : juce::Rectangle<float>();
}
} // namespace

PlateSlider::PlateSlider() = default;
PlateSlider::~PlateSlider() = default;

float PlateSlider::travel() const noexcept
{
    // Never negative: a width of 200 gives 174 - 26 = 148, while a width of 40 gives 26 - 26 = 0.
    // Callers must test for 0 before dividing by it.
    return juce::jmax ((float) getWidth() - thumbStart, thumbStart) - thumbStart;
}

int PlateSlider::stepIndex() const noexcept
{
    // Rounds to the nearest step, since setValue() may leave the value between two. With 5 steps,
    // 0.6 gives 2.4 and so step 2.
    return isStepped() ? juce::roundToInt ((float) (stepCount - 1) * value) : 0;
}

void PlateSlider::setStep (int index, bool notify)
{
    // At least two steps from here on, so the division by stepCount - 1 is never by zero.
    if (! isStepped())
        return;

    const auto before = stepIndex();
    const auto v = (float) juce::jlimit (0, stepCount - 1, index) / (float) (stepCount - 1);

    if (movedEnough (v, value))
    {
        value = v;
        repaint();
    }

    // Compares indices, not values: with 5 steps, setStep (2, true) at 0.55 snaps to 0.5 but stays
    // silent, because 0.55 already counted as step 2.
    if (notify && onStep && stepIndex() != before)
        onStep (stepIndex());
}

void PlateSlider::setValue (float newValue)
{
    const auto v = unitClamp (newValue);

    if (movedEnough (v, value))
    {
        value = v;
        repaint();
    }
}

void PlateSlider::moveTo (float fraction)
{
    if (! isStepped())
    {
        const auto v = unitClamp (fraction);

        if (movedEnough (v, value))
        {
            value = v;
            repaint();

            // The value is stored first, so a callback that asks getValue() gets the new one.
            if (onValueChange)
                onValueChange (value);
        }
        return;
    }

    const auto before = stepIndex();
    // With 4 steps a fraction of 0.4 gives 1.2, hence step 1 and a value of 1/3.
    const auto index = juce::jlimit (0, stepCount - 1, juce::roundToInt ((float) (stepCount - 1) * unitClamp (fraction)));
    const auto v = (float) index / (float) (stepCount - 1);

    if (movedEnough (v, value))
    {
        value = v;
        repaint();
    }

    // A drag within one step is silent, and a stepped slider reports here only, not through
    // onValueChange.
    if (index != before && onStep)
        onStep (index);
}

void PlateSlider::mouseEnter (const juce::MouseEvent&)
{
    hoverChanged (*this, onHover, true);
}

void PlateSlider::mouseExit (const juce::MouseEvent& e)
{
    repaint();

    // While a button is held the hover is kept alive; mouseUp() ends it if the release falls
    // outside.
    if (onHover && ! e.mods.isAnyMouseButtonDown())
        onHover (false);
}

void PlateSlider::mouseDown (const juce::MouseEvent& e)
{
    // A popup press starts no drag, so no onDragEnd follows it. Without an onPopup the right
    // button drags like the left.
    if (e.mods.isRightButtonDown() && onPopup)
    {
        dragging = false;
        onPopup (e);
        return;
    }

    dragging = true;

    // Called before any jump, so the owner hears the start of the gesture before its first value
    // change.
    if (onDragStart)
        onDragStart (e);

    // A distant press brings the thumb to the pointer. With a travel of 148 and the thumb at 100,
    // a press at 130 gives 104 / 148, about 0.70.
    if (std::abs (e.position.x - thumbX()) > grabDistance && travel() > 0.0f)
        moveTo ((e.position.x - thumbStart) / travel());

    // Taken after the jump, so the drag carries on from where the thumb now stands.
    dragStartValue = value;
}

void PlateSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || travel() <= 0.0f)
        return;

    // Measured from the press, not from the last event, so small moves add up even when a stepped
    // slider rounds them away. With 5 steps over 148 pixels, 19 pixels from step 0 reach step 1.
    moveTo (dragStartValue + (float) e.getDistanceFromDragStartX() / travel());
}

void PlateSlider::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        dragging = false;

        if (onDragEnd)
            onDragEnd (e);
    }

    if (onHover && ! getLocalBounds().contains (e.getPosition()))
        onHover (false);

    repaint();
}

void PlateSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isStepped())
        return;

    // JUCE sends the double click after the second mouseUp(), when the drag is already closed, so
    // the reset needs a start and end of its own.
    if (onDragStart)
        onDragStart (e);

    moveTo (defaultValue);

    if (onDragEnd)
        onDragEnd (e);
}

void PlateSlider::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto length = travel();
    const auto mid = h * 0.5f;

    g.setColour (slotInk);
    // The slot reaches 6 pixels beyond the thumb's centre at both ends: from 20 to length + 32.
    g.fillRoundedRectangle (20.0f, mid - 3.5f, length + 12.0f, 7.0f, 3.5f);

    const auto c = thumbX();

    // Near value 0 the gradient's two ends would fall together at x = 26, so the fill is left out.
    if (c > 27.0f)
    {
        juce::Path fill;
        fill.addRoundedRectangle (22.0f, mid - 1.8f, c - 22.0f, 3.6f, 1.8f);
        juce::DropShadow (fillEnd.withAlpha (0.9f), 7, {}).drawForPath (g, fill);
        g.setGradientFill ({ fillStart, thumbStart, mid, fillEnd, c, mid, false });
        g.fillPath (fill);
    }

    if (isStepped())
    {
        for (int i = 0; i < stepCount; ++i)
        {
            // The same mapping as thumbX(), so the thumb's centre lines up with the lit tick.
            const auto x = thumbStart + length * (float) i / (float) (stepCount - 1);
            g.setColour (i == stepIndex() ? fillEnd : accentSoft.withAlpha (0.45f));
            g.fillRoundedRectangle (x - 1.5f, mid + 10.5f, 3.0f, 9.0f, 1.5f);
        }
    }

    const auto size = thumbSize > 0.0f ? thumbSize : h - 4.0f;
    const juce::Point<float> centre { c, mid };
    const auto opaque = opaqueSize (thumb);
    const auto scale = opaque.isEmpty() ? 0.0f : size / opaque.getWidth();

    if (! drawSpriteAt (g, thumb, centre, scale, scale, thumbAngle))
    {
        drawBareCap (g, centre, size, thumbAngle);
        return;
    }

    // A drag keeps the glow when the pointer leaves. A default-constructed colour is transparent,
    // so there is no glow until one is set.
    if ((isMouseOver (true) || dragging) && ! glowColour.isTransparent())
        drawCapGlow (g, opaque * scale, thumbAngle, centre, glowColour);
}

//==============================================================================
ColumnFader::ColumnFader (juce::Image capSprite) : cap (std::move (capSprite))
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

ColumnFader::~ColumnFader() = default;

// For a flattened cap, half its drawn height plus 3 units: a 100 by 60 box at capSize 40, aspect
// 0.5 and unit 1 gives 6 + 3 = 9. Other caps, and a missing sprite, use 26 units.
float ColumnFader::endMargin() const noexcept
{
    const auto opaque = opaqueSize (cap);

    if (capAspect < 1.0f && ! opaque.isEmpty())
        return opaque.getHeight() * 0.5f * capSize / juce::jmax (opaque.getWidth(), 1.0f) * capAspect + 3.0f * unit;

    return 26.0f * unit;
}

float ColumnFader::lowEnd() const noexcept
{
    // Never above endMargin(), so the span between them cannot be negative. A length of 200 with a
    // margin of 26 gives 174; a length of 40 gives 26 and a span of 0.
    return juce::jmax (along() - endMargin(), endMargin());
}

float ColumnFader::capPosition() const noexcept
{
    const auto e = lowEnd();
    // Positions grow downwards and values upwards: with ends at 174 and 26, a value of 0.25 puts
    // the cap at 174 - 37 = 137.
    return e - (e - endMargin()) * value;
}

void ColumnFader::setValue (float newValue)
{
    const auto v = unitClamp (newValue);

    if (movedEnough (v, value))
    {
        value = v;
        repaint();
    }
}

void ColumnFader::change (float newValue)
{
    const auto v = unitClamp (newValue);

    if (! movedEnough (v, value))
        return;

    value = v;
    repaint();

    if (onValueChange)
        onValueChange (value);
}

void ColumnFader::mouseEnter (const juce::MouseEvent&)
{
    hoverChanged (*this, onHover, true);
}

void ColumnFader::mouseExit (const juce::MouseEvent&)
{
    hoverChanged (*this, onHover, false);
}

void ColumnFader::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onPopup)
    {
        dragging = false;
        onPopup (e);
        return;
    }

    dragging = true;

    if (onDragStart)
        onDragStart();

    // A turned fader counts from its right edge, matching the rotation in paint(), so 1 lies at
    // the right.
    const auto position = horizontal ? (float) getWidth() - e.position.x : e.position.y;
    const auto span = lowEnd() - endMargin();

    if (std::abs (position - capPosition()) > grabDistance && span > 0.0f)
        change ((lowEnd() - position) / span);

    dragStartValue = value;
}

void ColumnFader::mouseDrag (const juce::MouseEvent& e)
{
    const auto span = lowEnd() - endMargin();

    if (! dragging || span <= 0.0f)
        return;

    // The sign is flipped when horizontal so that dragging right raises the value, as dragging up
    // does when upright.
    const auto d = horizontal ? (float) -e.getDistanceFromDragStartX() : (float) e.getDistanceFromDragStartY();
    change (dragStartValue - d / span);
}

void ColumnFader::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        dragging = false;

        if (onDragEnd)
            onDragEnd (e);
    }

    repaint();
}

void ColumnFader::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (onDragStart)
        onDragStart();

    change (defaultValue);

    if (onDragEnd)
        onDragEnd (e);
}

void ColumnFader::paint (juce::Graphics& g)
{
    // A point (x, y) lands at (width - y, x), so everything below is drawn as an upright fader in
    // across() and along() measures.
    if (horizontal)
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                            .translated ((float) getWidth(), 0.0f));

    const auto u = unit;
    const auto a = across() * 0.5f;
    const auto m = endMargin();
    const auto e = lowEnd();

    g.setColour (slotInk);
    g.fillRoundedRectangle (a - 3.0f * u, m - 8.0f * u, 6.0f * u, e - m + 16.0f * u, 3.0f * u);

    // tickCount counts intervals, so 10 draws 11 ticks, with tick 5 at value 0.5. Taking 0.8 off
    // centres the 1.6 pixel line on its position.
    for (int i = 0; i <= tickCount; ++i)
    {
        const auto highlighted = i == highlightedTick;
        const auto length = (highlighted ? 12.0f : 7.0f) * u;
        const auto y = e - (e - m) * (float) i / (float) juce::jmax (1, tickCount) - 0.8f;
        g.setColour (warm.withAlpha (highlighted ? 0.95f : 0.6f));
        g.fillRect (across() - 6.0f * u - length, y, length, 1.6f);
    }

    const auto size = capSize > 0.0f ? capSize : across() - 8.0f;
    const juce::Point<float> centre { a, capPosition() };
    const auto opaque = opaqueSize (cap);
    const auto scale = opaque.isEmpty() ? 0.0f : size / opaque.getWidth();

    if (! drawSpriteAt (g, cap, centre, scale, scale * capAspect, 0.0f))
    {
        drawBareCap (g, centre, size, 0.0f);
        return;
    }

    // Carries capAspect as the sprite does, so the glow follows the flattened cap.
    const auto drawn = juce::Rectangle<float> (opaque.getWidth() * scale, opaque.getHeight() * scale * capAspect);

    if ((isMouseOver (true) || dragging) && ! glowColour.isTransparent())
        drawCapGlow (g, drawn, 0.0f, centre, glowColour);
}

} // namespace tamsvik::face
