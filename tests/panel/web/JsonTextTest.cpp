/*
 * Pins the exact text the JSON writer produces and the values the web shape helpers build. One
 * sample tree, with escapes, empty containers and a 64-bit integer, is compared with JUCE's own
 * output and then reused for the parse and file tests. Doubles get their own table because that
 * comparison leaves them out. The last test covers colours, pointer shares, ranges and named
 * rectangles.
 */
#include "panel/web/JsonText.h"
#include "panel/web/WebShapes.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

using namespace tamsvik;

namespace
{
juce::var sample()
{
    face::web::Object inner;
    // The name carries a quote, a backslash, a tab and a two-byte UTF-8 letter, so several kinds
    // of escape are met in one string.
    inner.set ("name", juce::String::fromUTF8 ("cab \"A\"\\1\t\xc3\xa9")).set ("flag", true).set ("none", juce::var()).set ("n", 12);

    juce::Array<juce::var> list { juce::var (1), juce::var ("two"), juce::var (juce::Array<juce::var>()),
                                  juce::var (new juce::DynamicObject()) };
    face::web::Object outer;
    // The cast binds before the shift, so the shift is done in 64 bits and gives 1099511627776,
    // more than a 32-bit int can hold.
    outer.set ("format", "tamsvik-web-face").set ("inner", inner).set ("list", list).set ("big", (juce::int64) 1 << 40);
    return outer;
}
} // namespace

TEST (WebJson, LaysTextOutAsJuceDoesWhenNoDoubleIsInIt)
{
    const auto value = sample();
    EXPECT_EQ (face::jsonText (value), juce::JSON::toString (value, false));
    EXPECT_TRUE (face::jsonText (value).contains ("{\r\n  \"format\": \"tamsvik-web-face\",\r\n"));
    EXPECT_TRUE (face::jsonText (value).contains ("\\u00e9"));
}

TEST (WebJson, WritesDoublesAsTheirShortestRoundTrip)
{
    // The floats are widened first, so the expected digits are the shortest that name the double:
    // 0.3f gives 0.30000001192092896, while the double 0.1 stays 0.1.
    const struct { double value; const char* text; } cases[] = {
        { (double) 0.04f, "0.03999999910593033" },
        { (double) 0.3f, "0.30000001192092896" },
        { (double) 0.46f, "0.46000000834465027" },
        { (double) 26.125002f, "26.125001907348633" },
        { (double) 0.7f, "0.699999988079071" },
        { 2.0, "2" },
        { -135.0, "-135" },
        { 17.9609375, "17.9609375" },
        { 1.0e-7, "1e-07" },
        { 0.1, "0.1" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (face::shortestNumberText (c.value), c.text) << c.text;
        EXPECT_EQ ((double) juce::JSON::fromString (face::shortestNumberText (c.value)), c.value) << c.text;
    }

    EXPECT_EQ (face::shortestNumberText (std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ (face::jsonText (juce::Array<juce::var> { 0.5, 3 }), "[\r\n  0.5,\r\n  3\r\n]");
}

TEST (WebJson, ParsesBackToTheSameTree)
{
    face::web::Object value;
    value.set ("rect", face::web::rect ({ 1.5f, 2.0f, 3.25f, 941.0f })).set ("list", sample());
    const auto text = face::jsonText (value);
    // Comparing text makes key order and number spelling both count. 2.0f is written as 2, read
    // back as an integer and still written as 2.
    EXPECT_EQ (face::jsonText (juce::JSON::parse (text)), text);
}

TEST (WebJson, FileWriteReportsFailure)
{
    test::TemporaryFolder folder;
    EXPECT_TRUE (face::writeJsonFile (folder / "a.json", sample()));
    EXPECT_EQ ((folder / "a.json").loadFileAsString(), face::jsonText (sample()));

    // A directory that already holds the target name makes the write fail, and the failed write
    // must leave it in place.
    ASSERT_TRUE ((folder / "taken.json").createDirectory().wasOk());
    EXPECT_FALSE (face::writeJsonFile (folder / "taken.json", sample()));
    EXPECT_TRUE ((folder / "taken.json").isDirectory());
    EXPECT_FALSE (face::writeJsonFile (folder / "missing/b.json", sample()));
}

TEST (WebShapes, ColoursRangesAndShapes)
{
    EXPECT_EQ (face::web::colour (juce::Colour (0xff9778ff)).toString(), "#9778ffff");
    // The share ends up in the last two hex digits: 0.35 x 255 = 89.25, rounded to 89, is 59 in
    // hex.
    EXPECT_EQ (face::web::colour (face::web::withAlphaShare (juce::Colour (0xffb9a6ff), 0.35f)).toString(), "#b9a6ff59");
    EXPECT_EQ (face::web::colour (face::web::withAlphaShare (juce::Colour (0xffb9a6ff), 0.8f)).toString(), "#b9a6ffcc");
    EXPECT_EQ (face::web::colour (face::web::withAlphaShare (juce::Colour (0xffb9a6ff), 0.6f)).toString(), "#b9a6ff99");

    EXPECT_EQ (face::jsonText (face::web::pointer (0.3f, 0.66f, 0.06f)),
               "{\r\n  \"inner\": 0.30000001192092896,\r\n  \"outer\": 0.6600000262260437,\r\n  \"width\": 0.05999999865889549\r\n}");

    // A null first argument still yields the parameter's id, but no min.
    const auto absent = face::web::range (nullptr, "out_boost", 3.0f);
    EXPECT_EQ (absent["param"].toString(), "out_boost");
    EXPECT_FALSE (absent.hasProperty ("min"));

    const auto patch = face::web::namedRect ({ 1, 2, 3, 4 }, "tuner");
    EXPECT_EQ (face::jsonText (patch), "{\r\n  \"x\": 1,\r\n  \"y\": 2,\r\n  \"w\": 3,\r\n  \"h\": 4,\r\n  \"name\": \"tuner\"\r\n}");
}
