#!/usr/bin/env python3
"""Builds the expected bytes of the default drawing style file, field by field, from the style
block's field table. Run from this folder: python3 make_style.py"""
import struct

WINDOW_TEXT = 0x80000008  # the system colour "window text" as stored


def pstr(s):
    b = s.encode("cp1252")
    return bytes([len(b)]) + b


def font(name, size, style, colour=WINDOW_TEXT, pitch=0):
    return struct.pack("<Ih", colour, size) + pstr(name[:31]) + bytes([pitch, style])


BOLD = 1
# Default fonts in kind order 1..9.
FONTS = [
    ("Times New Roman", 10, BOLD),
    ("Arial", 4, 0),
    ("Arial", 6, BOLD),
    ("Arial", 6, BOLD),
    ("Arial", 6, 0),
    ("Arial", 6, 0),
    ("Times New Roman", 8, BOLD),
    ("Times New Roman", 11, BOLD),
    ("Arial", 10, BOLD),
]
OPTIONS = [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1]
BLOCK_FONT_ORDER = [1, 2, 3, 4, 5, 6, 8, 7, 9]


def default_block():
    out = pstr("Default Style") + bytes(OPTIONS) + struct.pack("<Ih", 0, 10)
    for kind in BLOCK_FONT_ORDER:
        out += font(*FONTS[kind - 1])
    return out


if __name__ == "__main__":
    data = default_block()
    assert len(data) == 198, len(data)
    with open("default.sty", "wb") as f:
        f.write(data)
