/*
 * Checks how a cabir::State turns into TOML text and back through three calls: write makes the
 * text, read checks syntax, types and ranges, and parse also checks the box and microphone names
 * against the catalog. The helpers build a valid text and change one piece of it, so that a
 * refusal comes from that piece. Fixed cases cover layout, rounding, ranges and snapping; the
 * embedded presets and seeded random edits then go through the same round trip. An empty box can
 * be written but not read back, which is why withBox supplies one.
 */
#include "cabinet/EmbeddedResources.h"
#include "cabinet/cabir/CabDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using tamsvik::CabDescription;

namespace
{
    // The exact layout: 8 root lines, 7 for mic a and 9 for mic b, counting the blank line before
    // each table, 24 in all. The decimals belong to the format: three for x, y, distance, blend
    // and shift, one for angle, none for horn_db. Mic a has no model line until a model is set,
    // while b starts with u87.
    const std::string defaultText =
        "cabir = 1\nbox = \"\"\nback = \"own\"\nhorn = true\nhorn_db = 0\nblend = 0.500\nalign = true\ninvert = false\n"
        "\n[mic.a]\non = true\nx = -0.300\ny = 0.000\ndistance = 0.050\nangle = 0.0\n"
        "\n[mic.b]\non = false\nmodel = \"u87\"\nx = 0.400\ny = 0.000\ndistance = 0.250\nangle = 0.0\nshift = 0.000\n";

    cabir::State withBox (const char* box = "4x12-closed")
    {
        cabir::State s;
        s.box = box;
        return s;
    }

    // Changes the first occurrence only, so "x = -0.300" hits mic a. The searched text must be
    // present: otherwise find gives npos and replace throws std::out_of_range.
    std::string replaced (std::string text, const std::string& from, const std::string& to)
    {
        return text.replace (text.find (from), from.size(), to);
    }

    /** A description with one root line replaced (or added before [mic.a]). */
    std::string withRootLine (const std::string& key, const std::string& line)
    {
        // The extra newline in front lets the very first line, cabir, match the same pattern as
        // the lines below it. substr takes it off again at the end.
        auto text = "\n" + CabDescription::write (withBox());
        const auto at = text.find ("\n" + key + " = ");
        if (at != std::string::npos)
        {
            // Searching from at + 1 skips the newline in front of the key. Only the characters
            // between the two newlines are replaced, so the neighbouring lines stay intact.
            const auto end = text.find ('\n', at + 1);
            text.replace (at + 1, end - at - 1, line);
        }
        else
        {
            // In TOML a key below a table header belongs to that table, so a new root key has to
            // go above [mic.a], the first header. The line passed in may itself hold several
            // lines.
            text.insert (text.find ("\n[mic.a]"), "\n" + line);
        }
        return text.substr (1);
    }
}

TEST (CabDescription, DefaultStateWritesTheTwentyFourLines)
{
    const auto text = CabDescription::write (cabir::State {});
    EXPECT_EQ (text, defaultText);
    EXPECT_EQ (text.size(), 264u);
    EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), 24);

    // Its box is empty, so it does not read back.
    EXPECT_FALSE (CabDescription::read (text));
}

TEST (CabDescription, WritesOptionalKeysOnlyWhenSet)
{
    auto s = withBox();
    s.speaker = "dark";
    s.wall = true;
    s.cone = "paper";
    s.room = "studio";
    s.mic_a.model = "sm57";
    // Turning the eq on writes the whole section with its defaults, including bells that were not
    // changed, such as bell3.
    s.eq.on = true;
    const auto text = CabDescription::write (s);
    for (const char* line : { "speaker = \"dark\"\n", "wall = true\n", "cone = \"paper\"\n", "room = \"studio\"\n",
                              "model = \"sm57\"\n", "[eq]\non = true\nhigh_pass = 0\nlow_pass = 0\nhigh_pass_slope = 12\nlow_pass_slope = 12\n",
                              "[eq.bell3]\nhz = 3500\ndb = 0.0\nq = 1.00\n" })
        EXPECT_NE (text.find (line), std::string::npos) << line << " in\n" << text;

    const auto plain = CabDescription::write (withBox());
    for (const char* key : { "speaker", "wall", "cone", "room", "[eq]" })
        EXPECT_EQ (plain.find (key), std::string::npos) << key;
}

