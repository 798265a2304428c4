#!/usr/bin/env python3
"""The Windows program in a real window under Wine, driven as a user would: the Linux window tests'
session (tests/app/harness.py: xdotool, the window's pixels, a stand-in xdg-open that Wine's
browser bridge reaches, the test server) with what differs on Windows.

  storefront_test.py <scenario> <app> <send-close-message> <server script> <demo folder>

<app> starts the .exe under Wine (tests/windows/window-test.sh makes it). Scenarios:
  populated    the demo catalogue, whose Heathclip has no "WIN URL" here: bands, pictures and icons
               as drawn; the logo, a banner, a footer, a picture and the download icons open their
               addresses, the Windows download ("WIN URL") for the icons; closing exits 0
  alt-f4       Alt+F4 closes the window, with exit code 0
  resize       a drag of the window's frame is held to 3 : 2 by the window's size rules
  server-down  nothing listens: the spinners turn, the grid stays empty, closing exits 0
  fits         on the screen and at the display scale window-test.sh sets: the window inside the
               work area, the view filling its client area to the footer's last row, the logo clean
  long-links   links the shell cannot take never stop the window answering; closing exits 0
  automation   a UI Automation client (QUILLMOOR_AUTOMATION_CLIENT) is given the window's element
               by the framework; the window answers on; closing exits 0
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "app"))

import harness  # noqa: E402
import storefront_test  # noqa: E402
from harness import Session, check, checkDemoStorefront, waitFor  # noqa: E402

# The address of a bare host reaches the browser with a "/" after it (Wine's browser bridge writes
# it in its canonical form; the browser opens the same page either way). The session's clicks use
# the logo as their sentinel, so it is told the form that arrives.
HOME_URL = harness.HOME_URL + "/" if harness.HOME_URL.count("/") == 2 else harness.HOME_URL
harness.HOME_URL = HOME_URL


# The links the long-links scenario gives plug-ins 0, 1, 2 and 4: the longest Wine's shell hands
# the browser whole (979 characters), one character more (Wine's shell hands over nothing or a cut
# address from there, and never returns from 1,000), one far beyond what Windows opens, and one
# that names a user before its host.
LINK_START = "https://www.quillmoor.example/"
LONG_LINKS = [LINK_START + c * (n - len(LINK_START)) for c, n in (("a", 979), ("b", 980), ("c", 10000))]
DISGUISED_LINK = "https://www.quillmoor.example@evil.example/login"


def windowsDemo(demo, work, scenario):
    """The demo catalogue with one plug-in's "WIN URL" emptied, as its "MAC URL" is in the demo:
    its download icon is the dead click on Windows."""
    folder = os.path.join(work, "demo")
    os.makedirs(folder)
    os.symlink(os.path.join(demo, "pictures"), os.path.join(folder, "pictures"))
    with open(os.path.join(demo, "catalogue.json"), encoding="utf-8") as f:
        catalogue = json.load(f)
    catalogue["Plugins"][3]["WIN URL"] = ""
    if scenario == "long-links":
        for index, link in zip((0, 1, 4), LONG_LINKS):
            catalogue["Plugins"][index]["Product Page URL"] = link
        catalogue["Plugins"][2]["WIN URL"] = DISGUISED_LINK
    with open(os.path.join(folder, "catalogue.json"), "w", encoding="utf-8") as f:
        json.dump(catalogue, f)
    return folder, catalogue


def populated(session, demo, catalogue):
    banners, footers, plugins = catalogue["Main Banners"], catalogue["Footers"], catalogue["Plugins"]
    if checkDemoStorefront(session, demo, catalogue, 60) is None:
        return

    # Under Wine the clicks take long enough for the banners to move on (every 20 s): a click on a
    # band opens the link of one of its banners.
    opened = session.clickAndCollect(300, 120)
    check(len(opened) == 1 and opened[0] in [b["Link URL"] for b in banners], "a click on the banner band opened %s" % opened)
    opened = session.clickAndCollect(900, 700)
    check(len(opened) == 1 and opened[0] in [f["Link URL"] for f in footers], "a click on the footer band opened %s" % opened)

    expectations = [
        ("the logo", (640, 27), [HOME_URL]),
        ("plug-in 0's picture", (213, 279), [plugins[0]["Product Page URL"]]),
        ("plug-in 0's icon", (117, 279), [plugins[0]["WIN URL"]]),
        ("plug-in 1's icon", (714, 279), [plugins[1]["WIN URL"]]),
        ("plug-in 3's icon, whose WIN URL is empty", (714, 423), []),
        ("the grid between cells", (640, 300), []),
    ]
    for name, (x, y), expected in expectations:
        opened = session.clickAndCollect(x, y)
        check(opened == expected, "a click on %s opened %s, not %s" % (name, opened, expected))


def longLinks(session, demo, catalogue):
    """Links at and beyond what the shell takes: the longest it hands over whole opens, exactly; the
    longer ones and a download that names a user before its host open nothing; and after each
    click the window still answers (a click on the logo opens the home page)."""
    if checkDemoStorefront(session, demo, catalogue, 60) is None:
        return
    for name, (x, y), expected in (("plug-in 0's picture, 979 characters", (213, 279), [LONG_LINKS[0]]),
                                   ("plug-in 1's picture, 980 characters", (810, 279), []),
                                   ("plug-in 4's picture, 10,000 characters", (213, 567), []),
                                   ("plug-in 2's icon, a user before its host", (117, 423), [])):
        before = len(session.opened())
        session.click(x, y)
        time.sleep(0.3)
        session.click(640, 27)
        check(waitFor(lambda: HOME_URL in session.opened()[before:], 10),
              "after a click on %s the window no longer answers: the logo opened nothing" % name)
        time.sleep(0.3)
        opened = [a for a in session.opened()[before:] if a != HOME_URL]
        check(opened == expected, "a click on %s opened %s" % (name, ["%s... (%d characters)" % (a[:40], len(a)) for a in opened]))


def windowGeometry(session):
    out = subprocess.run(["xdotool", "getwindowgeometry", session.window], capture_output=True, text=True).stdout
    fields = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
    x, y = (int(v) for v in fields["Position"].split()[0].split(","))
    w, h = (int(v) for v in fields["Geometry"].split("x"))
    return x, y, w, h


def resize(session):
    """Run with Wine drawing the window's frame itself (window-test.sh), so that a drag of the frame
    is Windows' own sizing, as on Windows: the framework's constrainer holds the whole window, its
    frame and title bar included, to 3 : 2 once the user resizes it."""
    if not check(waitFor(lambda: windowGeometry(session)[2] >= 1280, 20), "the window did not open"):
        return
    x, y, w, h = windowGeometry(session)
    check(w / h > 1.6, "the window opened at %d x %d with its frame: not the 16 : 9 opening size" % (w, h))

    for dx, dy in ((-300, -20), (-100, 150)):
        x, y, w, h = windowGeometry(session)
        subprocess.run(["xdotool", "mousemove", str(x + w - 2), str(y + h - 2), "mousedown", "1"], check=True)
        for step in range(1, 11):
            subprocess.run(["xdotool", "mousemove", str(x + w - 2 + dx * step // 10), str(y + h - 2 + dy * step // 10)], check=True)
            time.sleep(0.05)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
        moved = lambda: (lambda g: g if g[2:] != (w, h) else None)(windowGeometry(session))
        waitFor(moved, 5)
        nx, ny, nw, nh = windowGeometry(session)
        check(abs(nw - 1.5 * nh) <= 1.5, "dragged by %+d, %+d from %d x %d, the window is %d x %d, not 3 : 2" % (dx, dy, w, h, nw, nh))


def altF4(session):
    time.sleep(1.0)
    subprocess.run(["xdotool", "windowactivate", "--sync", session.window], check=False)
    # xdotool's own exit status says nothing here: when the window closes at F4, the release of the
    # keys goes to a window that is gone (BadWindow). The program's exit code tells.
    subprocess.run(["xdotool", "key", "--window", session.window, "alt+F4"], check=False)
    try:
        code = session.app.wait(20)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "Alt+F4 ended the program with %s, not 0" % code)


def probeWindow():
    """What Windows says of the window, in the monitor's pixels (tests/windows/WindowProbe.cpp):
    rectangles as [x, y, w, h]; None while there is no such window."""
    out = subprocess.run(["wine", os.environ["QUILLMOOR_WINDOW_PROBE"], "Quillmoor Installer"], capture_output=True, text=True)
    return json.loads(out.stdout) if out.returncode == 0 else None


def screenPicture(work):
    """The whole screen as shown: what lies off it is not seen."""
    path = os.path.join(work, "screen-%f.png" % time.monotonic())
    subprocess.run(["bash", "-c", 'xwd -silent -root | "$1" xwd:- "png:$2"', "-", harness.CONVERT, path], check=True)
    return harness.Picture(path)


def fits(session, demo, catalogue, work):
    """Run on a screen of QUILLMOOR_SCREEN's size at the display scale LogPixels gives (window-test.sh),
    Wine drawing the window's frame and title bar as Windows does: the window, frame and all, lies in
    the work area of its monitor, at the opening size where that fits, else the largest of its 16 : 9
    that does, centred; the view fills the client area exactly, the footer down to its last row; the
    header holds the logo, drawn whole, and nothing else."""
    dpi = int(os.environ.get("QUILLMOOR_WINE_LOGPIXELS", "96"))
    scale = dpi / 96.0
    geometry = waitFor(probeWindow, 20)
    if not check(geometry is not None, "Windows knows no window titled Quillmoor Installer"):
        return
    wx, wy, ww, wh = geometry["window"]
    cx, cy, cw, ch = geometry["client"]
    ax, ay, aw, ah = geometry["work"]
    where = "window %s, client %s, work area %s at %d DPI" % (geometry["window"], geometry["client"], geometry["work"], dpi)

    check(geometry["dpi"] == dpi and geometry["perMonitorAware"], "the window is at %d DPI (per-monitor aware: %s), not %d: %s"
          % (geometry["dpi"], geometry["perMonitorAware"], dpi, where))
    check(ax <= wx and ay <= wy and wx + ww <= ax + aw and wy + wh <= ay + ah, "the window is not inside the work area: " + where)
    check(abs(cw * 9 - ch * 16) <= 16, "the client area is not 16 : 9: " + where)
    opening = (round(1280 * scale), round(720 * scale))
    check((cw, ch) == opening or ww == aw or wh == ah,
          "the client area is neither the opening size %s nor the largest that fits: %s" % (opening, where))
    check(abs((wx - ax) - (ax + aw - wx - ww)) <= 1 and abs((wy - ay) - (ay + ah - wy - wh)) <= 1, "the window is not centred: " + where)

    # What the screen shows: Wine's window is the whole Windows window, on the screen.
    x, y, w, h = windowGeometry(session)
    check((x, y, w, h) == (wx, wy, ww, wh), "the X window is at %s, Windows has the window at %s" % ((x, y, w, h), geometry["window"]))

    # The view's bands at its size in logical pixels, in the screen's pixels; edges rounded apart
    # are left out of the comparisons by a few pixels.
    height, width = ch / scale, cw / scale
    footerTop = cy + (round(height * 0.075) + round(height * 0.1875) + round(height * 0.6125)) * scale
    footerArea = (cx, int(footerTop) + 3, cw, cy + ch - int(footerTop) - 3)
    footer = harness.Picture(os.path.join(demo, catalogue["Footers"][0]["Image URL"]), (cw, cy + ch - int(footerTop)))
    footerReference = footer.region(0, 3, footerArea[2], footerArea[3])
    footerShown = lambda: harness.meanDifference(screenPicture(work).region(*footerArea), footerReference) < 10
    if not check(waitFor(footerShown, 60), "the first footer does not fill the footer band down to the client area's last "
                 "row %s (the view laid out at another size than the window's client area?): %s" % (footerArea, where)):
        return

    # The header: black, the logo in the rectangle the view draws it into (each of its values
    # rounded in logical pixels), and nothing else.
    shot = screenPicture(work)
    headerHeight = int(round(height * 0.075) * scale)
    lx, ly, lw, lh = (round(v * scale) for v in (round(0.42 * width), round(0.0075 * height), round(0.16333333 * width), round(0.0625 * height)))
    stray = [(px, py) for py in range(cy, cy + headerHeight - 2) for px in range(cx, cx + cw)
             if not harness.isColour(shot.pixel(px, py), harness.BLACK, 8)
             and not (cx + lx - 2 <= px < cx + lx + lw + 2 and cy + ly - 2 <= py < cy + ly + lh + 2)]
    check(not stray, "the header holds %d pixels outside the logo's rectangle %s, the first at %s"
          % (len(stray), (cx + lx, cy + ly, lw, lh), stray[:1]))

    # The logo against the wordmark resampled to its rectangle, as a whole and row by row: a row of
    # another paint's pixels, or one missing, stands out in its row. Each row is matched with the
    # nearest of the wordmark's rows around it: where the rectangle lies between pixels the two
    # resamplers differ by up to 50 of 255 at the glyphs' top and bottom edges, a line apart.
    wordmark = harness.Picture(os.path.join(harness.ROOT, "resources", "quillmoor-wordmark.png"), (lw, lh), "black")
    logoShown = lambda r, count: shot.region(cx + lx + 1, cy + ly + r, lw - 2, count)
    whole = harness.meanDifference(logoShown(1, lh - 2), wordmark.region(1, 1, lw - 2, lh - 2))
    rows = [min(harness.meanDifference(logoShown(r, 1), wordmark.region(1, q, lw - 2, 1)) for q in (r - 1, r, r + 1))
            for r in range(1, lh - 1)]
    check(whole < 14 and max(rows) < 80, "the logo at %s differs from the wordmark by %.1f on average, %.1f in its row %d"
          % ((cx + lx, cy + ly, lw, lh), whole, max(rows), rows.index(max(rows)) + 1))


def automation(session, demo, catalogue):
    """What a screen reader on Windows is given, asked by a UI Automation client of the tests' own
    (tests/windows/AutomationClient.cpp), with the demo shown: the window answers UI Automation's
    WM_GETOBJECT with a provider of its own, and the window's element is the framework's, for this
    window, a Window named for the program. The client reads that element alone: Wine 8's UI
    Automation goes no further (README, "Keys and accessibility": navigating to the window's first
    child deadlocks the program's message thread, and the Invoke pattern is not implemented); the
    elements below it are tested through the framework's accessibility handlers on Linux. After the
    client's questions the window still answers: Tab and Return open the home page."""
    if checkDemoStorefront(session, demo, catalogue, 60) is None:
        return

    client = subprocess.run(["wine", os.environ["QUILLMOOR_AUTOMATION_CLIENT"], "--title", "Quillmoor Installer",
                             "--depth", "0", "--timeout", "60"], capture_output=True)
    output = client.stdout.decode("utf-8", "replace")
    print("--- what the automation client was told:\n" + output, flush=True)
    lines = [line.split("\t") for line in output.splitlines()]
    first = lambda kind: next((fields[1:] for fields in lines if fields[0] == kind), None)
    properties = {fields[1]: fields[2] for fields in lines if fields[0] == "property" and len(fields) == 3}

    check(client.returncode == 0, "the automation client ended with %d" % client.returncode)
    window = first("window")
    check(first("program") not in (None, ["0x0"]), "the window answered UI Automation's WM_GETOBJECT with %s, not a provider"
          % first("program"))
    check(properties.get("FrameworkId") == "JUCE" and window is not None and properties.get("NativeWindowHandle") == window[0],
          "the window's element is served by %s for the window %s, not by the framework for the window %s"
          % (properties.get("FrameworkId"), properties.get("NativeWindowHandle"), window))
    elements = [fields[1:] for fields in lines if fields[0] == "element"]
    check(elements == [["0", "Window", "Quillmoor Installer"]], "the window's element is %s, not a Window named "
          "Quillmoor Installer" % elements)

    # The keyboard's path tells the framework's accessibility layer where the focus is, which now
    # has a client to tell: Tab to the logo and Return still open the home page.
    before = len(session.opened())
    subprocess.run(["xdotool", "windowactivate", "--sync", session.window], check=False)
    subprocess.run(["xdotool", "key", "--window", session.window, "Tab", "Return"], check=True)
    check(waitFor(lambda: HOME_URL in session.opened()[before:], 10),
          "after the automation client's questions, Tab and Return on the window opened %s, not the home page"
          % session.opened()[before:])


def main():
    scenario, app, closer, serverScript, demo = sys.argv[1:6]
    work = tempfile.mkdtemp(prefix="quillmoor-windows-storefront-")
    try:
        served, catalogue = windowsDemo(demo, work, scenario)
        session = Session(app, closer, serverScript, served, serve=(scenario not in ("server-down",)))
        try:
            if scenario == "populated":
                populated(session, served, catalogue)
            elif scenario == "server-down":
                storefront_test.serverDown(session)
            elif scenario == "resize":
                resize(session)
            elif scenario == "alt-f4":
                altF4(session)
            elif scenario == "fits":
                fits(session, served, catalogue, work)
            elif scenario == "long-links":
                longLinks(session, served, catalogue)
            elif scenario == "automation":
                automation(session, served, catalogue)
            else:
                raise SystemExit("unknown scenario " + scenario)

            if scenario != "alt-f4":
                code = session.close()
                check(code == 0, "closing the window ended the program with %s, not 0" % code)
        finally:
            session.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    return harness.summary()


if __name__ == "__main__":
    sys.exit(main())
