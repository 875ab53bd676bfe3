// Heights of road and path strips: a road interpolates its centre-line
// nodes across the strip, a path lies on the surface under its centre line.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "chain_fixture.h"
#include "records/feature_records.h"
#include "database/insertion_fixture.h"
#include "database/road_records.h"
#include "platform/memory.h"
#include "roads/road_heights.h"
#include "terrain/network_build.h"
#include "terrain/terrain_model.h"

namespace {

// The outline of a strip along the centre nodes whose sides lie `half`
// to the left (side A) and right (side B) of each node along y: side B of
// node 0, side A of nodes 0 .. n-1, side B of nodes n-1 .. 0.
std::vector<Point3D> stripOutline(const std::vector<Point3D>& centre, double halfA, double halfB) {
    const int n = static_cast<int>(centre.size());
    std::vector<Point3D> out;
    out.push_back({centre[0].x, centre[0].y - halfB, 0});
    for (int i = 0; i < n; ++i) out.push_back({centre[i].x, centre[i].y + halfA, 0});
    for (int i = n - 1; i >= 0; --i) out.push_back({centre[i].x, centre[i].y - halfB, 0});
    return out;
}

// A road or path record holding exactly these points (the Handles sized to
// them, so that a read past them is caught).
template <class R>
void fill(R& r, const std::vector<Point3D>& centre, const std::vector<Point3D>& outline) {
    r.nodeCount = static_cast<std::int32_t>(outline.size());
    setHandleSize(r.nodes, static_cast<std::int32_t>(outline.size() * sizeof(Point3D)));
    for (std::size_t i = 0; i < outline.size(); ++i) handleData<Point3D>(r.nodes)[i] = outline[i];
    r.centreCount = static_cast<std::int32_t>(centre.size());
    setHandleSize(r.centreLine, static_cast<std::int32_t>(centre.size() * sizeof(Point3D)));
    for (std::size_t i = 0; i < centre.size(); ++i) handleData<Point3D>(r.centreLine)[i] = centre[i];
}

struct Road {
    RoadItem r;
    Road(const std::vector<Point3D>& centre, const std::vector<Point3D>& outline) {
        r.header.kind = Kind::Road;
        initRoadRecord(&r);
        fill(r, centre, outline);
    }
    ~Road() { freeRoadRecord(&r); }
};

const std::vector<Point3D> kStraight = {{0, 0, 10}, {10, 0, 20}};

TEST(RoadHeights, ACrossSectionTakesTheInterpolatedCentreHeight) {
    Road road(kStraight, stripOutline(kStraight, 2, 2));
    for (double y : {0.0, 1.9, -1.5, 2.0}) EXPECT_DOUBLE_EQ(roadHeightAtXY(&road.r.header, 2.5, y), 12.5) << y;
    EXPECT_DOUBLE_EQ(roadHeightAt(road.r, Point3D{7.5, 1, 0}), 17.5);
    // Outside the strip: the nearest node's height exactly.
    EXPECT_EQ(roadHeightAtXY(&road.r.header, 12, 0), 20.0);
    EXPECT_EQ(roadHeightAtXY(&road.r.header, -3, 1), 10.0);
    EXPECT_EQ(roadHeightAtXY(&road.r.header, 4, 5), 10.0);
}

TEST(RoadHeights, TheQuadHoldingThePointIsInterpolated) {
    // A bend: three nodes, the second quad runs up along y.
    const std::vector<Point3D> centre = {{0, 0, 0}, {10, 0, 10}, {10, 10, 30}};
    const std::vector<Point3D> outline = {{0, -2, 0},  {0, 2, 0},   {8, 2, 0}, {8, 10, 0},
                                          {12, 10, 0}, {12, -2, 0}, {0, -2, 0}};
    Road road(centre, outline);
    Point3D p{10, 5, 0};
    std::int32_t i = -1;
    double t = -1;
    ASSERT_TRUE(roadInterpolatedPointAt(i, t, p, 3, centre.data(), outline.data(), 7));
    EXPECT_EQ(i, 1);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 5, 1e-12);
    // The quad's first cross edge runs from (12, -2) to (8, 2): the line
    // through (11, 5) along the centre segment meets it at y = -1, the
    // second cross edge at y = 10, so t = 6 / 11.
    EXPECT_NEAR(roadHeightAtXY(&road.r.header, 11, 5), 10.0 + 20.0 * 6.0 / 11.0, 1e-12);
    EXPECT_EQ(nearestCentreVertex(Point3D{9, 9, 0}, 3, centre.data()), 2);
    EXPECT_EQ(nearestCentreVertex(Point3D{5, 0, 0}, 2, centre.data()), 0) << "the first on ties";
    EXPECT_EQ(nearestCentreVertex(Point3D{5, 0, 0}, 0, centre.data()), -1);
}

TEST(RoadHeights, DegenerateStripsAnswerTheNearestNode) {
    struct Case {
        const char* what;
        std::vector<Point3D> centre, outline;
        double x, y, z;
    } cases[] = {
        {"no width", kStraight, stripOutline(kStraight, 0, 0), 7, 0, 20},
        {"one node", {{3, 3, 7}}, {{3, 3, 0}, {3, 3, 0}, {3, 3, 0}}, 3, 3, 7},
        {"outline too short", kStraight, {{0, -2, 0}, {0, 2, 0}, {10, 2, 0}}, 6, 0, 20},
        {"no nodes", {}, {}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Road road(c.centre, c.outline);
        const double z = roadHeightAtXY(&road.r.header, c.x, c.y);
        EXPECT_TRUE(std::isfinite(z));
        EXPECT_EQ(z, c.z);
    }
    EXPECT_EQ(roadHeightAtXY(nullptr, 1, 1), 0.0);
    LineItem other;
    other.header.kind = Kind::Line;
    EXPECT_EQ(roadHeightAtXY(&other.header, 1, 1), 0.0);
}

double slope(double x, double y) { return 1.0 + 0.1 * x + 0.5 * y; }

class PathHeightTest : public InsertionDocumentTest {
protected:
    PathHeightTest() : InsertionDocumentTest(false) {}
    void buildSurface() {
        ASSERT_TRUE(buildSurfaceFrom(*doc_.terrain, jitteredLattice(8, 5.0, slope), doc_.currentSerial));
    }
};

TEST_F(PathHeightTest, APathLiesOnTheSurfaceUnderItsCentreLine) {
    buildSurface();
    const std::vector<Point3D> centre = {{10, 10, 0}, {25, 10, 0}};
    PathItem path;
    path.header.kind = Kind::Path;
    initPathRecord(&path);
    fill(path, centre, stripOutline(centre, 2, 2));
    Point3D normal;
    const double inside = roadSurfacePointAt(&path.header, 15, 11.5, normal);
    EXPECT_DOUBLE_EQ(inside, doc_.terrain->heightAt(15, 10)) << "the centre-line point, not the point";
    EXPECT_GT(std::fabs(inside - doc_.terrain->heightAt(15, 11.5)), 0.5);
    EXPECT_GT(normal.z, 0.5);
    EXPECT_LT(normal.y, -0.1) << "the surface's own normal";
    // Outside the strip: at the nearest centre node.
    EXPECT_DOUBLE_EQ(roadSurfacePointAt(&path.header, 30, 14, normal), doc_.terrain->heightAt(25, 10));
    EXPECT_NEAR(roadHeightAtXY(&path.header, 30, 14), 0.0, 1e-12) << "a path's own nodes sit at 0";
    freePathRecord(&path);
}

}  // namespace
