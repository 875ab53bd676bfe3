// The strips of roads and paths in the site model: a straight band zipped
// from its start line, the tie between the two cross edges, start and end
// lines cut into pieces, and outlines the strip cannot start on.
#include "terrain/road_faces.h"

#include <algorithm>
#include <cmath>

#include "earth_balance_site.h"
#include "terrain/outline_faces.h"
#include "terrain/site_model_open.h"

namespace {

struct Band {
    std::vector<Point2D> ring;
    int s1 = 0, s2 = 0, e2 = 0, e1 = 0;
};

// A band from x = 0 to x = n between y = 0 (the first side) and y = 2 (the
// second, shifted along x by `shear`), n equal segments a side; the start
// and end lines cut in two at their middle when asked.
Band straightBand(int n, bool cutEnds, double shear = 0.0) {
    Band b;
    for (int k = 0; k <= n; ++k) b.ring.push_back({double(k), 0.0});
    b.e1 = n;
    if (cutEnds) b.ring.push_back({n + shear / 2, 1.0});
    b.e2 = static_cast<int>(b.ring.size());
    for (int k = n; k >= 0; --k) b.ring.push_back({k + shear, 2.0});
    b.s2 = static_cast<int>(b.ring.size()) - 1;
    if (cutEnds) b.ring.push_back({shear / 2, 1.0});
    return b;
}

class RoadFacesTest : public EarthBalanceSiteTest {
protected:
    void SetUp() override {
        EarthBalanceSiteTest::SetUp();
        openModelStore(100);
        setModelToleranceValue(1e-8);
        modelProgress() = ModelProgress{};
    }
    void TearDown() override {
        disposeIntList(outline_);
        closeModelStore();
        for (int i = 0; i < doc_->paths.count; ++i) freePathRecord(tableRecord<PathItem>(doc_->paths, i));
        disposeHandle(doc_->paths.storage);
        EarthBalanceSiteTest::TearDown();
    }

    // Path 0 with the band's corners (the strip reads only those).
    void pathCorners(const Band& b) {
        PathItem p;
        p.header.kind = Kind::Path;
        initPathRecord(&p);
        p.header.state = 1;
        const int n = static_cast<int>(b.ring.size()) + 1;
        setHandleSize(p.nodes, n * static_cast<std::int32_t>(sizeof(Point3D)));
        p.nodeCount = n;
        for (int k = 0; k < n; ++k) {
            const Point2D& q = b.ring[static_cast<std::size_t>(k % (n - 1))];
            handleData<Point3D>(p.nodes)[k] = Point3D{q.x, q.y, 0.0};
        }
        p.end1NodeA = b.s1;
        p.end1NodeB = b.s2;
        p.end2NodeA = b.e2;
        p.end2NodeB = b.e1;
        RecordTable& t = doc_->paths;
        if (!t.storage) t.storage = newHandle(0);
        setHandleSize(t.storage, static_cast<std::int32_t>((t.count + 1) * sizeof(PathItem)));
        handleData<PathItem>(t.storage)[t.count] = p;
        ++t.count;
    }

    // Road 0 over the band at height z, and its outline edges in the model
    // (in ring order, or from the ring's middle on when `rotated`).
    IntList roadOver(const Band& b, double z, bool rotated = false) {
        addRoad(b.ring, z, 1);
        RoadItem& r = handleData<RoadItem>(doc_->roads.storage)[doc_->roads.count - 1];
        r.end1NodeA = b.s1;
        r.end1NodeB = b.s2;
        r.end2NodeA = b.e2;
        r.end2NodeB = b.e1;
        std::vector<Site3DHandle> v;
        for (const Point2D& p : b.ring) v.push_back(add3DVertex(p.x, p.y, z));
        edges_.clear();
        for (std::size_t k = 0; k < v.size(); ++k) edges_.push_back(add3DEdge(v[k], v[(k + 1) % v.size()]));
        outline_ = newIntList();
        const std::size_t start = rotated ? edges_.size() / 2 : 0;
        for (std::size_t k = 0; k < edges_.size(); ++k)
            intListAppend(outline_, edges_[(start + k) % edges_.size()]);
        return outline_;
    }

