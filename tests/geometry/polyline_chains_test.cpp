// Polyline chains: the container, path directions, fillets, splicing and the
// chain body in the record stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "records/vertex_lists.h"
#include "geometry/polyline_chains.h"

namespace {

CurveSegment line(double x1, double y1, double x2, double y2) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = Point3D{x1, y1, 0.0};
    s.end = Point3D{x2, y2, 0.0};
    return s;
}

// Counterclockwise arc about (cx, cy) from angle a0 to a1 (degrees).
CurveSegment arc(double cx, double cy, double r, double a0, double a1) {
    // The end points are computed from the angles, so the stored ends and the stored angles agree.
    // An end angle may pass 360 to stay above the start: arc(10, 5, 5, 270, 450) runs from (10,0)
    // through (15,5) to (10,10).
    CurveSegment s;
    s.kind = kSegmentArc;
    s.centre = Point3D{cx, cy, 0.0};
    s.radius = r;
    s.startAngle = a0;
    s.endAngle = a1;
    s.start = Point3D{cx + r * std::cos(a0 * M_PI / 180), cy + r * std::sin(a0 * M_PI / 180), 0.0};
    s.end = Point3D{cx + r * std::cos(a1 * M_PI / 180), cy + r * std::sin(a1 * M_PI / 180), 0.0};
    return s;
}

CurveSegmentList chainOf(const std::vector<CurveSegment>& segments) {
    // Room for five with a step of five, so the short chains used here fit without growing. The
    // append is checked with EXPECT because ASSERT needs a function that returns nothing.
    CurveSegmentList c(5, 5);
    for (const CurveSegment& s : segments) EXPECT_TRUE(c.append(s));
    return c;
}

// The tolerance applies to each axis by itself, and z is not looked at.
bool near(const Point3D& p, double x, double y) {
    return std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9;
}

// Every segment continues the path of the one before it, and the path runs
// from `from` to `to`.
void expectConnected(const CurveSegmentList& c, Point2D from, Point2D to) {
    // A lone segment has no joint to tell its direction by, so segmentDirection would fail for it.
    ASSERT_GE(c.count(), 2);
    Point3D joint{};
    for (int k = 0; k < c.count(); ++k) {
        bool forward = false;
        ASSERT_TRUE(c.segmentDirection(k, forward)) << "segment " << k;
        const CurveSegment& s = *c.at(k);
        // The head is the end where the path enters the segment. For a segment stored backward
        // that is its end point, and the path leaves through its start.
        const Point3D& head = forward ? s.start : s.end;
        if (k == 0)
            EXPECT_TRUE(near(head, from.x, from.y)) << head.x << "," << head.y;
        else
            EXPECT_TRUE(std::fabs(head.x - joint.x) < 1e-8 && std::fabs(head.y - joint.y) < 1e-8) << k;
        // Carried to the next round as the point the next head must meet; after the loop it is
        // where the whole path ends.
        joint = forward ? s.end : s.start;
    }
    EXPECT_TRUE(near(joint, to.x, to.y)) << joint.x << "," << joint.y;
}

