"""Runs one program on a private virtual X display and ends with its exit status.

    python3 private_display.py PROGRAM [ARGUMENT...]

The display comes from desktop_session (a display number of its own, taken under
the same lock as the GUI integration tests, with a cookie). The program gets
DISPLAY and XAUTHORITY and otherwise the caller's environment; no session bus is
started for it. A program still running after PROGRAM_TIMEOUT seconds is killed. Without Xvfb or xauth it ends with SKIPPED (77), which CTest
reports as a skipped test.
"""

import os
import signal
import subprocess
import sys

import desktop_session

SKIPPED = 77
# Below the test runner's own limit, so that the display is still stopped here.
PROGRAM_TIMEOUT = 100


def main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    desk = desktop_session.DesktopSession(tray=False, notifications=False, bus=False)
    missing = desk.missing_tools()
    if missing:
        print("skipped, missing: " + " ".join(missing))
        return SKIPPED
    # A runner that stops this script first lets it stop the display too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    with desk:
        env = {**os.environ, **desk.env()}
        try:
            return subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                                  timeout=PROGRAM_TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            print(f"{argv[0]} still running after {PROGRAM_TIMEOUT}s: killed", file=sys.stderr)
            return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
