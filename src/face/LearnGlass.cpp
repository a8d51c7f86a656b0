/*
 * Draws a gate-learning run as an overlay and then its result. The learner's onStart shows the
 * glass and starts the glass's own 30 Hz timer; onResult sets a message, and whether that message
 * is empty decides the title, the trace's strength and what a tick does. While it is empty, each
 * tick repaints the trace from the learner's readings; afterwards the ticks count down to close().
 */
#include "face/LearnGlass.h"

#include "face/LabelFont.h"
#include "face/Palette.h"

#include <cmath>

namespace tamsvik::face
{
namespace
{
const juce::Colour& titleInk = palette::lilac;
const juce::Colour& brightInk = palette::paperInk;
constexpr float titleHeight = 21.2265625f;
constexpr float titleStrip = 28.655859f;
constexpr float messageHeight = 39.1875f;
constexpr float smallestMessageHeight = 26.125002f;

// The trace's scale is the input level's, from the gate's quietest floor up: it
// is not the threshold's range, which the learned value is kept inside.
constexpr float traceFloorDb = -90.0f, traceTopDb = -10.0f;

// Maps -90 dB to the bottom edge and -10 dB to the top, so -50 dB lands halfway up. Readings
// outside are clamped, which keeps the trace within the area.
float traceY (float reading, juce::Rectangle<float> area) noexcept
{
    return area.getBottom()
           - (juce::jlimit (traceFloorDb, traceTopDb, reading) - traceFloorDb) * area.getHeight() / (traceTopDb - traceFloorDb);
}
} // namespace

LearnGlass::LearnGlass (GateLearner& learnerIn) : learner (learnerIn)
{
    learner.onStart = [this]
    {
        message.clear();
        countdown = 0;
        shown = true;

        if (onShownChange)
            onShownChange (true);

        startTimerHz (30);
        repaint();
    };

    learner.onResult = [this] (GateLearner::Take take)
    {
        success = take.code == GateLearner::Take::learned;
        message = messageFor (take);
        countdown = messageTicks;
        repaint();
    };
}

LearnGlass::~LearnGlass()
{
    stopTimer();
    // Both callbacks capture this, so they are taken off the learner, which must outlive the
    // glass.
    learner.onStart = nullptr;
    learner.onResult = nullptr;
}

juce::String LearnGlass::messageFor (GateLearner::Take take)
{
    if (take.code == GateLearner::Take::cancelled)
        return "CANCELLED";

    if (take.code == GateLearner::Take::nothingHeard)
        return "NOTHING HEARD";

    return juce::String (juce::roundToInt (take.threshold)) + " dB";
}

juce::String LearnGlass::titleText() const
{
    return message.isEmpty() ? juce::String (juce::CharPointer_UTF8 ("LEARN \xe2\x80\x94 STAY QUIET")) : juce::String ("LEARN");
}

void LearnGlass::timerCallback()
{
    tick();
}

void LearnGlass::tick()
{
    // A result shown stands still until it closes; only a run draws anew each tick.
    if (message.isNotEmpty())
    {
        if (--countdown <= 0)
            close();

        return;
    }

    repaint();
}

void LearnGlass::close()
{
    stopTimer();
    // The state is reset before onShownChange, so an owner that asks isShown() there gets false.
    message.clear();
    countdown = 0;
    shown = false;

    if (onShownChange)
        onShownChange (false);

    repaint();
}

bool LearnGlass::hitTest (int, int)
{
    return shown;
}

void LearnGlass::mouseDown (const juce::MouseEvent&)
{
    // Cancelling comes back through onResult, so the first click shows CANCELLED and a second one,
    // or the countdown, closes the glass.
    if (learner.isLearning())
        learner.cancel();
    else
        close();
}

//==============================================================================
void LearnGlass::paint (juce::Graphics& g)
{
    if (! shown)
        return;

    auto area = getLocalBounds().toFloat();
    const auto titleBox = area.removeFromTop (std::min (area.getHeight(), titleStrip));

    const auto title = titleText();
    g.setFont (titleFontFor (title, titleBox.getWidth()));
    g.setColour (titleInk);
    g.drawText (title, titleBox, juce::Justification::centredLeft, false);

    paintTrace (g, area);

    // The peak stays at -120 dB until a reading after the settling time exceeds it, so no
    // threshold is proposed before then or in silence.
    if (learner.isLearning() && learner.peakDb() > -119.0f && message.isEmpty())
        paintProposal (g, area);

    if (message.isNotEmpty())
        paintMessage (g, getLocalBounds().toFloat());
}

juce::Font LearnGlass::titleFontFor (const juce::String& title, float width)
{
    // A narrow glass gets a smaller title rather than a cut one.
    auto font = labelFont (titleHeight).withExtraKerningFactor (0.04f);

    // Text width grows in proportion to font height: a title 400 wide in a strip of 300 is set at
    // three quarters of its height.
    if (const float needed = font.getStringWidthFloat (title); needed > width && needed > 0.0f)
        font = font.withHeight (titleHeight * width / needed);

    return font;
}

void LearnGlass::paintTrace (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto& readings = learner.readings();

    if (readings.size() < 2 || area.getHeight() <= 0.0f)
        return;

    const float k = message.isNotEmpty() ? 0.35f : 1.0f;
    // Ninety readings have 89 gaps between them, so a full run ends at the right edge and a
    // shorter one stops part of the way.
    const float step = area.getWidth() / (float) (GateLearner::runTicks - 1);
    juce::Path line;

    for (size_t i = 0; i < readings.size(); ++i)
    {
        const juce::Point<float> point { area.getX() + (float) i * step, traceY (readings[i], area) };

        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }

    auto fill = line;
    fill.lineTo (area.getX() + (float) (readings.size() - 1) * step, area.getBottom());
    fill.lineTo (area.getX(), area.getBottom());
    fill.closeSubPath();

    g.setColour (accent.withAlpha (0.18f * k));
    g.fillPath (fill);
    g.setColour (accent.withAlpha (k));
    g.strokePath (line, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void LearnGlass::paintProposal (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // Uses the same rule the learner applies at the end, so the line shows what would be written
    // if the peak rose no further.
    const float threshold = learner.thresholdFor (learner.peakDb());
    const float y = traceY (threshold, area);
    const float dashes[] { 8.0f, 6.0f };
    g.setColour (accentSoft);
    g.drawDashedLine ({ area.getX(), y, area.getRight(), y }, dashes, 2, 2.0f);

    const float textHeight = titleHeight;
    const bool roomAbove = y - textHeight >= area.getY();
    const juce::Rectangle<float> box { area.getRight() - 160.0f, roomAbove ? y - textHeight - 2.0f : y + 2.0f, 160.0f, textHeight };
    g.setFont (labelFont (textHeight));
    g.setColour (brightInk);
    g.drawText (juce::String (juce::roundToInt (threshold)) + " dB", box, juce::Justification::centredRight, false);
}

LearnGlass::MessageFit LearnGlass::fitMessage (const juce::String& text, juce::Rectangle<float> area)
{
    // The largest height, up to the message size, at which the text fits the glass:
    // on one line when that keeps it readable, else its words on two lines.
    const auto fitting = [&area] (const juce::StringArray& lines)
    {
        auto height = std::min (messageHeight, area.getHeight() / (float) lines.size());

        // Each line is measured at the height the lines before it left, so the final height suits
        // them all.
        for (const auto& line : lines)
            if (const auto width = labelFont (height).withExtraKerningFactor (0.06f).getStringWidthFloat (line);
                width > area.getWidth() && width > 0.0f)
                height *= area.getWidth() / width;

        return height;
    };

    MessageFit fit { { text }, fitting ({ text }) };
    const auto words = juce::StringArray::fromTokens (text, " ", {});

    // Two words split one and one, three words one and two. The split is kept only if it allows
    // larger letters, which a low glass may not.
    if (fit.height < smallestMessageHeight && words.size() > 1)
    {
        const auto split = words.size() / 2;
        juce::StringArray lines { words.joinIntoString (" ", 0, split), words.joinIntoString (" ", split) };

        if (const auto height = fitting (lines); height > fit.height)
            fit = { lines, height };
    }

    return fit;
}

void LearnGlass::paintMessage (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto fit = fitMessage (message, area);
    g.setFont (labelFont (fit.height).withExtraKerningFactor (0.06f));
    g.setColour (success ? brightInk : titleInk);
    auto rows = area.withSizeKeepingCentre (area.getWidth(), fit.height * (float) fit.lines.size());

    for (const auto& line : fit.lines)
        g.drawText (line, rows.removeFromTop (fit.height), juce::Justification::centred, false);
}

} // namespace tamsvik::face
