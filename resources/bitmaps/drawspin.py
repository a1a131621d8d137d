#!/usr/bin/env python3
"""Draws the spin bitmaps of the resources: the arrows of the spin buttons and the
picture at the right end of the spin control. Run it again after changing a drawing:
    python3 resources/bitmaps/drawspin.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_mono(name, rows):
    """A 1-bit bitmap: '#' is bit 0 (drawn in the text colour), anything else bit 1
    (the background colour)."""
    height, width = len(rows), len(rows[0])
    stride = ((width + 31) // 32) * 4
    pixels = b""
    for row in reversed(rows):
        line = bytearray(stride)
        for x, ch in enumerate(row):
            if ch != "#":
                line[x // 8] |= 0x80 >> (x % 8)
        pixels += bytes(line)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    write_bmp(name, width, height, 1, palette, pixels)


def write_rgb(name, rows, colours):
    """A 24-bit bitmap; each character of a row names its colour in colours."""
    height, width = len(rows), len(rows[0])
    stride = ((width * 3 + 3) // 4) * 4
    pixels = b""
    for row in reversed(rows):
        line = bytearray()
        for ch in row:
            r, g, b = colours[ch]
            line += bytes([b, g, r])
        line += bytes(stride - len(line))
        pixels += bytes(line)
    write_bmp(name, width, height, 24, b"", pixels)


def write_bmp(name, width, height, bits, palette, pixels):
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835,
                       len(palette) // 4, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + palette + pixels)


UP = [
    "...#...",
    "..###..",
    ".#####.",
    "#######",
]

# The spin control's picture: white is left transparent where it is drawn.
SPIN = [
    "ddddddddddddd",
    "dllllllllllsd",
    "dlgggggggggsd",
    "dlgggggggggsd",
    "dlggggkggggsd",
    "dlgggkkkgggsd",
    "dlggkkkkkggsd",
    "dlgkkkkkkkgsd",
    "dlgggggggggsd",
    "dsssssssssssd",
    "dllllllllllsd",
    "dlgggggggggsd",
    "dlgkkkkkkkgsd",
    "dlggkkkkkggsd",
    "dlgggkkkgggsd",
    "dlggggkggggsd",
    "dlgggggggggsd",
    "dlgggggggggsd",
    "dsssssssssssd",
    "ddddddddddddd",
]

if __name__ == "__main__":
    write_mono("upbtn.bmp", UP)
    write_mono("dnbtn.bmp", list(reversed(UP)))
    assert all(len(r) == 13 for r in SPIN), [len(r) for r in SPIN]
    write_rgb("spin.bmp", SPIN, {
        "d": (64, 64, 64),
        "l": (255, 255, 254),   # nearly white, so that it is not transparent
        "g": (192, 192, 192),
        "s": (128, 128, 128),
        "k": (0, 0, 0),
    })
