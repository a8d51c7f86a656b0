/*
 * Feeds containers built in memory to TrovReader::read, convertTrovToNam and trovMetadata and
 * checks what comes back. A container holds JSON, whose "weights" members may name a tensor by
 * index, then a table of weight counts and one payload that the counts divide in order. The
 * helpers readAll and converted take the same bytes, so one table of broken files can be held
 * against both reader and converter. Half decoding and nesting depth are tested on their own, and
 * the last test sends mutated files through all three calls and loadModelBytes.
 */
#include "CaptureTestSupport.h"

#include "capture/model/TrovContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace quorvane::nam;
using namespace quorvane::nam::test;

namespace
{
// The integers are tensor indices, not weights. With the counts { 3, 4 }, "a" refers to the first
// three payload values and "b" to the next four.
const std::string twoTensorJson = R"({"a":{"weights":0},"b":[{"weights":1}]})";

TrovContents readAll (const Bytes& bytes, size_t maxWeights = TrovReader::loaderMaxWeights)
{
    return TrovReader::read (bytes.data(), bytes.size(), maxWeights);
}

// Copies the converter's bytes into a string. A refusal shows up as empty text, which is what the
// tests below check for.
std::string converted (const Bytes& bytes, size_t limit = trovConversionLimit)
{
    const auto text = convertTrovToNam (bytes.data(), bytes.size(), limit);
    return { text.begin(), text.end() };
}

Bytes twoTensorFile() { return writeTrov (twoTensorJson, { 3, 4 }, { 1, 2, 3, 4, 5, 6, 7 }); }

std::string nested (int depth) { return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']'); }
} // namespace

TEST (TrovHalf, DecodesEdgeValues)
{
    struct Case { uint16_t half; float expected; };
    // The table covers each side of the subnormal boundary: 0x03FF is the largest subnormal and
    // 0x0400 the smallest normal. For 0x3555 the exponent field is 13 and the mantissa 341, giving
    // (1 + 341/1024) / 4 = 0.333251953125.
    const Case cases[] = {
        { 0x0000, 0.0f },          { 0x3C00, 1.0f },           { 0xC000, -2.0f },
        { 0x3555, 0.333251953125f }, { 0x7BFF, 65504.0f },     { 0x0001, std::ldexp (1.0f, -24) },
        { 0x03FF, std::ldexp (1023.0f, -24) }, { 0x0400, std::ldexp (1.0f, -14) }, { 0x8001, -std::ldexp (1.0f, -24) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decodeHalf (c.half), c.expected) << std::hex << c.half;

    // These three need predicates: -0.0f compares equal to 0.0f, so EXPECT_EQ would miss a lost
    // sign, and NaN compares unequal even to itself.
    EXPECT_TRUE (std::signbit (decodeHalf (0x8000)));
    EXPECT_TRUE (std::isinf (decodeHalf (0x7C00)));
    EXPECT_TRUE (std::isnan (decodeHalf (0x7E01)));
}

TEST (TrovReader, ReadsVersionOneWithoutTensors)
{
    const auto result = readAll (writeTrov (R"({"architecture":"Linear"})", {}, {}));
    ASSERT_TRUE (result.ok);
    EXPECT_EQ (result.document["architecture"], "Linear");
    EXPECT_TRUE (result.tensors.empty());
}

TEST (TrovReader, ReadsEveryEncodingAndLayout)
{
    // Each value is exactly representable as a half, so the same exact comparison holds for both
    // encodings.
    const std::vector<float> weights { 1.5f, -2.0f, 0.25f, 3.0f, -0.125f, 8.0f, 0.5f };

    for (const bool half : { false, true })
        for (const bool planar : { false, true })
            for (const int version : { 1, 2 })
            {
                TrovOptions options;
                options.half = half;
                options.planar = planar;
                options.version = version;
                // Only version 2 is given an extension, so its case also shows that the JSON,
                // table and payload are still found behind those extra bytes.
                options.extension = version == 2 ? R"({"name":"x"})" : "";
                const auto result = readAll (writeTrov (twoTensorJson, { 3, 4 }, weights, options));

                ASSERT_TRUE (result.ok) << half << planar << version;
                ASSERT_EQ (result.tensors.size(), 2u);
                EXPECT_EQ (result.tensors[0], (std::vector<float> { 1.5f, -2.0f, 0.25f }));
                EXPECT_EQ (result.tensors[1], (std::vector<float> { 3.0f, -0.125f, 8.0f, 0.5f }));
            }
}

TEST (TrovReader, PlanarHalfPayloadHoldsLowBytesThenHighBytes)
{
    // Seven distinct halves; the planar file's payload is their low bytes, then their high bytes.
    const std::vector<uint16_t> halves { 0x3C00, 0x4000, 0x4200, 0x4400, 0x4500, 0x4600, 0x4700 };
    const auto file = writeHalfTrov (twoTensorJson, { 3, 4 }, halves, true);
    // Seven halves take 14 bytes and the payload ends the file, so counting back from the end
    // finds it without parsing the header. The low bytes here are all zero, so an interleaved
    // payload would already differ at index 1, where 0x3C would stand.
    const auto* payload = file.data() + file.size() - 14;

    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ (payload[i], halves[i] & 0xFF);
        EXPECT_EQ (payload[7 + i], halves[i] >> 8);
    }

    const auto result = readAll (file);
    ASSERT_TRUE (result.ok);
    EXPECT_EQ (result.tensors[1], (std::vector<float> { 4.0f, 5.0f, 6.0f, 7.0f }));
}

