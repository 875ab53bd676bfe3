#pragma once
// The document material the surface build reads and rewrites: its live 3D
// points and contour lines, the layers that admit them, the site boundary
// and the counts the boundary keeps of the material the surface holds.

#include <cstdint>

#include "database/document_record.h"

// Layers whose visibility admits 3D points and contour lines to the surface.
constexpr std::int32_t kZeroLevelPointLayer = 100;
constexpr std::int32_t kZeroLevelContourLayer = 101;

// Layer 113 "3D Point" or 100 "Zero level 3D Point" is visible.
bool pointLayersVisible();
// Layer 114 "Contour" or 101 "Zero level contour" is visible.
bool contourLayersVisible();

// Calls f(record, index) for every live record of the table; the record is
// looked up again for every index, so f may insert into the table.
template <class F>
void forEachLivePoint(DocumentRecord& doc, F f) {
    const int n = doc.points.count;
    for (int i = 0; i < n; ++i) {
        PointItem* p = doc.points.storage.elementAt(i);
        if (p && p->header.state > 0) f(*p, i);
    }
}
template <class F>
void forEachLiveContour(DocumentRecord& doc, F f) {
    const int n = doc.contours.count;
    for (int i = 0; i < n; ++i) {
        ContourLine* c = doc.contours.storage.elementAt(i);
        if (c && c->header.state > 0) f(*c, i);
    }
}

// The current document's site-boundary record in its table, or null.
BoundaryItem* documentBoundaryRecord();

// The counts a boundary stored of the 3D points and contour lines the surface
// held (the words after its edge lists).
inline std::int32_t surfacePointCount(const BoundaryItem& b) { return b.regionTag; }
inline std::int32_t surfaceContourCount(const BoundaryItem& b) { return b.regionWord; }
inline void storeSurfaceCounts(BoundaryItem& b, std::int32_t points, std::int32_t contours) {
    b.regionTag = points;
    b.regionWord = contours;
}

// Live 3D points with a bit of 0x30000; live contour lines with the curved
// flag and a bit of 0x50000.
int countSurfacePoints();
int countSurfaceContours();

// Gives 3D point `index` the flags word and the pen within the current
// operation, in place, with the old words kept for Undo (a table of n points
// taken in by a build would otherwise need 2n slots); false when there is no
// such live point.
bool replacePointRecord(int index, std::uint32_t flags, std::int32_t pen);