TEST(ChainContainer, CapacityStepAndGrowth) {
    // The constructor limits what it is given: 20000 becomes a capacity of 9999 and a step of 999
    // becomes 256.
    CurveSegmentList big(20000, 999);
    EXPECT_EQ(big.capacity(), 9999);
    EXPECT_EQ(big.step(), 256);

    // With a step of 0 the chain cannot grow, so the third append is refused and the two stored
    // segments stay.
    CurveSegmentList fixed(2, 0);
    EXPECT_TRUE(fixed.append(line(0, 0, 1, 0)));
    EXPECT_TRUE(fixed.append(line(1, 0, 2, 0)));
    EXPECT_FALSE(fixed.append(line(2, 0, 3, 0)));
    EXPECT_EQ(fixed.count(), 2);

    // The sixth append exceeds the five places and adds one step, 5 + 5 = 10. The first and last
    // segments are read back to show that growing kept the old ones.
    CurveSegmentList growing(5, 5);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(growing.append(line(i, 0, i + 1, 0)));
    EXPECT_EQ(growing.capacity(), 10);
    EXPECT_EQ(growing.at(5)->end.x, 6.0);
    EXPECT_EQ(growing.at(0)->start.x, 0.0);

    // A capacity of 0 means no storage, and the step of 5 does not help: the append fails instead
    // of allocating.
    CurveSegmentList none(0, 5);
    EXPECT_FALSE(none.hasStorage());
    EXPECT_FALSE(none.append(line(0, 0, 1, 0)));

    // The target's own capacity of 3 is too small for six segments, so assignment has to take over
    // the source's capacity as well as its contents.
    CurveSegmentList copy(3, 1);
    copy = growing;
    EXPECT_EQ(copy.capacity(), 10);
    EXPECT_EQ(copy.count(), 6);
    EXPECT_EQ(copy.at(3)->start.x, 3.0);
}

