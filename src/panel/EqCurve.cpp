/*
 * Turns equaliser bands or a measured response into the values a knob draws. At each log-spaced
 * frequency the bands' gains are added in dB, which equals multiplying their magnitudes, and the
 * whole curve is then stretched to 0..1. Only the shape survives that last step, not the absolute
 * gain.
 */
#include "panel/EqCurve.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::face
{

double eqCurveHz (int i)
{
    // Dividing by 39 puts the last point on 16 kHz; each point is about 1.17 times the one before.
    return 30.0 * std::pow (16000.0 / 30.0, (double) i / (eqCurvePoints - 1));
}

double bandDb (const EqBand& band, double hz)
{
    if (band.hz <= 0.0 || band.q <= 0.0 || ! std::isfinite (band.gainDb))
        return 0.0;

    // The analog prototypes of the common shelf and peak filters, evaluated on the j-omega axis.
    const double a = std::pow (10.0, band.gainDb / 40.0);
    const double w = hz / band.hz;
    const double w2 = w * w;
    const double root = std::sqrt (a) * w / band.q;
    double power = 1.0;

    // power is the squared magnitude, and a to the fourth is the full gain in power. So a peak
    // reaches gainDb at its own frequency, while a shelf has half of it there and nears all of it
    // far into its shelving side.
    switch (band.type)
    {
        case EqBand::lowShelf:
            power = a * a * ((a - w2) * (a - w2) + root * root) / ((1.0 - a * w2) * (1.0 - a * w2) + root * root);
            break;
        case EqBand::peak:
        {
            const double num = (1.0 - w2) * (1.0 - w2) + (w * a / band.q) * (w * a / band.q);
            const double den = (1.0 - w2) * (1.0 - w2) + (w / (a * band.q)) * (w / (a * band.q));
            power = num / den;
            break;
        }
        case EqBand::highShelf:
        case EqBand::tilt:
            power = a * a * ((1.0 - a * w2) * (1.0 - a * w2) + root * root) / ((a - w2) * (a - w2) + root * root);
            break;
        default:
            return 0.0;
    }

    const double db = 10.0 * std::log10 (std::max (power, 1.0e-30));
    // A tilt is the high shelf moved down: 6 dB at level 0.5 runs from -3 dB in the lows to +3 dB
    // in the highs.
    return band.type == EqBand::tilt ? db - band.gainDb * band.level : db;
}

namespace
{
    double measuredDb (const MeasuredCurve& curve, double hz)
    {
        const auto n = curve.db.size();

        if (n == 0)
            return 0.0;
        if (n == 1)
            return curve.db.front();

        const double lo = curve.loHz > 0.0 ? curve.loHz : 20.0;
        const double hi = curve.hiHz > lo ? curve.hiHz : 20000.0;
        const double position = std::log (hz / lo) / std::log (hi / lo) * (double) (n - 1);
        const double clamped = std::clamp (position, 0.0, (double) (n - 1));
        // Stops at n - 2 so that below + 1 exists at the last point, where t becomes 1.
        const auto below = std::min ((size_t) clamped, n - 2);
        const double t = clamped - (double) below;
        return curve.db[below] + (curve.db[below + 1] - curve.db[below]) * t;
    }
} // namespace

std::vector<float> eqCurve (const std::vector<EqBand>& bands, const MeasuredCurve& measured)
{
    std::vector<double> db ((size_t) eqCurvePoints, 0.0);

    for (int i = 0; i < eqCurvePoints; ++i)
    {
        const auto hz = eqCurveHz (i);
        double sum = 0.0;

        if (bands.empty())
            sum = measuredDb (measured, hz);
        else
            for (const auto& band : bands)
                sum += bandDb (band, hz);

        // A single NaN or infinity would spoil the minimum and span that scale all points.
        db[(size_t) i] = std::isfinite (sum) ? sum : 0.0;
    }

    const auto [low, high] = std::minmax_element (db.begin(), db.end());
    const double span = *high - *low;
    std::vector<float> values ((size_t) eqCurvePoints, 0.5f);

    if (span >= 0.1)
        for (size_t i = 0; i < db.size(); ++i)
            values[i] = (float) ((db[i] - *low) / span);

    return values;
}

} // namespace tamsvik::face
