/*
 * Checks that state trees survive StateBytes::write and read, and that malformed input comes back
 * as an invalid tree. sampleTree supplies the valid state; the helpers wrap XML text, change the
 * length word or produce random bytes around it. The parameterised test runs one named case after
 * another through readBlock. The last test makes random edits to a valid state and requires
 * whatever still reads to survive another round trip.
 */
#include "StateTestSupport.h"

#include "core/state/StateBytes.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace
{
using tamsvik::StateBytes;

juce::ValueTree sampleTree()
{
    juce::ValueTree root ("Workspace");
    root.setProperty ("schema", 1, nullptr);
    // Holds the characters XML must escape, a tab, a newline and a two-byte UTF-8 letter, so a gap
    // in the escaping would break the round trip.
    root.setProperty ("text", juce::String::fromUTF8 ("quote \" amp & lt < gt > tab\tline\nend \xc3\xa9"), nullptr);

    juce::ValueTree live ("Live"), state ("state");
    state.setProperty ("cab_ir_user", "e71fa2190541574b-3", nullptr);
    juce::ValueTree param ("PARAM");
    param.setProperty ("id", "preamp_gain", nullptr);
    param.setProperty ("value", 0.25, nullptr);
    state.appendChild (param, nullptr);
    live.appendChild (state, nullptr);
    root.appendChild (live, nullptr);

    juce::ValueTree ir ("IR");
    juce::MemoryBlock bytes;

    // Copies one byte of the counter. On a little-endian machine that is the low one, so the data
    // runs from 0 to 255 and starts again, 1000 bytes in all.
    for (int i = 0; i < 1000; ++i)
        bytes.append (&i, 1);

    ir.setProperty ("data", juce::var (bytes), nullptr);
    juce::ValueTree embedded ("EmbeddedIRs");
    embedded.appendChild (ir, nullptr);
    root.appendChild (embedded, nullptr);
    return root;
}

juce::MemoryBlock wrap (const juce::String& xmlText)
{
    return tamsvik::test::wrapXmlText (xmlText);
}

juce::String header() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; }

// The root counts as a level: nested (3) opens three elements inside each other and closes three.
// The limit test relies on this when it expects exactly maxDepth levels to read.
juce::String nested (int levels)
{
    return header() + juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}

juce::ValueTree readBlock (const juce::MemoryBlock& block)
{
    return StateBytes::read (block.getData(), block.getSize());
}

TEST (StateBytes, WritesJuceBinaryWrapperAndReadsItBack)
{
    const auto tree = sampleTree();
    const auto bytes = StateBytes::write (tree);
    const auto* raw = static_cast<const char*> (bytes.getData());

    ASSERT_GT (bytes.getSize(), 9u);
    EXPECT_EQ (juce::String (raw, 4), "VC2!");
    // Four bytes of magic, four of little-endian length and one closing zero surround the text and
    // are not counted. A text of 100 bytes makes a block of 109 with 100 in the length word.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (raw + 4), (juce::uint32) bytes.getSize() - 9);
    EXPECT_EQ (raw[bytes.getSize() - 1], 0);

    const auto text = tamsvik::test::xmlTextOf (bytes);
    EXPECT_TRUE (text.startsWith (header()));
    // The sample has a newline inside a value, so it must have been written in escaped form.
    EXPECT_FALSE (text.containsChar ('\n'));
    // Binary values are written as their byte count, a dot and the encoded text; the prefix in the
    // attribute name marks them, so they come back as binary and not as a string.
    EXPECT_TRUE (text.contains ("base64:data=\"1000."));

    const auto back = readBlock (bytes);
    EXPECT_TRUE (back.isEquivalentTo (tree));
    EXPECT_TRUE (back.getChild (1).getChild (0)["data"].isBinaryData());
    EXPECT_EQ (StateBytes::write (back), bytes);
    EXPECT_EQ (StateBytes::write (juce::ValueTree()).getSize(), 0u);
}

TEST (StateBytes, LengthWordBeyondTheDataReadsWhatIsThere)
{
    auto bytes = StateBytes::write (sampleTree());
    // Index 1 is the length word at byte 4. The value is far beyond the block but has its top bit
    // clear; the reader then uses the bytes that are there. With the top bit set the block is
    // refused, as a case below shows.
    static_cast<juce::uint32*> (bytes.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x7ffffff0);
    EXPECT_TRUE (readBlock (bytes).isEquivalentTo (sampleTree()));
}

TEST (StateBytes, NestingUpToTheLimitReads)
{
    EXPECT_TRUE (readBlock (wrap (nested (StateBytes::Limits().maxDepth))).isValid());
    EXPECT_FALSE (readBlock (wrap (nested (StateBytes::Limits().maxDepth + 1))).isValid());
}

// Holds a function instead of the bytes, so a block is built when its test runs and the large ones
// do not all exist while the tests are being registered.
struct HostileCase
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
};

