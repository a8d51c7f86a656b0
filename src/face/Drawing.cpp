/*
 * Paints the small pieces the face is built from: labels, engraved text, glows, curves and grain.
 * Engraved text goes through drawLayer, which calls drawLabel up to three times with shifted
 * boxes. The curve keys shape their values first and leave the line itself to drawValueCurve.
 * Nothing is kept between calls except one constant flat curve, so the result depends on the
 * arguments and the Graphics state alone.
 */
#include "face/Drawing.h"

#include "face/LabelFont.h"

namespace tamsvik::face
{
namespace
{
constexpr float curveThickness = 1.8042579f;

// The ink goes last so that it covers the middle of both relief copies and leaves only their
// offset edges showing. Their alpha is multiplied by the ink's, so faded text fades its relief
// too: a shadow of alpha 0.6 under ink of alpha 0.5 is drawn at 0.3.
void drawLayer (const EmbossStyle& style, juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                float height, juce::Colour colour, float kerning)
{
    if (! style.shadow.isTransparent())
        drawLabel (g, text, box.translated (0.0f, -1.0f), height,
                   style.shadow.withMultipliedAlpha (colour.getFloatAlpha()), kerning, style.stroke);

    if (! style.highlight.isTransparent())
        drawLabel (g, text, box.translated (0.0f, 1.0f), height,
                   style.highlight.withMultipliedAlpha (colour.getFloatAlpha()), kerning, style.stroke);

    drawLabel (g, text, box, height, colour, kerning, style.stroke);
}
} // namespace

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                juce::Colour colour, float kerning, float stroke)
{
    g.setColour (colour);
    const auto font = labelFont (height).withExtraKerningFactor (kerning);

    // Plain text can go straight to drawText; a stroke needs the glyphs as a path, so the rest of
    // the method lays them out by hand.
    if (stroke <= 0.0f)
    {
        g.setFont (font);
        g.drawText (text, box, juce::Justification::centred, false);
        return;
    }

    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, box.getWidth(), false);
    // A count of -1 means all the glyphs, and true includes whitespace. The line was laid out at
    // the origin, so the difference of the two centres is the move that centres it in the box.
    const auto bounds = glyphs.getBoundingBox (0, -1, true);
    glyphs.moveRangeOfGlyphs (0, -1, box.getCentreX() - bounds.getCentreX(), box.getCentreY() - bounds.getCentreY());

    juce::Path letters;
    glyphs.createPath (letters);
    g.fillPath (letters);
    g.strokePath (letters, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void EmbossStyle::drawIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                          juce::Colour colour, float kerning) const
{
    drawLayer (*this, g, text.toUpperCase(), box, height, colour, kerning);
}

void EmbossStyle::drawInRect (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                              juce::Colour colour, float kerning) const
{
    drawLayer (*this, g, text, box, height, colour, kerning);
}

void drawGlowStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    juce::Path outline;
    // The stroke is turned into a shape of its own first, because a shadow cast from the path
    // itself would fill its whole interior instead of following the line.
    juce::PathStrokeType (1.6f).createStrokedPath (outline, path);
    juce::DropShadow (colour, 6, {}).drawForPath (g, outline);
    g.setColour (colour.withMultipliedAlpha (0.75f));
    g.fillPath (outline);
}

void drawHalo (juce::Graphics& g, const juce::Path& glyphs, float radius, juce::Colour colour)
{
    // A wide soft shadow, a tight one and a dark rim: dense right at the glyphs, fading beyond them.
    const auto r = juce::jmax (1, juce::roundToInt (radius));
    // For a radius of 6 the two blurs are 6 and 2 and the rim is 1.8 wide, half of it outside the
    // glyphs. The lower limits of 1 keep a small radius from rounding to no blur.
    juce::DropShadow (colour.withMultipliedAlpha (0.9f), r, {}).drawForPath (g, glyphs);
    juce::DropShadow (colour, juce::jmax (1, r / 3), {}).drawForPath (g, glyphs);
    g.setColour (colour.withMultipliedAlpha (0.85f));
    g.strokePath (glyphs, juce::PathStrokeType (juce::jmax (1.0f, radius * 0.3f), juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
}

juce::Path labelOutline (const juce::String& text, juce::Rectangle<float> box, float height, float kerning)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (labelFont (height).withExtraKerningFactor (kerning), text, 0.0f, 0.0f, box.getWidth(), false);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                          juce::Justification::centred);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline;
}

