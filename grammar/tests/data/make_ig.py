#!/usr/bin/env python3
"""Writes new_grammar.ig: the bytes of a new, empty information grammar file, computed field by field
from the file format (model file header of kind 1, then the memory database stream with the
grammar's seventeen tables), independently of the C++ writer.

The header's dates are both 21 December 2026 12:00 and its author is empty, as the test that
compares against this file arranges.

Usage: make_ig.py [output file]   (default: new_grammar.ig beside this script)
"""
import datetime
import os
import struct
import sys

# (number, name, columns, indexes)
# column: (number, name, caption or None for the same as the name, width, size, flags)
# index:  (key number, name, unique, selectable)
TABLES = [
    (0, "OTFT", [
        (0, "OTFT Name", None, 20, 40, "required, IgnoreCase"),
        (1, "Alias", None, 20, 40, "IgnoreCase"),
        (2, "Type", None, 1, 1, "required"),
        (3, "Derivable?", None, 3, 3, "-"),
        (4, "Subtype?", None, 3, 3, "-"),
        (5, "Data Type", None, 20, 40, "IgnoreCase"),
        (6, "Length", None, 3, 3, "-"),
        (7, "Scale", None, 3, 3, "-"),
        (8, "Reducable?", None, 3, 3, "ReadOnly, GridReadOnly"),
        (9, "Reduce!", None, 3, 3, "-"),
        (10, "Comment", None, 40, 255, "not Listed"),
        (11, "Status", None, 3, 3, "ReadOnly, not Visible, not Listed"),
        (12, "SyncLink", None, 9, 9, "ReadOnly, not Visible, not Listed, GridReadOnly"),
    ], [
        (0, "Name", True, True),
        (1, "SyncLink", True, False),
    ]),
    (1, "Role", [
        (0, "Role No.", None, 5, 11, "required, ReadOnly"),
        (1, "Part of FT", None, 20, 40, "required, IgnoreCase"),
        (2, "Played by OT", None, 20, 40, "required, IgnoreCase"),
        (3, "Column Fix", None, 25, 40, "IgnoreCase"),
        (4, "Column Fix Type", None, 6, 7, "-"),
        (5, "Original OT", None, 25, 40, "ReadOnly, GridReadOnly, IgnoreCase"),
        (6, "Optional?", None, 3, 3, "GridReadOnly"),
        (7, "Groupable?", None, 3, 3, "ReadOnly, GridReadOnly"),
        (8, "Group!", None, 3, 3, "-"),
        (9, "Lexicalize!", None, 3, 3, "ReadOnly, GridReadOnly"),
        (10, "Comment", None, 40, 255, "not Listed"),
        (11, "Status", None, 3, 3, "ReadOnly, not Visible, not Listed"),
        (12, "SyncLink", None, 9, 9, "ReadOnly, not Visible, not Listed, GridReadOnly"),
        (13, "Is Subtype Role ?", None, 3, 3, "ReadOnly"),
    ], [
        (0, "Role", True, True),
        (1, "Part Of, Played By, Role", False, False),
        (2, "Played By, Role", False, True),
        (3, "SyncLink", True, False),
        (4, "Part Of, Role", False, True),
    ]),
    (2, "Expression", [
        (0, "Exp Code", None, 6, 6, "required"),
        (1, "OTFT", None, 25, 40, "required, IgnoreCase"),
        (2, "Derivable?", None, 3, 3, "ReadOnly"),
    ], [
        (0, "Exp", True, True),
        (1, "OTFT, Exp", False, True),
    ]),
    (3, "Expression Part", [
        (0, "Exp", None, 6, 6, "required"),
        (1, "Exp Part No.", None, 3, 3, "required"),
        (2, "Role", None, 5, 11, "-"),
        (3, "Text", None, 40, 80, "-"),
    ], [
        (0, "Exp, Part", True, True),
        (1, "Role, Exp", False, True),
        (2, "Exp, Role", False, False),
    ]),
    (4, "Substitution", [
        (0, "Exp", None, 6, 6, "required"),
        (1, "Non-lex Role", None, 5, 11, "required"),
        (2, "OTE Exp", None, 6, 6, "required"),
    ], [
        (0, "Exp, Non-lex. Role, OTE", True, True),
        (1, "OTE", False, True),
        (2, "Non-lex Role, OTE", False, True),
    ]),
    (5, "Population", [
        (0, "Role", None, 5, 11, "required"),
        (1, "Tuple No.", None, 5, 5, "required"),
        (2, "Ref Tuple No.", None, 5, 5, "-"),
        (3, "Label", None, 40, 80, "-"),
    ], [
        (0, "Role, Tuple", True, True),
        (1, "Role, Ref. Tuple", False, True),
    ]),
    (6, "UC", [
        (0, "UC No.", None, 5, 5, "required"),
        (1, "Primary?", None, 3, 3, "required"),
        (2, "IntraUC", None, 3, 3, "not Visible"),
        (3, "Comment", None, 40, 255, "not Listed"),
    ], [
        (0, "UC", True, True),
    ]),
    (7, "UC for Role(s)", [
        (0, "UC", None, 5, 5, "required"),
        (1, "Role", None, 5, 11, "required"),
    ], [
        (0, "UC, Role", True, True),
        (1, "Role", False, True),
    ]),
    (8, "TC", [
        (0, "TC No.", None, 5, 5, "required"),
        (1, "Comment", None, 40, 255, "not Listed"),
    ], [
        (0, "TC", True, True),
    ]),
    (9, "TC for Role(s)", [
        (0, "TC", None, 5, 5, "required"),
        (1, "Non-lex Role", None, 5, 11, "required"),
    ], [
        (0, "TC, Role", True, True),
        (1, "Role", False, True),
    ]),
    (10, "SC", [
        (0, "SC No.", None, 5, 5, "required"),
        (1, "Comment", None, 40, 255, "not Listed"),
    ], [
        (0, "SC", True, True),
    ]),
    (11, "SC for Roles", [
        (0, "SC", None, 5, 5, "required"),
        (1, "From Role", None, 5, 11, "required"),
        (2, "To Role", None, 5, 11, "required"),
    ], [
        (0, "SC, From Role, To Role", True, True),
        (1, "SC, To Role", False, True),
    ]),
    (12, "VC", [
        (0, "VC No.", None, 5, 5, "required"),
        (1, "LOT", None, 20, 40, "required, IgnoreCase"),
        (2, "Comment", None, 40, 255, "not Listed"),
    ], [
        (0, "VC", True, True),
        (1, "LOT", True, True),
    ]),
    (13, "VC Value(s)", [
        (0, "VC", None, 5, 5, "required"),
        (1, "Label", None, 40, 80, "required"),
    ], [
        (0, "VC, Label", True, True),
    ]),
    (14, "Open Expression Table", [
        (0, "Record number", "Record no.", 5, 5, "not Listed"),
        (1, "Parent record number", "Par. rec. no.", 5, 5, "not Listed"),
        (2, "Variable number", "Var. no,.", 5, 5, "not Listed"),
        (3, "Expression code", "Exp. code", 6, 6, "not Listed"),
        (4, "Automatic qualify", "Auto. qual.", 3, 3, "not Listed"),
        (5, "Pasted", None, 3, 3, "not Listed"),
        (6, "Objecttype/facttype", None, 25, 40, "not Listed, IgnoreCase"),
        (7, "Tuple number", "Tuple no.", 5, 5, "not Listed"),
        (8, "Role", None, 5, 11, "not Listed"),
        (9, "Text", None, 80, 255, "not Listed"),
        (10, "Fulltext", None, 80, 255, "not Listed"),
        (11, "Qualified", None, 3, 3, "not Listed"),
        (12, "StartOfExp", None, 3, 3, "not Listed"),
    ], [
        (0, "Record", True, True),
        (1, "Parent Record, Variable", True, True),
    ]),
    (15, "Expression Cache Table", [
        (0, "Expression code", "Exp", 6, 6, "required, not Listed"),
        (1, "Expression Level", "Exp Level", 3, 0, "required, not Listed"),
        (2, "Expression type", "Exp type", 5, 0, "required, not Listed"),
    ], [
        (0, "Code, Level, Type", True, False),
    ]),
    (16, "Registry Table", [
        (0, "Entry Name", "Name", 40, 80, "required, not Visible, not Listed"),
        (1, "Entry Value", "Value", 40, 255, "not Visible, not Listed"),
    ], [
        (0, "Entry Name", True, False),
    ]),
]

