/*
 * Tests the TOML parser, writer, table and reader by feeding them short texts and comparing error
 * codes, positions, values and rewritten output. Refused input is checked by numeric code, and
 * accepted input mostly by writing it again and comparing the text. Limits are tested on both
 * sides where it matters, and a random test at the end checks that whatever the parser accepts can
 * be written and read back.
 */
#include "cabinet/toml/Toml.h"

#include <gtest/gtest.h>

#include <random>

using namespace tamsvik;

namespace
{
    // The parser returns either a document or an error; nullopt here means that the text was
    // accepted. The error is copied out because the result it sits in is local.
    std::optional<TomlParseError> errorOf (std::string_view text)
    {
        auto result = TomlParser::parse (text);
        if (auto* e = std::get_if<TomlParseError> (&result))
            return *e;
        return std::nullopt;
    }

    // For texts that must parse. ADD_FAILURE records the problem and goes on, since the ASSERT
    // macros cannot be used in a function that returns a value; the caller then gets an empty
    // document.
    TomlDocument parsed (std::string_view text)
    {
        auto result = TomlParser::parse (text);
        if (auto* e = std::get_if<TomlParseError> (&result))
            ADD_FAILURE() << "code " << e->code << " at " << e->line << ":" << e->column << " in: " << text;
        return std::holds_alternative<TomlDocument> (result) ? std::move (std::get<TomlDocument> (result)) : TomlDocument {};
    }

    // A failed write yields a marker that matches no expected text, so it shows up as an ordinary
    // mismatch.
    std::string rewritten (std::string_view text)
    {
        return TomlWriter::write (parsed (text)).value_or ("<writer failed>");
    }
}

//==============================================================================
struct Refusal
{
    const char* name;
    // Owns its text, because many cases are built at run time and a view would outlive them.
    std::string text;
    int code;
};

class TomlRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P (TomlRefusal, GivesItsCode)
{
    const auto& c = GetParam();
    const auto error = errorOf (c.text);
    // Has to stop the test here, as the next line dereferences the error.
    ASSERT_TRUE (error.has_value()) << c.name;
    EXPECT_EQ (error->code, c.code) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Toml, TomlRefusal, ::testing::Values (
    Refusal { "text over 1 MiB", "a = 1\n" + std::string (1048576, '#'), 0 },
    Refusal { "byte-order mark", "\xEF\xBB\xBF" "a = 1\n", 2 },
    Refusal { "invalid UTF-8 lead byte", "a = \"\xC0\xAF\"\n", 3 },
    Refusal { "surrogate in UTF-8", "a = \"\xED\xA0\x80\"\n", 3 },
    Refusal { "overlong three-byte form", "a = \"\xE0\x80\xAF\"\n", 3 },
    Refusal { "control character", "a = \"x\x01\"\n", 4 },
    Refusal { "delete character", "a = 1 # \x7F\n", 4 },
    Refusal { "lone carriage return", "a = 1\rb = 2\n", 5 },
    Refusal { "empty bare key", "= 1\n", 6 },
    Refusal { "single-quoted key", "'a' = 1\n", 6 },
    Refusal { "trailing comma in inline table", "a = { b = 1, }\n", 6 },
    Refusal { "key of 257 bytes", std::string (257, 'k') + " = 1\n", 7 },
    Refusal { "quoted key of 257 bytes", "\"" + std::string (257, 'k') + "\" = 1\n", 7 },
    Refusal { "dotted key of 17 segments", "a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q = 1\n", 8 },
    Refusal { "header and key of 17 segments", "[a.b.c.d.e.f.g.h]\ni.j.k.l.m.n.o.p.q = 1\n", 8 },
    Refusal { "missing equals sign", "a 1\n", 9 },
    Refusal { "missing equals in inline table", "a = { b 1 }\n", 9 },
    Refusal { "missing value", "a =\n", 10 },
    Refusal { "missing value before a comment", "a = # no\n", 10 },
    Refusal { "missing array element", "a = [1,,2]\n", 10 },
    Refusal { "single-quoted string", "a = 'x'\n", 11 },
    Refusal { "inf", "a = inf\n", 11 },
    Refusal { "array inside an array", "a = [[1], [2]]\n", 11 },
    Refusal { "unterminated string", "a = \"abc\n", 12 },
    Refusal { "unterminated string at end", "a = \"abc", 12 },
    Refusal { "unterminated multi-line string", "a = \"\"\"abc\n", 12 },
    Refusal { "string over 64 KiB", "a = \"" + std::string (65537, 'x') + "\"\n", 13 },
    Refusal { "invalid escape", "a = \"\\q\"\n", 14 },
    Refusal { "line continuation followed by text", "a = \"\"\"x\\  y\"\"\"\n", 14 },
    Refusal { "short unicode escape", "a = \"\\u12\"\n", 15 },
    Refusal { "surrogate escape", "a = \"\\uD800\"\n", 15 },
    Refusal { "escape above 10FFFF", "a = \"\\U00110000\"\n", 15 },
    Refusal { "exponent", "a = 1e3\n", 16 },
    Refusal { "hexadecimal", "a = 0x10\n", 16 },
    Refusal { "leading zero", "a = 01\n", 16 },
    Refusal { "double underscore", "a = 1__0\n", 16 },
    Refusal { "trailing underscore", "a = 1_\n", 16 },
    Refusal { "number ending in a point", "a = 1.\n", 16 },
    Refusal { "date", "a = 2026-12-31\n", 16 },
    Refusal { "time", "a = 07:32:00\n", 16 },
    Refusal { "bare sign", "a = -\n", 16 },
    Refusal { "word starting with t", "a = truth\n", 16 },
    Refusal { "integer above the range", "a = 9223372036854775808\n", 17 },
    Refusal { "integer below the range", "a = -9223372036854775809\n", 17 },
    Refusal { "ten decimal places", "a = 0.1234567890\n", 18 },
    Refusal { "decimal mantissa beyond 2^53", "a = 9007199254.740993\n", 19 },
    Refusal { "no separator in array", "a = [1 2]\n", 20 },
    Refusal { "unterminated array", "a = [1, 2\n", 21 },
    Refusal { "mixed integer and decimal", "a = [1, 1.5]\n", 22 },
    Refusal { "mixed tables and scalars", "a = [{ b = 1 }, 2]\n", 22 },
    Refusal { "65,537 array elements", "a = [" + [] { std::string s; for (int i = 0; i < 65537; ++i) s += "1,"; return s; }() + "]\n", 23 },
    Refusal { "header without bracket", "[a\n", 24 },
    Refusal { "double header without second bracket", "[[a]\n", 24 },
    Refusal { "text after a header", "[a] b\n", 25 },
    Refusal { "text after a value", "a = 1 2\n", 25 },
    Refusal { "duplicate key", "a = 1\na = 2\n", 26 },
    Refusal { "dotted key then header", "a.b = 1\n[a]\n", 27 },
    Refusal { "header twice", "[a]\n[a]\n", 27 },
    Refusal { "dotted key into a defined table", "[a.b]\n[a]\nb.c = 1\n", 27 },
    Refusal { "key then header", "a = 1\n[a]\n", 28 },
    Refusal { "header into a scalar", "a = 1\n[a.b]\n", 28 },
    Refusal { "inline array then double header", "t = [{ x = 1 }]\n[[t]]\n", 28 },
    Refusal { "header into an inline table", "a = { b = 1 }\n[a.c]\n", 28 },
    Refusal { "key over a table", "[a.b]\n[a]\nb = 1\n", 28 },
    Refusal { "inline table over a line end", "a = { b = 1,\nc = 2 }\n", 30 },
    Refusal { "comment inside an inline table", "a = { b = 1 # no\n}\n", 30 },
    Refusal { "bad separator in inline table", "a = { b = 1 c = 2 }\n", 31 }));

