/*
 * Renders the face's drawing helpers into small transparent images and reads the pixels back, so
 * most checks are about where paint lands and how strong it is. The spring and the lever are
 * stepped by hand and need no running message loop. Fonts and the logo are checked for sharing:
 * asking again must give the same object. The colours near the end are built during program
 * start-up and compared once the tests run, which shows whether the palette was ready in time.
 */
#include "face/DetentLever.h"
#include "face/Drawing.h"
#include "face/LabelFont.h"
#include "face/Logo.h"
#include "face/Opaque.h"
#include "face/Palette.h"
#include "face/Spring.h"

#include <gtest/gtest.h>

using namespace tamsvik::face;

namespace
{
juce::Image transparent (int width, int height)
{
    // The true clears the pixels, so any alpha found later was put there by the test. The software
    // type keeps the pixels in ordinary memory on every platform.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

void setAlpha (juce::Image& image, int x, int y, juce::uint8 alpha)
{
    // The pixel is replaced, not blended, so the alpha read back is exactly the one given,
    // whatever was there before.
    image.setPixelAt (x, y, juce::Colours::white.withAlpha (alpha));
}

/** Rows of the picture that hold any drawn pixel. */
std::vector<int> paintedRows (const juce::Image& image)
{
    // Filled from the top down, so front() is the highest painted row and back() the lowest.
    std::vector<int> rows;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                rows.push_back (y);
                // One painted pixel is enough; without the break a row would be listed once for
                // each of its painted pixels.
                break;
            }

    return rows;
}

bool anyPainted (const juce::Image& image)
{
    return ! paintedRows (image).empty();
}

// A lever with identity mappings, so a position can be compared directly with a plain number: the
// wheel test expects targetPosition 2.0 at index 2.
class Lever : public DetentLever
{
public:
    float valueAt (float position) const override { return position; }
    float positionOf (float y) const override { return y; }
    void timerCallback() override { stopTimer(); }
};

juce::MouseWheelDetails wheel (float dy)
{
    // Value-initialised, so the other delta is zero and the flags are false until a test sets
    // them.
    juce::MouseWheelDetails details {};
    details.deltaY = dy;
    return details;
}
} // namespace

TEST (OpaqueBox, CountsPixelsAboveHalfAlpha)
{
    auto empty = transparent (6, 5);
    // With no pixel above the limit the result is the default rectangle, empty and at the origin.
    EXPECT_EQ (opaqueBounds (empty), juce::Rectangle<float>());

    auto exactlyHalf = transparent (6, 5);
    // The limit is strict: 128 is left out and 129, used below, is the lowest alpha that counts.
    setAlpha (exactlyHalf, 2, 1, 128);
    EXPECT_TRUE (opaqueRowSpan (exactlyHalf).isEmpty());

    auto sprite = transparent (6, 5);
    setAlpha (sprite, 1, 1, 129);
    setAlpha (sprite, 4, 3, 255);
    setAlpha (sprite, 5, 4, 128); // still transparent
    // Counted pixels run from x 1 to 4 and y 1 to 3, and the far edges lie one past the last
    // pixel, giving 4 by 3. Had the 128 at (5, 4) counted, the box would be 5 by 4.
    EXPECT_EQ (opaqueBounds (sprite), juce::Rectangle<float> (1.0f, 1.0f, 4.0f, 3.0f));
    EXPECT_EQ (opaqueRowSpan (sprite), opaqueBounds (sprite));
    EXPECT_EQ (opaqueBounds (juce::Image()), juce::Rectangle<float>());
}

