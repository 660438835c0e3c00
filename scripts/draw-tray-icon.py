#!/usr/bin/env python3
"""Draws the tray icon, a small grey printer with a sheet, as pixel art and writes
it as a 32 x 30, 32-bit icon file (assets/tray.ico by default).

The file holds one image: the icon directory and its entry, a BITMAPINFOHEADER of
twice the height (colour rows followed by the mask), the BGRA rows bottom-up and
the 1-bit AND mask with its rows padded to 32 bits. Python standard library only.

Usage: scripts/draw-tray-icon.py [OUTPUT]
"""

import os
import struct
import sys

WIDTH = 32
HEIGHT = 30

# One letter per pixel; "." is transparent.
PALETTE = {
    "K": (0x40, 0x40, 0x40),  # outline of the printer
    "D": (0x5A, 0x5A, 0x5A),  # paper slot and shadow
    "M": (0x96, 0x96, 0x96),  # body
    "L": (0xBE, 0xBE, 0xBE),  # lit top edge
    "P": (0x78, 0x78, 0x78),  # outline of the sheets
    "W": (0xFF, 0xFF, 0xFF),  # paper
    "T": (0xA8, 0xA8, 0xA8),  # printed lines
    "G": (0x3C, 0xB4, 0x3C),  # power light
}

PICTURE = [
    "................................",
    "........PPPPPPPPPPPPPPPP........",
    "........PWWWWWWWWWWWWWWP........",
    "........PWTTTTTTTTTTWWWP........",
    "........PWWWWWWWWWWWWWWP........",
    "........PWTTTTTTTTTTTTWP........",
    "........PWWWWWWWWWWWWWWP........",
    "........PWTTTTTTTWWWWWWP........",
    "........PWWWWWWWWWWWWWWP........",
    "...KKKKKKKKKKKKKKKKKKKKKKKKKK...",
    "..KLLLLLLLLLLLLLLLLLLLLLLLLLLK..",
    ".KLMMMMMMMMMMMMMMMMMMMMMMMMMMMK.",
    ".KMMMMMMMMMMMMMMMMMMMMMMMMMMMMK.",
    ".KMMMMMMMMMMMMMMMMMMMMMMMGGMMMK.",
    ".KMMMMMMMMMMMMMMMMMMMMMMMGGMMMK.",
    ".KMMMMMMMMMMMMMMMMMMMMMMMMMMMMK.",
    ".KMMMMMMMMMMMMMMMMMMMMMMMMMMMMK.",
    ".KMMMKKKKKKKKKKKKKKKKKKKKKKMMMK.",
    ".KMMMKDDDDDDDDDDDDDDDDDDDDKMMMK.",
    ".KMMMMPWWWWWWWWWWWWWWWWWWPMMMMK.",
    ".KMMMMPWTTTTTTTTTTTTTTTWWPMMMMK.",
    ".KDDDDPWWWWWWWWWWWWWWWWWWPDDDDK.",
    "..KKKKPWTTTTTTTTTTTTTWWWWPKKKK..",
    "......PWWWWWWWWWWWWWWWWWWP......",
    "......PWTTTTTTTTTTTTTTTTWP......",
    "......PWWWWWWWWWWWWWWWWWWP......",
    "......PWTTTTTTTTTWWWWWWWWP......",
    "......PWWWWWWWWWWWWWWWWWWP......",
    "......PPPPPPPPPPPPPPPPPPPP......",
    "................................",
]


def icon_file(picture):
    """The bytes of a one-image .ico file showing `picture`."""
    assert len(picture) == HEIGHT and all(len(row) == WIDTH for row in picture)
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(picture):  # bitmaps store the bottom row first
        bits = 0
        for x, letter in enumerate(row):
            if letter == ".":
                pixels += b"\0\0\0\0"
                bits |= 1 << (31 - x)  # set AND bit: the screen shows through
            else:
                r, g, b = PALETTE[letter]
                pixels += bytes((b, g, r, 0xFF))
        mask += struct.pack(">I", bits)  # 32 pixels fill one padded mask row exactly
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, 2 * HEIGHT, 1, 32, 0,
                       len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", WIDTH, HEIGHT, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "tray.ico")
    data = icon_file(PICTURE)
    assert len(data) == 4022, len(data)
    with open(output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
