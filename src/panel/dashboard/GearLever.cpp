/*
 * Turns pointer moves, gear changes and hover into the motion of a lever along a column of
 * detents. Positions count in detents, so 1.5 is midway between the second and the third; valueAt
 * and positionOf convert between them and component y. A drag writes the follower spring's
 * position directly, while setGear and a release set only its target and let the timer carry it
 * there. Either way the lever is painted from follower.position, which onMove passes on.
 */
#include "panel/dashboard/GearLever.h"

#include "core/FaceLayout.h"
#include "face/Palette.h"

#include <cmath>

namespace tamsvik::lanternfell
{
namespace
{
// How far below a detent's value the lever's bottom edge sits: the collar of
// the drawn lever rests in the notch.
constexpr float leverDropOfArt = 4.0f;
constexpr float magnet = 0.22f;
constexpr float tick = 1.0f / 60.0f;

} // namespace

LeverGeometry leverGeometry (const FaceGeometry& face)
{
    const auto box = face.leverBounds;
    LeverGeometry geometry;
    geometry.originX = box.getX();
    geometry.originY = box.getY();
    geometry.restX = face.leverRestX;
    geometry.detentX = face.leverDetentX;
    geometry.width = box.getWidth();
    geometry.drop = leverDropOfArt;
    geometry.gearValues = face.gearValues;
    return geometry;
}

GearLever::GearLever (const Skin& skinToUse, int requested)
    : GearLever (skinToUse, requested, skinArt (skinToUse), leverGeometry (skinToUse.faceGeometry()))
{
}

// Keeps references to the skin and the art, so both must outlive the lever.
GearLever::GearLever (const Skin& skinToUse, int requested, const SkinArt& artToUse, LeverGeometry geometryToUse)
    : skin (skinToUse), art (artToUse), geometry (std::move (geometryToUse))
{
    const auto available = (int) geometry.gearValues.size();
    detents = detentsFor (requested, available);
    values.assign (geometry.gearValues.begin(), geometry.gearValues.begin() + juce::jmin (detents, available));
    // Detents exceed the gear values only when there are none: the one detent then gets 0, so
    // values[0] can be read in any case.
    values.resize ((size_t) detents, values.empty() ? 0.0f : values.back());

    // The wheel steps the detent through the base; report it like a drag would.
    onChange = [this] (int detent)
    {
        follower.target = targetPosition;
        if (onDetent)
            onDetent (detent);
    };

    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

GearLever::~GearLever() = default;

float GearLever::valueAt (float position) const
{
    // With one detent there is no pair to interpolate between, and k below would be -1.
    if (detents == 1)
        return values[0] - geometry.originY;

    const auto p = juce::jlimit (0.0f, (float) (detents - 1), position);
    // Capping k at the last pair keeps k + 1 in range at the end: with 3 detents, p = 2 gives k =
    // 1 and a fraction of 1.
    const auto k = juce::jmin ((int) p, detents - 2);
    return values[(size_t) k] + (values[(size_t) k + 1] - values[(size_t) k]) * (p - (float) k) - geometry.originY;
}

float GearLever::positionOf (float y) const
{
    const auto v = y + geometry.originY;
    if (values[0] >= v)
        return 0.0f;

    // Detents at 100, 140 and 200 put v = 170 at 1 + 30 / 60 = 1.5. When a pair matches, v is
    // already past values[i], so the divisor is above zero.
    for (int i = 0; i + 1 < detents; ++i)
        if (v <= values[(size_t) i + 1])
            return (float) i + (v - values[(size_t) i]) / (values[(size_t) i + 1] - values[(size_t) i]);

    return (float) (detents - 1);
}

void GearLever::setTarget (float position)
{
    follower.target = position;
    targetPosition = position;
}

// Doesn't call onDetent, so showing a channel can't select one in turn.
void GearLever::setGear (int gear)
{
    if (dragging)
        return;

    index = juce::jlimit (0, detents - 1, gear);
    setTarget ((float) index);
    startTimerHz (60);
}

float GearLever::leverHeight() const noexcept
{
    const auto& image = art[Sprite::lever];
    return image.isValid() ? geometry.width * (float) image.getHeight() / (float) image.getWidth() : geometry.width / 3.0f;
}

juce::Rectangle<float> GearLever::gripBounds() const
{
    const auto p = follower.position;
    // 1 in a detent, falling to 0 at 0.2 away: p = 1.1 gives 0.5, which puts the lever halfway
    // between its two centre lines.
    const auto snap = juce::jlimit (0.0f, 1.0f, 1.0f - std::abs (p - std::round (p)) / 0.2f);
    const auto x = geometry.restX - geometry.originX + (geometry.detentX - geometry.restX) * snap - geometry.width / 2.0f;
    const auto l = leverHeight();
    const auto y = valueAt (p) + geometry.drop - l;
    return { x, y, geometry.width, juce::jmax (0.85f * l, 0.0f) };
}

void GearLever::paint (juce::Graphics& g)
{
    const auto grip = gripBounds();
    const auto l = leverHeight();

    const struct { float spread, alpha; } shadows[] = { { 3.0f, 0.12f }, { 1.5f, 0.18f }, { 0.0f, 0.25f } };
    for (const auto& s : shadows)
    {
        g.setColour (palette::black.withAlpha (s.alpha));
        g.fillRoundedRectangle (grip.translated (3.0f, 5.0f).expanded (s.spread), 0.85f * l / 2.0f + s.spread);
    }

    const auto& lever = art[Sprite::lever];
    const auto& leverGlow = art[Sprite::leverGlow];
    const juce::Rectangle<float> drawn { grip.getX(), grip.getY(), geometry.width, l };

    if (lever.isValid() && leverGlow.isValid())
    {
        const auto amount = juce::jlimit (0.0f, 1.0f, glow.position);
        const auto colour = skin.accentColour.interpolatedWith (face::paperInk, amount).withAlpha (0.6f + 0.4f * amount);
        const auto m = geometry.width / (float) lever.getWidth() * 26.0f;
        g.setColour (colour);
        g.drawImage (leverGlow, drawn.expanded (m), juce::RectanglePlacement::stretchToFit, true);
    }

    // The glow colour's alpha would otherwise fade the lever picture too.
    g.setOpacity (1.0f);
    if (lever.isValid())
    {
        g.drawImage (lever, drawn, juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        g.setColour (palette::leverSlot);
        const auto plain = drawn.withHeight (0.85f * l);
        g.fillRoundedRectangle (plain, plain.getHeight() / 2.0f);
    }
}

void GearLever::mouseEnter (const juce::MouseEvent&)
{
    glow.target = 1.0f;
    startTimerHz (60);
}

void GearLever::mouseExit (const juce::MouseEvent&)
{
    if (dragging)
        return;
    glow.target = 0.0f;
    startTimerHz (60);
}

void GearLever::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    stopTimer();
    // Pressed on the grip, the lever keeps its distance to the pointer; pressed elsewhere, it goes
    // to the pointer.
    grabOffset = gripBounds().contains (e.position) ? valueAt (follower.position) - e.position.y : 0.0f;
}

void GearLever::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || ! e.mouseWasDraggedSinceMouseDown())
        return;

