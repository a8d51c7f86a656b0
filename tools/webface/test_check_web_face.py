#!/usr/bin/env python3
"""The web-face checker on small export folders made here: a sound one
passes, and each kind of fault it must find is found."""

import copy
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_web_face as checker  # noqa: E402


def webp_header(width, height):
    """The first bytes of a lossless WebP file of that size: all the checker reads."""
    bits = (width - 1) | ((height - 1) << 14)
    body = b"VP8L" + struct.pack("<I", 5) + b"\x2f" + struct.pack("<I", bits)
    return b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WEBP" + body + bytes(8)


def rect(x, y, w, h):
    return {"x": x, "y": y, "w": w, "h": h}


def sound_description():
    tuner = {"off": "#9778ffff", "on": "#ff8a3dff", "note": "#ece9f6ff", "inTune": "#5fc97aff", "idle": "#b9a6ff59",
             "quiet": "#b9a6ffcc", "numbers": "#b9a6ff99", "tick": "#9778ffff", "centreTick": "#ff8a3dff",
             "majorTickAlpha": 0.8999999761581421, "minorTickAlpha": 0.4000000059604645,
             "needleWarmsToOrangeByCents": 25}
    look = {"drivePointer": {}, "tonePointer": {}, "pointerColour": "#d9c8ffff", "pointerGlow": "#9778ffff",
            "handLight": "#ff8a3dff", "ink": {}, "labelLilac": "#c9b8f5ff",
            "labelPx": {"px11": 17.9609375, "px13": 21.2265625, "px15": 24.4921875, "px16": 26.125001907348633},
            "keyTracking": 0.03999999910593033, "tuner": tuner}
    channel = {k: None for k in checker.CHANNEL_ORDER}
    channel["face"] = {"tones": [{"box": rect(1200, 560, 60, 60), "icon": "sprites/tone-0-0.webp"}]}
    d = {"format": "tamsvik-web-face", "schema": 4, "stage": rect(0, 0, 1672, 941),
         "cabin": "cabin.webp", "cabin1x": "cabin@1x.webp", "cabinHalf": "cabin@half.webp", "cabinScale": 2}
    for key in checker.DESCRIPTION_ORDER:
        key = key.lstrip("?")
        if key not in d and not key.startswith("poster") and key not in ("tunerDial", "window", "stills"):
            d[key] = rect(10, 10, 20, 20)
    d["lineup"] = {"channels": [channel], "cabinet": "a", "cabinets": [], "cabSteps": 2, "delay": {}}
    d["boostLevel"] = {"param": "out_boost", "levels": [-3, 0, 3, 6, 9], "default": 3}
    d["look"] = look
    d["world"] = {}
    d["posters"] = []
    d["posterPatches"] = [dict(rect(390, 507, 186, 186), name="tuner")]
    d["spriteBounds"] = {"knob-drive": rect(2, 3, 150, 150), "tone-0-0": rect(0, 0, 0, 0)}
    ordered = {k.lstrip("?"): d[k.lstrip("?")] for k in checker.DESCRIPTION_ORDER if k.lstrip("?") in d}
    return ordered


class Folder:
    def __init__(self, description, done=b"done"):
        self.temp = tempfile.TemporaryDirectory()
        self.path = self.temp.name
        os.mkdir(os.path.join(self.path, "sprites"))
        sizes = {"cabin.webp": (3344, 1882), "cabin@1x.webp": (1672, 941), "cabin@half.webp": (836, 470),
                 "sprites/knob-drive.webp": (160, 160), "sprites/tone-0-0.webp": (40, 20)}
        for name, (w, h) in sizes.items():
            self.write(name, webp_header(w, h))
        text = json.dumps(description, indent=2).replace("\n", "\r\n")
        self.write("places.json", text.encode("ascii"))
        if done is not None:
            self.write("done.txt", done)

    def write(self, name, data):
        with open(os.path.join(self.path, name), "wb") as f:
            f.write(data)

    def faults(self):
        return checker.Checker(self.path).check()


