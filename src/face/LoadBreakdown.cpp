/*
 * Draws a panel of processing loads from a shared LoadRecords object and turns the same figures
 * into a text report. The slots to list are picked once, in the constructor, and that list sets
 * the panel's height, its rows and the report's lines. No figure is kept between frames: a 15 Hz
 * timer asks for a repaint, and paint reads the records afresh. Mean and worst figures pass
 * through shownLoad first, so NaN or infinity becomes a plain number before it reaches text, bars
 * or warning colours. Clicks are matched against fixed coordinates that repeat those of the two
 * painted buttons.
 */
#include "face/LoadBreakdown.h"

#include "face/LabelFont.h"
#include "face/Palette.h"

#include <cmath>

namespace tamsvik
{
namespace
{
using namespace face;

constexpr float textHeight = 13.0f;

/** A figure fit to show: not a number reads as 0, and no load is negative. */
float shownLoad (float percent) noexcept
{
    // Positive infinity becomes 1000 so that it still counts as an overload, while NaN and
    // negative infinity fail the comparison and become 0. A finite -3 is raised to 0.
    return std::isfinite (percent) ? std::max (0.0f, percent) : (percent > 0.0f ? 1000.0f : 0.0f);
}

/** Draws a text as one line of glyphs with extra letter spacing, placed in
    the box by the justification's horizontal and vertical flags. */
void drawSpaced (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float spacing, int flags)
{
    if (text.isEmpty())
        return;

    const auto font = labelFont (textHeight);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const int count = glyphs.getNumGlyphs();
    const float extra = spacing * font.getHeight();
    // Gaps lie only between glyphs, so four glyphs get three. Counting one after the last would
    // push centred and right-aligned text too far left.
    const float total = font.getStringWidthFloat (text) + extra * (float) (count - 1);

    float x = box.getX();
    if ((flags & juce::Justification::horizontallyCentred) != 0)
        x += (box.getWidth() - total) / 2.0f;
    else if ((flags & juce::Justification::right) != 0)
        x += box.getWidth() - total;

    // Text is placed by its baseline. With an ascent of 10 and a descent of 3 the baseline sits
    // 3.5 below the middle of the box, which leaves 6.5 of text on either side of it.
    float baseline = box.getY() + box.getHeight() / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f;
    if ((flags & juce::Justification::top) != 0)
        baseline = box.getY() + font.getAscent();
    else if ((flags & juce::Justification::bottom) != 0)
        baseline = box.getBottom() - font.getDescent();

    // The line was laid out without extra spacing, so each glyph makes up for all the gaps before
    // it: the first stays put, the third moves by two gaps.
    for (int i = 0; i < count; ++i)
        glyphs.moveRangeOfGlyphs (i, 1, (float) i * extra, 0.0f);

    // A count of -1 means every glyph up to the end. The line was built at the origin, so this one
    // move puts it in its final place.
    glyphs.moveRangeOfGlyphs (0, -1, x, baseline);
    glyphs.draw (g);
}

// The format must take one string and two doubles, in that order. A line longer than 95 characters
// is cut, not written past the buffer.
juce::String printed (const char* format, const char* label, double mean, double worst)
{
    char line[96];
    std::snprintf (line, sizeof (line), format, label, mean, worst);
    return line;
}
} // namespace

LoadBreakdown::LoadBreakdown (LoadRecords& recordsIn)
    : titleInk (paperInk),
      activeInk (lilac.withAlpha (0.85f)),
      bypassedInk (lilac.withAlpha (0.45f)),
      records (recordsIn),
      listed (listedSlots (recordsIn.productStages()))
{
    toClipboard = [] (const juce::String& text)
    {
        // Without a display there is no clipboard to own.
        if (! juce::Desktop::getInstance().isHeadless())
            juce::SystemClipboard::copyTextToClipboard (text);
    };

    // The 164 is the fixed part of what paint stacks up: 4 + 24 for the title, 64 for the history,
    // 6 of gap, 26 for the overrun line, 8 of gap, 24 for the buttons and 8 below them. Ten listed
    // slots give 164 + 220 = 384.
    setSize (360, 164 + rowHeight * (int) listed.size());
    startTimerHz (15);
}

LoadBreakdown::~LoadBreakdown()
{
    stageName = nullptr;
    // Stopped while the fields a tick uses still exist; the Timer base is destroyed only after
    // them.
    stopTimer();
}

const std::array<LoadBreakdown::StageLabels, LoadRecords::slotCount>& LoadBreakdown::stageLabels() noexcept
{
    // The position in this table is the slot number, so the order must not change: labelFor's 9,
    // 13 and 14 mean CHORUS, CAB IR and LIMIT here.
    static const std::array<StageLabels, LoadRecords::slotCount> labels { {
        { "TOTAL", "ALL STAGES" }, { "TUNER", "TUNER" },   { "GATE", "GATE" },         { "COMP", "COMPRESSOR" },
        { "OCTAVE", "OCTAVE" },    { "ENVELOPE", "ENV FILTER" }, { "DRIVE", "DRIVE" }, { "AMP", "AMP MODEL" },
        { "AMP EQ", "AMP EQ" },    { "CHORUS", "CHORUS" }, { "PHASER", "PHASER" },     { "DELAY", "DELAY" },
        { "REVERB", "REVERB" },    { "CAB IR", "CABINET" }, { "LIMIT", "LIMITER" },    { "OUT", "OUTPUT" },
    } };
    return labels;
}

int LoadBreakdown::rowOfSlot (int slot) noexcept
{
    // A stage can own two slots, and both lead to the same row. If several rows named one slot,
    // the first would win.
    for (int row = 0; row < dsp::numStages; ++row)
    {
        const auto& entry = dsp::stageTable[(size_t) row];

        if (entry.loadSlot == slot || entry.secondLoadSlot == slot)
            return row;
    }

    return -1;
}

std::vector<int> LoadBreakdown::listedSlots (const dsp::ProductStages& stages)
{
    std::vector<int> slots;

    for (int slot = 0; slot < LoadRecords::slotCount; ++slot)
    {
        const int row = rowOfSlot (slot);

        // A slot that no stage row claims is listed for every product. The row test must come
        // first, because -1 cannot index stageDisplay.
        if (row < 0 || (stages.has (row) && stageDisplay[(size_t) row].shown))
            slots.push_back (slot);
    }

    return slots;
}

juce::String LoadBreakdown::labelFor (int slot, bool forReport) const
{
    // A text from stageName is returned as it stands, without " x2"; an empty one falls back to
    // the table.
    if (stageName)
        if (auto named = stageName (slot, forReport); named.isNotEmpty())
            return named;

    const auto& labels = stageLabels()[(size_t) juce::jlimit (0, LoadRecords::slotCount - 1, slot)];
    juce::String label (forReport ? labels.report : labels.panel);

    if (records.processingMode() == 2 && (slot == 9 || slot == 13 || slot == 14))
        label << " x2";

    return label;
}

juce::String LoadBreakdown::reportText() const
{
    juce::String report;
    report << records.productName() << " DSP report  |  " << juce::String (records.loadRate() / 1000.0, 1) << " kHz  |  block "
           << records.loadBlockSize() << "  |  " << records.stereoModeName() << "\n";

    char header[64];
    std::snprintf (header, sizeof (header), "%-8s %8s %8s\n", "STAGE", "MEAN", "WORST");
    report << header;

    // Seven characters and a percent sign make eight, the width of the header's figure columns.
    // The pointer from toRawUTF8 stays valid during the call because the temporary label lives
    // until the end of the statement.
    for (const int slot : listed)
        report << printed ("%-8s %7.1f%% %7.0f%%\n", labelFor (slot, true).toRawUTF8(), shownLoad (records.meanLoad (slot)),
                           shownLoad (records.worstLoad (slot)));

    report << "OVERRUNS " << records.overrunCount() << "\n";
    return report;
}

void LoadBreakdown::reset()
{
    records.resetLoad();
    repaint();
}

void LoadBreakdown::copy()
{
    if (toClipboard)
        toClipboard (reportText());

    // 24 ticks at 15 Hz show COPIED for about 1.6 seconds; another copy starts the time again.
    copiedCountdown = copiedTicksAfterCopy;
    repaint();
}

void LoadBreakdown::timerCallback()
{
    tick();
}

void LoadBreakdown::tick()
{
    if (copiedCountdown > 0)
        --copiedCountdown;

    repaint();
}

void LoadBreakdown::mouseDown (const juce::MouseEvent& event)
{
    const auto at = event.getPosition();
    const int h = getHeight();

    // Both ends are inclusive, so this strip is 24 pixels high and 12 to 89 is 78 wide, just like
    // the boxes in paint. Move a button there and these numbers must follow.
    if (at.y < h - 32 || at.y > h - 9)
        return;

    if (at.x >= 12 && at.x <= 89)
        reset();
    else if (at.x >= 98 && at.x <= 175)
        copy();
}

//==============================================================================
juce::Colour LoadBreakdown::rowInk (int slot) const noexcept
{
    if (slot == 0)
        return titleInk;

    const int row = rowOfSlot (slot);
    const char* parameter = row >= 0 ? dsp::stageTable[(size_t) row].onParameter : nullptr;

    // Only a value from 0 to 0.5 dims the row. A negative value, or a stage without a parameter,
    // leaves it in the active ink.
    if (parameter != nullptr)
        if (const float value = records.switchValue (parameter); value >= 0.0f && value <= 0.5f)
            return bypassedInk;

    return activeInk;
}

juce::Colour LoadBreakdown::meanInk (float mean, juce::Colour ink) const noexcept
{
    return shownLoad (mean) > 50.0f ? warm : ink;
}

juce::Colour LoadBreakdown::worstInk (float worst) const noexcept
{
    return shownLoad (worst) > 100.0f ? warm : bypassedInk;
}

juce::Colour LoadBreakdown::historyInk (float value) noexcept
{
    return value > 100.0f ? warm : accent.withAlpha (0.75f);
}

float LoadBreakdown::barFill (float mean) noexcept
{
    return juce::jlimit (0.0f, 1.0f, shownLoad (mean) / 100.0f);
}

void LoadBreakdown::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float W = std::max (0.0f, bounds.getWidth() - 24.0f);
    const float X = bounds.getX() + 12.0f;
    float y = bounds.getY();
    // Reads y at the time of each call, so it gives the height still free below what has been
    // placed, and never less than 0.
    const auto remaining = [&] { return std::max (0.0f, bounds.getBottom() - y); };

