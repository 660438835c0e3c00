"""The running service under the load it must survive unattended: clients that
never finish their request head, a thousand WebSockets held at once, a mix of
every document from many connections, large previews nobody reads, notes far
past the page limit, and a teller printing behind a flood. Nothing may fail, the
slow clients are dropped, and no file descriptor is left behind. The figures are measured by
bench/load_robust.py, which these tests run in a shortened form (the mix lasts
QUORVEL_LOAD_SECONDS, 30 by default)."""
# linux-only: counts descriptors in /proc and sets open-file limits

import asyncio
import os
import sys
import unittest

import harness

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import load_robust  # noqa: E402

SECONDS = float(os.environ.get("QUORVEL_LOAD_SECONDS", "30"))


class RobustLoadTest(unittest.TestCase):
    def start(self, **kwargs):
        svc = load_robust.start_service(**kwargs)
        self.addCleanup(svc.close)
        return svc

    def assertServesAndStops(self, svc):
        status, _, body = svc.request("GET", "/healthz")
        self.assertEqual((status, body), (200, b"ok"))
        self.assertEqual(svc.stop(), 0, svc.diagnostics())

    def test_half_sent_request_lines_are_dropped_while_others_are_answered(self):
        svc = self.start()
        result = asyncio.run(load_robust.slow_heads(svc.port, 200, timeout=40))
        print(f"\n{result['held']} held; probes: "
              + ", ".join(f"{name} {len(lat)} answers, max {max(lat, default=0) * 1000:.1f} ms"
                          for name, lat in result["probes"].items()), file=sys.stderr)
        self.assertEqual(result["held"], 0, "every half-sent connection is dropped")
        self.assertGreater(min(result["drops"]), 4.0, "none before the head's time limit")
        self.assertEqual(result["failures"], [])
        for name, latencies in result["probes"].items():
            self.assertTrue(latencies, f"{name} answered while the slow clients waited")
        self.assertServesAndStops(svc)

    def test_a_thousand_websockets_are_held_and_each_answered(self):
        needed = 1000 + 256
        if load_robust.raise_own_file_limit(needed) < needed:
            self.skipTest(f"this process cannot open {needed} files")
        # Started with fewer descriptors than it needs, the service raises its limit.
        svc = self.start(file_limit=512)
        result = load_robust.websockets(svc.port, 1000)
        self.assertIsNone(result["error"], result)
        self.assertEqual((result["opened"], result["greeted"], result["answered"]),
                         (1000, 1000, 1000))
        self.assertEqual(result["healthz"], 200)
        limit = load_robust.soft_file_limit(svc.pid)
        self.assertTrue(limit is None or limit > 1000, f"soft open-file limit {limit}")
        self.assertServesAndStops(svc)

    def test_a_mix_of_every_document_answers_every_job_and_leaks_no_descriptor(self):
        svc = self.start()
        result = load_robust.document_mix(svc, connections=16, seconds=SECONDS, warmup=3)
        before, after, peak = result["rss_kib"]
        print(f"\n{result['requests']} jobs, {result['rps']:.0f}/s, p99 {result['p99'] * 1000:.1f} ms;"
              f" resident {before // 1024} -> {after // 1024} MiB (highest {peak // 1024});"
              f" descriptors {result['fds'][0]} -> {result['fds'][1]}", file=sys.stderr)
        self.assertEqual(result["failures"], [])
        self.assertGreater(result["requests"], 0)
        self.assertEqual(result["fds"][1], result["fds"][0], "descriptors before and after")
        self.assertServesAndStops(svc)

    def test_unread_large_previews_are_dropped_after_the_reply_limit(self):
        svc = self.start(extra_args=["-reply-time-limit", "2s"])
        result = load_robust.unread_previews(svc, count=4, reply_limit=2, settle=3)
        idle, peak, end = result["rss_kib"]
        print(f"\nPDF {result['pdf_bytes'] >> 20} MiB; resident {idle // 1024} -> "
              f"{peak // 1024} -> {end // 1024} MiB", file=sys.stderr)
        self.assertGreater(result["pdf_bytes"], 15 << 20, "the document is the large one")
        self.assertNotIn(None, result["began"], "every reply began")
        self.assertEqual(result["sockets"][1], result["sockets"][0],
                         "the unread connections are closed")
        self.assertServesAndStops(svc)

    def test_notes_far_past_the_page_limit_are_refused_by_it(self):
        svc = self.start()
        result = load_robust.guarantor_previews(svc, count=3)
        self.assertEqual(dict(result["statuses"]), {400: 3})
        self.assertEqual(result["page_limit_lines"], 3, svc.log_text()[-2000:])
        self.assertServesAndStops(svc)

    def test_a_teller_is_answered_while_many_connections_flood_print(self):
        if load_robust.raise_own_file_limit(200 + 256) < 200 + 256:
            self.skipTest("this process cannot open enough files")
        svc = self.start()
        result = load_robust.teller_flood(svc, flooders=200, seconds=4, warmup=1)
        waits = result["waits"]
        print(f"\nteller p99 {load_robust.percentile(waits, 0.99) * 1000:.1f} ms; flood "
              f"{dict(result['flood'].statuses)}, {result['flood'].lost} lost", file=sys.stderr)
        self.assertTrue(waits)
        self.assertEqual(set(result["statuses"]), {200}, result["statuses"])
        self.assertGreater(result["flood"].statuses[200], 0)
        self.assertEqual(result["flood"].lost, 0)
        self.assertServesAndStops(svc)


if __name__ == "__main__":
    unittest.main()
