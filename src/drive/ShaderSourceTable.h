#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsvik::lanternfell
{
/** The GPU scenes' GLSL sources, built into the program, and the assembly of
    a complete shader text from them.

    A source is addressed by its relative path ("titan/scene.frag"). Sources
    pull in other sources with `#include "path"` and named snippets of
    constants, written by the renderer at build time, with `#include <name>`.
*/
class ShaderSourceTable
{
public:
    struct Entry
    {
        const char* path;
        const char* identifier;
        const char* fileName;
        const char* text;
        std::int32_t length;
    };

    struct Snippet
    {
        std::string name;
        std::string text;
    };

    using Snippets = std::vector<Snippet>;

    /** A table of the given entries (their texts must outlive it). */
    explicit ShaderSourceTable (std::vector<Entry> entriesToUse);

    /** The sources built into the program. */
    static const ShaderSourceTable& builtIn();

    const std::vector<Entry>& entries() const noexcept { return table; }

    /** The text of the entry whose path equals `path` exactly; empty when none. */
    std::string_view find (std::string_view path) const;

    /** The index of the entry with that identifier, or -1. */
    int indexOf (std::string_view identifier) const;

    /** The source with its includes expanded; empty on any failure. */
    std::string expand (std::string_view path, const Snippets& snippets) const;

    /** The version line followed by the expansion: what the GL compiler gets. */
    std::string assemble (std::string_view path, const Snippets& snippets) const;

    /** How deep file includes may nest below the top file. */
    static constexpr int maxDepth = 8;

private:
    bool expandInto (std::string& out, std::string_view text, int depth, const Snippets& snippets) const;

    std::vector<Entry> table;
};
} // namespace tamsvik::lanternfell
