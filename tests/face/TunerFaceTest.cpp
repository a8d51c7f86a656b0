/*
 * Feeds hand-made tuner records to a TunerFace and checks the note, cents, texts, colours, view
 * and painted pixels it derives from them. The face is given pointers to the records, so a test
 * can change a record and ask the same face again. Many inputs are deliberately broken (NaN,
 * infinity, negative frequencies, null records), because each reading must fall back to a resting
 * value instead of passing the fault on. Painting is judged by whether anything was drawn, or by
 * which side of the dial holds the needle's colour.
 */
#include "dsp/tuner/StrobeDisplay.h"
#include "dsp/tuner/TunerAnalyser.h"
#include "dsp/tuner/TunerHistory.h"
#include "face/Palette.h"
#include "face/TunerFace.h"

#include "face/PaintedImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamsvik;
using face::TunerFace;

namespace
{
// Every ordered comparison with NaN is false, so a plain range check can let it through; that is
// why it appears in most tables here.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** The three tuner records, as the processor's timer leaves them. */
struct TunerRecords
{
    TunerHistory results;
    StrobeDisplay strobe;
    TunerAnalyser display;

    TunerRecords()
    {
        // A frequency of 0 stands for nothing detected, so a new set of records describes a tuner
        // at rest.
        results.referenceHz = 440.0f;
        results.frequencyHz = 0.0f;
    }

    // hz and cents are stored as given, without a check that they agree. Leaving out hum resets it
    // to 0, so an earlier hum does not carry over.
    void play (float hz, float cents, int hum = 0)
    {
        results.frequencyHz = hz;
        results.cents = cents;
        results.hum = hum;
    }

    // Relative levels fall by 0.3 from one partial to the next: 1, 0.7, 0.4 and so on. The strobe
    // stays locked until a test changes it.
    void lockStrobe (int note, double targetHz)
    {
        strobe.running = true;
        strobe.note = note;
        strobe.targetHz = targetHz;

        for (size_t k = 0; k < strobe.partials.size(); ++k)
        {
            strobe.partials[k].displayPhase = 0.1 * (double) k;
            strobe.partials[k].driftRate = 0.05;
            strobe.partials[k].relLevel = 1.0f - 0.3f * (float) k;
        }
    }
};

// Tells only that something was drawn, not what, which suits tests that merely ask a view to
// survive bad input.
bool anyInk (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;

    return false;
}

// Works out the expected cents separately from the face. Note 69 is the reference itself; 445 Hz
// against 440 gives 69.196, so the nearest note is 69 and the deviation 19.6 cents. The result
// stays within 50 cents either way.
float centsFromReference (float hz, float reference)
{
    const double p = 12.0 * std::log2 ((double) hz / reference) + 69.0;
    return (float) ((p - std::round (p)) * 100.0);
}
} // namespace

TEST (TunerFace, InTuneBordersAndMissingFrequencies)
{
    struct Case
    {
        float hz, cents;
        bool inTune;
    };
    // The limit of 2.5 cents belongs to the in-tune range on both sides. Without a finite,
    // positive frequency even 0 cents is not in tune.
    for (const auto& c : { Case { 440.0f, 2.5f, true }, { 440.0f, -2.5f, true }, { 440.0f, 2.6f, false }, { 440.0f, -2.6f, false },
                           { 440.0f, 0.0f, true }, { 0.0f, 0.0f, false }, { -3.0f, 0.0f, false }, { notANumber, 0.0f, false },
                           { inf, 0.0f, false }, { 440.0f, notANumber, false } })
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz " + juce::String (c.cents) + " cents");
        EXPECT_EQ (TunerFace::inTune (c.hz, c.cents), c.inTune);
    }
}

