"""The web client and its page (examples/web) in headless Chromium, against the real
service.

The page is served by a small static server on a loopback port of its own, so it is
a different origin from the service, as a bank application is. A second static
server on another port plays an origin the service does not list.

Environment: QUORVEL_BIN (the service binary), QUORVEL_BROWSER_ARTIFACTS (where the
screenshots go; a temporary directory when unset), QUORVEL_CHROMIUM (a browser
other than the chromium on PATH). Exits with status 77 when there is no Chromium.
"""

import glob
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
EXAMPLES_DIR = os.path.join(SOURCE_DIR, "examples")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "integration"))

import chromium  # noqa: E402
import demo_page  # noqa: E402
import harness  # noqa: E402
from demo_page import js as _js  # noqa: E402
from static_site import StaticSite  # noqa: E402

NO_PRINTER_MESSAGE = "no printer setup choose one of this"
UUID = r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"
CUPS_SCRIPT = os.path.join(SOURCE_DIR, "scripts", "cups-test-server.sh")


class WebPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="quorvel-browser-")
        cls.artifacts = os.environ.get("QUORVEL_BROWSER_ARTIFACTS") or tempfile.mkdtemp(
            prefix="quorvel-browser-artifacts-")
        os.makedirs(cls.artifacts, exist_ok=True)
        print(f"screenshots in {cls.artifacts}", file=sys.stderr)
        cls.site = StaticSite()
        cls.unlisted_site = StaticSite()
        profile = os.path.join(cls.root, "profile")
        os.makedirs(profile)
        try:
            cls.browser = chromium.Browser(chromium.find_executable(), profile)
        except Exception:
            cls.site.close()
            cls.unlisted_site.close()
            shutil.rmtree(cls.root, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.site.close()
        cls.unlisted_site.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    # -- helpers ---------------------------------------------------------------------

    def start_service(self, printer="as_pdf", cups_server=None):
        """A running service that allows the page's origin only. `printer` goes into
        ZEFRAN_PRINTER_NAME; None leaves the printer unset. libcups is pointed at
        `cups_server`, by default a scheduler that does not exist, so that the
        printer list is as_pdf alone."""
        svc = harness.Service(env={
            "ZEFRAN_PRINTER_NAME": printer,
            "CORS_ALLOW_ORIGINS": self.site.origin,
        })
        svc.env["CUPS_SERVER"] = cups_server or os.path.join(svc.root, "no-cups.sock")
        return self.run_service(svc)

    def run_service(self, svc):
        self.addCleanup(svc.close)
        svc.start()
        svc.wait_listening()
        self.addCleanup(lambda: svc.running() and svc.stop())
        return svc

    def start_cups(self):
        """A private CUPS scheduler with the queue FilePDF (see
        scripts/cups-test-server.sh); its socket. Skips the test without cupsd."""
        cups_dir = tempfile.mkdtemp(prefix="cups-", dir=self.root)
        self.addCleanup(subprocess.run, [CUPS_SCRIPT, "stop", cups_dir], capture_output=True,
                        timeout=60)
        started = subprocess.run([CUPS_SCRIPT, "start", cups_dir], capture_output=True,
                                 text=True, timeout=60)
        self.assertEqual(started.returncode, 0, started.stderr)
        if not os.path.exists(os.path.join(cups_dir, "cupsd.pid")):
            self.skipTest(started.stdout.strip())
        return os.path.join(cups_dir, "cups.sock")

    def open_page(self, url):
        page = self.browser.new_page()
        self.addCleanup(self.browser.call, "Target.closeTarget", {"targetId": page.target_id})
        page.navigate(url)
        return page

    def wait_checks(self, page):
        """Waits until health and host name are shown; returns both [state, text]."""
        return [list(check[:2]) for check in demo_page.wait_checks(page)]

    def choose_sample(self, page, name):
        """Picks a sample in the page and returns the request the box then holds."""
        state, note, body = demo_page.choose_sample(page, name)
        self.assertEqual(state, "loaded", note)
        return body

    def press_print(self, page):
        return demo_page.press_print(page)

    def client_call(self, page, service_url, call, timeout_ms=5000):
        """The value `call` resolves with (see demo_page.client_call)."""
        outcome = demo_page.client_call(page, service_url, call, timeout_ms)
        self.assertIn("value", outcome)
        return outcome["value"]

    def saved_pdf(self, svc, path):
        self.assertEqual(os.path.dirname(path), svc.output_dir)
        with open(path, "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")

    # -- tests ----------------------------------------------------------------------

    def test_page_shows_health_and_host_name(self):
        svc = self.start_service()
        page = self.open_page(self.site.page_url(f"http://{svc.addr}"))
        health, host = self.wait_checks(page)
        self.assertEqual(health, ["ok", "ok"])
        self.assertEqual(host, ["ok", socket.gethostname()])

    def test_calibrate_job_is_saved_and_shown(self):
        svc = self.start_service()
        page = self.open_page(self.site.page_url(f"http://{svc.addr}"))
        self.wait_checks(page)

        self.assertEqual(self.choose_sample(page, "calibrate"),
                         {"template": "calibrate", "data": {}})
        reply = self.press_print(page)

        self.assertEqual(reply["outcome"], "saved", reply)
        raw = json.loads(reply["raw"])
        self.assertEqual((raw["statuscode"], raw["status"]), (0, "saved"))
        self.assertEqual(reply["summary"], "Saved: " + raw["path"])
        self.saved_pdf(svc, raw["path"])
        self.assertIn('print job: template="calibrate", printer="as_pdf"', svc.log_messages())

        # The page names the job of the reply's header and shows its state from
        # the journal.
        status, _, body = svc.request("GET", "/jobs?limit=1")
        self.assertEqual(status, 200, body)
        [record] = json.loads(body)["jobs"]
        self.assertEqual(record["state"], "saved")
        self.assertEqual(demo_page.wait_job(page), {
            "state": "saved", "follow": "final", "text": f"Job {record['id']}: saved"})
        page.screenshot(os.path.join(self.artifacts, "web-page-saved.png"))

    def test_the_client_reads_the_jobs_of_the_journal(self):
        svc = self.start_service()
        service_url = f"http://{svc.addr}"
        page = self.open_page(self.site.page_url(service_url))

        printed = self.client_call(page, service_url, "print('calibrate', {})")
        self.assertTrue(printed["ok"], printed)
        job_id = printed["jobId"]
        self.assertIsInstance(job_id, int)
        record = self.client_call(page, service_url, f"job({job_id})")
        self.assertEqual((record["id"], record["state"], record["printer"], record["template"]),
                         (job_id, "saved", "as_pdf", "calibrate"))
        self.assertEqual([h["state"] for h in record["history"]], ["started", "saved"])
        recent = self.client_call(page, service_url, "recentJobs({ limit: 1 })")
        self.assertEqual([j["id"] for j in recent], [job_id])
        waited = self.client_call(page, service_url, f"waitForJob({job_id})")
        self.assertEqual((waited["final"], waited["job"]["state"]), (True, "saved"))

        unknown = demo_page.client_call(page, service_url, f"job({job_id + 1})")["error"]
        self.assertEqual((unknown["name"], unknown["reason"], unknown["status"], unknown["reply"]),
                         ("QuorvelError", "service", 404,
                          {"statuscode": 1, "message": "job not found"}))

    def test_a_key_prints_once_and_a_reprint_is_a_new_job(self):
        # Through the browser's CORS checks: the key header is let through and
        # the replay header is read.
        svc = self.start_service()
        service_url = f"http://{svc.addr}"
        page = self.open_page(self.site.page_url(service_url))

        first = self.client_call(page, service_url, "print('calibrate', {})")
        self.assertEqual((first["ok"], first["replayed"]), (True, False), first)
        again = self.client_call(
            page, service_url,
            f"print('calibrate', {{}}, {{ idempotencyKey: {_js(first['idempotencyKey'])} }})")
        self.assertEqual((again["ok"], again["replayed"], again["jobId"], again["reply"]),
                         (True, True, first["jobId"], first["reply"]), again)
        self.assertEqual(len(os.listdir(svc.output_dir)), 1, "printed twice for one key")

        copy = self.client_call(page, service_url, f"reprint({first['jobId']}, 'paper jam')")
        self.assertEqual((copy["ok"], copy["idempotencyKey"]), (True, None), copy)
        self.assertNotIn(copy["jobId"], (None, first["jobId"]))
        record = self.client_call(page, service_url, f"job({copy['jobId']})")
        self.assertEqual(record["reprint_of"], first["jobId"], record)

    def test_the_page_shows_the_state_of_a_job_as_it_changes(self):
        # A job on a stopped CUPS queue waits as "held"; once the queue is enabled
        # the scheduler prints it, and the page, following the job through the
        # journal, shows each state it saw up to "completed".
        cups_socket = self.start_cups()
        cups_env = {**os.environ, "CUPS_SERVER": cups_socket}
        subprocess.run(["cupsdisable", "FilePDF"], env=cups_env, check=True, timeout=30)
        svc = self.start_service(printer="FilePDF", cups_server=cups_socket)
        page = self.open_page(self.site.page_url(f"http://{svc.addr}"))
        self.wait_checks(page)
        self.choose_sample(page, "calibrate")
        reply = self.press_print(page)
        self.assertEqual(reply["outcome"], "printed", reply)
        held = demo_page.wait_job(page, state="held", follow="following")

        subprocess.run(["cupsenable", "FilePDF"], env=cups_env, check=True, timeout=30)
        done = demo_page.wait_job(page)
        self.assertEqual((done["state"], done["follow"]), ("completed", "final"), done)
        job_id = int(held["text"].split(":")[0].removeprefix("Job "))
        shown = done["text"].removeprefix(f"Job {job_id}: ").split(" → ")
        self.assertIn("held", shown, done)
        self.assertNotIn("completed", shown[:-1], done)
        status, _, body = svc.request("GET", f"/jobs/{job_id}")
        record = json.loads(body)
        self.assertEqual((status, record["state"], record["evidence"]),
                         (200, "completed", "spooler"), body)
        page.screenshot(os.path.join(self.artifacts, "web-page-job-followed.png"))

    def test_every_sample_prints_from_the_picker(self):
        svc = self.start_service()
        page = self.open_page(self.site.page_url(f"http://{svc.addr}"))
        offered = page.evaluate("[...document.getElementById('sample').options].map(o => o.value)")
        on_disk = sorted(os.path.basename(p)
                         for p in glob.glob(os.path.join(EXAMPLES_DIR, "*.json")))
        self.assertEqual(offered[0], "calibrate")
        self.assertEqual(sorted(offered[1:]), on_disk, "the page's sample list is out of date")

        for name in on_disk:
            with self.subTest(sample=name):
                with open(os.path.join(EXAMPLES_DIR, name), encoding="utf-8") as f:
                    self.assertEqual(self.choose_sample(page, name), json.load(f))
                reply = self.press_print(page)
                self.assertEqual(reply["outcome"], "saved", reply)
                self.saved_pdf(svc, json.loads(reply["raw"])["path"])

    def test_printer_list_is_offered_when_no_printer_is_set(self):
        svc = self.start_service(printer=None)
        service_url = f"http://{svc.addr}"
        page = self.open_page(self.site.page_url(service_url))
        self.wait_checks(page)

        reply = self.press_print(page)
        self.assertEqual(reply["outcome"], "choose-printer", reply)
        self.assertEqual(reply["printers"], ["as_pdf"])
        page.screenshot(os.path.join(self.artifacts, "web-page-choose-printer.png"))

        result = self.client_call(page, service_url, "print('abono', {})")
        self.assertRegex(result.pop("idempotencyKey"), UUID)
        self.assertEqual(result, {
            "ok": False, "status": 400, "printers": ["as_pdf"], "reason": "service",
            "error": NO_PRINTER_MESSAGE, "jobId": None, "replayed": False,
            "reply": {"statuscode": 1, "message": NO_PRINTER_MESSAGE, "printers": ["as_pdf"]},
        })
        self.assertEqual(os.listdir(svc.output_dir), [])

    def test_unlisted_origin_is_refused(self):
        svc = self.start_service()
        service_url = f"http://{svc.addr}"
        page = self.open_page(self.unlisted_site.page_url(service_url))

        health, host = demo_page.wait_checks(page)
        self.assertEqual(health[0], "error")
        self.assertEqual(host[0], "error")
        refused = self.client_call(page, service_url, "print('calibrate', {})")
        self.assertEqual((refused["ok"], refused["status"], refused["reply"], refused["reason"]),
                         (False, 0, None, "origin-not-allowed"))
        self.assertIn("does not allow this page's origin", refused["error"])
        self.assertIn(self.unlisted_site.origin, refused["error"])
        self.assertEqual(health[2], "origin-not-allowed")
        preview = demo_page.client_call(page, service_url, "preview('calibrate', {})")["error"]
        self.assertEqual(preview["reason"], "origin-not-allowed")
        job = demo_page.client_call(page, service_url, "job(1)")["error"]
        self.assertEqual(job["reason"], "origin-not-allowed")

        # A form-like request needs no preflight, so the browser does send it; the
        # service refuses it and the page cannot read the answer.
        opaque = page.evaluate(f"""fetch({_js(service_url + '/print')}, {{
            method: 'POST', mode: 'no-cors', headers: {{ 'Content-Type': 'text/plain' }},
            body: JSON.stringify({{ template: 'calibrate', data: {{}} }}),
        }}).then(r => ({{ type: r.type, status: r.status }}))""")
        self.assertEqual(opaque, {"type": "opaque", "status": 0})
        sent = page.wait_event(
            "Network.requestWillBeSent",
            lambda p: p["request"]["url"] == service_url + "/print"
            and p["request"]["headers"].get("Content-Type") == "text/plain")
        answered = page.wait_event(
            "Network.responseReceived", lambda p: p["requestId"] == sent["requestId"])
        self.assertEqual(answered["response"]["status"], 403)

        # The refusal is logged just after its reply is sent.
        messages = svc.wait_for_log(
            f"print request refused: origin not allowed: \"{self.unlisted_site.origin}\"")
        self.assertFalse([m for m in messages if m.startswith(("print job:", "preview job:"))],
                         messages)
        self.assertEqual(os.listdir(svc.output_dir), [])

    def test_calls_time_out_and_close_their_connections(self):
        # A port that accepts connections (in the kernel's queue) and never answers.
        silent = socket.socket()
        self.addCleanup(silent.close)
        silent.bind(("127.0.0.1", 0))
        silent.listen(16)
        service_url = f"http://127.0.0.1:{silent.getsockname()[1]}"
        page = self.open_page(self.site.page_url(service_url, timeout_ms=500))

        health, host = self.wait_checks(page)
        self.assertEqual(health, ["error", "no reply within 500 ms"])
        self.assertEqual(host, ["error", "no reply within 500 ms"])
        reply = self.press_print(page)
        self.assertEqual((reply["outcome"], reply["summary"]),
                         ("error", "Not printed: no reply within 500 ms"))

        # Both health checks (the page's and the one before the host-name socket)
        # gave their connections up, and without an answer over HTTP no socket was
        # tried. (The print's CORS preflight is the browser's own and outlives the
        # aborted fetch.)
        requests = []
        silent.settimeout(1)
        while True:
            try:
                conn, _ = silent.accept()
            except socket.timeout:
                break
            with conn:
                conn.settimeout(5)
                request_line = _request_head(conn).split(b"\r\n", 1)[0]
                if request_line and not request_line.startswith(b"OPTIONS "):
                    requests.append((request_line.split(b" ")[1], _reads_to_end(conn)))
        self.assertEqual(requests, [(b"/healthz", True), (b"/healthz", True)])

    def test_a_silent_host_name_socket_times_out_and_is_closed(self):
        server = _HealthOnlyServer()
        self.addCleanup(server.close)
        page = self.open_page(self.site.page_url(server.url, timeout_ms=500))

        health, host = self.wait_checks(page)
        self.assertEqual(health, ["ok", "ok"])
        self.assertEqual(host, ["error", "no host name within 500 ms"])
        self.assertTrue(server.socket_closed.wait(5), "the page kept the silent socket open")

    def test_the_host_name_socket_opens_after_an_answer_over_http(self):
        svc = self.start_service()
        page = self.browser.new_page()
        self.addCleanup(self.browser.call, "Target.closeTarget", {"targetId": page.target_id})
        page.navigate(self.site.page_url(f"http://{svc.addr}"))
        self.wait_checks(page)
        answered = page.wait_event(
            "Network.responseReceived", lambda p: p["response"]["url"].endswith("/healthz"))
        handshake = page.wait_event("Network.webSocketWillSendHandshakeRequest")
        self.assertLess(answered["timestamp"], handshake["timestamp"])

    def test_every_sample_previews_in_the_page_and_nothing_is_saved(self):
        svc = self.start_service(printer=None)
        page = self.open_page(self.site.page_url(f"http://{svc.addr}"))
        offered = page.evaluate("[...document.getElementById('sample').options].map(o => o.value)")
        for name in offered:
            with self.subTest(sample=name):
                self.choose_sample(page, name)
                shown = demo_page.press_preview(page)
                self.assertEqual(shown["state"], "ok", shown)
                self.assertTrue(shown["src"].startswith("blob:" + self.site.origin), shown)
        self.assertEqual(os.listdir(svc.output_dir), [])
        previews = [m for m in svc.log_messages() if m.startswith("preview job:")]
        self.assertEqual(len(previews), len(offered), previews)


class _HealthOnlyServer:
    """Answers GET /healthz with "ok" for every origin, takes a /pcname request
    and never answers it; `socket_closed` is set when the client gives up that
    connection."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.listener.settimeout(0.2)
        self.url = f"http://127.0.0.1:{self.listener.getsockname()[1]}"
        self.socket_closed = threading.Event()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while not self.stopping.is_set():
            try:
                conn, _ = self.listener.accept()
            except socket.timeout:
                continue
            threading.Thread(target=self._answer, args=(conn,), daemon=True).start()

    def _answer(self, conn):
        with conn:
            conn.settimeout(10)
            request_line = _request_head(conn).split(b"\r\n", 1)[0]
            if request_line.startswith(b"GET /healthz "):
                conn.sendall(b"HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\n"
                             b"Content-Length: 2\r\nConnection: close\r\n\r\nok")
            elif request_line.startswith(b"GET /pcname ") and _reads_to_end(conn):
                self.socket_closed.set()

    def close(self):
        self.stopping.set()
        self.thread.join(timeout=5)
        self.listener.close()


def _request_head(conn):
    """The bytes of an HTTP request up to its blank line (fewer if the peer stops)."""
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = conn.recv(4096)
        if not chunk:
            break
        head += chunk
    return head


def _reads_to_end(conn):
    """True when the peer closes `conn` before the socket's timeout."""
    try:
        while conn.recv(65536):
            pass
        return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


if __name__ == "__main__":
    chromium.run_tests("browser tests")