TEST (CabDescription, RoundsAtTheWrittenPlaces)
{
    auto s = withBox();
    // 0.25 and the 250.5 below are exact in binary and lie midway between two written values. They
    // must round away from zero, to 0.3 and 251; rounding half to even would give 0.2 and 250.
    s.mic_a.angle = 0.25;
    s.mic_b.angle = 0.0;
    // back can hold numbers that have no word. They are not refused: 7 is written as half, and the
    // -5 further down as own.
    s.back = 7;
    // A changed bell is enough to get its frequency written; eq.on is not set in this test.
    s.eq.bells[0].hz = 250.5;
    auto text = CabDescription::write (s);
    EXPECT_NE (text.find ("[mic.a]\non = true\nx = -0.300\ny = 0.000\ndistance = 0.050\nangle = 0.3\n"), std::string::npos) << text;
    EXPECT_NE (text.find ("back = \"half\""), std::string::npos);
    EXPECT_NE (text.find ("hz = 251\n"), std::string::npos);

    s.back = -5;
    EXPECT_NE (CabDescription::write (s).find ("back = \"own\""), std::string::npos);

    // A value just below zero keeps its sign; one out of the reader's range is held to it.
    s.shift = -0.0001;
    // Rounding alone would give 1.501, past the limit, and the text would then be refused when
    // read.
    s.mic_a.x = 1.5006;
    text = CabDescription::write (s);
    EXPECT_NE (text.find ("shift = -0.000\n"), std::string::npos) << text;
    EXPECT_NE (text.find ("x = 1.500\n"), std::string::npos) << text;
    EXPECT_TRUE (CabDescription::read (text));
}

TEST (CabDescription, UnwritableNumberGivesAnEmptyText)
{
    auto s = withBox();
    // One NaN voids the whole text, so a caller has to test for an empty result. blend is written
    // with decimals and horn_db as an integer, and both must notice it.
    s.blend = std::nan ("");
    EXPECT_EQ (CabDescription::write (s), "");
    s = withBox();
    s.horn_db = std::nan ("");
    EXPECT_EQ (CabDescription::write (s), "");
}

TEST (CabDescription, WriteThenReadKeepsEveryMember)
{
    // Each number already fits its written places, such as 0.125 with three decimals, 12.5 with
    // one and 0.71 with two, and the slopes 48 and 6 are values that reading leaves alone. Only so
    // can the states be compared for exact equality.
    cabir::State s;
    s.box = "2x12-vertical";
    s.back = cabir::State::half;
    s.speaker = "dark";
    s.wall = true;
    s.cone = "paper";
    // The inner quotes must not end the string early when it is read back.
    s.room = "hall \"A\"";
    s.horn = false;
    s.horn_db = -6.0;
    s.mic_a = { false, "e906", 0.125, -1.5, 2.0, 90.0 };
    // A missing model key for b reads as u87, so the writer has to write the empty string out.
    s.mic_b = { true, "", -0.5, 0.25, 0.001, 12.5 };   // an empty model of b stays empty
    s.blend = 1.0;
    s.align = false;
    s.invert = true;
    s.shift = -2.0;
    s.eq.on = true;
    s.eq.high_pass = 80.0;
    s.eq.low_pass = 9000.0;
    s.eq.high_pass_slope = 48;
    s.eq.low_pass_slope = 6;
    s.eq.bells[1] = { 1200.0, -3.5, 0.71 };

    const auto back = CabDescription::read (CabDescription::write (s));
    ASSERT_TRUE (back);
    EXPECT_EQ (*back, s);
}

