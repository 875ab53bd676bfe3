// Marking lane segments whose strips run over other strips, away from any
// crossing: the road builder refuses to build while a segment carries the
// mark.

#include <algorithm>
#include <array>
#include <vector>

#include "contours/curve_sample_list.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/table_walk.h"
#include "geometry/polyline_chains.h"
#include "geometry/segment_pair_intersection.h"
#include "roads/element_sets.h"
#include "roads/lane_box_index.h"
#include "roads/lane_queries.h"

namespace {

// The parts of a side line between its link points (the whole side when it
// has none or they form no run).
void sidePieces(const CurveSegment& side, const LaneSegLinkList& links, const CurveSegment& centre,
                CurveSegmentList& pieces) {
    if (links.hasStorage() && links._count > 0 && CurveSampleList::insertPoint(side, links, centre, pieces) &&
        pieces.count() > 0)
        return;
    pieces = CurveSegmentList(5, 5);
    pieces.append(side);
}

// Crossings of the two curves that lie on both, leaving out a point where
// an end of one meets an end of the other: that is how segments that follow
// each other join, not an overlap.
int crossingsApartFromJoins(const CurveSegment& a, const CurveSegment& b) {
    SegmentCrossing x;
    x.first = a;
    x.second = b;
    const int n = intersectItems(x);
    constexpr std::int32_t kAtEnd = kContactAtStart | kContactAtEnd;
    int count = 0;
    for (int i = 0; i < n && i < 2; ++i) {
        const SegmentContact& p = x.points[i].first;
        const SegmentContact& q = x.points[i].second;
        if (!(p.flags & kContactOnSegment) || !(q.flags & kContactOnSegment)) continue;
        if ((p.flags & kAtEnd) && (q.flags & kAtEnd)) continue;
        ++count;
    }
    return count;
}

// True when a side piece of X crosses Y's outline (its sides and its two end
// lines).
bool sidesCrossOutline(const DBLaneSegment& x, const DBLaneSegment& y) {
    const CurveSegment outline[4] = {y.leftSide, y.rightSide,
                                     straightPiece(y.leftSide.start, y.rightSide.start),
                                     straightPiece(y.leftSide.end, y.rightSide.end)};
    const CurveSegment* sides[2] = {&x.leftSide, &x.rightSide};
    const LaneSegLinkList* links[2] = {&x.leftLinks, &x.rightLinks};
    for (int s = 0; s < 2; ++s) {
        CurveSegmentList pieces(5, 5);
        sidePieces(*sides[s], *links[s], x.centreLine, pieces);
        for (int p = 0; p < pieces.count(); ++p)
            for (const CurveSegment& c : outline)
                if (crossingsApartFromJoins(*pieces.at(p), c) != 0) return true;
    }
    return false;
}

}  // namespace

CurveSegment straightPiece(const Point3D& a, const Point3D& b) {
    CurveSegment line;
    line.kind = kSegmentLine;
    line.start = {a.x, a.y, 0.0};
    line.end = {b.x, b.y, 0.0};
    return line;
}
bool segmentsOverlap(const DBLaneSegment& a, const DBLaneSegment& b) {
    if (segmentBoxesOverlap(a.bounds, b.bounds) == BoxContact::Apart) return false;
    return sidesCrossOutline(a, b) || sidesCrossOutline(b, a);
}

const DBLane* documentLanes(int& count) {
    count = 0;
    const DocumentRecord* doc = currentDocument;
    if (!doc || !doc->lanes.storage) return nullptr;
    count = std::min(doc->lanes.count, keyedTableCapacity<DBLane>(doc->lanes));
    return handleData<DBLane>(doc->lanes.storage);
}

namespace {

bool boxesTouch(const double a[4], const double b[4]) { return segmentBoxesOverlap(a, b) != BoxContact::Apart; }

// The overlap flag of every segment of lane l: whether it overlaps any other
// live segment.  Only the lanes whose box meets lane l's are looked into.
void overlapFlags(const DBLane* lanes, int l, std::vector<bool>& flags) {
    const DBLane& lane = lanes[l];
    const int n = lane.segments.usedCount();
    flags.assign(static_cast<std::size_t>(n), false);
    std::vector<std::int32_t> near;
    lanesNear(lane.bounds, near);
    for (const std::int32_t o : near) {
        const DBLane& other = lanes[o];
        if (other.header.state <= 0 || !boxesTouch(other.bounds, lane.bounds)) continue;
        for (int j = 0; j < n; ++j) {
            if (flags[static_cast<std::size_t>(j)]) continue;
            const DBLaneSegment& segment = *lane.segments.elementAt(j);
            for (int m = 0; m < other.segments.usedCount(); ++m) {
                if (o == l && m == j) continue;
                if (segmentsOverlap(segment, *other.segments.elementAt(m))) {
                    flags[static_cast<std::size_t>(j)] = true;
                    break;
                }
            }
        }
    }
}

// The live lanes to look at: those whose box meets one of the `near` boxes,
// or every one.
std::vector<std::int32_t> lanesToMark(const std::vector<std::array<double, 4>>* near) {
    std::vector<std::int32_t> slots;
    if (!near) {
        int count = 0;
        const DBLane* lanes = documentLanes(count);
        for (int l = 0; l < count; ++l)
            if (lanes[l].header.state > 0) slots.push_back(l);
        return slots;
    }
    std::vector<std::int32_t> found;
    for (const std::array<double, 4>& box : *near) {
        lanesNear(box.data(), found);
        slots.insert(slots.end(), found.begin(), found.end());
    }
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

}  // namespace

void markOverlappingSegments(const std::vector<std::array<double, 4>>* near) {
    std::vector<bool> flags;
    for (const std::int32_t l : lanesToMark(near)) {
        // Re-storing a lane may move the table: fetch it anew.
        int count = 0;
        const DBLane* lanes = documentLanes(count);
        if (l >= count || lanes[l].header.state <= 0) continue;
        overlapFlags(lanes, l, flags);
        const int n = lanes[l].segments.usedCount();
        bool changed = false;
        for (int j = 0; j < n; ++j)
            changed = changed || ((lanes[l].segments.elementAt(j)->props.flags & LaneSegmentFlag::Overlaps) !=
                                  0) != flags[static_cast<std::size_t>(j)];
        if (!changed) continue;
        DBLane copy(lanes[l]);
        for (int j = 0; j < n; ++j) {
            std::uint32_t& f = copy.segments.elementAt(j)->props.flags;
            f = flags[static_cast<std::size_t>(j)] ? (f | LaneSegmentFlag::Overlaps)
                                                   : (f & ~LaneSegmentFlag::Overlaps);
        }
        deleteItem(Kind::Lane, l, true);
        insertItem(&copy.header);
    }
}
