/*
 * Lights a badge while the pointer is over it. Entering or leaving only sets the spring's target
 * and starts the timer; each tick steps the spring and repaints, and paint uses the spring's
 * position as opacity. The lit badge is rendered once per pixel scale from the logo mask and then
 * reused. Shapes and rectangles are in the parent's coordinates, so painting and hit testing shift
 * by the component's position.
 */
#include "face/Emblem.h"
#include "core/Palette.h"

#include "face/Logo.h"

namespace tamsvik::face
{
namespace
{
const juce::Colour& plainLight = palette::plainEmblemLight;

bool visible (juce::Colour c) noexcept
{
    return c.getAlpha() > 0;
}

/** The mask as a white silhouette on a cleared image, for a halo to be cast from. */
juce::Image silhouette (const juce::Image& mask, int width, int height, juce::Point<int> at)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (palette::white);
    // The last argument makes JUCE fill the mask's alpha with the current colour or gradient
    // instead of copying the image's own colours. Both badge renderers colour the logo this way.
    g.drawImageAt (mask, at.x, at.y, true);
    return image;
}

void castHalo (juce::Graphics& g, const juce::Image& shape, juce::Colour colour, int radius)
{
    juce::DropShadow (colour, juce::jmax (1, radius), {}).drawForImage (g, shape);
}
} // namespace

Emblem::Emblem() = default;
Emblem::~Emblem() = default;

// Runs a separate spring with the glow's stiffness and damping, at the timer's step, so the real
// glow is not disturbed. The limit of 5 seconds ends the loop for a spring that does not reach
// 0.95.
float Emblem::riseSeconds() const
{
    Spring rising { 0.0f, 1.0f, 0.0f, glow.stiffness, glow.damping };
    constexpr float dt = 1.0f / 60.0f;
    float seconds = 0.0f;

    while (rising.position < 0.95f && seconds < 5.0f)
    {
        rising.step (dt);
        seconds += dt;
    }

    return seconds;
}

juce::Rectangle<float> Emblem::glowBounds() const
{
    // The margin of 5 must match the one in renderPlainBadge, because paint stretches the finished
    // image over exactly this area.
    auto bounds = badgeRect.expanded (5.0f);

    if (visible (faceInner) && visible (backing))
        bounds = bounds.getUnion (hitShape.getBounds());

    return bounds;
}

void Emblem::styleChanged()
{
    badge = {};
    badgeScale = 0.0f;
}

juce::Image Emblem::renderBadge (float scale)
{
    if (! visible (light))
        return {};

    // Only the scale is compared, so a changed colour, radius or shape goes unnoticed until
    // styleChanged drops the image.
    if (badge.isValid() && std::abs (badgeScale - scale) < 0.001f)
        return badge;

    const auto& mask = logoImage (scale, badgeRect);

    if (! mask.isValid())
        return {};

    badge = visible (faceInner) ? renderStyledBadge (mask, scale) : renderPlainBadge (mask, scale);
    badgeScale = scale;
    return badge;
}

juce::Image Emblem::renderPlainBadge (const juce::Image& mask, float scale) const
{
    const auto e = juce::roundToInt (5.0f * scale);
    const auto w = mask.getWidth() + 2 * e;
    const auto h = mask.getHeight() + 2 * e;
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);

    castHalo (g, silhouette (mask, w, h, { e, e }), light.withAlpha (0.55f), juce::roundToInt (4.0f * scale));

    const auto cx = (float) e + (float) mask.getWidth() * 0.5f;
    const auto cy = (float) e + (float) mask.getHeight() * 0.5f;
    // A radial gradient, whitest at the logo's centre, that reaches its outer colour a tenth of
    // the mask's height above the top edge.
    g.setGradientFill ({ light.interpolatedWith (palette::white, 0.45f).withAlpha (0.92f), cx, cy,
                         light.withAlpha (0.55f), cx, (float) e - 0.1f * (float) mask.getHeight(), true });
    g.drawImageAt (mask, e, e, true);
    return image;
}

