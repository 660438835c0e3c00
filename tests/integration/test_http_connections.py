"""Connections within the open-file limit: the service, started with room for
only a few hundred files, keeps admitting new connections while an idle crowd
of kept-alive ones holds the rest, by closing the connection idle the longest;
connections below the limit are never closed for being idle. A crowd of
WebSockets, or of requests stalled in their bodies, takes a share of the room
at most, so a new request is still served."""
# linux-only: sets the service's open-file limit

import json
import select
import socket
import time
import unittest

import harness
from http_wsclient import WebSocket

FILE_LIMIT = 256
# Well below what the service can hold within FILE_LIMIT, whatever the machine.
FEW = 40
# More connections than FILE_LIMIT descriptors could hold at once.
CROWD = FILE_LIMIT + 100
TIMEOUT = 10

HEALTHZ = b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


def read_reply(sock):
    """Reads one reply to GET /healthz; returns its bytes, or b"" when the
    connection was closed first."""
    data = b""
    while not data.endswith(b"\r\n\r\nok"):
        try:
            chunk = sock.recv(4096)
        except ConnectionResetError:
            return b""
        if not chunk:
            return b""
        data += chunk
    return data


def kept_alive(port):
    """A connection that has had one reply and now waits for its next request."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
    sock.sendall(HEALTHZ)
    reply = read_reply(sock)
    if not reply.startswith(b"HTTP/1.1 200 OK\r\n"):
        sock.close()
        raise AssertionError(f"no reply on a new connection: {reply!r}")
    return sock


def wait_for_shutting_to_end(socks, quiet=1.5):
    """Waits until the service has taken in a whole crowd of connections, which
    it reads some time after the client has sent them: until none of them has
    been shut for `quiet` seconds. Returns those shut, oldest first."""
    still_open, shut = list(socks), []
    deadline = time.monotonic() + TIMEOUT
    while still_open and time.monotonic() < deadline:
        closed, _, _ = select.select(still_open, [], [], quiet)
        if not closed:
            break
        shut.extend(closed)
        still_open = [sock for sock in still_open if sock not in closed]
    return sorted(shut, key=socks.index)


def still_served(sock):
    """Whether a kept-alive connection answers its next request."""
    try:
        sock.sendall(HEALTHZ)
    except OSError:
        return False
    return read_reply(sock).startswith(b"HTTP/1.1 200 OK\r\n")


class ConnectionLimitTest(unittest.TestCase):
    def setUp(self):
        self.svc = harness.Service(env={"ZEFRAN_PRINTER_NAME": "as_pdf"})
        self.addCleanup(self.svc.close)
        self.svc.start(file_limit=FILE_LIMIT)
        self.svc.wait_listening()
        self.sockets = []
        self.addCleanup(lambda: [s.close() for s in self.sockets])

    def open_kept_alive(self, count):
        opened = [kept_alive(self.svc.port) for _ in range(count)]
        self.sockets.extend(opened)
        return opened

    def test_connections_below_the_limit_stay_open(self):
        few = self.open_kept_alive(FEW)
        self.open_kept_alive(FEW)
        self.assertTrue(all(still_served(s) for s in few))

    def test_an_idle_crowd_makes_room_for_new_connections_oldest_first(self):
        oldest = self.open_kept_alive(FEW)
        # Every one of these is admitted and answered in turn.
        crowd = self.open_kept_alive(CROWD)

        self.assertFalse(any(still_served(s) for s in oldest),
                         "the connections idle the longest were closed")
        self.assertTrue(still_served(crowd[-1]), "the newest connection is kept")
        status, _, body = self.svc.request("POST", "/print", body={"template": "calibrate"})
        self.assertEqual(status, 200, body)
        self.assertEqual(json.loads(body)["status"], "saved")
        self.assertEqual(self.svc.stop(), 0, self.svc.diagnostics())

    def test_a_request_that_arrived_before_the_evictions_is_served(self):
        body = json.dumps({"template": "calibrate"}).encode()
        waiting = self.open_kept_alive(1)[0]
        # Its request has arrived, all but the end of its body: the connection
        # that has waited longest is busy now, and the evictions pass it over.
        waiting.sendall(b"POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        b"Content-Type: application/json\r\n"
                        b"Content-Length: %d\r\n\r\n" % len(body) + body[:5])
        self.open_kept_alive(FEW)
        self.open_kept_alive(CROWD)

        waiting.sendall(body[5:])
        reply = b""
        while b"\r\n\r\n" not in reply or not reply.rstrip().endswith(b"}"):
            chunk = waiting.recv(4096)
            self.assertTrue(chunk, f"closed before its reply: {reply!r}")
            reply += chunk
        self.assertTrue(reply.startswith(b"HTTP/1.1 200 OK\r\n"), reply)
        self.assertEqual(json.loads(reply.split(b"\r\n\r\n", 1)[1])["status"], "saved")


class CapacityShareTest(unittest.TestCase):
    def setUp(self):
        self.svc = harness.Service(env={"ZEFRAN_PRINTER_NAME": "as_pdf"})
        self.addCleanup(self.svc.close)
        self.svc.start(file_limit=FILE_LIMIT)
        self.svc.wait_listening()

    def assertNewRequestsServed(self):
        status, _, body = self.svc.request("POST", "/print", body={"template": "calibrate"},
                                           timeout=TIMEOUT)
        self.assertEqual((status, json.loads(body)["status"]), (200, "saved"))
        self.assertEqual(self.svc.request("GET", "/healthz", timeout=TIMEOUT)[0], 200)

    def test_a_crowd_of_websockets_leaves_room_for_requests(self):
        crowd = []
        self.addCleanup(lambda: [ws.close_socket() for ws in crowd])
        for _ in range(CROWD):
            ws = WebSocket.connect(self.svc.port, timeout=TIMEOUT)
            crowd.append(ws)
            self.assertTrue(ws.recv_text(), "every WebSocket is admitted and greeted")
        self.assertNewRequestsServed()

    def test_a_crowd_of_stalled_bodies_leaves_room_for_requests(self):
        body = json.dumps({"template": "calibrate"}).encode()
        crowd = []
        self.addCleanup(lambda: [s.close() for s in crowd])
        for _ in range(CROWD):
            sock = socket.create_connection(("127.0.0.1", self.svc.port), timeout=TIMEOUT)
            crowd.append(sock)
            sock.sendall(b"POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         b"Content-Length: %d\r\n\r\n" % len(body) + body[:5])
        # A request that came while the crowd was still being read in would be
        # among the oldest waiting for a body by the time it ended.
        shut = wait_for_shutting_to_end(crowd)
        self.assertIs(shut[0] if shut else None, crowd[0],
                      "the oldest are shut, unanswered, to admit the newest")
        self.assertNewRequestsServed()


if __name__ == "__main__":
    unittest.main()
