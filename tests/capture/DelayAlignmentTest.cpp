#include "capture/block/DelayAlignment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane::rigplayer;

namespace
{
CleanMatchSet listed (std::map<std::string, int> lags, double referenceRate)
{
    CleanMatchSet set;
    set.listedLags = std::move (lags);
    set.referenceRate = referenceRate;
    set.referenceKey = set.listedLags.empty() ? std::string() : set.listedLags.begin()->first;
    return set;
}

const RateLookup unknownRates = [] (const std::string&) { return 48000.0; };
} // namespace

TEST (DelayAlignment, EmptyFactsAlignNothing)
{
    const CleanMatchSet set;
    EXPECT_EQ (delayOfModel (set, "a.nam", 48000.0, 48000.0, unknownRates), 0);
    EXPECT_EQ (lagOf (set, "a.nam", 48000.0, 48000.0, 0, 0), 0);
    EXPECT_EQ (rawDelayOf (set, "a.nam", 48000.0, std::nan (""), unknownRates), 0.0);
}

TEST (DelayAlignment, SlotDelaysFromListedLags)
{
    struct Case
    {
        double referenceRate, playerRate, stageRate;
        std::string key;
        int expected;
    };

    const Case cases[] {
        { 48000.0, 96000.0, 48000.0, "a", 30 },  // 15 samples at the reference rate
        { 48000.0, 96000.0, 48000.0, "b", 0 },   // the latest model
        { 48000.0, 48000.0, 96000.0, "a", 15 },  // the reference rate wins over the stage's
        { 0.0, 48000.0, 96000.0, "a", 8 },       // no reference: the stage's own rate
        { 0.0, 48000.0, 0.0, "a", 15 },          // a stage without a rate counts at 48 kHz
        { 48000.0, 0.0, 48000.0, "a", 15 },      // no player rate: scale 1
        { 48000.0, 48000.0, 48000.0, "z", 0 },   // an unlisted model
        { 4800.0, 48000.0, 48000.0, "a", 128 },  // 150 samples are clamped
    };

    const auto set = listed ({ { "a", 10 }, { "b", 25 } }, 0.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.key << " at " << c.playerRate << " reference " << c.referenceRate);
        auto s = set;
        s.referenceRate = c.referenceRate;
        EXPECT_EQ (delayOfModel (s, c.key, c.playerRate, c.stageRate, unknownRates), c.expected);
    }
}

TEST (DelayAlignment, PerModelRateDelaysTimeEachLagAtItsModelsRate)
{
    CleanMatchSet set;
    set.perModelRate = true;
    set.explicitLags = { { "fast", 48 }, { "slow", 48 } };
    const RateLookup rates = [] (const std::string& key) { return key == "slow" ? 24000.0 : 96000.0; };

    // "slow" answers 2 ms after its input, "fast" 0.5 ms: "fast" waits 1.5 ms.
    EXPECT_NEAR (timedLagGap (set, "fast", 48000.0, rates), 72.0, 1e-9);
    EXPECT_EQ (timedLagGap (set, "slow", 48000.0, rates), 0.0);
    EXPECT_EQ (delayOfModel (set, "fast", 48000.0, 96000.0, rates), 72);
    // The stage's own rate answers for its key: at 48 kHz "fast" answers 1 ms.
    EXPECT_EQ (delayOfModel (set, "fast", 48000.0, 48000.0, rates), 48);
    EXPECT_EQ (delayOfModel (set, "fast", 192000.0, 96000.0, rates), 128);
    EXPECT_NEAR (rawDelayOf (set, "fast", 192000.0, 96000.0, rates), 288.0, 1e-9);
    EXPECT_EQ (delayOfModel (set, "fast", 0.0, 96000.0, rates), 0);
    EXPECT_EQ (timedLagGap (set, "missing", 48000.0, rates), 0.0);
}

