// The links along the shared edges of plateaus, road and path strips.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>
#include <vector>

#include "records/item_records.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "roads/plateau_edge_links.h"
#include "support/road_link_layouts.h"

namespace {

struct PlateauFixture {
    PlateauItem p;
    PlateauFixture(const std::vector<Point2D>& pts, int id) {
        p.header.kind = Kind::Plateau;
        p.header.itemId = id;
        initPlateauRecord(&p);
        for (size_t i = 0; i <= pts.size(); ++i)
            setPlateauNode(&p, {pts[i % pts.size()].x, pts[i % pts.size()].y, 0}, static_cast<int>(i));
        // A fourth word that linking must keep.
        for (size_t i = 0; i < pts.size(); ++i) {
            EdgeLink l;
            l.spare = 77;
            setPlateauEdgeLink(&p, l, static_cast<int>(i));
        }
    }
    ~PlateauFixture() { freePlateauRecord(&p); }
    EdgeLink link(int i) const {
        EdgeLink l;
        getPlateauEdgeLink(&p, l, i);
        return l;
    }
};

std::vector<Point2D> rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

void expectLinkTo(const EdgeLink& l, int plateauId) {
    EXPECT_EQ(l.kind, Kind::Plateau);
    EXPECT_EQ(l.itemId, plateauId);
}

void expectLink(const EdgeLink& l, int kind, int id) {
    EXPECT_EQ(l.kind, kind);
    EXPECT_EQ(l.itemId, id);
    EXPECT_EQ(l.word, 0);
    EXPECT_EQ(l.spare, 77);
}

}  // namespace

TEST(PlateauEdgeLinks, ARoadEndAbuttingACrossingPlateauLinksBothWays) {
    PlateauFixture crossing(rect(0, 0, 4, 4), 9);
    RoadItem road;
    road.header.kind = Kind::Road;
    road.header.itemId = 3;
    initRoadRecord(&road);
    // A strip running east from the plateau's right edge: its start edge is
    // nodes 3 -> 0, the plateau's edge 1 the other way round.
    const Point3D nodes[5] = {{4, 0, 0}, {20, 0, 0}, {20, 4, 0}, {4, 4, 0}, {4, 0, 0}};
    setHandleSize(road.nodes, 5 * 24);
    for (int i = 0; i < 5; ++i) handleData<Point3D>(road.nodes)[i] = nodes[i];
    road.nodeCount = 5;
    road.end1NodeA = 3;
    road.end1NodeB = 0;
    road.end2NodeA = 1;
    road.end2NodeB = 2;
    linkRoadObjects({&road}, {}, {&crossing.p});
    expectLink(crossing.link(1), Kind::Road, 3);
    EXPECT_EQ(road.endLink1.kind, Kind::Plateau);
    EXPECT_EQ(road.endLink1.itemId, 9);
    EXPECT_EQ(road.endLink2.kind, 0);
    EXPECT_EQ(crossing.link(0).kind, 0);
    freeRoadRecord(&road);
}

TEST(PlateauEdgeLinks, PlateauPairsLinkOnEdgesLyingOnEachOther) {
    struct Case {
        std::vector<Point2D> b;
        bool linked;
    };
    const Case cases[] = {
        {rect(4, 0, 8, 4), true},   // a shared edge
        {rect(4, 1, 8, 3), true},   // b's edge inside a longer edge of a
        {rect(4, 4, 8, 8), false},  // one common point only
        {rect(5, 0, 8, 4), false},  // apart
    };
    for (const Case& c : cases) {
        PlateauFixture a(rect(0, 0, 4, 4), 1), b(c.b, 2);
        linkPlateauPair(a.p, b.p);
        EXPECT_EQ(a.link(1).kind != 0, c.linked);
        EXPECT_EQ(b.link(3).kind != 0, c.linked);
        if (c.linked) {
            expectLink(a.link(1), Kind::Plateau, 2);
            expectLink(b.link(3), Kind::Plateau, 1);
        }
        for (int i : {0, 2, 3}) EXPECT_EQ(a.link(i).kind, 0) << i;
    }
}