namespace
{
struct Refusal
{
    const char* name;
    Bytes bytes;
};

std::vector<Refusal> refusals()
{
    const auto good = twoTensorFile();
    // Returns a changed copy and leaves the valid file alone, so a case breaks one byte only. In
    // these files offset 4 is the version, 5 a reserved byte and 6 the encoding.
    const auto with = [&good] (size_t offset, uint8_t value)
    {
        auto b = good;
        b[offset] = value;
        return b;
    };
    const auto cut = [&good] (size_t length) { return Bytes (good.begin(), good.begin() + (ptrdiff_t) length); };

    auto version2 = writeTrov ("{}", {}, {}, { 2, false, false, "{}" });
    version2[8] = 50;  // extension longer than the file

    // The table cases turn on sums: the payload has seven weights, so { 3, 3 } claims one too few
    // and { 3, 5 } one too many. Cutting to 10 bytes leaves two of the four bytes of the JSON
    // length that follows the 8-byte header. A new rule in the reader can be covered by adding a
    // row, as the test below walks the whole list.
    return {
        { "empty", {} },
        { "no magic", textBytes ("TRO") },
        { "wrong magic", with (0, 'X') },
        { "header cut short", cut (7) },
        { "version 0", with (4, 0) },
        { "version 3", with (4, 3) },
        { "reserved byte 1", with (5, 1) },
        { "encoding 2", with (6, 2) },
        { "extension past the end", version2 },
        { "no JSON length", cut (10) },
        { "JSON past the end", Bytes { 'T', 'R', 'O', 'V', 1, 0, 0, 0, 99, 0, 0, 0, '{', '}' } },
        { "no tensor count", Bytes { 'T', 'R', 'O', 'V', 1, 0, 0, 0, 2, 0, 0, 0, '{', '}' } },
        { "tensor table past the end", Bytes { 'T', 'R', 'O', 'V', 1, 0, 0, 0, 2, 0, 0, 0, '{', '}', 9, 0, 0, 0, 1, 0, 0, 0 } },
        { "counts one short of the payload", writeTrov (twoTensorJson, { 3, 3 }, { 1, 2, 3, 4, 5, 6, 7 }) },
        { "count beyond the payload", writeTrov (twoTensorJson, { 3, 5 }, { 1, 2, 3, 4, 5, 6, 7 }) },
        { "odd half payload", [] { auto b = writeHalfTrov (twoTensorJson, { 3, 4 }, { 1, 2, 3, 4, 5, 6, 7 }); b.push_back (0); return b; }() },
        { "payload not whole floats", [&good] { auto b = good; b.pop_back(); return b; }() },
        { "JSON that does not parse", writeTrov (R"({"a":)", {}, {}) },
        { "JSON with a comment", writeTrov ("{/*c*/}", {}, {}) },
        { "JSON nested 129 deep", writeTrov (nested (129), {}, {}) },
        { "weights index equal to the tensor count", writeTrov (R"({"weights":2})", { 3, 4 }, { 1, 2, 3, 4, 5, 6, 7 }) },
        { "negative weights index", writeTrov (R"({"weights":-1})", { 1 }, { 1 }) },
        { "infinite single", writeTrov ("{}", { 1 }, { INFINITY }) },
        { "NaN single", writeTrov ("{}", { 1 }, { NAN }, { 1, false, true, "" }) },
        { "infinite half 0x7C00", writeHalfTrov ("{}", { 2 }, { 0x3C00, 0x7C00 }) },
        { "NaN half", writeHalfTrov ("{}", { 1 }, { 0xFE00 }, true) },
    };
}
} // namespace

