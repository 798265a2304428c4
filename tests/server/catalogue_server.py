#!/usr/bin/env python3
"""A small HTTP(S) server for the installer's tests and demos: it serves a catalogue and its
pictures from folders on this machine, records every request, and misbehaves on request.

Usage:
  catalogue_server.py --root DIR [--root DIR ...] [--port N] [--port-file FILE] [--log FILE]
                      [--sent-log FILE] [--route FROM=TO ...] [--tls-cert CERT --tls-key KEY [--tls-port N]
                      [--tls-weak] [--tls-only-1.0] [--tls-close-in-handshake]] [--resolve-relative [--public-base ADDRESS]]

--port 0 (the default) takes a free port; --port-file receives the port once the server listens.
It listens on 127.0.0.1 only. Standard library only. On Linux it ends when the process that started
it ends, however that ends (a test killed by its time-out, say), so that no server outlives its test.

With --tls-cert and --tls-key the server speaks HTTPS. With --tls-port as well it speaks plain
HTTP on --port and HTTPS on --tls-port (0: a free one), and the port file gets both ports, the
plain one on the first line, the secure one on the second. --tls-weak lets it serve a certificate
the TLS library's security level refuses (a small key, a SHA-1 signature), --tls-only-1.0 makes it
speak TLS 1.0 alone, and --tls-close-in-handshake makes it close each connection after the client's
first handshake message.

--resolve-relative turns every "Image URL" of a served file that is a relative address
("pictures/a.png") into an absolute one on this server ("http://127.0.0.1:<port>/pictures/a.png",
relative to the server's root), so that a catalogue written for any server can be served as it
is. Nothing else in the file changes. With --public-base the addresses start with that instead
("http://127.0.0.1:9000", say: a proxy in front of this server).

--route answers requests for the path FROM as if they asked for TO, so that a program with a
fixed address can be served any behaviour, e.g. --route /catalogue.json=/slow/3000/catalogue.json.

A request's path chooses what it gets. Prefixes can be chained, e.g. /slow/200/redirect/2/red.png:

  /slow/<ms>/<rest>          waits <ms> milliseconds, then answers <rest>
  /redirect/<n>/<rest>       answers with n redirects (302, Location a path on this server) before <rest>
  /redirect-abs/<n>/<rest>   the same with absolute Locations (scheme, host and port)
  /status/<code>/<rest>      answers <rest> with that status; an HTML page when <rest> names no file
  /empty/<rest>              200 with an empty body
  /blank-png/<w>/<h>/<rest>  a black w x h PNG of 1 bit a pixel, uncompressed: its bytes depend on its size alone
  /nul/<rest>                the body of <rest> preceded by one NUL byte
  /drop-half/<rest>          announces the whole length of <rest>, sends half of it, closes the connection
  /hang/<rest>               reads the request and never answers, until the server stops
  /close/<rest>              closes the connection without answering
  /stall/<rest>              sends the headers of <rest> (status, whole length), then nothing, until the server stops
  /reset-half/<rest>         announces the whole length of <rest>, sends half of it, resets the connection (RST)
  /length/<n>/<rest>         sends all of <rest> under a Content-Length of n bytes, then closes
  /pad/<mb>/<rest>           a body of <mb> MiB of JSON white space followed by <rest> (nothing when <rest> is empty)
  /loop/<rest>               redirects to itself, for ever
  /redirect-host/<host>/<rest>  redirects to http://<host>/<rest>
  /redirect-tls/<rest>       redirects to <rest> on the server's HTTPS port (see --tls-port)
  /redirect-to/<address>     redirects to <address>, percent-encoded as one path segment (file%3A%2F%2F%2Fetc)
  /trickle/<ms>/<rest>       sends the headers of <rest>, then its body one byte every <ms> milliseconds
  /drip/<n>/<ms>/<rest>      sends the headers of <rest>, then its body n bytes every <ms> milliseconds
  /trickle-headers/<ms>/<rest>  sends a status line, then header lines ("X: 1") one byte every <ms>
                             milliseconds for a minute, then the headers and body of <rest>
  /silent-redirect/<n>/<ms>/<rest>  answers with n redirects, each after <ms> milliseconds of silence, before <rest>
  /pad-unannounced/<mb>/<rest>  /pad/ without a Content-Length: the body ends when the connection closes
  /gzip-transfer/<mb>/       <mb> MiB of JSON white space sent gzip-compressed as "Transfer-Encoding: gzip, chunked"
                             (256 MiB take 255 KB)
  /header-flood/lines/<rest> 100,000 header lines before the answer of <rest>
  /header-flood/line/<rest>  one header line of 100 MiB before the answer of <rest>
  /close-after/<rest>        answers <rest> as if the connection stayed open, then closes it
  /connection-close/<rest>   answers <rest> with "Connection: close", then closes the connection

Anything else names a file. It is looked up in each --root in turn, first by its whole path, then by
its last segment alone, so that an address can carry text in its path (a host name, say) and still
reach a file. The query is ignored. A path that names no file gets 404 with an HTML page.

The server speaks HTTP/1.1 and keeps connections open between requests, as web servers do, unless a
misbehaviour above closes them.

--sent-log gets one line per request once its answer has ended, however it ended: the request target,
a tab, and the bytes of the answer (headers and body) that the server handed to the connection.

The log gets one line per request as it arrives: the number of requests in progress at that moment
(this one included), a tab, the request target exactly as received (path and query), a tab, and
the client's port, which tells the connections apart. A failed TLS handshake is logged as the count,
a tab, "!tls-handshake-failed <reason>", a tab and the port.
"""