class CheckerTest(unittest.TestCase):
    def folder(self, *args, **kwargs):
        made = Folder(*args, **kwargs)
        self.addCleanup(made.temp.cleanup)
        return made

    def assertFault(self, folder, text):
        faults = folder.faults()
        self.assertTrue(any(text in f for f in faults), f"no fault with {text!r} in {faults}")

    def test_sound_export_passes(self):
        self.assertEqual(self.folder(sound_description()).faults(), [])

    def test_command_line(self):
        folder = self.folder(sound_description())
        run = subprocess.run([sys.executable, os.path.join(HERE, "check_web_face.py"), folder.path],
                             capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stdout.strip()), (0, "ok"))
        broken = self.folder(sound_description(), done=b"failed: x")
        run = subprocess.run([sys.executable, os.path.join(HERE, "check_web_face.py"), broken.path],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)

    def test_the_monitors_description_is_checked(self):
        shape = {k: None for k in checker.SHAPE_ORDER}
        shape["band"] = rect(0, 0, 154, 67)

        def with_nav(change=None):
            d = sound_description()
            d["world"] = {"nav": {"screen": rect(123, 555, 154, 67), "shape": copy.deepcopy(shape)}}
            if change is not None:
                change(d["world"]["nav"])
            return d

        def reorder(nav):
            items = list(nav["shape"].items())
            nav["shape"] = dict(reversed(items))

        self.assertEqual(self.folder(with_nav()).faults(), [])
        cases = [
            (with_nav(lambda nav: nav.update(shape=None)), "the monitor's description is missing"),
            (with_nav(lambda nav: nav.pop("shape")), "the monitor's description is missing"),
            (with_nav(reorder), "world.nav.shape: keys out of order"),
            (with_nav(lambda nav: nav["shape"].pop("silence")), "\"silence\" is missing"),
            (with_nav(lambda nav: nav["shape"].update(band=rect(0, 0, 100, 67))), "w 100 is not the screen's 154"),
        ]
        for description, text in cases:
            with self.subTest(text=text):
                self.assertFault(self.folder(description), text)

    def test_faults_are_found(self):
        def changed(change):
            d = copy.deepcopy(sound_description())
            change(d)
            return d

        def swap_first_keys(d):
            items = list(d.items())
            items[0], items[1] = items[1], items[0]
            d.clear()
            d.update(items)

        cases = [
            (changed(lambda d: d.update(format="other")), "format"),
            (changed(lambda d: d.update(schema=3)), "schema"),
            (changed(swap_first_keys), "out of order"),
            (changed(lambda d: d.pop("lineup")), "\"lineup\" is missing"),
            (changed(lambda d: d.update(extra=1)), "\"extra\" is not one"),
            (changed(lambda d: d["look"].update(keyTracking=0.04)), "look.keyTracking"),
            (changed(lambda d: d["boostLevel"].update(param="boost")), "boostLevel.param"),
            (changed(lambda d: d.update(tuner=rect(1600, 900, 186, 186))), "not on the canvas"),
            (changed(lambda d: d["lineup"]["channels"][0]["face"]["tones"][0].update(icon="sprites/none.webp")),
             "which is not there"),
            (changed(lambda d: d.update(cabin1x="cabin@half.webp")), "cabin1x"),
            (changed(lambda d: d["spriteBounds"].update({"knob-drive": rect(20, 20, 150, 150)})),
             "not inside its 160 x 160 pixels"),
            (changed(lambda d: d["spriteBounds"].update(missing=rect(0, 0, 1, 1))), "sprites/missing.webp"),
            (changed(lambda d: d.update(posterWindow="maybe")), "posterWindow"),
            (changed(lambda d: d["spriteBounds"].update({"../../x": rect(0, 0, 1, 1)})), "leaves the export folder"),
        ]
        for description, text in cases:
            with self.subTest(text=text):
                self.assertFault(self.folder(description), text)

        self.assertFault(self.folder(sound_description(), done=b"failed: places.json could not be written"), "done.txt")
        self.assertFault(self.folder(sound_description(), done=None), "done.txt: missing")

        folder = self.folder(sound_description())
        folder.write("places.json", json.dumps(sound_description()).encode("ascii"))
        self.assertEqual(folder.faults(), [])  # one line: nothing ends without \r\n
        folder.write("places.json", json.dumps(sound_description(), indent=1).encode("ascii"))
        self.assertFault(folder, "\\r\\n")


if __name__ == "__main__":
    unittest.main()