TEST (OpaqueBox, IsKeptPerPixelDataAndKeepsThatDataAlive)
{
    juce::Rectangle<float> box;
    {
        auto sprite = transparent (4, 4);
        setAlpha (sprite, 2, 2, 255);
        // This first call fills the cache, so it has to come before the picture is changed below.
        box = opaqueBounds (sprite);
        // The cache answers for the same pixels even after they change.
        setAlpha (sprite, 0, 0, 255);
        EXPECT_EQ (opaqueBounds (sprite), box);
        // The row span is worked out from the present pixels: (0, 0) to (2, 2) gives 3 by 3. That
        // proves the picture did change and that the box above came from the cache.
        EXPECT_EQ (opaqueRowSpan (sprite), juce::Rectangle<float> (0.0f, 0.0f, 3.0f, 3.0f));
    }

    // A new image never inherits the box of a freed one at the same address.
    auto other = transparent (4, 4);
    // A different pixel from the first sprite's, so an inherited box could not pass by chance.
    setAlpha (other, 3, 3, 255);
    EXPECT_EQ (opaqueBounds (other), juce::Rectangle<float> (3.0f, 3.0f, 1.0f, 1.0f));
}

TEST (OpaqueBox, FitKeepsProportionsAndCentres)
{
    // Only rows 5 to 14 get filled, so the opaque part is 20 by 10 inside a square image. Fitting
    // the whole image instead would fill the 40 by 40 target.
    auto sprite = transparent (20, 20);

    for (int y = 5; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            setAlpha (sprite, x, y, 255);

    // The scale is 40 / 20 = 2, so the band becomes 40 by 20, and the 20 units of height left over
    // are split into 10 above and 10 below.
    EXPECT_EQ (fitToOpaque (sprite, { 0.0f, 0.0f, 40.0f, 40.0f }), juce::Rectangle<float> (0.0f, 10.0f, 40.0f, 20.0f));
    // A null image hands the target box back untouched, unlike the valid but fully transparent one
    // below.
    EXPECT_EQ (fitToOpaque (juce::Image(), { 1.0f, 2.0f, 3.0f, 4.0f }), juce::Rectangle<float> (1.0f, 2.0f, 3.0f, 4.0f));

    const auto none = fitToOpaque (transparent (5, 5), { 0.0f, 0.0f, 10.0f, 10.0f });
    // Nothing opaque gives an empty rectangle, still placed at the target's centre so that callers
    // can go on using its position.
    EXPECT_TRUE (none.isEmpty());
    EXPECT_EQ (none.getCentre(), juce::Point<float> (5.0f, 5.0f));
}

TEST (ValueCurves, NeedTwoValuesAndClampToTheBox)
{
    struct Case
    {
        std::vector<float> values;
        bool drawn;
    };

    // No value or a single one must leave the image blank, as a line needs two points.
    const Case cases[] = { { {}, false }, { { 0.5f }, false }, { { 0.2f, 0.8f }, true } };

    for (const auto& c : cases)
    {
        auto image = transparent (40, 40);
        juce::Graphics g (image);
        drawValueCurve (g, { 5.0f, 5.0f, 30.0f, 30.0f }, c.values, 2.0f, juce::Colours::white);
        EXPECT_EQ (anyPainted (image), c.drawn) << c.values.size() << " values";
    }

    // Values beyond 0..1 sit on the box's bottom and top edges.
    auto low = transparent (40, 40);
    {
        juce::Graphics g (low);
        drawValueCurve (g, { 5.0f, 10.0f, 30.0f, 20.0f }, { -3.0f, -1.0f }, 1.0f, juce::Colours::white);
    }
    auto lowRows = paintedRows (low);
    ASSERT_FALSE (lowRows.empty());
    EXPECT_GE (lowRows.front(), 29);
    EXPECT_LE (lowRows.back(), 30);

    auto high = transparent (40, 40);
    {
        juce::Graphics g (high);
        drawValueCurve (g, { 5.0f, 10.0f, 30.0f, 20.0f }, { 4.0f, 2.0f }, 1.0f, juce::Colours::white);
    }
    auto highRows = paintedRows (high);
    ASSERT_FALSE (highRows.empty());
    // The top edge is y = 10, so the same line covers 9.5 to 10.5, which is rows 9 and 10.
    EXPECT_GE (highRows.front(), 9);
    EXPECT_LE (highRows.back(), 10);
}

TEST (ValueCurves, BandWithoutValuesIsAFlatLineAtHalfHeight)
{
    auto image = transparent (100, 40);
    {
        juce::Graphics g (image);
        drawCurveBand (g, { 0.0f, 0.0f, 100.0f, 40.0f }, {}, juce::Colours::white, 16.0f);
    }

    const auto rows = paintedRows (image);
    ASSERT_FALSE (rows.empty());
    // Half of 40 is 20, and rows 18 to 21 leave two pixels on either side of it for the line's
    // thickness.
    EXPECT_GE (rows.front(), 18);
    EXPECT_LE (rows.back(), 21);

    // At most 52 wide, centred.
    int left = 100, right = -1;
    for (int x = 0; x < 100; ++x)
        if (image.getPixelAt (x, 20).getAlpha() > 0)
        {
            left = juce::jmin (left, x);
            right = juce::jmax (right, x);
        }

    EXPECT_GE (left, 22);
    EXPECT_LE (right, 77);
}

TEST (ValueCurves, SweepStripRisesOrFalls)
{
    auto rising = transparent (100, 100), falling = transparent (100, 100);
    {
        juce::Graphics g (rising);
        drawSweepStrip (g, { 0.0f, 0.0f, 100.0f, 100.0f }, true, juce::Colours::white);
        juce::Graphics h (falling);
        drawSweepStrip (h, { 0.0f, 0.0f, 100.0f, 100.0f }, false, juce::Colours::white);
    }

    // Rising starts low on the left; the falling strip is its mirror image.
    auto columnTop = [] (const juce::Image& image, int x)
    {
        // Searched from the top, skipping faint edge pixels of alpha 100 or less; -1 stands for a
        // column with nothing strong in it.
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 100)
                return y;
        return -1;
    };

    // y grows downwards, so the larger value is the lower point: the rising strip is lower at x 26
    // than at x 70.
    EXPECT_GT (columnTop (rising, 26), columnTop (rising, 70));
    // The same columns mirrored in a width of 100: 26 becomes 74 and 70 becomes 30.
    EXPECT_GT (columnTop (falling, 74), columnTop (falling, 30));
}

