"""The queue of print jobs as callers meet it: a print whose page gave up and
closed its connection before the job started is not printed (its page's retry
would otherwise print it twice), and past the jobs the queue holds a print is
answered 503 with Retry-After at once."""

import base64
import glob
import json
import os
import random
import re
import select
import socket
import threading
import time
import unittest

import harness

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
DROPPED = 'POST "/print": the client went away before the job started; it was dropped'
BUSY = (json.dumps({"statuscode": 1, "message": "too many jobs waiting"},
                   separators=(",", ":")) + "\n").encode()
CALIBRATE = json.dumps({"template": "calibrate"}).encode()


def long_note():
    """A promissory note of about 250 pages: tens of milliseconds of rendering."""
    with open(os.path.join(EXAMPLES, "pagare_avales.json"), encoding="utf-8") as f:
        note = json.load(f)
    note["data"]["avalDireccion"] = note["data"]["avalDireccion"][:1] * 1500
    return json.dumps(note).encode()


def large_settlement():
    """A settlement whose currency symbol is 800,000 characters of base64 noise,
    printed 27 times: its PDF is about 16 MiB, more than the sockets between a
    client and the service can hold."""
    with open(os.path.join(EXAMPLES, "liquidacion.json"), encoding="utf-8") as f:
        settlement = json.load(f)
    noise = random.Random(1).randbytes(600_000)
    settlement["data"]["simboloMoneda"] = base64.b64encode(noise).decode()
    settlement["data"]["operaciones"] = [
        {"opeOperacion": f"00123{i:05d}", "opeMontoTotalDeudaOperacion": 1000 + i}
        for i in range(15)]
    return json.dumps(settlement).encode()


def post_request(port, path, body):
    head = (f"POST {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
            f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n\r\n")
    return head.encode() + body


def unread_preview(port):
    """A connection that asks for the large settlement's preview and reads none
    of it: once its reply has begun, that reply holds the service's reply memory
    until the connection is closed."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sock.settimeout(60)
    sock.connect(("127.0.0.1", port))
    sock.sendall(post_request(port, "/preview", large_settlement()))
    readable, _, _ = select.select([sock], [], [], 60)
    if not readable:
        sock.close()
        raise AssertionError("the preview's reply never began")
    return sock


def read_to_end(sock):
    """What comes on `sock` until the service closes it."""
    data = b""
    try:
        while chunk := sock.recv(4096):
            data += chunk
    except ConnectionResetError:
        pass
    return data


def hold_the_worker(svc, count):
    """`count` prints of the long note at once, each on its connection, so that
    the one render worker is busy for a while; returns their threads and the
    list their replies go to, as (status, headers, body)."""
    body = long_note()
    replies = []

    def send():
        replies.append(svc.request("POST", "/print", body=body))

    threads = [threading.Thread(target=send) for _ in range(count)]
    for thread in threads:
        thread.start()
    return threads, replies


class QueueTest(unittest.TestCase):
    def start(self, *extra_args):
        svc = harness.Service(env={"ZEFRAN_PRINTER_NAME": "as_pdf"},
                              extra_args=["-workers", "1", *extra_args])
        self.addCleanup(svc.close)
        svc.start()
        svc.wait_listening()
        return svc

    def saved_pdfs(self, svc):
        return glob.glob(os.path.join(svc.output_dir, "zefran-*.pdf"))

    def test_a_print_whose_page_gave_up_before_it_started_is_not_printed(self):
        # New jobs wait while unread replies hold all the reply memory there is.
        svc = self.start("-reply-memory-limit", "1MiB")
        holder = unread_preview(svc.port)
        tellers = []
        for _ in range(5):
            teller = socket.create_connection(("127.0.0.1", svc.port), timeout=10)
            tellers.append(teller)
            teller.sendall(post_request(svc.port, "/print", CALIBRATE))
        # Each page gives up and stops sending; the service takes that as a
        # page gone and closes the connection, unanswered.
        for teller in tellers:
            teller.shutdown(socket.SHUT_WR)
            self.assertEqual(read_to_end(teller), b"")
            teller.close()
        holder.close()

        for _ in range(500):
            if svc.log_messages().count(DROPPED) >= 5:
                break
            time.sleep(0.02)
        self.assertEqual(svc.log_messages().count(DROPPED), 5, svc.diagnostics())
        self.assertEqual(self.saved_pdfs(svc), [])
        status, _, _ = svc.request("POST", "/print", body=CALIBRATE)
        self.assertEqual(status, 200)
        self.assertEqual(len(self.saved_pdfs(svc)), 1)

    def test_past_the_queues_limit_a_print_is_answered_503_with_retry_after(self):
        svc = self.start("-max-waiting-jobs", "2")
        holders, replies = hold_the_worker(svc, 20)
        for thread in holders:
            thread.join(60)

        statuses = sorted(status for status, _, _ in replies)
        self.assertEqual(len(statuses), 20)
        self.assertEqual(set(statuses), {200, 503}, statuses)
        for status, headers, body in replies:
            if status == 503:
                self.assertEqual(body, BUSY)
                self.assertIn(("Retry-After", "1"), headers)
        self.assertEqual(len(self.saved_pdfs(svc)), statuses.count(200),
                         [body for _, _, body in replies] + [svc.diagnostics()])
        svc.wait_for_log(re.compile(r"^job queue full \(\d+ jobs waiting\): new jobs are refused$"))
        time.sleep(1.1)  # the queue takes jobs again after a quiet second
        status, _, _ = svc.request("POST", "/print", body=CALIBRATE)
        self.assertEqual(status, 200)
        svc.wait_for_log(re.compile(r"^job queue: taking new jobs again, after refusing \d+$"))

if __name__ == "__main__":
    unittest.main()
