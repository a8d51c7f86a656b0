/*
 * Turns a settings var into indented JSON text and reads such text back. Writing is a recursion:
 * writeValue picks the form by type, and writeObject and writeArray call it again for their
 * members, one indent level deeper, all into one stream. Reading scans the raw text first and
 * hands it to JUCE's parser only when the scan passes; a result that is no object becomes an
 * invalid var.
 */
#include "core/settings/SettingsJson.h"

#include <charconv>
#include <cmath>

namespace quorvane::appkit
{
namespace
{
constexpr int deepestNesting = 64;

// Starts from the shortest digits that read back as the same double and rewrites them when they
// hold an exponent or too many decimals: 1e-7 first comes out as "1e-07" and ends as "0.0000001";
// 0.1 + 0.2 has 17 decimals and ends as "0.3".
juce::String numberText (double value)
{
    // JSON has no form for infinity or NaN.
    if (! std::isfinite (value))
        return "null";

    char buffer[64];
    auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    juce::String text (buffer, (size_t) (result.ptr - buffer));
    const auto point = text.indexOfChar ('.');

    if (text.containsAnyOf ("eE") || (point >= 0 && text.length() - point - 1 > 15))
    {
        result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 15);
        text = juce::String (buffer, (size_t) (result.ptr - buffer));

        // Two trims, since a single one for both characters would also eat zeros left of the
        // point: "20.000" must become "20", not "2".
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        // A tiny negative value such as -1e-20 rounds to zero but keeps its sign through the
        // trims.
        if (text == "-0")
            text = "0";
    }

    return text;
}

void writeValue (juce::MemoryOutputStream& out, const juce::var& value, int indent);

void writeIndent (juce::MemoryOutputStream& out, int indent)
{
    out << juce::String::repeatedString ("  ", indent);
}

void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    // JUCE's escaping, which also writes control characters as \u sequences.
    out << juce::JSON::toString (juce::var (text));
}

void writeObject (juce::MemoryOutputStream& out, juce::DynamicObject& object, int indent)
{
    const auto& properties = object.getProperties();

    if (properties.isEmpty())
    {
        out << "{}";
        return;
    }

    out << "{\n";

    for (int i = 0; i < properties.size(); ++i)
    {
        writeIndent (out, indent + 1);
        writeString (out, properties.getName (i).toString());
        out << ": ";
        writeValue (out, properties.getValueAt (i), indent + 1);
        out << (i + 1 < properties.size() ? ",\n" : "\n");
    }

    writeIndent (out, indent);
    out << "}";
}

void writeArray (juce::MemoryOutputStream& out, const juce::Array<juce::var>& items, int indent)
{
    if (items.isEmpty())
    {
        out << "[]";
        return;
    }

    out << "[\n";

    for (int i = 0; i < items.size(); ++i)
    {
        writeIndent (out, indent + 1);
        writeValue (out, items.getReference (i), indent + 1);
        out << (i + 1 < items.size() ? ",\n" : "\n");
    }

    writeIndent (out, indent);
    out << "]";
}

// A var with no branch of its own, such as a void one or binary data, is written as null, so the
// text stays valid JSON.
void writeValue (juce::MemoryOutputStream& out, const juce::var& value, int indent)
{
    if (auto* object = value.getDynamicObject())
        writeObject (out, *object, indent);
    else if (auto* items = value.getArray())
        writeArray (out, *items, indent);
    else if (value.isBool())
        out << (static_cast<bool> (value) ? "true" : "false");
    else if (value.isInt() || value.isInt64())
        out << juce::String (static_cast<juce::int64> (value));
    else if (value.isDouble())
        out << numberText (static_cast<double> (value));
    else if (value.isString())
        writeString (out, value.toString());
    else
        out << "null";
}

/** Bracket depth outside strings, so that a hostile file cannot drive the
    recursive parser into the stack's end; and a string left open at the end,
    whose escape JUCE's parser would read past the end of the text. */
bool unsafeForTheParser (const juce::String& text)
{
    int depth = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Brackets inside a string are plain text: {"a":"[["} reaches depth 1, not 3.
        if (inString)
        {
            // A backslash covers just the next character, so in "a\"b" the middle quote does not
            // end the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            // The 64th open bracket still passes; the 65th ends the scan.
            if (++depth > deepestNesting)
                return true;
        }
        else if (c == '}' || c == ']')
            --depth;
    }

    return inString;
}
} // namespace

juce::String settingsToJson (const juce::var& object)
{
    juce::MemoryOutputStream out;
    writeValue (out, object, 0);
    out << "\n";
    return out.toUTF8();
}

juce::var settingsFromJson (const juce::String& text)
{
    if (unsafeForTheParser (text))
        return {};

    juce::var parsed;

    // A text such as [1] can parse and is still refused, because callers look up keys in the
    // result.
    if (juce::JSON::parse (text, parsed).failed() || parsed.getDynamicObject() == nullptr)
        return {};

    return parsed;
}

} // namespace quorvane::appkit
