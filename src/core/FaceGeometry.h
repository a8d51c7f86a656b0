#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace tamsvik
{

/** Where every control of the product's face sits on the 1672 x 941 design
    canvas, each place under its own name: rectangles, points, sizes and lists.

    It is filled once from the product's face table (FaceLayout::geometry()).
    The editor's places, the dashboard, the web export and the art tool all
    read it, so the printed parts of the picture lie under the controls the
    editor puts on them. */
struct FaceGeometry
{
    /** A round knob: its centre, the lit ring around it and the side of its sprite. */
    struct Knob
    {
        juce::Point<float> centre;
        float ringRadius = 0.0f;
        float ringWidth = 0.0f;
        float size = 0.0f;
    };

    //==============================================================================
    /** The windscreen's outline, left to right, and the band the drive shows through. */
    std::array<juce::Point<float>, 6> windscreenCorners {};
    juce::Rectangle<float> windscreen;

    /** The recall keys' centres: UNDO, REDO, then registers A .. D. */
    std::array<juce::Point<float>, 6> recallKeys {};
    /** The glow ring round a recall key under the mouse. */
    float recallKeyHoverRadius = 0.0f;
    /** How far left of a recall key its mark (arrow or letter) sits. */
    float recallMarkOffset = 0.0f;

    //==============================================================================
    Knob driveKnob;
    /** The tone knobs' sockets, left to right. */
    std::array<Knob, 3> toneKnobs {};
    /** The top and the height of the tone knobs' captions. */
    float toneCaptionTop = 0.0f;
    float toneCaptionHeight = 0.0f;
    /** The height the drive knob's caption is engraved at. */
    float driveCaptionY = 0.0f;
    /** The socket under each tone knob, and how far the tone row may shrink its knobs. */
    float socketSize = 0.0f;
    float toneRowMinimumScale = 1.0f;
    /** The smallest tone knob, and the height of the curve box under a tone knob. */
    float smallestToneKnob = 0.0f;
    float toneCurveHeight = 0.0f;

    //==============================================================================
    /** The two filter keys' centres. */
    std::array<juce::Point<float>, 2> filterKeys {};
    /** The first four centres of the rig keys' row; their spacing is the row's pitch. */
    std::array<juce::Point<float>, 4> switchKeys {};
    float keySize = 0.0f;
    /** The rig keys' captions: their y over the keys, under the keys, and the width they may take. */
    float keyCaptionOverY = 0.0f;
    float keyCaptionUnderY = 0.0f;
    float keyCaptionRoom = 0.0f;
    /** The keys carry their captions under them rather than on them. */
    bool captionsBelowKeys = false;
    /** The rig key slots (2 .. 7) the left and right searchlight keys take; below 0: none. */
    std::array<int, 2> searchlightSlots {};
    /** The frame around the rig keys: its left cap, right cap and height. */
    float keyFrameLeft = 0.0f;
    float keyFrameRight = 0.0f;
    float keyFrameHeight = 0.0f;
    /** How far the rig keys' row may shrink its keys. */
    float switchRowMinimumScale = 1.0f;

    //==============================================================================
    /** The navigation screen's header and screen, and their union (the screen
        alone when the header is empty). */
    juce::Rectangle<float> header, screen, combinedScreen;
    juce::Rectangle<float> speedReadout;
    juce::Rectangle<float> tuner;
    /** Where the tuner writes its note. */
    juce::Rectangle<float> tunerTextBox;
    /** The glass that covers the screen while the gate learns. */
    juce::Rectangle<float> learnGlass;

    /** The LEARN GATE key, and where "LEARN" and "GATE" are engraved (a centre
        and the distance between the two words). */
    juce::Point<float> learnGateKey;
    float learnGateSize = 0.0f;
    juce::Point<float> learnGateCaption;
    float learnGateCaptionGap = 0.0f;

    /** The wiper keys' centres, left to right, and their size (0: no wipers). */
    std::array<juce::Point<float>, 4> wiperKeys {};
    float wiperKeySize = 0.0f;

    //==============================================================================
    /** The gear lever's box, the x it rests at and the x of its detents. */
    juce::Rectangle<float> leverBounds;
    float leverRestX = 0.0f;
    float leverDetentX = 0.0f;
    /** The lever's detent values in gear order, top to bottom. */
    std::vector<float> gearValues;

    /** The TURBO key, and where its name is engraved. */
    juce::Point<float> turboKey;
    float turboKeySize = 0.0f;
    juce::Point<float> turboCaption;

    //==============================================================================
    /** The three sliders' areas, the y of each slider's legend, the slider cap's
        travel length and the height of a slider's groove. */
    std::array<juce::Rectangle<float>, 3> sliders {};
    std::array<float, 3> sliderLegendY {};
    float sliderTravel = 0.0f;
    float sliderHeight = 0.0f;

    /** The input and output meters, and the columns their faders are centred in. */
    juce::Rectangle<float> inputMeter, inputFaderColumn, outputMeter, outputFaderColumn;
    float faderWidth = 0.0f;
    float faderCapLength = 0.0f;
    /** The input's or the output's fader: faderWidth wide, centred across its column. */
    juce::Rectangle<float> faderIn (juce::Rectangle<float> column) const noexcept
    {
        return { (column.getWidth() - faderWidth) / 2.0f + column.getX(), column.getY(), faderWidth, column.getHeight() };
    }
    /** The meters' dots: how many, and their size. */
    int meterDotCount = 0;
    float meterDotSize = 0.0f;

    /** The gate's and the limiter's faders. */
    juce::Rectangle<float> gateFader, limiterFader;
    /** A column fader's unit (its cap is unit x faderWidth) and the inset at each end of its travel. */
    float faderUnit = 0.0f;
    float faderEndInset = 0.0f;

    /** The four lamps: input, output, then the two of the bottom row; and their glow's size. */
    std::array<juce::Rectangle<float>, 4> lamps {};
    float lampGlow = 0.0f;

    //==============================================================================
    /** Where the input's and the output's captions are engraved. */
    std::array<juce::Point<float>, 2> gaugeCaptions {};
    /** Where the GATE and LIMITER captions stand, and the angle of the gate's
        (the limiter's is its opposite). */
    juce::Point<float> gateCaption, limiterCaption;
    float legendAngle = 0.0f;

    juce::Rectangle<float> presetRect, spareRect, loadRect, versionRect;

    /** The emblem: its outline and its light area, and the alternative emblem's. */
    std::array<juce::Point<float>, 6> emblemOutline {};
    juce::Rectangle<float> emblemRect;
    std::array<juce::Point<float>, 7> alternativeEmblemOutline {};
    juce::Rectangle<float> alternativeEmblemRect;
};

/** The printed tuner dial: its centre, radius, the box of its note text and
    the half angle of its arc (radians either side of straight up).

    The dial lies inside the tuner's rectangle: the centre is the rectangle's
    centre and the radius half its smaller side, less a margin for the bezel. */
struct TunerDial
{
    juce::Point<float> centre;
    float radius = 0.0f;
    juce::Rectangle<float> textBox;
    float halfAngle = 0.0f;
};

TunerDial tunerDial (const FaceGeometry& geometry);

} // namespace tamsvik