void drawValueCurve (juce::Graphics& g, juce::Rectangle<float> box, const std::vector<float>& values,
                     float thickness, juce::Colour colour)
{
    // One value would make the divisor below zero, and an empty list would wrap size() - 1 around.
    if (values.size() < 2)
        return;

    juce::Path curve;
    const auto last = (float) (values.size() - 1);

    for (size_t i = 0; i < values.size(); ++i)
    {
        // The first value sits on the left edge and the last on the right. Three values in a box
        // at x 10, 20 wide, land at 10, 20 and 30. Y grows downwards, so the height is subtracted
        // from the bottom.
        const juce::Point<float> point { box.getX() + (float) i * box.getWidth() / last,
                                         box.getBottom() - box.getHeight() * juce::jlimit (0.0f, 1.0f, values[i]) };

        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawSweepStrip (juce::Graphics& g, juce::Rectangle<float> box, bool rising, juce::Colour colour)
{
    std::vector<float> values (48);

    for (size_t i = 0; i < values.size(); ++i)
    {
        auto c = (float) i / 47.0f;
        // A falling curve is the rising one read backwards, so it starts on the flat top and ends
        // at 0.
        c = rising ? c : 1.0f - c;

        if (c <= 0.36f)
            values[i] = c / 0.42f;
        else if (c >= 0.48f)
            values[i] = 1.0f;
        else
        {
            // A quadratic bend from the slope into the flat top.
            const auto e = (c - 0.36f) / 0.12f;
            // A Bezier in value with its control point at 1. It starts at 0.36 / 0.42 = 0.857,
            // where the slope ends, and leaves at the slope's own rate of 1 / 0.42, so there is no
            // step or kink. Halfway, at e = 0.5, it gives 0.964. Changing one of these constants
            // means changing the others.
            values[i] = (1.0f - e) * (1.0f - e) * 0.85714287f + 2.0f * e * (1.0f - e) + e * e;
        }
    }

    const auto side = juce::jmin (box.getWidth(), box.getHeight());
    const auto curveBox = juce::Rectangle<float> (0.52f * side, 0.25f * side).withCentre (box.getCentre());
    drawValueCurve (g, curveBox, values, curveThickness, colour);
}

void drawCurveBand (juce::Graphics& g, juce::Rectangle<float> box, const std::vector<float>& values,
                    juce::Colour colour, float height)
{
    // drawValueCurve draws nothing for fewer than two values, so this stands in for a missing
    // curve.
    static const std::vector<float> flat { 0.5f, 0.5f };
    const auto curveBox = juce::Rectangle<float> (juce::jmin (box.getWidth(), 52.0f), height).withCentre (box.getCentre());
    drawValueCurve (g, curveBox, values.size() < 2 ? flat : values, curveThickness, colour);
}

void drawGrain (juce::Graphics& g, const juce::Path& outline, const GrainLook& look)
{
    if (look.density <= 0.0f)
        return;

    const auto bounds = outline.getBounds();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    // Seeding from the box's position and width repeats the same fibres on each repaint, so the
    // grain does not shimmer.
    juce::Random random ((juce::int64) (131.0f * x + 7919.0f * y + 31.0f * w));

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (outline);

    const auto light = look.light.brighter (0.9f);
    const auto dark = look.dark.darker (0.6f);
    // The count follows the area: a box of 110 by 40 at density 0.5 gets 10 fibres, and then 10 /
    // 8 = 1 cluster of flecks in the second loop.
    const auto fibres = juce::roundToInt (w * look.density * h / 220.0f);

    for (int i = 0; i < fibres; ++i)
    {
        // All ten numbers are drawn up front, in a fixed order. Adding, removing or swapping a
        // draw changes the rest of the grain.
        const auto r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat(), r4 = random.nextFloat();
        const auto r5 = random.nextFloat(), r6 = random.nextFloat(), r7 = random.nextFloat(), r8 = random.nextFloat();
        const auto r9 = random.nextFloat(), r10 = random.nextFloat();

        // About three quarters of the fibres lean near -0.35 radians and the others near 1.1, each
        // up to 0.25 either way.
        const auto angle = (r1 < 0.75f ? -0.35f : 1.1f) + (r2 - 0.5f) * 0.5f;
        // Between 4 and 22 percent of the width; multiplying two random numbers makes long fibres
        // rare.
        const auto length = (r3 * 0.18f * r4 + 0.04f) * w;
        const juce::Point<float> start { x + r6 * w, y + r5 * h };
        const juce::Point<float> direction { std::cos (angle), std::sin (angle) };
        const auto end = start + direction * length;
        const auto bend = (r7 - 0.5f) * 0.06f * length;
        const auto control = (start + end) * 0.5f + juce::Point<float> (-direction.y, direction.x) * bend;

        juce::Path fibre;
        fibre.startNewSubPath (start);
        fibre.quadraticTo (control, end);
        g.setColour (r8 < 0.7f ? light.withAlpha ((0.09f + 0.11f * r9) * look.density)
                               : dark.withAlpha ((0.12f + 0.12f * r9) * look.density));
        g.strokePath (fibre, juce::PathStrokeType (0.3f + 0.4f * r10, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
    }

    g.setColour (light.withAlpha (0.1f * look.density));

    for (int i = 0; i < fibres / 8; ++i)
    {
        const auto r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat();
        const juce::Point<float> centre { x + r2 * w, y + r1 * h };
        const auto angle = r3 * juce::MathConstants<float>::twoPi;
        const juce::Point<float> direction { std::cos (angle), std::sin (angle) };
        // Each cluster is 4 to 7 short parallel lines, scattered up to 1.5 units from its centre
        // on either axis.
        const auto lines = 4 + random.nextInt (4);

        for (int k = 0; k < lines; ++k)
        {
            const auto dy = (random.nextFloat() - 0.5f) * 3.0f;
            const auto dx = (random.nextFloat() - 0.5f) * 3.0f;
            const auto start = centre + juce::Point<float> (dx, dy);
            const auto end = start + direction * (1.5f + 2.5f * random.nextFloat());
            g.drawLine ({ start, end }, 0.4f);
        }
    }
}

} // namespace tamsvik::face
