/*
 * Checks the polyphase up and down filters, the fixed delay lines and the half-band plan that go
 * with oversampling. Numeric tests cover DC gain, symmetry, delay and the accepted shapes. A
 * second layer renders a fixed signal through both directions, hashes the output bits and compares
 * them with recorded values, so even a change in rounding is noticed. The oversampler keeps its
 * history between calls, so signals are often fed in uneven pieces to one instance.
 */
#include "UnitTestSignals.h"

#include "dsp/units/PolyphaseOversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace tamsvik;
using namespace tamsvik::test;
using dsp::PolyphaseOversampler;

TEST (PolyphaseOversampler, FilterIsSymmetricWithUnityGainAtDc)
{
    PolyphaseOversampler o;
    ASSERT_TRUE (o.prepare (4, 2, 16));
    const auto& fir = o.filter();

    auto sum = 0.0;
    // A factor of 4 with 16 taps per phase makes 64 coefficients. Mirror symmetry gives every
    // frequency the same delay.
    for (int i = 0; i < 64; ++i)
    {
        sum += fir[(size_t) i];
        EXPECT_NEAR (fir[(size_t) i], fir[(size_t) (63 - i)], 1.0e-7f) << i;
    }
    EXPECT_NEAR (sum, 1.0, 1.0e-6);
}

TEST (PolyphaseOversampler, UpThenDownDelaysABandLimitedSignalByFifteenSamples)
{
    PolyphaseOversampler o;
    ASSERT_TRUE (o.prepare (4, 1, 16));
    const auto length = 2048;
    const auto input = sine (1500.0, 48000.0, length, 0.5f);
    std::vector<float> up ((size_t) length * 4), down ((size_t) length);
    const float* in[] = { input.data() };
    float* upOut[] = { up.data() };
    float* downOut[] = { down.data() };

    // In uneven pieces, so that the ring positions carry over between calls.
    for (int start = 0; start < length;)
    {
        const auto n = std::min (37, length - start);
        const float* pieceIn[] = { in[0] + start };
        // The oversampled buffer runs four times as fast, so its write position is start * 4 where
        // the input's is start.
        float* pieceUp[] = { upOut[0] + start * 4 };
        o.up (pieceIn, 1, n, pieceUp);
        const float* upIn[] = { pieceUp[0] };
        float* pieceDown[] = { downOut[0] + start };
        o.down (upIn, 1, n, pieceDown);
        start += n;
    }

    // The first 200 samples are skipped while the filters fill. At 1500 Hz the sine moves by up to
    // 0.1 per sample, so a delay wrong by a single sample would far exceed the 0.002 tolerance.
    for (int i = 200; i < length; ++i)
        ASSERT_NEAR (down[(size_t) i], input[(size_t) (i - 15)], 2.0e-3f) << i;
}

TEST (PolyphaseOversampler, DcComesOutAsDcOnEveryOversampledSample)
{
    PolyphaseOversampler o;
    ASSERT_TRUE (o.prepare (4, 1, 16));
    std::vector<float> ones (64, 1.0f), up (256);
    const float* in[] = { ones.data() };
    float* out[] = { up.data() };
    o.up (in, 1, 64, out);

    // The first 16 input samples, 64 outputs, still see the silence before the signal. After that
    // each of the four phases must have unity gain by itself, or the outputs would ripple with a
    // period of four.
    for (int k = 16 * 4; k < 256; ++k)
        ASSERT_NEAR (up[(size_t) k], 1.0f, 1.0e-4f) << k;
}

struct OversamplerShape { int factor, taps; bool accepted; };
class OversamplerShapeTest : public ::testing::TestWithParam<OversamplerShape> {};

TEST_P (OversamplerShapeTest, PrepareChecksFactorAndTaps)
{
    PolyphaseOversampler o;
    EXPECT_EQ (o.prepare (GetParam().factor, 2, GetParam().taps), GetParam().accepted);
}

// The rows mark the edges: factors 2 to 64 and 4 to 1024 taps pass, one step outside fails. Factor
// 3 with 7 taps shows that neither needs to be even.
INSTANTIATE_TEST_SUITE_P (PolyphaseOversampler, OversamplerShapeTest, ::testing::Values (
    OversamplerShape { 1, 16, false }, OversamplerShape { 65, 16, false }, OversamplerShape { 4, 3, false },
    OversamplerShape { 4, 1025, false }, OversamplerShape { 2, 4, true }, OversamplerShape { 64, 1024, true },
    OversamplerShape { 3, 7, true }));

TEST (FixedDelay, LinesDelayByTheirSettingAndNegativeLengthsGiveEmptyLines)
{
    std::vector<dsp::FixedDelay> lines;
    dsp::FixedDelay::resizeAll (lines, 3, 8);
    // lines[0] is left as resizeAll made it and must pass its input straight through.
    ASSERT_EQ (lines.size(), 3u);
    lines[1].setDelay (5);
    lines[2].setDelay (100);
    EXPECT_EQ (lines[2].getDelay(), 8) << "clamped to the length";

    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (lines[0].process ((float) i), (float) i);
        // The line returns zeros until the delay has filled: at i = 7 it gives the 2 put in five
        // calls earlier.
        EXPECT_EQ (lines[1].process ((float) i), i < 5 ? 0.0f : (float) (i - 5));
    }

    dsp::FixedDelay::resizeAll (lines, 1, -4);
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0].getLength(), 0);
    EXPECT_EQ (lines[0].process (3.0f), 3.0f);
}

