/*
 * Checks that the product's face layout, a table of floats read by byte offset, agrees with the
 * geometry struct that gives those floats names. The first tests pin known places, the rule for
 * the combined screen and the fit of the tuner dial; the last one walks fields spread over the
 * struct against the raw table. They share the single layout from FaceLayout::product(), apart
 * from two layouts built with FaceLayout::make to try an empty header.
 */
#include "core/ChannelSet.h"
#include "core/FaceLayout.h"
#include "core/SorrelwickProduct.h"

#include <gtest/gtest.h>

using namespace tamsvik;

TEST (FaceLayout, HoldsTheProductsPlaces)
{
    const auto& layout = FaceLayout::product();
    const auto& g = layout.geometry();
    // Compares addresses, so the skin must point at this very layout and not at an equal copy.
    EXPECT_EQ (sorrelwick::makeSkin (channels::sorrelwickChannels()).layout, &layout);
    EXPECT_EQ (g.windscreen, juce::Rectangle<float> (0.0f, 0.0f, 1672.0f, 418.0f));
    EXPECT_EQ (g.driveKnob.centre, juce::Point<float> (732.7f, 624.5f));
    EXPECT_EQ (g.driveKnob.size, 160.0f);
    EXPECT_EQ (g.tuner, juce::Rectangle<float> (390.0f, 507.0f, 186.0f, 186.0f));
    EXPECT_EQ (g.gateFader, juce::Rectangle<float> (57.0f, 839.0f, 93.0f, 21.0f));
    EXPECT_EQ (g.turboKey, juce::Point<float> (1031.5f, 643.3f));
    EXPECT_TRUE (g.captionsBelowKeys);
    EXPECT_EQ (g.meterDotCount, 8);
    // Offsets count bytes, four to a float. 1208 is the last one the field table further down
    // reaches (1180 + 4 * 7); the offset just past it and a negative one must both give 0.
    EXPECT_EQ (layout.at (1208), 16.0f);
    EXPECT_EQ (layout.at (1212), 0.0f);
    EXPECT_EQ (layout.at (-4), 0.0f);
    EXPECT_EQ (g.gearValues, (std::vector<float> { 587.5f, 627.0f, 666.3f, 704.7f }));
}

TEST (FaceLayout, CombinedScreenIsTheUnionUnlessTheHeaderIsEmpty)
{
    const auto& product = FaceLayout::product();
    EXPECT_EQ (product.geometry().header, juce::Rectangle<float> (123.0f, 531.0f, 154.0f, 22.0f));
    // With a header from y 531 to 553 and a screen from 555 to 622, the union starts at 531 and is
    // 91 high, taking in the gap of 2 between them.
    EXPECT_EQ (product.geometry().combinedScreen, juce::Rectangle<float> (123.0f, 531.0f, 154.0f, 91.0f));

    const juce::Rectangle<float> screen { 123.0f, 555.0f, 154.0f, 67.0f };
    // A header without height or without width must add nothing: the result starts at the screen's
    // 555, not at the header's 531.
    const auto flat = FaceLayout::make ({ 123.0f, 531.0f, 154.0f, 0.0f }, screen);
    EXPECT_EQ (flat.geometry().combinedScreen, screen);
    const auto narrow = FaceLayout::make ({ 123.0f, 531.0f, 0.0f, 22.0f }, screen);
    EXPECT_EQ (narrow.geometry().combinedScreen, screen);
    // The empty header itself is kept as given; only the union leaves it out.
    EXPECT_EQ (narrow.geometry().header, juce::Rectangle<float> (123.0f, 531.0f, 0.0f, 22.0f));
}

TEST (FaceLayout, TunerDialLiesInsideTheTuner)
{
    const auto& layout = FaceLayout::product();
    const auto dial = tunerDial (layout.geometry());
    const auto& tuner = layout.geometry().tuner;

    EXPECT_EQ (dial.centre, tuner.getCentre());
    // A radius of zero would slip through the containment check below, since an empty square at
    // the centre still lies inside the tuner.
    EXPECT_GT (dial.radius, 0.0f);
    EXPECT_TRUE (tuner.contains (juce::Rectangle<float> (2.0f * dial.radius, 2.0f * dial.radius).withCentre (dial.centre)));
    EXPECT_TRUE (tuner.contains (dial.textBox));
}

