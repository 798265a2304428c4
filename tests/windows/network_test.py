#!/usr/bin/env python3
"""The Windows program's network under Wine: the system's proxy settings, and the program's own
check of secure servers (Wine's Schannel checks nothing), as a customer's machine has them.

  network_test.py proxy|tls <checker.exe> <window program.exe | -> <server script> <demo folder>

Runs in the Wine prefix WINEPREFIX (network-test.sh gives each scenario one of its own), on the
display it is run on. The checker (quillmoor-catalogue-check.exe) reads a catalogue as the program
does and prints why it could not; the window program is the storefront built to read its catalogue
from https://www.quillmoor.invalid/quillmoor-installer-json, a name that never resolves, so that
only a proxy reaches it, and says why on its standard error. "-" in its place leaves the window
runs out (to measure another build's checker alone).

  proxy  the proxy in the user's settings (HKCU ...\\Internet Settings: ProxyEnable, ProxyServer,
         ProxyOverride, AutoConfigURL, and the connection's settings that Windows' own settings
         write) carries every request that only it can deliver, plain and through a CONNECT tunnel;
         its bypass list sends addresses direct; a proxy environment variable wins over it; an
         automatic configuration script is followed, and one whose server is down or silent costs
         a bounded wait and the static proxy is used.
  tls    the table of servers the program refuses, each with the reason the Linux build gives (the
         checker's findings, the window program's standard error): an untrusted authority,
         self-signed, another host, expired, not yet valid, a common name alone, a weak key, a
         SHA-1 signature, revoked; and accepted: the test authority trusted through the prefix's
         root store, a revocation server that refuses or never answers (best effort). The
         certificates are made here with openssl, before Wine runs anything.

Each row prints what it expected and what it got; the exit code is 1 when a row failed.
"""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PYTHON = sys.executable
sys.path.insert(0, os.path.join(ROOT, "tests", "app"))

from harness import waitFor  # noqa: E402

SETTINGS_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
CONNECTIONS_KEY = SETTINGS_KEY + r"\Connections"
MAKER_HOST = "www.quillmoor.invalid"  # .invalid never resolves (RFC 2606)
WINDOW_CATALOGUE = "/quillmoor-installer-json"

failures = []


def check(condition, message):
    print(("  ok: " if condition else "  FAILED: ") + message, flush=True)
    if not condition:
        failures.append(message)
    return condition


def windowsPath(path):
    return "Z:" + path.replace("/", "\\")


class Processes:
    """The servers and proxies a scenario starts, all stopped at its end."""

    def __init__(self, work):
        self.work = work
        self.running = []
        self.count = 0

    def start(self, script, arguments, portLines=1):
        self.count += 1
        portFile = os.path.join(self.work, "port-%d" % self.count)
        process = subprocess.Popen([PYTHON, script, "--port-file", portFile] + arguments)
        self.running.append(process)
        if not waitFor(lambda: os.path.exists(portFile) and len(open(portFile).read().split()) >= portLines, 15):
            raise RuntimeError("%s did not start" % os.path.basename(script))
        return [int(port) for port in open(portFile).read().split()]

    def stopAll(self):
        for process in self.running:
            process.terminate()
        for process in self.running:
            process.wait()


