/*
 * Designs and runs the filters that shape an impulse response, and converts responses between
 * sample rates. Coefficients from matchedSecondOrder go to runSection, which filters in place;
 * resampleIr returns a new vector. Nothing is kept between calls.
 */
#include "cabinet/ir/IrPreparation.h"

#include "dsp/util/DspUtilities.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tamsvik
{

quorvane::rigplayer::Biquad matchedSecondOrder (bool highPass, double q, double cutoffHz, double sampleRate) noexcept
{
    const quorvane::rigplayer::MatchedResonance poles (cutoffHz, sampleRate, q);
    const auto phi2 = 4.0 * poles.phi0 * poles.phi1;
    const auto R = poles.A0 * poles.phi0 + poles.A1 * poles.phi1 + poles.A2 * phi2;
    // The denominator's value at DC. The low-pass numerator sums to it, giving unity gain there,
    // while the high-pass numerator sums to zero.
    const auto dc = 1.0 + poles.a1 + poles.a2;

    if (highPass)
    {
        const auto b0 = q * std::sqrt (std::max (R, 0.0)) / (4.0 * poles.phi1);
        return { b0, -2.0 * b0, b0, poles.a1, poles.a2 };
    }

    // Clamped because a negative value would make the square root NaN.
    const auto B1 = std::max ((R * q * q - poles.A0 * poles.phi0) / poles.phi1, 0.0);
    const auto b0 = (dc + std::sqrt (B1)) / 2.0;
    return { b0, dc - b0, 0.0, poles.a1, poles.a2 };
}

void runSection (std::vector<float>& samples, const quorvane::rigplayer::Biquad& c) noexcept
{
    const auto [b0, b1, b2, a1, a2] = c;
    // The state starts at zero for each response, and ringing past the last sample is dropped.
    float s1 = 0.0f, s2 = 0.0f;

    for (auto& sample : samples)
    {
        const auto x = (double) sample;
        const auto y = b0 * x + s1;
        // Uses the previous s2, so it must run before s2 is updated.
        s1 = (float) (b1 * x - a1 * y + s2);
        s2 = (float) (b2 * x - a2 * y);
        sample = (float) y;
    }
}

std::vector<float> resampleIr (const std::vector<float>& ir, double irRate, double sampleRate)
{
    // Padding by a whole number of input periods of the rate ratio puts the
    // response on an exact output sample.
    long long pad = 64;

    if (irRate == std::floor (irRate) && sampleRate == std::floor (sampleRate) && sampleRate <= 16000000.0 && irRate > 0.0)
    {
        const auto from = (long long) irRate, to = (long long) sampleRate;
        const auto period = from / std::gcd (from, to);

        // From 44100 to 48000 the period is 147 and pad becomes 147, exactly 160 output samples.
        // Longer periods keep 64, and the offset is then rounded.
        if (period <= 65536)
            pad = (64 + period - 1) / period * period;
    }

    std::vector<float> input ((size_t) pad, 0.0f);
    input.insert (input.end(), ir.begin(), ir.end());
    input.resize (input.size() + 64, 0.0f);

    const auto output = quorvane::rigplayer::resampleImpulse (input.data(), (int) input.size(), irRate, sampleRate, { 32, 8.0, 0.95 });

    if (output.empty())
        return {};

    const auto offset = (size_t) std::llround ((double) pad * sampleRate / irRate);
    const auto length = (size_t) std::max (1LL, std::llround ((double) ir.size() * sampleRate / irRate));
    // A higher rate puts more samples into the convolution sum; this factor, 0.91875 for 44100 to
    // 48000, keeps the filter's level unchanged.
    const auto scale = (float) (irRate / sampleRate);
    std::vector<float> result (length, 0.0f);

    // Stops at the end of the converted data; remaining samples stay zero.
    for (size_t j = 0; j < length && offset + j < output.size(); ++j)
        result[j] = scale * output[offset + j];

    return result;
}

} // namespace tamsvik