TEST (FaceGeometry, EachFieldHoldsTheTablesValuesFromItsOffsetOn)
{
    const auto& table = FaceLayout::product();
    const auto& g = table.geometry();
    using Values = std::vector<float>;
    // These helpers flatten a field in the order the table stores it, so value i of a field lies 4
    // * i bytes after its first one.
    const auto rect = [] (juce::Rectangle<float> r) { return Values { r.getX(), r.getY(), r.getWidth(), r.getHeight() }; };
    const auto point = [] (juce::Point<float> p) { return Values { p.x, p.y }; };
    // A knob takes five floats, 20 bytes: the drive knob at 120 is followed by the tone knobs from
    // 140, and the third of them lies at 140 + 2 * 20 = 180.
    const auto knob = [] (const FaceGeometry::Knob& k) { return Values { k.centre.x, k.centre.y, k.ringRadius, k.ringWidth, k.size }; };

    struct Case
    {
        const char* field;
        // Byte offset of the field's first float. Taking an array's last element also checks the
        // array's place and length: windscreenCorners[5] lies at 5 * 8 = 40, and the windscreen
        // follows at 48.
        int offset;
        // Flags and whole numbers are turned into floats because the table holds them as such;
        // captionsBelowKeys is expected as 1 at offset 284.
        Values values;
    };

    // Fields of each kind, spread over the whole table: a field read from the
    // wrong place shifts every field after it.
    const Case cases[] = {
        { "last windscreen corner", 40, point (g.windscreenCorners[5]) },
        { "windscreen", 48, rect (g.windscreen) },
        { "register D", 104, point (g.recallKeys[5]) },
        { "recall marks", 112, { g.recallKeyHoverRadius, g.recallMarkOffset } },
        { "drive knob", 120, knob (g.driveKnob) },
        { "last tone knob", 180, knob (g.toneKnobs[2]) },
        { "knob captions", 200, { g.toneCaptionTop, g.toneCaptionHeight, g.driveCaptionY } },
        { "fourth switch key", 252, point (g.switchKeys[3]) },
        { "key captions", 264, { g.keyCaptionOverY, g.keyCaptionUnderY } },
        { "key caption room and flags", 280, { g.keyCaptionRoom, g.captionsBelowKeys ? 1.0f : 0.0f,
                                               (float) g.searchlightSlots[0], (float) g.searchlightSlots[1] } },
        { "combined screen", 376, rect (g.combinedScreen) },
        { "learn gate", 424, { g.learnGateKey.x, g.learnGateKey.y, g.learnGateSize, g.learnGateCaption.x,
                               g.learnGateCaption.y, g.learnGateCaptionGap } },
        { "last wiper key", 500, point (g.wiperKeys[3]) },
        { "lever", 508, { g.wiperKeySize, g.leverBounds.getX(), g.leverBounds.getY(), g.leverBounds.getWidth(),
                          g.leverBounds.getHeight(), g.leverRestX, g.leverDetentX } },
        { "turbo key", 592, { g.turboKey.x, g.turboKey.y, g.turboKeySize, g.turboCaption.x, g.turboCaption.y } },
        { "third slider", 644, rect (g.sliders[2]) },
        { "slider legends", 660, { g.sliderLegendY[0], g.sliderLegendY[1], g.sliderLegendY[2], g.sliderTravel, g.sliderHeight } },
        { "output fader column", 728, rect (g.outputFaderColumn) },
        { "faders and meter dots", 744, { g.faderWidth, g.faderCapLength, (float) g.meterDotCount, g.meterDotSize } },
        { "limiter fader", 776, rect (g.limiterFader) },
        { "fader travel", 792, { g.faderUnit, g.faderEndInset } },
        { "last lamp", 848, rect (g.lamps[3]) },
        { "second gauge caption", 876, point (g.gaugeCaptions[1]) },
        { "legends", 888, { g.gateCaption.x, g.gateCaption.y, g.limiterCaption.x, g.limiterCaption.y, g.legendAngle } },
        { "version", 956, rect (g.versionRect) },
        { "emblem", 1012, { g.emblemOutline[5].x, g.emblemOutline[5].y, g.emblemRect.getX(), g.emblemRect.getY(),
                            g.emblemRect.getWidth(), g.emblemRect.getHeight() } },
        { "alternative emblem outline's end", 1084, point (g.alternativeEmblemOutline[6]) },
        { "alternative emblem", 1144, rect (g.alternativeEmblemRect) },
        { "rows", 1180, { g.socketSize, g.toneRowMinimumScale, g.keyFrameLeft, g.keyFrameRight, g.keyFrameHeight,
                          g.switchRowMinimumScale, g.smallestToneKnob, g.toneCurveHeight } },
    };

    // The comparison is exact, as a field must be the table's entry unaltered. The fourth switch
    // key, for example, is compared with the entries at 252 and 256.
    for (const auto& c : cases)
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ (c.values[i], table.at (c.offset + 4 * (int) i)) << c.field << ", value " << i;
}
