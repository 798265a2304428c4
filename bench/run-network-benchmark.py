#!/usr/bin/env python3
"""Time to content over a network with a round-trip time, HTTP and HTTPS, against its floor; writes
the table into a Markdown file's network section.

  run-network-benchmark.py --build BUILD --source SOURCE --results FILE [--runs N] [--rtts 0,20,50,100]
                           [--before BUILD]

Needs an X display and the benchmark build folder (see run-benchmarks.py). For each scheme, catalogue
and round-trip time, tests/server/catalogue_server.py serves the catalogue on 127.0.0.1 behind
bench/latency_proxy.py, which charges a round trip per exchange and a handshake per new connection;
the catalogue's picture addresses name the proxy, so that every request crosses it. Over HTTPS the
server has a certificate of its own, which the HTTPS benchmark build and curl are told to trust.

  Program: process start until the apply step has installed the catalogue (the benchmark build's
    probe), quillmoor-installer-bench or quillmoor-installer-bench-https.
  Floor: one curl process fetching the catalogue and then every picture one after the other over
    one kept-alive connection, plus the program's own time to first frame in the same run.
  Ratio: the median of the runs' own ratios, program and floor run side by side.
  --before: the benchmark build of an earlier version of the program, run in every round beside this
    one (same servers, same moment's load), its time to content and ratio shown beside this one's.
"""

import argparse
import datetime
import importlib.util
import os
import signal
import subprocess
import sys
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
moduleSpec = importlib.util.spec_from_file_location("runbenchmarks", os.path.join(here, "run-benchmarks.py"))
bench = importlib.util.module_from_spec(moduleSpec)
moduleSpec.loader.exec_module(bench)

BEGIN, END = "<!-- network benchmark -->", "<!-- end of network benchmark -->"
GOAL = 1.2


def waitForFile(path, process, what):
    deadline = time.monotonic() + 20
    while not os.path.exists(path):
        if time.monotonic() > deadline or process.poll() is not None:
            raise RuntimeError("%s did not start" % what)
        time.sleep(0.02)


