#!/usr/bin/env python3
"""Writes the cabinet resource sets of resources/cabinets: the two cabinet model
tables, the factory cabinet presets, the notice, the disclaimer, the logo and the
panel help texts, with CRLF line ends. Run it from anywhere; it writes beside
itself (../bass, ../guitar, ../help, ../bass.list, ../guitar.list).

The numbers are class-typical values for kinds of boxes, speakers and
microphones, not measurements of any one cabinet."""

import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
C = 343.0


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(crlf(text).encode("utf-8"))


def num(v, places=3):
    s = f"{v:.{places}f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# --------------------------------------------------------------------------------------------
# Boxes: name, width, height, depth, alignment, horn, driver radius, layout ("row", "column",
# "grid", "single"), drivers, seed. The geometry matches the catalogs of the cabinet panel.
RADIUS = {"15": 0.165, "12": 0.13, "10": 0.105, "8": 0.085, "6": 0.07}

BASS_BOXES = [
    # name, w, h, d, alignment, horn
    ("1x12-round", 0.52, 0.40, 0.40, "ported", True),
    ("1x15-round", 0.56, 0.62, 0.42, "ported", True),
    ("2x10-round", 0.56, 0.46, 0.38, "ported", True),
    ("2x12-round", 0.66, 0.50, 0.42, "ported", True),
    ("4x10-round", 0.60, 0.64, 0.42, "ported", True),
    ("1x15-classic", 0.61, 0.56, 0.44, "ported", True),
    ("2x10-classic-tall", 0.33, 0.61, 0.36, "sealed", False),
    ("2x10-classic", 0.61, 0.46, 0.36, "ported", False),
    ("4x10-classic", 0.61, 0.66, 0.40, "ported", True),
    ("4x10-classic-tall", 0.61, 0.76, 0.40, "ported", False),
    ("6x10-classic", 0.61, 1.02, 0.42, "ported", True),
    ("8x10-classic", 0.61, 1.22, 0.45, "sealed", False),
    ("8x8-round", 0.60, 1.10, 0.40, "ported", True),
    ("1x15-plain", 0.56, 0.60, 0.42, "ported", False),
    ("2x10-plain", 0.58, 0.44, 0.36, "ported", False),
    ("4x10-plain", 0.60, 0.64, 0.40, "ported", False),
    ("8x10-plain", 0.61, 1.22, 0.45, "ported", True),
    ("4x10-neo", 0.58, 0.62, 0.38, "ported", True),
    ("2x10-neo", 0.56, 0.42, 0.36, "ported", True),
    ("1x15-neo", 0.52, 0.58, 0.40, "ported", True),
    ("4x6-neo", 0.36, 0.36, 0.30, "ported", True),
    ("2x12-neo", 0.64, 0.48, 0.40, "ported", True),
    ("1x12-light", 0.46, 0.44, 0.36, "ported", True),
    ("1x15-light", 0.52, 0.58, 0.40, "ported", True),
    ("2x10-light", 0.54, 0.42, 0.34, "ported", True),
    ("2x12-light", 0.62, 0.48, 0.38, "ported", True),
    ("4x10-light", 0.58, 0.60, 0.38, "ported", True),
    ("2x15-light", 0.58, 1.00, 0.42, "ported", True),
]

BASS_DEFAULT_MIC = {
    "1x15-classic": "re20", "8x10-classic": "re20", "8x10-plain": "re20",
    "1x15-round": "d112", "1x15-plain": "d112", "1x15-neo": "d112", "1x15-light": "d112", "2x15-light": "d112",
}

GUITAR_BOXES = [
    ("4x12-closed", 0.76, 0.76, 0.36, "sealed", "mid"),
    ("2x12-vertical", 0.50, 0.90, 0.30, "half", "dark"),
    ("2x12-open", 0.74, 0.48, 0.26, "open", "bright"),
    ("1x12-open", 0.46, 0.42, 0.24, "open", "dark"),
    ("4x10-open", 0.60, 0.60, 0.26, "open", "snap"),
    ("2x10-open", 0.60, 0.40, 0.24, "open", "snap"),
    ("1x10-open", 0.40, 0.38, 0.22, "open", "snap"),
]


def split_name(name):
    count, rest = name.split("x", 1)
    size = rest.split("-")[0]
    return int(count), size


def driver_layout(name, w, h, r):
    count, _ = split_name(name)
    tall = "tall" in name or "vertical" in name or name == "2x15-light"
    step = 2.0 * r + 0.03
    if name == "1x12-round":
        return [(-0.09, 0.0)]
    if name == "1x15-classic":
        return [(0.0, 0.02)]
    if name == "2x10-classic-tall":
        return [(0.0, 0.14), (0.0, -0.14)]
    if name == "2x10-classic":
        return [(-0.14, 0.0), (0.14, 0.0)]
    if name == "4x12-closed":
        return [(-0.185, 0.185), (0.185, 0.185), (-0.185, -0.185), (0.185, -0.185)]
    if count == 1:
        return [(-0.06 if w > 0.5 else 0.0, 0.03)]
    if count == 2:
        return [(0.0, step / 2), (0.0, -step / 2)] if tall else [(-step / 2, 0.0), (step / 2, 0.0)]
    columns = 2
    rows = count // columns
    points = []
    for row in range(rows):
        y = (rows - 1) / 2.0 * step - row * step
        for col in range(columns):
            points.append(((col - 0.5) * step, y))
    return points


COIL_CORNER = {"15": 1100, "12": 1600, "10": 1800, "8": 2200, "6": 2600}
WOOFER_LOWPASS = {"15": 3800, "12": 5000, "10": 5500, "8": 6500, "6": 7500}


def ts_for(size):
    return {"15": (40, 0.38, 180), "12": (46, 0.38, 60), "10": (55, 0.42, 40), "8": (68, 0.48, 22), "6": (85, 0.55, 8)}[size]


