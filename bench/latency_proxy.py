#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that puts a network's round-trip time between its clients and a server,
for the network benchmark.

  latency_proxy.py --listen PORT --to PORT --rtt MS [--kbit-per-second N] [--port-file FILE]

Every new connection pays one round trip before anything passes (the TCP handshake a real network
charges before the client's first byte can leave), and every byte takes half a round trip each way,
so that each exchange (request and answer, each TLS handshake flight) costs a whole round trip.
Bytes in flight keep their order; a direction does not wait for the other. Either end closing is
passed on after the same delay. With --kbit-per-second each direction of a connection carries at
most that many kilobits a second, as a slow link would (the program's requests of one run share
one connection, so this is the link's rate). Standard library only.
"""

import argparse
import asyncio
import os
import sys


async def pump(reader, writer, delay, bytesPerSecond):
    """Carries one direction: what arrives is written delay seconds later, in order, and no faster
    than bytesPerSecond (None: as fast as it comes)."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()
    linkFreeAt = [loop.time()]

    async def deliver():
        while True:
            due, data = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if data is None:
                try:
                    writer.write_eof()
                except (OSError, RuntimeError):
                    pass
                return
            pieces = [data] if not bytesPerSecond else [data[i:i + 1024] for i in range(0, len(data), 1024)]
            for piece in pieces:
                if bytesPerSecond:
                    # Each piece takes the link for its own length at the rate.
                    linkFreeAt[0] = max(linkFreeAt[0], loop.time()) + len(piece) / bytesPerSecond
                    wait = linkFreeAt[0] - loop.time()
                    if wait > 0:
                        await asyncio.sleep(wait)
                writer.write(piece)
                try:
                    await writer.drain()
                except (ConnectionError, OSError):
                    return

    delivering = asyncio.ensure_future(deliver())
    try:
        while True:
            data = await reader.read(65536)
            await queue.put((loop.time() + delay, data if data else None))
            if not data:
                break
    except (ConnectionError, OSError):
        await queue.put((loop.time() + delay, None))
    await delivering


async def serve(clientReader, clientWriter, target, rtt, bytesPerSecond):
    halfRtt = rtt / 2
    try:
        # The handshake: the client's first byte reaches the server one round trip later than it
        # would over loopback, on top of its own half round trip.
        await asyncio.sleep(rtt)
        serverReader, serverWriter = await asyncio.open_connection("127.0.0.1", target)
    except OSError:
        clientWriter.close()
        return
    try:
        await asyncio.gather(pump(clientReader, serverWriter, halfRtt, bytesPerSecond),
                             pump(serverReader, clientWriter, halfRtt, bytesPerSecond))
    finally:
        for w in (clientWriter, serverWriter):
            try:
                w.close()
            except OSError:
                pass


async def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--listen", type=int, required=True)
    parser.add_argument("--to", type=int, required=True)
    parser.add_argument("--rtt", type=float, required=True, help="round-trip time in milliseconds")
    parser.add_argument("--kbit-per-second", type=float, help="the link's rate in each direction")
    parser.add_argument("--port-file")
    args = parser.parse_args()

    rtt = args.rtt / 1000.0
    bytesPerSecond = args.kbit_per_second * 1000 / 8 if args.kbit_per_second else None
    server = await asyncio.start_server(lambda r, w: serve(r, w, args.to, rtt, bytesPerSecond), "127.0.0.1", args.listen,
                                        reuse_address=True)
    port = server.sockets[0].getsockname()[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write("%d\n" % port)
        os.replace(args.port_file + ".tmp", args.port_file)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        sys.exit(asyncio.run(main()))
    except KeyboardInterrupt:
        pass