TEST (Toml, RefusalsCarryTheirPosition)
{
    // The literal is split because a hex escape takes in all hex digits that follow: in one piece,
    // the "a" of the key would become part of the last escape.
    const auto bom = errorOf ("\xEF\xBB\xBF" "a = 1\n");
    ASSERT_TRUE (bom);
    EXPECT_EQ (bom->line, 1);
    EXPECT_EQ (bom->column, 1);

    const auto lone = errorOf ("a = 1\nb = \"\xC3\xA9\" \rx\n");
    ASSERT_TRUE (lone);
    EXPECT_EQ (lone->code, 5);
    EXPECT_EQ (lone->line, 2);
    // Counted out: b is column 1, the opening quote 5, the letter 6, the closing quote 7, the
    // blank 8 and the carriage return 9.
    EXPECT_EQ (lone->column, 9);   // the two bytes of the accented letter count as one column

    // A parser error before a bad byte wins; the pre-scan's wins on a tie or earlier.
    EXPECT_EQ (errorOf ("a = 1 2\n\x01")->code, 25);
    EXPECT_EQ (errorOf ("a = \"x\x01")->code, 4);
}

TEST (Toml, WriterLimitIsRefusedByTheParser)
{
    // Array elements are no items, and the writer puts a blank after each comma:
    // seven long arrays fit into the text limit but their writing does not.
    std::string text;
    for (int a = 0; a < 7; ++a)
    {
        text += "a" + std::to_string (a) + "=[";
        // 65536 elements is the most an array may hold, and a trailing comma is allowed. Each
        // array takes 131,078 bytes, so seven make 917,546 and stay below 1,048,576. Written with
        // blanks they need about 1.37 million.
        for (int i = 0; i < 65536; ++i)
            text += "1,";
        text += "]\n";
    }
    // Makes sure that the refusal comes from the length of the writing and not from that of the
    // text.
    ASSERT_LE (text.size(), TomlParser::maxTextBytes);
    const auto e = errorOf (text);
    ASSERT_TRUE (e);
    EXPECT_EQ (e->code, 1);
}

TEST (Toml, ItemLimit)
{
    std::string text;
    // The keys all differ, as a repeated one would be refused as a duplicate first. The text stays
    // under its own limit, so only the number of items can be the cause.
    for (int i = 0; i < 65537; ++i)
        text += "k" + std::to_string (i) + "=1\n";
    ASSERT_LE (text.size(), TomlParser::maxTextBytes);
    EXPECT_EQ (errorOf (text)->code, 29);
}

// The other side of codes 7 and 8: exactly 256 bytes and exactly 16 segments are accepted.
TEST (Toml, KeyAndNestingLimitsPassAtTheLimit)
{
    EXPECT_FALSE (errorOf (std::string (256, 'k') + " = 1\n"));
    EXPECT_FALSE (errorOf ("a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p = 1\n"));
}

//==============================================================================
TEST (Toml, DecimalsStayExact)
{
    // The document is kept in a variable because the reference taken from it points into its tree.
    auto doc = parsed ("a = 1.0\nb = 1.10\nc = -0.0\nd = +2.5\ne = 1_000.000_1\n");
    const auto& a = doc.root.find ("a")->asDecimal();
    // A decimal is an integer mantissa and a number of places: 1.0 is 10 with one place. This
    // keeps 1.10 apart from 1.1, which a double could not do.
    EXPECT_EQ (a.mantissa, 10);
    EXPECT_EQ (a.places, 1);
    EXPECT_EQ (doc.root.find ("b")->asDecimal().places, 2);
    // An integer mantissa of 0 has no sign, so the minus needs a flag of its own.
    EXPECT_TRUE (doc.root.find ("c")->asDecimal().negativeZero);
    // The plus sign and the underscores are lost in writing; the number of places and the negative
    // zero are kept.
    EXPECT_EQ (rewritten ("a = 1.0\nb = 1.10\nc = -0.0\nd = +2.5\ne = 1_000.000_1\n"),
               "a = 1.0\nb = 1.10\nc = -0.0\nd = 2.5\ne = 1000.0001\n");
}

