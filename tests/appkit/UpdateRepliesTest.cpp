/*
 * Checks the checker's static helpers directly, with no thread, settings or request. The tests
 * cover reading and comparing versions, the strict parser for service replies, the cleaning of
 * text for display and the choice of a release by its tag. Most are tables of input and expected
 * output, and one feeds the reply parser with damaged bodies.
 */
#include "appkit/UpdateChecker.h"

#include <gtest/gtest.h>

#include <random>

namespace quorvane::appkit
{
namespace
{
using Checker = UpdateChecker;

// The numbers are what parseVersion reads from the text, and valid is what isValidVersionText says
// of the same text. The two differ on purpose, as a text can give usable numbers and still not be
// valid.
struct VersionCase
{
    const char* text;
    int major, minor, patch;
    bool valid;
};

TEST (UpdateVersions, LenientAndStrictReadings)
{
    // The lenient reading keeps what it can: "1..3" gives 1, 0, 3 and a fourth part is ignored. A
    // part of seven digits or a leading blank gives all zeros. The strict one wants exactly three
    // numeric parts of up to six digits, with an optional v.
    const VersionCase cases[] = {
        { "1.2.3", 1, 2, 3, true },      { "v10.0.7", 10, 0, 7, true }, { "V1.2.3", 1, 2, 3, true },
        { "1.2", 1, 2, 0, false },       { "1.2.3.4", 1, 2, 3, false }, { "1.2.3-beta", 1, 2, 3, false },
        { "1..3", 1, 0, 3, false },      { "1234567.0.0", 0, 0, 0, false }, { "v", 0, 0, 0, false },
        { "", 0, 0, 0, false },          { "2", 2, 0, 0, false },       { "v01.2.3", 1, 2, 3, true },
        { "999999.999999.999999", 999999, 999999, 999999, true },      { "1.2.x", 1, 2, 0, false },
        { " 1.2.3", 0, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        const auto v = Checker::parseVersion (c.text);
        EXPECT_EQ (v.major, c.major) << c.text;
        EXPECT_EQ (v.minor, c.minor) << c.text;
        EXPECT_EQ (v.patch, c.patch) << c.text;
        EXPECT_EQ (Checker::isValidVersionText (c.text), c.valid) << c.text;
    }

    // The query text is rebuilt from the numbers, so the v, the leading zero and the suffix are
    // gone.
    EXPECT_EQ (Checker::versionQueryText ("v01.2.3"), "1.2.3");
    EXPECT_EQ (Checker::versionQueryText ("1.0.0-beta"), "1.0.0");
}

// A candidate must be valid to count, so "1.0" and "1.0.0-rc1" are never newer. The running
// version may be anything: an empty text or "beta" ranks below 0.0.1. Parts compare as numbers, so
// 1.2.9 is older than 1.2.10.
TEST (UpdateVersions, IsNewerComparesOnlyValidCandidates)
{
    const struct
    {
        const char *running, *candidate;
        bool newer;
    } cases[] = {
        { "1.0.0", "1.0.1", true },   { "1.0.0", "v1.0.1", true },    { "1.0.0", "1.0.0", false },
        { "1.0.0", "0.9.9", false },  { "1.0.0", "1.0", false },      { "1.0.0", "1.0.0-rc1", false },
        { "1.0.0", "0.0.0", false },  { "", "0.0.1", true },          { "beta", "0.0.1", true },
        { "1.9.9", "2.0.0", true },   { "1.2.10", "1.2.9", false },   { "1.2.0-beta", "1.2.0", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Checker::isNewer (c.running, c.candidate), c.newer) << c.running << " vs " << c.candidate;
}

// One code point for each length of encoding. 0xe9 needs two bytes: its upper bits 00011 give c3
// and its lower six bits 101001 give a9.
TEST (UpdateVersions, AppendUtf8WritesOneToFourBytes)
{
    const struct
    {
        juce::juce_wchar codePoint;
        const char* bytes;
    } cases[] = { { 'A', "A" }, { 0xe9, "\xc3\xa9" }, { 0x2019, "\xe2\x80\x99" }, { 0x1f3b8, "\xf0\x9f\x8e\xb8" } };

    for (const auto& c : cases)
    {
        std::string text;
        Checker::appendUtf8 (c.codePoint, text);
        EXPECT_EQ (text, c.bytes);
    }
}

//==============================================================================
struct ReplyCase
{
    // A std::string rather than a plain pointer, so that a body can hold a NUL byte.
    std::string body;
    bool accepted;
};

class ServiceReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P (ServiceReplies, AreAcceptedOnlyWhenStrictlyWellFormed)
{
    const auto reply = Checker::parseServiceReply (GetParam().body);
    EXPECT_EQ (reply.ok, GetParam().accepted) << GetParam().body;

    // A refused reply must come back empty, so that no field read before the fault can be used by
    // mistake.
    if (! reply.ok)
    {
        EXPECT_TRUE (reply.latest.isEmpty());
        EXPECT_TRUE (reply.url.isEmpty());
        EXPECT_TRUE (reply.notes.isEmpty());
        EXPECT_FALSE (reply.outdated);
    }
}

// Builds a reply with the given number of members: three are fixed and the rest are fillers.
// members (32) adds k3 to k31, which is 29. A count below 3 still gives the three.
std::string members (int count)
{
    std::string body = R"({"schema":1,"latest":"1.2.3","outdated":false)";

    for (int i = 3; i < count; ++i)
        body += ",\"k" + std::to_string (i) + "\":0";

    return body + "}";
}

// The three required members without braces, so that a row can add members or text around them.
const std::string base = R"("schema":1,"latest":"1.2.3","outdated":false)";

// Rows come in pairs around a limit: 32 members pass and 33 do not. An integer may go up to
// 9007199254740991, which is 2 to the power of 53 less 1; the next one is refused, yet passes when
// written with ".0". The version must have three parts, no v, no leading zeros and not be 0.0.0. A
// repeated name, a nested value or text after the object is refused, as are lone surrogates and
// bytes that are not valid UTF-8.
INSTANTIATE_TEST_SUITE_P (Table, ServiceReplies, ::testing::Values (
    ReplyCase { "{" + base + "}", true },
    ReplyCase { " \t\r\n{ " + base + " } \n", true },
    ReplyCase { R"({"schema":2,"latest":"1.2.3","outdated":false})", false },
    ReplyCase { R"({"schema":1,"latest":"v1.2.3","outdated":false})", false },
    ReplyCase { R"({"schema":1,"latest":"1.02.3","outdated":false})", false },
    ReplyCase { R"({"schema":1,"latest":"0.0.0","outdated":false})", false },
    ReplyCase { R"({"schema":1,"latest":"1.2","outdated":false})", false },
    ReplyCase { R"({"schema":1,"latest":"1.0.0","outdated":true})", true },
    ReplyCase { R"({"schema":1,"latest":"1.2.3"})", false },
    ReplyCase { R"({"schema":1,"latest":"1.2.3","outdated":"no"})", false },
    ReplyCase { "{" + base + R"(,"notes":5})", false },
    ReplyCase { "{" + base + R"(,"notes":null})", true },
    ReplyCase { "{" + base + R"(,"extra":{"a":1}})", false },
    ReplyCase { "{" + base + R"(,"extra":[1]})", false },
    ReplyCase { "{" + base + R"(,"schema":1})", false },
    ReplyCase { members (32), true },
    ReplyCase { members (33), false },
    ReplyCase { "{" + base + "} x", false },
    ReplyCase { "{" + base + ",}", false },
    ReplyCase { "{" + base + R"(,"n":9007199254740991})", true },
    ReplyCase { "{" + base + R"(,"n":-9007199254740991})", true },
    ReplyCase { "{" + base + R"(,"n":9007199254740992})", false },
    ReplyCase { "{" + base + R"(,"n":99999999999999999999999})", false },
    ReplyCase { "{" + base + R"(,"n":9007199254740992.0})", true },
    ReplyCase { "{" + base + R"(,"n":1e400})", true },
    ReplyCase { "{" + base + R"(,"n":01})", false },
    ReplyCase { "{" + base + R"(,"n":1.})", false },
    ReplyCase { "{" + base + R"(,"n":-})", false },
    ReplyCase { "{" + base + R"(,"n":1e})", false },
    ReplyCase { "{" + base + R"(,"s":"a\u0000b"})", false },
    ReplyCase { "{" + base + R"(,"s":"\ud83c\udfb8"})", true },
    ReplyCase { "{" + base + R"(,"s":"\udfb8"})", false },
    ReplyCase { "{" + base + R"(,"s":"\ud83c x"})", false },
    ReplyCase { "{" + base + R"(,"s":"\UABCD"})", false },
    ReplyCase { "{" + base + R"(,"s":"\x"})", false },
    ReplyCase { "{" + base + R"(,"s":"\"\\\/\b\f\n\r\t\u00e9\u00E9"})", true },
    ReplyCase { "{" + base + ",\"s\":\"tab\there\"}", false },
    ReplyCase { "{" + base + ",\"s\":\"caf\xc3\xa9\"}", true },
    ReplyCase { "{" + base + ",\"s\":\"\xc0\xaf\"}", false },
    ReplyCase { "{" + base + ",\"s\":\"\xed\xa0\x80\"}", false },
    ReplyCase { "{" + base + ",\"s\":\"\xf4\x90\x80\x80\"}", false },
    ReplyCase { "{" + base + ",\"s\":\"\xe2\x80\"}", false },
    ReplyCase { "{" + base + ",\"s\":\"\xff\"}", false },
    ReplyCase { "{" + base + "}" + std::string (1, '\0'), false },
    ReplyCase { "{" + base + R"(,"s":"unterminated})", false },
    ReplyCase { "", false },
    ReplyCase { "{}", false },
    ReplyCase { "[]", false },
    ReplyCase { "{" + base + R"(,"t":true,"f":false,"z":null})", true },
    ReplyCase { "{" + base + R"(,"t":tru})", false }));

TEST (ServiceReply, TakesUrlAndNotesOnlyAsStrings)
{
    auto reply = Checker::parseServiceReply (R"({"schema":1,"latest":"2.0.1","outdated":true,"url":"https://x.example/d","notes":"Fixes"})");
    ASSERT_TRUE (reply.ok);
    EXPECT_EQ (reply.latest, "2.0.1");
    EXPECT_TRUE (reply.outdated);
    EXPECT_EQ (reply.url, "https://x.example/d");
    EXPECT_EQ (reply.notes, "Fixes");

    reply = Checker::parseServiceReply (R"({"schema":1,"latest":"2.0.1","outdated":false,"url":7})");
    ASSERT_TRUE (reply.ok);
    EXPECT_TRUE (reply.url.isEmpty());
    EXPECT_TRUE (reply.notes.isEmpty());
}

TEST (ServiceReply, SurvivesRandomBytes)
{
    // The fixed seed gives the same bodies in every run, so a failure can be repeated.
    std::mt19937 random (34);
    const std::string seed = R"({"schema":1,"latest":"1.2.3","outdated":false,"notes":"a\u00e9\ud83c\udfb8","url":"https://a.b/c"})";

    for (int round = 0; round < 20000; ++round)
    {
        auto body = seed;

        // Overwrites one to four bytes at random places; a place can be hit twice or get the byte
        // it already had.
        for (int flips = 1 + (int) (random() % 4); flips > 0; --flips)
            body[random() % body.size()] = (char) (random() % 256);

        // About one body in three is also cut short, to anything from nothing at all to one byte
        // less than its full length.
        if (random() % 3 == 0)
            body.resize (random() % body.size());

        const auto reply = Checker::parseServiceReply (body);

        // Either verdict is fine for a damaged body. What must hold is that an accepted one still
        // has a valid version.
        if (reply.ok)
        {
            EXPECT_TRUE (Checker::isValidVersionText (reply.latest));
        }
    }
}

//==============================================================================
TEST (SanitiseText, KeepsPrintableTextOnly)
{
    // Tabs and carriage returns become blanks, line feeds stay, and blanks and line feeds at both
    // ends go. Invisible characters, such as direction marks and zero width spaces, are dropped.
    // At the first invalid byte the text ends, so "x", a stray ff and "y" give only "x".
    const struct
    {
        std::string in;
        const char* out;
    } cases[] = {
        { "a\tb\xe2\x80\x8b" "c", "a bc" },
        { "  line one\nline two \n\n", "line one\nline two" },
        { "ok\r\nnext", "ok \nnext" },
        { "x\xffy", "x" },
        { "  x \xe2\x80", "x" },
        { "\xe2\x80\xaeRTL\xe2\x81\xa6!\xef\xbb\xbf", "RTL!" },
        { "a\x7f\xc2\x85" "b\xd8\x9c" "c\xe2\x80\xa8" "d", "abcd" },
        { "tag\xf3\xa0\x80\x81" "end", "tagend" },
        { "caf\xc3\xa9 \xf0\x9f\x8e\xb8", "caf\xc3\xa9 \xf0\x9f\x8e\xb8" },
        { std::string ("a\0b", 3), "ab" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Checker::sanitiseText (c.in), juce::String (juce::CharPointer_UTF8 (c.out))) << c.in;

    // The limit is 1000 characters, and the rest is cut off without a mark.
    EXPECT_EQ (Checker::sanitiseText (std::string (1500, 'q')), juce::String::repeatedString ("q", 1000));
    // Dropped code points do not count towards the limit.
    EXPECT_EQ (Checker::sanitiseText (std::string (600, '\x01') + std::string (1200, 'q')).length(), 1000);
}

// Blanks around the tag go first. The v is dropped only if a valid version remains, so "v1.2" and
// "version" come back unchanged.
TEST (ReleaseTags, VersionFromTagStripsOnlyAValidLeadingV)
{
    const std::pair<const char*, const char*> cases[] = {
        { " v1.2.3 ", "1.2.3" }, { "V0.1.0", "0.1.0" }, { "1.2.3", "1.2.3" }, { "v1.2", "v1.2" }, { "version", "version" }, { "", "" },
    };

    for (const auto& [tag, version] : cases)
        EXPECT_EQ (Checker::versionFromTag (tag), version) << tag;
}

// The result is an index into the list, or -1 if nothing qualifies. The flag beside each tag says
// whether that release may be chosen at all.
TEST (ReleaseTags, PickReleaseTakesTheFirstOfTheNewest)
{
    const std::vector<Checker::ReleaseCandidate> list {
        { "amp-v1.2.0", false }, { "amp-v1.1.0", true }, { "amp-v1.1.0", true }, { "other-v9.0.0", true },
    };
    // Entry 0 is newer but not eligible, entries 1 and 2 tie at 1.1.0 and the first wins, and
    // entry 3 has another prefix.
    EXPECT_EQ (Checker::pickRelease (list, "amp-"), 1);
    EXPECT_EQ (Checker::pickRelease (list, "bass-"), -1);
    // Nothing after the prefix, version 0.0.0 and a prefix in different case all disqualify a tag.
    EXPECT_EQ (Checker::pickRelease ({ { "amp-", true }, { "amp-v0.0.0", true }, { "Amp-v2.0.0", true } }, "amp-"), -1);
    // Versions are compared as numbers: 1.0.10 beats 1.0.9, which a comparison of the texts would
    // get wrong.
    EXPECT_EQ (Checker::pickRelease ({ { "amp-1.0.0", true }, { "amp-1.0.10", true }, { "amp-1.0.9", true } }, "amp-"), 1);
    EXPECT_EQ (Checker::pickRelease ({ { "v2.0.0", true }, { "v3.0.0", true } }, ""), 1);
    EXPECT_EQ (Checker::pickRelease ({}, ""), -1);
}
} // namespace
} // namespace quorvane::appkit
