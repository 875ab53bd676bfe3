// Outline triangulation over the model's own edges: the quadrilateral's
// diagonal against a level designed surface, holes and their bridges, the
// guards against outlines that do not close or are not numbers, and GEOS as
// the judge that the triangles of random polygons with holes cover them
// exactly.
#include "terrain/outline_faces.h"

#include <array>
#include <cmath>
#include <random>

#include "database/document_record.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "plateaus/geos_judge.h"
#include "site_model_fixture.h"
#include "terrain/terrain_model.h"

namespace {

constexpr int kSurfaceFace = 1;

class OutlineFacesTest : public SiteModelTest {
protected:
    void SetUp() override {
        SiteModelTest::SetUp();
        modelProgress() = ModelProgress{};
        setOutlineFrontScan(false);
    }
    void TearDown() override {
        setOutlineFrontScan(false);
        SiteModelTest::TearDown();
    }

    // The closed ring of vertices at the points, its edges in ring order.
    std::vector<Site3DHandle> ring(const std::vector<Point3D>& points, std::uint8_t flags = 0) {
        std::vector<Site3DHandle> v, e;
        for (const Point3D& p : points) v.push_back(vertex(p.x, p.y, p.z));
        for (std::size_t i = 0; i < v.size(); ++i) {
            e.push_back(add3DEdge(v[i], v[(i + 1) % v.size()]));
            set3DEdgeBuilderFlags(e.back(), flags);
        }
        return e;
    }
    static std::vector<Point3D> flat(const std::vector<Point2D>& pts, double z = 0.0) {
        std::vector<Point3D> out;
        for (const Point2D& p : pts) out.push_back({p.x, p.y, z});
        return out;
    }

    // Each face's corners in walk order.
    static std::vector<std::array<Point3D, 3>> triangles() {
        std::vector<std::array<Point3D, 3>> out;
        for (int i = 0; i < get3DFaceCount(); ++i) {
            const std::vector<Site3DHandle> c = walkCorners(get3DFace(i));
            EXPECT_EQ(c.size(), 3u);
            if (c.size() != 3) continue;
            out.push_back({get3DVertexPoint(c[0]), get3DVertexPoint(c[1]), get3DVertexPoint(c[2])});
        }
        return out;
    }
    static double planArea(const std::array<Point3D, 3>& t) {
        return std::fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x)) / 2.0;
    }
};

// The end positions of the model's last edge.
std::pair<Point3D, Point3D> lastEdge() {
    const Site3DHandle e = site3DEdgeCount();
    return {get3DVertexPoint(get3DEdgeStart(e)), get3DVertexPoint(get3DEdgeEnd(e))};
}

bool samePlan(const Point3D& a, const Point2D& b) {
    return std::fabs(a.x - b.x) < 1e-12 && std::fabs(a.y - b.y) < 1e-12;
}

TEST_F(OutlineFacesTest, ATriangleIsOneFaceWithoutANewEdge) {
    const std::vector<Site3DHandle> e = ring(flat({{0, 0}, {4, 0}, {1, 3}}, 2.0));
    const int edges = site3DEdgeCount();
    EXPECT_EQ(triangulateOutline(3, loop({e[2], e[0], e[1]}), 0, nullptr, false, 0, kSurfaceFace, 9), 1);
    ASSERT_EQ(get3DFaceCount(), 1);
    EXPECT_EQ(site3DEdgeCount(), edges);
    EXPECT_EQ(get3DFaceGroup(get3DFace(0)), 9);
    EXPECT_EQ(get3DFaceBody(get3DFace(0)), 1);
    EXPECT_EQ(unclosedLoopCount(), 0);
}

// Corners C1..C4 of the unit square at the heights given, under a designed
// surface level at 0: the diagonal bends the piece the way the surface bends
// from the corners' mean towards it (a dome when the surface lies above the
// corners, a trough when below).
struct QuadCase {
    const char* name;
    std::array<double, 4> z;
    bool alongC1C3;
};

