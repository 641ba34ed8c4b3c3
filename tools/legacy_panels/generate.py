#!/usr/bin/env python3
"""Writes the legacy panel tables (editor/src/panels/<category>.cpp).

Run once from the repository root when the tables need to be made again:

    tools/legacy_panels/generate.py [path/to/g2-panels.json]

The panel facts come from the hardware reference file (default
../shared/reference/g2-panels.json); the type numbers, heights and port counts
from rovivev's legacy type table; the light counts from the engine's legacy
light table. The hardware numbers its value-text functions its own way; the
tables FUNCTIONS and FIELD_FUNCTIONS below map them onto our display kinds.
"""

import collections
import json
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

CATEGORIES = {
    "env": "ENV_D ENV_H ENV_ADR ENV_AHD MOD_AHD ENV_ADSR MOD_ADSR ENV_ADDSR ENV_MULTI",
    "filter": "FLT_STATIC FLT_CLASSIC FLT_HP FLT_LP EQ_PEAK VOCODER WAH_WAH EQ2_BAND EQ3_BAND "
    "FLT_COMB FLT_NORD FLT_MULTI FLT_PHASE FLT_VOICE",
    "fx": "DELAY_DUAL DELAY_QUAD DLY_STEREO FREQ_SHIFT DLY_SINGLE_A DLY_SINGLE_B DLY_SHIFT_REG "
    "PHASER REVERB DELAY_A DELAY_B FLANGER P_SHIFT SCRATCH COMPRESS DIGITIZER DLY_CLOCK "
    "DLY_EIGHT ST_CHORUS",
    "io": "IN2 IN4 OUT2 OUT4 FX_IN DEVICE STATUS PC_SEND AUTOMATE CTRL_RCV KEYBOARD MONO_KEY "
    "NOTE_RCV CTRL_SEND NOTE_SEND NOTE_ZONE",
    "level": "CONST_SW_M CONST_SW_T ENV_FOLLOW LEV_SCALER NOISE_GATE TH S_H GLIDE LEV_ADD LEV_AMP "
    "LEV_MOD MIN_MAX MOD_AMT CONSTANT LEV_CONV LEV_MULT",
    "lfo": "LFO_A LFO_B LFO_C LFO_SHP_A",
    "logic": "E8_COUNTER BIN_COUNTER GATE DELAY PULSE INVERT AD_CONV DA_CONV COMP_LEV COMP_SIG "
    "FLIP_FLOP",
    "mixer": "MIX_STEREO PAN FADE1 FADE2 X_FADE MIX11_A MIX11_S MIX21_A MIX21_B MIX41_A MIX41_B "
    "MIX41_C MIX41_S MIX81_A MIX81_B MIX_FADER",
    "note": "NOTE_QUANT PART_QUANT NOTE_SCALER PITCH_TRACK NOTE_DET ZERO_CNT KEY_QUANT",
    "osc": "DRUM_SYNTH OSC_MASTER OSC_STRING NOISE OSC_A OSC_B OSC_C OSC_D OSC_PM OPERATOR "
    "OSC_DUAL OSC_PERC DX_ROUTER MET_NOISE OSC_NOISE OSC_SHP_A OSC_SHP_B",
    "random": "RND_PATTERN RANDOM_A RANDOM_B RND_TRIG RND_CLK_A RND_CLK_B",
    "seq": "CLK_DIV CLK_GEN SEQ_CTR SEQ_LEV SEQ_VAL SEQ_NOTE SEQ_EVENT",
    "shaper": "SHP_STATIC CLIP RECT SHP_EXP SATURATE OVERDRIVE WAVE_WRAP",
    "switch": "SW_ON_OFF_M SW_ON_OFF_T SW12 SW14 SW18 SW21 SW41 SW81 MUX18 MUX81 SW12_M SW21_M "
    "MUX81_X VAL_SW1 VAL_SW2 WIND_SW",
}
# The C++ function of each category (switch is a keyword).
FUNCTION_OF = {"switch": "switches"}

