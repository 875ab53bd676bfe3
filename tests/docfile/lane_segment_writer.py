#!/usr/bin/env python3
"""Writes one lane-segment record (type 1000) with its two link-point lists
(type 93) in big-endian order, from the field layout alone, for the reader
test: lane_segment_writer.py OUT.

The segment: id 31 of kind 31, a straight from (1, 2, 3) to (11, 2, 4) of
width 2, two link points on the left side, none on the right.
"""
import struct
import sys

MARK = 0x2323


def piece(kind, centre, start, end, radius, a1, a2, tag):
    # kind, fill, centre, start, end, radius, angles, reserved word (as it
    # lies in memory: not byte-swapped), fill
    return (struct.pack('>i4x3d3d3d3d', kind, *centre, *start, *end, radius, a1, a2)
            + struct.pack('<i', tag) + b'\0' * 4)


def segment(total):
    head = struct.pack('>hhi', MARK, 1000, total)
    header = struct.pack('>10i', 31, 1, 0, 0, 0, 5, 31, 0x40, 0, 0)
    props = struct.pack('>d4i', 0.35, 111, 6, 2, 0x10000 | 0x40000 | 0x1000000)
    shape = struct.pack('>i4x', 2)
    centre = piece(2, (0, 0, 0), (1, 2, 3), (11, 2, 4), 0, 0, 0, 0x01020304)
    left = piece(2, (0, 0, 0), (1, 3, 3), (11, 3, 4), 0, 0, 0, 0)
    right = piece(2, (0, 0, 0), (1, 1, 3), (11, 1, 4), 0, 0, 0, 0)
    rest = struct.pack('>4d4d2dB7x2d', 1, 1, 1, 1, 1, 1, 11, 3, 1.5, 9.0, 1, 35.0, 45.0)
    body = head + header + props + shape + centre + left + right + rest
    assert len(body) == 520, len(body)
    return body


def link_list(capacity, step, points):
    payload = b''.join(struct.pack('>3di4x', *p) for p in points)
    total = 32 + len(payload) + (-len(payload)) % 8
    head = struct.pack('>hhiiiiiii', MARK, 93, total, capacity, len(points), step, 32, 32, len(payload))
    return head + payload


def main():
    left = link_list(5, 5, [(3.0, 3.0, 0.2, 1), (8.0, 3.0, 0.7, 0)])
    right = link_list(0, 0, [])
    data = segment(520 + len(left) + len(right)) + left + right
    with open(sys.argv[1], 'wb') as out:
        out.write(data)


if __name__ == '__main__':
    main()