TEST (TunerFace, NoteAndCentsFromTheReferenceOrTheLockedStrobe)
{
    TunerRecords records;
    TunerFace face (&records.results, &records.strobe, &records.display);

    EXPECT_EQ (face.noteAndCents().note, 0) << "nothing detected";
    EXPECT_EQ (face.noteAndCents().cents, 0.0f);

    struct Case
    {
        float hz, reference;
        int note;
    };
    // 442 Hz is exactly note 69 when the reference is 442 too. A NaN or negative reference is
    // treated as 440, while an infinite frequency reads as nothing detected.
    for (const auto& c : { Case { 440.0f, 440.0f, 69 }, { 82.41f, 440.0f, 40 }, { 445.0f, 440.0f, 69 }, { 466.16f, 440.0f, 70 },
                           { 442.0f, 442.0f, 69 }, { 440.0f, notANumber, 69 }, { 440.0f, -1.0f, 69 }, { inf, 440.0f, 0 } })
    {
        SCOPED_TRACE (c.hz);
        records.results.referenceHz = c.reference;
        records.play (c.hz, 0.0f);
        const auto reading = face.noteAndCents();
        EXPECT_EQ (reading.note, c.note);
        const float reference = std::isfinite (c.reference) && c.reference > 0.0f ? c.reference : 440.0f;
        EXPECT_NEAR (reading.cents, std::isfinite (c.hz) ? centsFromReference (c.hz, reference) : 0.0f, 1e-3f);
    }

    // A running strobe measures against its own locked note's target.
    records.results.referenceHz = 440.0f;
    // With the strobe locked on note 57 the cents are the distance to its target: 221 Hz against
    // 220 is about 7.85 cents.
    records.lockStrobe (57, 220.0);
    records.play (221.0f, 0.0f);
    EXPECT_EQ (face.noteAndCents().note, 57);
    EXPECT_NEAR (face.noteAndCents().cents, 1200.0f * std::log2 (221.0f / 220.0f), 1e-3f);

    records.strobe.targetHz = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ (face.noteAndCents().note, 57) << "a broken target falls back to the reference, where 221 Hz is A3 too";
}

TEST (TunerFace, NoteTextsReferenceTextAndStateWord)
{
    // The octave is the number of whole twelves less one: 69 is five twelves and 9 semitones,
    // hence A in octave 4.
    EXPECT_EQ (TunerFace::noteText (69), "A4");
    EXPECT_EQ (TunerFace::noteText (60), "C4");
    EXPECT_EQ (TunerFace::noteText (61), "C#4");
    EXPECT_EQ (TunerFace::noteText (40), "E2");
    EXPECT_EQ (TunerFace::noteText (-1), "B-1");

    TunerRecords records;
    TunerFace face (&records.results, &records.strobe, &records.display);

    // The reference is rounded to whole hertz before it is compared with 440, so 440.4 shows no
    // text and 441.6 shows 442. An unusable reference shows nothing either.
    for (const auto& [reference, text] : std::initializer_list<std::pair<float, const char*>> {
             { 440.0f, "" }, { 440.4f, "" }, { 441.6f, "A 442" }, { 432.0f, "A 432" }, { notANumber, "" }, { 0.0f, "" } })
    {
        records.results.referenceHz = reference;
        EXPECT_EQ (face.referenceText(), juce::String (text)) << reference;
    }

    EXPECT_EQ (face.stateWord(), "ON");
    face.mute = true;
    EXPECT_EQ (face.stateWord(), "MUTE");
    // mute is still set here, so OFF takes precedence over MUTE.
    face.on = false;
    EXPECT_EQ (face.stateWord(), "OFF");
}

TEST (TunerFace, HumAndMarkColours)
{
    TunerRecords records;
    TunerFace face (&records.results, &records.strobe, &records.display);

    // The hum is present in the record, yet it is held back while no frequency is detected.
    records.play (0.0f, 0.0f, 50);
    EXPECT_EQ (face.humNumber(), 0) << "no hum text without a frequency";

    records.play (440.0f, 1.0f);
    EXPECT_EQ (face.tuneColour(), face::good);

    records.play (440.0f * std::pow (2.0f, 30.0f / 1200.0f), 30.0f);
    EXPECT_EQ (face.tuneColour(), face::warm) << "30 cents blends all the way";

    // Only the frequency changes; the stored cents still say 30. A halfway colour therefore proves
    // that the mark follows the deviation worked out from the frequency.
    records.results.frequencyHz = 440.0f * std::pow (2.0f, 12.5f / 1200.0f);
    const auto halfway = face::good.interpolatedWith (face::warm, 0.5f);
    // A difference of 1 is allowed for rounding to whole colour levels.
    EXPECT_NEAR (face.tuneColour().getRed(), halfway.getRed(), 1);
    EXPECT_NEAR (face.tuneColour().getBlue(), halfway.getBlue(), 1);

    records.results.hum = 60;
    EXPECT_EQ (face.humNumber(), 60);
    // While hum is reported the mark fades to 0.4 of its opacity.
    EXPECT_NEAR (face.tuneColour().getFloatAlpha(), 0.4f, 0.01f);

    face.on = false;
    EXPECT_EQ (face.humNumber(), 0);
}