TEST (CabDescription, TextValuesThatLookLikeHeadersReadBackAsWritten)
{
    // A value holding the header pair the writer folds away must stay whole.
    const std::string found = "cabir = 1\nbox = \"x\"\nspeaker = \"\"\"[mic]\n\n[mic.a]\"\"\"\n";
    const auto read = CabDescription::read (found);
    ASSERT_TRUE (read);
    ASSERT_EQ (read->speaker, "[mic]\n\n[mic.a]");

    // The leading newline is a case of its own: TOML drops a newline that directly follows opening
    // triple quotes.
    for (const char* text : { "[mic]\n\n[mic.a]", "\n[mic]\n\n[mic.a]\n", "[mic]\n\n[mic.a]\n[mic]\n\n[mic.a]" })
    {
        cabir::State s;
        s.box = "2x12-vertical";
        s.speaker = text;
        s.cone = text;
        s.room = text;
        s.mic_a.model = "[mic]";

        const auto written = CabDescription::write (s);
        const auto back = CabDescription::read (written);
        ASSERT_TRUE (back) << written;
        EXPECT_EQ (*back, s) << written;
        EXPECT_EQ (CabDescription::write (*back), written);
    }
}

TEST (CabDescription, CarriageReturnsReadAlike)
{
    auto s = withBox();
    s.mic_a.model = "sm57";
    auto text = CabDescription::write (s);
    std::string crlf;
    for (auto c : text)
        crlf += c == '\n' ? std::string ("\r\n") : std::string (1, c);
    EXPECT_EQ (CabDescription::read (crlf), CabDescription::read (text));
    // Two refused reads would also compare equal, so success is checked separately.
    EXPECT_TRUE (CabDescription::read (crlf));
}

// A text and whether read should accept it; name identifies the case when the expectation fails.
struct ReadCase
{
    const char* name;
    std::string text;
    bool reads;
};

class CabDescriptionRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P (CabDescriptionRead, AcceptsOrRefuses)
{
    const auto& c = GetParam();
    EXPECT_EQ (CabDescription::read (c.text).has_value(), c.reads) << c.name << "\n" << c.text;
}

// Numbers out of range and values of the wrong type are refused, while unknown keys and unknown
// back words pass. horn_db takes integers only, so -6 reads and -6.5 does not, but blend takes the
// integer 1 as well as a decimal. The cases that append [eq] rely on the plain text having no such
// table, because TOML forbids defining one twice.
INSTANTIATE_TEST_SUITE_P (CabDescription, CabDescriptionRead, ::testing::Values (
    ReadCase { "written text", CabDescription::write (withBox()), true },
    ReadCase { "horn_db -6", withRootLine ("horn_db", "horn_db = -6"), true },
    ReadCase { "horn_db as a decimal", withRootLine ("horn_db", "horn_db = -6.5"), false },
    ReadCase { "horn_db above 0", withRootLine ("horn_db", "horn_db = 3"), false },
    ReadCase { "blend as the integer 1", withRootLine ("blend", "blend = 1"), true },
    ReadCase { "blend above 1", withRootLine ("blend", "blend = 1.001"), false },
    ReadCase { "blend as a string", withRootLine ("blend", "blend = \"0.5\""), false },
    ReadCase { "huge integer", withRootLine ("blend", "blend = 900719925474100"), false },
    ReadCase { "cabir 2", withRootLine ("cabir", "cabir = 2"), false },
    ReadCase { "cabir as a string", withRootLine ("cabir", "cabir = \"1\""), false },
    ReadCase { "no cabir key", withRootLine ("cabir", "version = 1"), false },
    ReadCase { "no box key", withRootLine ("box", "boxes = \"4x12-closed\""), false },
    ReadCase { "empty box", withRootLine ("box", "box = \"\""), false },
    ReadCase { "unknown keys", withRootLine ("name", "name = \"X\"\nstyle = \"Rock\"\nextra = [1, 2]"), true },
    ReadCase { "unknown back word", withRootLine ("back", "back = \"sideways\""), true },
    ReadCase { "mic is no table", withRootLine ("mic", "mic = 3"), false },
    ReadCase { "x out of range", replaced (CabDescription::write (withBox()), "x = -0.300", "x = -1.600"), false },
    ReadCase { "distance at its lower bound", replaced (CabDescription::write (withBox()), "distance = 0.050", "distance = 0.001"), true },
    ReadCase { "shift out of range", replaced (CabDescription::write (withBox()), "shift = 0.000", "shift = 2.5"), false },
    ReadCase { "slope of 5", CabDescription::write (withBox()) + "[eq]\nhigh_pass_slope = 5\n", false },
    ReadCase { "slope of 49", CabDescription::write (withBox()) + "[eq]\nlow_pass_slope = 49\n", false },
    ReadCase { "bell q below range", CabDescription::write (withBox()) + "[eq.bell2]\nq = 0.05\n", false },
    ReadCase { "bell table of wrong kind", CabDescription::write (withBox()) + "[eq]\nbell1 = 2\n", false },
    ReadCase { "unknown key in a bell", CabDescription::write (withBox()) + "[eq.bell2]\nwidth = 3\n", true },
    ReadCase { "parse error", "cabir = 1\nbox = \"x\"\nblend = 0.5.0\n", false }));

