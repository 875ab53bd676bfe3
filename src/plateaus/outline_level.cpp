/*
 * Finds which outline of the plateau table lies under a plan point and reads the level from it. A
 * recursive search goes down from a top-level record through the records nested in each outline
 * hit, and hands back a record and outline index. The level query then fetches that outline and
 * refuses points where a house plot edge meets a section ring, before it writes anything to the
 * caller's point.
 */
#include "plateaus/outline_level.h"

#include <cstdlib>

#include "database/site_boundary.h"
#include "geometry/kernel/geometry_utilities.h"
#include "plateaus/plateau_table.h"

namespace {

// The depth bound keeps a damaged chain of nested records finite.
int innermostOutline(int record, int& outRecord, int& outOutline, Point2D point, int depth) {
    // Without a cycle, a chain of n records reaches depth n - 1 at most, so intact nesting never
    // meets this limit.
    if (depth > plateauRecordCount()) return 0;
    const int outlines = plateauOutlineCount(record);
    for (int j = 0; j < outlines; ++j) {
        LevelPolyline outline;
        if (!getPlateauOutline(record, j, outline)) continue;
        const int where = pointInPolygon(point, outline.points, outline.count);
        if (where == 0) continue;
        outRecord = record;
        outOutline = j;
        const int nested = countPlateauRecords(record, j);
        for (int n = 0; n < nested; ++n) {
            const int inner = findPlateauRecord(record, j, n);
            // The nested search writes to copies, and the outer hit is replaced only when it
            // succeeds.
            int innerRecord = outRecord;
            int innerOutline = outOutline;
            if (innermostOutline(inner, innerRecord, innerOutline, point, depth + 1)) {
                outRecord = innerRecord;
                outOutline = innerOutline;
                break;
            }
        }
        // This is still the outer outline's result: a point inside the outer outline but on a
        // nested one's edge gives 2, although the outputs name the nested one.
        return where;
    }
    return 0;
}

}  // namespace

int findInnermostOutline(int record, int& outRecord, int& outOutline, Point2D point) {
    return innermostOutline(record, outRecord, outOutline, point, 0);
}

namespace {

constexpr int kOnEdge = 1;

// The outline found so far and the record it belongs to.
struct OutlineHit {
    LevelPolyline outline;
    int record = -1;
};

bool onSectionEdge(int record, const Point3D& p) {
    const int sections = plateauSectionCount(record);
    for (int j = 0; j < sections; ++j) {
        LevelPolyline ring;
        if (getPlateauSection(record, j, ring) && ring.containsPoint(p) == kOnEdge) return true;
    }
    return false;
}

bool onSiteBoundaryEdge(const Point3D& p) {
    std::int32_t count = 0;
    const Handle nodes = boundaryNodes(count);
    // Without a boundary the answer is false, so betweenLevels can still hold.
    return nodes && pointInPolygon(toPoint2D(p), nodes, count) == kOnEdge;
}

// A point on a house plot's edge where it meets a section ring of its record
// inside the site lies between two levels: it takes neither.
bool betweenLevels(const OutlineHit& hit, const Point3D& p) {
    return std::abs(hit.outline.kind) == kLevelPolylineHousePlot && hit.outline.containsPoint(p) == kOnEdge &&
           onSectionEdge(hit.record, p) && !onSiteBoundaryEdge(p);
}

}  // namespace

int outlineLevelAtPoint(Point3D& point, std::int32_t* itemId) {
    const int records = plateauRecordCount();
    for (int i = 0; i < records; ++i) {
        std::int32_t parentRecord = -1, parentOutline = -1;
        if (getPlateauRecordItem(i, parentRecord, parentOutline)) continue;  // not a top-level record
        OutlineHit hit;
        int outline = -1;
        // The search must run first, since it fills the record and outline index the fetch uses.
        if (!findInnermostOutline(i, hit.record, outline, toPoint2D(point)) ||
            !getPlateauOutline(hit.record, outline, hit.outline))
            continue;
        // Ends the whole query, so later top-level records are not tried.
        if (betweenLevels(hit, point)) return 0;
        point.z = hit.outline.level >= kHugeValue ? 0.0 : hit.outline.level;
        if (itemId) *itemId = hit.outline.tag;
        return std::abs(hit.outline.kind);
    }
    return 0;
}
