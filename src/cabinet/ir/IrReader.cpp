#include <vector>
#include "cabinet/ir/IrReader.h"

#include <cmath>
#include <cstring>

namespace tamsvik
{

namespace
{
    std::uint32_t readLittle32 (const std::uint8_t* p) noexcept
    {
        return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
    }

    std::uint16_t readLittle16 (const std::uint8_t* p) noexcept
    {
        return (std::uint16_t) (p[0] | (p[1] << 8));
    }

    std::uint16_t readBig16 (const std::uint8_t* p) noexcept
    {
        return (std::uint16_t) ((p[0] << 8) | p[1]);
    }

    std::uint32_t readBig32 (const std::uint8_t* p) noexcept
    {
        return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | (std::uint32_t) p[3];
    }

    /** The 80-bit extended float that AIFF stores its rate in; 0 when out of range. */
    double readExtended (const std::uint8_t* p) noexcept
    {
        const auto exponent = (((int) p[0] & 0x7f) << 8) | p[1];
        std::uint64_t mantissa = 0;

        for (int i = 2; i < 10; ++i)
            mantissa = (mantissa << 8) | p[i];

        if (exponent == 0x7fff || mantissa == 0)
            return 0.0;

        const auto value = std::ldexp ((double) mantissa, exponent - 16383 - 63);
        return (p[0] & 0x80) != 0 ? -value : value;
    }

    /** Walks the chunks of a RIFF or IFF file from offset 12, calling
        visit (id, body, bytes available) for each; stops at a truncated header. */
    template <typename Visit>
    void forEachChunk (const std::uint8_t* data, size_t size, bool bigEndian, Visit&& visit)
    {
        for (size_t pos = 12; pos + 8 <= size;)
        {
            const auto* chunk = data + pos;
            const auto chunkSize = (size_t) (bigEndian ? readBig32 (chunk + 4) : readLittle32 (chunk + 4));
            const auto body = pos + 8;
            visit (chunk, body, std::min (chunkSize, size - body));
            pos = body + chunkSize + (chunkSize & 1);

            if (pos < body)   // wrapped around
                break;
        }
    }

    /** Whether every chunk of a RIFF, RF64 or IFF file lies within the file,
        and an AIFF marker or comment chunk holds the entries it counts.
        JUCE's readers allocate some chunks at their declared size before
        reading them, so a file that declares more than it holds is refused
        first. In RF64 a size of all ones stands for one given elsewhere. */
    bool chunksFitFile (const std::uint8_t* data, size_t size)
    {
        if (size < 12)
            return true; // too short for any reader

        const bool riff = std::memcmp (data, "RIFF", 4) == 0, rf64 = std::memcmp (data, "RF64", 4) == 0;
        const bool iff = std::memcmp (data, "FORM", 4) == 0;

        if (! riff && ! rf64 && ! iff)
            return true;

        bool fits = true;
        forEachChunk (data, size, iff, [&] (const std::uint8_t* chunk, size_t body, size_t available)
        {
            const auto declared = iff ? readBig32 (chunk + 4) : readLittle32 (chunk + 4);

            if ((size_t) declared > available && ! (rf64 && declared == 0xffffffffu))
                fits = false;

            // JUCE's AIFF reader loops over the count that starts a marker or
            // comment chunk, reading past the chunk's end: each entry takes at
            // least eight bytes, so the count must fit the chunk.
            if (iff && (std::memcmp (chunk, "MARK", 4) == 0 || std::memcmp (chunk, "COMT", 4) == 0))
            {
                const auto count = available >= 2 ? (size_t) readBig16 (data + body) : (size_t) 1;

                if (2 + count * 8 > available)
                    fits = false;
            }
        });

        return fits;
    }

    /** Where the chunks lie whose JUCE 7 readers read past their ends: a WAV's
        iXML chunk, parsed by JUCE's XML reader, which runs past broken markup,
        and an AIFF's Apple Loops category chunk. An impulse response has no use
        for either. */
    std::vector<size_t> chunksJuceMisreads (const std::uint8_t* data, size_t size)
    {
        std::vector<size_t> found;

        if (size < 12)
            return found;

        const bool iff = std::memcmp (data, "FORM", 4) == 0;

        if (! iff && std::memcmp (data, "RIFF", 4) != 0 && std::memcmp (data, "RF64", 4) != 0)
            return found;

        forEachChunk (data, size, iff, [&] (const std::uint8_t* chunk, size_t, size_t)
        {
            if (std::memcmp (chunk, iff ? "cate" : "iXML", 4) == 0)
                found.push_back ((size_t) (chunk - data));
        });

        return found;
    }

