// Hatch lines, outline tests and the fill outline search; GEOS is the
// independent judge of where hatch segments lie.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "database/hatch_helpers.h"
#include "records/vertex_lists.h"
#include "geometry/hatch_geometry.h"

namespace {

// Holds one hatch record for the length of a test. The constructor closes the ring, so n given
// points are stored as n + 1. The destructor frees the record, so keep a Fill as a plain local: a
// copy would run the free a second time on the same record.
struct Fill {
    HatchItem item{};
    // The ring must not be empty, because ring[0] is read again for the closing point.
    Fill(const std::vector<Point2D>& ring, double spacing, double angle) {
        initHatchRecord(&item);
        int i = 0;
        for (const Point2D& p : ring) setHatchPoint(&item, Point3D{p.x, p.y, 0.0}, i++, 0);
        // After the loop i equals ring.size(), so the first point is appended once more behind the
        // last. The final argument picks the list: 0 is the outline, 1 the hatch points.
        setHatchPoint(&item, Point3D{ring[0].x, ring[0].y, 0.0}, i, 0);
        item.spacing = spacing;
        item.angle = angle;
    }
    ~Fill() { freeHatchRecord(&item); }
    // Copies the hatch points out in stored order. Two neighbours, 2k and 2k + 1, are the ends of
    // one hatch segment, which is how the tests below read the result.
    std::vector<Point3D> hatch() const {
        std::vector<Point3D> out;
        for (int i = 0; i < item.hatchPointCount; ++i) {
            Point3D p;
            getHatchPoint(&item, p, i, 1);
            out.push_back(p);
        }
        return out;
    }
};

const std::vector<Point2D> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(HatchLines, SquareAtZeroDegreesGivesNineHorizontalLines) {
    Fill f(kSquare, 1.0, 0.0);
    ASSERT_TRUE(buildHatchLines(f.item, false));
    const auto h = f.hatch();
    // Nine lines of two points each. Multiples of the spacing also fall on y = 0 and y = 10, but a
    // line that runs along a side of the outline gives no points.
    ASSERT_EQ(h.size(), 18u);
    // Lines come from the top (nu = -y ascending): y = 9, 8, ..., 1.
    for (int line = 0; line < 9; ++line) {
        const Point3D& a = h[2 * line];
        const Point3D& b = h[2 * line + 1];
        const double y = 9.0 - line;
        EXPECT_NEAR(a.y, y, 1e-9);
        EXPECT_NEAR(b.y, y, 1e-9);
        EXPECT_NEAR(a.x, 0.0, 1e-9);
        EXPECT_NEAR(b.x, 10.0, 1e-9);
        EXPECT_LT(a.z, b.z);  // sorted along the hatch direction
    }
}

// At 90 degrees nu = s x - c y becomes x, so ascending nu gives x = 1, 2, ..., 9 from left to
// right.
TEST(HatchLines, SquareAtNinetyDegreesGivesNineVerticalLines) {
    Fill f(kSquare, 1.0, 90.0);
    ASSERT_TRUE(buildHatchLines(f.item, false));
    const auto h = f.hatch();
    ASSERT_EQ(h.size(), 18u);
    for (int line = 0; line < 9; ++line) {
        const Point3D& a = h[2 * line];
        const Point3D& b = h[2 * line + 1];
        EXPECT_NEAR(a.x, line + 1.0, 1e-9);
        EXPECT_NEAR(b.x, line + 1.0, 1e-9);
        // Which end of a vertical line comes first is left open here, hence the smaller and the
        // larger y.
        EXPECT_NEAR(std::min(a.y, b.y), 0.0, 1e-9);
        EXPECT_NEAR(std::max(a.y, b.y), 10.0, 1e-9);
    }
}

TEST(HatchLines, OutlineOfTwoDistinctPointsGivesNone) {
    Fill f({{0, 0}, {10, 5}}, 1.0, 0.0);  // count 3: two distinct points, closed
    ASSERT_EQ(f.item.outlineCount, 3);
    setHatchPoint(&f.item, Point3D{1, 1, 0}, 3, 1);  // stale lines must go
    buildHatchLines(f.item, false);
    EXPECT_EQ(f.item.hatchPointCount, 0);
}

TEST(HatchLines, SpacingOfZeroOrLessIsRefused) {
    // NaN is in the list because every ordered comparison with it is false: a plain test for
    // spacing <= 0 would let it through.
    for (double spacing : {0.0, -1.0, std::nan("")}) {
        Fill f(kSquare, spacing, 30.0);
        // A hatch point is stored first, so that a count of 0 shows the refusal also clears old
        // lines and does not merely add none.
        setHatchPoint(&f.item, Point3D{1, 1, 0}, 1, 1);
        EXPECT_FALSE(buildHatchLines(f.item, false)) << spacing;
        EXPECT_EQ(f.item.hatchPointCount, 0) << spacing;
    }
}

TEST(HatchLines, SpacingTooSmallToCountTheLinesIsRefused) {
    // With x near 1e10 at 45 degrees, nu is about 7e9, and divided by 1e-9 that gives line numbers
    // near 7e18. Doubles of that size are 1024 apart, so adding 1 to a line number would no longer
    // change it.
    Fill f({{1e10, 0}, {1e10 + 10, 0}, {1e10 + 10, 10}}, 1e-9, 45.0);
    EXPECT_FALSE(buildHatchLines(f.item, false));
    EXPECT_EQ(f.item.hatchPointCount, 0);
}

TEST(HatchLines, OutlineLyingOnTheLineEnds) {
    // All points on the hatch line y = 0: no side is ever reached.
    Fill f({{0, 0}, {5, 0}, {10, 0}}, 1.0, 0.0);
    f.item.spacing = 1.0;
    // An empty result is not a refusal: the call returns true with no points, while an unusable
    // spacing returns false.
    EXPECT_TRUE(buildHatchLines(f.item, false));
    EXPECT_EQ(f.item.hatchPointCount, 0);
}

// Points of the hatch line at height y (angle 0).
std::vector<Point3D> pointsAtY(const std::vector<Point3D>& h, double y) {
    std::vector<Point3D> out;
    for (const Point3D& p : h)
        if (std::fabs(p.y - y) < 1e-9) out.push_back(p);
    return out;
}

TEST(HatchLines, TouchingVertexAddsNoCrossingPassingVertexAddsOne) {
    // A notch whose bottom (5, 4) only touches the line y = 4.
    Fill notch({{0, 0}, {10, 0}, {10, 10}, {5, 4}, {0, 10}}, 4.0, 0.0);
    ASSERT_TRUE(buildHatchLines(notch.item, false));
    const auto h = notch.hatch();
    // Both sides at (5, 4) go upwards, so the line only touches there and keeps its ends at x = 0
    // and x = 10. Counting the vertex once would leave an odd number of points and break the
    // pairing.
    EXPECT_EQ(pointsAtY(h, 4.0).size(), 2u);
    // At y = 8 the line crosses the two outer sides and both flanks of the notch, at x = 0, 1.67,
    // 8.33 and 10, which makes two segments with the gap between them.
    EXPECT_EQ(pointsAtY(h, 8.0).size(), 4u);

    // A diamond whose side vertices lie on y = 0 and pass from side to side.
    Fill diamond({{0, -5}, {5, 0}, {0, 5}, {-5, 0}}, 5.0, 0.0);
    ASSERT_TRUE(buildHatchLines(diamond.item, false));
    const auto d = pointsAtY(diamond.hatch(), 0.0);
    // At (5, 0) one side arrives from below and the next leaves upwards. The vertex belongs to
    // both sides but must count once; counting it per side would give four points here.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NEAR(d[0].x, -5.0, 1e-9);
    EXPECT_NEAR(d[1].x, 5.0, 1e-9);
}

// --- GEOS as oracle ---------------------------------------------------------

void quiet(const char*, ...) {}

// Owns one GEOS context. The geometries returned by polygon and segment belong to the caller, who
// must destroy them through the same ctx before this object goes out of scope.
struct Geos {
    GEOSContextHandle_t ctx;
    Geos() {
        ctx = GEOS_init_r();
        GEOSContext_setNoticeHandler_r(ctx, quiet);
        GEOSContext_setErrorHandler_r(ctx, quiet);
    }
    ~Geos() { GEOS_finish_r(ctx); }
    GEOSGeometry* polygon(const std::vector<Point2D>& ring) const {
        // A linear ring must end on its first point, so one extra coordinate is reserved, and i %
        // ring.size() wraps the last index back to 0.
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(ring.size() + 1), 2);
        for (std::size_t i = 0; i <= ring.size(); ++i) {
            const Point2D& p = ring[i % ring.size()];
            GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), p.x, p.y);
        }
        // The ring takes over the coordinate sequence and the polygon takes over the ring, so
        // neither is freed here; destroying the polygon releases them all.
        return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
    }
    GEOSGeometry* segment(double x1, double y1, double x2, double y2) const {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, 2, 2);
        GEOSCoordSeq_setXY_r(ctx, seq, 0, x1, y1);
        GEOSCoordSeq_setXY_r(ctx, seq, 1, x2, y2);
        return GEOSGeom_createLineString_r(ctx, seq);
    }
    double length(const GEOSGeometry* g) const {
        double l = 0;
        GEOSLength_r(ctx, g, &l);
        return l;
    }
};

