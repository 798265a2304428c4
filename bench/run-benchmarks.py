#!/usr/bin/env python3
"""Runs the installer's benchmarks against their floors and prints one table; writes it, with the
machine, the date and the commands, to a Markdown file.

  run-benchmarks.py --build BUILD --source SOURCE --results FILE [--runs N] [--steady SECONDS]
                    [--before BUILD]

Needs an X display (scripts/bench.sh provides a private Xvfb one) and the benchmark build folder
(-DQUILLMOOR_BUILD_BENCHMARKS=ON). Each catalogue, the demo's, a generated one of 3 banners, 2
footers and 40 plug-ins and the tests' script table (names and descriptions in every script the
tests read back), is served from 127.0.0.1 by tests/server/catalogue_server.py. Every figure
is a median of N runs; a ratio is the median of the ratios of runs taken side by side (program,
floor, program, floor, ...), so that the machine's drift between runs does not enter it.

  Time to first frame: process start until the window is mapped at 1280 x 720 and every pixel of
    it has been drawn (the X server's damage reports, read by quillmoor-frame-watcher); floor: the
    same for an empty JUCE window of the same kind (quillmoor-empty-window).
  Time to content: process start until the apply step has installed the catalogue (a probe compiled
    into the benchmark build only); floor: one curl process fetching the catalogue and then every
    picture one after the other, in the program's order, plus the program's own time to first frame.
  Peak resident memory: the process's peak (getrusage) over a run that starts, shows the catalogue
    and sits for the steady-state window; floor: the decoded pictures (w x h x 4 summed, the two
    compiled-in ones included) plus the empty window's own peak.
  Steady state: CPU time per second of wall time while the populated window sits open, from the
    kernel's per-thread accounting; against the empty window's.
  Idle CPU at display scale 1 and 2: CPU time per second while the demo sits open and repaints
    itself five times a second, on a display of its own under openbox with an XSETTINGS manager
    giving the scale (xsettingsd); floor: the empty window repainting wholly five times a second on
    the same display. The same for the demo with an 8000 x 2000 main banner, against the demo.
  Idle CPU under Wine (with --windows-build, a Windows build with its tests): the Windows program
    showing the demo and the prefix's wineserver, CPU time per second, against the empty window built
    for Windows repainting wholly five times a second, under Wine 8 on a display of its own.
  Repaint: Google Benchmark of one repaint of the whole view and of the grid, headless; and
    valgrind's instruction counts of the same, with the share inside picture drawing and text.
  --before: the benchmark build of an earlier version of the program, run in every round beside
    this one (first or second in turn): its time to content is shown beside, against the same
    round's curl.
"""

import argparse
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import threading
import struct
import time
import urllib.parse
import zlib

WIDTH, HEIGHT = 1280, 720
SETTLE_SECONDS = 1.0


def log(text):
    print(text, file=sys.stderr, flush=True)


def monotonicMs(ns):
    return ns / 1e6


# --- pictures --------------------------------------------------------------------------------

def pictureSize(path):
    """Width and height of a PNG, GIF or JPEG file, from its header."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
    if data[:6] in (b"GIF87a", b"GIF89a"):
        return int.from_bytes(data[6:8], "little"), int.from_bytes(data[8:10], "little")
    if data[:2] == b"\xff\xd8":
        i = 2
        while i < len(data):
            marker, length = data[i + 1], int.from_bytes(data[i + 2:i + 4], "big")
            if 0xc0 <= marker <= 0xcf and marker not in (0xc4, 0xc8, 0xcc):
                return int.from_bytes(data[i + 7:i + 9], "big"), int.from_bytes(data[i + 5:i + 7], "big")
            i += 2 + length
    raise ValueError("not a picture: " + path)


class Catalogue:
    def __init__(self, name, folder, source):
        self.name = name
        self.folder = folder
        self.path = os.path.join(folder, "catalogue.json")
        with open(self.path, encoding="utf-8") as f:
            document = json.load(f)
        entries = document.get("Main Banners", []) + document.get("Footers", []) + document.get("Plugins", [])
        # In the program's order: banners, footers, plug-ins.
        self.pictures = [e["Image URL"] for e in entries]
        self.numPlugins = len(document.get("Plugins", []))
        self.numBanners = len(document.get("Main Banners", []))
        self.numFooters = len(document.get("Footers", []))
        embedded = [os.path.join(source, "resources", n) for n in ("download-icon.png", "quillmoor-wordmark.png")]
        files = [os.path.join(folder, p) for p in self.pictures] + embedded
        self.decodedBytes = sum(w * h * 4 for w, h in map(pictureSize, files))

    def describe(self):
        return "%s: %d banners, %d footers, %d plug-ins" % (self.name, self.numBanners, self.numFooters, self.numPlugins)


def makeScriptsCatalogue(source, folder):
    """The tests' script table (names and descriptions in Latin, Greek, Cyrillic, Japanese, Chinese,
    Korean, Arabic, Hebrew, Thai, Devanagari and emoji) as a catalogue, with pictures of the demo's
    sizes drawn by ImageMagick."""
    os.makedirs(folder, exist_ok=True)
    # ImageMagick's convert, by the name scripts/lib.sh gives it.
    convert = subprocess.run(["bash", "-c", 'source "$1"; printf %s "$im"', "-", os.path.join(source, "scripts", "lib.sh")],
                             check=True, capture_output=True, text=True).stdout
    subprocess.run([sys.executable, os.path.join(source, "tests", "fixtures", "scripts", "make_scripts_catalogue.py"),
                    os.path.join(folder, "catalogue.json")], check=True)
    for name, size, colour in (("red.png", "1280x135", "red"), ("blue.gif", "1280x90", "blue"), ("green.jpg", "256x216", "green")):
        subprocess.run([convert, "-size", size, "xc:" + colour, os.path.join(folder, name)], check=True)


# --- processes ---------------------------------------------------------------------------------

class Server:
    def __init__(self, source, build, catalogue, port):
        self.work = os.path.join(build, "bench-work")
        os.makedirs(self.work, exist_ok=True)
        portFile = os.path.join(self.work, "port")
        if os.path.exists(portFile):
            os.remove(portFile)
        script = os.path.join(source, "tests", "server", "catalogue_server.py")
        self.command = [sys.executable, script, "--root", catalogue.folder, "--port", str(port),
                        "--route", "/quillmoor-installer-json=/catalogue.json", "--resolve-relative",
                        "--port-file", portFile]
        self.process = subprocess.Popen(self.command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not os.path.exists(portFile):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("the catalogue server did not start on port %d" % port)
            time.sleep(0.02)
        self.base = "http://127.0.0.1:%d" % port

    def stop(self):
        self.process.terminate()
        self.process.wait()


def processCpuNs(pid):
    """CPU time of every thread of the process so far, in nanoseconds."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