    auto q = positionOf (grabOffset + e.position.y);
    // Within 0.22 of a detent the lever locks on: 1.8 becomes 2, while 1.7 stays free.
    if (std::abs (q - std::round (q)) < magnet)
        q = std::round (q);

    follower.position = q;
    setTarget (q);
    follower.velocity = 0.0f;

    // Comparing with index reports a detent once, however long the drag stays in it.
    if (q == std::round (q) && (int) q != index)
    {
        index = (int) q;
        if (onDetent)
            onDetent (index);
    }

    repaint();
    if (onMove)
        onMove (follower.position);
}

void GearLever::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    if (! isMouseOver())
    {
        glow.target = 0.0f;
        startTimerHz (60);
    }

    const auto finalPosition = e.mouseWasDraggedSinceMouseDown() ? follower.position : positionOf (grabOffset + e.position.y);
    // Must be cleared before the callbacks, since setGear does nothing during a drag.
    dragging = false;

    const auto d = juce::jlimit (0, detents - 1, (int) std::round (juce::jmax (0.0f, finalPosition)));
    const auto previous = index;
    index = d;
    setTarget ((float) d);
    startTimerHz (60);

    // A detent that the drag has already reported isn't reported again.
    if (d != previous && onDetent)
        onDetent (d);
    if (onRelease)
        onRelease();
}

void GearLever::timerCallback()
{
    follower.target = targetPosition;
    const auto moving = follower.step (tick);
    // Both springs step before the test; joined in one || the glow would wait for the lever to
    // stop.
    const auto glowing = glow.step (tick);

    if (! moving && ! glowing)
        stopTimer();

    repaint();
    if (onMove)
        onMove (follower.position);
}
} // namespace tamsvik::lanternfell
