/*
 * Checks the clean match fit in two ways. Synthetic responses with a known delay, polarity or
 * allpass corner go into a CleanMatchFitter, and the fit must return those numbers. Model files
 * are then loaded into a stage, measured at the same probe frequencies and compared with what
 * fitModelCleanMatch offers. Frequencies and responses are parallel lists, so each response here
 * is built or measured from cleanMatchProbeFrequencies().
 */
#include "capture/block/CleanMatchFitting.h"

#include "CaptureTestSupport.h"
#include "capture/model/NamStage.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane::rigplayer;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** The response of a pure delay, optionally inverted, at the probe frequencies. */
std::vector<std::complex<double>> delayResponse (double lag, bool inverted, double rate)
{
    std::vector<std::complex<double>> h;
    for (const auto f : cleanMatchProbeFrequencies())
        h.push_back (std::polar (inverted ? -1.0 : 1.0, -2.0 * pi * f * lag / rate));
    return h;
}
} // namespace

TEST (CleanMatchFitting, FindsTheDelayAndPolarityOfAResponse)
{
    // The fit starts from lag 0, not inverted, so both the 12 samples and the inversion have to
    // come from the response. A pure delay needs no allpass, which the fit reports as corners of
    // 0.
    const CleanMatchFitter fitter (cleanMatchProbeFrequencies(), delayResponse (12.0, true, 48000.0), 48000.0);
    CleanMatchFit fit;
    ASSERT_TRUE (fitter.fit (0, false, fit));
    EXPECT_EQ (fit.lag, 12);
    EXPECT_TRUE (fit.inverted);
    EXPECT_EQ (fit.allpassHz[0], 0.0);
    EXPECT_EQ (fit.allpassHz[1], 0.0);
    EXPECT_EQ (fit.rate, 48000.0);

    // The rig's own alignment already explains it: nothing better to offer.
    EXPECT_FALSE (fitter.fit (12, true, fit));
}

TEST (CleanMatchFitting, FindsAnAllpassCorner)
{
    const double corner = 200.0, rate = 48000.0;
    std::vector<std::complex<double>> h;

    for (const auto f : cleanMatchProbeFrequencies())
    {
        // The frequency is warped by tan, as in a bilinear transform, so t is exactly 1 at the
        // corner. There the allpass factor below becomes (0, -1), a quarter turn, while its
        // magnitude stays 1 at every frequency.
        const auto t = std::tan (pi * f / rate) / std::tan (pi * corner / rate);
        h.push_back (std::complex<double> ((1 - t * t) / (1 + t * t), -2 * t / (1 + t * t)) * std::polar (1.0, -2.0 * pi * f * 5.0 / rate));
    }

    const CleanMatchFitter fitter (cleanMatchProbeFrequencies(), h, rate);
    CleanMatchFit fit;
    ASSERT_TRUE (fitter.fit (0, false, fit));
    EXPECT_EQ (fit.lag, 5);
    EXPECT_FALSE (fit.inverted);
    // The tolerance of 2 % accepts 196 to 204 Hz.
    EXPECT_NEAR (fit.allpassHz[0], corner, corner * 0.02);
    EXPECT_EQ (fit.allpassHz[1], 0.0);
    EXPECT_GT (fitter.score (5.0, fit.allpassHz[0], 0.0), 14.99);
}

TEST (CleanMatchFitting, SilentOrMissingResponsesFail)
{
    CleanMatchFit fit;
    EXPECT_FALSE (CleanMatchFitter (cleanMatchProbeFrequencies(), {}, 48000.0).fit (0, false, fit));

    // Entries exist here but are almost zero, so the fit has to refuse on level, not only on an
    // empty list.
    const std::vector<std::complex<double>> quiet (15, std::complex<double> (1e-10, 0.0));
    EXPECT_FALSE (CleanMatchFitter (cleanMatchProbeFrequencies(), quiet, 48000.0).fit (0, false, fit));
}

TEST (CleanMatchFitting, SearchRangeAndCornerGrid)
{
    struct Case
    {
        double rate;
        int estimate, largestLag;
        double topCorner;
    };

    // The largest lag is 5 ms at the given rate: 240 samples at 48 kHz, 20 at 4 kHz. An estimate
    // of 200 widens it to 260, while 180 and below leave it at 240. A rate of 0 gives the 48 kHz
    // numbers. The top corner drops to 1800 Hz at 4 kHz, which is 0.45 of the rate.
    const Case cases[] {
        { 48000.0, -5, 240, 2000.0 }, { 48000.0, 0, 240, 2000.0 }, { 48000.0, 180, 240, 2000.0 },
        { 48000.0, 200, 260, 2000.0 }, { 4000.0, 0, 20, 1800.0 },   { 0.0, 0, 240, 2000.0 },
    };

    for (const auto& c : cases)
    {
        const CleanMatchFitter fitter (cleanMatchProbeFrequencies(), delayResponse (0.0, false, 48000.0), c.rate);
        EXPECT_EQ (fitter.largestLag (c.estimate), c.largestLag) << c.rate << " " << c.estimate;
        ASSERT_EQ (fitter.cornerGrid().size(), 41u);
        EXPECT_EQ (fitter.cornerGrid().front(), 0.0);
        EXPECT_NEAR (fitter.cornerGrid()[1], 10.0, 1e-12);
        EXPECT_NEAR (fitter.cornerGrid().back(), c.topCorner, 1e-9);
    }
}

TEST (CleanMatchFitting, MeasuresAndFitsSharedModels)
{

    for (const auto* name : { "synth_linear_direct.nam", "A2.nam" })
    {
        SCOPED_TRACE (name);
        const auto bytes = quorvane::nam::test::readSharedModel (name);
        ASSERT_FALSE (bytes.empty());

        auto stage = quorvane::nam::NamStage::create();
        ASSERT_TRUE (stage->prepare (48000.0, 512, 1));
        ASSERT_TRUE (stage->loadAndInstall (bytes.data(), bytes.size(), 0.0f));
        stage->publish();

        const auto response = measureResponse (*stage, cleanMatchProbeFrequencies(), 0.1, 48000.0);
        ASSERT_EQ (response.size(), cleanMatchProbeFrequencies().size());
        for (const auto& h : response)
        {
            EXPECT_TRUE (std::isfinite (h.real()) && std::isfinite (h.imag()));
            EXPECT_GT (std::abs (h), 1e-6);
        }

        CleanMatchFit fit;
        // A model may have nothing better to offer, so a false result is accepted. Only a returned
        // fit is checked, and it must then beat the unaligned score on the separately measured
        // response.
        if (fitModelCleanMatch (bytes, 0.0, 0, false, 48000.0, fit))
        {
            EXPECT_GE (fit.lag, 0);
            EXPECT_LE (fit.lag, 240);
            const CleanMatchFitter fitter (cleanMatchProbeFrequencies(), response, 48000.0);
            EXPECT_GT (std::abs (fitter.score (fit.lag, fit.allpassHz[0], fit.allpassHz[1])), std::abs (fitter.score (0, 0, 0)));
        }
    }

    CleanMatchFit fit;
    // Empty bytes and text that is no model must both end in false.
    EXPECT_FALSE (fitModelCleanMatch ({}, 0.0, 0, false, 48000.0, fit));
    EXPECT_FALSE (fitModelCleanMatch (quorvane::nam::test::textBytes ("{ not a model"), 0.0, 0, false, 48000.0, fit));
}
