"""A Chromium managed policy that exists only while a test runs.

Chromium on Linux reads every JSON file in /etc/chromium/policies/managed/ when
it starts, and where two files set the same policy only one of them counts. So
the tests keep one file there, quorvel-test.json, holding the union of what
every test run now in progress asked for (each lists only its own origins), and
remove it, with any directory they had to create, when the last run leaves.
Runs in several build trees at once agree through a lock file and a registry of
runs in the temporary directory; a run that was killed drops out of it.

    with managed_policy.ManagedPolicy({"LoopbackNetworkAllowedForUrls": [origin]}):
        ... start Chromium ...
"""

import contextlib
import fcntl
import json
import os
import tempfile

POLICY_DIR = "/etc/chromium/policies/managed"
POLICY_NAME = "quorvel-test.json"
_LOCK_PATH = os.path.join(tempfile.gettempdir(), "quorvel-chromium-policy.lock")
_REGISTRY_PATH = os.path.join(tempfile.gettempdir(), "quorvel-chromium-policy-runs.json")


class PolicyNotWritable(RuntimeError):
    """The policy directory cannot be written by this process."""


@contextlib.contextmanager
def _locked():
    with open(_LOCK_PATH, "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            yield
        finally:
            fcntl.flock(lock, fcntl.LOCK_UN)


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def _merged(policies):
    """One policy from several: lists joined without repeats, other values the last one's."""
    merged = {}
    for policy in policies:
        for key, value in policy.items():
            if isinstance(value, list) and isinstance(merged.get(key), list):
                merged[key] += [item for item in value if item not in merged[key]]
            else:
                merged[key] = value
    return merged


class _Registry:
    """The runs holding a policy (by process id) and the directories made for them."""

    def __init__(self):
        try:
            with open(_REGISTRY_PATH, encoding="utf-8") as f:
                data = json.load(f)
        except (FileNotFoundError, ValueError):
            data = {}
        self.runs = {int(pid): policy for pid, policy in data.get("runs", {}).items()
                     if _alive(int(pid))}
        self.created_dirs = data.get("created_dirs", [])

    def save(self):
        if self.runs or self.created_dirs:
            with open(_REGISTRY_PATH, "w", encoding="utf-8") as f:
                json.dump({"runs": self.runs, "created_dirs": self.created_dirs}, f)
        else:
            with contextlib.suppress(FileNotFoundError):
                os.remove(_REGISTRY_PATH)


class ManagedPolicy:
    def __init__(self, policies, directory=POLICY_DIR):
        self.policies = policies
        self.directory = directory
        self.path = os.path.join(directory, POLICY_NAME)

    def __enter__(self):
        try:
            with _locked():
                registry = _Registry()
                self._make_dirs(registry)
                registry.runs[os.getpid()] = self.policies
                self._write(registry)
                registry.save()
        except OSError as e:
            self._leave()
            raise PolicyNotWritable(
                f"cannot write the browser policy {self.path}: {e.strerror or e} "
                "(the tests with a policy need to run as root)") from e
        return self

    def __exit__(self, *exc):
        self._leave()

    def _make_dirs(self, registry):
        missing = []
        path = self.directory
        while not os.path.isdir(path):
            missing.append(path)
            path = os.path.dirname(path)
        for path in reversed(missing):
            os.mkdir(path)
            registry.created_dirs.append(path)

    def _write(self, registry):
        temporary = self.path + f".{os.getpid()}.tmp"
        with open(temporary, "w", encoding="utf-8") as f:
            json.dump(_merged(registry.runs.values()), f, indent=2)
        os.replace(temporary, self.path)

    def _leave(self):
        try:
            with _locked():
                registry = _Registry()
                registry.runs.pop(os.getpid(), None)
                if registry.runs:
                    self._write(registry)
                else:
                    self._remove_all(registry)
                registry.save()
        except OSError:
            pass  # nothing was written (no access to the lock or the folder)

    def _remove_all(self, registry):
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.path)
        left = []
        for path in sorted(registry.created_dirs, key=len, reverse=True):
            try:
                os.rmdir(path)
            except FileNotFoundError:
                pass
            except OSError:
                left.append(path)  # something else was put there meanwhile: keep it
        registry.created_dirs = left
