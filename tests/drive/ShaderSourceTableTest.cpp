/*
 * Checks how the shader source table finds texts by path, expands their include lines and puts the
 * version line in front. Small tables built from Fixture pin the rules for odd include lines and
 * for nesting depth. The built-in table is then run with the snippets from
 * TitanGl::makeSnippets(), whose own text is checked last. A failed lookup or expansion shows as
 * an empty text, which many of the checks rely on.
 */
#include "drive/ShaderSourceTable.h"
#include "drive/TitanGl.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using tamsvik::lanternfell::ShaderSourceTable;

/** A table of small fixture sources, their texts kept alive beside it. */
struct Fixture
{
    // Parallel lists: the same index in all four describes one file.
    std::vector<std::string> paths, identifiers, names, texts;

    void add (std::string path, std::string text)
    {
        // The identifier uses the count before this path is added, so the first file is "file0".
        // The name must be cut out before the path is moved from; a path without a slash gives
        // npos + 1 = 0 and is its own name.
        identifiers.push_back ("file" + std::to_string (paths.size()));
        names.push_back (path.substr (path.rfind ('/') + 1));
        paths.push_back (std::move (path));
        texts.push_back (std::move (text));
    }

    // The entries point into this fixture's strings, so the fixture must outlive the table.
    // Calling add() after this may move the strings and leave the table's pointers dangling.
    ShaderSourceTable table() const
    {
        std::vector<ShaderSourceTable::Entry> entries;
        for (size_t i = 0; i < paths.size(); ++i)
            entries.push_back ({ paths[i].c_str(), identifiers[i].c_str(), names[i].c_str(), texts[i].c_str(), (std::int32_t) texts[i].size() });
        return ShaderSourceTable (std::move (entries));
    }
};

/** "t/c0" includes "t/c1" ... up to "t/c<depth>", which holds a marker. */
Fixture chainOf (int depth)
{
    // A depth of 1 gives two files: "t/c0" with "a0" and an include of "t/c1", then "t/c1" with
    // "end" and the snippet include.
    Fixture f;
    for (int i = 0; i < depth; ++i)
        f.add ("t/c" + std::to_string (i), "a" + std::to_string (i) + "\n#include \"t/c" + std::to_string (i + 1) + "\"\n");
    f.add ("t/c" + std::to_string (depth), "end\n#include <k>\n");
    return f;
}
} // namespace

TEST (ShaderSourceTable, FindsOnlyExactPaths)
{
    const auto& table = ShaderSourceTable::builtIn();
    EXPECT_EQ (table.entries().size(), 17u);
    EXPECT_FALSE (table.find ("titan/hash.glsl").empty());
    // Ties the two lookups together: the path and the identifier "file14" must lead to texts of
    // the same length.
    EXPECT_EQ (table.find ("titan/hash.glsl").size(), (size_t) table.entries()[(size_t) table.indexOf ("file14")].length);
    // No partial match: a bare file name, another letter case or a trailing blank finds nothing.
    EXPECT_TRUE (table.find ("hash.glsl").empty());
    EXPECT_TRUE (table.find ("titan/Hash.glsl").empty());
    EXPECT_TRUE (table.find ("titan/hash.glsl ").empty());
    EXPECT_EQ (table.indexOf ("file0"), 0);
    EXPECT_EQ (table.indexOf ("file99"), -1);
    EXPECT_EQ (std::string (table.entries()[0].path), "titan/full.vert");
}

TEST (ShaderSourceTable, ExpandsIncludesAsTheTableSays)
{
    struct Case { const char* what; std::string top; std::string expected; };

    // Only a line that begins with "#include" and a blank counts as an include; other lines are
    // copied. An include that cannot be read or resolved empties the result. The text put in
    // replaces the whole line, newline included, which is why "BARE" runs into "b".
    const std::vector<Case> cases {
        { "no include", "x\ny", "x\ny" },
        { "file include", "a\n#include \"t/inc\"\nb\n", "a\nINC\nb\n" },
        { "snippet include, no newline of its own", "#include <k>\nb\n", "const int K = 1;b\n" },
        { "snippet text without a newline runs into the next line", "#include <bare>\nb\n", "BAREb\n" },
        { "unknown snippet", "#include <nope>\n", "" },
        { "unknown file", "#include \"t/nope\"\n", "" },
        { "the bare word is an ordinary line", "#include\nb\n", "#include\nb\n" },
        { "indented include is copied", "  #include <k>\n", "  #include <k>\n" },
        { "a tab in place of the blank is copied", "#include\t<k>\n", "#include\t<k>\n" },
        { "a second blank opens no name", "#include  <k>\n", "" },
        { "ten characters fail", "#include <\n", "" },
        { "eleven characters fail", "#include <>\n", "" },
        { "missing closing quote", "#include \"t/inc\n", "" },
        { "wrong closing mark", "#include <k\"\n", "" },
        { "other opening mark", "#include [k]\n", "" },
        { "last line without newline", "a\n#include <k>", "a\nconst int K = 1;" },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        f.add ("t/top", c.top);
        f.add ("t/inc", "INC\n");
        const auto table = f.table();
        EXPECT_EQ (table.expand ("t/top", { { "k", "const int K = 1;" }, { "bare", "BARE" } }), c.expected) << c.what;
    }
}

