/*
 * Checks PreampEq in two ways: its frequency response, and how it treats its filter state and
 * channels. For the response, an impulse goes through a newly prepared equaliser and the level at
 * one frequency is compared with the design value. The other tests compare outputs or designs for
 * exact equality, which works because equal settings and equal history must give equal bits. The
 * named settings in the middle are shared by both groups.
 */
#include "UnitTestSignals.h"

#include "dsp/units/PreampEq.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using namespace tamsvik::test;
using dsp::PreampEq;

namespace
{
    std::vector<float> impulseResponse (const PreampEq::Settings& settings, double rate = 48000.0)
    {
        PreampEq eq;
        eq.prepare (rate, 1);
        eq.configure (settings, true);
        // 65536 samples are about 1.4 s at 48 kHz, long enough for the ringing of filters with low
        // corners to die away before it is measured.
        std::vector<float> ir (1 << 16, 0.0f);
        ir[0] = 1.0f;
        float* channels[] = { ir.data() };
        eq.process (channels, 1, (int) ir.size());
        return ir;
    }

    // Default settings must be neutral: every named setting below starts from them and changes
    // only the fields it lists.
    PreampEq::Settings flat() { return {}; }
}

struct EqPoint { const char* name; PreampEq::Settings settings; double frequency, expectedDb, toleranceDb; };

class PreampEqResponse : public ::testing::TestWithParam<EqPoint> {};

TEST_P (PreampEqResponse, MatchesTheDesignAtTheFrequency)
{
    const auto& c = GetParam();
    EXPECT_NEAR (responseDb (impulseResponse (c.settings), 48000.0, c.frequency), c.expectedDb, c.toleranceDb) << c.name;
}

namespace
{
    // Takes a plain function pointer, so the lambdas passed in must not capture anything.
    PreampEq::Settings with (void (*edit) (PreampEq::Settings&)) { auto s = flat(); edit (s); return s; }

    const auto lowShelf = with ([] (PreampEq::Settings& s) { s.lowShelfDb = 6.0; s.lowShelfHz = 100.0; });
    const auto highShelf = with ([] (PreampEq::Settings& s) { s.highShelfDb = 6.0; s.highShelfHz = 5000.0; });
    const auto highPass12 = with ([] (PreampEq::Settings& s) { s.hpfOn = true; s.hpfHz = 1000.0; s.hpfSlope = 12; });
    const auto highPass6 = with ([] (PreampEq::Settings& s) { s.hpfOn = true; s.hpfHz = 1000.0; s.hpfSlope = 6; });
    const auto highPass24 = with ([] (PreampEq::Settings& s) { s.hpfOn = true; s.hpfHz = 1000.0; s.hpfSlope = 24; });
    const auto lowPass18 = with ([] (PreampEq::Settings& s) { s.lpfOn = true; s.lpfHz = 2000.0; s.lpfSlope = 18; });
    const auto lowPass48 = with ([] (PreampEq::Settings& s) { s.lpfOn = true; s.lpfHz = 2000.0; s.lpfSlope = 48; });
    const auto boost = with ([] (PreampEq::Settings& s) { s.b1Db = 6.0; s.b1Hz = 1000.0; s.b1Q = 1.0; });
    const auto cut = with ([] (PreampEq::Settings& s) { s.b2Db = -9.0; s.b2Hz = 2500.0; s.b2Q = 2.0; });
    const auto band3 = with ([] (PreampEq::Settings& s) { s.b3On = true; s.b3Db = 12.0; s.b3Hz = 3000.0; s.b3Q = 8.0; });
    // Has the same 12 dB and 3000 Hz as band3; only the switch differs, so its 0 dB row shows that
    // the switch alone silences the band.
    const auto band3Off = with ([] (PreampEq::Settings& s) { s.b3On = false; s.b3Db = 12.0; s.b3Hz = 3000.0; });
}

// Slopes are per octave, so a decade below the corner 6, 12 and 24 dB give -20, -40 and -80 dB.
// The cut filters sit at -3 dB on the corner whatever their slope, and a shelf reaches half its
// gain there, 3 of 6 dB.
INSTANTIATE_TEST_SUITE_P (PreampEq, PreampEqResponse, ::testing::Values (
    EqPoint { "low shelf deep bass", lowShelf, 10.0, 6.0, 0.2 },
    EqPoint { "low shelf corner", lowShelf, 100.0, 3.0, 0.2 },
    EqPoint { "low shelf above", lowShelf, 1000.0, 0.0, 0.2 },
    EqPoint { "low shelf treble", lowShelf, 10000.0, 0.0, 0.05 },
    EqPoint { "high shelf corner", highShelf, 5000.0, 3.0, 0.2 },
    EqPoint { "high shelf top", highShelf, 20000.0, 6.0, 0.5 },
    EqPoint { "high shelf bass", highShelf, 100.0, 0.0, 0.05 },
    EqPoint { "12 dB high-pass corner", highPass12, 1000.0, -3.0, 0.1 },
    EqPoint { "12 dB high-pass decade below", highPass12, 100.0, -40.0, 0.5 },
    EqPoint { "6 dB high-pass corner", highPass6, 1000.0, -3.0, 0.1 },
    EqPoint { "6 dB high-pass decade below", highPass6, 100.0, -20.0, 0.3 },
    EqPoint { "24 dB high-pass corner", highPass24, 1000.0, -3.0, 0.1 },
    EqPoint { "24 dB high-pass decade below", highPass24, 100.0, -80.0, 1.0 },
    EqPoint { "18 dB low-pass corner", lowPass18, 2000.0, -3.0, 0.15 },
    EqPoint { "18 dB low-pass passband", lowPass18, 200.0, 0.0, 0.05 },
    EqPoint { "48 dB low-pass corner", lowPass48, 2000.0, -3.0, 0.15 },
    EqPoint { "48 dB low-pass octave above", lowPass48, 4000.0, -48.0, 1.5 },
    EqPoint { "peak boost centre", boost, 1000.0, 6.0, 0.05 },
    EqPoint { "peak boost far", boost, 20.0, 0.0, 0.1 },
    EqPoint { "peak cut centre", cut, 2500.0, -9.0, 0.05 },
    EqPoint { "band 3 on", band3, 3000.0, 12.0, 0.1 },
    EqPoint { "band 3 off", band3Off, 3000.0, 0.0, 1.0e-6 }));