TMINDEX_ID = 1
FIRST_RECORD_ID = 21002
TRANSIENT = {14, 15}
SILENT = {14, 15, 16}
NO_UNDO = {15}
REGISTRY = [("Main_GLRTouched", "No"), ("Main_OFTypesSyncLink", "0"), ("Main_RolesSyncLink", "0")]


def w16(v):
    return struct.pack("<h", v)


def u16(v):
    return struct.pack("<H", v)


def byte(v):
    return bytes([v])


def string(s):
    b = s.encode("cp1252")
    return byte(len(b)) + b


def fixed(s, capacity):
    b = s.encode("cp1252")
    return byte(len(b)) + b + bytes(capacity - len(b))


def capacity_for(count):
    cap = 0
    while cap < count:
        cap += 4 if cap <= 4 else 8 if cap <= 8 else 16 if cap <= 16 else 50
    return cap


def column(c):
    number, name, caption, width, size, flags = c
    words = [w.strip() for w in flags.split(",")]
    return (w16(number) + byte(0) + fixed(name, 60) + fixed(caption or name, 60)
            + byte(0 if "required" in words else 1)
            + byte(1 if "ReadOnly" in words else 0)
            + byte(0 if "not Visible" in words else 1)
            + byte(0 if "not Listed" in words else 1)
            + byte(1 if "GridReadOnly" in words else 0)
            + w16(width) + byte(1 if "IgnoreCase" in words else 0) + w16(size) + w16(0))


