// Cutting a plateau by another plateau and a feature by the site boundary:
// relations, pieces, node lists and slope angles carried over; random cuts
// judged by GEOS.

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "database/plateau_records.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/polygon_boolean.h"
#include "plateau_fixture.h"
#include "plateaus/outline_intersections.h"

namespace {

// Tests the functions that cut a plateau or house plot outline by a second ring, first on shapes
// worked out by hand, then on random ones compared with GEOS. Small helpers turn open point lists
// into closed plateau records, point buffers or GEOS polygons. A cut hands back a block of records
// and a count, which Pieces reads and frees for plateaus. The input record stays with the test and
// is freed separately.
PlateauItem plateau(const std::vector<Point2D>& pts, const std::vector<double>& side1Angles = {}) {
    PlateauItem p;
    p.header.kind = Kind::Plateau;
    p.header.itemId = 42;
    initPlateauRecord(&p);
    for (size_t i = 0; i <= pts.size(); ++i) {
        const Point2D& q = pts[i % pts.size()];
        setPlateauNode(&p, {q.x, q.y, 3.0}, static_cast<int>(i));
    }
    p.level = 3.0;
    p.props.colour = 7;
    for (size_t k = 0; k < side1Angles.size(); ++k) {
        SlopeFace f;
        initSlopeFace(&f);
        f.angle = side1Angles[k];
        setPlateauSlopeFace(&p, f, static_cast<int>(k), 1);
        freeSlopeFace(&f);
    }
    return p;
}

// Owns a point buffer for one scope. Unlike plateau nodes, the points are stored without repeating
// the first one at the end.
struct Ring {
    PointBuffer b;
    explicit Ring(const std::vector<Point2D>& pts) {
        b.init();
        for (const Point2D& p : pts) b.append({p.x, p.y, 0});
    }
    ~Ring() { b.release(); }
};

struct Pieces {
    Handle block = nullptr;
    int count = 0;
    ~Pieces() {
        // Each record owns lists of its own but lives inside the block, so the records must be
        // freed while the block still exists.
        for (int i = 0; i < count; ++i) freePlateauRecord(&at(i));
        disposeHandle(block);
    }
    PlateauItem& at(int i) { return handleData<PlateauItem>(block)[i]; }
    std::vector<Point2D> nodes(int i) {
        std::vector<Point2D> out;
        for (int k = 0; k < at(i).nodeCount; ++k) out.push_back(toPoint2D(handleData<Point3D>(at(i).nodes)[k]));
        return out;
    }
    std::vector<double> side1(int i) {
        std::vector<double> out;
        // The last node repeats the first, so n nodes have n - 1 edges: the 7 nodes of the corner
        // cut give 6 angles.
        for (int k = 0; k + 1 < at(i).nodeCount; ++k) {
            SlopeFace f;
            initSlopeFace(&f);
            EXPECT_TRUE(getPlateauSlopeFace(&at(i), f, k, 1));
            out.push_back(f.angle);
            freeSlopeFace(&f);
        }
        return out;
    }
};

void expectAngles(const std::vector<double>& got, const std::vector<double>& expected) {
    // A fatal assertion leaves just this helper, not the calling test, but it keeps the loop from
    // reading past the shorter list.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-3) << i;
}

}  // namespace

TEST(PlatAndPlatIsect, ACornerCutInterpolatesTheAnglesAlongTheCut) {
    PlateauItem p = plateau({{0, 0}, {10, 0}, {10, 4}, {0, 4}}, {30, 40, 60, 70});
    Ring other({{7, 2}, {12, 2}, {12, 6}, {7, 6}});
    Pieces out;
    EXPECT_TRUE(PlatAndPlatIsect(out.block, out.count, p, other.b));
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.nodes(0), (std::vector<Point2D>{{0, 0}, {10, 0}, {10, 2}, {7, 2}, {7, 4}, {0, 4}, {0, 0}}));
    expectAngles(out.side1(0), {30, 40, 46.667, 53.333, 60, 70});
    // Settings and header come from the plateau; the lists are the piece's own.
    EXPECT_EQ(out.at(0).header.itemId, 42);
    EXPECT_EQ(out.at(0).props.colour, 7);
    EXPECT_EQ(out.at(0).level, 3.0);
    // A node list shared with p would be freed twice, once with the piece and once with p.
    EXPECT_NE(out.at(0).nodes, p.nodes);
    EXPECT_EQ(getHandleSize(out.at(0).edgeAngles), 7 * 8);
    EXPECT_EQ(getHandleSize(out.at(0).edgeFlags), 7);
    EXPECT_EQ(getHandleSize(out.at(0).edgeLinks), 7 * 16);
    freePlateauRecord(&p);
}