TEST (Toml, DecimalFromDouble)
{
    // Returns a copy, since auto drops the reference, so the result outlives the temporary value.
    const auto d = [] (double x, int places) { return TomlValue::decimal (x, places).asDecimal(); };
    EXPECT_EQ (d (-0.3, 3).mantissa, -300);
    EXPECT_EQ (d (0.25, 1).mantissa, 3);    // halves away from zero
    EXPECT_EQ (d (-0.25, 1).mantissa, -3);
    // Rounds to 0 at three places but keeps its sign through the flag.
    EXPECT_TRUE (d (-0.0001, 3).negativeZero);
    // 0 and 10 places are both outside the accepted range. An unusable input gives an invalid
    // decimal and not an exception, so callers have to ask isValid.
    EXPECT_FALSE (d (1.0, 0).isValid());
    EXPECT_FALSE (d (1.0, 10).isValid());
    EXPECT_FALSE (d (std::nan (""), 3).isValid());
    EXPECT_FALSE (d (1e300, 3).isValid());
    // The mantissa is 9007199254740992, exactly 2^53, which is the largest still accepted.
    EXPECT_TRUE (d (9007199254740.992, 3).isValid());
}

TEST (Toml, WriterRefusesWhatItCannotWrite)
{
    TomlDocument doc;
    doc.root.insert ("x", TomlValue::decimal (std::nan (""), 3));
    EXPECT_FALSE (TomlWriter::write (doc));

    TomlDocument empty;
    // A table array is written as one [[t]] header per table, so without tables there would be
    // nothing to write and the key would be lost.
    empty.root.insert ("t", TomlValue::tableArray ({}));
    EXPECT_FALSE (TomlWriter::write (empty));

    TomlDocument badKey;
    // The byte 0xFF never occurs in UTF-8, so the parser would refuse the resulting text.
    badKey.root.insert ("\xFF", TomlValue::integer (1));
    EXPECT_FALSE (TomlWriter::write (badKey));
}

TEST (Toml, TablesAndArraysRoundTrip)
{
    EXPECT_EQ (rewritten ("[[t]]\nx = 1\n[[t]]\nx = 2\n"), "[[t]]\nx = 1\n\n[[t]]\nx = 2\n");
    EXPECT_EQ (rewritten ("a = [1, 2, 3,]\n"), "a = [1, 2, 3]\n");
    EXPECT_EQ (rewritten ("a = [\n  1, # one\n  2\n]\n"), "a = [1, 2]\n");
    EXPECT_EQ (rewritten ("a = []\n"), "a = []\n");
    EXPECT_EQ (rewritten ("p = { x = 1, y = { z = true } }\n"), "p = { x = 1, y = { z = true } }\n");
    EXPECT_EQ (rewritten ("e = {}\n"), "e = {}\n");
    EXPECT_EQ (rewritten ("t = [{ a = 1 }, { a = 2 }]\n"), "t = [\n    { a = 1 },\n    { a = 2 },\n]\n");
    // z has to move ahead of the headers: written after [a.b] it would belong to that table.
    // Dotted keys come back as headers, including one for the table a, which has no values of its
    // own.
    EXPECT_EQ (rewritten ("a.b.c = 1\nz = 2\n"), "z = 2\n\n[a]\n\n[a.b]\nc = 1\n");
    // A header that comes late still puts x before its child, with its own key under it.
    EXPECT_EQ (rewritten ("[x.y]\n[x]\nk = 1\n"), "[x]\nk = 1\n\n[x.y]\n");
}

