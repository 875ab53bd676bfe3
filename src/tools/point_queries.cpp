/*
 * Counts the curves under a click by walking the line, circle and vertex-list tables in that
 * order, with one shared visitor testing every record it is handed.
 */
#include "tools/point_queries.h"

#include <cmath>

#include "database/layers.h"
#include "database/table_walk.h"
#include "geometry/item_picking.h"

namespace {

bool isVisibleLive(const ItemHeader& h) { return h.state > 0 && isItemVisible(getItemPropPtr(&h)); }

bool isCurveKind(ItemKind kind) {
    return kind == Kind::Polyline || kind == Kind::ArcPolyline || kind == Kind::Spline ||
           kind == Kind::Freehand;
}

}  // namespace

int curveItemsAtPoint(Point2D point, ItemReference& found) {
    const double tolerance = pickToleranceWorld();
    int count = 0;
    // Each hit overwrites the one before: a line at index 4 and a circle at index 7 give a count
    // of 2 and leave Kind::Arc with 7.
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