// A star-shaped (generally concave) polygon around the origin.
std::vector<Point2D> randomStar(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> radius(3.0, 10.0);
    std::vector<Point2D> ring;
    for (int i = 0; i < n; ++i) {
        // The corners go round the centre at equal, increasing angles, so for n of 3 or more the
        // sides cannot cross each other, whatever radii are drawn. Unequal radii are what make the
        // shape concave.
        const double a = 2 * M_PI * i / n;
        const double r = radius(rng);
        // The shift moves the centre off the origin. Without it corner 0 would have y = 0 exactly
        // and would sit on a hatch line whenever the angle is 0.
        ring.push_back(Point2D{r * std::cos(a) + 0.123, r * std::sin(a) - 0.457});
    }
    return ring;
}

// Two checks work together: each segment must lie inside the outline, and the summed length must
// match what GEOS finds. The first alone would still pass if lines were missing.
TEST(HatchLines, SegmentsLieInsideTheOutlineAndCoverItAsGeosSays) {
    Geos geos;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angleDist(0.0, 180.0);
    std::uniform_real_distribution<double> spacingDist(0.3, 1.5);
    for (int trial = 0; trial < 40; ++trial) {
        const std::vector<Point2D> ring = randomStar(rng, 5 + trial % 12);
        Fill f(ring, spacingDist(rng), angleDist(rng));
        ASSERT_TRUE(buildHatchLines(f.item, false));
        const auto h = f.hatch();
        // An odd count would mean a segment without an end, and the loop below reads points in
        // pairs.
        ASSERT_EQ(h.size() % 2, 0u);

        GEOSGeometry* poly = geos.polygon(ring);
        // The segment ends lie on the outline, where rounding can put them a hair outside. Growing
        // the polygon by 1e-7 keeps the containment test from failing on that.
        GEOSGeometry* grown = GEOSBuffer_r(geos.ctx, poly, 1e-7, 8);
        double ours = 0.0;
        for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
            GEOSGeometry* seg = geos.segment(h[i].x, h[i].y, h[i + 1].x, h[i + 1].y);
            // GEOS answers 1 for true, 0 for false and 2 for an error, so comparing with 1 also
            // fails the test when GEOS itself could not decide.
            EXPECT_EQ(GEOSWithin_r(geos.ctx, seg, grown), 1) << "trial " << trial << " segment " << i / 2;
            ours += std::hypot(h[i + 1].x - h[i].x, h[i + 1].y - h[i].y);
            GEOSGeom_destroy_r(geos.ctx, seg);
        }

        // The whole length of the hatch lines inside the outline, from GEOS.
        const double theta = f.item.angle * M_PI / 180.0;
        const double c = std::cos(theta), s = std::sin(theta);
        // s x - c y is the same for all points of one hatch line, so its range over the corners
        // tells which lines can meet the outline.
        double nuMin = 1e300, nuMax = -1e300;
        for (const Point2D& p : ring) {
            nuMin = std::min(nuMin, s * p.x - c * p.y);
            nuMax = std::max(nuMax, s * p.x - c * p.y);
        }
        double expected = 0.0;
        // Starts at the first multiple of the spacing not below nuMin: with nuMin = -7.3 and
        // spacing 0.5, -14.6 rounds up to -14, so the first line is at v = -7.
        for (double k = std::ceil(nuMin / f.item.spacing); k * f.item.spacing < nuMax; k += 1.0) {
            const double v = k * f.item.spacing;
            // Points with s x - c y = v: base (s v, -c v) plus t (c, s).
            const double bx = s * v, by = -c * v;
            // The base point is the one on the line nearest the origin. The corners lie less than
            // 11 from the origin, so 100 each way reaches well past the outline.
            GEOSGeometry* line = geos.segment(bx - 100 * c, by - 100 * s, bx + 100 * c, by + 100 * s);
            GEOSGeometry* inside = GEOSIntersection_r(geos.ctx, line, poly);
            // In a concave outline the intersection may fall into several pieces; the length is
            // the sum over all of them.
            expected += geos.length(inside);
            GEOSGeom_destroy_r(geos.ctx, inside);
            GEOSGeom_destroy_r(geos.ctx, line);
        }
        // Vertices within 0.0001 of a line count as lying on it, which may
        // move a crossing by about that much.
        EXPECT_NEAR(ours, expected, 0.01) << "trial " << trial;
        GEOSGeom_destroy_r(geos.ctx, grown);
        GEOSGeom_destroy_r(geos.ctx, poly);
    }
}

