// Where a lane segment runs into the outline of a site feature (a plateau,
// house plot or block model, or out of the site boundary): the stretches of
// its centre line that stay free, as LaneCut records.
#pragma once

#include <cstdint>

#include "geometry/records.h"
#include "platform/memory.h"
#include "roads/element_pairs.h"

struct DBLane;
struct DBLaneSegment;

// The segment against a closed outline (the last point repeats the first) of
// a feature of the kind: 0 they do not meet (no record), 1 LaneCut records
// appended to `cuts` (segment index and side points left 0), 2 the
// crossings do not add up.  For the site boundary what lies outside counts
// as covered.  An outline of fewer than three points gives 0, one with a
// non-finite point 2.
int segmentAgainstOutline(const DBLaneSegment& segment, const Point3D* points, std::int32_t count,
                          std::int32_t kind, DMemBlock& cuts);

// The lane against a feature's closed outline: every segment's LaneCut
// records, completed with the segment index and the side points, into the
// emptied cut buffer.  0 the lane does not meet the outline (a lane far from
// it is not tested, except against the site boundary), 1 records written,
// 2 some segment's crossings do not add up.
int laneAgainstOutline(const DBLane& lane, const Point3D* outline, std::int32_t count, std::int32_t partnerKind,
                       DMemBlock& cutBuffer);
