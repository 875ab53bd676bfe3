#pragma once
// Positions of the drawing that the imports and the exports read: the mean
// point that decides whether an imported drawing is moved towards the
// origin, and the position of one surveyed 3D point.

#include "platform/value_records.h"

// The mean position of the current document's drawing: site boundary
// vertices, marked 3D points and contour vertices, or the other items when
// there are none (see computeDrawingCentroid). z is 0; (0, 0, 0) without a
// current document or without items.
Point3D computeDrawingMeanPoint();

// What getPointPosition found at an index of the point table.
enum class PointLookup {
    Surveyed,     // a live 3D point of sub-kind 0x10000 or 0x20000: position given
    NotSurveyed,  // a free or deleted slot, or a point of another sub-kind
    BeyondTable,  // the index is negative or at or beyond the table's count
};

// The position of 3D point `index` of the current document when it is a
// surveyed point; out is left alone otherwise.
PointLookup getPointPosition(int index, Point3D& out);
