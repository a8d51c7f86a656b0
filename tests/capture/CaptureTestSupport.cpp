/*
 * Builds the containers, model documents and signals that the capture tests feed to the loader,
 * and runs loaded models over them. A document becomes a container in three steps: its weight
 * arrays are pulled out into one flat list with a table of counts, the list is encoded as 32-bit
 * or 16-bit words, and the words follow a header that carries the remaining JSON. Raw 16-bit words
 * can also be written directly, which skips the float conversion. The helpers share no state, and
 * the signal uses a fixed seed, so a run can be repeated.
 */
#include "CaptureTestSupport.h"

#include "support/TestFolders.h"

#include <cmath>
#include <cstring>
#include <random>

namespace quorvane::nam::test
{
namespace
{
// Shifting writes the lowest byte first on any host: 0x01020304 becomes 04 03 02 01.
void appendU32 (Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((uint8_t) (v >> (8 * i)));
}

// Version 1 has no extension field, so an extension given with it is left out. In version 2 its
// length takes two bytes, so the text has to stay below 65536 bytes. With version 1, ten bytes of
// JSON and two counts, the payload starts at 8 + 4 + 10 + 4 + 8 = 34.
Bytes header (const std::string& jsonText, const std::vector<uint32_t>& counts, int version, int encoding, bool planar,
              const std::string& extension)
{
    Bytes out { 'T', 'R', 'O', 'V', (uint8_t) version, 0, (uint8_t) encoding, (uint8_t) (planar ? 1 : 0) };

    if (version >= 2)
    {
        out.push_back ((uint8_t) (extension.size() & 0xFF));
        out.push_back ((uint8_t) (extension.size() >> 8));
        out.insert (out.end(), extension.begin(), extension.end());
    }

    appendU32 (out, (uint32_t) jsonText.size());
    out.insert (out.end(), jsonText.begin(), jsonText.end());
    appendU32 (out, (uint32_t) counts.size());

    for (const auto c : counts)
        appendU32 (out, c);

    return out;
}

/** Appends words of `size` bytes, interleaved or byte-planar. */
void appendPayload (Bytes& out, const std::vector<uint32_t>& words, int size, bool planar)
{
    // For the 16-bit words 0x0102 and 0x0304, planar gives 02 04 01 03 and interleaved gives 02 01
    // 04 03.
    if (planar)
    {
        for (int b = 0; b < size; ++b)
            for (const auto w : words)
                out.push_back ((uint8_t) (w >> (8 * b)));
    }
    else
    {
        for (const auto w : words)
            for (int b = 0; b < size; ++b)
                out.push_back ((uint8_t) (w >> (8 * b)));
    }
}

// Walks the document depth first and appends to both lists in the same order, so the counts alone
// are enough to split the flat weights again. A "weights" value that is not an array is walked
// like any other.
void extractTensors (nlohmann::json& value, std::vector<uint32_t>& counts, std::vector<float>& weights)
{
    if (value.is_object())
    {
        for (auto& [key, inner] : value.items())
        {
            if (key == "weights" && inner.is_array())
            {
                counts.push_back ((uint32_t) inner.size());

                for (const auto& w : inner)
                    weights.push_back (w.get<float>());

                // The array gives way to its index in the count table, and only after its values
                // were copied. Three weights in the first array found leave a count of 3 and the
                // value 0 here.
                inner = counts.size() - 1;
            }
            else
                extractTensors (inner, counts, weights);
        }
    }
    else if (value.is_array())
        for (auto& element : value)
            extractTensors (element, counts, weights);
}
} // namespace

// The counts are written as given and not compared with the number of weights, so a test can also
// lay out a container whose table and payload disagree.
Bytes writeTrov (const std::string& jsonText, const std::vector<uint32_t>& counts, const std::vector<float>& weights,
                 const TrovOptions& options)
{
    if (options.half)
    {
        std::vector<uint16_t> halves;

        for (const float w : weights)
            halves.push_back (toHalf (w));

        auto out = header (jsonText, counts, options.version, 1, options.planar, options.extension);
        appendPayload (out, { halves.begin(), halves.end() }, 2, options.planar);
        return out;
    }

    std::vector<uint32_t> words (weights.size());

    // Copying the bits keeps negative zero and NaN patterns exact. An empty vector may have a null
    // data pointer, which memcpy must not be given even for zero bytes.
    if (! weights.empty())
        std::memcpy (words.data(), weights.data(), weights.size() * sizeof (float));

    auto out = header (jsonText, counts, options.version, 0, options.planar, options.extension);
    appendPayload (out, words, 4, options.planar);
    return out;
}

Bytes writeHalfTrov (const std::string& jsonText, const std::vector<uint32_t>& counts, const std::vector<uint16_t>& halves,
                     bool planar)
{
    auto out = header (jsonText, counts, 1, 1, planar, {});
    appendPayload (out, { halves.begin(), halves.end() }, 2, planar);
    return out;
}

// The document is taken by value because the extraction rewrites it. The dump has to come after
// that, or the JSON would still hold the arrays.
Bytes trovFromNam (nlohmann::json document, const TrovOptions& options)
{
    std::vector<uint32_t> counts;
    std::vector<float> weights;
    extractTensors (document, counts, weights);
    return writeTrov (document.dump(), counts, weights, options);
}

uint16_t toHalf (float value)
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    const uint16_t sign = (uint16_t) ((bits >> 16) & 0x8000u);
    const float magnitude = std::fabs (value);

