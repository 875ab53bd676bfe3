// Queries on lane segments: the strip against GEOS, point classes, snap and
// nearest-point distances over pieces and visible side parts, the crossings
// of two segments, and segments looked up in a list of lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "database/blocks.h"
#include "geometry/block_contents.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "geometry/item_snap_points.h"
#include "geometry/polyline_chains.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"
#include "geos_oracle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one.
DBLaneSegment straight(double x1, double y1, double x2, double y2, double width, std::int32_t id = 1) {
    DBLaneSegment s;
    s.header.itemId = id;
    EXPECT_TRUE(s.buildStraight({x1, y1, 0}, {x2, y2, 0}, width, true));
    s.calcBounds();
    return s;
}

// Centred on the origin, with a1 and a2 in degrees and a1 below a2; equal angles would give a
// circle. The left side gets radius - width / 2, the right side radius + width / 2.
DBLaneSegment bend(double radius, double a1, double a2, double width) {
    DBLaneSegment s;
    EXPECT_TRUE(s.buildArc({0, 0, 0}, radius, a1, a2, width, 0, 0, true));
    s.calcBounds();
    return s;
}

// The six corners in the order in which classifyPoints numbers a straight segment: 0 to 2 across
// the start from left to right, 3 to 5 across the end from right to left. Edge k runs from corner
// k to the next one, so edge 2 is the right side and edge 5 the left side.
std::vector<Point2D> stripRing(const DBLaneSegment& s) {
    return {{s.leftSide.start.x, s.leftSide.start.y},   {s.centreLine.start.x, s.centreLine.start.y},
            {s.rightSide.start.x, s.rightSide.start.y}, {s.rightSide.end.x, s.rightSide.end.y},
            {s.centreLine.end.x, s.centreLine.end.y},   {s.leftSide.end.x, s.leftSide.end.y}};
}

// Classifies one point; returns {class, number}.
std::pair<int, int> classify(const DBLaneSegment& s, double x, double y) {
    ClassifiedPointList list;
    EXPECT_TRUE(list.setSize(1, 1));
    ClassifiedPoint p;
    p.x = x;
    p.y = y;
    list.append(p);
    // The flags come back as 1 inside, 2 outside, 4 on a corner and 8 on an edge. The number says
    // which corner or edge, and is -1 inside and outside. Passing false turns off the skipping of
    // the segment's own points.
    EXPECT_TRUE(s.classifyPoints(list, false));
    return {list.elementAt(0)->flags, list.elementAt(0)->outlineIndex};
}

TEST(LaneSegmentStrip, StraightStripsEqualTheFlatCappedBufferOfTheCentreLine) {
    GeosOracle geos;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-500.0, 500.0);
    std::uniform_real_distribution<double> width(0.1, 40.0);
    int tested = 0;
    for (int i = 0; i < 10000; ++i) {
        const double x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng), w = width(rng);
        DBLaneSegment s;
        ASSERT_TRUE(s.buildStraight({x1, y1, 0}, {x2, y2, 0}, w, true));
        const auto ours = geos.polygon({{s.leftSide.start.x, s.leftSide.start.y},
                                        {s.leftSide.end.x, s.leftSide.end.y},
                                        {s.rightSide.end.x, s.rightSide.end.y},
                                        {s.rightSide.start.x, s.rightSide.start.y}});
        const auto theirs = geos.flatBuffer(geos.lineString({{x1, y1}, {x2, y2}}), w * 0.5);
        const double area = geos.area(theirs);
        // The tolerance scales with the strip: one 100 long and 10 wide has area 1000 and may
        // differ by 1e-6.
        ASSERT_LT(geos.symmetricDifferenceArea(ours, theirs), 1e-9 * area) << "segment " << i;
        ++tested;
    }
    EXPECT_EQ(tested, 10000);
}