TEST_F(OutlineFacesTest, AQuadrilateralTakesTheDiagonalThatBendsLikeTheSurface) {
    DocumentRecord doc;
    doc.terrain = newTerrainModel();
    currentDocument = &doc;
    const QuadCase cases[] = {
        {"plane", {0, 0, 0, 0}, false},
        {"tilted plane", {1, 2, 3, 2}, false},
        {"dome, C1-C3 higher", {-1, -2, -1, -2}, true},
        {"dome, C2-C4 higher", {-2, -1, -2, -1}, false},
        {"trough, C1-C3 lower", {1, 2, 1, 2}, true},
        {"trough, C2-C4 lower", {2, 1, 2, 1}, false},
    };
    const Point2D c[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (const QuadCase& q : cases) {
        closeModelStore();
        openModelStore(100);
        std::vector<Point3D> pts;
        for (int k = 0; k < 4; ++k) pts.push_back({c[k].x, c[k].y, q.z[static_cast<std::size_t>(k)]});
        const std::vector<Site3DHandle> e = ring(pts);
        EXPECT_EQ(triangulateOutline(3, loop(e), 0, nullptr, false, 0, kSurfaceFace, 0), 1) << q.name;
        ASSERT_EQ(get3DFaceCount(), 2) << q.name;
        const auto [from, to] = lastEdge();
        EXPECT_TRUE(is3DEdgeHidden(site3DEdgeCount())) << q.name;
        if (q.alongC1C3) {
            EXPECT_TRUE(samePlan(from, c[2]) && samePlan(to, c[0])) << q.name;
        } else {
            EXPECT_TRUE(samePlan(from, c[3]) && samePlan(to, c[1])) << q.name;
        }
    }
    currentDocument = nullptr;
    deleteTerrainModel(doc.terrain);
    doc.terrain = nullptr;
}

// Without a designed surface the diagonal is C4-C2, unless it would leave
// the piece (a dent at C1 or C3) or cut off a flat triangle (C4 on the line
// of C3 and C1): then C3-C1 splits it.
TEST_F(OutlineFacesTest, AQuadrilateralDiagonalStaysInsideThePiece) {
    const struct {
        std::vector<Point2D> corners;
        int from, to;  // the diagonal's corners, 0-based
    } cases[] = {
        {{{0, 1}, {2, 0}, {0, 3}, {-2, 0}}, 2, 0},  // dent at C1
        {{{-2, 0}, {0, 1}, {2, 0}, {0, 3}}, 3, 1},  // dent at C2
        {{{0, 0}, {2, 0}, {4, 0}, {2, 3}}, 3, 1},   // C2 on the line of C1 and C3
        {{{0, 0}, {4, 0}, {4, 4}, {2, 2}}, 3, 1},   // C4 on the line of C3 and C1 (C3-C1 would be flat)
        {{{2, 2}, {0, 0}, {4, 0}, {4, 4}}, 2, 0},   // C1 on the line of C4 and C2
    };
    for (const auto& c : cases) {
        closeModelStore();
        openModelStore(100);
        const std::vector<Site3DHandle> e = ring(flat(c.corners));
        triangulateOutline(3, loop(e), 0, nullptr, false, 0, kSurfaceFace, 0);
        const auto [from, to] = lastEdge();
        const bool forward = samePlan(from, c.corners[static_cast<std::size_t>(c.from)]) &&
                             samePlan(to, c.corners[static_cast<std::size_t>(c.to)]);
        const bool backward = samePlan(to, c.corners[static_cast<std::size_t>(c.from)]) &&
                              samePlan(from, c.corners[static_cast<std::size_t>(c.to)]);
        EXPECT_TRUE(forward || backward) << c.corners[1].x;
        double area = 0.0;
        for (const auto& t : triangles()) {
            EXPECT_GT(planArea(t), 0.0);
            area += planArea(t);
        }
        double ring2 = 0.0;
        for (std::size_t k = 0; k < 4; ++k) {
            const Point2D& a = c.corners[k];
            const Point2D& b = c.corners[(k + 1) % 4];
            ring2 += a.x * b.y - b.x * a.y;
        }
        EXPECT_DOUBLE_EQ(area, std::fabs(ring2) / 2.0);
    }
}

TEST_F(OutlineFacesTest, AHoleIsJoinedByOneBridgeAndCoveredAround) {
    const std::vector<Site3DHandle> outer = ring(flat({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    const std::vector<Site3DHandle> hole = ring(flat({{4, 4}, {6, 4}, {6, 6}, {4, 6}}), kEdgeHoleOutline);
    const int before = site3DEdgeCount();
    IntList holes[1] = {loop(hole)};
    EXPECT_EQ(triangulateOutline(3, loop(outer), 1, holes, false, 0, kSurfaceFace, 0), 1);
    // Eight corners and one hole: eight triangles over the outline, the
    // hole, the bridge and seven inner edges.
    EXPECT_EQ(get3DFaceCount(), 8);
    EXPECT_EQ(site3DEdgeCount() - before, 8);
    double area = 0.0;
    for (const auto& t : triangles()) area += planArea(t);
    EXPECT_DOUBLE_EQ(area, 96.0);
    for (Site3DHandle e : outer) EXPECT_EQ(get3DEdgeUseCount(e), 1);
    for (Site3DHandle e : hole) EXPECT_EQ(get3DEdgeUseCount(e), 1);
    // The bridge (the first edge made) joins the outline to the hole and
    // carries a triangle on either side.
    const Site3DHandle bridge = before + 1;
    EXPECT_EQ(get3DEdgeUseCount(bridge), 2);
    EXPECT_TRUE(is3DEdgeHidden(bridge));
    const Point3D a = get3DVertexPoint(get3DEdgeStart(bridge)), b = get3DVertexPoint(get3DEdgeEnd(bridge));
    EXPECT_TRUE(a.x == 0 || a.x == 10);
    EXPECT_TRUE(b.x == 4 || b.x == 6);
    for (Site3DHandle e = before + 2; e <= site3DEdgeCount(); ++e) EXPECT_EQ(get3DEdgeUseCount(e), 2) << e;
    EXPECT_EQ(unclosedLoopCount(), 0);
}

TEST_F(OutlineFacesTest, AnOutlineThatDoesNotCloseMakesNothingAndIsCounted) {
    // A pentagon with its last edge ending beside its start, and a
    // quadrilateral with the same gap.
    for (int n : {5, 4}) {
        closeModelStore();
        openModelStore(100);
        std::vector<Site3DHandle> v;
        for (int k = 0; k < n; ++k) v.push_back(vertex(std::cos(k * 1.2), std::sin(k * 1.2)));
        std::vector<Site3DHandle> e;
        for (int k = 0; k + 1 < n; ++k)
            e.push_back(add3DEdge(v[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k + 1)]));
        e.push_back(add3DEdge(v.back(), vertex(1.0, 0.5)));
        EXPECT_EQ(triangulateOutline(3, loop(e), 0, nullptr, false, 0, kSurfaceFace, 0), 1);
        EXPECT_EQ(get3DFaceCount(), 0);
        EXPECT_EQ(unclosedLoopCount(), 1) << n;
    }
}

TEST_F(OutlineFacesTest, CornersThatAreNotNumbersMakeNoFace) {
    const double nan = std::nan("");
    for (const std::vector<Point3D>& pts :
         {std::vector<Point3D>{{0, 0, 0}, {4, 0, nan}, {4, 4, 0}, {2, 6, 0}, {0, 4, 0}},
          std::vector<Point3D>{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, nan}},
          std::vector<Point3D>{{0, 0, 0}, {4, 0, 0}, {nan, 4, 0}}}) {
        const std::vector<Site3DHandle> e = ring(pts);
        EXPECT_EQ(triangulateOutline(3, loop(e), 0, nullptr, false, 0, kSurfaceFace, 0), kFacesNotNumbers);
    }
    EXPECT_EQ(get3DFaceCount(), 0);
}

TEST_F(OutlineFacesTest, EscDuringTheCounterProgressCancels) {
    const std::vector<Site3DHandle> e = ring(flat({{0, 0}, {4, 0}, {6, 2}, {4, 4}, {0, 4}, {-2, 2}}));
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    EXPECT_EQ(triangulateOutline(3, loop(e), 0, nullptr, false, kOutlineProgressCounter, kSurfaceFace, 0), 2);
    EXPECT_EQ(get3DFaceCount(), 1);
}

// The body of a top by its feature kind; a plateau face (kind 5) takes the
// body of the road or path its plateau item was made for.
TEST_F(OutlineFacesTest, TheBodyFollowsTheFeatureKindAndThePlateauSubKind) {
    DocumentRecord doc;
    currentDocument = &doc;
    PlateauItem plateaus[3];
    plateaus[1].props.flags = 1u << 24;
    plateaus[2].props.flags = 1u << 25;
    doc.plateaus.storage = newHandle(static_cast<std::int32_t>(sizeof(plateaus)));
    std::copy(std::begin(plateaus), std::end(plateaus), handleData<PlateauItem>(doc.plateaus.storage));
    doc.plateaus.count = 3;
    const struct {
        int featureKind, faceKind, group, body;
    } cases[] = {
        {25, 5, 0, 5},  // a plateau
        {25, 5, 1, 3},  // a plateau made for a road
        {25, 5, 2, 4},  // a plateau made for a path
        {26, 4, 1, 6},  // a house plot: its own body, whatever plateau shares its index
        {22, 2, 0, 3}, {23, 3, 0, 4}, {8, 1, 0, 6},
    };
    for (const auto& c : cases) {
        closeModelStore();
        openModelStore(100);
        const std::vector<Site3DHandle> e = ring(flat({{0, 0}, {4, 0}, {5, 3}, {2, 5}, {-1, 3}}, 7.0));
        EXPECT_EQ(triangulateOutline(c.featureKind, loop(e), 0, nullptr, false, 0, c.faceKind, c.group), 1);
        ASSERT_EQ(get3DFaceCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(get3DFaceBody(get3DFace(i)), c.body) << c.featureKind << " " << c.group;
            EXPECT_EQ(get3DFaceKind(get3DFace(i)), c.faceKind);
            EXPECT_EQ(get3DFaceGroup(get3DFace(i)), c.group);
            EXPECT_EQ(get3DFaceOrientMode(get3DFace(i)), kOrientUp);
        }
    }
    currentDocument = nullptr;
    disposeHandle(doc.plateaus.storage);
    doc.plateaus.count = 0;
}

// The floor of the site faces down, in the floor's body and kind, and in
// the model modes fills its reserve of 1000 units of the progress.
TEST_F(OutlineFacesTest, TheFloorFacesDownAndFillsItsProgressReserve) {
    for (int mode : {0, 1, 2}) {
        closeModelStore();
        openModelStore(100);
        modelProgress() = ModelProgress{};
        modelProgress().total = 6000;
        modelProgress().done = 17;
        const std::vector<Site3DHandle> e = ring(
            flat({{0, 0}, {9, 0}, {9, 2}, {5, 3}, {9, 4}, {9, 9}, {0, 9}}, -1.0));
        EXPECT_EQ(buildOutlineFaces(3, 0, loop(e), 0, mode), 1);
        ASSERT_EQ(get3DFaceCount(), 5);
        for (int i = 0; i < 5; ++i) {
            Handle f = get3DFace(i);
            EXPECT_EQ(get3DFaceBody(f), 2);
            EXPECT_EQ(get3DFaceKind(f), 7);
            EXPECT_EQ(get3DFaceGroup(f), 0);
            // The exporters' corners run clockwise seen from above.
            const std::vector<Site3DHandle> c = outerCorners(f);
            const Point3D a = get3DVertexPoint(c[0]), b = get3DVertexPoint(c[1]), d = get3DVertexPoint(c[2]);
            EXPECT_LT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0.0);
        }
        EXPECT_EQ(modelProgress().done, mode == 1 ? 17 : 1017) << mode;
    }
    EXPECT_EQ(buildOutlineFaces(3, 0, loop({}), 0, 2), 1);
}

// ------------------------------------------------------------------ random polygons

// A star-shaped ring around (cx, cy) of n corners snapped to a grid of
// `snap`, radii between r0 and r1, with an extra corner at the middle of
// some edges (runs of three corners on a line).
std::vector<Point2D> randomRing(std::mt19937& rng, double cx, double cy, double r0, double r1, int n,
                                double snap) {
    std::uniform_real_distribution<double> radius(r0, r1);
    std::bernoulli_distribution split(0.3);
    std::vector<Point2D> corners;
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * 3.14159265358979 * k / n, r = radius(rng);
        corners.push_back({std::round((cx + r * std::cos(a)) / snap) * snap,
                           std::round((cy + r * std::sin(a)) / snap) * snap});
    }
    std::vector<Point2D> out;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const Point2D& a = corners[k];
        const Point2D& b = corners[(k + 1) % corners.size()];
        out.push_back(a);
        if (split(rng)) out.push_back({(a.x + b.x) / 2.0, (a.y + b.y) / 2.0});
    }
    return out;
}