    /** The stream JUCE's readers get: the bytes themselves, or a copy in which
        the chunks they misread are renamed to padding, which every reader skips. */
    std::unique_ptr<juce::InputStream> streamForJuce (const void* bytes, size_t size)
    {
        const auto misread = chunksJuceMisreads (static_cast<const std::uint8_t*> (bytes), size);

        if (misread.empty())
            return std::make_unique<juce::MemoryInputStream> (bytes, size, false);

        juce::MemoryBlock copy (bytes, size);

        for (const auto offset : misread)
            std::memcpy (static_cast<char*> (copy.getData()) + offset, "JUNK", 4);

        return std::make_unique<juce::MemoryInputStream> (copy, true);
    }

    /** JUCE 7 reads WAV and AIFF only up to 32 bits; this reads interleaved 64-bit
        IEEE floats from memory, in either byte order. */
    class Float64Reader : public juce::AudioFormatReader
    {
    public:
        Float64Reader (const std::uint8_t* start, size_t bytes, int channelCount, double rate, bool bigEndianData, const char* name)
            : juce::AudioFormatReader (nullptr, name), samples (start), bigEndian (bigEndianData)
        {
            numChannels = (unsigned int) channelCount;
            sampleRate = rate;
            bitsPerSample = 64;
            usesFloatingPointData = true;
            lengthInSamples = (juce::int64) (bytes / ((size_t) channelCount * sizeof (double)));
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            const auto frameBytes = (size_t) numChannels * sizeof (double);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto frame = startSampleInFile + i;
                const auto inside = frame >= 0 && frame < lengthInSamples;

                for (int c = 0; c < numDestChannels; ++c)
                {
                    if (destChannels[c] == nullptr)
                        continue;

                    double value = 0.0;

                    if (inside && c < (int) numChannels)
                    {
                        std::uint64_t bits = 0;
                        const auto* p = samples + (size_t) frame * frameBytes + (size_t) c * sizeof (double);

                        for (int b = 0; b < 8; ++b)
                            bits = (bits << 8) | p[bigEndian ? b : 7 - b];

                        std::memcpy (&value, &bits, sizeof value);
                    }

                    auto sample = (float) value;
                    std::memcpy (destChannels[c] + startOffsetInDestBuffer + i, &sample, sizeof sample);
                }
            }

            return true;
        }

    private:
        const std::uint8_t* samples;
        bool bigEndian;
    };

    /** A WAV file of 64-bit IEEE floats (format tag 3, plain or extensible). */
    std::unique_ptr<juce::AudioFormatReader> openFloat64Wav (const std::uint8_t* data, size_t size)
    {
        if (size < 12 || std::memcmp (data, "RIFF", 4) != 0 || std::memcmp (data + 8, "WAVE", 4) != 0)
            return nullptr;

        int channels = 0;
        double rate = 0.0;
        bool float64 = false;
        size_t dataStart = 0, dataBytes = 0;

        forEachChunk (data, size, false, [&] (const std::uint8_t* chunk, size_t body, size_t available)
        {
            if (std::memcmp (chunk, "fmt ", 4) == 0 && available >= 16)
            {
                const auto tag = readLittle16 (data + body);
                channels = readLittle16 (data + body + 2);
                rate = (double) readLittle32 (data + body + 4);
                const auto bits = readLittle16 (data + body + 14);
                // Extensible format: the sub-format GUID begins with the format tag.
                const auto subTag = available >= 26 ? readLittle16 (data + body + 24) : 0;
                float64 = bits == 64 && (tag == 3 || (tag == 0xfffe && subTag == 3));
            }
            else if (std::memcmp (chunk, "data", 4) == 0)
            {
                dataStart = body;
                dataBytes = available;
            }
        });

        if (! float64 || channels <= 0 || dataStart == 0)
            return nullptr;

        return std::make_unique<Float64Reader> (data + dataStart, dataBytes, channels, rate, false, "WAV file");
    }

