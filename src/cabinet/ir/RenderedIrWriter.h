#pragma once

#include <cstdint>
#include <vector>

namespace cabir
{

/** The bytes of a mono 24-bit PCM RIFF/WAVE file at 48000 Hz holding the samples,
    clamped to the 24-bit range; a sample that is not finite is written as 0. */
std::vector<std::uint8_t> writeWav (const std::vector<float>& samples);

} // namespace cabir
