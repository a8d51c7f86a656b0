#!/usr/bin/python3
"""Writes the descriptions of the 31 factory impulse responses into
resources/factory/IRs/<group>/<stem>.toml and the product's set list into
resources/factory/sets/SorrelwickAmp.txt. The build renders each description with
the cabinet model into Factory/IRs/<group>/<stem>.wav. Run it from anywhere; the
output is deterministic."""

import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
FACTORY = os.path.join(os.path.dirname(os.path.dirname(HERE)), "resources", "factory")
OUT = os.path.join(FACTORY, "IRs")
PACKAGES = ["v4-copper-4ae0", "v4-sheriff-ch1-82ab", "v4-kraken-ch1-f7fc"]

OTHER = ["cookie-monster", "darth-genocider", "kitten-slayer", "kaiju-tamer", "iceburn-suicide",
         "vertical-lip-stabber", "manslaughter-joe", "big-bubba", "devils-cunnilingus", "october-32th",
         "wumbo", "world-collider", "cannibal-choir", "cathode-ray-fleshburn", "impaler-jim",
         "nacho-guacamole", "pickle-punisher", "wasabi-warrior", "pesto-paladin", "don-spinacio", "kill-dill"]
TWELVES = [(2, "dark-matter"), (3, "ion-cavity"), (4, "event-horizon"), (6, "coronal-flare"), (7, "brown-dwarf"),
           (8, "accretion-gap"), (9, "dust-cloud"), (10, "blue-shift"), (11, "red-giant"), (12, "pulsar-beam")]

BOXES = ["4x12-closed", "2x12-vertical", "2x12-open", "1x12-open", "4x10-open", "2x10-open", "1x10-open"]
BACKS = ["own", "own", "closed", "open", "half"]
SPEAKERS = ["dark", "mid", "bright", "scoop", "snap", "flat"]
MICS = ["sm57", "md421", "e906", "re20", "u87", "ribbon"]


def num(v, places=3):
    s = f"{v:.{places}f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def mic(rng, section, model, close, extra=""):
    distance = rng.uniform(0.015, 0.06) if close else rng.uniform(0.15, 0.6)
    return (f"[mic.{section}]\non = true\nmodel = \"{model}\"\nx = {num(rng.uniform(-0.6, 0.6))}\n"
            f"y = {num(rng.uniform(-0.5, 0.5))}\ndistance = {num(distance)}\nangle = {num(rng.choice([0, 0, 15, 30]), 1)}\n{extra}\n")


def description(title, box, rng):
    two = rng.random() < 0.6
    lines = [f"name = \"{title}\"", "style = \"Factory\"", "cabir = 1", f"box = \"{box}\"",
             f"back = \"{rng.choice(BACKS)}\"", f"speaker = \"{rng.choice(SPEAKERS)}\"", "cone = \"paper\"",
             "horn = false", "horn_db = 0", f"blend = {num(rng.uniform(0.2, 0.5) if two else 0.0)}",
             "align = true", "invert = false", ""]
    text = "\n".join(lines) + "\n"
    text += mic(rng, "a", rng.choice(MICS[:4]), True)
    if two:
        text += mic(rng, "b", rng.choice(MICS[3:]), False, f"shift = {num(rng.uniform(0.0, 0.8))}\n")
    else:
        text += "[mic.b]\non = false\nmodel = \"u87\"\nx = 0\ny = 0\ndistance = 0.3\nangle = 0.0\n\n"
    text += (f"[eq]\non = true\nhigh_pass = {rng.choice([60, 70, 80, 90, 100])}\n"
             f"low_pass = {rng.choice([5500, 6500, 7200, 8000, 9500])}\nhigh_pass_slope = 12\nlow_pass_slope = 24\n\n")
    for i, hz in enumerate((rng.choice([120, 180, 250]), rng.choice([500, 800, 1200]), rng.choice([2500, 3500, 5000]))):
        text += f"[eq.bell{i + 1}]\nhz = {hz}\ndb = {num(rng.uniform(-3.0, 3.0), 1)}\nq = {num(rng.uniform(0.7, 1.4), 2)}\n\n"
    return text.rstrip("\n") + "\n"


def main():
    rng = random.Random(1105)
    rows = [("Other", f"{i + 1:02d}-{stem}", BOXES[i % len(BOXES)]) for i, stem in enumerate(OTHER)]
    rows += [("Orange PPC212V", f"{n:02d}-{stem}", "2x12-vertical" if n % 2 else "2x12-open") for n, stem in TWELVES]
    for group, stem, box in rows:
        title = stem.split("-", 1)[1].replace("-", " ").upper()
        path = os.path.join(OUT, group, stem + ".toml")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="\n") as f:
            f.write(description(title, box, rng))
    lines = [rig + ".tamsvikrig.zip" for rig in PACKAGES] + [f"IRs/{group}/{stem}.wav" for group, stem, _ in rows]
    os.makedirs(os.path.join(FACTORY, "sets"), exist_ok=True)
    with open(os.path.join(FACTORY, "sets", "SorrelwickAmp.txt"), "w", newline="\n") as f:
        f.write("# The factory devices and impulse responses this product offers.\n" + "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
