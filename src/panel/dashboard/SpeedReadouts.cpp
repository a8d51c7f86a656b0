/*
 * Draws the dashboard's speed in two forms, a header strip that shares its space with a title and
 * subtitle, and a large read-out of its own. Both run a 10 Hz timer that calls poll, which rounds
 * the source's value, remembers it and reports a change; a repaint follows only then, or when the
 * header gets new texts. The header's paint first asks headerLayout how many rows to use, so the
 * widths and gaps in these two methods must stay in step.
 */
#include "panel/dashboard/SpeedReadouts.h"

#include "face/Drawing.h"
#include "face/LabelFont.h"
#include "face/Palette.h"

#include <cmath>

namespace tamsvik::lanternfell
{
namespace
{
constexpr int pollHz = 10;

float widthOf (const juce::Font& font, const juce::String& text) { return font.getStringWidthFloat (text); }

/** The glyphs of a text that fit in a width, with an ellipsis when some were dropped. */
juce::String fitted (const juce::Font& font, const juce::String& text, float room)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    // Counts the glyphs whose right edge lies within the room: edges at 10, 20, 30 and 40 with a
    // room of 35 keep three. With no room at all a non-empty text becomes the ellipsis alone, and
    // an empty text comes back as it is.
    auto kept = 0;
    while (kept < glyphs.getNumGlyphs() && glyphs.getGlyph (kept).getRight() <= room)
        ++kept;

    if (kept == glyphs.getNumGlyphs())
        return text;

    return text.substring (0, kept) + juce::String::charToString ((juce::juce_wchar) 0x2026);
}

/** Draws a text in a box, the box's width capped at what the text needs. */
void drawIn (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
             juce::Justification justification)
{
    g.setFont (font);
    // The last argument turns off JUCE's own ellipsis, so glyphs that do not fit are simply left
    // out. Callers that measure a text add 2 pixels of slack to its box.
    g.drawText (text, box, justification, false);
}
} // namespace

bool SpeedPoll::poll()
{
    const auto value = speedSource ? speedSource() : 0.0;
    // Clamping before rounding keeps the result within an int; NaN and the infinities fail the
    // finite test and give 0. For example 87.4 becomes 87 and 87.5 becomes 88.
    const auto rounded = std::isfinite (value) ? (int) std::lround (juce::jlimit (-1.0e6, 1.0e6, value)) : 0;
    // The comparison uses the unclamped number, which starts at -1, so a first reading of 0 counts
    // as a change and gets painted. Going from -3 to -4 counts too, although shownSpeed gives 0
    // for both.
    if (rounded == speed)
        return false;
    speed = rounded;
    return true;
}

//==============================================================================
NavHeader::NavHeader()
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (pollHz);
}

NavHeader::~NavHeader() = default;

juce::Font NavHeader::largeFont() { return face::labelFont (largeHeight).withExtraKerningFactor (0.04f); }
juce::Font NavHeader::smallFont() { return face::labelFont (smallHeight).withExtraKerningFactor (0.04f); }

void NavHeader::setTexts (const juce::String& newTitle, const juce::String& newSubtitle)
{
    title = newTitle;
    subtitle = newSubtitle;
    repaint();
}

void NavHeader::timerCallback()
{
    // poll stands first so that the stored speed keeps following the source while the header does
    // not show it.
    if (poll() && showSpeed)
        repaint();
}

HeaderLayout NavHeader::headerLayout (const juce::String& titleText, const juce::String& subtitleText, int speedValue) const
{
    const auto large = largeFont(), small = smallFont();
    // The unit and the number each get 2 pixels of slack; 8 is the gap between title and number
    // and 6 the gap between number and unit, as in paint.
    const auto speedPart = showSpeed ? widthOf (small, "KM/H") + 2.0f + widthOf (large, juce::String (juce::jmax (speedValue, 0))) + 2.0f + 8.0f + 6.0f
                                     : 0.0f;
    const auto subtitleWidth = widthOf (small, subtitleText);

    HeaderLayout layout;
    layout.rowWidth = subtitleWidth + 2.0f + widthOf (large, titleText) + 2.0f + 10.0f + speedPart;
    const auto usable = juce::jmax ((float) getWidth() - 16.0f, 0.0f);
    // What is left once everything but the subtitle has its width. With 300 usable, a subtitle of
    // 120, a title of 80 and a speed part of 100, one row needs 314, the rest takes 192 and the
    // subtitle gets 108.
    layout.subtitleRoom = juce::jmax (usable - (layout.rowWidth - subtitleWidth - 2.0f), 0.0f);

    if (usable < layout.rowWidth)
    {
        // More rows are used only if the height gives each at least smallHeight: three rows need
        // about 63.7 pixels and two about 42.5. A lower header stays on one row, with the subtitle
        // cut to its room.
        const auto n = subtitleText.isNotEmpty() ? 3 : 2;
        if ((float) juce::jmax (getHeight(), 0) >= (float) n * smallHeight)
            layout.rows = n;
    }

    layout.subtitle = fitted (small, subtitleText, layout.subtitleRoom);
    return layout;
}