TEST(LaneSegmentStrip, ABendsStripAreaIsItsRingSector) {
    GeosOracle geos;
    // The first three are quarter turns; in the third the centre is (-20, 5) and the radius 25, so
    // the sides have radii 22 and 28. The last turns by about 154.5 degrees at a radius of about
    // 20.5.
    const struct {
        Point3D p1, p2;
        double dx, dy, width;
    } cases[] = {{{0, 0, 0}, {10, 10, 0}, 1, 0, 2},
                 {{0, 0, 0}, {10, -10, 0}, 1, 0, 4},
                 {{5, 5, 0}, {-20, 30, 0}, 0, 1, 6},
                 {{0, 0, 0}, {1, 40, 0}, 1, 0.2, 1}};
    for (const auto& c : cases) {
        DBLaneSegment s;
        ASSERT_TRUE(s.buildBend(c.p1, c.p2, c.dx, c.dy, c.width, true));
        ASSERT_EQ(s.segmentKind, LaneSegmentShape::Bend);
        const double sweep = (s.centreLine.endAngle - s.centreLine.startAngle) * kPi / 180.0;
        const double Rl = s.leftSide.radius, Rr = s.rightSide.radius;
        EXPECT_NEAR(Rr - Rl, c.width, 1e-9);
        // The strip sampled finely: right side forward, left side back.
        std::vector<Point2D> ring;
        // With 4000 steps the straight pieces between samples take less than 1 part in 10 million
        // off the area, even at 154.5 degrees, far below the 1e-5 allowed.
        const int n = 4000;
        for (int k = 0; k <= n; ++k) {
            const double a = s.centreLine.startAngle * kPi / 180.0 + sweep * k / n;
            ring.push_back(
                {s.centreLine.centre.x + Rr * std::cos(a), s.centreLine.centre.y + Rr * std::sin(a)});
        }
        for (int k = n; k >= 0; --k) {
            const double a = s.centreLine.startAngle * kPi / 180.0 + sweep * k / n;
            ring.push_back(
                {s.centreLine.centre.x + Rl * std::cos(a), s.centreLine.centre.y + Rl * std::sin(a)});
        }
        // In the first case the sweep is pi / 2 and the radii are 9 and 11, so this is pi / 4 *
        // (121 - 81), about 31.4.
        const double expected = sweep / 2.0 * (Rr * Rr - Rl * Rl);
        EXPECT_NEAR(geos.area(geos.polygon(ring)), expected, 1e-5 * expected);
        // The sides' ends lie on the caps through the centre line's ends.
        EXPECT_NEAR(std::hypot(s.leftSide.start.x - s.centreLine.start.x,
                               s.leftSide.start.y - s.centreLine.start.y),
                    c.width / 2, 1e-9);
    }
}

// ------------------------------------------------------------------ point classes

TEST(LaneSegmentClasses, CornersEdgesAndCapsOfStraightsAndBends) {
    const DBLaneSegment s = straight(0, 0, 10, 0, 2);      // left y = 1, right y = -1
    EXPECT_EQ(classify(s, 0, -1), std::make_pair(4, 2));   // the right side's start
    EXPECT_EQ(classify(s, 5, -1), std::make_pair(8, 2));   // half way along the right side
    EXPECT_EQ(classify(s, 0, 0), std::make_pair(4, 1));    // the centre line's start
    EXPECT_EQ(classify(s, 0, 0.5), std::make_pair(8, 0));  // on the start cap
    EXPECT_EQ(classify(s, 10, 1), std::make_pair(4, 5));
    EXPECT_EQ(classify(s, 4, 1), std::make_pair(8, 5));
    EXPECT_EQ(classify(s, 4, 0.3), std::make_pair(1, -1));
    EXPECT_EQ(classify(s, 4, 1.3), std::make_pair(2, -1));
    EXPECT_EQ(classify(s, 11, 0), std::make_pair(2, -1));

    const DBLaneSegment b = bend(10, 0, 90, 2);           // left 9, right 11
    // Bends are numbered differently. Corners 0 and 1 are the left and right starts, 2 and 3 the
    // left and right ends; edges 0 to 3 are the start cap, right side, end cap and left side. The
    // centre line's start is no corner here, so it gives 8, where the straight segment gave 4.
    EXPECT_EQ(classify(b, 10, 0), std::make_pair(8, 0));  // the centre start is on the start cap
    EXPECT_EQ(classify(b, 9, 0), std::make_pair(4, 0));
    EXPECT_EQ(classify(b, 11, 0), std::make_pair(4, 1));
    EXPECT_EQ(classify(b, 0, 9), std::make_pair(4, 2));
    EXPECT_EQ(classify(b, 0, 11), std::make_pair(4, 3));
    const double r = 11 / std::sqrt(2.0);
    EXPECT_EQ(classify(b, r, r), std::make_pair(8, 1));
    EXPECT_EQ(classify(b, 0, 10.5), std::make_pair(8, 2));
    EXPECT_EQ(classify(b, 9 / std::sqrt(2.0), 9 / std::sqrt(2.0)), std::make_pair(8, 3));
    // (7, 7) is about 9.9 from the centre, between 9 and 11, and (6, 6) about 8.5. (7, -7) is at
    // 9.9 again but at -45 degrees, outside the sweep from 0 to 90.
    EXPECT_EQ(classify(b, 7, 7), std::make_pair(1, -1));
    EXPECT_EQ(classify(b, 6, 6), std::make_pair(2, -1));   // inside the inner radius
    EXPECT_EQ(classify(b, 7, -7), std::make_pair(2, -1));  // outside the sweep

    // Equal angles build a circle, a shape that classifyPoints refuses, here even with an empty
    // list.
    DBLaneSegment circle;
    ASSERT_TRUE(circle.buildArc({0, 0, 0}, 10, 0, 0, 2, 0, 0, true));
    ClassifiedPointList list;
    EXPECT_FALSE(circle.classifyPoints(list, false));
}

