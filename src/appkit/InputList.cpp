/*
 * Lays out device inputs as a grid of metered cells and redraws it on a timer. Nothing about an
 * input is stored: paint asks the callbacks for its state each time, so they run up to 30 times a
 * second for each cell and should be quick. Painting and clicking share cellBounds, which keeps
 * the hit areas on the drawn cells.
 */
#include "appkit/InputList.h"

#include <cmath>

namespace quorvane::appkit
{
InputList::InputList (juce::String listTitle, int channelCount, InputListStyle listStyle, Callbacks cbs)
    : title (std::move (listTitle)), count (juce::jlimit (1, 64, channelCount)), style (std::move (listStyle)),
      callbacks (std::move (cbs))
{
    const auto font = style.makeFont (style.fontHeight);
    // Ten inputs make two columns of five rows, so 332 by 188 pixels unless the title needs more
    // width. The count is at least 1, which keeps rows() from dividing by zero.
    const int width = std::max (columns() * cellWidth + 20, style.textWidth (font, title.toUpperCase()) + 36);
    setSize (width, rows() * cellHeight + 48);
    startTimerHz (30);
}

InputList::~InputList()
{
    stopTimer();
}

juce::Rectangle<int> InputList::cellBounds (int input) const
{
    // Inputs run down each column first, and the columns are centred when a long title widens the
    // list. With ten inputs, input 7 lands in column 1, row 2.
    const int x0 = (getWidth() - columns() * cellWidth) / 2;
    return { x0 + (input / rows()) * cellWidth, titleHeight + (input % rows()) * cellHeight, cellWidth, cellHeight };
}

int InputList::inputAt (juce::Point<int> position) const
{
    for (int i = 0; i < count; ++i)
        if (cellBounds (i).contains (position))
            return i;

    return -1;
}

float InputList::meterFraction (float level, float floorDb) noexcept
{
    // Zero, negative and NaN levels skip the logarithm and end at the floor. floorDb must be below
    // zero, as it is the divisor: level 0.1 is -20 dB, which fills 40 / 60 of a -60 dB meter.
    const float db = level > 0.0f ? 20.0f * std::log10 (level) : -200.0f;
    return juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
}

void InputList::paint (juce::Graphics& g)
{
    g.fillAll (style.background);
    const auto font = style.makeFont (style.fontHeight);
    g.setFont (font);

    g.setColour (style.title);
    style.drawText (g, title.toUpperCase(), getLocalBounds().removeFromTop (titleHeight).withTrimmedLeft (18),
                    juce::Justification::centredLeft);

    for (int i = 0; i < count; ++i)
    {
        const auto cell = cellBounds (i);
        const bool picked = callbacks.picked != nullptr && callbacks.picked (i);

        if (picked)
        {
            const auto box = cell.reduced (2).toFloat();
            g.setColour (style.pickedFill);
            g.fillRoundedRectangle (box, 4.0f);
            g.setColour (style.picked);
            g.drawRoundedRectangle (box, 4.0f, 1.0f);
        }

        g.setColour (picked ? style.picked : style.text);
        style.drawText (g, "IN " + juce::String (i + 1), { cell.getX() + 10, cell.getY(), 44, cell.getHeight() },
                        juce::Justification::centredLeft);

        // A badge takes 18 pixels and a gap of 6, so its row's meter shrinks from 86 to 62.
        auto meter = juce::Rectangle<int> (cell.getX() + 58, cell.getY(), 86, cell.getHeight());
        const auto badge = callbacks.badge != nullptr ? callbacks.badge (i) : juce::String();

        if (badge.isNotEmpty())
        {
            style.drawText (g, badge, meter.removeFromRight (18), juce::Justification::centredRight);
            meter.removeFromRight (6);
        }

        const auto track = juce::Rectangle<float> ((float) meter.getX(), (float) cell.getY() + 11.0f, (float) meter.getWidth(), 6.0f);
        g.setColour (style.meterTrack);
        g.fillRoundedRectangle (track, 3.0f);

        const float level = callbacks.level != nullptr ? callbacks.level (i) : 0.0f;
        const float fraction = meterFraction (level, style.meterFloorDb);

        if (fraction > 0.0f)
        {
            const float db = 20.0f * std::log10 (level);
            g.setColour (db >= style.hotDb ? style.hotMeter : style.meter);
            // Six pixels is twice the corner radius, so the quietest visible level still shows a
            // round dot.
            g.fillRoundedRectangle (track.withWidth (std::max (fraction * track.getWidth(), 6.0f)), 3.0f);
        }
    }
}

void InputList::mouseDown (const juce::MouseEvent& event)
{
    const int input = inputAt (event.getPosition());

    if (input < 0 || callbacks.click == nullptr)
        return;

    // The click handler may delete this list, so it is checked before being touched again.
    juce::Component::SafePointer<InputList> self (this);
    callbacks.click (input, event.mods);

    if (self != nullptr)
        repaint();
}
} // namespace quorvane::appkit