def cavity_modes(w, h, d, gains):
    modes = [C / (2 * max(w, h)), C / (2 * min(w, h)), C / (2 * d), C / (2 * d) * 1.6]
    return ", ".join(f"{round(f)}/{q}/{num(g, 2)}" for f, q, g in zip(modes, (5, 4, 5, 8), gains))


def table_header(add, kind):
    add(f"# {kind} cabinet model table.")
    add("# Sections are named by cabinet and microphone position; one key and value a line.")
    add("# An inherit list lays the named sections under a section, from left to right,")
    add("# so a later parent replaces an earlier one and the section's own keys win.")
    add("# The numbers are class-typical values for kinds of boxes and speakers.")
    add("")
    add("[defaults]")


def bass_table():
    out = []
    add = out.append
    table_header(add, "Bass")
    add("floor_gap_m = 0")
    add("floor_reflection = 0.9")
    add("length_ms = 100")
    add("tail_fade_ms = 15")
    add("cone_fixed_mass_fraction = 0.4")
    add("coil_corner_hz = 1300")
    add("mode_count = 12")
    add("mode_Q = 4..12")
    add("mode_spacing_jitter_fraction = 0.25")
    add("mode_level_rel_piston_db_first3 = 4..8")
    add("mode_level_rel_piston_db_rest = -2..4")
    add("mode_axisymmetric_share = 0.5")
    add("mode_asymmetry_eps = 0.2")
    add("port_loss_Q = 7")
    add("diffraction_total_amplitude_db = -24")
    add("diffraction_lowpass_hz = 4000")
    add("cone_depth_fraction_of_radius = 0.25")
    add("driver_sensitivity_spread_db = -0.5..0.5")
    add("driver_mode_frequency_spread_percent = -1.5..1.5")
    add("driver_mode_residue_spread_db = -1..1")
    add("")
    mics = [
        ("md421", "1.0", "80", "80", "4500/0.8/3.5", "14000", []),
        ("re20", "0.15", "0", "40", "5000/0.8/2", "13000", []),
        ("sm57", "1.0", "80", "90", "5500/0.8/5", "13000", []),
        ("d112", "0.7", "0", "30", "80/1/3, 450/0.8/-5, 4000/0.9/5", "14000", []),
        ("u87", "1.2", "0", "30", "10000/1/3", "20000", []),
        ("u47", "1.3", "0", "25", "200/0.7/1.5, 7000/1/1", "15000", []),
        ("ribbon", "1.4", "100", "25", "none", "9000", ["mic_pattern = figure8"]),
    ]
    mic_sections(add, mics)
    positions(add, [("cap", "0.05", "0", "0"), ("edge", "0.04", "0.8", "0"), ("offaxis", "0.05", "0.5", "35"), ("distance", "0.25", "0", "0")])

    horn_off = [b[0] for b in BASS_BOXES if b[5]][:12]
    for index, (name, w, h, d, alignment, horn) in enumerate(BASS_BOXES):
        count, size = split_name(name)
        r = RADIUS[size]
        mic = BASS_DEFAULT_MIC.get(name, "md421")
        drivers = driver_layout(name, w, h, r)
        fs, qts, vas = ts_for(size)
        add(f"[{name} cap]")
        if name == "1x12-round":
            add("inherit = defaults, mic-md421, pos-cap")
            add("seed = 11201")
            add("alignment = ported")
            add("ts = 46, 0.38, 60")
            add("chamber = 58, 1, 1")
            add("fb_hz = 43")
            add("baffle = 0.52, 0.40, 0.40")
            add("driver_xy = -0.09/0")
            add("effective_radius_m = 0.13")
            add("equivalent_port_xy = 0.17/-0.12")
            add("horn_xy = 0.17/0.08")
            add("horn_crossover_hz = 4000")
            add("horn_at_mic_db = -12")
            add("coil_corner_hz = 1800")
            add("breakup_hz = 1300..6500")
            add("woofer_lowpass_hz = 5500")
            add("body_eq = 300/0.8/-1.5, 900/1/1.5")
            add("cavity_modes = 330/5/0.10, 520/4/-0.08, 700/5/0.06")
            add("panel_modes = 180/3/0.06")
        else:
            add(f"inherit = defaults, mic-{mic}, pos-cap")
            add(f"seed = {10000 + 1000 * count + 37 * index + int(size)}")
            add(f"alignment = {alignment}")
            add(f"ts = {fs}, {qts}, {vas}")
            volume = w * h * d * 1000.0 * 0.8
            chambers = 2 if count == 8 else 1
            per_chamber = count // chambers
            if name == "8x10-plain":
                add("chamber = 115, 4, 2")
            else:
                add(f"chamber = {round(volume / chambers)}, {per_chamber}, {chambers}")
            if alignment == "ported":
                add(f"fb_hz = {max(35, min(55, round(0.95 * fs)))}")
            add(f"baffle = {num(w, 2)}, {num(h, 2)}, {num(d, 2)}")
            add("driver_xy = " + ", ".join(f"{num(x)}/{num(y)}" for x, y in drivers))
            add(f"effective_radius_m = {num(r * 0.95, 3)}")
            if alignment == "ported":
                add(f"equivalent_port_xy = {num(w / 2 - 0.07)}/{num(0.045 - h / 2)}")
                add(f"equivalent_port_area_cm2 = {round(60 + 25 * count * r / 0.105)}")
            if horn:
                add(f"horn_xy = {num(w / 2 - 0.08)}/{num(h / 2 - 0.07)}")
                add(f"horn_crossover_hz = {3500 if size in ('15', '12') else 4000}")
                add(f"horn_at_mic_db = {-10 if 'light' in name or 'neo' in name else -12}")
            else:
                add("horn = absent")
            add(f"coil_corner_hz = {COIL_CORNER[size]}")
            lo = {"15": 900, "12": 1200, "10": 1500, "8": 1900, "6": 2400}[size]
            add(f"breakup_hz = {lo}..{lo * 5}")
            add(f"woofer_lowpass_hz = {WOOFER_LOWPASS[size]}")
            if "neo" in name or "light" in name:
                add("body_eq = 250/0.8/-1, 1200/1.2/1.5, 2800/1.4/1")
            elif "classic" in name:
                add("body_eq = 120/0.9/1.5, 800/1/2, 2500/1.2/-1.5")
            elif "plain" in name:
                add("body_eq = 200/0.8/1, 1000/1/1")
            else:
                add("body_eq = 300/0.8/-1.5, 900/1/1.5")
            if name == "8x10-plain":
                add("cavity_modes_per_chamber = " + cavity_modes(w, h / 2, d, (0.12, -0.08, 0.08, 0.05)))
            else:
                add("cavity_modes = " + cavity_modes(w, h, d, (0.10, -0.08, 0.06, 0.04)))
            add(f"panel_modes = {round(110 + 40 / max(w, h))}/3/0.06")
        add("")
        add(f"[{name} edge]")
        add(f"inherit = {name} cap, pos-edge")
        add("")
        third = "distance" if size == "15" or count == 8 and "10" in name or name == "4x10-classic-tall" else "offaxis"
        add(f"[{name} {third}]")
        if third == "offaxis":
            add(f"inherit = {name} cap, mic-sm57, pos-offaxis")
        else:
            add(f"inherit = {name} cap, mic-u87, pos-distance")
        add("")
        if name in horn_off:
            add(f"[{name} cap horn-off]")
            add(f"inherit = {name} cap")
            add("horn = absent")
            add("")
    return "\n".join(out)


