#include "core/state/StateBytes.h"

#include "files/FileReading.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <vector>

namespace tamsvik
{
namespace
{
constexpr juce::uint32 magicNumber = 0x21324356; // "VC2!" read as little-endian
constexpr size_t headerBytes = 8;

bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** A character of an element or attribute name: the ASCII ones that JUCE's
    reader takes (value trees name their types and properties in ASCII). */
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
}

/** Length of an entity reference starting at '&' that JUCE's reader expands
    by itself, or 0 for any other: a custom entity would make JUCE search
    ahead for a ';' and read the text in a different way than this scan does. */
size_t plainEntityLength (const char* p) noexcept
{
    for (const char* name : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
        if (std::strncmp (p, name, std::strlen (name)) == 0)
            return std::strlen (name);

    if (p[1] != '#')
        return 0;

    const bool hex = p[2] == 'x';
    size_t i = hex ? 3 : 2;
    juce::uint32 code = 0;
    const size_t firstDigit = i;

    for (; i - firstDigit < (hex ? 6u : 7u); ++i)
    {
        const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) p[i])
                               : (p[i] >= '0' && p[i] <= '9' ? p[i] - '0' : -1);
        if (digit < 0)
            break;

        code = code * (hex ? 16u : 10u) + (juce::uint32) digit;
    }

    if (i == firstDigit || p[i] != ';' || code == 0 || code > 0x10ffff)
        return 0;

    return i + 1;
}

/** Checks one binary attribute's value, "<count>.<characters>": false when
    the count is malformed, above the limit, or larger than its characters can
    hold (so that all counts together stay below the size of the text). */
bool checkBinaryValue (const juce::String& value, const StateBytes::Limits& limits)
{
    const auto dot = value.indexOfChar ('.');

    if (dot < 1 || dot > 9 || ! value.substring (0, dot).containsOnly ("0123456789"))
        return false;

    const auto declared = (size_t) value.substring (0, dot).getLargeIntValue();
    const auto characters = (size_t) (value.length() - dot - 1);

    // Each character carries six bits; JUCE sizes the block by the count alone.
    return declared <= limits.maxBinaryBytes && declared * 8 <= characters * 6;
}

} // namespace

bool StateBytes::isSoundBase64Block (const juce::String& text, size_t maxBytes)
{
    const auto dot = text.indexOfChar ('.');

    if (dot < 1 || dot > 10 || ! text.substring (0, dot).containsOnly ("0123456789"))
        return false;

    const auto declared = (juce::uint64) text.substring (0, dot).getLargeIntValue();

    if (declared > maxBytes)
        return false;

    // The encoder writes exactly this many characters of its own alphabet.
    const auto characters = text.getCharPointer() + dot + 1;
    const auto expected = (size_t) ((declared * 8 + 5) / 6);

    return characters.length() == expected
           && juce::String (characters).containsOnly (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
}

bool StateBytes::decodeBase64Block (const juce::String& text, size_t maxBytes, juce::MemoryBlock& block)
{
    block.reset();
    return isSoundBase64Block (text, maxBytes) && block.fromBase64Encoding (text);
}

bool StateBytes::hasSaneBinaryValues (const juce::XmlElement& root, const Limits& limits)
{
    std::vector<const juce::XmlElement*> pending { &root };

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        for (int i = 0; i < element->getNumAttributes(); ++i)
            if (element->getAttributeName (i).startsWith ("base64:")
                && ! checkBinaryValue (element->getAttributeValue (i), limits))
                return false;

        for (const auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return true;
}

bool StateBytes::isPlainTreeText (juce::CharPointer_UTF8 text, const Limits& limits)
{
    const char* p = text.getAddress();

    while (isSpace (*p))
        ++p;

    if (std::strncmp (p, "<?xml", 5) == 0)
    {
        const char* end = std::strstr (p, "?>");

        if (end == nullptr)
            return false;

        p = end + 2;
    }

    int depth = 0, nodes = 0;
    bool rootDone = false;

    for (; *p != 0; ++p)
    {
        if (isSpace (*p))
            continue;

        if (*p != '<' || rootDone)
            return false; // text content, or anything after the root element

        if (p[1] == '/')
        {
            const char* end = std::strchr (p, '>');

            if (end == nullptr || --depth < 0)
                return false;

            rootDone = depth == 0;
            p = end;
            continue;
        }

        if (p[1] == '!' || p[1] == '?')
            return false;

        if (++depth > limits.maxDepth || ++nodes > limits.maxNodes)
            return false;

        // Inside the tag: its name, then attributes (name, '=', a quoted
        // value), then '>' or "/>". Anything else is refused here: JUCE's
        // reader goes on in ways of its own after such an error.
        if (! isNameChar (*++p))
            return false;

        while (isNameChar (*p))
            ++p;

        for (;;)
        {
            const bool spaced = isSpace (*p);

            while (isSpace (*p))
                ++p;

            if (*p == '>')
                break;

            if (*p == '/' && p[1] == '>')
            {
                ++p;
                rootDone = --depth == 0;
                break;
            }

            if (! spaced || ! isNameChar (*p))
                return false;

            while (isNameChar (*p))
                ++p;

            while (isSpace (*p))
                ++p;

            if (*p++ != '=')
                return false;

            while (isSpace (*p))
                ++p;

            const char quote = *p;

            if ((quote != '"' && quote != '\'') || ++nodes > limits.maxNodes)
                return false;

            for (++p; *p != quote; ++p)
            {
                if (*p == 0 || *p == '<')
                    return false;

                if (*p == '&')
                {
                    const auto length = plainEntityLength (p);

                    if (length == 0)
                        return false;

                    p += length - 1;
                }
            }

            ++p;
        }
    }

    return rootDone;
}

juce::MemoryBlock StateBytes::write (const juce::ValueTree& tree)
{
    juce::MemoryBlock bytes;

    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, bytes);

    return bytes;
}

juce::ValueTree StateBytes::read (const void* data, size_t size, const Limits& limits)
{
    if (data == nullptr || size <= headerBytes || size > limits.maxBytes + headerBytes + 1)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != magicNumber)
        return {};

    const auto declaredLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength == 0 || (declaredLength & 0x80000000u) != 0)
        return {};

    const auto* text = static_cast<const char*> (data) + headerBytes;
    auto length = std::min ((size_t) declaredLength, size - headerBytes);

    // The text ends at its first zero byte, as the XML reader would see it.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (zero - text);

    try
    {
        if (length == 0 || ! files::isWellFormedUtf8 (text, length))
            return {};

        const auto xmlText = juce::String::fromUTF8 (text, (int) length);

        if (! isPlainTreeText (xmlText.toUTF8(), limits))
            return {};

        const auto xml = juce::parseXML (xmlText);

        if (xml == nullptr || ! hasSaneBinaryValues (*xml, limits))
            return {};

        return juce::ValueTree::fromXml (*xml);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}
} // namespace tamsvik