TEST(LaneSegmentClasses, SkipOwnLeavesTheSegmentsOwnPointsUnmarked) {
    const DBLaneSegment s = straight(0, 0, 10, 0, 2, 42);
    ClassifiedPointList list;
    ASSERT_TRUE(list.setSize(2, 2));
    ClassifiedPoint own;
    own.x = 5;
    own.ownerId = 42;
    // Stale marks that skipping has to wipe: the own point must end as 0 and -1, not as it came
    // in. The other point differs only in its owner and is classified as inside.
    own.flags = 8;
    own.outlineIndex = 3;
    ClassifiedPoint other = own;
    other.ownerId = 41;
    list.append(own);
    list.append(other);
    ASSERT_TRUE(s.classifyPoints(list, true));
    EXPECT_EQ(list.elementAt(0)->flags, 0);
    EXPECT_EQ(list.elementAt(0)->outlineIndex, -1);
    EXPECT_EQ(list.elementAt(1)->flags, 1);
}

TEST(LaneSegmentClasses, RandomPointsAgreeWithGeosAndTheRingSector) {
    GeosOracle geos;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> width(0.5, 8.0);
    int straightPoints = 0;
    for (int i = 0; i < 500; ++i) {
        const DBLaneSegment s = straight(50 * u(rng), 50 * u(rng), 50 * u(rng), 50 * u(rng), width(rng));
        const std::vector<Point2D> ring = stripRing(s);
        const auto poly = geos.polygon(ring);
        std::vector<Point2D> points;
        // These twelve points lie on the outline, at the corners and edge middles that the eight
        // random points below would hardly ever hit.
        for (int k = 0; k < 6; ++k) {
            points.push_back(ring[k]);  // every vertex and every edge's middle
            const Point2D& n = ring[(k + 1) % 6];
            points.push_back({(ring[k].x + n.x) / 2, (ring[k].y + n.y) / 2});
        }
        for (int k = 0; k < 8; ++k) points.push_back({60 * u(rng), 60 * u(rng)});
        for (const Point2D& p : points) {
            const auto [cls, number] = classify(s, p.x, p.y);
            const int where = geos.locate(poly, p.x, p.y, 1e-7);
            if (where == 0) {
                EXPECT_TRUE(cls == 4 || cls == 8) << i;
            } else {
                EXPECT_EQ(cls, where == 1 ? 1 : 2) << i << " at " << p.x << ", " << p.y;
                EXPECT_EQ(number, -1);
            }
            ++straightPoints;
        }
    }
    int bendPoints = 0;
    for (int i = 0; i < 500; ++i) {
        const double w = width(rng);
        // The radius is at least w + 5, so the inner radius is at least w / 2 + 5 and the build is
        // not refused for its width.
        const double radius = w + 5 + 20 * std::fabs(u(rng));
        const double a1 = 180 * u(rng);
        // The sweep lies between 5 and 175 degrees, so the angles are not equal and no circle is
        // built.
        const double a2 = a1 + 5 + 170 * std::fabs(u(rng));
        const DBLaneSegment b = bend(radius, a1, a2, w);
        const double rl = b.leftSide.radius, rr = b.rightSide.radius;
        for (int k = 0; k < 20; ++k) {
            const double d = (rr + 3) * std::fabs(u(rng));
            const double a = (a1 + 180 * u(rng)) * kPi / 180;
            const double x = d * std::cos(a), y = d * std::sin(a);
            // fmod keeps the sign of its first argument, so a negative remainder is lifted by a
            // full turn. With a1 = 170 and a point at -170 degrees, -340 becomes 20, that is 20
            // degrees past the start.
            double turn = std::fmod(a * 180 / kPi - a1, 360.0);
            if (turn < 0) turn += 360;
            const bool inSweep = turn < a2 - a1;
            const double margin = 1e-6;
            // Points this close to a side or cap can fall either way by rounding, or get class 4
            // or 8, which the check below does not accept.
            const bool nearEdge = std::fabs(d - rl) < margin || std::fabs(d - rr) < margin ||
                                  std::fabs(turn) < 1e-6 || std::fabs(turn - (a2 - a1)) < 1e-6;
            if (nearEdge) continue;
            const bool inside = inSweep && d > rl && d < rr;
            EXPECT_EQ(classify(b, x, y).first, inside ? 1 : 2) << i << " d " << d << " turn " << turn;
            ++bendPoints;
        }
    }
    // The straights give 500 * 14 = 7000 points, so more than 3000 of the 10000 bend points must
    // have been checked too. This catches a skip rule that drops too many.
    EXPECT_GT(straightPoints + bendPoints, 10000);
}