class Origin:
    """A test server (tests/server/catalogue_server.py) and the requests it received."""

    def __init__(self, processes, serverScript, arguments):
        self.log = os.path.join(processes.work, "origin-%d.log" % (processes.count + 1))
        tls = "--tls-cert" in arguments
        ports = processes.start(serverScript, ["--port", "0", "--log", self.log] + arguments)
        self.port = ports[0]
        self.scheme = "https" if tls else "http"

    def url(self, path, host="127.0.0.1"):
        return "%s://%s:%d%s" % (self.scheme, host, self.port, path)

    def requests(self):
        """The request targets received since the last call (pictures and catalogues alone)."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            lines = [line.rstrip("\n").split("\t") for line in f]
        os.remove(self.log)
        return [fields[1] for fields in lines if len(fields) > 1 and not fields[1].startswith("!")
                and "proxy.pac" not in fields[1]]


class Proxy:
    """tests/windows/forwarding_proxy.py: plain requests to one origin, tunnels to another."""

    def __init__(self, processes, httpTo, tlsTo=None):
        self.log = os.path.join(processes.work, "proxy-%d.log" % (processes.count + 1))
        arguments = ["--http-to", str(httpTo), "--log", self.log]
        if tlsTo is not None:
            arguments += ["--tls-to", str(tlsTo)]
        self.port = processes.start(os.path.join(HERE, "forwarding_proxy.py"), arguments)[0]

    def connections(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            lines = [line.rstrip("\n") for line in f]
        os.remove(self.log)
        return lines


def wine(arguments, environment=None, timeout=180):
    """Runs a Windows program to its end: (exit code, standard output, standard error). Wine's
    start-up race (wine.sh) is tried once more and counted."""
    for attempt in range(2):
        result = subprocess.run(["wine"] + arguments, capture_output=True, env=environment, timeout=timeout)
        out, err = result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")
        if result.returncode == 0 or "nodrv_CreateWindow" not in err or attempt == 1:
            return result.returncode, out, err
        noteStartupRace(os.path.basename(arguments[0]))


def noteStartupRace(what):
    print("wine: start-up race (nodrv_CreateWindow) in %s: trying once more" % what, file=sys.stderr, flush=True)
    with open(os.environ.get("QUILLMOOR_WINE_RACES", os.devnull), "a") as f:
        f.write(what + "\n")


def loadRegistryFile(work, name, sections):
    """Writes sections ({key: ["\"name\"=value", ...]}) as a .reg file and loads it with regedit: one
    Wine start for many values ("name"=- removes one)."""
    path = os.path.join(work, name)
    with open(path, "w", newline="\r\n") as f:
        f.write("Windows Registry Editor Version 5.00\n")
        for key, values in sections.items():
            f.write("\n[%s]\n%s\n" % (key, "\n".join(values)))
    for attempt in range(2):
        if subprocess.run(["wine", "regedit", "/S", windowsPath(path)], capture_output=True).returncode == 0:
            subprocess.run(["wineserver", "--wait"], capture_output=True)
            return
    raise RuntimeError("regedit could not load " + name)


def connectionSettingsBlob(proxy, bypass):
    """The connection's settings as Windows' settings write them (Connections\\DefaultConnectionSettings):
    a version, a counter, the flags (direct, proxy), then each text after its length."""
    def text(value):
        data = value.encode("ascii")
        return len(data).to_bytes(4, "little") + data
    flags = 0x1 | (0x2 if proxy else 0)
    blob = (0x46).to_bytes(4, "little") + (1).to_bytes(4, "little") + flags.to_bytes(4, "little")
    return blob + text(proxy) + text(bypass) + text("") + bytes(32)


def setProxySettings(work, proxyServer=None, override=None, autoConfigUrl=None, connectionProxy=None):
    """The user's proxy settings: those not given are removed."""
    settings = {"ProxyEnable": "-", "ProxyServer": "-", "ProxyOverride": "-", "AutoConfigURL": "-"}
    connection = "-"
    if proxyServer is not None:
        settings["ProxyEnable"] = "dword:00000001"
        settings["ProxyServer"] = '"%s"' % proxyServer
    if override is not None:
        settings["ProxyOverride"] = '"%s"' % override
    if autoConfigUrl is not None:
        settings["AutoConfigURL"] = '"%s"' % autoConfigUrl
    if connectionProxy is not None:
        connection = "hex:" + ",".join("%02x" % b for b in connectionSettingsBlob(connectionProxy, ""))
    loadRegistryFile(work, "proxy-settings.reg", {
        SETTINGS_KEY.replace("HKCU", "HKEY_CURRENT_USER"): ['"%s"=%s' % item for item in settings.items()],
        CONNECTIONS_KEY.replace("HKCU", "HKEY_CURRENT_USER"): ['"DefaultConnectionSettings"=' + connection],
    })


