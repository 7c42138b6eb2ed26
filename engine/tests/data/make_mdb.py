#!/usr/bin/env python3
"""Writes the golden memory database streams (*.mdf) field by field from the stream layout.

Independent of the C++ writer: every byte comes from the layout below.
  database: name (string), UndoEnabled (byte), table count (w16), per table: class id + table block,
            then the relation list (list block of relation blocks)
  list block: KeyNo w16, Unique, Duplicates, Count w16, Capacity w16, [item class id w16], items
  table block: record class id, Number, Name, Silent, NoUndo, Transient, column count, 137-byte columns,
            expression types flag [+ w16 count + strings], index count, index 0 (id + full form),
            further indexes (id + position form); all indexes header-only when Transient
  generic index: key count w16, field list (w16 count + w16 numbers), then the index form
Run: python3 make_mdb.py (writes next to this script).
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

ID_INDEX, ID_TABLE, ID_RELATION, ID_GINDEX, ID_GRECORD = 1, 2, 5, 6, 7
LONG, STRING, REAL, BOOL = 1, 2, 3, 4
NULL_LONG = -2147483647


def w16(v):
    return struct.pack('<h', v)


def w32(v):
    return struct.pack('<i', v)


def byte(v):
    return struct.pack('<B', v)


def pstr(s):
    b = s.encode('latin-1') if isinstance(s, str) else s
    assert len(b) <= 255
    return byte(len(b)) + b


def fixed61(s):
    b = s.encode('latin-1')[:60]
    return byte(len(b)) + b + b'\0' * (60 - len(b))


def ext80(v):
    """80-bit extended real: 64-bit significand with explicit integer bit, sign and 15-bit exponent."""
    if v == 0.0:
        return b'\0' * 8 + struct.pack('<H', 0x8000 if math.copysign(1.0, v) < 0 else 0)
    sign = 0x8000 if v < 0 else 0
    m, e = math.frexp(abs(v))          # abs(v) = m * 2**e, 0.5 <= m < 1
    significand = int(m * (1 << 64))   # exact for a double: top bit set
    exponent = e - 1 + 16383
    return struct.pack('<Q', significand) + struct.pack('<H', sign | exponent)


def column(number, ctype, name, size, scale=0, allow_empty=True, ignore_case=False, width=10):
    b = (w16(number) + byte(ctype) + fixed61(name) + fixed61(name) + byte(1 if allow_empty else 0) +
         byte(0) + byte(1) + byte(1) + byte(0) + w16(width) + byte(1 if ignore_case else 0) + w16(size) +
         w16(scale))
    assert len(b) == 137
    return b


def field_list(cols):
    return w16(len(cols)) + b''.join(w16(c) for c in cols)


def list_header(key_no, unique, duplicates, count, capacity, item_class=None):
    b = w16(key_no) + byte(unique) + byte(duplicates) + w16(count) + w16(capacity)
    if count > 0:
        b += w16(item_class)
    return b


def value(ctype, v):
    if ctype == LONG:
        return w32(NULL_LONG if v is None else v)
    if ctype == STRING:
        return pstr(b'\xff' if v is None else v)
    if ctype == REAL:
        return ext80(v)
    if ctype == BOOL:
        return byte(255 if v is None else v)
    raise ValueError(ctype)


def full_generic_index(key, key_no, name, unique, duplicates, capacity, records, types, header_only):
    b = w16(len(key)) + field_list(key)
    b += list_header(key_no, unique, duplicates, len(records), capacity, ID_GRECORD)
    if not header_only:
        for r in records:
            b += b''.join(value(t, v) for t, v in zip(types, r))
    return b + pstr(name) + byte(1)


def position_generic_index(key, key_no, name, unique, duplicates, capacity, positions, header_only):
    b = w16(len(key)) + field_list(key)
    b += w16(key_no) + pstr(name) + byte(unique) + byte(duplicates) + w16(len(positions)) + w16(capacity) + byte(1)
    if not header_only:
        b += b''.join(w16(p) for p in positions)
    return b


def table_block(number, name, columns, types, exp_types, indexes, transient=False):
    b = w16(ID_GRECORD) + w16(number) + pstr(name) + byte(0) + byte(0) + byte(1 if transient else 0)
    b += w16(len(columns)) + b''.join(columns)
    if exp_types is None:
        b += byte(0)
    else:
        b += byte(1) + w16(len(exp_types)) + b''.join(pstr(t) for t in exp_types)
    b += w16(len(indexes))
    for i in indexes:
        b += w16(ID_GINDEX) + i
    return b


def database(name, undo, tables, relations, relation_capacity):
    b = pstr(name) + byte(undo) + w16(len(tables))
    for t in tables:
        b += w16(ID_TABLE) + t
    b += list_header(0, 1, 0, len(relations), relation_capacity, ID_RELATION)
    return b + b''.join(relations)


def relation(name, is_fk, child, parent, child_fields, parent_fields):
    return pstr(name) + byte(is_fk) + w16(child) + w16(parent) + field_list(child_fields) + field_list(parent_fields)


def empty():
    return database('X', 1, [], [], 0)


def shop():
    ctypes = [LONG, STRING, REAL, BOOL, LONG]
    cols = [column(0, LONG, 'No', 10, allow_empty=False), column(1, STRING, 'Name', 20, ignore_case=True),
            column(2, REAL, 'Credit', 12, 2), column(3, BOOL, 'Active', 1), column(4, LONG, 'Region', 10)]
    # In key order (No); the name index orders jones, Smith, the null string.
    recs = [(1, b'Smith', 1234.5, 1, 7), (2, b'jones', -0.125, 0, None), (3, None, 0.0, None, -5)]
    customers = table_block(0, 'Customers', cols, ctypes, [b'\xff\x00\x01 is a customer', b''], [
        full_generic_index([0], 0, 'Index: 0', 1, 0, 4, recs, ctypes, False),
        position_generic_index([1], 1, 'Index: 1', 0, 1, 4, [1, 0, 2], False),
    ])
    otypes = [LONG, LONG]
    ocols = [column(0, LONG, 'OrderNo', 10), column(1, LONG, 'CustomerNo', 10)]
    orecs = [(10, 1), (11, 1), (12, 3)]
    orders = table_block(1, 'Orders', ocols, otypes, None, [
        full_generic_index([0], 0, 'Index: 0', 1, 0, 4, orecs, otypes, False),
        position_generic_index([1, 0], 1, 'Index: 1', 0, 1, 4, [0, 1, 2], False),
    ])
    scratch = table_block(2, 'Scratch', [column(0, STRING, 'Note', 5)], [STRING], None, [
        full_generic_index([0], 0, 'Index: 0', 1, 0, 0, [], [STRING], True),
    ], transient=True)
    rels = [relation('Foreign Key: 0', 1, 1, 0, [1], [0])]
    return database('Shop', 1, [customers, orders, scratch], rels, 4)


def transient(count):
    """A transient table whose header says `count` records; a rewrite after loading says 0."""
    types = [LONG, STRING]
    cols = [column(0, LONG, 'Id', 10), column(1, STRING, 'Text', 8)]
    idx0 = w16(1) + field_list([0]) + list_header(0, 1, 0, count, 8, ID_GRECORD) + pstr('Index: 0') + byte(1)
    idx1 = position_generic_index([1], 1, 'Index: 1', 0, 1, 8, list(range(count)), True)
    table = table_block(0, 'Work', cols, types, [], [idx0, idx1], transient=True)
    return database('T', 0, [table], [], 0)


def simple(table_class=ID_TABLE, item_class=ID_GRECORD, ctype=LONG, key=(0,), capacity=4,
           positions=(1, 0), numbers=(0,), second_key_no=1, rel_class=ID_RELATION, rel_fields=((0,), (0,)),
           name_value=b'b'):
    """One or more tables of two columns (number, string 4) and two records; each argument injects a fault."""
    types = [ctype, STRING]
    cols = [column(0, ctype, 'Id', 10), column(1, STRING, 'S', 4)]
    recs = [(1, name_value), (2, b'a')]
    tables = []
    for n in numbers:
        b = w16(ID_GRECORD) + w16(n) + pstr('T') + byte(0) + byte(0) + byte(0)
        b += w16(2) + b''.join(cols)
        b += byte(0) + w16(2)
        b += w16(ID_GINDEX) + w16(len(key)) + field_list(list(key))
        b += list_header(0, 1, 0, len(recs), capacity, item_class)
        for r in recs:
            b += w32(r[0]) + pstr(r[1])
        b += pstr('Index: 0') + byte(1)
        b += w16(ID_GINDEX) + w16(1) + field_list([1]) + w16(second_key_no) + pstr('Index: 1') + byte(0) + byte(1)
        b += w16(len(positions)) + w16(4) + byte(1) + b''.join(w16(p) for p in positions)
        tables.append(b)
    out = pstr('D') + byte(1) + w16(len(tables))
    for b in tables:
        out += w16(table_class) + b
    out += list_header(0, 1, 0, 1, 4, rel_class) + relation('R', 1, 0, 0, list(rel_fields[0]), list(rel_fields[1]))
    return out


def main():
    files = {
        'simple.mdf': simple(),
        'long_string.mdf': simple(name_value=b'abcdefg'),
        'trailing.mdf': empty() + b'\0',
        'bad_unknown_class.mdf': simple(table_class=4),
        'bad_table_class.mdf': simple(table_class=ID_GRECORD),
        'bad_nested_database.mdf': simple(table_class=3),
        'bad_grammar_class.mdf': simple(table_class=21003),
        'bad_item_class.mdf': simple(item_class=ID_TABLE),
        'bad_relation_class.mdf': simple(rel_class=ID_GRECORD),
        'bad_position.mdf': simple(positions=(1, 2)),
        'bad_repeated_position.mdf': simple(positions=(1, 1)),
        'bad_position_count.mdf': simple(positions=(1,)),
        'bad_duplicate_table.mdf': simple(numbers=(0, 0)),
        'bad_table_number.mdf': simple(numbers=(1,)),
        'bad_duplicate_key.mdf': simple(second_key_no=0),
        'bad_negative_key.mdf': simple(second_key_no=-1),
        'bad_key_field.mdf': simple(key=(9,)),
        'bad_capacity.mdf': simple(capacity=16384),
        'bad_count_over_capacity.mdf': simple(capacity=1),
        'bad_column_type.mdf': simple(ctype=9),
        'bad_relation_fields.mdf': simple(rel_fields=((0, 1), (0,))),
        'empty.mdf': empty(),
        'shop.mdf': shop(),
        'transient.mdf': transient(5),
        'transient_reloaded.mdf': transient(0),
    }
    assert len(files['empty.mdf']) == 13
    for name, data in files.items():
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
