/*
 * Builds complete WAV and AIFF files in memory for the tests, from float samples held per channel.
 * Integer formats and 32-bit float WAV go through JUCE's writers, and the remaining float formats
 * are laid out by hand, field by field. The channel list must hold at least one channel, and the
 * first sets the frame count, so the others must be at least as long.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace tamsvik::test
{

using Channels = std::vector<std::vector<float>>;

/** A WAV or AIFF file written by JUCE's own writer. */
inline juce::MemoryBlock writeWithJuce (juce::AudioFormat& format, const Channels& channels, double rate, int bits)
{
    juce::MemoryBlock block;
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, rate, (unsigned int) channels.size(), bits, {}, 0));

    if (writer == nullptr)
    {
        // A writer takes ownership of the stream when it is created. After a failure the stream
        // still belongs to this function and would leak without the delete.
        delete stream;
        return {};
    }

    std::vector<const float*> pointers;

    for (const auto& c : channels)
        pointers.push_back (c.data());

    writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
    // Destroying the writer completes the header and deletes the stream, which trims block to the
    // bytes written. Both must happen before block is returned.
    writer.reset();
    return block;
}

inline juce::MemoryBlock wavBytes (const Channels& channels, double rate, int bits)
{
    juce::WavAudioFormat format;
    return writeWithJuce (format, channels, rate, bits);
}

inline juce::MemoryBlock aiffBytes (const Channels& channels, double rate, int bits)
{
    juce::AiffAudioFormat format;
    return writeWithJuce (format, channels, rate, bits);
}

/** A 64-bit IEEE float WAV, which JUCE 7 cannot write. */
inline juce::MemoryBlock float64WavBytes (const Channels& channels, std::uint32_t rate)
{
    juce::MemoryOutputStream out;
    const auto frames = (std::uint32_t) channels[0].size();
    const auto numChannels = (std::uint16_t) channels.size();
    const auto dataBytes = frames * numChannels * 8u;
    out.write ("RIFF", 4);
    // The 36 bytes are "WAVE" (4), the whole "fmt " chunk (24) and the "data" header (8). A stereo
    // file of 1000 frames adds 1000 * 2 * 8 = 16000.
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // Format tag 3 marks IEEE float samples; integer PCM would be 1.
    out.writeShort (3);
    out.writeShort ((short) numChannels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * numChannels * 8u));
    out.writeShort ((short) (numChannels * 8));
    out.writeShort (64);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);

    for (std::uint32_t i = 0; i < frames; ++i)
        for (const auto& c : channels)
            out.writeDouble ((double) c[i]);

    return out.getMemoryBlock();
}

/** An AIFF-C file of big-endian floats: "fl32" (which JUCE 7 reads but does not
    write) or "fl64" (which it does not read). */
inline juce::MemoryBlock aifcFloatBytes (const std::vector<float>& samples, double rate, int sampleBits)
{
    // COMM is built in its own stream because its size has to be written ahead of it.
    juce::MemoryOutputStream comm, out;
    comm.writeShortBigEndian (1);
    comm.writeIntBigEndian ((int) samples.size());
    comm.writeShortBigEndian ((short) sampleBits);

    // The rate as an 80-bit extended float.
    int exponent = 0;
    const auto mantissa = std::frexp (rate, &exponent);
    // frexp returns a mantissa from 0.5 up to 1, while the extended format counts from 1, hence
    // the - 1. For 48000 it gives 0.732421875 and 16, stored as 16398.
    comm.writeShortBigEndian ((short) (exponent - 1 + 16383));
    // Scaling by 2^64 sets the top bit, which this format stores explicitly. For 48000 the high
    // half becomes 0xBB800000.
    const auto bits = (std::uint64_t) std::ldexp (mantissa, 64);
    comm.writeIntBigEndian ((int) (bits >> 32));
    comm.writeIntBigEndian ((int) (bits & 0xffffffffu));
    comm.write (sampleBits == 64 ? "fl64" : "fl32", 4);
    // An empty compression name: a length byte of 0 and a pad byte to keep the chunk even.
    comm.writeByte (0);
    comm.writeByte (0);

    // The extra 8 bytes are the offset and block size fields that come before the samples in SSND,
    // both written as 0 below.
    const auto soundBytes = (int) (8 + (size_t) sampleBits / 8 * samples.size());
    out.write ("FORM", 4);
    out.writeIntBigEndian (4 + 12 + 8 + (int) comm.getDataSize() + 8 + soundBytes);
    out.write ("AIFC", 4);
    out.write ("FVER", 4);
    out.writeIntBigEndian (4);
    out.writeIntBigEndian ((int) 0xA2805140);
    out.write ("COMM", 4);
    out.writeIntBigEndian ((int) comm.getDataSize());
    out.write (comm.getData(), comm.getDataSize());
    out.write ("SSND", 4);
    out.writeIntBigEndian (soundBytes);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);

    for (const auto s : samples)
    {
        if (sampleBits == 64)
            out.writeDoubleBigEndian ((double) s);
        else
            out.writeFloatBigEndian (s);
    }

    return out.getMemoryBlock();
}

} // namespace tamsvik::test
