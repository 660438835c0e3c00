"""The Windows installer end to end in a wine prefix of its own, as a bank's IT
department deploys it: a silent install of the previous version with the bank's
origins and an initial printer, a logon, an upgrade to this version without
properties, a logon that prints a promissory note, and a silent uninstall.

Runs on a virtual display (the logon starts the desktop mode, with its tray).
The service listens on the fixed port the installer gives it, 18080 of the
loopback interface, so the test runs alone and fails at once when the port is
taken."""

import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration"))
import harness  # noqa: E402

MSI = os.environ.get("QUORVEL_MSI", "")
VERSION = os.environ.get("QUORVEL_VERSION", "")
WINE_RUN = os.environ.get("QUORVEL_WINE_RUN", "")
PACKAGE_SCRIPT = os.environ.get("QUORVEL_PACKAGE_SCRIPT", "")
LOGON_RUNNER = os.environ.get("QUORVEL_LOGON_RUNNER", "")
SIGNING_CERT = os.environ.get("QUORVEL_SIGN_CERT", "")
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

PORT = 18080
ORIGIN = "https://app.banco.example"
RUN_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"
SAVED_KEY = r"HKLM\Software\Banco Ostrel\Quorvel"
STEP_TIMEOUT = 60


def previous_version(version):
    """The version just below `version` ("2.0.19" for "2.0.20")."""
    major, minor, patch = (int(part) for part in version.split("."))
    if patch > 0:
        return f"{major}.{minor}.{patch - 1}"
    return f"{major}.{minor - 1}.99" if minor > 0 else f"{major - 1}.99.99"


def port_open(host, port):
    try:
        with socket.create_connection((host, port), timeout=2):
            return True
    except OSError:
        return False


def other_local_addresses():
    """Addresses of this machine outside 127.0.0.1: another loopback address, and
    the address of the default route when there is one (no packet is sent)."""
    addresses = ["127.0.0.2"]
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            s.connect(("192.0.2.1", 9))
            address = s.getsockname()[0]
            if not address.startswith("127."):
                addresses.append(address)
        except OSError:
            pass
    return addresses


def http(method, path, body=None, headers=None):
    request = urllib.request.Request(f"http://127.0.0.1:{PORT}{path}", method=method,
                                     data=body, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=STEP_TIMEOUT) as reply:
            return reply.status, dict(reply.headers), reply.read()
    except urllib.error.HTTPError as error:
        return error.code, dict(error.headers), error.read()


@unittest.skipUnless(MSI and WINE_RUN and PACKAGE_SCRIPT and LOGON_RUNNER,
                     "set QUORVEL_MSI, QUORVEL_WINE_RUN, QUORVEL_PACKAGE_SCRIPT and "
                     "QUORVEL_LOGON_RUNNER (CTest does)")
class InstallerTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quorvel-msi-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.prefix = os.path.join(self.root, "prefix")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("ZEFRAN_") and k != "CORS_ALLOW_ORIGINS"}
        self.env["WINEPREFIX"] = self.prefix
        self.desktop = None
        self.addCleanup(self.end_session)
        self.assertFalse(port_open("127.0.0.1", PORT),
                         f"port {PORT} is taken: something else runs the service")

    # -- wine ---------------------------------------------------------------------

    def wine(self, *args, check=True):
        done = subprocess.run([WINE_RUN, "--prefix", self.prefix, *args], env=self.env,
                              capture_output=True, timeout=STEP_TIMEOUT)
        if check:
            self.assertEqual(done.returncode, 0, done)
        return done

    def msiexec(self, *args):
        return self.wine("msiexec", *args, "/qn", check=False).returncode

    def registry_value(self, key, name):
        """The data of a registry value, or None when it does not exist."""
        done = self.wine("reg", "query", key, "/v", name, check=False)
        for line in done.stdout.decode("utf-8", "replace").splitlines():
            parts = re.split(r"\s{4}", line.strip(), maxsplit=2)
            if len(parts) == 3 and parts[0] == name:
                return parts[2]
        return None

    def host_path(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        self.assertEqual(drive.upper(), "C", windows_path)
        parts = [p for p in rest.split("\\") if p]
        return os.path.join(self.prefix, "drive_c", *parts)

    def user_folder(self):
        done = self.wine("cmd", "/c", "echo", "%LOCALAPPDATA%")
        return os.path.join(self.host_path(done.stdout.decode().strip()), "Quorvel")

    # -- logon --------------------------------------------------------------------

    def log_on(self):
        """Starts what the Run key holds as a logon does, inside a desktop with a
        taskbar; returns once the service answers."""
        log = os.path.join(self.user_folder(), "zefran.log")
        if os.path.exists(log):
            os.remove(log)
        env = dict(self.env, WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.desktop = subprocess.Popen(
            [WINE_RUN, "--prefix", self.prefix, "explorer", "/desktop=logon,1024x768",
             harness.native_path(LOGON_RUNNER), "Quorvel"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + STEP_TIMEOUT
        while not port_open("127.0.0.1", PORT):
            self.assertLess(time.monotonic(), deadline, "the service did not start:\n"
                            + self.read(log, "(no log)"))
            time.sleep(0.2)
        return log

    def end_session(self):
        """Ends the logged-on service by its process id, then the desktop."""
        if self.desktop is None:
            return
        pid = self.service_pid()
        if pid:
            self.wine("taskkill", "/f", "/pid", pid, check=False)
        deadline = time.monotonic() + STEP_TIMEOUT
        while port_open("127.0.0.1", PORT) and time.monotonic() < deadline:
            time.sleep(0.2)
        self.desktop.kill()
        self.desktop.wait(timeout=STEP_TIMEOUT)
        self.desktop = None

    def service_pid(self):
        for line in self.read(os.path.join(self.user_folder(), "zefran.log"), "").splitlines():
            match = re.search(r"startup marker: .* pid=(\d+)", line)
            if match:
                return match.group(1)
        return None

    @staticmethod
    def read(path, default=None):
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return default

    # -- the scenario ---------------------------------------------------------------

    def build_previous_installer(self):
        path = os.path.join(self.root, f"quorvel-{previous_version(VERSION)}.msi")
        exe = os.path.join(os.path.dirname(MSI), "quorvel.exe")
        subprocess.run([PACKAGE_SCRIPT, exe, previous_version(VERSION), path], check=True,
                       timeout=STEP_TIMEOUT, env=self.env)
        return path

    def test_install_log_on_upgrade_print_and_uninstall(self):
        previous = self.build_previous_installer()
        # ~15 s: the prefix is made on first use.
        self.wine("cmd", "/c", "exit")

        # 1. The previous version, with the bank's origins and an initial printer.
        self.assertEqual(self.msiexec("/i", harness.native_path(previous),
                                      f"ALLOWED_ORIGINS={ORIGIN}",
                                      "INITIAL_PRINTER=Caja Central"), 0)
        folder = self.user_folder()
        config = os.path.join(folder, "printer_config.json")
        self.assertFalse(os.path.exists(folder))
        self.log_on()
        self.assertEqual(json.loads(self.read(config)), {"printer_name": "Caja Central"})
        self.end_session()
        # The user then picks the PDF printer in the tray.
        with open(config, "w", encoding="utf-8", newline="\n") as f:
            f.write('{\n  "printer_name": "as_pdf"\n}\n')

        # 2. This version over it, with no properties: the installed values stay.
        self.assertEqual(self.msiexec("/i", harness.native_path(MSI)), 0)
        self.check_installed()
        self.assertEqual(self.read(config), '{\n  "printer_name": "as_pdf"\n}\n')

        # 3. A logon: loopback only, the bank's origins, the user's own folder.
        log = self.log_on()
        for address in other_local_addresses():
            self.assertFalse(port_open(address, PORT), f"the service answers on {address}")
        self.assertEqual(http("GET", "/healthz")[::2], (200, b"ok"))
        _, headers, _ = http("GET", "/healthz", headers={"Origin": ORIGIN})
        self.assertEqual(headers.get("Access-Control-Allow-Origin"), ORIGIN)
        _, headers, _ = http("GET", "/healthz", headers={"Origin": "https://elsewhere.example"})
        self.assertNotIn("Access-Control-Allow-Origin", headers)
        self.assertIn("printer already configured: as_pdf", self.read(log))
        pdf = self.print_promissory_note(folder)
        self.end_session()

        # 4. Uninstall: the program, its shortcut and logon entry go; the user's
        # files stay.
        self.assertEqual(self.msiexec("/x", harness.native_path(MSI)), 0)
        self.assertFalse(os.path.exists(self.installed_program()))
        self.assertIsNone(self.shortcut())
        self.assertIsNone(self.registry_value(RUN_KEY, "Quorvel"))
        self.assertIsNone(self.registry_value(SAVED_KEY, "AllowedOrigins"))
        for kept in (config, log, pdf):
            self.assertTrue(os.path.exists(kept), kept)

    def installed_program(self):
        return os.path.join(self.prefix, "drive_c", "Program Files", "Quorvel", "quorvel.exe")

    def shortcut(self):
        """The Start-menu shortcut: in the machine's Start menu, or in the user's,
        where wine's installer puts the shortcuts of per-machine packages."""
        for base in (os.path.join(self.prefix, "drive_c", "ProgramData"),
                     os.path.join(self.prefix, "drive_c", "users", os.environ.get("USER", "root"),
                                  "AppData", "Roaming")):
            path = os.path.join(base, "Microsoft", "Windows", "Start Menu", "Programs",
                                "Quorvel.lnk")
            if os.path.exists(path):
                return path
        return None

    def check_installed(self):
        with open(self.installed_program(), "rb") as f:
            self.assertIn(VERSION.encode("utf-16-le"), f.read())
        if SIGNING_CERT:
            for signed in (MSI, self.installed_program()):
                done = subprocess.run(["osslsigncode", "verify", "-CAfile", SIGNING_CERT,
                                       "-in", signed], capture_output=True, timeout=STEP_TIMEOUT)
                self.assertEqual(done.returncode, 0, done)
        run = self.registry_value(RUN_KEY, "Quorvel")
        self.assertEqual(run, r'"C:\Program Files\Quorvel\quorvel.exe" -addr 127.0.0.1:18080 '
                              r'-workdir "%LOCALAPPDATA%\Quorvel" '
                              f'-allowed-origins "{ORIGIN}" -initial-printer "Caja Central"')
        shortcut = self.shortcut()
        self.assertIsNotNone(shortcut, "no Start-menu shortcut")
        with open(shortcut, "rb") as f:
            link = f.read()
        self.assertIn("-addr 127.0.0.1:18080".encode("utf-16-le"), link)
        uninstall = self.wine("reg", "query",
                              r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall", "/s")
        versions = re.findall(r"DisplayVersion\s+REG_SZ\s+(\S+)", uninstall.stdout.decode())
        self.assertEqual(versions, [VERSION])

    def print_promissory_note(self, folder):
        with open(os.path.join(EXAMPLES, "pagare.json"), encoding="utf-8") as f:
            body = f.read().encode("utf-8")
        status, _, reply = http("POST", "/print", body=body,
                                headers={"Content-Type": "application/json", "Origin": ORIGIN})
        self.assertEqual(status, 200, reply)
        reply = json.loads(reply)
        self.assertEqual(reply["status"], "saved", reply)
        pdf = self.host_path(reply["path"])
        self.assertEqual(os.path.dirname(pdf), folder)
        listing = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True,
                                 timeout=STEP_TIMEOUT, check=True).stdout.splitlines()[2:]
        images = [row.split() for row in listing]
        kinds = sorted((row[2], row[3], row[4]) for row in images)
        # The logo (200 x 60, with its alpha as a soft mask) and the QR code.
        self.assertIn(("image", "200", "60"), kinds, listing)
        self.assertIn(("smask", "200", "60"), kinds, listing)
        self.assertEqual(len([k for k in kinds if k[0] == "image"]), 2, listing)
        return pdf


if __name__ == "__main__":
    unittest.main()
