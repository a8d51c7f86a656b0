#include "cabinet/toml/Toml.h"

namespace tamsvik
{

namespace
{
    void appendEscaped (std::string& out, unsigned char c, bool keepLineFeed)
    {
        static const char* hex = "0123456789ABCDEF";
        switch (c)
        {
            case '\b': out += "\\b"; return;
            case '\f': out += "\\f"; return;
            case '\r': out += "\\r"; return;
            case '"':  out += "\\\""; return;
            case '\\': out += "\\\\"; return;
            case '\n': out += keepLineFeed ? "\n" : "\\n"; return;
            default: break;
        }

        if ((c < 32 && c != '\t') || c == 127)
        {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            return;
        }
        out += (char) c;
    }

    void appendQuoted (std::string& out, std::string_view text)
    {
        out += '"';
        for (auto c : text)
            appendEscaped (out, (unsigned char) c, false);
        out += '"';
    }

    void appendMultiLine (std::string& out, std::string_view text)
    {
        out += "\"\"\"\n";
        for (size_t i = 0; i < text.size(); ++i)
        {
            const auto c = (unsigned char) text[i];
            // A quote stays raw unless another quote follows (or the closing quotes do).
            if (c == '"' && i + 1 < text.size() && text[i + 1] != '"')
                out += '"';
            else
                appendEscaped (out, c, true);
        }
        out += "\"\"\"";
    }

    void appendDecimal (std::string& out, const TomlDecimal& d)
    {
        const auto magnitude = (uint64_t) (d.mantissa < 0 ? -d.mantissa : d.mantissa);
        auto digits = std::to_string (magnitude);
        if (digits.size() <= d.places)
            digits.insert (0, d.places + 1 - digits.size(), '0');

        if (d.mantissa < 0 || d.negativeZero)
            out += '-';
        out.append (digits, 0, digits.size() - d.places);
        out += '.';
        out.append (digits, digits.size() - d.places, std::string::npos);
    }

    bool keyIsWritable (std::string_view key)
    {
        return key.size() <= TomlParser::maxKeyBytes && toml::isValidUtf8 (key);
    }

    bool writtenAsSection (const TomlValue& v)
    {
        if (v.kind() == TomlValue::Kind::table)
            return ! v.asTable().isInline;

        if (v.kind() == TomlValue::Kind::tableArray)
        {
            if (v.asTables().empty())
                return true;
            for (auto& t : v.asTables())
                if (! t->isInline)
                    return true;
        }
        return false;
    }
}

namespace toml
{
    std::string formatKey (std::string_view key)
    {
        if (isBareKey (key))
            return std::string (key);

        std::string out;
        appendQuoted (out, key);
        return out;
    }
}

std::optional<std::string> TomlWriter::write (const TomlDocument& document)
{
    TomlWriter writer;
    if (! writer.writeTable (document.root, {}, 0) || writer.failed)
        return std::nullopt;
    return std::move (writer.output);
}

bool TomlWriter::countItem()
{
    return ++items <= TomlParser::maxItems;
}

bool TomlWriter::writeTable (const TomlTable& table, const std::string& path, size_t depth)
{
    if (depth > TomlParser::maxDepth)
        return false;

    for (auto& entry : table.entries())
    {
        if (! countItem() || depth == TomlParser::maxDepth || ! keyIsWritable (entry.key))
            return false;

        if (writtenAsSection (entry.value))
            continue;

        output += toml::formatKey (entry.key);
        output += " = ";
        if (! writeValue (entry.value, true, depth))
            return false;
        output += '\n';

        if (output.size() > TomlParser::maxTextBytes)
            return false;
    }

    const auto childPath = [&] (const std::string& key)
    {
        return depth > 0 ? path + "." + toml::formatKey (key) : toml::formatKey (key);
    };

    for (auto& entry : table.entries())
    {
        if (entry.value.kind() != TomlValue::Kind::table || ! writtenAsSection (entry.value))
            continue;

        const auto sub = childPath (entry.key);
        if (! output.empty())
            output += '\n';
        output += "[" + sub + "]\n";
        if (! writeTable (entry.value.asTable(), sub, depth + 1))
            return false;
    }

    for (auto& entry : table.entries())
    {
        if (entry.value.kind() != TomlValue::Kind::tableArray || ! writtenAsSection (entry.value))
            continue;

        const auto& list = entry.value.asTables();
        if (list.empty() || list.size() > TomlParser::maxItems)
            return false;

        const auto sub = childPath (entry.key);
        for (auto& t : list)
        {
            if (! countItem())
                return false;
            if (! output.empty())
                output += '\n';
            output += "[[" + sub + "]]\n";
            if (! writeTable (*t, sub, depth + 1))
                return false;
        }
    }

    return output.size() <= TomlParser::maxTextBytes;
}

bool TomlWriter::writeInlineTable (const TomlTable& table, size_t depth)
{
    if (depth > TomlParser::maxDepth)
        return false;

    if (table.entries().empty())
    {
        output += "{}";
        return true;
    }

    output += "{ ";
    bool first = true;
    for (auto& entry : table.entries())
    {
        if (! keyIsWritable (entry.key))
            return false;
        if (! first)
            output += ", ";
        first = false;
        output += toml::formatKey (entry.key);
        output += " = ";
        if (! writeValue (entry.value, false, depth))
            return false;
    }
    output += " }";
    return true;
}

bool TomlWriter::writeValue (const TomlValue& value, bool directlyInTable, size_t depth)
{
    switch (value.kind())
    {
        case TomlValue::Kind::string:
        {
            const auto& text = value.asString();
            if (text.size() > TomlParser::maxStringBytes || ! toml::isValidUtf8 (text))
                return false;
            if (directlyInTable && text.find ('\n') != std::string::npos)
                appendMultiLine (output, text);
            else
                appendQuoted (output, text);
            return true;
        }

        case TomlValue::Kind::integer:
            output += std::to_string (value.asInteger());
            return true;

        case TomlValue::Kind::decimal:
            if (! value.asDecimal().isValid())
                return false;
            appendDecimal (output, value.asDecimal());
            return true;

        case TomlValue::Kind::boolean:
            output += value.asBoolean() ? "true" : "false";
            return true;

        case TomlValue::Kind::table:
            return writeInlineTable (value.asTable(), depth + 1);

        case TomlValue::Kind::array:
        {
            const auto& list = value.asArray();
            if (list.size() > TomlParser::maxItems)
                return false;
            output += '[';
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (! list[i].isScalar() || list[i].kind() != list.front().kind())
                    return false;
                if (i > 0)
                    output += ", ";
                if (! writeValue (list[i], false, depth))
                    return false;
            }
            output += ']';
            return true;
        }

        case TomlValue::Kind::tableArray:
        {
            const auto& list = value.asTables();
            if (list.size() > TomlParser::maxItems)
                return false;
            output += '[';
            if (directlyInTable)
                output += '\n';
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (directlyInTable)
                    output += "    ";
                else if (i > 0)
                    output += ", ";
                if (! writeInlineTable (*list[i], depth + 1))
                    return false;
                if (directlyInTable)
                    output += ",\n";
            }
            output += ']';
            return true;
        }

        case TomlValue::Kind::empty:
            break;
    }
    return false;
}

} // namespace tamsvik