def mic_sections(add, mics):
    for model, strength, corner, hp, presence, top, extras in mics:
        add(f"[mic-{model}]")
        add(f"proximity_strength = {strength}")
        add(f"proximity_corner_hz = {corner}")
        add(f"mic_highpass_hz = {hp}")
        add(f"mic_presence_eq = {presence}")
        add(f"mic_top_corner_hz = {top}")
        for e in extras:
            add(e)
        add("")


def positions(add, rows):
    for name, distance, offset, tilt in rows:
        add(f"[pos-{name}]")
        add(f"mic_distance_m = {distance}")
        add(f"mic_radial_offset_fraction = {offset}")
        add(f"mic_axis_tilt_deg = {tilt}")
        add("")


SPEAKERS = {
    # voicing: ts, coil corner, breakup, mode count, mode_Q, first3, rest, decouple, woofer lp, envelope Q, second, body eq
    "mid": ("85, 0.9, 60", 2500, "1300..7000", 28, "30..90", "5..9", "-8..6", 6000, 5800, 2.2, "6200/0.6",
            "1150/8/-9, 2200/1.2/1, 4000/0.9/8, 3500/0.7/3"),
    "bright": ("95, 0.8, 50", 3200, "1500..8000", 26, "25..80", "5..9", "-6..6", 7000, 6500, 2.0, "7200/0.6",
               "600/1/-1.5, 2500/1.2/2, 4500/1/9, 6500/1.5/3"),
    "dark": ("75, 1.0, 70", 1900, "1100..6000", 30, "30..90", "4..8", "-9..5", 4800, 4800, 2.4, "5200/0.6",
             "300/0.9/1.5, 1200/4/-4, 3000/1/5, 5000/1/-3"),
    "snap": ("100, 0.75, 35", 3000, "1600..8500", 24, "20..70", "6..10", "-6..6", 7500, 6800, 1.8, "7500/0.6",
             "800/1.2/2, 2000/1.5/3, 4200/1/7"),
    "scoop": ("80, 0.85, 65", 2300, "1300..7000", 28, "30..90", "5..9", "-8..6", 6000, 5600, 2.2, "6000/0.6",
              "200/0.8/2, 750/1.2/-5, 2800/1/6, 4500/1/5"),
    "flat": ("85, 0.9, 60", 2400, "1300..7000", 26, "25..80", "4..7", "-8..4", 6000, 5800, 1.6, "6400/0.6",
             "1150/6/-4, 3500/0.8/4"),
}

TOP_EQ = {
    "dark": "6300/2/2, 8000/2/2.5, 10000/2/1, 16000/1.2/-5",
    "flat": "7000/2/0.5, 16000/1.2/-2",
    "mid": "8000/2/1, 16000/1.2/-1",
    "bright": "7500/2/2, 10000/2/2, 16000/1.2/1",
    "scoop": "6500/2/1.5, 9000/2/2, 16000/1.2/-2",
    "snap": "7000/2/2.5, 11000/2/1.5, 16000/1.2/-1",
}

PAPER = {"mid": 1500, "bright": 1800, "dark": 1200, "snap": 1700, "scoop": 1400, "flat": 1500}


