/*
 * Simple versions of the dashboard's moving parts: a windscreen, a gear lever, two speed read-outs
 * and a sheen of glass. The windscreen either paints a still picture or clears its rectangle to a
 * sky colour in OpenGL, and it works out a speed from gear and turbo. The lever eases towards its
 * target on a timer and reports a choice through callbacks when the mouse is released. The
 * read-outs poll a speed source ten times a second and repaint only when the whole number they
 * show changes.
 */
#include "panel/DashboardStandIns.h"

#include "face/LabelFont.h"
#include "face/Palette.h"

#include <cmath>

namespace tamsvik::lanternfell
{
namespace
{
// The drive's easing towards a new pace, as its scene eases (seconds).
constexpr double easingSeconds = 0.45;

// A missing source, a NaN or an infinite speed reads as 0, and so does a negative one; 87.6 reads
// as 88. The finite check must come before the rounding, which has no meaningful result for NaN.
int speedNow (const std::function<float()>& source)
{
    const auto speed = source != nullptr ? source() : 0.0f;
    return std::isfinite (speed) ? juce::roundToInt (juce::jmax (0.0f, speed)) : 0;
}
} // namespace

//==============================================================================
WindscreenStandIn::WindscreenStandIn (std::unique_ptr<Drive> driveToShow) : drive (std::move (driveToShow))
{
    // In the views other than the still one paint draws nothing, so the component cannot promise
    // to cover its area.
    setOpaque (false);

    if (drive == nullptr)
        setView (stillView);
}

WindscreenStandIn::~WindscreenStandIn() = default;

// Keeps the clamped request in chosenView and what is really shown in view; the two differ when
// there is no drive. It only stores state: applyView has to follow for the still to be fetched and
// the screen redrawn.
void WindscreenStandIn::setView (int newView) noexcept
{
    const auto chosen = juce::jlimit (0, 2, newView);
    chosenView.exchange (chosen);
    // Without a drive there is nothing to render: the still stands in.
    view.exchange (drive == nullptr ? (int) stillView : chosen);
    // Restarts the easing, so speedKmh climbs from 0 again after each call.
    shownSince = juce::Time::getMillisecondCounterHiRes();
}

void WindscreenStandIn::applyView()
{
    // The still is fetched afresh each time its view is applied. The component and the OpenGL host
    // are then asked separately to redraw.
    if (view.load() == stillView)
        takeStill();

    repaint();

    if (host != nullptr)
        host->triggerRepaint();
}

void WindscreenStandIn::takeStill()
{
    // Without a provider the image is null, and paint falls back to a plain dark fill.
    still = stillProvider != nullptr ? stillProvider() : juce::Image();
    repaint();
}

double WindscreenStandIn::speedKmh() const
{
    if (drive == nullptr)
        return 0.0;

    // The inner floor of 1 keeps the limits in order even when the drive reports no gears.
    const auto gear = juce::jlimit (1, juce::jmax (1, drive->gearCount()), gearState.load());
    const auto pace = (double) drive->gearSpeed (gear, turboState.load());
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - shownSince) / 1000.0;
    // The factor 3.6 turns metres per second into km/h, and the rest eases in from 0. A pace of 20
    // aims at 72 km/h and has reached about 45.5 after 0.45 seconds.
    return pace * 3.6 * (1.0 - std::exp (-seconds / easingSeconds));
}