    const float titleRow = std::min (std::max (0.0f, bounds.getHeight() - 8.0f), 24.0f);
    y += 4.0f;
    g.setColour (titleInk);
    drawSpaced (g, "DSP LOAD", { X, y, W, titleRow }, 0.1f, juce::Justification::centredLeft);
    g.setColour (activeInk);
    drawSpaced (g, "MEAN / WORST", { X, y, W, titleRow }, 0.08f, juce::Justification::centredRight);
    y = bounds.getY() + titleRow + 4.0f;

    const float wellHeight = std::min (remaining(), 64.0f);
    paintHistory (g, { X, y, W, wellHeight });
    y += wellHeight;
    y += std::min (remaining(), 6.0f);

    for (const int slot : listed)
    {
        const float height = std::min (remaining(), (float) rowHeight);
        paintRow (g, slot, { X, y, W, height });
        y += height;
    }

    const int overruns = records.overrunCount();
    juce::String overrunText = "OVERRUNS  " + juce::String (overruns);
    if (overruns != 0)
        overrunText << "  = AUDIBLE DROPS";

    g.setColour (overruns != 0 ? warm : activeInk);
    drawSpaced (g, overrunText, { X, y, W, std::min (remaining(), 26.0f) }, 0.08f, juce::Justification::centredLeft);