TEST (TunerFace, ScaleEndsHoldDeviationsBeyondFiftyCents)
{
    // The position is 0.5 + cents / 100, held between 0 and 1: 25 cents gives 0.75 and 80 stops at
    // 1. NaN rests in the middle.
    for (const auto& [cents, at] : std::initializer_list<std::pair<float, float>> {
             { -50.0f, 0.0f }, { 0.0f, 0.5f }, { 50.0f, 1.0f }, { 80.0f, 1.0f }, { -300.0f, 0.0f }, { 25.0f, 0.75f }, { notANumber, 0.5f } })
        EXPECT_FLOAT_EQ (TunerFace::scalePosition (cents), at) << cents;
}

TEST (TunerFace, ViewsFollowThePolyFlagTheDialAndTheStripFlag)
{
    TunerRecords records;
    TunerFace face (&records.results, &records.strobe, &records.display);
    EXPECT_EQ (face.currentView(), TunerFace::View::bar);

    // Flags are added here and never cleared, so each step also proves precedence: the strip beats
    // the bar, a dial beats the strip, and polyphonic beats them all.
    face.stripView = true;
    EXPECT_EQ (face.currentView(), TunerFace::View::strip);

    TunerDial dial;
    dial.centre = { 93.0f, 93.0f };
    dial.radius = 80.0f;
    dial.halfAngle = 0.8f;
    dial.textBox = { 53.0f, 100.0f, 80.0f, 26.0f };
    face.setDial (dial);
    EXPECT_EQ (face.currentView(), TunerFace::View::dial);

    records.display.polyActive = true;
    EXPECT_EQ (face.currentView(), TunerFace::View::polyphonic);
}

TEST (TunerFace, EveryViewPaintsBadRecordsWithoutFaultAndNullRecordsAsRest)
{
    TunerRecords records;
    records.display.tuning = tuningTable()[0];
    records.display.results.resultCount = 99;   // more strings than cells
    // The states run from 0 to 4 and begin again at 0. The cents are 30, 10, NaN, -30, -50 and
    // -70, so two strings reach or pass the 50 cent end of the scale.
    for (size_t s = 0; s < 6; ++s)
    {
        records.display.results.strings[s].state = (uint8_t) (s % 5);
        records.display.results.strings[s].cents = s == 2 ? notANumber : 30.0f - 20.0f * (float) s;
    }

    records.lockStrobe (69, 440.0);
    // The first partial stays intact, so good and broken partials are painted together.
    records.strobe.partials[1].driftRate = std::numeric_limits<double>::infinity();
    records.strobe.partials[2].relLevel = notANumber;

    TunerDial dial { { 93.0f, 93.0f }, 80.0f, { 53.0f, 100.0f, 80.0f, 26.0f }, 0.8f };

    // View 0 is polyphonic with a dial set as well, 1 the dial, 2 the strip and 3 the bar. Each is
    // painted with one good frequency and three bad ones, whose cents are NaN too.
    for (const float hz : { 441.0f, notANumber, inf, -5.0f })
        for (int view = 0; view < 4; ++view)
        {
            SCOPED_TRACE (juce::String (hz) + " view " + juce::String (view));
            records.play (hz, hz == 441.0f ? 3.9f : notANumber, 50);
            records.display.polyActive = view == 0;
            TunerFace face (&records.results, &records.strobe, &records.display);
            face.stripView = view == 2;
            if (view <= 1)
                face.setDial (dial);
            EXPECT_TRUE (anyInk (test::paintedImage (face, 186, 186)));
            test::paintedImage (face, 4, 3);   // a face smaller than its margins draws nothing outside itself
        }

    // All three pointers may be null; the face then answers as if nothing were detected and still
    // paints.
    TunerFace empty (nullptr, nullptr, nullptr);
    EXPECT_EQ (empty.noteAndCents().note, 0);
    EXPECT_EQ (empty.humNumber(), 0);
    EXPECT_TRUE (anyInk (test::paintedImage (empty, 300, 80)));
}

