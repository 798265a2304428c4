#!/usr/bin/env python3
"""The real program's window as a desktop user meets it, on a display with a window manager (run
under scripts/with-xvfb.sh with QUILLMOOR_WM=openbox), and once on a bare display without one.

  window_manager_test.py <scenario> <app> <send-close-message> <pointer-round-trip> <server script> <demo folder>

Scenarios:
  size-rules      the window opens at 1280 x 720, centred; resize requests through the window manager and a
                  resize by the window manager's own pointer drag end within the size rules (3:2,
                  300 x 200 to 9999 x 9999); the window carries its icon in the sizes drawn for it;
                  the window manager's close key (Alt+F4) ends the program with exit code 0
  keys            with the demo catalogue shown and nothing clicked, the scrolling keys scroll the
                  grid, other keys do nothing, Ctrl+Q ends the program with exit code 0 (all sent as
                  real key presses)
  resized-clicks  after a resize request the window must correct, scrolled to its end, clicks and the
                  pointing hand still land on the right plug-in
  bare            no window manager: the window opens, paints, corrects a resize request itself
                  and closes with exit code 0 on the close message
  small-screen    on a 1024 x 600 screen (QUILLMOOR_SCREEN) the window opens at the largest 16:9
                  size that fits, its frame inside the work area; maximised and back it is the same
                  again; its close button ends the program
  maximise        maximised and back (a double click on the title bar) the window has the size it
                  had before, 1280 x 720 when never resized, and after a resize that size
  scale-2         a desktop at scale 2 (QUILLMOOR_SCALE): the window opens at 2560 x 1440 physical
                  pixels, draws a plug-in's picture at the device's resolution (sharp) and the
                  focus ring at twice its thickness, and a request for 300 x 200 physical ends at
                  the minimum, 600 x 400
  scale-change    the desktop's scale changes from 2 to 1 and back while the window is open: the
                  window keeps its logical size and its frame stays on the screen

Needs ImageMagick 6 and xdotool; the window-manager scenarios need openbox, the scale ones xsettingsd.
"""

import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import CONVERT, ROOT, BLACK, WHITE, THUMB, Picture, Session, check, isColour, meanDifference, summary, waitFor  # noqa: E402
import keyboard_test  # noqa: E402

OPENING = (1280, 720)


def withinRules(width, height):
    """The window's size rules: 300 x 200 at least, 9999 at most, width 1.5 x height to the pixel
    (a window manager rounds the height down)."""
    return 300 <= width <= 9999 and 200 <= height <= 9999 and abs(2 * width - 3 * height) < 3


def geometry(window):
    """The client area's position on the screen and its size."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    value = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
    return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")


def settledSize(window, seconds=5.0):
    """The window's size once it has stayed the same for half a second."""
    end = time.monotonic() + seconds
    last = geometry(window)[2:]
    stableSince = time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.1)
        now = geometry(window)[2:]
        if now != last:
            last, stableSince = now, time.monotonic()
        elif time.monotonic() - stableSince >= 0.5:
            break
    return last


def cardinals(args):
    out = subprocess.run(["xprop"] + args, capture_output=True, text=True).stdout
    return [int(n) for n in re.findall(r"-?\d+", out.split("=", 1)[1])] if "=" in out else []


def frameOf(window):
    """The window with the window manager's frame around it (_NET_FRAME_EXTENTS): x, y, w, h."""
    left, right, top, bottom = (cardinals(["-id", window, "_NET_FRAME_EXTENTS"]) + [0, 0, 0, 0])[:4]
    x, y, w, h = geometry(window)
    return x - left, y - top, w + left + right, h + top + bottom


def workArea():
    """The current desktop's work area (_NET_WORKAREA): x, y, w, h."""
    areas = cardinals(["-root", "_NET_WORKAREA"])
    desktop = (cardinals(["-root", "_NET_CURRENT_DESKTOP"]) + [0])[0]
    return tuple(areas[4 * desktop:4 * desktop + 4])


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


def settledGeometry(window):
    settledSize(window)
    return geometry(window)


