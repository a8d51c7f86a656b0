#pragma once

#include <complex>
#include <vector>

// The shared section designs (matched peak, one-pole low-pass, Bessel I0) live in
// dsp/units/RigFilterDesign.h.

namespace tamsvik
{

/** Samples until the response of a pole pair of denominator z^2 - a z + b falls
    by 60 dB; fallback when the poles are on or outside the unit circle. */
double poleDecaySamples (double a, double b, double fallback) noexcept;

/** Minimum-phase (blend 1) to zero-phase (blend 0) spectrum with the given
    magnitudes for bins 0 .. N/2 (N a power of two, at least 4). Returns the packed
    spectrum of N floats (DC, Nyquist, then (re, im) pairs of bins 1 .. N/2 - 1),
    or nothing when the size is not such an N. */
std::vector<float> toMinimumPhase (const std::vector<float>& magnitudes, float blend);

/** The gain that brings a response's weighted energy over its first second to
    0 dB, limited to +-30 dB; 1 for a response too quiet to measure. The guitar
    weighting falls off above 2 kHz; the bass one keeps 40 to 120 Hz. */
float loudnessNormalisationGain (const std::vector<float>& ir, double irRate, bool bassWeighting);

} // namespace tamsvik

namespace quorvane::rigplayer
{

std::complex<double> complexMultiply (std::complex<double> a, std::complex<double> b) noexcept;

struct ResampleSettings
{
    int halfWidth = 32;     // taps on each side
    double beta = 8.0;      // Kaiser window
    double cutoff = 0.95;   // fraction of the lower Nyquist frequency
};

/** Kaiser-windowed sinc resampling of an impulse response, with the DC gain of
    every output kernel normalised to 1. Returns max(1, llround(count x toRate /
    fromRate)) samples, or an empty vector for missing samples, rates that are not
    positive and finite, a result above 2^24 samples, a half-width above 4096 or a
    beta above 53. */
std::vector<float> resampleImpulse (const float* samples, int count, double fromRate, double toRate,
                                    ResampleSettings settings = {});

} // namespace quorvane::rigplayer
