/*
 * Pushes constant dry and wet signals into the scope and checks its columns, levels and scaling.
 * Column count and sample rate together fix how many samples make a column, so setColumns comes
 * before prepare in the tests that rely on it.
 */
#include "dsp/engine/ScopeHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using tamsvik::ScopeHistory;

TEST (ScopeHistory, ColumnsSpanThreeSeconds)
{
    // Three seconds divided by the columns, rounded down: 144000 / 4096 = 35.2 gives 35. At 100
    // Hz, 300 / 640 would give 0, so 1 is the least.
    const struct { double rate; int columns; int perColumn; } cases[] = {
        { 48000.0, 4096, 35 }, { 48000.0, 640, 225 }, { 48000.0, 64, 2250 }, { 100.0, 640, 1 },
    };

    for (const auto& c : cases)
    {
        auto scope = std::make_unique<ScopeHistory>();
        scope->setColumns (c.columns);
        scope->prepare (c.rate);
        EXPECT_EQ (scope->getSamplesPerColumn(), c.perColumn) << c.rate << " " << c.columns;
    }
}

TEST (ScopeHistory, SilenceLeavesZeroColumnsAndLetsLevelsDecay)
{
    auto scope = std::make_unique<ScopeHistory>();
    scope->setColumns (64);
    scope->prepare (4800.0);   // 225 samples a column
    std::vector<float> loud (225 * 4, 0.5f), quiet (225 * 4, 0.0f);
    scope->push (loud.data(), loud.data(), (int) loud.size());
    const float level = scope->getDryLevel();
    scope->push (quiet.data(), quiet.data(), (int) quiet.size());

    // The loud signal filled columns 0 to 3 and the silence 4 to 7.
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ (scope->dryMax[(size_t) k].load(), 0.0f);

    EXPECT_LT (scope->getDryLevel(), level);
    EXPECT_EQ (scope->getCompleted(), 8) << "counts columns, not samples";
}

TEST (ScopeHistory, AMuchLouderWetTraceIsScaledDownNoFurtherThanTheFloor)
{
    auto scope = std::make_unique<ScopeHistory>();
    scope->setColumns (64);
    scope->prepare (4800.0);
    std::vector<float> dry (225 * 200, 0.01f), wet (225 * 200, 1.0f);   // 40 dB louder
    scope->push (dry.data(), wet.data(), (int) dry.size());

    // Matching the traces would need 0.01 / 1.0 = 0.01, but the ratio stops at 0.05.
    EXPECT_FLOAT_EQ (scope->getRatio(), 0.05f);
    // getColumn is the next one to fill, so the last complete one is a step back. Adding 63
    // instead of subtracting 1 avoids a negative index.
    const int last = (scope->getColumn() + 63) % 64;
    EXPECT_FLOAT_EQ (scope->wetMax[(size_t) last].load(), 0.05f);
}

TEST (ScopeHistory, PrepareRestartsTheCount)
{
    auto scope = std::make_unique<ScopeHistory>();
    scope->prepare (48000.0);
    std::vector<float> x (1000, 0.2f);
    scope->push (x.data(), x.data(), 1000);
    EXPECT_GT (scope->getCompleted(), 0);
    scope->prepare (48000.0);
    EXPECT_EQ (scope->getCompleted(), 0);
    EXPECT_EQ (scope->getColumn(), 0);
}
