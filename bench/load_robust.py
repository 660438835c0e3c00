#!/usr/bin/env python3
"""Robustness load on the running service, with the figures it reaches:

  slow-heads   connections that send half a request line and then nothing, while
               GET /healthz and POST /print are timed one after another until the
               server has dropped them all (its limit for a request head is 5 s);
  websockets   /pcname WebSocket connections held open at once, each greeted and
               each answered once more, while /healthz still answers;
  stalled-bodies
               connections that each send a /print head and most of a 1 MiB body,
               then nothing: resident memory idle, at its highest, and 15 s after
               the body's time limit (10 s), how many the server dropped, and
               /healthz timed throughout;
  large-heads  kept-alive connections that each sent one head of about 900 KB
               and were answered, then idle: resident memory with them idle;
  mix          every document of examples/*.json and the calibration page posted
               to /print (printer as_pdf) from kept-alive connections for a while:
               requests per second, latencies, failures, resident memory sampled
               every second, and the open file descriptors before and after;
  unread-previews
               clients with a small receive buffer that each POST /preview for a
               settlement whose PDF is about 16 MiB (its currency symbol, 800 KB of
               random text, is printed 27 times) and never read the reply:
               resident memory idle, at its highest, and 15 s after the reply's
               time limit (30 s unless --reply-time-limit) passed for the last of
               them, and how many connections the server still holds then;
  guarantor-previews
               concurrent POST /preview of a promissory note with 100,000
               guarantors (a 300 KB request, far past the page limit): the replies
               by status, the time each took, and resident memory at its highest;
  teller-flood flooding connections that each post a 99-page promissory note to
               /print (printer as_pdf) as fast as they are answered, counting a 503
               and going on after a short pause, while one teller posts a 1-page
               /print every 200 ms: the teller's wait (p50, p99, max), its failures
               and 503s, and the flood's answers by kind.

    bench/load_robust.py [--binary build/quorvel | --wine build-win/quorvel.exe]
                         [all|slow-heads|websockets|stalled-bodies|large-heads|mix|
                          unread-previews|guarantor-previews|teller-flood]
                         [--slow 200] [--websockets 1000] [--stalled 3000]
                         [--large-heads 1000]
                         [--connections 16] [--seconds 600] [--warmup 30]
                         [--unread 100] [--reply-time-limit SECONDS]
                         [--guarantor-previews 15] [--flooders 1000]
                         [--flood-seconds 30] [--flood-warmup 5] [--service-cores 2]
                         [--port 0]

The service runs in service mode on a free loopback port with its own
temporary directories (tests/integration/harness.py), started with an open-file
soft limit of 1024 as on a default Linux session, pinned to the first
--service-cores cores this process may use (0: not pinned) while this process
moves to the others. --reply-time-limit passes -reply-time-limit to the
service; without it nothing is passed and its default is assumed, so that a
build without the option runs the scenario too. The scenarios are functions
that tests/integration/test_robust_load.py runs in a shortened form.
With --wine the service is the Windows build run under wine, in the wine prefix
its tests use (wine/ beside quorvel.exe), with the console host the tests start
it from when it was built (tests/windows/quorvel_console_host.exe); its figures
are those of the quorvel.exe process itself, and no open-file limit is set (the
Windows build has its own connection cap).
Linux only (/proc, resource limits); Python 3 standard library only.
"""

import argparse
import asyncio
import base64
import collections
import glob
import http.client
import json
import multiprocessing
import os
import random
import resource
import select
import shlex
import socket
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
import harness  # noqa: E402
from http_wsclient import WebSocket  # noqa: E402
from load_print import read_reply, request_bytes, timed_exchange  # noqa: E402

HEADER_LIMIT = 5.0  # seconds the server waits for a request head
BODY_LIMIT = 10.0  # seconds the server waits for a request body after its head
STALLED_BODY = 1 << 20  # the Content-Length of a stalled body
STALLED_SENT = STALLED_BODY - (4 << 10)  # how much of it is sent
SERVICE_FILE_LIMIT = 1024  # soft open-file limit the service starts with
REPLY_LIMIT = 30.0  # seconds the server gives a client to take its reply, by default
UNREAD_RECEIVE_BUFFER = 4096  # SO_RCVBUF of a client that never reads its reply
LARGE_SYMBOL = 800_000  # characters of the currency symbol of the large settlement
FLOOD_GUARANTORS = 390  # guarantors of the flood's promissory note (99 pages)
TELLER_PERIOD = 0.2  # seconds between the teller's prints


def example_bodies():
    """Every sample request body, and the calibration page."""
    bodies = []
    for path in sorted(glob.glob(os.path.join(ROOT, "examples", "*.json"))):
        with open(path, "rb") as f:
            bodies.append(f.read())
    bodies.append(json.dumps({"template": "calibrate"}).encode())
    return bodies


