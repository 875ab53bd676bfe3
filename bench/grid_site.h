// A site for the 3D view benchmarks: a live site boundary over a ring of
// nodes with an n x n node grid of heights over its extent, made the
// document's only boundary.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "database/document_record.h"
#include "database/site_boundary.h"
#include "database/view_mapping.h"
#include "terrain/boundary_grid.h"

// ring: the outline closed by repeating its first node; edgeAngles: the
// stored direction angle of each of its segments; framed: the grid's heights
// with a border of one value on every side (point (c, r) at (c + 1) (n + 2) +
// r + 1) over (0, 0) .. (size, size); the elevations run from 0 to zMax.
inline void installGridSite(DocumentRecord* doc, const std::vector<Point3D>& ring,
                            const std::vector<double>& edgeAngles, double size, int n,
                            const std::vector<double>& framed, double zMax) {
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    b.header.state = 1;
    b.header.itemId = 1;
    initBoundaryRecord(&b);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        setBoundaryNode(&b, ring[i], static_cast<int>(i));
        if (i < edgeAngles.size()) setBoundaryEdgeAngle(&b, edgeAngles[i], static_cast<int>(i));
    }
    b.extentMin = Point3D{0.0, 0.0, 0.0};
    b.extentMax = Point3D{size, size, zMax};
    b.gridBColumns = b.gridBRows = n;
    setHandleSize(b.gridBData, static_cast<std::int32_t>(framed.size() * sizeof(double)));
    std::copy(framed.begin(), framed.end(), handleData<double>(b.gridBData));
    doc->boundaries.storage = newHandle(static_cast<std::int32_t>(sizeof(BoundaryItem)));
    handleData<BoundaryItem>(doc->boundaries.storage)[0] = b;
    doc->boundaries.count = 1;
    doc->boundaryIndex = 0;
    doc->minElevation = 0.0;
    doc->maxElevation = zMax;
}

// The rotation preview's view of the site: view kind 4 with the boundary
// grid index built, a client area of width x height pixels at `scale`
// pixels per metre, the projected plane moved by `offset`.
inline void setPreviewView(DocumentRecord* doc, int width, int height, double scale, Point2D offset) {
    doc->viewKind = 4;
    rebuildGridIndex(0);
    ViewWindow& v = documentViews(doc)->forMode(4);
    v.clientRect[2] = width;
    v.clientRect[3] = height;
    v.scaleX = v.scaleY = scale;
    v.worldOffset = offset;
}