TEST(PlatAndPlatIsect, ACutAcrossGivesTwoPiecesWithHalfwayAnglesOnTheCutEdges) {
    PlateauItem p = plateau({{0, 0}, {10, 0}, {10, 4}, {0, 4}}, {30, 40, 60, 70});
    Ring other({{4, -1}, {6, -1}, {6, 5}, {4, 5}});
    Pieces out;
    EXPECT_TRUE(PlatAndPlatIsect(out.block, out.count, p, other.b));
    ASSERT_EQ(out.count, 2);
    // The left piece has its cut edge between 30 and 60 degrees, the right one between 60 and 30,
    // so both expect (30 + 60) / 2 = 45 and the order of the pieces does not matter.
    for (int i = 0; i < 2; ++i) {
        const std::vector<Point2D> nodes = out.nodes(i);
        const std::vector<double> angles = out.side1(i);
        ASSERT_EQ(nodes.size(), 5u);
        for (size_t k = 0; k + 1 < nodes.size(); ++k) {
            const bool cutEdge = nodes[k].x == nodes[k + 1].x && (nodes[k].x == 4 || nodes[k].x == 6);
            if (cutEdge) {
                EXPECT_NEAR(angles[k], 45.0, 1e-9) << i << "," << k;
            }
        }
    }
    freePlateauRecord(&p);
}

TEST(OutlineIntersections, RelationsWithoutCrossingGiveNoPieces) {
    PlateauItem p = plateau({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        std::vector<Point2D> other;
        int code;
        bool result;
    };
    // The result is false where nothing of the plateau lies outside the other ring: equal (1),
    // inside it (3), or inside and sharing part of its edge (7). Both functions return the same
    // value for a relation, so true does not mean that there are pieces.
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, false},
        {{{20, 0}, {30, 0}, {30, 10}, {20, 10}}, 2, true},
        {{{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, 3, false},
        {{{2, 2}, {4, 2}, {4, 4}, {2, 4}}, 4, true},
        {{{10, 0}, {20, 0}, {20, 10}, {10, 10}}, 6, true},
        {{{0, -5}, {15, -5}, {15, 15}, {0, 15}}, 7, false},
        {{{0, 2}, {4, 2}, {4, 4}, {0, 4}}, 8, true},
    };
    for (const Case& c : cases) {
        Ring other(c.other);
        ASSERT_EQ(static_cast<int>(classifyPolygonPair(Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).b, other.b)),
                  c.code);
        Pieces a, b;
        EXPECT_EQ(PlatAndPlatIsect(a.block, a.count, p, other.b), c.result) << c.code;
        EXPECT_EQ(BorderAndPlatIsect(b.block, b.count, p, other.b), c.result) << c.code;
        EXPECT_EQ(a.count + b.count, 0) << c.code;
    }
    freePlateauRecord(&p);
}

