// The faces of a road or a path of the site model: its closed outline runs
// along one side from the start line to the end line and back along the
// other side, and is zipped into a strip of triangles from the start line,
// always across the shorter of the two possible cross edges.  Where the
// site's boundary cuts the band, each ring of the part inside the site is
// zipped the same way between its two sides; a ring with one side only or
// with an inner corner of the boundary at one end is covered with
// triangles over its own edges instead.
#pragma once

#include "platform/value_records.h"
#include "terrain/site_model.h"

// The strip of road (kind 22) or path (kind 23) `index` over its outline
// edges: body 3 and face kind 2 for a road, body 4 and face kind 3 for a
// path, facing up, in the given group.  An outline whose start line is not
// found at the first start corner makes nothing; a side that breaks off or
// never reaches the end line stops the strip there (counted by
// unclosedLoopCount).  1 done, 2 cancelled, 0 for corners that are not
// numbers.
int buildRoadFaces(int kind, int index, IntList outline, int group);

// Whether the plan point lies on the line of a-b within modelTolerance and
// inside the segment's box widened by modelTolerance on every side.
bool pointOnSegmentBox(const Point3D& p, const Point3D& a, const Point3D& b);
