#!/usr/bin/env python3
"""Writes the golden model file headers next to this script.

The bytes are put together field by field from the header's published layout; nothing here uses
the program's own writer. Each file is a header followed by the four body bytes b"BODY".

Run: python3 make_headers.py
"""
import datetime
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
BODY = b"BODY"


def checksum(data, start, stop):
    """Sum over the bytes [start, stop) in blocks of 10,240; the j-th of k words is XORed with k-j+1."""
    total = 0
    pos = start
    while True:
        block = data[pos:min(stop, pos + 10240)]
        n = len(block)
        if n == 0:
            return total
        k = n // 2
        for j in range(1, k + 1):
            w = block[2 * (j - 1)] | (block[2 * (j - 1) + 1] << 8)
            total = (total + (w ^ (k - j + 1))) & 0xFFFF
        pos += n
        if n < 10240:
            return total


def date_time(y, mo, d, h=0, mi=0, s=0, ms=0):
    """Day 1 is 1 January of the year 1; the fraction is the part of the day passed."""
    day = datetime.date(y, mo, d).toordinal()
    return float(day) + float(((h * 60 + mi) * 60 + s) * 1000 + ms) / 86400000.0


def fixed(text, capacity):
    raw = text.encode("cp1252")[:capacity]
    return bytes([len(raw)]) + raw + bytes(capacity - len(raw))


def header(kind, created, modified, author, description, name, ig_file, base_dir,
           build=20, format_level=16, major=4, minor=0, signature=b"\x07Tarvek ",
           exclude_optional_roles=None):
    """The header with its checksum. exclude_optional_roles is given for grammar headers only."""
    body = bytearray()
    body += b"\x00\x00"                           # checksum, filled in below
    body += signature                              # 2..9
    body += struct.pack("<BBH", major, minor, build)
    body += struct.pack("<B", kind)
    if build == 20:
        body += struct.pack("<H", format_level)
    body += struct.pack("<dd", created, modified)
    body += fixed(author, 40)
    body += fixed(description, 255)
    body += fixed(name, 40)
    body += fixed(ig_file + "?" + base_dir, 255)
    data_size = 617
    if exclude_optional_roles is not None:
        body += bytes([exclude_optional_roles])
        data_size += 1
    stop = data_size - 1 if build == 20 else data_size - 3
    struct.pack_into("<H", body, 0, checksum(body, 2, stop))
    return bytes(body)


CREATED = date_time(2026, 3, 14, 9, 26, 53, 589)
MODIFIED = date_time(2026, 12, 21, 22, 30, 15, 250)

FILES = {
    # Project header, empty grammar reference (the "?" alone).
    "project.bin": dict(kind=0, author="J. Analyst", name="Sales project",
                        description="Orders and invoices.\r\nSecond line of the description.",
                        ig_file="", base_dir=""),
    # Grammar header with a relative reference, a Windows-1252 letter and the option off.
    "grammar.bin": dict(kind=1, author="Beno\u00eet Caf\u00e9", name="Orders",
                        description="The order grammar \u00e9t\u00e9 2026.",
                        ig_file="..\\ORDERS.IG", base_dir="C:\\PROJECTS\\SALES\\",
                        exclude_optional_roles=0),
    # Diagram header naming its grammar.
    "diagram.bin": dict(kind=2, author="J. Analyst", name="Overview", description="",
                        ig_file="orders.ig", base_dir="C:\\PROJECTS\\SALES\\DIAGRAMS\\"),
    # A diagram written with the other accepted signature.
    "diagram_orvande.bin": dict(kind=2, author="J. Analyst", name="Overview", description="",
                                ig_file="orders.ig", base_dir="", signature=b"\x07ORVANDE"),
    # Builds 19 and 18: no FormatLevel word, checksum two bytes shorter.
    "project_b19.bin": dict(kind=0, author="Old Author", name="Old project", description="Built by 19",
                            ig_file="", base_dir="", build=19),
    "grammar_b18.bin": dict(kind=1, author="Old Author", name="Old grammar", description="",
                            ig_file="A.IG", base_dir="C:\\OLD\\", build=18, exclude_optional_roles=1),
    # The same two as build 20 writes them back: FormatLevel 0.
    "project_b19_as20.bin": dict(kind=0, author="Old Author", name="Old project", description="Built by 19",
                                 ig_file="", base_dir="", format_level=0),
    "grammar_b18_as20.bin": dict(kind=1, author="Old Author", name="Old grammar", description="",
                                 ig_file="A.IG", base_dir="C:\\OLD\\", format_level=0,
                                 exclude_optional_roles=1),
    # A file of the older tool: signature bytes CD 0B x x x 03 00 03, checksum valid.
    "oldtool.bin": dict(kind=0, author="", name="", description="", ig_file="", base_dir="",
                        signature=bytes([0xCD, 0x0B, 0x41, 0x42, 0x43, 3, 0, 3])),
}


def main():
    for file_name, fields in FILES.items():
        data = header(created=CREATED, modified=MODIFIED, **fields)
        with open(os.path.join(HERE, file_name), "wb") as f:
            f.write(data + BODY)
    print("created", repr(CREATED), "modified", repr(MODIFIED))


if __name__ == "__main__":
    main()
