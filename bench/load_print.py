#!/usr/bin/env python3
"""Load on the running service: the calibration page posted to /print (printer
as_pdf, so every job renders and saves a file) from several kept-alive
connections at once for a bounded time, beside the same load of GET /healthz.
Reports requests per second and the median and 99th-percentile latency.

    bench/load_print.py [--binary build/quorvel] [--connections 8] [--seconds 10]

Python 3 standard library only; the service runs in service mode on a free
loopback port with its own temporary directories (tests/integration/harness.py).
"""

import argparse
import asyncio
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "integration"))
import harness  # noqa: E402

CALIBRATE = json.dumps({"template": "calibrate"}).encode()


def request_bytes(method, path, body=b""):
    head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    if body:
        head += f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n"
    return head.encode() + b"\r\n" + body


async def read_reply(reader):
    """Reads one reply; returns its status."""
    head = await reader.readuntil(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    length = 0
    for line in lines[1:]:
        name, _, value = line.partition(":")
        if name.lower() == "content-length":
            length = int(value)
    await reader.readexactly(length)
    return status


async def timed_exchange(reader, writer, payload, latencies, failures):
    """Sends one request and reads its reply, adding the time taken to `latencies`
    and a status other than 200 to `failures`."""
    started = time.perf_counter()
    writer.write(payload)
    status = await read_reply(reader)
    latencies.append(time.perf_counter() - started)
    if status != 200:
        failures.append(status)


async def worker(port, payload, deadline, latencies, failures):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    try:
        while time.monotonic() < deadline:
            await timed_exchange(reader, writer, payload, latencies, failures)
    finally:
        writer.close()


async def run_load(port, payload, connections, seconds):
    latencies, failures = [], []
    started = time.monotonic()
    deadline = started + seconds
    await asyncio.gather(*(worker(port, payload, deadline, latencies, failures)
                           for _ in range(connections)))
    return latencies, failures, time.monotonic() - started


def report(name, latencies, failures, elapsed):
    ordered = sorted(latencies)
    p99 = ordered[min(len(ordered) - 1, int(len(ordered) * 0.99))] if ordered else 0.0
    median = statistics.median(ordered) if ordered else 0.0
    print(f"{name:<14} {len(ordered):>8} requests {len(ordered) / elapsed:>10.1f} req/s "
          f"p50 {median * 1000:>8.2f} ms  p99 {p99 * 1000:>8.2f} ms  failures {len(failures)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=os.environ.get("QUORVEL_BIN", "build/quorvel"))
    parser.add_argument("--connections", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    os.environ["QUORVEL_BIN"] = os.path.abspath(args.binary)

    with harness.Service(env={"ZEFRAN_PRINTER_NAME": "as_pdf"}) as svc:
        svc.start()
        svc.wait_listening()
        print(f"{args.connections} connections, {args.seconds:g} s each load")
        for name, payload in (("POST /print", request_bytes("POST", "/print", CALIBRATE)),
                              ("GET /healthz", request_bytes("GET", "/healthz"))):
            result = asyncio.run(run_load(svc.port, payload, args.connections, args.seconds))
            report(name, *result)
        svc.stop()


if __name__ == "__main__":
    main()
