/*
 * Tests the path from model table text to a cabinet record: parseTable splits text into sections
 * and applies options, resolveSection flattens a section with what it inherits, and cabFromKeys
 * turns the resulting keys into numbers, defaults and seeded cone modes. The first tests feed each
 * stage small hand-made input and pin its rules, including time bounds on heavy inheritance. The
 * later ones run the whole path on the tables from CabCatalog, first as they are and then with
 * random characters overwritten.
 */
#include "cabinet/cabir/CabCatalog.h"
#include "cabinet/cabir/synth/Cab.h"
#include "cabinet/cabir/synth/ModelTable.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cmath>

using namespace cabir::synth;

namespace
{
    // Lets a test hand keys straight to the value readers and cabFromKeys, without a table or
    // inheritance in between.
    KeyMap keysOf (std::initializer_list<std::pair<const std::string, std::string>> list)
    {
        return KeyMap (list);
    }
}

TEST (ModelTable, ParsesSectionsKeysCommentsAndOptions)
{
    // The list at the end names the options to leave out: "quiet" is in it and is dropped, while
    // "loud" is not and takes effect.
    const auto table = parseTable ("stray = 1\r\n"
                                   "# a comment\n"
                                   "[ alpha ]\r\n"
                                   "  a = 1 # trailing\n"
                                   "a = 2\n"
                                   "no equals here\n"
                                   "b=  x y  \n"
                                   "[alpha]\n"
                                   "c = 3\n"
                                   "[option loud: alpha]\n"
                                   "label = LOUD\n"
                                   "a = 9\n"
                                   "[option quiet : beta]\n"
                                   "q = 1\n"
                                   "[beta]\n",
                                   { "quiet" });
    // The two [alpha] headers stay separate sections, and option blocks do not count as sections:
    // alpha, alpha, beta.
    ASSERT_EQ (table.sections.size(), 3u);
    EXPECT_EQ (table.sections[0].name, "alpha");
    EXPECT_EQ (table.sections[0].keys.at ("a"), "9");   // the option lays its keys over
    // Spaces around a value are trimmed, and those inside it are kept.
    EXPECT_EQ (table.sections[0].keys.at ("b"), "x y");
    EXPECT_EQ (table.sections[0].keys.count ("label"), 0u);
    EXPECT_EQ (table.sections[0].keys.count ("stray"), 0u);
    // The option reaches both sections named alpha, including this one, which had no key "a" of
    // its own.
    EXPECT_EQ (table.sections[1].keys.at ("a"), "9");
    EXPECT_TRUE (table.sections[2].keys.empty());   // the switched-off option is dropped
    EXPECT_TRUE (parseTable ("no sections\n", {}).sections.empty());
}

TEST (ModelTable, ResolvesInheritListsLeftToRight)
{
    const auto table = parseTable ("[base]\nx = 1\ny = 1\n[mid]\ny = 2\nz = 2\n"
                                   "[top]\ninherit = base, mid, missing\nz = 3\n"
                                   "[loop1]\ninherit = loop2\na = 1\n[loop2]\ninherit = loop1\nb = 2\n", {});
    const auto keys = resolveSection (table, "top");
    // The order of strength is visible here: x comes from base, y from mid because it stands to
    // the right of base, and z from top itself. The unknown name "missing" is passed over.
    EXPECT_EQ (keys.at ("x"), "1");
    EXPECT_EQ (keys.at ("y"), "2");
    EXPECT_EQ (keys.at ("z"), "3");
    EXPECT_EQ (keys.at ("inherit"), "base, mid, missing");
    EXPECT_TRUE (resolveSection (table, "nothing").empty());

    const auto loop = resolveSection (table, "loop1");   // a cycle ends at the depth limit
    EXPECT_EQ (loop.at ("a"), "1");
    EXPECT_EQ (loop.at ("b"), "2");
}