TEST (TrovReader, RefusesEveryBrokenRule)
{
    for (const auto& refusal : refusals())
    {
        // Both paths must refuse the same bytes; the name tells which row failed.
        EXPECT_FALSE (readAll (refusal.bytes).ok) << refusal.name;
        EXPECT_TRUE (converted (refusal.bytes).empty()) << refusal.name;
    }
}

TEST (TrovReader, BoundsWeightsInThePayloadAndInReferences)
{
    // The bound is inclusive: 3 + 4 = 7 weights pass with a maximum of 7 and fail with 6.
    EXPECT_TRUE (readAll (twoTensorFile(), 7).ok);
    EXPECT_FALSE (readAll (twoTensorFile(), 6).ok);

    // Three references to a four-weight tensor count twelve weights.
    const auto repeated = writeTrov (R"([{"weights":0},{"weights":0},{"weights":0}])", { 4 }, { 1, 2, 3, 4 });
    EXPECT_TRUE (readAll (repeated, 12).ok);
    EXPECT_FALSE (readAll (repeated, 11).ok);
}

TEST (TrovConversion, ExpandsReferencesIntoCompactText)
{
    // The options are version, half, planar and extension, so this file stores halves. That is why
    // 0.1f comes back as 0.0999755859375, the nearest half. Index 1 skips the one-weight tensor
    // and picks the last two values.
    const auto text = converted (writeTrov (R"({"a":{"weights":1},"w":{"weights":[9]},"name":"é"})", { 1, 2 }, { 0.5f, -1.0f, 0.1f },
                                            { 1, true, false, "" }));
    const auto document = nlohmann::json::parse (text);
    EXPECT_EQ (document["a"]["weights"], nlohmann::json::parse ("[-1.0, 0.0999755859375]"));
    EXPECT_EQ (document["w"]["weights"], nlohmann::json::parse ("[9]"));  // an array is not a reference
    EXPECT_NE (text.find ("é"), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
}

TEST (TrovConversion, StaysWithinItsLimits)
{
    const auto file = writeTrov (R"({"weights":0})", { 3 }, { 0.5f, 0.25f, 0.125f });
    const auto full = converted (file);
    ASSERT_FALSE (full.empty());
    // The limit counts the output text inclusively: exactly full.size() bytes are accepted, and
    // one byte less refuses the conversion instead of cutting the text short.
    EXPECT_EQ (converted (file, full.size()), full);
    EXPECT_TRUE (converted (file, full.size() - 1).empty());

    // The body may exceed the limit by at most 4096 bytes.
    const auto big = writeTrov ("{}", { 1100 }, std::vector<float> (1100, 1.0f));
    EXPECT_FALSE (converted (big, 4096 + big.size()).empty());
    // Without the 8 header bytes, the body is 4097 bytes larger than this limit, one more than
    // allowed. The JSON is just "{}" with no references, so the size of the body causes the
    // refusal, not the length of the text.
    EXPECT_TRUE (converted (big, big.size() - 8 - 4097).empty());

    // Many references to one tensor are refused before they are expanded.
    std::string refs = "[";
    // 2000 references to 1000 weights ask for two million numbers. Even at one digit and a comma
    // each that is about four million bytes, against a limit of 1048576, while the file itself
    // stays small.
    for (int i = 0; i < 2000; ++i)
        refs += std::string (i > 0 ? "," : "") + R"({"weights":0})";
    refs += "]";
    EXPECT_TRUE (converted (writeTrov (refs, { 1000 }, std::vector<float> (1000, 1.0f)), 1 << 20).empty());
}

TEST (TrovConversion, RefusesAFileWithoutTensorTable)
{
    // A file without a tensor table reads nowhere.
    const Bytes noTable { 'T', 'R', 'O', 'V', 1, 0, 0, 0, 2, 0, 0, 0, '{', '}' };
    EXPECT_TRUE (converted (noTable).empty());
    // The valid file guards against a converter that returns empty text for everything.
    EXPECT_FALSE (converted (twoTensorFile()).empty());
}

TEST (TrovNesting, CountsBracketsOutsideStringsOnly)
{
    struct Case { std::string text; int limit; bool within; };
    // The limit is inclusive, and an object counts as a level too: 127 arrays inside braces make
    // 128. The last two rows pin the floor at zero: without it, "]]]][[[" would go from -4 to -1
    // and pass, whereas here it reaches 3 and exceeds 2.
    const Case cases[] = {
        { nested (128), 128, true },
        { nested (129), 128, false },
        { "{\"a\":" + nested (127) + "}", 128, true },
        { "[\"[[[[\"]", 2, true },                     // brackets in a string
        { R"(["\"[[[["])", 2, true },                  // an escaped quote does not end the string
        { R"(["\\",[[[]]]])", 2, false },              // an escaped backslash does: the brackets after it count
        { R"(["\\\"[[[["])", 2, true },
        { "]]]][[", 2, true },                         // closing never goes below zero
        { "]]]][[[", 2, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (jsonDepthWithin (c.text.data(), c.text.data() + c.text.size(), c.limit), c.within) << c.text;
}

TEST (TrovMetadata, MapsHeaderMembersToText)
{
    // A string value loses its quotes, a float takes six decimals, and arrays and objects become
    // compact JSON text.
    const auto file = writeTrov ("{}", {}, {}, { 2, false, false, R"({"name":"Amp","on":true,"off":false,"n":-3,"u":7,"g":1.5,"z":null,"l":[1,2],"o":{"k":1}})" });
    const std::map<std::string, std::string> expected {
        { "name", "Amp" }, { "on", "true" }, { "off", "false" }, { "n", "-3" }, { "u", "7" },
        { "g", "1.500000" }, { "z", "null" }, { "l", "[1,2]" }, { "o", R"({"k":1})" },
    };
    EXPECT_EQ (trovMetadata (file.data(), file.size()), expected);

    // No extension text, JSON that is not an object, JSON that does not parse and JSON nested too
    // deep all give an empty map rather than an error.
    for (const auto& extension : { std::string(), std::string ("[1]"), std::string ("{\"a\":"), nested (129) })
    {
        const auto other = writeTrov ("{}", {}, {}, { 2, false, false, extension });
        EXPECT_TRUE (trovMetadata (other.data(), other.size()).empty()) << extension;
    }

    const auto version1 = twoTensorFile();
    EXPECT_TRUE (trovMetadata (version1.data(), version1.size()).empty());
}

TEST (TrovFuzz, MutatedContainersNeverCrash)
{
    std::vector<Bytes> seeds { twoTensorFile(), writeTrov (twoTensorJson, { 3, 4 }, { 1, 2, 3, 4, 5, 6, 7 }, { 2, true, true, R"({"a":1})" }),
                               trovFromNam (linearModel ({ 0.5f, 0.25f })) };
    // The fixed seed makes each run produce the same mutations, so a failing round can be
    // repeated. Adding or reordering random() calls changes all the inputs after them.
    std::mt19937 random (1234);

    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = seeds[(size_t) round % seeds.size()];
        const int mutations = 1 + (int) (random() % 6);

        // Erasing can shrink the file to nothing, so the empty check must come before the modulo
        // by bytes.size().
        for (int m = 0; m < mutations && ! bytes.empty(); ++m)
        {
            const auto at = random() % bytes.size();

            switch (random() % 4)
            {
                case 0: bytes[at] = (uint8_t) random(); break;
                case 1: bytes[at] ^= (uint8_t) (1u << (random() % 8)); break;
                case 2: bytes.erase (bytes.begin() + (ptrdiff_t) at); break;
                default: bytes.insert (bytes.begin() + (ptrdiff_t) at, (uint8_t) random()); break;
            }
        }

        // The small bounds, 65536 weights and 65536 bytes of text, keep a mutated count from
        // making a round expensive.
        const auto result = TrovReader::read (bytes.data(), bytes.size(), 1 << 16);
        const auto text = convertTrovToNam (bytes.data(), bytes.size(), 1 << 16);
        trovMetadata (bytes.data(), bytes.size());

        if (result.ok)
        {
            for (const auto& tensor : result.tensors)
                for (const float w : tensor)
                    ASSERT_TRUE (std::isfinite (w));
        }

        if (! text.empty())
        {
            EXPECT_NO_THROW (nlohmann::json::parse (text.begin(), text.end()));
        }

        // The loader may refuse a broken model by throwing a std::exception. An exception of
        // another type still escapes and fails the test.
        try
        {
            ModelPointer models[2];
            ModelInfo info;
            loadModelBytes (bytes.data(), bytes.size(), 1, models, info);
        }
        catch (const std::exception&)
        {
        }
    }
}
