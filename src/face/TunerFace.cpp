/*
 * Paints a tuner's readings as a dial, strip, bar or per-string grid. A 30 Hz timer polls the
 * sources passed to the constructor and repaints while anything moves; nothing is pushed in from
 * them. paint() sets the font, asks currentView() for the layout and hands over to one paint
 * method, which reads the sources again through guarded helpers such as detectedHz() and
 * noteAndCents(). Those helpers turn null pointers and non-finite numbers into resting values, so
 * the drawing code needs few checks. The dial and strip share strobeBand() and
 * paintBandUnderMarks() for their strobe patterns.
 */
#include "face/TunerFace.h"

#include "dsp/tuner/StrobeDisplay.h"
#include "dsp/tuner/TunerAnalyser.h"
#include "dsp/tuner/TunerHistory.h"
#include "face/LabelFont.h"
#include "face/Palette.h"

#include <cmath>

namespace tamsvik::face
{
namespace
{
// Inclusive on both sides, and shared by the main reading and the string cells.
constexpr float inTuneCents = 2.5f;
// Half the width of the cents scale; readings beyond it are pinned to its ends.
constexpr float scaleCents = 50.0f;
// How many times finer each strobe band's pattern is than the first. Indexed by band, so k must
// stay within 0 to 2.
constexpr std::array<int, 3> bandMultipliers { 1, 2, 4 };
// Pixels per pattern period in the first strip band; the multipliers make the others 12 and 6.
constexpr float stripPeriod = 24.0f;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

juce::Colour blendTowardsWarm (float cents) noexcept
{
    // Reaches full warm at 25 cents off, either way; 10 cents blends 0.4 of the way.
    return good.interpolatedWith (warm, juce::jlimit (0.0f, 1.0f, std::abs (cents) / 25.0f));
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
               juce::Colour colour, juce::Justification justification)
{
    g.setColour (colour);
    g.drawText (text, box, justification, false);
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

/** The dash shown when nothing is detected. */
void drawRestBar (juce::Graphics& g, juce::Rectangle<float> box, float width, float height)
{
    g.setColour (accentSoft.withMultipliedAlpha (0.35f));
    g.fillRoundedRectangle (juce::Rectangle<float> (width, height).withCentre (box.getCentre()), height / 2.0f);
}
} // namespace

// The three sources are kept as plain pointers and may be null. Whoever passes them must keep them
// alive as long as the timer can run.
TunerFace::TunerFace (const TunerHistory* resultsIn, const StrobeDisplay* strobeIn, const TunerAnalyser* displayIn)
    : results (resultsIn), strobe (strobeIn), display (displayIn)
{
    // Clicks fall through to whatever lies beneath, for this component and its children.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    startTimerHz (30);
}

TunerFace::~TunerFace()
{
    stopTimer();
}

void TunerFace::timerCallback()
{
    // With nothing heard, no strobe and no strings the face is still: it is
    // drawn again only when what it shows at rest changes.
    const auto view = currentView();
    const Rest rest { ! detected() && ! strobeRuns() && view != View::polyphonic, on, mute, (int) view, referenceHz() };

    // While something moves, still is false and each tick repaints. When the sound ends, still
    // turns true and differs from the last state, so one more paint puts the face to rest before
    // ticks are skipped.
    if (rest.still && rest == shownRest)
        return;

    shownRest = rest;
    repaint();
}

//==============================================================================
bool TunerFace::inTune (float frequencyHz, float cents) noexcept
{
    return std::isfinite (frequencyHz) && frequencyHz > 0.0f && std::isfinite (cents)
        && std::abs (cents) <= inTuneCents;
}

bool TunerFace::inTune (const TunerHistory& r) noexcept
{
    return inTune (r.frequencyHz, r.cents);
}

float TunerFace::detectedHz() const noexcept
{
    // 0 is the single sign for nothing detected: a missing source and a non-finite, zero or
    // negative frequency all end up there.
    if (results == nullptr)
        return 0.0f;

    const float f = results->frequencyHz;
    return std::isfinite (f) && f > 0.0f ? f : 0.0f;
}

bool TunerFace::detected() const noexcept
{
    return detectedHz() > 0.0f;
}

float TunerFace::referenceHz() const noexcept
{
    const float r = results != nullptr ? results->referenceHz : 440.0f;
    // Always positive and finite, so noteAndCents() can divide by it unchecked.
    return std::isfinite (r) && r > 0.0f ? r : 440.0f;
}

bool TunerFace::strobeRuns() const noexcept
{
    // These tests are also what lets noteAndCents() divide by targetHz and use the note.
    return strobe != nullptr && strobe->running && strobe->note >= 0
        && std::isfinite (strobe->targetHz) && strobe->targetHz > 0.0;
}

TunerFace::NoteAndCents TunerFace::noteAndCents() const noexcept
{
    const float f = detectedHz();

    // With the strobe running the note is fixed and the cents are counted from its target: 445 Hz
    // against 440 gives about +19.6. This can go far beyond 50, so the painters clamp it.
    if (strobeRuns())
        return { strobe->note, f > 0.0f ? (float) (1200.0 * std::log2 (f / strobe->targetHz)) : 0.0f };

    if (f <= 0.0f)
        return {};

    // Semitones from the reference, with A4 as note 69. 446 Hz against 440 gives 69.234, so note
    // 69 and about +23 cents. Rounding to the nearest note keeps the cents within 50 either way.
    const double d = std::log2 ((double) f / referenceHz());
    const double position = 12.0 * d + 69.0;
    const int note = (int) std::lround (position);
    return { note, (float) ((position - note) * 100.0) };
}

int TunerFace::humNumber() const noexcept
{
    // 0 stands for no hum, including when the tuner is off or hears nothing.
    return on && detected() && results != nullptr ? results->hum : 0;
}

juce::Colour TunerFace::tuneColour() const noexcept
{
    // A non-finite reading counts as 50 cents off and so gets the full warm colour.
    const float cents = finiteOr (noteAndCents().cents, scaleCents);

    // Tested before the in-tune case, so a hum is dimmed even when its pitch is exact.
    if (humNumber() != 0)
        return blendTowardsWarm (cents).withMultipliedAlpha (0.4f);

    // Goes by the cents stored in the results, whereas the blend uses noteAndCents(), which
    // follows the strobe's target while it runs.
    if (results != nullptr && inTune (*results))
        return good;

    return blendTowardsWarm (cents);
}

juce::String TunerFace::noteText (int midiNote)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // C++ remainders keep the sign of the dividend, so the second step brings -1 to 11 instead of
    // indexing before the array.
    const int index = ((midiNote % 12) + 12) % 12;
    return juce::String (names[index]) + juce::String (midiNote / 12 - 1);
}

juce::String TunerFace::referenceText() const
{
    const int rounded = (int) std::lround (referenceHz());
    // An empty string tells the painters to leave the reference out. 440.4 rounds to 440 and is
    // hidden; 442 reads "A 442".
    return rounded == 440 ? juce::String() : "A " + juce::String (rounded);
}

juce::String TunerFace::stateWord() const
{
    // Off wins over mute.
    if (! on)
        return "OFF";

    return mute ? "MUTE" : "ON";
}

void TunerFace::setDial (const TunerDial& newDial)
{
    dial = newDial;
    repaint();
}

TunerFace::View TunerFace::currentView() const noexcept
{
    // Polyphonic comes first whatever the layout; paintPolyphonic() then picks dial, strip or bar
    // itself. It may use display unchecked because this test has passed.
    if (display != nullptr && display->polyActive)
        return View::polyphonic;

    // A radius set through setDial() is what selects the dial, and it overrides stripView.
    if (dial.radius > 0.0f)
        return View::dial;

    return stripView ? View::strip : View::bar;
}

float TunerFace::scalePosition (float cents) noexcept
{
    // Maps -50, 0 and +50 cents to 0, 0.5 and 1, so +10 gives 0.6. A non-finite value lands in the
    // middle.
    const float clamped = juce::jlimit (-scaleCents, scaleCents, finiteOr (cents, 0.0f));
    return (clamped + scaleCents) / (2.0f * scaleCents);
}

float TunerFace::needleAngle (float cents, float halfAngle) noexcept
{
    // Spreads the scale over both sides of upright: +25 cents gives 0.75, then half of halfAngle
    // to the right.
    return (2.0f * scalePosition (cents) - 1.0f) * finiteOr (halfAngle, 0.0f);
}

juce::String TunerFace::centsText (float cents)
{
    // Rounded before the sign is chosen, so 0.4 reads "0" and not "+0".
    const int rounded = juce::roundToInt (juce::jlimit (-99.0f, 99.0f, finiteOr (cents, 0.0f)));
    return rounded > 0 ? "+" + juce::String (rounded) : juce::String (rounded);
}

TunerFace::Band TunerFace::strobeBand (int k) const noexcept
{
    Band band;

    // Guards the partials array, which may hold fewer entries than there are bands; a missing one
    // gets the default band.
    if (strobe == nullptr || k < 0 || k >= (int) strobe->partials.size())
        return band;

    const auto& partial = strobe->partials[(size_t) k];
    // The strobe keeps its phase in turns of the pattern and its drift in Hz
    // referred to 440 Hz; the rings count twelfths of a turn.
    const double speed = std::isfinite (partial.driftRate) ? partial.driftRate * 12.0 : 1.0e6;
    const double phase = std::isfinite (partial.displayPhase) ? partial.displayPhase * 12.0 : 0.0;
    const float level = std::isfinite (partial.relLevel) ? partial.relLevel : 0.0f;

    // Fades a band that drifts too fast to follow: full up to 8, gone at 14 after the multiplier.
    // A drift of 0.5 gives a speed of 6, so the bands see 6, 12 and 24 and get 1, 0.33 and 0. A
    // non-finite drift was set huge above and vanishes here.
    band.visibility = (float) juce::jlimit (0.0, 1.0, 1.0 - (std::abs (speed) * bandMultipliers[(size_t) k] - 8.0) / 6.0);
    // A relative level of 0.05 or less gives 0 and 0.5 or more gives 1; 0.275 lies halfway.
    band.presence = juce::jlimit (0.0f, 1.0f, (level - 0.05f) / 0.45f);
    band.phaseTwelfths = (float) phase;
    return band;
}

//==============================================================================
void TunerFace::paint (juce::Graphics& g)
{
    // Must come first, because the helpers measure text with the context's current font.
    g.setFont (labelFont (textHeight));

    switch (currentView())
    {
        case View::polyphonic: paintPolyphonic (g); break;
        case View::dial:       paintDial (g); break;
        case View::strip:      paintStrip (g); break;
        case View::bar:        paintBar (g); break;
    }
}

void TunerFace::paintStateWord (juce::Graphics& g, juce::Rectangle<float> box, juce::Justification justification) const
{
    drawText (g, stateWord(), box, on ? warm : accent, justification);
}

// Lays the dim base under a band and, when lit, a wash over it. The fill callback can run twice in
// different colours, so it must draw the shape without setting a colour. An empty result tells the
// caller to draw no marks.
template <typename Fill>
std::optional<TunerFace::Band> TunerFace::paintBandUnderMarks (juce::Graphics& g, int k, bool lit, Fill&& fill) const
{
    g.setColour (accent.withAlpha (0.16f));
    fill();

    if (! lit)
        return std::nullopt;

    const auto band = strobeBand (k);

    if (band.wash() > 0.0f)
    {
        g.setColour (accentSoft.withAlpha (0.5f * band.wash()));
        fill();
    }

    return band;
}

void TunerFace::paintDial (juce::Graphics& g)
{
    const bool moving = on && detected();
    const bool hum = humNumber() != 0;

    // The strobe takes the dial over from the needle, and keeps its unlit rings in place even when
    // nothing is heard. A hum hides the needle, since its pitch is not a note to tune.
    if (strobeRuns())
        paintStrobeRings (g, moving, hum);
    else
        paintNeedle (g, moving && ! hum);

    // Drawn last so the text lies above rings and needle.
    paintDialReading (g, moving, hum);
}

void TunerFace::paintStrobeRings (juce::Graphics& g, bool moving, bool hum)
{
    const float R = dial.radius;
    const auto centre = dial.centre;
    const float half = finiteOr (dial.halfAngle, 0.0f);
    const float gap = 2.0f;
    const float inner = 0.28f * R, outer = 0.86f * R;
    // With R = 100 the rings fill 28 to 86: 58 less two gaps of 2 leaves 54, or 18 each.
    const float ringWidth = (outer - inner - 2.0f * gap) / 3.0f;
    const auto marks = hum ? accentSoft.withMultipliedAlpha (0.4f) : tuneColour();

    // Ring 0 is the innermost. A dial too small to hold the gaps gives no positive width and draws
    // no rings.
    for (int k = 0; k < 3 && ringWidth > 0.0f; ++k)
    {
        const float ringInner = inner + (float) k * (ringWidth + gap);
        const float ringOuter = ringInner + ringWidth;
        const auto square = juce::Rectangle<float> (2.0f * ringOuter, 2.0f * ringOuter).withCentre (centre);
        juce::Path ring;
        // JUCE measures these angles clockwise from twelve o'clock, so the arc is symmetrical
        // about the top.
        ring.addPieSegment (square, -half, half, ringInner / ringOuter);
        const auto band = paintBandUnderMarks (g, k, moving, [&] { g.fillPath (ring); });

        if (! band.has_value() || band->exposure() <= 0.0f)
            continue;

        const float E = band->exposure();

        const int multiplier = bandMultipliers[(size_t) k];
        const int periods = 12 * multiplier;
        // The angle of one pattern period: 30, 15 and 7.5 degrees for the three rings.
        const float G = twoPi / (float) periods;
        // Only the part within one period matters, as the pattern repeats. A phase of 3.25
        // twelfths is 97.5 degrees, which leaves 7.5 on the first ring.
        const float offset = std::fmod (band->phaseTwelfths * twoPi / 12.0f, G);
        // The mark's angle grows with the exposure, but stays at least about 2 pixels wide at the
        // middle of the ring, 4 / (outer + inner) being 2 over the mean radius, and at most half a
        // period.
        const float t = std::min (std::max (G * E, 4.0f / (ringOuter + ringInner)), G / 2.0f);

        juce::Path lit;
        // Marks go round the full circle whatever the arc, so no offset can leave a gap at its
        // ends; the clip below trims them.
        for (int p = 0; p < periods; ++p)
        {
            const float middle = offset + ((float) p + 0.5f) * G;
            lit.addPieSegment (square, middle - t / 2.0f, middle + t / 2.0f, ringInner / ringOuter);
        }

        // Restores the clip after each ring. Without it the next ring would be cut by this one and
        // vanish.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (ring);
        g.setColour (marks);
        g.fillPath (lit);
    }
}

void TunerFace::paintDialReading (juce::Graphics& g, bool moving, bool hum)
{
    const float R = dial.radius;
    const auto centre = dial.centre;
    auto textBox = dial.textBox;

    if (moving && hum)
    {
        const auto text = "HUM " + juce::String (humNumber());
        const float needed = textWidth (g.getCurrentFont(), text) + 4.0f;

        // Widens the local copy about its centre, since the hum label can be longer than the note
        // name the box is meant for.
        if (textBox.getWidth() < needed)
            textBox = textBox.withSizeKeepingCentre (needed, textBox.getHeight());

        drawText (g, text, textBox, tunerInk, juce::Justification::centred);
    }
    else if (moving)
    {
        // While the strobe runs this is its fixed note, not the one nearest to the sound.
        const auto reading = noteAndCents();
        drawText (g, noteText (reading.note), textBox, results != nullptr && inTune (*results) ? good : tunerInk,
                  juce::Justification::centred);
    }
    else
    {
        drawRestBar (g, textBox, 18.0f, 3.0f);
    }

    // The state word starts just below the centre and the reference takes the next line, so both
    // hang on this height.
    const float lineHeight = textHeight * 1.2f;
    paintStateWord (g, { centre.x - R, centre.y + 0.07f * R, 2.0f * R, lineHeight }, juce::Justification::centred);

    if (const auto reference = referenceText(); reference.isNotEmpty())
        drawText (g, reference, { centre.x - R, centre.y + 0.07f * R + lineHeight, 2.0f * R, lineHeight },
                  accentSoft.withMultipliedAlpha (0.8f), juce::Justification::centred);
}

void TunerFace::paintNeedle (juce::Graphics& g, bool moving) const
{
    const float R = dial.radius;
    const auto centre = dial.centre;
    // Turns an angle from upright, clockwise positive, into a point. The cosine is negated because
    // y grows downwards.
    const auto along = [centre] (float angle, float radius)
    { return centre.translated (radius * std::sin (angle), -radius * std::cos (angle)); };

    // The dial's art prints the scale: flat to the left, sharp to the right.
    if (! moving)
        return;

    const auto reading = noteAndCents();
    const auto ink = tuneColour();
    const float angle = needleAngle (reading.cents, dial.halfAngle);
    g.setColour (ink);
    g.drawLine ({ along (angle, 0.30f * R), along (angle, 0.84f * R) }, 3.0f);
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (along (angle, 0.84f * R)));