TEST (ModelTable, RepeatedInheritanceResolvesEachSectionOnce)
{
    // 49 bytes that once took about 10^9 calls: a section inheriting itself ten times over.
    const auto table = parseTable ("[s]\ninherit = s,s,s,s,s,s,s,s,s,s\nk = 1\n[t]\nj = 2\n", {});
    // Ten references repeated at each level multiply into a power of ten if resolved one by one,
    // so the time bound fails when repeated work comes back.
    const auto started = std::chrono::steady_clock::now();
    const auto keys = resolveSection (table, "s");
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (2));
    EXPECT_EQ (keys.at ("k"), "1");

    // Wide and deep at once: every section names all the others.
    std::string text;
    for (int i = 0; i < 40; ++i)
    {
        text += "[n" + std::to_string (i) + "]\ninherit = ";
        for (int j = 0; j < 40; ++j)
            text += "n" + std::to_string (j) + (j < 39 ? "," : "\n");
        text += "k" + std::to_string (i) + " = " + std::to_string (i) + "\n";
    }
    const auto wide = resolveSection (parseTable (text, {}), "n0");
    // The 41 keys are k0 to k39 plus "inherit", so all 40 sections were reached.
    EXPECT_EQ (wide.size(), 41u);
    EXPECT_EQ (wide.at ("k0"), "0");
    // The clock started before the first case, so these four seconds cover both.
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (4));
}

TEST (ModelTable, ChainReachesEightLevelsBelow)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "[s" + std::to_string (i) + "]\ninherit = s" + std::to_string (i + 1) + "\nk" + std::to_string (i) + " = 1\n";
    const auto keys = resolveSection (parseTable (text, {}), "s0");
    // s0 takes keys from s1 down to s8, eight levels below it; s9 lies one level too deep and its
    // key is lost.
    EXPECT_EQ (keys.count ("k8"), 1u);
    EXPECT_EQ (keys.count ("k9"), 0u);
}

TEST (ModelTable, ValueForms)
{
    const auto keys = keysOf ({ { "n", " -1.5e2hz" }, { "word", "x" }, { "empty", "" }, { "list", "1/2, 3 4,,5" },
                                { "range", "30..90" }, { "single", "1300" }, { "tri", "1/2/3, 4/5/6, 7/8" }, { "none", "none" },
                                { "text", "abc" } });
    // Leading space is skipped, the exponent is read and the unit after the number is ignored:
    // -1.5e2 gives -150.
    EXPECT_EQ (numberOf (keys, "n", 7.0), -150.0);
    // Text without a number reads as 0, whereas an empty or missing value gives the fallback of 7.
    EXPECT_EQ (numberOf (keys, "text", 7.0), 0.0);
    EXPECT_EQ (numberOf (keys, "empty", 7.0), 7.0);
    EXPECT_EQ (numberOf (keys, "missing", 7.0), 7.0);
    // Unlike numberOf, textOf accepts an empty value as given and falls back just when the key is
    // missing.
    EXPECT_EQ (textOf (keys, "empty", "d"), "");
    EXPECT_EQ (textOf (keys, "missing", "d"), "d");
    EXPECT_EQ (numbersIn ("1/2, 3 4,,5"), (std::vector<double> { 1, 2, 3, 4, 5 }));
    // The numbers 1 to 5 form the pairs 1, 2 and 3, 4; the 5 left over is dropped. Triples
    // likewise drop the unfinished 7/8.
    EXPECT_EQ (pairsOf (keys, "list").size(), 2u);
    EXPECT_EQ (triplesOf (keys, "tri"), (std::vector<Triple> { { 1, 2, 3 }, { 4, 5, 6 } }));
    EXPECT_TRUE (triplesOf (keys, "none").empty());
    EXPECT_EQ (rangeOf (keys, "range", {}).lo, 30.0);
    EXPECT_EQ (rangeOf (keys, "range", {}).hi, 90.0);
    // A single number without ".." also sets the upper end of the range.
    EXPECT_EQ (rangeOf (keys, "single", {}).hi, 1300.0);
    EXPECT_EQ (rangeOf (keys, "missing", { 1, 2 }).hi, 2.0);
    // The C library's strtod would read these as infinity and 16. Here a word gives 0, and "0x10"
    // stops after its first 0.
    EXPECT_EQ (leadingNumber ("inf"), 0.0);
    EXPECT_EQ (leadingNumber ("0x10"), 0.0);
}

