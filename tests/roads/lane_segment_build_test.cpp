// Building lane segments (straight, bend, arc, restored side ends) and the
// road and path settings they carry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "database/document_record.h"
#include "database/document_tables_fixture.h"
#include "records/feature_records.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The fields a refused build must leave alone, as raw bytes of the pieces
// and the numbers around them.
struct Snapshot {
    // The pieces are copied by value in the initialiser list. The half widths are an array, which
    // cannot be initialised from another array, so memcpy fills them in the body.
    explicit Snapshot(const DBLaneSegment& s)
        : kind(s.segmentKind),
          flags(s.props.flags),
          centre(s.centreLine),
          left(s.leftSide),
          right(s.rightSide) {
        std::memcpy(half, s.halfWidths, sizeof half);
    }
    // Compares the pieces and half widths by bytes, so a 0.0 rewritten as -0.0 counts as a change
    // and an untouched NaN counts as the same. Fields outside the snapshot, such as the slopes,
    // are not checked.
    bool same(const DBLaneSegment& s) const {
        return kind == s.segmentKind && flags == s.props.flags &&
               !std::memcmp(&centre, &s.centreLine, sizeof centre) &&
               !std::memcmp(&left, &s.leftSide, sizeof left) &&
               !std::memcmp(&right, &s.rightSide, sizeof right) &&
               !std::memcmp(half, s.halfWidths, sizeof half);
    }
    std::int32_t kind;
    std::uint32_t flags;
    CurveSegment centre, left, right;
    double half[4];
};