class StateBytesHostile : public ::testing::TestWithParam<HostileCase> {};

juce::MemoryBlock withLengthWord (juce::uint32 word)
{
    auto bytes = StateBytes::write (sampleTree());
    static_cast<juce::uint32*> (bytes.getData())[1] = juce::ByteOrder::swapIfBigEndian (word);
    return bytes;
}

juce::MemoryBlock randomBytes (size_t size, bool keepHeader)
{
    // The standard lays down this generator's sequence, so the same seed gives the same bytes on
    // each platform.
    std::mt19937 random (1234);
    juce::MemoryBlock bytes (size);

    for (size_t i = 0; i < size; ++i)
        static_cast<juce::uint8*> (bytes.getData())[i] = (juce::uint8) random();

    if (keepHeader)
    {
        // Stored little-endian, this is the "VC2!" magic, and the next line writes a matching
        // length, 4087 for 4096 bytes. The random part is then refused for its content and not for
        // its header.
        static_cast<juce::uint32*> (bytes.getData())[0] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
        static_cast<juce::uint32*> (bytes.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) size - 9);
    }

    return bytes;
}

// The value goes in as it stands, without escaping, so it must not contain quotes or markup signs.
juce::String binaryAttribute (const juce::String& value)
{
    return header() + "<Workspace><EmbeddedIRs><IR base64:data=\"" + value + "\"/></EmbeddedIRs></Workspace>";
}

TEST_P (StateBytesHostile, ReadsAsNothing)
{
    const auto bytes = GetParam().bytes();
    EXPECT_FALSE (readBlock (bytes).isValid()) << GetParam().name;
}

// Each case should fail for the reason in its name. A length word of 40 keeps the 38 characters of
// the XML declaration and two of the root tag. A binary count of 2000000000 still fits an int and
// 99999999999 does not. 8000000 is refused because four characters carry 6 bits each, three bytes
// in all.
INSTANTIATE_TEST_SUITE_P (StateBytes, StateBytesHostile, ::testing::Values (
    HostileCase { "empty", [] { return juce::MemoryBlock(); } },
    HostileCase { "header only", [] { auto b = StateBytes::write (sampleTree()); b.setSize (8); return b; } },
    HostileCase { "truncated", [] { auto b = StateBytes::write (sampleTree()); b.setSize (b.getSize() / 2); return b; } },
    HostileCase { "wrong magic", [] { auto b = StateBytes::write (sampleTree()); static_cast<char*> (b.getData())[0] = 'W'; return b; } },
    HostileCase { "length word zero", [] { return withLengthWord (0); } },
    HostileCase { "length word with top bit", [] { return withLengthWord (0x80000010u); } },
    HostileCase { "length word cuts the text", [] { return withLengthWord (40); } },
    HostileCase { "random bytes", [] { return randomBytes (4096, false); } },
    HostileCase { "random bytes behind a good header", [] { return randomBytes (4096, true); } },
    HostileCase { "invalid UTF-8", [] { return wrap (header() + "<a b=\"\xff\xfe\"/>"); } },
    HostileCase { "10,000 levels of nesting", [] { return wrap (nested (10000)); } },
    HostileCase { "nesting hidden in a value", [] { return wrap (header() + "<a x=\"&unknown;\">" + juce::String::repeatedString ("<a>", 5000) + "</a>"); } },
    HostileCase { "document type with entities", [] { return wrap (header() + "<!DOCTYPE a [<!ENTITY e \"<a><a><a>\">]><a x=\"&e;\"/>"); } },
    HostileCase { "comment", [] { return wrap (header() + "<a><!-- note --></a>"); } },
    // Found by the state fuzz target: JUCE's reader took more than ten seconds
    // over 138 bytes whose attribute has no quotes.
    HostileCase { "a tag the fuzzer found", []
    {
        juce::MemoryBlock bytes;
        tamsvik::test::testDataFolder().getChildFile ("fuzz/state_bytes/malformed-tag.bin").loadFileAsData (bytes);
        // A file that could not be loaded would leave the block empty, and an empty block also
        // reads as nothing. The size check keeps the case from passing that way.
        EXPECT_EQ (bytes.getSize(), 138u);
        return bytes;
    } },
    HostileCase { "an unquoted value", [] { return wrap (header() + "<a x=1/>"); } },
    HostileCase { "a value without its name", [] { return wrap (header() + "<a =\"1\"/>"); } },
    HostileCase { "a name without its value", [] { return wrap (header() + "<a x/>"); } },
    HostileCase { "attributes without a space", [] { return wrap (header() + "<a x=\"1\"y=\"2\"/>"); } },
    HostileCase { "a tag without its name", [] { return wrap (header() + "< a/>"); } },
    HostileCase { "a markup sign in a value", [] { return wrap (header() + "<a x=\"<b/>\"/>"); } },
    HostileCase { "text content", [] { return wrap (header() + "<a>text</a>"); } },
    HostileCase { "second root", [] { return wrap (header() + "<a/><b/>"); } },
    HostileCase { "unclosed root", [] { return wrap (header() + "<a><b/>"); } },
    HostileCase { "too many elements", [] { return wrap (header() + "<a>" + juce::String::repeatedString ("<b/>", 100001) + "</a>"); } },
    HostileCase { "negative binary length", [] { return wrap (binaryAttribute ("-1.AAAA")); } },
    HostileCase { "huge binary length", [] { return wrap (binaryAttribute ("2000000000.AAAA")); } },
    HostileCase { "binary length past int", [] { return wrap (binaryAttribute ("99999999999.AAAA")); } },
    HostileCase { "binary length its text cannot hold", [] { return wrap (binaryAttribute ("8000000.AAAA")); } },
    HostileCase { "binary without a count", [] { return wrap (binaryAttribute ("AAAA")); } },
    HostileCase { "binary over 8 MiB", []
    {
        // One byte over the limit, with a correct count in front of the text, so the size is what
        // gets it refused.
        juce::MemoryBlock big (StateBytes::Limits().maxBinaryBytes + 1, true);
        return wrap (binaryAttribute (big.toBase64Encoding()));
    } },
    HostileCase { "larger than a state may be", []
    {
        juce::MemoryBlock bytes (StateBytes::Limits().maxBytes + 10, true);
        static_cast<juce::uint32*> (bytes.getData())[0] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
        static_cast<juce::uint32*> (bytes.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes.getSize() - 9);
        return bytes;
    } }),
    [] (const ::testing::TestParamInfo<HostileCase>& caseInfo) { return tamsvik::test::caseName (caseInfo.param.name); });