def guitar_table():
    out = []
    add = out.append
    table_header(add, "Guitar")
    for line in ("floor_gap_m = 0", "floor_reflection = 0.9", "length_ms = 100", "tail_fade_ms = 15",
                 "cone_fixed_mass_fraction = 0.4", "mode_spacing_jitter_fraction = 0.3",
                 "mode_axisymmetric_share = 0.8", "mode_asymmetry_eps = 0.2",
                 "diffraction_total_amplitude_db = -24", "diffraction_lowpass_hz = 4000",
                 "cone_depth_fraction_of_radius = 0.3", "driver_sensitivity_spread_db = -0.5..0.5",
                 "driver_mode_frequency_spread_percent = -2..2", "driver_mode_residue_spread_db = -1.5..1.5",
                 "box_q_factor = 0.65", "box_echo = -0.35/400/2000/1", "box_tail = -9/200/1500/20/-17",
                 "top_tail = -27/4000/12", "cap_top = -22/8500/11000/0.7", "mic_off_axis = 10/12000",
                 "open_back_lowpass_hz = 400", "open_back_loss = 2.0", "open_back_full_below_step = 0",
                 "back_wall_m = 0.4", "back_wall_reflection = 0.8", "open_back_cavity_share = 0.4",
                 "pit_red_db = 7", "comb_top_red_db = 6"):
        add(line)
    add("")
    for voicing, (ts, coil, breakup, count, q, first3, rest, decouple, lp, envq, second, body) in SPEAKERS.items():
        add(f"[speaker-{voicing}]")
        add(f"speaker_name = {voicing}")
        add(f"ts = {ts}")
        add(f"coil_corner_hz = {coil}")
        add(f"breakup_hz = {breakup}")
        add(f"mode_count = {count}")
        add(f"mode_Q = {q}")
        add(f"mode_level_rel_piston_db_first3 = {first3}")
        add(f"mode_level_rel_piston_db_rest = {rest}")
        add(f"cone_decouple_hz = {decouple}")
        add(f"woofer_lowpass_hz = {lp}")
        add(f"woofer_envelope_Q = {envq}")
        add(f"woofer_lowpass_second = {second}")
        add(f"body_eq = {body}")
        add("")
    for voicing in SPEAKERS:
        body = SPEAKERS[voicing][11].split(", ")
        paper_body = ", ".join(body[:-1] + ["5000/1.2/-2"])
        add(f"[speaker-{voicing}-paper]")
        add(f"inherit = speaker-{voicing}")
        add(f"body_eq = {paper_body}")
        add(f"cone_decouple_hz = {PAPER[voicing]}")
        add("cone_decouple_floor = 0.8")
        add("cone_floor_jitter_ms = 0.3")
        add("")
    mics = [
        ("sm57", "0.6", "80", "90", "5500/0.8/5", "13000", []),
        ("e906", "0.1", "80", "70", "5000/1/5", "0", ["mic_lowpass_hz = 9500"]),
        ("md421", "1.4", "80", "70", "4000/0.8/6, 15000/1.5/5", "18000", []),
        ("re20", "0.1", "0", "40", "5000/0.8/2", "13000", []),
        ("u87", "0.7", "0", "30", "10000/1/3", "20000", []),
        ("ribbon", "0.85", "100", "25", "none", "9000", ["mic_pattern = figure8"]),
    ]
    mic_sections(add, mics)
    positions(add, [("cap", "0.03", "0", "0"), ("edge", "0.03", "0.8", "0"), ("offaxis", "0.03", "0.5", "35"), ("distance", "0.25", "0", "0")])

    for index, (name, w, h, d, alignment, voicing) in enumerate(GUITAR_BOXES):
        count, size = split_name(name)
        add(f"[{name} cap]")
        if name == "4x12-closed":
            for line in ("inherit = defaults, speaker-mid, mic-sm57, pos-cap", "seed = 41214", "alignment = sealed",
                         "chamber = 120, 4, 1", "baffle = 0.76, 0.76, 0.36",
                         "driver_xy = -0.185/0.185, 0.185/0.185, -0.185/-0.185, 0.185/-0.185",
                         "effective_radius_m = 0.125", "horn = absent",
                         "cavity_modes = 225/5/0.24, 320/4/-0.16, 470/5/0.12, 900/8/0.08", "panel_modes = 120/3/0.08"):
                add(line)
        else:
            r = 0.125 if size == "12" else 0.105
            drivers = driver_layout(name, w, h, r)
            add(f"inherit = defaults, speaker-{voicing}, mic-sm57, pos-cap")
            add(f"seed = {40000 + 1000 * count + 53 * index + int(size)}")
            add(f"alignment = {alignment}")
            add(f"chamber = {round(w * h * d * 1000 * 0.8)}, {count}, 1")
            add(f"baffle = {num(w, 2)}, {num(h, 2)}, {num(d, 2)}")
            add("driver_xy = " + ", ".join(f"{num(x)}/{num(y)}" for x, y in drivers))
            add(f"effective_radius_m = {num(r)}")
            add("horn = absent")
            add("cavity_modes = " + cavity_modes(w, h, d, (0.18, -0.12, 0.10, 0.06)))
            add(f"panel_modes = {round(100 + 40 / max(w, h))}/3/0.08")
            if alignment == "open":
                add(f"open_q_factor = {num(0.45 + 0.15 * index, 2)}")
            if name in ("2x12-open", "4x10-open"):
                add("cap_top = -22/8500/9500/1.4")
            if name in ("1x12-open", "1x10-open"):
                add("top_tail = -33/4000/12")
        add("")
        add(f"[{name} edge]")
        add(f"inherit = {name} cap, pos-edge")
        add("")
        add(f"[{name} offaxis]")
        add(f"inherit = {name} cap, pos-offaxis")
        add("")
        add(f"[{name} distance]")
        add(f"inherit = {name} cap, mic-u87, pos-distance")
        add("")

    first = True
    for voicing in ("dark", "flat", "mid", "bright", "scoop", "snap"):
        add(f"[option speakers: speaker-{voicing}]")
        if first:
            add("label = SPEAKERS")
            first = False
        add(f"top_eq = {TOP_EQ[voicing]}")
        add("")
    add("[option ribbon: mic-ribbon]")
    add("label = RIBBON")
    add("proximity_strength = 1.0")
    add("mic_presence_eq = 12000/1.6/-10.5, 16500/2.5/5.5")
    add("")
    add("[option air: 4x12-closed cap]")
    add("label = 4X12 AIR")
    add("cap_top = -22/6500/11000/0.7")
    return "\n".join(out) + "\n"


# --------------------------------------------------------------------------------------------
# Presets.

