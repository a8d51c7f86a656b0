#pragma once

#include <complex>
#include <string_view>
#include <vector>

namespace cabir::synth
{

using Complex = std::complex<double>;

/** In-place radix-2 transform of n complex values (n a power of two). The
    inverse divides by n; the forward transform is not scaled. */
void fft (std::vector<Complex>& a, bool inverse);

/** The minimum-phase spectrum of n bins whose magnitude is m[0 .. n/2]. */
std::vector<Complex> minimumPhase (const std::vector<double>& magnitude, size_t n);

/** A second-order section normalised so that a0 = 1. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    Complex responseAt (double frequency, double rate) const noexcept;
};

/** Audio-EQ cookbook sections: "hp", "lp", "peak", "lowshelf", "highshelf";
    any other word gives the pass-through section. */
Biquad designBiquad (std::string_view type, double f0, double q, double gainDb, double rate);

/** Analog responses at f, with x = f / fc. */
Complex lowPass1 (double f, double fc) noexcept;
Complex lowPass2 (double f, double fc, double q) noexcept;
Complex highPass2 (double f, double fc, double q) noexcept;
Complex bandPass2 (double f, double fc, double q) noexcept;

} // namespace cabir::synth