void WindscreenStandIn::renderFrame (int x, int y, int width, int height, unsigned int frameBuffer)
{
    using namespace juce::gl;

    if (width <= 0 || height <= 0)
        return;

    glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
    // glClear ignores the viewport but obeys the scissor box; without it the whole frame buffer
    // would be cleared, not just this rectangle.
    glEnable (GL_SCISSOR_TEST);
    glScissor (x, y, width, height);

    // A night sky whose blue follows the gear: the scene's own render comes with the drive host.
    const auto gear = (float) juce::jlimit (1, 4, gearState.load());
    // Gear 4 gives a green of 0.07 and a blue of 0.15; gears outside 1 to 4 are clamped first.
    glClearColor (0.02f, 0.03f + 0.01f * gear, 0.07f + 0.02f * gear, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    // Scissoring is global state and would clip whatever is drawn next in this context. The frame
    // buffer stays bound.
    glDisable (GL_SCISSOR_TEST);
    framesRendered.fetch_add (1);
}

void WindscreenStandIn::paint (juce::Graphics& g)
{
    if (view.load() != stillView)
        return;

    // fillDestination keeps the picture's proportions and crops what overhangs, so the still is
    // not distorted.
    if (still.isValid())
        g.drawImage (still, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
    else
        g.fillAll (juce::Colour (0xff0b0d16));
}

//==============================================================================
GearLeverStandIn::GearLeverStandIn (juce::Image leverSprite, int positionCount)
    : positions (juce::jmax (1, positionCount)), sprite (std::move (leverSprite))
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

GearLeverStandIn::~GearLeverStandIn() = default;

void GearLeverStandIn::animateTo (int newTarget)
{
    // The logical position changes at once and only the drawn one eases after it. No callback is
    // run from here, so moving the lever from code does not report a gear.
    position = target = juce::jlimit (0, positions - 1, newTarget);
    startAnimating();
}

void GearLeverStandIn::timerCallback()
{
    // Each tick covers a quarter of the way left: from 0 to 2 the first steps are 0.5 and 0.375.
    // That alone would never arrive, so once a step falls below 0.002 the lever snaps to the
    // target and the timer stops.
    const auto step = ((float) target - shownPosition) * 0.25f;

    if (std::abs (step) < 0.002f)
    {
        shownPosition = (float) target;
        stopTimer();
    }
    else
    {
        shownPosition += step;
    }

    repaint();
}

// Splits the height into equal bands: at 200 high with 4 positions, y 120 gives 2. A y of 200
// would give 4 and is clamped to 3, and a drag above the top gives 0. The floor on the height
// prevents a division by zero.
int GearLeverStandIn::gearAt (float y) const noexcept
{
    const auto h = juce::jmax (1.0f, (float) getHeight());
    return juce::jlimit (0, positions - 1, (int) (y / h * (float) positions));
}

void GearLeverStandIn::mouseDown (const juce::MouseEvent&)
{
    dragging = true;
}

void GearLeverStandIn::mouseDrag (const juce::MouseEvent& e)
{
    // Only the target moves during a drag; position keeps the last settled gear for mouseUp to
    // compare with.
    target = gearAt (e.position.y);
    startAnimating();
}

void GearLeverStandIn::mouseUp (const juce::MouseEvent& e)
{
    dragging = false;
    const auto chosen = gearAt (e.position.y);
    // Must be read before animateTo, which overwrites position; afterwards the two would always be
    // equal.
    const bool changed = chosen != position;
    animateTo (chosen);

    if (changed && onGear != nullptr)
        onGear (chosen);

    // Runs on every release, changed or not, and after onGear, so a listener finds the new gear
    // already reported.
    if (onSettled != nullptr)
        onSettled();
}

void GearLeverStandIn::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto slot = bounds.reduced (bounds.getWidth() * 0.3f, 4.0f);
    g.setColour (juce::Colour (0xff07080c));
    g.fillRoundedRectangle (slot, slot.getWidth() * 0.5f);

    // A lever with one position has no travel; the 1 avoids dividing by zero.
    const auto span = positions > 1 ? (float) (positions - 1) : 1.0f;
    const auto side = bounds.getWidth();
    // Keeps the whole knob inside the bounds: at 40 by 200 with 4 positions its centre runs from
    // 20 to 180.
    const auto y = bounds.getY() + side * 0.5f + (bounds.getHeight() - side) * shownPosition / span;
    const auto knob = juce::Rectangle<float> (side, side).withCentre ({ bounds.getCentreX(), y });

    if (sprite.isValid())
    {
        g.drawImage (sprite, knob, juce::RectanglePlacement::centred);
        return;
    }

    g.setColour (face::warm);
    g.fillEllipse (knob.reduced (2.0f));
}

//==============================================================================
NavHeaderStandIn::NavHeaderStandIn()
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (10);
}

NavHeaderStandIn::~NavHeaderStandIn() = default;

void NavHeaderStandIn::timerCallback()
{
    // While drawsSpeed is off shownSpeed is left alone, so the timer causes no repaints.
    if (const auto speed = speedNow (speedSource); drawsSpeed && speed != shownSpeed)
    {
        shownSpeed = speed;
        repaint();
    }
}

void NavHeaderStandIn::paint (juce::Graphics& g)
{
    auto box = getLocalBounds().toFloat().reduced (4.0f, 0.0f);
    const auto height = box.getHeight() * 0.72f;
    g.setFont (face::labelFont (height).withExtraKerningFactor (0.06f));
    g.setColour (face::keyInk);

    auto text = gearText;
    if (channelText.isNotEmpty())
        text << "  " << channelText;

    if (drawsSpeed)
        g.drawText (juce::String (juce::jmax (0, shownSpeed)) + " KM/H", box, juce::Justification::centredRight, false);

    // Shares the box with the speed and is cut with an ellipsis only at the full width of the box,
    // not at the speed's edge.
    g.drawText (text, box, juce::Justification::centredLeft, true);
}

//==============================================================================
SpeedHudStandIn::SpeedHudStandIn()
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (10);
}

SpeedHudStandIn::~SpeedHudStandIn() = default;

void SpeedHudStandIn::timerCallback()
{
    if (const auto speed = speedNow (speedSource); speed != shownSpeed)
    {
        shownSpeed = speed;
        repaint();
    }
}

void SpeedHudStandIn::paint (juce::Graphics& g)
{
    auto box = getLocalBounds().toFloat();
    // Taken off first, because the digits' font is sized from what is left: a height of 100 gives
    // 30 to the units and 70 to the number.
    const auto units = box.removeFromBottom (box.getHeight() * 0.3f);
    g.setColour (face::warm.withAlpha (0.9f));
    g.setFont (face::labelFont (box.getHeight()));
    g.drawText (juce::String (juce::jmax (0, shownSpeed)), box, juce::Justification::centred, false);
    g.setFont (face::labelFont (units.getHeight()).withExtraKerningFactor (0.1f));
    g.drawText ("KM/H", units, juce::Justification::centred, false);
}

//==============================================================================
void GlassFilmStandIn::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // A linear fade from the top left to the bottom right corner, ending in transparent white so
    // that the tint stays white all the way.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.07f), bounds.getTopLeft(),
                                juce::Colours::transparentWhite, bounds.getBottomRight(), false);
    g.setGradientFill (sheen);
    g.fillRoundedRectangle (bounds, 6.0f);
}
} // namespace tamsvik::lanternfell