struct RandomPolygon {
    std::vector<Point2D> outer;
    std::vector<std::vector<Point2D>> holes;
};

RandomPolygon randomPolygon(std::mt19937& rng) {
    std::uniform_int_distribution<int> corners(3, 24), holeCount(0, 3), holeCorners(3, 7);
    RandomPolygon p;
    p.outer = randomRing(rng, 50, 50, 30, 45, corners(rng), 0.5);
    const int h = holeCount(rng);
    for (int k = 0; k < h; ++k) {
        const double a = 2.0 * 3.14159265358979 * k / 3;
        p.holes.push_back(
            randomRing(rng, 50 + 14 * std::cos(a), 50 + 14 * std::sin(a), 1.5, 5, holeCorners(rng), 0.5));
    }
    return p;
}

// The triangles' plan areas and their union in GEOS against the polygon.
TEST_F(OutlineFacesTest, TheTrianglesOfRandomPolygonsWithHolesCoverThemExactly) {
    std::mt19937 rng(78);
    plateau_oracle::Geos geos;
    int judged = 0;
    for (int run = 0; run < 500; ++run) {
        const RandomPolygon p = randomPolygon(rng);
        GEOSGeometry* shape = geos.polygon(p.outer, p.holes);
        if (!geos.valid(shape)) continue;  // snapping folded a small hole
        ++judged;
        closeModelStore();
        openModelStore(1000);
        std::vector<Point3D> outer;
        for (const Point2D& q : p.outer) outer.push_back({q.x, q.y, 0.1 * q.x});
        const std::vector<Site3DHandle> e = ring(outer);
        std::vector<IntList> holes;
        for (const auto& h : p.holes) {
            std::vector<Point3D> pts;
            for (const Point2D& q : h) pts.push_back({q.x, q.y, 0.1 * q.x});
            holes.push_back(loop(ring(pts, kEdgeHoleOutline)));
        }
        ASSERT_EQ(triangulateOutline(3, loop(e), static_cast<int>(holes.size()), holes.data(), false, 0,
                                     kSurfaceFace, 0),
                  1);
        std::vector<GEOSGeometry*> parts;
        double area = 0.0;
        for (const auto& t : triangles()) {
            parts.push_back(geos.polygon({{t[0].x, t[0].y}, {t[1].x, t[1].y}, {t[2].x, t[2].y}}));
            area += planArea(t);
        }
        const double whole = geos.area(shape);
        EXPECT_NEAR(area, whole, 1e-9 * whole) << run;
        EXPECT_LE(geos.mismatch(geos.unite(parts), shape), 1e-9 * whole) << run;
        EXPECT_EQ(unclosedLoopCount(), 0) << run;
        if (HasFailure()) break;
    }
    EXPECT_GT(judged, 450);
}

