/*
 * Holds two small indicators that work alike: a 30 Hz timer polls a source function, tick turns
 * the reading into a shown value, and paint draws from that value alone. A repaint is asked for
 * only when the shown value has moved enough to matter, so a steady source costs no drawing. The
 * meter works in decibels and maps them to a share of its column, while the lamp works in
 * strengths from 0 to 1 with a timed peak.
 */
#include "face/Meters.h"

#include "face/Palette.h"
#include "face/UnitValue.h"

#include <cmath>

namespace tamsvik::face
{
namespace
{
constexpr float silenceDb = -90.0f;
using palette::hotRed;
using palette::lampWell;

/** Which colour a lit part has at a height of the column (0 .. 1): 0 cool, 1 warm, 2 hot. */
int levelBand (float at) noexcept
{
    // On the meter's scale 0.8 is -7.2 dB and 0.94 is about +2 dB. Of the 26 segments the lowest
    // 21 are cool, the next 3 warm and the top 2 hot.
    if (at > 0.94f)
        return 2;

    return at > 0.8f ? 1 : 0;
}

juce::Colour bandColour (int band) noexcept
{
    return band == 2 ? hotRed : (band == 1 ? warm : accent);
}

juce::Colour levelColour (float at) noexcept
{
    return bandColour (levelBand (at));
}

int dotGlowRadius (float dotSize) noexcept
{
    return juce::jmax (1, juce::roundToInt (0.6f * dotSize));
}

/** The side of the square that holds a dot and its glow, in units. */
float dotCell (float dotSize) noexcept
{
    // Two more units on each side keep the glow clear of the image's edge: a dot of 8 has a glow
    // of 5 and a cell of 22.
    return dotSize + 2.0f * (float) (dotGlowRadius (dotSize) + 2);
}

/** A level that a broken source cannot push off the scale for good. */
float saneLevel (float db) noexcept
{
    // An infinite level would stay infinite however often 1.3 was taken off it, so the meter could
    // never fall again.
    return std::isnan (db) ? silenceDb : juce::jlimit (-200.0f, 200.0f, db);
}
} // namespace

SegmentMeter::SegmentMeter (std::function<float()> levelSource) : source (std::move (levelSource))
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (30);
}

SegmentMeter::~SegmentMeter() = default;

float SegmentMeter::fill() const noexcept
{
    // -60 dB gives 0, -27 dB gives 0.5 and +6 dB gives 1.
    return juce::jlimit (0.0f, 1.0f, (shown + 60.0f) / 66.0f);
}

int SegmentMeter::litSegments() const noexcept
{
    int lit = 0;

    // A segment counts once the fill reaches its middle, the same rule paint uses: a fill of 0.5
    // lights 13.
    for (int i = 0; i < segmentCount; ++i)
        if ((float) (i + 0.5) / (float) segmentCount <= fill())
            ++lit;

    return lit;
}

void SegmentMeter::timerCallback()
{
    tick();
}

void SegmentMeter::tick()
{
    const auto level = source ? saneLevel (source()) : silenceDb;
    // From -10 dB a drop to -30 dB shows -11.3 first, while a rise is taken over at once.
    const auto next = juce::jmax (shown - 1.3f, level);

    // A smaller change leaves the shown level alone, so slow drift adds up until it passes 0.05
    // dB.
    if (std::abs (next - shown) > 0.05f)
    {
        shown = next;
        repaint();
    }
}

void SegmentMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto f = fill();

    if (dotCount <= 0)
    {
        const auto inset = w >= 36.0f ? 12.0f : 0.2f * w;
        const auto usable = juce::jmax (h - 28.0f, 0.0f);
        const auto pitch = usable / (float) segmentCount;

        for (int i = 0; i < segmentCount; ++i)
        {
            const auto at = ((float) i + 0.5f) / (float) segmentCount;
            // Segments count from the bottom. With a height of 288, 260 are usable and the pitch
            // is 10, so each segment is 7 high with 1.5 free above and below.
            const auto top = y + 14.0f + usable - (float) (i + 1) * pitch + 1.5f;
            const auto colour = levelColour (at);
            g.setColour (at > f ? colour.withAlpha (0.1f) : colour);
            g.fillRoundedRectangle (x + inset, top, juce::jmax (w - 2.0f * inset, 0.0f), pitch - 3.0f, 1.5f);
        }
        return;
    }

    if (dotSize <= 0.0f)
        return;

    const auto n = (float) dotCount;
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto cell = dotCell (dotSize);

    // Unlit dots are not drawn, so the loop ends at the first one: of 20 dots a fill of 0.5 draws
    // 10.
    for (int k = 0; k < dotCount && (float) k / n < f; ++k)
    {
        const juce::Point<float> centre { x + w * 0.5f, y + h - h / n * ((float) k + 0.5f) };
        const auto& image = dotImage (levelBand ((float) (k + 1) / n), scale);
        g.drawImage (image, juce::Rectangle<float> (cell, cell).withCentre (centre));
    }
}

