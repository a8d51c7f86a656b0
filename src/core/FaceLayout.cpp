/*
 * Turns a flat table of floats, addressed by byte offset, into the named places of FaceGeometry.
 * FaceLayout::make copies the constants in, writes the three screen rectangles over them and only
 * then lets a TableReader walk the table from start to end. The reader has no field names to check
 * against, so the order of the reads is what ties each number to its field. product() keeps one
 * finished layout, which a Skin without a layout of its own falls back to, and tunerDial derives
 * the dial from the finished geometry.
 */
#include "core/FaceLayout.h"

#include "core/Skin.h"

#include <utility>
#include <vector>

namespace tamsvik
{
namespace
{
// The product's constants, by byte offset. The header, screen and combined
// screen rectangles (312 .. 327, 376 .. 391) are filled by FaceLayout::make.
constexpr std::pair<int, float> productValues[] = {
    { 0, 0.0f },
    { 4, 0.0f },
    { 8, 836.0f },
    { 12, 0.0f },
    { 16, 1672.0f },
    { 20, 0.0f },
    { 24, 1672.0f },
    { 28, 418.0f },
    { 32, 836.0f },
    { 36, 418.0f },
    { 40, 0.0f },
    { 44, 418.0f },
    { 48, 0.0f },
    { 52, 0.0f },
    { 56, 1672.0f },
    { 60, 418.0f },
    { 64, 678.2f },
    { 68, 30.4f },
    { 72, 732.9f },
    { 76, 30.2f },
    { 80, 811.8f },
    { 84, 30.4f },
    { 88, 866.7f },
    { 92, 30.2f },
    { 96, 922.2f },
    { 100, 30.0f },
    { 104, 976.7f },
    { 108, 30.3f },
    { 112, 11.5f },
    { 116, 27.0f },
    { 120, 732.7f },
    { 124, 624.5f },
    { 128, 90.8f },
    { 132, 3.0f },
    { 136, 160.0f },
    { 140, 1217.1f },
    { 144, 589.4f },
    { 148, 44.2f },
    { 152, 2.2f },
    { 156, 76.0f },
    { 160, 1348.2f },
    { 164, 589.5f },
    { 168, 44.2f },
    { 172, 2.2f },
    { 176, 76.0f },
    { 180, 1479.0f },
    { 184, 589.4f },
    { 188, 44.2f },
    { 192, 2.2f },
    { 196, 76.0f },
    { 200, 522.0f },
    { 204, 19.5938f },
    { 208, 508.5f },
    { 212, 1186.7f },
    { 216, 687.5f },
    { 220, 1242.8f },
    { 224, 687.4f },
    { 228, 1330.0f },
    { 232, 687.5f },
    { 236, 1387.4f },
    { 240, 687.4f },
    { 244, 1445.2f },
    { 248, 687.5f },
    { 252, 1502.5f },
    { 256, 687.5f },
    { 260, 50.0f },
    { 264, 654.0f },
    { 268, 728.0f },
    { 272, 0.0f },
    { 276, 0.0f },
    { 280, 52.0f },
    { 284, 1.0f },
    { 288, 4.0f },
    { 292, 5.0f },
    { 296, 121.0f },
    { 300, 529.0f },
    { 304, 158.0f },
    { 308, 96.0f },
    { 328, 123.0f },
    { 332, 555.0f },
    { 336, 154.0f },
    { 340, 67.0f },
    { 344, 1050.0f },
    { 348, 58.0f },
    { 352, 140.0f },
    { 356, 56.0f },
    { 360, 390.0f },
    { 364, 507.0f },
    { 368, 186.0f },
    { 372, 186.0f },
    { 392, 453.0f },
    { 396, 654.0f },
    { 400, 59.0f },
    { 404, 22.0f },
    { 408, 123.0f },
    { 412, 555.0f },
    { 416, 154.0f },
    { 420, 67.0f },
    { 424, 327.5f },
    { 428, 577.5f },
    { 432, 42.0f },
    { 436, 327.5f },
    { 440, 538.0f },
    { 444, 11.5f },
    { 448, 327.5f },
    { 452, 661.5f },
    { 456, 301.5f },
    { 460, 603.0f },
    { 464, 52.0f },
    { 468, 33.0f },
    { 472, 52.0f },
    { 476, 136.0f },
    { 480, 667.8f },
    { 484, 180.0f },
    { 488, 667.8f },
    { 492, 224.0f },
    { 496, 667.8f },
    { 500, 268.0f },
    { 504, 667.8f },
    { 508, 42.0f },
    { 512, 882.0f },
    { 516, 517.0f },
    { 520, 25.0f },
    { 524, 207.0f },
    { 528, 894.5f },
    { 532, 894.5f },
    { 560, 136.0f },
    { 564, 24.0f },
    { 568, 867.0f },
    { 572, 507.0f },
    { 576, 53.0f },
    { 580, 229.0f },
    { 584, 812.0f },
    { 588, 510.0f },
    { 592, 1031.5f },
    { 596, 643.3f },
    { 600, 62.0f },
    { 604, 1031.5f },
    { 608, 723.0f },
    { 612, 248.0f },
    { 616, 802.0f },
    { 620, 399.0f },
    { 624, 20.0f },
    { 628, 241.0f },
    { 632, 849.0f },
    { 636, 405.0f },
    { 640, 20.0f },
    { 644, 1020.0f },
    { 648, 833.0f },
    { 652, 412.0f },
    { 656, 20.0f },
    { 660, 774.0f },
    { 664, 835.0f },
    { 668, 775.0f },
    { 672, 54.0f },
    { 676, 32.0f },
    { 680, 50.3f },
    { 684, 513.25f },
    { 688, 24.0f },
    { 692, 207.2f },
    { 696, 23.0f },
    { 700, 494.0f },
    { 704, 23.0f },
    { 708, 217.0f },
    { 712, 1596.5f },
    { 716, 513.25f },
    { 720, 24.0f },
    { 724, 207.2f },
    { 728, 1627.0f },
    { 732, 494.0f },
    { 736, 22.0f },
    { 740, 217.0f },
    { 744, 44.0f },
    { 748, 16.0f },
    { 752, 8.0f },
    { 756, 9.0f },
    { 760, 57.0f },
    { 764, 839.0f },
    { 768, 93.0f },
    { 772, 21.0f },
    { 776, 1521.0f },
    { 780, 839.0f },
    { 784, 93.0f },
    { 788, 21.0f },
    { 792, 0.7778f },
    { 796, 2.3333f },
    { 800, 47.3f },
    { 804, 486.0f },
    { 808, 30.0f },
    { 812, 30.0f },
    { 816, 1592.2f },
    { 820, 486.2f },
    { 824, 30.0f },
    { 828, 30.0f },
    { 832, 88.5f },
    { 836, 799.0f },
    { 840, 30.0f },
    { 844, 30.0f },
    { 848, 1552.5f },
    { 852, 799.0f },
    { 856, 30.0f },
    { 860, 30.0f },
    { 864, 11.0f },
    { 868, 36.0f },
    { 872, 725.0f },
    { 876, 1636.0f },
    { 880, 725.0f },
    { 884, 76.0f },
    { 888, 99.2f },
    { 892, 882.0f },
    { 896, 1572.0f },
    { 900, 882.0f },
    { 904, 0.0f },
    { 908, 700.0f },
    { 912, 801.0f },
    { 916, 120.0f },
    { 920, 73.0f },
    { 924, 857.0f },
    { 928, 809.0f },
    { 932, 110.0f },
    { 936, 28.0f },
    { 940, 857.0f },
    { 944, 837.0f },
    { 948, 110.0f },
    { 952, 28.0f },
    { 956, 700.0f },
    { 960, 760.0f },
    { 964, 275.0f },
    { 968, 30.0f },
    { 972, 775.0f },
    { 976, 396.0f },
    { 980, 901.0f },
    { 984, 396.0f },
    { 988, 890.0f },
    { 992, 442.0f },
    { 996, 878.0f },
    { 1000, 489.0f },
    { 1004, 797.0f },
    { 1008, 489.0f },
    { 1012, 786.0f },
    { 1016, 442.0f },
    { 1020, 799.5f },
    { 1024, 403.0f },
    { 1028, 76.0f },
    { 1032, 76.0f },
    { 1036, 790.1f },
    { 1040, 292.5f },
    { 1044, 880.9f },
    { 1048, 292.5f },
    { 1052, 902.7f },
    { 1056, 313.2f },
    { 1060, 880.5f },
    { 1064, 374.7f },
    { 1068, 835.5f },
    { 1072, 379.0f },
    { 1076, 790.5f },
    { 1080, 374.7f },
    { 1084, 768.3f },
    { 1088, 313.2f },
    { 1092, 793.0f },
    { 1096, 296.8f },
    { 1100, 878.0f },
    { 1104, 296.8f },
    { 1108, 771.9f },
    { 1112, 315.4f },
    { 1116, 899.1f },
    { 1120, 315.4f },
    { 1124, 796.5f },
    { 1128, 371.9f },
    { 1132, 874.5f },
    { 1136, 371.9f },
    { 1140, 5.7f },
    { 1144, 797.0f },
    { 1148, 295.8f },
    { 1152, 77.0f },
    { 1156, 75.0f },
    { 1160, 730.0f },
    { 1164, 476.0f },
    { 1168, 952.0f },
    { 1172, 476.0f },
    { 1176, 120.0f },
    { 1180, 118.0f },
    { 1184, 0.58f },
    { 1188, 6.5f },
    { 1192, 6.5f },
    { 1196, 72.0f },
    { 1200, 0.75f },
    { 1204, 12.0f },
    { 1208, 16.0f },
};

// The header ends at y 553 (531 + 22) and the screen begins at 555, so the combined rectangle also
// takes in the gap of 2 between them.
const juce::Rectangle<float> productHeader { 123.0f, 531.0f, 154.0f, 22.0f };
const juce::Rectangle<float> productScreen { 123.0f, 555.0f, 154.0f, 67.0f };

// The list the table keeps beside its offsets 536 .. 559: the gear lever's
// detent values, read as one row, top to bottom in gear order.
const juce::Point<float> productLeverList[] = { { 587.5f, 627.0f }, { 666.3f, 704.7f } };

// Flattens the pairs into 587.5, 627.0, 666.3, 704.7. The Point type is only a container here: x
// and y are two successive detents, not a position, so each x has to be pushed before its y to
// keep the row in gear order.
std::vector<float> leverRow()
{
    std::vector<float> row;

    for (const auto& point : productLeverList)
    {
        row.push_back (point.x);
        row.push_back (point.y);
    }

    return row;
}

/** Reads the table from its first value to its last, each call taking the
    next values, so that every field's place is written once, below. */
class TableReader
{
public:
    // Only a reference is kept, so the table must outlive the reader.
    explicit TableReader (const FaceLayout& t) : table (t) {}

