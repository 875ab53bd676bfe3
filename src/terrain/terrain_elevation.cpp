/*
 * Finds the elevation under a plan point by trying sources in a fixed order and stopping at the
 * first that answers. elevationSourceAtPoint covers 3D points, then contour vertices, then contour
 * lines; the Point2D form of getElevationAt falls back from it to outlines, paths and the designed
 * surface. The terrain queries read the current document's model and leave their outputs alone
 * when there is none.
 */
#include "terrain/terrain_elevation.h"

#include "database/document_record.h"
#include "database/feature_heights.h"
#include "database/item_index.h"
#include "database/layers.h"
#include "database/record_access.h"
#include "database/site_queries.h"
#include "database/table_walk.h"
#include "database/tile_index.h"
#include "geometry/item_picking.h"
#include "geometry/item_snap_points.h"
#include "plateaus/outline_level.h"
#include "terrain/terrain_model.h"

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
        // The tile test comes before the visibility lookup and is skipped for an exact query,
        // where the tile is set but not consulted.
        if (h.state <= 0 || (useTiles && !touchesTile(h, tile))) return false;
        return isItemVisible(getItemPropPtr(&h));
    }
};

// The item kind of paths.
constexpr int kPathKind = 23;

}  // namespace

bool getElevationAt(double x, double y, double& elevation) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->terrain) return false;
    // A model whose ring is empty still counts as an answer: heightAt gives 0.0 and the result is
    // true.
    elevation = doc->terrain->heightAt(x, y);
    return true;
}

void surfaceElevationAt(Point3D& point, int designed, int, Point3D* normal) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->terrain) return;
    point.z = doc->terrain->heightAt(point.x, point.y);
    if (normal) *normal = doc->terrain->normalAt(point.x, point.y);
    // Runs last, on a point whose z already holds the terrain height; the normal has been taken
    // from the terrain by then.
    if (designed) designedHeightAt(point);
}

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
        // Once a point has answered, the remaining visits return at once, so the first match in
        // table order wins and not the nearest.
        if (source != ElevationSource::Nothing || !reach.admits(h)) return;
        const PointItem& p = recordAs<PointItem>(h);
        Point2D at = point;
        // The negated comparison also turns away a distance that is not a number, and one exactly
        // equal to the tolerance.
        if (!(nearestItemSnapPoint(&h, at, false) < reach.tolerance)) return;
        // The zero-level bit is tested first, so a point that also has a sub-kind bit gives 0.0
        // whatever its z. A point with neither leaves the source at Nothing and the search goes
        // on.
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
        // There is no test of the source here, so each later hit overwrites the earlier one: with
        // lines of level 10 and then 12 in reach, the result is 12. A separate pass is needed so
        // that a vertex in reach beats a line, wherever the two stand in the table.
        if (!reach.admits(h)) return;
        Point2D at = point;
        ItemHit hit;
        if (!(nearestPointOnItem(&h, at, hit, reach.tolerance, 0.05) < reach.tolerance)) return;
        source = ElevationSource::ContourLine;
        elevation = recordAs<ContourLine>(h).level;
    });
    return source;
}

double getElevationAt(Point2D point, int /*flag*/) {
    double elevation = 0.0;
    if (elevationSourceAtPoint(point, elevation, false) != ElevationSource::Nothing) return elevation;
    Point3D p{point.x, point.y, 0.0};
    if (outlineLevelAtPoint(p) > 0) return p.z;
    if (currentDocument) {
        const int paths = currentDocument->paths.count;
        for (int i = 0; i < paths; ++i) {
            const ItemHeader* path = tableRecord<ItemHeader>(currentDocument->paths, i);
            if (!path || path->state <= 0) continue;
            if (pointInSiteFeature(p, kPathKind, i)) return featureElevationAt(kPathKind, i, point.x, point.y);
        }
    }
    // z starts at 0.0 because surfaceElevationAt leaves the point as it is without a terrain
    // model; that 0.0 is then the result.
    Point3D surface{point.x, point.y, 0.0};
    surfaceElevationAt(surface, 1, 0, nullptr);
    return surface.z;
}