TEST (ModelTable, RecordRules)
{
    const auto cab = cabFromKeys (keysOf ({ { "alignment", "half" }, { "port_face", "rear" }, { "horn", "absent" },
                                            { "horn_xy", "0.1/0.2" }, { "mic_distance_from_cap_plane_m", "0.1" },
                                            { "box_echo", "-0.35/400/2000/9" }, { "cavity_modes", "none" },
                                            { "cavity_modes_per_chamber", "100/2/0.1" }, { "ts", "40" }, { "chamber", "90" },
                                            { "baffle", "0.5" }, { "body_eq", "1/2/3" }, { "top_eq", "4/5/6, 7/8" },
                                            { "cap_top", "-20/1/2" }, { "box_tail", "-6/200/1500/20/-12" } }));
    EXPECT_TRUE (cab.open_back);
    EXPECT_TRUE (cab.half_back);
    EXPECT_FALSE (cab.ported);
    EXPECT_TRUE (cab.rear_port);
    EXPECT_DOUBLE_EQ (cab.equivalent_port_area_cm2, 52.5);
    // "absent" outweighs horn_xy, which on its own is enough to make a horn present, as a check
    // further down shows.
    EXPECT_FALSE (cab.horn_present);
    EXPECT_EQ (cab.mic_distance_m, 0.1);
    // The fourth number of box_echo is the path count. 9 is cut to 7, 1 is kept, and leaving it
    // out gives 3.
    EXPECT_EQ (cab.box_echo.paths, 7);
    EXPECT_EQ (cab.cavity_modes.size(), 1u);
    EXPECT_EQ (cab.ts.fs_hz, 40.0);
    EXPECT_EQ (cab.ts.qts, 0.4);   // missing numbers take the default's
    EXPECT_EQ (cab.ts.vas_l, 30.0);
    EXPECT_EQ (cab.chamber.volume_l, 90.0);
    EXPECT_EQ (cab.chamber.drivers, 1.0);
    EXPECT_EQ (cab.baffle.width, 0.5);
    EXPECT_EQ (cab.baffle.height, 0.6);
    EXPECT_EQ (cab.baffle.depth, 0.4);
    // One triple from body_eq and one from top_eq; the incomplete 7/8 adds nothing.
    EXPECT_EQ (cab.eq.size(), 2u);
    EXPECT_EQ (cab.cap_top.gain, 0.0);   // too few numbers keep the constructor's
    // Levels in decibels become amplitude factors: -6 dB is about 0.501 and -12 dB about 0.251.
    EXPECT_NEAR (cab.box_tail.closed_gain, std::pow (10.0, -6.0 / 20.0), 1e-12);
    EXPECT_NEAR (cab.box_tail.open_gain, std::pow (10.0, -12.0 / 20.0), 1e-12);
    EXPECT_EQ (cab.box_tail.decay_ms, 20.0);
    EXPECT_EQ (cab.cone_decouple_hz, 1200.0);
    EXPECT_EQ (cab.cone_floor_lowpass_hz, 5000.0);
    EXPECT_EQ (cab.described_position.distance, 0.1);

    EXPECT_EQ (cabFromKeys (keysOf ({ { "box_echo", "-0.35/400/2000/1" } })).box_echo.paths, 1);
    EXPECT_EQ (cabFromKeys (keysOf ({ { "box_echo", "-0.35/400/2000" } })).box_echo.paths, 3);
    EXPECT_TRUE (cabFromKeys (keysOf ({ { "horn_xy", "0.1/0.2" } })).horn_present);
    EXPECT_FALSE (cabFromKeys (keysOf ({})).horn_present);
    // mic_distance_m wins when both distances are given; the cap plane distance is used in its
    // absence.
    EXPECT_EQ (cabFromKeys (keysOf ({ { "mic_distance_m", "0.2" }, { "mic_distance_from_cap_plane_m", "0.1" } })).mic_distance_m, 0.2);
    // An attenuator value enters the level with its sign turned, so -3 becomes +3.
    EXPECT_NEAR (cabFromKeys (keysOf ({ { "horn_attenuator_db", "-3" } })).horn_level_db, 3.0, 1e-12);
    EXPECT_EQ (cabFromKeys (keysOf ({ { "horn_at_mic_db", "" } })).horn_level_db, -10.0);
}