def preset(name, style, box, back, mic_a, mic_b, horn=None, blend=0.5, speaker="", cone="", wall=False, eq=None, shift=0.0):
    """mic: (model, x, y, distance, angle) or None for a take that is off."""
    lines = [f'name = "{name}"', f'style = "{style}"', "cabir = 1", f'box = "{box}"', f'back = "{back}"']
    if speaker:
        lines.append(f'speaker = "{speaker}"')
    if wall:
        lines.append("wall = true")
    if cone:
        lines.append(f'cone = "{cone}"')
    lines.append("horn = " + ("false" if horn is None else "true"))
    lines.append(f"horn_db = {0 if horn is None else horn}")
    lines.append(f"blend = {blend:.3f}")
    lines.append("align = true")
    lines.append("invert = false")
    for table, mic in (("a", mic_a), ("b", mic_b)):
        lines.append("")
        lines.append(f"[mic.{table}]")
        on = mic is not None
        model, x, y, distance, angle = mic if on else ("u87", 0.4, 0.0, 0.25, 0.0)
        lines.append("on = " + ("true" if on else "false"))
        lines.append(f'model = "{model}"')
        lines.append(f"x = {x:.3f}")
        lines.append(f"y = {y:.3f}")
        lines.append(f"distance = {distance:.3f}")
        lines.append(f"angle = {angle:.1f}")
        if table == "b":
            lines.append(f"shift = {shift:.3f}")
    if eq is not None:
        hp, lp, hps, lps, bells = eq
        lines += ["", "[eq]", "on = true", f"high_pass = {hp}", f"low_pass = {lp}",
                  f"high_pass_slope = {hps}", f"low_pass_slope = {lps}"]
        for i, (hz, db, q) in enumerate(bells):
            lines += ["", f"[eq.bell{i + 1}]", f"hz = {hz}", f"db = {db:.1f}", f"q = {q:.2f}"]
    return "\n".join(lines) + "\n"


DEFAULT_BELLS = [(250, 0.0, 1.0), (800, 0.0, 1.0), (3500, 0.0, 1.0)]

BASS_GIVEN = {
    "rock-03-8x10-stack": ("ROCK · 8x10 STACK", "Rock", "8x10-classic", "closed", None, 0.5, ("re20", 0, 0, 0.05, 0), None, 0),
    "rock-09-6x10-wall": ("ROCK · 6x10 WALL", "Rock", "6x10-classic", "ported", -12, 0.2, ("md421", -0.6, 0.05, 0.032, 0), ("re20", 0.675, 0.425, 0.12, 0), 0.25),
    "rock-08-4x10-crunch": ("ROCK · 4x10 CRUNCH", "Rock", "4x10-classic", "closed", -6, 0.5, ("md421", 0.7, -0.15, 0.05, 20), None, 0),
    "modern-02-4x10-sheen": ("METAL · 4x10 SHEEN", "Metal", "4x10-classic", "closed", 0, 0.5, ("u87", -0.6, 0.3, 0.08, 0), None, 0),
    "metal-14-2x12-torque": ("METAL · 2x12 TORQUE", "Metal", "2x12-round", "closed", 0, 0.5, ("sm57", 0.2, 0, 0.048, 0), ("re20", -0.525, -0.075, 0.124, 0), -0.075),
    "punk-07-2x10-gutter": ("PUNK · 2x10 GUTTER", "Punk", "2x10-round", "closed", None, 0.5, ("md421", 0.75, 0, 0.03, 15), None, 0),
    "rock-14-1x15-thump": ("ROCK · 1x15 THUMP", "Rock", "1x15-classic", "ported", None, 0.35, ("md421", -0.3, 0, 0.04, 0), ("d112", 0.825, 0, 0.066, 0), 0),
    "modern-18-1x15-extended": ("METAL · 1x15 EXTENDED", "Metal", "1x15-classic", "ported", 0, 0.5, ("u87", 0.6, 0.3, 0.06, 0), None, 0),
    "punk-17-1x12-squat": ("PUNK · 1x12 SQUAT", "Punk", "1x12-round", "ported", None, 0.5, ("re20", 0, 0, 0.05, 0), None, 0),
    "rock-17-1x12-club": ("ROCK · 1x12 CLUB", "Rock", "1x12-round", "ported", -12, 0.5, ("md421", -0.3, 0, 0.04, 0), None, 0),
    "punk-19-4x6-box": ("PUNK · 4x6 BOX", "Punk", "4x6-neo", "ported", None, 0.5, ("sm57", 0.45, 0, 0.02, 0), None, 0),
    "modern-13-4x6-neo": ("METAL · 4x6 NEO", "Metal", "4x6-neo", "ported", 0, 0.5, ("md421", -0.6, 0, 0.024, 25), None, 0),
}

BASS_FILES = """blues-01-1x15-fliptop blues-02-2x15-southside blues-03-4x10-tweed blues-04-1x12-tavern blues-05-2x12-bayou
blues-06-2x10-shuffle blues-07-1x15-midnight blues-08-2x15-rambler blues-09-1x12-porch blues-10-4x10-maxwell
metal-03-8x10-doom metal-04-8x10-steel metal-09-2x10-bite metal-13-6x10-forge metal-14-2x12-torque metal-16-1x15-sludge
metal-18-2x15-titan modern-02-4x10-sheen modern-13-4x6-neo modern-18-1x15-extended punk-01-4x10-raw punk-03-4x10-spit
punk-07-2x10-gutter punk-09-2x12-thrash punk-14-8x10-slam punk-16-1x15-pit punk-17-1x12-squat punk-18-2x15-dirt
punk-19-4x6-box punk-20-8x8-rattle rock-02-8x10-arena rock-03-8x10-stack rock-07-4x10-bark rock-08-4x10-crunch
rock-09-6x10-wall rock-12-2x12-warm rock-14-1x15-thump rock-15-2x10-snarl rock-17-1x12-club rock-18-2x15-heavy
1x12-closed-horn 1x12-open 1x12-ported-horn 1x12-ported 1x15-closed-horn 1x15-ported-horn 1x15-ported 2x10-closed-horn
2x10-closed 2x10-ported-horn 2x10-ported 2x12-closed-horn 2x12-closed 2x12-ported-horn 2x12-ported 2x15-ported-horn
2x15-ported 4x10-closed-horn 4x10-closed 4x10-open 4x10-ported-horn 4x10-ported 4x6-ported-horn 6x10-closed-horn
6x10-closed 6x10-ported-horn 8x10-closed-horn 8x10-closed 8x10-ported-horn 8x8-ported-horn""".split()