import argparse
import ctypes
import http.server
import os
import re
import signal
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import zlib
import warnings

# An "Image URL" entry of a catalogue and its text (escapes included), and an address with a scheme.
IMAGE_URL_VALUE = re.compile(rb'("Image URL"\s*:\s*")((?:[^"\\]|\\.)*)(")')
ABSOLUTE_ADDRESS = re.compile(rb"^[A-Za-z][A-Za-z0-9+.-]*:")

ERROR_PAGE = (b"<!DOCTYPE html>\n<html><head><title>%d</title></head>"
              b"<body><h1>%d</h1><p>The page you asked for is not here.</p></body></html>\n")


def makeBlankPng(width, height):
    """A black greyscale PNG of 1 bit a pixel whose rows are stored in deflate's uncompressed blocks,
    so that its bytes are the same whatever zlib this machine has."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    rows = (b"\0" + bytes((width + 7) // 8)) * height
    blocks = b""
    for start in range(0, max(len(rows), 1), 65535):
        part = rows[start:start + 65535]
        last = 1 if start + 65535 >= len(rows) else 0
        blocks += struct.pack("<BHH", last, len(part), len(part) ^ 0xffff) + part
    stream = b"\x78\x01" + blocks + struct.pack(">I", zlib.adler32(rows) & 0xffffffff)
    header = struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", stream) + chunk(b"IEND", b"")


class RequestLog:
    def __init__(self, path, sentPath=None):
        self.path = path
        self.sentPath = sentPath
        self.lock = threading.Lock()
        self.inFlight = 0

    def begin(self, text, port):
        with self.lock:
            self.inFlight += 1
            self.write("%d\t%s\t%d" % (self.inFlight, text, port))

    def end(self):
        with self.lock:
            self.inFlight -= 1

    def noteSent(self, target, count):
        if self.sentPath:
            with self.lock:
                with open(self.sentPath, "a", encoding="utf-8") as f:
                    f.write("%s\t%d\n" % (target, count))

    def note(self, text, port):
        with self.lock:
            self.write("%d\t%s\t%d" % (self.inFlight, text, port))

    def write(self, line):
        if self.path:
            with open(self.path, "a", encoding="utf-8") as f:
                f.write(line + "\n")


class CountingWriter:
    """The connection's writer, counting the bytes it has handed on."""

    def __init__(self, inner):
        self.inner = inner
        self.count = 0

    def write(self, data):
        written = self.inner.write(data)
        self.count += len(data)
        return written

    def flush(self):
        self.inner.flush()

    def __getattr__(self, name):
        # Everything else (closed, close) as the writer itself has it.
        return getattr(self.inner, name)


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "CatalogueTestServer/1.0"
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this, a kept-alive connection would hold
    # each answer's last bytes back until the client's delayed acknowledgement of the first.
    disable_nagle_algorithm = True

    def setup(self):
        super().setup()
        self.wfile = CountingWriter(self.wfile)
        self.handshakeFailed = False

        if self.server.closeInHandshake:
            # Reads the client's first handshake message, then closes without an answer.
            try:
                self.request.recv(4096)
            except OSError:
                pass
            self.server.log.note("!tls-handshake-failed closed in the handshake", self.client_address[1])
            self.handshakeFailed = True
        elif isinstance(self.request, ssl.SSLSocket):
            try:
                self.request.do_handshake()
            except (ssl.SSLError, OSError) as e:
                self.server.log.note("!tls-handshake-failed %s" % (getattr(e, "reason", None) or e), self.client_address[1])
                self.handshakeFailed = True

    def handle(self):
        if not self.handshakeFailed:
            try:
                super().handle()
            except (ConnectionError, ssl.SSLError, socket.timeout):
                pass

    def finish(self):
        # The connection may already be shut by a misbehaviour, or by the client.
        try:
            super().finish()
        except (OSError, ValueError):
            pass

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.server.log.begin(self.path, self.client_address[1])
        self.counted = True
        self.wfile.count = 0
        try:
            path = urllib.parse.urlsplit(self.path).path
            self.answer(self.server.routes.get(path, path), self.path)
        finally:
            self.stopCounting()
            self.server.log.noteSent(self.path, self.wfile.count)

    def stopCounting(self):
        # Called before the last bytes go out: a client that waits for a whole answer before its
        # next request then never finds this one still counted.
        if self.counted:
            self.counted = False
            self.server.log.end()

    # --- behaviours --------------------------------------------------------------------------

    def answer(self, path, target):
        parts = path.lstrip("/").split("/")
        head, rest = parts[0], parts[1:]
        restPath = "/" + "/".join(rest)
        query = target[len(path):]

        if head == "slow" and rest and rest[0].isdigit():
            time.sleep(int(rest[0]) / 1000.0)
            return self.answer("/" + "/".join(rest[1:]), target)

        if head in ("redirect", "redirect-abs") and rest and rest[0].isdigit():
            n = int(rest[0])
            if n == 0:
                return self.answer("/" + "/".join(rest[1:]), target)
            location = "/%s/%d/%s%s" % (head, n - 1, "/".join(rest[1:]), query)
            if head == "redirect-abs":
                location = "%s://127.0.0.1:%d%s" % (self.server.scheme, self.server.server_address[1], location)
            return self.send(302, b"", extraHeaders=[("Location", location)])

        if head == "status" and rest and rest[0].isdigit():
            code = int(rest[0])
            body = self.readFile("/" + "/".join(rest[1:]))
            if body is None:
                return self.send(code, ERROR_PAGE % (code, code), "text/html")
            return self.send(code, body)

        if head == "empty":
            return self.send(200, b"")

        if head == "blank-png" and len(rest) >= 2 and rest[0].isdigit() and rest[1].isdigit():
            return self.send(200, makeBlankPng(int(rest[0]), int(rest[1])), "image/png")

        if head == "nul":
            return self.send(200, b"\0" + (self.readFile(restPath) or b""))

        if head == "drop-half":
            body = self.readFile(restPath) or b""
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.stopCounting()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.closeEarly()
            return

        if head == "hang":
            self.server.stopping.wait()
            return

        if head == "close":
            self.stopCounting()
            self.closeEarly()
            return

        if head == "stall":
            body = self.readFile(restPath) or b""
            self.send_response(200)
            self.send_header("Content-Type", self.guessType())
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            self.server.stopping.wait()
            return

        if head == "reset-half":
            body = self.readFile(restPath) or b""
            self.send_response(200)
            self.send_header("Content-Type", self.guessType())
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.stopCounting()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.resetConnection()
            return

        if head == "length" and rest and rest[0].isdigit():
            body = self.readFile("/" + "/".join(rest[1:])) or b""
            self.send_response(200)
            self.send_header("Content-Type", self.guessType())
            self.send_header("Content-Length", rest[0])
            self.end_headers()
            self.stopCounting()
            self.wfile.write(body)
            self.wfile.flush()
            self.closeEarly()
            return

        if head == "pad" and rest and rest[0].isdigit():
            tail = self.readFile("/" + "/".join(rest[1:])) or b""
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(int(rest[0]) * 1024 * 1024 + len(tail)))
            self.end_headers()
            self.stopCounting()
            self.writePadding(int(rest[0]))
            self.wfile.write(tail)
            return

        if head == "loop":
            return self.send(302, b"", extraHeaders=[("Location", path + query)])

        if head == "redirect-host" and rest:
            location = "http://%s/%s%s" % (rest[0], "/".join(rest[1:]), query)
            return self.send(302, b"", extraHeaders=[("Location", location)])

        if head == "redirect-to" and rest:
            return self.send(302, b"", extraHeaders=[("Location", urllib.parse.unquote(rest[0]))])

        if head == "trickle" and rest and rest[0].isdigit():
            body = self.readFile("/" + "/".join(rest[1:])) or b""
            self.send_response(200)
            self.send_header("Content-Type", self.guessType())
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            for i in range(len(body)):
                if i == len(body) - 1:
                    self.stopCounting()
                time.sleep(int(rest[0]) / 1000.0)
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
            return

        if head == "drip" and len(rest) > 1 and rest[0].isdigit() and rest[1].isdigit():
            body = self.readFile("/" + "/".join(rest[2:])) or b""
            step = max(1, int(rest[0]))
            self.send_response(200)
            self.send_header("Content-Type", self.guessType())
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            for i in range(0, len(body), step):
                if i + step >= len(body):
                    self.stopCounting()
                time.sleep(int(rest[1]) / 1000.0)
                self.wfile.write(body[i:i + step])
                self.wfile.flush()
            return

        if head == "trickle-headers" and rest and rest[0].isdigit():
            interval = int(rest[0]) / 1000.0
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            line = b"X: 1\r\n"
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not self.server.stopping.is_set():
                for i in range(len(line)):
                    time.sleep(interval)
                    self.wfile.write(line[i:i + 1])
                    self.wfile.flush()
            body = self.readFile("/" + "/".join(rest[1:])) or b""
            self.stopCounting()
            self.wfile.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
            return

        if head == "silent-redirect" and len(rest) > 1 and rest[0].isdigit() and rest[1].isdigit():
            n = int(rest[0])
            time.sleep(int(rest[1]) / 1000.0)
            if n == 0:
                return self.answer("/" + "/".join(rest[2:]), target)
            location = "/silent-redirect/%d/%s/%s%s" % (n - 1, rest[1], "/".join(rest[2:]), query)
            return self.send(302, b"", extraHeaders=[("Location", location)])

        if head == "pad-unannounced" and rest and rest[0].isdigit():
            tail = self.readFile("/" + "/".join(rest[1:])) or b""
            self.close_connection = True
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Connection", "close")
            self.end_headers()
            self.stopCounting()
            self.writePadding(int(rest[0]))
            self.wfile.write(tail)
            self.wfile.flush()
            self.closeEarly()
            return

        if head == "gzip-transfer" and rest and rest[0].isdigit():
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Transfer-Encoding", "gzip, chunked")
            self.end_headers()
            self.stopCounting()
            compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
            chunk = b" " * (1024 * 1024)
            for i in range(int(rest[0]) + 1):
                data = compressor.compress(chunk) if i < int(rest[0]) else compressor.flush()
                if data:
                    self.wfile.write(b"%x\r\n" % len(data) + data + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
            return

        if head == "header-flood" and rest and rest[0] in ("lines", "line"):
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            if rest[0] == "lines":
                for i in range(0, 100000, 1000):
                    self.wfile.write(b"".join(b"X-Flood-%d: v\r\n" % j for j in range(i, i + 1000)))
            else:
                self.wfile.write(b"X-Flood: ")
                for _ in range(100):
                    self.wfile.write(b"v" * (1024 * 1024))
                self.wfile.write(b"\r\n")
            body = self.readFile("/" + "/".join(rest[1:])) or b""
            self.stopCounting()
            self.wfile.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
            return

        if head == "close-after":
            self.answer(restPath, target)
            self.wfile.flush()
            self.closeEarly()
            return

        if head == "connection-close":
            body = self.readFile(restPath)
            self.close_connection = True
            if body is None:
                return self.send(404, ERROR_PAGE % (404, 404), "text/html", extraHeaders=[("Connection", "close")])
            return self.send(200, body, extraHeaders=[("Connection", "close")])

        if head == "redirect-tls" and self.server.tlsPort:
            location = "https://127.0.0.1:%d%s%s" % (self.server.tlsPort, restPath, query)
            return self.send(302, b"", extraHeaders=[("Location", location)])

        body = self.readFile(path)
        if body is None:
            return self.send(404, ERROR_PAGE % (404, 404), "text/html")
        return self.send(200, body)

    # --- helpers ------------------------------------------------------------------------------

    def writePadding(self, mebibytes):
        # In pieces of 64 KiB, so that the count of bytes sent is close to what the client took.
        piece = b" \t\r\n" * (16 * 1024)
        for _ in range(mebibytes * 16):
            self.wfile.write(piece)

    def readFile(self, path):
        relative = urllib.parse.unquote(path).lstrip("/")
        if not relative or ".." in relative.split("/"):
            return None
        for root in self.server.roots:
            for candidate in (relative, relative.split("/")[-1]):
                full = os.path.join(root, candidate)
                if candidate and os.path.isfile(full):
                    with open(full, "rb") as f:
                        return self.resolveRelative(f.read())
        return None

    def resolveRelative(self, body):
        # Byte by byte, so that whatever else the catalogue holds (broken UTF-8, raw NULs) is
        # served exactly as written.
        if not self.server.resolveRelative:
            return body
        root = ("%s://127.0.0.1:%d/" % (self.server.scheme, self.server.server_address[1])).encode()
        if self.server.publicBase:
            root = (self.server.publicBase.rstrip("/") + "/").encode()

        def resolve(match):
            address = match.group(2)
            if not address or ABSOLUTE_ADDRESS.match(address):
                return match.group(0)
            return match.group(1) + root + address.lstrip(b"/") + match.group(3)

        return IMAGE_URL_VALUE.sub(resolve, body)

    def send(self, code, body, contentType=None, extraHeaders=()):
        self.send_response(code)
        self.send_header("Content-Type", contentType or self.guessType())
        self.send_header("Content-Length", str(len(body)))
        for name, value in extraHeaders:
            self.send_header(name, value)
        self.stopCounting()
        self.end_headers()
        self.wfile.write(body)

    def guessType(self):
        path = urllib.parse.urlsplit(self.path).path.lower()
        for ending, kind in ((".json", "application/json"), (".png", "image/png"), (".jpg", "image/jpeg"),
                             (".jpeg", "image/jpeg"), (".gif", "image/gif")):
            if path.endswith(ending):
                return kind
        return "application/octet-stream"

    def resetConnection(self):
        # SO_LINGER with a zero time-out: closing sends RST instead of an orderly end.
        self.close_connection = True
        try:
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        except OSError:
            pass

    def closeEarly(self):
        # An orderly end of the connection after what was sent, so that it all arrives.
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_WR)
        except OSError:
            pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, roots, routes, log, tlsContext, resolveRelative, stopping):
        self.roots = roots
        self.routes = routes
        self.log = log
        self.tlsContext = tlsContext
        self.scheme = "https" if tlsContext else "http"
        self.resolveRelative = resolveRelative
        self.stopping = stopping
        self.tlsPort = None
        self.publicBase = None
        self.closeInHandshake = False
        super().__init__(address, Handler)

    def get_request(self):
        connection, address = self.socket.accept()
        if self.tlsContext and not self.closeInHandshake:
            # The handshake happens on the request's own thread (Handler.setup), so that one
            # client that stalls cannot hold up the others.
            connection = self.tlsContext.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
        return connection, address