// --- point tests ------------------------------------------------------------

TEST(OutlineParity, TableOfPointsAgainstASquare) {
    Fill f(kSquare, 1.0, 0.0);
    struct Case {
        Point2D p;
        int expected;
    } cases[] = {
        {{-3, 5}, 0}, {{5, 5}, 1}, {{13, 5}, 0}, {{5, 12}, 0}, {{5, -2}, 0}, {{0.5, 9.5}, 1},
    };
    // The parity test answers 1 inside and 0 outside as an int. The points lie left, right, above
    // and below the square, so crossings on just one side of a point cannot pass for inside.
    for (const Case& c : cases) {
        EXPECT_EQ(pointInOutlineParity(c.p, f.item), c.expected) << c.p.x << "," << c.p.y;
        EXPECT_EQ(pointInHatch(c.p, f.item), c.expected == 1) << c.p.x << "," << c.p.y;
    }
    // For a point on a side only pointInHatch is held to an answer; the parity value there is left
    // open.
    EXPECT_TRUE(pointInHatch(Point2D{10, 5}, f.item));  // on the boundary
}

TEST(OutlineParity, AgreesWithGeosOnConcaveOutlines) {
    Geos geos;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-12.0, 12.0);
    for (int trial = 0; trial < 10; ++trial) {
        const std::vector<Point2D> ring = randomStar(rng, 7 + trial);
        Fill f(ring, 1.0, 0.0);
        GEOSGeometry* poly = geos.polygon(ring);
        for (int k = 0; k < 200; ++k) {
            // The range of 12 each way is wider than the largest radius of 10, so the sample
            // covers the outside as well as the inside.
            const Point2D p{coord(rng), coord(rng)};
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos.ctx, 1, 2);
            GEOSCoordSeq_setXY_r(geos.ctx, seq, 0, p.x, p.y);
            GEOSGeometry* pt = GEOSGeom_createPoint_r(geos.ctx, seq);
            // Contains is false for a point exactly on the boundary, unlike pointInHatch above.
            // Random coordinates practically never land there, so the two can be compared
            // directly.
            const int inside = GEOSContains_r(geos.ctx, poly, pt);
            EXPECT_EQ(pointInOutlineParity(p, f.item), inside) << p.x << "," << p.y;
            EXPECT_EQ(pointInHatch(p, f.item), inside == 1) << p.x << "," << p.y;
            GEOSGeom_destroy_r(geos.ctx, pt);
        }
        GEOSGeom_destroy_r(geos.ctx, poly);
    }
}