    const float buttonY = (float) getHeight() - 32.0f;
    paintButton (g, { 12.0f, buttonY, 78.0f, 24.0f }, "RESET", accentTint, activeInk);

    if (copiedCountdown < 1)
        paintButton (g, { 98.0f, buttonY, 78.0f, 24.0f }, "COPY", accentTint, activeInk);
    else
        paintButton (g, { 98.0f, buttonY, 78.0f, 24.0f }, "COPIED", warm, warm);
}

void LoadBreakdown::paintHistory (juce::Graphics& g, juce::Rectangle<float> well) const
{
    g.setColour (loadWell);
    g.fillRoundedRectangle (well, 3.0f);

    if (well.getHeight() <= 0.0f)
        return;

    g.setColour (accentTint);
    // The line marks 100 %: bars are scaled to 250, and 100 / 250 is 0.4 of the height.
    g.fillRect (well.getX(), well.getBottom() - 0.4f * well.getHeight(), well.getWidth(), 1.0f);

    const int newest = juce::jlimit (0, LoadRecords::historySize - 1, records.historyIndex());
    const float step = well.getWidth() / (float) LoadRecords::historySize;

    for (int i = 0; i < LoadRecords::historySize; ++i)
    {
        // The history is a ring, so the entry after the newest is the oldest. With 100 entries and
        // the newest at 30, drawing starts at 31 and ends with 30 at the right edge.
        const float value = records.historyAt ((newest + 1 + i) % LoadRecords::historySize);

        // Written as a negated test so that NaN is skipped too.
        if (! (value > 0.01f))
            continue;

        // A load of 125 fills half the well; 250 and above fill it all.
        const float height = well.getHeight() * juce::jlimit (0.0f, 1.0f, shownLoad (value) / 250.0f);
        g.setColour (historyInk (value));
        g.fillRect (well.getX() + (float) i * step, well.getBottom() - height, std::max (step, 1.0f), height);
    }
}