GUITAR_FILES = """blues-01-2x12-delta blues-02-1x12-soul blues-03-4x12-burn blues-04-2x10-harp blues-05-2x12-mojo
blues-06-4x10-juke blues-07-1x12-gravel blues-08-2x12-slide blues-09-1x10-shack blues-10-4x12-texas metal-01-4x12-forge
metal-02-4x12-venom metal-03-4x12-anvil metal-04-4x12-spike metal-05-4x12-prism metal-06-4x12-shadow metal-07-2x12-quake
metal-08-2x12-havoc metal-09-2x12-fang metal-10-2x12-helix punk-01-4x10-pogo punk-02-4x12-sneer punk-03-2x12-mosh
punk-04-1x12-basement punk-05-2x12-spark punk-06-2x10-diy punk-07-2x12-squat punk-08-4x12-riot punk-09-1x12-fanzine
punk-10-2x12-garage rock-01-2x12-invasion rock-02-4x12-grit rock-03-4x10-haymaker rock-04-2x12-snarl rock-05-2x10-bark
rock-06-4x12-shine rock-07-1x10-giant rock-08-1x12-kick rock-09-2x12-tower rock-10-2x12-blaze
top12-01-4x12-selfish-gene top12-02-4x12-ancestors-tale top12-03-4x12-green-mars top12-04-4x12-moonbow
top12-05-4x12-neptunes-arcs top12-06-2x12-red-spot top12-07-1x12-tiktaalik top12-08-1x10-beagle-2
top12-09-4x12-titan-lakes top12-10-4x12-kuiper-belt top12-11-4x12-quantum-leap top12-12-4x12-superstring
1x10-open 1x12-closed 1x12-half 1x12-open 1x12-ported 2x10-closed 2x10-open 2x12-closed 2x12-half 2x12-open
2x12-vertical-closed 2x12-vertical-half 2x12-vertical-open 4x10-half 4x10-open 4x12-closed 4x12-half""".split()

STYLE_OF = {"blues": "Blues", "metal": "Metal", "modern": "Metal", "punk": "Punk", "rock": "Rock", "top12": "Top 12"}

BASS_BY_SIZE = {
    "1x15": ["1x15-classic", "1x15-round", "1x15-plain", "1x15-neo", "1x15-light"],
    "2x15": ["2x15-light"],
    "4x10": ["4x10-classic", "4x10-round", "4x10-plain", "4x10-neo", "4x10-light", "4x10-classic-tall"],
    "1x12": ["1x12-round", "1x12-light"],
    "2x12": ["2x12-round", "2x12-neo", "2x12-light"],
    "2x10": ["2x10-classic", "2x10-round", "2x10-plain", "2x10-neo", "2x10-light", "2x10-classic-tall"],
    "8x10": ["8x10-classic", "8x10-plain"],
    "6x10": ["6x10-classic"],
    "4x6": ["4x6-neo"],
    "8x8": ["8x8-round"],
}
BASS_HORN = {b[0]: b[5] for b in BASS_BOXES}
BASS_MICS = ["md421", "sm57", "re20", "d112", "u87", "u47", "ribbon"]


def bass_presets(rng):
    presets = {}
    used = {}
    for stem in BASS_FILES:
        if stem in BASS_GIVEN:
            name, style, box, back, horn, blend, a, b, shift = BASS_GIVEN[stem]
            presets[stem] = preset(name, style, box, back, a, b, horn=horn, blend=blend, shift=shift)
            continue
        parts = stem.split("-")
        if parts[0] in STYLE_OF:
            size, word = parts[2], " ".join(parts[3:]).upper()
            choices = BASS_BY_SIZE[size]
            box = choices[used.get(size, 0) % len(choices)]
            used[size] = used.get(size, 0) + 1
            style = STYLE_OF[parts[0]]
            back = {"Blues": "ported", "Rock": "closed", "Metal": "ported", "Punk": "closed"}[style] if rng.random() < 0.7 else "own"
            horn = None if style == "Blues" or rng.random() < 0.4 else rng.choice([0, -6, -12])
            a = (rng.choice(BASS_MICS[:4]), round(rng.uniform(-0.7, 0.7), 3), round(rng.uniform(-0.2, 0.2), 3), round(rng.uniform(0.02, 0.08), 3), rng.choice([0, 0, 15]))
            b = None
            if rng.random() < 0.5:
                b = (rng.choice(BASS_MICS[3:]), round(rng.uniform(-0.8, 0.8), 3), 0.0, round(rng.uniform(0.08, 0.3), 3), 0)
            presets[stem] = preset(f"{style.upper()} · {size} {word}", style, box, back, a, b, horn=horn,
                                   blend=round(rng.uniform(0.2, 0.6), 3) if b else 0.5,
                                   shift=round(rng.uniform(-0.2, 0.2), 3) if b else 0.0)
        else:
            size, back = parts[0], parts[1]
            with_horn = len(parts) > 2
            choices = [c for c in BASS_BY_SIZE[size] if BASS_HORN[c] or not with_horn]
            box = choices[0]
            horn = -6 if with_horn else None
            title = f"{size} {back.upper()}" + (" HORN -6" if with_horn else "") + " · MD421+U47"
            presets[stem] = preset(title, "Typical", box, back, ("md421", -0.3, 0.0, 0.05, 0), ("u47", 0.5, 0.0, 0.25, 0),
                                   horn=horn, blend=0.35)
    return presets


