/*
 * Draws a title and a value as one engraved line and turns mouse input on it into clicks and pixel
 * deltas. paint() and layoutWidth() measure with the same font height and kernings, so the squeeze
 * matches what is drawn. A press becomes a drag only after dragThreshold pixels and only when
 * onDelta is set; the wheel sends the same start, delta and end calls in one go.
 */
#include "face/Legend.h"
#include "core/Palette.h"

#include "face/Drawing.h"
#include "face/Hover.h"
#include "face/LabelFont.h"
#include "face/Palette.h"

namespace tamsvik::face
{
namespace
{
constexpr float titleKerning = 0.08f;
constexpr float valueKerning = 0.03f;
// The dot is 7 wide with its centre 9 past the text, so it ends 12.5 past it, inside this room.
constexpr float markRoom = 16.0f;

float textWidth (const juce::String& text, float height, float kerning)
{
    return text.isEmpty() ? 0.0f : labelFont (height).withExtraKerningFactor (kerning).getStringWidthFloat (text);
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

Legend::Legend (float fontHeight) : height (fontHeight)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Legend::~Legend() = default;

void Legend::setTexts (const juce::String& newTitle, const juce::String& newValue)
{
    if (newTitle == title && newValue == value)
        return;

    title = newTitle;
    value = newValue;
    repaint();
}

void Legend::setMarked (bool shouldBeMarked)
{
    if (std::exchange (marked, shouldBeMarked) != shouldBeMarked)
        repaint();
}

float Legend::layoutWidth() const
{
    // A title of 60 and a value of 40 with a dot need 60 + 40 + 14 + 16 = 130.
    return textWidth (shownTitle(), height, titleKerning) + textWidth (shownValue(), height, valueKerning) + gap()
           + (marked ? markRoom : 0.0f);
}

void Legend::flash (int milliseconds)
{
    litUntil = now() + milliseconds;
    repaint();
    // Repaints shortly after the light has run out, when isLit() is false again. The legend may be
    // gone by then, hence the safe pointer. A second flash moves litUntil, so the first one's
    // repaint does not end it.
    juce::Timer::callAfterDelay (milliseconds + 20, [legend = juce::Component::SafePointer<Legend> (this)] {
        if (legend != nullptr)
            legend->repaint();
    });
}

bool Legend::isLit() const
{
    return now() < litUntil;
}

void Legend::paint (juce::Graphics& g)
{
    const auto hovered = isMouseOverOrDragging() || dragging;
    const auto lit = isLit();
    const auto titleText = shownTitle();
    const auto valueText = shownValue();
    const auto titleWidth = textWidth (titleText, height, titleKerning);
    const auto valueWidth = textWidth (valueText, height, valueKerning);
    const auto needed = layoutWidth();
    const auto bounds = getLocalBounds().toFloat();

    // Only the x axis shrinks, about the left edge or the centre: texts needing 130 in a width of
    // 104 are drawn at 0.8.
    if (scaleToFit && needed > bounds.getWidth() && needed > 0.0f)
        g.addTransform (juce::AffineTransform::scale (bounds.getWidth() / needed, 1.0f,
                                                      leftAligned ? 0.0f : bounds.getCentreX(), 0.0f));

    // The dot's room is left out, so marking a legend that still fits does not shift its centred
    // texts.
    const auto blockWidth = titleWidth + gap() + valueWidth;
    const auto left = leftAligned ? 0.0f : bounds.getCentreX() - blockWidth * 0.5f;

    const auto tint = [&] (juce::Colour c)
    {
        if (lit)
            return c.interpolatedWith (palette::white, 0.85f);
        if (hovered)
            return highlightColour.isTransparent() ? c.brighter (0.5f) : c.darker (0.6f);
        return c;
    };

    EmbossStyle engraving;
    engraving.shadow = shadowColour;
    engraving.highlight = hovered ? highlightColour.withMultipliedAlpha (1.6f) : highlightColour;
    engraving.stroke = strokeWidth;

    // Each text sits in a box a little wider than itself, so the stroke is not cut.
    if (titleText.isNotEmpty())
        engraving.drawInRect (g, titleText, { left - 2.0f, 0.0f, titleWidth + 4.0f, bounds.getHeight() }, height,
                              tint (titleColour), titleKerning);

    const auto valueLeft = left + titleWidth + gap();

    if (valueText.isNotEmpty())
        engraving.drawInRect (g, valueText, { valueLeft - 2.0f, 0.0f, valueWidth + 4.0f, bounds.getHeight() },
                              height, tint (valueColour), valueKerning);

    if (marked)
    {
        juce::Path dot;
        dot.addEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ valueLeft + valueWidth + 9.0f, bounds.getCentreY() }));
        juce::DropShadow (warm, 5, {}).drawForPath (g, dot);
        g.setColour (warm);
        g.fillPath (dot);
    }
}

void Legend::mouseEnter (const juce::MouseEvent&)
{
    hoverChanged (*this, onHover, true);
}

void Legend::mouseExit (const juce::MouseEvent&)
{
    hoverChanged (*this, onHover, false);
}

void Legend::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    pressY = lastY = e.getPosition().y;
}

void Legend::mouseDrag (const juce::MouseEvent& e)
{
    // Without onDelta no drag begins, so a release inside the bounds still counts as a click
    // however far the mouse moved.
    if (! onDelta)
        return;

    const auto y = e.getPosition().y;

    if (! dragging)
    {
        if (std::abs (y - pressY) < dragThreshold)
            return;

        dragging = true;

        if (onDragStart)
            onDragStart();

        // Measuring restarts here, so the travel up to the threshold is not sent as a jump:
        // pressed at 100, a move to 95 starts the drag and 92 then sends 3.
        lastY = y;
        return;
    }

    if (y != lastY)
        onDelta ((float) (lastY - y));

    lastY = y;
}

void Legend::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        dragging = false;

        if (onDragEnd)
            onDragEnd (e);
    }
    else if (onClick && getLocalBounds().contains (e.getPosition()))
        onClick (e);

    repaint();
}

void Legend::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (onDoubleClick)
        onDoubleClick (e);
}

void Legend::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! onDelta || juce::approximatelyEqual (wheel.deltaY, 0.0f))
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    if (onDragStart)
        onDragStart();

    // A wheel step of 0.25 counts as 10 pixels, with the sign turned round when the system reports
    // reversed scrolling.
    onDelta (40.0f * (wheel.isReversed ? -wheel.deltaY : wheel.deltaY));

    if (onDragEnd)
        onDragEnd (e);
}

} // namespace tamsvik::face