    // The plan area of every face.
    static double faceArea() {
        double total = 0.0;
        for (int i = 0; i < get3DFaceCount(); ++i) {
            IntList l = get3DFaceEdgeList(get3DFace(i));
            std::vector<Point3D> p;
            for (int k = 1; k <= intListCount(l); ++k) {
                const Site3DHandle e = intListItem(l, k);
                p.push_back(get3DVertexPoint(get3DEdgeStart(e)));
                p.push_back(get3DVertexPoint(get3DEdgeEnd(e)));
            }
            // Three edges of a triangle: its corners are among their ends.
            std::vector<Point3D> c;
            for (const Point3D& q : p)
                if (std::none_of(c.begin(), c.end(),
                                 [&](const Point3D& r) { return r.x == q.x && r.y == q.y; }))
                    c.push_back(q);
            EXPECT_EQ(c.size(), 3u);
            if (c.size() == 3)
                total += std::fabs((c[1].x - c[0].x) * (c[2].y - c[0].y) -
                                   (c[1].y - c[0].y) * (c[2].x - c[0].x)) /
                         2;
        }
        return total;
    }

    std::vector<Site3DHandle> edges_;
    IntList outline_ = nullptr;
};

TEST_F(RoadFacesTest, AStraightBandOfNSegmentsASideIsAStripOfTwoNTriangles) {
    for (int n : {1, 2, 5}) {
        for (bool rotated : {false, true}) {
            closeModelStore();
            openModelStore(100);
            disposeIntList(outline_);
            const Band b = straightBand(n, false);
            IntList outline = roadOver(b, 4.0, rotated);
            const int before = site3DEdgeCount();
            const int road = doc_->roads.count - 1;
            EXPECT_EQ(buildRoadFaces(22, road, outline, road), 1);
            ASSERT_EQ(get3DFaceCount(), 2 * n) << n;
            for (int i = 0; i < get3DFaceCount(); ++i) {
                EXPECT_EQ(get3DFaceKind(get3DFace(i)), 2);
                EXPECT_EQ(get3DFaceBody(get3DFace(i)), 3);
                EXPECT_EQ(get3DFaceGroup(get3DFace(i)), road);
                EXPECT_EQ(is3DFaceReversed(get3DFace(i)) != 0, false);
            }
            // Every outline edge bounds one triangle, every cross edge two.
            for (Site3DHandle e : edges_) EXPECT_EQ(get3DEdgeUseCount(e), 1) << n << " " << e;
            EXPECT_EQ(site3DEdgeCount() - before, 2 * n - 1);
            for (Site3DHandle e = before + 1; e <= site3DEdgeCount(); ++e) {
                EXPECT_EQ(get3DEdgeUseCount(e), 2) << n;
                EXPECT_TRUE(is3DEdgeHidden(e));
            }
            EXPECT_DOUBLE_EQ(faceArea(), 2.0 * n);
            EXPECT_EQ(unclosedLoopCount(), 0);
        }
    }
}

// The outline faces of a road or path are its strip, grouped by its index
// (the 3D export writes each road's faces as one block).
TEST_F(RoadFacesTest, TheOutlineFacesOfARoadAreItsStripGroupedByItsIndex) {
    addRoad({{50, 50}, {51, 50}, {51, 51}}, 0.0, 1);
    const Band b = straightBand(2, false);
    IntList outline = roadOver(b, 3.0);
    ASSERT_EQ(doc_->roads.count, 2);
    EXPECT_EQ(buildOutlineFaces(22, 1, outline, 0, 2), 1);
    ASSERT_EQ(get3DFaceCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(get3DFaceGroup(get3DFace(i)), 1);
}

// A band sheared by one segment: after the first triangle both cross edges
// are sqrt(5) long, the first side advances, so the second triangle rests
// on the first side's second edge and the cross edge from (1, 2) to (2, 0).
TEST_F(RoadFacesTest, OnATieTheFirstSideAdvances) {
    const Band b = straightBand(3, false, 1.0);
    EXPECT_EQ(buildRoadFaces(22, 0, roadOver(b, 0.0), 0), 1);
    ASSERT_EQ(get3DFaceCount(), 6);
    IntList second = get3DFaceEdgeList(get3DFace(1));
    bool sideEdge = false, cross = false;
    for (int k = 1; k <= intListCount(second); ++k) {
        const Site3DHandle e = intListItem(second, k);
        const Point3D p = get3DVertexPoint(get3DEdgeStart(e)), q = get3DVertexPoint(get3DEdgeEnd(e));
        sideEdge = sideEdge || (p.y == 0 && q.y == 0 && std::min(p.x, q.x) == 1 && std::max(p.x, q.x) == 2);
        cross = cross || (p.x == 1 && p.y == 2 && q.x == 2 && q.y == 0);
    }
    EXPECT_TRUE(sideEdge);
    EXPECT_TRUE(cross);
}

// Start and end lines cut in two (as the grid cells cut them): the strip
// covers the band, ends on the end line's own edges and leaves no edge
// without its triangles.
TEST_F(RoadFacesTest, CutStartAndEndLinesAreCoveredWhole) {
    const Band b = straightBand(4, true);
    IntList outline = roadOver(b, 1.0);
    pathCorners(b);
    const int before = site3DEdgeCount();
    EXPECT_EQ(buildRoadFaces(23, 0, outline, 0), 1);
    EXPECT_EQ(get3DFaceCount(), static_cast<int>(b.ring.size()) - 2);
    for (Site3DHandle e : edges_) EXPECT_EQ(get3DEdgeUseCount(e), 1) << e;
    for (Site3DHandle e = before + 1; e <= site3DEdgeCount(); ++e) EXPECT_EQ(get3DEdgeUseCount(e), 2);
    EXPECT_DOUBLE_EQ(faceArea(), 8.0);
    EXPECT_EQ(get3DFaceBody(get3DFace(0)), 4);
    EXPECT_EQ(get3DFaceKind(get3DFace(0)), 3);
    EXPECT_EQ(unclosedLoopCount(), 0);
}

TEST_F(RoadFacesTest, WithoutAStartLineAtTheFirstCornerNothingIsMade) {
    Band b = straightBand(3, false);
    // S1 in the middle of the first side: neither edge there runs towards S2.
    b.s1 = 1;
    EXPECT_EQ(buildRoadFaces(22, 0, roadOver(b, 0.0), 0), 1);
    EXPECT_EQ(get3DFaceCount(), 0);
    EXPECT_EQ(unclosedLoopCount(), 1);
}

// A side that breaks off, and an end corner off the outline (the sides
// would walk round the ring for ever): the strip stops within the
// outline's edges, returns 1 and is counted.
TEST_F(RoadFacesTest, AStripThatCannotReachItsEndStopsAndIsCounted) {
    for (bool gap : {true, false}) {
        closeModelStore();
        openModelStore(100);
        disposeIntList(outline_);
        const Band b = straightBand(4, false);
        IntList outline = roadOver(b, 0.0);
        RoadItem& r = handleData<RoadItem>(doc_->roads.storage)[doc_->roads.count - 1];
        if (gap)
            intListRemoveAt(outline, b.e2 + 2);
        else
            handleData<Point3D>(r.nodes)[b.e2] = Point3D{99, 99, 0};
        const int before = unclosedLoopCount();
        EXPECT_EQ(buildRoadFaces(22, doc_->roads.count - 1, outline, 0), 1) << gap;
        EXPECT_EQ(unclosedLoopCount(), before + 1) << gap;
        EXPECT_LE(get3DFaceCount(), static_cast<int>(b.ring.size())) << gap;
    }
}

TEST_F(RoadFacesTest, HeightsThatAreNotNumbersMakeNoFace) {
    IntList outline = roadOver(straightBand(2, false), std::nan(""));
    EXPECT_EQ(buildRoadFaces(22, 0, outline, 0), kFacesNotNumbers);
    EXPECT_EQ(get3DFaceCount(), 0);
}

TEST(PointOnSegmentBoxTest, TheLineWithinTheToleranceInsideTheWidenedBox) {
    openModelStore(10);
    setModelToleranceValue(1e-6);
    const Point3D a{0, 0, 0}, b{10, 5, 0};
    const struct {
        Point3D p;
        bool on;
    } cases[] = {
        {{4, 2, 9}, true},                   // on the line, z not compared
        {{4, 2 + 5e-7, 0}, true},            // within the tolerance of the line
        {{4, 2 + 3e-6, 0}, false},           // beyond it
        {{10 + 5e-7, 5.00000025, 0}, true},  // just past the end, inside the widened box
        {{12, 6, 0}, false},                 // on the line beyond the end
        {{0, 0, 0}, true},                   // an end
    };
    for (const auto& c : cases) EXPECT_EQ(pointOnSegmentBox(c.p, a, b), c.on) << c.p.x << " " << c.p.y;
    closeModelStore();
}

}  // namespace