    // 65520 is halfway between 65504, the largest finite half, and 65536. The tie goes to even,
    // which is infinity.
    if (magnitude >= 65520.0f)
        return (uint16_t) (sign | 0x7C00u);

    // A value just below the limit can round up to 1024, or 0x0400. That is the smallest normal
    // half, so the carry needs no extra step.
    if (magnitude < 6.103515625e-05f)  // subnormal range: multiples of 2^-24
        return (uint16_t) (sign | (uint16_t) std::nearbyint (magnitude * 16777216.0f));

    int exponent;
    const float mantissa = std::frexp (magnitude, &exponent);  // [0.5, 1)
    // Doubling the mantissa moves it to [1, 2), which is why the exponent drops by one before the
    // bias of 15. For 1.5, frexp gives 0.75 and 1, so scaled is 512, e is 15 and the result is
    // 0x3E00.
    auto scaled = (uint32_t) std::nearbyint ((mantissa * 2.0f - 1.0f) * 1024.0f);
    int e = exponent - 1 + 15;

    // 1.9999 rounds to 1024, which does not fit in ten bits. Moving the carry into the exponent
    // gives 0x4000, or 2.0; without it the bit would vanish in the OR with an exponent of 15 and
    // leave 1.0.
    if (scaled == 1024)
    {
        scaled = 0;
        ++e;
    }

    return (uint16_t) (sign | (uint16_t) (e << 10) | (uint16_t) scaled);
}

Bytes textBytes (const std::string& text) { return { text.begin(), text.end() }; }

Bytes readSharedModel (const std::string& fileName)
{
    juce::MemoryBlock block;
    tamsvik::test::namModelsFolder().getChildFile (fileName).loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

std::vector<std::string> sharedModelNames()
{
    std::vector<std::string> names;

    for (const auto& file : tamsvik::test::namModelsFolder().findChildFiles (juce::File::findFiles, false, "*.nam"))
        names.push_back (file.getFileName().toStdString());

    // A missing folder must fail, not leave the suite without cases.
    if (names.empty())
        names.push_back ("NoTestModelsFound.nam");

    // A directory listing has no guaranteed order; sorting keeps the order of the cases the same
    // on each machine.
    std::sort (names.begin(), names.end());
    return names;
}

nlohmann::json linearModel (std::vector<float> taps, double sampleRate, const double* loudness)
{
    nlohmann::json model = { { "version", "0.5.4" },
                             { "architecture", "Linear" },
                             { "config", { { "receptive_field", taps.size() }, { "bias", true } } },
                             { "sample_rate", sampleRate } };
    // Added after receptive_field has taken the tap count: two taps give a field of 2 and three
    // weights.
    taps.push_back (0.0f);  // bias
    model["weights"] = taps;

    if (loudness != nullptr)
        model["metadata"] = { { "loudness", *loudness } };

    return model;
}

// The sines add up to at most 0.6 and the noise to 0.02, so the signal stays below full scale. The
// standard fixes the generator but not the distribution, so exact samples may differ between
// standard libraries.
std::vector<float> testSignal (int length, double sampleRate)
{
    std::vector<float> signal ((size_t) length);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    const double pi = 3.14159265358979323846;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double envelope = std::exp (-3.0 * t);
        signal[(size_t) i] = (float) (envelope * (0.3 * std::sin (2 * pi * 110 * t) + 0.2 * std::sin (2 * pi * 330 * t)
                                                  + 0.1 * std::sin (2 * pi * 1230 * t)))
                           + noise (random);
    }

    return signal;
}

// The block size has to be positive, or the loop would not advance. The last block takes what is
// left: 1000 samples in blocks of 256 end with 232. The model is not reset here, so state from an
// earlier run carries over.
std::vector<float> runModel (::nam::DSP& model, std::vector<float> signal, int blockSize)
{
    std::vector<float> out (signal.size());

    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min<size_t> ((size_t) blockSize, signal.size() - start);
        const float* in[] = { signal.data() + start };
        float* o[] = { out.data() + start };
        model.process (in, o, n);
    }

    return out;
}

} // namespace quorvane::nam::test
