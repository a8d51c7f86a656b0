#pragma once

#include "dsp/units/RigFilterDesign.h"

#include <vector>

namespace tamsvik
{

/** A second-order high- or low-pass with the poles of the analog prototype and its
    magnitude matched at DC, Nyquist and the cut-off. */
quorvane::rigplayer::Biquad matchedSecondOrder (bool highPass, double q, double cutoffHz, double sampleRate) noexcept;

/** Runs one section over the samples in place from a zero state (transposed direct
    form II, double arithmetic, float state between samples). */
void runSection (std::vector<float>& samples, const quorvane::rigplayer::Biquad& section) noexcept;

/** The response resampled from irRate to sampleRate with its convolution gain kept
    (samples scaled by irRate / sampleRate), llround(n x sampleRate / irRate) long. */
std::vector<float> resampleIr (const std::vector<float>& ir, double irRate, double sampleRate);

} // namespace tamsvik
