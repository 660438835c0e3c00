"""Faults around the running service: an output directory that is missing,
read-only or a file, a disk that fills up in the middle of a PDF, a request body
cut off, and a client that leaves while its job renders. Each job that cannot
be done is answered (when someone still listens) and logged, nothing
half-written is left behind, and the service goes on serving."""
# linux-only: POSIX users, permissions and file-size limits

import json
import os
import re
import resource
import shutil
import signal
import socket
import struct
import subprocess
import time
import unittest

import harness

CALIBRATE = {"template": "calibrate"}
SAVE_FAILED = (json.dumps({"statuscode": 1, "message": "failed to save pdf"},
                          separators=(",", ":")) + "\n").encode()
NOBODY = 65534
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def start_limited(svc, user=None, file_size=None):
    """Starts the service like svc.start(), as `user` (a uid) and with files it
    writes limited to `file_size` bytes. A write past the limit then fails the
    way a full disk does: SIGXFSZ is ignored, so the write reports an error."""
    def limit():
        if file_size is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))

    if user is not None:
        for path in (svc.root, svc.work_dir, svc.config_dir, svc.log_dir, svc.output_dir):
            os.chmod(path, 0o777)
    with open(svc.stdout_path, "wb") as out, open(svc.stderr_path, "wb") as err:
        svc.process = subprocess.Popen(
            [svc.binary, *svc.args], cwd=svc.work_dir, env=svc.env, stdin=subprocess.DEVNULL,
            stdout=out, stderr=err, preexec_fn=limit, user=user,
            group=user, extra_groups=[] if user is not None else None)
    svc.wait_listening()
    return svc


def pdf_files(directory):
    return sorted(name for name in os.listdir(directory) if name.startswith("zefran-"))


def complete_pdf(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.startswith(b"%PDF-") and data.rstrip().endswith(b"%%EOF")


class OutputDirectoryFaultTest(unittest.TestCase):
    def service(self):
        svc = harness.Service(env={"ZEFRAN_PRINTER_NAME": "as_pdf"})
        self.addCleanup(svc.close)
        return svc

    def assert_saved(self, svc, job=CALIBRATE):
        status, _, body = svc.request("POST", "/print", body=job)
        self.assertEqual(status, 200, body)
        self.assertTrue(complete_pdf(json.loads(body)["path"]))

    def assert_not_saved(self, svc, what, job=CALIBRATE):
        """The job is answered 500 "failed to save pdf" and the failure logged
        (after the reply, so the line is waited for)."""
        def failures():
            return sum(1 for m in svc.log_messages() if m.startswith("failed to save pdf: "))

        before = failures()
        status, _, body = svc.request("POST", "/print", body=job)
        self.assertEqual((status, body), (500, SAVE_FAILED), what)
        deadline = time.monotonic() + harness.DEFAULT_TIMEOUT
        while failures() == before and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(failures(), before + 1, what)

    def start_unprivileged(self, svc):
        """Starts the service as a user for whom permissions count (root may write
        into a read-only directory), and sends its requests as that user too:
        the service serves only its own user's processes."""
        if os.geteuid() != 0:
            svc.start()
            svc.wait_listening()
            return
        if harness.setpriv_missing():
            self.skipTest(harness.setpriv_missing())
        try:
            start_limited(svc, user=NOBODY)
        except PermissionError as error:
            self.skipTest(f"cannot start the service as an unprivileged user: {error}")
        svc.client_user = NOBODY

    def test_a_missing_or_unusable_directory_fails_each_job_and_the_next_succeeds(self):
        svc = self.service()
        self.start_unprivileged(svc)
        out = svc.output_dir
        self.assert_saved(svc)
        saved = pdf_files(out)

        os.chmod(out, 0o555)
        self.assert_not_saved(svc, "read-only directory")
        self.assertEqual(pdf_files(out), saved, "nothing written into it")
        os.chmod(out, 0o777)

        shutil.rmtree(out)
        self.assert_not_saved(svc, "missing directory")
        self.assertFalse(os.path.exists(out), "the directory is not created")

        with open(out, "w") as f:
            f.write("a file where the directory should be")
        self.assert_not_saved(svc, "a file in place of the directory")
        os.unlink(out)

        os.mkdir(out)
        os.chmod(out, 0o777)
        self.assert_saved(svc)
        self.assertEqual(svc.stop(), 0, svc.diagnostics())

    def test_a_disk_that_fills_up_mid_pdf_leaves_no_partial_file(self):
        # Room for the configuration file, the log and a short voucher (about
        # 1 KB), not for the promissory note with its logo (about 20 KB).
        svc = start_limited(self.service(), file_size=12 * 1024)
        with open(os.path.join(ROOT, "examples", "pagare.json"), "rb") as f:
            note = f.read()
        self.assert_not_saved(svc, "the note does not fit", note)
        self.assertEqual(pdf_files(svc.output_dir), [], "the partial file is removed")
        self.assertTrue(any(re.search(r"^failed to save pdf: .*too large", m)
                            for m in svc.log_messages()), svc.log_messages())

        self.assert_saved(svc, {"template": "abono", "data": {}})
        self.assertEqual(svc.stop(), 0, svc.diagnostics())


class ClientFaultTest(unittest.TestCase):
    def setUp(self):
        self.svc = harness.Service(env={"ZEFRAN_PRINTER_NAME": "as_pdf"})
        self.addCleanup(self.svc.close)
        self.svc.start()
        self.svc.wait_listening()

    def post_head(self, length):
        sock = self.svc.connect()
        sock.sendall(b"POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     b"Content-Length: " + str(length).encode() + b"\r\n\r\n")
        return sock

    def assert_still_serving(self):
        status, _, body = self.svc.request("POST", "/print", body=CALIBRATE)
        self.assertEqual(status, 200, body)
        self.assertEqual(self.svc.request("GET", "/healthz")[2], b"ok")

    def test_a_body_cut_off_by_a_closing_client_is_logged(self):
        body = json.dumps(CALIBRATE).encode()
        sock = self.post_head(len(body) + 1000)
        sock.sendall(body)
        sock.close()
        self.svc.wait_for_log(re.compile(r"^failed to read request body: "))
        self.assertFalse(any(m.startswith("read request body:")
                             for m in self.svc.log_messages()))
        self.assert_still_serving()

    def test_a_client_that_leaves_while_its_job_renders_changes_nothing(self):
        body = json.dumps(CALIBRATE).encode()
        sock = self.post_head(len(body))
        sock.sendall(body)
        # Gone once its job has started, its body read (a client gone before
        # that has its job dropped), with a reset rather than a goodbye.
        self.svc.wait_for_log(f"read request body: {len(body)} bytes")
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        sock.close()
        messages = self.svc.wait_for_log(re.compile(r"^saved PDF to: "))
        path = next(m for m in messages if m.startswith("saved PDF to: "))[len("saved PDF to: "):]
        self.assertTrue(complete_pdf(path))
        self.assert_still_serving()


if __name__ == "__main__":
    unittest.main()
