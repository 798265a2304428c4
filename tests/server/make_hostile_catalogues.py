#!/usr/bin/env python3
"""Writes the hostile catalogues of the hostile-server tests into a folder:
  make_hostile_catalogues.py <folder>

Each has one main banner (red.png) and one footer whose picture does not exist, so that a program
showing it still turns a spinner in the footer band, and the plug-ins named below. Picture addresses
are relative: serve the folder and the test pictures with catalogue_server.py --resolve-relative.
The bytes are written exactly as given here, broken UTF-8 and raw NULs included.
"""

import os
import sys


def plugin(name, picture, description=b"Made for testing"):
    return (b'{ "Name": "' + name + b'", "Description": "' + description + b'", "Image URL": "' + picture
            + b'", "Product Page URL": "https://example.com/p", "MAC URL": "https://example.com/m.dmg" }')


def catalogue(plugins):
    return (b'{ "Main Banners": [ { "Image URL": "red.png" } ],\n'
            b'  "Footers": [ { "Image URL": "no-such-footer.png" } ],\n'
            b'  "Plugins": [\n    ' + b",\n    ".join(plugins) + b" ] }\n")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)

    words = b"lorem ipsum dolor sit amet " * 40000
    catalogues = {
        "catalogue.json": [plugin(b"Plug-in 0", b"green.jpg")],

        "reset-picture.json": [plugin(b"Plug-in 0", b"green.jpg"),
                               plugin(b"Plug-in 1", b"reset-half/noise.png"),
                               plugin(b"Plug-in 2", b"red.png")],

        # Picture headers that claim 60000 or 65535 pixels a side; an HTTP length shorter than the
        # picture (it arrives cut) and one longer (the whole picture arrives, then the connection
        # closes early).
        "lying-pictures.json": [plugin(b"Plug-in 0", b"huge.png"),
                                plugin(b"Plug-in 1", b"huge.jpg"),
                                plugin(b"Plug-in 2", b"huge-frame.gif"),
                                plugin(b"Plug-in 3", b"length/3000/noise.png"),
                                plugin(b"Plug-in 4", b"length/1000000/red.png"),
                                plugin(b"Plug-in 5", b"green.jpg")],

        "many-plugins.json": [plugin(b"Plug-in 0", b"red.png")]
                             + [plugin(b"Plug-in %d" % i, b"") for i in range(1, 10000)],

        # The picture's address would name red.png if it were cut short at its NUL.
        "nul-escapes.json": [plugin(b"Fern\\u0000wave", b"red.png\\u0000/elsewhere", b"A\\u0000B")],

        "nul-bytes.json": [plugin(b"Fern", b"red.png", b"tape\0delay")],

        "invalid-utf8.json": [plugin(b"Fern\xffwave", b"red.png", b"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80"),
                              plugin(b"Tide", b"green.jpg", b"ends inside a sequence \xe2\x82")],

        # A Hebrew name; an Arabic description with a right-to-left override and an isolate.
        "right-to-left.json": [plugin("שלום".encode(), b"red.png", "\u202eمرحبا \u2067abc\u2069".encode())],

        # A picture below the minimum rate (10 bytes a second), one whose header lines trickle, one
        # behind five redirects each 600 ms late, and one above the rate (2 KiB a second) that
        # takes 6 s, and the picture after it.
        "trickling-picture.json": [plugin(b"Plug-in 0", b"green.jpg"),
                                   plugin(b"Plug-in 1", b"trickle/100/noise.png"),
                                   plugin(b"Plug-in 2", b"red.png")],

        "trickled-header.json": [plugin(b"Plug-in 0", b"green.jpg"),
                                 plugin(b"Plug-in 1", b"trickle-headers/100/red.png"),
                                 plugin(b"Plug-in 2", b"red.png")],

        "silent-redirects.json": [plugin(b"Plug-in 0", b"green.jpg"),
                                  plugin(b"Plug-in 1", b"silent-redirect/5/600/red.png"),
                                  plugin(b"Plug-in 2", b"red.png")],

        "late-pictures.json": [plugin(b"Plug-in 0", b"green.jpg"),
                               plugin(b"Plug-in 1", b"drip/512/250/noise.png"),
                               plugin(b"Plug-in 2", b"red.png")],

        # A megabyte of words, and a megabyte without a single break.
        "long-descriptions.json": [plugin(b"Plug-in 0", b"red.png", words[:1 << 20]),
                                   plugin(b"Plug-in 1", b"green.jpg", b"x" * (1 << 20))],
    }

    for name, plugins in catalogues.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(catalogue(plugins))


if __name__ == "__main__":
    main()