# The hardware's value-text function of a knob or step control -> display kind.
FUNCTIONS = {
    0: 0, 2: 3, 11: 11, 13: 33, 16: 6, 17: 5, 19: 7, 21: 36, 22: 52, 23: 53, 28: 58,
    35: 46, 36: 25, 38: 38, 39: 39, 52: 23, 53: 24, 55: 16, 56: 0, 59: 42, 68: 45,
    69: 48, 70: 7, 76: 44, 78: 78, 79: 11, 88: 40, 114: 4, 123: 35, 124: 43, 126: 18,
    128: 5, 129: 62, 130: 63, 132: 47, 159: 59, 160: 64, 163: 22, 166: 68, 173: 41,
    174: 60, 175: 61, 176: 30, 177: 32, 178: 31, 179: 2, 184: 40, 185: 22, 190: 21,
    191: 1, 195: 12, 196: 13, 197: 34, 205: 0, 209: 54, 212: 17, 215: 56, 216: 57,
    220: 29, 500: 2,
}
# The hardware's value-text function of a text field (with its dependencies)
# -> display kind. 0 means "the control's own function".
FIELD_FUNCTIONS = {
    2: 3, 12: 6, 13: 33, 17: 5, 27: 19, 39: 39, 60: 49, 96: 8, 99: 3, 100: 79, 101: 3,
    102: 27, 103: 66, 107: 65, 108: 76, 109: 77, 110: 67, 122: 74, 133: 9, 137: 10,
    140: 71, 141: 69, 142: 55, 143: 72, 145: 70, 146: 73, 147: 28, 166: 68, 173: 41,
    179: 2, 197: 34, 198: 51, 201: 50, 217: 75,
}
# The Exp/Lin/dB button of the mixers: plain level knobs beside it read it.
LEVEL_CURVE_BUTTON = 169

KNOB_SIZES = {"Small": "small", "Medium": "medium", "Big": "big", "Reset": "reset",
              "Reset/medium": "reset_medium", "Slider": "slider", "SeqSlider": "seq_slider"}

# Faces of picture buttons, by the hardware function of the control.
ICON_FACES = {
    ("ButtonFlat", 9): [37, 38],
    ("ButtonFlat", 136): [22, 23, 24, 25],
    ("ButtonFlat", 204): [34, 35, 36],
    ("ButtonRadio", 58): [1, 2, 3, 4, 5, 6],
    ("ButtonRadio", 83): [26, 27, 28, 29],
    ("ButtonRadio", 84): [30, 31, 32, 33],
    ("ButtonRadio", 106): [1, 2, 3, 4, 7, 8],
    ("ButtonRadio", 155): [18, 19, 20, 21, 14, 16],
    ("ButtonRadio", 156): [1, 2, 3, 4, 11],
}
# Faces of mode selectors that show pictures, by module type and mode.
MODE_FACES = {
    ("OscShpB", 0): [18, 19, 20, 21, 14, 15, 16, 17],
    ("OscC", 0): [1, 2, 3, 4, 5, 6],
    ("OscD", 0): [1, 2, 3, 4, 5, 6],
    ("OscPM", 0): [1, 2],
    ("LfoC", 0): [1, 2, 3, 4, 5, 6, 7, 8],
}
MODE_TEXTS = {("Reverb", 0): ["Small", "Medium", "Large", "Hall"]}

# Sizes of the controls, as the panels draw them.
SIZE_OF_KNOB = {"small": (18, 18), "medium": (22, 22), "big": (26, 26), "reset": (18, 18),
                "reset_medium": (22, 22), "slider": (11, 60), "seq_slider": (11, 74)}