TEST(PlateauEdgeLinks, OutlinesOfFewerThanFourPointsAreNeverLinked) {
    PlateauFixture a(rect(0, 0, 4, 4), 1);
    PlateauItem thin;
    thin.header.kind = Kind::Plateau;
    thin.header.itemId = 2;
    initPlateauRecord(&thin);
    setPlateauNode(&thin, {4, 0, 0}, 0);
    setPlateauNode(&thin, {4, 4, 0}, 1);
    setPlateauNode(&thin, {4, 0, 0}, 2);
    linkPlateauPair(a.p, thin);
    EXPECT_EQ(a.link(1).kind, 0);
    const Point3D line[2] = {{4, -10, 0}, {4, 10, 0}};
    EXPECT_FALSE(linkPolylineToPlateau(line, 2, Kind::Path, 5, thin));
    EXPECT_FALSE(linkPolylineToPlateau(line, 1, Kind::Path, 5, a.p));
    EXPECT_FALSE(linkPolylineToPlateau(nullptr, 2, Kind::Path, 5, a.p));
    EXPECT_EQ(a.link(1).kind, 0);
    EXPECT_TRUE(linkPolylineToPlateau(line, 2, Kind::Path, 5, a.p));
    expectLink(a.link(1), Kind::Path, 5);
    EXPECT_EQ(a.link(0).kind, 0);
    freePlateauRecord(&thin);
}

TEST(PlateauEdgeLinks, CopiesGoOnlyToEdgesWithTheSameEndPoints) {
    PlateauFixture a(rect(0, 0, 4, 4), 1), piece({{4, 0}, {4, 4}, {2, 2}}, 2), apart(rect(10, 10, 12, 12), 3);
    EdgeLink l;
    l.kind = Kind::Road;
    l.itemId = 8;
    setPlateauEdgeLink(&a.p, l, 1);
    EXPECT_FALSE(copyPlateauEdgeLinks(a.p, apart.p));
    EXPECT_EQ(apart.link(0).kind, 0);
    EXPECT_TRUE(copyPlateauEdgeLinks(a.p, piece.p));
    EXPECT_EQ(piece.link(0).kind, Kind::Road);
    EXPECT_EQ(piece.link(0).itemId, 8);
    EXPECT_EQ(piece.link(1).kind, 0);
}

namespace {

// Layouts drawn at random on a lattice of 0.5 mm steps round an origin near
// zero or far from it, so that outline points meet often and lie on the
// boundaries of any index cells: rectangles, some with edges split into
// pieces (edges inside longer edges), copies of earlier outlines, outlines
// too short to link, null entries; strips whose ends take a plateau's edge,
// either way round, or a lattice segment, their points sometimes moved by
// less or more than the tolerance or made not finite, and some cap ranges
// outside the outline.
class RandomLinkLayout {
public:
    explicit RandomLinkLayout(unsigned seed) : rng_(seed) {
        const double origins[] = {0.0, -2.5e-3, 1e6 + 0.5e-3};
        origin_ = origins[pick(3)];
    }

    void build(LinkLayout& layout) {
        const int plateaus = pick(25), roads = pick(20), paths = pick(20);
        for (int k = 0; k < plateaus; ++k) addPlateau(layout, 100 + k);
        for (int k = 0; k < roads; ++k) layout.addRoad(stripOutline(layout), 1 + k, caps());
        for (int k = 0; k < paths; ++k) layout.addPath(stripOutline(layout), 500 + k, caps());
        for (RoadItem* r : layout.roads) r->endLink2.spare = r->endLink1.spare = 33;
        for (PathItem* p : layout.paths) p->endLink2.spare = p->endLink1.spare = 34;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }
    Point3D lattice() { return {origin_ + 0.5e-3 * pick(9), origin_ + 0.5e-3 * pick(9), 0.1 * pick(5)}; }

