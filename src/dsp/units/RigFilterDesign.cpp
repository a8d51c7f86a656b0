/*
 * Computes filter coefficients in closed form by fixing the squared magnitude at a few frequencies
 * and then solving for the taps. MatchedResonance supplies the poles and magnitude terms, and
 * designMatchedPeak turns them into a numerator. The other designs each stand alone. Nothing is
 * stored between calls, and square roots of values that rounding could push below zero are clamped
 * at 0.
 */
#include "dsp/units/RigFilterDesign.h"

#include <algorithm>
#include <cmath>

namespace quorvane::rigplayer
{
namespace
{
    constexpr double pi = 3.141592653589793238;

    double squared (double x) noexcept { return x * x; }
}

MatchedResonance::MatchedResonance (double frequency, double rate, double q) noexcept
{
    const auto zeta = 1.0 / (2.0 * q);
    const auto w0 = 2.0 * pi * frequency / rate;
    const auto decay = std::exp (-zeta * w0);
    // At q = 0.5 zeta is 1 and both forms give -2 * decay; below that q the poles are real, and
    // cosh replaces cos.
    a1 = zeta <= 1.0 ? -2.0 * decay * std::cos (w0 * std::sqrt (1.0 - zeta * zeta))
                     : -2.0 * decay * std::cosh (w0 * std::sqrt (zeta * zeta - 1.0));
    a2 = std::exp (-2.0 * zeta * w0);
    phi1 = squared (std::sin (w0 / 2.0));
    phi0 = 1.0 - phi1;
    A0 = squared (1.0 + a1 + a2);
    A1 = squared (1.0 - a1 + a2);
    A2 = -4.0 * a2;
}

// F, H and A are the target squared gains at Nyquist and at two matching points h and a below it.
// Needs g other than 1, where all three become 1 and the solve divides 0 by 0.
std::array<double, 5> designMatchedSection (double w, double g) noexcept
{
    const auto c = w * w;
    const auto e = c * c;
    const auto F = (e + g) / (e + 1.0 / g);

    const auto h = w / std::sqrt (1.543 * c + 0.16);
    const auto l = squared (std::sin (h * pi / 2.0));
    const auto h4 = squared (squared (h));
    const auto H = (h4 * g + e) / (h4 / g + e);

    const auto a = w / std::sqrt (3.806 * c + 0.947);
    const auto o = squared (std::sin (a * pi / 2.0));
    const auto a4 = squared (squared (a));
    const auto A = (a4 * g + e) / (a4 / g + e);

    const auto r = o * o * (F - A);
    const auto t = (1.0 - l) * (H - 1.0);
    const auto u = (A - 1.0) * (1.0 - o);
    const auto v = l * l * (F - H);

    const auto rr = (r * t - u * v) / (o * u * v - r * l * t);
    const auto tt = (t + rr * l * t) / v;

    std::array<double, 5> p {};
    p[3] = (rr - tt) / 4.0;
    p[4] = (rr - tt * F) / 4.0;
    p[0] = (std::sqrt (std::max (tt, 0.0)) + 1.0) / 2.0;
    p[1] = (std::sqrt (std::max (tt * F, 0.0)) + 1.0) / 2.0;
    p[2] = (std::sqrt (std::max (p[0] * p[0] + p[3], 0.0)) + p[0]) / 2.0;
    return p;
}

Biquad designMatchedPeak (double frequency, double rate, double q, double gainDb) noexcept
{
    const auto G = std::pow (10.0, gainDb / 20.0);

    // The inner call has a positive gain, so it recurses once at most: -6 dB designs +6 dB, then
    // swaps numerator and denominator and divides by b0 to keep the leading denominator term 1.
    if (G > 0.0 && G < 1.0)
    {
        // A cut is the exact inverse of the boost of the same size.
        const auto boost = designMatchedPeak (frequency, rate, q, -gainDb);
        const auto b0 = boost[0];
        return { 1.0 / b0, boost[3] / b0, boost[4] / b0, boost[1] / b0, boost[2] / b0 };
    }

    const MatchedResonance poles (frequency, rate, q);
    const auto& [a1, a2, phi0, phi1, A0, A1, A2] = poles;

    const auto G2 = G * G;
    const auto T = G2 * (4.0 * (phi0 - phi1) * A2 + A1 - A0);
    const auto B2 = ((A0 * phi0 + A1 * phi1 + 4.0 * phi0 * phi1 * A2) * G2 - T * phi1 - A0) / (4.0 * phi1 * phi1);
    // U and V are the numerator's magnitudes at DC and Nyquist, so W = b0 + b2. At 0 dB B2 equals
    // A2, which yields b0 = 1, b1 = a1, b2 = a2: a pass-through.
    const auto U = std::sqrt (std::max (A0, 0.0));
    const auto V = std::sqrt (std::max (4.0 * (phi1 - phi0) * B2 + T + A0, 0.0));
    const auto W = (U + V) / 2.0;
    const auto b0 = (std::sqrt (std::max (W * W + B2, 0.0)) + W) / 2.0;
    const auto b1 = (U - V) / 2.0;
    const auto b2 = b0 != 0.0 ? -B2 / (4.0 * b0) : 0.0;
    return { b0, b1, b2, a1, a2 };
}

Biquad designOnePoleLowPass (double frequency, double rate) noexcept
{
    const auto fc = std::min (frequency, 0.495 * rate);
    const auto E = std::sqrt (squared (rate / (2.0 * fc)) + 1.0);
    const auto c = std::cos (2.0 * pi * fc / rate);
    const auto g = (1.0 - c) / (2.0 * E * E);
    const auto h = (1.0 + c) / 2.0;
    const auto P = 2.0 * (g - h) + c;
    const auto Q = g + h - 0.5;
    const auto s = std::sqrt (std::max (P * P - 4.0 * Q * Q, 0.0));
    // p solves Q p^2 + P p + Q = 0, which puts the gain at fc at half power. The roots are
    // reciprocal and P is negative, so this form picks the one inside the unit circle. For fc =
    // rate / 4, P = -0.8 and Q = 0.1 give p of about 0.127.
    const auto p = s - P > 1.0e-12 ? 2.0 * Q / (s - P) : 0.0;
    const auto r = (1.0 + p) / E;
    return { (r + 1.0 - p) / 2.0, (1.0 - p - r) / 2.0, 0.0, -p, 0.0 };
}

double besselI0 (double x) noexcept
{
    const auto quarterSquare = x * x / 4.0;
    auto sum = 1.0, term = 1.0;

    // Near x = 53, the largest beta resampleImpulse accepts, the series just reaches the stopping
    // threshold within these 63 terms.
    for (int k = 1; k < 64; ++k)
    {
        term *= quarterSquare / (static_cast<double> (k) * k);
        sum += term;

        if (term < 1.0e-17 * sum)
            break;
    }

    return sum;
}

} // namespace quorvane::rigplayer
