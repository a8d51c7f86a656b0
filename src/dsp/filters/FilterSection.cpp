/*
 * Designs second-order state-variable sections and looks after their two state values per channel.
 * design() reduces each filter type to the loop coefficients a1 to a3 and the mix weights m0 to
 * m2, and leaves the state alone, so a filter can be retuned while it rings. It reads the sample
 * rate, so init() comes first. The cascade holds four sections tuned to one cutoff and passes the
 * upkeep calls on to each.
 */
#include "dsp/filters/FilterSection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace tamsvik
{

void FilterSection::init (double sampleRate, int numChannels) noexcept
{
    rate = sampleRate;
    channels = std::clamp (numChannels, 1, maxChannels);
    reset();
}

void FilterSection::reset() noexcept
{
    std::fill (std::begin (s1), std::end (s1), 0.0f);
    std::fill (std::begin (s2), std::end (s2), 0.0f);
}

void FilterSection::clearChannel (int channel) noexcept
{
    if (channel >= 0 && channel < maxChannels)
        s1[channel] = s2[channel] = 0.0f;
}

void FilterSection::design (FilterType type, double frequency, double q, double gainDb) noexcept
{
    // A is the square root of the linear gain, so A * A is the full gain: +6 dB gives A = 1.413
    // and A * A = 1.995.
    const auto A = std::pow (10.0, std::clamp (gainDb, -60.0, 60.0) / 40.0);
    // Stays below half the sample rate, where the tangent would run off to infinity; at 48000 Hz
    // the limit is 23520 Hz.
    const auto fc = std::min (std::max (frequency, 1.0), 0.49 * rate);
    auto g = std::tan (M_PI * fc / rate);
    q = std::max (q, 0.001);
    auto k = 1.0 / q;
    const auto root2 = std::sqrt (2.0);

    switch (type)
    {
        case FilterType::bell:      k = 1.0 / (A * q); m0 = 1.0; m1 = k * (A * A - 1.0); m2 = 0.0; break;
        // Both shelves ignore q and use a fixed damping of root 2. At DC this one passes m0 + m2 =
        // A * A, and far above the corner just m0 = 1.
        case FilterType::lowShelf:  k = root2; g /= std::sqrt (A); m0 = 1.0; m1 = root2 * (A - 1.0); m2 = A * A - 1.0; break;
        case FilterType::highShelf: k = root2; g *= std::sqrt (A); m0 = A * A; m1 = root2 * (1.0 - A) * A; m2 = 1.0 - A * A; break;
        case FilterType::highPass:  m0 = 1.0; m1 = -k; m2 = -1.0; break;
        case FilterType::lowPass:   m0 = 0.0; m1 = 0.0; m2 = 1.0; break;
        case FilterType::bandPass:  m0 = 0.0; m1 = k; m2 = 0.0; break;
        case FilterType::notch:     m0 = 1.0; m1 = -k; m2 = 0.0; break;
        case FilterType::allPass:   m0 = 1.0; m1 = -2.0 * k; m2 = 0.0; break;
        case FilterType::through:   m0 = 1.0; m1 = 0.0; m2 = 0.0; break;
        default:                    break;
    }

    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * g * a1;
}

void FilterSection::flushNonFinite() noexcept
{
    for (int c = 0; c < channels; ++c)
        if (! std::isfinite (s1[c]) || ! std::isfinite (s2[c]))
            s1[c] = s2[c] = 0.0f;
}

void FilterSection::flushTiny() noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        // Tested first because a NaN fails the comparisons below and would stay in the state.
        if (! std::isfinite (s1[c]) || ! std::isfinite (s2[c]))
        {
            s1[c] = s2[c] = 0.0f;
            continue;
        }

        // This also turns a negative zero into a positive one, which isAtRest() requires.
        if (std::abs (s1[c]) < 1.0e-15f)
            s1[c] = 0.0f;

        if (std::abs (s2[c]) < 1.0e-15f)
            s2[c] = 0.0f;
    }
}

bool FilterSection::isAtRest() const noexcept
{
    // Compares bits: a negative zero is not at rest.
    for (int c = 0; c < channels; ++c)
    {
        unsigned int a = 0, b = 0;
        std::memcpy (&a, &s1[c], sizeof a);
        std::memcpy (&b, &s2[c], sizeof b);

        if (a != 0 || b != 0)
            return false;
    }

    return true;
}

void FilterCascade::init (double sampleRate, int numChannels) noexcept
{
    for (auto& section : sections)
        section.init (sampleRate, numChannels);

    // The coefficients depend on the sample rate, so the kept cutoff is designed again after the
    // sections have the new one.
    setCutoff (cutoff);
}

void FilterCascade::setCutoff (float frequency) noexcept
{
    cutoff = frequency;
    constexpr double butterworthQ = 0.7071067811865476;

    // Sections 0 and 1 are low-passes, 2 and 3 high-passes. Two such sections in series are 6 dB
    // down at the cutoff.
    for (int i = 0; i < 4; ++i)
        sections[i].design (i < 2 ? FilterType::lowPass : FilterType::highPass, frequency, butterworthQ, 0.0);
}

void FilterCascade::reset() noexcept
{
    for (auto& section : sections)
        section.reset();
}

void FilterCascade::clearChannel (int channel) noexcept
{
    for (auto& section : sections)
        section.clearChannel (channel);
}

void FilterCascade::flushNonFinite() noexcept
{
    for (auto& section : sections)
        section.flushNonFinite();
}

void FilterCascade::flushTiny() noexcept
{
    for (auto& section : sections)
        section.flushTiny();
}

} // namespace tamsvik
