#!/usr/bin/env python3
"""Writes one lane object (record 1001 with its segment list 1000) in
big-endian order, from the field layout alone, for the reader test:
lane_writer.py OUT.

The lane: id 4, a straight segment (id 1) from (0, 0, 1) to (10, 0, 2) of
width 2, then a bend (id 2) about (10, 10) of radius 10 from 270 to 360
degrees; no link points.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lane_segment_writer import MARK, link_list, piece  # noqa: E402

FORWARD, CAP_START, CAP_END, ROAD = 0x10000, 0x40000, 0x80000, 0x1000000


def segment(seg_id, shape, pieces, bounds, flags):
    lists = link_list(0, 0, []) + link_list(0, 0, [])
    head = struct.pack('>hhi', MARK, 1000, 520 + len(lists))
    header = struct.pack('>7i2Ii', 31, 1, 0, 0, 0, 0, seg_id, 0xffffffff, 0xffffffff, 0)
    props = struct.pack('>d4i', 0.0, 111, 1, 0, flags)
    kind = struct.pack('>i4x', shape)
    body = b''.join(piece(*p) for p in pieces)
    rest = struct.pack('>4d4d2dB7x2d', 1, 1, 1, 1, *bounds, 0.5, 2.5, 1, 30.0, 40.0)
    record = head + header + props + kind + body + rest
    assert len(record) == 520, len(record)
    return record + lists


def main():
    straight = segment(1, 2, [
        (2, (0, 0, 0), (0, 0, 1), (10, 0, 2), 0, 0, 0, 0),
        (2, (0, 0, 0), (0, 1, 1), (10, 1, 2), 0, 0, 0, 0),
        (2, (0, 0, 0), (0, -1, 1), (10, -1, 2), 0, 0, 0, 0),
    ], (0, -1, 10, 1), FORWARD | CAP_START | ROAD)
    bend = segment(2, 5, [
        (5, (10, 10, 0), (10, 0, 2), (20, 10, 3), 10, 270, 360, 0),
        (5, (10, 10, 0), (10, 1, 2), (19, 10, 3), 9, 270, 360, 0),
        (5, (10, 10, 0), (10, -1, 2), (21, 10, 3), 11, 270, 360, 0),
    ], (10, -1, 21, 10), FORWARD | CAP_END | ROAD)
    payload = straight + bend
    segment_list = struct.pack('>hhiiiiiii', MARK, 1000, 32 + len(payload), 3, 2, 3, -1, 32,
                               len(payload)) + payload
    header = struct.pack('>7i2Ii', 32, 1, 0, 0, 0, 0, 4, 3, 0, 0)
    lane = (struct.pack('>hhi', MARK, 1001, 112 + len(segment_list)) + header + b'\0' * 8 +
            struct.pack('>d4i', 0.25, 111, 3, 0, 0x100) + struct.pack('>4d', 0, -1, 21, 10))
    assert len(lane) == 112, len(lane)
    with open(sys.argv[1], 'wb') as out:
        out.write(lane + segment_list)


if __name__ == '__main__':
    main()
