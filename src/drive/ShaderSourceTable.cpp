/*
 * Turns a shader's path into a complete GLSL text by splicing in other table entries and the
 * caller's named snippets. assemble adds the version line to what expand returns; expand looks up
 * the top source with find and hands it to expandInto, which walks it line by line and calls
 * itself for quoted includes. Failure travels upwards as false and ends as an empty expansion, so
 * a half-built text does not leave expand. The table is set at construction, and the lookups only
 * read it.
 */
#include "drive/ShaderSourceTable.h"

#include <algorithm>

namespace tamsvik::lanternfell
{
namespace embedded
{
// Generated from the shader folder at build time.
extern const ShaderSourceTable::Entry shaderEntries[];
extern const int shaderEntryCount;
} // namespace embedded

namespace
{
constexpr std::string_view includePrefix = "#include ";

std::string_view lastComponent (std::string_view path)
{
    // With no slash the whole path counts as the file name; "titan/scene.frag" gives "scene.frag".
    const auto slash = path.rfind ('/');
    return slash == std::string_view::npos ? path : path.substr (slash + 1);
}
} // namespace

ShaderSourceTable::ShaderSourceTable (std::vector<Entry> entriesToUse) : table (std::move (entriesToUse)) {}

const ShaderSourceTable& ShaderSourceTable::builtIn()
{
    // Built on the first call and kept for the life of the program. The two pointers span the
    // generated array, whose count comes from the same generated source.
    static const ShaderSourceTable builtInTable ({ embedded::shaderEntries, embedded::shaderEntries + embedded::shaderEntryCount });
    return builtInTable;
}

/** Appends the expansion of `text` at `depth` to `out`; false on any failure. */
bool ShaderSourceTable::expandInto (std::string& out, std::string_view text, int depth, const Snippets& snippets) const
{
    size_t start = 0;

    while (start < text.size())
    {
        const auto newline = text.find ('\n', start);
        const auto end = newline == std::string_view::npos ? text.size() : newline + 1;
        const auto line = text.substr (start, end - start);
        // The include test looks at the line without its newline, while a plain line is copied
        // with it. An include line is dropped whole, newline included, so the inserted text has to
        // end its own last line.
        const auto content = newline == std::string_view::npos ? line : line.substr (0, line.size() - 1);
        start = end;

        if (content.size() < includePrefix.size() || content.substr (0, includePrefix.size()) != includePrefix)
        {
            out.append (line);
            continue;
        }

        // "#include " plus an opening mark, at least one character and a closing mark.
        if (content.size() < includePrefix.size() + 3)
            return false;

        const auto open = content[includePrefix.size()];
        const auto close = content.back();
        const auto name = content.substr (includePrefix.size() + 1, content.size() - includePrefix.size() - 2);

        if (open == '"' && close == '"')
        {
            // The top source is at depth 0, so a chain of eight nested files passes and a ninth
            // fails. This limit also ends sources that include each other in a circle.
            if (depth >= maxDepth)
                return false;

            const auto included = find (name);

            // An entry with empty text looks the same as a missing one and fails the expansion.
            if (included.empty() || ! expandInto (out, included, depth + 1, snippets))
                return false;
        }
        else if (open == '<' && close == '>')
        {
            const auto snippet = std::find_if (snippets.begin(), snippets.end(),
                                               [name] (const auto& s) { return s.name == name; });
            if (snippet == snippets.end())
                return false;

            // Snippet text goes in as it stands: an include line inside a snippet is not expanded.
            out.append (snippet->text);
        }
        else
        {
            return false;
        }
    }

    return true;
}

std::string_view ShaderSourceTable::find (std::string_view path) const
{
    const auto entry = std::find_if (table.begin(), table.end(), [path] (const Entry& e) { return path == e.path; });

    if (entry == table.end())
        return {};

    // The identifier leads to the entry again; its file name must agree with the path's.
    const auto index = indexOf (entry->identifier);

    if (index < 0 || lastComponent (path) != table[(size_t) index].fileName)
        return {};

    return { table[(size_t) index].text, (size_t) table[(size_t) index].length };
}

int ShaderSourceTable::indexOf (std::string_view identifier) const
{
    for (size_t i = 0; i < table.size(); ++i)
        if (identifier == table[i].identifier)
            return (int) i;

    return -1;
}

std::string ShaderSourceTable::expand (std::string_view path, const Snippets& snippets) const
{
    const auto top = find (path);

    if (top.empty())
        return {};

    std::string out;
    out.reserve (top.size() * 2);

    if (! expandInto (out, top, 0, snippets))
        return {};

    return out;
}

std::string ShaderSourceTable::assemble (std::string_view path, const Snippets& snippets) const
{
    // GLSL wants the version directive ahead of the other statements, so it is added here and not
    // in the sources. When the expansion fails, this line is the whole result.
    return "#version 150\n" + expand (path, snippets);
}
} // namespace tamsvik::lanternfell
