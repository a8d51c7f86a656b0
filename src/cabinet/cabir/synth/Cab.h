#pragma once

#include "cabinet/cabir/synth/ModelTable.h"

#include <random>
#include <vector>

namespace cabir::synth
{

/** One break-up mode of one driver's cone. */
struct ConeMode
{
    double frequency_hz = 0.0;
    double q = 1.0;
    double residue = 0.0;   // signed linear amplitude relative to the piston
    int order_a = 0;        // radial order 0..6
    int order_b = 0;        // angular order 0..3; 0 is axisymmetric
    double angle_a = 0.0;   // [0, 2 pi)
    double angle_b = 0.0;   // [0, pi)
    double asymmetry = 0.0;

    bool operator== (const ConeMode& o) const noexcept;
};

/** The record of one cabinet take of the physical model. Fields carry the
    names of their description keys; units are in the names. */
struct Cab
{
    Cab();

    std::vector<XY> driver_xy;
    double effective_radius_m = 0.105;
    double cone_depth_fraction_of_radius = 0.25;
    struct { double width = 0.6, height = 0.6, depth = 0.4; } baffle;
    bool ported = false, open_back = false;
    double open_back_lowpass_hz = 150.0;
    double open_back_loss = 0.48;
    bool half_back = false;
    double half_back_closed_fraction = 0.5;
    double half_back_Q = 1.2;
    bool open_back_full_below_step = false;
    double back_wall_m = 0.0;
    double back_wall_reflection = 0.0;
    double open_back_cavity_share = 1.0;
    double box_q_factor = 1.0;
    double open_q_factor = 1.0;
    struct { double gain = 0.0, low_hz = 300.0, high_hz = 3000.0; int paths = 3; } box_echo;
    struct { double fs_hz = 50.0, qts = 0.4, vas_l = 30.0; } ts;
    struct { double volume_l = 60.0, drivers = 1.0, chambers = 1.0; } chamber;
    double fb_hz = 45.0;
    double port_loss_Q = 8.0;
    bool rear_port = false, horn_at_mic = false;
    double cone_fixed_mass_fraction = 0.0;
    double coil_corner_hz = 0.0;
    double proximity_strength = 1.0;
    double proximity_corner_hz = 0.0;
    double mic_top_corner_hz = 12000.0;
    bool figure8 = false;
    XY equivalent_port_xy;
    double equivalent_port_area_cm2 = 150.0;
    double port_high_frequency_leakage_lowpass_hz = 700.0;
    double woofer_lowpass_hz = 5000.0;
    double woofer_envelope_Q = 0.707;
    double cone_decouple_hz = 1200.0;
    struct { double hz = 0.0, q = 0.707; } woofer_lowpass_second;
    struct { double gain = 0.0, low_hz = 8500.0, high_hz = 11000.0, q = 0.707; } cap_top;
    struct { double gain = 0.0, from_hz = 4000.0, decay_ms = 12.0; } top_tail;
    struct { double closed_gain = 0.0, open_gain = 0.0, low_hz = 400.0, high_hz = 2000.0, decay_ms = 12.0; } box_tail;
    double cone_decouple_floor = 0.0;
    double cone_floor_jitter_ms = 0.3;
    double cone_floor_lowpass_hz = 5000.0;
    std::vector<std::vector<ConeMode>> driver_modes;
    std::vector<double> driver_gains;
    std::vector<Triple> eq;   // (hz, q, db)
    std::vector<Triple> cavity_modes;
    std::vector<Triple> panel_modes;
    bool horn_present = false;
    XY horn_xy;
    double horn_crossover_hz = 4000.0;
    double horn_filter_Q = 0.707;
    double horn_level_db = 0.0;
    double horn_lowpass_hz = 17000.0;
    double horn_extra_acoustic_depth_m = 0.04;
    std::vector<Triple> horn_response_eq;
    double diffraction_total_amplitude_db = -24.0;
    double diffraction_lowpass_hz = 4000.0;
    double mic_highpass_hz = 35.0;
    double mic_lowpass_hz = 12000.0;
    struct { double loss_db = 4.0, full_hz = 8000.0; } mic_off_axis;
    std::vector<Triple> mic_presence_eq;
    double mic_distance_m = 0.05;
    struct { double x = 0.0, y = 0.0; } mic_offset;   // in cone radii
    double mic_axis_tilt_deg = 0.0;
    struct { double distance = 0.05, x = 0.0, tilt = 0.0; } described_position;
    double baffle_step_depth_db = 0.5;
    double floor_gap_m = 0.0;
    double floor_reflection = 0.0;
    double room_width_m = 0.0;
    double room_length_m = 0.0;
    double room_height_m = 0.0;
    double room_back_m = 1.0;
    double room_side_m = 0.0;
    double room_absorption = 0.3;
    double room_absorption_high = 0.3;
    double room_tail = 1.0;
    double length_ms = 200.0;
    double tail_fade_ms = 30.0;
    double arrival_override_s = -1.0;   // negative: none
    double rate_hz = 48000.0;
};

/** Reads a complete record from a resolved key map, cone modes included. Never fails. */
Cab cabFromKeys (const KeyMap& keys);

/** One uniform draw in [lo, hi) from the engine's next two outputs. */
double drawUniform (std::mt19937& engine, double lo, double hi);

} // namespace cabir::synth