TEST (CabDescription, ReadsSnapsAndNames)
{
    // A refused text becomes a default State here instead of an empty optional.
    const auto readWith = [] (const std::string& extra)
    {
        return CabDescription::read (CabDescription::write (withBox()) + extra).value_or (cabir::State {});
    };
    EXPECT_EQ (readWith ("[eq]\nhigh_pass_slope = 10\n").eq.high_pass_slope, 12);
    // 30 is 6 away from 24 and 18 away from 48, so it goes down. The 36 below is 12 away from both
    // and goes up to 48.
    EXPECT_EQ (readWith ("[eq]\nhigh_pass_slope = 30\n").eq.high_pass_slope, 24);
    EXPECT_EQ (readWith ("[eq]\nlow_pass_slope = 36\n").eq.low_pass_slope, 48);
    EXPECT_EQ (readWith ("[eq]\nlow_pass_slope = 8\n").eq.low_pass_slope, 6);

    EXPECT_EQ (CabDescription::read (withRootLine ("back", "back = \"ported\""))->back, cabir::State::ported);
    EXPECT_EQ (CabDescription::read (withRootLine ("back", "back = \"sideways\""))->back, cabir::State::own);
    EXPECT_EQ (CabDescription::read (withRootLine ("blend", "blend = 1"))->blend, 1.0);

    // A text without mic b's model keeps the default model.
    auto text = CabDescription::write (withBox());
    // 14 is the length of the model line with its newline, so the whole line goes and nothing
    // else.
    text.erase (text.find ("model = \"u87\"\n"), 14);
    EXPECT_EQ (CabDescription::read (text)->mic_b.model, "u87");
}

TEST (CabDescription, ParseChecksTheCatalog)
{
    // The box name decides the kind, and the kind decides which microphones are allowed. That is
    // why u47 fails with 4x12-closed and passes with 8x10-classic further down.
    auto s = withBox ("4x12-closed");
    s.mic_a.model = "e906";
    EXPECT_TRUE (CabDescription::parse (CabDescription::write (s)));

    s.mic_a.model = "u47";   // a bass microphone only
    EXPECT_FALSE (CabDescription::parse (CabDescription::write (s)));

    s.mic_a.model = "";
    s.mic_b.model = "d112";   // checked even while take b is off
    EXPECT_FALSE (CabDescription::parse (CabDescription::write (s)));

    // Starting from a new State also drops the d112 left in mic b.
    s = withBox ("8x10-classic");
    s.mic_a.model = "u47";
    EXPECT_TRUE (CabDescription::parse (CabDescription::write (s)));

    // The catalog match is case-sensitive, and only parse makes it: read accepts the same text.
    EXPECT_FALSE (CabDescription::parse (CabDescription::write (withBox ("4X12-CLOSED"))));
    EXPECT_TRUE (CabDescription::read (CabDescription::write (withBox ("4X12-CLOSED"))));
}

