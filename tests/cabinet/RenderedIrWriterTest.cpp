/*
 * Checks the WAV bytes that cabir::writeWav produces, first by picking header fields and samples
 * out of them by hand and then by passing them through the project's own reader. The hand decoding
 * assumes a 44-byte header followed by one channel of 24-bit little-endian samples.
 */
#include "cabinet/ir/RenderedIrWriter.h"
#include "cabinet/ir/IrReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    std::uint32_t little32 (const std::vector<std::uint8_t>& b, size_t at)
    {
        return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16) | ((std::uint32_t) b[at + 3] << 24);
    }

    // Joins three bytes and extends the sign: if bit 7 of the top byte is set, the upper eight
    // bits are filled with ones. The bytes 00 00 80 become 0xff800000, or -8388608.
    std::int32_t sampleAt (const std::vector<std::uint8_t>& b, size_t index)
    {
        const auto at = 44 + 3 * index;
        const auto raw = (std::int32_t) ((std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16) | ((std::uint32_t) b[at + 2] & 0x80 ? 0xff000000u : 0u));
        return raw;
    }
}

TEST (RenderedIrWriter, HeaderSizesAndPadding)
{
    const auto empty = cabir::writeWav ({});
    ASSERT_EQ (empty.size(), 44u);
    EXPECT_EQ (little32 (empty, 4), 36u);
    EXPECT_EQ (little32 (empty, 40), 0u);
    EXPECT_EQ (std::string (empty.begin(), empty.begin() + 4), "RIFF");
    EXPECT_EQ (std::string (empty.begin() + 8, empty.begin() + 16), "WAVEfmt ");
    EXPECT_EQ (little32 (empty, 24), 48000u);
    EXPECT_EQ (little32 (empty, 28), 144000u);

    // Three data bytes are odd, so a zero byte follows: 44 + 3 + 1 = 48. The RIFF size counts it
    // (48 - 8 = 40), but the data size stays 3. Two samples fill six bytes and need none.
    const auto one = cabir::writeWav ({ 0.25f });
    ASSERT_EQ (one.size(), 48u);
    EXPECT_EQ (little32 (one, 4), 40u);
    EXPECT_EQ (little32 (one, 40), 3u);
    EXPECT_EQ (one[47], 0);

    const auto two = cabir::writeWav ({ 0.25f, 0.5f });
    EXPECT_EQ (two.size(), 50u);
}

TEST (RenderedIrWriter, SamplesAreClampedAndNeverGarbage)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Full scale is 8388608, one more than the largest positive value, so 1.0 has to be clamped.
    // NaN and infinity become silence; -inf must be caught before clamping, or it would end up at
    // -8388608.
    const auto bytes = cabir::writeWav ({ 1.0f, 2.0f, -1.0f, -3.0f, 0.5f, nan, -inf, 1.0f / 8388608.0f });

    EXPECT_EQ (sampleAt (bytes, 0), 8388607);
    EXPECT_EQ (sampleAt (bytes, 1), 8388607);
    EXPECT_EQ (sampleAt (bytes, 2), -8388608);
    EXPECT_EQ (sampleAt (bytes, 3), -8388608);
    EXPECT_EQ (sampleAt (bytes, 4), 4194304);
    EXPECT_EQ (sampleAt (bytes, 5), 0);
    EXPECT_EQ (sampleAt (bytes, 6), 0);
    EXPECT_EQ (sampleAt (bytes, 7), 1);

    EXPECT_EQ (bytes[44 + 3 * 2], 0x00);
    EXPECT_EQ (bytes[44 + 3 * 2 + 2], 0x80);
}

TEST (RenderedIrWriter, TheReaderReadsWhatItWrites)
{
    // An odd count gives 14403 data bytes, so the reader also has to leave out the pad byte.
    std::vector<float> samples (4801);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.8f * std::sin (0.01f * (float) i);

    const auto bytes = cabir::writeWav (samples);
    tamsvik::DecodedIr ir;
    juce::String error;
    ASSERT_TRUE (tamsvik::readIrFile (bytes.data(), bytes.size(), ir, &error)) << error;
    EXPECT_EQ (ir.rate, 48000.0);
    ASSERT_EQ (ir.samples.size(), samples.size());

    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR (ir.samples[i], samples[i], 1.0 / 8388608.0) << i;
}
