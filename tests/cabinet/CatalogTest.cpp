/*
 * Checks the tables behind the cabinets: which boxes and microphones belong to which kind, the
 * help sections, the embedded files and the factory lists. A kind number runs through them, 1 for
 * bass and 2 for guitar. Outside those two the answers differ: kindOf gives 0 for a name it does
 * not know, helpFor and factoryCabinets fall back to bass, and fileText gives an empty text.
 * Embedded files go by two names: findBass and findGuitar take the resource name, fileText the
 * file name.
 */
#include "cabinet/EmbeddedResources.h"
#include "cabinet/FactoryCabinets.h"
#include "cabinet/cabir/CabCatalog.h"
#include "cabinet/cabir/synth/ModelTable.h"

#include <gtest/gtest.h>

#include <set>

using tamsvik::CabCatalog;
using tamsvik::EmbeddedResources;
namespace embedded = tamsvik::embedded;

TEST (CabCatalog, KindOfBoxNames)
{
    // Both names start with 2x10, so the size does not tell the kind; the whole name has to match,
    // in its exact case.
    EXPECT_EQ (CabCatalog::kindOf ("2x10-open"), 2);
    EXPECT_EQ (CabCatalog::kindOf ("2x10-plain"), 1);
    EXPECT_EQ (CabCatalog::kindOf (""), 0);
    EXPECT_EQ (CabCatalog::kindOf ("4X12-CLOSED"), 0);
    EXPECT_EQ (CabCatalog::bass().cabinets.size(), 28u);
    EXPECT_EQ (CabCatalog::guitar().cabinets.size(), 7u);
    EXPECT_EQ (CabCatalog::bass().title, "BASS CAB");
    EXPECT_EQ (CabCatalog::guitar().title, "GUITAR CAB");
}

TEST (CabCatalog, AllowedAcceptsEmptyOrListed)
{
    // An empty id means that no choice was made, so it passes even against an empty list.
    EXPECT_TRUE (CabCatalog::allowed ({}, ""));
    EXPECT_TRUE (CabCatalog::allowed (CabCatalog::guitar().micIds, "e906"));
    EXPECT_FALSE (CabCatalog::allowed (CabCatalog::guitar().micIds, "u47"));
}

TEST (CabCatalog, HelpForPicksTheTableOfTheKind)
{
    const auto& bass = CabCatalog::helpFor (1);
    // Addresses are compared, so helpFor must return a reference to the same table on each call
    // and not a copy.
    EXPECT_EQ (&CabCatalog::helpFor (0), &bass);
    EXPECT_EQ (&CabCatalog::helpFor (3), &bass);
    EXPECT_NE (&CabCatalog::helpFor (2), &bass);

    // Every box of a catalog has a cap section in its kind's table, and every
    // catalog microphone has its section.
    for (int kind : { 1, 2 })
    {
        const auto& catalog = kind == 2 ? CabCatalog::guitar() : CabCatalog::bass();
        // Collecting the names first makes each check below a plain lookup. The prefixes and
        // suffixes are part of the section names: a box is found as its name plus " cap", a
        // microphone as "mic-" plus its id.
        std::set<std::string> names;
        for (auto& s : CabCatalog::helpFor (kind).sections)
            names.insert (s.name);
        for (auto& box : catalog.cabinets)
            EXPECT_TRUE (names.count (box.name + " cap")) << box.name;
        for (auto& mic : catalog.micIds)
            EXPECT_TRUE (names.count ("mic-" + mic)) << mic;
        for (auto& voicing : catalog.voicings)
            EXPECT_TRUE (names.count ("speaker-" + voicing + "-paper")) << voicing;
        EXPECT_EQ (names.count ("defaults"), 1u);
    }
}

