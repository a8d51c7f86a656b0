#pragma once

#include "core/FaceGeometry.h"
#include "core/Palette.h"
#include "face/KeyRows.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace tamsvik::face
{

/** Where every control of the face sits, in units of the 1672 x 941 design
    canvas. The product's editor fills it from its face table; a default
    Places leaves every rectangle absent. */
struct Places
{
    /** The named geometry the places were made from: the product's own
        controls (windscreen, lever, TURBO, wipers, faders, rings) take their
        places from it. */
    FaceGeometry geometry;

    juce::Rectangle<float> driveKnob;

    /** The tone knobs' row. */
    KeyRow toneRow;
    /** Tone knob size, caption top, caption height, smallest knob and curve box height. */
    std::array<float, 5> toneRowValues {};

    std::array<juce::Point<float>, 2> filterKeyCentres {};
    float keySize = 0.0f;
    float filterKeyWidth = 0.0f;
    float filterKeyHeight = 0.0f;

    /** The rig keys' row. */
    KeyRow switchRow;
    /** The key frame's left cap, right cap and height; then three values of the caption row. */
    float keyFrameLeft = 0.0f, keyFrameRight = 0.0f, keyFrameHeight = 0.0f;
    std::array<float, 3> keyCaptionValues {};
    /** Draws a frame around the rig keys. */
    bool keyFrameShown = false;
    /** The keys carry their captions under them rather than on them. */
    bool captionsBelowKeys = false;
    /** Per channel, the names of the rig controls its keys show, in slot order;
        the last list serves higher channels. Empty: every control of the rig. */
    std::vector<juce::StringArray> keyNames;
    /** Rig key slots (2 .. 7) the product takes for keys of its own, and their captions. */
    std::vector<int> reservedKeySlots;
    juce::StringArray reservedKeyCaptions;

    std::array<juce::Point<float>, 6> recallKeyCentres {};
    float recallKeySize = 40.0f;
    std::array<juce::Rectangle<float>, 6> recallKeyRects {};

    bool sectionsShown = true;
    bool filterKeysShown = true;
    std::array<juce::Rectangle<float>, 3> sliderRects {};
    std::array<juce::Rectangle<float>, 3> sliderLegendRects {};
    float sliderAngle = juce::MathConstants<float>::halfPi;
    float sliderTravel = 0.0f;

    float faderWidth = 0.0f;
    float faderTravel = 0.0f;
    juce::Rectangle<float> inputMeterRect, inputFaderRect, outputMeterRect, outputFaderRect;
    /** Dot count and dot size of both meters. */
    std::array<float, 2> meterRange {};
    float lampGlow = 0.0f;

    juce::Rectangle<float> tunerRect;
    std::array<juce::Rectangle<float>, 4> lampRects {};

    std::vector<juce::Point<float>> emblemOutline;
    /** The emblem's light area. */
    juce::Rectangle<float> emblemRect;

    juce::Rectangle<float> versionRect, loadRect, spareRect, presetRect, gateRect, limiterRect;
    float gateAngle = 0.0f;
    float limiterAngle = 0.0f;
    bool legendsFramed = false;
    juce::String limiterTitle { "LIMITER" };
    float captionHeight = 17.9609375f;
    bool captionsFramed = false;
    juce::Colour titleInk, valueInk;
    bool presetNamed = false;
    bool tunerFramed = false;
    /** The dial the face's art prints in the tuner, in canvas units; a radius of 0 when it prints none. */
    TunerDial tunerDial;
    bool tunerTextShown = false;

    /** The screen the learning glass covers. */
    juce::Rectangle<float> learnGlassRect;
};

/** How the face looks: the sprites, the knobs' pointers and the inks. */
struct Look
{
    juce::Image driveKnobSprite;
    /** Pointer inner end, outer end and width, in fractions of the radius. */
    std::array<float, 3> driveKnobArt { 0.3f, 0.66f, 0.06f };
    juce::Image toneKnobSprite;
    std::array<float, 3> toneKnobArt { 0.3f, 0.64f, 0.07f };
    juce::Image sliderCapSprite;
    juce::Image faderCapSprite;
    std::array<juce::Image, 4> lampSprites;
    juce::String logoText;
    juce::String faceName;
    juce::Colour accentColour = palette::amber;

    juce::Colour textColour = palette::paperInk;
    juce::Colour secondColour = palette::lilac;
    juce::Colour delayTitleColour = palette::amber;
    juce::Colour fourthColour;
    float textAlpha = 0.85f;
    juce::Colour sixthColour;
    float legendHeight = 17.9609375f;

    /** The CPU legend's colours above 50 % (transparent: halfway to the alarm colour) and above 80 %. */
    juce::Colour loadWarningColour;
    juce::Colour loadAlarmColour = palette::loadAlarm;

    /** The emblem's light and its two halos. */
    juce::Colour emblemLight;
    juce::Colour emblemInnerHalo;
    juce::Colour emblemOuterHalo;

    /** The reference list of MIDI commands, handed on to the MIDI panel. */
    juce::String midiText;
};

} // namespace tamsvik::face
