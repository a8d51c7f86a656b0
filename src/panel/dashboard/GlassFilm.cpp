/*
 * Draws a faint film of light, dust, smudges and scratches into an image and lays it over the
 * component. paint renders the image when none is cached or the pixel scale has changed, and
 * resized drops it so that the next paint uses the new size. The marks come from one seeded random
 * sequence.
 */
#include "panel/dashboard/GlassFilm.h"

#include "face/Palette.h"

namespace tamsvik::lanternfell
{
namespace
{
// The roles the film draws with.
const juce::Colour& lightColour = palette::white;
const juce::Colour& clearColour = palette::clearBlack;
const juce::Colour& shadowColour = palette::black;
} // namespace

GlassFilm::GlassFilm()
{
    // Clicks go through to whatever lies beneath the film.
    setInterceptsMouseClicks (false, false);
}

juce::Image GlassFilm::renderFilm (float scale) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // 800 x 300 units at a scale of 1.5 give 1200 x 450 pixels; an empty component still gets a
    // valid, clear image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (w * scale)), juce::jmax (1, juce::roundToInt (h * scale)), true);

    if (w <= 0.0f || h <= 0.0f)
        return image;

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // Seeding afresh makes each render repeat the same marks. An added, removed or reordered
    // draw() shifts the marks after it.
    juce::Random random (seed);
    const auto draw = [&random] { return random.nextFloat(); };
    const juce::Rectangle<float> all { 0.0f, 0.0f, w, h };

    g.setGradientFill ({ lightColour.withAlpha (0.045f), 0.18f * w, 0.15f * h, palette::clearWhite, 0.75f * w, 0.9f * h, true });
    g.fillRect (all);

    g.setGradientFill ({ clearColour, w / 2.0f, h / 2.0f, shadowColour.withAlpha (0.22f), 0.0f, 0.0f, true });
    g.fillRect (all);

    {
        juce::ColourGradient sheen (palette::clearWhite, 0.3f * w, 0.0f, palette::clearWhite, 0.58f * w, h, false);
        sheen.addColour (0.5, lightColour.withAlpha (0.03f));
        g.setGradientFill (sheen);
        g.fillRect (all);
    }

    for (int i = 0; i < 420; ++i)
    {
        const auto a = draw(), b = draw();
        // The product of two draws favours small specks: 0.5 and 0.5 give 0.9, in a range from 0.5
        // to 2.1.
        const auto diameter = a * b * 1.6f + 0.5f;
        g.setColour (palette::glassDust.withAlpha (0.05f + 0.11f * draw()));
        const auto y = draw() * h;
        const auto x = draw() * w;
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre ({ x, y }));
    }

    for (int i = 0; i < 18; ++i)
    {
        const auto radius = 3.0f + 5.0f * draw();
        const auto cx = draw() * w;
        const auto cy = draw() * h;
        g.setGradientFill ({ palette::glassGlow.withAlpha (0.05f), cx, cy, palette::glassGlowClear, cx + radius, cy, true });
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre ({ cx, cy }));
    }

    for (int i = 0; i < 14; ++i)
    {
        // The first six scratches span 0.25 to 0.6 of the width, the others 12 to 42 units.
        const auto length = i > 5 ? 12.0f + 30.0f * draw() : (0.25f + 0.35f * draw()) * w;
        // Angles run from -18 to -4 degrees; scratches 4 and 9 are turned 70 further.
        const auto angle = juce::degreesToRadians (14.0f * draw() - 18.0f + (i % 5 == 4 ? 70.0f : 0.0f));
        // Braces fix the order of the two draws, x before y; the arguments of a plain call have no
        // such order.
        const juce::Point<float> start { draw() * w, draw() * h };
        const auto end = start + juce::Point<float> (std::cos (angle), std::sin (angle)) * length;
        const auto bend = (draw() - 0.5f) * 0.08f * length;
        const auto middle = (start + end) / 2.0f + juce::Point<float> (-std::sin (angle), std::cos (angle)) * bend;

        juce::Path scratch;
        scratch.startNewSubPath (start);
        scratch.quadraticTo (middle, end);
        const auto alpha = i > 5 ? 0.08f + 0.06f * draw() : 0.06f + 0.05f * draw();
        g.setColour (palette::glassStreak.withAlpha (alpha));
        g.strokePath (scratch, juce::PathStrokeType (0.45f + 0.3f * draw()));
    }

    return image;
}

void GlassFilm::paint (juce::Graphics& g)
{
    const auto scale = (float) g.getInternalContext().getPhysicalPixelScaleFactor();
    if (film.isNull() || std::abs (scale - filmScale) > 0.001f)
    {
        film = renderFilm (scale);
        filmScale = scale;
    }
    g.drawImage (film, getLocalBounds().toFloat());
}
} // namespace tamsvik::lanternfell
