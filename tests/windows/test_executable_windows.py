"""quorvel.exe as Windows reads it before running it: a GUI-subsystem program
(no console window at logon) whose manifest asks for the common controls of
version 6, per-monitor DPI awareness, the UTF-8 code page and Windows 10 or
later, and whose version resource names the product, its version and the bank.
Read straight from the PE file; nothing runs."""

import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration"))
import harness  # noqa: E402

IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
RT_VERSION = 16
RT_MANIFEST = 24
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


class PortableExecutable:
    """The parts of a PE image these tests read: the subsystem and the resources."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        sections, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
        optional = pe + 24
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, rva, _, offset = struct.unpack_from("<4I", data, table + 40 * i + 8)
            self.sections.append((rva, size, offset))

    def offset(self, rva):
        for start, size, offset in self.sections:
            if start <= rva < start + size:
                return offset + rva - start
        raise ValueError(f"address {rva:#x} outside every section")

    def resources(self, type_id):
        """The data of every resource of `type_id` (any name, any language)."""
        base = self.offset(self.resource_rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<12xHH", self.data, base + directory)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                yield name, target

        def leaves(target):
            if target & 0x80000000:
                for _, child in entries(target & 0x7FFFFFFF):
                    yield from leaves(child)
            else:
                rva, size = struct.unpack_from("<II", self.data, base + target)
                yield self.data[self.offset(rva):self.offset(rva) + size]

        for name, target in entries(0):
            if name == type_id:
                yield from leaves(target)


def version_strings(block):
    """The name/value pairs of a VS_VERSIONINFO resource's StringFileInfo."""
    strings = {}

    def walk(offset, end):
        while offset < end:
            length, value_length, kind = struct.unpack_from("<HHH", block, offset)
            if length == 0:
                return
            key_end = block.index(b"\0\0", offset + 6)
            while (key_end - offset - 6) % 2:
                key_end = block.index(b"\0\0", key_end + 1)
            key = block[offset + 6:key_end].decode("utf-16-le")
            value = (key_end + 2 + 3) & ~3
            if kind == 1 and value_length:
                text = block[value:value + 2 * value_length].decode("utf-16-le")
                strings[key] = text.rstrip("\0")
                children = (value + 2 * value_length + 3) & ~3
            else:
                children = (value + value_length + 3) & ~3
            walk(children, offset + length)
            offset = (offset + length + 3) & ~3

    walk(0, len(block))
    return strings


class ExecutableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(harness.binary(), "rb") as f:
            cls.image = PortableExecutable(f.read())

    def test_is_a_gui_program(self):
        self.assertEqual(self.image.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI)

    def test_manifest_asks_for_common_controls_dpi_awareness_and_windows_10(self):
        manifests = list(self.image.resources(RT_MANIFEST))
        self.assertEqual(len(manifests), 1)
        root = ElementTree.fromstring(manifests[0])
        names = {"asm1": "urn:schemas-microsoft-com:asm.v1",
                 "asm3": "urn:schemas-microsoft-com:asm.v3",
                 "compat": "urn:schemas-microsoft-com:compatibility.v1",
                 "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                 "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                 "ws2019": "http://schemas.microsoft.com/SMI/2019/WindowsSettings"}
        dependency = root.find("asm1:dependency/asm1:dependentAssembly/asm1:assemblyIdentity",
                               names)
        self.assertIsNotNone(dependency)
        self.assertEqual((dependency.get("name"), dependency.get("version"),
                          dependency.get("publicKeyToken")),
                         ("Microsoft.Windows.Common-Controls", "6.0.0.0", "6595b64144ccf1df"))
        settings = root.find("asm3:application/asm3:windowsSettings", names)
        self.assertEqual(settings.find("ws2016:dpiAwareness", names).text.split(",")[0].strip(),
                         "PerMonitorV2")
        self.assertEqual(settings.find("ws2005:dpiAware", names).text, "true/pm")
        self.assertEqual(settings.find("ws2019:activeCodePage", names).text, "UTF-8")
        systems = [e.get("Id") for e in root.findall(
            "compat:compatibility/compat:application/compat:supportedOS", names)]
        self.assertEqual(systems, [WINDOWS_10])

    def test_version_resource_names_product_version_and_company(self):
        blocks = list(self.image.resources(RT_VERSION))
        self.assertEqual(len(blocks), 1)
        strings = version_strings(blocks[0])
        version = os.environ["QUORVEL_VERSION"]
        self.assertEqual(strings["CompanyName"], "Banco Ostrel")
        self.assertEqual(strings["ProductName"], "Quorvel")
        self.assertEqual(strings["ProductVersion"], version)
        self.assertEqual(strings["FileVersion"], version)
        self.assertEqual(strings["OriginalFilename"], "quorvel.exe")
        fixed = blocks[0].index(struct.pack("<I", 0xFEEF04BD))
        ms, ls = struct.unpack_from("<II", blocks[0], fixed + 16)  # the product version
        self.assertEqual(f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}", version)


if __name__ == "__main__":
    unittest.main()
