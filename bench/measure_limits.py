#!/usr/bin/env python3
"""Measures the program under the bounds on what a catalogue may cost, for the README's limits
table: for each case, the time from start until the storefront shows (or the catalogue fails),
and the program's peak memory and CPU time by then.

  scripts/with-xvfb.sh python3 bench/measure_limits.py <build folder> [case ...]

The catalogues of large pictures are kept at the size the screen draws them: run those with
QUILLMOOR_SCREEN=<width>x<height> (scripts/with-xvfb.sh) for each screen size measured.

It runs the test build's quillmoor-installer-local-catalogue against tests/server/catalogue_server.py
(behind bench/latency_proxy.py for the slow-link cases), one case after another; without case
names, all of them. Linux only (it reads /proc). The worst cases take about 2 minutes each.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
serverScript = os.path.join(top, "tests", "server", "catalogue_server.py")
proxyScript = os.path.join(top, "bench", "latency_proxy.py")


def plugin(i, picture):
    return {"Name": "Plug-in %d" % i, "Description": "Made for measuring", "Image URL": picture,
            "Product Page URL": "https://www.quillmoor.example/p%d" % i, "MAC URL": "https://www.quillmoor.example/m%d" % i}


def writeCatalogues(folder):
    demo = json.load(open(os.path.join(top, "demo", "catalogue.json")))
    shutil.copytree(os.path.join(top, "demo", "pictures"), os.path.join(folder, "pictures"))
    shutil.copy(os.path.join(top, "demo", "catalogue.json"), os.path.join(folder, "demo.json"))

    # Forty plug-ins with the demo's pictures, each asked for on its own (a query tells them apart).
    plugins = demo["Plugins"]
    forty = dict(demo, Plugins=[dict(plugins[i % len(plugins)], Name="Plug-in %d" % i,
                                     **{"Image URL": plugins[i % len(plugins)]["Image URL"] + "?n=%d" % i})
                                for i in range(40)])
    json.dump(forty, open(os.path.join(folder, "forty.json"), "w"))

    def banners(picture):
        return [{"Image URL": picture, "Link URL": "https://www.quillmoor.example/"}]

    # A banner trickling a byte every 25 s, then 13 plug-ins each just above the minimum rate
    # (1100 bytes every 20 s) that would take minutes.
    json.dump({"Main Banners": banners("trickle/25000/noise.png"), "Footers": [],
               "Plugins": [plugin(i, "drip/1100/20000/noise.png?n=%d" % i) for i in range(13)]},
              open(os.path.join(folder, "slow.json"), "w"))

    # 13 pictures of 300 MiB each, without a length: each stopped at a picture's cap.
    json.dump({"Main Banners": banners("red.png"), "Footers": [],
               "Plugins": [plugin(i, "pad-unannounced/300/?n=%d" % i) for i in range(13)]},
              open(os.path.join(folder, "large.json"), "w"))

    # 13 pictures behind five redirects each, every hop after 29 s of silence.
    json.dump({"Main Banners": banners("red.png"), "Footers": [],
               "Plugins": [plugin(i, "silent-redirect/5/29000/red.png?n=%d" % i) for i in range(13)]},
              open(os.path.join(folder, "silent.json"), "w"))

    # 500 plug-ins with 1024 x 1024 pictures (the test build's fixtures: progressive JPEGs of ten
    # scans, 16-bit and 8-bit PNGs, baseline JPEGs), two banners and two footers 2560 x 800.
    bigBanners = [{"Image URL": "big-plasma-banner.png?n=%d" % i, "Link URL": "https://www.quillmoor.example/"} for i in range(2)]
    mixed = ["big-plasma-progressive.jpg"] * 440 + ["big-plasma-16.png"] * 20 + ["big-plasma-8.png"] * 20 + ["big-plasma.jpg"] * 20
    for name, pictures in (("big500", mixed), ("big500-progressive", ["big-plasma-progressive.jpg"] * 500),
                           ("big500-16-bit", ["big-plasma-16.png"] * 500)):
        json.dump({"Main Banners": bigBanners, "Footers": bigBanners,
                   "Plugins": [plugin(i, picture + "?n=%d" % i) for i, picture in enumerate(pictures)]},
                  open(os.path.join(folder, name + ".json"), "w"))


CASES = [
    # name, the catalogue's path, the link's kbit/s (None: loopback), what ends the case
    ("demo over 1 Mbit/s, 100 ms round trip", "/demo.json", 1000),
    ("45 pictures over 1 Mbit/s, 100 ms round trip", "/forty.json", 1000),
    ("13 pictures just above the minimum rate", "/slow.json", None),
    ("13 pictures behind redirects silent 29 s before each hop", "/silent.json", None),
    ("13 pictures of 300 MiB without a length", "/large.json", None),
    ("250 MiB catalogue with its length", "/pad/250/", None),
    ("250 MiB catalogue without a length", "/pad-unannounced/250/", None),
    ("256 MiB inflated from 255 KB of gzip", "/gzip-transfer/256/", None),
    ("100,000 header lines", "/header-flood/lines/demo.json", None),
    ("a header line of 100 MiB", "/header-flood/line/demo.json", None),
    ("500 plug-ins of 1024 x 1024, 440 of them progressive JPEG", "/big500.json", None),
    ("500 plug-ins of 1024 x 1024 progressive JPEG", "/big500-progressive.json", None),
    ("500 plug-ins of 1024 x 1024 16-bit PNG", "/big500-16-bit.json", None),
]


def waitForFile(path, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and open(path).read().strip():
            return open(path).read().split()
        time.sleep(0.05)
    raise RuntimeError("no " + path)


def measure(build, folder, work, name, path, kbit):
    for f in ("port", "proxy-port", "status", "sent"):
        if os.path.exists(os.path.join(work, f)):
            os.remove(os.path.join(work, f))

    fixtures = os.path.join(build, "tests", "fixtures")
    serverArgs = [sys.executable, serverScript, "--root", folder, "--root", fixtures, "--port-file", os.path.join(work, "port"),
                  "--sent-log", os.path.join(work, "sent"), "--resolve-relative", "--route", "/quillmoor-installer-json=" + path]
    processes = []

    try:
        if kbit:
            # The proxy's port is chosen first, so that the catalogue's addresses can name it.
            proxyPort = 47700 + os.getpid() % 200
            serverArgs += ["--public-base", "http://127.0.0.1:%d" % proxyPort]
        processes.append(subprocess.Popen(serverArgs, stderr=subprocess.DEVNULL))
        port = int(waitForFile(os.path.join(work, "port"))[0])

        if kbit:
            processes.append(subprocess.Popen([sys.executable, proxyScript, "--listen", str(proxyPort), "--to", str(port),
                                               "--rtt", "100", "--kbit-per-second", str(kbit),
                                               "--port-file", os.path.join(work, "proxy-port")]))
            port = int(waitForFile(os.path.join(work, "proxy-port"))[0])

        env = dict(os.environ, QUILLMOOR_CATALOGUE_PORT=str(port), QUILLMOOR_STATUS_FILE=os.path.join(work, "status"))
        start = time.time()
        said = open(os.path.join(work, "stderr"), "w+")
        app = subprocess.Popen([os.path.join(build, "tests", "quillmoor-installer-local-catalogue")], env=env,
                               stderr=said)
        processes.append(app)
        outcome = waitForFile(os.path.join(work, "status"), 600)[0]
        elapsed = time.time() - start

        status = open("/proc/%d/status" % app.pid).read()
        peak = int([line for line in status.splitlines() if line.startswith("VmHWM:")][0].split()[1])
        fields = open("/proc/%d/stat" % app.pid).read().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

        sent = 0
        if os.path.exists(os.path.join(work, "sent")):
            time.sleep(0.5)
            sent = sum(int(line.rsplit("\t", 1)[1]) for line in open(os.path.join(work, "sent")) if "\t" in line)

        said.seek(0)
        failed = sum(1 for line in said if ": picture " in line)
        said.close()
        print("%-58s %-6s %7.2f s  peak %4d MB  CPU %5.2f s  server sent %.1f MB  pictures failed %d"
              % (name, outcome, elapsed, peak // 1024, cpu, sent / 1e6, failed), flush=True)
    finally:
        for p in reversed(processes):
            p.kill()
            p.wait()


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2:]
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "root")
        os.makedirs(folder)
        writeCatalogues(folder)
        for name, path, kbit in CASES:
            if not wanted or any(w in name for w in wanted):
                measure(build, folder, work, name, path, kbit)
    return 0


if __name__ == "__main__":
    sys.exit(main())
