/*
 * Builds a mono WAV image in memory: a 44-byte header, three bytes per sample, and a pad byte when
 * the data length is odd. The append helpers shift values out low byte first, so the result is
 * little-endian on every host. The RIFF size is written as 0 and patched at the end, once the
 * length is known.
 */
#include "cabinet/ir/RenderedIrWriter.h"

#include <algorithm>
#include <cmath>

namespace cabir
{

namespace
{
    void append32 (std::vector<std::uint8_t>& bytes, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back ((std::uint8_t) (value >> shift));
    }

    void append16 (std::vector<std::uint8_t>& bytes, std::uint16_t value)
    {
        bytes.push_back ((std::uint8_t) value);
        bytes.push_back ((std::uint8_t) (value >> 8));
    }

    void appendTag (std::vector<std::uint8_t>& bytes, const char* tag)
    {
        bytes.insert (bytes.end(), tag, tag + 4);
    }
}

std::vector<std::uint8_t> writeWav (const std::vector<float>& samples)
{
    const auto dataBytes = (std::uint32_t) (3 * samples.size());
    std::vector<std::uint8_t> bytes;
    bytes.reserve (44 + (size_t) dataBytes + 1);

    appendTag (bytes, "RIFF");
    append32 (bytes, 0);
    appendTag (bytes, "WAVE");
    appendTag (bytes, "fmt ");
    append32 (bytes, 16);
    append16 (bytes, 1);        // integer PCM
    append16 (bytes, 1);        // one channel
    append32 (bytes, 48000);
    append32 (bytes, 48000 * 3);
    // Block align is 3 bytes per mono frame, which makes the byte rate above 48000 x 3 = 144000.
    append16 (bytes, 3);
    append16 (bytes, 24);
    appendTag (bytes, "data");
    append32 (bytes, dataBytes);

    for (const auto sample : samples)
    {
        // The upper bound is the float just below 1, which maps to 8388607.
        const auto x = std::isfinite (sample) ? std::clamp ((double) sample, -1.0, 0.9999998807907104) : 0.0;
        // For example 0.5 becomes 4194304, stored as 00 00 40, and -1.0 becomes -8388608, stored
        // as 00 00 80.
        const auto v = (std::int32_t) std::lround (x * 8388608.0);
        bytes.push_back ((std::uint8_t) v);
        bytes.push_back ((std::uint8_t) (v >> 8));
        bytes.push_back ((std::uint8_t) (v >> 16));
    }

    // The pad counts in the RIFF size but not in the data size: one sample gives dataBytes 3, a
    // file of 48 bytes and riffSize 40.
    if ((dataBytes & 1) != 0)
        bytes.push_back (0);

    const auto riffSize = (std::uint32_t) (bytes.size() - 8);

    for (int i = 0; i < 4; ++i)
        bytes[(size_t) (4 + i)] = (std::uint8_t) (riffSize >> (8 * i));

    return bytes;
}

} // namespace cabir
