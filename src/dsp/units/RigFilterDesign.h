#pragma once

#include <array>

/** Filter designs that the rig player's EQ bands and the preamp EQ share: second-order
    sections whose magnitude matches their analog prototypes up to the Nyquist frequency. */
namespace quorvane::rigplayer
{

/** Coefficients {b0, b1, b2, a1, a2} of y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. */
using Biquad = std::array<double, 5>;

/** Poles of a resonant second-order section matched to the analog prototype (a1, a2),
    with the magnitude terms that the matched numerators are built from. */
struct MatchedResonance
{
    MatchedResonance (double frequency, double rate, double q) noexcept;

    double a1, a2, phi0, phi1, A0, A1, A2;
};

/** Five intermediate values {p0 .. p4} from which a matched second-order shelf is built.
    w is the corner as a fraction of the Nyquist frequency (2 f / rate), g the linear gain. */
std::array<double, 5> designMatchedSection (double w, double g) noexcept;

/** Peaking section whose magnitude matches the analog prototype; cuts are the exact
    inverse of the boost of the same size. */
Biquad designMatchedPeak (double frequency, double rate, double q, double gainDb) noexcept;

/** First-order low-pass, unity at DC, matching the analog one-pole's gain at Nyquist. */
Biquad designOnePoleLowPass (double frequency, double rate) noexcept;

/** Modified Bessel function of the first kind of order 0, by its power series. */
double besselI0 (double x) noexcept;

} // namespace quorvane::rigplayer
