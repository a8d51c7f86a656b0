#pragma once

#include "capture/block/DelayAlignment.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace quorvane::nam
{
class NamStage;
}

namespace quorvane::rigplayer
{

/** The probe frequencies of a clean-match fit, in Hz. */
const std::vector<double>& cleanMatchProbeFrequencies();

/** The complex gain of a prepared one-channel stage at each frequency, measured
    with settled sine probes; empty when the stage fails to process. */
std::vector<std::complex<double>> measureResponse (nam::NamStage& stage, const std::vector<double>& frequencies,
                                                   double amplitude, double rate);

/** Searches the lag, polarity and up to two all-pass corners that best explain
    a measured response. */
class CleanMatchFitter
{
public:
    CleanMatchFitter (const std::vector<double>& frequencies, const std::vector<std::complex<double>>& response, double rate);

    /** How well a lag in samples and two corners (0 = none) explain the
        response: the sum of the aligned unit responses on the real axis. */
    double score (double lag, double cornerA, double cornerB) const;

    /** false when the response is empty or silent, or nothing beats the given
        alignment. */
    bool fit (int lagEstimate, bool invertedHint, CleanMatchFit& result) const;

    int largestLag (int lagEstimate) const;
    const std::vector<double>& cornerGrid() const noexcept { return grid; }

private:
    double scoreOfPhases (double lag, const std::vector<double>& phaseA, const std::vector<double>& phaseB) const;
    std::vector<double> phasesOf (double corner) const;

    double rate;
    std::vector<double> frequencies;
    std::vector<std::complex<double>> units;
    std::vector<double> grid;
    double gridStep = 1.0;
    bool usable = false;
};

/** Measures a model's response and fits its alignment; false when the model
    cannot be loaded, measured or fitted. */
bool fitModelCleanMatch (const std::vector<uint8_t>& bytes, double inputDb, int lagEstimate, bool invertedHint,
                         double rate, CleanMatchFit& result);

} // namespace quorvane::rigplayer