def read_types():
    text = open(os.path.join(ROOT, "rovivev/src/g2types/types.cpp")).read()
    rows = re.findall(r'\{"([^"]*)", "([^"]*)", (\d+), (\d+), (\d+), (\d+), (\d+), (\d+), '
                      r'(true|false), (\d+)\}', text)
    return [dict(name=r[0], title=r[1], id=int(r[2]), inputs=int(r[3]), outputs=int(r[4]),
                 params=int(r[5]), modes=int(r[6]), height=int(r[7])) for r in rows]


def read_light_counts():
    text = open(os.path.join(ROOT, "rovivev/src/graph/legacy_lights.cpp")).read()
    sizes = {}
    for name, body in re.findall(r"constexpr L (\w+)\[\] = \{(.*?)\};", text, re.S):
        sizes[name] = len(re.findall(r"\b(?:out_led|in_led|level|out_meter|in_meter|step)\(",
                                     body))
    rows = text.split("constexpr Row rows[]")[1]
    return {int(t): sizes[n] for t, n in re.findall(r"\{(\d+), (\w+)\}", rows)}


def squash(name):
    return name.replace("_", "").lower()


def cpp_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def dependency_tokens(field):
    raw = field.get("Dependencies") or ""
    out = []
    for tok in raw.split(","):
        tok = tok.strip()
        if not tok:
            continue
        if tok[0] in "Ss":
            out.append(("mode", int(tok[1:])))
        else:
            out.append(("knob", int(tok)))
    return out


def displays_of(t, module):
    """One (kind, dependency list) per knob of the type."""
    fields = {}
    for it in module["items"]:
        if it["item"] != "TextField" or it["Text Func"] == 0:
            continue
        deps = dependency_tokens(it)
        master = deps[0][1] if deps and deps[0][0] == "knob" else it["MasterRef"]
        rest = deps[1:] if deps and deps[0] == ("knob", master) else deps
        fields.setdefault(master, (FIELD_FUNCTIONS[it["Text Func"]], rest))
    controls = collections.defaultdict(list)
    curve_button = None
    for it in module["items"]:
        if it["item"] in ("Knob", "ButtonIncDec"):
            controls[it["CodeRef"]].append(it)
        if it["item"] == "ButtonFlat" and it["InfoFunc"] == LEVEL_CURVE_BUTTON:
            curve_button = it["CodeRef"]
    out = []
    for k in range(t["params"]):
        if k in fields:
            out.append(fields[k])
        elif controls.get(k):
            c = controls[k][0]
            if curve_button is not None and c["item"] == "Knob" and c["InfoFunc"] == 0:
                out.append((27, [("knob", curve_button)]))
            else:
                out.append((FUNCTIONS[c["InfoFunc"]], []))
        else:
            out.append((79, []))
    return out


def display_cpp(d):
    kind, deps = d
    if kind == 79:
        return "none"
    args = [str(kind)] + [str(n) if what == "knob" else "mode(%d)" % n for what, n in deps]
    return "show(%s)" % ", ".join(args)


def faces_from_text(text):
    parts = (text or "").split(",")
    while parts and parts[-1] == "":
        parts.pop()
    return parts