TEST(ChainDirection, JointRuleDecidesEachSegment) {
    // A direction follows from the joint shared with a neighbour. In the first case the lines meet
    // at (1,0), which is the end of both, so the first runs forward and the second backward. In
    // the last case the arc starts at (10,0) and ends at (10,10), which makes all three forward.
    struct Case {
        std::vector<CurveSegment> segs;
        std::vector<int> expected;  // 1 forward, 0 backward, -1 fails
    } cases[] = {
        {{line(0, 0, 1, 0), line(2, 0, 1, 0)}, {1, 0}},
        {{line(1, 0, 0, 0), line(1, 0, 2, 0), line(3, 0, 2, 0)}, {0, 1, 0}},
        {{line(0, 0, 1, 0), line(5, 5, 6, 6), line(6, 6, 7, 7)}, {0, -1, -1}},  // broken after 0
        {{line(0, 0, 1, 0)}, {-1}},
        {{line(0, 0, 10, 0), arc(10, 5, 5, 270, 450), line(10, 10, 0, 10)}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const CurveSegmentList chain = chainOf(c.segs);
        for (int k = 0; k < static_cast<int>(c.expected.size()); ++k) {
            bool forward = false;
            const bool ok = chain.segmentDirection(k, forward);
            EXPECT_EQ(ok, c.expected[k] >= 0) << k;
            // On failure only the return value counts, so the direction is compared only when one
            // was found.
            if (ok) {
                EXPECT_EQ(forward, c.expected[k] == 1) << k;
            }
        }
        // One past the last segment and -1 both fail rather than reading outside the chain.
        bool f;
        EXPECT_FALSE(chain.segmentDirection(static_cast<int>(c.segs.size()), f));
        EXPECT_FALSE(chain.segmentDirection(-1, f));
    }
}

TEST(ChainFillet, RightAngleCornerGetsTheArcAboutMinusTwoTwo) {
    // The path comes in along the x axis and turns left up the y axis. A circle of radius 2
    // touching both lines inside the turn has its centre at (-2,2); it touches the first line at
    // (-2,0), at -90 degrees, and the second at (0,2), at 0 degrees.
    CurveSegmentList chain = chainOf({line(-10, 0, 0, 0), line(0, 0, 0, 10)});
    CurveSegment fillet;
    ASSERT_TRUE(chain.filletByRadius(2.0, 0, 1, fillet));
    EXPECT_EQ(fillet.kind, kSegmentArc);
    EXPECT_NEAR(fillet.centre.x, -2.0, 1e-9);
    EXPECT_NEAR(fillet.centre.y, 2.0, 1e-9);
    EXPECT_NEAR(fillet.radius, 2.0, 1e-12);
    EXPECT_NEAR(fillet.startAngle, -90.0, 1e-9);
    EXPECT_NEAR(fillet.endAngle, 0.0, 1e-9);
    EXPECT_TRUE(near(fillet.start, -2, 0));
    EXPECT_TRUE(near(fillet.end, 0, 2));

    // The insertion cuts both lines back to the touching points and puts the arc between them, so
    // two segments become three while the outer ends (-10,0) and (0,10) stay.
    ASSERT_TRUE(chain.insertFillet(0, 1, fillet));
    ASSERT_EQ(chain.count(), 3);
    EXPECT_TRUE(near(chain.at(0)->start, -10, 0));
    EXPECT_TRUE(near(chain.at(0)->end, -2, 0));
    EXPECT_EQ(chain.at(1)->kind, kSegmentArc);
    EXPECT_TRUE(near(chain.at(2)->start, 0, 2));
    EXPECT_TRUE(near(chain.at(2)->end, 0, 10));
    expectConnected(chain, {-10, 0}, {0, 10});
}

TEST(ChainFillet, CornersInEveryStorageDirectionStayConnected) {
    // For the line running into an arc, the centre lies 1 below the line, at y = -1, and 10 + 1 =
    // 11 from the arc's centre (20,0). That gives x = 20 - sqrt(121 - 1) = 20 - sqrt(120), about
    // 9.05. Both arcs of the last case reach the origin, at 60 and at 120 degrees.
    struct Case {
        std::vector<CurveSegment> segs;
        Point2D from, to;
        bool checkCentre;
        Point2D centre;  // of the fillet of radius 1
    } cases[] = {
        // Same corner, second segment stored backward.
        {{line(-10, 0, 0, 0), line(0, 10, 0, 0)}, {-10, 0}, {0, 10}, true, {-1, 1}},
        // The path the other way round (a clockwise turn).
        {{line(0, 10, 0, 0), line(0, 0, -10, 0)}, {0, 10}, {-10, 0}, true, {-1, 1}},
        // A corner inside a longer chain, between segments 1 and 2.
        {{line(-20, 0, -10, 0), line(-10, 0, 0, 0), line(0, 0, 10, 10), line(10, 10, 20, 10)},
         {-20, 0},
         {20, 10},
         false,
         {0, 0}},
        // A line running into an arc.
        {{line(0, 0, 10, 0), arc(20, 0, 10, 180, 270)}, {0, 0}, {20, -10}, true, {20 - std::sqrt(120.0), -1}},
        // Two arcs meeting at the origin at 60 degrees.
        {{arc(-5, -std::sqrt(75.0), 10, 30, 60), arc(5, -std::sqrt(75.0), 10, 120, 150)},
         {-5 + std::sqrt(75.0), -std::sqrt(75.0) + 5},
         {5 - std::sqrt(75.0), -std::sqrt(75.0) + 5},
         false,
         {0, 0}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        CurveSegmentList chain = chainOf(c.segs);
        // Only the chain of four has its corner between segments 1 and 2; in the others it is
        // between 0 and 1.
        const int i = c.segs.size() == 4 ? 1 : 0;
        CurveSegment fillet;
        ASSERT_TRUE(chain.filletByRadius(1.0, i, i + 1, fillet));
        // Two of the cases give no expected centre; for them the radius, the count and the joints
        // still have to hold.
        if (c.checkCentre) {
            EXPECT_NEAR(fillet.centre.x, c.centre.x, 1e-9);
            EXPECT_NEAR(fillet.centre.y, c.centre.y, 1e-9);
        }
        EXPECT_NEAR(fillet.radius, 1.0, 1e-12);
        const int before = chain.count();
        ASSERT_TRUE(chain.insertFillet(i, i + 1, fillet));
        EXPECT_EQ(chain.count(), before + 1);
        // Joints and outer ends are checked by following the path, so the test does not depend on
        // which way the fillet arc is stored relative to it.
        expectConnected(chain, c.from, c.to);
    }
}

// A corner needs two different segments that both exist: the same index twice, one past the end,
// -1 and an empty chain are all refused. The insertion refuses equal indices too and leaves the
// two lines as they were.
TEST(ChainFillet, BadIndicesFail) {
    CurveSegmentList chain = chainOf({line(-10, 0, 0, 0), line(0, 0, 0, 10)});
    CurveSegment fillet;
    EXPECT_FALSE(chain.filletByRadius(2.0, 0, 0, fillet));
    EXPECT_FALSE(chain.filletByRadius(2.0, 0, 2, fillet));
    EXPECT_FALSE(chain.filletByRadius(2.0, -1, 1, fillet));
    CurveSegmentList empty(5, 5);
    EXPECT_FALSE(empty.filletByRadius(2.0, 0, 1, fillet));
    EXPECT_FALSE(chain.insertFillet(1, 1, fillet));
    EXPECT_EQ(chain.count(), 2);
}

TEST(ChainSplice, ReplacementRunJoinsTheNeighbours) {
    // A straight path (0,0)-(30,0) whose middle piece is replaced by a bump.
    CurveSegmentList chain = chainOf({line(0, 0, 10, 0), line(10, 0, 20, 0), line(20, 0, 30, 0)});
    // The arc is stored counterclockwise from (18,0) to (12,0), so the path runs through it
    // backward. The bump's outer lines lie along the neighbours of the replaced piece.
    const CurveSegmentList bump = chainOf({line(0, 0, 12, 0), arc(15, 0, 3, 0, 180), line(18, 0, 30, 0)});
    int first = -1, last = -1;
    ASSERT_TRUE(chain.spliceReplacement(1, bump, first, last));
    // These are the indices of the new run inside the chain. The neighbours take part in it: the
    // first now ends at x = 12 and the third starts at x = 18, so with the arc between them the
    // count is still 3.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    ASSERT_EQ(chain.count(), 3);
    EXPECT_TRUE(near(chain.at(0)->start, 0, 0));
    EXPECT_TRUE(near(chain.at(0)->end, 12, 0));
    EXPECT_EQ(chain.at(1)->kind, kSegmentArc);
    EXPECT_TRUE(near(chain.at(2)->start, 18, 0));
    EXPECT_TRUE(near(chain.at(2)->end, 30, 0));
    expectConnected(chain, {0, 0}, {30, 0});
}

TEST(ChainSplice, TwoSegmentReplacementIsTakenWhole) {
    CurveSegmentList chain = chainOf({line(0, 0, 10, 0), line(10, 0, 20, 0), line(20, 0, 30, 0)});
    // With only two segments there is no middle piece to put between the neighbours. The pair
    // takes the place of all three old segments, and the new run is 0 to 1.
    const CurveSegmentList two = chainOf({line(0, 0, 5, 5), line(5, 5, 30, 0)});
    int first = -1, last = -1;
    ASSERT_TRUE(chain.spliceReplacement(1, two, first, last));
    EXPECT_EQ(chain.count(), 2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
}

TEST(ChainSplice, ReplacementThatMissesTheSegmentFailsAndKeepsTheChain) {
    CurveSegmentList chain = chainOf({line(0, 0, 10, 0), line(10, 0, 20, 0), line(20, 0, 30, 0)});
    // This path runs parallel to the chain, 5 above it, so it has no point in common with the
    // segment to be replaced.
    const CurveSegmentList other = chainOf({line(0, 5, 12, 5), line(12, 5, 18, 5), line(18, 5, 30, 5)});
    int first = -1, last = -1;
    EXPECT_FALSE(chain.spliceReplacement(1, other, first, last));
    ASSERT_EQ(chain.count(), 3);
    EXPECT_TRUE(near(chain.at(1)->start, 10, 0));
}

TEST(ChainQueries, KeyPointAtAJointNamesBothSegments) {
    const CurveSegmentList chain = chainOf({line(0, 0, 10, 0), line(10, 0, 10, 10)});
    Point2D p{10.2, 0.1};
    // -2 is neither a valid index nor the usual -1, so an output that was left unwritten would
    // show.
    int index = -2, second = -2;
    // The point is passed in and out: it moves from (10.2, 0.1) to the key point (10,0), about
    // 0.2236 away. That joint is the end of segment 0 and the start of segment 1, and both indices
    // come back.
    const double d = chain.nearestKeyPointIndex(p, index, second);
    EXPECT_NEAR(d, std::hypot(0.2, 0.1), 1e-12);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(p.x, 10.0);

    Point2D q{5, 3};
    int which = -2;
    // Here too the point is moved, from (5,3) to its foot (5,0) on the first line.
    EXPECT_NEAR(chain.distanceWithIndex(q, which), 3.0, 1e-12);
    EXPECT_EQ(which, 0);
    EXPECT_NEAR(q.y, 0.0, 1e-12);

    Point2D lo, hi;
    ASSERT_TRUE(chain.getBox(lo, hi));
    EXPECT_EQ(lo.x, 0.0);
    EXPECT_EQ(hi.y, 10.0);
}

TEST(ChainQueries, SharedGripPointsAppearOnce) {
    const CurveSegmentList chain = chainOf({line(0, 0, 10, 0), line(10, 0, 10, 10), arc(5, 10, 5, 0, 180)});
    // Three segments have six ends, but the two joints are each shared, which leaves four points.
    // Passing true adds one more.
    const auto without = chain.gripPoints(false);
    EXPECT_EQ(without.size(), 4u);  // (0,0) (10,0) (10,10) (0,10)
    EXPECT_EQ(chain.gripPoints(true).size(), 5u);
}

TEST(ChainQueries, ClassifyPointStopsAtTheSegmentThatMarksIt) {
    // The second line is stored from (3,0) to (1,0). The probe (1.6, 0) lies on it away from its
    // middle at x = 2 and sets 8, while (3, 2.5) is the middle of the third line and sets 4.
    const CurveSegmentList chain = chainOf({line(0, 0, 1, 0), line(3, 0, 1, 0), line(3, 0, 3, 5)});
    struct Case {
        Point2D p;
        bool found;
        int32_t flags;
    } cases[] = {{{1.6, 0}, true, 8}, {{3, 2.5}, true, 4}, {{7, 7}, false, 0}};
    for (const Case& c : cases) {
        ChainPointRecord record;
        record.point = c.p;
        EXPECT_EQ(chain.classifyPoint(record), c.found) << c.p.x;
        // The mask keeps only the bits 4 and 8; the record may carry others that do not matter
        // here.
        EXPECT_EQ(record.flags & 12, c.flags) << c.p.x;
    }
}

TEST(ChainConversion, LinesBecomePolylinePointsAlongThePath) {
    // The first two lines are stored against the path. The points still have to come out in path
    // order with each joint once, so three lines give 3 + 1 points.
    const CurveSegmentList chain = chainOf({line(1, 0, 0, 0), line(2, 0, 1, 0), line(2, 0, 2, 5)});
    VertexListItem poly{};
    // The kind is set before the list is initialised; a list of kind 9 is read back below as
    // Point3D vertices.
    poly.header.kind = 9;
    initVertexList(&poly);
    EXPECT_EQ(convertChain2Dinamic(chain, poly, 0.1), 4);
    ASSERT_EQ(poly.vertexCount, 4);
    const double expected[4][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 5}};
    for (int i = 0; i < 4; ++i) {
        Point3D p;
        getCurveVertex(&poly, &p, i);
        EXPECT_EQ(p.x, expected[i][0]) << i;
        EXPECT_EQ(p.y, expected[i][1]) << i;
    }
    freeVertexList(&poly);
}

// --- chain body ------------------------------------------------------------

CurveSegmentList sampleChain() {
    // Three segments stay within the capacity of 7, so no growth changes the 7 and 3 that the
    // tests expect in the header. Fractions, negative numbers, a z value and tags of both signs
    // give the fields distinct contents to carry.
    CurveSegmentList c(7, 3);
    CurveSegment a = line(1.5, -2.25, 3, 4);
    a.start.z = 101.5;
    a.tag = 77;
    c.append(a);
    CurveSegment b = arc(3, 0, 4, 90, 200);
    b.tag = -3;
    c.append(b);
    c.append(line(-0.75, 1.0e-3, 8e5, -6e5));
    return c;
}

TEST(ChainBody, WrittenAndReadBackIsByteIdenticalInBothOrders) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        const CurveSegmentList chain = sampleChain();
        const std::vector<uint8_t> bytes = encodeChainBody(chain, 1234, order);
        // A header of 32 bytes and 112 for each segment: 32 + 336 = 368.
        ASSERT_EQ(bytes.size(), 32u + 3 * 112u);
        CurveSegmentList back(0, 0);
        ASSERT_TRUE(decodeChainBody(bytes.data(), bytes.size(), order, back));
        EXPECT_EQ(back.count(), 3);
        EXPECT_EQ(back.capacity(), 7);
        EXPECT_EQ(back.step(), 3);
        EXPECT_EQ(back.at(0)->tag, 77);
        EXPECT_EQ(back.at(0)->start.z, 101.5);
        EXPECT_EQ(back.at(1)->endAngle, 200.0);
        // Encoding the decoded chain again covers the stored fields that are not compared one by
        // one above.
        EXPECT_EQ(encodeChainBody(back, 1234, order), bytes);
    }
}