TEST(OutlineIntersections, AHousePlotHalfOutsideTheBoundaryKeepsItsInsidePart) {
    HousePlotItem h;
    h.header.kind = Kind::HousePlot;
    initHousePlotRecord(&h);
    const Point3D nodes[5] = {{-2, 1, 0}, {2, 1, 0}, {2, 3, 0}, {-2, 3, 0}, {-2, 1, 0}};
    for (int i = 0; i < 5; ++i) setHousePlotNode(&h, nodes[i], i);
    h.baseLevel = 4.5;
    Ring boundary({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Handle block = nullptr;
    int count = 0;
    EXPECT_TRUE(BorderAndHoleIsect(block, count, h, boundary.b));
    ASSERT_EQ(count, 1);
    HousePlotItem& piece = handleData<HousePlotItem>(block)[0];
    EXPECT_EQ(piece.nodeCount, 5);
    EXPECT_EQ(piece.baseLevel, 4.5);
    double minX = 1e9;
    for (int k = 0; k < piece.nodeCount; ++k) minX = std::min(minX, handleData<Point3D>(piece.nodes)[k].x);
    EXPECT_EQ(minX, 0.0);
    // Pieces frees plateau records, so this house plot piece is freed by hand, before the block
    // that holds it.
    freeHousePlotRecord(&piece);
    disposeHandle(block);
    freeHousePlotRecord(&h);
}

// The doubled (5, 0) and the near repeat of (0, 0) go, as do (5, 5) and (5, 0), which lie on
// straight sides. The latter is where the input starts, so the cleanup has to work across the
// ring's ends. Four corners and the closing node remain.
TEST(PieceToNodeList, DropsRepeatsAndCollinearMiddlePoints) {
    Ring r({{5, 0}, {5, 0}, {10, 0}, {10, 5}, {5, 5}, {0, 5}, {0, 0}, {0.0, 1e-9}});
    Handle nodes = newHandle(0);
    int n = 0;
    pieceToNodeList(nodes, n, r.b);
    std::vector<Point2D> got;
    for (int k = 0; k < n; ++k) got.push_back(toPoint2D(handleData<Point3D>(nodes)[k]));
    EXPECT_EQ(got, (std::vector<Point2D>{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}));
    EXPECT_EQ(getHandleSize(nodes), n * 24);
    disposeHandle(nodes);
}

namespace {

double geosArea(GEOSContextHandle_t c, const GEOSGeometry* g) {
    double a = 0;
    GEOSArea_r(c, g, &a);
    return a;
}

// GEOS rings must be closed, hence one coordinate more than there are points. The ring takes over
// the sequence and the polygon takes over the ring, so callers destroy the polygon alone.
GEOSGeometry* geosPolygon(GEOSContextHandle_t c, const std::vector<Point2D>& pts) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, static_cast<unsigned>(pts.size() + 1), 2);
    for (size_t i = 0; i <= pts.size(); ++i)
        GEOSCoordSeq_setXY_r(c, seq, static_cast<unsigned>(i), pts[i % pts.size()].x, pts[i % pts.size()].y);
    return GEOSGeom_createPolygon_r(c, GEOSGeom_createLinearRing_r(c, seq), nullptr, 0);
}

// Nine vertices in steps of 40 degrees, each 2 to 5 from the centre. The angle keeps growing, so
// the outline cannot cross itself, while the varying radius can make notches.
std::vector<Point2D> star(std::mt19937& rng, double cx, double cy) {
    std::uniform_real_distribution<double> rad(2, 5);
    std::vector<Point2D> pts;
    for (int k = 0; k < 9; ++k) {
        const double a = 2 * M_PI * k / 9, r = rad(rng);
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

}  // namespace

TEST(OutlineIntersections, RandomCutsMatchGeos) {
    GEOSContextHandle_t c = GEOS_init_r();
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> shift(-6, 6);
    int crossings = 0;
    for (int t = 0; t < 200; ++t) {
        const std::vector<Point2D> a = star(rng, 0, 0), b = star(rng, shift(rng), shift(rng));
        PlateauItem p = plateau(a);
        Ring other(b);
        GEOSGeometry* ga = geosPolygon(c, a);
        GEOSGeometry* gb = geosPolygon(c, b);
        for (bool difference : {true, false}) {
            Pieces out;
            const bool ok = difference ? PlatAndPlatIsect(out.block, out.count, p, other.b)
                                       : BorderAndPlatIsect(out.block, out.count, p, other.b);
            const int code = static_cast<int>(classifyPolygonPair(Ring(a).b, other.b));
            EXPECT_EQ(ok, code != 1 && code != 3 && code != 7);
            // Pieces are expected for a crossing (5) alone. Skipping ahead leaks nothing, since ga
            // and gb are destroyed after both passes.
            if (code != 5) {
                EXPECT_EQ(out.count, 0);
                continue;
            }
            ++crossings;
            GEOSGeometry* expected = difference ? GEOSDifference_r(c, ga, gb) : GEOSIntersection_r(c, ga, gb);
            double ours = 0;
            for (int i = 0; i < out.count; ++i) {
                GEOSGeometry* g = geosPolygon(c, out.nodes(i));
                // For a piece inside the expected area, the symmetric difference is the remainder:
                // areas 10 and 4 leave 6. With 1 of the 4 outside, it would be 7 + 1 = 8.
                GEOSGeometry* sym = GEOSSymDifference_r(c, g, expected);
                // Each piece lies in the expected result.
                EXPECT_NEAR(geosArea(c, sym), geosArea(c, expected) - geosArea(c, g), 1e-7) << t;
                ours += geosArea(c, g);
                GEOSGeom_destroy_r(c, sym);
                GEOSGeom_destroy_r(c, g);
            }
            // Containment would still hold with a piece missing, so the areas must also add up to
            // the whole result.
            EXPECT_NEAR(ours, geosArea(c, expected), 1e-7)
                << t << (difference ? " difference" : " intersection");
            GEOSGeom_destroy_r(c, expected);
        }
        GEOSGeom_destroy_r(c, ga);
        GEOSGeom_destroy_r(c, gb);
        freePlateauRecord(&p);
    }
    // A crossing pair counts twice, once per operation, so more than 50 of the 200 pairs must
    // cross. This keeps the loop from passing with hardly any cuts compared.
    EXPECT_GT(crossings, 100);
    GEOS_finish_r(c);
}