namespace
{
/** How much more of the needle's colour lies right of the dial's centre than left of it. */
int rightMinusLeft (const juce::Image& image, juce::Colour ink, float centreX)
{
    // Right counts +1 and left -1, with the columns within one pixel of the centre left out, so an
    // upright needle nearly cancels itself. The alpha and colour limits drop most blended edge
    // pixels and other inks.
    int balance = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() > 200 && std::abs (p.getRed() - ink.getRed()) < 6
                && std::abs (p.getGreen() - ink.getGreen()) < 6 && std::abs (p.getBlue() - ink.getBlue()) < 6)
                balance += (float) x > centreX + 1.0f ? 1 : ((float) x < centreX - 1.0f ? -1 : 0);

    return balance;
}
} // namespace

// Without the strobe the dial shows a needle at the measured deviation: flat to
// the left, sharp to the right, upright and in the in-tune colour when in tune.
TEST (TunerFace, TheNeedleStandsAtTheMeasuredCents)
{
    constexpr float half = 0.8f;
    // The angle is cents / 50 times the half angle: 25 cents gives 0.5 * 0.8 = 0.4. Beyond 50
    // cents it stops at the end, and NaN stands upright.
    const std::pair<float, float> angles[] = { { 0.0f, 0.0f }, { 25.0f, 0.4f }, { -48.0f, -0.768f }, { 31.0f, 0.496f },
                                               { 80.0f, 0.8f }, { -200.0f, -0.8f }, { notANumber, 0.0f } };
    for (const auto& [cents, angle] : angles)
        EXPECT_NEAR (TunerFace::needleAngle (cents, half), angle, 1.0e-5f) << cents;

    // Cents are rounded to whole numbers and positive ones get a plus sign; 0.3 rounds to a plain
    // 0 without a sign.
    EXPECT_EQ (TunerFace::centsText (31.2f), "+31");
    EXPECT_EQ (TunerFace::centsText (-47.6f), "-48");
    EXPECT_EQ (TunerFace::centsText (0.3f), "0");

    const TunerDial dial { { 93.0f, 110.0f }, 80.0f, { 53.0f, 60.0f, 80.0f, 26.0f }, half };
    TunerRecords records;
    int previous = 0;

    // Against 440 Hz these are about -47.9, -38.2 and +31.2 cents from their nearest notes: two
    // flat readings of different size, then a sharp one.
    for (const float hz : { 107.0f, 114.0f, 112.0f })
    {
        const auto cents = centsFromReference (hz, 440.0f);
        SCOPED_TRACE (cents);
        records.play (hz, cents);
        // The null strobe is what makes the dial draw a needle.
        TunerFace face (&records.results, nullptr, nullptr);
        face.setDial (dial);
        // The needle's colour changes with the deviation, so the pixels are matched against the
        // face's current colour rather than a fixed one.
        const auto balance = rightMinusLeft (test::paintedImage (face, 186, 186), face.tuneColour(), dial.centre.x);

        if (cents > 0.0f)
            EXPECT_GT (balance, 20) << "sharp leans right";
        else
            EXPECT_LT (balance, -20) << "flat leans left";

        // Catches a needle that leans to the correct side but does not move between the two flat
        // readings.
        EXPECT_NE (balance, previous);
        previous = balance;
    }

    records.play (440.0f, 0.0f);
    TunerFace inTune (&records.results, nullptr, nullptr);
    inTune.setDial (dial);
    EXPECT_EQ (inTune.tuneColour(), face::good);
    EXPECT_LT (std::abs (rightMinusLeft (test::paintedImage (inTune, 186, 186), face::good, dial.centre.x)), 15)
        << "in tune the needle stands upright";
}
