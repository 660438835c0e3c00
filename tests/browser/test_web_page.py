"""The web client and its page (examples/web) in headless Chromium, against the real
service.

The page is served by a small static server on a loopback port of its own, so it is
a different origin from the service, as a bank application is. A second static
server on another port plays an origin the service does not list.

Environment: QUORVEL_BIN (the service binary), QUORVEL_BROWSER_ARTIFACTS (where the
screenshots go; a temporary directory when unset), QUORVEL_CHROMIUM (a browser
other than the chromium on PATH). Exits with status 77 when there is no Chromium.
"""

import functools
import glob
import http.server
import json
import os
import shutil
import socket
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
EXAMPLES_DIR = os.path.join(SOURCE_DIR, "examples")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "integration"))

import chromium  # noqa: E402
import harness  # noqa: E402

NO_PRINTER_MESSAGE = "no printer setup choose one of this"


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class StaticSite:
    """The repository served over HTTP on a free loopback port, on a thread of its
    own, as the page's instructions have it."""

    def __init__(self):
        handler = functools.partial(_QuietHandler, directory=SOURCE_DIR)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever,
                                       kwargs={"poll_interval": 0.1}, daemon=True)
        self.thread.start()

    def page_url(self, service_url, timeout_ms=None):
        query = {"service": service_url}
        if timeout_ms:
            query["timeout"] = str(timeout_ms)
        return f"{self.origin}/examples/web/index.html?{urllib.parse.urlencode(query)}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=5)


def _js(value):
    return json.dumps(value)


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

    def start_service(self, printer="as_pdf"):
        """A running service that allows the page's origin only. `printer` goes into
        ZEFRAN_PRINTER_NAME; None leaves the printer unset. libcups is pointed at a
        scheduler that does not exist, so the printer list is as_pdf alone."""
        svc = harness.Service(env={
            "ZEFRAN_PRINTER_NAME": printer,
            "CORS_ALLOW_ORIGINS": self.site.origin,
        })
        svc.env["CUPS_SERVER"] = os.path.join(svc.root, "no-cups.sock")
        self.addCleanup(svc.close)
        svc.start()
        svc.wait_listening()
        self.addCleanup(lambda: svc.running() and svc.stop())
        return svc

    def open_page(self, url):
        page = self.browser.new_page()
        self.addCleanup(self.browser.call, "Target.closeTarget", {"targetId": page.target_id})
        page.navigate(url)
        return page

    def wait_checks(self, page):
        """Waits until health and host name are shown; returns both (state, text)."""
        page.wait_until("['health', 'hostname'].every("
                        "id => document.getElementById(id).dataset.state !== 'checking')")
        return [page.evaluate(f"[document.getElementById({_js(i)}).dataset.state, "
                              f"document.getElementById({_js(i)}).textContent]")
                for i in ("health", "hostname")]

    def choose_sample(self, page, name):
        """Picks a sample in the page and returns the request the box then holds."""
        page.evaluate(f"""(() => {{
            const picker = document.getElementById('sample');
            picker.value = {_js(name)};
            picker.dispatchEvent(new Event('change'));
        }})()""")
        state = page.wait_until(
            "['loaded', 'error'].find("
            "s => s === document.getElementById('sample-note').dataset.state)")
        self.assertEqual(state, "loaded", page.evaluate(
            "document.getElementById('sample-note').textContent"))
        return json.loads(page.evaluate("document.getElementById('body').value"))

    def press_print(self, page):
        """Presses Print and returns the reply area: outcome, summary, printers, raw reply."""
        page.evaluate("document.getElementById('print').click()")
        page.wait_until("document.getElementById('reply').dataset.outcome !== 'sending'")
        return page.evaluate("""({
            outcome: document.getElementById('reply').dataset.outcome,
            summary: document.getElementById('reply-summary').textContent,
            printers: [...document.querySelectorAll('#printers li')].map(li => li.textContent),
            raw: document.getElementById('reply-raw').textContent,
        })""")

    def client_call(self, page, service_url, call, timeout_ms=5000):
        """Runs `call` (for instance "print('calibrate', {})") on a client made in the
        page by the module itself, and returns its result."""
        return page.evaluate(f"""(async () => {{
            const {{ createClient }} = await import(new URL('quorvel-client.js', location.href));
            const client = createClient({{ baseUrl: {_js(service_url)}, timeoutMs: {timeout_ms} }});
            return await client.{call};
        }})()""")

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
        page.screenshot(os.path.join(self.artifacts, "web-page-saved.png"))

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
        self.assertEqual(result, {
            "ok": False, "status": 400, "printers": ["as_pdf"], "error": NO_PRINTER_MESSAGE,
            "reply": {"statuscode": 1, "message": NO_PRINTER_MESSAGE, "printers": ["as_pdf"]},
        })
        self.assertEqual(os.listdir(svc.output_dir), [])

    def test_unlisted_origin_is_refused(self):
        svc = self.start_service()
        service_url = f"http://{svc.addr}"
        page = self.open_page(self.unlisted_site.page_url(service_url))

        health, host = self.wait_checks(page)
        self.assertEqual(health[0], "error")
        self.assertEqual(host[0], "error")
        refused = self.client_call(page, service_url, "print('calibrate', {})")
        self.assertEqual((refused["ok"], refused["status"], refused["reply"]), (False, 0, None))
        self.assertIn("does not allow this page's origin", refused["error"])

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

        messages = svc.log_messages()
        self.assertIn(f"print request refused: origin not allowed: \"{self.unlisted_site.origin}\"",
                      messages)
        self.assertFalse([m for m in messages if m.startswith("print job:")], messages)
        self.assertEqual(os.listdir(svc.output_dir), [])

    def test_calls_time_out_and_close_their_sockets(self):
        # A port that accepts connections (in the kernel's queue) and never answers.
        silent = socket.socket()
        self.addCleanup(silent.close)
        silent.bind(("127.0.0.1", 0))
        silent.listen(16)
        service_url = f"http://127.0.0.1:{silent.getsockname()[1]}"
        page = self.open_page(self.site.page_url(service_url, timeout_ms=500))

        health, host = self.wait_checks(page)
        self.assertEqual(health, ["error", "no reply within 500 ms"])
        self.assertEqual(host, ["error", "no host name within 500 ms"])
        reply = self.press_print(page)
        self.assertEqual((reply["outcome"], reply["summary"]),
                         ("error", "Not printed: no reply within 500 ms"))

        # The health check and the host-name socket gave their connections up. (The
        # print's CORS preflight is the browser's own and outlives the aborted fetch.)
        closed = {}
        silent.settimeout(5)
        while len(closed) < 2:
            conn, _ = silent.accept()
            with conn:
                conn.settimeout(5)
                request_line = _request_head(conn).split(b"\r\n", 1)[0]
                if request_line and not request_line.startswith(b"OPTIONS "):
                    closed[request_line.split(b" ")[1]] = _reads_to_end(conn)
        self.assertEqual(closed, {b"/healthz": True, b"/pcname": True})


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
    if not chromium.find_executable():
        print("SKIP: no Chromium: neither chromium on PATH nor QUORVEL_CHROMIUM "
              "(scripts/install-deps.sh test installs it)")
        sys.exit(77)
    started = time.monotonic()
    outcome = unittest.main(exit=False, verbosity=2).result
    print(f"browser tests took {time.monotonic() - started:.1f} s")
    sys.exit(0 if outcome.wasSuccessful() else 1)