TEST (ModelTable, ConeModesAreSeededAndShaped)
{
    // Two driver positions and a mode_count of 20 should give two lists of 20 modes each.
    const auto base = keysOf ({ { "driver_xy", "-0.1/0, 0.1/0" }, { "mode_count", "20" }, { "mode_Q", "30..90" },
                                { "breakup_hz", "1300..7000" }, { "seed", "41214" } });
    const auto a = cabFromKeys (base), b = cabFromKeys (base);
    ASSERT_EQ (a.driver_modes.size(), 2u);
    ASSERT_EQ (a.driver_modes[0].size(), 20u);
    EXPECT_EQ (a.driver_modes, b.driver_modes);
    EXPECT_EQ (a.driver_gains, b.driver_gains);
    for (auto& m : a.driver_modes[0])
    {
        EXPECT_GE (m.q, 30.0);
        EXPECT_LE (m.q, 90.0);
        EXPECT_GE (m.order_a, 0);
        EXPECT_LE (m.order_a, 6);
        EXPECT_GE (m.order_b, 0);
        EXPECT_LE (m.order_b, 3);
        EXPECT_EQ (m.asymmetry, 0.0);   // the residue model
    }

    auto reseeded = base;
    // The seed affects the drawn modes and leaves the positions and the equaliser alone, so those
    // must still match.
    reseeded["seed"] = "7";
    const auto c = cabFromKeys (reseeded);
    EXPECT_NE (c.driver_modes, a.driver_modes);
    EXPECT_EQ (c.driver_xy, a.driver_xy);
    EXPECT_EQ (c.eq, a.eq);

    auto single = base;
    single["mode_count"] = "1";
    single["driver_mode_frequency_spread_percent"] = "0";
    single["breakup_hz"] = "1300";
    single["mode_spacing_jitter_fraction"] = "0";
    // With one mode, no spread, no jitter and a range of a single value, nothing random is left
    // and the frequency is exact.
    EXPECT_EQ (cabFromKeys (single).driver_modes[0].front().frequency_hz, 1300.0);

    auto none = base;
    none["mode_count"] = "0";
    // A count of 0 keeps one empty list per driver, while a record without driver positions has no
    // lists at all.
    EXPECT_TRUE (cabFromKeys (none).driver_modes[0].empty());
    EXPECT_TRUE (cabFromKeys (keysOf ({})).driver_modes.empty());

    auto level = base;
    // Giving this level key makes the asymmetry non-zero. Its size is then fixed at 0.2 and its
    // sign may differ between modes, hence the fabs below.
    level["mode_level_rel_piston_db_first3"] = "5..9";
    level["mode_asymmetry_eps"] = "0.2";
    const auto levelled = cabFromKeys (level);
    for (auto& m : levelled.driver_modes[0])
        EXPECT_EQ (std::fabs (m.asymmetry), 0.2);
}

TEST (ModelTable, DrawUniformUsesTwoOutputs)
{
    std::mt19937 engine (1), reference (1);
    const double u1 = reference(), u2 = reference();
    // The second output supplies the upper 32 bits and the first its upper 21: u2 * 2^21 +
    // floor(u1 / 2^11), divided by 2^53. The largest sum is 2^53 - 1, so the result stays below 1.
    EXPECT_EQ (drawUniform (engine, 0.0, 1.0), (u2 * 2097152.0 + std::floor (u1 / 2048.0)) / 9007199254740992.0);
    // Equal next outputs show that exactly two were consumed; one more or fewer would shift all
    // later draws from the same seed.
    EXPECT_EQ (engine(), reference());
}

