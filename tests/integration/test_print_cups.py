# linux-only: prints through a private CUPS scheduler
"""POST /print to real printers: a private CUPS scheduler with a queue that writes
PDF files (skipped when CUPS is not installed here)."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import harness

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "cups-test-server.sh")
CALIBRATE = {"template": "calibrate"}


class PrintThroughCupsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cups_dir = tempfile.mkdtemp(prefix="quorvel-cups-")
        started = subprocess.run([SCRIPT, "start", cls.cups_dir], capture_output=True, text=True,
                                 timeout=60)
        if started.returncode != 0 or not os.path.exists(os.path.join(cls.cups_dir, "cupsd.pid")):
            subprocess.run([SCRIPT, "stop", cls.cups_dir], capture_output=True, timeout=60)
            raise unittest.SkipTest(f"no private CUPS scheduler: {started.stdout}{started.stderr}")
        cls.out = os.path.join(cls.cups_dir, "out", "file.pdf")

    @classmethod
    def tearDownClass(cls):
        subprocess.run([SCRIPT, "stop", cls.cups_dir], capture_output=True, timeout=60)
        shutil.rmtree(cls.cups_dir, ignore_errors=True)

    def start(self, printer):
        svc = harness.Service(env={"CUPS_SERVER": os.path.join(self.cups_dir, "cups.sock")})
        self.addCleanup(svc.close)
        svc.write_config(json.dumps({"printer_name": printer}))
        svc.start()
        svc.wait_listening()
        return svc

    def wait_for_file(self, path, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path) and os.path.getsize(path) > 0:
                return True
            time.sleep(0.1)
        return False

    def test_a_job_is_announced_then_printed(self):
        if os.path.exists(self.out):
            os.remove(self.out)
        svc = self.start("FilePDF")
        status, _, body = svc.request("POST", "/print", body=CALIBRATE)
        self.assertEqual((status, body), (200, b'{"statuscode":0,"status":"printed"}\n'))
        messages = svc.wait_for_log("print job completed successfully")
        sending = messages.index("sending PDF to printer: FilePDF")
        toast = next(i for i, m in enumerate(messages)
                     if m.startswith("failed to show toast notification: "))
        self.assertLess(sending, toast, "the toast comes after the job is announced")
        self.assertLess(toast, messages.index("print job completed successfully"))
        self.assertTrue(self.wait_for_file(self.out), "the queue wrote no PDF")

    def test_an_unknown_queue_fails_the_job(self):
        svc = self.start("NoSuchQueue")
        status, _, body = svc.request("POST", "/print", body=CALIBRATE)
        self.assertEqual((status, body), (500, b'{"statuscode":1,"message":"print job failed"}\n'))
        svc.wait_for_log(re.compile(r"^print job failed: "))

    def test_without_a_printer_the_queues_are_offered_after_as_pdf(self):
        svc = self.start("")
        status, _, body = svc.request("POST", "/print", body=CALIBRATE)
        self.assertEqual(status, 400)
        self.assertEqual(json.loads(body)["printers"], ["as_pdf", "FilePDF"])


if __name__ == "__main__":
    unittest.main()
