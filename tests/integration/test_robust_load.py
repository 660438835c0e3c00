"""The running service under the load it must survive unattended: clients that
never finish their request head, a thousand WebSockets held at once, and a mix
of every document from many connections. Nothing may fail, the slow clients are
dropped, and no file descriptor is left behind. The figures are measured by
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


if __name__ == "__main__":
    unittest.main()
