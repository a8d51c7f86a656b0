/*
 * Turns a resolved key map into one complete Cab record, cone break-up modes included. cabFromKeys
 * hands the same map and the same Cab to five readers in turn and then to generateModes. The order
 * counts: some steps use fields that earlier ones set, and modes are drawn per driver position.
 * Missing keys take the fallbacks written here, so no input is rejected. The random part comes
 * from one seeded engine, so equal keys give equal modes as long as the sequence of draws is kept.
 */
#include "cabinet/cabir/synth/Cab.h"

#include <algorithm>
#include <cmath>

namespace cabir::synth
{

// Compares exactly, without a tolerance; a NaN in a floating-point field makes a mode unequal even
// to itself.
bool ConeMode::operator== (const ConeMode& o) const noexcept
{
    return frequency_hz == o.frequency_hz && q == o.q && residue == o.residue && order_a == o.order_a
           && order_b == o.order_b && angle_a == o.angle_a && angle_b == o.angle_b && asymmetry == o.asymmetry;
}

Cab::Cab() = default;

// Joins two 32-bit outputs into one 53-bit fraction: u2 gives the upper 32 bits, the top 21 bits
// of u1 the lower ones, and the factor 2^-53 brings the sum into [0, 1). With u1 = 0 and u2 = 2^31
// the fraction is 0.5.
double drawUniform (std::mt19937& engine, double lo, double hi)
{
    // Two statements fix which output becomes u1; inside one expression the order of the two
    // engine calls would be unspecified.
    const double u1 = (double) engine();
    const double u2 = (double) engine();
    return lo + (hi - lo) * (u2 * 2097152.0 + std::floor (u1 / 2048.0)) * (1.0 / 9007199254740992.0);
}

namespace
{
    constexpr double pi = 3.14159265358979323846;

    double decibelsToGain (double db) { return std::pow (10.0, db / 20.0); }
    bool has (const KeyMap& keys, const char* key) { return keys.find (key) != keys.end(); }

    // The fallback stands in for a missing key only. A key that is present but empty gives an
    // empty list, so callers still check the size before they index.
    std::vector<double> listOf (const KeyMap& keys, const char* key, const char* fallback)
    {
        const auto it = keys.find (key);
        return numbersIn (it == keys.end() ? std::string_view (fallback) : std::string_view (it->second));
    }

    std::vector<double> listOf (const KeyMap& keys, const char* key)
    {
        const auto it = keys.find (key);
        return it == keys.end() ? std::vector<double>() : numbersIn (it->second);
    }

    /** Range that keeps the mode formulas finite: a zero or negative lower bound
        would divide by zero in the logarithmic spreads. */
    Range positive (Range r, double floor)
    {
        return { std::max (r.lo, floor), std::max (r.hi, floor) };
    }

