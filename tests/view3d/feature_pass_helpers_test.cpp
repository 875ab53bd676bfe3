// The helpers of the feature passes and the terrain pass that work without a
// band: duplicate removal, the grid normals and the cutting of path sides.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/document_fixture.h"
#include "database/road_records.h"
#include "platform/memory.h"
#include "view3d/feature_passes.h"
#include "view3d/terrain_cell_pass.h"

namespace {

struct DuplicateCase {
    const char* name;
    std::vector<Point3D> in;
    std::vector<Point3D> out;
};

TEST(RemoveDuplicatePoints, TableOfRings) {
    const Point3D a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{0, 1, 2};
    const Point3D bNear{1 + 5e-9, -5e-9, 5e-9};
    const Point3D bOff{1, 2e-8, 0};
    const DuplicateCase cases[] = {
        {"clean ring stays", {a, b, c, a}, {a, b, c, a}},
        {"one repeat goes", {a, b, b, c, a}, {a, b, c, a}},
        {"three equal in a row leave one", {a, b, b, b, c, a}, {a, b, c, a}},
        {"within 1e-8 counts as equal", {a, b, bNear, c, a}, {a, b, c, a}},
        {"2e-8 off stays", {a, b, bOff, c, a}, {a, b, bOff, c, a}},
        {"z counts too", {a, b, Point3D{1, 0, 1}, c, a}, {a, b, Point3D{1, 0, 1}, c, a}},
        {"last point becomes the first", {a, b, c, d}, {a, b, c, a}},
        {"repeat at the end folds into the closing point", {a, b, c, c, a}, {a, b, c, a}},
    };
    for (const DuplicateCase& t : cases) {
        std::vector<Point3D> p = t.in;
        const int n = removeDuplicatePoints(p.data(), static_cast<int>(p.size()));
        ASSERT_EQ(n, static_cast<int>(t.out.size())) << t.name;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(p[i].x, t.out[i].x) << t.name << " point " << i;
            EXPECT_EQ(p[i].y, t.out[i].y) << t.name << " point " << i;
            EXPECT_EQ(p[i].z, t.out[i].z) << t.name << " point " << i;
        }
    }
}

// Heights of an nx x ny grid with its border, from a function of (x, y).
template <class F>
std::vector<double> framedHeights(int nx, int ny, double dx, double dy, F f) {
    std::vector<double> h(static_cast<size_t>((nx + 2) * (ny + 2)));
    for (int c = -1; c <= nx; ++c)
        for (int r = -1; r <= ny; ++r) h[(c + 1) * (ny + 2) + (r + 1)] = f(c * dx, r * dy);
    return h;
}

TEST(GridNormals, FlatGroundPointsStraightUp) {
    const std::vector<double> h = framedHeights(3, 4, 2.0, 1.5, [](double, double) { return 7.0; });
    Handle normals = nullptr;
    computeGridNormals(normals, h.data(), 3, 4, 2.0, 1.5);
    ASSERT_EQ(getHandleSize(normals), 3 * 4 * 3 * static_cast<int>(sizeof(double)));
    const double* n = handleData<double>(normals);
    for (int k = 0; k < 12; ++k) {
        EXPECT_NEAR(n[3 * k], 0.0, 1e-15);
        EXPECT_NEAR(n[3 * k + 1], 0.0, 1e-15);
        EXPECT_NEAR(n[3 * k + 2], 1.0, 1e-15);
    }
    disposeHandle(normals);
}

TEST(GridNormals, APlaneGivesItsOwnNormalAtEveryPoint) {
    // z = 0.5 x - 0.25 y: normal (-0.5, 0.25, 1) normalised.
    const int nx = 4, ny = 3;
    const double dx = 1.0, dy = 2.0;
    const std::vector<double> h = framedHeights(nx, ny, dx, dy,
                                                [](double x, double y) { return 0.5 * x - 0.25 * y; });
    Handle normals = newHandle(8);  // an existing handle is resized
    computeGridNormals(normals, h.data(), nx, ny, dx, dy);
    const double len = std::sqrt(0.25 + 0.0625 + 1.0);
    const double* n = handleData<double>(normals);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            const double* v = n + 3 * (c + nx * r);
            EXPECT_NEAR(v[0], -0.5 / len, 1e-12) << c << "," << r;
            EXPECT_NEAR(v[1], 0.25 / len, 1e-12) << c << "," << r;
            EXPECT_NEAR(v[2], 1.0 / len, 1e-12) << c << "," << r;
        }
    disposeHandle(normals);
}

TEST(GridNormals, ASingleRaisedPointTiltsItsNeighboursAwayFromIt) {
    const int nx = 3, ny = 3;
    std::vector<double> h = framedHeights(nx, ny, 1.0, 1.0, [](double, double) { return 0.0; });
    h[(1 + 1) * (ny + 2) + (1 + 1)] = 1.0;  // point (1, 1)
    Handle normals = nullptr;
    computeGridNormals(normals, h.data(), nx, ny, 1.0, 1.0);
    const double* n = handleData<double>(normals);
    auto at = [&](int c, int r) { return n + 3 * (c + nx * r); };
    // The raised point itself sees a symmetric neighbourhood.
    EXPECT_NEAR(at(1, 1)[0], 0.0, 1e-12);
    EXPECT_NEAR(at(1, 1)[1], 0.0, 1e-12);
    // Its neighbour on the left leans left, the one below leans down.
    EXPECT_LT(at(0, 1)[0], -0.1);
    EXPECT_NEAR(at(0, 1)[1], 0.0, 1e-12);
    EXPECT_LT(at(1, 0)[1], -0.1);
    for (int k = 0; k < nx * ny; ++k)
        EXPECT_NEAR(n[3 * k] * n[3 * k] + n[3 * k + 1] * n[3 * k + 1] + n[3 * k + 2] * n[3 * k + 2], 1.0,
                    1e-12);
    disposeHandle(normals);
}