// ------------------------------------------------------------------ distances

// Left side y = 1 with a visible part from x = 2 to x = 8.
void addVisiblePart(DBLaneSegment& s) {
    // The third value is the fraction along the side, 2 / 10 and 8 / 10; the last is 1 where the
    // visible part begins and 0 where it ends. A failed ASSERT leaves only this helper, not the
    // calling test.
    ASSERT_TRUE(s.leftLinks.reset(5, 5));
    s.leftLinks.append(LinkPoint{2, 1, 0.2, 1});
    s.leftLinks.append(LinkPoint{8, 1, 0.8, 0});
}

TEST(LaneSegmentDistances, SnapAndNearestPointsOverThePieces) {
    DBLaneSegment s = straight(0, 0, 10, 0, 2);
    // The queries overwrite the point they are given with the point they find, hence a fresh one
    // for each call.
    Point2D p{9.7, -1.2};
    EXPECT_NEAR(s.distanceTo(p), std::hypot(0.3, 0.2), 1e-12);  // the right side's end
    EXPECT_NEAR(p.x, 10.0, 1e-12);
    EXPECT_NEAR(p.y, -1.0, 1e-12);

    Point2D q{3.0, 1.2};
    ItemHit hit;
    EXPECT_NEAR(s.nearestPoint(q, hit, 0), 0.2, 1e-12);  // on the whole left side
    EXPECT_NEAR(q.x, 3.0, 1e-12);
    EXPECT_NEAR(q.y, 1.0, 1e-12);
    EXPECT_EQ(hit.kind, kSegmentLine);
    EXPECT_NEAR(hit.start.y, 1.0, 1e-12);

    // With link points the left side counts only from x = 2 to 8.
    addVisiblePart(s);
    // On the whole side the nearest point would be (1, 1), at 0.2. The visible part starts at (2,
    // 1), so the distance is about 1.02, still less than the 1.2 to the centre line.
    Point2D r{1.0, 1.2};
    ItemHit hit2;
    const double d = s.nearestPoint(r, hit2, 0);
    EXPECT_NEAR(d, std::hypot(1.0, 0.2), 1e-9);
    EXPECT_NEAR(r.x, 2.0, 1e-9);
    Point2D h{1.0, 1.2};
    EXPECT_NEAR(s.hitDistance(h), std::hypot(1.0, 0.2), 1e-9);

    // Ties keep the earlier piece: a point on the centre line's start.
    Point2D tie{0, 0};
    ItemHit hit3;
    EXPECT_EQ(s.nearestPoint(tie, hit3, 0), 0.0);
    EXPECT_EQ(hit3.start.y, 0.0);

    // A segment without a shape has no piece to offer: the distance is kHugeValue and the point is
    // not moved.
    DBLaneSegment empty;
    Point2D none{1, 1};
    EXPECT_EQ(empty.distanceTo(none), kHugeValue);
    EXPECT_EQ(none.x, 1.0);
}

