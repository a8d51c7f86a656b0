#!/usr/bin/env python3
"""Checks a web-face export folder: the description's format, schema, key
order and fixed strings, that every file it names is there, that every
rectangle lies on the 1672 x 941 canvas, and that each sprite's opaque box
lies inside that sprite's own pixels.

    check_web_face.py EXPORT_FOLDER

Prints one line per fault and exits 1 when there is any, else prints "ok"."""

import json
import os
import struct
import sys

CANVAS_W, CANVAS_H = 1672, 941
SLACK = 0.5  # rounding of laid-out boxes

# The description's keys in the order they are written; "?" marks a key
# that may be absent.
DESCRIPTION_ORDER = [
    "format", "schema", "stage", "?cabin", "?cabin1x", "?cabinHalf", "cabinScale", "drive", "keys", "keySize",
    "holes", "holeKeySize", "sliders", "sliderNames", "sliderCapAngle", "sliderCapLength", "faderCapLength",
    "faderCapSquash", "inMeter", "inFader", "outMeter", "outFader", "tuner", "lamps", "emblemFace", "emblemMark",
    "emblemLit", "version", "load", "memory", "preset", "gateDoor", "limiterDoor", "gateDoorAngle",
    "limiterDoorAngle", "meterDots", "lampDot", "readingPx", "readingsFit", "tunerStrip", "?tunerDial", "lineup",
    "boostLevel", "look", "?window", "?stills", "world", "?poster", "?poster1x", "?posterHalf", "?posterStill",
    "?posterHole", "?posterWindow", "posters", "posterPatches", "spriteBounds",
]
LINEUP_ORDER = ["channels", "cabinet", "cabinets", "cabSteps", "delay"]
CHANNEL_ORDER = ["name", "pack", "held", "pair", "hot", "reverb", "reverbMix", "delayMix", "drive", "tones",
                 "face", "switches"]
LOOK_ORDER = ["drivePointer", "tonePointer", "pointerColour", "pointerGlow", "handLight", "ink", "labelLilac",
              "labelPx", "keyTracking", "tuner"]
ZURER_ORDER = ["windscreen", "windscreenCorners", "lever", "turbo", "wiperKeys", "wiperKeySize", "gears"]
# The monitor's own description of its screen, under world.nav.shape.
SHAPE_ORDER = ["dry", "wet", "tapSamples", "window", "samples", "fill", "peakFloor", "fps", "noFrame", "band",
               "silence"]

# Fixed values: a path of keys and what must stand there.
FIXED = [
    (("format",), "tamsvik-web-face"),
    (("schema",), 4),
    (("stage",), {"x": 0, "y": 0, "w": CANVAS_W, "h": CANVAS_H}),
    (("cabinScale",), 2),
    (("boostLevel", "param"), "out_boost"),
    (("boostLevel", "levels"), [-3, 0, 3, 6, 9]),
    (("look", "pointerColour"), "#d9c8ffff"),
    (("look", "pointerGlow"), "#9778ffff"),
    (("look", "labelLilac"), "#c9b8f5ff"),
    (("look", "labelPx"), {"px11": 17.9609375, "px13": 21.2265625, "px15": 24.4921875,
                           "px16": 26.125001907348633}),
    (("look", "keyTracking"), 0.03999999910593033),
    (("look", "tuner", "off"), "#9778ffff"),
    (("look", "tuner", "on"), "#ff8a3dff"),
    (("look", "tuner", "note"), "#ece9f6ff"),
    (("look", "tuner", "inTune"), "#5fc97aff"),
    (("look", "tuner", "idle"), "#b9a6ff59"),
    (("look", "tuner", "quiet"), "#b9a6ffcc"),
    (("look", "tuner", "numbers"), "#b9a6ff99"),
    (("look", "tuner", "majorTickAlpha"), 0.8999999761581421),
    (("look", "tuner", "minorTickAlpha"), 0.4000000059604645),
    (("look", "tuner", "needleWarmsToOrangeByCents"), 25),
]
FIXED_IF_PRESENT = [
    (("emblemLit", "lights"), "mark"),
    (("emblemLit", "how"), "laid over the badge at the light's share, a spring with no overshoot toward 1 under the "
                           "hand and 0 off it; the tovric's floor lit through, its walls kept, a bloom past its edges"),
    (("world", "knobRing", "from"), -135),
    (("world", "knobRing", "sweep"), 270),
    (("world", "knobRing", "litAlpha"), 0.699999988079071),
    (("world", "knobRing", "rimOfKnob"), 0.46000000834465027),
    (("world", "keyNames", "px"), 17.9609375),
    (("world", "keyNames", "capPx"), 16.328125),
    (("world", "keyNames", "filters"), "signs"),
    (("world", "wipers", "names"), ["OFF", "INT", "LO", "HI"]),
    (("world", "nav", "glass", "sprite"), "nav-glass.webp"),
    (("world", "nav", "type", "unit"), "KM/H"),
    (("world", "nav", "type", "gearPx"), 24.4921875),
]
STILL_TEXT = "the still the app ships, as its STILL mode shows it"

