/*
 * Checks readIrFile and checkImportedIr against audio files built in memory and a few stored fuzz
 * inputs. Most tests take a valid file from the helpers in IrTestFiles.h, damage chosen bytes, and
 * see whether it is refused with a message or decoded into a DecodedIr. chunkBody finds where to
 * patch and writeLittle32 fills in RIFF size and rate fields, which leaves the rest of the file
 * valid. The parameterised suites cover the sample formats and the edges of rate and length, and
 * the last test runs seeded random damage over six kinds of file.
 */
#include "cabinet/ir/IrReader.h"

#include "IrTestFiles.h"
#include "dsp/ConvolutionTestSupport.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <limits>
#include <random>

using namespace tamsvik;
using namespace tamsvik::test;

namespace
{
    // The samples follow a sine from 0 with a period of about 126 samples, and they stay within
    // plus or minus peak, so the defaults cannot clip in an integer format.
    std::vector<float> ramp (int length, float peak = 0.5f)
    {
        std::vector<float> samples ((size_t) length);

        for (int i = 0; i < length; ++i)
            samples[(size_t) i] = peak * std::sin (0.05f * (float) i);

        return samples;
    }

    bool reads (const juce::MemoryBlock& bytes, DecodedIr& ir, juce::String* error = nullptr)
    {
        return readIrFile (bytes.getData(), bytes.getSize(), ir, error);
    }

    /** Offset of a chunk's body in a RIFF file (JUCE's writer puts other chunks first). */
    size_t chunkBody (const juce::MemoryBlock& bytes, const char* tag)
    {
        const auto* data = static_cast<const std::uint8_t*> (bytes.getData());

        // Chunks start after the 12 bytes of "RIFF", size and "WAVE". The condition keeps a whole
        // 8-byte chunk header inside the block before its size is read.
        for (size_t pos = 12; pos + 8 <= bytes.getSize();)
        {
            const auto size = (size_t) data[pos + 4] | ((size_t) data[pos + 5] << 8) | ((size_t) data[pos + 6] << 16) | ((size_t) data[pos + 7] << 24);

            if (std::memcmp (data + pos, tag, 4) == 0)
                return pos + 8;

            // RIFF pads a chunk with an odd size to an even length: a size of 5 moves on by 8 + 5
            // + 1 = 14 bytes.
            pos += 8 + size + (size & 1);
        }

        ADD_FAILURE() << "no chunk " << tag;
        return 0;
    }

    // The lowest byte goes first, so 0x7ffffff0 is stored as f0 ff ff 7f. The caller must leave
    // four bytes after offset, as nothing here checks the block's size.
    void writeLittle32 (juce::MemoryBlock& bytes, size_t offset, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            static_cast<std::uint8_t*> (bytes.getData())[offset + (size_t) i] = (std::uint8_t) (value >> (8 * i));
    }
}

struct FormatCase
{
    const char* name;
    juce::MemoryBlock (*make) (const Channels&, double);
    // Largest absolute error allowed per sample. At 8 bits, 1/64 is two steps of 1/128; at 16
    // bits, 1.0e-4 is a little over three steps of 1/32768. Zero demands exact equality.
    double tolerance;
};

class IrFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P (IrFormats, EverySampleFormatReadsTheFirstChannel)
{
    const auto& c = GetParam();
    // The right channel has the opposite sign and a larger peak, so reading it in place of the
    // left, or mixing the two, misses the tolerance.
    const auto left = ramp (1000), right = ramp (1000, -0.9f);
    DecodedIr ir;
    juce::String error;
    ASSERT_TRUE (reads (c.make ({ left, right }, 44100.0), ir, &error)) << c.name << ": " << error;
    EXPECT_EQ (ir.rate, 44100.0) << c.name;
    // This must stop the test on a mismatch, because the loop below indexes both vectors by the
    // length of left.
    ASSERT_EQ (ir.samples.size(), left.size()) << c.name;

    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_NEAR (ir.samples[i], left[i], c.tolerance) << c.name << " sample " << i;
}

