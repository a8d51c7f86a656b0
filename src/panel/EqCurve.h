#pragma once

#include <vector>

namespace tamsvik::face
{

/** One band of a tone control's equaliser, as the face draws it. */
struct EqBand
{
    enum Type : int { lowShelf = 0, peak = 1, highShelf = 2, tilt = 3 };

    int type = peak;
    double hz = 0.0;
    double q = 0.0;
    double gainDb = 0.0;
    /** For a tilt: how much of the gain the whole band gives back. */
    double level = 0.0;
};

/** A measured magnitude curve in dB, its points spread evenly in log frequency. */
struct MeasuredCurve
{
    std::vector<double> db;
    double loHz = 0.0;
    double hiHz = 0.0;
};

/** Points of a face curve and the frequency of point i (30 Hz .. 16 kHz, log spaced). */
constexpr int eqCurvePoints = 40;
double eqCurveHz (int i);

/** The magnitude of one band at a frequency, in dB (0 for a band without frequency or Q). */
double bandDb (const EqBand& band, double hz);

/** The 40-point curve a tone knob draws, mapped to 0..1 between its lowest and
    highest point: the sum of the bands, or without bands the measured curve;
    a span under 0.1 dB draws as the middle line (all 0.5). */
std::vector<float> eqCurve (const std::vector<EqBand>& bands, const MeasuredCurve& measured = {});

} // namespace tamsvik::face