TEST (StateBytes, BinaryGuardCatchesSizesBeforeDecoding)
{
    const StateBytes::Limits limits;

    // All of these are refused by looking at the text alone. "8.AA" promises 64 bits and brings
    // 12; " 5.AAAAAAAA" has enough characters, but a space before the count; "1e3" is not made of
    // digits.
    for (const auto* value : { "-1.A", "2000000000.AAAA", " 5.AAAAAAAA", "8.AA", "1e3.AAAA" })
    {
        juce::XmlElement element ("IR");
        element.setAttribute ("base64:data", value);
        EXPECT_FALSE (StateBytes::hasSaneBinaryValues (element, limits)) << value;
    }

    juce::XmlElement good ("IR");
    good.setAttribute ("base64:data", juce::MemoryBlock ("abcdef", 6).toBase64Encoding());
    EXPECT_TRUE (StateBytes::hasSaneBinaryValues (good, limits));
}

TEST (StateBytes, FuzzedStatesNeverCrash)
{
    const auto seed = StateBytes::write (sampleTree());
    std::mt19937 random (20261231);
    // Counts the rounds that still read. If there were none, the round-trip check would never run
    // and the test would pass without having compared anything.
    int readable = 0;

    for (int round = 0; round < 20000; ++round)
    {
        juce::MemoryBlock bytes (seed);
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        const auto edits = 1 + random() % 8;

        // One to eight edits per round. A removal can empty the block, and the size condition then
        // ends the loop before the next remainder would divide by zero.
        for (juce::uint32 e = 0; e < edits && bytes.getSize() > 1; ++e)
        {
            const auto at = random() % bytes.getSize();

            switch (random() % 5)
            {
                case 0: data[at] = (juce::uint8) random(); break;
                // The text has 23 characters, so index 23 picks its terminating zero, which puts a
                // zero byte into the state now and then.
                case 1: data[at] = (juce::uint8) "<>/\"'&=.#;!?-0123456789"[random() % 24]; break;
                // Keeps at least one byte even when the chosen position is 0.
                case 2: bytes.setSize (std::max<size_t> (1, at)); break;
                case 3:
                {
                    // Repeats a stretch of the state somewhere else in it.
                    const juce::MemoryBlock stretch (data + at, std::min<size_t> (64, bytes.getSize() - at));
                    // The stretch is a copy of its own, at most 64 bytes and cut at the end of the
                    // block, because insert may move the storage that data points into.
                    bytes.insert (stretch.getData(), stretch.getSize(), random() % bytes.getSize());
                    break;
                }
                default: bytes.removeSection (at, random() % 16); break;
            }

            // Resizing, inserting and removing can move the storage, so the pointer is fetched
            // again before the next edit uses it.
            data = static_cast<juce::uint8*> (bytes.getData());
        }

        if (const auto tree = readBlock (bytes); tree.isValid())
        {
            ++readable;
            // Whatever reads must write and read again as the same tree.
            EXPECT_TRUE (readBlock (StateBytes::write (tree)).isEquivalentTo (tree));
        }
    }

    // Single-character edits inside values leave many states readable.
    EXPECT_GT (readable, 0);
}
} // namespace
