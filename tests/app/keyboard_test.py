#!/usr/bin/env python3
"""The demo storefront in the real window, driven from the keyboard alone: Tab walks every link in
reading order with a ring around each, Return, keypad Enter and Space open exactly what a click
would in the stand-in browser, Shift+Tab walks back, a rotating banner keeps the focus, and a click
hides the ring.

  keyboard_test.py <app> <send-close-message> <server script> <demo folder>

Needs an X display with a window manager (scripts/with-xvfb.sh, QUILLMOOR_WM=openbox) and
ImageMagick 6.
"""

import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import HOME_URL, Picture, Session, check, checkClosesCleanly, checkDemoStorefront, summary, waitFor  # noqa: E402

RING = bytes((0x10, 0x2A, 0x5C))
GRID_TOP, GRID_BOTTOM = 189, 630


def findRing(shot):
    """The bounding box (x, y, w, h) of the ring's dark pixels, or None; and whether its whole
    outline is dark with the light line just inside it."""
    found = [m.start() // 3 for m in re.finditer(re.escape(RING), shot.data) if m.start() % 3 == 0]
    if not found:
        return None, False
    xs, ys = [i % shot.width for i in found], [i // shot.width for i in found]
    x, y, w, h = min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    outline = [(x + i, y) for i in range(w)] + [(x + i, y + h - 1) for i in range(w)] \
        + [(x, y + j) for j in range(h)] + [(x + w - 1, y + j) for j in range(h)]
    whole = all(shot.pixel(*p) == tuple(RING) for p in outline) \
        and shot.pixel(x + 2, y + h // 2) == (255, 255, 255) and shot.pixel(x + w // 2, y + 2) == (255, 255, 255)
    return (x, y, w, h), whole


def press(key):
    subprocess.run(["xdotool", "key", key], check=True)


def stops(catalogue):
    """The focus path in reading order: name, the ring's x, width and height (its y where it is
    fixed, else None: a cell's y depends on the scrolling), and what opening it hands the browser.
    At 1280 x 720 a cell's picture is 128 x 108 and its icon 64 x 54, the ring 3 pixels outside."""
    plugins = catalogue["Plugins"]
    path = [("the logo", (535, 2, 215, 51), [HOME_URL]), ("the banner", (0, 54, 1280, 135), None)]
    for index, plugin in enumerate(plugins):
        left = index % 2 == 0
        row0 = index < 2
        path.append(("plug-in %d's picture" % index, (146 if left else 743, 222 if row0 else None, 134, 114), [plugin["Product Page URL"]]))
        # The icon opens the Linux build's download address (the demo's fourth has none: nothing opens).
        path.append(("plug-in %d's icon" % index, (82 if left else 679, 249 if row0 else None, 70, 60), [plugin["MAC URL"]] if plugin["MAC URL"] else []))
    path.append(("the footer", (0, 630, 1280, 90), None))
    return path


def shownEntry(shot, pictures, top, height):
    """The index of the picture (scaled to the band) nearest to what the band shows, sampled."""
    def distance(picture):
        return sum(abs(a - b) for x in range(20, 1260, 40) for y in range(top + 8, top + height - 8, 9)
                   for a, b in zip(shot.pixel(x, y), picture.pixel(x, y - top)))
    distances = [distance(p) for p in pictures]
    return distances.index(min(distances))


def run(session, demo):
    with open(os.path.join(demo, "catalogue.json"), encoding="utf-8") as f:
        catalogue = json.load(f)
    if checkDemoStorefront(session, demo, catalogue, 30) is None:
        return
    banners, footers = catalogue["Main Banners"], catalogue["Footers"]
    bannerPictures = [Picture(os.path.join(demo, b["Image URL"]), (1280, 135)) for b in banners]
    footerPictures = [Picture(os.path.join(demo, b["Image URL"]), (1280, 90)) for b in footers]

    def ringAfter(key, name, place):
        """Presses the key, waits for the ring to settle where the stop's place says; checks it."""
        x, y, w, h = place
        press(key)
        fits = lambda box: box and box[0] == x and box[2:] == (w, h) and (abs(box[1] - y) <= 1 if y is not None else GRID_TOP <= box[1] and box[1] + h <= GRID_BOTTOM)
        shot = waitFor(lambda: (lambda s: s if fits(findRing(s)[0]) else None)(session.screenshot()), 10) or session.screenshot()
        box, whole = findRing(shot)
        check(fits(box) and whole, "after %s the ring should be around %s at %s, found %s (whole outline: %s)" % (key, name, place, box, whole))
        return shot

    def opens(key, name, expected):
        before = len(session.opened())
        press(key)
        waitFor(lambda: len(session.opened()) - before >= max(1, len(expected)), 3 if expected else 1)
        time.sleep(0.3)
        opened = session.opened()[before:]
        check(opened == expected, "%s on %s opened %s, not %s" % (key, name, opened, expected))

    path = stops(catalogue)
    openKeys = ["Return", "KP_Enter", "space"]

    # Forwards through every stop, opening each with one of the three keys in turn. A band opens
    # the entry it shows when the key is pressed.
    for step, (name, place, expected) in enumerate(path):
        shot = ringAfter("Tab", name, place)
        if expected is None:
            band = banners if name == "the banner" else footers
            pictures, top, height = (bannerPictures, 54, 135) if name == "the banner" else (footerPictures, 630, 90)
            expected = [band[shownEntry(shot, pictures, top, height)]["Link URL"]]
        opens(openKeys[step % 3], name, expected)

    # The path wraps both ways, and Shift+Tab walks it backwards.
    ringAfter("Tab", "the logo, wrapped round", path[0][1])
    for name, place, _ in reversed(path):
        ringAfter("shift+Tab", name + " (backwards)", place)

    # On to the banner again: the focus stays on the band while it rotates (every 20 s), and
    # Return opens the banner shown then.
    shot = ringAfter("Tab", "the banner", path[1][1])
    first = shownEntry(shot, bannerPictures, 54, 135)
    rotated = waitFor(lambda: (lambda s: s if shownEntry(s, bannerPictures, 54, 135) != first else None)(session.screenshot()), 25)
    if check(rotated, "the banner never rotated"):
        box, whole = findRing(rotated)
        check(box == path[1][1][:4] and whole, "after the rotation the ring left the banner band: %s" % (box,))
        opens("Return", "the rotated banner", [banners[shownEntry(rotated, bannerPictures, 54, 135)]["Link URL"]])

    # A click (on the grid between cells, which opens nothing) hides the ring; Return then opens
    # nothing until the next Tab shows where the focus is.
    session.click(640, 300)
    hidden = waitFor(lambda: findRing(session.screenshot())[0] is None, 10)
    check(hidden, "a click did not hide the ring")
    opens("Return", "a hidden focus", [])
    ringAfter("Tab", "the stop after the banner", path[2][1][:1] + (None,) + path[2][1][2:])


def main():
    app, closer, serverScript, demo = sys.argv[1:5]
    session = Session(app, closer, serverScript, demo)
    try:
        run(session, demo)
        checkClosesCleanly(session)
    finally:
        session.stop()
    return summary()


if __name__ == "__main__":
    sys.exit(main())