    // Draws one base set of modes for the cone, then gives each driver a slightly detuned copy and
    // a gain of its own. Each draw moves the shared engine on, so adding, removing or reordering
    // one changes every value drawn after it.
    void generateModes (const KeyMap& keys, Cab& cab)
    {
        // The casts truncate the seed and keep its lower 32 bits: 2.7 seeds with 2, and -1 with
        // 4294967295.
        std::mt19937 engine ((uint32_t) (uint64_t) (int64_t) numberOf (keys, "seed", 1.0));
        const auto draw = [&] { return drawUniform (engine, 0.0, 1.0); };

        // The bounds are floored but not sorted; with hi below lo the modes simply run downwards
        // in frequency.
        const auto breakup = positive (rangeOf (keys, "breakup_hz", { 1200.0, 7000.0 }), 1.0);
        const auto modeQ = positive (rangeOf (keys, "mode_Q", { 3.0, 9.0 }), 0.01);
        const auto residueAbs = rangeOf (keys, "mode_residue_abs", { 0.08, 0.4 });
        // Clamped as a double and then truncated, so 0.5 gives no modes and 1000 gives 256.
        const auto modeCount = (int) std::clamp (numberOf (keys, "mode_count", 16.0), 0.0, 256.0);
        const auto modeGain = numberOf (keys, "mode_gain", 1.0);
        const auto jitter = numberOf (keys, "mode_spacing_jitter_fraction", 0.2);
        const auto first3 = rangeOf (keys, "mode_level_rel_piston_db_first3", { 4.0, 8.0 });
        const auto rest = rangeOf (keys, "mode_level_rel_piston_db_rest", { -2.0, 4.0 });
        const auto axisymmetricShare = numberOf (keys, "mode_axisymmetric_share", 0.25);
        const auto eps = numberOf (keys, "mode_asymmetry_eps", 0.0);
        const auto frequencySpread = rangeOf (keys, "driver_mode_frequency_spread_percent", { -1.5, 1.5 });
        const auto residueSpread = rangeOf (keys, "driver_mode_residue_spread_db", { -1.0, 1.0 });
        const auto sensitivitySpread = rangeOf (keys, "driver_sensitivity_spread_db", { -0.5, 0.5 });
        // The mere presence of this key selects the level model below, whatever its value; the
        // "rest" key alone does not.
        const bool levelModel = has (keys, "mode_level_rel_piston_db_first3");

        std::vector<ConeMode> base;
        if (modeCount >= 1)
        {
            // Modes are spaced evenly in log frequency. The defaults, 16 modes from 1200 to 7000
            // Hz, give a step of ln(5.833) / 15 = 0.1176, a ratio of about 1.125 between
            // neighbours. The max keeps a single mode from dividing by zero.
            const auto step = std::log (breakup.hi / breakup.lo) / std::max (modeCount - 1, 1);
            for (int i = 0; i < modeCount; ++i)
            {
                ConeMode m;
                // The jitter is a fraction of one step to either side, so the first and last modes
                // can fall outside the range: with the default 0.2 the first lies between about
                // 1172 and 1229 Hz.
                m.frequency_hz = breakup.lo * std::exp (((2.0 * draw() - 1.0) * jitter + i) * step);
                // Uniform in log Q: a draw of 0.5 between 3 and 9 gives the geometric mean, about
                // 5.2.
                m.q = modeQ.lo * std::pow (modeQ.hi / modeQ.lo, draw());
                // sign, r4 and r6 are drawn here even when the level model leaves them unused, so
                // the frequency, Q, order_a and angles of the first mode are the same under both
                // models.
                const double sign = draw() < 0.5 ? -1.0 : 1.0;
                const double r4 = draw();
                // The factor just under 7 makes truncation yield 0 to 6.
                m.order_a = (int) (draw() * 6.999);
                const double r6 = draw();
                m.angle_a = 2.0 * pi * draw();
                m.angle_b = pi * draw();

                if (levelModel)
                {
                    const auto& l = i < 3 ? first3 : rest;
                    const double level = l.lo + draw() * (l.hi - l.lo);
                    // The level describes piston plus mode, with the piston at 1, hence the
                    // subtraction: 6 dB gives 1.995 - 1 = 0.995, and -2 dB gives 0.794 - 1 =
                    // -0.206.
                    m.residue = decibelsToGain (level) - 1.0;
                    // Levels at or below 0 dB already have a residue that is not positive and skip
                    // the flip. The short circuit then skips the draw too, so the number of draws
                    // per mode varies.
                    if (level > 0.0 && draw() < 0.3)
                        m.residue = -m.residue;
                    // The remaining modes get an angular order of 1 to 3: a draw of 0.5 gives
                    // -1.4995, which truncates to -1 and yields 2.
                    if (draw() < axisymmetricShare)
                        m.order_b = 0;
                    else
                        m.order_b = 1 - (int) (-2.999 * draw());
                    m.asymmetry = draw() < 0.5 ? -eps : eps;
                }
                else
                {
                    // Without the level model the size is spread linearly over the range, and the
                    // sign drawn above decides the polarity.
                    m.residue = (residueAbs.lo + r4 * (residueAbs.hi - residueAbs.lo)) * modeGain * sign;
                    m.order_b = (int) (r6 * 3.999);
                    m.asymmetry = 0.0;
                }
                base.push_back (m);
            }
        }

        // Needs driver_xy to be filled already; with no drivers both lists stay empty. The base
        // set is finished before this loop, so a driver appended at the end leaves the earlier
        // ones unchanged.
        for (size_t d = 0; d < cab.driver_xy.size(); ++d)
        {
            auto modes = base;
            for (auto& m : modes)
            {
                // The spread is in percent, so a drawn 1.5 multiplies the frequency by 1.015.
                m.frequency_hz *= 1.0 + 0.01 * (frequencySpread.lo + draw() * (frequencySpread.hi - frequencySpread.lo));
                m.residue *= decibelsToGain (residueSpread.lo + draw() * (residueSpread.hi - residueSpread.lo));
            }
            cab.driver_modes.push_back (std::move (modes));
            cab.driver_gains.push_back (decibelsToGain (sensitivitySpread.lo + draw() * (sensitivitySpread.hi - sensitivitySpread.lo)));
        }
    }
}

namespace
{
/** The drivers, the baffle, the kind of back and the echo inside the box. */
void readDriversAndBack (const KeyMap& keys, Cab& cab)
{
    const auto number = [&] (const char* key, double fallback) { return numberOf (keys, key, fallback); };

    cab.driver_xy = pairsOf (keys, "driver_xy");
    cab.effective_radius_m = number ("effective_radius_m", 0.105);
    cab.cone_depth_fraction_of_radius = number ("cone_depth_fraction_of_radius", 0.25);

    // A list shorter than three falls back number by number, so "0.5" alone gives 0.5 by 0.6 by
    // 0.4.
    const auto baffle = listOf (keys, "baffle", "0.6,0.6,0.4");
    cab.baffle.width = baffle.size() > 0 ? baffle[0] : 0.6;
    cab.baffle.height = baffle.size() > 1 ? baffle[1] : 0.6;
    cab.baffle.depth = baffle.size() > 2 ? baffle[2] : 0.4;

    // An unknown or missing alignment leaves ported, open_back and half_back false, which is the
    // closed box. A half back sets open_back as well as half_back, so code testing open_back
    // covers both.
    const auto alignment = textOf (keys, "alignment", "");
    cab.ported = alignment == "ported";
    cab.open_back = alignment == "open" || alignment == "half";
    cab.open_back_lowpass_hz = number ("open_back_lowpass_hz", 150.0);
    cab.open_back_loss = number ("open_back_loss", 0.48);
    cab.half_back = alignment == "half";
    cab.half_back_closed_fraction = number ("half_back_closed_fraction", 0.5);
    cab.half_back_Q = number ("half_back_Q", 1.2);
    cab.open_back_full_below_step = number ("open_back_full_below_step", 0.0) > 0.0;
    cab.back_wall_m = number ("back_wall_m", 0.0);
    cab.back_wall_reflection = number ("back_wall_reflection", 0.0);
    cab.open_back_cavity_share = number ("open_back_cavity_share", 1.0);
    cab.box_q_factor = number ("box_q_factor", 1.0);
    cab.open_q_factor = number ("open_q_factor", 1.0);

    // Fewer than three numbers leave the record's own defaults, with an echo gain of 0.
    if (const auto echo = listOf (keys, "box_echo"); echo.size() >= 3)
    {
        cab.box_echo.gain = echo[0];
        cab.box_echo.low_hz = echo[1];
        cab.box_echo.high_hz = echo[2];
        // The path count snaps to 1, 3 or 7: a missing number gives 3, 1.5 gives 1, 5 gives 3 and
        // 9 gives 7.
        cab.box_echo.paths = echo.size() < 4 ? 3 : (echo[3] >= 7.0 ? 7 : (echo[3] < 2.0 ? 1 : 3));
    }
}

/** The drivers' parameters, the chamber, the port and the microphone's corners. */
void readBoxTuning (const KeyMap& keys, Cab& cab)
{
    const auto number = [&] (const char* key, double fallback) { return numberOf (keys, key, fallback); };

    // A short list takes the default's number for each one missing.
    const auto ts = listOf (keys, "ts", "50,0.4,30");
    cab.ts.fs_hz = ts.size() > 0 ? ts[0] : 50.0;
    cab.ts.qts = ts.size() > 1 ? ts[1] : 0.4;
    cab.ts.vas_l = ts.size() > 2 ? ts[2] : 30.0;

    const auto chamber = listOf (keys, "chamber", "60,1,1");
    // Only the volume has a lower bound; a zero or negative entry becomes 0.001 l.
    cab.chamber.volume_l = std::max (chamber.size() > 0 ? chamber[0] : 60.0, 0.001);
    cab.chamber.drivers = chamber.size() > 1 ? chamber[1] : 1.0;
    cab.chamber.chambers = chamber.size() > 2 ? chamber[2] : 1.0;

    cab.fb_hz = number ("fb_hz", 45.0);
    cab.port_loss_Q = number ("port_loss_Q", 8.0);
    const auto portFace = textOf (keys, "port_face", "");
    cab.rear_port = portFace == "rear";
    // Set by the key's presence, and read later by readBodyAndHorn to choose how the horn level is
    // formed, so this reader has to run first.
    cab.horn_at_mic = has (keys, "horn_at_mic_db");
    cab.cone_fixed_mass_fraction = number ("cone_fixed_mass_fraction", 0.0);
    cab.coil_corner_hz = number ("coil_corner_hz", 0.0);
    cab.proximity_strength = number ("proximity_strength", 1.0);
    cab.proximity_corner_hz = number ("proximity_corner_hz", 0.0);
    cab.mic_top_corner_hz = number ("mic_top_corner_hz", 0.0);
    cab.figure8 = textOf (keys, "mic_pattern", "") == "figure8";

    if (const auto port = pairsOf (keys, "equivalent_port_xy"); ! port.empty())
        cab.equivalent_port_xy = port.front();
    // A rear port counts with 35 percent of its area, whether that came from the table or the
    // fallback: 150 becomes 52.5 cm2. rear_port must be set by now.
    cab.equivalent_port_area_cm2 = number ("equivalent_port_area_cm2", 150.0);
    if (cab.rear_port)
        cab.equivalent_port_area_cm2 *= 0.35;
}

/** The port's leakage, the woofer's filters, the dust cap, the noise tails and the cone's floor. */
void readConeAndTails (const KeyMap& keys, Cab& cab)
{
    const auto number = [&] (const char* key, double fallback) { return numberOf (keys, key, fallback); };

    cab.port_high_frequency_leakage_lowpass_hz = number ("port_high_frequency_leakage_lowpass_hz", 700.0);
    cab.woofer_lowpass_hz = number ("woofer_lowpass_hz", 5000.0);
    cab.woofer_envelope_Q = number ("woofer_envelope_Q", 0.707);
    const auto breakup = rangeOf (keys, "breakup_hz", { 1200.0, 7000.0 });
    // Without a key of its own the corner follows the lower end of the break-up range.
    cab.cone_decouple_hz = number ("cone_decouple_hz", breakup.lo);
    // The negated test also catches a NaN, which a plain "<= 1.0" would let through.
    if (! (cab.cone_decouple_hz > 1.0))
        cab.cone_decouple_hz = 1.0;   // a divisor of every bin

    if (const auto second = listOf (keys, "woofer_lowpass_second"); second.size() >= 2)
        cab.woofer_lowpass_second = { second[0], second[1] };

    // The first number is in dB and the rest pass as read. Without the key the gain stays 0, which
    // is silence and not 0 dB.
    if (const auto cap = listOf (keys, "cap_top"); cap.size() >= 4)
        cab.cap_top = { decibelsToGain (cap[0]), cap[1], cap[2], cap[3] };

    if (const auto top = listOf (keys, "top_tail"); top.size() >= 3)
        cab.top_tail = { decibelsToGain (top[0]), top[1], top[2] };

    // The key's order differs from the struct's: closed level, low, high, decay, open level.
    // "-30,400,2000,12,-36" gives a closed gain of 0.0316, an open gain of 0.0158, the band 400 to
    // 2000 Hz and a decay of 12 ms.
    if (const auto tail = listOf (keys, "box_tail"); tail.size() >= 5)
        cab.box_tail = { decibelsToGain (tail[0]), decibelsToGain (tail[4]), tail[1], tail[2], tail[3] };

    cab.cone_decouple_floor = number ("cone_decouple_floor", 0.0);
    cab.cone_floor_jitter_ms = number ("cone_floor_jitter_ms", 0.3);
    // Zero, a negative number or a missing key means "same as the woofer", so woofer_lowpass_hz
    // has to be read before this.
    const auto floorLowpass = number ("cone_floor_lowpass_hz", 0.0);
    cab.cone_floor_lowpass_hz = floorLowpass > 0.0 ? floorLowpass : cab.woofer_lowpass_hz;
}

/** The body filters and modes, the horn and the edge diffraction. */
void readBodyAndHorn (const KeyMap& keys, Cab& cab)
{
    const auto number = [&] (const char* key, double fallback) { return numberOf (keys, key, fallback); };

    cab.eq = triplesOf (keys, "body_eq");
    for (auto& t : triplesOf (keys, "top_eq"))
        cab.eq.push_back (t);
    // An empty result, which "none" also gives, falls through to the per-chamber key.
    cab.cavity_modes = triplesOf (keys, "cavity_modes");
    if (cab.cavity_modes.empty())
        cab.cavity_modes = triplesOf (keys, "cavity_modes_per_chamber");
    cab.panel_modes = triplesOf (keys, "panel_modes");

    const auto hornPoints = pairsOf (keys, "horn_xy");
    // A horn needs a position: without a complete pair in horn_xy there is none, whatever the
    // "horn" key says.
    cab.horn_present = textOf (keys, "horn", "present") != "absent" && ! hornPoints.empty();
    if (cab.horn_present)
        cab.horn_xy = hornPoints.front();
    cab.horn_crossover_hz = number ("horn_crossover_hz", 4000.0);
    cab.horn_filter_Q = number ("horn_filter_Q", 0.707);
    // A level given at the microphone replaces the sum of attenuator and sensitivity; with neither
    // key that sum is -6 + 6 = 0 dB.
    cab.horn_level_db = cab.horn_at_mic
                            ? number ("horn_at_mic_db", -10.0)
                            : number ("horn_attenuator_db", -6.0) + number ("horn_sensitivity_relative_one_woofer_db", 6.0);
    cab.horn_lowpass_hz = number ("horn_lowpass_hz", 17000.0);
    cab.horn_extra_acoustic_depth_m = number ("horn_extra_acoustic_depth_m", 0.04);
    cab.horn_response_eq = triplesOf (keys, "horn_response_eq");
    cab.diffraction_total_amplitude_db = number ("diffraction_total_amplitude_db", -24.0);
    cab.diffraction_lowpass_hz = number ("diffraction_lowpass_hz", 4000.0);
}

/** The microphone, its place, the floor and the room, and the length of the response. */
void readMicAndRoom (const KeyMap& keys, Cab& cab)
{
    const auto number = [&] (const char* key, double fallback) { return numberOf (keys, key, fallback); };

    cab.mic_highpass_hz = number ("mic_highpass_hz", 35.0);
    cab.mic_lowpass_hz = number ("mic_lowpass_hz", 12000.0);
    if (const auto offAxis = listOf (keys, "mic_off_axis"); offAxis.size() >= 2)
        cab.mic_off_axis = { offAxis[0], offAxis[1] };
    cab.mic_presence_eq = triplesOf (keys, "mic_presence_eq");
    // The older-style nesting gives an order of preference: mic_distance_m, then the distance from
    // the cap plane, then 0.05 m.
    cab.mic_distance_m = number ("mic_distance_m", number ("mic_distance_from_cap_plane_m", 0.05));
    cab.mic_offset.x = number ("mic_radial_offset_fraction", 0.0);
    cab.mic_axis_tilt_deg = number ("mic_axis_tilt_deg", 0.0);
    // Keeps the place the table describes, because cabOf later overwrites the microphone fields
    // with those of the take.
    cab.described_position = { cab.mic_distance_m, cab.mic_offset.x, cab.mic_axis_tilt_deg };
    cab.baffle_step_depth_db = number ("baffle_step_depth_db", 0.5);
    cab.floor_gap_m = number ("floor_gap_m", 0.0);
    cab.floor_reflection = number ("floor_reflection", 0.0);
    cab.room_width_m = number ("room_width_m", 0.0);
    cab.room_length_m = number ("room_length_m", 0.0);
    cab.room_height_m = number ("room_height_m", 0.0);
    cab.room_back_m = number ("room_back_m", 1.0);
    cab.room_side_m = number ("room_side_m", 0.0);
    cab.room_absorption = number ("room_absorption", 0.3);
    // Falls back to the absorption read just above, which makes it equal at both ends unless the
    // table says otherwise.
    cab.room_absorption_high = number ("room_absorption_high", cab.room_absorption);
    cab.room_tail = number ("room_tail", 1.0);
    cab.length_ms = number ("length_ms", 200.0);
    cab.tail_fade_ms = number ("tail_fade_ms", 30.0);
}

} // namespace

// readBoxTuning must come before readBodyAndHorn, which uses horn_at_mic, and readDriversAndBack
// before generateModes, which uses driver_xy. The rate and the arrival override keep their
// defaults for the caller to set.
Cab cabFromKeys (const KeyMap& keys)
{
    Cab cab;
    readDriversAndBack (keys, cab);
    readBoxTuning (keys, cab);
    readConeAndTails (keys, cab);
    readBodyAndHorn (keys, cab);
    readMicAndRoom (keys, cab);
    generateModes (keys, cab);
    return cab;
}

} // namespace cabir::synth