void NavHeader::paint (juce::Graphics& g)
{
    const auto large = largeFont(), small = smallFont();
    const auto layout = headerLayout (title, subtitle, shownSpeed());
    const auto bounds = getLocalBounds().toFloat();
    const auto usable = juce::jmax (bounds.getWidth() - 16.0f, 0.0f);
    const auto x0 = bounds.getX() + 8.0f;
    const auto speedText = juce::String (shownSpeed());
    const auto dim = face::mutedInk.withAlpha (0.8f);

    if (layout.rows == 1)
    {
        // Pieces are cut off this row in order of priority: unit, number, title, and the subtitle
        // gets the remainder. The jmin calls keep each cut within what is left, so a narrow header
        // loses the subtitle first.
        auto row = juce::Rectangle<float> (x0, bounds.getY(), usable, bounds.getHeight());

        if (showSpeed)
        {
            g.setColour (dim);
            const auto unitWidth = juce::jmin (row.getWidth(), widthOf (small, "KM/H") + 2.0f);
            drawIn (g, small, "KM/H", row.removeFromRight (unitWidth), juce::Justification::centredRight);
            row.removeFromRight (juce::jmin (6.0f, row.getWidth()));
            g.setColour (face::paperInk);
            const auto numberWidth = juce::jmin (row.getWidth(), widthOf (large, speedText) + 2.0f);
            drawIn (g, large, speedText, row.removeFromRight (numberWidth), juce::Justification::centredRight);
            row.removeFromRight (juce::jmin (8.0f, row.getWidth()));
        }

        g.setColour (face::paperInk);
        const auto titleWidth = juce::jmin (row.getWidth(), widthOf (large, title) + 2.0f);
        drawIn (g, large, title, row.removeFromLeft (titleWidth), juce::Justification::centredLeft);
        row.removeFromLeft (juce::jmin (10.0f, row.getWidth()));
        g.setColour (dim);
        g.setFont (small);
        // One line at a minimum scale of 1.0 forbids squeezing; the text was already shortened by
        // headerLayout.
        g.drawFittedText (layout.subtitle, row.toNearestInt(), juce::Justification::centredLeft, 1, 1.0f);
        return;
    }

    const auto rowHeight = bounds.getHeight() / (float) layout.rows;
    auto rowAt = [&] (int i) { return juce::Rectangle<float> (x0, bounds.getY() + rowHeight * (float) i, usable, rowHeight); };

    g.setColour (face::paperInk);
    drawIn (g, large, title, rowAt (0), juce::Justification::centredLeft);

    if (layout.rows == 3)
    {
        const auto row = rowAt (1);
        const auto needed = widthOf (small, subtitle) + 2.0f;
        g.setColour (dim);
        if (needed > usable && needed > 0.0f)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            // Here the whole subtitle is drawn, squeezed sideways about the row's left edge: a
            // need of 400 in 300 usable gives a scale of 0.75. The saved state ends with this
            // block, so the speed row is not squeezed.
            g.addTransform (juce::AffineTransform::scale (usable / needed, 1.0f, row.getX(), row.getY()));
            drawIn (g, small, subtitle, row.withWidth (needed), juce::Justification::centredLeft);
        }
        else
        {
            drawIn (g, small, subtitle, row, juce::Justification::centredLeft);
        }
    }

    if (showSpeed)
    {
        // The speed takes the last row, which is the second without a subtitle and the third with
        // one. It is built from the left here, number before unit.
        auto row = rowAt (layout.rows - 1);
        g.setColour (face::paperInk);
        const auto numberWidth = juce::jmin (row.getWidth(), widthOf (large, speedText) + 2.0f);
        drawIn (g, large, speedText, row.removeFromLeft (numberWidth), juce::Justification::centredLeft);
        row.removeFromLeft (juce::jmin (6.0f, row.getWidth()));
        g.setColour (dim);
        drawIn (g, small, "KM/H", row, juce::Justification::centredLeft);
    }
}

//==============================================================================
SpeedHud::SpeedHud()
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (pollHz);
}

SpeedHud::~SpeedHud() = default;

void SpeedHud::timerCallback()
{
    if (poll())
        repaint();
}

void SpeedHud::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // Outlines let the texts be centred by their drawn shape instead of by font metrics, and give
    // the halo and the fill the same path.
    const auto outline = [] (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        return path;
    };

    auto number = outline (face::labelFont (0.62f * h).withExtraKerningFactor (0.06f), juce::String (shownSpeed()));
    auto unit = outline (face::labelFont (0.2f * h).withExtraKerningFactor (0.2f), "KM/H");

    const auto centreOn = [w] (juce::Path& path, float centreY)
    {
        const auto box = path.getBounds();
        path.applyTransform (juce::AffineTransform::translation (w / 2.0f - box.getCentreX(), centreY - box.getCentreY()));
    };
    // Sizes and places follow the height: at 100 pixels the number's font is 62 high and centred
    // at y 40, the unit's is 20 high and centred at 86. The number is centred afresh on each
    // paint, so it stays in the middle when its digits change.
    centreOn (number, 0.4f * h);
    centreOn (unit, 0.86f * h);

    juce::Path both (number);
    both.addPath (unit);

    // A dark halo and rim under a faint glow: the figures read on a bright sky as on a dark one.
    const juce::Colour colour (ink);
    face::drawHalo (g, both, 0.12f * h);
    g.setColour (colour);
    g.fillPath (both);
}
} // namespace tamsvik::lanternfell
