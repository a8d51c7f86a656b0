#!/usr/bin/python3
"""Writes resources/rigs/<rig id>/rig.json for the three factory devices from the
trained captures beside it. The player already brings every capture to one level
from the loudness that the trainer writes into the .nam file, so every output_db
is 0: a boosted capture plays at its base's loudness and the processor's boost
stage ("Boost Level") lifts it, once, when the device's Boost switch is on. The
gain knob is captured at GAIN_POSITIONS, its two ends and its middle, so that the
whole knob changes the sound; the player crossfades between the two captures
beside the knob's position. Run it after tools/captures/train_captures.py: it
refuses a capture whose training error is above ESR_LIMIT."""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RIGS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "resources", "rigs")

FAMILY = "sorrelwick-factory-v4"
GAIN_POSITIONS = ["0", "5", "10"]
ESR_LIMIT = 0.01
GAIN_SWEEP = 10

DEVICES = [
    ("v4-copper-4ae0", "Copper", "clean", "Clean voicing, one soft-clipping stage"),
    ("v4-sheriff-ch1-82ab", "Sheriff", "crunch", "Crunch voicing, two cascaded stages"),
    ("v4-kraken-ch1-f7fc", "Kraken", "hi-gain", "Hi-gain voicing, three cascaded stages"),
]

# Tone controls: swept shelf and bell bands, flat at the middle of the knob.
TONES = [
    ("Bass", {"type": "low_shelf", "hz": 120.0, "q": 0.7, "range_db": [-10.0, 10.0]}),
    ("Mid", {"type": "bell", "hz": 700.0, "q": 0.8, "range_db": [-10.0, 10.0]}),
    ("Treble", {"type": "high_shelf", "hz": 3200.0, "q": 0.7, "range_db": [-10.0, 10.0]}),
]


def model_file(rig, gain, boost):
    name = f"gain-{gain}-boost-{'on' if boost else 'off'}"
    with open(os.path.join(RIGS, rig, name + ".nam")) as f:
        metadata = json.load(f)["metadata"]
    esr = metadata["training"]["esr"]
    if esr > ESR_LIMIT:
        sys.exit(f"make_rigs: {rig}/{name}.nam has a training error of {esr}, above {ESR_LIMIT}: train it again")
    return {
        "file": name + ".nam",
        "settings": {"Boost": "on" if boost else "off", "Gain": gain},
        "output_db": 0.0,
        "esr": esr,
    }


def rig_json(rig, title, tone_type, voicing):
    stage = {
        "kind": "nam",
        "slot": "amp",
        "gear": {"make": "Sorrelwick", "model": title, "type": "amp"},
        "tone_type": tone_type,
        "voicing": voicing,
        # Boost comes first: the channel's switch sets the first switch control.
        "controls": [
            {"name": "Boost", "role": "boost", "values": ["off", "on"], "labels": ["Off", "On"]},
            {"name": "Gain", "role": "gain", "values": GAIN_POSITIONS, "labels": GAIN_POSITIONS, "sweep": GAIN_SWEEP},
        ],
        "files": [model_file(rig, gain, boost) for gain in GAIN_POSITIONS for boost in (False, True)],
        "tone": [{"name": name, "sweep": 10, "reference": "5", "default": "5", "sections": [band]}
                 for name, band in TONES],
    }
    return {
        "format": "tamsvikrig",
        "schema": 1,
        "rig_id": rig,
        "family_id": FAMILY,
        "name": title,
        "modeled_by": "Sorrelwick",
        "chain": [stage],
    }


def main():
    for rig, title, tone_type, voicing in DEVICES:
        with open(os.path.join(RIGS, rig, "rig.json"), "w", newline="\n") as f:
            json.dump(rig_json(rig, title, tone_type, voicing), f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