    // Steps 4 bytes, one float, per call. Past the end of the table at() returns 0, so reading too
    // far gives zeros and shows up only in position().
    float number() { const auto v = table.at (offset); offset += 4; return v; }
    // Truncates toward zero, which is exact for the whole numbers stored as floats, such as 8.0
    // for the meter dots.
    int whole() { return (int) number(); }
    // The braces matter: a braced list is evaluated left to right, so x is read before y. As
    // ordinary parenthesised arguments the calls would have no fixed order and the coordinates
    // could swap. rect() and knob() depend on the same rule.
    juce::Point<float> point() { return { number(), number() }; }
    juce::Rectangle<float> rect() { return { number(), number(), number(), number() }; }
    FaceGeometry::Knob knob() { return { point(), number(), number(), number() }; }

    // Reads n points in array order, moving 8 bytes for each. The count is part of the returned
    // type, so a call whose n differs from the field's array size does not compile; changing a
    // count means changing the field, the call and the table together.
    template <size_t n>
    std::array<juce::Point<float>, n> points()
    {
        std::array<juce::Point<float>, n> result;

        for (auto& p : result)
            p = point();

        return result;
    }

    // The same for rectangles, 16 bytes each.
    template <size_t n>
    std::array<juce::Rectangle<float>, n> rects()
    {
        std::array<juce::Rectangle<float>, n> result;

        for (auto& r : result)
            r = rect();

        return result;
    }

