"""What the window tests in Python share: the test server, the program with a stand-in browser
launcher and its window (Session), the window's pixels (Picture) and the checks' bookkeeping.
Needs an X display (scripts/with-xvfb.sh), ImageMagick 6 and xdotool."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# ImageMagick's convert, by the name scripts/lib.sh gives it.
CONVERT = subprocess.run(["bash", "-c", 'source "$1"; printf %s "$im"', "-", os.path.join(ROOT, "scripts", "lib.sh")],
                         check=True, capture_output=True, text=True).stdout
HOME_URL = os.environ.get("QUILLMOOR_HOME_URL", "https://www.quillmoor.example")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message, flush=True)
    return condition


def waitFor(predicate, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        result = predicate()
        if result:
            return result
        time.sleep(0.05)
    return predicate()


class Picture:
    """Raw 8-bit RGB pixels of a picture file, or of a picture scaled by ImageMagick."""

    def __init__(self, path, size=None, background=None):
        args = [CONVERT, path]
        if background:
            args += ["-background", background, "-flatten"]
        if size:
            args += ["-resize", "%dx%d!" % size]
        info = subprocess.run([CONVERT, path] + args[2:] + ["-format", "%w %h", "info:"],
                              check=True, capture_output=True, text=True).stdout.split()
        self.width, self.height = int(info[0]), int(info[1])
        self.data = subprocess.run(args + ["-depth", "8", "rgb:-"], check=True, capture_output=True).stdout

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, x, y, w, h):
        return [self.pixel(x + i, y + j) for j in range(h) for i in range(w)]


def meanDifference(a, b):
    return sum(abs(p - q) for pa, pb in zip(a, b) for p, q in zip(pa, pb)) / (3.0 * len(a))


def isColour(pixel, colour, tolerance=0):
    return all(abs(p - c) <= tolerance for p, c in zip(pixel, colour))


BLACK, WHITE, TRACK, THUMB = (0, 0, 0), (255, 255, 255), (0xEC, 0xEC, 0xEC), (0x80, 0x80, 0x80)


# The stand-in xdg-open: records each launch in the file QUILLMOOR_LAUNCH_LOG names.
STAND_IN_BROWSER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stand-in-browser")


class Session:
    """The test server, the program with a stand-in browser launcher, and its window."""

    def __init__(self, app, closer, serverScript, demo, serve=True):
        self.closer = closer
        self.work = tempfile.mkdtemp(prefix="quillmoor-storefront-")
        self.launches = os.path.join(self.work, "launches.log")
        self.server = None
        # Without a server the program's test build asks port 9, where nothing listens.
        environment = {key: value for key, value in os.environ.items() if key != "QUILLMOOR_CATALOGUE_PORT"}

        if serve:
            portFile = os.path.join(self.work, "port")
            self.server = subprocess.Popen([sys.executable, serverScript, "--root", demo, "--port", "0",
                                            "--port-file", portFile, "--log", os.path.join(self.work, "requests.log"),
                                            "--resolve-relative", "--route", "/quillmoor-installer-json=/catalogue.json"])
            if not waitFor(lambda: os.path.exists(portFile), 10):
                raise RuntimeError("the test server did not start")
            with open(portFile) as f:
                environment["QUILLMOOR_CATALOGUE_PORT"] = f.read().split()[0]

        environment["QUILLMOOR_LAUNCH_LOG"] = self.launches
        environment["PATH"] = STAND_IN_BROWSER + ":" + os.environ["PATH"]
        self.app = subprocess.Popen([app], env=environment)
        # The window that stays, by the program's process id (scripts/find-window.sh).
        self.findWindow()

    def findWindow(self):
        found = subprocess.run(["bash", os.path.join(ROOT, "scripts", "find-window.sh"), str(self.app.pid), "20"],
                               capture_output=True, text=True)
        self.window = found.stdout.strip()
        if found.returncode != 0 or not self.window:
            raise RuntimeError("the window did not appear: " + found.stderr)

    def screenshot(self):
        path = os.path.join(self.work, "window-%f.png" % time.monotonic())
        capture = ["bash", os.path.join(ROOT, "scripts", "capture-window.sh")]
        if subprocess.run(capture + [self.window, path], stderr=subprocess.DEVNULL).returncode != 0:
            # The window found may have been the one the framework shows first and replaces (a
            # slow run keeps it long enough to look like the one that stays): look again.
            self.findWindow()
            subprocess.run(capture + [self.window, path], check=True)
        return Picture(path)

    def click(self, x, y, button=1):
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", str(button)], check=True)

    def scroll(self, x, y, steps):
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y),
                        "click", "--repeat", str(steps), "--delay", "30", "5"], check=True)

    def opened(self):
        if not os.path.exists(self.launches):
            return []
        with open(self.launches) as f:
            lines = [line.rstrip("\n").split("\t", 1) for line in f if line.strip()]
        return [text if count == "1" else "unexpected arguments: %s %s" % (count, text) for count, text in lines]

    def clickAndCollect(self, x, y, logo=(640, 27)):
        """What one click opens: the click, then a press on the logo (where it is at the window's
        size) as a sentinel; once the sentinel's launch has arrived, anything the click started has
        had the same time to arrive."""
        before = len(self.opened())
        self.click(x, y)
        time.sleep(0.3)
        homeBefore = self.opened()[before:].count(HOME_URL)
        self.click(*logo)
        waitFor(lambda: self.opened()[before:].count(HOME_URL) > homeBefore, 10)
        time.sleep(0.3)
        opened = self.opened()[before:]
        if HOME_URL in opened:
            opened.remove(HOME_URL)
        return opened

    def waitForExit(self, seconds=20):
        """The program's exit code once it has ended, or None if it still runs after seconds."""
        try:
            return self.app.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        subprocess.run([self.closer, self.window], check=True)
        return self.waitForExit()

    def stop(self):
        if self.app.poll() is None:
            self.app.kill()
        if self.server:
            self.server.terminate()
            self.server.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def checkDemoStorefront(session, demo, catalogue, seconds):
    """Waits (at most the given seconds) for the demo catalogue's first banner to fill the banner
    band, then checks the window's pixels at the opening size against the demo's pictures: the
    header black with only the wordmark in the logo rectangle, banner 0 and footer 0 stretched
    over their bands, the first row's pictures and download icons in the grid (1280 x 648 in the
    441-pixel viewport at y = 189: scale 2.133 x 1.8) and the scroll bar's grey thumb at the top.
    Returns the screenshot, or None when the banner never came."""
    banners, footers, plugins = catalogue["Main Banners"], catalogue["Footers"], catalogue["Plugins"]
    demoPicture = lambda entry, size: Picture(os.path.join(demo, entry["Image URL"]), size)

    bannerReference = demoPicture(banners[0], (1280, 135)).region(0, 0, 1280, 135)
    bannerShown = lambda: meanDifference(session.screenshot().region(0, 54, 1280, 135), bannerReference) < 8
    if not check(waitFor(bannerShown, seconds), "the catalogue's first banner never filled the banner band"):
        return None

    shot = session.screenshot()
    check((shot.width, shot.height) == (1280, 720), "the window is %d x %d, not 1280 x 720" % (shot.width, shot.height))

    def compare(name, area, reference, limit=8.0):
        difference = meanDifference(shot.region(*area), reference.region(0, 0, area[2], area[3]))
        check(difference < limit, "%s at %s differs from its picture by %.1f on average" % (name, area, difference))

    header = [(x, y) for y in range(54) for x in range(1280) if not isColour(shot.pixel(x, y), BLACK, 8)]
    check(header and all(538 <= x < 747 and 5 <= y < 50 for x, y in header), "the header holds more than the logo")
    compare("the logo", (538, 5, 209, 45), Picture(os.path.join(ROOT, "resources", "quillmoor-wordmark.png"), (209, 45), "black"), 12)
    compare("banner 0", (0, 54, 1280, 135), demoPicture(banners[0], (1280, 135)))
    compare("footer 0", (0, 630, 1280, 90), demoPicture(footers[0], (1280, 90)))
    compare("plug-in 0's picture", (149, 225, 128, 108), demoPicture(plugins[0], (128, 108)))
    compare("plug-in 1's picture", (746, 225, 128, 108), demoPicture(plugins[1], (128, 108)))
    icon = Picture(os.path.join(ROOT, "resources", "download-icon.png"), (64, 54), "white")
    compare("plug-in 0's icon", (85, 252, 64, 54), icon, 12)
    compare("plug-in 1's icon", (682, 252, 64, 54), icon, 12)
    check(all(isColour(shot.pixel(x, 200), THUMB) for x in range(1272, 1280)), "no grey thumb at the top of the scroll bar")
    return shot


def checkClosesCleanly(session):
    """Closes the window as its close button would and checks that the program ended with 0."""
    code = session.close()
    check(code == 0, "closing the window ended the program with %s, not 0" % code)


def summary():
    """The test's exit code, after a line that counts the failed checks."""
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0
