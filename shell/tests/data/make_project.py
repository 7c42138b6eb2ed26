#!/usr/bin/env python3
"""Writes the golden project file shop.prj next to this script, field by field from the project
file's layout; nothing here uses the program's own writer.

Run from this folder: python3 make_project.py"""
import datetime
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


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


def pstr(text):
    raw = text.encode("utf-8")
    assert len(raw) <= 255
    return bytes([len(raw)]) + raw


def project_header(created, modified, author, description, name):
    body = bytearray()
    body += b"\x00\x00"                             # checksum, filled in below
    body += b"\x07Tarvek "                           # signature
    body += struct.pack("<BBH", 4, 0, 20)            # version 4.0 build 20
    body += struct.pack("<B", 0)                     # file kind: project
    body += struct.pack("<H", 16)                    # format level
    body += struct.pack("<dd", created, modified)
    body += fixed(author, 40)
    body += fixed(description, 255)
    body += fixed(name, 40)
    body += fixed("?", 255)                          # no grammar reference, no base directory
    assert len(body) == 627
    struct.pack_into("<H", body, 0, checksum(body, 2, 616))
    return bytes(body)


def entry(class_id, parent, kind, active, file_name, extra=b""):
    return struct.pack("<hiBB", class_id, parent, kind, active) + pstr(file_name) + extra


FILLER = bytes(b"Tarvek"[i % 6] for i in range(1024))
# Options: PreserveCapital 0, AutoRoleAssign 1, ConfirmExps 1, ConfirmLabels 0, Datatypes 1,
# ClearPop 0, AutoColFix 0, AutoKey 1, ColumnNameAlgo 1; FactDocTuples 3, then TableDocTuples 7.
ROOT_FIELDS = bytes([0, 1, 1, 0, 1, 0, 0, 1, 1]) + struct.pack("<hh", 3, 7) + FILLER

ENTRIES = [
    entry(202, 0, 0, 0, "/home/ann/shop/shop.prj", ROOT_FIELDS),
    entry(203, 1, 1, 1, "orders.ig", pstr("")),
    entry(203, 2, 1, 0, "orders.igg", pstr("orders.ig")),
    entry(204, 2, 2, 1, "diagrams/overview.igd", pstr("orders.ig")),
    entry(205, 1, 3, 1, "orders.exp", b"\x00"),
    entry(206, 1, 4, 0, "notes.txt", b"\x01"),
    entry(207, 1, 5, 0, "shop.sql", pstr("kate")),
    entry(201, 1, 6, 0, "logo.bmp"),
]

CREATED = date_time(2026, 3, 14, 9, 26, 53, 589)
MODIFIED = date_time(2026, 12, 21, 22, 30, 15, 250)


def main():
    data = project_header(CREATED, MODIFIED, "J. Analyst", "Orders and invoices.\r\nSecond line.", "Shop")
    data += struct.pack("<i", len(ENTRIES)) + b"".join(ENTRIES)
    with open(os.path.join(HERE, "shop.prj"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