TEST (Grain, IsTheSameForTheSameBoxAndAbsentWithoutDensity)
{
    juce::Path outline;
    outline.addRoundedRectangle (4.0f, 4.0f, 90.0f, 50.0f, 6.0f);

    auto draw = [&outline] (float density)
    {
        auto image = transparent (100, 60);
        juce::Graphics g (image);
        drawGrain (g, outline, { juce::Colour (0xff8080a0), juce::Colour (0xff202028), density });
        return image;
    };

    const auto first = draw (1.0f), second = draw (1.0f);
    // Needed first, since two blank pictures would also compare equal below.
    ASSERT_TRUE (anyPainted (first));

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (first.getPixelAt (x, y), second.getPixelAt (x, y));

    // The outline and colours are unchanged here, so density alone decides whether there is any
    // grain.
    EXPECT_FALSE (anyPainted (draw (0.0f)));
    EXPECT_EQ (first.getPixelAt (1, 1).getAlpha(), 0); // clipped to the outline
}

// step returns true while the spring still moves, so the loop below ends only when it reports
// rest.
TEST (Springs, SettleExactlyOnTheTarget)
{
    Spring spring;
    spring.target = 1.0f;
    int steps = 0;

    while (spring.step (1.0f / 60.0f))
    {
        // 600 steps of 1/60 s are ten seconds; a spring that never settles fails here instead of
        // hanging the run.
        ASSERT_LT (++steps, 600);
    }

    // Compared exactly, not nearly: the last step has to land on the target itself and clear the
    // velocity, or a later step would start it moving again.
    EXPECT_EQ (spring.position, 1.0f);
    EXPECT_EQ (spring.velocity, 0.0f);
    // More than five frames shows a motion and not a jump to the target.
    EXPECT_GT (steps, 5);
    EXPECT_FALSE (spring.step (1.0f / 60.0f)); // at rest it stays at rest

    Spring slow { 0.0f, 1.0f, 0.0f, 260.0f, 22.0f };
    EXPECT_TRUE (slow.step (1.0f / 60.0f));
    EXPECT_GT (slow.position, 0.0f);
}

