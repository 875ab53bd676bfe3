// A document for the surface build tests: the database's own set-up (no
// drawing on insertion, no feature refresh), with helpers that insert 3D
// points and straight contour lines and read the site boundary's grids.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "records/contour_line.h"
#include "database/insertion_fixture.h"
#include "straight_contour.h"
#include "terrain/region_grids.h"
#include "terrain/sde_interpreter.h"
#include "terrain/terrain_model.h"

class SurfaceDocumentTest : public InsertionDocumentTest {
protected:
    SurfaceDocumentTest() : InsertionDocumentTest(false) {}

    TerrainModel& model() { return *doc_.terrain; }

    // A 3D point new since the last build (or with the given flags).
    int addPoint(double x, double y, double z, std::uint32_t flags = SurfaceBits::PointNew) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.header.state = 1;
        p.props.layerId = 113;
        p.props.flags = flags;
        p.position = Point3D{x, y, z};
        return static_cast<int>(insertItem(&p.header));
    }

    // A straight contour line through the points at the level.
    int addContour(const std::vector<Point2D>& points, double level,
                   std::uint32_t flags = SurfaceBits::ContourNew) {
        ContourLine line;
        initContourLine(&line);
        line.header.state = 1;
        line.props.layerId = 114;
        line.props.flags = flags;
        setStraightPieces(line, points, level);
        const int at = static_cast<int>(insertItem(&line.header));
        freeContourLine(&line);
        return at;
    }

    PointItem& point(int i) { return *doc_.points.storage.elementAt(i); }

    BoundaryItem* boundary() { return tableRecord<BoundaryItem>(doc_.boundaries, doc_.boundaryIndex); }

    // Inserts a rectangular site boundary (x0, y0)-(x1, y1) with an n x n
    // surface grid; its table index.
    int insertBoundary(double x0, double y0, double x1, double y1, int n) {
        BoundaryItem b = squareBoundary(x0, y0, 1.0);
        const Point3D nodes[5] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
        for (int i = 0; i < 5; ++i) setBoundaryNode(&b, nodes[i], i);
        b.extentMin = Point3D{x0, y0, 0.0};
        b.extentMax = Point3D{x1, y1, 0.0};
        b.gridAColumns = b.gridARows = n;
        b.gridBColumns = b.gridBRows = 10;
        b.gridCColumns = b.gridCRows = 4;
        const int at = static_cast<int>(insertItem(&b.header));
        freeBoundaryRecord(&b);
        return at;
    }

    // Node (i, j) of a grid of nx x ny nodes.
    static double node(Handle grid, int ny, int i, int j) {
        return handleData<double>(grid)[(i + 1) * (ny + 2) + (j + 1)];
    }
};