void LoadBreakdown::paintRow (juce::Graphics& g, int slot, juce::Rectangle<float> row) const
{
    const auto ink = rowInk (slot);
    const float mean = shownLoad (records.meanLoad (slot));
    const float worst = shownLoad (records.worstLoad (slot));

    auto rest = row;
    const auto labelBox = rest.removeFromLeft (std::min (row.getWidth(), 96.0f));
    g.setColour (ink);
    drawSpaced (g, labelFor (slot, false), labelBox, 0.08f, juce::Justification::centredLeft);

    // Worst is cut off the right edge before mean, which gives the order of the "MEAN / WORST"
    // heading. In a row 336 wide, 96, 58 and 52 go to the texts and 130 remain, so the bar's track
    // is 118 wide.
    const auto worstBox = rest.removeFromRight (std::min (rest.getWidth(), 58.0f));
    g.setColour (worstInk (worst));
    // The upper limit keeps a huge finite figure within the range of int before it is rounded.
    drawSpaced (g, juce::String (juce::roundToInt (std::min (worst, 1.0e6f))) + "%", worstBox, 0.06f, juce::Justification::centredRight);

    const auto meanBox = rest.removeFromRight (std::min (rest.getWidth(), 52.0f));
    g.setColour (meanInk (mean, ink));
    drawSpaced (g, juce::String (std::min (mean, 1.0e6f), 1) + "%", meanBox, 0.06f, juce::Justification::centredRight);

    const juce::Rectangle<float> track { labelBox.getRight() + 6.0f, row.getY() + 7.0f, std::max (0.0f, rest.getWidth() - 12.0f),
                                         std::max (0.0f, row.getHeight() - 14.0f) };
    g.setColour (accentWash);
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (slot == 0 ? accent : warm.withAlpha (0.8f));
    g.fillRoundedRectangle (track.withWidth (barFill (mean) * track.getWidth()), 2.0f);
}

void LoadBreakdown::paintButton (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& label,
                                 juce::Colour outline, juce::Colour ink) const
{
    g.setColour (loadPanel);
    g.fillRoundedRectangle (box, 12.0f);
    g.setColour (outline);
    // The size is fixed for the 78 by 24 boxes that paint passes. The half-unit inset keeps the
    // one-unit stroke inside the box.
    g.drawRoundedRectangle ({ box.getX() + 0.5f, box.getY() + 0.5f, 77.0f, 23.0f }, 12.0f, 1.0f);
    g.setColour (ink);
    drawSpaced (g, label, box, 0.1f, juce::Justification::centred);
}

} // namespace tamsvik
