#!/usr/bin/env python3
"""Writes packed.szd and packed.txt: a small file in the compression tool's packed layout, assembled
token by token, and the bytes it expands to. Run from this folder; the outputs are checked in."""
import struct

header = bytes([0x53, 0x5A, 0x44, 0x44, 0x88, 0xF0, 0x27, 0x33]) + b"A" + b"T"

def match(offset, length):
    return bytes([offset & 0xFF, ((offset >> 4) & 0xF0) | (length - 3)])

# One control byte for eight tokens, lowest bit first: literal A, B, C; match of 9 from 4080 (it
# overlaps what it writes); match of 5 blanks from the initial window at 0; literal "!"; match of 18
# from 4083, crossing the end of the window; literal newline -> 0b10100111.
body = bytes([0b10100111]) + b"ABC" + match(4080, 9) + match(0, 5) + b"!" + match(4083, 18) + b"\n"
# A second group cut short by the header's length: one literal that is never wanted.
body += bytes([0xFF]) + b"Z"

expanded = b"ABC" + b"ABCABCABC" + b"     " + b"!" + b"ABCABCABC     !ABC" + b"\n"
packed = header + struct.pack("<I", len(expanded)) + body

open("packed.szd", "wb").write(packed)
open("packed.txt", "wb").write(expanded)
