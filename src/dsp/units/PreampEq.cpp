/*
 * Filters one or two channels through a fixed cascade of thirteen biquads: high-pass in slots 0 to
 * 3, low-pass in 4 to 7, low shelf in 8, peaks in 9 to 11 and high shelf in 12. configure designs
 * the slots, marks which of them run and copies the coefficients into the per-channel sections
 * that process reads. prepare stores the rate before it redesigns the current settings, because
 * the coefficients depend on it.
 */
#include "dsp/units/PreampEq.h"
#include "dsp/units/RigFilterDesign.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::dsp
{
namespace
{
    constexpr double pi = 3.141592653589793238;
    constexpr PreampEq::Coefficients identity { 1.0, 0.0, 0.0, 0.0, 0.0 };

    // The pair b0, -b0 puts a zero at DC and leaves a gain of 1 at half the rate. For f = rate /
    // 4, K is 1, so b0 is 0.5 and a1 is 0.
    PreampEq::Coefficients firstOrderHighPass (double f, double rate) noexcept
    {
        const auto K = std::tan (pi * f / rate);
        const auto b0 = 1.0 / (K + 1.0);
        return { b0, -b0, 0.0, (K - 1.0) / (K + 1.0), 0.0 };
    }

    /** Second-order high- or low-pass whose magnitude matches the analog prototype. */
    PreampEq::Coefficients matchedPass (double f, double rate, double q, bool highPass) noexcept
    {
        const quorvane::rigplayer::MatchedResonance r (f, rate, q);
        const auto& [a1, a2, phi0, phi1, A0, A1, A2] = r;
        const auto dc = 1.0 + a1 + a2;
        const auto S = A0 * phi0 + A1 * phi1 + 4.0 * phi0 * phi1 * A2;

        if (highPass)
        {
            // The numerator b0, -2 b0, b0 is a double zero at DC, so only its scale has to be
            // found. The clamp keeps a slightly negative S from making the root NaN.
            const auto b0 = std::sqrt (std::max (S, 0.0)) * q / (4.0 * phi1);
            return { b0, -2.0 * b0, b0, a1, a2 };
        }

        const auto R = std::max ((S * q * q - A0 * phi0) / phi1, 0.0);
        const auto b0 = (dc + std::sqrt (R)) / 2.0;
        // b0 and b1 add up to 1 + a1 + a2, which holds the gain at DC at 1 whatever b0 came out
        // as.
        return { b0, dc - b0, 0.0, a1, a2 };
    }

    /** Cascade for a slope: 0 marks a first-order section, otherwise the Q of a second-order one. */
    struct SlopePlan { int count; double q[4]; };

    // The Q values for 18, 24 and 48 are those of Butterworth filters of order 3, 4 and 8. Slope
    // 12, like a value not listed, takes the default of one section.
    SlopePlan planForSlope (int32_t slope) noexcept
    {
        switch (slope)
        {
            case 6:  return { 1, { 0.0 } };
            case 18: return { 2, { 0.0, 1.0 } };
            case 24: return { 2, { 0.5411961, 1.30656296 } };
            case 48: return { 4, { 0.50979558, 0.60134489, 0.89997622, 2.56291545 } };
            default: return { 1, { 0.70710678 } };
        }
    }
}

// A new setting has to be compared here too, or two settings that differ only in it count as
// equal.
bool PreampEq::Settings::operator== (const Settings& o) const noexcept
{
    return hpfOn == o.hpfOn && hpfHz == o.hpfHz && hpfSlope == o.hpfSlope
        && lowShelfDb == o.lowShelfDb && lowShelfHz == o.lowShelfHz
        && b1Db == o.b1Db && b1Hz == o.b1Hz && b1Q == o.b1Q
        && b2Db == o.b2Db && b2Hz == o.b2Hz && b2Q == o.b2Q
        && b3On == o.b3On && b3Db == o.b3Db && b3Hz == o.b3Hz && b3Q == o.b3Q
        && highShelfDb == o.highShelfDb && highShelfHz == o.highShelfHz
        && lpfOn == o.lpfOn && lpfHz == o.lpfHz && lpfSlope == o.lpfSlope;
}

int32_t PreampEq::slopeForChoice (int32_t index) noexcept
{
    static constexpr int32_t slopes[] = { 6, 12, 18, 24 };
    return slopes[std::clamp (index, 0, 3)];
}

void PreampEq::prepare (double sampleRate, int32_t numChannels) noexcept
{
    // A NaN rate fails the comparison as well and falls back to 48000.
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    channels = std::clamp (numChannels, 1, 2);
    configure (current, true);
}

double PreampEq::clampFrequency (double f) const noexcept
{
    // The upper limit, 23520 Hz at a rate of 48000, stays below half the rate, where tan (pi * f /
    // rate) has its pole.
    return std::clamp (f, 10.0, 0.49 * rate);
}

void PreampEq::designPass (int first, bool on, bool highPass, double frequency, int32_t slope) noexcept
{
    const auto f = clampFrequency (frequency);
    const auto plan = planForSlope (slope);

    // All four slots are rewritten, so none keeps a design from a steeper slope. Slope 18 fills
    // the first with a first-order section, the second with Q 1, and turns the other two off.
    for (int i = 0; i < 4; ++i)
    {
        const auto index = (size_t) (first + i);
        const auto hasDesign = i < plan.count;

        if (! hasDesign)
            designs[index] = identity;
        else if (plan.q[i] == 0.0)
            designs[index] = highPass ? firstOrderHighPass (f, rate)
                                      : quorvane::rigplayer::designOnePoleLowPass (f, rate);
        else
            designs[index] = matchedPass (f, rate, plan.q[i], highPass);

        active[index] = on && (i == 0 || hasDesign);
    }
}

void PreampEq::designShelf (int index, double gainDb, double frequency, bool high) noexcept
{
    const auto g = std::pow (10.0, gainDb / 20.0);
    const auto nearUnity = std::abs (1.0 - g) < 1.0e-6;
    // A low shelf of gain g is a high shelf of gain 1 / g with its numerator scaled by g, which k
    // does below. At +6 dB, g is about 1.995 and m about 0.501. The design never receives a gain
    // of exactly 1.
    const auto m = nearUnity ? 1.00001 : (high ? g : 1.0 / g);
    const auto p = quorvane::rigplayer::designMatchedSection (2.0 * clampFrequency (frequency) / rate, m);

    const auto t = 1.0 / p[2];
    const auto k = high ? t : t / m;
    const auto D = (std::sqrt (std::max (p[1] * p[1] + p[4], 0.0)) + p[1]) / 2.0;
    designs[(size_t) index] = { D * k, (1.0 - p[1]) * k, -0.25 * p[4] / D * k, (1.0 - p[0]) * t, -0.25 * p[3] * t * t };
    active[(size_t) index] = gainDb != 0.0;
}

void PreampEq::configure (const Settings& s, bool resetStates) noexcept
{
    designPass (0, s.hpfOn, true, s.hpfHz, s.hpfSlope);
    designPass (4, s.lpfOn, false, s.lpfHz, s.lpfSlope);
    designShelf (8, s.lowShelfDb, s.lowShelfHz, false);

    const struct { double db, hz, q; bool on; } bands[] = {
        { s.b1Db, s.b1Hz, s.b1Q, true },
        { s.b2Db, s.b2Hz, s.b2Q, true },
        { s.b3Db, s.b3Hz, s.b3Q, s.b3On },
    };

    for (size_t b = 0; b < 3; ++b)
    {
        designs[9 + b] = quorvane::rigplayer::designMatchedPeak (clampFrequency (bands[b].hz), rate, bands[b].q, bands[b].db);
        active[9 + b] = bands[b].on && bands[b].db != 0.0;
    }

    designShelf (12, s.highShelfDb, s.highShelfHz, true);

    for (size_t i = 0; i < (size_t) numSections; ++i)
    {
        for (auto& section : sections[i])
        {
            // Inactive slots get their coefficients too; without resetStates the old states carry
            // on under the new design.
            section.c = designs[i];
            if (resetStates)
                section.z1 = section.z2 = 0.0f;
        }
    }

    current = s;
}

void PreampEq::process (float* const* channelData, int32_t numChannels, int32_t numSamples) noexcept
{
    // Channels beyond the prepared count pass through unchanged.
    const auto used = std::min (channels, numChannels);

    for (size_t i = 0; i < (size_t) numSections; ++i)
    {
        if (! active[i])
            continue;

        for (int32_t ch = 0; ch < used; ++ch)
        {
            auto& section = sections[i][(size_t) ch];
            const auto [b0, b1, b2, a1, a2] = section.c;
            double z1 = section.z1, z2 = section.z2;
            auto* x = channelData[ch];

            for (int32_t n = 0; n < numSamples; ++n)
            {
                const double in = x[n];
                const auto y = b0 * in + z1;
                // The states are kept in single precision, as the section stores them.
                z1 = static_cast<float> (b1 * in - a1 * y + z2);
                // z2 comes after z1, which still needs the previous z2.
                z2 = static_cast<float> (b2 * in - a2 * y);
                x[n] = static_cast<float> (y);
            }

            // A NaN or infinity would stay in the recursion for good, so both states restart from
            // zero on the next call.
            if (! std::isfinite (z1) || ! std::isfinite (z2))
                z1 = z2 = 0.0;

            section.z1 = std::abs (z1) < 1.0e-15 ? 0.0f : static_cast<float> (z1);
            section.z2 = std::abs (z2) < 1.0e-15 ? 0.0f : static_cast<float> (z2);
        }
    }
}

} // namespace tamsvik::dsp