GUITAR_TOP12 = {
    "top12-01-4x12-selfish-gene": ("SELFISH GENE", "4x12-closed", "open", "scoop", True, 0.5, ("sm57", 0.366, -0.187, 0.032, 0), ("e906", -0.308, -0.130, 0.020, 0), 0.0,
                                   (77, 6795, 48, 24, DEFAULT_BELLS)),
    "top12-02-4x12-ancestors-tale": ("ANCESTOR'S TALE", "4x12-closed", "closed", "flat", True, 0.5, ("sm57", 0.214, -0.167, 0.061, 0), ("md421", -0.15, 0, 0.020, 0), 0.05,
                                     (80, 7500, 24, 24, [(250, 0.0, 1.0), (800, -1.5, 1.2), (3500, 1.0, 1.0)])),
    "top12-03-4x12-green-mars": ("GREEN MARS", "4x12-closed", "half", "flat", True, 0.5, ("e906", -0.254, 0.053, 0.020, 0), ("md421", 0.147, 0.102, 0.040, 0), 0.0,
                                 (70, 8000, 24, 12, [(250, 1.0, 1.0), (800, 0.0, 1.0), (3500, -1.5, 1.5)])),
    "top12-04-4x12-moonbow": ("MOONBOW", "4x12-closed", "open", "flat", True, 0.5, ("e906", 0.203, -0.077, 0.020, 0), ("u87", 0.848, -0.662, 0.156, 0), -0.15,
                              (90, 7000, 24, 24, [(250, -1.0, 1.0), (800, 0.0, 1.0), (3500, 1.5, 1.2)])),
    "top12-05-4x12-neptunes-arcs": ("NEPTUNE'S ARCS", "4x12-closed", "closed", "snap", False, 0.25, ("md421", 0.037, -0.116, 0.018, 0), ("ribbon", 0.194, -0.162, 0.120, 0), 0.0,
                                    (75, 6500, 24, 24, [(250, 0.0, 1.0), (800, -2.0, 1.4), (3500, 0.0, 1.0)])),
    "top12-06-2x12-red-spot": ("RED SPOT", "2x12-vertical", "open", "mid", False, 0.35, ("md421", -0.097, -0.191, 0.300, 0), ("e906", 0.143, -0.155, 0.120, 0), 0.5,
                               (80, 7200, 12, 24, [(250, 1.5, 0.9), (800, 0.0, 1.0), (3500, -1.0, 1.0)])),
    "top12-07-1x12-tiktaalik": ("TIKTAALIK", "1x12-open", "open", "mid", False, 0.679, ("sm57", -0.25, 0, 0.020, 0), ("e906", 0.4, 0, 0.120, 45), -0.05,
                                (85, 6900, 24, 24, [(250, 0.0, 1.0), (800, 1.0, 1.0), (3500, -2.0, 1.3)])),
    "top12-08-1x10-beagle-2": ("BEAGLE 2", "1x10-open", "open", "mid", False, 0.5, ("sm57", -0.25, 0, 0.020, 0), ("e906", -0.15, 0, 0.020, 60), 0.0,
                               (95, 7800, 24, 12, [(250, 2.0, 0.8), (800, 0.0, 1.0), (3500, 0.0, 1.0)])),
    "top12-09-4x12-titan-lakes": ("TITAN LAKES", "4x12-closed", "closed", "scoop", False, 0.5, ("sm57", 0.25, 0, 0.020, 0), ("sm57", 0.25, 0, 0.020, 45), 0.0, None),
    "top12-10-4x12-kuiper-belt": ("KUIPER BELT", "4x12-closed", "open", "mid", False, 0.35, ("md421", -0.207, -0.037, 0.030, 0), ("ribbon", 0.4, 0, 0.120, 0), 0.0,
                                  (75, 7000, 24, 24, [(250, 0.0, 1.0), (800, -1.0, 1.0), (3500, 1.0, 1.0)])),
    "top12-11-4x12-quantum-leap": ("QUANTUM LEAP", "4x12-closed", "open", "bright", True, 0.472, ("md421", -0.162, -0.114, 0.030, 0), ("u87", 0.987, 0.068, 0.120, 0), -0.05,
                                   (80, 6600, 48, 24, [(250, 0.0, 1.0), (800, 0.0, 1.0), (3500, -1.5, 1.1)])),
    "top12-12-4x12-superstring": ("SUPERSTRING", "4x12-closed", "closed", "mid", False, 0.371, ("u87", -0.087, -0.279, 0.032, 0), ("e906", 0.263, 0.043, 0.054, 0), 0.0,
                                  (70, 7400, 24, 24, [(250, 1.0, 1.0), (800, -1.0, 1.2), (3500, 0.0, 1.0)])),
}

GUITAR_BY_SIZE = {
    "4x12": ["4x12-closed"],
    "2x12": ["2x12-open", "2x12-vertical"],
    "1x12": ["1x12-open"],
    "4x10": ["4x10-open"],
    "2x10": ["2x10-open"],
    "1x10": ["1x10-open"],
}
GUITAR_VOICING = {b[0]: b[5] for b in GUITAR_BOXES}
GUITAR_MICS = ["sm57", "e906", "md421", "re20", "u87", "ribbon"]