def raise_own_file_limit(wanted):
    """Raises this process's soft open-file limit to `wanted` (at most the hard
    limit); returns the soft limit in force."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    target = wanted if hard == resource.RLIM_INFINITY else min(wanted, hard)
    if soft < target:
        resource.setrlimit(resource.RLIMIT_NOFILE, (target, hard))
    return resource.getrlimit(resource.RLIMIT_NOFILE)[0]


class WineService(harness.Service):
    """A Service whose binary runs under wine: `pid` is that of the program's own
    process (quorvel.exe), which wine starts apart from the command the harness
    ran, found by its name and its log file's path on its command line."""

    _pid = None

    @property
    def pid(self):
        if self._pid is None:
            self._pid = wine_program_pid(os.path.basename(self.binary),
                                         harness.native_path(self.log_path))
        return self._pid


def wine_program_pid(name, argument, timeout=30.0):
    """The process named `name` whose command line holds `argument`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    words = f.read().decode(errors="replace").split("\0")
            except (OSError, ValueError):
                continue
            if os.path.basename(words[0].replace("\\", "/")) == name and argument in words:
                return int(entry)
        time.sleep(0.1)
    raise RuntimeError(f"no {name} process with {argument} on its command line")


def use_wine(exe):
    """Sets the environment the harness reads so that it runs `exe` under wine,
    as the Windows build's tests do."""
    build = os.path.dirname(os.path.abspath(exe))
    os.environ["QUORVEL_BIN"] = os.path.abspath(exe)
    os.environ["QUORVEL_EMULATOR"] = shlex.join(
        [os.path.join(ROOT, "tests", "windows", "wine-run.sh"), "--prefix",
         os.path.join(build, "wine")])
    os.environ["WINEDEBUG"] = "-all"
    console_host = os.path.join(build, "tests", "windows", "quorvel_console_host.exe")
    if os.path.exists(console_host):
        os.environ["QUORVEL_LAUNCHER"] = console_host
    # The wine server holds every socket's descriptor; one this run starts
    # inherits this limit.
    raise_own_file_limit(65536)


def start_service(env=None, file_limit=SERVICE_FILE_LIMIT, extra_args=(), cores=None, port=0):
    """The service in service mode with printer as_pdf on loopback port `port` (0:
    a free one), started with the soft open-file limit `file_limit` (a default
    session's; the hard limit unchanged), so that it has to raise the limit
    itself to hold many connections; with `cores`, pinned to those cores.
    `extra_args` are added to its command line. Under wine the open-file limit
    stays this process's own: the sockets are the wine server's."""
    wine = harness.emulated()
    svc = (WineService if wine else harness.Service)(
        env={"ZEFRAN_PRINTER_NAME": "as_pdf", **(env or {})}, extra_args=list(extra_args),
        port=port)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    own_cores = os.sched_getaffinity(0)
    resource.setrlimit(resource.RLIMIT_NOFILE, (soft if wine else min(file_limit, hard), hard))
    try:
        if cores:
            os.sched_setaffinity(0, cores)
        svc.start()
    finally:
        os.sched_setaffinity(0, own_cores)
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
    try:
        svc.wait_listening(timeout=60 if wine else harness.DEFAULT_TIMEOUT)
    except BaseException:
        svc.close()
        raise
    return svc


def split_cores(service_cores):
    """The first `service_cores` cores this process may use, for the service, and
    the rest, for this process (all of them, and None for the service, when
    `service_cores` is 0 or leaves none over)."""
    usable = sorted(os.sched_getaffinity(0))
    if service_cores <= 0 or service_cores >= len(usable):
        return None, usable
    return usable[:service_cores], usable[service_cores:]


# -- request bodies --------------------------------------------------------------------

