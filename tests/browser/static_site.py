"""The repository served as static files on a loopback address, over HTTP or over
HTTPS with a certificate made for the run, the way a bank's page would reach the
browser (Python 3 standard library and the openssl command).

    with static_site.StaticSite(host="127.0.0.2", tls=static_site.make_certificate(dir)) as site:
        url = site.page_url("http://127.0.0.1:18080")

The browser must be told to accept the certificate (--ignore-certificate-errors).
"""

import functools
import http.server
import os
import ssl
import subprocess
import threading
import urllib.parse

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE_PATH = "/examples/web/index.html"


class _Handler(http.server.SimpleHTTPRequestHandler):
    """Serves files quietly; a query parameter `csp` becomes the reply's
    Content-Security-Policy, so that a test can make the browser refuse some
    connections of the page."""

    def end_headers(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        if "csp" in query:
            self.send_header("Content-Security-Policy", query["csp"][0])
        super().end_headers()

    def log_message(self, *args):
        pass


class Certificate:
    """A self-signed certificate and its key, as PEM files."""

    def __init__(self, cert_path, key_path):
        self.cert_path = cert_path
        self.key_path = key_path


def make_certificate(directory, host="127.0.0.2"):
    """A certificate for the IP address `host`, valid for a day, written into
    `directory`. Raises RuntimeError when openssl is missing or fails."""
    cert = Certificate(os.path.join(directory, "site.crt"), os.path.join(directory, "site.key"))
    try:
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-days", "1", "-subj", f"/CN={host}", "-addext", f"subjectAltName=IP:{host}",
             "-keyout", cert.key_path, "-out", cert.cert_path],
            check=True, capture_output=True, timeout=30)
    except (OSError, subprocess.SubprocessError) as e:
        raise RuntimeError(f"cannot make a test certificate with openssl: {e}") from e
    return cert


class _Server(http.server.ThreadingHTTPServer):
    """Serves each connection on a thread of its own; with a TLS context, the
    handshake happens on that thread too, so a client that stalls in it holds up
    nobody else."""

    daemon_threads = True

    def __init__(self, address, handler, tls_context):
        super().__init__(address, handler)
        self.tls_context = tls_context

    def finish_request(self, request, client_address):
        if self.tls_context is None:
            super().finish_request(request, client_address)
            return
        request.settimeout(10)
        with self.tls_context.wrap_socket(request, server_side=True) as secured:
            super().finish_request(secured, client_address)

    def handle_error(self, request, client_address):
        # Browsers open spare connections and drop them mid-handshake: not news.
        pass


class StaticSite:
    """The repository served on `host`, on a free port, from a thread of its own;
    HTTPS when `tls` (a Certificate) is given."""

    def __init__(self, host="127.0.0.1", tls=None):
        handler = functools.partial(_Handler, directory=SOURCE_DIR)
        context = None
        if tls is not None:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(tls.cert_path, tls.key_path)
        self.server = _Server((host, 0), handler, context)
        self.host = host
        self.port = self.server.server_address[1]
        self.origin = f"{'https' if tls else 'http'}://{host}:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever,
                                       kwargs={"poll_interval": 0.1}, daemon=True)
        self.thread.start()

    def page_url(self, service_url, timeout_ms=None, csp=None):
        """The demo page's address, calling the service at `service_url`; `csp`,
        when given, is the page's Content-Security-Policy."""
        query = {"service": service_url}
        if timeout_ms:
            query["timeout"] = str(timeout_ms)
        if csp:
            query["csp"] = csp
        return f"{self.origin}{PAGE_PATH}?{urllib.parse.urlencode(query)}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=5)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
