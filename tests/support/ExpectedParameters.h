/*
 * Holds a table of expected parameters and works out from each row the default a host should
 * report. Small helper functions build the rows, each filling in the fields its kind needs, and
 * expectedLayout() returns them as a new vector at each call. normalisedDefault() then takes one
 * row and turns its real value, choice index or switch state into a position from 0 to 1,
 * following the row's kind and, for a float, its travel.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

/** The host-visible parameters of this product in a plug-in with a stereo
    input, written out independently of the code that builds them. Shared by
    the processor's own tests and the tests that host the built plug-in. */
namespace tamsvik::test::expected
{
// Decides which fields of a row count: choice uses the list of texts, integer and number use the
// range, and only number looks at the travel as well.
enum class Kind { boolean, choice, integer, number };

/** How a float range moves along its travel. */
enum class Travel { linear, centred, skewHalf };

// One row of the table. It is an aggregate that the helpers below fill by position, so a field
// that is added or moved here must be matched in each of them.
struct Expected
{
    // The id tells rows apart; the name does not, since "Reverb" and "Amp EQ B3" each stand on two
    // rows. Both are plain pointers that the row does not own, so pass string literals or text
    // that outlives it.
    const char* id;
    const char* name;
    Kind kind;
    float start = 0, end = 0, interval = 0;
    Travel travel = Travel::linear;
    float centre = 0;  // value at half travel for Travel::centred
    float value = 0;   // default: real value, choice index or 0/1
    // Filled for Kind::choice only and empty otherwise; the position of a text here is the index
    // that value refers to.
    std::vector<const char*> choices {};
};

// The switch state is stored as 1 or 0, which is already its normalised form.
inline Expected boolean (const char* id, const char* name, bool value) { return { id, name, Kind::boolean, 0, 1, 1, Travel::linear, 0, value ? 1.0f : 0.0f }; }
// Start, end and interval stay 0 because a choice takes its scale from the number of texts. The
// index counts from 0.
inline Expected choice (const char* id, const char* name, std::vector<const char*> texts, int index) { return { id, name, Kind::choice, 0, 0, 0, Travel::linear, 0, (float) index, std::move (texts) }; }
inline Expected integer (const char* id, const char* name, int lo, int hi, int value) { return { id, name, Kind::integer, (float) lo, (float) hi, 1, Travel::linear, 0, (float) value }; }
inline Expected number (const char* id, const char* name, float lo, float hi, float step, float value) { return { id, name, Kind::number, lo, hi, step, Travel::linear, 0, value }; }
// The centre comes before the default, and both are floats, so swapping them compiles without
// complaint. They may differ: "preamp_eq_lpf_hz" has 8000 at half travel but starts at 10000.
inline Expected centred (const char* id, const char* name, float lo, float hi, float step, float centre, float value) { return { id, name, Kind::number, lo, hi, step, Travel::centred, centre, value }; }
// Takes no centre, as the bend is fixed: with an exponent of 0.5, half travel falls a quarter of
// the way up the range, which is 250 for 0 to 1000.
inline Expected skewed (const char* id, const char* name, float lo, float hi, float step, float value) { return { id, name, Kind::number, lo, hi, step, Travel::skewHalf, 0, value }; }

// Shared by five rows, all with index 1, so the default is "12" and its normalised value is 1 / 4
// = 0.25. A text added here moves that value for all five.
inline const std::vector<const char*> slopes { "6", "12", "18", "24", "48" };
inline const std::vector<const char*> places { "PRE", "POST" };

// The order matters, because "cab_ir" names its default by index: 29 is "RED GIANT", the last but
// one of 31 texts, and normalises to 29 / 30, about 0.967. Inserting a text before it would
// silently select another default.
inline const std::vector<const char*> cabinets {
    "COOKIE MONSTER", "DARTH GENOCIDER", "KITTEN SLAYER", "KAIJU TAMER", "ICEBURN SUICIDE", "VERTICAL LIP STABBER",
    "MANSLAUGHTER JOE", "BIG BUBBA", "DEVILS CUNNILINGUS", "OCTOBER 32TH", "WUMBO", "WORLD COLLIDER",
    "CANNIBAL CHOIR", "CATHODE RAY FLESHBURN", "IMPALER JIM", "NACHO GUACAMOLE", "PICKLE PUNISHER",
    "WASABI WARRIOR", "PESTO PALADIN", "DON SPINACIO", "KILL DILL", "DARK MATTER", "ION CAVITY", "EVENT HORIZON",
    "CORONAL FLARE", "BROWN DWARF", "ACCRETION GAP", "DUST CLOUD", "BLUE SHIFT", "RED GIANT", "PULSAR BEAM"
};

/** The host-visible layout of this product in a plug-in with a stereo input. */
inline std::vector<Expected> expectedLayout()
{
    // Values are in the parameter's own units, not 0 to 1. For a choice the last argument is an
    // index into its texts: "delay_div" with 5 means "1/4", and "reverb_type" with 3 means
    // "Plate".
    return {
        boolean ("tuner_on", "Tuner", true),
        boolean ("tuner_mute", "Tuner Mute", false),
        boolean ("preamp_on", "Amp", true),
        boolean ("reverb_on", "Reverb", true),
        number ("in_trim", "Input Trim", -24, 24, 0.1f, 0),
        number ("out_trim", "Output Trim", -24, 24, 0.1f, 0),
        boolean ("limiter_on", "Limiter", true),
        number ("limiter_ceiling", "Limiter Ceiling", -3, -0.1f, 0.1f, -0.3f),
        number ("out_boost", "Boost Level", -3, 9, 1, 3),
        boolean ("gate_on", "Gate", false),
        number ("gate_threshold", "Gate Threshold", -80, -10, 1, -50),
        choice ("gate_pos", "Gate Mute At", { "Start", "End" }, 1),
        choice ("gate_decay", "Gate Decay", { "Normal", "Metal" }, 0),
        choice ("preamp_eq_mode", "Amp EQ", { "Device Tone", "Universal EQ" }, 0),
        boolean ("preamp_smooth", "Amp Smooth", false),
        integer ("preamp_sel1", "Amp Select 1", 0, 15, 0),
        integer ("preamp_sel2", "Amp Select 2", 0, 15, 0),
        integer ("preamp_device", "Amp Device", 0, 127, 0),
        number ("preamp_meas1", "Amp 1", 0, 1, 0.001f, 0.5f),
        number ("preamp_meas2", "Amp 2", 0, 1, 0.001f, 0.5f),
        number ("preamp_meas3", "Amp 3", 0, 1, 0.001f, 0.5f),
        number ("preamp_meas4", "Amp 4", 0, 1, 0.001f, 0.5f),
        number ("preamp_meas5", "Amp 5", 0, 1, 0.001f, 0.5f),
        number ("preamp_meas6", "Amp 6", 0, 1, 0.001f, 0.5f),
        number ("preamp_gain", "Gain", 0, 10, 0.01f, 5),
        boolean ("preamp_boost", "Amp Boost", false),
        boolean ("preamp_eq_hpf_on", "Amp EQ HPF", false),
        centred ("preamp_eq_hpf_hz", "Amp EQ HPF Freq", 0, 1000, 0.1f, 80, 80),
        choice ("preamp_eq_hpf_slope", "Amp EQ HPF Slope", slopes, 1),
        boolean ("preamp_eq_lpf_on", "Amp EQ LPF", false),
        centred ("preamp_eq_lpf_hz", "Amp EQ LPF Freq", 1200, 20000, 0.1f, 8000, 10000),
        choice ("preamp_eq_lpf_slope", "Amp EQ LPF Slope", slopes, 1),
        number ("preamp_eq_lo_db", "Amp EQ Lo", -15, 15, 0.1f, 0),
        centred ("preamp_eq_lo_hz", "Amp EQ Lo Freq", 30, 500, 0.1f, 100, 100),
        number ("preamp_eq_hi_db", "Amp EQ Hi", -15, 15, 0.1f, 0),
        centred ("preamp_eq_hi_hz", "Amp EQ Hi Freq", 1500, 16000, 0.1f, 6000, 8000),
        number ("preamp_eq_b1_db", "Amp EQ B1", -15, 15, 0.1f, 0),
        centred ("preamp_eq_b1_hz", "Amp EQ B1 Freq", 60, 3000, 0.1f, 400, 400),
        skewed ("preamp_eq_b1_q", "Amp EQ B1 Q", 0.3f, 6, 0.01f, 1),
        number ("preamp_eq_b2_db", "Amp EQ B2", -15, 15, 0.1f, 0),
        centred ("preamp_eq_b2_hz", "Amp EQ B2 Freq", 300, 12000, 0.1f, 2500, 2500),
        skewed ("preamp_eq_b2_q", "Amp EQ B2 Q", 0.3f, 6, 0.01f, 1),
        boolean ("preamp_eq_b3_on", "Amp EQ B3", false),
        number ("preamp_eq_b3_db", "Amp EQ B3", -15, 15, 0.1f, 0),
        centred ("preamp_eq_b3_hz", "Amp EQ B3 Freq", 100, 12000, 0.1f, 3000, 3000),
        skewed ("preamp_eq_b3_q", "Amp EQ B3 Q", 1, 18, 0.01f, 8),
        boolean ("cab_on", "Cabinet", true),
        boolean ("cab_hpf_on", "Cab HPF", false),
        skewed ("cab_hpf_hz", "Cab HPF Hz", 0, 1000, 1, 80),
        choice ("cab_hpf_slope", "Cab HPF Slope", slopes, 1),
        boolean ("cab_lpf_on", "Cab LPF", false),
        skewed ("cab_lpf_hz", "Cab LPF Hz", 1200, 20000, 10, 7000),
        choice ("cab_lpf_slope", "Cab LPF Slope", slopes, 1),
        boolean ("cab_trim_on", "Cab Trim", false),
        number ("cab_trim", "Cab Trim Length", 0.001f, 1, 0.001f, 1),
        boolean ("cab_phase", "Cab Phase", false),
        choice ("stereo_mode", "Stereo Mode", { "Mono", "Stereo", "Stereo Space" }, 1),
        boolean ("pack_level_comp", "Pack Level Comp", true),
        choice ("cab_ir", "Cabinet IR", cabinets, 29),
        boolean ("delay_on", "Delay", true),
        boolean ("delay_sync", "Delay Sync", true),
        boolean ("delay_host_tempo", "Delay Follows Host", true),
        choice ("delay_div", "Delay Division",
                { "1/1", "1/2.", "1/2", "1/2T", "1/4.", "1/4", "1/4T", "1/8.", "1/8", "1/8T", "1/16.", "1/16", "1/16T" }, 5),
        number ("delay_bpm", "Delay BPM", 40, 240, 0.1f, 120),
        skewed ("delay_time_ms", "Delay Time", 20, 2000, 1, 350),
        number ("delay_repeats", "Delay Repeats", 0, 100, 0.1f, 35),
        number ("delay_dark", "Delay Dark", 0, 100, 0.1f, 45),
        number ("delay_offset", "Delay Offset", -30, 30, 0.1f, 0),
        number ("delay_mix", "Delay Mix", 0, 100, 0.1f, 15),
        choice ("delay_place", "Delay Place", places, 0),
        choice ("reverb_type", "Reverb", { "Ambience", "Room", "Hall", "Plate", "Spring", "Modulated" }, 3),
        number ("reverb_mix", "Mix", 0, 100, 0.1f, 20),
        centred ("reverb_decay", "Reverb Decay", 0.5f, 2, 0.01f, 1, 1),
        number ("reverb_predelay", "Reverb Predelay", 0, 100, 1, 0),
        centred ("reverb_hpf_hz", "Reverb HPF Hz", 40, 500, 0.1f, 120, 120),
        choice ("reverb_place", "Reverb Place", places, 0),
        choice ("zurer_channel", "Channel", { "Clean", "Clean Turbo", "Crunch", "Crunch Turbo", "Hi-Gain", "Hi-Gain Turbo" }, 0),
    };
}

/** The default as the host sees it, on the 0 .. 1 scale. */
inline float normalisedDefault (const Expected& e)
{
    // Every kind but number returns from the switch; a number leaves it to have its travel worked
    // out below.
    switch (e.kind)
    {
        case Kind::boolean: return e.value;
        // Divides by the last index, so that the last text lands on 1: index 3 of 6 texts gives 3
        // / 5 = 0.6. The list needs at least two texts, or the divisor is not a usable last index.
        case Kind::choice:  return e.value / (float) (e.choices.size() - 1);
        // Integers are linear, so their travel is not consulted. The end must differ from the
        // start.
        case Kind::integer: return (e.value - e.start) / (e.end - e.start);
        case Kind::number:  break;
    }

    // An exponent of 1 leaves a linear range as it is: -50 within -80 to -10 gives 30 / 70, about
    // 0.429.
    auto skew = 1.0f;

    if (e.travel == Travel::skewHalf)
        skew = 0.5f;
    else if (e.travel == Travel::centred)
        skew = (float) (std::log (0.5) / std::log ((double) (e.centre - e.start) / (double) (e.end - e.start)));

    // JUCE raises the value's share of the range to the skew. For "preamp_eq_lpf_hz" the share is
    // 8800 / 18800 = 0.468 and the skew about 0.682, giving about 0.596.
    return juce::NormalisableRange<float> (e.start, e.end, e.interval, skew).convertTo0to1 (e.value);
}
} // namespace tamsvik::test::expected