TEST (ModelTable, EmbeddedTablesCarryTheGivenSectionsAndOptions)
{
    const auto& guitar = tamsvik::CabCatalog::helpFor (2);
    const auto closed = resolveSection (guitar, "4x12-closed cap");
    EXPECT_EQ (closed.at ("seed"), "41214");
    EXPECT_EQ (closed.at ("cap_top"), "-22/6500/11000/0.7");   // the air option replaces the default's
    EXPECT_EQ (closed.at ("speaker_name"), "mid");
    EXPECT_EQ (closed.at ("mic_presence_eq"), "5500/0.8/5");
    EXPECT_EQ (closed.at ("mic_distance_m"), "0.03");
    EXPECT_EQ (closed.count ("label"), 0u);
    EXPECT_EQ (resolveSection (guitar, "speaker-dark").at ("top_eq"), "6300/2/2, 8000/2/2.5, 10000/2/1, 16000/1.2/-5");
    EXPECT_EQ (resolveSection (guitar, "mic-ribbon").at ("proximity_strength"), "1.0");
    EXPECT_EQ (resolveSection (guitar, "mic-ribbon").at ("mic_presence_eq"), "12000/1.6/-10.5, 16500/2.5/5.5");
    // The key that selects the level model is not in the shared defaults, so a section has to get
    // it from elsewhere in its chain.
    EXPECT_EQ (resolveSection (guitar, "defaults").count ("mode_level_rel_piston_db_first3"), 0u);

    const auto& bass = tamsvik::CabCatalog::helpFor (1);
    const auto round = resolveSection (bass, "1x12-round offaxis");
    EXPECT_EQ (round.at ("horn_at_mic_db"), "-12");
    EXPECT_EQ (round.at ("mic_axis_tilt_deg"), "35");
    EXPECT_EQ (round.at ("mic_highpass_hz"), "90");   // mic-sm57 laid over the cap's md421
    EXPECT_EQ (resolveSection (bass, "1x12-round cap horn-off").at ("horn"), "absent");
    EXPECT_EQ (resolveSection (bass, "8x10-plain cap").at ("chamber"), "115, 4, 2");

    // A sealed box has no horn and no port.
    for (auto* table : { &bass, &guitar })
        for (auto& section : table->sections)
        {
            const auto alignment = section.keys.find ("alignment");
            // This looks at a section's own keys, without inheritance, so a section that does not
            // state "sealed" itself is skipped.
            if (alignment == section.keys.end() || alignment->second != "sealed")
                continue;
            // The empty fallback makes a missing horn key fail as well: a sealed section must say
            // "absent" itself.
            EXPECT_EQ (textOf (section.keys, "horn", ""), "absent") << section.name;
            EXPECT_EQ (section.keys.count ("fb_hz") + section.keys.count ("equivalent_port_xy"), 0u) << section.name;
        }

    // The guitar speakers bring the level model; the cabinet record takes the whole chain.
    const auto cab = cabFromKeys (closed);
    EXPECT_EQ (cab.driver_xy.size(), 4u);
    EXPECT_EQ (cab.driver_modes[0].size(), 28u);
    EXPECT_EQ (std::fabs (cab.driver_modes[0][0].asymmetry), 0.2);
    EXPECT_FALSE (cab.horn_present);
    EXPECT_TRUE (cabFromKeys (resolveSection (bass, "1x12-round cap")).horn_at_mic);
}

TEST (ModelTable, FuzzedTablesReadWithoutFailing)
{
    const auto& source = tamsvik::CabCatalog::helpFor (2);
    // The text is rebuilt from parsed sections, where options have already been applied, so it
    // holds plain sections and keys.
    std::string text;
    for (auto& section : source.sections)
    {
        text += "[" + section.name + "]\n";
        for (auto& [key, value] : section.keys)
            text += key + " = " + value + "\n";
    }

    // Mostly characters with a meaning in the table syntax or in numbers, so the damage hits
    // headers, separators and values rather than just spoiling words.
    const std::string alphabet = "[]=,./#:- \n0123456789.eE+-xinfa";
    std::mt19937 engine (4107);
    for (int round = 0; round < 300; ++round)
    {
        auto mutated = text;
        for (int e = 0; e < 40; ++e)
            mutated[engine() % mutated.size()] = alphabet[engine() % alphabet.size()];
        const auto table = parseTable (mutated, {});
        // Damage can destroy a section's header, in which case resolveSection returns no keys and
        // cabFromKeys has to build a usable record from defaults.
        for (const char* name : { "4x12-closed cap", "2x12-open cap", "1x10-open distance" })
        {
            const auto cab = cabFromKeys (resolveSection (table, name));
            // Modes and gains are kept per driver, so their counts must follow driver_xy even when
            // its text is damaged.
            ASSERT_EQ (cab.driver_modes.size(), cab.driver_xy.size());
            ASSERT_EQ (cab.driver_gains.size(), cab.driver_xy.size());
            ASSERT_GT (cab.chamber.volume_l, 0.0);
        }
    }
}
