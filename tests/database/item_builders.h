// Small item records built in one line for the database tests.
#pragma once

#include <initializer_list>

#include "records/item_records.h"
#include "records/vertex_lists.h"

// A circle (kind 4) or arc (kind 5) with its centre, radius and angles.
inline CircleItem circleOf(ItemKind kind, double cx, double cy, double r, double a0 = 0, double a1 = 0) {
    CircleItem c;
    c.header.kind = kind;
    c.centre = {cx, cy, 0};
    c.radius = r;
    c.startAngle = a0;
    c.endAngle = a1;
    return c;
}

// A polyline (kind 8) through the points; it owns its vertices until it is
// inserted or released.
inline VertexListItem polylineOf(std::initializer_list<Point3D> points) {
    VertexListItem v;
    v.header.kind = Kind::Polyline;
    initVertexList(&v);
    int i = 0;
    for (const Point3D& p : points) setCurveVertex(&v, &p, i++);
    return v;
}
