// Where a lane segment runs into the outline of a site feature (a plateau,
// house plot or block model, or out of the site boundary): the stretches of
// its centre line that stay free, as LaneCut records; and, for the road
// builder, which feature each end of a segment runs into and the closed
// patch of road surface between that outline and a cross-section a little
// way inside the segment.
#pragma once

#include <cstdint>

#include "geometry/element_ref.h"
#include "geometry/polyline_chains.h"
#include "platform/value_records.h"
#include "platform/memory.h"
#include "roads/element_pairs.h"

struct DBLane;
struct DBLaneSegment;
struct ItemHeader;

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

// ---- the features a segment's ends run into

// The site features of the current document under one running number:
// site boundaries, block models, house plots, plateaus, lanes and
// crossings, each table in index order.  The record at n (its kind and
// table index set) when it is live, else null; `more` is false once n lies
// past every table.
const ItemHeader* siteFeatureByOrdinal(std::int32_t n, std::int32_t& kind, std::int32_t& index, bool& more);

// The feature one end of a segment runs into.  The outline points into the
// document's table: valid until the table changes.
struct SegmentEndFeature {
    bool found = false;
    const Point3D* outline = nullptr;
    std::int32_t count = 0;
    Point2D cut{};  // where the strip has left the feature along the centre line
    std::int32_t kind = 0;
    std::int32_t index = -1;
    std::int32_t itemId = 0;
};
// For the start (ends[0]) and the end (ends[1]) of the segment: the live
// feature with an outline that end runs into.  Of two features, the one
// later in the running order wins.
void findEndFeatures(const DBLaneSegment& segment, SegmentEndFeature ends[2]);

// A cross-section of a segment: its point on the centre line and on side
// lines 1 (left) and 2 (right), all at the elevation of the centre line's
// end there.
struct EndSection {
    Point3D centre;
    Point3D side1;
    Point3D side2;
};
// What the road builder makes at one end of a segment that runs into a
// feature: the closed patch of pieces (side 1 from the outline to the
// cross-section, along the outline, side 2 back to the cross-section, and
// the cross-section itself), the feature's kind, item id and table index,
// and the cross-section.
struct SegmentEndPatch {
    CurveSegmentList pieces;
    std::int32_t kind = 0;
    std::int32_t id = 0;
    std::int32_t index = -1;
    EndSection section{};
};
// Fills the patches of the ends that run into a feature (the others are
// left untouched); true when either end does.
bool segmentEndPatches(const DBLaneSegment& segment, SegmentEndPatch& start, SegmentEndPatch& end);
