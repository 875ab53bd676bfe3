// Small helpers of the plateau and slope outlines.
#pragma once

#include "geometry/records.h"

// True when the point lies on the border of the current document's world
// window (x within 1e-8 of its minimum or maximum x, or y within 1e-8 of its
// minimum or maximum y); false without a document.
bool isOnWorldBorder(const Point3D& point);