CABIN_SIZES = {"cabin": (3344, 1882), "cabin1x": (1672, 941), "cabinHalf": (836, 470)}


def webp_size(path):
    """The width and height a WebP file declares, or None when it is no WebP."""
    with open(path, "rb") as f:
        head = f.read(30)
    if len(head) < 30 or head[0:4] != b"RIFF" or head[8:12] != b"WEBP":
        return None
    chunk = head[12:16]
    if chunk == b"VP8 " and head[23:26] == b"\x9d\x01\x2a":
        w, h = struct.unpack("<HH", head[26:30])
        return w & 0x3FFF, h & 0x3FFF
    if chunk == b"VP8L" and head[20] == 0x2F:
        bits = struct.unpack("<I", head[21:25])[0]
        return (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1
    if chunk == b"VP8X":
        w = int.from_bytes(head[24:27], "little") + 1
        h = int.from_bytes(head[27:30], "little") + 1
        return w, h
    return None


class Checker:
    def __init__(self, folder):
        self.folder = folder
        self.faults = []

    def fault(self, text):
        self.faults.append(text)

    def load(self, name):
        path = os.path.join(self.folder, name)
        try:
            with open(path, "rb") as f:
                raw = f.read()
        except OSError as e:
            self.fault(f"{name}: cannot be read ({e.strerror})")
            return None, None
        try:
            text = raw.decode("ascii")
        except UnicodeDecodeError:
            self.fault(f"{name}: not 8-bit ASCII text")
            return None, None
        if "\n" in text.replace("\r\n", ""):
            self.fault(f"{name}: a line ends without \\r\\n")
        try:
            pairs = json.loads(text, object_pairs_hook=lambda p: ("object", p))
        except ValueError as e:
            self.fault(f"{name}: not JSON ({e})")
            return None, None
        return self.plain(pairs), pairs

    def plain(self, node):
        if isinstance(node, tuple) and node[0] == "object":
            return {k: self.plain(v) for k, v in node[1]}
        if isinstance(node, list):
            return [self.plain(v) for v in node]
        return node

    def key_order(self, where, node, order):
        if not (isinstance(node, tuple) and node[0] == "object"):
            self.fault(f"{where}: not an object")
            return
        keys = [k for k, _ in node[1]]
        wanted = [k.lstrip("?") for k in order]
        for k in order:
            if not k.startswith("?") and k not in keys:
                self.fault(f"{where}: key \"{k}\" is missing")
        for k in keys:
            if k not in wanted:
                self.fault(f"{where}: key \"{k}\" is not one of the description's keys")
        present = [k for k in keys if k in wanted]
        if present != [k for k in wanted if k in present]:
            self.fault(f"{where}: keys out of order: {present}")

    @staticmethod
    def child(node, key):
        for k, v in node[1]:
            if k == key:
                return v
        return None

    @staticmethod
    def at(tree, path):
        for key in path:
            if not isinstance(tree, dict) or key not in tree:
                return KeyError
            tree = tree[key]
        return tree

    def fixed(self, tree, table, required):
        for path, wanted in table:
            found = self.at(tree, path)
            if found is KeyError:
                if required:
                    self.fault(f"{'.'.join(path)}: missing")
            elif found != wanted or isinstance(found, bool) != isinstance(wanted, bool):
                self.fault(f"{'.'.join(path)}: {json.dumps(found)} where {json.dumps(wanted)} belongs")

    def rects_on_canvas(self, where, node):
        if isinstance(node, dict):
            if set(node) in ({"x", "y", "w", "h"}, {"x", "y", "w", "h", "name"}):
                x, y, w, h = (node[k] for k in "xywh")
                if not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in (x, y, w, h)):
                    self.fault(f"{where}: a rectangle of no numbers")
                elif w < 0 or h < 0 or x < -SLACK or y < -SLACK or x + w > CANVAS_W + SLACK or y + h > CANVAS_H + SLACK:
                    self.fault(f"{where}: rectangle ({x}, {y}, {w}, {h}) is not on the canvas")
                return
            for k, v in node.items():
                if k != "spriteBounds":
                    self.rects_on_canvas(f"{where}.{k}", v)
        elif isinstance(node, list):
            for i, v in enumerate(node):
                self.rects_on_canvas(f"{where}[{i}]", v)

    def named_files(self, where, node, found):
        if isinstance(node, dict):
            for k, v in node.items():
                self.named_files(f"{where}.{k}", v, found)
        elif isinstance(node, list):
            for i, v in enumerate(node):
                self.named_files(f"{where}[{i}]", v, found)
        elif isinstance(node, str) and node.endswith((".webp", ".json")):
            found.append((where, node))

    def file_named(self, where, name):
        if os.path.isabs(name) or ".." in name.split("/"):
            self.fault(f"{where}: \"{name}\" leaves the export folder")
            return None
        path = os.path.join(self.folder, name)
        if not os.path.isfile(path):
            self.fault(f"{where}: names \"{name}\", which is not there")
            return None
        return path

    def check_monitor(self, pairs, tree):
        """The navigation screen's "shape" is the monitor describing itself: its
        keys in order and its drawing band the size of the screen it sits in."""
        world = self.child(pairs, "world")
        nav = self.child(world, "nav") if isinstance(world, tuple) else None
        if not isinstance(nav, tuple):
            return
        shape = self.child(nav, "shape")
        if shape is None:
            self.fault("world.nav.shape: the monitor's description is missing")
            return
        self.key_order("world.nav.shape", shape, SHAPE_ORDER)
        band = self.at(tree, ("world", "nav", "shape", "band"))
        screen = self.at(tree, ("world", "nav", "screen"))
        if isinstance(band, dict) and isinstance(screen, dict):
            for k in "wh":
                if not isinstance(band.get(k), (int, float)) or abs(band[k] - screen.get(k, 0)) > SLACK:
                    self.fault(f"world.nav.shape.band: {k} {band.get(k)} is not the screen's {screen.get(k)}")

    def check(self):
        tree, pairs = self.load("places.json")
        if tree is None:
            return self.faults

        self.key_order("places.json", pairs, DESCRIPTION_ORDER)
        lineup = self.child(pairs, "lineup")
        if lineup is not None:
            self.key_order("lineup", lineup, LINEUP_ORDER)
            for i, channel in enumerate(self.child(lineup, "channels") or []):
                self.key_order(f"lineup.channels[{i}]", channel, CHANNEL_ORDER)
        look = self.child(pairs, "look")
        if look is not None:
            self.key_order("look", look, LOOK_ORDER)

        self.check_monitor(pairs, tree)
        self.fixed(tree, FIXED, True)
        self.fixed(tree, FIXED_IF_PRESENT, False)

        window = tree.get("posterWindow")
        if window is not None and not (window == "still: " + STILL_TEXT or window.startswith("live: ")):
            self.fault(f"posterWindow: {json.dumps(window)} is neither a still nor a live text")
        gears = (tree.get("world") or {}).get("gears")
        if "posterWindow" in tree and isinstance(gears, int) and len(tree.get("posters", [])) != gears:
            self.fault(f"posters: {len(tree.get('posters', []))} entries for {gears} places")

        self.rects_on_canvas("places.json", tree)

        named = []
        self.named_files("description", tree, named)
        for where, name in named:
            path = self.file_named(where, name)
            key = where.rsplit(".", 1)[-1]
            if path and where.count(".") == 1 and key in CABIN_SIZES:
                size = webp_size(path)
                if size != CABIN_SIZES[key]:
                    self.fault(f"{key}: {name} is {size}, not {CABIN_SIZES[key]}")

        for name, box in (tree.get("spriteBounds") or {}).items():
            path = self.file_named(f"spriteBounds.{name}", f"sprites/{name}.webp")
            if path is None:
                continue
            size = webp_size(path)
            if size is None:
                self.fault(f"sprites/{name}.webp: not a WebP file")
                continue
            x, y, w, h = (box.get(k) for k in "xywh")
            if (w, h) != (0, 0) and (x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > size[0] or y + h > size[1]):
                self.fault(f"spriteBounds.{name}: ({x}, {y}, {w}, {h}) is not inside its {size[0]} x {size[1]} pixels")

        if "world" in tree and "lever" in (tree["world"] or {}):
            zurer, zurer_pairs = self.load("zurer.json")
            if zurer is not None:
                self.key_order("zurer.json", zurer_pairs, ZURER_ORDER)
                self.rects_on_canvas("zurer.json", zurer)
                for key in ZURER_ORDER:
                    if key in zurer and zurer[key] != tree["world"].get(key):
                        self.fault(f"zurer.json: \"{key}\" differs from the description's world")

        try:
            with open(os.path.join(self.folder, "done.txt"), "rb") as f:
                done = f.read()
            if done != b"done":
                self.fault(f"done.txt: says {done!r}, not b'done'")
        except OSError:
            self.fault("done.txt: missing")

        return self.faults


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = Checker(argv[1]).check()
    for line in faults:
        print(line)
    if faults:
        print(f"{len(faults)} fault(s) in {argv[1]}")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