const juce::Image& SegmentMeter::dotImage (int band, float scale)
{
    // The three images share one size and scale, so a change of either drops them all; each is
    // drawn again when its colour is next needed.
    if (std::abs (scale - dotsScale) > 0.001f || dotSize != dotsSize)
    {
        dots = {};
        dotsScale = scale;
        dotsSize = dotSize;
    }

    auto& image = dots[(size_t) band];

    if (! image.isValid())
    {
        const auto cell = dotCell (dotSize);
        const auto pixels = juce::jmax (1, juce::roundToInt (cell * scale));
        image = juce::Image (juce::Image::ARGB, pixels, pixels, true);
        juce::Graphics g (image);
        // Uses the rounded pixel count, so that the cell fills the image exactly: 22 units at
        // scale 1.25 are 27.5, drawn across 28 pixels.
        g.addTransform (juce::AffineTransform::scale ((float) pixels / cell));
        const auto colour = bandColour (band);
        juce::Path dot;
        dot.addEllipse (juce::Rectangle<float> (dotSize, dotSize).withCentre ({ cell * 0.5f, cell * 0.5f }));
        juce::DropShadow (colour, dotGlowRadius (dotSize), {}).drawForPath (g, dot);
        g.setColour (colour);
        g.fillPath (dot);
    }

    return image;
}

//==============================================================================
Lamp::Lamp (juce::Image lampSprite, std::function<float()> lampSource, double hold, double fall)
    : sprite (std::move (lampSprite)), source (std::move (lampSource)), holdMs (hold), fallMs (fall > 1.0 ? fall : 1.0)
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (30);
}

Lamp::~Lamp() = default;

void Lamp::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes());
}

void Lamp::tick (double nowMs)
{
    const auto v = source ? unitClamp (source()) : 0.0f;

    // An equal or higher reading restarts the hold. Once hold and fall are over, a lower reading
    // may become the new peak.
    if (v >= heldPeak || nowMs - peakTimeMs > holdMs + fallMs)
    {
        heldPeak = v;
        peakTimeMs = nowMs;
    }

    const auto age = nowMs - peakTimeMs;
    // With a hold of 100 ms, a fall of 400 ms and a peak of 0.8, an age of 300 ms gives 0.8 * (1 -
    // 200 / 400) = 0.4.
    const auto decayed = age <= holdMs ? heldPeak
                                       : heldPeak * (float) juce::jmax (0.0, 1.0 - (age - holdMs) / fallMs);
    const auto next = juce::jmax (decayed, v);

    // The second test lets the last small step to exactly 0 through; without it a faint light
    // could stay on.
    if (std::abs (next - shown) > 0.01f || ((next == 0.0f) != (shown == 0.0f)))
    {
        shown = next;
        repaint();
    }
}

void Lamp::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (sprite.isValid())
    {
        if (shown > 0.0f)
        {
            g.setOpacity (shown);
            g.drawImage (sprite, bounds);
        }
        return;
    }

    if (diameter <= 0.0f)
        return;

    const auto disc = juce::Rectangle<float> (diameter, diameter).withCentre (bounds.getCentre());
    g.setColour (lampWell);
    g.fillEllipse (disc);
    g.setColour (palette::white.withAlpha (0.16f));
    g.drawEllipse (disc.reduced (0.6f), 0.9f);

    if (shown > 0.0f)
    {
        juce::Path glow;
        // The lit part is smaller than the disc, 7.6 across for a diameter of 10, so a rim of the
        // dark well still shows.
        glow.addEllipse (disc.reduced (0.12f * diameter));
        juce::DropShadow (colour.withAlpha (shown), juce::jmax (1, juce::roundToInt (0.9f * diameter)), {})
            .drawForPath (g, glow);
        g.setColour (colour.withAlpha (shown));
        g.fillPath (glow);
    }
}

} // namespace tamsvik::face
