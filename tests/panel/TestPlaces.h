/*
 * Builds one fixed face::Places by hand, in design canvas coordinates, as the layout a ConsoleRig
 * gets when its test names no other. It is returned by value, so a test can change a few fields of
 * its own copy and keep the rest. Optional places that get no value here, such as the tuner dial,
 * stay at their defaults.
 */
#pragma once

#include "panel/Places.h"

namespace tamsvik::test
{

/** A face where every control has a place of its own on the design canvas,
    none touching another. */
inline face::Places testPlaces()
{
    face::Places p;
    p.driveKnob = { 640.0f, 520.0f, 160.0f, 160.0f };
    p.toneRow = { 1150.0f, 560.0f, 400.0f, 72.0f, 130.0f, 72.0f, 0.58f, false, false };
    p.toneRowValues = { 76.0f, 0.0f, 0.0f, 12.0f, 16.0f };
    p.filterKeyCentres = { juce::Point<float> { 860.0f, 760.0f }, juce::Point<float> { 940.0f, 760.0f } };
    p.keySize = 50.0f;
    p.switchRow = { 1030.0f, 735.0f, 420.0f, 50.0f, 66.0f, 66.0f, 0.75f, false, false };
    // Six centres 60 apart, from x = 680 to 980; with a key size of 44 that leaves a gap of 16
    // between neighbours.
    for (int k = 0; k < 6; ++k)
        p.recallKeyCentres[(size_t) k] = { 680.0f + 60.0f * (float) k, 460.0f };
    p.recallKeySize = 44.0f;
    p.sliderRects = { juce::Rectangle<float> { 20.0f, 430.0f, 240.0f, 36.0f }, { 20.0f, 530.0f, 240.0f, 36.0f },
                      { 20.0f, 630.0f, 240.0f, 36.0f } };
    p.sliderLegendRects = { juce::Rectangle<float> { 20.0f, 470.0f, 240.0f, 30.0f }, { 20.0f, 570.0f, 240.0f, 30.0f },
                            { 20.0f, 670.0f, 240.0f, 30.0f } };
    p.sliderAngle = 0.0f;
    p.faderWidth = 44.0f;
    p.inputMeterRect = { 300.0f, 440.0f, 24.0f, 220.0f };
    p.inputFaderRect = { 340.0f, 440.0f, 44.0f, 220.0f };
    p.outputMeterRect = { 1620.0f, 440.0f, 24.0f, 220.0f };
    p.outputFaderRect = { 1560.0f, 440.0f, 44.0f, 220.0f };
    // The first number becomes the count of meter dots in the web export, 8 here; a test that sets
    // it to 0 gets a null there instead.
    p.meterRange = { 8.0f, 9.0f };
    p.lampGlow = 11.0f;
    p.tunerRect = { 420.0f, 470.0f, 186.0f, 186.0f };
    p.lampRects = { juce::Rectangle<float> { 300.0f, 680.0f, 30.0f, 30.0f }, { 1620.0f, 680.0f, 30.0f, 30.0f },
                    { 300.0f, 730.0f, 30.0f, 30.0f }, { 1620.0f, 730.0f, 30.0f, 30.0f } };
    p.emblemOutline = { { 100.0f, 800.0f }, { 160.0f, 780.0f }, { 220.0f, 800.0f }, { 160.0f, 860.0f } };
    p.versionRect = { 760.0f, 880.0f, 110.0f, 28.0f };
    p.loadRect = { 880.0f, 880.0f, 110.0f, 28.0f };
    p.spareRect = { 1000.0f, 880.0f, 110.0f, 28.0f };
    p.presetRect = { 1120.0f, 880.0f, 160.0f, 28.0f };
    p.gateRect = { 420.0f, 700.0f, 110.0f, 28.0f };
    p.limiterRect = { 1400.0f, 880.0f, 124.0f, 28.0f };
    p.captionHeight = 21.2265625f;
    p.captionsFramed = true;
    return p;
}

} // namespace tamsvik::test