TEST (CabCatalog, HelpTextsHaveTheCombSection)
{
    for (auto* catalog : { &CabCatalog::bass(), &CabCatalog::guitar() })
    {
        // The header must stand alone on its line with CRLF endings. The search for a zero
        // character makes sure that the terminator of the embedded data did not get into the text.
        EXPECT_NE (catalog->helpText.find ("\r\n[comb]\r\n"), std::string::npos);
        EXPECT_EQ (catalog->helpText.find ('\0'), std::string::npos);
    }
}

TEST (CabCatalog, HelpParagraphsJoinLinesAndSkipNotes)
{
    // Only the lines between [comb] and the next header count. The note is skipped without ending
    // its paragraph, so one, two and three join with spaces, and the blank line then starts the
    // second paragraph.
    const std::string text = "# notes\r\n[other]\r\nnot this\r\n[comb]\r\none\r\n# a note inside\r\ntwo\r\nthree\r\n\r\nnext\r\n[after]\r\nno\r\n";
    EXPECT_EQ (CabCatalog::helpParagraphs (text, "comb"), (std::vector<std::string> { "one two three", "next" }));
    EXPECT_TRUE (CabCatalog::helpParagraphs (text, "missing").empty());
    EXPECT_EQ (CabCatalog::helpParagraphs (CabCatalog::guitar().helpText, "comb").size(), 2u);
}

//==============================================================================
TEST (EmbeddedResources, SetsKeepTheirNamesOrderAndCounts)
{
    EXPECT_EQ (embedded::bassCount, 74);
    EXPECT_EQ (embedded::guitarCount, 70);
    EXPECT_STREQ (embedded::bassFiles[3], "cabinets.txt");
    EXPECT_STREQ (embedded::bassFiles[4], "blues-01-1x15-fliptop.toml");
    // The resource name drops the dashes and turns the dot into an underscore. A name that would
    // start with a digit gets an underscore in front, as in _1x12closedhorn_toml below.
    EXPECT_STREQ (embedded::bassNames[4], "blues011x15fliptop_toml");
    EXPECT_STREQ (embedded::bassFiles[73], "8x8-ported-horn.toml");
    EXPECT_STREQ (embedded::bassNames[44], "_1x12closedhorn_toml");
    EXPECT_STREQ (embedded::guitarFiles[0], "guitar-cabinets.txt");
    EXPECT_STREQ (embedded::guitarNames[0], "guitarcabinets_txt");
    EXPECT_STREQ (embedded::guitarFiles[69], "4x12-half.toml");

    for (auto [names, count] : { std::pair { embedded::bassNames, embedded::bassCount }, std::pair { embedded::guitarNames, embedded::guitarCount } })
    {
        // A set keeps equal hashes once, so the sizes agree only if no two names within one kind
        // share a hash.
        std::set<uint32_t> hashes;
        for (int i = 0; i < count; ++i)
            hashes.insert (EmbeddedResources::hashOf (names[i]));
        EXPECT_EQ ((int) hashes.size(), count);
    }
}

TEST (EmbeddedResources, TextsAreCrlfUtf8AndZeroTerminated)
{
    for (int kind : { 1, 2 })
    {
        const auto count = kind == 2 ? embedded::guitarCount : embedded::bassCount;
        for (int i = 0; i < count; ++i)
        {
            const auto* data = kind == 2 ? embedded::guitarData[i] : embedded::bassData[i];
            const auto size = kind == 2 ? embedded::guitarSizes[i] : embedded::bassSizes[i];
            const std::string file = kind == 2 ? embedded::guitarFiles[i] : embedded::bassFiles[i];
            // The size leaves out the terminator, and the byte right after the data must be
            // readable and zero.
            EXPECT_EQ (data[size], 0) << file;
            const auto text = embedded::textOf (data, size);
            for (size_t k = 0; k < text.size(); ++k)
            {
                if (text[k] == '\n')
                {
                    // k > 0 guards the look back at k - 1. ASSERT ends the test at the first bare
                    // newline instead of reporting one failure for each line.
                    ASSERT_TRUE (k > 0 && text[k - 1] == '\r') << file << " at byte " << k;
                }
            }
        }
    }
}

