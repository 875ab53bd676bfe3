#pragma once
// The host CAD program's plan block ("PLAN"), read on Paste when the
// clipboard holds no block of the program's own.
//
// The block: a byte-order word 0x5757 at offset 4, a 32-bit version at 8
// (4900 and later are read) and, from offset 260, records of a 16-bit opcode,
// a 32-bit payload length and the payload, until opcode -2. The element
// opcodes carry arrays of fixed-size lines, arcs, circles, splines and
// polygons; splines and polygons name an entry of the data table (the payload
// of the first record with opcode 444 or 546). Everything is little-endian.
//
// Every offset, count and length is checked against the block before use: a
// record or entry that does not fit ends the walk, one that names data
// outside its entry is skipped.
#include <cstddef>
#include <cstdint>

#include "platform/value_records.h"

// Reads the block's lines, arcs, circles, splines and polygons into the
// current document's paste block, in real-world coordinates.
void readPlanBlock(const std::uint8_t* block, std::size_t size);

// The arc that a polygon edge from `from` to `to` bulged by `sweep` radians
// makes (counter-clockwise from `start` to `end`); false for a straight edge
// (no sweep or coinciding points).
struct PlanArc {
    Point2D centre;
    Point2D start;
    Point2D end;
    double radius = 0.0;
    double startAngle = 0.0;  // degrees
    double endAngle = 0.0;
};
bool planEdgeArc(Point2D from, Point2D to, double sweep, PlanArc& arc);