TEST(LaneSegmentDistances, TheItemSnapSearchReachesLaneSegments) {
    DBLaneSegment s = straight(0, 0, 10, 0, 2);
    Point2D p{10.2, 1.1};
    EXPECT_NEAR(nearestItemSnapPoint(&s.header, p, false), std::hypot(0.2, 0.1), 1e-12);
    EXPECT_NEAR(p.x, 10.0, 1e-12);
    EXPECT_NEAR(p.y, 1.0, 1e-12);
    Point2D q{4.0, -1.3};
    ItemHit hit;
    EXPECT_NEAR(nearestPointOnItemDefault(&s.header, q, hit), 0.3, 1e-12);
    EXPECT_NEAR(q.y, -1.0, 1e-12);
    EXPECT_EQ(hit.kind, kSegmentLine);

    // A block's lane-segment member snaps too.
    BlockItem block{};
    block.header.kind = Kind::Block;
    initBlockRecord(&block);
    addItemToBlock(&block, &s.header);
    // Lane segments go into list 14 of a block. Checking the count first tells a member that was
    // not added from a wrong distance below.
    ASSERT_EQ(block.lists[14].count, 1);
    Point2D r{-0.1, -1.2};
    EXPECT_NEAR(nearestBlockSnapPoint(&block, r, false, 0, 0), std::hypot(0.1, 0.2), 1e-12);
    EXPECT_NEAR(r.y, -1.0, 1e-12);
    freeBlockRecord(&block);
}

TEST(LaneSegmentDistances, CheckSplitPointsAddsTheCappedEnds) {
    DBLaneSegment s = straight(0, 0, 10, 0, 2);
    EXPECT_TRUE(s.checkSplitPoints());  // no link points
    EXPECT_EQ(s.leftLinks._count, 0);
    s.props.flags |= LaneSegmentFlag::CapAtStart;
    ASSERT_TRUE(s.leftLinks.reset(5, 5));
    // The only link point ends a visible part that has no beginning. With the start capped, the
    // check has to put one in front of it, at the left side's start (0, 1).
    s.leftLinks.append(LinkPoint{6, 1, 0.6, 0});
    ASSERT_TRUE(s.checkSplitPoints());
    ASSERT_EQ(s.leftLinks._count, 2);
    EXPECT_NEAR(s.leftLinks.elementAt(0)->x, 0.0, 1e-12);
    EXPECT_EQ(s.leftLinks.elementAt(0)->flags & 9, 9);
}

// ------------------------------------------------------------------ two segments and lane lists

DBLane laneOf(std::int32_t id, std::initializer_list<DBLaneSegment> segments) {
    DBLane lane;
    lane.header.itemId = id;
    EXPECT_TRUE(lane.segments.reset(5, 5));
    for (const DBLaneSegment& s : segments) EXPECT_TRUE(lane.segments.append(s));
    return lane;
}

TEST(LaneSegmentLists, FetchAndLocateFindSegmentsByLaneAndSegmentId) {
    ElementList lanes;
    // Segment id 1 occurs in both lanes, so the search needs both ids. The position found is the
    // lane's place in the list, the index the segment's place in its lane.
    DBLane a = laneOf(4, {straight(0, 0, 10, 0, 2, 1), straight(10, 0, 20, 0, 2, 2)});
    DBLane b = laneOf(9, {straight(0, 5, 10, 5, 2, 1)});
    ASSERT_TRUE(lanes.appendRecord(&a.header, -1));
    ASSERT_TRUE(lanes.appendRecord(&b.header, -1));
    std::int32_t position = 0, index = 0;
    EXPECT_TRUE(locateLaneSegment(lanes, 4, 2, position, index));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(locateLaneSegment(lanes, 9, 1, position, index));
    EXPECT_EQ(position, 1);
    EXPECT_EQ(index, 0);
    // Lane 9 exists but has no segment 2: both results still become -1, not just the index.
    EXPECT_FALSE(locateLaneSegment(lanes, 9, 2, position, index));
    EXPECT_EQ(position, -1);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(locateLaneSegment(lanes, 5, 1, position, index));
    EXPECT_EQ(position, -1);

    DBLaneSegment out;
    ASSERT_TRUE(fetchLaneSegment(out, lanes, 4, 2));
    EXPECT_EQ(out.centreLine.start.x, 10.0);
    out.header.itemId = 77;
    EXPECT_FALSE(fetchLaneSegment(out, lanes, 4, 3));
    EXPECT_EQ(out.header.itemId, 77);
}