    // Moves a coordinate of the point by less or more than the tolerance,
    // or makes it not finite.
    Point3D jiggle(Point3D p) {
        if (!chance(30)) return p;
        const double moves[] = {3e-9,
                                -3e-9,
                                2e-8,
                                -2e-8,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
        double& c = chance(50) ? p.x : p.y;
        c += moves[pick(chance(95) ? 4 : 6)];
        return p;
    }

    void addPlateau(LinkLayout& layout, int id) {
        if (chance(5)) {
            layout.plateaus.push_back(nullptr);
            return;
        }
        std::vector<Point3D> outline;
        if (!outlines_.empty() && chance(20)) {
            for (const Point3D& p : outlines_[static_cast<size_t>(pick(static_cast<int>(outlines_.size())))])
                outline.push_back(jiggle(p));
        } else if (chance(5)) {
            const Point3D a = lattice(), b = lattice();
            outline = {a, b, a};
        } else {
            outline = rectangle();
        }
        outlines_.push_back(outline);
        PlateauItem& p = layout.addPlateau(outline, id);
        for (int i = 0; i < p.nodeCount; ++i) {
            EdgeLink l;
            l.kind = chance(10) ? Kind::HousePlot : 0;
            l.itemId = l.kind ? 900 : 0;
            l.spare = 40 + i;
            setPlateauEdgeLink(&p, l, i);
        }
    }

    // A closed rectangle of the lattice, starting at any corner, either way
    // round, some edges split at lattice points.
    std::vector<Point3D> rectangle() {
        int x0 = pick(8), y0 = pick(8);
        const int x1 = x0 + 1 + pick(8 - x0), y1 = y0 + 1 + pick(8 - y0);
        const int corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        std::vector<Point3D> ring;
        for (int k = 0; k < 4; ++k) {
            const int* a = corners[k];
            const int* b = corners[(k + 1) % 4];
            ring.push_back(at(a[0], a[1]));
            if (chance(30) && (std::abs(b[0] - a[0]) > 1 || std::abs(b[1] - a[1]) > 1))
                ring.push_back(at((a[0] + b[0]) / 2, (a[1] + b[1]) / 2));
        }
        if (chance(50)) std::reverse(ring.begin(), ring.end());
        std::rotate(ring.begin(), ring.begin() + pick(static_cast<int>(ring.size())), ring.end());
        ring.push_back(ring.front());
        return ring;
    }
    Point3D at(int i, int j) const { return {origin_ + 0.5e-3 * i, origin_ + 0.5e-3 * j, 0.0}; }

    // One end edge of a strip: an edge of an outline so far, or a lattice
    // segment.
    std::array<Point3D, 2> endEdge() {
        if (outlines_.empty() || chance(20)) return {jiggle(lattice()), jiggle(lattice())};
        const std::vector<Point3D>& o =
            outlines_[static_cast<size_t>(pick(static_cast<int>(outlines_.size())))];
        const size_t j = static_cast<size_t>(pick(static_cast<int>(o.size()) - 1));
        std::array<Point3D, 2> e{jiggle(o[j]), jiggle(o[j + 1])};
        if (chance(50)) std::swap(e[0], e[1]);
        return e;
    }
    std::vector<Point3D> stripOutline(const LinkLayout&) {
        const std::array<Point3D, 2> s = endEdge(), e = endEdge();
        return {s[0], s[1], e[0], e[1], s[0]};
    }
    CapRanges caps() {
        const int outside[] = {-1, 5, 9};
        CapRanges c{0, 1, 2, 3};
        if (chance(50)) std::swap(c.startA, c.startB);
        if (chance(50)) std::swap(c.endA, c.endB);
        if (chance(5)) c.startB = outside[pick(3)];
        if (chance(5)) c.endA = outside[pick(3)];
        return c;
    }

    std::mt19937 rng_;
    double origin_ = 0.0;
    std::vector<std::vector<Point3D>> outlines_;
};

bool sameLink(const EdgeLink& a, const EdgeLink& b) {
    return a.kind == b.kind && a.itemId == b.itemId && a.word == b.word && a.spare == b.spare;
}

// Every link of the two layouts built alike is the same; the numbers of
// strip ends and plateau edges linked to a plateau are added to the counts.
template <typename Strip>
void expectSameEnds(const std::vector<Strip*>& got, const std::vector<Strip*>& want, int& linkedEnds) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_TRUE(sameLink(got[k]->endLink1, want[k]->endLink1)) << "strip " << k << " start";
        EXPECT_TRUE(sameLink(got[k]->endLink2, want[k]->endLink2)) << "strip " << k << " end";
        linkedEnds += (want[k]->endLink1.kind == Kind::Plateau) + (want[k]->endLink2.kind == Kind::Plateau);
    }
}

