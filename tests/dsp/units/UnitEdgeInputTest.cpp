/*
 * Feeds every unit in a table the two kinds of input that tend to upset recursive filters and
 * feedback loops: denormals, and NaN or infinity. Each table row can build a prepared unit wrapped
 * in a plain call, which lets one test body serve units with different interfaces. A test makes
 * its own unit, sends it one bad block and then judges the block that follows. State carried from
 * the first block to the second is therefore what is being tested.
 */
#include "UnitTestSignals.h"

#include "dsp/units/Delay.h"
#include "dsp/units/InputFilter.h"
#include "dsp/units/Limiter.h"
#include "dsp/units/NoiseGate.h"
#include "dsp/units/PreampEq.h"
#include "dsp/units/Reverb.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tamsvik;
using namespace tamsvik::test;

namespace
{
    constexpr int block = 512;
    using Process = std::function<void (float* const*, int numSamples)>;

    /** A prepared unit behind one call, as the chain runs it on a stereo chunk. */
    struct UnitCase
    {
        const char* name;
        // Builds a new unit on each call, so no state passes from one test to another. The
        // expectations in the prepare steps run at that moment, inside the test, and not while the
        // table is set up.
        std::function<Process()> make;
        // Output before this sample is left out where a test needs the unit's own delay to have
        // passed.
        int settleSamples;   // how long a signal may take to leave the unit
    };

    // Hides a unit's type behind Process. The prepare step runs once, here, and runUnit on every
    // later call.
    template <typename Unit, typename Prepare, typename Run>
    Process makeProcess (Prepare prepare, Run runUnit)
    {
        // std::function needs a callable that can be copied, so the unit is shared: copies of one
        // Process drive the same unit, which lives as long as the last of them.
        auto unit = std::make_shared<Unit>();
        prepare (*unit);
        return [unit, runUnit] (float* const* io, int n) { runUnit (*unit, io, n); };
    }

    const UnitCase units[] = {
        { "PreampEq", [] { return makeProcess<dsp::PreampEq> (
              [] (dsp::PreampEq& u) { u.prepare (48000.0, 2); auto s = u.currentSettings(); s.hpfOn = true; s.lowShelfDb = 6.0; s.b2Db = -4.0; u.configure (s, false); },
              [] (dsp::PreampEq& u, float* const* io, int n) { u.process (io, 2, n); }); }, 0 },
        { "InputFilter", [] { return makeProcess<dsp::InputFilter> (
              [] (dsp::InputFilter& u) { u.prepare (48000.0); },
              [] (dsp::InputFilter& u, float* const* io, int n) { u.process (io, 2, n, { 1, 50.0, 1, 4500.0 }); }); }, 0 },
        { "NoiseGate", [] { return makeProcess<dsp::NoiseGate> (
              [] (dsp::NoiseGate& u) { EXPECT_TRUE (u.prepare (48000.0, block, 2)); u.setOn (true); },
              [] (dsp::NoiseGate& u, float* const* io, int n) { (void) u.analyse (io, 2, n, true, -80.0f); (void) u.apply (io, 2, n); }); }, 0 },
        { "Delay", [] { return makeProcess<dsp::Delay> (
              [] (dsp::Delay& u) { EXPECT_TRUE (u.prepare (48000.0, block, 2)); u.setTime (5.0f); u.setFeedback (0.9f); u.setMix (1.0f); },
              [] (dsp::Delay& u, float* const* io, int n) { (void) u.process (io, 2, n, true); }); }, 0 },
        { "Reverb", [] { return makeProcess<dsp::Reverb> (
              [] (dsp::Reverb& u) { EXPECT_TRUE (u.prepare (48000.0, block, 2)); u.setMix (100.0f); },
              [] (dsp::Reverb& u, float* const* io, int n) { (void) u.process (io, 2, n, true); }); }, 0 },
        { "Limiter", [] { return makeProcess<dsp::Limiter> (
              [] (dsp::Limiter& u) { EXPECT_TRUE (u.prepare (48000.0, 2, block)); },
              [] (dsp::Limiter& u, float* const* io, int n) { (void) u.process (io, 2, n); }); }, 63 + 16 },
    };

    void runBlock (Process& process, Channels& io)
    {
        process (io.get(), io.length());
    }
}

class UnitEdgeInput : public ::testing::TestWithParam<UnitCase> {};

TEST_P (UnitEdgeInput, DenormalInputLeavesNothingBehind)
{
    auto process = GetParam().make();
    // Magnitudes run from 1e-40 to 7e-40, below the smallest normal float of about 1.2e-38, and
    // the sign alternates from sample to sample.
    std::vector<float> tiny (block);
    for (int i = 0; i < block; ++i)
        tiny[(size_t) i] = (i & 1 ? -1.0f : 1.0f) * 1.0e-40f * (float) (1 + i % 7);

    Channels denormals ({ tiny, tiny });
    runBlock (process, denormals);

    // Silence afterwards comes out as exact zeros once the unit's own delay has passed.
    Channels silence (2, block);
    // The very next block is the one checked, with no time allowed for a decay. With feedback at
    // 0.9 in the delay, a denormal that had been stored would still show up here.
    runBlock (process, silence);
    // For the limiter the check starts at sample 79 (63 + 16); the units that settle in 0 samples
    // are checked from the first.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = GetParam().settleSamples; i < block; ++i)
            ASSERT_EQ (silence[(size_t) ch][i], 0.0f) << GetParam().name << " channel " << ch << " sample " << i;
}

TEST_P (UnitEdgeInput, RecoversOnTheFirstFiniteBlockAfterNaNAndInfinity)
{
    auto process = GetParam().make();
    // Ordinary noise surrounds the bad samples at 5, 6 and 300, so the unit also holds real signal
    // when they arrive.
    auto bad = noise (block, 21, 0.5f);
    bad[5] = std::numeric_limits<float>::quiet_NaN();
    bad[6] = std::numeric_limits<float>::infinity();
    bad[300] = -std::numeric_limits<float>::infinity();
    Channels poisoned ({ bad, bad });
    // What comes out of this block is not checked; only its effect on the next one matters.
    runBlock (process, poisoned);

    // The chain zeroes non-finite samples after the units; here the next block must be sound.
    const auto clean = noise (block, 22, 0.5f);
    Channels next ({ clean, clean });
    runBlock (process, next);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            ASSERT_TRUE (std::isfinite (next[(size_t) ch][i])) << GetParam().name << " sample " << i;
    // Guards against a unit that stays finite by falling silent. Uniform noise of amplitude 0.5
    // has an RMS near 0.29, so 0.01 leaves ample room for filtering and gain changes.
    EXPECT_GT (rmsOf (next[0], GetParam().settleSamples, block), 0.01) << GetParam().name << " still passes signal";
}

// Names each test after its unit. Test names must be unique and without spaces or punctuation, so
// a new row's name has to be too.
INSTANTIATE_TEST_SUITE_P (SignalChainUnits, UnitEdgeInput, ::testing::ValuesIn (units),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