TEST (Toml, KeysAreQuotedOnlyWhenNeeded)
{
    TomlDocument doc;
    doc.root.insert ("bare_key-1", TomlValue::integer (1));
    doc.root.insert ("has space", TomlValue::integer (2));
    doc.root.insert ("", TomlValue::integer (3));
    EXPECT_EQ (TomlWriter::write (doc).value(), "bare_key-1 = 1\n\"has space\" = 2\n\"\" = 3\n");
    // The empty key is a valid key like any other, and inserting it again returns false.
    EXPECT_FALSE (doc.root.insert ("", TomlValue::integer (4)));
}

TEST (Toml, StringsRoundTripWithEscapes)
{
    // Holds what is awkward in either string form: a line end, runs of quotes, a backslash,
    // control characters and a quote right at the end, which could merge with the closing ones.
    const std::string tricky = "line one\nquote \" and \"\" and \\ back\ttab \x01 \x7F end\"";
    TomlDocument doc;
    doc.root.insert ("s", TomlValue::string (tricky));
    TomlTable inner;
    // An inline table may not run over a line end, so the same string is written in a single-line
    // form there. Both forms must read back to the same bytes.
    inner.isInline = true;
    inner.insert ("s", TomlValue::string (tricky));
    doc.root.insert ("t", TomlValue::table (std::move (inner)));

    const auto text = TomlWriter::write (doc).value();
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ (text.rfind ("s = \"\"\"\n", 0), 0u) << text;   // multi-line form directly in a table

    auto back = parsed (text);
    EXPECT_EQ (back.root.find ("s")->asString(), tricky);
    EXPECT_EQ (back.root.find ("t")->asTable().find ("s")->asString(), tricky);
}

