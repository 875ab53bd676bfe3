#pragma once
// Placeholder for the insertion of contour break vertices, which the
// database's contour breaking calls before the contour subsystem builds it.
// It does nothing; the contour subsystem replaces it.

#include <cstdint>

#include "platform/memory.h"

struct ContourLine;

// Inserts the break vertices where the contour crosses the polygon
// (pointCount Point3D in the Handle), marked with the breaking item's id,
// kind and closed flag.  Placeholder: inserts nothing.
void insertContourBreaks(ContourLine* contour, Handle polygon, int pointCount, std::int32_t itemId,
                         std::int32_t kind, int closed);
