#!/usr/bin/env python3
"""Shows that read_cell_text.py tells a right cell from a wrong one: renders each row of the script
table with Pango, as the grid should draw it and as the faults the table is there for draw it, and
reads every rendering back:
  calibrate_cell_reading.py [--keep FOLDER] [--rows ID,ID...]

Prints each rendering's character error rate and colour count, and exits 1 if a right rendering
fails or a faulty one passes. The renderings use the tests' fonts (tests/fonts/fonts.conf) at the
grid's sizes: at a vertical scale of 1 (name 15 px, description 12 px high, a 142 px wide box) and
at 1.8, the scale of the window's opening size (27 and 21.6 px, a 312 px box). A font's height is
its ascent plus descent, as the framework measures it, so the em is smaller.

The faults, as the framework versions this program runs on draw these texts by themselves:
  boxes       each character the default typeface lacks drawn as a box (a decomposed accent too);
  reversed    right-to-left text drawn left to right in stored order;
  unjoined    Arabic letters in their isolated forms, left to right in stored order;
  lost end    the description short of one character per combining mark of the cell;
  no accents  the combining accents dropped;
  one line    no line break inside a text without spaces: the line runs out of the box and is cut;
  blank emoji the emoji not drawn.
Colour emoji are drawn bitmaps (Pango here does not scale them): that row is rendered 1 / k as big
after rendering it k times bigger.

Needs pango1.0-tools besides what read_cell_text.py needs.
"""

import argparse
import html
import json
import os
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_cell_text as reader  # noqa: E402

FONTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fonts")
SIZES = [("scale 1", 1.0, 142), ("scale 1.8", 1.8, 312)]
EMOJI_STRIKE = 109  # the pixel size of the emoji font's bitmaps


def defaultTypefaceCharacters():
    charset = subprocess.run(["fc-query", "--format=%{charset}", os.path.join(FONTS, "DejaVuSans.ttf")],
                             check=True, capture_output=True, text=True).stdout
    codes = set()
    for part in charset.split():
        low, _, high = part.partition("-")
        codes.update(range(int(low, 16), int(high or low, 16) + 1))
    return codes


def isRightToLeft(text):
    for c in text:
        kind = unicodedata.bidirectional(c)
        if kind in ("R", "AL"):
            return True
        if kind == "L":
            return False
    return False


def render(name, description, scale, width, output, wrap=True, emojiScale=1.0):
    """The cell's text block as Pango lays it out: the name's line, then the description."""
    em = lambda height: height * scale * reader.EM_PER_HEIGHT * emojiScale
    markup = '<span size="%d">%s</span>\n<span size="%d">%s</span>' % (
        round(em(15) * 1024), html.escape(name), round(em(12) * 1024), html.escape(description))
    # Pango aligns a right-to-left paragraph to the right when asked for "left": the grid's lines
    # stay left-justified, so such rows ask for the other side.
    align = "right" if isRightToLeft(name + description) else "left"
    command = ["pango-view", "-q", "--pixels", "--font=DejaVu Sans", "--markup", "--margin=0",
               "--hinting=none", "--antialias=gray", "--align=" + align, "-o", output, "-t", markup]
    if wrap:
        command += ["-w", str(int(width * emojiScale)), "--wrap=word-char"]
    subprocess.run(command, check=True, env=dict(os.environ, FONTCONFIG_FILE=os.path.join(FONTS, "fonts.conf")))
    if emojiScale != 1.0:
        subprocess.run([reader.CONVERT, output, "-filter", "Box", "-resize", "%.4f%%" % (100 / emojiScale), output], check=True)
    if not wrap:  # cut where the box ends, as a window's text box does
        subprocess.run([reader.CONVERT, output, "-crop", "%dx100000+0+0" % width, "+repage", output], check=True)


def faults(row, defaultCodes):
    """(fault, name, description, wraps) for each fault that applies to the row."""
    name, description = row["name"], row["description"]
    result = []
    latinAccent = lambda c: 0x300 <= ord(c) <= 0x36F
    lacking = lambda c: ord(c) not in defaultCodes or latinAccent(c)
    boxed = lambda s: "".join("\u25a1" if lacking(c) else c for c in s)
    if any(lacking(c) for c in name + description):
        result.append(("boxes", boxed(name), boxed(description), " " in description))
    if isRightToLeft(name):
        stored = lambda s: "\u202d" + s + "\u202c"
        result.append(("reversed", stored(name), stored(description), True))
        if any(unicodedata.bidirectional(c) == "AL" for c in name):
            unjoined = lambda s: "\u202d" + "\u200c".join(s) + "\u202c"
            result.append(("unjoined", unjoined(name), unjoined(description), True))
    marks = sum(1 for c in name + description if unicodedata.category(c) in ("Mn", "Mc") and not latinAccent(c))
    if marks:
        result.append(("lost end (%d)" % marks, name, description[:-marks], True))
    if any(latinAccent(c) for c in name + description):
        strip = lambda s: "".join(c for c in s if not latinAccent(c))
        result.append(("no accents", strip(name), strip(description), True))
    if row.get("colourGlyphs"):
        blank = lambda s: "".join(c for c in s if not (0x1F000 <= ord(c) <= 0x1FAFF))
        result.append(("blank emoji", blank(name), blank(description), True))
    if " " not in description and any(unicodedata.east_asian_width(c) == "W" for c in description):
        result.append(("one line", name, description, False))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keep", help="a folder to keep the renderings in")
    parser.add_argument("--rows", help="the rows to calibrate (ids separated by commas); all by default")
    args = parser.parse_args()
    with open(reader.TABLE, encoding="utf-8") as f:
        rows = json.load(f)["rows"]
    if args.rows:
        rows = [r for r in rows if r["id"] in args.rows.split(",")]
    defaultCodes = defaultTypefaceCharacters()
    wrong = []
    with tempfile.TemporaryDirectory() as work:
        folder = args.keep or work
        os.makedirs(folder, exist_ok=True)
        for row in rows:
            emojiScale = EMOJI_STRIKE / (12 * reader.EM_PER_HEIGHT) if row.get("colourGlyphs") else 1.0
            cases = [("right", row["name"], row["description"], True, True)]
            cases += [(fault, n, d, w, False) for fault, n, d, w in faults(row, defaultCodes)]
            for sizeName, scale, width in SIZES:
                for fault, name, description, wraps, shouldPass in cases:
                    picture = os.path.join(folder, "%s-%s-%s.png" % (row["id"], fault.split(" ")[0], scale))
                    render(name, description, scale, width, picture, wraps, emojiScale / scale if emojiScale != 1.0 else 1.0)
                    reading = reader.readCell(picture, row, scale=scale)
                    colour = " colour %d/%d" % (reading.colourPixels, reading.colourNeeded) if reading.colourNeeded else ""
                    colour += "" if reading.endRead else " end lost"
                    verdict = "pass" if reading.passed else "fail"
                    print("%-17s %-9s %-14s CER %.3f%s -> %s   read %r"
                          % (row["id"], sizeName, fault, reading.errorRate, colour, verdict, reading.text.replace("\n", " / ")))
                    if reading.passed != shouldPass:
                        wrong.append("%s %s %s" % (row["id"], sizeName, fault))
    if wrong:
        print("MISJUDGED: " + "; ".join(wrong))
        return 1
    print("every right rendering reads right and every faulty one fails")
    return 0


if __name__ == "__main__":
    sys.exit(main())