TEST (DetentLever, WheelStepsOneDetentAndStopsAtTheEnds)
{
    Lever lever;
    lever.detents = 3;
    std::vector<int> changes;
    // Records the index of each reported change, so a turn that moves nothing must leave no entry.
    lever.onChange = [&changes] (int index) { changes.push_back (index); };

    auto turn = [&] (float dy, bool reversed = false)
    {
        auto details = wheel (dy);
        details.isReversed = reversed;
        lever.wheelMoved (details);
    };

    // A positive delta moves towards index 0, where the lever already is, so neither the index nor
    // the callback reacts.
    turn (0.5f); // already at the first detent
    EXPECT_EQ (lever.index, 0);
    EXPECT_TRUE (changes.empty());

    turn (-0.5f);
    turn (-0.5f);
    turn (-0.5f); // past the last detent
    EXPECT_EQ (lever.index, 2);
    EXPECT_EQ (lever.targetPosition, 2.0f);
    // Three turns give only two entries, 0 to 1 and 1 to 2; the third is stopped at the last of
    // three detents and not reported.
    EXPECT_EQ (changes, (std::vector<int> { 1, 2 }));

    turn (-0.5f, true); // a reversed wheel turns the other way
    EXPECT_EQ (lever.index, 1);
    // A zero delta has no direction and must not count as a step, so the list stays at three
    // entries.
    turn (0.0f);
    EXPECT_EQ (lever.index, 1);
    EXPECT_EQ (changes.size(), 3u);
    lever.stopTimer();
}

TEST (LabelTypeface, IsTheEmbeddedMichroma)
{
    const auto typeface = labelTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Michroma");
    // The same pointer each time, which is what lets the checks below compare typefaces by
    // pointer.
    EXPECT_EQ (labelTypeface(), typeface);

    // An uneven height, to show that it is passed on without rounding to whole pixels.
    const auto font = labelFont (21.2265625f);
    EXPECT_FLOAT_EQ (font.getHeight(), 21.2265625f);
    EXPECT_EQ (font.getTypefacePtr(), typeface);
    EXPECT_EQ (panelFont (13.0f).getTypefacePtr(), typeface);
    EXPECT_GT (font.getStringWidthFloat ("GAIN"), 0.0f);
}

TEST (Logo, ParsesWithItsIdAndMasksByBrightness)
{
    ASSERT_NE (logoDrawable(), nullptr);
    // Two calls must give one shared drawable, not two parsed copies.
    EXPECT_EQ (logoDrawable(), logoDrawable());
    const auto xml = juce::parseXML (juce::String::fromUTF8 (logoSvgText));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("id"), "velmora-logo");

    // Held by reference, because the check further down compares the address of the cached image
    // itself. The size is the box times the scale: 85 x 2 = 170 and 86.5 x 2 = 173.
    const auto& mask = logoImage (2.0f, { 0.0f, 0.0f, 85.0f, 86.5f });
    ASSERT_TRUE (mask.isValid());
    EXPECT_EQ (mask.getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ (mask.getWidth(), 170);
    EXPECT_EQ (mask.getHeight(), 173);
    EXPECT_EQ (mask.getPixelAt (2, 2).getAlpha(), 0); // outside the ring
    EXPECT_GT (opaqueRowSpan (mask).getWidth(), 100.0f);

    // The same scale and box give the cached mask itself.
    EXPECT_EQ (&logoImage (2.0005f, { 0.0f, 0.0f, 85.0f, 86.5f }), &mask);
    // 85 x 2.0005 is 170.04, still 170 whole pixels, so such a small drift in scale must not cause
    // a rebuild.
    EXPECT_EQ (logoImage (2.0005f, { 0.0f, 0.0f, 85.0f, 86.5f }).getPixelData(), mask.getPixelData());
}

