// The level of the plateau or house-plot outline under a plan point, read
// from the current document's plateau table.
#pragma once

#include <cstdint>

#include "platform/value_records.h"

// Searches the plateau table for the innermost outline that holds the point
// or has it on its edge: the top-level records in table order, the first
// that holds the point deciding, and within it the child records of the
// outline hit, a hit there replacing the outer one.  The point's z becomes
// the outline's level (0 for an undefined level), the outline's item id goes
// to itemId when given, and the outline's item kind (25 plateau, 26 house
// plot) is returned.  0 (the point unchanged) when no outline holds it, and
// when it lies exactly on the edge of a house plot and of one of the
// record's section rings but not on the site boundary.
int outlineLevelAtPoint(Point3D& point, std::int32_t* itemId = nullptr);

// Among the outlines of plateau-table record `record` the first that holds
// the point (on or inside) is taken; then the records nested in that outline
// are searched the same way, so the innermost holding outline wins. Its
// record and outline index are written out; the result is the polygon test
// of the first hit (1 on the boundary, 2 inside), 0 when no outline holds the
// point.
int findInnermostOutline(int record, int& outRecord, int& outOutline, Point2D point);
