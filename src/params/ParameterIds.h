/*
 * Gives names to the text ids by which parameters are looked up. The index arrays refer to the
 * single constants instead of repeating their text, so a loop and a direct use share one spelling.
 * Ids built at run time from ampPrefix and a suffix have to match the constants letter for letter.
 * Naming an id here creates no parameter: the layout decides which ones exist, and the last part
 * of the list holds ids that this product's layout lacks.
 */
#pragma once

#include <array>

// Every host-visible parameter id of the amp, each written once, here. The
// values are stored in host projects and saved states, so they never change.
namespace tamsvik::ids
{
// Each constant is a pointer to a literal. Comparing two with == compares addresses, so turn one
// into a string class first to compare text. The literals live as long as the program, so the
// pointers may be kept.
inline constexpr const char* tunerOn = "tuner_on";
inline constexpr const char* tunerMute = "tuner_mute";
// Also begins with the text of ampPrefix, so a test by prefix alone takes in this switch along
// with the group below.
inline constexpr const char* preampOn = "preamp_on";
// The reverb's other ids stand further down, from reverbType on.
inline constexpr const char* reverbOn = "reverb_on";
inline constexpr const char* inTrim = "in_trim";
inline constexpr const char* outTrim = "out_trim";
inline constexpr const char* limiterOn = "limiter_on";
inline constexpr const char* limiterCeiling = "limiter_ceiling";
inline constexpr const char* outBoost = "out_boost";
inline constexpr const char* gateOn = "gate_on";
inline constexpr const char* gateThreshold = "gate_threshold";
inline constexpr const char* gatePos = "gate_pos";
inline constexpr const char* gateDecay = "gate_decay";

/** The amp group's prefix: the run-time ids of the group (its measurements and
    EQ bands by index) are this followed by their suffix. */
inline constexpr const char* ampPrefix = "preamp";

// The prefix has no trailing underscore, so the suffix must bring it: "preamp" + "_eq_mode" gives
// this id, while "preamp" + "eq_mode" matches nothing here.
inline constexpr const char* preampEqMode = "preamp_eq_mode";
inline constexpr const char* preampSmooth = "preamp_smooth";
inline constexpr const char* preampSel1 = "preamp_sel1";
inline constexpr const char* preampSel2 = "preamp_sel2";
inline constexpr const char* preampDevice = "preamp_device";
// The numbers in the ids count from 1 but array indices count from 0: index 0 is "preamp_meas1"
// and index 5 is "preamp_meas6". Code that builds the id from an index has to add 1.
inline constexpr const char* preampMeas1 = "preamp_meas1";
inline constexpr const char* preampMeas2 = "preamp_meas2";
inline constexpr const char* preampMeas3 = "preamp_meas3";
inline constexpr const char* preampMeas4 = "preamp_meas4";
inline constexpr const char* preampMeas5 = "preamp_meas5";
inline constexpr const char* preampMeas6 = "preamp_meas6";
inline constexpr const char* preampGain = "preamp_gain";
inline constexpr const char* preampBoost = "preamp_boost";
inline constexpr const char* preampEqHpfOn = "preamp_eq_hpf_on";
inline constexpr const char* preampEqHpfHz = "preamp_eq_hpf_hz";
inline constexpr const char* preampEqHpfSlope = "preamp_eq_hpf_slope";
inline constexpr const char* preampEqLpfOn = "preamp_eq_lpf_on";
inline constexpr const char* preampEqLpfHz = "preamp_eq_lpf_hz";
inline constexpr const char* preampEqLpfSlope = "preamp_eq_lpf_slope";
// The lo and hi pairs have no Q id and are not in the band arrays, so a loop over the bands does
// not reach them.
inline constexpr const char* preampEqLoDb = "preamp_eq_lo_db";
inline constexpr const char* preampEqLoHz = "preamp_eq_lo_hz";
inline constexpr const char* preampEqHiDb = "preamp_eq_hi_db";
inline constexpr const char* preampEqHiHz = "preamp_eq_hi_hz";
inline constexpr const char* preampEqB1Db = "preamp_eq_b1_db";
inline constexpr const char* preampEqB1Hz = "preamp_eq_b1_hz";
inline constexpr const char* preampEqB1Q = "preamp_eq_b1_q";
inline constexpr const char* preampEqB2Db = "preamp_eq_b2_db";
inline constexpr const char* preampEqB2Hz = "preamp_eq_b2_hz";
inline constexpr const char* preampEqB2Q = "preamp_eq_b2_q";
// Band 3 alone has a switch id. Building "_on" for each band by index would give "preamp_eq_b1_on"
// and "preamp_eq_b2_on", which are not in this list.
inline constexpr const char* preampEqB3On = "preamp_eq_b3_on";
inline constexpr const char* preampEqB3Db = "preamp_eq_b3_db";
inline constexpr const char* preampEqB3Hz = "preamp_eq_b3_hz";
inline constexpr const char* preampEqB3Q = "preamp_eq_b3_q";

/** The amp's two model selectors, its six measurements and its three EQ bands, by index. */
inline constexpr std::array<const char*, 2> preampSelects { preampSel1, preampSel2 };
// The order is part of the meaning: index i must hold measurement i + 1. A swapped pair would
// still compile but lead to the wrong parameter.
inline constexpr std::array<const char*, 6> preampMeasures { preampMeas1, preampMeas2, preampMeas3,
                                                             preampMeas4, preampMeas5, preampMeas6 };
// This array and the next two run in parallel, so one index means the same band in all three:
// index 1 gives "preamp_eq_b2_db", "preamp_eq_b2_hz" and "preamp_eq_b2_q". If a size grows without
// a new entry, the last element is a null pointer and the compiler accepts it.
inline constexpr std::array<const char*, 3> preampEqBandDb { preampEqB1Db, preampEqB2Db, preampEqB3Db };
inline constexpr std::array<const char*, 3> preampEqBandHz { preampEqB1Hz, preampEqB2Hz, preampEqB3Hz };
inline constexpr std::array<const char*, 3> preampEqBandQ { preampEqB1Q, preampEqB2Q, preampEqB3Q };

inline constexpr const char* cabOn = "cab_on";
inline constexpr const char* cabHpfOn = "cab_hpf_on";
inline constexpr const char* cabHpfHz = "cab_hpf_hz";
inline constexpr const char* cabHpfSlope = "cab_hpf_slope";
inline constexpr const char* cabLpfOn = "cab_lpf_on";
inline constexpr const char* cabLpfHz = "cab_lpf_hz";
inline constexpr const char* cabLpfSlope = "cab_lpf_slope";
inline constexpr const char* cabTrimOn = "cab_trim_on";
// A complete id that is also the beginning of "cab_trim_on", so ids must be matched whole and not
// by how they start.
inline constexpr const char* cabTrim = "cab_trim";
inline constexpr const char* cabPhase = "cab_phase";
// This id and the next lack the "cab_" beginning, so picking out the group by that text misses
// them.
inline constexpr const char* stereoMode = "stereo_mode";
inline constexpr const char* packLevelComp = "pack_level_comp";
inline constexpr const char* cabIr = "cab_ir";

inline constexpr const char* delayOn = "delay_on";
inline constexpr const char* delaySync = "delay_sync";
inline constexpr const char* delayHostTempo = "delay_host_tempo";
inline constexpr const char* delayDiv = "delay_div";
inline constexpr const char* delayBpm = "delay_bpm";
inline constexpr const char* delayTimeMs = "delay_time_ms";
inline constexpr const char* delayRepeats = "delay_repeats";
inline constexpr const char* delayDark = "delay_dark";
inline constexpr const char* delayOffset = "delay_offset";
inline constexpr const char* delayMix = "delay_mix";
inline constexpr const char* delayPlace = "delay_place";

inline constexpr const char* reverbType = "reverb_type";
inline constexpr const char* reverbMix = "reverb_mix";
inline constexpr const char* reverbDecay = "reverb_decay";
inline constexpr const char* reverbPredelay = "reverb_predelay";
inline constexpr const char* reverbHpfHz = "reverb_hpf_hz";
inline constexpr const char* reverbPlace = "reverb_place";

/** The channel choice that this product's layout hook appends. */
inline constexpr const char* zurerChannel = "zurer_channel";

/** The host bypass: a processor parameter, but not part of the tree or the saved state. */
inline constexpr const char* bypass = "bypass";

// Ids of stages and products that this product's layout leaves out; the
// processor looks them up and finds nothing, and other products' layouts add them.
inline constexpr const char* compOn = "comp_on";
// The parameter tree's getParameter gives null for an id outside the layout, so a caller tests the
// result before using it.
inline constexpr const char* compPresent = "comp_present";
inline constexpr const char* octaveOn = "octave_on";
inline constexpr const char* octavePresent = "octave_present";
inline constexpr const char* filterOn = "filter_on";
inline constexpr const char* filterPresent = "filter_present";
inline constexpr const char* driveOn = "drive_on";
inline constexpr const char* drivePresent = "drive_present";
inline constexpr const char* chorusOn = "chorus_on";
inline constexpr const char* chorusPresent = "chorus_present";
inline constexpr const char* phaserOn = "phaser_on";
// The delay and reverb have ids of their own in the groups above, so finding no "delay_present"
// does not mean that "delay_on" is missing too.
inline constexpr const char* delayPresent = "delay_present";
inline constexpr const char* reverbPresent = "reverb_present";

// A whole id in itself, not a prefix constant like ampPrefix, though the ids after it start with
// the same text. The same holds for "octave", "filter" and "chorus" below.
inline constexpr const char* comp = "comp";
inline constexpr const char* compThreshold = "comp_threshold";
inline constexpr const char* compRatio = "comp_ratio";
inline constexpr const char* compAttack = "comp_attack";
inline constexpr const char* compRelease = "comp_release";
inline constexpr const char* compCharacter = "comp_character";

inline constexpr const char* octave = "octave";
inline constexpr const char* octaveToneHz = "octave_tone_hz";

inline constexpr const char* filter = "filter";
inline constexpr const char* filterMode = "filter_mode";
inline constexpr const char* filterDirection = "filter_direction";
inline constexpr const char* filterResonance = "filter_resonance";
inline constexpr const char* filterRange = "filter_range";
inline constexpr const char* filterKeepLows = "filter_keep_lows";
inline constexpr const char* filterKeepHz = "filter_keep_hz";
inline constexpr const char* filterReleaseMs = "filter_release_ms";

inline constexpr const char* driveGain = "drive_gain";
inline constexpr const char* driveTone = "drive_tone";
inline constexpr const char* driveVolume = "drive_volume";

inline constexpr const char* chorus = "chorus";
inline constexpr const char* chorusRateHz = "chorus_rate_hz";
inline constexpr const char* chorusCrossoverHz = "chorus_crossover_hz";

inline constexpr const char* phaserMix = "phaser_mix";
inline constexpr const char* phaserRate = "phaser_rate";
inline constexpr const char* phaserDepth = "phaser_depth";
inline constexpr const char* phaserFeedback = "phaser_feedback";
inline constexpr const char* phaserStages = "phaser_stages";
inline constexpr const char* phaserPlace = "phaser_place";

// Starts with "amp_" and not with ampPrefix, so these three are outside the run-time group.
inline constexpr const char* ampBlendWet = "amp_blend_wet";
inline constexpr const char* ampBlendHz = "amp_blend_hz";
inline constexpr const char* ampBlendInvert = "amp_blend_invert";

// Shares its beginning with the cab ids above but belongs to the ids left out here, so "cab_" does
// not prove that a parameter exists.
inline constexpr const char* cabMix = "cab_mix";
inline constexpr const char* bassHpfOn = "bass_hpf_on";
inline constexpr const char* bassHpf = "bass_hpf";
// Here an underscore stands before the digit, unlike "preamp_sel1", so an id built from a number
// needs "_4" and not "4".
inline constexpr const char* bassHpfHz4 = "bass_hpf_hz_4";
inline constexpr const char* bassHpfHz5 = "bass_hpf_hz_5";
inline constexpr const char* bassLpfOn = "bass_lpf_on";
inline constexpr const char* bassLpf = "bass_lpf";
inline constexpr const char* bassLpfHzFingers = "bass_lpf_hz_fingers";
inline constexpr const char* bassLpfHzSlap = "bass_lpf_hz_slap";
} // namespace tamsvik::ids