def large_settlement_body(symbol_length=LARGE_SYMBOL):
    """A settlement with its 15 operation rows whose currency symbol is
    `symbol_length` characters of random base64: the symbol is printed 27 times
    (the debt column's head, every row, every detail line and the breakdown's
    head), each copy too far from the last for deflate to shorten it, so the PDF
    is about 21 times the symbol, 16 MiB for the default. The same bytes each time
    (a fixed seed)."""
    with open(os.path.join(ROOT, "examples", "liquidacion.json"), "rb") as f:
        body = json.load(f)
    noise = random.Random(1).randbytes(symbol_length * 3 // 4 + 3)
    body["data"]["simboloMoneda"] = base64.b64encode(noise).decode()[:symbol_length]
    body["data"]["operaciones"] = [
        {"opeOperacion": f"00123{i:05d}", "opeMontoTotalDeudaOperacion": 1000 + i}
        for i in range(15)]
    return json.dumps(body).encode()


def guarantors_body(count):
    """examples/pagare_avales.json with `count` guarantors, each an empty object
    (three bytes each, and a quarter of a page of the note's text)."""
    with open(os.path.join(ROOT, "examples", "pagare_avales.json"), "rb") as f:
        body = json.load(f)
    body["data"]["avalDireccion"] = [{}] * count
    return json.dumps(body, separators=(",", ":")).encode()


# -- what /proc says about the service ---------------------------------------------

def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def open_sockets(pid):
    """How many of the service's descriptors are sockets (its listening one and
    its connections)."""
    count = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            count += os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:")
        except OSError:  # closed meanwhile
            pass
    return count


def soft_file_limit(pid):
    """The soft open-file limit the process runs with (None for unlimited)."""
    with open(f"/proc/{pid}/limits") as f:
        for line in f:
            if line.startswith("Max open files"):
                soft = line.split()[3]
                return None if soft == "unlimited" else int(soft)
    return None


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def settled(count, timeout=10.0):
    """What `count()` gives once it has stayed the same for a second (closing
    connections linger a moment), or its last value when `timeout` passes first."""
    deadline = time.monotonic() + timeout
    value, since = count(), time.monotonic()
    while time.monotonic() < deadline and time.monotonic() - since < 1.0:
        time.sleep(0.1)
        now = count()
        if now != value:
            value, since = now, time.monotonic()
    return value


def quiet_descriptors(pid):
    """The service's descriptor count, settled."""
    return settled(lambda: open_descriptors(pid))


def quiet_sockets(pid):
    """The service's socket count, settled."""
    return settled(lambda: open_sockets(pid))


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return 0.0
    return ordered[min(len(ordered) - 1, int(len(ordered) * fraction))]


# -- slow heads ----------------------------------------------------------------------

async def _hold_half_line(port, started, drops):
    """Sends half a request line and waits until the server drops the connection;
    records when, in seconds after `started`."""
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    writer.write(b"GET /healthz HTT")
    await writer.drain()
    try:
        while await reader.read(4096):
            pass
    except ConnectionError:
        pass
    drops.append(time.monotonic() - started)
    writer.close()


async def _probe(port, payload, latencies, failures, until):
    """Sends `payload` again and again on a kept-alive connection until `until()`.
    A connection the server closes instead of answering counts as the failure
    "closed" and is replaced, as a browser replaces it: with its connections
    full, the server closes the one idle longest, and this one idles between
    requests."""
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    try:
        while not until():
            try:
                await timed_exchange(reader, writer, payload, latencies, failures)
            except (asyncio.IncompleteReadError, ConnectionError):
                failures.append("closed")
                writer.close()
                reader, writer = await asyncio.open_connection("127.0.0.1", port)
                continue
            await asyncio.sleep(0.02)
    finally:
        writer.close()


async def slow_heads(port, count=200, timeout=HEADER_LIMIT + 15):
    """Opens `count` half-sent connections and probes /healthz and /print until
    the server has dropped them all or `timeout` passes. Returns a dict: drops
    (seconds after opening, one per dropped connection), held (still open at the
    end), probes ({name: latencies}) and failures (statuses other than 200)."""
    started = time.monotonic()
    drops = []
    holders = [asyncio.ensure_future(_hold_half_line(port, started, drops)) for _ in range(count)]
    print_body = json.dumps({"template": "abono", "data": {"numeroOperacion": "1"}}).encode()
    probes = {"GET /healthz": [], "POST /print": []}
    failures = []
    probing = [
        _probe(port, request_bytes("GET", "/healthz"), probes["GET /healthz"], failures,
               lambda: len(drops) == count),
        _probe(port, request_bytes("POST", "/print", print_body), probes["POST /print"],
               failures, lambda: len(drops) == count),
    ]
    try:
        await asyncio.wait_for(asyncio.gather(*holders, *probing), timeout)
    except asyncio.TimeoutError:
        pass
    return {"drops": drops, "held": count - len(drops), "probes": probes, "failures": failures}


# -- WebSockets --------------------------------------------------------------------

def websockets(port, count=1000):
    """Opens `count` /pcname WebSockets and keeps them open; each must say the host
    name at once and again after a message. Returns a dict: opened, greeted,
    answered, seconds (to open and greet them all), healthz (its status while they
    are held) and error (the first failure, or None)."""
    sockets, greeted, answered, error = [], 0, 0, None
    began = time.monotonic()
    try:
        for _ in range(count):
            ws = WebSocket.connect(port, timeout=15)
            sockets.append(ws)
            if ws.recv_text():
                greeted += 1
        seconds = time.monotonic() - began
        for ws in sockets:
            ws.send_text("hola")
        for ws in sockets:
            if ws.recv_text():
                answered += 1
    except Exception as failure:  # reported with the counts reached so far
        error = f"{type(failure).__name__}: {failure}"
        seconds = time.monotonic() - began
    healthz = None
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=15)
    try:
        conn.request("GET", "/healthz")
        healthz = conn.getresponse().status
    except OSError as failure:
        error = error or f"healthz: {failure}"
    finally:
        conn.close()
    for ws in sockets:
        ws.close_socket()
    return {"opened": len(sockets), "greeted": greeted, "answered": answered,
            "seconds": seconds, "healthz": healthz, "error": error}


# -- stalled bodies ------------------------------------------------------------------