// The lookups through the grid give the same triangles, in the same order,
// as the scan over every edge.
TEST_F(OutlineFacesTest, TheGridGivesTheTrianglesOfThePlainScan) {
    std::mt19937 rng(7);
    for (int run = 0; run < 20; ++run) {
        RandomPolygon p;
        p.outer = randomRing(rng, 50, 50, 30, 45, 80, 0.25);
        for (int k = 0; k < 3; ++k)
            p.holes.push_back(
                randomRing(rng, 50 + 14 * std::cos(2.1 * k), 50 + 14 * std::sin(2.1 * k), 2, 5, 12, 0.25));
        std::vector<std::vector<std::array<Point3D, 3>>> results;
        for (bool plain : {true, false}) {
            closeModelStore();
            openModelStore(1000);
            setOutlineFrontScan(plain);
            const std::vector<Site3DHandle> e = ring(flat(p.outer));
            std::vector<IntList> holes;
            for (const auto& h : p.holes) holes.push_back(loop(ring(flat(h), kEdgeHoleOutline)));
            triangulateOutline(3, loop(e), 3, holes.data(), false, 0, kSurfaceFace, 0);
            results.push_back(triangles());
        }
        ASSERT_EQ(results[0].size(), results[1].size()) << run;
        EXPECT_GT(results[0].size(), 100u);
        for (std::size_t i = 0; i < results[0].size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_EQ(results[0][i][k].x, results[1][i][k].x) << run << " " << i;
                EXPECT_EQ(results[0][i][k].y, results[1][i][k].y) << run << " " << i;
            }
    }
}

}  // namespace