TEST (Oversampling, MsToSamplesAndTheHalfBandPlan)
{
    EXPECT_EQ (dsp::msToSamples (1.0, 48000.0, 4), 192);
    // 0.01 ms is 0.48 samples at 48 kHz; it is counted as one whole sample, which is 4 at four
    // times the rate.
    EXPECT_EQ (dsp::msToSamples (0.01, 48000.0, 4), 4) << "below two samples counts as one";

    dsp::HalfBandPlan plan;
    ASSERT_TRUE (plan.plan (48000.0, 4, 2, 16));
    // Each stage doubles the rate, so a factor of 4 needs two, with one taps entry per stage. This
    // is why 6 is refused below, while the polyphase filter above accepts 3.
    EXPECT_EQ (plan.stages, 2);
    ASSERT_EQ (plan.taps.size(), 2u);
    EXPECT_EQ (plan.taps[1], 27);
    EXPECT_GT (plan.latency, 0);

    EXPECT_FALSE (plan.plan (48000.0, 6, 2, 16)) << "not a power of two";
    EXPECT_FALSE (plan.plan (4000.0, 4, 2, 16));
}

namespace
{
struct RecordedShape
{
    int factor, taps, piece;
    uint64_t hash;   // FNV-1a over the bits of both channels' up and down outputs
};

/** Both directions over a fixed signal, in pieces of `piece`, hashed to the bit. */
uint64_t renderHash (const RecordedShape& shape)
{
    PolyphaseOversampler o;
    EXPECT_TRUE (o.prepare (shape.factor, 2, shape.taps));
    const int length = 4096;
    std::vector<float> left ((size_t) length), right ((size_t) length);
    uint32_t state = 12345;

    // Integer noise and a ramp: no library function between the recording and the test.
    for (int i = 0; i < length; ++i)
    {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
        // The signed cast and the factor 2^-32 bring it to about -0.5 to 0.5.
        state = state * 1664525u + 1013904223u;
        // Samples 1000 to 1399 alternate between +0 and -0. They compare equal but differ in their
        // bits, so the hash also pins how the filters treat the sign of zero.
        left[(size_t) i] = (i >= 1000 && i < 1400) ? ((i & 1) != 0 ? -0.0f : 0.0f) : (float) (int32_t) state * 0x1p-32f;
        // The ramp climbs from -0.9 to 0.891 and jumps back every 200 samples.
        right[(size_t) i] = (float) ((i % 200) - 100) * 0.009f;
    }

    const auto piece = (size_t) shape.piece;
    std::vector<float> up0 (piece * (size_t) shape.factor), up1 (up0.size()), down0 (piece), down1 (piece);
    uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash] (const std::vector<float>& x, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            uint32_t bits;
            // memcpy reads the float's bits without breaking the aliasing rules; the shifts below
            // take the low byte first whatever the byte order of the machine.
            std::memcpy (&bits, &x[(size_t) i], sizeof (bits));
            for (int k = 0; k < 4; ++k)
                hash = (hash ^ ((bits >> (8 * k)) & 0xffu)) * 1099511628211ull;
        }
    };

    for (int start = 0; start < length; start += shape.piece)
    {
        const int n = std::min (shape.piece, length - start);
        const float* in[] = { left.data() + start, right.data() + start };
        float* up[] = { up0.data(), up1.data() };
        float* down[] = { down0.data(), down1.data() };
        o.up (in, 2, n, up);
        o.down (up, 2, n, down);
        // Outputs are hashed piece by piece, so the piece length changes the order of the bytes
        // and with it the hash, even where the samples agree. Changing this order makes all the
        // recorded values invalid.
        add (up0, n * shape.factor);
        add (up1, n * shape.factor);
        add (down0, n);
        add (down1, n);
    }

    return hash;
}
} // namespace

// The chain's recorded outputs meet the limiter's filters at one shape and piece length
// only; these pin both directions to the bit for others, pieces short and long.
TEST (PolyphaseOversampler, EveryShapeRendersAsRecorded)
{
    // 4096 is no multiple of 37, 1000 or 129, so those rows also end on a short piece (26, 96 and
    // 97 samples).
    const RecordedShape shapes[] = {
        { 4, 16, 64, 0x45309449c4781e5full },  { 4, 16, 37, 0x3383c5aef7e89d63ull }, { 4, 16, 1000, 0xa93395325e451fa7ull },
        { 2, 16, 64, 0xbea7c209b804e679ull },  { 3, 7, 129, 0x3e25841a08661fffull }, { 8, 5, 1, 0x1e478c3a4249c0bbull },
    };

    for (const auto& shape : shapes)
        EXPECT_EQ (renderHash (shape), shape.hash) << shape.factor << "x, " << shape.taps << " taps, pieces of " << shape.piece;
}
