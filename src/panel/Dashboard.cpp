/*
 * Draws the face in three layers, all in design units: the dashboard art with the skin's captions,
 * then the sockets, key frame and tone curves, and last the live arrows, register letters and
 * captions. Fixed places come from the skin's geometry, while whatever depends on the channel
 * comes from the layout that setFace stores. Storing a layout also raises the generation number,
 * which marks the cached layers as out of date. Most ink passes through idleInk, which sets a
 * lowest opacity for each use.
 */
#include "panel/Dashboard.h"

#include "core/FaceLayout.h"
#include "face/Drawing.h"
#include "face/EngravedCaptions.h"
#include "face/LabelFont.h"
#include "face/SkinArt.h"

namespace tamsvik::lanternfell
{
namespace
{
namespace heights = face::captionHeights;
constexpr float curveThickness = 1.8042579f;

face::EmbossStyle embossOf (const Skin& skin)
{
    face::EmbossStyle style;
    style.ink = skin.inks.ink;
    style.second = skin.inks.secondInk;
    style.lit = skin.inks.lit;
    style.highlight = skin.inks.highlight;
    style.inkAlpha = skin.inks.inkAlpha;
    style.shadow = skin.inks.shadow;
    return style;
}

/** Draws inside a horizontal squeeze about a point, when the text needs one. */
template <typename Draw>
void squeezedAbout (juce::Graphics& g, juce::Point<float> point, float squeeze, Draw&& draw)
{
    // Text that fits is drawn directly, so it is never stretched and no graphics state is saved
    // for it.
    if (squeeze >= 1.0f)
    {
        draw();
        return;
    }

    const juce::Graphics::ScopedSaveState saved (g);
    // Scaling about the point keeps the text centred there: with the point at x 100 and a squeeze
    // of 0.5, an edge at 140 moves to 120. The saved state takes the transform off again when the
    // scope ends.
    g.addTransform (juce::AffineTransform::scale (squeeze, 1.0f, point.x, point.y));
    draw();
}
} // namespace

// The skin is kept by reference, so it must outlive the dashboard.
Dashboard::Dashboard (const Skin& s) : skin (s)
{
    setInterceptsMouseClicks (false, false);
}

Dashboard::~Dashboard() = default;

void Dashboard::setFace (face::ChannelLayout newFace)
{
    laidOut = std::move (newFace);
    // Layers are cached, so a repaint alone could show the old sockets and curves again. The
    // number rises with each call, even when the new layout equals the old one.
    ++faceGeneration;
    repaint();
}

juce::Colour Dashboard::accentColour() const
{
    return idleInk (0.75f);
}

juce::Colour Dashboard::idleInk (float atLeast) const
{
    // The argument is a floor and not the final opacity. With an inkAlpha of 0.6, asking for 0.75
    // gives 0.75, but asking for 0.3 still gives 0.6.
    return skin.inks.ink.withAlpha (juce::jmax (skin.inks.inkAlpha, atLeast));
}

float Dashboard::squeezeFor (const juce::String& text, float height, float kerning, float maxWidth)
{
    return face::captionSqueeze (text, height, kerning, maxWidth);
}

void Dashboard::drawCaption (juce::Graphics& g, const juce::String& text, juce::Point<float> point, float maxWidth,
                             float boxWidth, juce::Colour ink, juce::Colour shadow, float height)
{
    face::engraveCaption (g, text, point, maxWidth, boxWidth, ink, shadow, height);
}

// The scale is not used: the drawing is in design units and relies on the transform already set on
// the context. Captions come last so that they lie over the art and the emblem.
void Dashboard::drawArtwork (juce::Graphics& g, float)
{
    const auto& geometry = skin.faceGeometry();
    const auto& art = skinArt (skin);

    if (art.dashboard.isValid())
        g.drawImage (art.dashboard, { 0.0f, 0.0f, designWidth, designHeight });

    if (skin.extraPlaces && ! skin.alternativeExtraPlaces)
    {
        const auto& emblem = art[Sprite::emblem];
        const auto box = geometry.emblemRect;

        if (emblem.isValid())
            g.drawImage (emblem, box, juce::RectanglePlacement::stretchToFit);
    }

    for (const auto& caption : skinCaptions())
        face::engraveCaption (g, caption, caption.accented ? skin.inks.secondInk : skin.inks.ink, skin.inks.shadow);
}

std::vector<face::EngravedCaption> Dashboard::skinCaptions() const
{
    const auto& geometry = skin.faceGeometry();
    std::vector<face::EngravedCaption> captions {
        { skin.gainLabel, { geometry.driveKnob.centre.x, geometry.driveCaptionY }, heights::control, 200.0f },
        { "TURBO", geometry.turboCaption, heights::control, 140.0f, 0.08f, true },
    };

    // A learnGateSize of 0 means the skin has no such control, and both words are left out.
    if (geometry.learnGateSize > 0.0f)
    {
        const auto centre = geometry.learnGateCaption;
        // The words stand half the gap to either side of the centre: a gap of 20 puts LEARN 10
        // units above it and GATE 10 below.
        const auto half = geometry.learnGateCaptionGap / 2.0f;
        captions.push_back ({ "LEARN", centre.translated (0.0f, -half), heights::small, 90.0f });
        captions.push_back ({ "GATE", centre.translated (0.0f, half), heights::small, 90.0f });
    }

    captions.push_back ({ skin.inLabel, geometry.gaugeCaptions[0], heights::control, 170.0f });
    captions.push_back ({ skin.outLabel, geometry.gaugeCaptions[1], heights::control, 170.0f });
    return captions;
}

std::vector<face::EngravedCaption> Dashboard::toneCaptions() const
{
    // Under the socket's chrome rim, clear of it and of the key row below.
    const auto socketHalf = skin.faceGeometry().socketSize * laidOut.rowScale / 2.0f;
    std::vector<face::EngravedCaption> captions;

    // With a socketSize of 60 and a rowScale of 0.9, socketHalf is 27 and the caption's centre
    // lies 28 units below the knob's. The name is put in capitals here because paintLive measures
    // the text as it stands.
    for (const auto& tone : laidOut.knobs)
        captions.push_back ({ tone.name.toUpperCase(), { tone.box.getCentreX(), tone.box.getCentreY() + socketHalf + 1.0f },
                              heights::small, tone.captionBox.getWidth(), 0.06f });

    return captions;
}

void Dashboard::drawAfterArtwork (juce::Graphics& g, float)
{
    const auto& geometry = skin.faceGeometry();
    const auto& art = skinArt (skin);

    if (const auto& socket = art[Sprite::socket]; socket.isValid())
    {
        // Scaled with the row, so that sockets shrink together with their knobs; toneCaptions uses
        // the same product to stay clear of the rim.
        const auto side = geometry.socketSize * laidOut.rowScale;

        for (const auto& tone : laidOut.knobs)
            g.drawImage (socket, juce::Rectangle<float> (side, side).withCentre (tone.box.getCentre()),
                         juce::RectanglePlacement::stretchToFit);
    }

    const auto& cell = art[Sprite::keyFrameCell];

    if (const auto& frame = laidOut.frame; frame.getWidth() > 0.0f && frame.getHeight() > 0.0f && cell.isValid())
    {
        const auto k = laidOut.keyRowScale;
        const auto y = frame.getY(), h = frame.getHeight();
        const auto left = k * geometry.keyFrameLeft;
        // The pitch of one key: keys 0 and 3 are three pitches apart, so x values of 100 and 220
        // give 40, or 36 at a row scale of 0.9.
        const auto c = (geometry.switchKeys[3].x - geometry.switchKeys[0].x) / 3.0f * k;
        auto x = frame.getX();
        const auto stretch = juce::RectanglePlacement::stretchToFit;

        // Each piece is drawn half a unit wider than the step to the next one, so that neighbours
        // overlap and no hairline gap shows between them.
        g.drawImage (art[Sprite::keyFrameLeft], { x, y, left + 0.5f, h }, stretch);
        x += left;

        // One cell for each key from firstRigKey on: 10 keys with a firstRigKey of 6 give 4 cells.
        // The loop leaves x where the right end piece begins.
        for (int i = laidOut.firstRigKey; i < (int) laidOut.keys.size(); ++i, x += c)
            g.drawImage (cell, { x, y, c + 0.5f, h }, stretch);

        g.drawImage (art[Sprite::keyFrameRight], { x, y, k * geometry.keyFrameRight + 0.5f, h }, stretch);
    }

    for (const auto& tone : laidOut.knobs)
    {
        // A curve needs two points to make a line; with fewer, a flat one at 0.5 stands in.
        const auto values = tone.curve.size() >= 2 ? tone.curve : std::vector<float> { 0.5f, 0.5f };
        const auto box = juce::Rectangle<float> (juce::jmin (tone.captionBox.getWidth(), 52.0f), laidOut.knobSize)
                             .withCentre (tone.captionBox.getCentre());

        // Drawn before the curve so that it lies beneath it, and skipped when the skin's shadow
        // colour is fully transparent.
        if (! skin.inks.curveShadow.isTransparent())
            face::drawCurveBand (g, tone.captionBox.translated (0.0f, 1.5f), values, skin.inks.curveShadow, laidOut.knobSize);

        face::drawValueCurve (g, box, values, curveThickness, idleInk (0.75f));
    }
}

// Takes 0 for undo and 1 for redo, which are also the indices of their recall keys. The shape is
// built around the origin as redo, then moved into place, mirrored for undo.
void Dashboard::drawArrow (juce::Graphics& g, int which) const
{
    const auto& geometry = skin.faceGeometry();
    const juce::Point<float> p { geometry.recallKeys[(size_t) which].x - geometry.recallMarkOffset,
                                 geometry.recallKeys[(size_t) which].y };

    // Angles clockwise from straight up, as addCentredArc measures them.
    juce::Path arrow;
    // Runs from -140 to 70 degrees, a sweep of 210.
    arrow.addCentredArc (0.0f, 0.0f, 6.0f, 6.0f, 0.0f, -2.4434609f, 1.2217305f, true);
    juce::Path stroked;
    // The stroke is turned into an outline so that shaft and head become one path and a
    // see-through colour is laid on both in a single fill.
    juce::PathStrokeType (1.56f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, arrow);

    // The arc ends at (6a, -6b), about (5.64, -2.05). The head's tip lies 5.1 units further along
    // the tangent, and its other corners 3.162 units outward and inward along the radius.
    const auto a = std::sin (juce::degreesToRadians (70.0f)), b = std::cos (juce::degreesToRadians (70.0f));
    stroked.addTriangle (6.0f * a + 5.1f * b, 5.1f * a - 6.0f * b,
                         6.0f * a + 3.162f * a, -6.0f * b - 3.162f * b,
                         6.0f * a - 3.162f * a, -6.0f * b + 3.162f * b);

    // The mirroring has to happen before the move; the other way round it would throw the undo
    // arrow to the far side of the origin.
    auto place = juce::AffineTransform::translation (p);
    if (which == 0)
        place = juce::AffineTransform::scale (-1.0f, 1.0f).translated (p);

    const bool possible = which == 0 ? getHistoryMarks().canUndo : getHistoryMarks().canRedo;
    const auto colour = idleInk (possible ? 1.0f : 0.35f);

    if (! skin.inks.highlight.isTransparent())
    {
        // Fades with the arrow: a highlight of alpha 0.4 under an arrow of alpha 0.35 is drawn at
        // 0.14. It goes first, one unit lower, so that the arrow covers all but its edge.
        g.setColour (skin.inks.highlight.withMultipliedAlpha (colour.getFloatAlpha()));
        g.fillPath (stroked, place.translated (0.0f, 1.0f));
    }

    g.setColour (colour);
    g.fillPath (stroked, place);
}

void Dashboard::paintLive (juce::Graphics& g)
{
    const auto& geometry = skin.faceGeometry();
    const auto style = embossOf (skin);

    for (int i = 0; i < 2; ++i)
        drawArrow (g, i);

    // Letters A to D stand at recall keys 2 to 5, after the two arrows. An activeRegister outside
    // 0 to 3 lights none of them.
    for (int i = 0; i < 4; ++i)
    {
        const juce::Point<float> p { geometry.recallKeys[(size_t) (2 + i)].x - geometry.recallMarkOffset, geometry.recallKeys[(size_t) (2 + i)].y };
        // The letters stand on the windscreen's sky: full ink on a dark halo.
        const auto colour = i == getHistoryMarks().activeRegister ? skin.inks.lit : idleInk (1.0f);
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + i));
        const juce::Rectangle<float> box { p.x - 15.0f, p.y - 13.0f, 30.0f, 26.0f };
        squeezedAbout (g, p, 0.75f, [&]
        {
            // The halo comes first, or it would cover the letter. Both are inside the same
            // squeeze, so their outlines match.
            face::drawHalo (g, face::labelOutline (letter, box, heights::control, 0.0f), 7.0f);
            style.drawIn (g, letter, box, heights::control, colour, 0.0f);
        });
    }

    for (const auto& key : laidOut.keys)
    {
        if (key.compact)
            continue;

        const auto q = key.captionBox.getCentre();
        // Box and squeeze share the centre q, so a long caption narrows evenly from both sides.
        const auto squeeze = squeezeFor (key.caption.toUpperCase(), heights::key, 0.04f, geometry.keyCaptionRoom);
        squeezedAbout (g, q, squeeze, [&]
        { style.drawIn (g, key.caption, { q.x - 60.0f, q.y - 10.0f, 120.0f, 20.0f }, heights::key,
                        idleInk (key.litWhenOff ? 1.0f : 0.3f), 0.04f); });
    }

    for (const auto& text : laidOut.groups)
        style.drawIn (g, text.text, text.box, heights::key, idleInk (1.0f), 0.04f);

    // Each tone knob is captioned with the name of the control it moves, under its socket.
    for (const auto& caption : toneCaptions())
    {
        // Measured with the caption's own height and kerning, the same values it is drawn with, so
        // the result fits maxWidth.
        const auto q = caption.centre;
        squeezedAbout (g, q, squeezeFor (caption.text, caption.height, caption.kerning, caption.maxWidth), [&]
        { style.drawIn (g, caption.text, { q.x - 60.0f, q.y - 8.0f, 120.0f, 16.0f }, caption.height, idleInk (0.9f), caption.kerning); });
    }
}

// Reaches from 40 units left of the first recall key to 20 right of the last: keys from 100 to 350
// give 60 to 370. The marks are drawn at a key's x less recallMarkOffset, so a change to that
// offset has to be checked against this box.
juce::Rectangle<int> Dashboard::historyArea() const
{
    const auto& geometry = skin.faceGeometry();
    const auto left = geometry.recallKeys[0].x;
    return { juce::roundToInt (left - 40.0f), 0, juce::roundToInt (geometry.recallKeys[5].x - left + 60.0f), 47 };
}
} // namespace tamsvik::lanternfell
