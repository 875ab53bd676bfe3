/*
 * Answers whether the point and contour layers admit material to the surface, and counts by a full
 * walk of the current document's tables the live records flagged as held.
 */
#include "terrain/surface_items.h"

#include "database/layers.h"
#include "database/point_restyles.h"
#include "database/site_boundary.h"
#include "terrain/sde_interpreter.h"

bool pointLayersVisible() { return isLayerVisible(kPointLayer) || isLayerVisible(kZeroLevelPointLayer); }

bool contourLayersVisible() { return isLayerVisible(kContourLayer) || isLayerVisible(kZeroLevelContourLayer); }

BoundaryItem* documentBoundaryRecord() { return documentBoundary(); }

int countSurfacePoints() {
    int n = 0;
    if (DocumentRecord* doc = currentDocument)
        forEachLivePoint(*doc, [&](PointItem& p, int) { n += (p.props.flags & SurfaceBits::PointHeld) != 0; });
    return n;
}

int countSurfaceContours() {
    int n = 0;
    if (DocumentRecord* doc = currentDocument)
        forEachLiveContour(*doc, [&](ContourLine& c, int) {
            // The condition adds 0 or 1, so a contour with a held bit but without the curved flag
            // is not counted.
            n += c.smooth && (c.props.flags & SurfaceBits::ContourHeld) != 0;
        });
    return n;
}

bool replacePointRecord(int index, std::uint32_t flags, std::int32_t pen) {
    return restylePoint(index, flags, pen);
}
