#!/usr/bin/env python3
"""A throwaway RFC 3161 timestamp server on 127.0.0.1, for the signing test:

    timestamp-server.py <openssl> <folder>

answers each timestamp request (an HTTP POST of application/timestamp-query) with openssl's `ts
-reply`, signed by the timestamping certificate and key in <folder> (tsa.pem, tsa.key, with the
chain in ca.pem and the settings in tsa.cnf). Prints the port it listens on, then serves until it
is stopped."""

import http.server
import os
import subprocess
import sys
import tempfile

openssl, folder = sys.argv[1], sys.argv[2]


class TimestampHandler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "query.tsq"), "wb") as out:
                out.write(query)
            result = subprocess.run([openssl, "ts", "-reply", "-config", os.path.join(folder, "tsa.cnf"),
                                     "-queryfile", os.path.join(work, "query.tsq"),
                                     "-signer", os.path.join(folder, "tsa.pem"), "-inkey", os.path.join(folder, "tsa.key"),
                                     "-chain", os.path.join(folder, "ca.pem"), "-out", os.path.join(work, "reply.tsr")],
                                    cwd=folder, capture_output=True)
            if result.returncode != 0:
                self.send_error(500, "openssl ts -reply failed")
                sys.stderr.write(result.stderr.decode("utf-8", "replace"))
                return
            with open(os.path.join(work, "reply.tsr"), "rb") as reply:
                body = reply.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), TimestampHandler)
print(server.server_address[1], flush=True)
server.serve_forever()
