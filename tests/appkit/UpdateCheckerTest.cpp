/*
 * Checks what one update check asks for, what it reports and what it leaves in the settings file.
 * A table of scripted service replies runs through checkOnce, and the settings are then read back
 * from disk. Further tests cover refused configurations, the clean-up of a stored version, the
 * timeout range and the callback rules. The ReleaseFeed tests clear the service id and name a
 * repository, which makes the checker read releases from GitHub.
 */
#include "appkit/UpdateCheckerFakes.h"

#include <gtest/gtest.h>

namespace quorvane::appkit::test
{
namespace
{
const std::string upToDate = R"({"schema":1,"latest":"1.0.0","outdated":false})";
const std::string newer = R"({"schema":1,"latest":"1.1.0","outdated":true,"url":"https://velmora.example/get/1.1.0","notes":"New\u200b cabs\u0007"})";

// One scripted reply with the expected Result and the expected settings. In the table, reached and
// lastCheckStored go together: the time of the check is stored only when the service itself
// answered.
struct CheckCase
{
    const char* name;
    FakeServer::Script script;
    bool ok, newer, reached;
    const char* latest;
    const char* url;
    // The settings after the result was delivered.
    const char* seenLatest;
    bool lastCheckStored;
};

// Splits a body into pieces of the given size, the last one shorter if need be: the 46 bytes of
// upToDate in sizes of 16 give 16, 16 and 14. size must not be zero, or the loop would never
// advance.
std::vector<std::string> chunksOf (const std::string& body, size_t size)
{
    std::vector<std::string> chunks;

    for (size_t at = 0; at < body.size(); at += size)
        chunks.push_back (body.substr (at, size));

    return chunks;
}

// Pads in front, where JSON allows blanks, so that only the length of the body changes. total must
// be at least the size of the body, as the subtraction is unsigned.
std::string paddedTo (const std::string& body, size_t total)
{
    return std::string (total - body.size(), ' ') + body;
}

class UpdateChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P (UpdateChecks, DeliverOneResultAndKeepTheSettings)
{
    const auto& c = GetParam();
    CheckerFixture fixture;
    // A version above the running 1.0.0 and different from those in the replies. Afterwards it
    // tells three outcomes apart: still 1.0.5 after a failed check, 1.1.0 after a newer version,
    // empty after a reply with nothing newer.
    fixture.settings().setValue ("updateLastSeenLatest", "1.0.5");
    // Written to disk now, so that a check that changes nothing still leaves 1.0.5 for
    // reloadedSettings to find.
    fixture.settings().saveIfNeeded();
    fixture.server->script = c.script;

    const auto result = fixture.checkOnce();
    EXPECT_EQ (result.ok, c.ok);
    EXPECT_EQ (result.newer, c.newer);
    EXPECT_EQ (result.reached, c.reached);
    EXPECT_EQ (result.latest, c.latest);
    EXPECT_EQ (result.url, c.url);
    EXPECT_EQ (fixture.server->requests.load(), 1);

    // Read from disk rather than from the fixture's own object, so a value the checker set but did
    // not save would fail the test.
    const auto stored = fixture.reloadedSettings();
    EXPECT_EQ (stored->getValue ("updateLastSeenLatest"), c.seenLatest);
    EXPECT_EQ (stored->containsKey ("updateLastCheckEpoch"), c.lastCheckStored);