    const float lineHeight = textHeight * 1.2f;
    // Sits one line high directly on top of the text box, clear of the note name.
    drawText (g, centsText (reading.cents), dial.textBox.translated (0.0f, -lineHeight).withHeight (lineHeight), ink,
              juce::Justification::centred);
}

void TunerFace::paintCentsScale (juce::Graphics& g, juce::Rectangle<float> box, float cents) const
{
    if (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
        return;

    const float labelHeight = std::min (box.getHeight() * 0.45f, textHeight);
    // The labels keep the top strip, at most 45% of the height, and the ticks are centred in the
    // rest.
    const auto ticks = box.withTrimmedTop (labelHeight);
    const float baseline = ticks.getCentreY();

    for (int c = -50; c <= 50; c += 5)
    {
        // The same mapping as the marker below, so a reading of exactly 25 cents stands on its
        // tick.
        const float x = ticks.getX() + scalePosition ((float) c) * ticks.getWidth();
        // Holds for negative steps as well: -50, -25, 0, 25 and 50 are the labelled ones.
        const bool major = c % 25 == 0;
        const float length = major ? ticks.getHeight() * 0.7f : ticks.getHeight() * 0.35f;
        g.setColour (major ? warm.withAlpha (0.9f) : accent.withAlpha (0.4f));
        g.fillRect (juce::Rectangle<float> (major ? 1.6f : 1.0f, length).withCentre ({ x, baseline }));

        if (major)
        {
            const auto label = c > 0 ? "+" + juce::String (c) : juce::String (c);
            drawText (g, label, { x - 30.0f, box.getY(), 60.0f, labelHeight }, accentSoft.withAlpha (0.6f),
                      juce::Justification::centred);
        }
    }

    if (on && detected())
    {
        // A reading beyond 50 cents leaves the marker standing at the end of the scale.
        const float x = ticks.getX() + scalePosition (cents) * ticks.getWidth();
        g.setColour (tuneColour());
        g.fillRoundedRectangle (juce::Rectangle<float> (4.0f, ticks.getHeight() * 0.9f).withCentre ({ x, baseline }), 2.0f);
    }
}

void TunerFace::paintBar (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float e = b.getX() + 18.0f;
    // The text column is 96 pixels wide where there is room: a width of 300 gives 96, 100 gives 64
    // and 20 gives 0.
    const float column = std::min (std::max (b.getWidth() - 36.0f, 0.0f), 96.0f);
    const float o = b.getY() + 10.0f;
    const float lower = std::max (b.getHeight() - 20.0f, 0.0f);
    const juce::Rectangle<float> textColumn { e, o, column, lower };

    if (const auto reference = referenceText(); reference.isNotEmpty())
        drawText (g, reference, { e, o, column, 20.0f }, accentSoft.withAlpha (0.8f), juce::Justification::centredLeft);

    paintStateWord (g, textColumn.withTop (textColumn.getBottom() - 24.0f), juce::Justification::centredLeft);

    // Shares the top row with the reference, which is aligned left while this is aligned right.
    if (on && detected() && humNumber() != 0)
        drawText (g, "HUM " + juce::String (humNumber()), { e, o, column, 20.0f }, tunerInk, juce::Justification::centredRight);

    const auto reading = noteAndCents();
    // What remains between the 20 pixel row on top and the 24 pixel state word at the bottom.
    const auto noteBox = textColumn.withTrimmedTop (20.0f).withTrimmedBottom (24.0f);

    if (on && detected())
        drawText (g, noteText (reading.note), noteBox, results != nullptr && inTune (*results) ? good : tunerInk,
                  juce::Justification::centredLeft);
    else
        drawRestBar (g, noteBox.withWidth (std::min (noteBox.getWidth(), 36.0f)), 18.0f, 3.0f);

    const float scaleLeft = e + column + 12.0f;
    // In a narrow face the width drops to 0, and paintCentsScale() then draws nothing.
    const juce::Rectangle<float> scale { scaleLeft, o, std::max (b.getRight() - 18.0f - scaleLeft, 0.0f), lower };
    paintCentsScale (g, scale.reduced (0.0f, scale.getHeight() * 0.15f), reading.cents);
}

// Draws the state word and returns the row to its right, less an 8 pixel gap, for the caller to
// share out.
juce::Rectangle<float> TunerFace::paintStripStateWord (juce::Graphics& g) const
{
    const auto b = getLocalBounds().toFloat();
    const float wordWidth = std::min (std::max (b.getWidth() - 20.0f, 0.0f), 64.0f);
    const juce::Rectangle<float> row { b.getX() + 10.0f, b.getY() + 1.0f, std::max (b.getWidth() - 20.0f, 0.0f),
                                       std::max (b.getHeight() - 2.0f, 0.0f) };
    paintStateWord (g, row.withWidth (wordWidth), juce::Justification::centredLeft);
    return row.withTrimmedLeft (wordWidth + 8.0f);
}

void TunerFace::paintStrip (juce::Graphics& g)
{
    // Each part cuts its piece off this box, so the order sets the layout: hum and reading from
    // the left, reference from the right, and the strobe gets the remainder.
    auto rest = paintStripStateWord (g);
    const bool moving = on && detected();
    const auto reading = noteAndCents();

    if (moving && humNumber() != 0)
    {
        const auto text = "HUM " + juce::String (humNumber());
        const float width = textWidth (g.getCurrentFont(), text) + 8.0f;
        drawText (g, text, rest.removeFromLeft (width), tunerInk, juce::Justification::centredLeft);
    }

    // At most 45% of what is left: 300 pixels at a text height of 14 gives 84, not 135.
    const float readingWidth = std::min (rest.getWidth() * 0.45f, textHeight * 6.0f);
    const auto readingBox = rest.removeFromLeft (readingWidth);

    if (moving)
    {
        const float cents = juce::jlimit (-99.0f, 99.0f, finiteOr (reading.cents, 0.0f));
        // One decimal, and a plus on zero too, unlike the function centsText() that this local
        // name hides.
        const auto centsText = (cents >= 0.0f ? "+" : "") + juce::String (cents, 1);
        drawText (g, noteText (reading.note) + "  " + centsText, readingBox,
                  results != nullptr && inTune (*results) ? good : tunerInk, juce::Justification::centredLeft);
    }
    else
    {
        drawRestBar (g, readingBox.withWidth (36.0f), 18.0f, 3.0f);
    }

    if (const auto reference = referenceText(); reference.isNotEmpty())
    {
        const float width = textWidth (g.getCurrentFont(), reference) + 10.0f;
        drawText (g, reference, rest.removeFromRight (width), accentSoft.withAlpha (0.8f), juce::Justification::centredRight);
    }

    paintStripStrobe (g, rest.reduced (4.0f, 3.0f), moving);
}

void TunerFace::paintStripStrobe (juce::Graphics& g, juce::Rectangle<float> box, bool moving)
{
    // The linear strobe: three bands stacked bottom-up, the bars sliding with the phase.
    const float gap = 2.0f;
    // A box 20 high gives three bands of 16 / 3, about 5.3 pixels.
    const float bandHeight = (box.getHeight() - 2.0f * gap) / 3.0f;

    if (box.getWidth() <= 0.0f || bandHeight <= 0.0f)
        return;

    const auto marks = humNumber() != 0 ? accentSoft.withMultipliedAlpha (0.4f) : tuneColour();

    for (int k = 0; k < 3; ++k)
    {
        // Band 0 lies at the bottom, and each further one sits a band and a gap higher.
        const juce::Rectangle<float> bandBox { box.getX(), box.getBottom() - (float) (k + 1) * bandHeight - (float) k * gap,
                                               box.getWidth(), bandHeight };
        // Unlike the rings, the strip is painted without a running strobe too, so that is tested
        // here and leaves only the dim bands.
        const auto band = paintBandUnderMarks (g, k, moving && strobeRuns(), [&] { g.fillRect (bandBox); });

        if (! band.has_value() || band->exposure() <= 0.0f)
            continue;

        const float E = band->exposure();

        const float period = stripPeriod / (float) bandMultipliers[(size_t) k];
        // One twelfth of a turn slides the pattern by 24 pixels. A phase of 1.3 is 31.2, which
        // leaves 7.2 in the first band.
        const float offset = std::fmod (band->phaseTwelfths * stripPeriod, period);
        // At least 2 pixels so a faint mark still shows, and at most half the period so that bars
        // stay apart.
        const float width = std::min (std::max (period * E, 2.0f), period / 2.0f);

        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (bandBox.getSmallestIntegerContainer());
        g.setColour (marks);

        // Starts a period early so a positive offset leaves no hole at the left; the clip cuts off
        // what sticks out at either end.
        for (float x = bandBox.getX() + offset - period; x < bandBox.getRight(); x += period)
            g.fillRect (x + (period - width) / 2.0f, bandBox.getY(), width, bandBox.getHeight());
    }
}

//==============================================================================
void TunerFace::paintStringCell (juce::Graphics& g, int string, juce::Rectangle<float> cell, float noteWidth, bool noteOnly) const
{
    // Needs a display and an index valid in both arrays, which paintPolyphonic() ensures by
    // limiting the number of strings.
    const auto& result = display->results.strings[(size_t) string];
    const int note = display->tuning.notes[(size_t) string];
    const auto fullName = noteText (note);
    // Drops the octave to save width, so "F#2" becomes "F#".
    const auto name = noteOnly ? fullName.retainCharacters ("ABCDEFG#") : fullName;
    const float fontHeight = g.getCurrentFont().getHeight();

    juce::Rectangle<float> markBox;

    if (noteOnly)
    {
        // The cell is a copy, so cutting the name off it leaves the caller's layout alone.
        const auto upper = cell.removeFromTop (std::min (cell.getHeight(), fontHeight));
        drawText (g, name, upper, tunerInk, juce::Justification::centred);
        markBox = cell.withTrimmedTop (0.15f * fontHeight);
    }
    else
    {
        drawText (g, name, cell.removeFromLeft (noteWidth), tunerInk, juce::Justification::centredLeft);
        markBox = cell;
    }

    // With the tuner off each string falls through to the rest bar, whatever its last result was.
    const int status = on ? result.state : 0;
    const float cents = finiteOr (result.cents, 0.0f);

    if (status == 1)
    {
        // The tick mark scales with half the smaller of box and font height, so it fits low rows.
        const float s = std::min (markBox.getHeight(), fontHeight) * 0.5f;
        const auto c = markBox.getCentre();
        juce::Path tick;
        tick.startNewSubPath (c.x - s * 0.5f, c.y);
        tick.lineTo (c.x - s * 0.1f, c.y + s * 0.4f);
        tick.lineTo (c.x + s * 0.6f, c.y - s * 0.45f);
        g.setColour (good);
        g.strokePath (tick, juce::PathStrokeType (std::max (0.09f * fontHeight, 1.2f), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }
    else if (status == 2)
    {
        // Keeps the marker on its line, which covers 50 cents either way. The tuned test is
        // unaffected, as its limit lies well inside.
        const float clamped = juce::jlimit (-50.0f, 50.0f, cents);
        const bool tuned = std::abs (clamped) <= inTuneCents;
        const auto scale = markBox.reduced (2.0f, 0.0f).withSizeKeepingCentre (markBox.getWidth() - 4.0f,
                                                                                 std::min (markBox.getHeight(), fontHeight * 0.8f));
        g.setColour (accentSoft.withAlpha (0.7f));
        g.fillRect (juce::Rectangle<float> (scale.getWidth(), 1.0f).withCentre (scale.getCentre()));
        for (float at : { 0.0f, 0.5f, 1.0f })
            g.fillRect (juce::Rectangle<float> (1.0f, scale.getHeight() * (at == 0.5f ? 0.8f : 0.5f))
                            .withCentre ({ scale.getX() + at * scale.getWidth(), scale.getCentreY() }));

        g.setColour (tuned ? good : blendTowardsWarm (clamped));
        // -50 cents stands at the left end and +50 at the right, so +25 lies at 0.75 of the width.
        g.fillRoundedRectangle (juce::Rectangle<float> (3.0f, scale.getHeight())
                                    .withCentre ({ scale.getX() + (clamped + 50.0f) / 100.0f * scale.getWidth(), scale.getCentreY() }),
                                1.5f);
    }
    else if (status == 3)
    {
        const auto font = g.getCurrentFont();
        // A box too narrow for the word gets only the sign of the deviation.
        const bool fits = textWidth (font, "FAR") <= markBox.getWidth();
        drawText (g, fits ? juce::String ("FAR") : juce::String (cents > 0.0f ? "+" : "-"), markBox, warm,
                  juce::Justification::centred);
    }
    else
    {
        drawRestBar (g, markBox, std::min (0.85f * fontHeight, 0.45f * markBox.getWidth()), std::max (0.14f * fontHeight, 2.0f));
    }
}

void TunerFace::paintPolyphonic (juce::Graphics& g)
{
    // Both arrays are indexed with the same number, so the smaller count decides, held within 0 to
    // 6.
    const int strings = juce::jlimit (0, 6, std::min (display->results.resultCount, display->tuning.stringCount));
    const auto font = g.getCurrentFont();
    const float fontHeight = font.getHeight();

    float widestName = 0.0f;
    for (int s = 0; s < strings; ++s)
        widestName = std::max (widestName, textWidth (font, noteText (display->tuning.notes[(size_t) s])));

    // One width for all strings, taken from the longest name plus a quarter of the font height, so
    // the marks line up under each other.
    const float noteWidth = std::ceil (widestName + fontHeight / 4.0f);

    if (dial.radius > 0.0f)
        paintPolyphonicDial (g, strings, noteWidth);
    else if (stripView)
        paintPolyphonicStrip (g, strings, noteWidth);
    else
        paintPolyphonicBar (g, strings, noteWidth);
}

void TunerFace::paintPolyphonicDial (juce::Graphics& g, int strings, float noteWidth)
{
    const auto font = g.getCurrentFont();
    const float fontHeight = font.getHeight();
    const float R = dial.radius;
    const float lineHeight = fontHeight * 1.2f;
    paintStateWord (g, { dial.centre.x - R, dial.centre.y + 0.07f * R, 2.0f * R, lineHeight }, juce::Justification::centred);

    // Two columns of 0.5 R with a gutter of 0.16 R make a grid 1.16 R wide, centred on the dial.
    const float cellWidth = (1.16f * R - 0.16f * R) / 2.0f;
    const float left = dial.centre.x - 0.58f * R;
    const float top = dial.centre.y + 0.07f * R + lineHeight;
    // Two strings to a row, rounded up: 5 strings need 3 rows, the last one half filled.
    const int rows = (strings + 1) / 2;
    // The rows share what is left of the dial below the state word.
    const float rowHeight = rows > 0 ? std::min (lineHeight, (dial.centre.y + 0.92f * R - top) / (float) rows) : 0.0f;

    if (rowHeight > 0.0f)
    {
        // Shrinks the font when the rows are lower than a line, leaving about a tenth of the
        // height as spacing.
        g.setFont (labelFont (std::min (fontHeight, rowHeight / 1.1f)));
        // noteWidth was measured in the larger font, so it shrinks in proportion.
        const float cellNoteWidth = noteWidth * g.getCurrentFont().getHeight() / fontHeight;

        for (int s = 0; s < strings; ++s)
        {
            const int columnIndex = s % 2, rowIndex = s / 2;
            paintStringCell (g, s, { left + (float) columnIndex * (cellWidth + 0.16f * R), top + (float) rowIndex * rowHeight,
                                     cellWidth, rowHeight },
                             cellNoteWidth, false);
        }

        // The reference below is drawn in the full-size font again.
        g.setFont (font);
    }

    // The strobe's arc is empty in this view: the reference stands in it.
    if (const auto reference = referenceText(); reference.isNotEmpty())
        drawText (g, reference, { dial.centre.x - R, dial.centre.y - 0.62f * R, 2.0f * R, lineHeight },
                  accentSoft.withAlpha (0.8f), juce::Justification::centred);
}

void TunerFace::paintPolyphonicStrip (juce::Graphics& g, int strings, float noteWidth)
{
    const auto font = g.getCurrentFont();
    auto rest = paintStripStateWord (g);

    // Taken off the right before the cells are sized, so they share only what remains.
    if (const auto reference = referenceText(); reference.isNotEmpty())
        drawText (g, reference, rest.removeFromRight (textWidth (font, reference) + 10.0f), accentSoft.withAlpha (0.8f),
                  juce::Justification::centredRight);

    // Cells are 8 pixels apart: 6 strings in 340 pixels give 300 / 6 = 50 each.
    const float cellWidth = strings > 0 ? (rest.getWidth() - 8.0f * (float) (strings - 1)) / (float) strings : 0.0f;

    for (int s = 0; s < strings && cellWidth > 0.0f; ++s)
        paintStringCell (g, s, { rest.getX() + (float) s * (cellWidth + 8.0f), rest.getY(), cellWidth, rest.getHeight() },
                         noteWidth, true);
}

void TunerFace::paintPolyphonicBar (juce::Graphics& g, int strings, float noteWidth)
{
    const float fontHeight = g.getCurrentFont().getHeight();
    const auto b = getLocalBounds().toFloat();

    // The bar layout's text column and the scale area beside it hold one row per string.
    const float e = b.getX() + 18.0f;
    const float o = b.getY() + 10.0f;
    const float lower = std::max (b.getHeight() - 20.0f, 0.0f);
    // These column measures repeat those in paintBar(), so change both together or the text jumps
    // when the view switches.
    const float column = std::min (std::max (b.getWidth() - 36.0f, 0.0f), 96.0f);
    paintStateWord (g, { e, o + lower - 24.0f, column, 24.0f }, juce::Justification::centredLeft);

    if (const auto reference = referenceText(); reference.isNotEmpty())
        drawText (g, reference, { e, o, column, 20.0f }, accentSoft.withAlpha (0.8f), juce::Justification::centredLeft);

    const float cellsLeft = e + column + 12.0f;
    const juce::Rectangle<float> cells { cellsLeft, o, std::max (b.getRight() - 18.0f - cellsLeft, 0.0f), lower };
    const int rows = (strings + 1) / 2;
    // Rows share the height but stop at 1.3 times the font height, so a tall face keeps them
    // together at the top.
    const float rowHeight = rows > 0 ? std::min (cells.getHeight() / (float) rows, fontHeight * 1.3f) : 0.0f;
    const float cellWidth = (cells.getWidth() - 12.0f) / 2.0f;

    for (int s = 0; s < strings && cellWidth > 0.0f; ++s)
        paintStringCell (g, s, { cells.getX() + (float) (s % 2) * (cellWidth + 12.0f), cells.getY() + (float) (s / 2) * rowHeight,
                                 cellWidth, rowHeight },
                         noteWidth, false);
}

} // namespace tamsvik::face
