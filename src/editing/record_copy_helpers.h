// Small helpers around the deep copies of item records: the vertex-list
// assignment, a read-only test copy of a plateau, the preparation of fresh
// feature records for copyItemRecord, and the road-or-path class of a lane
// segment.
//
// The bounded-list assignments that the road records use (crossing sides,
// corner chains, crossing points, link points, lane segments) are
// BoundedList::assign with the element copy of each record type; see
// platform/containers.h and roads/crossing_records.h, roads/lane_records.h.
#pragma once

#include <cstdint>

#include "records/feature_records.h"

struct DBLaneSegment;

// Makes dst a copy of src with a buffer of its own: dst's buffer is freed
// first (count and capacity 0); a src with a buffer gives dst a new buffer
// of the same byte size and bytes, and src's count and capacity.  A src
// without a buffer leaves dst empty.  Nothing when both are the same list
// or share their buffer.
void assignVertexList(PointListEntry& dst, const PointListEntry& src);

// Frees the list's buffer, if any; the capacity becomes 0, the count stays.
void releaseVertexBuffer(PointListEntry& list);

// A copy of a plateau for reading only: every field as a plain value, except
// the two lists of point lists, which are deep-copied into buffers of the
// copy's own (entries and their point buffers).  The outline, the slope
// faces and the edge records stay shared with src: end the copy with
// releasePlateauCopy, never with freePlateauRecord.  dst's lists are
// overwritten, not freed.
void copyPlateauRecord(PlateauItem& dst, const PlateauItem& src);

// Releases what copyPlateauRecord gave the copy (its two lists of point
// lists) and nothing else.
void releasePlateauCopy(PlateauItem& copy);

// Detach both owned lists of point lists of a fresh record (capacity, count
// and buffer 0) without freeing anything, before copyItemRecord fills it.
void clearPlateauLists(PlateauItem& record);
void clearRoadLists(RoadItem& record);

// The feature class of a lane segment from its flags word: Kind::Road when
// only the road bit is set, Kind::Path when only the path bit is, otherwise 0.
std::int32_t laneSegmentKind(const DBLaneSegment& segment);
