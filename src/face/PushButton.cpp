/*
 * Implements the sprung round key, the drawing of its cap and the flat word key. In PushButton,
 * mouse events and setOn change the state and hand new targets to aim(), which starts the timer;
 * animate() steps both springs until they rest, and paint() shows their positions. WordKey has no
 * springs: its timer only ends a flash, and its colours follow from the flash, active, hover and
 * enabled states at each paint.
 */
#include "face/PushButton.h"

#include <utility>

#include "face/LabelFont.h"
#include "face/Hover.h"
#include "face/Palette.h"

namespace tamsvik::face
{
namespace
{
/** A latched key rests with its cap part of the way down. */
constexpr float latchedPress = 0.45f;
} // namespace

PushButton::PushButton (const juce::String& keyWord) : word (keyWord)
{
    press.stiffness = 1800.0f;
    press.damping = 46.0f;
    light.stiffness = 600.0f;
    light.damping = 50.0f;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PushButton::~PushButton() = default;

// Sets targets only; the positions move, and the key repaints, from the next timer tick.
void PushButton::aim (float pressTo, float lightTo)
{
    press.target = pressTo;
    light.target = lightTo;
    startTimerHz (60);
}

void PushButton::setOn (bool shouldBeOn, bool notify)
{
    if (shouldBeOn == on)
        return;

    // Stored before the callbacks, so they see the new state through isOn(), and setting the same
    // state again from one of them ends at the check above.
    on = shouldBeOn;

    // A key held by the mouse stays fully down when its state changes; only the light follows.
    if (pressed)
        aim (1.0f, on ? 1.0f : 0.0f);
    else
        aim (on ? latchedPress : 0.0f, on ? 1.0f : 0.0f);

    if (notify && onChange)
        onChange (on);

    // The pointer has not moved, so no mouseEnter would tell the listener that the key under it
    // changed.
    if (onHover && isMouseOver())
        onHover (true);
}

void PushButton::mouseEnter (const juce::MouseEvent&)
{
    hoverChanged (*this, onHover, true);
}

void PushButton::mouseExit (const juce::MouseEvent&)
{
    hoverChanged (*this, onHover, false);
}

void PushButton::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // The right button opens the key's menu when it has one and never switches the key.
    if (e.mods.isPopupMenu())
    {
        if (onPopup)
            onPopup (e);

        // pressed stays false here, so the release that follows is ignored by mouseUp.
        return;
    }

    pressed = true;
    aim (1.0f, on ? 1.0f : 0.0f);
}

void PushButton::mouseUp (const juce::MouseEvent& e)
{
    if (! pressed)
        return;

    // Cleared before setOn, which would otherwise aim the cap at full depth. An off latching key
    // released inside goes to depth 0.45 and light 1.
    pressed = false;

    if (getLocalBounds().contains (e.getPosition()))
    {
        if (latching)
            setOn (! on, true);
        else if (onClick)
            onClick();
    }

    // Reads the state after the callbacks, so if onChange switched the key back the springs head
    // for that state. It also lifts the cap after a release outside the key.
    aim (on ? latchedPress : 0.0f, on ? 1.0f : 0.0f);
}

void PushButton::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (onHover && isMouseOver())
        onHover (true);

    repaint();
}

void PushButton::timerCallback()
{
    animate();
}

void PushButton::animate()
{
    // Both springs are stepped before the test; calling step() inside the condition could skip the
    // second. The step is a fixed 1/60 s, so late ticks slow the movement rather than make it
    // jump.
    const auto pressMoving = press.step (1.0f / 60.0f);
    const auto lightMoving = light.step (1.0f / 60.0f);

    if (! pressMoving && ! lightMoving)
        stopTimer();

    repaint();
}

void PushButton::setPainter (std::unique_ptr<KeyPainter> newPainter)
{
    painter = std::move (newPainter);
    repaint();
}

void PushButton::paint (juce::Graphics& g)
{
    const auto disabled = ! isEnabled();

    // The layer fades the finished key as one image; fading each part would let the bezel show
    // through the cap. It must be closed below on the same condition.
    if (disabled)
        g.beginTransparencyLayer (0.3f);

    const auto lit = juce::jlimit (0.0f, 1.0f, light.position);
    const auto bounds = getLocalBounds().toFloat();

    if (painter != nullptr)
        painter->paintKey (g, *this, bounds, pressed || on, lit);
    else
        drawButtonCap (g, bounds, juce::jlimit (0.0f, 1.2f, press.position), lit);

    if (disabled)
        g.endTransparencyLayer();
}

