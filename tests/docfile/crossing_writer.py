#!/usr/bin/env python3
"""Writes one crossing object (record 1004 with its sub-records 1002, 1003
and two 97) in big-endian order, from the field layout alone, for the reader
test: crossing_writer.py OUT.

The crossing: id 42, two sides of lane 1 (segments 10 and 20), two corner
chains (a line and a fillet arc; an empty one), one centre-line crossing
point and two side-line crossing points stored with capacity 12000.
"""
import struct
import sys

MARK = 0x2323


def sub_head(tag, capacity, count, step, entry, data):
    total = 32 + len(data) + (-len(data)) % 8
    return struct.pack('>hhiiiiiii', MARK, tag, total, capacity, count, step, entry, 32, len(data))


def side(lane, segment, flags, base):
    # the four spare bytes hold a marker the reader must not take
    points = [(base + k, base - k, 0.5 * k) for k in range(6)]
    return struct.pack('>3i', lane, segment, flags) + b'\xde\xad\xbe\xef' + b''.join(
        struct.pack('>3d', *p) for p in points)


def curve(kind, centre, start, end, radius, a1, a2, tag):
    return struct.pack('>i4x3d3d3d3di4x', kind, *centre, *start, *end, radius, a1, a2, tag)


def chain(value, capacity, step, curves):
    data = b''.join(curves)
    body = sub_head(96, capacity, len(curves), step, 112, data) + data
    return struct.pack('>hhii4x', MARK, 1003, 16 + len(body), value) + body


def edge(x, y, lane_a, seg_a, lane_b, seg_b):
    return (struct.pack('>2d', x, y) + struct.pack('>4i3d', lane_a, seg_a, 2, 0x101, x, y, 0.25) +
            struct.pack('>4i3d', lane_b, seg_b, 5, 0x205, y, x, 0.75))


def main():
    sides = side(1, 10, 0x8 | 0x20, 1.0) + side(1, 20, 0x1 | 0x8 | 0x40, 7.0)
    chains = (chain(1, 3, 3, [curve(2, (0, 0, 0), (0, 4, 1), (2, 4, 1), 0, 0, 0, 0),
                              curve(5, (2, 2, 1), (2, 4, 1), (4, 2, 1), 2, 0, 90, 4)]) +
              chain(0, 0, 0, []))
    centre = edge(2.0, 2.0, 1, 10, 1, 20)
    facing = edge(1.0, 3.0, 1, 10, 1, 20) + edge(3.0, 1.0, 1, 20, 1, 10)
    body = (sub_head(1002, 5, 2, 5, 160, sides) + sides +
            sub_head(1003, 4, 2, 2, -1, chains) + chains +
            sub_head(97, 5, 1, 5, 96, centre) + centre +
            sub_head(97, 12000, 2, 5, 96, facing) + facing)
    header = struct.pack('>7i2Ii', 33, 1, 0, 0, 0, 7, 42, 0xffffffff, 0x0000ffff, 0)
    feature = struct.pack('>4h', 3, -2, 0, 0)
    props = struct.pack('>d4i', 0.5, 111, 4, 0, 0x1000000 | 0x10000)
    rest = struct.pack('>3d4dd', 0.5, 0.25, 0.125, 0, 0, 8, 8, 12.5)
    head = struct.pack('>hhi', MARK, 1004, 144 + len(body)) + header + feature + props + rest
    assert len(head) == 144, len(head)
    with open(sys.argv[1], 'wb') as out:
        out.write(head + body)


if __name__ == '__main__':
    main()