void expectSameLinks(const LinkLayout& got, const LinkLayout& want, int& linkedEnds, int& plateauEdges) {
    expectSameEnds(got.roads, want.roads, linkedEnds);
    expectSameEnds(got.paths, want.paths, linkedEnds);
    ASSERT_EQ(got.plateaus.size(), want.plateaus.size());
    for (size_t k = 0; k < got.plateaus.size(); ++k) {
        ASSERT_EQ(got.plateaus[k] == nullptr, want.plateaus[k] == nullptr);
        if (!want.plateaus[k]) continue;
        for (int i = 0; i < want.plateaus[k]->nodeCount; ++i) {
            EdgeLink g, w;
            getPlateauEdgeLink(got.plateaus[k], g, i);
            getPlateauEdgeLink(want.plateaus[k], w, i);
            EXPECT_TRUE(sameLink(g, w)) << "plateau " << k << " edge " << i;
            plateauEdges += w.kind == Kind::Plateau;
        }
    }
}

}  // namespace

TEST(PlateauEdgeLinks, LookUpsLinkAsTheFullPassOnRandomLayouts) {
    int linkedEnds = 0, plateauEdges = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        LinkLayout got, want;
        RandomLinkLayout(seed).build(got);
        RandomLinkLayout(seed).build(want);
        linkRoadObjects(got.roads, got.paths, got.plateaus);
        linkRoadObjectsByFullPass(want.roads, want.paths, want.plateaus);
        expectSameLinks(got, want, linkedEnds, plateauEdges);
        if (HasFailure()) break;
    }
    // The layouts link plenty, so the comparison is not of empty links.
    EXPECT_GT(linkedEnds, 1000);
    EXPECT_GT(plateauEdges, 1000);
}

TEST(PlateauEdgeLinks, EveryStripOfACrossingGridLinksToTheCrossingsAtItsEnds) {
    LinkLayout grid;
    buildCrossingGrid(grid, 4, 3);
    linkRoadObjects(grid.roads, grid.paths, grid.plateaus);
    // Roads run along x from crossing (i, j), paths along y.
    size_t road = 0, path = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            const int here = 1000 + j * 4 + i;
            if (i + 1 < 4) {
                const RoadItem& r = *grid.roads[road++];
                expectLinkTo(r.endLink1, here);
                expectLinkTo(r.endLink2, here + 1);
            }
            if (j + 1 < 3) {
                const PathItem& p = *grid.paths[path++];
                expectLinkTo(p.endLink1, here);
                expectLinkTo(p.endLink2, here + 4);
            }
        }
    // A crossing inside the grid names a strip on each of its four sides:
    // edges 0, 4, 8 and 12; its corner edges name nothing.
    const PlateauItem& inner = *grid.plateaus[5];
    for (int i = 0; i < 16; ++i) {
        EdgeLink l;
        getPlateauEdgeLink(&inner, l, i);
        EXPECT_EQ(l.kind, i % 4 ? 0 : (i % 8 ? Kind::Path : Kind::Road)) << i;
    }
}
