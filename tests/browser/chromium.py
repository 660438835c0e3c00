"""Headless Chromium driven over the DevTools protocol (Python 3 standard library only).

Chromium started with --remote-debugging-pipe reads protocol commands from its file
descriptor 3 and writes replies and events to descriptor 4, each message one JSON
object followed by a NUL byte. No debugging port is opened and no package is needed.

    with chromium.Browser(chromium.find_executable(), profile_dir) as browser:
        page = browser.new_page()
        page.navigate("http://127.0.0.1:8000/")
        title = page.evaluate("document.title")

Every wait is bounded; a browser that does not close in time is killed.
"""

import base64
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest

DEFAULT_TIMEOUT = 20.0

# A headless browser that talks to nothing but the pages it is sent to.
_FLAGS = (
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    "--disable-extensions",
    "--disable-dev-shm-usage",
    "--remote-debugging-pipe",
)

# Runs in a small Python process before Chromium: moves the two pipe ends it was
# given to descriptors 3 and 4 (whatever numbers they had) and becomes Chromium.
_ATTACH_PIPES = """
import fcntl, os, sys
ends = [fcntl.fcntl(int(fd), fcntl.F_DUPFD_CLOEXEC, 10) for fd in sys.argv[1:3]]
for fd in sys.argv[1:3]:
    os.close(int(fd))
os.dup2(ends[0], 3)
os.dup2(ends[1], 4)
os.execvp(sys.argv[3], sys.argv[3:])
"""


class ProtocolError(RuntimeError):
    """A DevTools command answered with an error, or the browser went away."""


def find_executable():
    """The Chromium to use: $QUORVEL_CHROMIUM, else chromium or chromium-browser on
    PATH; None when there is none."""
    chosen = os.environ.get("QUORVEL_CHROMIUM")
    if chosen:
        return shutil.which(chosen)
    return shutil.which("chromium") or shutil.which("chromium-browser")


class Browser:
    """One Chromium process with a fresh profile in `profile_dir`; `extra_flags` go
    on its command line after the usual ones."""

    def __init__(self, executable, profile_dir, log_path=None, extra_flags=()):
        flags = list(_FLAGS) + [f"--user-data-dir={profile_dir}", *extra_flags]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root.
        command_read, self._command_write = os.pipe()
        self._event_read, event_write = os.pipe()
        self.log_path = log_path or os.path.join(profile_dir, "chromium.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                [sys.executable, "-c", _ATTACH_PIPES, str(command_read), str(event_write),
                 executable, *flags, "about:blank"],
                pass_fds=(command_read, event_write), stdin=subprocess.DEVNULL,
                stdout=log, stderr=log, start_new_session=True)
        os.close(command_read)
        os.close(event_write)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        try:
            self.version = self.call("Browser.getVersion")["product"]
        except Exception:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def call(self, method, params=None, session_id=None, timeout=DEFAULT_TIMEOUT):
        """Sends one command and returns its result; events that arrive meanwhile are
        kept in self.events."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session_id:
            message["sessionId"] = session_id
        try:
            os.write(self._command_write, json.dumps(message).encode() + b"\0")
        except OSError as e:
            raise ProtocolError(f"browser gone: {e}\n" + self.diagnostics()) from e
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(deadline, method)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise ProtocolError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def wait_event(self, method, predicate=lambda params: True, session_id=None,
                   timeout=DEFAULT_TIMEOUT):
        """Returns the params of the first kept or arriving event `method` (of the
        session `session_id`, when given) that satisfies `predicate`, and forgets it."""
        deadline = time.monotonic() + timeout
        while True:
            for event in self.events:
                if (event.get("method") == method
                        and (session_id is None or event.get("sessionId") == session_id)
                        and predicate(event.get("params", {}))):
                    self.events.remove(event)
                    return event["params"]
            self.events.append(self._receive(deadline, method))

    def new_page(self, width=1000, height=1100):
        """Opens a tab and returns a Page attached to it."""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session, width, height)

    def close(self, timeout=10.0):
        """Asks the browser to close, then kills its process group if it is still up."""
        if self.process.poll() is None:
            try:
                os.write(self._command_write,
                         json.dumps({"id": 0, "method": "Browser.close"}).encode() + b"\0")
            except OSError:
                pass
            try:
                self.process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=timeout)
        for fd in (self._command_write, self._event_read):
            try:
                os.close(fd)
            except OSError:
                pass
        self._command_write = self._event_read = -1

    def diagnostics(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return "--- chromium log:\n" + f.read()[-4000:]
        except FileNotFoundError:
            return ""

    def _receive(self, deadline, waiting_for):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no DevTools reply for {waiting_for}\n" + self.diagnostics())
            ready, _, _ = select.select([self._event_read], [], [], left)
            if ready:
                chunk = os.read(self._event_read, 1 << 16)
                if not chunk:
                    raise ProtocolError("browser closed its pipe\n" + self.diagnostics())
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)


class Page:
    """One tab, attached with its own DevTools session."""

    def __init__(self, browser, target_id, session_id, width, height):
        self.browser = browser
        self.target_id = target_id
        self.session_id = session_id
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Network.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def call(self, method, params=None, timeout=DEFAULT_TIMEOUT):
        return self.browser.call(method, params, self.session_id, timeout)

    def wait_event(self, method, predicate=lambda params: True, timeout=DEFAULT_TIMEOUT):
        return self.browser.wait_event(method, predicate, self.session_id, timeout)

    def navigate(self, url, timeout=DEFAULT_TIMEOUT):
        """Loads `url` and waits for its load event."""
        self.browser.events.clear()
        result = self.call("Page.navigate", {"url": url}, timeout)
        if result.get("errorText"):
            raise ProtocolError(f"cannot load {url}: {result['errorText']}")
        self.wait_event("Page.loadEventFired", timeout=timeout)

    def evaluate(self, expression, timeout=DEFAULT_TIMEOUT):
        """The value of a JavaScript expression in the page, promises awaited."""
        result = self.call("Runtime.evaluate", {
            "expression": expression, "awaitPromise": True, "returnByValue": True,
            "timeout": int(timeout * 1000)}, timeout + 1)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise ProtocolError(f"page script failed: {text}\n--- script:\n{expression}")
        return result["result"].get("value")

    def wait_until(self, expression, timeout=DEFAULT_TIMEOUT):
        """Evaluates `expression` until it is truthy and returns that value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() >= deadline:
                raise TimeoutError(f"page never satisfied: {expression}")
            time.sleep(0.05)

    def screenshot(self, path, whole_page=True):
        """Writes a PNG of the whole page, or of the viewport alone, to `path`. (A
        plugin such as the PDF viewer is painted only inside the viewport.)"""
        data = self.call("Page.captureScreenshot",
                         {"format": "png", "captureBeyondViewport": whole_page})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))


def run_tests(what):
    """Runs the calling script's unittest cases, or exits 77 (skipped) without a
    Chromium; prints how long `what` took."""
    if not find_executable():
        print("SKIP: no Chromium: neither chromium on PATH nor QUORVEL_CHROMIUM "
              "(scripts/install-deps.sh test installs it)")
        sys.exit(77)
    started = time.monotonic()
    outcome = unittest.main(module="__main__", exit=False, verbosity=2).result
    print(f"{what} took {time.monotonic() - started:.1f} s")
    sys.exit(0 if outcome.wasSuccessful() else 1)