TEST(ChainBody, HeaderFieldsSitAtTheirOffsets) {
    const CurveSegmentList chain = sampleChain();
    // The two bytes of 0x0102 differ, so a swapped order would be noticed; a value such as 0x0101
    // would hide it.
    const auto le = encodeChainBody(chain, 0x0102, ByteOrder::Little);
    const auto be = encodeChainBody(chain, 0x0102, ByteOrder::Big);
    RecordReader r(le.data(), le.size(), ByteOrder::Little);
    EXPECT_EQ(r.getI16(0), 0x0102);
    EXPECT_EQ(r.getI16(2), 96);
    // The length counts the header too: 32 + 3 * 112 = 368. The field at 28 holds the segment
    // bytes alone, 336.
    EXPECT_EQ(r.getI32(4), 32 + 336);
    EXPECT_EQ(r.getI32(8), 7);
    EXPECT_EQ(r.getI32(12), 3);
    EXPECT_EQ(r.getI32(16), 3);
    EXPECT_EQ(r.getI32(20), 112);
    EXPECT_EQ(r.getI32(24), 32);
    EXPECT_EQ(r.getI32(28), 336);
    // 96 fits in one byte, so big endian stores 0 and then 96, and little endian puts the 96
    // first.
    EXPECT_EQ(be[2], 0);
    EXPECT_EQ(be[3], 96);
    EXPECT_EQ(le[2], 96);
    EXPECT_NE(le, be);
}