double planDistance(const Point3D& a, const Point3D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(LaneSegmentBuild, AStraightSegmentHasParallelSidesAndOneDirectionBit) {
    DBLaneSegment s;
    // Starts with the wrong direction bit and a cap bit: the build has to swap Backward for
    // Forward and must leave CapAtEnd as it is.
    s.props.flags = LaneSegmentFlag::Backward | LaneSegmentFlag::CapAtEnd;
    ASSERT_TRUE(s.buildStraight({1, 2, 5}, {1, 12, 7}, 4.0, true));
    EXPECT_EQ(s.segmentKind, LaneSegmentShape::Straight);
    EXPECT_EQ(s.centreLine.kind, kSegmentLine);
    // Heading +y: the left side lies at x - 2, the right side at x + 2.
    EXPECT_NEAR(s.leftSide.start.x, -1.0, 1e-12);
    EXPECT_NEAR(s.leftSide.end.y, 12.0, 1e-12);
    EXPECT_NEAR(s.rightSide.start.x, 3.0, 1e-12);
    EXPECT_EQ(s.leftSide.start.z, 5.0);
    EXPECT_EQ(s.rightSide.end.z, 7.0);
    for (double h : s.halfWidths) EXPECT_EQ(h, 2.0);
    EXPECT_EQ(s.width(), 4.0);
    EXPECT_EQ(s.props.flags, LaneSegmentFlag::Forward | LaneSegmentFlag::CapAtEnd);
    ASSERT_TRUE(s.buildStraight({0, 0, 0}, {3, 4, 0}, 0.0, false));  // width 0 keeps 4
    EXPECT_EQ(s.width(), 4.0);
    EXPECT_EQ(s.props.flags, LaneSegmentFlag::Backward | LaneSegmentFlag::CapAtEnd);
    // Along (3, 4), of length 5, the left normal is (-0.8, 0.6), so the side starts lie at (-1.6,
    // 1.2) and (1.6, -1.2), and hypot(3.2, 2.4) gives the full width 4.
    EXPECT_NEAR(planDistance(s.leftSide.start, s.rightSide.start), 4.0, 1e-12);
}

TEST(LaneSegmentBuild, RefusedBuildsChangeNothing) {
    DBLaneSegment fresh;
    const Snapshot empty(fresh);
    // Width 0 on a new segment has no width to keep.
    EXPECT_FALSE(fresh.buildStraight({0, 0, 0}, {10, 0, 0}, 0.0, true));
    EXPECT_FALSE(fresh.buildBend({0, 0, 0}, {10, 10, 0}, 1, 0, 0.0, true));
    EXPECT_FALSE(fresh.buildArc({0, 0, 0}, 10, 0, 90, 0.0, 0, 0, true));
    EXPECT_TRUE(empty.same(fresh));

    DBLaneSegment s;
    // A segment with a valid width and geometry, so that a refused build has something to spoil.
    // The cases share it: since a refusal must change nothing, the place of a case in the table
    // does not matter.
    ASSERT_TRUE(s.buildStraight({0, 0, 0}, {10, 0, 0}, 2.0, true));
    const Snapshot before(s);
    struct Case {
        const char* name;
        bool (*build)(DBLaneSegment&);
    };
    const Case cases[] = {
        {"negative width",
         [](DBLaneSegment& x) {
             return x.buildStraight({0, 0, 0}, {5, 0, 0}, -1.0, true);
         }},
        {"NaN width",
         [](DBLaneSegment& x) {
             return x.buildStraight({0, 0, 0}, {5, 0, 0}, kNaN, true);
         }},
        {"infinite width",
         [](DBLaneSegment& x) {
             return x.buildStraight({0, 0, 0}, {5, 0, 0}, kInf, true);
         }},
        {"coincident points",
         [](DBLaneSegment& x) {
             // The points are 1e-9 apart in plan and 3 apart in z: the height difference does not
             // make them distinct.
             return x.buildStraight({1, 1, 0}, {1, 1 + 1e-9, 3}, 2, true);
         }},
        {"NaN point",
         [](DBLaneSegment& x) {
             return x.buildStraight({kNaN, 0, 0}, {5, 0, 0}, 2, true);
         }},
        {"infinite z",
         [](DBLaneSegment& x) {
             return x.buildStraight({0, 0, kInf}, {5, 0, 0}, 2, true);
         }},
        {"zero tangent",
         [](DBLaneSegment& x) {
             // The tangent is not exactly zero, but a length of 1e-9 gives no usable direction and
             // is refused too.
             return x.buildBend({0, 0, 0}, {5, 5, 0}, 0, 1e-9, 2, true);
         }},
        {"NaN tangent",
         [](DBLaneSegment& x) {
             return x.buildBend({0, 0, 0}, {5, 5, 0}, kNaN, 1, 2, true);
         }},
        {"bend, same points",
         [](DBLaneSegment& x) {
             return x.buildBend({2, 2, 0}, {2, 2, 0}, 1, 0, 2, true);
         }},
        // Tangent straight back from p2: no centre exists.
        {"tangent away from p2",
         [](DBLaneSegment& x) {
             // The centre would have to lie on x = 0, the normal at p1, and on x = 2.5, the
             // bisector of the chord, and these lines never meet.
             return x.buildBend({0, 0, 0}, {5, 0, 0}, -1, 0, 2, true);
         }},
        // Radius 1 (quarter circle to (1, 1)) against half width 1 and 1.5.
        {"bend radius = half width",
         [](DBLaneSegment& x) {
             // The inner side would have radius 1 - 1 = 0, a single point. The next case, with
             // width 3, would give 1 - 1.5 = -0.5.
             return x.buildBend({0, 0, 0}, {1, 1, 0}, 1, 0, 2, true);
         }},
        {"bend radius < half width",
         [](DBLaneSegment& x) {
             return x.buildBend({0, 0, 0}, {1, 1, 0}, 1, 0, 3, true);
         }},
        {"arc radius = half width",
         [](DBLaneSegment& x) {
             return x.buildArc({0, 0, 0}, 1, 0, 90, 2, 0, 0, true);
         }},
        {"arc radius 0",
         [](DBLaneSegment& x) {
             return x.buildArc({0, 0, 0}, 0, 0, 90, 2, 0, 0, true);
         }},
        {"arc radius negative",
         [](DBLaneSegment& x) {
             return x.buildArc({0, 0, 0}, -5, 0, 90, 2, 0, 0, true);
         }},
        {"arc radius NaN",
         [](DBLaneSegment& x) {
             return x.buildArc({0, 0, 0}, kNaN, 0, 90, 2, 0, 0, true);
         }},
        {"arc angle infinite",
         [](DBLaneSegment& x) {
             return x.buildArc({0, 0, 0}, 5, 0, kInf, 2, 0, 0, true);
         }},
        {"arc start above end",
         [](DBLaneSegment& x) {
             // The end angle may not lie below the start: 90 to 45 is not read as a sweep through
             // 360. Equal angles are accepted and give a full circle.
             return x.buildArc({0, 0, 0}, 5, 90, 45, 2, 0, 0, true);
         }},
        {"arc z NaN",
         [](DBLaneSegment& x) {
             return x.buildArc({0, 0, 0}, 5, 0, 45, 2, kNaN, 0, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.build(s));
        EXPECT_TRUE(before.same(s));
    }
}

TEST(LaneSegmentBuild, ATangentAlongTheChordBuildsAStraight) {
    DBLaneSegment s;
    // cos = 0.99985 > 0.9998: straight; cos = 0.99975: a bend.
    const double inside = std::acos(0.99985);
    const double outside = std::acos(0.99975);
    // The chord runs along +x and the tangent has length 1, so its x component is the cosine that
    // is held against the limit.
    ASSERT_TRUE(s.buildBend({0, 0, 0}, {10, 0, 0}, std::cos(inside), std::sin(inside), 2.0, true));
    EXPECT_EQ(s.segmentKind, LaneSegmentShape::Straight);
    EXPECT_EQ(s.centreLine.kind, kSegmentLine);
    // Just past the limit the bend is very flat: the sine is about 0.02236, so the radius is 10 /
    // (2 * 0.02236), about 224.
    ASSERT_TRUE(s.buildBend({0, 0, 0}, {10, 0, 0}, std::cos(outside), std::sin(outside), 2.0, true));
    EXPECT_EQ(s.segmentKind, LaneSegmentShape::Bend);
}

TEST(LaneSegmentBuild, BendsAreStoredCounterClockwise) {
    // Left turn from (0, 0) heading +x to (10, 10): centre (0, 10), radius 10.
    DBLaneSegment ccw;
    // The tangent is (3, 0), not a unit vector: only its direction may count, as the radius still
    // has to come out as 10.
    ASSERT_TRUE(ccw.buildBend({0, 0, 1}, {10, 10, 2}, 3, 0, 2.0, true));
    EXPECT_EQ(ccw.segmentKind, LaneSegmentShape::Bend);
    EXPECT_NEAR(ccw.centreLine.centre.x, 0.0, 1e-9);
    EXPECT_NEAR(ccw.centreLine.centre.y, 10.0, 1e-9);
    EXPECT_NEAR(ccw.centreLine.radius, 10.0, 1e-9);
    // Angles are in degrees seen from the centre (0, 10): p1 lies straight below it at -90 and p2
    // to its right at 0.
    EXPECT_NEAR(ccw.centreLine.startAngle, -90.0, 1e-9);
    EXPECT_NEAR(ccw.centreLine.endAngle, 0.0, 1e-9);
    EXPECT_EQ(ccw.centreLine.start.z, 1.0);
    EXPECT_EQ(ccw.props.flags & (LaneSegmentFlag::Forward | LaneSegmentFlag::Backward),
              LaneSegmentFlag::Forward);
    // Going counter-clockwise the centre is on the left, so the left side gets the smaller radius,
    // 10 - 1 = 9, and the right side 10 + 1 = 11.
    EXPECT_NEAR(ccw.leftSide.radius, 9.0, 1e-9);
    EXPECT_NEAR(ccw.rightSide.radius, 11.0, 1e-9);
    EXPECT_NEAR(ccw.leftSide.start.y, 1.0, 1e-9);  // (0, 10) - 9 * (0, 1)
    EXPECT_EQ(ccw.leftSide.end.z, 2.0);

    // Right turn from (0, 0) heading +x to (10, -10): stored from p2 to p1.
    DBLaneSegment cw;
    ASSERT_TRUE(cw.buildBend({0, 0, 1}, {10, -10, 2}, 3, 0, 2.0, true));
    // Seen from the centre (0, -10), p1 is at 90 degrees and p2 at 0, so going from p1 to p2 would
    // run the angle down. The ends are swapped together with their heights, which makes the stored
    // start (10, -10) with z 2.
    EXPECT_NEAR(cw.centreLine.centre.y, -10.0, 1e-9);
    EXPECT_NEAR(cw.centreLine.start.x, 10.0, 1e-9);
    EXPECT_EQ(cw.centreLine.start.z, 2.0);
    EXPECT_NEAR(cw.centreLine.end.x, 0.0, 1e-9);
    EXPECT_GE(cw.centreLine.endAngle, cw.centreLine.startAngle);
    EXPECT_NEAR(cw.centreLine.endAngle - cw.centreLine.startAngle, 90.0, 1e-9);
    // The direction bit is relative to the stored order. The caller asked for p1 to p2, which now
    // runs from the stored end to the stored start, hence Backward; passing false below gives
    // Forward.
    EXPECT_EQ(cw.props.flags & (LaneSegmentFlag::Forward | LaneSegmentFlag::Backward),
              LaneSegmentFlag::Backward);
    ASSERT_TRUE(cw.buildBend({0, 0, 1}, {10, -10, 2}, 3, 0, 2.0, false));
    EXPECT_EQ(cw.props.flags & (LaneSegmentFlag::Forward | LaneSegmentFlag::Backward),
              LaneSegmentFlag::Forward);
}

TEST(LaneSegmentBuild, EqualArcAnglesGiveThreeFullCirclesAtAngleZero) {
    DBLaneSegment s;
    // The given angle of 30 is dropped. Width 4 puts the sides at radius 10 - 2 and 10 + 2, so the
    // three pieces start at x = 15, 13 and 17, level with the centre.
    ASSERT_TRUE(s.buildArc({5, 5, 0}, 10, 30, 30, 4, 1, 2, false));
    EXPECT_EQ(s.segmentKind, LaneSegmentShape::Circle);
    const CurveSegment* pieces[3] = {&s.centreLine, &s.leftSide, &s.rightSide};
    const double radii[3] = {10, 8, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pieces[i]->kind, kSegmentCircle);
        EXPECT_EQ(pieces[i]->startAngle, 0.0);
        EXPECT_EQ(pieces[i]->endAngle, 0.0);
        EXPECT_EQ(pieces[i]->radius, radii[i]);
        EXPECT_EQ(pieces[i]->start.x, 5 + radii[i]);
        EXPECT_EQ(pieces[i]->start.y, 5.0);
        EXPECT_EQ(pieces[i]->end.x, pieces[i]->start.x);
        EXPECT_EQ(pieces[i]->start.z, 1.0);
        EXPECT_EQ(pieces[i]->end.z, 2.0);
    }
    EXPECT_EQ(s.props.flags & LaneSegmentFlag::Backward, LaneSegmentFlag::Backward);
}

TEST(LaneSegmentBuild, RestoreEdgeEndsPutsBackTheTrimmedEnds) {
    DBLaneSegment s;
    ASSERT_TRUE(s.buildArc({0, 0, 0}, 10, 0, 90, 2, 0, 0, true));
    DBLaneSegment trimmed = s;
    // Moves the left side's start 0.2 radians along its circle of radius 9. The angle has to go
    // with it, converted because pieces store degrees: about 11.46.
    trimmed.leftSide.start = {9 * std::cos(0.2), 9 * std::sin(0.2), 0};
    trimmed.leftSide.startAngle = 0.2 * kRadToDeg;
    trimmed.rightSide.end = {0.5, 11, 0};
    const Snapshot before(trimmed);
    // The argument is a bit mask: 1 restores the starts of the sides, 2 their ends, 3 both. With 0
    // the call succeeds and leaves the trimmed pieces as they are.
    EXPECT_TRUE(trimmed.restoreEdgeEnds(0));
    EXPECT_TRUE(before.same(trimmed));
    EXPECT_TRUE(trimmed.restoreEdgeEnds(1));
    EXPECT_NEAR(trimmed.leftSide.start.x, 9.0, 1e-12);
    EXPECT_NEAR(trimmed.leftSide.startAngle, 0.0, 1e-9);
    EXPECT_EQ(trimmed.rightSide.end.x, 0.5);  // the end stays trimmed
    EXPECT_TRUE(trimmed.restoreEdgeEnds(2));
    EXPECT_NEAR(trimmed.rightSide.end.x, 0.0, 1e-9);
    EXPECT_NEAR(trimmed.rightSide.endAngle, 90.0, 1e-9);
    EXPECT_EQ(trimmed.rightSide.kind, kSegmentArc);

    DBLaneSegment line;
    ASSERT_TRUE(line.buildStraight({0, 0, 0}, {10, 0, 0}, 2, true));
    line.leftSide.end.x = 7;
    ASSERT_TRUE(line.restoreEdgeEnds(3));
    EXPECT_NEAR(line.leftSide.end.x, 10.0, 1e-12);

    DBLaneSegment none;  // shape 0: nothing to do
    EXPECT_TRUE(none.restoreEdgeEnds(3));
    DBLaneSegment bad = line;
    // The shape is still Straight, so unlike the empty segment above this one does have to be
    // rebuilt, and that fails without a width.
    for (double& h : bad.halfWidths) h = 0.0;  // the rebuild has no width
    EXPECT_FALSE(bad.restoreEdgeEnds(3));
}

// ------------------------------------------------------------------ settings

class LaneSegmentSettingsTest : public NewDocumentTest {
protected:
    // The road and path values differ in pairs, such as 12 against 20 for the upper slope and 6
    // against 1.5 for the width, so a value taken from the wrong default shows up.
    void SetUp() override {
        NewDocumentTest::SetUp();
        RoadItem& road = doc_->defaultRoad;
        road.slopeLimit1 = 12.0;  // maximum
        road.slopeLimit2 = 1.0;   // minimum
        road.makeSlopes = 0;
        road.width = 6.0;
        road.props.penWidth = 0.5;
        road.props.colour = 3;
        PathItem& path = doc_->defaultPath;
        path.slopeLimit1 = 20.0;
        path.slopeLimit2 = 2.0;
        path.width = 1.5;
        path.props.penWidth = 0.25;
        path.props.colour = 4;
        // The two slant angles are kept in the document settings, not in defaultRoad, and only
        // road segments take them over.
        doc_->settings.roadSlantUp = 30.0;
        doc_->settings.roadSlantDown = 40.0;
    }
};

TEST_F(LaneSegmentSettingsTest, RoadOrPathMarksOnlyKinds22And23) {
    DBLaneSegment s;
    s.props.flags = LaneSegmentFlag::Road | LaneSegmentFlag::CapAtStart;
    EXPECT_TRUE(s.setRoadOrPath(23));
    EXPECT_EQ(s.props.flags, LaneSegmentFlag::Path | LaneSegmentFlag::CapAtStart);
    // A refused kind leaves the mark from the call before, so the segment is still a path.
    EXPECT_FALSE(s.setRoadOrPath(25));
    EXPECT_EQ(s.props.flags, LaneSegmentFlag::Path | LaneSegmentFlag::CapAtStart);
    EXPECT_TRUE(s.setRoadOrPath(22));
    EXPECT_EQ(s.props.flags, LaneSegmentFlag::Road | LaneSegmentFlag::CapAtStart);
}

TEST_F(LaneSegmentSettingsTest, DefaultsGoToAndFromTheDocument) {
    DBLaneSegment road;
    // The mark must come first: applyDefaults picks the road or the path values by this bit.
    ASSERT_TRUE(road.setRoadOrPath(22));
    ASSERT_TRUE(road.applyDefaults());
    EXPECT_EQ(road.maxSlope, 12.0);
    EXPECT_EQ(road.minSlope, 1.0);
    EXPECT_EQ(road.makeSlopes, 0);
    EXPECT_EQ(road.slantUp, 30.0);
    EXPECT_EQ(road.slantDown, 40.0);
    EXPECT_EQ(road.props.colour, 3);
    // No geometry has been built yet. The width alone is set, ready for a later build that passes
    // width 0 to keep it.
    EXPECT_EQ(road.width(), 6.0);

    DBLaneSegment path;
    path.makeSlopes = 7;
    path.slantUp = 11.0;
    path.slantDown = 12.0;
    ASSERT_TRUE(path.setRoadOrPath(23));
    ASSERT_TRUE(path.applyDefaults());
    EXPECT_EQ(path.maxSlope, 20.0);
    EXPECT_EQ(path.minSlope, 2.0);
    EXPECT_EQ(path.props.penWidth, 0.25);
    EXPECT_EQ(path.width(), 1.5);
    EXPECT_EQ(path.makeSlopes, 7);  // road fields kept
    EXPECT_EQ(path.slantUp, 11.0);
    EXPECT_EQ(path.slantDown, 12.0);

    DBLaneSegment neither;
    neither.minSlope = 9.0;
    EXPECT_FALSE(neither.applyDefaults());
    EXPECT_FALSE(neither.storeAsDefaults());
    EXPECT_EQ(neither.minSlope, 9.0);
    // Both bits at once are refused just as no bit is, and the old slope of 9 stays in place.
    neither.props.flags = LaneSegmentFlag::Road | LaneSegmentFlag::Path;
    EXPECT_FALSE(neither.applyDefaults());
    EXPECT_EQ(neither.minSlope, 9.0);

    ASSERT_TRUE(road.buildStraight({0, 0, 0}, {5, 0, 0}, 8.0, true));
    road.slantDown = 33.0;
    road.maxSlope = 15.0;
    ASSERT_TRUE(road.storeAsDefaults());
    EXPECT_EQ(doc_->defaultRoad.width, 8.0);
    EXPECT_EQ(doc_->defaultRoad.slopeLimit1, 15.0);
    EXPECT_EQ(doc_->settings.roadSlantDown, 33.0);
    EXPECT_EQ(doc_->defaultPath.width, 1.5);
}

TEST_F(LaneSegmentSettingsTest, RoadAndPathObjectsTakeTheSegmentsSettings) {
    DBLaneSegment s;
    ASSERT_TRUE(s.buildStraight({0, 0, 0}, {5, 0, 0}, 5.0, true));
    s.header.itemId = 17;
    s.minSlope = 0.5;
    s.maxSlope = 9.5;
    s.makeSlopes = 0;
    s.props.lineStyle = 3;
    RoadItem road{};
    PathItem path{};
    EXPECT_FALSE(s.copyToRoad(road));
    EXPECT_FALSE(s.setRoadSlopeFaces(road));
    ASSERT_TRUE(s.setRoadOrPath(22));
    EXPECT_FALSE(s.copyToPath(path));
    ASSERT_TRUE(s.copyToRoad(road));
    EXPECT_EQ(road.reservedWord2, 17);
    EXPECT_EQ(road.slopeLimit1, 9.5);
    EXPECT_EQ(road.slopeLimit2, 0.5);
    EXPECT_EQ(road.width, 5.0);
    EXPECT_EQ(road.makeSlopes, 0);
    EXPECT_EQ(road.props.lineStyle, 3);
    ASSERT_TRUE(s.setRoadOrPath(23));
    ASSERT_TRUE(s.copyToPath(path));
    EXPECT_EQ(path.word2, 17);
    EXPECT_EQ(path.width, 5.0);
}

TEST_F(LaneSegmentSettingsTest, SlopeFacesGoOnEveryOutlineEdge) {
    DBLaneSegment s;
    ASSERT_TRUE(s.setRoadOrPath(22));
    s.slantUp = 30.0;
    s.slantDown = 95.0;  // clamped to 89.9
    // An outline of n points gets n - 1 faces per side, so 4 points give 3. With 0 or 1 points
    // there is no edge, and the call still succeeds with facesPerSide 0.
    for (int points : {0, 1, 4}) {
        SCOPED_TRACE(points);
        RoadItem road{};
        road.nodeCount = points;
        ASSERT_TRUE(s.setRoadSlopeFaces(road));
        if (points < 2) {
            EXPECT_EQ(road.facesPerSide, 0);
            continue;
        }
        ASSERT_EQ(road.facesPerSide, points - 1);
        for (int i = 0; i < points - 1; ++i) {
            SlopeFace face;
            initSlopeFace(&face);
            // The last argument picks the side: 1 gives the slantUp angle as it is, 0 the
            // slantDown angle negated, so 95 is cut to 89.9 and read back as -89.9.
            ASSERT_TRUE(getRoadSlopeFace(&road, face, i, 1));
            EXPECT_EQ(face.angle, 30.0);
            ASSERT_TRUE(getRoadSlopeFace(&road, face, i, 0));
            EXPECT_EQ(face.angle, -89.9);
            freeSlopeFace(&face);
        }
        freeRoadRecord(&road);
    }
}

}  // namespace