def toggleMaximised(window):
    """A double click on the middle of the title bar, as a user maximises and restores a window."""
    fx, fy, fw, _ = frameOf(window)
    top = geometry(window)[1] - fy
    subprocess.run(["xdotool", "mousemove", str(fx + fw // 2), str(fy + top // 2),
                    "click", "--repeat", "2", "--delay", "80", "1"], check=True)


def isMaximised(window):
    state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def maximiseAndBack(window, expected):
    """Maximised, then restored: back at expected, with the frame in the work area."""
    toggleMaximised(window)
    check(waitFor(lambda: isMaximised(window), 5), "a double click on the title bar did not maximise the window")
    maximised = settledSize(window)
    check(maximised[0] > expected[0], "maximised, the window is %dx%d" % maximised)
    toggleMaximised(window)
    check(waitFor(lambda: not isMaximised(window), 5), "a second double click did not restore the window")
    waitFor(lambda: geometry(window)[2:] == expected, 5)
    size = settledSize(window)
    check(size == expected, "maximised and back the window is %dx%d, not %dx%d" % (size + expected))
    check(inside(frameOf(window), workArea()), "maximised and back the window %s is not inside the work area %s"
          % (frameOf(window), workArea()))


def requestSize(window, request, expected):
    """A resize request through the window system; the size the window settles at, waited for as
    long as it takes to reach the expected one."""
    subprocess.run(["xdotool", "windowsize", window, str(request[0]), str(request[1])], check=True)
    waitFor(lambda: geometry(window)[2:] == expected, 5)
    return settledSize(window)


def normalHints(window, *held):
    """WM_NORMAL_HINTS as xprop prints them; with texts given, once they hold all of them (for at
    most 5 s). The framework rewrites the hints whenever it moves or sizes the window and the
    program writes its own again after it: a slow (sanitized, loaded) run can read them between."""
    read = lambda: subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout
    return waitFor(lambda: (lambda hints: hints if all(text in hints for text in held) else None)(read()), 5) or read()


def iconSizes(window):
    """_NET_WM_ICON read back from the window: {size: ARGB pixels}."""
    out = subprocess.run(["xprop", "-notype", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
                         capture_output=True, text=True).stdout
    numbers = [int(n) for n in re.findall(r"\d+", out.split("=", 1)[1])] if "=" in out else []
    icons, i = {}, 0
    while i + 2 <= len(numbers):
        w, h = numbers[i], numbers[i + 1]
        icons[(w, h)] = numbers[i + 2:i + 2 + w * h]
        i += 2 + w * h
    return icons


def premultiplied(argb):
    a = argb >> 24
    return (a, ((argb >> 16) & 255) * a // 255, ((argb >> 8) & 255) * a // 255, (argb & 255) * a // 255)


def sizeRules(session):
    window = session.window
    w, h = settledSize(window)
    check((w, h) == OPENING, "the window opened at %dx%d, not 1280x720" % (w, h))
    # Centred with its frame, to the pixel: the window manager's frame counted.
    fx, fy, fw, fh = frameOf(window)
    ax, ay, aw, ah = workArea()
    check(abs(2 * (fx - ax) + fw - aw) <= 1 and abs(2 * (fy - ay) + fh - ah) <= 1,
          "the window with its frame at %s is not centred in the work area %s" % ((fx, fy, fw, fh), (ax, ay, aw, ah)))
    hints = normalHints(window, "minimum size: 300 by 200", "maximum size: 9999 by 9999")
    check("minimum size: 300 by 200" in hints and "maximum size: 9999 by 9999" in hints,
          "WM_NORMAL_HINTS does not hold the size limits: %s" % hints)

    # Requests through the window manager (the window is managed, so a resize goes to it first).
    table = [
        ("smaller than the minimum", (200, 100), (300, 200)),
        ("wider than 3:2", (1000, 300), (1000, 666)),
        ("taller than 3:2", (600, 900), (600, 400)),
        ("larger than the screen", (3000, 3000), (3000, 2000)),
        ("3:2 already", (900, 600), (900, 600)),
    ]
    for name, request, expected in table:
        subprocess.run(["xdotool", "windowsize", window, str(request[0]), str(request[1])], check=True)
        waitFor(lambda: geometry(window)[2:] == expected, 5)
        size = settledSize(window)
        check(size == expected, "a request for %dx%d (%s) ended at %dx%d, not %dx%d"
              % (request + (name,) + size + expected))

    hints = normalHints(window, "minimum aspect ratio: 3/2", "maximum aspect ratio: 3/2")
    check("minimum aspect ratio: 3/2" in hints and "maximum aspect ratio: 3/2" in hints,
          "after a resize WM_NORMAL_HINTS does not hold the ratio 3/2: %s" % hints)

    # A user's resize with the window manager's own pointer drag (Alt + right button), from the
    # bottom right corner: 100 pixels wider, 200 pixels less high.
    x, y, w, h = geometry(window)
    subprocess.run(["xdotool", "mousemove", str(x + w - 20), str(y + h - 20)], check=True)
    time.sleep(0.2)
    subprocess.run(["xdotool", "keydown", "alt", "sleep", "0.1", "mousedown", "3", "sleep", "0.2"], check=True)
    for _ in range(5):
        subprocess.run(["xdotool", "mousemove_relative", "--", "20", "-40", "sleep", "0.1"], check=True)
    subprocess.run(["xdotool", "mouseup", "3", "sleep", "0.1", "keyup", "alt"], check=True)
    dragged = settledSize(window)
    check(dragged != (w, h) and withinRules(*dragged),
          "the window manager's resize drag from %dx%d ended at %dx%d" % ((w, h) + dragged))

    # The icon in every size drawn for it, each pixel as drawn (compared premultiplied: the
    # colour of a nearly transparent pixel is not kept exactly).
    icons = iconSizes(window)
    check({(16, 16), (32, 32), (48, 48), (128, 128)} <= set(icons),
          "_NET_WM_ICON holds the sizes %s" % sorted(icons))
    for size in (16, 32, 48, 128):
        if (size, size) not in icons:
            continue
        path = os.path.join(ROOT, "resources", "icons", "quillmoor-icon-%d.png" % size)
        raw = subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
        drawn = [premultiplied((raw[i + 3] << 24) | (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2])
                 for i in range(0, len(raw), 4)]
        shown = [premultiplied(p) for p in icons[(size, size)]]
        worst = max(max(abs(p - q) for p, q in zip(a, b)) for a, b in zip(drawn, shown))
        check(len(drawn) == len(shown) and worst <= 2,
              "the %d px icon differs from its artwork by up to %d" % (size, worst))

    # The window manager's own close action.
    subprocess.run(["xdotool", "key", "alt+F4"], check=True)
    code = session.waitForExit(10)
    check(code == 0, "Alt+F4 through the window manager ended the program with %s, not 0" % code)


def thumbTop(shot):
    """The first row of the scroll bar's thumb in the grid band (189 to 630 at 1280 x 720)."""
    rows = [y for y in range(189, 630) if isColour(shot.pixel(1275, y), THUMB)]
    return rows[0] if rows else None


def catalogueShown(session):
    def shown():
        return thumbTop(session.screenshot()) is not None
    return check(waitFor(shown, 30), "the catalogue's grid never became scrollable")


def keys(session):
    if not catalogueShown(session):
        return
    top = thumbTop(session.screenshot())

    def afterKey(key):
        # Each of these keys moves the thumb: wait for it, however slowly the program repaints
        # (a sanitizer build takes far longer than a release build).
        before = thumbTop(session.screenshot())
        subprocess.run(["xdotool", "key", key], check=True)
        waitFor(lambda: thumbTop(session.screenshot()) != before, 10)
        return thumbTop(session.screenshot())

    # Nothing has been clicked: the keys reach the grid from the start.
    down = afterKey("Down")
    check(down is not None and down > top, "the down arrow did not scroll the grid (thumb at %s, was %s)" % (down, top))
    check(afterKey("Up") == top, "the up arrow did not scroll the grid back")
    bottom = afterKey("Next")
    check(bottom is not None and bottom > down, "Page Down did not scroll the grid")
    check(afterKey("Prior") == top, "Page Up did not scroll back to the top")
    check(afterKey("End") == bottom, "End did not scroll to the end")
    check(afterKey("Home") == top, "Home did not scroll to the top")

    # Other keys do nothing: the grid band stays as it is, nothing opens, and the grid keeps the
    # keyboard. (Tab, Space and Return walk and open the links: keyboard_test.py.)
    # Compared with the band once it has finished repainting after Home (a sanitized run is slow).
    def steadyGridBand():
        first = session.screenshot().region(0, 189, 1280, 441)
        time.sleep(0.3)
        return first if session.screenshot().region(0, 189, 1280, 441) == first else None

    before = waitFor(steadyGridBand, 10) or session.screenshot().region(0, 189, 1280, 441)
    for key in ("a", "q", "ctrl+Tab", "Escape", "F1", "ctrl+w"):
        subprocess.run(["xdotool", "key", key], check=True)
    time.sleep(0.5)
    check(session.screenshot().region(0, 189, 1280, 441) == before, "another key changed the grid band")
    check(session.opened() == [], "another key opened %s" % session.opened())
    check(session.app.poll() is None, "another key ended the program")
    check(afterKey("End") == bottom, "after the other keys, End no longer scrolls the grid")

    subprocess.run(["xdotool", "key", "ctrl+q"], check=True)
    code = session.waitForExit(10)
    check(code == 0, "Ctrl+Q ended the program with %s, not 0" % code)


def gridPoint(width, height, designX, designY, scroll):
    """Where a point of the seven-plug-in grid's design (600 units wide, 360 high) is in the window
    of the given size, the grid scrolled down by scroll pixels."""
    header, banner, band = round(height * 0.075), round(height * 0.1875), round(height * 0.6125)
    gridHeight = round(360 * band / 245)
    return round(designX * width / 600), round(header + banner + designY * gridHeight / 360 - scroll)


def resizedClicks(session, demo, pointerRoundTrip):
    import json
    with open(os.path.join(demo, "catalogue.json"), encoding="utf-8") as f:
        plugins = json.load(f)["Plugins"]
    if not catalogueShown(session):
        return
    window = session.window

    # 1000 x 300 is neither the opening size nor 3:2: the window must end at 1000 x 666.
    subprocess.run(["xdotool", "windowsize", window, "1000", "300"], check=True)
    waitFor(lambda: geometry(window)[2:] == (1000, 666), 5)
    size = settledSize(window)
    if not check(size == (1000, 666), "the request for 1000x300 ended at %dx%d, not 1000x666" % size):
        return
    w, h = size
    band = round(h * 0.6125)
    scroll = round(360 * band / 245) - band

    # Scrolled to the end with the keyboard: done once the scroll bar's thumb reaches the bottom of
    # the grid band (which ends at 630 / 720 of the height).
    subprocess.run(["xdotool", "key", "End"], check=True)
    thumbAtEnd = lambda: isColour(session.screenshot().pixel(w - 4, round(h * 630 / 720) - 6), THUMB)
    if not check(waitFor(thumbAtEnd, 10), "at %dx%d the End key did not scroll the grid to its end" % (w, h)):
        return

    logo = (w // 2, round(h * 0.039))

    # Plug-in 6's picture (design 70..130 x 260..320), plug-in 5's icon (320..350 x 195..225).
    picture = gridPoint(w, h, 100, 290, scroll)
    icon = gridPoint(w, h, 335, 210, scroll)
    opened = session.clickAndCollect(*picture, logo=logo)
    check(opened == [plugins[6]["Product Page URL"]], "at %dx%d scrolled to the end, a click on plug-in 6's picture opened %s" % (w, h, opened))
    opened = session.clickAndCollect(*icon, logo=logo)
    check(opened == [plugins[5]["MAC URL"]], "at %dx%d scrolled to the end, a click on plug-in 5's icon opened %s" % (w, h, opened))

    # The pointing hand over the picture, the normal cursor between the columns (design x 300).
    plain = gridPoint(w, h, 300, 290, scroll)
    result = subprocess.run([pointerRoundTrip, window, str(picture[0]), str(picture[1]), str(plain[0]), str(plain[1]), "10000"],
                            capture_output=True, text=True)
    check(result.returncode == 0, "the cursor did not turn to the pointing hand over plug-in 6's picture and back: %s" % result.stdout.strip())

    code = session.close()
    check(code == 0, "closing the window ended the program with %s, not 0" % code)


def bare(session):
    window = session.window
    x, y, w, h = geometry(window)
    check((x, y, w, h) == (320, 180) + OPENING, "without a window manager the window is at %d,%d %dx%d" % (x, y, w, h))

    # It paints: the black header, the white grid band.
    def painted():
        shot = session.screenshot()
        return all(isColour(shot.pixel(px, 20), BLACK) for px in (5, 300, 1270)) \
            and all(isColour(shot.pixel(px, 400), WHITE) for px in (5, 640, 1200))
    check(waitFor(painted, 10), "the window did not paint its header and grid band")

    # With nobody to hold the rules, the program corrects a request itself.
    size = requestSize(window, (1000, 300), (1000, 666))
    check(size == (1000, 666), "without a window manager a request for 1000x300 ended at %dx%d, not 1000x666" % size)

    code = session.close()
    check(code == 0, "closing the window ended the program with %s, not 0" % code)


def smallScreen(session):
    window = session.window
    x, y, w, h = settledGeometry(window)
    area = workArea()
    check(inside(area, (0, 0, 1024, 600)) and area[2] >= 900, "the work area %s is not that of a 1024x600 screen" % (area,))
    # The largest 16:9 size within the work area less the frame: as wide as the work area allows,
    # the height 9/16 of the width to the pixel, or as high as it allows.
    frame = frameOf(window)
    roomW, roomH = area[2] - (frame[2] - w), area[3] - (frame[3] - h)
    check((w == roomW or h == roomH) and w <= roomW and h <= roomH and abs(9 * w - 16 * h) < 16,
          "on a 1024x600 screen the window opened at %dx%d, not the largest 16:9 within %dx%d" % (w, h, roomW, roomH))
    check(inside(frame, area), "on a 1024x600 screen the window and its frame %s are not inside the work area %s" % (frame, area))

    maximiseAndBack(window, (w, h))

    # The close button, at the right end of the title bar (openbox's packaged theme).
    fx, fy, fw, _ = frameOf(window)
    subprocess.run(["xdotool", "mousemove", str(fx + fw - 11), str(fy + 10), "click", "1"], check=True)
    code = session.waitForExit(10)
    check(code == 0, "the title bar's close button ended the program with %s, not 0" % code)


def maximise(session):
    window = session.window
    size = settledSize(window)
    check(size == OPENING, "the window opened at %dx%d, not 1280x720" % size)
    maximiseAndBack(window, OPENING)
    hints = normalHints(window, "aspect ratio: 1280/720")
    check("maximum aspect ratio: 1280/720" in hints or "minimum aspect ratio: 1280/720" in hints,
          "maximising counted as a resize: the aspect hint is no longer the opening size's: %s" % hints)

    # After a resize by the user, that size comes back.
    size = requestSize(window, (900, 600), (900, 600))
    check(size == (900, 600), "a request for 900x600 ended at %dx%d" % size)
    maximiseAndBack(window, (900, 600))

    code = session.close()
    check(code == 0, "closing the window ended the program with %s, not 0" % code)


def setScale(scale):
    """The desktop's scale, as a user changes it: the settings file rewritten, the manager told."""
    with open(os.environ["QUILLMOOR_XSETTINGS"], "w") as f:
        f.write("Gdk/WindowScalingFactor %d\n" % scale)
    os.kill(int(os.environ["QUILLMOOR_XSETTINGS_PID"]), signal.SIGHUP)


def pictureAtScale2(session, demo):
    """Plug-in 1's picture (design 350..410 x 20..80, a 256 x 256 JPEG) as the window draws it at
    scale 2, 256 x 216 physical pixels, against its source resampled once to that size (drawn at
    the device's resolution) and against its source resampled to the logical size and doubled
    (drawn at the logical resolution and scaled up): the mean differences of the two."""
    import json
    with open(os.path.join(demo, "catalogue.json"), encoding="utf-8") as f:
        source = os.path.join(demo, json.load(f)["Plugins"][1]["Image URL"])

    # In logical pixels at 1280 x 720: the grid starts at 189 and is 648 high (7 plug-ins); the
    # picture is 128 x 108 at (746, 225). Compared inside a margin, away from the edges' blending.
    x, y, w, h, margin = 2 * 746, 2 * 225, 2 * 128, 2 * 108, 4
    inner = lambda picture, dx=0, dy=0: picture.region(dx + margin, dy + margin, w - 2 * margin, h - 2 * margin)
    sharp = inner(Picture(source, size=(w, h)))
    half = os.path.join(session.work, "half-size.png")
    subprocess.run([CONVERT, source, "-resize", "%dx%d!" % (w // 2, h // 2), half], check=True)
    soft = inner(Picture(half, size=(w, h)))

    # Drawn once it looks like the picture at all (the catalogue arrives after the window opens).
    def drawn():
        shown = inner(session.screenshot(), x, y)
        return shown if min(meanDifference(shown, sharp), meanDifference(shown, soft)) < 16 else None

    shown = waitFor(drawn, 30) or inner(session.screenshot(), x, y)
    return meanDifference(shown, sharp), meanDifference(shown, soft)


def scale2(session, demo):
    window = session.window
    size = settledSize(window)
    check(size == (2560, 1440), "at scale 2 the window opened at %dx%d physical, not 2560x1440" % size)

    # Pictures are drawn at the device's resolution: far nearer their source resampled once than
    # one resampled at the logical size and scaled up.
    sharp, soft = pictureAtScale2(session, demo)
    check(sharp < 2 and sharp * 2 < soft,
          "at scale 2 plug-in 1's picture is not drawn at the device's resolution: mean difference %.2f from its source "
          "resampled to 256x216, %.2f from it resampled to 128x108 and doubled" % (sharp, soft))
    # The focus ring at the device's resolution: around the logo (logical 535, 2, 215 x 51) its dark
    # line 2 logical pixels thick, 4 physical, and its light line 2 physical inside it.
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    ring = waitFor(lambda: keyboard_test.findRing(session.screenshot())[0], 10)
    check(ring == (1070, 4, 430, 102), "at scale 2 the logo's focus ring lies at %s, not (1070, 4, 430, 102)" % (ring,))
    if ring:
        shot = session.screenshot()
        row = [shot.pixel(ring[0] + i, ring[1] + ring[3] // 2) for i in range(7)]
        check(row[:4] == [tuple(keyboard_test.RING)] * 4 and row[4:6] == [(255, 255, 255)] * 2,
              "at scale 2 the ring's edge reads %s, not 4 dark then 2 light pixels" % row)

    hints = normalHints(window, "minimum size: 600 by 400")
    check("minimum size: 600 by 400" in hints, "at scale 2 WM_NORMAL_HINTS does not hold the minimum 600x400: %s" % hints)

    size = requestSize(window, (300, 200), (600, 400))
    check(size == (600, 400), "at scale 2 a request for 300x200 physical ended at %dx%d, not 600x400" % size)

    code = session.close()
    check(code == 0, "closing the window ended the program with %s, not 0" % code)


def scaleChange(session):
    window = session.window
    check(settledSize(window) == (2560, 1440), "at scale 2 the window opened at %dx%d physical" % settledSize(window))

    # 2 to 1: the same logical size, 1280 x 720, on the screen.
    setScale(1)
    waitFor(lambda: geometry(window)[2:] == OPENING, 10)
    x, y, w, h = settledGeometry(window)
    check((w, h) == OPENING, "from scale 2 to 1 the window went to %dx%d physical, not 1280x720" % (w, h))
    check(inside(frameOf(window), workArea()), "from scale 2 to 1 the window %s left the work area %s" % (frameOf(window), workArea()))

    # Moved to the bottom right, then 1 to 2: twice the size would go past the screen's edges; the
    # window comes back onto the screen, at its old size where the screen holds it.
    subprocess.run(["xdotool", "windowmove", window, "1200", "800"], check=True)
    waitFor(lambda: geometry(window)[:2] != (x, y), 5)
    settledGeometry(window)
    setScale(2)
    waitFor(lambda: geometry(window)[2:] == (2560, 1440), 10)
    x, y, w, h = settledGeometry(window)
    check((w, h) == (2560, 1440), "from scale 1 to 2 the window went to %dx%d physical, not 2560x1440" % (w, h))
    check(inside(frameOf(window), workArea()), "from scale 1 to 2 the window %s left the work area %s" % (frameOf(window), workArea()))

    code = session.close()
    check(code == 0, "closing the window ended the program with %s, not 0" % code)


def main():
    scenario, app, closer, pointerRoundTrip, serverScript, demo = sys.argv[1:7]
    serve = scenario in ("keys", "resized-clicks", "scale-2")
    session = Session(app, closer, serverScript, demo, serve=serve)
    try:
        if scenario == "size-rules":
            sizeRules(session)
        elif scenario == "keys":
            keys(session)
        elif scenario == "resized-clicks":
            resizedClicks(session, demo, pointerRoundTrip)
        elif scenario == "bare":
            bare(session)
        elif scenario == "small-screen":
            smallScreen(session)
        elif scenario == "maximise":
            maximise(session)
        elif scenario == "scale-2":
            scale2(session, demo)
        elif scenario == "scale-change":
            scaleChange(session)
        else:
            raise SystemExit("unknown scenario " + scenario)
    finally:
        session.stop()
    return summary()


if __name__ == "__main__":
    sys.exit(main())
