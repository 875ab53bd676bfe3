// The feature geometry set: its builders' checks, the overlap pairs, the two
// sample walks with the overlap filter, the table limit and the document's
// own set.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "database/insertion_fixture.h"
#include "terrain/feature_geometry_set.h"
#include "geometry/curve_segments.h"
#include "terrain/surface_elements.h"

namespace {

// A Handle holding the points.
Handle pointHandle(const std::vector<Point3D>& points) {
    // The size is in bytes, not points: four Point3D ask for 4 * sizeof(Point3D). The caller owns
    // the handle and must pass it to disposeHandle, since nothing here frees it.
    Handle h = newHandle(static_cast<int32_t>(points.size() * sizeof(Point3D)));
    std::copy(points.begin(), points.end(), handleData<Point3D>(h));
    return h;
}

// Gathers what a sample walk delivers. collect is static so that it can be passed as a plain
// callback; the object to fill travels through the untyped context, which must therefore point to
// a Delivered that outlives the walk.
struct Delivered {
    std::vector<SampleVertex> samples;
    static void collect(SampleVertex v, void* context) {
        static_cast<Delivered*>(context)->samples.push_back(v);
    }
};

// Runs the outline walk to its end and returns the samples in the order of delivery. The collector
// is a local, so this relies on every callback being made before emitOutlineSamples returns.
std::vector<SampleVertex> outlineOf(FeatureGeometrySet& set, double step) {
    Delivered d;
    set.emitOutlineSamples(step, &Delivered::collect, &d);
    return d.samples;
}

std::vector<SampleVertex> primaryOf(FeatureGeometrySet& set, double step) {
    Delivered d;
    set.emitPrimarySamples(step, &Delivered::collect, &d);
    return d.samples;
}

// An empty box is inverted, with its minimum at +kHugeValue and its maximum at -kHugeValue. Any
// first point then becomes both bounds by plain minimum and maximum, with no special case for the
// first element.
void expectEmptyBox(const FeatureGeometrySet& set) {
    double x0, y0, x1, y1;
    set.getBox(x0, y0, x1, y1);
    EXPECT_EQ(x0, kHugeValue);
    EXPECT_EQ(y0, kHugeValue);
    EXPECT_EQ(x1, -kHugeValue);
    EXPECT_EQ(y1, -kHugeValue);
}

TEST(FeatureGeometrySetTest, NewSetIsEmptyAndContainsNothing) {
    FeatureGeometrySet set;
    EXPECT_TRUE(set.isEmpty());
    EXPECT_FALSE(set.isReady());
    expectEmptyBox(set);
    for (double x : {-5.0, 0.0, 3.0}) EXPECT_EQ(set.containsPoint(x, 0, 0), 0);
    EXPECT_TRUE(primaryOf(set, 1.0).empty());
}

// Each builder must refuse a bad radius, width, count or missing handle as a whole: no element, no
// ready state and no trace in the box. The handles hold real points, so in the count cases the
// count passed matches the storage.
TEST(FeatureGeometrySetTest, InvalidParametersChangeNothing) {
    const std::vector<Point3D> triangle3 = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    const std::vector<Point3D> onePoint = {{0, 0, 0}};
    const std::vector<Point3D> twoPoints = {{0, 0, 0}, {5, 0, 0}};
    Handle h3 = pointHandle(triangle3);
    Handle h1 = pointHandle(onePoint);
    Handle h2 = pointHandle(twoPoints);
    struct Case {
        const char* what;
        std::function<void(FeatureGeometrySet&)> build;
    };
    const Case cases[] = {
        {"circle of radius 0", [](FeatureGeometrySet& s) { s.addCircle(0, 0, 0, 0.0); }},
        {"circle of negative radius", [](FeatureGeometrySet& s) { s.addCircle(0, 0, 0, -1.0); }},
        {"polygon of 3 points", [&](FeatureGeometrySet& s) { s.addPolygon(1, 1, 0, h3, 3); }},
        {"polygon without points", [](FeatureGeometrySet& s) { s.addPolygon(1, 1, 0, nullptr, 5); }},
        {"path of 1 point", [&](FeatureGeometrySet& s) { s.addBandPath(h1, 1, 1.0); }},
        {"path of width 0", [&](FeatureGeometrySet& s) { s.addBandPath(h2, 2, 0.0); }},
        {"path without points", [](FeatureGeometrySet& s) { s.addBandPath(nullptr, 2, 1.0); }},
        {"point pair of radius 0",
         [](FeatureGeometrySet& s) {
             // Both items are left as constructed, so the radius of 0 is the argument under test.
             PointItem a, b;
             s.addPointPair(a, b, 0.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh set for each case keeps an element wrongly accepted in one from showing up as a
        // failure in the next.
        FeatureGeometrySet set;
        c.build(set);
        EXPECT_TRUE(set.isEmpty());
        EXPECT_FALSE(set.isReady());
        expectEmptyBox(set);
    }
    // The handles are freed only after the loop because the lambdas refer to them and run inside
    // it.
    disposeHandle(h3);
    disposeHandle(h1);
    disposeHandle(h2);
}

// n points give n - 1 bands, in path order. Neighbours share a path point, so their distance is 0,
// below the reach of 1 + 1, and they pair. Bands 0 and 2 run along y = 0 and y = 10; at 10 apart
// they do not.
TEST(FeatureGeometrySetTest, PathOfFourPointsGivesThreeBandsPairedWithTheirNeighbours) {
    FeatureGeometrySet set;
    Handle path = pointHandle({{0, 0, 0}, {10, 0, 1}, {10, 10, 2}, {20, 10, 3}});
    set.addBandPath(path, 4, 1.0);
    // The path is freed before the set is read, so the bands must hold their own copy of the
    // coordinates.
    disposeHandle(path);
    ASSERT_EQ(set.elementCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(set.element(i)->typeCode(), ElementType::Band);
    const auto& second = static_cast<const BandElement&>(*set.element(1));
    EXPECT_EQ(second.centre.start.x, 10.0);
    EXPECT_EQ(second.centre.end.y, 10.0);
    ASSERT_EQ(set.pairCount(), 2);
    // In a pair, newer is the element with the higher index, added later, and older the one it was
    // found to overlap.
    EXPECT_EQ(set.pair(0).newer, 1);
    EXPECT_EQ(set.pair(0).older, 0);
    EXPECT_EQ(set.pair(1).newer, 2);
    EXPECT_EQ(set.pair(1).older, 1);
    // findPair returns the pair's index or -1 when the two do not overlap. Its arguments may come
    // in either order, as the calls with (0, 1) and (2, 1) show.
    EXPECT_EQ(set.findPair(0, 2), -1);
    EXPECT_EQ(set.findPair(0, 1), 0);
    EXPECT_EQ(set.findPair(2, 1), 1);
    // The box is that of the centre segments, not widened by the width.
    double x0, y0, x1, y1;
    set.getBox(x0, y0, x1, y1);
    EXPECT_EQ(x0, 0.0);
    EXPECT_EQ(y0, 0.0);
    EXPECT_EQ(x1, 20.0);
    EXPECT_EQ(y1, 10.0);
}

// The overlap test is strict: radii 1 and 2 reach 3 together, so centres exactly 3 apart only
// touch and make no pair, while 3 - 1e-9 does. The offset is far above the rounding of a double
// near 3, so the case is not decided by noise.
TEST(FeatureGeometrySetTest, OverlapNeedsReachesBeyondTheDistance) {
    struct Case {
        const char* what;
        double distance;
        bool paired;
    };
    const Case cases[] = {
        {"exactly r1 + r2 apart", 3.0, false},
        {"a hair closer", 3.0 - 1e-9, true},
        {"far apart", 10.0, false},
        {"same centre", 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FeatureGeometrySet set;
        set.addCircle(0, 0, 0, 1.0);
        set.addCircle(c.distance, 0, 0, 2.0);
        ASSERT_EQ(set.elementCount(), 2);
        EXPECT_EQ(set.pairCount(), c.paired ? 1 : 0);
    }
}

TEST(FeatureGeometrySetTest, CircleAndBandPairByTheDistanceToTheCentreSegment) {
    FeatureGeometrySet set;
    Handle path = pointHandle({{0, 0, 0}, {10, 0, 0}});
    set.addBandPath(path, 2, 1.0);
    set.addCircle(5, 2.5, 0, 1.6);    // 2.5 from the segment: 1 + 1.6 > 2.5
    set.addCircle(5, -2.5, 0, 1.4);   // 1 + 1.4 < 2.5
    set.addCircle(12.5, 0, 0, 1.51);  // 2.5 beyond the end
    disposeHandle(path);
    // Only the first and third circles pair with the band. The circles stay apart from one
    // another: the closest two, at (5, 2.5) and (5, -2.5), are 5 apart with a reach of 1.6 + 1.4 =
    // 3.
    EXPECT_EQ(set.pairCount(), 2);
    // Just the presence of the pair is asked for, not its place in the list.
    EXPECT_GE(set.findPair(1, 0), 0);
    EXPECT_EQ(set.findPair(2, 0), -1);
    EXPECT_GE(set.findPair(3, 0), 0);
    EXPECT_EQ(set.findPair(3, 1), -1);
}

// Both circles lie inside the square and within the moved point's radius, yet the single pair is
// that of the circles, 0.5 apart. The polygon and the point pair still take indices 0 and 2, which
// is why the circles are 1 and 3.
TEST(FeatureGeometrySetTest, PolygonsAndPointPairsNeverPair) {
    FeatureGeometrySet set;
    Handle square = pointHandle({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}, {-5, -5, 0}});
    set.addPolygon(0, 0, 1, square, 5);
    set.addCircle(0, 0, 0, 3.0);
    PointItem a, b;
    b.position = Point3D{1, 0, 0};
    set.addPointPair(a, b, 5.0);
    set.addCircle(0.5, 0, 0, 3.0);
    disposeHandle(square);
    ASSERT_EQ(set.elementCount(), 4);
    ASSERT_EQ(set.pairCount(), 1);
    EXPECT_EQ(set.pair(0).newer, 3);
    EXPECT_EQ(set.pair(0).older, 1);
}

TEST(FeatureGeometrySetTest, OutlineWalkDropsSamplesInsideTheOverlappingCircle) {
    FeatureGeometrySet set;
    const Point3D a{0, 0, 5}, b{3, 0, 7};
    const double r = 2.0;
    set.addCircle(a.x, a.y, a.z, r);
    set.addCircle(b.x, b.y, b.z, r);
    set.addCircle(20, 0, 0, r);  // apart: all of its samples stay
    ASSERT_EQ(set.pairCount(), 1);

    const double step = 0.05;
    // The number of samples expected on a full circle: 2 * pi * 2 / 0.05 = 251.3, rounded to 251.
    const int perCircle = static_cast<int>(std::lround(2 * M_PI * r / step));
    const auto samples = outlineOf(set, step);
    int onA = 0, onB = 0, onFar = 0;
    for (const SampleVertex& v : samples) {
        const double da = std::hypot(v.position.x - a.x, v.position.y - a.y);
        const double db = std::hypot(v.position.x - b.x, v.position.y - b.y);
        // No sample may lie inside either of the two circles. The margin of 1e-9 spares samples on
        // a circle's own rim, whose computed distance can fall just below r.
        EXPECT_FALSE(da < r - 1e-9 || db < r - 1e-9) << v.position.x << ", " << v.position.y;
        if (std::fabs(da - r) < 1e-9) ++onA;
        if (std::fabs(db - r) < 1e-9) ++onB;
        if (v.position.x > 10) ++onFar;
        EXPECT_EQ(v.flags, 0);
    }
    EXPECT_EQ(onFar, perCircle);
    // The other circle covers the arc of 2 acos(1.5 / 2) of each.
    const double kept = 1.0 - 2.0 * std::acos(1.5 / r) / (2 * M_PI);
    // The half angle acos(0.75) is 0.723 rad, so about 23 % of each rim is covered and some 193 of
    // 251 samples stay. The tolerance of 2 allows for one sample more or less at each end of the
    // removed arc.
    EXPECT_NEAR(onA, kept * perCircle, 2.0);
    EXPECT_NEAR(onB, kept * perCircle, 2.0);
    // The three counts must add up to the whole list: a sample off all the rims would be missing
    // from the sum, and one at a crossing of the two rims would count twice.
    EXPECT_EQ(static_cast<int>(samples.size()), onA + onB + onFar);

    // The primary walk delivers every centre with its elevation.
    const auto centres = primaryOf(set, step);
    // The centres come in the order of adding. Those of the overlapping circles are 3 apart with a
    // radius of 2, so neither lies inside the other circle.
    ASSERT_EQ(centres.size(), 3u);
    EXPECT_EQ(centres[0].position.z, 5.0);
    EXPECT_EQ(centres[1].position.x, 3.0);
    EXPECT_EQ(centres[1].flags, SampleBit::FixedNormal | SampleBit::Anchor);
}

TEST(FeatureGeometrySetTest, BandsAlongAPathGiveOneOutlineAroundTheirUnion) {
    FeatureGeometrySet set;
    const std::vector<Point3D> path = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    Handle h = pointHandle(path);
    const double w = 1.0;
    set.addBandPath(h, 3, w);
    disposeHandle(h);
    const auto samples = outlineOf(set, 0.1);
    ASSERT_FALSE(samples.empty());
    for (const SampleVertex& v : samples) {
        // Every sample lies on the union's boundary: at the width from the
        // nearer centre segment and not inside the other band.
        double x1 = v.position.x, y1 = v.position.y, x2 = x1, y2 = y1;
        // Each call gets its own copy of the position, so the second distance cannot depend on
        // what the first call does with its arguments.
        const double d1 = distanceTo(static_cast<const BandElement&>(*set.element(0)).centre, x1, y1);
        const double d2 = distanceTo(static_cast<const BandElement&>(*set.element(1)).centre, x2, y2);
        // At the inner side of the bend, (9, 1) is 1 from both segments and belongs to the
        // outline. (9.5, 1) is 1 from the first but only 0.5 from the second, so it lies inside
        // the union and must have been dropped.
        EXPECT_NEAR(std::fmin(d1, d2), w, 1e-9);
        EXPECT_GE(std::fmin(d1, d2), w - 1e-9);
    }
}

TEST(FeatureGeometrySetTest, TheTableTakesAtMost9999Elements) {
    FeatureGeometrySet set;
    // Centres 10 apart with radius 1 never overlap, which keeps the pair list empty while the
    // table fills.
    for (int i = 0; i < 9999; ++i) set.addCircle(i * 10.0, 0, 0, 1.0);
    ASSERT_EQ(set.elementCount(), 9999);
    EXPECT_EQ(set.pairCount(), 0);
    double before[4], after[4];
    set.getBox(before[0], before[1], before[2], before[3]);
    // The two surplus circles are chosen to leave traces if only partly refused: the first would
    // stretch the box to -100, the second would pair with the circle at the origin.
    set.addCircle(-100, -100, 0, 1.0);
    set.addCircle(0, 0, 0, 2.0);
    EXPECT_EQ(set.elementCount(), 9999);
    EXPECT_EQ(set.pairCount(), 0);
    set.getBox(after[0], after[1], after[2], after[3]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(before[k], after[k]);
    EXPECT_EQ(set.containsPoint(-100, -100, 0), 0);
}

// The outermost centres are 0.7 apart, well below the reach of 2, so every circle overlaps every
// other: 8 * 7 / 2 = 28 pairs.
TEST(FeatureGeometrySetTest, ManyOverlapsGrowThePairList) {
    FeatureGeometrySet set;
    const int n = 8;
    for (int i = 0; i < n; ++i) set.addCircle(i * 0.1, 0, 0, 1.0);
    EXPECT_EQ(set.pairCount(), n * (n - 1) / 2);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) EXPECT_GE(set.findPair(j, i), 0);
}

TEST(FeatureGeometrySetTest, ClearEmptiesTheSetAndItCanBeFilledAgain) {
    FeatureGeometrySet set;
    set.addCircle(1, 2, 3, 1.0);
    set.addCircle(1.5, 2, 3, 1.0);
    EXPECT_TRUE(set.isReady());
    EXPECT_EQ(set.pairCount(), 1);
    EXPECT_TRUE(set.clear());
    EXPECT_TRUE(set.isEmpty());
    EXPECT_FALSE(set.isReady());
    EXPECT_EQ(set.pairCount(), 0);
    expectEmptyBox(set);
    EXPECT_EQ(set.containsPoint(1, 2, 0), 0);
    set.addCircle(-4, 7, 0, 0.5);
    EXPECT_EQ(set.elementCount(), 1);
    double x0, y0, x1, y1;
    set.getBox(x0, y0, x1, y1);
    // The box covers the circle's centre alone; widened by the radius, it would give -4.5 and 7.5.
    EXPECT_EQ(x0, -4.0);
    EXPECT_EQ(y1, 7.0);
}

// The answer depends on the plan position only, as the heights 99 and -99 show. Boundaries count
// as outside for circles and polygons alike.
TEST(FeatureGeometrySetTest, ContainmentAsksTheElementsInOrder) {
    FeatureGeometrySet set;
    set.addCircle(0, 0, 0, 1.0);
    Handle square = pointHandle({{10, 0, 0}, {12, 0, 0}, {12, 2, 0}, {10, 2, 0}, {10, 0, 0}});
    set.addPolygon(11, 1, 4, square, 5);
    disposeHandle(square);
    EXPECT_EQ(set.containsPoint(0.5, 0, 99), 1);
    EXPECT_EQ(set.containsPoint(11, 1, -99), 1);
    EXPECT_EQ(set.containsPoint(1, 0, 0), 0);   // on the rim
    EXPECT_EQ(set.containsPoint(12, 1, 0), 0);  // on the polygon's edge
    EXPECT_EQ(set.containsPoint(5, 5, 0), 0);
}

TEST(FeatureGeometrySetTest, ContainmentThroughTheElementGridAnswersAsAskingEveryElement) {
    // Many circles, a ridge path, a polygon and moved points, with query
    // points on a fine raster, on the rims, on the corners of the reach
    // boxes and far outside: the set's answer must be that of asking every
    // element in turn. Elements are added between questions, so the grid
    // is rebuilt.
    FeatureGeometrySet set;
    // The list only grows, so each stage asks all earlier points again, against the elements added
    // since.
    std::vector<Point3D> queries;
    // The reference answer: a plain scan that never touches the grid, in the same 0 or 1 form as
    // containsPoint.
    auto everyElement = [&](const Point3D& q) {
        for (int32_t i = 0; i < set.elementCount(); ++i)
            if (set.element(i)->contains(q.x, q.y, q.z)) return 1;
        return 0;
    };
    auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        int inside = 0;
        for (const Point3D& q : queries) {
            const int expected = everyElement(q);
            inside += expected;
            // A failure here leaves only the lambda, so the later stages still run.
            ASSERT_EQ(set.containsPoint(q.x, q.y, q.z), expected) << q.x << ", " << q.y;
        }
        // With both answers present among the queries, a set that always says yes or always says
        // no cannot pass.
        EXPECT_GT(inside, 0);
        EXPECT_LT(inside, static_cast<int>(queries.size()));
    };
    for (double x = -30.0; x <= 130.0; x += 0.7)
        for (double y = -30.0; y <= 130.0; y += 0.9) queries.push_back(Point3D{x, y, 0.0});
    queries.push_back(Point3D{1e9, -1e9, 0.0});
    // The remainders scatter the centres over 0 to 99 in a repeatable way, with radii from 1 to 7.
    // For i = 3 the circle is at (11, 59) with radius 4 and adds the rim points (15, 59) and (11,
    // 63) and the box corner (7, 55).
    for (int i = 0; i < 60; ++i) {
        const double cx = (i * 37) % 100, cy = (i * 53) % 100, r = 1.0 + i % 7;
        set.addCircle(cx, cy, 5.0, r);
        for (const Point3D& q : {Point3D{cx + r, cy, 0}, Point3D{cx - r, cy - r, 0}, Point3D{cx, cy + r, 0}})
            queries.push_back(q);
    }
    check("circles");
    Handle path = pointHandle({{-20, -20, 0}, {40, 10, 3}, {60, 90, 1}, {110, 95, 0}});
    set.addBandPath(path, 4, 2.5);
    disposeHandle(path);
    // This point and the next lie exactly the band width of 2.5 beyond the path's two ends, at the
    // limit of its reach.
    queries.push_back(Point3D{-22.5, -20, 0});
    queries.push_back(Point3D{112.5, 95, 0});
    check("with a ridge path");
    // A triangle whose first corner is repeated to make five entries, so the ring also has an edge
    // of length zero.
    Handle ring = pointHandle({{70, 0, 0}, {95, 5, 0}, {90, 30, 0}, {70, 0, 0}, {70, 0, 0}});
    set.addPolygon(85, 10, 2, ring, 5);
    disposeHandle(ring);
    PointItem before, after;
    before.position = Point3D{5, 120, 0};
    after.position = Point3D{15, 118, 1};
    set.addPointPair(before, after, 3.0);
    queries.push_back(Point3D{95, 5, 0});
    // Exactly 3 from the position before the move, thus on the rim of its radius.
    queries.push_back(Point3D{2, 120, 0});
    check("with a polygon and a moved point");
    set.clear();
    EXPECT_EQ(set.containsPoint(0, 0, 0), 0);
    // Far from everything asked or added before, so a grid kept from before the clear would not
    // cover this circle.
    set.addCircle(500, 500, 0, 2.0);
    EXPECT_EQ(set.containsPoint(501, 500, 0), 1);
    EXPECT_EQ(set.containsPoint(0, 0, 0), 0);
}

TEST(FeatureGeometrySetTest, DeliveryRefusesABadIndexOrAListWithoutStorage) {
    FeatureGeometrySet set;
    set.addCircle(0, 0, 0, 1.0);
    Delivered d;
    SampleVertexList list;
    // Index 0 is valid here, so the refusal comes from the list, which has no storage yet.
    EXPECT_EQ(set.deliverSamples(false, 0, list, &Delivered::collect, &d), -1);
    ASSERT_TRUE(list.setSize(5, 5));
    // The count is set to 0 so that the appended vertex is the list's only entry, as the single
    // delivery at the end confirms.
    list._count = 0;
    SampleVertex v;
    ASSERT_TRUE(list.append(v));
    // The set holds one element, so 1 is the first index past the end.
    EXPECT_EQ(set.deliverSamples(false, 1, list, &Delivered::collect, &d), -1);
    EXPECT_EQ(set.deliverSamples(false, -1, list, &Delivered::collect, &d), -1);
    // The refused calls must not have reached the callback even once.
    EXPECT_TRUE(d.samples.empty());
    EXPECT_EQ(set.deliverSamples(true, 0, list, &Delivered::collect, &d), 1);
    EXPECT_EQ(d.samples.size(), 1u);
}

class DocumentFeatureGeometryTest : public InsertionDocumentTest {
protected:
    DocumentFeatureGeometryTest() : InsertionDocumentTest(false) {}
};

TEST_F(DocumentFeatureGeometryTest, TheDocumentOwnsAnEmptySet) {
    ASSERT_NE(doc_.featureGeometry, nullptr);
    EXPECT_TRUE(doc_.featureGeometry->isEmpty());
    // Filled here, freed when the fixture releases the document (the
    // sanitizer build reports a leak otherwise).
    doc_.featureGeometry->addCircle(1, 1, 1, 2.0);
    Handle path = pointHandle({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}});
    doc_.featureGeometry->addBandPath(path, 3, 1.0);
    disposeHandle(path);
    // One circle and the two bands of the three-point path.
    EXPECT_EQ(doc_.featureGeometry->elementCount(), 3);
}

}  // namespace
