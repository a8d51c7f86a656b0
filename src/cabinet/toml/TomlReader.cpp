#include "cabinet/toml/Toml.h"

namespace tamsvik
{

namespace
{
    const TomlTable& emptyTable()
    {
        static const TomlTable table;
        return table;
    }
}

TomlReader::TomlReader (const TomlTable& t, std::vector<TomlError>& findings, bool tolerate, std::string p)
    : table (t),
      list (findings),
      tolerateUnread (tolerate),
      path (std::move (p)),
      readMarks ((t.entries().size() + 31) / 32, 0u),
      entryCount (t.entries().size())
{
}

TomlReader::TomlReader (const TomlValue& v, std::vector<TomlError>& findings, bool tolerate, std::string p)
    : TomlReader (v.kind() == TomlValue::Kind::table ? v.asTable() : emptyTable(), findings, tolerate, std::move (p))
{
}

const TomlValue* TomlReader::find (std::string_view key, bool optional)
{
    const auto index = table.indexOf (key);
    if (index < 0)
    {
        if (! optional)
            list.push_back ({ TomlError::missing, 0, pathOf (key), table.headerLine, table.headerColumn });
        return nullptr;
    }

    readMarks[(size_t) index / 32] |= 1u << ((size_t) index % 32);
    return &table.entries()[(size_t) index].value;
}

bool TomlReader::readStringImpl (std::string_view key, std::string& target, bool optional)
{
    const auto* v = find (key, optional);
    if (v == nullptr)
        return false;

    if (v->kind() != TomlValue::Kind::string)
    {
        report (TomlError::wrongKind, key, *v);
        return false;
    }

    target = v->asString();
    return true;
}

bool TomlReader::readString (std::string_view key, std::string& target)
{
    return readStringImpl (key, target, true);
}

bool TomlReader::requireString (std::string_view key, std::string& target)
{
    return readStringImpl (key, target, false);
}

void TomlReader::report (TomlError::Code code, std::string_view key, const TomlValue& value)
{
    list.push_back ({ code, 0, pathOf (key), value.line, value.column });
}

std::string TomlReader::pathOf (std::string_view key) const
{
    auto result = path;
    if (! result.empty())
        result += '.';
    return result + toml::formatKey (key);
}

void TomlReader::finish()
{
    if (done)
        return;
    done = true;

    for (size_t i = 0; i < entryCount; ++i)
    {
        if ((readMarks[i / 32] >> (i % 32)) & 1u)
            continue;
        const auto& entry = table.entries()[i];
        list.push_back ({ TomlError::unread, tolerateUnread ? 1 : 0, pathOf (entry.key), entry.line, entry.column });
    }
}

TomlReader TomlReader::subReader (std::string_view key, const TomlValue& tableValue) const
{
    return TomlReader (tableValue, list, tolerateUnread, pathOf (key));
}

} // namespace tamsvik
