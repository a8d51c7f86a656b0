/*
 * Checks the analyser that measures several strings at once, from looking up a tuning to reading
 * plucked strings. followTuning sets the string targets from a tuning and a reference pitch,
 * fitStretch works on plain items without an analyser object, and the rig's step feeds audio to
 * the analyser in display mode 2 but not in modes 0 and 1. Readings end up in results, where index
 * 0 is a guitar's low E.
 */
#include "TunerRig.h"
#include "TunerTestSignals.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using tamsvik::test::TunerRig;

TEST (TunerAnalyser, TuningLookupStaysInTheProductsGroup)
{
    struct Case { const char* id; bool bass; const char* expected; };
    // An unknown, empty or other-group id falls back to the default of the group asked for:
    // "bass-5" without the bass flag gives "guitar", and "guitar" with it gives "bass-4".
    for (auto c : { Case { "guitar-drop-d", false, "guitar-drop-d" }, Case { "", false, "guitar" },
                    Case { "bass-5", false, "guitar" }, Case { "no-such", false, "guitar" },
                    Case { "bass-5", true, "bass-5" }, Case { "guitar", true, "bass-4" }, Case { "bass-half-down", true, "bass-half-down" } })
        EXPECT_STREQ (findTuning (c.id, c.bass).id, c.expected) << c.id;

    EXPECT_EQ (tuningTable().size(), 9u);
}

TEST (TunerAnalyser, FollowsTuningAndReference)
{
    auto analyser = std::make_unique<TunerAnalyser>();
    analyser->followTuning ("guitar", 440.0f, false);

    EXPECT_EQ (analyser->results.resultCount, 6);
    EXPECT_NEAR (analyser->highestHz, 748.7, 0.5);
    EXPECT_NEAR (analyser->limitHz, 864.0, 1e-9);
    EXPECT_NEAR (analyser->results.strings[0].targetHz, 82.407f, 1e-3f);

    // The same object is retuned, so the count has to drop from six to four; the negative
    // reference becomes 440.
    analyser->followTuning ("bass-4", -1.0f, true);
    EXPECT_EQ (analyser->referenceHz, 440.0);
    EXPECT_EQ (analyser->results.resultCount, 4);
    EXPECT_EQ (analyser->stringOrder[0], 0);
}

TEST (TunerAnalyser, NeverFedInTheNeedleAndStrobeModes)
{
    TunerRig rig;
    for (int mode : { 0, 1 })
    {
        rig.inputs.displayMode = mode;
        rig.run (20, tamsvik::test::sine (110.0, 48000.0));
        EXPECT_FALSE (rig.analyser->fed);
        EXPECT_FALSE (rig.analyser->polyActive);
        EXPECT_EQ (rig.analyser->decimatedCount, 0u);
    }
}

TEST (TunerAnalyser, StretchFitEdgeCases)
{
    EXPECT_FALSE (TunerAnalyser::fitStretch (nullptr, 0).valid);

    // Items that would pull B below zero: B = 0 and c is their weighted mean.
    const TunerAnalyser::FitItem down[] { { 1.0, 0.0, 1e-6, true }, { 4.0, -0.01, 1e-6, true }, { 9.0, -0.02, 1e-6, true } };
    // The second field falls as the first rises, which would need a negative B. With B held at 0
    // and equal third fields, c is (0 - 0.01 - 0.02) / 3 = -0.01.
    const auto fitDown = TunerAnalyser::fitStretch (down, 3);
    ASSERT_TRUE (fitDown.valid);
    EXPECT_EQ (fitDown.B, 0.0);
    EXPECT_NEAR (fitDown.c, -0.01, 1e-12);

    // One item: the prior keeps B near its mean.
    const TunerAnalyser::FitItem one[] { { 1.0, std::log (110.0), 1e-6, true } };
    const auto fitOne = TunerAnalyser::fitStretch (one, 1);
    ASSERT_TRUE (fitOne.valid);
    EXPECT_NEAR (fitOne.B, 1e-4, 1e-6);

    // A clean stretched series comes back.
    std::vector<TunerAnalyser::FitItem> series;
    // Partial k of a stiff string lies at k × f0 × sqrt (1 + B × k²), so an item holds k² and the
    // log of frequency / k. For k = 10 and B = 4e-4 the stretch term is 0.0196, or 34 cents.
    for (int k = 1; k <= 10; ++k)
        series.push_back ({ (double) k * k, std::log (110.0) + 0.5 * std::log1p (4e-4 * k * k), 1e-10, true });
    const auto fit = TunerAnalyser::fitStretch (series.data(), (int) series.size());
    ASSERT_TRUE (fit.valid);
    EXPECT_NEAR (fit.B, 4e-4, 1e-6);
    EXPECT_NEAR (std::exp (fit.c), 110.0, 1e-3);
}

TEST (TunerAnalyser, PolyModeMeasuresTwoPluckedStrings)
{
    TunerRig rig;
    rig.inputs.displayMode = 2;
    rig.inputs.floorDb = -70.0f;
    rig.run (20, tamsvik::test::silence());

    // Open A and D strings plucked together, D three cents sharp, both slowly decaying.
    const auto a = tamsvik::test::noteFrequency (45), d = tamsvik::test::noteFrequency (50) * std::pow (2.0, 3.0 / 1200.0);
    const auto start = rig.samplePosition;
    rig.run (75, [&] (int64_t i)
    {
        const auto t = (double) (i - start) / 48000.0;
        double v = 0.0;
        for (int k = 1; k <= 5; ++k)
            v += (std::sin (6.283185307 * a * k * t) + std::sin (6.283185307 * d * k * t + 0.3 * k)) / (k * k);
        return static_cast<float> (0.2 * std::exp (-0.3 * t) * v);
    });

    const auto& results = rig.analyser->results;
    ASSERT_GT (results.windowMs, 0.0f) << "an analysis finished";
    // Index 1 is the A string at 110 Hz and index 2 the D string. The A's third harmonic at 330 Hz
    // falls almost on the high E at 329.6 Hz, so that string may show as ringing although it was
    // not plucked.
    EXPECT_EQ (results.strings[1].state, 2);
    EXPECT_NEAR (results.strings[1].cents, 0.0f, 1.0f);
    EXPECT_EQ (results.strings[2].state, 2);
    EXPECT_NEAR (results.strings[2].cents, 3.0f, 1.0f);
    // Strings that were not plucked are never measured; where a plucked string's
    // partial lies in their band they may show as ringing (1).
    for (int silent : { 0, 3, 4, 5 })
        EXPECT_LT (results.strings[(size_t) silent].state, 2) << "string " << silent;
    EXPECT_FALSE (results.singleString);
}