    /** Passes over values nothing reads. */
    void skip (int count) { offset += 4 * count; }
    // The byte offset of the next unread value; readGeometry compares it with the table's size at
    // the end.
    int position() const noexcept { return offset; }

private:
    const FaceLayout& table;
    int offset = 0;
};

// The readers below take the table in order; the byte offset each field
// starts at stands beside it.
void readKnobsAndKeys (TableReader& in, FaceGeometry& g)
{
    // The reader has to stand at offset 0 here. This function consumes 312 bytes and leaves it at
    // the header rectangle, where readScreensAndLever begins.
    g.windscreenCorners = in.points<6>();           // 0
    g.windscreen = in.rect();                       // 48
    g.recallKeys = in.points<6>();                  // 64
    g.recallKeyHoverRadius = in.number();           // 112
    g.recallMarkOffset = in.number();               // 116
    g.driveKnob = in.knob();                        // 120
    // A knob takes five floats, 20 bytes: centre x and y, ring radius, ring width and size. Three
    // of them cover offsets 140 to 199.
    for (auto& knob : g.toneKnobs)
        knob = in.knob();                           // 140, 160, 180
    g.toneCaptionTop = in.number();                 // 200
    g.toneCaptionHeight = in.number();              // 204
    g.driveCaptionY = in.number();                  // 208
    g.filterKeys = in.points<2>();                  // 212
    g.switchKeys = in.points<4>();                  // 228
    g.keySize = in.number();                        // 260
    g.keyCaptionOverY = in.number();                // 264
    g.keyCaptionUnderY = in.number();               // 268
    in.skip (2);                                    // 272
    g.keyCaptionRoom = in.number();                 // 280
    // The flag is stored as a number; the product's 1.0 becomes true.
    g.captionsBelowKeys = in.whole() != 0;          // 284
    // Braces keep the order here too: the left slot gets the first value, 4, and the right slot
    // the second, 5.
    g.searchlightSlots = { in.whole(), in.whole() }; // 288
    in.skip (4);                                    // 296
}

void readScreensAndLever (TableReader& in, FaceGeometry& g)
{
    // The header's and the combined screen's numbers do not come from productValues. make() has to
    // put them into the table before this runs.
    g.header = in.rect();                           // 312
    g.screen = in.rect();                           // 328
    g.speedReadout = in.rect();                     // 344
    g.tuner = in.rect();                            // 360
    g.combinedScreen = in.rect();                   // 376
    g.tunerTextBox = in.rect();                     // 392
    g.learnGlass = in.rect();                       // 408
    g.learnGateKey = in.point();                    // 424
    g.learnGateSize = in.number();                  // 432
    g.learnGateCaption = in.point();                // 436
    g.learnGateCaptionGap = in.number();            // 444
    in.skip (7);                                    // 448
    g.wiperKeys = in.points<4>();                   // 476
    g.wiperKeySize = in.number();                   // 508
    g.leverBounds = in.rect();                      // 512
    g.leverRestX = in.number();                     // 528
    g.leverDetentX = in.number();                   // 532
    in.skip (6);                                    // 536: the lever list, kept beside the table
    // The row comes from productLeverList rather than through the reader, so every layout gets the
    // same gear values whatever its table holds. The skip before it still has to pass the 24 bytes
    // at 536 to 559, or each later field would read the wrong values.
    g.gearValues = leverRow();
    in.skip (8);                                    // 560
    g.turboKey = in.point();                        // 592
    g.turboKeySize = in.number();                   // 600
    g.turboCaption = in.point();                    // 604
}

void readLevels (TableReader& in, FaceGeometry& g)
{
    // Three rectangles take 48 bytes, which brings the reader to the legends at 660.
    g.sliders = in.rects<3>();                      // 612
    for (auto& y : g.sliderLegendY)
        y = in.number();                            // 660
    g.sliderTravel = in.number();                   // 672
    g.sliderHeight = in.number();                   // 676
    g.inputMeter = in.rect();                       // 680
    g.inputFaderColumn = in.rect();                 // 696
    g.outputMeter = in.rect();                      // 712
    g.outputFaderColumn = in.rect();                // 728
    // faderIn centres this width on a column and may overhang it: the input column is 23 wide at x
    // 23, so a fader 44 wide starts at (23 - 44) / 2 + 23 = 12.5.
    g.faderWidth = in.number();                     // 744
    g.faderCapLength = in.number();                 // 748
    g.meterDotCount = in.whole();                   // 752
    g.meterDotSize = in.number();                   // 756
    g.gateFader = in.rect();                        // 760
    g.limiterFader = in.rect();                     // 776
    g.faderUnit = in.number();                      // 792
    g.faderEndInset = in.number();                  // 796
    g.lamps = in.rects<4>();                        // 800
    g.lampGlow = in.number();                       // 864
}

void readLegendsAndRows (TableReader& in, FaceGeometry& g)
{
    // Starts at 868, straight after the lamp glow.
    g.gaugeCaptions = in.points<2>();               // 868
    in.skip (1);                                    // 884
    g.gateCaption = in.point();                     // 888
    g.limiterCaption = in.point();                  // 896
    g.legendAngle = in.number();                    // 904
    g.presetRect = in.rect();                       // 908
    g.spareRect = in.rect();                        // 924
    g.loadRect = in.rect();                         // 940
    g.versionRect = in.rect();                      // 956
    g.emblemOutline = in.points<6>();               // 972
    g.emblemRect = in.rect();                       // 1020
    g.alternativeEmblemOutline = in.points<7>();    // 1036
    in.skip (13);                                   // 1092
    g.alternativeEmblemRect = in.rect();            // 1144
    in.skip (5);                                    // 1160
    // From here the table returns to the tone row and the rig keys. The reads follow the table's
    // order, not the order in which FaceGeometry declares its fields, so do not regroup them by
    // subject.
    g.socketSize = in.number();                     // 1180
    g.toneRowMinimumScale = in.number();            // 1184
    g.keyFrameLeft = in.number();                   // 1188
    g.keyFrameRight = in.number();                  // 1192
    g.keyFrameHeight = in.number();                 // 1196
    g.switchRowMinimumScale = in.number();          // 1200
    g.smallestToneKnob = in.number();               // 1204
    g.toneCurveHeight = in.number();                // 1208
}

// One reader is passed through all four functions, each starting where the one before stopped: 0,
// 312, 612 and 868. Swapping two calls would fill fields with other fields' numbers, without a
// compile error.
FaceGeometry readGeometry (const FaceLayout& table)
{
    TableReader in (table);
    FaceGeometry g;
    readKnobsAndKeys (in, g);
    readScreensAndLever (in, g);
    readLevels (in, g);
    readLegendsAndRows (in, g);
    // In debug builds this catches a read or skip too many or too few, since the last field starts
    // at 1208 and the walk must end at 1212. It cannot notice two fields of equal size read in the
    // wrong order.
    jassert (in.position() == FaceLayout::byteSize);
    return g;
}
} // namespace

// Takes a byte offset, not an index: at (8) is the third float, 836 in the product's table.
// Negative offsets, offsets from byteSize on and offsets that are not multiples of 4 give 0.
float FaceLayout::at (int offset) const noexcept
{
    if (offset < 0 || offset >= byteSize || offset % 4 != 0)
        return 0.0f;

    return values[(size_t) offset / 4];
}

// Builds a complete layout from the product's constants and the two given rectangles. Only the
// header, the screen and their union follow the arguments; the other fields keep the product's
// numbers.
FaceLayout FaceLayout::make (juce::Rectangle<float> header, juce::Rectangle<float> screen)
{
    FaceLayout layout;

    // Each entry carries its own offset, so the list may have gaps. An offset is turned straight
    // into an index (312 / 4 = 78), so it must be a multiple of 4 below byteSize.
    for (const auto& [offset, value] : productValues)
        layout.values[(size_t) offset / 4] = value;

    // Stores x, y, width and height in four successive floats, the order in which
    // TableReader::rect() takes them back.
    auto put = [&layout] (int offset, juce::Rectangle<float> r)
    {
        layout.values[(size_t) offset / 4] = r.getX();
        layout.values[(size_t) offset / 4 + 1] = r.getY();
        layout.values[(size_t) offset / 4 + 2] = r.getWidth();
        layout.values[(size_t) offset / 4 + 3] = r.getHeight();
    };

    // For the product this gives x 123, y 531, width 154 and height 91, from the header's top to
    // the screen's bottom at 622. A header without width or height leaves the screen alone.
    const auto combined = header.getWidth() > 0.0f && header.getHeight() > 0.0f ? header.getUnion (screen) : screen;
    put (312, header);
    // Replaces the values productValues holds for offsets 328 to 343, so the screen is changed
    // through the argument, not through those entries.
    put (328, screen);
    put (376, combined);
    // Has to come last: the named geometry is a copy of the table at this moment, and later writes
    // to values would not reach it.
    layout.named = readGeometry (layout);
    return layout;
}

const FaceLayout& FaceLayout::product()
{
    // Built on the first call, which C++ runs once even when threads arrive together; the
    // reference stays good until static destruction.
    static const FaceLayout layout = make (productHeader, productScreen);
    return layout;
}

const FaceLayout& lanternfell::Skin::faceLayout() const
{
    // A null layout pointer means the product's own face, so callers get a usable reference either
    // way.
    return layout != nullptr ? *layout : FaceLayout::product();
}

const FaceGeometry& lanternfell::Skin::faceGeometry() const
{
    // Goes through faceLayout() so that the raw table and the named geometry come from the same
    // layout.
    return faceLayout().geometry();
}

// Works on whatever geometry it is handed. For the product the tuner is 186 by 186 at (390, 507),
// which puts the dial's centre at (483, 600).
TunerDial tunerDial (const FaceGeometry& geometry)
{
    // The table's own dial entry names the combined screen rectangle, which
    // lies outside the tuner; the dial takes the tuner rectangle's geometry.
    const auto& tuner = geometry.tuner;
    TunerDial dial;
    dial.centre = tuner.getCentre();
    // Half of 186 less the bezel's 8 gives a radius of 85. The tuner's smaller side must be over
    // 16 for the radius to be positive.
    dial.radius = 0.5f * juce::jmin (tuner.getWidth(), tuner.getHeight()) - 8.0f;
    dial.textBox = geometry.tunerTextBox;
    // The angle is measured to either side of straight up, so 120 degrees (about 2.09 radians)
    // makes an arc of 240 degrees with its opening at the bottom.
    dial.halfAngle = juce::degreesToRadians (120.0f);
    return dial;
}

} // namespace tamsvik
