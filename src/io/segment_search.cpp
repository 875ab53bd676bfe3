#include "io/segment_search.h"

#include "database/item_defaults.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/construction.h"
#include "database/view_mapping.h"

namespace {

// Point of vertex i of the list: the vertex itself for a polyline, its end
// point for an arc polyline, the start of the piece for a curve. False for a
// list kind without vertex points.
bool vertexPoint(const VertexListItem& item, int i, Point3D& point) {
    switch (item.header.kind) {
    case Kind::Polyline:
        getCurveVertex(&item, &point, i);
        return true;
    case Kind::ArcPolyline: {
        ArcVertex vertex;
        getCurveVertex(&item, &vertex, i);
        point = vertex.point;
        return true;
    }
    case Kind::Spline:
    case Kind::Freehand: {
        CurveNode node;
        getCurveVertex(&item, &node, i);
        point = node.start;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

int findSegmentNearPoint(LineItem* out, const VertexListItem* item, const Point2D& point) {
    if (!item || item->vertexCount < 2) return -1;
    const double tolerance = deviceToWorldLength(pickTolerance);
    LineItem segment;
    initItemFromDefaults(Kind::Line, &segment.header, false);
    segment.header.kind = Kind::Line;
    int found = -1;
    Point3D next;
    if (!vertexPoint(*item, 0, next)) return -1;
    for (int i = 0; i + 1 < item->vertexCount; ++i) {
        segment.start = next;
        vertexPoint(*item, i + 1, next);
        segment.end = next;
        Point2D probe = point;
        if (distanceToLineItem(probe, segment) >= tolerance) continue;
        if (found >= 0) return -1;
        found = i;
        if (out) *out = segment;
    }
    return found;
}
