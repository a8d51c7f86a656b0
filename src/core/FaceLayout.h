#pragma once

#include "core/FaceGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace tamsvik
{

/** Where every control of the product's face sits on the 1672 x 941 design
    canvas, as one table of 32-bit values addressed by byte offset.

    The product editor builds its places from it, and the art tool draws the
    dashboard picture from the same table, so the printed parts of the
    picture always lie under the controls the editor puts on them. */
class FaceLayout
{
public:
    /** Bytes the table covers: offsets 0 .. 1208. */
    static constexpr int byteSize = 1212;

    /** The value at a byte offset (a multiple of 4), 0 outside the table. */
    float at (int offset) const noexcept;
    /** The value at an offset that holds a whole number. */
    int integerAt (int offset) const noexcept { return (int) at (offset); }
    juce::Point<float> pointAt (int offset) const noexcept { return { at (offset), at (offset + 4) }; }
    /** The rectangle (x, y, width, height) at an offset. */
    juce::Rectangle<float> rectAt (int offset) const noexcept
    {
        return { at (offset), at (offset + 4), at (offset + 8), at (offset + 12) };
    }

    /** The list of points kept at offsets 536 to 559: the gear lever's detent values. */
    const std::vector<juce::Point<float>>& leverList() const noexcept { return leverPoints; }
    /** The lever list read as a row of floats, top to bottom in gear order. */
    std::vector<float> gearValues() const;

    /** The table's places under their names, read from it once when it is made. */
    const FaceGeometry& geometry() const noexcept { return named; }

    /** The product's table, filled once at first use. */
    static const FaceLayout& product();

    /** Fills the computed entries: the header (312), the screen (328) and
        their union (376), which is the screen alone when the header is empty. */
    static FaceLayout make (juce::Rectangle<float> header, juce::Rectangle<float> screen);

private:
    FaceLayout() = default;

    std::array<float, byteSize / 4> values {};
    std::vector<juce::Point<float>> leverPoints;
    FaceGeometry named;
};

/** Well-known offsets of the table. */
namespace faceplace
{
constexpr int windscreen = 48;           ///< rectangle, the band the drive shows through
constexpr int recallKeys = 64;           ///< six points: UNDO, REDO, registers A..D
constexpr int keyCentreOffset = 116;     ///< how far left of a recall key its mark sits
constexpr int driveKnob = 120;           ///< centre x, y; radius at 128; ring width at 132
constexpr int driveKnobSize = 136;
constexpr int toneKnobs = 140;           ///< three records of x, y, radius, ring width, size, 20 bytes apart
constexpr int toneKnobStride = 20;
constexpr int filterKeys = 212;          ///< two points
constexpr int switchKeys = 228;          ///< four points, 8 bytes apart
constexpr int keySize = 260;
constexpr int header = 312;
constexpr int screen = 328;
constexpr int speedReadout = 344;
constexpr int tuner = 360;
constexpr int combinedScreen = 376;
constexpr int tunerTextBox = 392;
constexpr int learnGlass = 408;
constexpr int learnGateKey = 424;        ///< the LEARN GATE key's centre
constexpr int learnGateSize = 432;
constexpr int learnGateCaption = 436;    ///< where "LEARN" and "GATE" are engraved, above the key
constexpr int wiperKeys = 476;           ///< four points, 8 bytes apart
constexpr int wiperKeySize = 508;
constexpr int leverBounds = 512;         ///< the lever's box: x, y, width, height
constexpr int leverRestX = 528;
constexpr int leverDetentX = 532;
constexpr int turboKey = 592;
constexpr int turboKeySize = 600;
constexpr int sliders = 612;             ///< three records of x, y, width, height, 16 bytes apart
constexpr int sliderLegendY = 660;       ///< three y values
constexpr int sliderHeight = 676;
constexpr int inputMeter = 680;
constexpr int inputFaderColumn = 696;    ///< x, y, width, height of the column the fader is centred in
constexpr int outputMeter = 712;
constexpr int outputFaderColumn = 728;
constexpr int faderWidth = 744;
constexpr int gateFader = 760;
constexpr int limiterFader = 776;
constexpr int lamps = 800;               ///< four rectangles, 16 bytes apart
constexpr int lampGlow = 864;
constexpr int gaugeTexts = 868;          ///< two points
constexpr int gatePoint = 888;
constexpr int limiterPoint = 896;
constexpr int presetRect = 908;
constexpr int spareRect = 924;
constexpr int loadRect = 940;
constexpr int versionRect = 956;
constexpr int emblemOutline = 972;       ///< six points
constexpr int emblemRect = 1020;
constexpr int socketSize = 1180;
constexpr int keyFrameLeft = 1188;
constexpr int keyFrameRight = 1192;
constexpr int keyFrameHeight = 1196;
} // namespace faceplace

} // namespace tamsvik