// The bytes are taken by value, so the caller's good body stays intact for the next case. The
// value is written little endian, so the body must have been encoded that way.
std::vector<uint8_t> withField(std::vector<uint8_t> bytes, std::size_t offset, int32_t value) {
    RecordWriter w(bytes.data(), bytes.size(), ByteOrder::Little);
    w.putI32(offset, value);
    return bytes;
}

TEST(ChainBody, StoredCapacityAbove9999IsLimited) {
    // A capacity that is too large is cut down to the limit, not refused, as long as the count
    // still fits within it.
    const auto bytes = withField(encodeChainBody(sampleChain(), 1, ByteOrder::Little), 8, 20000);
    CurveSegmentList back(0, 0);
    ASSERT_TRUE(decodeChainBody(bytes.data(), bytes.size(), ByteOrder::Little, back));
    EXPECT_EQ(back.capacity(), 9999);
    EXPECT_EQ(back.count(), 3);
}

TEST(ChainBody, BodiesThatDoNotFitTheirBytesAreRefused) {
    const auto good = encodeChainBody(sampleChain(), 1, ByteOrder::Little);
    // Each case spoils the good 368-byte body in one or two fields or cuts it short. A count of 4
    // would need 32 + 4 * 112 = 480 bytes, and an element size of 200 would need 32 + 3 * 200 =
    // 632. The huge count also raises the capacity, so that the capacity alone cannot be what is
    // checked.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"count beyond the bytes", withField(good, 12, 4)},
        {"huge count", withField(withField(good, 12, 0x7fffffff), 8, 9999)},
        {"negative count", withField(good, 12, -1)},
        {"element size too small", withField(good, 20, 50)},
        {"element size beyond the bytes", withField(good, 20, 200)},
        {"header size too small", withField(good, 24, 8)},
        {"length beyond the bytes", withField(good, 4, 10000)},
        {"count above capacity", withField(good, 8, 2)},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"header only half there", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
    };
    for (const Case& c : cases) {
        // The chain holds one line beforehand, so a refused body that had already emptied or
        // changed it would be seen.
        CurveSegmentList chain = chainOf({line(0, 0, 1, 1)});
        // An exact-size heap copy, so that a read past the end is caught.
        std::vector<uint8_t> exact(c.bytes);
        EXPECT_FALSE(decodeChainBody(exact.data(), exact.size(), ByteOrder::Little, chain)) << c.what;
        ASSERT_EQ(chain.count(), 1) << c.what;
        EXPECT_EQ(chain.at(0)->end.x, 1.0) << c.what;
    }
}

