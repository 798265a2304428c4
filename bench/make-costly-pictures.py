#!/usr/bin/env python3
"""Writes the catalogues whose pictures cost the decoder the most within the program's bounds, one
folder each (catalogue.json and its pictures), and, with --unbounded, shapes that once cost
seconds of CPU each:
  make-costly-pictures.py <folder> [--unbounded]
Each catalogue has one small sound banner first (so a whole run shows when the hand-off came) and
its costly pictures as plug-ins, each the same file under its own query. Feed the pictures to
quillmoor_picture_cost, or the folders to bench/run-costly-pictures.sh, which runs the whole
program on each. Needs ImageMagick 6 (convert-im6.q16) for the JPEGs."""

import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SIDE, HEIGHT = 16384, 4096  # the largest picture: 64 megapixels


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)


def png(path, width, height, depth, rows=None, filterType=0):
    """A flat RGBA PNG of 8- or 16-bit samples with only its first rows (all of them by default);
    filter type 4 (Paeth) is the costliest to undo."""
    pixel = bytes((0x33, 0x66, 0x99, 0xff)) if depth == 8 else bytes((0x33, 0, 0x66, 0, 0x99, 0, 0xff, 0xff))
    row = bytes((filterType,)) + pixel * width
    compressor = zlib.compressobj(9)
    data = b"".join(compressor.compress(row) for _ in range(height if rows is None else rows)) + compressor.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, 6, 0, 0, 0))
                + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def progressiveJpeg(path, scans):
    """A flat 16384 x 4096 progressive 4:4:4 JPEG of its first scans (ImageMagick writes ten)."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "policy.xml"), "w") as f:
            f.write('<policymap><policy domain="resource" name="width" value="32KP"/></policymap>\n')
        whole = os.path.join(work, "whole.jpg")
        subprocess.run(["convert-im6.q16", "-size", "%dx%d" % (SIDE, HEIGHT), "xc:#336699", "-sampling-factor", "1x1",
                        "-interlace", "JPEG", "-quality", "80", whole], check=True, env=dict(os.environ, MAGICK_CONFIGURE_PATH=work))
        data = open(whole, "rb").read()
    starts, at = [], data.find(b"\xff\xda")
    while at >= 0:
        starts.append(at)
        at = data.find(b"\xff\xda", at + 2)
    with open(path, "wb") as f:
        f.write(data[:starts[scans]] + b"\xff\xd9")


def catalogue(folder, name, make, count):
    """count plug-ins, each with the picture make(path) writes, after one small banner."""
    os.makedirs(os.path.join(folder, name), exist_ok=True)
    make(os.path.join(folder, name, "picture"))
    png(os.path.join(folder, name, "banner.png"), 8, 1, 8)  # stretched over the band; costs 32 bytes
    plugins = [{"Name": "Plug-in %d" % i, "Description": name, "Image URL": "picture?n=%d" % i} for i in range(count)]
    with open(os.path.join(folder, name, "catalogue.json"), "w") as f:
        json.dump({"Main Banners": [{"Image URL": "banner.png"}], "Footers": [], "Plugins": plugins}, f)


def main():
    folder = sys.argv[1]

    if "--unbounded" in sys.argv:
        # Once 1.7 s of CPU each, given back on failure; now each refused at once, beyond one
        # picture's work.
        catalogue(folder, "16-bit-pngs-last-row-missing", lambda p: png(p, SIDE, HEIGHT, 16, rows=HEIGHT - 1), 13)
        return

    # Damaged after decoding, each within one picture's work: the catalogue's work stops them.
    catalogue(folder, "16-bit-pngs-within-work-last-row-missing", lambda p: png(p, SIDE, 2048, 16, rows=2047, filterType=4), 13)
    catalogue(folder, "8-bit-pngs-last-row-missing", lambda p: png(p, SIDE, HEIGHT, 8, rows=HEIGHT - 1, filterType=4), 13)
    # Decoded whole, then kept at the size a screen draws them: the catalogue's work bounds them.
    # Kept whole (quillmoor_picture_cost without --screen), one row short of the largest, four and
    # the banner fill the budget.
    catalogue(folder, "largest-with-alpha", lambda p: png(p, SIDE, HEIGHT - 1, 8), 14)
    # Four scans at the largest size: 384 MiB of coefficients beside 256 MiB of pixels while decoding.
    catalogue(folder, "jpegs-of-four-scans", lambda p: progressiveJpeg(p, 4), 13)


if __name__ == "__main__":
    main()