TEST (ShaderSourceTable, NestsEightDeepButNotNine)
{
    const ShaderSourceTable::Snippets snippets { { "k", "K" } };

    // Eight steps lead from "t/c0" to "t/c8", nine files in all. The snippet include in the last
    // file does not count as a ninth level.
    const auto eightFiles = chainOf (8);
    const auto eight = eightFiles.table();
    EXPECT_EQ (eight.expand ("t/c0", snippets), "a0\na1\na2\na3\na4\na5\na6\na7\nend\nK");

    const auto nineFiles = chainOf (9);
    const auto nine = nineFiles.table();
    // One level too many empties the whole expansion, including the lines already read from the
    // upper files. assemble() still puts its version line in front of that empty text.
    EXPECT_EQ (nine.expand ("t/c0", snippets), "");
    EXPECT_EQ (nine.assemble ("t/c0", snippets), "#version 150\n");
}

TEST (ShaderSourceTable, ExpandsEveryTitanSourceWithTheRenderersSnippets)
{
    const auto& table = ShaderSourceTable::builtIn();
    const auto snippets = tamsvik::sorrelwick::TitanGl::makeSnippets();

    for (const auto& entry : table.entries())
    {
        const auto text = table.assemble (entry.path, snippets);
        // A failed expansion leaves just the version line, so a longer text shows that all
        // includes were resolved.
        EXPECT_GT (text.size(), std::string ("#version 150\n").size()) << entry.path;
        EXPECT_EQ (text.find ("#include"), std::string::npos) << entry.path;
    }

    // The capsule stage takes the helpers' text and the world's constants.
    const auto capsule = table.expand ("titan/capsule.frag", snippets);
    // The search uses the helper file's unexpanded text, so it can match only while that file has
    // no include line of its own.
    EXPECT_NE (capsule.find (std::string (table.find ("titan/util.glsl"))), std::string::npos);
    EXPECT_NE (capsule.find ("const float TAN_MIN = -0.030000, TAN_MAX = 0.170000;"), std::string::npos);
}

TEST (ShaderSourceTable, SnippetsCarryTheFixedLines)
{
    const auto snippets = tamsvik::sorrelwick::TitanGl::makeSnippets();
    // An unknown name gives an empty text, so a renamed snippet fails the searches below.
    const auto textOf = [&snippets] (const std::string& name)
    {
        for (const auto& s : snippets)
            if (s.name == name)
                return s.text;
        return std::string();
    };

    // The match is exact, down to blanks, the shader comment and the newline.
    EXPECT_NE (textOf ("scene").find ("const float CORE_W2 = 0.0036, CORE_AMP = 1.1;               // the sun's core in the haze: sigma ~3.4 deg\n"),
               std::string::npos);
    EXPECT_NE (textOf ("glass").find ("// the wipers: pivot; stroke start, end, blade in, out; their pane's sides (x = a + b*y in the cabin's pixels)\n"),
               std::string::npos);
    EXPECT_NE (textOf ("world").find ("LAND_HAZE_L = 12000.000000"), std::string::npos);
    EXPECT_NE (textOf ("profile").find ("LA = 46000.000000"), std::string::npos);
    // The values between this opening and the line's ending below are left open; only the two ends
    // are pinned.
    EXPECT_NE (textOf ("ripples").find ("RIP_W2 = "), std::string::npos);
    EXPECT_NE (textOf ("ripples").find (";   // layer weight = target RMS slope\n"), std::string::npos);
    EXPECT_NE (textOf ("glass").find ("const vec2 CAB_PX = vec2(1672.000000, 418.000000);"), std::string::npos);
    EXPECT_FALSE (textOf ("drizzle").empty());
}
