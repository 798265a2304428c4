#!/usr/bin/python3
"""Writes the Noto fonts of this folder from Debian 12's packages, as installed in /usr/share/fonts:
  make_noto_fonts.py [<folder>]      (this script's folder when none is given)

Needs fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji and python3-fonttools (Debian's python3,
hence the first line). Run it again when the script table (tests/fixtures/scripts/scripts.json) gains
characters: the CJK and emoji fonts keep only the table's characters, so that the folder stays small.
README beside this script says which package and version each font came from.

  - Noto Sans Arabic, Hebrew, Thai and Devanagari: the whole fonts, copied unchanged.
  - Noto Sans CJK JP (the first face of NotoSansCJK-Regular.ttc): every kana, the CJK punctuation
    and full-width forms, and the ideographs and Hangul syllables of the table. One face draws all
    three languages (every face of the collection holds the same characters), so fontconfig has one
    font to choose for them on any machine.
  - Noto Color Emoji: the table's emoji, their colour bitmaps (CBDT) kept.
Names, outlines, hinting and layout tables stay as they are; only characters are left out.
"""

import json
import os
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

CORE = "/usr/share/fonts/truetype/noto"
CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
WHOLE = ["NotoSansArabic-Regular.ttf", "NotoSansHebrew-Regular.ttf", "NotoSansThai-Regular.ttf",
         "NotoSansDevanagari-Regular.ttf"]

# Hiragana, katakana and their extensions, CJK symbols and punctuation, full- and half-width forms.
KANA_AND_PUNCTUATION = [(0x3000, 0x30FF), (0x31F0, 0x31FF), (0xFF00, 0xFFEF)]


def tableCharacters(table):
    with open(table, encoding="utf-8") as f:
        rows = json.load(f)["rows"]
    return {ord(c) for row in rows for c in row["name"] + row["description"]}


def isCjk(code):
    return (0x2E80 <= code <= 0x9FFF or 0xAC00 <= code <= 0xD7AF or 0xF900 <= code <= 0xFAFF
            or 0xFF00 <= code <= 0xFFEF or 0x20000 <= code <= 0x3FFFF)


def isEmoji(code):
    return 0x1F000 <= code <= 0x1FAFF or 0x2600 <= code <= 0x27BF


def writeSubset(source, fontNumber, codes, destination):
    options = subset.Options()
    options.font_number = fontNumber
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(codes))
    subsetter.subset(font)
    subset.save_font(font, destination, options)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else here
    table = os.path.join(here, "..", "fixtures", "scripts", "scripts.json")
    codes = tableCharacters(table)

    for name in WHOLE:
        shutil.copyfile(os.path.join(CORE, name), os.path.join(folder, name))

    cjk = {c for c in codes if isCjk(c)}
    for low, high in KANA_AND_PUNCTUATION:
        cjk.update(range(low, high + 1))
    writeSubset(CJK, 0, cjk, os.path.join(folder, "NotoSansCJKjp-Regular-subset.otf"))

    # The variation selector and joiner let the table's emoji take the forms the font gives them.
    emoji = {c for c in codes if isEmoji(c)} | {0xFE0F, 0x200D}
    writeSubset(EMOJI, 0, emoji, os.path.join(folder, "NotoColorEmoji-subset.ttf"))

    # Every character of the table must be in some font of the folder (DejaVu Sans included).
    covered = set()
    for name in os.listdir(folder):
        if name.endswith((".ttf", ".otf")):
            covered |= set(TTFont(os.path.join(folder, name)).getBestCmap())
    missing = sorted(c for c in codes if c not in covered and c not in (0x20, 0x0A))
    if missing:
        sys.exit("no font of %s has %s" % (folder, " ".join("U+%04X" % c for c in missing)))


if __name__ == "__main__":
    main()