def table(number, name, columns, indexes):
    records = REGISTRY if number == 16 else []
    out = u16(FIRST_RECORD_ID + 2 * number) + w16(number) + string(name)
    out += byte(number in SILENT) + byte(number in NO_UNDO) + byte(number in TRANSIENT)
    out += w16(len(columns)) + b"".join(column(c) for c in columns)
    out += byte(0)  # no expression types
    out += w16(len(indexes))
    for i, (key, iname, unique, selectable) in enumerate(indexes):
        count = len(records)
        out += w16(TMINDEX_ID)
        if i == 0:
            out += w16(key) + byte(unique) + byte(not unique) + w16(count) + w16(capacity_for(count))
            if count:
                out += u16(FIRST_RECORD_ID + 2 * number)
            if number not in TRANSIENT:
                for entry, value in records:
                    out += string(entry) + string(value)
            out += string(iname) + byte(selectable)
        else:
            out += w16(key) + string(iname) + byte(unique) + byte(not unique) + w16(count)
            out += w16(capacity_for(count)) + byte(selectable)
            if number not in TRANSIENT:
                out += b"".join(w16(p) for p in range(count))
    return out


def checksum(data, start, stop):
    total = 0
    pos = start
    while True:
        block = data[pos:min(stop, pos + 10240)]
        n = len(block)
        if n == 0:
            return total
        k = n // 2
        for j in range(k):
            word = block[2 * j] | (block[2 * j + 1] << 8)
            total = (total + (word ^ (k - j))) & 0xFFFF
        pos += n
        if n < 10240:
            return total


def header():
    moment = datetime.date(2026, 12, 21).toordinal() + 0.5
    out = bytearray(u16(0) + fixed("Tarvek ", 7) + byte(4) + byte(0) + u16(20) + byte(1) + u16(16))
    out += struct.pack("<d", moment) + struct.pack("<d", moment)
    out += fixed("", 40) + fixed("", 255) + fixed("<New IG>", 40) + fixed("?", 255) + byte(1)
    assert len(out) == 628
    data_size = 618
    out[0:2] = u16(checksum(bytes(out), 2, data_size - 1))
    return bytes(out)


def database():
    out = string("") + byte(1) + w16(len(TABLES))
    for number, name, columns, indexes in TABLES:
        out += u16(FIRST_RECORD_ID + 1 + 2 * number) + table(number, name, columns, indexes)
    out += w16(0) + byte(1) + byte(0) + w16(0) + w16(0)  # empty relation list
    return out


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "new_grammar.ig")
    data = header() + database()
    with open(target, "wb") as f:
        f.write(data)
    print(target, len(data), "bytes")


if __name__ == "__main__":
    main()