TEST (Logo, BoxRoundingToNothingGivesNoMaskAndDrawsNothing)
{
    // 0.4 x 1 rounds to 0 pixels, so one side being too thin is enough for an invalid image.
    EXPECT_FALSE (logoImage (1.0f, { 0.0f, 0.0f, 0.4f, 30.0f }).isValid());
    EXPECT_FALSE (logoImage (0.0f, { 0.0f, 0.0f, 30.0f, 30.0f }).isValid());

    auto image = transparent (30, 30);
    {
        juce::Graphics g (image);
        // The height of 0.2 rounds to 0, so there is no mask to draw; the call must simply return.
        drawLogoEngraved (g, { 0.0f, 0.0f, 30.0f, 0.2f }, 1.0f, { juce::Colours::white, juce::Colours::grey, 0.5f, 0.5f, juce::Colours::white });
    }
    EXPECT_FALSE (anyPainted (image));

    {
        juce::Graphics g (image);
        // The same image and colours with a full-sized box now leave paint, so the blank result
        // above was due to the box alone.
        drawLogoEngraved (g, { 0.0f, 0.0f, 30.0f, 30.0f }, 1.0f, { juce::Colours::white, juce::Colours::grey, 0.5f, 0.5f, juce::Colours::white });
    }
    EXPECT_TRUE (anyPainted (image));
}

TEST (EngravedText, DrawsShadowAndHighlightAroundTheInk)
{
    EmbossStyle style;
    style.highlight = juce::Colours::white.withAlpha (0.5f);
    style.shadow = juce::Colours::black;

    auto image = transparent (120, 40);
    {
        juce::Graphics g (image);
        style.drawIn (g, "gain", { 0.0f, 0.0f, 120.0f, 40.0f }, 20.0f, accent, 0.04f);
    }
    EXPECT_TRUE (anyPainted (image));

    // A thickening stroke paints more than the plain letters.
    auto countPainted = [] (float stroke)
    {
        auto picture = transparent (120, 40);
        {
            juce::Graphics g (picture);
            drawLabel (g, "GAIN", { 0.0f, 0.0f, 120.0f, 40.0f }, 20.0f, juce::Colours::white, 0.0f, stroke);
        }
        int painted = 0;
        // Counts only pixels above half alpha, so a wider soft edge alone does not raise the
        // figure much.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                painted += picture.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        return painted;
    };

    EXPECT_GT (countPainted (1.5f), countPainted (0.0f));
}

namespace
{
// Made while the program starts, in another file than the palette's, as a
// widget's file-level colours are: whatever order the files are linked in,
// they must see the palette's colours already made.
const juce::Colour gridFromAccent = accent.withAlpha (0.14f);
const juce::Colour veilFromWarm = warm.withAlpha (0.8f);
const juce::Colour inkFromPaper = paperInk;
} // namespace

// The left sides were worked out during start-up and the right sides are worked out now. Had the
// palette's colours still been zero at that time, the copies would hold black and differ.
TEST (Palette, ColoursMadeFromItAtStartUpCarryItsValues)
{
    EXPECT_EQ (gridFromAccent, accent.withAlpha (0.14f));
    EXPECT_EQ (veilFromWarm, warmVeil);
    EXPECT_EQ (inkFromPaper, paperInk);
}

TEST (Palette, DerivedColoursComeFromTheirBases)
{
    EXPECT_EQ (accent.getARGB(), 0xff9778ffu);
    // withAlpha changes nothing but the alpha, so going back to full alpha must give the base
    // colour again.
    EXPECT_EQ (warmVeil.withAlpha (1.0f), warm);
    EXPECT_NEAR (warmVeil.getFloatAlpha(), 0.8f, 0.005f);
    EXPECT_EQ (accentTint.withAlpha (1.0f), accent);
    // Alpha is kept in 8 bits, so 0.45 becomes 115 / 255 = 0.451; the tolerance covers that
    // rounding.
    EXPECT_NEAR (keyInkDim.getFloatAlpha(), 0.45f, 0.005f);
}
