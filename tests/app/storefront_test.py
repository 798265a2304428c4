#!/usr/bin/env python3
"""The real program in a real window, driven as a user would: xdotool moves the pointer and clicks,
xwd reads the window's pixels, a stand-in xdg-open first on PATH records what a
click opens, and the test server serves the demo catalogue.

  storefront_test.py <scenario> <app> <send-close-message> <server script> <demo folder>

Scenarios:
  populated   the demo catalogue arrives: bands, grid and scroll bar as drawn; every kind of click;
              clicks after scrolling to the end; a resize re-lays out the bands; closing exits 0
  server-down nothing listens: the spinners turn, the grid stays empty, closing exits 0

Needs an X display (scripts/with-xvfb.sh) and ImageMagick 6.
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (HOME_URL, BLACK, WHITE, TRACK, THUMB, Picture, Session, check,  # noqa: E402
                     checkClosesCleanly, checkDemoStorefront, isColour, meanDifference, summary, waitFor)


def populated(session, demo):
    with open(os.path.join(demo, "catalogue.json"), encoding="utf-8") as f:
        catalogue = json.load(f)

    banners, footers, plugins = catalogue["Main Banners"], catalogue["Footers"], catalogue["Plugins"]
    demoPicture = lambda entry, size: Picture(os.path.join(demo, entry["Image URL"]), size)
    shot = checkDemoStorefront(session, demo, catalogue, 30)
    if shot is None:
        return

    # The light scroll bar's track below the thumb, 8 pixels wide.
    check(all(isColour(shot.pixel(x, 620), TRACK) for x in range(1272, 1280)), "no light track below the thumb")
    check(isColour(shot.pixel(1271, 620), WHITE), "the scroll bar is wider than 8 pixels")

    # Clicks: each opens exactly its address, and only that.
    expectations = [
        ("the logo", (640, 27), [HOME_URL]),
        ("the banner band", (300, 120), [banners[0]["Link URL"]]),
        ("the footer band", (900, 700), [footers[0]["Link URL"]]),
        ("plug-in 0's picture", (213, 279), [plugins[0]["Product Page URL"]]),
        ("plug-in 0's icon", (117, 279), [plugins[0]["MAC URL"]]),
        ("plug-in 1's icon", (714, 279), [plugins[1]["MAC URL"]]),
        ("plug-in 3's icon, whose MAC URL is empty", (714, 423), []),
        ("plug-in 3's picture", (810, 423), [plugins[3]["Product Page URL"]]),
        ("the grid between cells", (640, 300), []),
    ]
    check(plugins[3]["MAC URL"] == "", "the demo's fourth plug-in should have no MAC URL")

    for name, (x, y), expected in expectations:
        opened = session.clickAndCollect(x, y)
        check(opened == expected, "a click on %s opened %s, not %s" % (name, opened, expected))

    # Scrolled to its end (207 pixels), the grid still maps clicks to the right plug-in: the last
    # plug-in's picture is at grid y 468, so on screen at 189 + 468 - 207.
    session.scroll(640, 400, 30)
    waitFor(lambda: isColour(session.screenshot().pixel(1275, 620), THUMB), 5)
    check(isColour(session.screenshot().pixel(1275, 620), THUMB), "the scroll bar's thumb did not reach the bottom")
    opened = session.clickAndCollect(213, 189 + 468 - 207 + 54)
    check(opened == [plugins[6]["Product Page URL"]], "after scrolling, a click on the last picture opened %s" % opened)
    opened = session.clickAndCollect(117, 189 + 351 - 207 + 27)
    check(opened == [plugins[4]["MAC URL"]], "after scrolling, a click on plug-in 4's icon opened %s" % opened)

    # A resize re-lays out the bands: at 900 x 600 the header is 45 high, the banner band 112 (half to
    # even), the grid band 368, and the footer starts at 525.
    subprocess.run(["xdotool", "windowsize", session.window, "900", "600"], check=True)
    resized = waitFor(lambda: (lambda s: s if s.width == 900 and s.height == 600 else None)(session.screenshot()), 10)
    if check(resized, "the window did not take the size 900 x 600"):
        # The repaint after the resize can take a while on a busy machine: wait (up to 10 s) for the
        # banner band to show a banner at its new size, then check everything on that screenshot.
        # The banners move on every 20 s, and a slow run gets here after that: any of the demo's
        # banners (and footers) may be the current one.
        bannerPictures = [demoPicture(banner, (900, 112)) for banner in banners]
        footerPictures = [demoPicture(footer, (900, 75)) for footer in footers]
        nearest = lambda s, area, pictures: min(meanDifference(s.region(*area), p.region(0, 0, area[2], area[3])) for p in pictures)
        landed = lambda s: s if nearest(s, (0, 45, 900, 112), bannerPictures) < 8.0 else None
        shot = waitFor(lambda: landed(session.screenshot()), 10) or session.screenshot()
        check(all(isColour(shot.pixel(5, y), BLACK) for y in range(45)), "the header is not 45 pixels high")
        check(not isColour(shot.pixel(5, 45), BLACK, 8), "the banner band does not start at y = 45")
        for name, area, pictures in (("banner", (0, 45, 900, 112), bannerPictures), ("footer", (0, 525, 900, 75), footerPictures)):
            difference = nearest(shot, area, pictures)
            check(difference < 8.0, "the %s at 900 x 600 at %s differs from every %s picture by %.1f or more on average"
                  % (name, area, name, difference))
        check(isColour(shot.pixel(5, 160), WHITE) and isColour(shot.pixel(5, 520), WHITE), "the grid band is not white at its left margin")


def serverDown(session):
    spinners = [(632, 113, 17, 17), (632, 667, 17, 17)]
    inSpinner = lambda x, y: any(sx <= x < sx + w and sy <= y < sy + h for sx, sy, w, h in spinners)

    # Compared from the first whole frame of the waiting view on: a slow start (under a sanitizer)
    # shows the window before its first paint, or the framework's first window, which it then
    # replaces (looked for again until the one at the opening size is found).
    def drawn(s):
        if (s.width, s.height) != (1280, 720):
            session.findWindow()
            return None
        header = isColour(s.pixel(5, 5), BLACK) and isColour(s.pixel(1270, 50), BLACK)
        return s if header and all(isColour(s.pixel(x, y), WHITE) for x in (5, 1270) for y in (60, 400, 715)) else None

    first = waitFor(lambda: drawn(session.screenshot()), 30)
    if not check(first, "the waiting view was never drawn at 1280 x 720"):
        return
    time.sleep(0.5)
    second = session.screenshot()
    changed = [(x, y) for y in range(720) for x in range(1280) if first.pixel(x, y) != second.pixel(x, y)]
    check(changed, "nothing changed on screen in half a second: the spinners do not turn")
    check(all(inSpinner(x, y) for x, y in changed), "pixels outside the spinners changed: %s" % changed[:5])
    check(all(isColour(second.pixel(x, y), WHITE) for y in range(189, 630, 7) for x in range(0, 1280, 7)),
          "the grid band is not empty and white")


def main():
    scenario, app, closer, serverScript, demo = sys.argv[1:6]
    session = Session(app, closer, serverScript, demo, serve=(scenario != "server-down"))
    try:
        if scenario == "populated":
            populated(session, demo)
        elif scenario == "server-down":
            serverDown(session)
        else:
            raise SystemExit("unknown scenario " + scenario)

        checkClosesCleanly(session)
    finally:
        session.stop()
    return summary()


if __name__ == "__main__":
    sys.exit(main())