    if (c.lastCheckStored)
    {
        // The time is stored in seconds, not milliseconds; 5 seconds of difference allow for a
        // slow run.
        EXPECT_NEAR (stored->getValue ("updateLastCheckEpoch").getLargeIntValue(), juce::Time::currentTimeMillis() / 1000, 5);
    }
}

// Must equal the pageLink of CheckerFixture: it is the link a result carries when the reply gives
// none or gives one that is refused.
const char* page = "https://velmora.example/amps/sorrelwick-amp?utm_source=sorrelwick-amp&utm_medium=plugin";

// The size limit lies between two rows: 1048575 bytes are accepted and 1048576 are refused. A
// refused link does not spoil the reply: the result stays ok and newer, but carries the page link.
// A redirect counts as not reached, unlike 404 and 500. The shellCharacters row needs the
// delimiter x on its raw string, because its text contains a closing bracket followed by a quote,
// which would end a plain one.
INSTANTIATE_TEST_SUITE_P (Table, UpdateChecks, ::testing::Values (
    CheckCase { "upToDate", { true, 200, { upToDate } }, true, false, true, "1.0.0", page, "", true },
    CheckCase { "newer", { true, 200, { newer } }, true, true, true, "1.1.0", "https://velmora.example/get/1.1.0", "1.1.0", true },
    CheckCase { "chunked", { true, 200, chunksOf (newer, 7) }, true, true, true, "1.1.0", "https://velmora.example/get/1.1.0", "1.1.0", true },
    CheckCase { "oneByteReads", { true, 200, chunksOf (upToDate, 1) }, true, false, true, "1.0.0", page, "", true },
    CheckCase { "slowButInTime", { true, 200, chunksOf (upToDate, 16), true, 20 }, true, false, true, "1.0.0", page, "", true },
    CheckCase { "justUnderTheCap", { true, 200, chunksOf (paddedTo (upToDate, 1048575), 65536) }, true, false, true, "1.0.0", page, "", true },
    CheckCase { "atTheCap", { true, 200, chunksOf (paddedTo (upToDate, 1048576), 65536) }, false, false, true, "", "", "1.0.5", true },
    CheckCase { "notComplete", { true, 200, { upToDate }, false }, false, false, true, "", "", "1.0.5", true },
    CheckCase { "notFound", { true, 404, { upToDate } }, false, false, true, "", "", "1.0.5", true },
    CheckCase { "serverError", { true, 500, {} }, false, false, true, "", "", "1.0.5", true },
    CheckCase { "redirect", { true, 302, { upToDate } }, false, false, false, "", "", "1.0.5", false },
    CheckCase { "offline", { false, 0, {} }, false, false, false, "", "", "1.0.5", false },
    CheckCase { "emptyBody", { true, 200, {} }, false, false, true, "", "", "1.0.5", true },
    CheckCase { "refusedReply", { true, 200, { R"({"schema":1,"latest":"1.1.0","outdated":false,"latest":"1.2.0"})" } }, false, false, true, "", "", "1.0.5", true },
    CheckCase { "trailingText", { true, 200, { upToDate + "x" } }, false, false, true, "", "", "1.0.5", true },
    CheckCase { "badUtf8", { true, 200, { R"({"schema":1,"latest":"1.1.0","outdated":false,"notes":")" "\xc3(" R"("})" } }, false, false, true, "", "", "1.0.5", true },
    CheckCase { "otherHost", { true, 200, { R"({"schema":1,"latest":"1.1.0","outdated":true,"url":"https://evil.example/x"})" } }, true, true, true, "1.1.0", page, "1.1.0", true },
    CheckCase { "lookAlikeHost", { true, 200, { R"({"schema":1,"latest":"1.1.0","outdated":true,"url":"https://velmora.example.evil/x"})" } }, true, true, true, "1.1.0", page, "1.1.0", true },
    CheckCase { "plainHttp", { true, 200, { R"({"schema":1,"latest":"1.1.0","outdated":true,"url":"http://velmora.example/x"})" } }, true, true, true, "1.1.0", page, "1.1.0", true },
    CheckCase { "shellCharacters", { true, 200, { R"x({"schema":1,"latest":"1.1.0","outdated":true,"url":"https://velmora.example/$(id)"})x" } }, true, true, true, "1.1.0", page, "1.1.0", true },
    CheckCase { "olderThanRunning", { true, 200, { R"({"schema":1,"latest":"0.9.0","outdated":false})" } }, true, false, true, "0.9.0", page, "", true }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// The query carries the service id and the running version, while the User-Agent is built from the
// product name. The notes lose their zero width space and bell character on the way.
TEST (UpdateChecker, AsksTheServiceWithTheProductAndVersionOnly)
{
    CheckerFixture fixture;
    fixture.server->script = { true, 200, { newer } };
    const auto result = fixture.checkOnce();

    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.notes, "New cabs");
    EXPECT_EQ (fixture.server->lastUrl, "https://velmora.example/api/latest?product=velmora-sorrelwick-amp&v=1.0.0");
    EXPECT_EQ (fixture.server->lastHeaders, "User-Agent: sorrelwick-amp-UpdateChecker\r\nAccept: application/json");
    // The fixture sets no timeout, so this is the value used when the config gives none.
    EXPECT_EQ (fixture.server->lastTimeout, 5000);
    EXPECT_EQ (fixture.checker().queriedHost(), "velmora.example");
}

// The id rows break its form with a leading hyphen, 65 characters or a capital letter. The others
// break the base address with a path, a trailing slash, a port, a capital, plain http, a trailing
// dot, a leading hyphen or no host at all.
TEST (UpdateChecker, RefusesABadServiceConfigurationWithoutAsking)
{
    const struct
    {
        juce::String serviceId, siteBase;
    } cases[] = {
        { "-amp", "https://velmora.example" },
        { juce::String::repeatedString ("a", 65), "https://velmora.example" },
        { juce::String::repeatedString ("a", 64), "https://velmora.example/x" },
        { "Velmora-amp", "https://velmora.example" },
        { "amp", "https://velmora.example/" },
        { "amp", "https://velmora.example:8443" },
        { "amp", "https://Velmora.example" },
        { "amp", "http://velmora.example" },
        { "amp", "https://velmora.example." },
        { "amp", "https://-velmora.example" },
        { "amp", "https://" },
    };

    for (const auto& c : cases)
    {
        CheckerFixture fixture ([&c] (UpdateChecker::Config& config)
        {
            config.serviceId = c.serviceId;
            config.siteBase = c.siteBase;
        });
        fixture.server->script = { true, 200, { newer } };
        // checkOnce fails the test if start returns false or no result arrives, so a bad
        // configuration must still start and deliver a result that is not ok.
        const auto result = fixture.checkOnce();
        EXPECT_FALSE (result.ok) << c.serviceId << " " << c.siteBase;
        EXPECT_FALSE (result.reached);
        // Zero shows that the request factory was not even called.
        EXPECT_EQ (fixture.server->requests.load(), 0);
    }
}

// No check is started here: building the checker is enough to clear a stored version that is not
// newer than the running 1.0.0, or that is no version at all.
TEST (UpdateChecker, ForgetsASeenVersionTheUserHasCaughtUpWith)
{
    const std::pair<const char*, const char*> cases[] = { { "1.0.0", "" }, { "0.9.0", "" }, { "1.1.0", "1.1.0" }, { "junk", "" } };

    for (const auto& [stored, kept] : cases)
    {
        // The capture makes its own copy under the same name because, before C++20, a lambda
        // cannot capture a structured binding directly.
        CheckerFixture fixture ({}, [stored = juce::String (stored)] (juce::PropertiesFile& file)
        {
            file.setValue ("updateLastSeenLatest", stored);
            file.saveIfNeeded();
        });
        EXPECT_EQ (fixture.reloadedSettings()->getValue ("updateLastSeenLatest"), kept) << stored;
    }
}

TEST (UpdateChecker, ClampsTheTimeoutAndWorksWithoutSettings)
{
    // Below the range, inside it and above it: the timeout is held between 1000 and 30000 ms.
    const std::pair<int, int> timeouts[] = { { 10, 1000 }, { 5000, 5000 }, { 90000, 30000 } };

    for (const auto& [given, used] : timeouts)
    {
        CheckerFixture fixture ([given = given] (UpdateChecker::Config& config) { config.timeoutMs = given; });
        EXPECT_EQ (fixture.checker().getConfig().timeoutMs, used);
    }

    // A settings function may return null. The check still reports its result, and
    // forgetSeenLatest must cope with having nothing to change.
    CheckerFixture fixture ([] (UpdateChecker::Config& config) { config.settings = [] { return nullptr; }; });
    fixture.server->script = { true, 200, { newer } };
    EXPECT_TRUE (fixture.checkOnce().newer);
    fixture.checker().forgetSeenLatest();
}

TEST (UpdateChecker, OneStartServesOneCallback)
{
    CheckerFixture fixture;
    // The 46 bytes make 12 chunks with 30 ms before each, so the check lasts at least 360 ms and
    // is still running at the second start.
    fixture.server->script = { true, 200, chunksOf (upToDate, 4), true, 30 };
    int first = 0, second = 0;

    fixture.checker().onResult = [&first] (const UpdateChecker::Result&) { ++first; };
    ASSERT_TRUE (fixture.checker().start());
    // A second press while the check runs starts nothing and takes over the callback.
    fixture.checker().onResult = [&second] (const UpdateChecker::Result&) { ++second; };
    ASSERT_TRUE (fixture.checker().start());

    fixture.runUntil ([&] { return second > 0; });
    // Leaves time for a second delivery to arrive, which would raise one of the counts.
    fixture.runFor (100);
    EXPECT_EQ (first, 0);
    EXPECT_EQ (second, 1);
    EXPECT_EQ (fixture.server->requests.load(), 1);
    // The callback is cleared once it has been served, so it has to be set again before the next
    // start, as checkOnce does.
    EXPECT_FALSE (fixture.checker().onResult);
}

//==============================================================================
TEST (ReleaseFeed, ReadsTheLatestReleaseAndChecksItsLink)
{
    CheckerFixture fixture ([] (UpdateChecker::Config& config)
    {
        config.serviceId.clear();
        config.repository = "velmora/amp";
    });
    // This names the public host, although the request itself goes to api.github.com.
    EXPECT_EQ (fixture.checker().queriedHost(), "github.com");
    EXPECT_EQ (fixture.checker().releasesPageUrl(), "https://github.com/velmora/amp/releases/latest");

    // The version comes from the tag without its v, and the notes come from the release name, less
    // its direction mark. A link that is refused gives way to the releases page, while a tag that
    // is no version or a list in place of an object fails the check. The last body is built with
    // its length, 21 bytes of JSON plus a NUL and a stray byte, since the text would otherwise end
    // at the NUL.
    const struct
    {
        std::string body;
        bool ok;
        const char *latest, *url, *notes;
    } cases[] = {
        { R"({"tag_name":"v1.2.0","html_url":"https://github.com/velmora/amp/releases/tag/v1.2.0","name":"Cabs\u202e"})", true, "1.2.0",
          "https://github.com/velmora/amp/releases/tag/v1.2.0", "Cabs" },
        { R"({"tag_name":"v1.2.0","html_url":"https://evil.example/x"})", true, "1.2.0", "https://github.com/velmora/amp/releases/latest", "" },
        { R"({"tag_name":"v1.2.0","html_url":"http://github.com/x"})", true, "1.2.0", "https://github.com/velmora/amp/releases/latest", "" },
        { R"({"tag_name":"v1.2.0","html_url":"https://github.com/\"; rm -rf ~"})", true, "1.2.0", "https://github.com/velmora/amp/releases/latest", "" },
        { R"({"tag_name":"nightly"})", false, "", "", "" },
        { R"([{"tag_name":"v1.2.0"}])", false, "", "", "" },
        { "{\"tag_name\":\"v1.2.0\",\"name\":\"\xed\xa0\x80\"}", false, "", "", "" },
        { std::string ("{\"tag_name\":\"v1.3.0\"}\0\xff", 23), true, "1.3.0", "https://github.com/velmora/amp/releases/latest", "" },
    };

    for (const auto& c : cases)
    {
        // One fixture serves all the rows, because each check makes a new request and that copies
        // the script as it stands then.
        fixture.server->script = { true, 200, { c.body } };
        const auto result = fixture.checkOnce();
        EXPECT_EQ (result.ok, c.ok) << c.body;
        // Holds for the refused bodies too: reached says that the feed answered, not that its
        // answer was usable.
        EXPECT_TRUE (result.reached);
        EXPECT_EQ (result.latest, c.latest) << c.body;
        EXPECT_EQ (result.url, c.url) << c.body;
        EXPECT_EQ (result.notes, c.notes) << c.body;
    }

    EXPECT_EQ (fixture.server->lastUrl, "https://api.github.com/repos/velmora/amp/releases/latest");
    EXPECT_EQ (fixture.server->lastHeaders,
               "User-Agent: sorrelwick-amp-UpdateChecker\r\nAccept: application/vnd.github+json\r\nX-GitHub-Api-Version: 2022-11-28");

    // A feed that is not found stores nothing.
    fixture.settings().removeValue ("updateLastCheckEpoch");
    // The key is removed on disk as well, since the expectation below reads the file and a check
    // from the loop may have stored it. With the service, by contrast, a 404 does store the time.
    fixture.settings().saveIfNeeded();
    fixture.server->script = { true, 404, {} };
    EXPECT_FALSE (fixture.checkOnce().ok);
    EXPECT_FALSE (fixture.reloadedSettings()->containsKey ("updateLastCheckEpoch"));
}

TEST (ReleaseFeed, PicksTheNewestEligibleTagOfTheList)
{
    // A tag prefix makes the checker ask for a list of releases instead of the latest one, as one
    // repository may then hold several products.
    CheckerFixture fixture ([] (UpdateChecker::Config& config)
    {
        config.serviceId.clear();
        config.repository = "velmora/kit";
        config.tagPrefix = "amp-";
    });
    // The highest version, 1.2.0, is a draft and drops out. Two entries share 1.1.0 and the
    // earlier one wins, which the notes show. The bass tag has the wrong prefix, so its 9.0.0 does
    // not count.
    fixture.server->script = { true, 200, { R"([
        {"tag_name":"amp-v1.2.0","draft":true,"html_url":"https://github.com/velmora/kit/releases/tag/amp-v1.2.0"},
        {"tag_name":"amp-v1.1.0","prerelease":false,"name":"first","html_url":"https://github.com/velmora/kit/releases/tag/amp-v1.1.0"},
        {"tag_name":"amp-v1.1.0","name":"second"},
        {"tag_name":"bass-v9.0.0"}])" } };

    const auto result = fixture.checkOnce();
    EXPECT_TRUE (result.ok);
    EXPECT_TRUE (result.newer);
    EXPECT_EQ (result.latest, "1.1.0");
    EXPECT_EQ (result.notes, "first");
    EXPECT_EQ (fixture.server->lastUrl, "https://api.github.com/repos/velmora/kit/releases?per_page=20");
    EXPECT_EQ (fixture.checker().releasesPageUrl(), "https://github.com/velmora/kit/releases");

    // With no tag of the right prefix left, the check fails rather than reporting another
    // product's version.
    fixture.server->script = { true, 200, { R"([{"tag_name":"bass-v9.0.0"}])" } };
    EXPECT_FALSE (fixture.checkOnce().ok);
}
} // namespace
} // namespace quorvane::appkit::test
