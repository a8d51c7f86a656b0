#pragma once

#include "files/FileKinds.h"
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace tamsvik
{

/** Limits on impulse-response files. */
struct IrFileLimits
{
    static constexpr double lowestRate = 8000.0;
    static constexpr double highestRate = 768000.0;
    static constexpr double longestSeconds = 5.0;
    static constexpr size_t largestImportBytes = (size_t) files::maxBytesOf (files::FileKind::impulseResponse);
    static constexpr int mostChannels = 64;
};

/** Opens WAV or AIFF bytes (every sample format JUCE reads, plus 64-bit float WAV)
    without copying them. Returns the reader only for a file with at least one and
    at most 64 channels, more than 0 samples, a rate of 8000 to 768000 Hz and at
    most five seconds; otherwise null, and error (when given) says why. The bytes
    must outlive the reader. */
std::unique_ptr<juce::AudioFormatReader> decodeIrFile (const void* bytes, size_t size, juce::String* error = nullptr);

/** A decoded response: the first channel and its rate. */
struct DecodedIr
{
    std::vector<float> samples;
    double rate = 0.0;
};

/** Decodes bytes and reads the first channel, refusing samples that are not finite. */
bool readIrFile (const void* bytes, size_t size, DecodedIr& result, juce::String* error = nullptr);

/** Checks a file the user imports: at most 8 MiB and readable as above. */
juce::Result checkImportedIr (const void* bytes, size_t size);

} // namespace tamsvik
