#!/usr/bin/env python3
"""A small HTTP(S) server for the installer's tests and demos: it serves a catalogue and its
pictures from folders on this machine, records every request, and misbehaves on request.

Usage:
  catalogue_server.py --root DIR [--root DIR ...] [--port N] [--port-file FILE] [--log FILE]
                      [--route FROM=TO ...] [--tls-cert CERT --tls-key KEY] [--resolve-relative]

--port 0 (the default) takes a free port; --port-file receives the port once the server listens.
It listens on 127.0.0.1 only. Standard library only.

--route answers requests for the path FROM as if they asked for TO, so that a program with a
fixed address can be served any behaviour, e.g. --route /catalogue.json=/slow/3000/catalogue.json.

A request's path chooses what it gets. Prefixes can be chained, e.g. /slow/200/redirect/2/red.png:

  /slow/<ms>/<rest>          waits <ms> milliseconds, then answers <rest>
  /redirect/<n>/<rest>       answers with n redirects (302, Location a path on this server) before <rest>
  /redirect-abs/<n>/<rest>   the same with absolute Locations (scheme, host and port)
  /status/<code>/<rest>      answers <rest> with that status; an HTML page when <rest> names no file
  /empty/<rest>              200 with an empty body
  /nul/<rest>                the body of <rest> preceded by one NUL byte
  /drop-half/<rest>          announces the whole length of <rest>, sends half of it, closes the connection
  /hang/<rest>               reads the request and never answers, until the server stops
  /close/<rest>              closes the connection without answering

--resolve-relative serves JSON files with every relative "Image URL" made absolute against the
address the file was asked for, so that a catalogue naming its pictures relative to itself (the demo
catalogue) can be served as is.

Anything else names a file. It is looked up in each --root in turn, first by its whole path, then by
its last segment alone, so that an address can carry text in its path (a host name, say) and still
reach a file. The query is ignored. A path that names no file gets 404 with an HTML page.

The log gets one line per request as it arrives: the number of requests in progress at that moment
(this one included), a tab, and the request target exactly as received (path and query). A failed
TLS handshake is logged as the count, a tab and "!tls-handshake-failed <reason>".
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

ERROR_PAGE = (b"<!DOCTYPE html>\n<html><head><title>%d</title></head>"
              b"<body><h1>%d</h1><p>The page you asked for is not here.</p></body></html>\n")


class RequestLog:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.inFlight = 0

    def begin(self, text):
        with self.lock:
            self.inFlight += 1
            self.write("%d\t%s" % (self.inFlight, text))

    def end(self):
        with self.lock:
            self.inFlight -= 1

    def note(self, text):
        with self.lock:
            self.write("%d\t%s" % (self.inFlight, text))

    def write(self, line):
        if self.path:
            with open(self.path, "a", encoding="utf-8") as f:
                f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "CatalogueTestServer/1.0"
    protocol_version = "HTTP/1.0"

    def setup(self):
        super().setup()
        self.handshakeFailed = False

        if isinstance(self.request, ssl.SSLSocket):
            try:
                self.request.do_handshake()
            except (ssl.SSLError, OSError) as e:
                self.server.log.note("!tls-handshake-failed %s" % (getattr(e, "reason", None) or e))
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
        self.server.log.begin(self.path)
        self.counted = True
        try:
            path = urllib.parse.urlsplit(self.path).path
            self.answer(self.server.routes.get(path, path), self.path)
        finally:
            self.stopCounting()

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

        body = self.readFile(path)
        if body is None:
            return self.send(404, ERROR_PAGE % (404, 404), "text/html")
        if self.server.resolveRelative:
            body = self.resolveRelativeImageUrls(body, urllib.parse.urlsplit(target).path)
        return self.send(200, body)

    # --- helpers ------------------------------------------------------------------------------

    def readFile(self, path):
        relative = urllib.parse.unquote(path).lstrip("/")
        if not relative or ".." in relative.split("/"):
            return None
        for root in self.server.roots:
            for candidate in (relative, relative.split("/")[-1]):
                full = os.path.join(root, candidate)
                if candidate and os.path.isfile(full):
                    with open(full, "rb") as f:
                        return f.read()
        return None

    def resolveRelativeImageUrls(self, body, requestPath):
        try:
            document = json.loads(body)
        except ValueError:
            return body

        base = "%s://127.0.0.1:%d%s" % (self.server.scheme, self.server.server_address[1], requestPath)

        def resolve(value):
            if isinstance(value, dict):
                for key, item in value.items():
                    if key == "Image URL" and isinstance(item, str) and not urllib.parse.urlsplit(item).scheme:
                        value[key] = urllib.parse.urljoin(base, item)
                    else:
                        resolve(item)
            elif isinstance(value, list):
                for item in value:
                    resolve(item)

        resolve(document)
        return json.dumps(document, ensure_ascii=False).encode("utf-8")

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

    def __init__(self, address, roots, routes, log, tlsContext, resolveRelative=False):
        self.roots = roots
        self.resolveRelative = resolveRelative
        self.routes = routes
        self.log = log
        self.tlsContext = tlsContext
        self.scheme = "https" if tlsContext else "http"
        self.stopping = threading.Event()
        super().__init__(address, Handler)

    def get_request(self):
        connection, address = self.socket.accept()
        if self.tlsContext:
            # The handshake happens on the request's own thread (Handler.setup), so that one
            # client that stalls cannot hold up the others.
            connection = self.tlsContext.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
        return connection, address


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", action="append", required=True, help="a folder to serve (repeatable)")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--log")
    parser.add_argument("--route", action="append", default=[], help="FROM=TO (repeatable)")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--resolve-relative", action="store_true",
                        help="make relative \"Image URL\"s in served JSON absolute against the request's address")
    args = parser.parse_args()

    tlsContext = None
    if args.tls_cert:
        tlsContext = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tlsContext.load_cert_chain(args.tls_cert, args.tls_key)

    routes = dict(route.split("=", 1) for route in args.route)
    server = Server(("127.0.0.1", args.port), [os.path.abspath(r) for r in args.root], routes,
                    RequestLog(args.log), tlsContext, args.resolve_relative)

    port = server.server_address[1]
    if args.port_file:
        temporary = args.port_file + ".tmp"
        with open(temporary, "w") as f:
            f.write("%d\n" % port)
        os.replace(temporary, args.port_file)
    else:
        print(port, flush=True)

    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    finally:
        server.stopping.set()
        server.server_close()


if __name__ == "__main__":
    sys.exit(main())
