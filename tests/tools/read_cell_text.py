#!/usr/bin/env python3
"""Reads a grid cell's text back from its pixels and compares it with the row of the script table
(tests/fixtures/scripts/scripts.json) it was drawn from:
  read_cell_text.py <picture.png> <row id> [--rect X,Y,W,H] [--scale S] [--table FILE] [--keep FOLDER]

The picture is a cell's text box, or a whole window screenshot with --rect naming the text box in
it (take the box a few pixels taller on each side: the block is centred on the box and unclipped).
The box is enlarged (3 times at a scale of 1: a description's em of about 30 px) and read with
tesseract in the row's languages; both texts are then normalised (NFKC, no white space or
direction marks, quotes and dashes made plain) and their character error rate (edit distance over
the expected length) must stay under MAX_ERROR_RATE. The text must also end as the row does: its
last letters or digits (up to 4; one of 4 may be misread), where a lost end shows even when it is
too short to move the error rate (Arabic "2.5" read as "2."). A row with colour glyphs (emoji,
which OCR does not read, or reads as a character or two each, not counted as errors) must also
show enough coloured pixels: an eighth of an em square per glyph at the description's size
(12 px high times --scale, the grid's vertical scale).
Prints one line per check and exits 0 when the cell reads right, 1 when not, 2 on bad use.
From Python: readCell (picture, row, rect, scale) returns a Reading.

Needs ImageMagick 6 (convert-im6.q16, or $IMAGEMAGICK_CONVERT), tesseract-ocr and the table's
language packs.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import unicodedata

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "scripts", "scripts.json")
CONVERT = os.environ.get("IMAGEMAGICK_CONVERT", "convert-im6.q16")

# Found with tests/tools/calibrate_cell_reading.py: reference renderings of every row read under
# 0.07, the renderings of the faults the table is there for (boxes, reversed or unjoined
# right-to-left text, dropped accents, a line running out of its box, a lost end of more than a few
# characters) over 0.22. The limit leaves the window's own rendering room to read a little worse.
MAX_ERROR_RATE = 0.15

# OCR reads a colour glyph as up to this many characters of its own, which are not errors.
CHARACTERS_PER_COLOUR_GLYPH = 2

def enlargement(scale):
    return max(1, round(3 / scale))

# Page segmentation: one uniform block of text, except for rows that read better as scattered
# words (Thai, which writes no spaces, per word is read better than per line).
PAGE_SEGMENTATION = {"tha": 11}

# A pixel is coloured when its channels differ this much (0 to 255): anti-aliased black text on a
# plain background has none.
COLOUR_CHROMA = 80
DESCRIPTION_HEIGHT = 12.0
EM_PER_HEIGHT = 1 / 1.1640625  # the default typeface's em as a part of the font height

PLAIN = {"\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"', "\u2010": "-", "\u2011": "-",
         "\u2012": "-", "\u2013": "-", "\u2014": "-", "\u2212": "-"}


class Reading:
    def __init__(self, row, text, errorRate, endRead, colourPixels, colourNeeded):
        self.row, self.text, self.errorRate, self.endRead = row, text, errorRate, endRead
        self.colourPixels, self.colourNeeded = colourPixels, colourNeeded

    @property
    def textReadsRight(self):
        return self.errorRate < MAX_ERROR_RATE

    @property
    def coloursShown(self):
        return self.colourPixels >= self.colourNeeded

    @property
    def passed(self):
        return self.textReadsRight and self.endRead and self.coloursShown

    def describe(self):
        lines = ["%s: character error rate %.3f (under %.2f needed), read %r"
                 % (self.row["id"], self.errorRate, MAX_ERROR_RATE, self.text)]
        if not self.endRead:
            lines.append("%s: the text does not end as the row does (%r)" % (self.row["id"], self.row["read"][-8:]))
        if self.colourNeeded:
            lines.append("%s: %d coloured pixels (%d needed for %d colour glyphs)"
                         % (self.row["id"], self.colourPixels, self.colourNeeded, self.row["colourGlyphs"]))
        return "\n".join(lines)


def loadRow(rowId, table=TABLE):
    with open(table, encoding="utf-8") as f:
        rows = json.load(f)["rows"]
    for row in rows:
        if row["id"] == rowId:
            return row
    raise KeyError("no row %r in %s (rows: %s)" % (rowId, table, ", ".join(r["id"] for r in rows)))


def normalise(text):
    text = unicodedata.normalize("NFKC", text)
    return "".join(PLAIN.get(c, c) for c in text if not c.isspace() and unicodedata.category(c) != "Cf")


def editDistance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def characterErrorRate(read, expected, allowedErrors=0):
    read, expected = normalise(read), normalise(expected)
    return max(0, editDistance(read, expected) - allowedErrors) / max(1, len(expected))


def withoutTrailingMarks(text):
    """The text without the punctuation and symbols it ends with."""
    end = len(text)
    while end > 0 and unicodedata.category(text[end - 1])[0] in "PSZC":
        end -= 1
    return text[:end]


def endsAsExpected(read, expected):
    tail = withoutTrailingMarks(normalise(expected))[-4:]
    readTail = withoutTrailingMarks(normalise(read))[-len(tail):]
    return editDistance(tail, readTail) <= (1 if len(tail) >= 4 else 0)


def cropArguments(rect):
    return ["-crop", "%dx%d+%d+%d" % (rect[2], rect[3], rect[0], rect[1]), "+repage"] if rect else []


def readText(picture, languages, rect=None, scale=1.0, keep=None):
    with tempfile.TemporaryDirectory() as work:
        enlarged = os.path.join(keep or work, "enlarged.png")
        subprocess.run([CONVERT, picture] + cropArguments(rect)
                       + ["-background", "white", "-flatten", "-colorspace", "Gray",
                          "-resize", "%d%%" % (enlargement(scale) * 100),
                          "-bordercolor", "white", "-border", "30", enlarged], check=True)
        psm = max(PAGE_SEGMENTATION.get(language, 6) for language in languages.split("+"))
        result = subprocess.run(["tesseract", enlarged, "stdout", "-l", languages, "--psm", str(psm)],
                                check=True, capture_output=True, text=True)
        return result.stdout.strip()


def countColourPixels(picture, rect=None):
    """The pixels whose channels differ by COLOUR_CHROMA or more, from ImageMagick's plain PPM."""
    data = subprocess.run([CONVERT, picture] + cropArguments(rect)
                          + ["-background", "white", "-flatten", "-depth", "8", "ppm:-"],
                          check=True, capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maximum, each ended by one white-space byte
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pixels = memoryview(data)[pos + 1:]
    return sum(1 for i in range(0, len(pixels) - 2, 3)
               if max(pixels[i:i + 3]) - min(pixels[i:i + 3]) >= COLOUR_CHROMA)


def readCell(picture, row, rect=None, scale=1.0, keep=None):
    text = readText(picture, row["tesseract"], rect, scale, keep)
    errorRate = characterErrorRate(text, row["read"], CHARACTERS_PER_COLOUR_GLYPH * row.get("colourGlyphs", 0))
    endRead = endsAsExpected(text, row["read"])
    colourNeeded, colourPixels = 0, 0
    if row.get("colourGlyphs"):
        em = DESCRIPTION_HEIGHT * scale * EM_PER_HEIGHT
        colourNeeded = int(row["colourGlyphs"] * em * em / 8)
        colourPixels = countColourPixels(picture, rect)
    return Reading(row, text, errorRate, endRead, colourPixels, colourNeeded)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("picture")
    parser.add_argument("row", help="the row's id in the script table")
    parser.add_argument("--rect", help="X,Y,W,H: the text box in the picture")
    parser.add_argument("--scale", type=float, default=1.0, help="the grid's vertical scale (1: a 12 px description)")
    parser.add_argument("--table", default=TABLE)
    parser.add_argument("--keep", help="a folder to keep the enlarged picture in")
    args = parser.parse_args()
    rect = None
    if args.rect:
        rect = [int(v) for v in args.rect.split(",")]
        if len(rect) != 4 or rect[2] <= 0 or rect[3] <= 0:
            parser.error("--rect needs X,Y,W,H with a positive width and height")
    try:
        row = loadRow(args.row, args.table)
    except KeyError as e:
        parser.error(str(e))
    reading = readCell(args.picture, row, rect, args.scale, args.keep)
    print(reading.describe())
    print("%s: %s" % (row["id"], "reads right" if reading.passed else "FAILED"))
    return 0 if reading.passed else 1


if __name__ == "__main__":
    sys.exit(main())