class Record:
    def __init__(self, name, t, module, lights):
        self.name, self.t, self.module, self.lights = name, t, module, lights
        self.var = name.lower()
        self.face_lists = []  # (var, [cpp faces])
        self.items = []
        self.rects = []  # (what, x, y, w, h) of controls
        self.displays = displays_of(t, module)

    def faces(self, faces):
        if not faces:
            return None
        var = "%s_faces_%d" % (self.var, len(self.face_lists))
        self.face_lists.append((var, faces))
        return var

    def text_faces(self, texts):
        return self.faces(["text(%s)" % cpp_string(s) for s in texts])

    def icon_faces(self, kinds):
        return self.faces(["icon(%d)" % k for k in kinds])

    def control(self, cpp, what, x, y, w, h):
        self.items.append(cpp)
        self.rects.append((what, x, y, w, h))

    def build(self):
        t, m = self.t, self.module
        light_count = self.lights.get(t["id"], 0)
        for it in sorted(m["items"], key=lambda i: i.get("ID", 0)):
            kind = it["item"]
            x, y = it["XPos"], it["YPos"]
            ref = it.get("CodeRef", 0)
            if kind in ("Input", "Output"):
                limit = t["inputs"] if kind == "Input" else t["outputs"]
                if ref < limit:
                    self.items.append("%s(%d, %d, %d)" % ("in" if kind == "Input" else "out",
                                                          ref, x, y))
            elif kind == "Knob":
                size = KNOB_SIZES[it["Type"]]
                w, h = SIZE_OF_KNOB[size]
                self.control("knob(%d, %s, %d, %d)" % (ref, size, x, y), ref, x, y, w, h)
            elif kind in ("ButtonText", "TextEdit"):
                width = it["Width"]
                if kind == "ButtonText" and it["InfoFunc"] in (7, 8) and it.get("Image"):
                    cpp = "on(%d, %d, %d, %d)" % (ref, x, y, width)
                else:
                    verb = "push" if it.get("Type") == "Push" else "toggle"
                    cpp = "%s(%d, %d, %d, %d, %s)" % (verb, ref, x, y, width,
                                                     cpp_string(it.get("Text", "")))
                self.control(cpp, ref, x, y, width, 12)
            elif kind == "ButtonFlat":
                icons = ICON_FACES.get((kind, it["InfoFunc"]))
                var = self.icon_faces(icons) if icons else self.text_faces(
                    faces_from_text(it.get("Text")))
                args = "%d, %d, %d, %d" % (ref, x, y, it["Width"])
                self.control("cycle(%s%s)" % (args, ", " + var if var else ""), ref, x, y,
                             it["Width"], 12)
            elif kind == "ButtonRadio":
                icons = ICON_FACES.get((kind, it["InfoFunc"]))
                var = self.icon_faces(icons) if icons else self.text_faces(
                    faces_from_text(it.get("Text")))
                n, pitch = it["ButtonCount"], it["ButtonWidth"]
                vertical = it["Orientation"] == "Vertical"
                args = "%d, %d, %d, %d, %d" % (ref, n, x, y, pitch)
                cpp = "%s(%s%s)" % ("column" if vertical else "row", args,
                                    ", " + var if var else "")
                if vertical:
                    self.control(cpp, ref, x, y, pitch, 12 * n - 1)
                else:
                    self.control(cpp, ref, x, y, n * pitch - 1, 12)
            elif kind == "ButtonRadioEdit":
                var = self.text_faces(faces_from_text(it.get("Text")))
                c, r = it["ButtonColumns"], it["ButtonRows"]
                pitch = 30
                self.control("grid(%d, %d, %d, %d, %d, %d, %s)" % (ref, c, r, x, y, pitch, var),
                             ref, x, y, c * pitch - 1, 13 * r - 1)
            elif kind == "ButtonIncDec":
                if it["Type"] == "Up/Down":
                    self.control("stacked(%d, %d, %d)" % (ref, x, y), ref, x, y, 11, 14)
                else:
                    self.control("steps(%d, %d, %d)" % (ref, x, y), ref, x, y, 19, 11)
            elif kind == "LevelShift":
                self.control("shape(%d, %d, %d)" % (ref, x, y), ref, x, y, 12, 12)
            elif kind == "PartSelector":
                mode_faces = MODE_FACES.get((t["name"], ref))
                texts = MODE_TEXTS.get((t["name"], ref))
                var = (self.icon_faces(mode_faces) if mode_faces else
                       self.text_faces(texts) if texts else None)
                args = "%d, %d, %d, %d, %d, %d" % (ref, it["ImageCount"], x, y, it["Width"],
                                                   it["Height"])
                self.control("selector(%s%s)" % (args, ", " + var if var else ""),
                             "mode%d" % ref, x, y, it["Width"], it["Height"])
            elif kind == "TextField":
                deps = dependency_tokens(it)
                master = deps[0][1] if deps and deps[0][0] == "knob" else it["MasterRef"]
                code = self.displays[master][0] if master < len(self.displays) else 79
                self.control("value(%d, %d, %d, %d, %d)" % (master, x, y, it["Width"], code),
                             "value", x, y, it["Width"], 11)
            elif kind == "Text":
                self.items.append("label(%d, %d, %d, %s)" % (it["FontSize"], x, y,
                                                            cpp_string(it["Text"])))
            elif kind == "Line":
                verb = "vline" if it["Orientation"] == "Vertical" else "hline"
                thick = ", true" if it["Width"] == "Thick" else ""
                self.items.append("%s(%d, %d, %d%s)" % (verb, x, y, it["Length"], thick))
            elif kind in ("Frame", "Graph"):
                self.items.append("box(%d, %d, %d, %d)" % (x, y, it["Width"], it["Height"]))
            elif kind in ("Led", "MiniVU"):
                number = it["CodeRef"] + it["GroupId"]
                if number >= light_count:
                    continue
                if kind == "MiniVU":
                    self.items.append("meter(%d, %d, %d)" % (number, x, y))
                elif it["Type"] == "Sequencer":
                    self.items.append("bar_lamp(%d, %d, %d)" % (number, x, y))
                else:
                    self.items.append("lamp(%d, %d, %d)" % (number, x, y))
            # Bitmaps, symbols and envelope curves are art the panels leave out.

    def cpp(self):
        out = ["// %s: %s" % (self.t["title"], self.module["Tooltip"])]
        for var, faces in self.face_lists:
            out.append("constexpr Face %s[] = {%s};" % (var, ", ".join(faces)))
        if self.displays:
            out.append("constexpr Display %s_displays[] = {" % self.var)
            out.extend("    %s, // %d" % (display_cpp(d), k) for k, d in enumerate(self.displays))
            out.append("};")
        out.append("constexpr Item %s_items[] = {" % self.var)
        out.extend("    %s," % item for item in self.items)
        out.append("};")
        return "\n".join(out)

    def entry(self):
        displays = ("%s_displays" % self.var) if self.displays else "{}"
        return '    {"%s", %d, %d, %s, %s_items},' % (self.name, self.t["id"], self.t["height"],
                                                      displays, self.var)