juce::Image Emblem::renderStyledBadge (const juce::Image& mask, float scale) const
{
    const auto area = glowBounds();
    const auto w = juce::jmax (1, juce::roundToInt (area.getWidth() * scale));
    const auto h = juce::jmax (1, juce::roundToInt (area.getHeight() * scale));
    // The logo's place in image pixels: with the area starting at x 10, the badge at 15 and a
    // scale of 2, it is drawn at 10.
    const juce::Point<int> logoAt { juce::roundToInt ((badgeRect.getX() - area.getX()) * scale),
                                    juce::roundToInt ((badgeRect.getY() - area.getY()) * scale) };
    const auto toImage = juce::AffineTransform::translation (-area.getX(), -area.getY()).scaled (scale);

    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);

    if (visible (backing))
    {
        const auto centre = badgeRect.getCentre().transformedBy (toImage);
        const auto shapeBounds = hitShape.getBounds();
        float reach = 0.0f;

        // The farthest corner of the shape's bounds sets the gradient's radius, so the backing
        // reaches a third of its alpha only at that distance.
        for (const auto corner : { shapeBounds.getTopLeft(), shapeBounds.getTopRight(), shapeBounds.getBottomLeft(),
                                   shapeBounds.getBottomRight() })
            reach = juce::jmax (reach, corner.getDistanceFrom (badgeRect.getCentre()));

        juce::Path backdrop (hitShape);
        backdrop.applyTransform (toImage);
        g.setGradientFill ({ backing, centre, backing.withMultipliedAlpha (1.0f / 3.0f),
                             centre.translated (reach * scale, 0.0f), true });
        g.fillPath (backdrop);
    }

    if (visible (outerHalo) || visible (innerHalo))
    {
        const auto shape = silhouette (mask, w, h, logoAt);

        if (visible (outerHalo))
            castHalo (g, shape, outerHalo, juce::roundToInt (scale * outerHaloRadius));
        if (visible (innerHalo))
            castHalo (g, shape, innerHalo, juce::roundToInt (scale * innerHaloRadius));
    }

    const auto logoCentre = logoAt.toFloat() + juce::Point<float> ((float) mask.getWidth(), (float) mask.getHeight()) * 0.5f;
    g.setGradientFill ({ faceInner, logoCentre, faceOuter, logoAt.toFloat(), true });
    g.drawImageAt (mask, logoAt.x, logoAt.y, true);
    return image;
}

// The spring's position is left alone, so a pointer that leaves halfway through the rise turns the
// light back from its present level.
void Emblem::aimGlow (float target)
{
    glow.target = target;
    startTimerHz (60);
}

void Emblem::mouseEnter (const juce::MouseEvent&)
{
    aimGlow (1.0f);
}

void Emblem::mouseExit (const juce::MouseEvent&)
{
    aimGlow (0.0f);
}

void Emblem::timerCallback()
{
    animate();
}

void Emblem::animate()
{
    if (! glow.step (1.0f / 60.0f))
        stopTimer();

    // Repainting also after the timer has stopped shows the spring's last position.
    repaint();
}

bool Emblem::hitTest (int x, int y)
{
    // The arguments are relative to this component and the shape to its parent: with the component
    // at (100, 40), a point (5, 5) is tested as (105, 45).
    return hitShape.contains (juce::Point<int> (x, y).toFloat() + getPosition().toFloat(), 1.0f);
}

void Emblem::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed, even if the pointer has moved off
    // it, so testing again lets the user drag away to cancel.
    if (onClick && hitShape.contains (e.position + getPosition().toFloat(), 1.0f))
        onClick();
}

void Emblem::paint (juce::Graphics& g)
{
    const auto level = juce::jlimit (0.0f, 1.0f, glow.position);

    // About one step of 8-bit alpha; below it there is nothing to see.
    if (level < 0.004f)
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto offset = -getPosition().toFloat();

    if (visible (light))
    {
        const auto image = renderBadge (scale);

        if (image.isValid())
        {
            g.setOpacity (level);
            g.drawImage (image, glowBounds() + offset);
        }
        // A style with a light ends here even without an image; the plain mask below is only for
        // styles that have none.
        return;
    }

    const auto& mask = logoImage (scale, badgeRect);

    if (mask.isValid())
    {
        g.setColour (plainLight.withAlpha (0.5f * level));
        g.drawImage (mask, badgeRect + offset, juce::RectanglePlacement::stretchToFit, true);
    }
}

} // namespace tamsvik::face
