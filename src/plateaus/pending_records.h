// Placeholders for the plateau and slope services that the drawing database
// calls before the plateau subsystem provides them.
#pragma once

#include "geometry/records.h"

struct ItemHeader;

// Computes the slope faces of both sides of a road (22), block model (24) or
// plateau (25) against the site extent and stores them in the record.
// Placeholder: does nothing.
void buildFeatureSlopeFaces(ItemHeader* feature, int kind);

// True when the point lies on the border of the document's world window
// (x equal to its minimum or maximum x, or y to its minimum or maximum y,
// within 1e-8).
// Placeholder: tests the world window the current document keeps; false
// without a document.
bool isOnWorldBorder(const Point3D& point);

// Records of the document's plateau outline table.
// Placeholder: 0 records until the plateau table exists.
int plateauRecordCount();