def main():
    ref = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        ROOT, "..", "shared", "reference", "g2-panels.json")
    modules = json.load(open(ref))["modules"]
    by_title = {}
    for m in modules:
        # Two hardware modules are titled "Delay"; the legacy type is the logic one.
        if m["FileName"] == "FXDelay":
            continue
        by_title[m["Name"]] = m
    types = read_types()
    by_squash = {squash(t["name"]): t for t in types}
    lights = read_light_counts()
    titles = {"FltNrd": "FltNord"}
    written = []
    for category, names in CATEGORIES.items():
        records = []
        for name in names.split():
            t = by_squash[squash(name)]
            module = by_title[titles.get(t["title"], t["title"])]
            r = Record(name, t, module, lights)
            r.build()
            records.append(r)
        path = os.path.join(ROOT, "editor/src/panels/%s.cpp" % category)
        with open(path, "w") as f:
            f.write("// Made by tools/legacy_panels/generate.py from the hardware's panel facts.\n")
            f.write('#include "panels/build.hpp"\n#include "panels/records.hpp"\n\n')
            f.write("namespace kelplugin::editor::panels::records {\n\n")
            f.write("namespace {\n\nusing namespace build;\n\n")
            for r in records:
                f.write(r.cpp() + "\n\n")
            f.write("constexpr Panel table[] = {\n")
            for r in records:
                f.write(r.entry() + "\n")
            f.write("};\n\n} // namespace\n\n")
            f.write("std::span<const Panel> %s() { return table; }\n\n"
                    % FUNCTION_OF.get(category, category))
            f.write("} // namespace kelplugin::editor::panels::records\n")
        written.append(path)
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i"] + written, check=True, cwd=ROOT)


if __name__ == "__main__":
    main()
