// Breaking a contour item where it crosses the outline of another item:
// finding the crossing parameters on its pieces, and inserting break
// vertices whose hide bits leave a gap on the hidden side of the outline
// (under labels, across roads, plateaus and other features).
#pragma once

#include <cstdint>

#include "records/contour_line.h"
#include "platform/memory.h"
#include "plateaus/level_polyline.h"

// One crossing of a contour with an outline (16 bytes).
struct ContourBreakCrossing {
    std::int32_t piece = 0;
    std::int32_t reserved = 0;
    double t = 0.0;
};
static_assert(sizeof(ContourBreakCrossing) == 16);

// The id of the item that caused a break vertex, kept in the vertex's bytes
// 20 to 23 (after its kind).
std::int32_t contourVertexItemId(const ContourVertex& v);
void setContourVertexItemId(ContourVertex& v, std::int32_t id);

// Intersects every piece of the contour (as a cubic when its smooth flag is
// set, else as its chord) with every edge of the outline and fills
// `crossings` (a Handle of ContourBreakCrossing, made when null) with the hits;
// a hit at a piece's end is kept at t = 0.999999995 so that it stays inside
// that piece.  Returns the number of crossings; without one, 0 when the
// contour lies outside the outline (or the boxes do not meet) and -1 when it
// lies inside.
int breakContoursAtItems(const ContourLine* item, const LevelPolyline& outline, Handle& crossings);

// Inserts a break vertex of the cutting kind and id at each of the `count`
// crossings (once per parameter), then clears the kind's hide bit (16 for
// area outlines, kind 3; 4 for labels, kind 6; 8 for any other kind) on the
// stretches inside the outline when hideInside is set, outside it when not.
void markContourBreaks(ContourLine* item, Handle crossings, int count, const LevelPolyline& outline,
                       std::int32_t cuttingKind, std::int32_t cuttingId, bool hideInside);