    /** An AIFF-C file of 64-bit big-endian floats (compression "fl64"). */
    std::unique_ptr<juce::AudioFormatReader> openFloat64Aifc (const std::uint8_t* data, size_t size)
    {
        if (size < 12 || std::memcmp (data, "FORM", 4) != 0 || std::memcmp (data + 8, "AIFC", 4) != 0)
            return nullptr;

        int channels = 0;
        double rate = 0.0;
        bool float64 = false;
        size_t dataStart = 0, dataBytes = 0;

        forEachChunk (data, size, true, [&] (const std::uint8_t* chunk, size_t body, size_t available)
        {
            if (std::memcmp (chunk, "COMM", 4) == 0 && available >= 22)
            {
                channels = (int) (((unsigned) data[body] << 8) | data[body + 1]);
                rate = readExtended (data + body + 8);
                float64 = std::memcmp (data + body + 18, "fl64", 4) == 0 || std::memcmp (data + body + 18, "FL64", 4) == 0;
            }
            else if (std::memcmp (chunk, "SSND", 4) == 0 && available >= 8)
            {
                const auto offset = (size_t) readBig32 (data + body);

                if (offset <= available - 8)
                {
                    dataStart = body + 8 + offset;
                    dataBytes = available - 8 - offset;
                }
            }
        });

        if (! float64 || channels <= 0 || dataStart == 0)
            return nullptr;

        return std::make_unique<Float64Reader> (data + dataStart, dataBytes, channels, rate, true, "AIFF file");
    }

    void refuse (juce::String* error, const juce::String& why)
    {
        if (error != nullptr)
            *error = why;
    }
}

std::unique_ptr<juce::AudioFormatReader> decodeIrFile (const void* bytes, size_t size, juce::String* error)
{
    if (bytes == nullptr || size == 0)
    {
        refuse (error, "The impulse-response file is empty.");
        return nullptr;
    }

    if (! chunksFitFile (static_cast<const std::uint8_t*> (bytes), size))
    {
        refuse (error, "The impulse-response file is damaged: a part of it claims more bytes than the file holds.");
        return nullptr;
    }

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (streamForJuce (bytes, size)));

    if (reader == nullptr)
        reader = openFloat64Wav (static_cast<const std::uint8_t*> (bytes), size);

    if (reader == nullptr)
        reader = openFloat64Aifc (static_cast<const std::uint8_t*> (bytes), size);

    if (reader == nullptr)
    {
        refuse (error, "The impulse-response file is not a WAV or AIFF file that can be read.");
        return nullptr;
    }

    const auto bits = reader->bitsPerSample;

    if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
    {
        refuse (error, "The impulse-response file uses " + juce::String (bits) + "-bit samples, which cannot be read.");
        return nullptr;
    }

    if (reader->numChannels < 1 || reader->numChannels > (unsigned int) IrFileLimits::mostChannels)
    {
        refuse (error, "The impulse-response file has " + juce::String (reader->numChannels) + " channels; it needs 1 to "
                           + juce::String (IrFileLimits::mostChannels) + ".");
        return nullptr;
    }

    const auto rate = reader->sampleRate;

    if (! std::isfinite (rate) || rate < IrFileLimits::lowestRate || rate > IrFileLimits::highestRate)
    {
        refuse (error, "The impulse response's sample rate of " + juce::String (rate) + " Hz is outside 8000 to 768000 Hz.");
        return nullptr;
    }

    if (reader->lengthInSamples <= 0)
    {
        refuse (error, "The impulse-response file holds no samples.");
        return nullptr;
    }

    if ((double) reader->lengthInSamples > IrFileLimits::longestSeconds * rate)
    {
        refuse (error, "The impulse response is longer than five seconds.");
        return nullptr;
    }

    return reader;
}

bool readIrFile (const void* bytes, size_t size, DecodedIr& result, juce::String* error)
{
    auto reader = decodeIrFile (bytes, size, error);

    if (reader == nullptr)
        return false;

    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();

    if (! reader->read (&buffer, 0, length, 0, true, false))
    {
        refuse (error, "The impulse-response file could not be read.");
        return false;
    }

    const auto* samples = buffer.getReadPointer (0);

    for (int i = 0; i < length; ++i)
    {
        if (! std::isfinite (samples[i]))
        {
            refuse (error, "The impulse response holds samples that are not numbers.");
            return false;
        }
    }

    result.samples.assign (samples, samples + length);
    result.rate = reader->sampleRate;
    return true;
}

juce::Result checkImportedIr (const void* bytes, size_t size)
{
    if (size > IrFileLimits::largestImportBytes)
        return juce::Result::fail ("The impulse-response file is larger than 8 MiB.");

    DecodedIr decoded;
    juce::String error;
    return readIrFile (bytes, size, decoded, &error) ? juce::Result::ok() : juce::Result::fail (error);
}

} // namespace tamsvik
