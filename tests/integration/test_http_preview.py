"""POST /preview against the running service: the rendered PDF itself, nothing
saved or printed, and the replies of /print for a request it cannot render."""

import json
import os
import re
import unittest

import harness
from harness import header

ALLOWED = "https://caja.test"
CALIBRATE = {"template": "calibrate", "data": {}}


def error_reply(message):
    return (json.dumps({"statuscode": 1, "message": message}, separators=(",", ":")) + "\n").encode()


def _matches(want, message):
    return want.search(message) is not None if isinstance(want, re.Pattern) else want == message


class PreviewTest(unittest.TestCase):
    def start(self, printer, env=None):
        svc = harness.Service(env={"CORS_ALLOW_ORIGINS": ALLOWED, **(env or {})})
        self.addCleanup(svc.close)
        svc.write_config(json.dumps({"printer_name": printer}))
        svc.start()
        svc.wait_listening()
        return svc

    def assert_pdf(self, reply):
        status, headers, body = reply
        self.assertEqual(status, 200, body[:200])
        self.assertEqual(header(headers, "Content-Type"), "application/pdf")
        self.assertEqual(header(headers, "Content-Length"), str(len(body)))
        self.assertTrue(body.startswith(b"%PDF-"), body[:20])
        self.assertIn(b"%%EOF", body[-32:])

    def test_the_pdf_is_answered_whatever_the_printer_and_nothing_is_kept(self):
        # No printer, the pseudo-printer and a printer that does not exist: the
        # preview is the same rendering, and none of them saves or prints.
        for printer in ("", "as_pdf", "NoSuchQueue"):
            with self.subTest(printer=printer):
                svc = self.start(printer)
                self.assert_pdf(svc.request("POST", "/preview", body=CALIBRATE,
                                            headers={"Origin": ALLOWED}))
                self.assertEqual(os.listdir(svc.output_dir), [])
                messages = svc.log_messages()
                kept = ("as_pdf mode", "saved PDF", "sending PDF to printer", "no printer")
                self.assertEqual([m for m in messages if m.startswith(kept)], [])
                job = messages[messages.index(next(
                    m for m in messages if m.startswith("received preview request"))):]
                expected = [
                    re.compile(r"^received preview request from 127\.0\.0\.1:\d+$"),
                    f"loaded printer config: printer_name=\"{printer}\"",
                    re.compile(r"^read request body: \d+ bytes$"),
                    f"preview job: template=\"calibrate\", printer=\"{printer}\"",
                    re.compile(r"^rendered PDF: \d+ bytes$"),
                    re.compile(r"^sending PDF preview: \d+ bytes$"),
                ]
                at = 0
                for want in expected:
                    while at < len(job) and not _matches(want, job[at]):
                        at += 1
                    self.assertLess(at, len(job), f"{want!r} missing or out of order in {job}")

    def test_the_allowed_origin_reads_the_pdf(self):
        svc = self.start("")
        reply = svc.request("POST", "/preview", body=CALIBRATE, headers={"Origin": ALLOWED})
        self.assert_pdf(reply)
        self.assertEqual(header(reply[1], "Access-Control-Allow-Origin"), ALLOWED)

    def test_a_request_it_cannot_render_gets_the_reply_of_print(self):
        svc = self.start("as_pdf")
        cases = {
            "unknown template": json.dumps({"template": "no-such-template", "data": {}}),
            "template is required": "{}",
            "invalid json": "",
            "invalid json, data a list": json.dumps({"template": "calibrate", "data": []}),
            "body over the limit": json.dumps({"template": "calibrate",
                                               "data": {"x": "a" * (1 << 20)}}),
        }
        for name, body in cases.items():
            with self.subTest(name):
                preview = svc.request("POST", "/preview", body=body,
                                      headers={"Content-Type": "application/json"})
                printed = svc.request("POST", "/print", body=body,
                                      headers={"Content-Type": "application/json"})
                self.assertEqual(preview[0], printed[0])
                self.assertEqual(preview[2], printed[2])
                self.assertEqual(header(preview[1], "Content-Type"), "application/json")
        status, _, body = svc.request("POST", "/preview", body=cases["unknown template"])
        self.assertEqual((status, body), (400, error_reply("unknown template")))
        svc.wait_for_log(re.compile(r'^failed to render PDF template="no-such-template": .+'))
        self.assertEqual(os.listdir(svc.output_dir), [])

    def test_only_post_is_served(self):
        svc = self.start("as_pdf")
        for method in ("GET", "PUT", "DELETE"):
            with self.subTest(method=method):
                status, headers, body = svc.request(method, "/preview")
                self.assertEqual((status, body), (405, b""))
                self.assertIsNone(header(headers, "Content-Type"))
        svc.wait_for_log("method not allowed: DELETE")

    def test_an_origin_not_listed_is_refused_before_the_body_is_read(self):
        svc = self.start("as_pdf")
        status, headers, body = svc.request("POST", "/preview", body=CALIBRATE,
                                            headers={"Origin": "https://evil.test"})
        self.assertEqual((status, body), (403, error_reply("origin not allowed")))
        messages = svc.wait_for_log('preview request refused: origin not allowed: "https://evil.test"')
        self.assertFalse([m for m in messages if m.startswith(("read request body", "preview job"))])


if __name__ == "__main__":
    unittest.main()
