// A site boundary for tests: a rectangle from the origin carrying a surface
// grid of n1 x n2 node heights (stored with the grid's one-node frame), made
// the document's site.
#pragma once

#include <algorithm>
#include <vector>

#include "database/document_record.h"
#include "database/site_boundary.h"
#include "platform/memory.h"

// Appends the boundary to the document's boundary table and makes it the
// site; the document's elevation range becomes [zMin, zMax].
inline void installSiteBoundary(DocumentRecord* doc, int n1, int n2, double xMin, double yMin, double xMax,
                                double yMax, double zMin, double zMax, const std::vector<double>& framed) {
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    b.header.state = 1;
    initBoundaryRecord(&b);
    const Point3D corners[5] = {
        {xMin, yMin, 0}, {xMax, yMin, 0}, {xMax, yMax, 0}, {xMin, yMax, 0}, {xMin, yMin, 0}};
    for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
    b.extentMin = Point3D{xMin, yMin, zMin};
    b.extentMax = Point3D{xMax, yMax, zMax};
    b.gridAColumns = n1;
    b.gridARows = n2;
    setHandleSize(b.gridAData, static_cast<std::int32_t>(framed.size() * sizeof(double)));
    std::copy(framed.begin(), framed.end(), handleData<double>(b.gridAData));
    RecordTable& t = doc->boundaries;
    if (!t.storage) t.storage = newHandle(0);
    setHandleSize(t.storage, static_cast<std::int32_t>((t.count + 1) * sizeof(BoundaryItem)));
    handleData<BoundaryItem>(t.storage)[t.count] = b;
    doc->boundaryIndex = t.count;
    ++t.count;
    doc->minElevation = zMin;
    doc->maxElevation = zMax;
}