TEST (CabDescription, EveryPresetParsesWritesAndParsesAlike)
{
    int presets = 0;
    for (int kind : { 1, 2 })
    {
        const auto count = kind == 2 ? tamsvik::embedded::guitarCount : tamsvik::embedded::bassCount;
        for (int i = 0; i < count; ++i)
        {
            const std::string file = kind == 2 ? tamsvik::embedded::guitarFiles[i] : tamsvik::embedded::bassFiles[i];
            // The length test comes first because size() - 5 would wrap around for a shorter name
            // and make substr throw.
            if (file.size() < 5 || file.substr (file.size() - 5) != ".toml")
                continue;
            ++presets;

            const auto text = tamsvik::EmbeddedResources::fileText (kind, file);
            EXPECT_NE (text.find ("\r\n"), std::string::npos) << file;
            // A search with rfind from position 0 can match only at the start, so name must be the
            // first key.
            EXPECT_EQ (text.rfind ("name = \"", 0), 0u) << file;
            EXPECT_NE (text.find ("\r\nstyle = \""), std::string::npos) << file;

            const auto first = CabDescription::parse (text);
            ASSERT_TRUE (first) << file;
            const auto written = CabDescription::write (*first);
            EXPECT_NE (written, text) << file;
            const auto second = CabDescription::parse (written);
            ASSERT_TRUE (second) << file;
            // This holds only while the preset's numbers fit the written places; a finer value
            // would be rounded by write and come back different.
            EXPECT_EQ (*second, *first) << file;
        }
    }
    // The two sets hold 74 + 70 = 144 files, and five of them do not end in .toml, which leaves
    // 139.
    EXPECT_EQ (presets, 70 + 69);
}

TEST (CabDescription, FuzzedDescriptionsReadBackAlikeOrNotAtAll)
{
    auto s = withBox ("2x12-open");
    s.mic_a.model = "md421";
    s.mic_b.on = true;
    s.eq.on = true;
    s.eq.bells[2].db = 2.5;
    const auto text = CabDescription::write (s);

    // Quotes, brackets, #, = and the newline carry structure in TOML, so an edit can break a
    // string, a header or a line as well as a number.
    const std::string alphabet = "0123456789.-+ \"=[]\n#abcxyz";
    // The standard fixes the sequence of mt19937, so this seed gives the same edits on each run.
    std::mt19937 engine (4103);
    int read = 0;
    for (int round = 0; round < 3000; ++round)
    {
        auto mutated = text;
        const int edits = 1 + (int) (engine() % 3);
        // Edits overwrite and never insert, so the length stays the same. Two edits may hit the
        // same place, and a character may be replaced by itself.
        for (int e = 0; e < edits; ++e)
            mutated[engine() % mutated.size()] = alphabet[engine() % alphabet.size()];

        const auto state = CabDescription::read (mutated);
        if (! state)
            continue;
        ++read;
        // Whatever reads also writes, and the writing reads back as the same cabinet.
        const auto again = CabDescription::read (CabDescription::write (*state));
        ASSERT_TRUE (again) << mutated;
        // Texts are compared rather than states, because the first write may round a value that
        // was read with more decimals.
        EXPECT_EQ (CabDescription::write (*again), CabDescription::write (*state)) << mutated;
        // The result is not used; the call only has to return for a damaged text.
        CabDescription::parse (mutated);
    }
    // Without at least one text that still reads, the checks in the loop would not have run.
    EXPECT_GT (read, 0);
}