def guitar_presets(rng):
    presets = {}
    used = {}
    for stem in GUITAR_FILES:
        parts = stem.split("-")
        if stem in GUITAR_TOP12:
            word, box, back, speaker, wall, blend, a, b, shift, eq = GUITAR_TOP12[stem]
            presets[stem] = preset(f"TOP 12: {parts[2]} {word}", "Top 12", box, back, a, b, blend=blend,
                                   speaker=speaker, cone="paper", wall=wall, eq=eq, shift=shift)
        elif parts[0] in STYLE_OF:
            size, word = parts[2], " ".join(parts[3:]).upper()
            choices = GUITAR_BY_SIZE[size]
            box = choices[used.get(size, 0) % len(choices)]
            used[size] = used.get(size, 0) + 1
            style = STYLE_OF[parts[0]]
            speaker = {"Blues": "dark", "Metal": "scoop", "Punk": "bright", "Rock": "mid"}[style]
            if rng.random() < 0.3:
                speaker = rng.choice(list(SPEAKERS))
            cone = "paper" if rng.random() < 0.7 else ""
            a = (rng.choice(GUITAR_MICS[:3]), round(rng.uniform(-0.6, 0.6), 3), round(rng.uniform(-0.2, 0.2), 3), round(rng.uniform(0.015, 0.06), 3), rng.choice([0, 0, 15, 30]))
            b = None
            if rng.random() < 0.6:
                b = (rng.choice(GUITAR_MICS[2:]), round(rng.uniform(-0.9, 0.9), 3), 0.0, round(rng.uniform(0.05, 0.3), 3), 0)
            presets[stem] = preset(f"{style.upper()}: {size} {word}", style, box, "own", a, b,
                                   blend=round(rng.uniform(0.2, 0.6), 3) if b else 0.5, speaker=speaker, cone=cone,
                                   shift=round(rng.uniform(-0.2, 0.2), 3) if b else 0.0)
        else:
            box_part = "-".join(parts[:-1])
            back = parts[-1]
            box = box_part if box_part in GUITAR_VOICING else GUITAR_BY_SIZE[box_part][0]
            title = f"{box_part.replace('-', ' ').upper()} {back.upper()}: SM57+RIBBON"
            presets[stem] = preset(title, "Typical", box, back, ("sm57", 0.3, 0.0, 0.03, 0), ("ribbon", 0.0, 0.0, 0.3, 0),
                                   blend=0.3, speaker=GUITAR_VOICING[box])
    return presets


NOTICE = ("The names of outside makers and their products appear only to identify the hardware that was "
          "captured. The equipment photographs are our own. All trademarks belong to their owners, and we "
          "are not affiliated with, sponsored or endorsed by those manufacturers.\n")

DISCLAIMER = """These amplifiers are free. They carry neural captures of real amplifiers and cabinet impulse responses that we made ourselves, with our own equipment and our own cabinet model.

The names of outside makers, their products and their trademarks appear only to identify the units that were captured. They describe the source of a sound and make no claim about the products themselves.

The photographs of equipment shown with the amplifiers were taken by us and are our own.

We are not affiliated with, sponsored by or endorsed by any of the manufacturers named, and nothing here suggests any such relationship.

The amplifiers are given away free of charge. You may share the installer unchanged, but you may not sell it or bundle it with a product that is sold.

You may use the captures and impulse responses in your own recordings and performances, commercial or not, without credit. You may not resell or redistribute them on their own, as captures, impulse responses or sample collections.
"""

LOGO = """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 40" width="120" height="40">
  <rect x="1" y="1" width="118" height="38" rx="6" fill="none" stroke="#d8c8a0" stroke-width="2"/>
  <circle cx="20" cy="20" r="11" fill="none" stroke="#d8c8a0" stroke-width="2"/>
  <circle cx="20" cy="20" r="4" fill="#d8c8a0"/>
  <path d="M40 26 C48 10, 56 10, 64 20 S80 30, 88 14 S100 10, 108 22" fill="none" stroke="#d8c8a0" stroke-width="2.5"/>
</svg>
"""

HELP = {
    "bass": """# Help for the bass cabinet panel. One section per "?" spot.
[comb]
Two microphones at different distances from the speaker hear the same sound
at slightly different times.
# the delay is the path difference divided by the speed of sound
Mixed together, the later copy cancels some frequencies and adds to others:
a comb of notches that moves as you move a microphone.

Keep ALIGN on to line both takes up at their first arrival, or use SHIFT to
move take b against take a by up to two milliseconds. Small shifts move the
notches; listen for a full low end before you reach for the blend.
""",
    "guitar": """# Help for the guitar cabinet panel. One section per "?" spot.
[comb]
Two microphones at different distances from the speaker hear the same sound
at slightly different times.
# the delay is the path difference divided by the speed of sound
Mixed together, the later copy cancels some frequencies and adds to others:
a comb of notches that moves as you move a microphone.

Keep ALIGN on to line both takes up at their first arrival, or use SHIFT to
move take b against take a by up to two milliseconds. A close dynamic and a
distant condenser or ribbon blend best when the comb sits above the pick attack.
""",
}


def main():
    rng = random.Random(20260101)
    bass_files = ["logo.svg", "notice.txt", "disclaimer.txt", "cabinets.txt"] + [s + ".toml" for s in BASS_FILES]
    guitar_files = ["guitar-cabinets.txt"] + [s + ".toml" for s in GUITAR_FILES]
    assert len(bass_files) == 74 and len(guitar_files) == 70, (len(bass_files), len(guitar_files))

    write(os.path.join(ROOT, "bass", "logo.svg"), LOGO)
    write(os.path.join(ROOT, "bass", "notice.txt"), NOTICE)
    write(os.path.join(ROOT, "bass", "disclaimer.txt"), DISCLAIMER)
    write(os.path.join(ROOT, "bass", "cabinets.txt"), bass_table())
    for stem, text in bass_presets(rng).items():
        write(os.path.join(ROOT, "bass", stem + ".toml"), text)
    write(os.path.join(ROOT, "guitar", "guitar-cabinets.txt"), guitar_table())
    for stem, text in guitar_presets(rng).items():
        write(os.path.join(ROOT, "guitar", stem + ".toml"), text)
    for kind, text in HELP.items():
        write(os.path.join(ROOT, "help", kind + "-help.txt"), text)

    with open(os.path.join(ROOT, "bass.list"), "w") as f:
        f.write("\n".join(bass_files) + "\n")
    with open(os.path.join(ROOT, "guitar.list"), "w") as f:
        f.write("\n".join(guitar_files) + "\n")


if __name__ == "__main__":
    main()
