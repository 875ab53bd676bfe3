#pragma once
// Stand-in for the test of a lane against a feature outline, which finds
// where the lane's segments run into a plateau, house plot or block model or
// out of the site boundary and records the stretches to keep as LaneCut
// records, until the segment-against-outline geometry exists.

#include <cstdint>

#include "geometry/records.h"
#include "platform/memory.h"

struct DBLane;

// 0 the lane does not meet the outline, 1 LaneCut records were written into
// the cut buffer, 2 the crossings do not add up.
// Stand-in: the cut buffer is emptied and the answer is 0, so lanes are
// never cut at outlines.
int laneAgainstOutline(const DBLane& lane, const Point3D* outline, std::int32_t count, std::int32_t partnerKind,
                       DMemBlock& cutBuffer);