// The float formats can ask for a tolerance of 0 because a float widened to double and narrowed
// again keeps its value. The AIFC cases pass just s[0] and so make mono files.
INSTANTIATE_TEST_SUITE_P (IrReader, IrFormats, ::testing::Values (
    FormatCase { "WAV 8 bit", [] (const Channels& s, double r) { return wavBytes (s, r, 8); }, 1.0 / 64 },
    FormatCase { "WAV 16 bit", [] (const Channels& s, double r) { return wavBytes (s, r, 16); }, 1.0e-4 },
    FormatCase { "WAV 24 bit", [] (const Channels& s, double r) { return wavBytes (s, r, 24); }, 1.0e-6 },
    FormatCase { "WAV 32 bit float", [] (const Channels& s, double r) { return wavBytes (s, r, 32); }, 0.0 },
    FormatCase { "WAV 64 bit float", [] (const Channels& s, double r) { return float64WavBytes (s, (std::uint32_t) r); }, 0.0 },
    FormatCase { "AIFF 8 bit", [] (const Channels& s, double r) { return aiffBytes (s, r, 8); }, 1.0 / 64 },
    FormatCase { "AIFF 16 bit", [] (const Channels& s, double r) { return aiffBytes (s, r, 16); }, 1.0e-4 },
    FormatCase { "AIFF 24 bit", [] (const Channels& s, double r) { return aiffBytes (s, r, 24); }, 1.0e-6 },
    FormatCase { "AIFC 32 bit float", [] (const Channels& s, double r) { return aifcFloatBytes (s[0], r, 32); }, 0.0 },
    FormatCase { "AIFC 64 bit float", [] (const Channels& s, double r) { return aifcFloatBytes (s[0], r, 64); }, 0.0 }),
    caseName<FormatCase>);

struct LimitCase
{
    const char* name;
    double rate;
    double seconds;
    bool accepted;
};

class IrLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P (IrLimits, RateAndLengthLimits)
{
    const auto& c = GetParam();
    // Rounding guards against a product that lands just under a whole number: 8000 * (5 + 1/8000)
    // has to give 40001 samples, not 40000.
    const auto length = (int) std::llround (c.rate * c.seconds);
    DecodedIr ir;
    juce::String error;
    EXPECT_EQ (reads (wavBytes ({ std::vector<float> ((size_t) length, 0.1f) }, c.rate, 16), ir, &error), c.accepted) << c.name;
    // The message has to agree with the result: empty after a successful read, filled in after a
    // refusal.
    EXPECT_EQ (error.isEmpty(), c.accepted) << c.name << ": " << error;
}

// Both rate limits are inclusive, and so is the length limit: at 8000 Hz, 40000 samples are read
// and 40001 are refused.
INSTANTIATE_TEST_SUITE_P (IrReader, IrLimits, ::testing::Values (
    LimitCase { "lowest rate", 8000.0, 0.1, true },
    LimitCase { "below the lowest rate", 7999.0, 0.1, false },
    LimitCase { "highest rate", 768000.0, 0.01, true },
    LimitCase { "above the highest rate", 768001.0, 0.01, false },
    LimitCase { "five seconds", 8000.0, 5.0, true },
    LimitCase { "one sample more than five seconds", 8000.0, 5.0 + 1.0 / 8000.0, false }),
    caseName<LimitCase>);

TEST (IrReader, RefusesHostileFiles)
{
    const auto good = wavBytes ({ ramp (500) }, 48000.0, 16);
    DecodedIr ir;

    struct Hostile { const char* name; juce::MemoryBlock bytes; };
    std::vector<Hostile> files;

    files.push_back ({ "empty", {} });
    files.push_back ({ "text", juce::MemoryBlock ("hello, this is not audio", 24) });
    // Even a minimal PCM WAV header takes 44 bytes, so 30 bytes end before any sample data.
    files.push_back ({ "truncated header", juce::MemoryBlock (good.getData(), 30) });

    // In the body of "fmt " the channel count is at offset 2 and the sample rate at offset 4,
    // which is where the patches below write.
    const auto format = chunkBody (good, "fmt ");
    auto zeroChannels = good;
    // Clearing the low byte is enough, since the high byte of a count of 1 is already 0.
    static_cast<std::uint8_t*> (zeroChannels.getData())[format + 2] = 0;
    files.push_back ({ "zero channels", zeroChannels });

    auto manyChannels = good;
    static_cast<std::uint8_t*> (manyChannels.getData())[format + 2] = 0xff;
    static_cast<std::uint8_t*> (manyChannels.getData())[format + 3] = 0xff;
    files.push_back ({ "65535 channels", manyChannels });

    auto hugeData = good;
    // A chunk's size field is the four bytes just before its body, hence the - 4.
    writeLittle32 (hugeData, chunkBody (good, "data") - 4, 0x7ffffff0u);
    files.push_back ({ "data chunk claiming 2 GB", hugeData });

    auto zeroRate = good;
    writeLittle32 (zeroRate, format + 4, 0);
    files.push_back ({ "rate zero", zeroRate });

    auto nanFloat = wavBytes ({ ramp (500) }, 48000.0, 32);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The last four bytes of this mono float file are its last sample, so a check that stops
    // before the end of the data would miss the NaN.
    std::memcpy (static_cast<char*> (nanFloat.getData()) + nanFloat.getSize() - 4, &nan, 4);
    files.push_back ({ "NaN sample", nanFloat });

    auto infinite = ramp (500);
    infinite[250] = std::numeric_limits<float>::infinity();
    files.push_back ({ "infinite sample in a 64-bit file", float64WavBytes ({ infinite }, 48000) });

    for (const auto& file : files)
    {
        // A new string for each file keeps an earlier message from satisfying the check on a later
        // one.
        juce::String error;
        EXPECT_FALSE (reads (file.bytes, ir, &error)) << file.name;
        EXPECT_TRUE (error.isNotEmpty()) << file.name;
    }
}