TEST(LaneSegmentLists, SegmentsMeetingAtAPointAreCollectedOnce) {
    const DBLaneSegment a = straight(0, 0, 10, 0, 2, 1);
    const DBLaneSegment b = straight(5, -5, 5, 5, 2, 3);
    NetEdge first, second;
    // Piece 0 is the centre line and 2 the right side, so a's line y = 0 meets b's line x = 6
    // once, at (6, 0). The lane ids 4 and 9 end up in the index fields of the two sides, the
    // segment ids in the id fields.
    ASSERT_EQ(intersectLaneSegmentPieces(4, a, 0, 9, b, 2, first, second), 1);
    EXPECT_NEAR(first.x, 6.0, 1e-12);  // b's right side runs at x = 6
    EXPECT_EQ(first.sideA.index, 4);
    EXPECT_EQ(first.sideA.id, 1);
    EXPECT_EQ((first.sideA.flags & kNetEdgePieceMask) >> kNetEdgePieceShift, 0);
    EXPECT_EQ(first.sideB.index, 9);
    EXPECT_EQ(first.sideB.id, 3);
    EXPECT_EQ((first.sideB.flags & kNetEdgePieceMask) >> kNetEdgePieceShift, 2);
    EXPECT_TRUE(first.sideB.flags & NetEdgeSideFlag::OnCurve);

    ElementList lanes;
    DBLane la = laneOf(4, {a});
    DBLane lb = laneOf(9, {b});
    ASSERT_TRUE(lanes.appendRecord(&la.header, -1));
    ASSERT_TRUE(lanes.appendRecord(&lb.header, -1));
    EdgeList edges;
    ASSERT_TRUE(edges.reset(5, 5));
    edges.append(first);
    edges.append(first);  // the same crossing twice
    // The same two segments at another place: x = 50 is not the point asked for, so this edge must
    // add nothing.
    NetEdge away = first;
    away.x = 50;
    edges.append(away);
    LaneSegmentList segments;
    CurveSegmentList pieces;
    // Both edges at (6, 0) name the same two segments, and each segment is taken once. The pieces
    // come in the same order as the segments, so entry 1 is b with its right side.
    EXPECT_EQ(collectSegmentsAtPoint(edges, lanes, 6.0, 0.0, segments, &pieces), 2);
    ASSERT_EQ(pieces.count(), 2);
    EXPECT_EQ(segments.elementAt(1)->header.itemId, 3);
    EXPECT_EQ(pieces.at(1)->start.x, b.rightSide.start.x);
    EdgeList none;
    // An empty edge list gives -1, not 0.
    EXPECT_EQ(collectSegmentsAtPoint(none, lanes, 6.0, 0.0, segments, nullptr), -1);
}

// ------------------------------------------------------------------ strip overlap

TEST(LaneSegmentOverlap, CleanCrossingsDoNotOverlapStripsInsideOthersDo) {
    const DBLaneSegment wide = straight(0, 0, 20, 0, 8);  // y from -4 to 4
    // Enters the wide strip at y = -4 and leaves it at y = 4 with both ends outside, which does
    // not count as an overlap. It is asked both ways round because the order of the arguments must
    // not matter.
    const DBLaneSegment across = straight(10, -10, 10, 10, 2);
    EXPECT_FALSE(segmentsIntersect(wide, across));
    EXPECT_FALSE(segmentsIntersect(across, wide));
    const DBLaneSegment shortOne = straight(10, -3, 10, 3, 1);  // shorter than the wide one is wide
    EXPECT_TRUE(segmentsIntersect(wide, shortOne));
    EXPECT_TRUE(segmentsIntersect(shortOne, wide));
    const DBLaneSegment inside = straight(5, 1, 12, 1, 1);  // wholly inside
    EXPECT_TRUE(segmentsIntersect(wide, inside));
    EXPECT_TRUE(segmentsIntersect(inside, wide));
    const DBLaneSegment apart = straight(0, 10, 20, 10, 8);  // boxes 2 apart
    EXPECT_FALSE(segmentsIntersect(wide, apart));
    const DBLaneSegment nearly = straight(20 + 2e-8, 0, 30, 0, 8);
    EXPECT_FALSE(segmentsIntersect(wide, nearly));
}

