"""Exit statuses: a normal stop, a failure to serve, a malformed command line, help."""

import os
import signal
import socket
import unittest

import harness

USAGE_LINES = [
    "Usage of quorvel:",
    "  -addr string",
    '    \tlisten address (default ":18080")',
    "  -alignment string",
    "    \tpath to the printers' alignment JSON, beside the printer config when relative "
    '(empty: no alignment) (default "printer_alignment.json")',
    "  -allowed-origins string",
    "    \tcomma-separated browser origins to allow (empty: CORS_ALLOW_ORIGINS)",
    "  -body-time-limit string",
    '    \thow long a request\'s body may take to arrive after its head (default "10s")',
    "  -initial-printer string",
    "    \tprinter for a printer config created at startup",
    "  -job-follow-window string",
    '    \thow long a printed job is followed before it counts as unknown (0: not followed) '
    '(default "10m")',
    "  -journal string",
    '    \tpath to the job journal, beside the printer config when relative (empty: no journal) '
    '(default "quorvel-journal.sqlite3")',
    "  -journal-keep-pdf string",
    '    \thow long the journal keeps each document\'s PDF (0: never) (default "24h")',
    "  -log-file string",
    '    \tpath to log file (deletes old log on startup) (default "zefran.log")',
    "  -log-max-size string",
    "    \tlog size past which it is kept as .1 and started anew (bytes, KiB, MiB; 0: never) "
    '(default "50MiB")',
    "  -max-waiting-jobs string",
    '    \thow many jobs may wait to start; past it one is answered 503 (1-100000) '
    '(default "256")',
    "  -printer-config string",
    '    \tpath to printer config JSON (default "printer_config.json")',
    "  -reply-memory-limit string",
    "    \tbytes of replies not yet read by their clients at which new jobs wait "
    '(bytes, KiB, MiB) (default "256MiB")',
    "  -reply-time-limit string",
    '    \thow long a client may take to read a reply (default "30s")',
    "  -workdir string",
    "    \tworking directory for relative paths (created when missing)",
    "  -workers string",
    '    \thow many print jobs render at once (1-256) (default "4")',
]


class NormalStopTest(unittest.TestCase):
    def test_sigint_and_sigterm_end_service_mode_with_zero(self):
        for signum in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=signum), harness.Service() as svc:
                svc.start()
                svc.wait_listening()
                self.assertEqual(svc.stop(signum), 0, svc.diagnostics())
                self.assertFalse(svc.is_listening())


class LogFileTest(unittest.TestCase):
    def test_every_line_is_dated_and_ends_in_a_bare_line_feed(self):
        with harness.Service() as svc:
            svc.start()
            svc.wait_listening()
            self.assertEqual(svc.stop(signal.SIGTERM), 0, svc.diagnostics())
            with open(svc.log_path, "rb") as f:
                content = f.read()
        self.assertTrue(content.endswith(b"\n"), content[-80:])
        self.assertNotIn(b"\r", content)
        for line in content.decode("utf-8").split("\n")[:-1]:
            self.assertRegex(line, r"^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \S")


class PortTakenTest(unittest.TestCase):
    def occupy(self):
        """A loopback port that another socket listens on until the test ends."""
        blocker = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(blocker.close)
        blocker.bind(("127.0.0.1", 0))
        blocker.listen(1)
        return blocker.getsockname()[1]

    def check_failure(self, env, desktop):
        with harness.Service(env=env, port=self.occupy()) as svc:
            svc.start()
            self.assertEqual(svc.wait_exit(), 1, svc.diagnostics())
            messages = svc.log_messages()
            reports = [i for i, m in enumerate(messages) if m.startswith("startup error: server error: ")]
            self.assertEqual(len(reports), 1, messages)
            i = reports[0]
            # Where to reach the service is said only once it has bound its port.
            self.assertFalse([m for m in messages if m.startswith("websocket zefran listening")],
                             messages)
            reason = messages[i][len("startup error: server error: "):]
            self.assertIn(": address already in use. Another program already uses this port, "
                          "most likely another copy of Quorvel, perhaps another signed-in user's",
                          reason)
            if desktop:
                self.assertTrue(messages[i + 1].startswith("failed to show startup error dialog: "),
                                messages)
                i += 1
            self.assertEqual(messages[i + 1:], [f"server error: {reason}"])

    def test_service_mode_reports_and_exits_with_one(self):
        self.check_failure({}, desktop=False)

    @unittest.skipIf(harness.emulated(), "without a display, wine's message box returns at "
                     "once instead of failing")
    def test_desktop_mode_reports_after_the_box_and_exits_with_one(self):
        self.check_failure({"ZEFRAN_SKIP_GUI": harness.UNSET, "ZEFRAN_PRINTER_NAME": "as_pdf"},
                           desktop=True)


class CommandLineTest(unittest.TestCase):
    def run_args(self, args):
        with harness.Service(args=args) as svc:
            svc.start()
            status = svc.wait_exit()
            created = [n for d in (svc.work_dir, svc.output_dir) for n in os.listdir(d)]
            return status, svc.stdout(), svc.stderr(), created

    def test_malformed_command_lines_exit_with_two(self):
        cases = [
            (["-nope"], "flag provided but not defined: -nope"),
            (["-addr", "127.0.0.1:1", "--log-file=x", "-verbose=1"],
             "flag provided but not defined: -verbose"),
            (["-addr"], "flag needs an argument: -addr"),
            (["-printer-config", "p.json", "--log-file"], "flag needs an argument: -log-file"),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                status, out, err, created = self.run_args(args)
                self.assertEqual(status, 2)
                self.assertEqual(err.splitlines(), [error, *USAGE_LINES])
                self.assertEqual(out, "")
                # Nothing is started: no log file, no configuration file.
                self.assertEqual(created, [])

    def test_help_prints_the_usage_and_exits_with_zero(self):
        for flag in ("-h", "-help", "--help"):
            with self.subTest(flag=flag):
                status, out, err, created = self.run_args([flag])
                self.assertEqual(status, 0)
                self.assertEqual(err.splitlines(), USAGE_LINES)
                self.assertEqual(out, "")
                self.assertEqual(created, [])


if __name__ == "__main__":
    unittest.main()