TEST (IrReader, ChunksLargerThanTheFileAreRefusedBeforeJuceReadsThem)
{
    const auto good = wavBytes ({ ramp (60) }, 48000.0, 16);
    // The declared size and the number of zero bytes really held are separate, so a chunk can
    // claim more than it has. The id must be four characters long.
    const auto withChunk = [&good] (const char* id, std::uint32_t declared, size_t held)
    {
        // The chunk goes before "fmt ", where a reader meets it first.
        juce::MemoryOutputStream out;
        out.write (good.getData(), 12);
        out.write (id, 4);
        out.writeInt ((int) declared);
        for (size_t i = 0; i < held; ++i)
            out.writeByte (0);
        out.write (static_cast<const char*> (good.getData()) + 12, good.getSize() - 12);
        auto bytes = out.getMemoryBlock();
        // The RIFF size is set to the new total less its first 8 bytes, which leaves the inserted
        // chunk's own size as the one false claim.
        writeLittle32 (bytes, 4, (std::uint32_t) bytes.getSize() - 8);
        return bytes;
    };

    DecodedIr ir;
    juce::String error;
    // An honest chunk in the same place must still read, which ties the refusals below to the
    // declared size and not to the insertion.
    EXPECT_TRUE (reads (withChunk ("smpl", 36, 36), ir, &error)) << error;

    const auto damaged = "The impulse-response file is damaged: a part of it claims more bytes than the file holds.";

    // The sizes cover a value that turns negative as a signed 32-bit int, the largest positive
    // one, and a modest 1000 that still exceeds this short file.
    for (const auto& bytes : { withChunk ("smpl", 0xbb00003du, 36), withChunk ("LIST", 0x7fffffffu, 4), withChunk ("cue ", 1000, 8) })
    {
        error.clear();
        EXPECT_FALSE (reads (bytes, ir, &error));
        EXPECT_EQ (error, damaged);
        EXPECT_FALSE (checkImportedIr (bytes.getData(), bytes.getSize()).wasOk());
    }

    // Found by the IR fuzz target: 43 bytes whose marker chunk counts 49,535 markers
    // in no bytes at all held JUCE's AIFF reader for more than ten seconds.
    juce::MemoryBlock found;
    ASSERT_TRUE (tamsvik::test::testDataFolder().getChildFile ("fuzz/ir_file/marker-count.aiff").loadFileAsData (found));
    ASSERT_EQ (found.getSize(), 43u);
    const auto started = juce::Time::getMillisecondCounter();
    error.clear();
    EXPECT_FALSE (reads (found, ir, &error));
    EXPECT_EQ (error, damaged);
    // The counter is unsigned, so the difference stays right even if it wraps during the read.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);

    // Found by the IR fuzz target: an iXML chunk of broken text, which JUCE's XML reader
    // read past, and an AIFF category chunk, which JUCE's reader read past. Those chunks
    // never reach JUCE's readers (the sanitizer builds see any read past them).
    for (const auto* name : { "broken-ixml.wav", "ixml-markup.wav", "category-chunk.aiff" })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (tamsvik::test::testDataFolder().getChildFile ("fuzz/ir_file").getChildFile (name).loadFileAsData (bytes));
        error.clear();
        // The result goes unchecked, as either outcome is allowed here; the call just has to
        // return without reading out of bounds.
        reads (bytes, ir, &error);
    }

    // An impulse response that carries metadata in an iXML chunk still plays, whatever the chunk holds.
    auto withMetadata = withChunk ("iXML", 36, 36);
    // Offset 20 is the 12-byte RIFF header plus the chunk's own 8-byte header. The 9 characters
    // leave an unclosed tag, followed by 27 zero bytes.
    std::memcpy (static_cast<char*> (withMetadata.getData()) + 20, "<BWFXML><", 9);
    DecodedIr plain, tagged;
    ASSERT_TRUE (reads (good, plain, &error)) << error;
    ASSERT_TRUE (reads (withMetadata, tagged, &error)) << error;
    EXPECT_EQ (tagged.samples, plain.samples);
    EXPECT_EQ (tagged.rate, plain.rate);

    auto aiff = aiffBytes ({ ramp (60) }, 48000.0, 16);
    const auto* start = static_cast<const char*> (aiff.getData());
    const auto comm = (size_t) (std::search (start, start + aiff.getSize(), "COMM", "COMM" + 4) - start);
    ASSERT_LT (comm, aiff.getSize());
    // AIFF sizes are big-endian, so the highest byte goes first: i = 0 shifts by 24 and stores
    // 0x40, and the other three bytes become 0. COMM then claims 1 GiB.
    for (int i = 0; i < 4; ++i)
        static_cast<std::uint8_t*> (aiff.getData())[comm + 4 + (size_t) i] = (std::uint8_t) (0x40000000u >> (24 - 8 * i));
    error.clear();
    EXPECT_FALSE (reads (aiff, ir, &error));
    EXPECT_EQ (error, damaged);
}