class LineReader(threading.Thread):
    """Collects a stream's lines with the time each arrived."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream = stream
        self.lines = []
        self.condition = threading.Condition()
        self.start()

    def run(self):
        for raw in self.stream:
            with self.condition:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self.condition.notify_all()
        with self.condition:
            self.lines.append(None)
            self.condition.notify_all()

    def waitFor(self, prefix, timeout):
        deadline = time.monotonic() + timeout
        with self.condition:
            while True:
                for line in self.lines:
                    if line is not None and line.startswith(prefix):
                        return line
                if (self.lines and self.lines[-1] is None) or time.monotonic() > deadline:
                    return None
                self.condition.wait(0.05)


def findProgram(build, name):
    """A program of the build: the benchmarks' own, the tests' when they are built too, or the
    project's own tools (send-close-message) at the build's top."""
    for folder in ("bench", "tests", ""):
        path = os.path.join(build, folder, name)
        if os.path.exists(path):
            return path
    raise RuntimeError("%s is not built in %s" % (name, build))


def runWindow(build, program, steadySeconds, waitForCatalogue):
    """Starts a program, times its first frame (and its catalogue), samples its CPU while it sits
    open, closes its window and returns the figures with its peak memory."""
    watcher = subprocess.Popen([os.path.join(build, "bench", "quillmoor-frame-watcher"), str(WIDTH), str(HEIGHT), "30"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    watched = LineReader(watcher.stdout)
    if watched.waitFor("ready", 10) is None:
        raise RuntimeError("the frame watcher did not start: " + watcher.stderr.read().decode())

    start = time.monotonic_ns()
    app = subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    probes = LineReader(app.stderr)
    result = {}

    try:
        mapped, frame = watched.waitFor("mapped", 30), watched.waitFor("frame", 30)
        if mapped is None or frame is None:
            raise RuntimeError("%s: no window frame seen" % os.path.basename(program))
        windowId = mapped.split()[2]
        result["mapped"] = monotonicMs(int(mapped.split()[1]) - start)
        result["frame"] = monotonicMs(int(frame.split()[1]) - start)

        if waitForCatalogue:
            for probe in ("catalogue-received", "pictures-fetched", "catalogue-applied"):
                line = probes.waitFor("quillmoor-probe " + probe, 60)
                if line is None:
                    raise RuntimeError("the catalogue never arrived (no %s probe)" % probe)
                result[probe] = monotonicMs(int(line.split()[2]) - start)

        if steadySeconds > 0:
            time.sleep(SETTLE_SECONDS)
            cpuBefore, wallBefore = processCpuNs(app.pid), time.monotonic_ns()
            time.sleep(steadySeconds)
            cpuAfter, wallAfter = processCpuNs(app.pid), time.monotonic_ns()
            result["cpuPerSecond"] = (cpuAfter - cpuBefore) / 1e6 / ((wallAfter - wallBefore) / 1e9)

        subprocess.run([findProgram(build, "send-close-message"), windowId], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while True:
            pid, status, usage = os.wait4(app.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() > deadline:
                raise RuntimeError("%s did not close" % os.path.basename(program))
            time.sleep(0.01)
        app.returncode = os.waitstatus_to_exitcode(status)
        result["peakKiB"] = usage.ru_maxrss
        result["exitCode"] = app.returncode
        return result
    finally:
        if app.returncode is None:
            app.kill()
            app.wait()
        if watcher.poll() is None:
            watcher.kill()
        watcher.wait()


def runCurl(server, catalogue):
    """The floor of the download: one curl process, the catalogue and then every picture, one
    request after the other (curl's default without --parallel) over one kept-alive connection, as
    the program makes them."""
    urls = [server.base + "/quillmoor-installer-json"]
    urls += [urllib.parse.urljoin(server.base + "/quillmoor-installer-json", p) for p in catalogue.pictures]
    command = ["curl", "--silent", "--fail"]
    for url in urls:
        command += ["--output", "/dev/null", url]
    start = time.monotonic_ns()
    completed = subprocess.run(command, stdin=subprocess.DEVNULL)
    elapsed = monotonicMs(time.monotonic_ns() - start)
    if completed.returncode != 0:
        raise RuntimeError("curl failed with %d" % completed.returncode)
    return elapsed, len(urls)


# --- idle CPU at display scale 1 and 2 ---------------------------------------------------------

# Large enough for the 2560 x 1440 window with its frame at scale 2 (a smaller work area would
# shrink it, and the comparison with the empty window would not be like for like).
IDLE_SCREEN = "3200x1800"


def writeBigBannerCatalogue(source, folder):
    """The demo catalogue with an 8000 x 2000 picture as its first main banner."""
    os.makedirs(os.path.join(folder, "pictures"), exist_ok=True)
    demo = os.path.join(source, "demo")
    for name in os.listdir(os.path.join(demo, "pictures")):
        shutil.copyfile(os.path.join(demo, "pictures", name), os.path.join(folder, "pictures", name))
    width, height = 8000, 2000
    row = b"\x00" + b"".join(bytes((x * 255 // width, 96, 255 - x * 255 // width, 255)) for x in range(width))
    compressor = zlib.compressobj(6)
    data = b"".join(compressor.compress(row) for _ in range(height)) + compressor.flush()

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload) & 0xffffffff)

    with open(os.path.join(folder, "pictures", "banner-8000x2000.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", data) + chunk(b"IEND", b""))
    with open(os.path.join(demo, "catalogue.json"), encoding="utf-8") as f:
        document = json.load(f)
    document["Main Banners"][0]["Image URL"] = "pictures/banner-8000x2000.png"
    with open(os.path.join(folder, "catalogue.json"), "w", encoding="utf-8") as f:
        json.dump(document, f, indent=1)


def findWindowSize(title):
    """The size of the named top-level window on the display, from xwininfo, or None."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    sizes = [(int(w), int(h)) for w, h in re.findall(r'"%s":.*?\s(\d+)x(\d+)\+' % re.escape(title), tree)]
    return max(sizes, key=lambda s: s[0] * s[1]) if sizes else None


def runIdle(program, arguments, title, waitForCatalogue, steadySeconds, keys=()):
    """CPU time per second of a program sitting open (after its catalogue arrived, if it has one,
    and the keys were pressed in its window), and the size of its window."""
    app = subprocess.Popen([program] + arguments, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    probes = LineReader(app.stderr)
    try:
        if waitForCatalogue and probes.waitFor("quillmoor-probe catalogue-applied", 60) is None:
            raise RuntimeError("the catalogue never arrived")
        deadline = time.monotonic() + 20
        while findWindowSize(title) is None:
            if time.monotonic() > deadline or app.poll() is not None:
                raise RuntimeError("%s: no window" % os.path.basename(program))
            time.sleep(0.05)
        if keys:
            subprocess.run(["xdotool", "search", "--name", "^%s$" % title, "windowactivate", "--sync"], check=False)
            subprocess.run(["xdotool", "key"] + list(keys), check=True)
            time.sleep(1.0)
            # The keys must have shown the focus ring (its dark colour, #102a5c) for the figure to be
            # the ring's.
            screen = subprocess.run(["bash", "-c", "xwd -root -silent | convert-im6.q16 xwd:- rgb:-"],
                                    capture_output=True, check=True).stdout
            if not any(screen[i:i + 3] == b"\x10\x2a\x5c" for i in range(0, len(screen) - 2, 3)):
                raise RuntimeError("the keys %s showed no focus ring" % " ".join(keys))
        time.sleep(SETTLE_SECONDS)
        size = findWindowSize(title)
        cpuBefore, wallBefore = processCpuNs(app.pid), time.monotonic_ns()
        time.sleep(steadySeconds)
        cpuAfter, wallAfter = processCpuNs(app.pid), time.monotonic_ns()
        return {"cpuPerSecond": (cpuAfter - cpuBefore) / 1e6 / ((wallAfter - wallBefore) / 1e9), "size": size}
    finally:
        app.terminate()
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()


def measureIdleHere(build, source, port, runs, steadySeconds):
    """On the display this runs on: the demo, the demo with the 8000 x 2000 banner and the empty
    window repainting, alternating; prints the figures as JSON."""
    bigBanner = os.path.join(build, "bench-data", "big-banner")
    if not os.path.exists(os.path.join(bigBanner, "catalogue.json")):
        writeBigBannerCatalogue(source, bigBanner)
    installer = findProgram(build, "quillmoor-installer-bench")
    emptyWindow = findProgram(build, "quillmoor-empty-window")
    figures = {"demo": [], "big-banner": [], "demo-ring": [], "empty": []}
    # demo-ring: the demo with the keyboard's focus ring on the main banner (Tab to the logo, Tab to
    # the banner), which the ring follows through each rotation.
    for name, folder, keys in (("demo", os.path.join(source, "demo"), ()), ("big-banner", bigBanner, ()),
                               ("demo-ring", os.path.join(source, "demo"), ("Tab", "Tab"))):
        server = Server(source, build, Catalogue(name, folder, source), port)
        try:
            for run in range(runs):
                figures[name].append(runIdle(installer, [], "Quillmoor Installer", True, steadySeconds, keys))
                figures["empty"].append(runIdle(emptyWindow, ["--repaint"], "Empty Window", False, steadySeconds))
                log("  %s run %d: %.1f ms/s (empty window %.1f ms/s), window %s"
                    % (name, run + 1, figures[name][-1]["cpuPerSecond"], figures["empty"][-1]["cpuPerSecond"],
                       "x".join(map(str, figures[name][-1]["size"]))))
        finally:
            server.stop()
    print(json.dumps(figures))


def runIdleAtScale(build, source, port, scale, runs, steadySeconds):
    """measureIdleHere on a display of its own: openbox, and xsettingsd giving the scale."""
    env = dict(os.environ, QUILLMOOR_WM="openbox", QUILLMOOR_SCREEN=IDLE_SCREEN, QUILLMOOR_SCALE=str(scale))
    env.pop("DISPLAY", None)
    out = subprocess.run(["bash", os.path.join(source, "scripts", "with-xvfb.sh"), sys.executable, os.path.abspath(__file__),
                          "--idle-here", "--build", build, "--source", source, "--results", "-",
                          "--runs", str(runs), "--steady", str(steadySeconds), "--port", str(port)],
                         env=env, check=True, stdout=subprocess.PIPE, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def idleRows(build, source, port, runs, steadySeconds):
    rows, details = [], []
    for scale in (1, 2):
        log("Idle CPU at display scale %d: %d runs each of the demo, the demo with an 8000 x 2000 banner and the "
            "empty window repainting at 5 fps, side by side" % (scale, runs))
        figures = runIdleAtScale(build, source, port, scale, runs, steadySeconds)
        demo = [f["cpuPerSecond"] for f in figures["demo"]]
        big = [f["cpuPerSecond"] for f in figures["big-banner"]]
        ring = [f["cpuPerSecond"] for f in figures["demo-ring"]]
        empty = [f["cpuPerSecond"] for f in figures["empty"]]
        demoRatio = median([d / e for d, e in zip(demo, empty[:len(demo)])])
        bigRatio = median([b / d for b, d in zip(big, demo)])
        ringRatio = median([r / d for r, d in zip(ring, demo)])
        rows += [
            ("Idle CPU, demo shown, display scale %d" % scale, "demo", "%.1f ms/s" % median(demo),
             "empty window repainting wholly at 5 fps %.1f ms/s" % median(empty[:len(demo)]),
             "%.2f" % demoRatio, "<= 1.25", demoRatio <= 1.25),
            ("Idle CPU, 8000 x 2000 main banner shown, display scale %d" % scale, "big-banner", "%.1f ms/s" % median(big),
             "the demo %.1f ms/s" % median(demo), "%.2f" % bigRatio, "<= 1.1", bigRatio <= 1.1),
            ("Idle CPU, demo with the focus ring on the banner, display scale %d" % scale, "demo", "%.1f ms/s" % median(ring),
             "the demo %.1f ms/s" % median(demo), "%.2f" % ringRatio, "<= 1.1", ringRatio <= 1.1),
        ]
        sizes = sorted(set("x".join(map(str, f["size"])) for f in figures["demo"] + figures["big-banner"] + figures["demo-ring"]))
        if sizes != ["%dx%d" % (1280 * scale, 720 * scale)]:
            raise RuntimeError("at display scale %d the installer's window was %s physical pixels, not %dx%d"
                               % (scale, ", ".join(sizes), 1280 * scale, 720 * scale))
        details.append("- Idle CPU at display scale %d: the installer's window %s physical pixels, the empty window's %s; "
                       "%d runs of %.0f s each (runs: demo %s, big banner %s, empty window %s ms/s)."
                       % (scale, ", ".join(sizes), ", ".join(sorted(set("x".join(map(str, f["size"])) for f in figures["empty"]))),
                          runs, steadySeconds, " ".join("%.1f" % v for v in demo), " ".join("%.1f" % v for v in big),
                          " ".join("%.1f" % v for v in empty)))
    return rows, details


# --- idle CPU of the Windows program under Wine ------------------------------------------------

WINE_SETTLE_SECONDS = 10.0


def wineEnvironment(source, windowsBuild, work):
    """The environment the Windows tests run their programs in (tests/windows/wine.sh): a Wine
    prefix of its own in work, copied from the Windows build's template prefix."""
    with open(os.path.join(windowsBuild, "CMakeCache.txt"), encoding="utf-8") as f:
        template = re.search(r"^QUILLMOOR_WINE_TEMPLATE:[A-Z]*=(.*)$", f.read(), re.M).group(1)
    script = 'export QUILLMOOR_WINE_TEMPLATE="$2"; source "$1"; useOwnWinePrefix "$3" >&2; env -0'
    out = subprocess.run(["bash", "-c", script, "-", os.path.join(source, "tests", "windows", "wine.sh"), template, work],
                         check=True, capture_output=True).stdout
    return dict(entry.split("=", 1) for entry in out.decode().split("\0") if "=" in entry)


def readText(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def wineProcesses(prefix):
    """The processes running in a Wine prefix (by the WINEPREFIX in their environment): pid -> name."""
    found = {}
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if ("WINEPREFIX=" + prefix).encode() not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/comm" % entry) as f:
                found[int(entry)] = f.read().strip()
        except (OSError, ValueError):
            pass
    return found


def runWineIdle(environment, program, arguments, title, statusFile, steadySeconds):
    """CPU time per second of a Windows program sitting open under Wine (after its catalogue was
    shown, if it has one) and of the prefix's wineserver, and the size of its window; then every
    process of the prefix is ended."""
    prefix = environment["WINEPREFIX"]
    app = subprocess.Popen(["wine", program] + arguments, env=environment, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        while findWindowSize(title) is None or (statusFile and "shown" not in readText(statusFile)):
            if time.monotonic() > deadline or app.poll() is not None:
                raise RuntimeError("%s under Wine: no window, or no catalogue shown" % os.path.basename(program))
            time.sleep(0.1)
        time.sleep(WINE_SETTLE_SECONDS)
        size = findWindowSize(title)
        processes = wineProcesses(prefix)
        servers = [pid for pid, name in processes.items() if name.startswith("wineserver")]
        if len(servers) != 1 or app.pid not in processes:
            raise RuntimeError("under Wine: the program's process or the prefix's wineserver not found (%s)" % processes)
        before = processCpuNs(app.pid), processCpuNs(servers[0]), time.monotonic_ns()
        time.sleep(steadySeconds)
        after = processCpuNs(app.pid), processCpuNs(servers[0]), time.monotonic_ns()
        seconds = (after[2] - before[2]) / 1e9
        return {"program": (after[0] - before[0]) / 1e6 / seconds, "wineserver": (after[1] - before[1]) / 1e6 / seconds,
                "size": size}
    finally:
        subprocess.run(["wineserver", "--kill"], env=environment, check=False)
        subprocess.run(["wineserver", "--wait"], env=environment, check=False)
        app.wait()


def measureWindowsIdleHere(windowsBuild, source, port, runs, steadySeconds):
    """On the display this runs on: the Windows program showing the demo and the empty window built
    for Windows repainting, alternating, each under Wine in the same prefix; prints the figures as JSON."""
    work = os.path.join(windowsBuild, "bench-wine")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    environment = wineEnvironment(source, windowsBuild, work)
    installer = os.path.join(windowsBuild, "tests", "windows", "quillmoor-installer-local-catalogue.exe")
    emptyWindow = os.path.join(windowsBuild, "tests", "windows", "quillmoor-empty-window.exe")
    statusFile = os.path.join(work, "status")
    # The program opens the status file by its Windows name, on Wine's drive for the Linux root.
    environment.update({"QUILLMOOR_CATALOGUE_PORT": str(port), "QUILLMOOR_STATUS_FILE": "Z:" + statusFile.replace("/", "\\")})
    figures = {"demo": [], "empty": []}
    server = Server(source, windowsBuild, Catalogue("demo", os.path.join(source, "demo"), source), port)
    try:
        for run in range(runs):
            open(statusFile, "w").close()
            figures["demo"].append(runWineIdle(environment, installer, [], "Quillmoor Installer", statusFile, steadySeconds))
            figures["empty"].append(runWineIdle(environment, emptyWindow, ["--repaint"], "Empty Window", None, steadySeconds))
            log("  Wine run %d: the demo %.1f + wineserver %.1f ms/s, the empty window %.1f + %.1f ms/s"
                % (run + 1, figures["demo"][-1]["program"], figures["demo"][-1]["wineserver"],
                   figures["empty"][-1]["program"], figures["empty"][-1]["wineserver"]))
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    print(json.dumps(figures))


def windowsIdleRows(windowsBuild, source, port, runs, steadySeconds):
    """The idle row of the Windows program under Wine, on a display of its own with openbox."""
    log("Idle CPU under Wine: %d runs each of the Windows program showing the demo and the empty window built for "
        "Windows repainting at 5 fps, side by side" % runs)
    env = dict(os.environ, QUILLMOOR_WM="openbox", QUILLMOOR_SCREEN="1920x1080")
    env.pop("DISPLAY", None)
    out = subprocess.run(["bash", os.path.join(source, "scripts", "with-xvfb.sh"), sys.executable, os.path.abspath(__file__),
                          "--windows-idle-here", "--windows-build", windowsBuild, "--build", windowsBuild, "--source", source,
                          "--results", "-", "--runs", str(runs), "--steady", str(steadySeconds), "--port", str(port)],
                         env=env, check=True, stdout=subprocess.PIPE, text=True).stdout
    figures = json.loads(out.strip().splitlines()[-1])
    total = lambda f: f["program"] + f["wineserver"]
    demo, empty = figures["demo"], figures["empty"]
    ratio = median([total(d) / total(e) for d, e in zip(demo, empty)])
    describe = lambda runs: "%.1f ms/s (program %.1f, wineserver %.1f)" % (
        median([total(f) for f in runs]), median([f["program"] for f in runs]), median([f["wineserver"] for f in runs]))
    rows = [("Idle CPU under Wine, demo shown, the Windows program and wineserver", "demo", describe(demo),
             "empty window built for Windows, repainting at 5 fps: " + describe(empty), "%.2f" % ratio, "<= 1.5", ratio <= 1.5)]
    sizes = lambda runs: ", ".join(sorted(set("x".join(map(str, f["size"])) for f in runs)))
    details = ["- Idle CPU under Wine: the Windows program's window %s, the empty window's %s (client areas); %d runs of %.0f s "
               "each (runs, program + wineserver: demo %s, empty window %s ms/s)."
               % (sizes(demo), sizes(empty), runs, steadySeconds, " ".join("%.1f" % total(f) for f in demo),
                  " ".join("%.1f" % total(f) for f in empty))]
    return rows, details


# --- repaint --------------------------------------------------------------------------------

def runPaintBenchmark(build, catalogue, repetitions):
    out = subprocess.run([os.path.join(build, "bench", "quillmoor_paint_benchmark"), catalogue.path,
                          "--benchmark_repetitions=%d" % repetitions, "--benchmark_format=json",
                          "--benchmark_min_time=0.3"],
                         check=True, capture_output=True, text=True).stdout
    figures = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            figures[b["run_name"]] = b["real_time"]   # microseconds
    return figures


FUNCTION_GROUPS = {
    "pictures": [r"juce::Graphics::drawImageTransformed\("],
    "text layout": [r"TextEngine::layOut\("],
    "text drawing": [r"TextBlock::draw\("],
    "kept pixels copied": [r"SoftwareRendererState::copyPixels\("],
}


def runMemoryReport(build, catalogue):
    """Bytes the view's copies of its resampled pictures hold after a paint at scale 1 and at 2."""
    out = subprocess.run([os.path.join(build, "bench", "quillmoor_paint_benchmark"), catalogue.path, "--memory"],
                         check=True, capture_output=True, text=True).stdout
    return {k: int(v) for k, v in (line.split() for line in out.splitlines() if line.strip())}


def runCallgrind(build, catalogue, what, paints, options=()):
    """Instructions per repaint, and the share spent inside picture drawing and text."""
    if shutil.which("valgrind") is None:
        return None
    work = os.path.join(build, "bench-work")
    os.makedirs(work, exist_ok=True)
    outFile = os.path.join(work, "callgrind.%s.%s%s.out" % (catalogue.name, what, "".join(options)))
    subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=profiledWork",
                    "--callgrind-out-file=" + outFile,
                    os.path.join(build, "bench", "quillmoor_paint_benchmark"), catalogue.path]
                   + list(options) + ["--profile", what, str(paints)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", outFile],
                               check=True, capture_output=True, text=True).stdout
    total = None
    inclusive = {}
    for line in annotated.splitlines():
        match = re.match(r"\s*([\d,]+)\s", line)
        if not match:
            continue
        count = int(match.group(1).replace(",", ""))
        name = line
        if "PROGRAM TOTALS" in line:
            total = count
        for group, patterns in FUNCTION_GROUPS.items():
            if any(re.search(p, name) for p in patterns):
                inclusive[group] = max(inclusive.get(group, 0), count)
    if not total:
        return None
    return {"perPaint": total / paints, "shares": {g: inclusive.get(g, 0) / total for g in FUNCTION_GROUPS}}


# --- report --------------------------------------------------------------------------------

def median(values):
    return statistics.median(values) if values else float("nan")


def loadAverage():
    try:
        with open("/proc/loadavg") as f:
            return f.read().split()[0]
    except OSError:
        return "?"


def machineDescription():
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
        with open("/proc/meminfo") as f:
            memory = int(f.readline().split()[1]) / 1024 / 1024
    except OSError:
        memory = 0
    distribution = ""
    try:
        with open("/etc/os-release") as f:
            distribution = dict(l.rstrip().split("=", 1) for l in f if "=" in l).get("PRETTY_NAME", "").strip('"')
    except OSError:
        pass
    return "%s; %d cores; %.0f GiB; %s; Linux %s; Xvfb display" % (model, os.cpu_count(), memory, distribution,
                                                                    platform.release())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--steady", type=float, default=2.0, help="seconds of steady state sampled per run")
    parser.add_argument("--port", type=int, default=47621)
    parser.add_argument("--callgrind-paints", type=int, default=3)
    parser.add_argument("--before", help="an earlier version's benchmark build (same port), run beside this one")
    parser.add_argument("--idle-runs", type=int, default=5, help="runs per program of the idle CPU rows")
    parser.add_argument("--idle-seconds", type=float, default=5.0, help="seconds of idle CPU sampled per run")
    parser.add_argument("--idle-here", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--windows-build", help="the Windows build (scripts/build-windows.sh) whose program's idle CPU "
                        "under Wine is measured too, when it holds the tests' programs")
    parser.add_argument("--windows-idle-here", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()

    if args.idle_here:
        measureIdleHere(os.path.abspath(args.build), os.path.abspath(args.source), args.port, args.runs, args.steady)
        return

    if args.windows_idle_here:
        measureWindowsIdleHere(os.path.abspath(args.windows_build), os.path.abspath(args.source), args.port, args.runs, args.steady)
        return

    if "DISPLAY" not in os.environ:
        sys.exit("run-benchmarks: needs an X display (scripts/bench.sh starts one)")

    # Every program draws with the tests' fonts (DejaVu Sans, and Noto fonts for the other
    # scripts), so that the catalogue in every script costs the same on every machine.
    fonts = os.path.join(os.path.abspath(args.source), "tests", "fonts")
    os.environ["JUCE_FONT_PATH"] = fonts
    os.environ["FONTCONFIG_FILE"] = os.path.join(fonts, "fonts.conf")

    loadBefore = loadAverage()

    build, source = os.path.abspath(args.build), os.path.abspath(args.source)
    before = os.path.abspath(args.before) if args.before else None
    large = os.path.join(build, "bench-data", "forty-plugins")
    if not os.path.exists(os.path.join(large, "catalogue.json")):
        log("Drawing the 40-plug-in catalogue's pictures in %s" % large)
        subprocess.run(["bash", os.path.join(source, "bench", "make-catalogue.sh"), large, "40"], check=True)

    scripts = os.path.join(build, "bench-data", "scripts")
    if not os.path.exists(os.path.join(scripts, "catalogue.json")):
        makeScriptsCatalogue(source, scripts)

    catalogues = [Catalogue("demo", os.path.join(source, "demo"), source),
                  Catalogue("forty-plugins", large, source),
                  Catalogue("scripts", scripts, source)]
    installer = os.path.join(build, "bench", "quillmoor-installer-bench")
    streamInstaller = os.path.join(build, "bench", "quillmoor-installer-bench-framework-stream")
    emptyWindow = os.path.join(build, "bench", "quillmoor-empty-window")

    rows = []
    details = []

    for catalogue in catalogues:
        log("%s: %d runs of the installer, the empty window and curl, side by side" % (catalogue.describe(), args.runs))
        server = Server(source, build, catalogue, args.port)
        apps, empties, curls, streamed, earlier = [], [], [], [], []
        try:
            runCurl(server, catalogue)   # warms the server and the file cache
            for run in range(args.runs):
                beforeFirst = before and run % 2 == 1
                if beforeFirst:
                    earlier.append(runWindow(before, os.path.join(before, "bench", "quillmoor-installer-bench"), 0, True))
                apps.append(runWindow(build, installer, args.steady, True))
                empties.append(runWindow(build, emptyWindow, args.steady, False))
                curls.append(runCurl(server, catalogue)[0])
                if before and not beforeFirst:
                    earlier.append(runWindow(before, os.path.join(before, "bench", "quillmoor-installer-bench"), 0, True))
                log("  run %d: first frame %.1f ms (empty %.1f ms), content %.1f ms (curl %.1f ms)%s"
                    % (run + 1, apps[-1]["frame"], empties[-1]["frame"], apps[-1]["catalogue-applied"], curls[-1],
                       ", before: first frame %.1f ms, content %.1f ms" % (earlier[-1]["frame"], earlier[-1]["catalogue-applied"])
                       if before else ""))
            # The framework's stream, for comparison: a few runs are enough at its pace.
            for run in range(min(3, args.runs)):
                streamed.append(runWindow(build, streamInstaller, 0, True))
                log("  framework stream run %d: content %.1f ms" % (run + 1, streamed[-1]["catalogue-applied"]))
        finally:
            server.stop()

        numRequests = 1 + len(catalogue.pictures)
        frame = median([a["frame"] for a in apps])
        emptyFrame = median([e["frame"] for e in empties])
        content = median([a["catalogue-applied"] for a in apps])
        curl = median(curls)
        frameRatio = median([a["frame"] / e["frame"] for a, e in zip(apps, empties)])
        # Each run against its own curl time and first frame: a busy moment slows all three.
        contentRatio = median([a["catalogue-applied"] / (c + a["frame"]) for a, c in zip(apps, curls)])
        peak = median([a["peakKiB"] for a in apps]) / 1024
        emptyPeak = median([e["peakKiB"] for e in empties]) / 1024
        pictures = catalogue.decodedBytes / 1024 / 1024
        memoryRatio = median([a["peakKiB"] / (e["peakKiB"] + catalogue.decodedBytes / 1024) for a, e in zip(apps, empties)])
        cpu = median([a["cpuPerSecond"] for a in apps])
        emptyCpu = median([e["cpuPerSecond"] for e in empties])
        exitCodes = sorted(set(a["exitCode"] for a in apps + empties))

        rows += [
            ("Time to first frame", catalogue.name, "%.1f ms" % frame, "empty window %.1f ms" % emptyFrame,
             "%.2f" % frameRatio, "<= 1.15", frameRatio <= 1.15),
            ("Time to content", catalogue.name, "%.1f ms" % content,
             "curl %.1f ms (%d requests) + first frame %.1f ms" % (curl, numRequests, frame),
             "%.2f" % contentRatio, "<= 1.2", contentRatio <= 1.2),
        ]
        if before:
            beforeContent = median([a["catalogue-applied"] for a in earlier])
            beforeRatio = median([a["catalogue-applied"] / (c + a["frame"]) for a, c in zip(earlier, curls)])
            rows.append(("Time to content, the version before (`%s`)" % os.path.relpath(before, source), catalogue.name,
                         "%.1f ms" % beforeContent, "curl %.1f ms + its own first frame %.1f ms"
                         % (curl, median([a["frame"] for a in earlier])), "%.2f" % beforeRatio, "report", None))
            details.append("- %s, the version before: pictures fetched and decoded %.1f ms after start (%.1f ms for the %d "
                           "pictures), applied %.1f ms after start (medians)"
                           % (catalogue.name, median([a["pictures-fetched"] for a in earlier]),
                              median([a["pictures-fetched"] - a["catalogue-received"] for a in earlier]),
                              len(catalogue.pictures), beforeContent))
        rows += [
            ("Peak resident memory", catalogue.name, "%.1f MiB" % peak,
             "pictures %.1f MiB + empty window %.1f MiB" % (pictures, emptyPeak),
             "%.2f" % memoryRatio, "< 1.5", memoryRatio < 1.5),
            ("Time to content, fetched through the framework's web stream", catalogue.name,
             "%.1f ms" % median([a["catalogue-applied"] for a in streamed]), "the installer, libcurl directly: %.1f ms" % content,
             "%.2f" % (median([a["catalogue-applied"] for a in streamed]) / content), "report", None),
            ("CPU while open (5 repaints/s)", catalogue.name, "%.1f ms/s" % cpu, "empty window %.1f ms/s" % emptyCpu,
             "", "report", None),
        ]
        details.insert(len(details) - (1 if before else 0),
                       "- %s: catalogue received %.1f ms, pictures fetched and decoded %.1f ms (%.1f ms for the %d "
                       "pictures, requested one after the other, each decoded while the next is on its way), applied %.1f ms after start (medians); window mapped %.1f ms "
                       "(empty window %.1f ms); exit codes %s."
                       % (catalogue.describe(), median([a["catalogue-received"] for a in apps]),
                          median([a["pictures-fetched"] for a in apps]),
                          median([a["pictures-fetched"] - a["catalogue-received"] for a in apps]), len(catalogue.pictures),
                          content, median([a["mapped"] for a in apps]), median([e["mapped"] for e in empties]),
                          ", ".join(map(str, exitCodes))))

    idle, idleDetails = idleRows(build, source, args.port, args.idle_runs, args.idle_seconds)
    rows += idle
    details += idleDetails

    if args.windows_build:
        idle, idleDetails = windowsIdleRows(os.path.abspath(args.windows_build), source, args.port, args.idle_runs,
                                            args.idle_seconds)
        rows += idle
        details += idleDetails

    bigBanner = os.path.join(build, "bench-data", "big-banner")
    paintCatalogues = catalogues + [Catalogue("big-banner", bigBanner, source)]
    paintRows = []
    memoryDetails = []
    for catalogue in paintCatalogues:
        log("%s: repaint benchmarks" % catalogue.name)
        times = runPaintBenchmark(build, catalogue, 5)
        work = [("view", [], "window repaint", "One window repaint"),
                ("view", ["--resample-every-paint"], None, "One window repaint, every picture resampled at every paint"),
                ("view2", [], "window repaint at scale 2", "One window repaint at display scale 2"),
                ("view2", ["--resample-every-paint"], None,
                 "One window repaint at display scale 2, every picture resampled at every paint"),
                ("grid", [], "grid repaint", "One grid repaint")]
        if catalogue is not paintCatalogues[-1]:
            work.append(("decode", [], "decode pictures", "Decoding every picture of the catalogue"))
        if catalogue is catalogues[0]:
            work.append(("compiled-in", [], "decode compiled-in pictures", "Decoding the two compiled-in pictures"))
        for what, options, key, label in work:
            isPaint = what in ("view", "view2", "grid")
            profile = runCallgrind(build, catalogue, what, args.callgrind_paints if isPaint else 1, options)
            shares = ""
            instructions = ""
            if profile:
                instructions = "%.1f M" % (profile["perPaint"] / 1e6)
                if isPaint:
                    shares = ", ".join("%s %.0f %%" % (g, 100 * s) for g, s in profile["shares"].items())
            paintRows.append((label, catalogue.name if what != "compiled-in" else "",
                              "%.0f us" % times[key] if key in times else "", instructions, shares))
        held = runMemoryReport(build, catalogue)
        memoryDetails.append("%s: %.2f MiB at display scale 1, %.2f MiB at scale 2"
                             % (catalogue.name, held["scale1"] / 1048576, held["scale2"] / 1048576))
    details.append("- What the view keeps from one repaint to the next (the bands and the grid as painted, with the "
                   "pictures resampled in them: one kept pixel for each physical pixel of the window, at 1280 x 720; "
                   "pictures get copies of their own only while a spinner turns): " + "; ".join(memoryDetails) + ".")

    # --- the table ---
    header = "| Measure | Catalogue | Program | Floor | Ratio | Goal | Met |\n|---|---|---|---|---|---|---|\n"
    table = header + "".join("| %s | %s | %s | %s | %s | %s | %s |\n"
                             % (m, c, p, f, r, g, "" if ok is None else ("yes" if ok else "**no**"))
                             for m, c, p, f, r, g, ok in rows)
    paintTable = ("| Work on one thread (headless) | Catalogue | Time (median) | Instructions | Share of instructions |\n"
                  "|---|---|---|---|---|\n"
                  + "".join("| %s | %s | %s | %s | %s |\n" % r for r in paintRows))

    print(table)
    print(paintTable)

    # The network benchmark's section (scripts/bench.sh --network) stays as it was.
    networkSection = ""
    if os.path.exists(args.results):
        with open(args.results, encoding="utf-8") as f:
            previous = f.read()
        begin, end = "<!-- network benchmark -->", "<!-- end of network benchmark -->"
        if begin in previous and end in previous:
            networkSection = begin + previous.split(begin, 1)[1].split(end, 1)[0] + end + "\n\n"

    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    with open(args.results, "w", encoding="utf-8") as f:
        f.write("# Benchmark results\n\n")
        f.write("Written by `bash scripts/bench.sh` (which runs `bench/run-benchmarks.py` under a private Xvfb "
                "display); do not edit by hand.\n\n")
        f.write("- Date: %s\n- Machine: %s\n- Load average (1 min) before and after the runs: %s and %s: other work on "
                "the machine competes with the programs and their floors alike, but widens the spread\n"
                "- Runs: %d per catalogue, programs and floors alternating; medians, "
                "ratios are medians of the runs' own ratios\n" % (now, machineDescription(), loadBefore, loadAverage(), args.runs))
        if before:
            f.write("- Before: `%s`, the benchmark build of the version before, run in every round beside this one "
                    "(first or second in turn), against the same round's curl\n" % os.path.relpath(before, source))
        f.write("\n")
        f.write(table + "\n" + paintTable + "\n")
        f.write("Details:\n\n" + "\n".join(details) + "\n\n")
        f.write(networkSection)
        f.write(COMMANDS % {"runs": args.runs, "steady": args.steady, "paints": args.callgrind_paints,
                            "idleRuns": args.idle_runs, "idleSeconds": args.idle_seconds, "wineSettle": WINE_SETTLE_SECONDS})


COMMANDS = """## What is measured, and how

- **Time to first frame**: from just before the program is started until its window is mapped at
  1280 x 720 and every pixel of it has been drawn, seen from outside through the X server's DAMAGE
  reports (`build/test/bench/quillmoor-frame-watcher 1280 720`). The floor is the same measure of
  `bench/EmptyWindow.cpp`, a JUCE document window of the same kind and size with empty content.
- **Time to content**: from the same start until the apply step has installed the catalogue. The
  benchmark build `quillmoor-installer-bench` is the installer compiled with
  `QUILLMOOR_BENCHMARK_PROBES`, which writes a time stamp to the standard error stream there (and
  when the catalogue arrived and when the last picture was decoded); the installer itself is
  compiled without. It downloads from `tests/server/catalogue_server.py --resolve-relative` on
  127.0.0.1. The floor is one `curl --silent --fail --output /dev/null URL ...` process fetching the
  catalogue and then every picture in the program's order, one after the other (curl's default
  without `--parallel`): one process making sequential requests over one kept-alive connection,
  which is what the program does. The goal compares the
  program with that floor plus the program's own time to first frame, run by run: each run's time
  to content is divided by the same run's curl time plus its own first frame.
- **Time to content, fetched through the framework's web stream**: the same measure of
  `quillmoor-installer-bench-framework-stream`, the benchmark build whose fetch backend is
  `bench/HttpFetch_frameworkStream.cpp`, so that every request goes through `juce::WebInputStream`
  (3 runs): what fetching through libcurl directly saves.
- **Peak resident memory**: `ru_maxrss` of the finished process (`wait4`), for a run that starts,
  shows the catalogue, sits for %(steady).0f s and is closed with the window manager's close message
  (`send-close-message`). The floor is the decoded pictures' own size, w x h x 4 summed over the
  catalogue's pictures and the two compiled-in ones, plus the empty window's peak.
- **CPU while open**: CPU time of all the process's threads (`/proc/<pid>/task/*/schedstat`) over
  %(steady).0f s of wall time, sampled 1 s after the catalogue was installed; the view repaints itself
  five times a second.
- **Idle CPU at display scale 1 and 2**: the same measure over %(idleSeconds).0f s, %(idleRuns)d runs per
  program, on a display of its own per scale (Xvfb 3200 x 1800, openbox, and `xsettingsd` giving
  `Gdk/WindowScalingFactor` 1 or 2, as a HiDPI desktop does: `QUILLMOOR_WM=openbox
  QUILLMOOR_SCREEN=3200x1800 QUILLMOOR_SCALE=2 scripts/with-xvfb.sh`): the demo, the demo whose first
  main banner is an 8000 x 2000 PNG (written by the runner), the demo with the keyboard's focus ring
  on the main banner (Tab, Tab: the ring follows each rotation), and `quillmoor-empty-window
  --repaint`, the empty window repainting its whole area five times a second, alternating. The installer's
  window must be 1280 x 720 physical pixels at scale 1 and 2560 x 1440 at scale 2 (`xwininfo`, in
  the details; the run stops otherwise). Goals: the demo at most 1.25 times the empty window at each scale; the
  big banner and the demo with the ring each at most 1.1 times the demo (the same within the runs'
  spread).
- **Idle CPU under Wine** (with `--windows-build BUILD`, which `scripts/bench.sh` passes when
  `build/windows` holds the Windows build and its tests): the same measure of the Windows program
  (`BUILD/tests/windows/quillmoor-installer-local-catalogue.exe`, the demo catalogue from the same
  local server, sampled %(wineSettle).0f s after it said the catalogue was shown) and of the prefix's
  `wineserver`, which does the work of the program's calls into the system, against
  `BUILD/tests/windows/quillmoor-empty-window.exe --repaint` (`bench/EmptyWindow.cpp` built for
  Windows), alternating, each under Wine in the same Wine prefix (made as the Windows tests make
  theirs, `tests/windows/wine.sh`) on a 1920 x 1080 Xvfb display of its own with openbox, every Wine
  process ended between runs. Under Wine the framework hands no repaint to the window by itself (see
  the README's Windows section): the empty window hands each of its own over as it asks for it, the
  program from its timer. Goal: at most 1.5 times the empty window.
- **Kept pixels**: the view keeps the bands and the grid as painted (the pictures resampled in them
  once for their place; a picture keeps a copy of its own only while a spinner turns), in the pixels
  of the window's image, and copies them back at the next repaint while nothing they depend on changed (`quillmoor_paint_benchmark --memory` gives the
  bytes held after a paint at scale 1 and 2; the details list them). `--resample-every-paint` turns
  that off: the rows so marked are what every repaint cost before.
- **Repaint and decoding**: `build/test/bench/quillmoor_paint_benchmark <catalogue.json>`
  (Google Benchmark, 5 repetitions, median): the populated window (a document window made as the
  installer's, holding the view) painted whole into a 1280 x 720 ARGB image as its peer paints it
  (the window, the bands, the viewport and the grid), the grid alone clipped to what its viewport
  shows, every picture of the catalogue decoded from memory one after the other (the catalogue
  worker's work beside the downloads), and the two compiled-in pictures decoded by the framework as
  the view's constructor has them decoded before the window shows; and `valgrind --tool=callgrind
  --toggle-collect=profiledWork` of %(paints)d such repaints (`--profile view|view2|grid %(paints)d`, view2 at display scale 2, after a first paint that makes what is kept) and of
  one round of decoding (`--profile decode|compiled-in 1`), with the share of instructions spent inside
  `juce::Graphics::drawImageTransformed` (pictures), `TextEngine::layOut` (text layout),
  `TextBlock::draw` (text drawing) and the copying of kept pixels back into the window's image
  (`SoftwareRendererState::copyPixels`, a `memcpy` that callgrind counts a byte at a time). `--save <file.png>` writes the painted window.

With `--before <an earlier version's benchmark build>` (`scripts/bench.sh` passes it on, also with
`--network`), that version's installer runs in every round beside this one, and its time to content
is shown beside against the same round's floor: a change measured under the same load.

Command: `bash scripts/bench.sh` (installs what is missing, builds the benchmarks into `build/test` with
`-DQUILLMOOR_BUILD_BENCHMARKS=ON`, then runs
`scripts/with-xvfb.sh python3 bench/run-benchmarks.py --build build/test --source . --results bench/RESULTS.md --runs %(runs)d`).
"""


if __name__ == "__main__":
    main()