TEST (PreampEq, FlatSettingsLeaveTheSignalBitIdentical)
{
    PreampEq eq;
    eq.prepare (48000.0, 2);
    eq.configure (flat(), false);
    const auto input = noise (1024, 5);
    Channels io ({ input, input });
    eq.process (io.get(), 2, 1024);
    // Comparing bits is stricter than 0 dB: a filter that ran with neutral coefficients could
    // still alter the last digit.
    EXPECT_EQ (io.data[0], input);
    EXPECT_EQ (io.data[1], input);
}

TEST (PreampEq, UnknownSlopesAndOutOfRangeCornersAreDesignedAsTheNearestValidOnes)
{
    PreampEq a, b;
    a.prepare (48000.0, 1);
    b.prepare (48000.0, 1);

    auto s = highPass12;
    // A slope of 36 ends up with the same first stage as 12, and the second high-pass stage stays
    // inactive.
    s.hpfSlope = 36;
    a.configure (s, false);
    b.configure (highPass12, false);
    EXPECT_EQ (a.design (0), b.design (0));
    EXPECT_FALSE (a.isActive (1));

    s = highPass12;
    // Corners below 10 Hz are designed as 10 Hz.
    s.hpfHz = 5.0;
    a.configure (s, false);
    s.hpfHz = 10.0;
    b.configure (s, false);
    EXPECT_EQ (a.design (0), b.design (0));

    s = lowPass18;
    // 30000 Hz is above half the sample rate; it is designed as 23520 Hz, which is 0.49 * 48000.
    s.lpfHz = 30000.0;
    a.configure (s, false);
    s.lpfHz = 23520.0;
    b.configure (s, false);
    // An 18 dB low-pass needs two stages, so both designs are compared.
    EXPECT_EQ (a.design (4), b.design (4));
    EXPECT_EQ (a.design (5), b.design (5));

    EXPECT_EQ (PreampEq::slopeForChoice (0), 6);
    EXPECT_EQ (PreampEq::slopeForChoice (3), 24);
    // Choices past the end of the list give the steepest entry.
    EXPECT_EQ (PreampEq::slopeForChoice (9), 24);
}

TEST (PreampEq, FiltersOnlyThePreparedChannels)
{
    PreampEq eq;
    eq.prepare (48000.0, 4);
    eq.configure (boost, false);
    const auto input = noise (512, 7);
    Channels io ({ input, input, input, input });
    eq.process (io.get(), 4, 512);
    // Channels 0 and 1 are filtered alike, while 2 and 3 come back untouched, although prepare was
    // given four channels.
    EXPECT_NE (io.data[0], input);
    EXPECT_EQ (io.data[0], io.data[1]);
    EXPECT_EQ (io.data[2], input);
    EXPECT_EQ (io.data[3], input);
}

TEST (PreampEq, SettingsChangeKeepsTheRunningStates)
{
    // A change between chunks must not restart the filters (that would click):
    // the output continues exactly as one filter that was reconfigured in place.
    PreampEq changed, reference;
    for (auto* eq : { &changed, &reference })
    {
        eq->prepare (48000.0, 1);
        eq->configure (highPass24, false);
    }

    auto first = noise (256, 1), firstRef = first;
    float* a[] = { first.data() };
    float* r[] = { firstRef.data() };
    // The same noise goes through both, so they hold equal states when one of them is
    // reconfigured.
    changed.process (a, 1, 256);
    reference.process (r, 1, 256);

    auto s = highPass24;
    s.b1Db = 3.0;
    changed.configure (s, false);

    // Only the band's contribution differs: with a band at 0 dB the states carry on.
    s.b1Db = 0.0;
    // No audio runs between the two configure calls, so the 3 dB never reaches a sample; only a
    // restart of the states could make the outputs differ.
    changed.configure (s, false);
    auto second = noise (256, 2), secondRef = second;
    a[0] = second.data();
    r[0] = secondRef.data();
    // The high-pass still carries the tail of the first block, so cleared states would change the
    // start of this one.
    changed.process (a, 1, 256);
    reference.process (r, 1, 256);
    EXPECT_EQ (second, secondRef);
}

TEST (PreampEq, NonFiniteInputClearsTheStatesAndTheNextBlockRecovers)
{
    PreampEq eq;
    eq.prepare (48000.0, 1);
    eq.configure (lowShelf, false);

    auto bad = noise (128, 3);
    // The NaN comes mid-block. In a recursive filter it would feed back for ever, so the states
    // have to be cleared for the next block to be finite.
    bad[60] = std::numeric_limits<float>::quiet_NaN();
    float* channels[] = { bad.data() };
    eq.process (channels, 1, 128);

    auto good = noise (128, 4);
    channels[0] = good.data();
    eq.process (channels, 1, 128);
    for (auto x : good)
        ASSERT_TRUE (std::isfinite (x));
}