class Network:
    """The catalogue server on a free port and the proxy on the port the program downloads from."""

    def __init__(self, source, work, catalogue, scheme, proxyPort, rtt, certificate):
        for name in ("server-port", "proxy-port"):
            if os.path.exists(os.path.join(work, name)):
                os.remove(os.path.join(work, name))
        self.base = "%s://127.0.0.1:%d" % (scheme, proxyPort)
        command = [sys.executable, os.path.join(source, "tests", "server", "catalogue_server.py"),
                   "--root", catalogue.folder, "--port", "0", "--port-file", os.path.join(work, "server-port"),
                   "--route", "/quillmoor-installer-json=/catalogue.json", "--resolve-relative",
                   "--public-base", self.base]
        if scheme == "https":
            command += ["--tls-cert", certificate[0], "--tls-key", certificate[1]]
        self.server = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.proxy = None
        waitForFile(os.path.join(work, "server-port"), self.server, "the catalogue server")
        with open(os.path.join(work, "server-port")) as f:
            serverPort = int(f.readline())
        self.proxy = subprocess.Popen([sys.executable, os.path.join(here, "latency_proxy.py"), "--listen", str(proxyPort),
                                       "--to", str(serverPort), "--rtt", str(rtt),
                                       "--port-file", os.path.join(work, "proxy-port")],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        waitForFile(os.path.join(work, "proxy-port"), self.proxy, "the latency proxy")

    def stop(self):
        for p in (self.proxy, self.server):
            if p is not None:
                p.terminate()
                p.wait()


def runCurl(network, catalogue, certificate):
    """One curl process, every request one after the other over one kept-alive connection."""
    urls = [network.base + "/quillmoor-installer-json"]
    urls += [urllib.parse.urljoin(network.base + "/", p) for p in catalogue.pictures]
    command = ["curl", "--silent", "--fail"]
    if certificate:
        command += ["--cacert", certificate]
    for url in urls:
        command += ["--output", "/dev/null", url]
    start = time.monotonic_ns()
    completed = subprocess.run(command, stdin=subprocess.DEVNULL)
    elapsed = (time.monotonic_ns() - start) / 1e6
    if completed.returncode != 0:
        raise RuntimeError("curl failed with %d" % completed.returncode)
    return elapsed, len(urls)


def makeCertificate(work):
    cert, key = os.path.join(work, "bench-cert.pem"), os.path.join(work, "bench-key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
    return cert, key


def writeSection(path, text):
    block = BEGIN + "\n" + text + END + "\n"
    existing = ""
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            existing = f.read()
    if BEGIN in existing and END in existing:
        before, rest = existing.split(BEGIN, 1)
        after = rest.split(END, 1)[1].lstrip("\n")
        existing = before + block + ("\n" + after if after else "")
    elif "## What is measured" in existing:
        before, after = existing.split("## What is measured", 1)
        existing = before + block + "\n## What is measured" + after
    else:
        existing += ("\n" if existing else "") + block
    with open(path, "w", encoding="utf-8") as f:
        f.write(existing)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--rtts", default="0,20,50,100")
    parser.add_argument("--port", type=int, default=47621, help="the benchmark build's HTTP port; HTTPS uses the next")
    parser.add_argument("--before", help="an earlier version's benchmark build (same ports), run beside this one")
    args = parser.parse_args()

    # Stopped from outside, the servers and proxies still end with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("run-network-benchmark: stopped"))

    if "DISPLAY" not in os.environ:
        sys.exit("run-network-benchmark: needs an X display (scripts/bench.sh starts one)")

    build, source = os.path.abspath(args.build), os.path.abspath(args.source)
    before = os.path.abspath(args.before) if args.before else None
    work = os.path.join(build, "bench-work")
    os.makedirs(work, exist_ok=True)
    large = os.path.join(build, "bench-data", "forty-plugins")
    if not os.path.exists(os.path.join(large, "catalogue.json")):
        bench.log("Drawing the 40-plug-in catalogue's pictures in %s" % large)
        subprocess.run(["bash", os.path.join(source, "bench", "make-catalogue.sh"), large, "40"], check=True)

    catalogues = [bench.Catalogue("demo", os.path.join(source, "demo"), source),
                  bench.Catalogue("forty-plugins", large, source)]
    certificate = makeCertificate(work)
    rtts = [int(r) for r in args.rtts.split(",")]
    loadBefore = bench.loadAverage()
    rows = []

    for scheme in ("http", "https"):
        programName = "quillmoor-installer-bench" + ("-https" if scheme == "https" else "")
        program = os.path.join(build, "bench", programName)
        port = args.port + (1 if scheme == "https" else 0)
        os.environ["QUILLMOOR_BENCH_CERTIFICATE"] = certificate[0]

        for catalogue in catalogues:
            for rtt in rtts:
                bench.log("%s, %s, RTT %d ms: %d runs of the installer and curl, side by side"
                          % (scheme.upper(), catalogue.name, rtt, args.runs))
                network = Network(source, work, catalogue, scheme, port, rtt, certificate)
                apps, curls, earlier = [], [], []
                try:
                    runCurl(network, catalogue, certificate[0])   # warms the server and the file cache
                    for run in range(args.runs):
                        beforeFirst = before and run % 2 == 1
                        if beforeFirst:
                            earlier.append(bench.runWindow(before, os.path.join(before, "bench", programName), 0, True))
                        apps.append(bench.runWindow(build, program, 0, True))
                        curls.append(runCurl(network, catalogue, certificate[0])[0])
                        if before and not beforeFirst:
                            earlier.append(bench.runWindow(before, os.path.join(before, "bench", programName), 0, True))
                        bench.log("  run %d: content %.1f ms (curl %.1f ms + first frame %.1f ms)%s"
                                  % (run + 1, apps[-1]["catalogue-applied"], curls[-1], apps[-1]["frame"],
                                     ", before: content %.1f ms" % earlier[-1]["catalogue-applied"] if before else ""))
                finally:
                    network.stop()

                content = bench.median([a["catalogue-applied"] for a in apps])
                curl = bench.median(curls)
                frame = bench.median([a["frame"] for a in apps])
                ratio = bench.median([a["catalogue-applied"] / (c + a["frame"]) for a, c in zip(apps, curls)])
                # The earlier version against the same runs' floors, curl beside each of its runs.
                beforeColumns = ""
                if before:
                    beforeContent = bench.median([a["catalogue-applied"] for a in earlier])
                    beforeRatio = bench.median([a["catalogue-applied"] / (c + a["frame"]) for a, c in zip(earlier, curls)])
                    beforeColumns = " %.0f ms | %.2f |" % (beforeContent, beforeRatio)
                rows.append((scheme.upper(), catalogue.name, 1 + len(catalogue.pictures), rtt,
                             content, curl, frame, ratio, beforeColumns))

    beforeHeader = " Before: time to content | Before: ratio |" if before else ""
    table = ("| Scheme | Catalogue | Requests | RTT | Program, time to content | Floor: curl, one kept-alive connection | "
             "+ first frame | Ratio | Goal <= %.1f |%s\n|---|---|---|---|---|---|---|---|---|%s\n"
             % (GOAL, beforeHeader, "---|---|" if before else ""))
    table += "".join("| %s | %s | %d | %d ms | %.0f ms | %.0f ms | %.0f ms | %.2f | %s |%s\n"
                     % (s, c, n, r, p, f, fr, q, "yes" if q <= GOAL else "**no** (+%.0f %%)" % (100 * (q / GOAL - 1)), b)
                     for s, c, n, r, p, f, fr, q, b in rows)
    print(table)

    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    text = ("## Time to content over a network\n\n"
            "Written by `bash scripts/bench.sh --network` (`bench/run-network-benchmark.py`); do not edit by hand.\n\n"
            "- Date: %s\n- Machine: %s\n- Load average (1 min) before and after: %s and %s\n"
            "- Runs: %d per row, program and floor alternating; medians, the ratio is the median of the runs' own ratios\n"
            % (now, bench.machineDescription(), loadBefore, bench.loadAverage(), args.runs))
    if before:
        text += ("- Before: `%s`, the benchmark build of the version before, run in every round beside this one "
                 "(first or second in turn), against the same round's curl\n" % os.path.relpath(before, source))
    text += "\n"
    text += table + "\n"
    text += ("Every request crosses `bench/latency_proxy.py` on 127.0.0.1, which delays each byte by half the "
             "round-trip time each way and each new connection by one more round trip (its TCP handshake); "
             "over HTTPS the TLS handshake's flights pay their round trips the same way. The program is "
             "`quillmoor-installer-bench` (HTTP) or `quillmoor-installer-bench-https` (HTTPS, trusting the "
             "benchmark server's own certificate, which the program as shipped never does); time to content "
             "ends when its apply step has installed the catalogue. The floor is one `curl --silent --fail "
             "--output /dev/null URL ...` process (with `--cacert` over HTTPS) making the same requests one "
             "after another over one kept-alive connection, plus the program's own first frame in the same run.\n\n")
    writeSection(args.results, text)


if __name__ == "__main__":
    main()