TEST(GridNormals, ATinyGridStillGivesUnitNormals) {
    // Cells of 1e-5: the diagonal product is below 1e-8, the axis product
    // is used, and it is normalised like every other normal.
    const int nx = 3, ny = 3;
    const double d = 1e-5;
    const std::vector<double> h = framedHeights(nx, ny, d, d, [](double x, double) { return x; });
    Handle normals = nullptr;
    computeGridNormals(normals, h.data(), nx, ny, d, d);
    const double* v = handleData<double>(normals) + 3 * 4;
    const double s = 1.0 / std::sqrt(2.0);
    EXPECT_NEAR(v[0], -s, 1e-9);
    EXPECT_NEAR(v[1], 0.0, 1e-9);
    EXPECT_NEAR(v[2], s, 1e-9);
    disposeHandle(normals);
}

class DensifyPathTest : public DocumentTest {
protected:
    // A site 0..10 x 0..10 whose terrain grid has nx x ny points.
    void addSite(int nx, int ny) {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        initBoundaryRecord(&b);
        const Point3D corners[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
        for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
        b.extentMin = Point3D{0, 0, 0};
        b.extentMax = Point3D{10, 10, 0};
        b.gridBColumns = nx;
        b.gridBRows = ny;
        setHandleSize(b.gridBData, (nx + 2) * (ny + 2) * static_cast<int>(sizeof(double)));
        doc_->boundaryIndex = append(doc_->boundaries, b);
    }

    // A path whose two sides run along y = 2 and y = 3 from x = 1 to x = 1
    // + the lengths given (one segment per length).
    int addPath(const std::vector<double>& lengths) {
        PathItem p;
        p.header.kind = Kind::Path;
        p.header.state = 1;
        initPathRecord(&p);
        std::vector<double> xs{1.0};
        for (double l : lengths) xs.push_back(xs.back() + l);
        const int c = static_cast<int>(xs.size());
        const int n = 2 * c + 1;
        std::vector<Point3D> nodes(static_cast<size_t>(n));
        for (int i = 1; i <= c; ++i) {
            nodes[i] = Point3D{xs[i - 1], 2.0, 5.0};
            nodes[n - i] = Point3D{xs[i - 1], 3.0, 5.0};
        }
        nodes[0] = nodes[n - 1];
        setHandleSize(p.nodes, n * static_cast<int>(sizeof(Point3D)));
        std::copy(nodes.begin(), nodes.end(), handleData<Point3D>(p.nodes));
        p.nodeCount = n;
        return append(doc_->paths, p);
    }
};

TEST_F(DensifyPathTest, LongSegmentsAreCutIntoHalfCellPieces) {
    // Grid 6 x 11 over 10 x 10: half cells 1.0 along x and 0.5 along y; the
    // larger, 1.0, is the longest piece a side segment may keep.
    addSite(6, 11);
    const int path = addPath({2.5, 0.75});
    std::vector<Point3D> out;
    densifyPathSides(path, out);
    // The 2.5 segment becomes 3 pieces, the 0.75 segment stays one: 5
    // points per side, 11 with the closing point.
    ASSERT_EQ(out.size(), 11u);
    const double xs[5] = {1.0, 1.0 + 2.5 / 3, 1.0 + 5.0 / 3, 3.5, 4.25};
    for (int j = 1; j <= 5; ++j) {
        EXPECT_NEAR(out[j].x, xs[j - 1], 1e-12) << "side A " << j;
        EXPECT_DOUBLE_EQ(out[j].y, 2.0);
        EXPECT_NEAR(out[11 - j].x, xs[j - 1], 1e-12) << "side B " << j;
        EXPECT_DOUBLE_EQ(out[11 - j].y, 3.0);
    }
    EXPECT_DOUBLE_EQ(out[0].x, out[10].x);
    EXPECT_DOUBLE_EQ(out[0].y, out[10].y);
    // Every point takes the path's elevation at it, not the stored one.
    for (const Point3D& p : out) EXPECT_EQ(p.z, pathElevationAt(p.x, p.y, path));
}

TEST_F(DensifyPathTest, TheLongerOfTheTwoSidesSetsThePieces) {
    addSite(6, 6);  // half cells of 1.0
    const int path = addPath({1.5});
    PathItem* p = pathRecordAt(path);
    // Side B's segment runs from x = 1 to x = 5 (length 4), side A's from 1
    // to 2.5: both get 4 pieces.
    handleData<Point3D>(p->nodes)[3].x = 5.0;
    std::vector<Point3D> out;
    densifyPathSides(path, out);
    ASSERT_EQ(out.size(), 11u);
    EXPECT_NEAR(out[2].x, 1.375, 1e-12);
    EXPECT_NEAR(out[9].x, 2.0, 1e-12);
}

TEST_F(DensifyPathTest, WithoutAGridNothingIsCut) {
    const int path = addPath({20.0});
    std::vector<Point3D> out;
    densifyPathSides(path, out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_DOUBLE_EQ(out[1].x, 1.0);
    EXPECT_DOUBLE_EQ(out[2].x, 21.0);
}

TEST_F(DensifyPathTest, APathOfOnePairKeepsItsThreePoints) {
    addSite(6, 6);
    const int path = addPath({});
    std::vector<Point3D> out;
    densifyPathSides(path, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_DOUBLE_EQ(out[1].y, 2.0);
    EXPECT_DOUBLE_EQ(out[2].y, 3.0);
    std::vector<Point3D> none;
    densifyPathSides(path + 1, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