// --- fill outline search ------------------------------------------------------

struct Graph {
    VertexListItem points{};
    VertexListItem edges{};
    Graph(const std::vector<Point2D>& pts, const std::vector<std::pair<int, int>>& es) {
        // The kinds are set before the lists are initialised and filled: 9 goes with Point3D
        // entries, 18 with IndexTriple entries.
        points.header.kind = 9;
        edges.header.kind = 18;
        initVertexList(&points);
        initVertexList(&edges);
        for (int i = 0; i < static_cast<int>(pts.size()); ++i) {
            const Point3D p{pts[i].x, pts[i].y, 0.0};
            setCurveVertex(&points, &p, i);
        }
        for (int i = 0; i < static_cast<int>(es.size()); ++i) {
            // The first two numbers index the points list. They are narrowed to 16 bits, so a
            // graph built here must keep its point indices at or below 32767.
            const IndexTriple t{static_cast<int16_t>(es[i].first), static_cast<int16_t>(es[i].second), 1};
            setCurveVertex(&edges, &t, i);
        }
    }
    ~Graph() {
        freeVertexList(&points);
        freeVertexList(&edges);
    }
};

// Two unit squares side by side: (0..10) and (10..20) by (0..10).
Graph twoSquares() {
    // The last edge, 1 to 4, is the side both squares share, so points 1 and 4 have three edges
    // each and the search has to choose a branch there. Returning the temporary directly lets the
    // caller's Graph be built in place; a second Graph with the same lists would free them twice.
    return Graph({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}},
                 {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {1, 4}});
}

