#include "tools/point_queries.h"

#include <cmath>

#include "database/item_index.h"
#include "database/document_record.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "database/tile_index.h"
#include "geometry/item_snap_points.h"
#include "tools/snap_search.h"

namespace {

// Tolerance of the exact elevation query.
constexpr double kExactTolerance = 1e-8;

// 3D-point flags: the zero-level marker, and the sub-kinds that carry an
// elevation.
constexpr std::uint32_t kZeroLevelPoint = 0x200000;
constexpr std::uint32_t kElevationPointFlags = ItemFlag::PointSubKind1 | ItemFlag::PointSubKind2 |
                                               ItemFlag::PointSubKind3;

// The reach of one elevation query: its tolerance and, unless exact, the
// cursor's tile.
struct ElevationReach {
    double tolerance = 0.0;
    bool useTiles = true;
    TileBit tile;

    bool admits(const ItemHeader& h) const {
        if (h.state <= 0 || (useTiles && !touchesTile(h, tile))) return false;
        return isItemVisible(getItemPropPtr(&h));
    }
};

bool isVisibleLive(const ItemHeader& h) { return h.state > 0 && isItemVisible(getItemPropPtr(&h)); }

bool isCurveKind(ItemKind kind) {
    return kind == Kind::Polyline || kind == Kind::ArcPolyline || kind == Kind::Spline ||
           kind == Kind::Freehand;
}

}  // namespace

ElevationSource elevationSourceAtPoint(Point2D point, double& elevation, bool exact) {
    elevation = 0.0;
    ElevationReach reach;
    reach.tolerance = exact ? kExactTolerance : pickToleranceWorld();
    reach.useTiles = !exact;
    reach.tile = tileBitOfPoint(point.x, point.y);

    // Away from the exact query only the records on the cursor's tile can
    // be admitted: those alone are visited.
    auto walk = [&](ItemTable table, auto&& visit) {
        if (reach.useTiles)
            forEachRecordOnTile(table, reach.tile, visit);
        else
            forEachRecord(table, visit);
    };
    ElevationSource source = ElevationSource::Nothing;
    walk(ItemTable::Points, [&](ItemHeader& h, int) {
        if (source != ElevationSource::Nothing || !reach.admits(h)) return;
        const PointItem& p = recordAs<PointItem>(h);
        Point2D at = point;
        if (!(nearestItemSnapPoint(&h, at, false) < reach.tolerance)) return;
        if (p.props.flags & kZeroLevelPoint) {
            source = ElevationSource::Point3D;
            elevation = 0.0;
        } else if (p.props.flags & kElevationPointFlags) {
            source = ElevationSource::Point3D;
            elevation = p.position.z;
        }
    });
    if (source != ElevationSource::Nothing) return source;

    // A contour line's own vertices answer first, the first one in reach.
    walk(ItemTable::Contours, [&](ItemHeader& h, int) {
        if (source != ElevationSource::Nothing || !reach.admits(h)) return;
        Point2D at = point;
        if (!(nearestItemSnapPoint(&h, at, false) < reach.tolerance)) return;
        source = ElevationSource::ContourLine;
        elevation = recordAs<ContourLine>(h).level;
    });
    if (source != ElevationSource::Nothing) return source;

    // Else any contour line within reach; the last one in table order wins.
    walk(ItemTable::Contours, [&](ItemHeader& h, int) {
        if (!reach.admits(h)) return;
        Point2D at = point;
        ItemHit hit;
        if (!(nearestPointOnItem(&h, at, hit, reach.tolerance, 0.05) < reach.tolerance)) return;
        source = ElevationSource::ContourLine;
        elevation = recordAs<ContourLine>(h).level;
    });
    return source;
}

int curveItemsAtPoint(Point2D point, ItemReference& found) {
    const double tolerance = pickToleranceWorld();
    int count = 0;
    auto visit = [&](ItemHeader& h, int i, ItemKind code) {
        if (!isVisibleLive(h) || !itemHitAtPoint(h, point, tolerance)) return;
        ++count;
        found = ItemReference{code, i};
    };
    forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int i) { visit(h, i, Kind::Line); });
    // Circles report the code of their table, 5, like arcs.
    forEachRecord(ItemTable::Circles, [&](ItemHeader& h, int i) { visit(h, i, Kind::Arc); });
    forEachRecord(ItemTable::VertexLists, [&](ItemHeader& h, int i) {
        if (isCurveKind(h.kind)) visit(h, i, h.kind);
    });
    return count;
}
