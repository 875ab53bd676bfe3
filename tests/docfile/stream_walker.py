#!/usr/bin/env python3
"""Independent reader of a record-stream file.

Walks every top-level record head and, inside the table records, every
nested record head; checks the magic, the 8-byte alignment and that each
record's total covers exactly its parts.  Prints the top-level record types
in file order, then "OK", or the first fault found and exits with 1.
"""
import struct
import sys

MAGIC = 0x2323
# Table records whose elements are nested records (head size 24).
NESTED_TABLES = {92, 236, 237, 238, 239, 340, 1011}


def fail(msg):
    print("FAULT", msg)
    sys.exit(1)


def head(data, at):
    if at + 8 > len(data):
        fail("head past the end at %d" % at)
    magic, rtype, total = struct.unpack_from("<hhi", data, at)
    if magic != MAGIC:
        fail("bad magic %#x at %d" % (magic & 0xFFFF, at))
    if at % 8 or total % 8 or total < 8 or at + total > len(data):
        fail("record %d at %d has total %d" % (rtype, at, total))
    return rtype, total


def walk_nested(data, at, total):
    count, payload, head_size = struct.unpack_from("<iii", data, at + 8)
    if head_size != 24 or 24 + payload != total:
        fail("table at %d: head %d payload %d total %d" % (at, head_size, payload, total))
    pos, end = at + 24, at + total
    for _ in range(count):
        rtype, sub = head(data, pos)
        pos += sub
    if pos != end:
        fail("table at %d: nested records end at %d, not %d" % (at, pos, end))


def main(path):
    data = open(path, "rb").read()
    rtype, total = head(data, 0)
    version, = struct.unpack_from("<i", data, 8)
    if rtype != 0 or total != 528 or data[12:14] != b"WW" or version != 60002:
        fail("header")
    types = []
    pos = 0
    while pos < len(data):
        rtype, total = head(data, pos)
        if rtype in NESTED_TABLES:
            walk_nested(data, pos, total)
        types.append(str(rtype))
        pos += total
    if pos != len(data):
        fail("stream ends at %d, file at %d" % (pos, len(data)))
    print(" ".join(types))
    print("OK")


main(sys.argv[1])