TEST(FillOutline, FindsTheSquareAroundTheClick) {
    struct Case {
        Point2D click;
        double minX, maxX;
    } cases[] = {{{15, 5}, 10, 20}, {{3, 7}, 0, 10}};
    for (const Case& c : cases) {
        Graph g = twoSquares();
        Fill f({{0, 0}, {1, 0}, {1, 1}}, 1.0, 0.0);
        // Fill can only be built with a ring, so its triangle is dropped here and the search
        // starts from an empty outline.
        freeHatchRecord(&f.item);
        initHatchRecord(&f.item);
        ASSERT_TRUE(buildFillOutline(c.click, FillGraph{&g.points, &g.edges}, f.item));
        // Four corners plus the repeated first one.
        ASSERT_EQ(f.item.outlineCount, 5);
        std::vector<Point2D> ring;
        for (int i = 0; i < 4; ++i) {
            Point3D p;
            getHatchPoint(&f.item, p, i, 0);
            ring.push_back(Point2D{p.x, p.y});
            EXPECT_GE(p.x, c.minX);
            EXPECT_LE(p.x, c.maxX);
        }
        Point3D first, last;
        getHatchPoint(&f.item, first, 0, 0);
        getHatchPoint(&f.item, last, 4, 0);
        EXPECT_EQ(first.x, last.x);
        EXPECT_EQ(first.y, last.y);
        double area = 0;
        // Sums the cross products of neighbouring corners, which gives twice the area with a sign
        // that depends on the direction of the ring. Either direction is accepted: a 10 by 10
        // square gives 200 or -200, while the outer ring around both squares would give twice
        // that.
        for (int i = 0; i < 4; ++i) area += ring[i].x * ring[(i + 1) % 4].y - ring[(i + 1) % 4].x * ring[i].y;
        EXPECT_NEAR(std::fabs(area) / 2, 100.0, 1e-9);
        EXPECT_EQ(pointInOutlineParity(c.click, f.item), 1);
    }
}

TEST(FillOutline, ClickOutsideEveryRingLeavesTheOutlineAlone) {
    Graph g = twoSquares();
    Fill f({{0, 0}, {1, 0}, {1, 1}}, 1.0, 0.0);
    // x = 25 lies to the right of both squares. On failure the old triangle must survive, with its
    // three corners and closing point.
    EXPECT_FALSE(buildFillOutline(Point2D{25, 5}, FillGraph{&g.points, &g.edges}, f.item));
    EXPECT_EQ(f.item.outlineCount, 4);
}

}  // namespace