def programEnvironment(extra=None):
    environment = {key: value for key, value in os.environ.items()
                   if key.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy", "quillmoor_catalogue_port")}
    environment.update(extra or {})
    return environment


def runChecker(checker, address, extraEnvironment=None):
    code, out, err = wine([checker, address], programEnvironment(extraEnvironment))
    return code, out


class Authority:
    """A certificate authority of the test's own, with openssl (as the unit tests' is)."""

    def __init__(self, folder, name, openssl):
        self.folder, self.openssl = folder, openssl
        os.makedirs(folder)
        open(self.path("index.txt"), "w").close()
        with open(self.path("serial"), "w") as f:
            f.write("01\n")
        with open(self.path("ca.cnf"), "w") as f:
            f.write("\n".join(["[ ca ]", "default_ca = test", "[ test ]", "database = " + self.path("index.txt"),
                               "new_certs_dir = " + folder, "serial = " + self.path("serial"), "default_md = sha256",
                               "policy = anything", "copy_extensions = copy", "unique_subject = no",
                               "[ anything ]", "commonName = supplied"]) + "\n")
        # The authority signs with RSA: Wine 8's crypt32 at times finds an ECDSA signature invalid
        # (a certificate that passed one run failed the next, "trust status 0x8"), which would make
        # every row's reason a matter of chance.
        self.run("req", "-x509", "-newkey", "rsa:2048", "-nodes",
                 "-keyout", self.path("ca.key"), "-out", self.path("ca.pem"), "-days", "2", "-subj", "/CN=" + name,
                 "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    def path(self, name):
        return os.path.join(self.folder, name)

    def run(self, *arguments):
        subprocess.run([self.openssl] + list(arguments), check=True, capture_output=True)

    def sign(self, name, commonName, alternativeNames, key="ec", since="20250101000000Z", until="20400101000000Z",
             hash="sha256", revocationList=None):
        request = ["req", "-new", "-newkey", key, "-nodes", "-keyout", self.path(name + ".key"),
                   "-out", self.path(name + ".csr"), "-subj", "/CN=" + commonName]
        if key == "ec":
            request += ["-pkeyopt", "ec_paramgen_curve:prime256v1"]
        if alternativeNames:
            request += ["-addext", "subjectAltName=" + alternativeNames]
        if revocationList:
            request += ["-addext", "crlDistributionPoints=URI:" + revocationList]
        self.run(*request)
        self.run("ca", "-batch", "-config", self.path("ca.cnf"), "-cert", self.path("ca.pem"), "-keyfile", self.path("ca.key"),
                 "-in", self.path(name + ".csr"), "-out", self.path(name + ".pem"), "-startdate", since, "-enddate", until,
                 "-md", hash, "-notext")
        return self.path(name + ".pem"), self.path(name + ".key")

    def revoke(self, name, revocationListFile):
        """Revokes name's certificate and writes the authority's revocation list (DER) to the file."""
        self.run("ca", "-config", self.path("ca.cnf"), "-cert", self.path("ca.pem"), "-keyfile", self.path("ca.key"),
                 "-revoke", self.path(name + ".pem"))
        self.run("ca", "-config", self.path("ca.cnf"), "-cert", self.path("ca.pem"), "-keyfile", self.path("ca.key"),
                 "-gencrl", "-crldays", "2", "-out", self.path("crl.pem"))
        self.run("crl", "-in", self.path("crl.pem"), "-outform", "DER", "-out", revocationListFile)

    def trustInPrefix(self, work):
        """Adds the authority to the prefix's trusted roots: a .reg file of the root store's entry
        (the certificate's SHA-1 as its name, its DER in a serialized property 0x20), loaded with
        regedit, since Wine's certutil does not add to stores."""
        der = subprocess.run([self.openssl, "x509", "-in", self.path("ca.pem"), "-outform", "DER"],
                             check=True, capture_output=True).stdout
        blob = (0x20).to_bytes(4, "little") + (1).to_bytes(4, "little") + len(der).to_bytes(4, "little") + der
        key = r"HKEY_LOCAL_MACHINE\Software\Microsoft\SystemCertificates\Root\Certificates" + "\\" + hashlib.sha1(der).hexdigest().upper()
        loadRegistryFile(work, "trust.reg", {key: ['"Blob"=hex:' + ",".join("%02x" % b for b in blob)]})


class WindowRun:
    """The window program, until its catalogue is shown or has failed (its status file), then
    closed as its close button would close it."""

    def __init__(self, program, work):
        self.program, self.work = program, work

    def run(self):
        """(status, the program's own lines on standard error, exit code)."""
        for attempt in range(2):
            status = os.path.join(self.work, "status")
            errors = os.path.join(self.work, "window.err")
            for path in (status, errors):
                if os.path.exists(path):
                    os.remove(path)
            with open(errors, "wb") as errorFile:
                app = subprocess.Popen(["wine", self.program], stderr=errorFile, stdout=subprocess.DEVNULL,
                                       env=programEnvironment({"QUILLMOOR_STATUS_FILE": windowsPath(status)}))
                said = waitFor(lambda: os.path.exists(status) and open(status).read().strip() or app.poll() is not None, 120)
                code = None
                found = subprocess.run(["bash", os.path.join(ROOT, "scripts", "find-window.sh"), str(app.pid), "20"],
                                       capture_output=True, text=True)
                if found.returncode == 0 and found.stdout.strip():
                    subprocess.run([PYTHON, os.path.join(HERE, "send-close-message.py"), found.stdout.strip()])
                try:
                    code = app.wait(30)
                except subprocess.TimeoutExpired:
                    app.kill()
                    app.wait()
            text = open(errors, encoding="utf-8", errors="replace").read()
            if attempt == 0 and not os.path.exists(status) and "nodrv_CreateWindow" in text:
                noteStartupRace("network test window")
                continue
            lines = [line for line in text.splitlines() if line.startswith("quillmoor-installer:")]
            statusText = open(status).read().split() if os.path.exists(status) else []
            return (statusText[0] if statusText else ("ended" if said is True else "nothing")), lines, code


def countForms(targets):
    """(requests in a proxy's absolute form, requests in a server's own form)."""
    absolute = sum(1 for target in targets if target.startswith("http"))
    return absolute, len(targets) - absolute


#==================================================================================================
def proxyScenario(checker, window, serverScript, demo, work, openssl):
    processes = Processes(work)
    try:
        authority = Authority(os.path.join(work, "authority"), "Quillmoor test authority", openssl)
        makerCertificate = authority.sign("maker", MAKER_HOST, "DNS:" + MAKER_HOST)
        otherCertificate = authority.sign("other", "other.example", "DNS:other.example")
        authority.trustInPrefix(work)

        pacFolder = os.path.join(work, "pac")
        os.makedirs(pacFolder)
        common = ["--root", demo, "--resolve-relative", "--route", WINDOW_CATALOGUE + "=/catalogue.json"]
        maker = Origin(processes, serverScript, common + ["--root", pacFolder, "--public-base", "http://" + MAKER_HOST])
        secureMaker = Origin(processes, serverScript, common + ["--public-base", "https://" + MAKER_HOST,
                                                                "--tls-cert", makerCertificate[0], "--tls-key", makerCertificate[1]])
        otherHost = Origin(processes, serverScript, common + ["--tls-cert", otherCertificate[0], "--tls-key", otherCertificate[1]])
        local = Origin(processes, serverScript, common)
        proxy = Proxy(processes, maker.port, secureMaker.port)
        proxyToOther = Proxy(processes, maker.port, otherHost.port)
        localProxy = Proxy(processes, local.port)

        with open(os.path.join(pacFolder, "proxy.pac"), "w") as f:
            f.write('function FindProxyForURL(url, host) {\n'
                    '    return shExpMatch(host, "*.invalid") ? "PROXY 127.0.0.1:%d" : "DIRECT";\n}\n' % proxy.port)

        plainAddress = "http://%s/catalogue.json" % MAKER_HOST
        secureAddress = "https://%s/catalogue.json" % MAKER_HOST
        viaProxy = "127.0.0.1:%d" % proxy.port
        viaLocalProxy = "127.0.0.1:%d" % localProxy.port

        # name, settings, environment, address, the server that answers, (through the proxy, direct)
        rows = [
            ("no proxy settings: the maker's site cannot be reached", {}, None, plainAddress, maker, (0, 0)),
            ("the static proxy (ProxyEnable, ProxyServer)", {"proxyServer": viaProxy}, None, plainAddress, maker, (13, 0)),
            ("the connection's settings, as Windows' settings write them", {"connectionProxy": viaProxy}, None, plainAddress, maker, (13, 0)),
            ("a proxy per scheme, https through its tunnel", {"proxyServer": "http=%s;https=%s" % (viaProxy, viaProxy)}, None,
             secureAddress, secureMaker, (13, 0)),
            ("an automatic configuration script (AutoConfigURL)", {"autoConfigUrl": maker.url("/proxy.pac")}, None, plainAddress, maker, (13, 0)),
            ("the script's server refuses: the static proxy", {"autoConfigUrl": "http://127.0.0.1:9/proxy.pac", "proxyServer": viaProxy},
             None, plainAddress, maker, (13, 0)),
            ("the script's server never answers: the static proxy, after a bounded wait",
             {"autoConfigUrl": maker.url("/hang/proxy.pac"), "proxyServer": viaProxy}, None, plainAddress, maker, (13, 0)),
            ("the bypass list names 127.0.0.1: direct", {"proxyServer": viaLocalProxy, "override": "<-loopback>;127.0.0.1"}, None,
             local.url("/catalogue.json"), local, (0, 13)),
            ("the bypass list without it: through the proxy", {"proxyServer": viaLocalProxy, "override": "<-loopback>"}, None,
             local.url("/catalogue.json"), local, (13, 0)),
            ("a wildcard in the bypass list: direct", {"proxyServer": viaLocalProxy, "override": "<-loopback>;127.0.*"}, None,
             local.url("/catalogue.json"), local, (0, 13)),
            ("<local>: a name without a dot direct, the pictures at 127.0.0.1 through the proxy",
             {"proxyServer": viaLocalProxy, "override": "<-loopback>;<local>"}, None, local.url("/catalogue.json", "localhost"), local, (12, 1)),
            ("loopback addresses direct without a bypass list, as Windows has them", {"proxyServer": viaLocalProxy}, None,
             local.url("/catalogue.json"), local, (0, 13)),
            ("http_proxy in the environment wins over the settings", {"proxyServer": viaProxy}, {"http_proxy": "http://" + viaLocalProxy},
             plainAddress, local, (13, 0)),
            ("no_proxy in the environment holds for the settings' proxy", {"proxyServer": viaLocalProxy, "override": "<-loopback>"},
             {"no_proxy": "127.0.0.1"}, local.url("/catalogue.json"), local, (0, 13)),
        ]

        for name, settings, environment, address, answering, (expectedProxied, expectedDirect) in rows:
            print("== %s" % name, flush=True)
            setProxySettings(work, **settings)
            started = time.monotonic()
            code, out = runChecker(checker, address, environment)
            seconds = time.monotonic() - started
            for origin in (maker, secureMaker, local):
                if origin is not answering:
                    check(origin.requests() == [], "no request reached another server")
            proxied, direct = countForms(answering.requests())
            if answering is secureMaker:
                tunnels = proxy.connections()
                check(tunnels and all(line == "CONNECT %s:443 HTTP/1.1" % MAKER_HOST for line in tunnels),
                      "the requests went through CONNECT tunnels to %s:443 (%s)" % (MAKER_HOST, tunnels))
                proxied, direct = proxied + direct, 0
            if expectedProxied + expectedDirect == 0:
                check(code == 2 and "host not found" in out, "the catalogue's host was not found (exit code %d)" % code)
            else:
                check("info catalogue: 12 of 12 pictures shown" in out, "the catalogue and its 12 pictures were read (exit code %d)" % code)
            check((proxied, direct) == (expectedProxied, expectedDirect),
                  "%d requests through the proxy and %d direct (expected %d and %d), in %.1f s"
                  % (proxied, direct, expectedProxied, expectedDirect, seconds))
            for p in (proxy, proxyToOther, localProxy):
                p.connections()

        print("== the tunnel leads to a server certified for another host: refused", flush=True)
        setProxySettings(work, proxyServer="127.0.0.1:%d" % proxyToOther.port)
        code, out = runChecker(checker, secureAddress)
        check(code == 2 and "secure connection failed: the server's certificate is for another host" in out,
              "refused for the certificate's host (exit code %d): %s" % (code, out.strip().splitlines()[:1]))
        check(otherHost.requests() == [], "no request went out through the tunnel")

        if window != "-":
            print("== the window: its catalogue and pictures through the proxy's tunnel", flush=True)
            setProxySettings(work, proxyServer=viaProxy)
            status, said, code = WindowRun(window, work).run()
            requests = secureMaker.requests()
            check(status == "shown", "the storefront was shown (status %s)" % status)
            check(len(requests) == 13, "13 requests through the tunnel (%d)" % len(requests))
            check(said == [], "the program said nothing on its standard error (%s)" % said)
            check(code == 0, "the close button ended it with exit code 0 (%s)" % code)
    finally:
        processes.stopAll()


#==================================================================================================
def tlsScenario(checker, window, serverScript, demo, work, openssl):
    processes = Processes(work)
    try:
        revocationFolder = os.path.join(work, "revocation")
        os.makedirs(revocationFolder)
        revocationServer = Origin(processes, serverScript, ["--root", revocationFolder])

        authority = Authority(os.path.join(work, "authority"), "Quillmoor test authority", openssl)
        stranger = Authority(os.path.join(work, "stranger"), "Unknown authority", openssl)
        names = "DNS:%s,IP:127.0.0.1" % MAKER_HOST
        later = ("20400101000000Z", "20410101000000Z")
        past = ("20200101000000Z", "20210101000000Z")
        silentRevocationList = "http://127.0.0.1:%d/hang/silent.crl" % revocationServer.port

        # name, certificate and key, server options, the reason refused (None: accepted), routes
        sound = authority.sign("sound", MAKER_HOST, names)
        selfSignedKey = os.path.join(work, "self-signed.key")
        selfSigned = (os.path.join(work, "self-signed.pem"), selfSignedKey)
        subprocess.run([openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                        "-keyout", selfSignedKey, "-out", selfSigned[0], "-days", "2", "-subj", "/CN=" + MAKER_HOST,
                        "-addext", "subjectAltName=" + names], check=True, capture_output=True)
        # Two revoked certificates, one per route: Wine remembers a revoked certificate's status as
        # good once it has been checked (cryptnet's revocation cache), so each is checked once.
        revocationList = os.path.join(revocationFolder, "authority.crl")
        revoked = [authority.sign("revoked-" + route, MAKER_HOST, names, revocationList=revocationServer.url("/authority.crl"))
                   for route in ("checker", "window")]
        for route in ("checker", "window"):
            authority.revoke("revoked-" + route, revocationList)
        both = ("checker", "window")
        rows = [
            ("an authority this machine does not trust", stranger.sign("stranger", MAKER_HOST, names), [],
             "the server's certificate is from an authority this machine does not trust", both),
            ("self-signed", selfSigned, [], "the server's certificate is self-signed: no authority this machine trusts vouches for it", both),
            ("for another host", authority.sign("other-host", "other.example", "DNS:other.example"), [],
             "the server's certificate is for another host", both),
            ("expired", authority.sign("expired", MAKER_HOST, names, since=past[0], until=past[1]), [],
             "the server's certificate has expired", both),
            ("not yet valid", authority.sign("not-yet-valid", MAKER_HOST, names, since=later[0], until=later[1]), [],
             "the server's certificate is not valid yet (or this machine's clock is behind)", both),
            ("the host in the subject's common name alone", authority.sign("common-name", "127.0.0.1", ""), [],
             "the server's certificate names its host only as its subject's common name, without a subject alternative name, which browsers refuse too",
             ("checker",)),
            ("a key too weak", authority.sign("weak-key", MAKER_HOST, names, key="rsa:1024"), ["--tls-weak"],
             "the server's certificate has a key too weak to be trusted", both),
            ("signed with SHA-1", authority.sign("sha-1", MAKER_HOST, names, hash="sha1"), ["--tls-weak"],
             "the server's certificate is signed with a weak hash (SHA-1 or MD5)", both),
            ("revoked by its authority, read by the checker", revoked[0], [], "the server's certificate has been revoked", ("checker",)),
            ("revoked by its authority, read by the window", revoked[1], [], "the server's certificate has been revoked", ("window",)),
            ("its revocation server refuses: accepted (best effort)",
             authority.sign("revocation-refused", MAKER_HOST, names, revocationList="http://127.0.0.1:9/refused.crl"), [], None, both),
            ("its revocation server never answers: accepted after a bounded wait",
             authority.sign("revocation-silent", MAKER_HOST, names, revocationList=silentRevocationList), [], None, both),
            ("sound, from the authority the prefix's root store trusts", sound, [], None, both),
        ]

        common = ["--root", demo, "--resolve-relative", "--route", WINDOW_CATALOGUE + "=/catalogue.json"]

        def serve(certificate, options):
            origin = Origin(processes, serverScript, common + ["--tls-cert", certificate[0], "--tls-key", certificate[1]] + options)
            proxy = Proxy(processes, revocationServer.port, origin.port)
            return origin, proxy

        def tryRow(name, origin, proxy, reason, routes):
            if "checker" in routes:
                started = time.monotonic()
                code, out = runChecker(checker, origin.url("/catalogue.json"))
                seconds = time.monotonic() - started
                requests = origin.requests()
                if reason is None:
                    check("info catalogue: 12 of 12 pictures shown" in out and len(requests) == 13,
                          "checker: the catalogue and its 12 pictures read, %d requests, in %.1f s" % (len(requests), seconds))
                else:
                    said = "secure connection failed: " + reason
                    check(code == 2 and said in out, "checker: refused, \"%s\" (exit code %d; %s)"
                          % (said, code, [line for line in out.splitlines() if "catalogue" in line][:1]))
                    check(requests == [], "checker: no request was sent (%d)" % len(requests))
            if "window" in routes and window != "-":
                setProxySettings(work, proxyServer="127.0.0.1:%d" % proxy.port)
                status, said, code = WindowRun(window, work).run()
                requests = origin.requests()
                if reason is None:
                    check(status == "shown" and said == [], "window: shown, nothing said (status %s; %s)" % (status, said))
                else:
                    expected = "quillmoor-installer: catalogue https://%s%s: " % (MAKER_HOST, WINDOW_CATALOGUE)
                    check(status == "failed" and any(line.startswith(expected) and line.endswith(reason) for line in said),
                          "window: not shown, its standard error says \"%s\" (status %s; %s)" % (reason, status, said))
                    check(requests == [], "window: no request was sent (%d)" % len(requests))
                check(code == 0, "window: closed with exit code 0 (%s)" % code)

        # Before its authority is trusted, the sound certificate is refused as any unknown one.
        origin, proxy = serve(sound, [])
        print("== sound, before the prefix trusts its authority", flush=True)
        tryRow("sound, untrusted", origin, proxy, "the server's certificate is from an authority this machine does not trust", both)
        authority.trustInPrefix(work)

        for name, certificate, options, reason, routes in rows:
            print("== %s" % name, flush=True)
            origin, proxy = serve(certificate, options)
            tryRow(name, origin, proxy, reason, routes)

        # The pictures of a sound catalogue on a server certified for another host: each is refused
        # in the session that read the catalogue, the later ones over the same server's connection.
        print("== pictures from a server certified for another host, one session", flush=True)
        pictures = Origin(processes, serverScript, ["--root", demo, "--tls-cert", rows[2][1][0], "--tls-key", rows[2][1][1]])
        origin = Origin(processes, serverScript, common + ["--public-base", pictures.url(""), "--tls-cert", sound[0], "--tls-key", sound[1]])
        code, out = runChecker(checker, origin.url("/catalogue.json"))
        refused = [line for line in out.splitlines()
                   if "\"Image URL\": not shown" in line and line.endswith("secure connection failed: the server's certificate is for another host")]
        check(len(refused) == 12, "each of the 12 pictures refused for the certificate's host (%d)" % len(refused))
        check(pictures.requests() == [], "no picture was requested")
    finally:
        processes.stopAll()


def main():
    scenario, checker, window, serverScript, demo = sys.argv[1:6]
    openssl = shutil.which("openssl")
    work = tempfile.mkdtemp(prefix="quillmoor-network-")
    try:
        if scenario == "proxy":
            proxyScenario(checker, window, serverScript, demo, work, openssl)
        elif scenario == "tls":
            tlsScenario(checker, window, serverScript, demo, work, openssl)
        else:
            raise SystemExit("unknown scenario " + scenario)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