void drawButtonCap (juce::Graphics& g, juce::Rectangle<float> bounds, float pressDepth, float lightLevel)
{
    // All sizes are in fortieths of the shorter side. A key of 80 x 100 has u = 2: the bezel is 68
    // wide, the ring 50 and the cap 40; at depth 1 the cap shrinks to 36 and sinks by 1.6.
    const auto u = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 40.0f;
    const auto cx = bounds.getCentreX();
    const auto cy = bounds.getCentreY();
    const auto bezel = juce::Rectangle<float> (34.0f * u, 34.0f * u).withCentre ({ cx, cy });

    g.setGradientFill ({ palette::bezelLight, cx - 6.0f * u, cy - 9.0f * u,
                         palette::bezelDark, cx + 8.0f * u, cy + 12.0f * u, true });
    g.fillEllipse (bezel);

    g.setColour (palette::bezelWell);
    g.fillEllipse (bezel.reduced (3.0f * u));

    const auto ring = bezel.reduced (juce::jmin (4.5f * u, bezel.getWidth() * 0.5f));
    juce::Path ringPath;
    ringPath.addEllipse (ring);

    // An unlit ring skips the shadow and its blur. The radius is kept at 1 or more, as DropShadow
    // requires a positive one.
    if (lightLevel > 0.01f)
        juce::DropShadow (accent.withAlpha (0.9f * lightLevel), juce::jmax (1, juce::roundToInt (7.0f * u)), {})
            .drawForPath (g, ringPath);

    g.setColour (accent.interpolatedWith (palette::ringUnlit, 1.0f - lightLevel));
    g.strokePath (ringPath, juce::PathStrokeType (1.8f * u));

    const auto diameter = (1.0f - 0.1f * pressDepth) * 20.0f * u;
    const auto capY = cy + 0.8f * u * pressDepth;
    const auto cap = juce::Rectangle<float> (diameter, diameter).withCentre ({ cx, capY });

    g.setGradientFill ({ palette::capLight.interpolatedWith (palette::capPressed, pressDepth * 0.5f),
                         cx - 3.0f * u, capY - 4.0f * u, palette::capDark, cx + 5.0f * u, capY + 6.0f * u,
                         true });
    g.fillEllipse (cap);

    if (lightLevel > 0.01f)
    {
        g.setGradientFill ({ accentSoft.withAlpha (0.75f * lightLevel), cx, capY, accent.withAlpha (0.0f),
                             cx + diameter * 0.5f, capY, true });
        g.fillEllipse (cap);
    }

    g.setColour (palette::capEdge);
    g.drawEllipse (cap, 1.0f);
}

void drawKeyWord (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> bounds, float height,
                  juce::Colour colour, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (labelFont (height).withExtraKerningFactor (0.08f));
    g.drawText (text.toUpperCase(), bounds, justification, true);
}

//==============================================================================
namespace panel
{

WordKey::WordKey (const juce::String& keyWord) : word (keyWord)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

WordKey::~WordKey() = default;

// A second call during a flash replaces the text and restarts the full time.
void WordKey::flash (const juce::String& text, int milliseconds)
{
    flashText = text;
    startTimer (milliseconds);
    repaint();
}

// Hover is not stored: paint asks isMouseOver(), so entering and leaving only need a repaint.
void WordKey::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void WordKey::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void WordKey::mouseDown (const juce::MouseEvent& e)
{
    popupPress = e.mods.isPopupMenu();
}

void WordKey::mouseUp (const juce::MouseEvent& e)
{
    // The exchange comes first so that the flag is reset on every release, even when a later test
    // fails.
    if (! std::exchange (popupPress, false) && isEnabled() && getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

void WordKey::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void WordKey::timerCallback()
{
    endFlash();
}

void WordKey::endFlash()
{
    // A juce::Timer repeats until stopped, and isFlashing() reads whether it runs.
    stopTimer();
    flashText.clear();
    repaint();
}

void WordKey::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat().reduced (juce::jmin (0.6f, getWidth() * 0.5f),
                                                         juce::jmin (0.6f, getHeight() * 0.5f));
    const auto enabled = isEnabled();
    const auto hovered = enabled && isMouseOver();

    if (hovered)
    {
        g.setColour (accent.withAlpha (0.18f));
        g.fillRoundedRectangle (box, 5.0f);
    }

    // An active key keeps its warm outline even when disabled.
    if (active)
        g.setColour (warm.withAlpha (hovered ? 1.0f : 0.85f));
    else
        g.setColour (accent.withAlpha (hovered ? 0.9f : (enabled ? 0.55f : 0.22f)));

    g.drawRoundedRectangle (box, 5.0f, 1.2f);

    juce::Colour ink;

    // The flash colour outranks hover and the disabled state, so the notice stays readable on a
    // disabled key.
    if (flashText.isNotEmpty() || active)
        ink = warm;
    else if (hovered)
        ink = keyInkHover;
    else if (enabled)
        ink = keyInk;
    else
        ink = keyInkDim.withMultipliedAlpha (0.7f);

    drawKeyWord (g, flashText.isNotEmpty() ? flashText : word, getLocalBounds().toFloat(), 13.0f, ink,
                 juce::Justification::centred);
}

} // namespace panel
} // namespace tamsvik::face
