#pragma once
// The foot outline of one slope side: where the written faces of the side
// reach its extreme level h, assembled from their level segments at h and
// the pieces of their boundaries that run along the world window, as closed
// rings (last point = first), the outer ring first.

#include <vector>

#include "platform/value_records.h"

struct ItemHeader;

// One segment of a face boundary.
struct FootSegment {
    Point3D start{};
    Point3D end{};
};

using FootRings = std::vector<std::vector<Point3D>>;

// Reads the slope faces of the side of a plateau (kind 25) or a road (kind
// 22) and fills rings (emptied first).
void buildFootOutline(const ItemHeader* record, int kind, int side, double h, FootRings& rings);

// Adds a level segment to the level segments of one face: where it overlaps
// a collinear segment already there, the overlap is dropped and the two
// outer pieces stay.
void mergeLevelSegment(std::vector<FootSegment>& list, const FootSegment& segment);
// Joins the segments into closed rings; chains that do not close are
// dropped. The ring that encloses the others comes first.
void assembleRings(std::vector<FootSegment>& segments, FootRings& rings);
// Takes one chain out of the list: true when it closed (the chain then
// holds the ring, last point = first).
bool traceChain(std::vector<FootSegment>& segments, std::vector<Point3D>& chain);
// Closes a chain (the first point appended when the last differs from it)
// and brings it into the normal form: starting at its leftmost (lowest)
// vertex, counterclockwise.
void closeRing(std::vector<Point3D>& chain);
// True when both points lie on a side of the world window (1e-8).
bool isSegmentOnWorldWindow(const Point3D& p, const Point3D& q);