TEST(ChainBody, EmptyChainRoundTrips) {
    CurveSegmentList empty(0, 4);
    const auto bytes = encodeChainBody(empty, 5, ByteOrder::Big);
    ASSERT_EQ(bytes.size(), 32u);
    // The target starts with a segment, so decoding an empty body has to clear it and not merely
    // leave it alone.
    CurveSegmentList back = chainOf({line(0, 0, 1, 1)});
    ASSERT_TRUE(decodeChainBody(bytes.data(), bytes.size(), ByteOrder::Big, back));
    EXPECT_EQ(back.count(), 0);
    EXPECT_EQ(encodeChainBody(back, 5, ByteOrder::Big), bytes);
}

}  // namespace

// A record copied as raw bytes leaves two chains on one storage; assigning
// one to the other must take only the count and step and free nothing.
TEST(ChainContainer, AssignBetweenChainsSharingStorage) {
    CurveSegmentList source(5, 5);
    ASSERT_TRUE(source.append(line(0, 0, 1, 0)));
    ASSERT_TRUE(source.append(line(1, 0, 2, 0)));
    // The buffer needs the alignment of the class, since it is used as one below. No constructor
    // runs on it, so no destructor may run either.
    alignas(CurveSegmentList) unsigned char raw[sizeof(CurveSegmentList)];
    std::memcpy(raw, static_cast<const void*>(&source), sizeof raw);
    CurveSegmentList& copy = *reinterpret_cast<CurveSegmentList*>(raw);
    // The copied bytes still say two segments. The third fits into the capacity of five, so the
    // storage does not move and the pointer in the copy stays valid.
    ASSERT_TRUE(source.append(line(2, 0, 3, 0)));  // room left: same storage
    ASSERT_TRUE(copy.assign(source));
    EXPECT_EQ(copy.count(), 3);
    EXPECT_EQ(copy.step(), 5);
    ASSERT_NE(copy.at(2), nullptr);
    EXPECT_EQ(copy.at(2)->end.x, 3.0);
    // The source's curves are still there (the storage was not released).
    ASSERT_NE(source.at(0), nullptr);
    EXPECT_EQ(source.at(0)->start.x, 0.0);
    EXPECT_EQ(source.at(2)->end.x, 3.0);
    // The raw copy is dropped without its destructor: it owns nothing.
}