def stopWithParent():
    """Asks the kernel for SIGTERM when the parent process ends (Linux); ends now if it has already."""
    parent = os.getppid()
    try:
        PR_SET_PDEATHSIG = 1
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0) != 0:
            print("catalogue_server: prctl failed, errno %d" % ctypes.get_errno(), file=sys.stderr)
    except (OSError, AttributeError):
        return
    if os.getppid() != parent:
        sys.exit(0)


def main():
    stopWithParent()
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", action="append", required=True, help="a folder to serve (repeatable)")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--log")
    parser.add_argument("--sent-log", help="a line per answer once it has ended: its target and the bytes sent")
    parser.add_argument("--route", action="append", default=[], help="FROM=TO (repeatable)")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--tls-port", type=int, help="with --tls-cert: HTTP on --port and HTTPS on this port")
    parser.add_argument("--tls-weak", action="store_true",
                        help="with --tls-cert: also serve what the TLS library's security level refuses (keys too small, SHA-1)")
    parser.add_argument("--tls-only-1.0", dest="tls_only_1_0", action="store_true", help="with --tls-cert: speak TLS 1.0 alone")
    parser.add_argument("--tls-close-in-handshake", action="store_true",
                        help="with --tls-cert: close every connection after the client's first handshake message")
    parser.add_argument("--resolve-relative", action="store_true",
                        help="serve catalogues with relative \"Image URL\"s made absolute on this server")
    parser.add_argument("--public-base", help="with --resolve-relative: the start of the addresses made absolute")
    args = parser.parse_args()

    tlsContext = None
    if args.tls_cert:
        tlsContext = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        if args.tls_weak or args.tls_only_1_0:
            tlsContext.set_ciphers("DEFAULT:@SECLEVEL=0")
        if args.tls_only_1_0:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", DeprecationWarning) # as it should be, but the point here
                tlsContext.minimum_version = ssl.TLSVersion.TLSv1
                tlsContext.maximum_version = ssl.TLSVersion.TLSv1
        tlsContext.load_cert_chain(args.tls_cert, args.tls_key)

    routes = dict(route.split("=", 1) for route in args.route)
    roots = [os.path.abspath(r) for r in args.root]
    log = RequestLog(args.log, args.sent_log)
    stopping = threading.Event()

    servers = []
    if tlsContext and args.tls_port is not None:
        servers.append(Server(("127.0.0.1", args.port), roots, routes, log, None, args.resolve_relative, stopping))
        servers.append(Server(("127.0.0.1", args.tls_port), roots, routes, log, tlsContext, args.resolve_relative, stopping))
        servers[0].tlsPort = servers[1].server_address[1]
    else:
        servers.append(Server(("127.0.0.1", args.port), roots, routes, log, tlsContext, args.resolve_relative, stopping))

    for server in servers:
        server.publicBase = args.public_base
        server.closeInHandshake = bool(server.tlsContext) and args.tls_close_in_handshake

    ports = "".join("%d\n" % server.server_address[1] for server in servers)
    if args.port_file:
        temporary = args.port_file + ".tmp"
        with open(temporary, "w") as f:
            f.write(ports)
        os.replace(temporary, args.port_file)
    else:
        print(ports, end="", flush=True)

    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()

    try:
        servers[0].serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    finally:
        stopping.set()
        for server in servers:
            server.server_close()


if __name__ == "__main__":
    sys.exit(main())
