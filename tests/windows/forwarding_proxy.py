#!/usr/bin/env python3
"""A web proxy on 127.0.0.1 for the network tests: it reaches hosts that do not resolve, by sending
every request to one server on this machine, whatever host it names.

  forwarding_proxy.py --http-to PORT [--tls-to PORT] [--port-file FILE] [--log FILE]

A plain http request (absolute form, "GET http://host/path HTTP/1.1") goes to 127.0.0.1:<http-to>
as it came, and the rest of its connection with it; a CONNECT to any host opens a tunnel to
127.0.0.1:<tls-to>. The log gets each connection's first line ("GET http://...", "CONNECT
host:443"); the server behind counts the requests. The port file receives the proxy's port once it
listens. Standard library only; it ends with the process that started it, as the test server does.
"""

import argparse
import os
import signal
import socket
import socketserver
import sys
import threading


def pipe(source, destination):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            destination.sendall(data)
    except OSError:
        pass
    finally:
        try:
            destination.shutdown(socket.SHUT_WR)
        except OSError:
            pass


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        client = self.request
        head = b""
        while b"\r\n\r\n" not in head and len(head) < 65536:
            data = client.recv(4096)
            if not data:
                return
            head += data
        firstLine = head.split(b"\r\n", 1)[0].decode("latin-1")
        self.server.note(firstLine)

        tunnel = firstLine.upper().startswith("CONNECT ")
        port = self.server.tlsTo if tunnel else self.server.httpTo
        if port is None:
            client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        try:
            upstream = socket.create_connection(("127.0.0.1", port))
        except OSError:
            client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        with upstream:
            if tunnel:
                # What the client sent after its CONNECT request already belongs to the tunnel.
                client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                upstream.sendall(head.split(b"\r\n\r\n", 1)[1])
            else:
                upstream.sendall(head)
            back = threading.Thread(target=pipe, args=(upstream, client), daemon=True)
            back.start()
            pipe(client, upstream)
            back.join()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, httpTo, tlsTo, log):
        super().__init__(("127.0.0.1", 0), Handler)
        self.httpTo, self.tlsTo, self.log = httpTo, tlsTo, log
        self.lock = threading.Lock()

    def note(self, line):
        if self.log:
            with self.lock, open(self.log, "a", encoding="utf-8") as f:
                f.write(line + "\n")


def endWithParent():
    """Ends this process when the one that started it ends (Linux), as the test server does."""
    if sys.platform.startswith("linux"):
        import ctypes
        PR_SET_PDEATHSIG = 1
        ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--http-to", type=int, required=True)
    parser.add_argument("--tls-to", type=int)
    parser.add_argument("--port-file")
    parser.add_argument("--log")
    arguments = parser.parse_args()
    endWithParent()

    server = Server(arguments.http_to, arguments.tls_to, arguments.log)
    if arguments.port_file:
        temporary = arguments.port_file + ".part"
        with open(temporary, "w") as f:
            f.write("%d\n" % server.server_address[1])
        os.replace(temporary, arguments.port_file)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    server.serve_forever()


if __name__ == "__main__":
    main()