TEST(LaneSegmentOverlap, TheSmallTests) {
    // The boxes hold the lower corner's x and y, then the upper corner's. The touching one shares
    // only the line x = 10 with this one, from y = 2 to 5, and no area.
    const double a[4] = {0, 0, 10, 10};
    const double touching[4] = {10, 2, 20, 5};
    const double overlapping[4] = {5, 5, 20, 20};
    const double apart[4] = {10 + 2e-8, 20, 30, 30};
    EXPECT_EQ(segmentBoxesOverlap(a, overlapping), BoxContact::Overlap);
    EXPECT_EQ(segmentBoxesOverlap(a, touching), BoxContact::EdgeLine);
    EXPECT_EQ(segmentBoxesOverlap(a, apart), BoxContact::Apart);
    const DBLaneSegment s = straight(0, 0, 10, 0, 2);
    EXPECT_EQ(classifyPointInSegment(5, 0.5, s), StripPosition::Inside);
    EXPECT_EQ(classifyPointInSegment(5, 1, s), StripPosition::OnOutline);
    EXPECT_EQ(classifyPointInSegment(5, 2, s), StripPosition::Outside);
    CurveSegment cap;
    cap.kind = kSegmentLine;
    // Crosses the left side, y = 1, at x = 3. With its end raised to y = 1.5 further down, it
    // stops above the side and the count falls to 0.
    cap.start = {3, 2, 0};
    cap.end = {3, -2, 0};
    EXPECT_EQ(countCurveCrossings(s.leftSide, cap), 1);
    cap.end = {3, 1.5, 0};
    EXPECT_EQ(countCurveCrossings(s.leftSide, cap), 0);
    const Point2D m = midPointBetween(s.centreLine, {2, 0}, {6, 0});
    EXPECT_NEAR(m.x, 4.0, 1e-12);
    EXPECT_NEAR(m.y, 0.0, 1e-12);
}

TEST(LaneSegmentDamage, AZeroLengthSegmentAnswersWithoutHarm) {
    // As a damaged file could hold it: the pieces of no length, a bend of
    // no radius, link points on them.
    for (int shape : {LaneSegmentShape::Straight, LaneSegmentShape::Bend}) {
        SCOPED_TRACE(shape);
        DBLaneSegment s;
        s.segmentKind = shape;
        for (CurveSegment* piece : {&s.centreLine, &s.leftSide, &s.rightSide}) {
            // The number of the shape serves as the kind of the pieces too, and their start, end
            // and centre fall together in one point.
            piece->kind = shape;
            piece->start = piece->end = piece->centre = {3, 4, 0};
        }
        s.centreLine.endAngle = 90;
        ASSERT_TRUE(s.leftLinks.reset(5, 5));
        s.leftLinks.append(LinkPoint{3, 4, 0, 1});
        s.leftLinks.append(LinkPoint{3, 4, 0, 0});
        s.props.flags |= LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd;
        Point2D p{10, 10};
        ItemHit hit;
        // A NaN distance fails this check as well, since comparisons with NaN are false. The point
        // is set again before the next query because a query may move it.
        EXPECT_GE(s.distanceTo(p), 0.0);
        p = {10, 10};
        EXPECT_GE(s.nearestPoint(p, hit, 0), 0.0);
        p = {10, 10};
        EXPECT_GE(s.hitDistance(p), 0.0);
        // The strip has shrunk to the point (3, 4), which counts as outline and not as inside.
        EXPECT_EQ(classifyPointInSegment(3, 4, s), StripPosition::OnOutline);
        EXPECT_EQ(classifyPointInSegment(9, 9, s), StripPosition::Outside);
        s.calcBounds();
        // This strip covers (3, 4), which is about 0.71 from its centre line against a half width
        // of 1, so the boxes alone cannot rule out an overlap. The results below are dropped: the
        // calls only have to return.
        const DBLaneSegment other = straight(0, 0, 10, 10, 2);
        (void)segmentsIntersect(s, other);
        (void)segmentsIntersect(other, s);
        (void)s.checkSplitPoints();
        (void)s.restoreEdgeEnds(3);
        ElementList out;
        (void)laneToOutlineElements(s, out, true);
    }
}

}  // namespace