TEST (DelayAlignment, CleanMatchLags)
{
    struct Case
    {
        const char* what;
        std::string key;
        double playerRate, modelRate;
        int base, offset, expected;
    };

    auto set = listed ({ { "a", 10 }, { "b", 25 } }, 0.0);
    set.explicitLags = { { "e", 7 } };
    set.fitted["f"] = { 12, true, { 100.0, 0.0 }, 96000.0 };
    set.fitted["g"] = { 12, false, { 0.0, 0.0 }, 0.0 };

    const Case cases[] {
        { "listed plus base", "a", 48000.0, 48000.0, 5, 0, 15 },
        { "listed at the model rate", "a", 96000.0, 48000.0, 0, 0, 20 },
        { "explicit ignores the base", "e", 48000.0, 48000.0, 5, 0, 7 },
        { "offset", "a", 48000.0, 48000.0, 0, 3, 13 },
        { "fitted at its own rate", "f", 48000.0, 48000.0, 0, 2, 8 },
        { "fitted at the table's rate", "g", 96000.0, 48000.0, 0, 1, 26 },
        { "absent", "z", 48000.0, 48000.0, 0, 0, 0 },
        { "no player rate", "a", 0.0, 48000.0, 0, 0, 10 },
        { "huge base saturates", "a", 48000.0, 1.0, 2000000000, 0, 2147483647 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lagOf (set, c.key, c.playerRate, c.modelRate, c.base, c.offset), c.expected) << c.what;
}

TEST (DelayAlignment, AllpassCoefficients)
{
    EXPECT_EQ (allpassCoefficient (0.0, 48000.0), 1.0f);
    EXPECT_EQ (allpassCoefficient (-5.0, 48000.0), 1.0f);
    EXPECT_EQ (allpassCoefficient (100.0, 0.0), 1.0f);
    EXPECT_EQ (allpassCoefficient (0.49 * 48000.0, 48000.0), 1.0f);
    EXPECT_EQ (allpassCoefficient (30000.0, 48000.0), 1.0f);
    EXPECT_NEAR (allpassCoefficient (12000.0, 48000.0), 0.0f, 1e-6f); // tan (pi / 4) = 1
    const auto w = std::tan (3.14159265358979323846 * 100.0 / 48000.0);
    EXPECT_NEAR (allpassCoefficient (100.0, 48000.0), (w - 1.0) / (w + 1.0), 1e-7);
}

TEST (DelayAlignment, LagBaseFollowsTheReferenceAcrossNewFacts)
{
    LagBase base;
    base.setCurrentDevice ("amp one");
    base.update (listed ({ { "a", 10 }, { "b", 25 } }, 48000.0), true);
    EXPECT_EQ (base.value(), 0);

    // Every lag moved by 4: the base moves back by the reference's new lag.
    base.update (listed ({ { "a", 14 }, { "b", 29 } }, 48000.0), true);
    EXPECT_EQ (base.value(), -14);

    // Identical facts keep it.
    base.update (listed ({ { "a", 14 }, { "b", 29 } }, 48000.0), true);
    EXPECT_EQ (base.value(), -14);

    // Relative lags changed: back to 0.
    base.update (listed ({ { "a", 14 }, { "b", 40 } }, 48000.0), true);
    EXPECT_EQ (base.value(), 0);

    // The same relative lags again shift the base; another device starts from 0.
    base.update (listed ({ { "a", 100 }, { "b", 126 } }, 48000.0), true);
    EXPECT_EQ (base.value(), -100);
    base.setCurrentDevice ("amp two");
    base.update (listed ({ { "a", 300 }, { "b", 315 } }, 48000.0), true);
    EXPECT_EQ (base.value(), 0);

    // A shift beyond 2048 samples is not believed.
    base.update (listed ({ { "a", 3000 }, { "b", 3015 } }, 48000.0), true);
    EXPECT_EQ (base.value(), 0);

    // A store requested for the next update only records the facts.
    base.storeOnNextUpdate();
    base.update (listed ({ { "a", 7 }, { "b", 22 } }, 48000.0), false);
    base.update (listed ({ { "a", 7 }, { "b", 22 } }, 48000.0), true);
    EXPECT_EQ (base.value(), 0);
    base.update (listed ({ { "a", 9 }, { "b", 24 } }, 48000.0), true);
    EXPECT_EQ (base.value(), -9);
}
