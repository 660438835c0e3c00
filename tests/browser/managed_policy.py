"""A Chromium managed policy that exists only while a test runs.

Chromium on Linux reads every JSON file in /etc/chromium/policies/managed/ when
it starts. The file is machine-wide, so a test puts its own file there (named
for its process, listing only its own origins) for as long as it needs it, and
removes it afterwards together with any directory it had to create.

    with managed_policy.ManagedPolicy({"LoopbackNetworkAllowedForUrls": [origin]}):
        ... start Chromium ...
"""

import json
import os

POLICY_DIR = "/etc/chromium/policies/managed"


class PolicyNotWritable(RuntimeError):
    """The policy directory cannot be written by this process."""


class ManagedPolicy:
    def __init__(self, policies, directory=POLICY_DIR):
        self.policies = policies
        self.directory = directory
        self.path = os.path.join(directory, f"quorvel-test-{os.getpid()}.json")
        self._made_dirs = []

    def __enter__(self):
        try:
            self._make_dirs()
            temporary = self.path + ".tmp"
            with open(temporary, "w", encoding="utf-8") as f:
                json.dump(self.policies, f, indent=2)
            os.replace(temporary, self.path)
        except OSError as e:
            self._remove()
            raise PolicyNotWritable(
                f"cannot write the browser policy {self.path}: {e.strerror or e} "
                "(the tests with a policy need to run as root)") from e
        return self

    def __exit__(self, *exc):
        self._remove()

    def _make_dirs(self):
        missing = []
        path = self.directory
        while not os.path.isdir(path):
            missing.append(path)
            path = os.path.dirname(path)
        for path in reversed(missing):
            os.mkdir(path)
            self._made_dirs.append(path)

    def _remove(self):
        for path in (self.path, self.path + ".tmp"):
            try:
                os.remove(path)
            except FileNotFoundError:
                pass
        for path in reversed(self._made_dirs):
            try:
                os.rmdir(path)
            except OSError:
                break  # something else was put there meanwhile: leave it
        self._made_dirs = []
