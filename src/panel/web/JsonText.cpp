/*
 * Turns a juce::var tree into indented JSON text and puts it on disk. writeValue picks the form by
 * type and recurses through writeArray and writeObject, which pass their children an indent two
 * wider, all into one memory stream. The file writers share replaceFileBytes, which takes raw
 * bytes and so serves plain text as well.
 */
#include "panel/web/JsonText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tamsvik::face
{
namespace
{
constexpr int indentStep = 2;
constexpr const char* lineEnd = "\r\n";

void writeEscapedUnit (juce::MemoryOutputStream& out, uint32_t unit)
{
    out << "\\u" << juce::String::toHexString ((int) unit).paddedLeft ('0', 4);
}

void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"':  out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\a': out << "\\a"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\t': out << "\\t"; break;
            case '\r': out << "\\r"; break;
            case '\n': out << "\\n"; break;
            default:
                // Printable ASCII passes as it is; 127 (DEL) and everything above it is escaped,
                // so the output holds one byte per character.
                if (c >= 32 && c < 127)
                {
                    out << (char) c;
                }
                else if (c >= 0x10000)
                {
                    // A surrogate pair, as UTF-16 would carry it.
                    const auto v = (uint32_t) c - 0x10000;
                    writeEscapedUnit (out, 0xd800 + (v >> 10));
                    writeEscapedUnit (out, 0xdc00 + (v & 0x3ff));
                }
                else
                {
                    writeEscapedUnit (out, (uint32_t) c);
                }
                break;
        }
    }

    out << '"';
}

void writeSpaces (juce::MemoryOutputStream& out, int count)
{
    out.writeRepeatedByte (' ', (size_t) count);
}

void writeValue (juce::MemoryOutputStream& out, const juce::var& value, int indent);

void writeArray (juce::MemoryOutputStream& out, const juce::Array<juce::var>& items, int indent)
{
    out << '[';

    // An empty array stays "[]" on one line, unlike an empty object.
    if (! items.isEmpty())
    {
        out << lineEnd;

        for (int i = 0; i < items.size(); ++i)
        {
            writeSpaces (out, indent + indentStep);
            writeValue (out, items.getReference (i), indent + indentStep);
            out << (i < items.size() - 1 ? "," : "") << lineEnd;
        }

        writeSpaces (out, indent);
    }

    out << ']';
}

void writeObject (juce::MemoryOutputStream& out, juce::DynamicObject& object, int indent)
{
    // An empty object keeps JUCE's form: the braces on two lines.
    const auto& properties = object.getProperties();
    out << '{' << lineEnd;

    for (int i = 0; i < properties.size(); ++i)
    {
        writeSpaces (out, indent + indentStep);
        writeString (out, properties.getName (i).toString());
        out << ": ";
        // The value starts on its key's line, so only its inner lines and its closing bracket use
        // the indent.
        writeValue (out, properties.getValueAt (i), indent + indentStep);
        out << (i < properties.size() - 1 ? "," : "") << lineEnd;
    }

    writeSpaces (out, indent);
    out << '}';
}

void writeValue (juce::MemoryOutputStream& out, const juce::var& value, int indent)
{
    if (value.isString())
        writeString (out, value.toString());
    else if (value.isBool())
        out << ((bool) value ? "true" : "false");
    else if (value.isInt() || value.isInt64())
        out << juce::String ((juce::int64) value);
    else if (value.isDouble())
        out << shortestNumberText ((double) value);
    else if (const auto* items = value.getArray())
        writeArray (out, *items, indent);
    else if (auto* object = value.getDynamicObject())
        writeObject (out, *object, indent);
    else
        out << "null"; // void, undefined, and what JSON cannot hold
}
} // namespace

juce::String shortestNumberText (double value)
{
    // JSON has no form for NaN or the infinities.
    if (! std::isfinite (value))
        return "null";

    std::array<char, 32> text {};
    // std::to_chars without a precision gives the shortest round-trip digits, needs at most 24
    // characters for a double (as in -2.2250738585072014e-308) and writes no terminating zero, so
    // the length comes from result.ptr.
    const auto result = std::to_chars (text.data(), text.data() + text.size(), value);
    return juce::String (text.data(), (size_t) (result.ptr - text.data()));
}

juce::String jsonText (const juce::var& value)
{
    juce::MemoryOutputStream out;
    writeValue (out, value, 0);
    return out.toString();
}

bool replaceFileBytes (const juce::File& file, const void* data, size_t size)
{
    // JUCE would remove an empty folder of that name to make room.
    if (file.isDirectory())
        return false;

    return file.replaceWithData (data, size);
}

bool writeJsonFile (const juce::File& file, const juce::var& value)
{
    // Held in a local so that data() stays valid through the write; the text is pure ASCII, so
    // size() counts both characters and bytes.
    const auto text = jsonText (value).toStdString();
    return replaceFileBytes (file, text.data(), text.size());
}

} // namespace tamsvik::face
