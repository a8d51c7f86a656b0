/*
 * These tests feed small JSON documents to the rig reader and check both the record it returns and
 * the flag that says whether the text was a rig at all. The helpers wrap a fragment in the
 * smallest valid document, so a test spells out just the members it is about. Bad input is handled
 * at three levels: some faults reject the whole document, some drop one stage, control or file,
 * and some leave a single field at its default. Later tests call the functions that work on the
 * parsed data, such as the default labels, the driver lookup and the choice of a model file. A
 * fuzz run and two extreme documents close the set.
 */
#include "capture/rig/RigPackage.h"

#include <gtest/gtest.h>

#include <random>

using namespace quorvane::rigplayer;

namespace
{
// Pastes the members in as raw text after a comma, so they must be a non-empty, well-formed member
// list; an empty string would leave a trailing comma and break the JSON.
std::string rigWith (const std::string& members) { return R"({"format":"tamsvikrig",)" + members + "}"; }

// Puts the members inside the single stage of the chain, so the result of the parse is found in
// chain[0].
std::string namStage (const std::string& members) { return rigWith (R"("chain":[{"kind":"nam",)" + members + "}]"); }

RigPackage read (const std::string& text, bool& isRig) { return readRigJson (text, &isRig); }

struct TopLevelCase
{
    const char* text;
    bool isRig;
};

class RigJsonTopLevel : public testing::TestWithParam<TopLevelCase> {};

TEST_P (RigJsonTopLevel, DecidesWhatIsARig)
{
    // Starts as true so that the rows expecting false pass only when the reader itself clears the
    // flag.
    bool isRig = true;
    readRigJson (GetParam().text, &isRig);
    EXPECT_EQ (isRig, GetParam().isRig) << GetParam().text;
}

// The schema may be absent, and 1, 3 and 5 are accepted while 0, 6 and -1 are not. It must also be
// written as an integer: 3.0 and "3" fail although they look like 3. The chain must be present and
// be an array, though it may be empty, and text after the closing brace spoils the document.
INSTANTIATE_TEST_SUITE_P (Documents, RigJsonTopLevel, testing::Values (
    TopLevelCase { R"({"format":"tamsvikrig","chain":[]})", true },
    TopLevelCase { R"({"format":"tamsvikrig","schema":3,"chain":[]})", true },
    TopLevelCase { R"({"format":"tamsvikrig","schema":1,"chain":[]})", true },
    TopLevelCase { R"({"format":"tamsvikrig","schema":5,"chain":[]})", true },
    TopLevelCase { R"({"format":"tamsvikrig","schema":3.0,"chain":[]})", false },
    TopLevelCase { R"({"format":"tamsvikrig","schema":0,"chain":[]})", false },
    TopLevelCase { R"({"format":"tamsvikrig","schema":6,"chain":[]})", false },
    TopLevelCase { R"({"format":"tamsvikrig","schema":"3","chain":[]})", false },
    TopLevelCase { R"({"format":"tamsvikrig","schema":-1,"chain":[]})", false },
    TopLevelCase { R"({"format":"other","chain":[]})", false },
    TopLevelCase { R"({"chain":[]})", false },
    TopLevelCase { R"({"format":"tamsvikrig","chain":{}})", false },
    TopLevelCase { R"({"format":"tamsvikrig"})", false },
    TopLevelCase { R"({"format":"tamsvikrig","chain":[]} x)", false },
    TopLevelCase { R"([{"format":"tamsvikrig","chain":[]}])", false },
    TopLevelCase { "", false },
    TopLevelCase { "{", false }));

// A chain of the wrong type makes the document no rig, yet the id and name that were read before
// the failure stay in the record. Callers therefore have to look at the flag, not at whether
// fields are filled.
TEST (RigJson, EarlyFailureKeepsTopLevelFieldsButNoChain)
{
    bool isRig = true;
    const auto rig = read (R"({"format":"tamsvikrig","rig_id":"r1","name":"N","chain":3})", isRig);
    EXPECT_FALSE (isRig);
    EXPECT_EQ (rig.rigId, "r1");
    EXPECT_EQ (rig.name, "N");
    EXPECT_TRUE (rig.chain.empty());
}

TEST (RigJson, KeepsOnlyHttpsUrls)
{
    // The scheme is compared case-sensitively, so the upper-case form is dropped like plain http
    // and a bare host name.
    const struct { const char* url; const char* kept; } cases[] = {
        { "https://example.org/a", "https://example.org/a" },
        { "http://example.org/a", "" },
        { "example.org", "" },
        { "HTTPS://example.org", "" },
    };

    for (const auto& c : cases)
    {
        bool isRig = false;
        // The same address goes into the rig and into the gear of its stage, which shows that both
        // places apply the same filter. A dropped address becomes an empty string and does not
        // cost the rig its validity.
        const auto rig = read (rigWith (std::string (R"("url":")") + c.url + R"(","chain":[{"kind":"ir","gear":{"url":")" + c.url + R"("}}])"), isRig);
        ASSERT_TRUE (isRig);
        EXPECT_EQ (rig.url, c.kept);
        ASSERT_EQ (rig.chain.size(), 1u);
        EXPECT_EQ (rig.chain[0].gearUrl, c.kept);
    }
}

TEST (RigJson, StageDefaultsAndKinds)
{
    bool isRig = false;
    const auto rig = read (rigWith (R"("name":"Rig","chain":[{"kind":"nam"},{"kind":"ir","files":["a.wav",3,"b.wav"]},
        {"kind":"eq","model":"m","defaults":{"bass":5,"on":true,"x":null,"t":"lo","o":{}},"hidden":["a",1]},
        {"kind":"NAM"}, 7, {}])"), isRig);
    ASSERT_TRUE (isRig);
    // Six entries go in and five come out: the number 7 is not an object and is skipped, while the
    // empty object is kept as a stage of kind other. Indexes after a skipped entry therefore move
    // up.
    ASSERT_EQ (rig.chain.size(), 5u);

    const auto& nam = rig.chain[0];
    EXPECT_EQ (nam.kind, StageKind::nam);
    EXPECT_EQ (nam.gearYear, 0);
    EXPECT_EQ (nam.inputDb, 0.0);
    EXPECT_FALSE (nam.highPass.isOn());
    // The placement has a default even when the stage has no filter at all, so it can't be used to
    // tell whether one is present.
    EXPECT_EQ (nam.highPass.placement, "post");
    // With no gear model in the stage, the display name falls back to the name of the rig.
    EXPECT_EQ (nam.models.displayName, "Rig");

    EXPECT_EQ (rig.chain[1].kind, StageKind::ir);
    // The number between the two names is left out instead of failing the list.
    EXPECT_EQ (rig.chain[1].irFiles, (std::vector<std::string> { "a.wav", "b.wav" }));

    const auto& eq = rig.chain[2];
    EXPECT_EQ (eq.kind, StageKind::eq);
    EXPECT_EQ (eq.eqModel, "m");
    EXPECT_FALSE (eq.toneOnly);
    EXPECT_TRUE (eq.showCurve);
    // Scalars are stored as text, so 5 becomes "5" and null becomes the word "null"; the nested
    // object has no such form and is dropped.
    EXPECT_EQ (eq.eqDefaults, (TextMap { { "bass", "5" }, { "on", "true" }, { "t", "lo" }, { "x", "null" } }));
    EXPECT_EQ (eq.eqHidden, (std::vector<std::string> { "a" }));

    // Kinds are matched case-sensitively. The unknown spelling is kept in kindText, so the stage
    // can still be shown by its own word.
    EXPECT_EQ (rig.chain[3].kind, StageKind::other);
    EXPECT_EQ (rig.chain[3].kindText, "NAM");
    EXPECT_EQ (rig.chain[4].kind, StageKind::other);
}

TEST (RigJson, GearAndEdgeFilters)
{
    // A filter is on only with both a frequency and a slope, each a positive integer. A slope
    // written as 12.0 switches it off just as a missing one does.
    const struct { const char* filter; bool on; } filters[] = {
        { R"({"hz":80})", false },
        { R"({"hz":80,"db_per_oct":12})", true },
        { R"({"hz":0,"db_per_oct":12})", false },
        { R"({"hz":80,"db_per_oct":12.0})", false },
        { R"({"hz":-5,"db_per_oct":12})", false },
    };

    for (const auto& f : filters)
    {
        bool isRig = false;
        const auto rig = read (rigWith (std::string (R"("chain":[{"kind":"nam","gear":{"model":"M","year":1965.0},"high_pass":)") + f.filter + "}]"), isRig);
        ASSERT_EQ (rig.chain.size(), 1u);
        EXPECT_EQ (rig.chain[0].highPass.isOn(), f.on) << f.filter;
        EXPECT_EQ (rig.chain[0].highPass.placement, "post");
        // The year is written as 1965.0, which is not an integer token, so the field stays at 0
        // while the rest of the gear is still read.
        EXPECT_EQ (rig.chain[0].gearYear, 0);
        EXPECT_EQ (rig.chain[0].models.displayName, "M");
    }
}

TEST (RigJson, ControlsKeepNamedControlsWithValues)
{
    bool isRig = false;
    const auto rig = read (namStage (R"("controls":[{"name":"Gain","role":"gain","values":[1,2,"3"]},
        {"name":"Flags","values":[true,null,{},[]]}, {"name":"Empty","values":[]}, {"values":["1"]}, "x"])"), isRig);
    ASSERT_TRUE (isRig);
    const auto& controls = rig.chain[0].models.controls;
    // Two of five entries survive: "Empty" has no values, the next one has no name, and the last
    // is not an object.
    ASSERT_EQ (controls.size(), 2u);
    EXPECT_EQ (controls[0].role, ControlRole::gain);
    EXPECT_EQ (controls[0].values, (std::vector<std::string> { "1", "2", "3" }));
    EXPECT_EQ (controls[1].role, ControlRole::generic);
    // Values that are objects or arrays are dropped one by one; the control stays because true and
    // null remain as text.
    EXPECT_EQ (controls[1].values, (std::vector<std::string> { "true", "null" }));
}

TEST (RigJson, ModelFileOptionalFields)
{
    bool isRig = false;
    const auto rig = read (namStage (R"("files":[
        {"file":"a.nam","epochs":12,"polarity":-1,"lag_samples":-100,"esr":0.01,"settings":{"Gain":5}},
        {"file":"b.nam","epochs":-1,"polarity":0,"lag_samples":48001,"esr":-1,"input_lag_samples":3},
        {"file":"c.nam","epochs":1.5,"clean_match":{"lag_samples":10,"polarity":1,"allpass_hz":[0.5]}},
        {"file":"d.nam","clean_match":{"lag_samples":10,"polarity":-1,"allpass_hz":[]}},
        {"file":"e.nam","clean_match":{"lag_samples":10,"polarity":1,"allpass_hz":[100,2000,3000]}},
        {"file":"f.nam","clean_match":{"lag_samples":10,"allpass_hz":[100]}},
        {"file":"g.nam","clean_match":{"lag_samples":5,"polarity":1,"allpass_hz":[100,2000]}},
        {"file":""}])"), isRig);
    ASSERT_TRUE (isRig);
    const auto& files = rig.chain[0].models.modelFiles;
    // Eight entries go in; the one with an empty file name is dropped, as nothing could be loaded
    // from it.
    ASSERT_EQ (files.size(), 7u);

    EXPECT_TRUE (files[0].epochs.hasValue);
    EXPECT_EQ (files[0].epochs.value, 12);
    EXPECT_EQ (files[0].polarity.value, -1);
    EXPECT_EQ (files[0].lagSamples.value, -100);
    EXPECT_TRUE (files[0].esr.hasValue);
    EXPECT_EQ (files[0].settings.at ("Gain"), "5");

    // Out-of-range numbers leave their own field unset and nothing more: the file stays in the
    // list and its valid input lag of 3 is still read.
    EXPECT_FALSE (files[1].epochs.hasValue);
    EXPECT_FALSE (files[1].polarity.hasValue);
    EXPECT_FALSE (files[1].lagSamples.hasValue);
    EXPECT_FALSE (files[1].esr.hasValue);
    EXPECT_EQ (files[1].inputLagSamples.value, 3);

    EXPECT_FALSE (files[2].epochs.hasValue);
    // A clean match is taken whole or not at all. Here the corner of 0.5 is out of range, so the
    // valid lag and polarity beside it are discarded too.
    EXPECT_FALSE (files[2].cleanMatch.hasValue);
    ASSERT_TRUE (files[3].cleanMatch.hasValue);
    // An empty corner list is valid and means a match without all-pass corners, which differs from
    // having no match.
    EXPECT_TRUE (files[3].cleanMatch.value.allpassHz.empty());
    EXPECT_EQ (files[3].cleanMatch.value.polarity, -1);
    // Three corners are one too many, since two are accepted below; the next file fails because
    // its polarity is missing.
    EXPECT_FALSE (files[4].cleanMatch.hasValue);
    EXPECT_FALSE (files[5].cleanMatch.hasValue);
    ASSERT_TRUE (files[6].cleanMatch.hasValue);
    EXPECT_EQ (files[6].cleanMatch.value.allpassHz, (std::vector<double> { 100.0, 2000.0 }));
}

TEST (RigJson, DefaultLabels)
{
    const auto gain = [] (std::vector<std::string> values, int sweep)
    {
        RigControl control;
        control.role = ControlRole::gain;
        control.values = std::move (values);
        control.sweep = sweep;
        return defaultLabelOf (control);
    };

    std::vector<std::string> zeroToTen;

    for (int i = 0; i <= 10; ++i)
        zeroToTen.push_back (std::to_string (i));

    // Without a sweep the eleven labels give their middle one. With a sweep of 4 the target is
    // half of it, so the label "2" is chosen from the same list.
    EXPECT_EQ (gain (zeroToTen, 0), "5");
    EXPECT_EQ (gain (zeroToTen, 4), "2");
    EXPECT_EQ (gain ({ "1", "3" }, 0), "1");
    // Labels that are not numbers have no middle to aim at, so the first one is used; an empty
    // list gives an empty label.
    EXPECT_EQ (gain ({ "lo", "hi" }, 0), "lo");
    EXPECT_EQ (gain ({}, 0), "");

    RigControl boost;
    boost.role = ControlRole::boost;
    boost.values = { "On", "  OFF ", "x" };
    // The word "off" is found regardless of case and surrounding spaces, but the label comes back
    // exactly as written, because it has to match the stored value again.
    EXPECT_EQ (defaultLabelOf (boost), "  OFF ");
    boost.values = { "A", "B" };
    EXPECT_EQ (defaultLabelOf (boost), "A");

    RigControl channel;
    channel.role = ControlRole::channel;
    channel.values = { "Red", "Green" };
    EXPECT_EQ (defaultLabelOf (channel), "Red");
}

TEST (RigJson, ParseShortDecimal)
{
    // The result -1 stands for failure, which works because a minus sign is never accepted.
    // Spaces, tabs and line ends around the digits are ignored, but not between them. Six digits
    // pass and seven do not, and leading zeros are allowed.
    const struct { const char* text; int value; } cases[] = {
        { " 42 ", 42 }, { "", -1 }, { "-1", -1 }, { "1.5", -1 }, { "1234567", -1 }, { "4 2", -1 },
        { "999999", 999999 }, { "\t7\r\n", 7 }, { "007", 7 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseShortDecimal (c.text), c.value) << c.text;
}

TEST (RigJson, Classifiers)
{
    // Tone names are trimmed and compared without regard to case, and both spellings of high gain
    // share one class. An unknown word gives 0.
    EXPECT_EQ (classifyTone (" Crunch "), 2);
    EXPECT_EQ (classifyTone ("high-gain"), 3);
    EXPECT_EQ (classifyTone ("HI-GAIN"), 3);
    EXPECT_EQ (classifyTone ("modern"), 4);
    EXPECT_EQ (classifyTone ("edge"), 1);
    EXPECT_EQ (classifyTone ("weird"), 0);
    // Gear numbers differ from tone numbers in that 0 is a real class here, that of a pedal; an
    // empty text gives 2.
    EXPECT_EQ (classifyGear (""), 2);
    EXPECT_EQ (classifyGear (" Pedal"), 0);
    EXPECT_EQ (classifyGear ("amp"), 1);
    EXPECT_EQ (classifyGear ("preamp"), 1);
    EXPECT_EQ (classifyGear ("Studio"), 3);
}

TEST (RigJson, BandPositionsAndTilts)
{
    bool isRig = false;
    const auto rig = read (namStage (R"("tone":[
        {"name":"Bright","reference":"off","positions":[
            {"value":"off","sections":[]},
            {"value":"on","sections":[{"type":"tilt","hz":1000,"q":0.7,"gain_db":6,"pivot":1.7},
                                      {"type":"tilt","hz":1000,"q":0.7,"gain_db":6,"pivot":-1},
                                      {"type":"bell","hz":500,"q":1,"gain_db":-3,"pivot":0.9}]}]},
        {"name":"Lonely","reference":"a","positions":[{"value":"a","sections":[]}]}])"), isRig);
    ASSERT_TRUE (isRig);
    const auto& tones = rig.chain[0].tones;
    // The second control offers a single position, so there is nothing to switch and it is left
    // out.
    ASSERT_EQ (tones.size(), 1u);
    ASSERT_EQ (tones[0].positions.size(), 2u);
    const auto& bands = tones[0].positions[1].bands;
    ASSERT_EQ (bands.size(), 3u);
    // In a fixed position the pivot of a tilt is clamped to 0..1, so 1.7 becomes 1 and -1 becomes
    // 0. A bell ignores the value it is given and gets 0.5.
    EXPECT_EQ (bands[0].pivot, 1.0);
    EXPECT_EQ (bands[1].pivot, 0.0);
    EXPECT_EQ (bands[2].pivot, 0.5);
}

TEST (RigJson, SweptBandsAndTheirDriver)
{
    bool isRig = false;
    // The second band names its driver before that control appears in the array, so the reader can
    // check such names only once the whole list has been read.
    const auto rig = read (namStage (R"("tone":[
        {"name":"Bass","sweep":10,"reference":"5","sections":[
            {"type":"tilt","hz":100,"q":0.7,"range_db":[-12,12],"pivot":1.7,"hz_at":[100,2000]},
            {"type":"bell","hz":800,"q":1,"range_db":[-6,6],"hz_by":"Freq"}]},
        {"name":"Freq","reference":"mid","positions":[{"value":"lo","hz":400},{"value":"mid","hz":800}]}])"), isRig);
    ASSERT_TRUE (isRig);
    const auto& tones = rig.chain[0].tones;
    ASSERT_EQ (tones.size(), 2u);
    const auto& swept = tones[0].sweptBands;
    ASSERT_EQ (swept.size(), 2u);
    // Unlike in a fixed position, the pivot of a swept band is kept as written and not clamped to
    // 1.
    EXPECT_EQ (swept[0].pivot, 1.7);
    // The low end of 100 equals the band's own frequency and is stored as 0, while the differing
    // high end of 2000 is kept.
    EXPECT_EQ (swept[0].hzAtLo, 0.0);
    EXPECT_EQ (swept[0].hzAtHi, 2000.0);
    EXPECT_EQ (swept[1].hzBy, "Freq");

    double hz = 0, q = 0;
    // With no setting for the driver its reference position "mid" applies, giving 800; an explicit
    // "lo" gives 400.
    EXPECT_TRUE (driverValue (tones, {}, "Freq", hz, q));
    EXPECT_EQ (hz, 800.0);
    EXPECT_TRUE (driverValue (tones, { { "Freq", "lo" } }, "Freq", hz, q));
    EXPECT_EQ (hz, 400.0);
    // "Bass" exists but has swept sections instead of frequency positions, so it can't act as a
    // driver.
    EXPECT_FALSE (driverValue (tones, {}, "Bass", hz, q));
}

TEST (RigJson, SweptDriverInterpolatesByNorm)
{
    ToneControl tone;
    tone.name = "F";
    tone.sweep = 10;
    tone.reference = "0";
    // The setting "5" on a sweep of 10 lies at 0.5 between the two norms. Frequency is
    // interpolated geometrically, 100 * (400 / 100)^0.5 = 200, where a linear step would give 250;
    // q is linear, halfway from 1 to 3. The brace lists rely on the member order of the position
    // type.
    tone.positions = { { "a", "", 0.0, 0, {}, {}, 100.0, 1.0 }, { "b", "", 1.0, 0, {}, {}, 400.0, 3.0 } };
    double hz = 0, q = 0;
    ASSERT_TRUE (driverValue ({ tone }, { { "F", "5" } }, "F", hz, q));
    EXPECT_NEAR (hz, 200.0, 1e-9);
    EXPECT_NEAR (q, 2.0, 1e-12);
}

/** Documents that break one of the rules that reject the whole rig. */
class RigJsonRejected : public testing::TestWithParam<const char*> {};

TEST_P (RigJsonRejected, GivesAnEmptyRecord)
{
    bool isRig = true;
    const auto rig = readRigJson (namStage (GetParam()), &isRig);
    EXPECT_FALSE (isRig) << GetParam();
    EXPECT_TRUE (rig.chain.empty());
}

// Each row is the members of one nam stage. The rules cover mixed forms (positions with sections,
// hz with db, a range inside a fixed position), duplicate driver values, norms that are incomplete
// or lack a sweep, and bands whose driver is empty, unknown or combined with hz_at. In the row
// with two controls the driver's reference agrees with the band on 100 Hz but has q 1 against the
// band's 2.
INSTANTIATE_TEST_SUITE_P (Rules, RigJsonRejected, testing::Values (
    R"("tone":[{"name":"T","positions":[],"sections":[]}])",
    R"("tone":[{"name":"T","positions":[{"value":"a","hz":1,"db":[]}]}])",
    R"("tone":[{"name":"T","positions":[{"value":"a","hz":100},{"value":"b","db":[1]}]}])",
    R"("tone":[{"name":"T","positions":[{"value":"a","sections":[{"type":"bell","hz":1,"q":1,"range_db":[1,2]}]}]}])",
    R"("tone":[{"name":"F","positions":[{"value":"3","hz":100},{"value":"3","hz":200}]}])",
    R"("tone":[{"name":"T","sweep":2,"positions":[{"value":"a","hz":100,"norm":0},{"value":"b","hz":200}]}])",
    R"("tone":[{"name":"T","positions":[{"value":"a","hz":100,"norm":0}]}])",
    R"("tone":[{"name":"T","sweep":2,"positions":[{"value":"a","sections":[],"norm":0}]}])",
    R"("tone":[{"name":"T","sweep":2,"reference":"1","sections":[{"type":"bell","hz":1,"q":1,"range_db":[1,2],"hz_by":""}]}])",
    R"("tone":[{"name":"T","sweep":2,"reference":"1","sections":[{"type":"bell","hz":1,"q":1,"range_db":[1,2],"hz_by":"F","hz_at":[1,2]}]}])",
    R"("tone":[{"name":"T","sweep":2,"reference":"1","sections":[{"type":"bell","hz":1,"q":1,"range_db":[1,2],"hz_by":"Nobody"}]}])",
    R"("tone":[{"name":"F","reference":"a","positions":[{"value":"a","hz":100},{"value":"b","hz":200}]}])",
    R"("tone":[{"name":"T","sweep":2,"reference":"1","sections":[{"type":"bell","hz":100,"q":2,"range_db":[1,2],"hz_by":"F"}]},
               {"name":"F","reference":"a","positions":[{"value":"a","hz":100,"q":1},{"value":"b","hz":200,"q":1}]}])",
    R"("blend":[{"name":"B","sweep":2,"positions":[{"value":"a","dry_db":0,"wet_db":0}]}])"));

// In contrast to the rejected documents, these faults cost just the control, blend or position
// they occur in, and the document remains a rig.
TEST (RigJson, InvalidTonesAndBlendsAreLeftOut)
{
    bool isRig = false;
    const auto rig = read (namStage (R"("tone":[
        {"name":"OnePosition","reference":"a","positions":[{"value":"a","sections":[]}]},
        {"name":"BadReference","reference":"z","positions":[{"value":"a","sections":[]},{"value":"b","sections":[]}]},
        {"name":"Curves","reference":"a","grid":{"points":2},"positions":[{"value":"a","db":[0,1]},{"value":"b","db":[1]},{"value":"c","db":[2,2]}]},
        {"name":"HugeGrid","reference":"a","grid":{"points":2000000000},"positions":[{"value":"a","db":[0]},{"value":"b","db":[1]}]},
        {"name":"BadCorner","reference":"a","grid":{"points":1,"f_lo":-1},"positions":[{"value":"a","db":[0]},{"value":"b","db":[1]}]}],
      "blend":[{"name":"B","positions":[{"value":"a","dry_db":-6,"wet_db":0},{"value":"b","dry_db":-6}]},
               {"name":"","positions":[{"value":"a","dry_db":-6,"wet_db":0}]},
               {"name":"None","positions":[{"value":"a"}]}])"), isRig);
    ASSERT_TRUE (isRig);
    const auto& stage = rig.chain[0];
    ASSERT_EQ (stage.tones.size(), 1u);
    EXPECT_EQ (stage.tones[0].name, "Curves");
    // The grid has two points, so position "b" with its single value is dropped; "a" and "c"
    // remain, which is still enough for a control.
    EXPECT_EQ (stage.tones[0].positions.size(), 2u);
    // The grid gives no corner frequencies, so the full 20 Hz to 20 kHz range is filled in.
    EXPECT_EQ (stage.tones[0].grid.loHz, 20.0);
    EXPECT_EQ (stage.tones[0].grid.hiHz, 20000.0);

    ASSERT_EQ (stage.blends.size(), 1u);
    EXPECT_EQ (stage.blends[0].law, "linear");
    EXPECT_EQ (stage.blends[0].polarity, 1);
    // Position "b" lacks its wet level and is dropped. A blend may live on with one position,
    // unlike a tone control, but not with none and not without a name.
    ASSERT_EQ (stage.blends[0].positions.size(), 1u);
    EXPECT_EQ (stage.blends[0].positions[0].dryDb, -6.0);
}

TEST (RigJson, ChooseModelFilePrefersCurrentSettingsThenDefaults)
{
    ModelSet set;
    set.controls = { { "Gain", ControlRole::gain, { "0", "5", "10" }, {}, 0 }, { "Ch", ControlRole::channel, { "A", "B" }, {}, 0 } };
    const auto file = [] (const char* name, const char* gain, const char* channel)
    {
        ModelFile f;
        f.file = name;
        f.settings = { { "Gain", gain }, { "Ch", channel } };
        return f;
    };
    set.modelFiles = { file ("g0a", "0", "A"), file ("g5a", "5", "A"), file ("g5b", "5", "B"), file ("g10b", "10", "B") };

    // The settings are passed in and updated by the call, so each step below checks both the file
    // and what became of the map.
    TextMap settings { { "Gain", "5" }, { "Ch", "B" } };
    ASSERT_NE (set.chooseModelFile (settings, "Gain", "10"), nullptr);
    EXPECT_EQ (settings.at ("Ch"), "B");

    // No file has gain 10 on channel A, so the one on channel B is taken and the channel in the
    // settings is changed to match it. The control being moved wins over the others.
    settings = { { "Gain", "0" }, { "Ch", "A" } };
    const auto* chosen = set.chooseModelFile (settings, "Gain", "10");
    ASSERT_NE (chosen, nullptr);
    EXPECT_EQ (chosen->file, "g10b");
    EXPECT_EQ (settings.at ("Ch"), "B");

    settings = { { "Ch", "A" } };
    // No file has gain 7 at all; the call returns null and must leave the settings as they were,
    // without a half-applied change.
    EXPECT_EQ (set.chooseModelFile (settings, "Gain", "7"), nullptr);
    EXPECT_EQ (settings, (TextMap { { "Ch", "A" } }));
}

TEST (RigJson, FuzzedDocumentsNeverCrash)
{
    // The seed uses most features at once and must itself be a valid rig, which is checked before
    // the loop; otherwise the edits would mostly exercise the early exits.
    const std::string seed = namStage (R"("slot":"amp","tone_type":"crunch","controls":[{"name":"Gain","role":"gain","values":["0","5"]}],
        "files":[{"file":"a.nam","settings":{"Gain":"0"},"clean_match":{"lag_samples":3,"polarity":1,"allpass_hz":[300]}}],
        "tone":[{"name":"Bass","sweep":10,"reference":"5","sections":[{"type":"bell","hz":800,"q":1,"range_db":[-6,6],"hz_by":"Freq"}]},
                {"name":"Freq","reference":"mid","positions":[{"value":"lo","hz":400},{"value":"mid","hz":800}]},
                {"name":"Curve","reference":"a","grid":{"points":2,"f_lo":20,"f_hi":200},"positions":[{"value":"a","db":[0,1]},{"value":"b","db":[1,2]}]}],
        "blend":[{"name":"Mix","sweep":4,"positions":[{"value":"0","norm":0,"dry_db":-120},{"value":"4","norm":1,"wet_db":-3}]}])");

    bool isRig = false;
    ASSERT_FALSE (readRigJson (seed, &isRig).chain.empty());
    ASSERT_TRUE (isRig);

    // The fixed seed makes the sequence of edits repeatable, so a failing round can be reproduced.
    std::mt19937 random (1234);
    // JSON punctuation, digits and the letters of true, false and null keep the edited text close
    // to JSON, so more of it gets past the first characters.
    const std::string alphabet = "{}[]\",:0123456789.-eE truefalsnul\\";

    for (int round = 0; round < 3000; ++round)
    {
        auto text = seed;
        const int edits = 1 + (int) (random() % 6);

        for (int e = 0; e < edits; ++e)
        {
            const auto at = random() % text.size();

            switch (random() % 3)
            {
                case 0: text[at] = alphabet[random() % alphabet.size()]; break;
                // Erasing near the end removes just what is left, since the string cuts the count
                // to its length.
                case 1: text.erase (at, 1 + random() % 8); break;
                default: text.insert (at, 1, alphabet[random() % alphabet.size()]); break;
            }

            // Keeps the next modulo by the text size from dividing by zero, whatever the length of
            // the seed.
            if (text.empty())
                text = "{";
        }

        // The result is deliberately not checked, as an edit may or may not leave a valid rig; the
        // round passes if the call returns.
        readRigJson (text, &isRig);
    }
}

TEST (RigJson, DeepNestingAndOversizedTextAreNotRigs)
{
    bool isRig = true;
    // The brackets are balanced, so only the depth of 100000 can make this fail. The member is not
    // one the reader needs, which shows that the limit applies to unknown members too.
    readRigJson (rigWith (R"("chain":[],"x":)" + std::string (100000, '[') + std::string (100000, ']')), &isRig);
    EXPECT_FALSE (isRig);

    // The call before has cleared the flag, so it is set again to prove that this call clears it
    // as well.
    isRig = true;
    // The text is well formed but a little over 5 MiB (5 * 1048576 bytes of padding), so its size
    // alone rules it out.
    readRigJson (rigWith (R"("chain":[],"pad":")" + std::string (5u << 20, 'a') + "\""), &isRig);
    EXPECT_FALSE (isRig);
}
} // namespace