TEST (IrReader, ImportsAreAtMostEightMebibytes)
{
    const auto small = wavBytes ({ ramp (500) }, 48000.0, 16);
    EXPECT_TRUE (checkImportedIr (small.getData(), small.getSize()).wasOk());

    // Four seconds of three channels of 32-bit float at 192 kHz: readable, but too big to import.
    const std::vector<float> channel (768000, 0.1f);
    // 768000 frames * 3 channels * 4 bytes is 9216000 bytes, above the 8388608 of 8 MiB, while
    // four seconds stay within the five that readIrFile accepts.
    const auto large = wavBytes ({ channel, channel, channel }, 192000.0, 32);
    ASSERT_GT (large.getSize(), IrFileLimits::largestImportBytes);
    DecodedIr ir;
    EXPECT_TRUE (reads (large, ir));
    const auto result = checkImportedIr (large.getData(), large.getSize());
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("8 MiB"));
}

/** Mutated copies of valid files must be refused or read, never crash or hang,
    and whatever is read keeps the limits. */
TEST (IrReader, SurvivesMutatedFiles)
{
    const std::vector<juce::MemoryBlock> seeds {
        wavBytes ({ ramp (300), ramp (300) }, 44100.0, 24),
        wavBytes ({ ramp (300) }, 48000.0, 32),
        float64WavBytes ({ ramp (300) }, 96000),
        aiffBytes ({ ramp (300) }, 48000.0, 16),
        aifcFloatBytes (ramp (300), 48000.0, 32),
        aifcFloatBytes (ramp (300), 44100.0, 64),
    };

    // The fixed seed gives the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random (1234);
    int accepted = 0;
    const auto started = std::chrono::steady_clock::now();

    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = seeds[(size_t) round % seeds.size()];
        auto* data = static_cast<std::uint8_t*> (bytes.getData());
        const auto mutations = 1 + (int) (random() % 4);

        for (int m = 0; m < mutations; ++m)
        {
            // Most damage lands in the headers, where the parsing is.
            const auto position = random() % 3 == 0 ? random() % bytes.getSize() : random() % std::min<size_t> (64, bytes.getSize());
            data[position] = (std::uint8_t) random();
        }

        // One round in five also cuts the file short, possibly to nothing. This comes after the
        // byte changes because resizing may move the block and leave data dangling.
        if (random() % 5 == 0)
            bytes.setSize (random() % bytes.getSize());

        DecodedIr ir;
        juce::String error;

        if (readIrFile (bytes.getData(), bytes.getSize(), ir, &error))
        {
            ++accepted;
            ASSERT_FALSE (ir.samples.empty());
            ASSERT_LE ((double) ir.samples.size(), 5.0 * ir.rate);
            ASSERT_TRUE (ir.rate >= 8000.0 && ir.rate <= 768000.0);

            for (auto s : ir.samples)
                ASSERT_TRUE (std::isfinite (s));
        }
        else
        {
            ASSERT_TRUE (error.isNotEmpty());
        }
    }

    // Without one accepted file the checks on decoded samples would never have run, and the test
    // would prove nothing about them.
    EXPECT_GT (accepted, 0);
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (60));
}