TEST (EmbeddedResources, LookupsByResourceName)
{
    // Starting from -1 shows that the lookup itself sets the size, to 0 when it finds nothing.
    int size = -1;
    const auto* guitar = EmbeddedResources::findGuitar ("guitarcabinets_txt", size);
    ASSERT_NE (guitar, nullptr);
    EXPECT_EQ (size, embedded::guitarCabinetsTxtSize);
    EXPECT_EQ (std::string (guitar, 2), "# ");

    // The name exists, but in the guitar set; each function searches its own set only.
    EXPECT_EQ (EmbeddedResources::findBass ("guitarcabinets_txt", size), nullptr);
    EXPECT_EQ (size, 0);

    EXPECT_NE (EmbeddedResources::findBass ("cabinets_txt", size), nullptr);
    EXPECT_EQ (size, embedded::cabinetsTxtSize);
    EXPECT_NE (EmbeddedResources::findBass ("notice_txt", size), nullptr);
    EXPECT_EQ (size, embedded::noticeTxtSize);

    // The first name is a real file name, which is not a resource name. The last has one character
    // too many, so a matching beginning is not enough.
    for (const char* bad : { "guitar-cabinets.txt", "", "cabinets_txtx" })
    {
        size = -1;
        EXPECT_EQ (EmbeddedResources::findGuitar (bad, size), nullptr) << bad;
        EXPECT_EQ (size, 0);
    }
    EXPECT_EQ (EmbeddedResources::findBass (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, ForeignNameSharingAHashFindsNothing)
{
    // "Aa" and "BB" share the lookup's hash; so do names built from them.
    EXPECT_EQ (EmbeddedResources::hashOf ("Aa"), EmbeddedResources::hashOf ("BB"));
    const std::string name = embedded::bassNames[5];
    // Swap two characters c1 c2 for (c1 + 1) (c2 - 31): the hash stays, the name differs.
    std::string foreign = name;
    foreign[0] = (char) (foreign[0] + 1);
    foreign[1] = (char) (foreign[1] - 31);
    ASSERT_EQ (EmbeddedResources::hashOf (foreign.c_str()), EmbeddedResources::hashOf (name.c_str()));
    int size = -1;
    // After the hash has matched, the lookup still has to compare the name itself, or it would
    // return the data of another file.
    EXPECT_EQ (EmbeddedResources::findBass (foreign.c_str(), size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, FileTextOfTheKindsSet)
{
    EXPECT_FALSE (EmbeddedResources::fileText (2, "top12-01-4x12-selfish-gene.toml").empty());
    // The file exists in the guitar set, so asking for it under kind 1 must not find it.
    EXPECT_TRUE (EmbeddedResources::fileText (1, "top12-01-4x12-selfish-gene.toml").empty());
    EXPECT_TRUE (EmbeddedResources::fileText (0, "Rock-03-8x10-stack.toml").empty());
}

//==============================================================================
TEST (FactoryCabinets, TwelvePerKindInOrder)
{
    const auto& bass = tamsvik::face::factoryCabinets (1);
    EXPECT_EQ (&tamsvik::face::factoryCabinets (0), &bass);
    ASSERT_EQ (bass.size(), 12u);
    EXPECT_EQ (bass.front().label, "1: 8x10 STACK");
    EXPECT_EQ (bass.front().cabinet.box, "8x10-classic");
    EXPECT_EQ (bass[11].label, "12: 4x6 NEO");
    EXPECT_TRUE (bass[1].cabinet.mic_b.on);
    EXPECT_EQ (bass[1].cabinet.shift, 0.25);

    const auto& guitar = tamsvik::face::factoryCabinets (2);
    ASSERT_EQ (guitar.size(), 12u);
    EXPECT_EQ (guitar.front().label, "1: 4x12 SELFISH GENE");
    const auto& first = guitar.front().cabinet;
    EXPECT_EQ (first.speaker, "scoop");
    EXPECT_EQ (first.cone, "paper");
    EXPECT_TRUE (first.wall);
    EXPECT_TRUE (first.eq.on);
    EXPECT_EQ (first.eq.high_pass, 77.0);
    EXPECT_EQ (first.eq.low_pass, 6795.0);
    EXPECT_EQ (first.eq.high_pass_slope, 48);
    EXPECT_EQ (first.eq.low_pass_slope, 24);
    EXPECT_EQ (guitar[7].label, "8: 1x10 BEAGLE 2");

    // The number in front of the colon is the position in the list counted from 1, so label and
    // order must change together.
    for (size_t i = 0; i < guitar.size(); ++i)
        EXPECT_EQ (guitar[i].label.upToFirstOccurrenceOf (":", false, false), juce::String ((int) i + 1));

    // factoryCabinetText takes the name without .toml, unlike fileText, and also looks only in the
    // set of the given kind.
    EXPECT_TRUE (tamsvik::face::factoryCabinetText (1, "top12-01-4x12-selfish-gene").isEmpty());
    EXPECT_TRUE (tamsvik::face::factoryCabinetText (2, "top12-01-4x12-selfish-gene").startsWith ("name = \"TOP 12: 4x12 SELFISH GENE\"\r\n"));
    // The two escaped bytes form one UTF-8 character. CharPointer_UTF8 is needed because
    // juce::String expects plain ASCII from a bare char pointer.
    EXPECT_TRUE (tamsvik::face::factoryCabinetText (1, "rock-03-8x10-stack").contains (juce::CharPointer_UTF8 ("ROCK \xC2\xB7 8x10 STACK")));
}

TEST (FactoryCabinets, MissingFilesCloseUpTheNumbering)
{
    // The second name does not exist and the third belongs to the guitar set, so both are left out
    // for kind 1. The fourth entry then gets the number 2 and not 4.
    const auto list = tamsvik::face::buildFactoryCabinets (1, { "rock-03-8x10-stack", "no-such-file", "top12-01-4x12-selfish-gene", "punk-19-4x6-box" });
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[1].label, "2: 4x6 BOX");
}

struct ShortNameCase
{
    const char* full;
    const char* shortName;
};

class FactoryCabinetNames : public ::testing::TestWithParam<ShortNameCase> {};

TEST_P (FactoryCabinetNames, ShortName)
{
    EXPECT_EQ (tamsvik::face::shortCabinetName (GetParam().full), GetParam().shortName);
}

// The name is cut after the middle dot or the colon, but not where nothing would be left. So
// "ROCK" with a trailing dot comes back whole, while "A: B" with a trailing dot is cut at the
// colon and loses its last space.
INSTANTIATE_TEST_SUITE_P (FactoryCabinets, FactoryCabinetNames, ::testing::Values (
    ShortNameCase { "ROCK \xC2\xB7 8x10 STACK", "8x10 STACK" },
    ShortNameCase { "TOP 12: 4x12 MOONBOW", "4x12 MOONBOW" },
    ShortNameCase { "PLAIN NAME", "PLAIN NAME" },
    ShortNameCase { "ROCK \xC2\xB7 ", "ROCK \xC2\xB7 " },
    ShortNameCase { "A: B \xC2\xB7 ", "B \xC2\xB7" },
    ShortNameCase { "2x12 PORTED HORN -6 \xC2\xB7 MD421+U47", "MD421+U47" }));

TEST (FactoryCabinets, FullNameOfARawText)
{
    // This text has neither cabir nor box and could not be read as a description, yet its name is
    // found. Without a name key the result is empty.
    EXPECT_EQ (tamsvik::face::fullCabinetName ("name = \"ROCK \xC2\xB7 X\"\r\nstyle = \"Rock\""), "ROCK \xC2\xB7 X");
    EXPECT_EQ (tamsvik::face::fullCabinetName ("title = \"X\""), "");
}