TEST (Toml, MultiLineStringRules)
{
    // The line end right after the opening quotes is dropped, and CRLF becomes LF. A backslash at
    // the end of a line swallows the break and the indentation after it. Of the five closing
    // quotes the first two are content and the last three end the string.
    auto doc = parsed ("a = \"\"\"\r\nfirst\r\nsecond \\\n    third\"\"\"\"\"\nb = \"\\u00e9\\U0001F600\"\n");
    EXPECT_EQ (doc.root.find ("a")->asString(), "first\nsecond third\"\"");
    EXPECT_EQ (doc.root.find ("b")->asString(), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST (Toml, ValuesRecordTheirPositions)
{
    auto doc = parsed ("# c\n\n[t]\n  key = \"v\"\n");
    const auto& t = doc.root.find ("t")->asTable();
    EXPECT_EQ (t.headerLine, 3u);
    EXPECT_EQ (t.headerColumn, 1u);
    EXPECT_EQ (t.find ("key")->line, 4u);
    // The column is that of the value and not of the key: two blanks, then "key = " fills columns
    // 3 to 8.
    EXPECT_EQ (t.find ("key")->column, 9u);
}

TEST (Toml, IndexFindsEveryKeyInInsertionOrder)
{
    TomlTable table;
    std::vector<std::string> keys;
    // The fixed seed gives the same keys on each run. The lookup by index further down needs them
    // to be distinct, since a repeated key would add no entry and shift the later ones.
    std::mt19937 engine (7);
    for (int i = 0; i < 500; ++i)
        keys.push_back (std::to_string (engine()));
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_TRUE (table.insert (keys[i], TomlValue::integer ((int64_t) i)) || table.find (keys[i]) != nullptr);

    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ (table.entries()[i].key, keys[i]);
    for (auto& k : keys)
        ASSERT_NE (table.find (k), nullptr) << k;
    EXPECT_EQ (table.find ("absent"), nullptr);
}

//==============================================================================
TEST (Toml, ReaderCollectsFindingsWithPaths)
{
    auto doc = parsed ("a = 1\nb = \"x\"\n[\"sub table\"]\nc = 2\nd = 3\n");
    std::vector<TomlError> findings;
    TomlReader reader (doc.root, findings, false);
    std::string s;
    // A value of the wrong kind still counts as read, so a is not reported a second time as
    // unread.
    EXPECT_FALSE (reader.readString ("a", s));   // wrong kind
    EXPECT_TRUE (reader.requireString ("b", s));
    EXPECT_FALSE (reader.requireString ("missing", s));

    const auto* sub = reader.find ("sub table");
    ASSERT_NE (sub, nullptr);
    auto subReader = reader.subReader ("sub table", *sub);
    // Looking a key up is enough to mark it as read. Only d is left over, and finish reports it.
    subReader.find ("c");
    subReader.finish();
    reader.finish();
    // A second call must not add its findings again, so the total stays at three.
    reader.finish();   // once only

    ASSERT_EQ (findings.size(), 3u);
    EXPECT_EQ (findings[0].code, TomlError::wrongKind);
    EXPECT_EQ (findings[0].path, "a");
    EXPECT_EQ (findings[0].line, 1u);
    EXPECT_EQ (findings[0].column, 5u);
    EXPECT_EQ (findings[1].code, TomlError::missing);
    EXPECT_EQ (findings[2].code, TomlError::unread);
    // The path quotes a key as the text would have to, so the blank cannot be misread.
    EXPECT_EQ (findings[2].path, "\"sub table\".d");
    EXPECT_EQ (findings[2].tolerated, 0);
}

//==============================================================================
TEST (Toml, FuzzedInputsNeverCrashAndParseBackAfterWriting)
{
    const std::vector<std::string> seeds {
        "cabir = 1\nbox = \"4x12-closed\"\n[mic.a]\nx = -0.300\n",
        "a = [1, 2, 3]\nb = { c = \"d\", e = [true, false] }\n[[t]]\nk = 1.5\n",
        "s = \"\"\"\nmulti\nline\"\"\"\nq.\"quoted key\" = -0.0\n",
    };
    // Mostly characters with a meaning in TOML, plus a control character and the two halves of a
    // two-byte letter, which make broken UTF-8 when they land alone.
    const std::string alphabet = "[]{}=.,\"'#\\\n\r\t -+_0123456789abcdeftrux\xC3\xA9\x01";

    // A fixed seed repeats the same 4000 texts on each run, so a failure can be reproduced.
    std::mt19937 engine (20261231);
    for (int round = 0; round < 4000; ++round)
    {
        auto text = seeds[(size_t) round % seeds.size()];
        const int edits = 1 + (int) (engine() % 6);
        for (int e = 0; e < edits; ++e)
        {
            // The position may equal the length. That is valid for inserting at the end, while
            // erasing and overwriting check for it and then do nothing.
            const auto at = text.empty() ? 0 : engine() % (text.size() + 1);
            const auto c = alphabet[engine() % alphabet.size()];
            switch (engine() % 3)
            {
                case 0: text.insert (at, 1, c); break;
                case 1: if (at < text.size()) text.erase (at, 1); break;
                default: if (at < text.size()) text[at] = c; break;
            }
        }

        auto result = TomlParser::parse (text);
        if (auto* doc = std::get_if<TomlDocument> (&result))
        {
            // Anything the parser accepts can be written, and the writing reads back alike.
            const auto written = TomlWriter::write (*doc);
            ASSERT_TRUE (written) << text;
            auto again = TomlParser::parse (*written);
            ASSERT_TRUE (std::holds_alternative<TomlDocument> (again)) << *written;
            // The two writings are compared, not the first writing with the input, because the
            // writer may change spacing, order and comments.
            EXPECT_EQ (TomlWriter::write (std::get<TomlDocument> (again)), written);
        }
        else
        {
            const auto& e = std::get<TomlParseError> (result);
            // A refusal must carry a code from the known range, 0 to 31, and a line counted from
            // 1.
            EXPECT_GE (e.code, 0);
            EXPECT_LE (e.code, 31);
            EXPECT_GE (e.line, 1);
        }
    }
}
