/*
 * Paints the dashboard's keys from the skin's sprites, then lays signs, words and hover rings over
 * them. Most painters first draw the up or down art and get back the box its opaque part fills;
 * signs, words and rings are placed by that box, not by the key's bounds, so transparent sprite
 * margins do not shift them. The painters keep only references and settings, and take the pressed
 * and hover state afresh at each paint.
 */
#include "panel/dashboard/DashboardKeys.h"

#include "core/FaceLayout.h"
#include "face/Drawing.h"
#include "face/LabelFont.h"
#include "face/Opaque.h"
#include "face/Palette.h"
#include "face/SkinArt.h"
#include "panel/Console.h"
#include "panel/Dashboard.h"
#include "panel/sections/LevelsSection.h"

namespace tamsvik::lanternfell
{
namespace
{
juce::Colour idleInk (const Skin& skin)
{
    // Idle marks keep at least 0.75 opacity: an inkAlpha of 0.5 is raised to 0.75, while 0.9
    // stays.
    return skin.inks.ink.withAlpha (juce::jmax (skin.inks.inkAlpha, 0.75f));
}

/** A word in the label font centred on a point, squeezed about it when wider than maxWidth. */
void drawFittedWord (juce::Graphics& g, const juce::String& word, juce::Point<float> centre, float height,
                     float kerning, float maxWidth, juce::Colour colour)
{
    const auto squeeze = Dashboard::squeezeFor (word, height, kerning, maxWidth);
    const juce::Graphics::ScopedSaveState saved (g);

    // Scaling x about the centre keeps the word centred and its height unchanged; the saved state
    // undoes the transform on return.
    if (squeeze < 1.0f)
        g.addTransform (juce::AffineTransform::scale (squeeze, 1.0f, centre.x, centre.y));

    // The layout box is widened to make up for the squeeze: with maxWidth 60 and squeeze 0.5 it is
    // 60 / 0.5 + 40 = 160 units, which the transform narrows to 80. The floor of 0.01 prevents a
    // division by zero.
    face::drawLabel (g, word, juce::Rectangle<float> (maxWidth / juce::jmax (squeeze, 0.01f) + 40.0f, height * 1.4f).withCentre (centre),
                     height, colour, kerning, 0.0f);
}

/** The key art, up or down, fitted into the bounds; the box it fills. */
juce::Rectangle<float> drawKeyArt (juce::Graphics& g, const Skin& skin, juce::Rectangle<float> r, bool down)
{
    const auto& sprite = skinArt (skin)[down ? Sprite::keyDown : Sprite::keyUp];
    drawFittedSprite (g, sprite, r);
    // A missing sprite draws nothing but still yields the full bounds, so the caller's sign or
    // word has a place to go.
    return sprite.isValid() ? face::fitToOpaque (sprite, r) : r;
}
} // namespace

void drawFittedSprite (juce::Graphics& g, const juce::Image& sprite, juce::Rectangle<float> box)
{
    if (! sprite.isValid())
        return;

    const auto opaque = face::opaqueBounds (sprite);
    const auto target = face::fitToOpaque (sprite, box);

    if (opaque.isEmpty() || target.isEmpty())
        return;

    // Only the opaque source rectangle is stretched onto the target; the casts are there because
    // drawImage() takes its source in whole pixels.
    g.drawImage (sprite, target.getX(), target.getY(), target.getWidth(), target.getHeight(), (int) opaque.getX(),
                 (int) opaque.getY(), (int) opaque.getWidth(), (int) opaque.getHeight());
}

void drawHoverRing (juce::Graphics& g, juce::Rectangle<float> box, bool round)
{
    juce::Path outline;

    if (round)
        outline.addEllipse (box.reduced (2.0f).withWidth (juce::jmax (0.0f, box.getWidth() - 4.0f)));
    else
        outline.addRoundedRectangle (box.reduced (2.0f), 4.0f);

    face::drawGlowStroke (g, outline, face::warmVeil);
}

// The sign is half the box wide and centred. For a 100 by 50 box at the origin, o is 17, t 16.5, u
// 50, v 25 and w 21. Pointing left, the lamp's flat edge is at x = 54 and the beams run from 25 to
// 49; pointing right mirrors this, with the edge at 46 and the beams from 51 to 75.
void drawSearchlight (juce::Graphics& g, const Skin& skin, juce::Rectangle<float> b, bool on, bool left)
{
    const auto colour = on ? skin.inks.lit : idleInk (skin);
    const auto o = 0.34f * b.getHeight();
    const auto t = b.getY() + (b.getHeight() - o) / 2.0f;
    const auto u = 0.5f * b.getWidth();
    const auto v = b.getX() + (b.getWidth() - u) / 2.0f;
    const auto w = 0.42f * u;
    const auto a = left ? v + u - w : v + w;
    // Both control points share this x, and such a cubic bulges three quarters of the way to them:
    // 0.75 * 1.3w is about 0.98w, so the curve stays just inside the sign's width.
    const auto bx = left ? a + 1.3f * w : v - 0.3f * w;

    juce::Path body;
    body.startNewSubPath (a, t);
    body.cubicTo (bx, t, bx, t + o, a, t + o);
    body.closeSubPath();
    g.setColour (colour);
    g.strokePath (body, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path beams;
    const auto length = 0.48f * u;

    for (int k = 0; k < 4; ++k)
    {
        // The four beams sit at 0.12, 0.37, 0.63 and 0.88 of the body's height, clear of its
        // corners.
        const auto y = t + o * (0.12f + 0.76f * (float) k / 3.0f);
        const auto x0 = left ? v : v + u - length;
        beams.startNewSubPath (x0, y);
        beams.lineTo (x0 + length, y);
    }

    g.strokePath (beams, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
void ToggleKeyPainter::paintKey (juce::Graphics& g, const face::PushButton& key, juce::Rectangle<float> r, bool on, float)
{
    // Drawn before the sprite, so the lever covers the ring where they overlap.
    if (key.isMouseOver())
    {
        juce::Path ring;
        const auto radius = skin.faceGeometry().recallKeyHoverRadius;
        ring.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (r.getCentre()));
        face::drawGlowStroke (g, ring, face::warmVeil);
    }

    const auto& sprite = skinArt (skin)[on ? Sprite::toggleUp : Sprite::toggleDown];

    if (! sprite.isValid())
        return;

    const auto opaque = face::opaqueBounds (sprite);
    // The opaque part is scaled to 20 units wide with its proportions kept: 40 by 70 pixels become
    // 20 by 35 units.
    const auto scale = opaque.getWidth() > 0.0f ? 20.0f / opaque.getWidth() : 1.0f;
    const auto h = opaque.getHeight() * scale;
    const auto centre = r.getCentre();
    // Both positions share the 20-unit square about the centre. A lever 35 high spans from 25
    // above to 10 below when on, and from 10 above to 25 below when off.
    const auto top = on ? centre.y + 10.0f - h : centre.y - 10.0f;
    g.drawImage (sprite, centre.x - 10.0f, top, 20.0f, h, (int) opaque.getX(), (int) opaque.getY(),
                 (int) opaque.getWidth(), (int) opaque.getHeight());
}

void TurboKeyPainter::paintKey (juce::Graphics& g, const face::PushButton& key, juce::Rectangle<float> r, bool on, float)
{
    // With a learner given, its Console must already hold a LevelsSection when the key paints.
    const auto down = on || (learner != nullptr && learner->findSection<face::LevelsSection>()->isLearningGate());
    const auto& sprite = skinArt (skin)[down ? Sprite::turboDown : Sprite::turboUp];
    drawFittedSprite (g, sprite, r);

    if (key.isMouseOver() && key.isEnabled())
        drawHoverRing (g, face::fitToOpaque (sprite, r), true);
}

void SwitchKeyPainter::paintKey (juce::Graphics& g, const face::PushButton& key, juce::Rectangle<float> r, bool on, float)
{
    const auto& geometry = skin.faceGeometry();
    const auto box = drawKeyArt (g, skin, r, on);

    // Slots 0 and 1 are tested first, so they show sweeps even if a searchlight slot has the same
    // index.
    if (index == 0 || index == 1)
    {
        face::drawSweepStrip (g, box, index == 0, on ? skin.inks.lit : idleInk (skin));
    }
    else if (index == geometry.searchlightSlots[0] || index == geometry.searchlightSlots[1])
    {
        drawSearchlight (g, skin, box, on, index == geometry.searchlightSlots[0]);
    }
    else if (geometry.captionsBelowKeys)
    {
        const auto q = box.getCentre();
        const auto squeeze = Dashboard::squeezeFor (key.getWord().toUpperCase(), 16.328125f, 0.04f, 0.62f * box.getWidth());
        // Scoped to this branch, so the squeeze is undone before the hover ring is drawn.
        const juce::Graphics::ScopedSaveState saved (g);

        if (squeeze < 1.0f)
            g.addTransform (juce::AffineTransform::scale (squeeze, 1.0f, q.x, q.y));

        face::EmbossStyle style;
        style.highlight = skin.inks.highlight;
        style.shadow = skin.inks.shadow;
        style.drawIn (g, key.getWord(), { q.x - 40.0f, q.y - 10.0f, 80.0f, 20.0f }, 16.328125f, on ? skin.inks.lit : idleInk (skin), 0.04f);
    }

    if (key.isMouseOver() && key.isEnabled())
        drawHoverRing (g, box, false);
}

void SearchlightKeyPainter::paintKey (juce::Graphics& g, const face::PushButton&, juce::Rectangle<float> r, bool on, float)
{
    // The argument is evaluated before the call, so the key art is painted first and the sign
    // lands on top, in the box returned.
    drawSearchlight (g, skin, drawKeyArt (g, skin, r, on), on, left);
}

void WiperKeyPainter::paintKey (juce::Graphics& g, const face::PushButton& key, juce::Rectangle<float> r, bool on, float)
{
    // The chosen mode is read through a reference, so the int must outlive the painter. Nothing
    // here repaints when it changes; the keys need a repaint from elsewhere to show the new
    // choice.
    const auto lit = on || mode == chosen;
    const auto box = drawKeyArt (g, skin, r, lit);
    const auto colour = lit ? skin.inks.lit : idleInk (skin);
    drawFittedWord (g, key.getWord(), box.getCentre(), 13.878906f, 0.04f, 0.7f * box.getWidth(), colour);

    if (key.isMouseOver())
        drawHoverRing (g, box, false);
}
} // namespace tamsvik::lanternfell