async def _stall_body(port, opened, drops, started):
    """Sends a /print head and most of its body, then waits until the server
    drops the connection; records when, in seconds after `started`."""
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
    except OSError:
        return
    head = (f"POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            f"Content-Length: {STALLED_BODY}\r\n\r\n").encode()
    try:
        writer.write(head + b" " * STALLED_SENT)
        await writer.drain()
        opened.append(time.monotonic() - started)
        while await reader.read(4096):
            pass
    except ConnectionError:
        pass
    finally:
        writer.close()
    drops.append(time.monotonic() - started)


def _sample_until(pid, stop, samples, period=0.25):
    while not stop.wait(period):
        samples.append(resident_kib(pid))


async def _stalled_bodies(svc, count, settle):
    started = time.monotonic()
    opened, drops, healthz, failures = [], [], [], []
    holders = [asyncio.ensure_future(_stall_body(svc.port, opened, drops, started))
               for _ in range(count)]
    # The last body is in, plus the body's limit, plus `settle` seconds.
    end = lambda: (len(opened) + len(drops) >= count and opened
                   and time.monotonic() - started > max(opened) + BODY_LIMIT + settle)
    await _probe(svc.port, request_bytes("GET", "/healthz"), healthz, failures, end)
    # Read while the connections a server never drops are still open.
    rss_end = resident_kib(svc.pid)
    for holder in holders:
        holder.cancel()
    await asyncio.gather(*holders, return_exceptions=True)
    return {"opened": opened, "drops": drops, "healthz": healthz, "failures": failures,
            "rss_end": rss_end}


def stalled_bodies(svc, count=3000, settle=15.0):
    """Opens `count` connections that stall in their bodies and waits until
    `settle` seconds after the body's limit passed for the last of them, then
    closes those the server still holds. Returns
    a dict: opened and drops (seconds after the start), healthz (latencies while
    they were held), failures, rss_kib (idle before, highest, at the end)."""
    idle = resident_kib(svc.pid)
    samples, stop = [], threading.Event()
    sampler = threading.Thread(target=_sample_until, args=(svc.pid, stop, samples))
    sampler.start()
    try:
        result = asyncio.run(_stalled_bodies(svc, count, settle))
    finally:
        stop.set()
        sampler.join()
    result["rss_kib"] = (idle, max(samples + [idle]), result.pop("rss_end"))
    return result


# -- large heads, then idle ------------------------------------------------------------

def large_heads(svc, count=1000, settle=3.0):
    """Opens `count` connections that each send a GET /healthz with about 900 KB
    of header lines, read the reply and stay open; `settle` seconds later returns
    the resident memory (KiB) idle before and with them idle, and how many were
    answered."""
    filler = "".join(f"X-Filler-{i}: {'f' * 1000}\r\n" for i in range(880))
    request = request_bytes("GET", "/healthz")
    request = request.replace(b"\r\n\r\n", b"\r\n" + filler.encode() + b"\r\n", 1)
    idle, sockets, answered = resident_kib(svc.pid), [], 0
    try:
        for _ in range(count):
            sock = svc.connect(timeout=30)
            sockets.append(sock)
            sock.sendall(request)
            data = b""
            while not data.endswith(b"\r\n\r\nok"):
                chunk = sock.recv(4096)
                if not chunk:
                    break
                data += chunk
            answered += data.startswith(b"HTTP/1.1 200 ")
        time.sleep(settle)
        return {"answered": answered, "rss_kib": (idle, resident_kib(svc.pid))}
    finally:
        for sock in sockets:
            sock.close()


# -- the document mix --------------------------------------------------------------

async def _post_documents(port, bodies, first, deadline, latencies, failures):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    try:
        i = first
        while time.monotonic() < deadline:
            payload = request_bytes("POST", "/print", bodies[i % len(bodies)])
            await timed_exchange(reader, writer, payload, latencies, failures)
            i += 1
    finally:
        writer.close()


def _sample_memory(pid, output_dir, stop, samples):
    """Every second: the service's resident memory, and the saved PDFs removed so
    that a long run does not fill the disk (not those still being written, whose
    rename would fail)."""
    while not stop.wait(1.0):
        samples.append(resident_kib(pid))
        for entry in os.scandir(output_dir):
            if entry.name.startswith("zefran-") and entry.name.endswith(".pdf"):
                os.unlink(entry.path)


def document_mix(svc, connections=16, seconds=30.0, warmup=5.0):
    """Posts every sample document round-robin from `connections` kept-alive
    connections: `warmup` seconds first, then `seconds` measured. Returns a dict:
    requests, rps, p50 and p99 (seconds), failures, rss_kib (after the warm-up,
    at the end, highest), fds (after the warm-up, after the run once the
    connections are closed)."""
    bodies = example_bodies()

    def run(duration):
        latencies, failures = [], []
        deadline = time.monotonic() + duration

        async def all_connections():
            await asyncio.gather(*(_post_documents(svc.port, bodies, i, deadline, latencies,
                                                   failures) for i in range(connections)))
        began = time.monotonic()
        asyncio.run(all_connections())
        return latencies, failures, time.monotonic() - began

    _, warm_failures, _ = run(warmup)
    fds_before = quiet_descriptors(svc.pid)
    rss_before = resident_kib(svc.pid)
    samples, stop = [], threading.Event()
    sampler = threading.Thread(target=_sample_memory,
                               args=(svc.pid, svc.output_dir, stop, samples))
    sampler.start()
    try:
        latencies, failures, elapsed = run(seconds)
    finally:
        stop.set()
        sampler.join()
    rss_after = resident_kib(svc.pid)
    fds_after = quiet_descriptors(svc.pid)
    return {"requests": len(latencies), "rps": len(latencies) / elapsed,
            "p50": statistics.median(latencies) if latencies else 0.0,
            "p99": percentile(latencies, 0.99), "failures": warm_failures + failures,
            "rss_kib": (rss_before, rss_after, max(samples + [rss_after])),
            "fds": (fds_before, fds_after)}


# -- previews nobody reads ---------------------------------------------------------------

def _unread_client(port, payload):
    """A connected socket with a small receive buffer that has sent `payload`."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, UNREAD_RECEIVE_BUFFER)
    sock.settimeout(60)
    sock.connect(("127.0.0.1", port))
    sock.sendall(payload)
    return sock


def _wait_readable(sockets, started, timeout):
    """Seconds after `started` at which each socket first had a byte to read
    (None for one that had none within `timeout`); nothing is read."""
    first = {sock: None for sock in sockets}
    deadline = time.monotonic() + timeout
    waiting = list(sockets)
    while waiting and time.monotonic() < deadline:
        readable, _, _ = select.select(waiting, [], [], 0.1)
        for sock in readable:
            first[sock] = time.monotonic() - started
            waiting.remove(sock)
    return [first[sock] for sock in sockets]


def preview_size(port, body):
    """The bytes of the PDF /preview answers for `body` (0 when it is not 200)."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    try:
        conn.request("POST", "/preview", body, {"Content-Type": "application/json"})
        reply = conn.getresponse()
        data = reply.read()
        return len(data) if reply.status == 200 else 0
    finally:
        conn.close()


def unread_previews(svc, count=100, reply_limit=REPLY_LIMIT, settle=15.0, body=None,
                    render_timeout=180.0):
    """Sends `count` POST /preview of `body` (the large settlement) from sockets with
    a small receive buffer that never read, and holds them until `settle` seconds
    after `reply_limit` passed for the reply that began last (or, for replies
    that did not begin within `render_timeout`, after the last request was sent).
    Returns a dict: sent (seconds to send them all), began (seconds after the
    start at which each reply began to arrive, None when none did), rss_kib
    (idle, highest, at the end), sockets (the service's, idle and at the end),
    body_bytes and pdf_bytes
    (one preview of the same body read in full afterwards)."""
    body = body or large_settlement_body()
    payload = request_bytes("POST", "/preview", body)
    idle, idle_sockets = resident_kib(svc.pid), quiet_sockets(svc.pid)
    samples, stop = [], threading.Event()
    sampler = threading.Thread(target=_sample_until, args=(svc.pid, stop, samples))
    sampler.start()
    sockets = []
    try:
        started = time.monotonic()
        for _ in range(count):
            sockets.append(_unread_client(svc.port, payload))
        sent = time.monotonic() - started
        began = _wait_readable(sockets, started, render_timeout)
        last = max((b for b in began if b is not None), default=sent)
        if None in began:
            last = max(last, sent)
        end = started + last + reply_limit + settle
        while time.monotonic() < end:
            time.sleep(0.1)
        result = {"sent": sent, "began": began,
                  "rss_kib": (idle, 0, resident_kib(svc.pid)),
                  "sockets": (idle_sockets, quiet_sockets(svc.pid))}
    finally:
        stop.set()
        sampler.join()
        for sock in sockets:
            sock.close()
    result["rss_kib"] = (idle, max(samples + [idle]), result["rss_kib"][2])
    result["body_bytes"] = len(body)
    result["pdf_bytes"] = preview_size(svc.port, body)
    return result


# -- previews past the page limit --------------------------------------------------------

def _timed_preview(port, body, statuses, seconds):
    began = time.monotonic()
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    try:
        conn.request("POST", "/preview", body, {"Content-Type": "application/json"})
        reply = conn.getresponse()
        reply.read()
        statuses.append(reply.status)
    except OSError as failure:
        statuses.append(type(failure).__name__)
    finally:
        conn.close()
    seconds.append(time.monotonic() - began)


def guarantor_previews(svc, count=15, guarantors=100_000):
    """Posts `count` POST /preview at once of a promissory note with `guarantors`
    guarantors and waits for every reply. Returns a dict: statuses (a Counter of
    the replies' statuses, or of the errors' names), seconds (each request's
    time), rss_kib (idle, highest, at the end), body_bytes and page_limit_lines
    (log lines that name the page limit)."""
    body = guarantors_body(guarantors)
    idle = resident_kib(svc.pid)
    samples, stop = [], threading.Event()
    sampler = threading.Thread(target=_sample_until, args=(svc.pid, stop, samples, 0.05))
    sampler.start()
    statuses, seconds = [], []
    try:
        clients = [threading.Thread(target=_timed_preview,
                                    args=(svc.port, body, statuses, seconds))
                   for _ in range(count)]
        for client in clients:
            client.start()
        for client in clients:
            client.join()
    finally:
        stop.set()
        sampler.join()
    return {"statuses": collections.Counter(statuses), "seconds": seconds,
            "rss_kib": (idle, max(samples + [idle]), resident_kib(svc.pid)),
            "body_bytes": len(body),
            "page_limit_lines": _page_limit_lines(svc, statuses.count(400))}


def _page_limit_lines(svc, expected, timeout=5.0):
    """How many log lines name the page limit, once `expected` of them are in or
    `timeout` has passed: a job's line may be written just after its reply."""
    deadline = time.monotonic() + timeout
    while True:
        lines = svc.log_text().count("more than 500 pages")
        if lines >= expected or time.monotonic() >= deadline:
            return lines
        time.sleep(0.05)


# -- a teller behind a flood -------------------------------------------------------------

class FloodCounts:
    """What the flooding connections got: answers by status, and connections lost."""

    def __init__(self):
        self.statuses = collections.Counter()
        self.lost = 0


async def _flood(port, payload, deadline, counts, pause=0.05):
    """Posts `payload` again and again until `deadline`, each as soon as the last
    is answered; after a 503 or a lost connection, waits `pause` and goes on (a
    Retry-After is not honoured)."""
    while time.monotonic() < deadline:
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
        except OSError:
            counts.lost += 1
            await asyncio.sleep(pause)
            continue
        try:
            while time.monotonic() < deadline:
                writer.write(payload)
                status = await read_reply(reader)
                counts.statuses[status] += 1
                if status == 503:
                    await asyncio.sleep(pause)
        except (OSError, asyncio.IncompleteReadError):
            counts.lost += 1
            await asyncio.sleep(pause)
        finally:
            writer.close()


def _teller(port, body, start, deadline, waits, statuses):
    """From `start` to `deadline`, posts `body` to /print every TELLER_PERIOD
    seconds (at once when the last reply took longer) from one kept-alive
    connection; records each wait and each status, or the error's name."""
    while time.monotonic() < start:
        time.sleep(0.01)
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    next_at = time.monotonic()
    while time.monotonic() < deadline:
        began = time.monotonic()
        try:
            conn.request("POST", "/print", body, {"Content-Type": "application/json"})
            reply = conn.getresponse()
            reply.read()
            statuses.append(reply.status)
        except (OSError, http.client.HTTPException) as failure:
            statuses.append(type(failure).__name__)
            conn.close()
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        waits.append(time.monotonic() - began)
        next_at += TELLER_PERIOD
        time.sleep(max(0.0, next_at - time.monotonic()))
    conn.close()


def _teller_process(port, body, start, deadline, results):
    """_teller in a process of its own; puts (waits, statuses) on `results`."""
    waits, statuses = [], []
    try:
        _teller(port, body, start, deadline, waits, statuses)
    finally:
        results.put((waits, statuses))


def teller_flood(svc, flooders=1000, seconds=30.0, warmup=5.0,
                 flood_body=None, teller_body=None):
    """Floods /print from `flooders` connections for `warmup` + `seconds` seconds
    while a teller posts a 1-page /print every TELLER_PERIOD seconds during the
    last `seconds`. Returns a dict: waits (the teller's, in seconds), statuses (a
    Counter of the teller's statuses or errors' names), flood (FloodCounts),
    rss_kib (after the warm-up, highest), flood_bytes."""
    flood_body = flood_body or guarantors_body(FLOOD_GUARANTORS)
    teller_body = teller_body or open(os.path.join(ROOT, "examples", "abono.json"), "rb").read()
    payload = request_bytes("POST", "/print", flood_body)
    now = time.monotonic()
    start, deadline = now + warmup, now + warmup + seconds
    counts = FloodCounts()
    # The teller is a process of its own, as a teller's browser is beside a
    # flooding program: the service takes jobs in turn by process.
    results = multiprocessing.get_context("fork").SimpleQueue()
    teller = multiprocessing.get_context("fork").Process(
        target=_teller_process, args=(svc.port, teller_body, start, deadline, results))
    samples, stop = [], threading.Event()
    sampler = threading.Thread(target=_sample_memory,
                               args=(svc.pid, svc.output_dir, stop, samples))
    switch = sys.getswitchinterval()
    sys.setswitchinterval(0.001)  # the sampler's thread gets the interpreter soon
    teller.start()
    sampler.start()
    try:
        async def all_flooders():
            await asyncio.gather(*(_flood(svc.port, payload, deadline, counts)
                                   for _ in range(flooders)))
        asyncio.run(all_flooders())
    finally:
        waits, statuses = results.get()
        teller.join()
        stop.set()
        sampler.join()
        sys.setswitchinterval(switch)
    warm = samples[int(warmup):] or samples
    return {"waits": waits, "statuses": collections.Counter(statuses), "flood": counts,
            "rss_kib": (warm[0] if warm else 0, max(samples, default=0)),
            "flood_bytes": len(flood_body)}


# -- the command line ------------------------------------------------------------------

def ms(seconds):
    return f"{seconds * 1000:.2f} ms"


def report_slow_heads(result, count):
    drops = sorted(result["drops"])
    print(f"slow-heads: {count} half-sent connections; {len(drops)} dropped "
          f"(first after {drops[0]:.2f} s, last after {drops[-1]:.2f} s), "
          f"{result['held']} still open" if drops else "slow-heads: none dropped")
    for name, latencies in result["probes"].items():
        print(f"  {name:<13} {len(latencies):>5} answers  p50 {ms(statistics.median(latencies))}"
              f"  p99 {ms(percentile(latencies, 0.99))}  max {ms(max(latencies))}"
              if latencies else f"  {name}: no answer")
    print(f"  failures: {len(result['failures'])}")


def report_websockets(result, count):
    print(f"websockets: {result['opened']}/{count} opened, {result['greeted']} greeted in "
          f"{result['seconds']:.2f} s, {result['answered']} answered again; "
          f"/healthz while held: {result['healthz']}; error: {result['error']}")


def report_stalled_bodies(result, count):
    idle, peak, end = result["rss_kib"]
    opened, drops, healthz = result["opened"], sorted(result["drops"]), result["healthz"]
    print(f"stalled-bodies: {len(opened)}/{count} sent {STALLED_SENT} of {STALLED_BODY} body "
          f"bytes (the last after {max(opened, default=0):.2f} s); {len(drops)} dropped "
          f"(first after {drops[0] if drops else 0:.2f} s, last after "
          f"{drops[-1] if drops else 0:.2f} s)")
    print(f"  resident memory idle {idle / 1024:.1f} MiB, highest {peak / 1024:.1f} MiB, "
          f"15 s after the body limit {end / 1024:.1f} MiB ({end / idle:.2f} x idle)")
    print(f"  GET /healthz {len(healthz)} answers, p99 {ms(percentile(healthz, 0.99))}, "
          f"max {ms(max(healthz, default=0))}; failures {len(result['failures'])}")


def report_large_heads(result, count):
    idle, held = result["rss_kib"]
    print(f"large-heads: {result['answered']}/{count} answered, then idle: resident memory "
          f"idle {idle / 1024:.1f} MiB, with them idle {held / 1024:.1f} MiB "
          f"({(held - idle) / count:.1f} KiB each)")


def report_mix(result, connections, seconds):
    before, after, peak = result["rss_kib"]
    print(f"mix: {connections} connections, {seconds:g} s: {result['requests']} requests, "
          f"{result['rps']:.1f} req/s, p50 {ms(result['p50'])}, p99 {ms(result['p99'])}, "
          f"failures {len(result['failures'])}")
    print(f"  resident memory after warm-up {before / 1024:.1f} MiB, at the end "
          f"{after / 1024:.1f} MiB, highest {peak / 1024:.1f} MiB")
    print(f"  open descriptors after warm-up {result['fds'][0]}, after the run {result['fds'][1]}")


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def report_unread_previews(result, count, reply_limit):
    idle, peak, end = result["rss_kib"]
    began = [b for b in result["began"] if b is not None]
    print(f"unread-previews: {count} POST /preview of a {result['body_bytes']} byte settlement "
          f"(PDF {result['pdf_bytes']} bytes, {result['pdf_bytes'] / (1 << 20):.1f} MiB), never "
          f"read; sent in {result['sent']:.2f} s; {len(began)} replies began (the last after "
          f"{max(began, default=0):.2f} s)")
    print(f"  resident memory idle {mib(idle)}, highest {mib(peak)} ({peak / idle:.2f} x idle), "
          f"{reply_limit:g} s + 15 s after the last reply began {mib(end)} "
          f"({end / idle:.2f} x idle)")
    print(f"  the service's sockets idle {result['sockets'][0]}, at the end "
          f"{result['sockets'][1]}")


def report_guarantor_previews(result, count):
    idle, peak, end = result["rss_kib"]
    seconds = result["seconds"]
    print(f"guarantor-previews: {count} POST /preview at once of a {result['body_bytes']} byte "
          f"note with 100,000 guarantors: replies {dict(result['statuses'])}, in p50 "
          f"{statistics.median(seconds):.2f} s, max {max(seconds):.2f} s; log lines naming the "
          f"page limit {result['page_limit_lines']}")
    print(f"  resident memory idle {mib(idle)}, highest {mib(peak)}, at the end {mib(end)}")


def report_teller_flood(result, flooders, seconds, warmup):
    flood, waits, statuses = result["flood"], result["waits"], result["statuses"]
    answered = sum(flood.statuses.values())
    failed = sum(n for status, n in statuses.items() if status not in (200, 503))
    print(f"teller-flood: {flooders} connections posting a {result['flood_bytes']} byte "
          f"{FLOOD_GUARANTORS}-guarantor note to /print for {warmup:g} + {seconds:g} s: "
          f"{answered} answers {dict(flood.statuses)} ({answered / (warmup + seconds):.1f}/s), "
          f"{flood.lost} connections lost; 503s {flood.statuses.get(503, 0)}")
    print(f"  teller: {len(waits)} prints, wait p50 {ms(statistics.median(waits) if waits else 0)}"
          f", p99 {ms(percentile(waits, 0.99))}, max {ms(max(waits, default=0))}; "
          f"statuses {dict(statuses)}; failed {failed}, 503s {statuses.get(503, 0)}")
    print(f"  resident memory after the warm-up {mib(result['rss_kib'][0])}, "
          f"highest {mib(result['rss_kib'][1])}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scenario", nargs="?", default="all",
                        choices=["all", "slow-heads", "websockets", "stalled-bodies",
                                 "large-heads", "mix", "unread-previews", "guarantor-previews",
                                 "teller-flood"])
    parser.add_argument("--binary", default=os.environ.get("QUORVEL_BIN", "build/quorvel"))
    parser.add_argument("--wine", metavar="EXE", help="run the Windows build EXE under wine")
    parser.add_argument("--slow", type=int, default=200)
    parser.add_argument("--websockets", type=int, default=1000)
    parser.add_argument("--stalled", type=int, default=3000)
    parser.add_argument("--large-heads", type=int, default=1000)
    parser.add_argument("--connections", type=int, default=16)
    parser.add_argument("--seconds", type=float, default=600.0)
    parser.add_argument("--warmup", type=float, default=30.0)
    parser.add_argument("--unread", type=int, default=100)
    parser.add_argument("--reply-time-limit", type=float, default=None,
                        help="seconds; passed to the service (default: its own, 30 s)")
    parser.add_argument("--guarantor-previews", type=int, default=15)
    parser.add_argument("--flooders", type=int, default=1000)
    parser.add_argument("--flood-seconds", type=float, default=30.0)
    parser.add_argument("--flood-warmup", type=float, default=5.0)
    parser.add_argument("--service-cores", type=int, default=2,
                        help="cores the service is pinned to (0: not pinned)")
    parser.add_argument("--port", type=int, default=0,
                        help="the service's port (0: a free one; a build that does not "
                             "name the port it bound needs a fixed one)")
    args = parser.parse_args()
    if args.wine:
        use_wine(args.wine)
    else:
        os.environ["QUORVEL_BIN"] = os.path.abspath(args.binary)
    raise_own_file_limit(max(args.websockets + args.slow, args.stalled, args.flooders) + 256)
    service_cores, own_cores = split_cores(args.service_cores)
    extra_args = []
    reply_limit = REPLY_LIMIT
    if args.reply_time_limit is not None:
        reply_limit = args.reply_time_limit
        extra_args = ["-reply-time-limit", f"{reply_limit:g}s"]
    print(f"service on cores {service_cores or 'any'}, this process on {own_cores}")

    with start_service(extra_args=extra_args, cores=service_cores, port=args.port) as svc:
        os.sched_setaffinity(0, own_cores)
        if args.scenario in ("all", "slow-heads"):
            report_slow_heads(asyncio.run(slow_heads(svc.port, args.slow)), args.slow)
        if args.scenario in ("all", "websockets"):
            report_websockets(websockets(svc.port, args.websockets), args.websockets)
        if args.scenario in ("all", "stalled-bodies"):
            report_stalled_bodies(stalled_bodies(svc, args.stalled), args.stalled)
        if args.scenario in ("all", "large-heads"):
            report_large_heads(large_heads(svc, args.large_heads), args.large_heads)
        if args.scenario in ("all", "mix"):
            report_mix(document_mix(svc, args.connections, args.seconds, args.warmup),
                       args.connections, args.seconds)
        if args.scenario in ("all", "unread-previews"):
            report_unread_previews(unread_previews(svc, args.unread, reply_limit),
                                   args.unread, reply_limit)
        if args.scenario in ("all", "guarantor-previews"):
            report_guarantor_previews(guarantor_previews(svc, args.guarantor_previews),
                                      args.guarantor_previews)
        if args.scenario in ("all", "teller-flood"):
            report_teller_flood(teller_flood(svc, args.flooders, args.flood_seconds,
                                             args.flood_warmup),
                                args.flooders, args.flood_seconds, args.flood_warmup)
        # Under wine the service may take longer than 15 s to end after a load.
        svc.stop(timeout=120 if args.wine else harness.DEFAULT_TIMEOUT)


if __name__ == "__main__":
    main()
