// Dimension records: marker measures, the update rules by sub-kind, the
// outer line ends, the text layout and placement, and the faults of
// degenerate dimensions (coinciding ends, a zero radius, an over-long text).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dimension_fixture.h"
#include "database/dimension_records.h"
#include "database/dimension_drawing.h"
#include "database/dimension_text.h"
#include "geometry/dimension_helpers.h"
#include "geometry/segment_pair_intersection.h"
#include "platform/units_angle.h"
#include "platform/units_length.h"

namespace {

// NaN fails this as well as infinity; a division by a zero length or radius would leave one or the
// other in a layout.
bool finite(const Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
// Looks at the position, the angle and the corners one by one, since a NaN angle can spoil the
// corners while x and y stay good. The width is not looked at.
bool finiteBox(const DBox& b) {
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.angle)) return false;
    for (const Point2D& c : b.corner)
        if (!finite(c)) return false;
    return true;
}

// The test of coinciding ends sets both bits first and then expects the mask to read 0, which
// proves that the update clears old bits and not just that it sets none.
constexpr std::int32_t kBothStateBits = DimensionState::MarkersOutside | DimensionState::TextInside;

}  // namespace

// Each row is checked twice, first with the normal output target and then with the export target,
// where the marker kind no longer matters.
TEST(DimensionMarkers, LengthFactorAndClassesByKind) {
    struct Case {
        int kind;
        double factor;
        int fit, shape;
    };
    // Kinds 0 and 15 lie just outside the run 1 to 14. They expect the same as kind 7: factor 1
    // and both classes 0, so an unknown kind still gets a usable size.
    const Case cases[] = {{1, 0.5, 1, 0},  {2, 0.5, 1, 1},   {3, 0.5, 1, 1},      {4, 0.5, 2, 4},
                          {5, 0.5, 2, 2},  {6, 0.5, 2, 2},   {7, 1.0, 0, 0},      {8, 1.75, 1, 0},
                          {9, 1.75, 1, 1}, {10, 1.75, 1, 1}, {11, 0.23315, 2, 4}, {12, 0.5, 2, 2},
                          {13, 0.5, 2, 2}, {14, 0.5, 2, 3},  {0, 1.0, 0, 0},      {15, 1.0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        DimensionRecord d;
        d.markerKind = c.kind;
        // The size scales the factor linearly: kind 8 at size 2 gives 2 * 1.75 = 3.5, kind 4 gives
        // 1.0.
        EXPECT_DOUBLE_EQ(dimensionArrowFactor(c.kind, 2.0), 2.0 * c.factor);
        EXPECT_EQ(dimensionMarkerFitClass(c.kind), c.fit);
        EXPECT_EQ(dimensionMarkerShapeClass(&d), c.shape);
        // While a drawing is exported every marker is a long open arrowhead.
        setOutputTarget(kOutputDimensionExport);
        // 3.5 is 2 * 1.75, and fit 1 with shape 0 completes the row of kind 8, now expected for
        // whatever kind the record holds.
        EXPECT_DOUBLE_EQ(dimensionArrowFactor(c.kind, 2.0), 3.5);
        EXPECT_EQ(dimensionMarkerFitClass(c.kind), 1);
        EXPECT_EQ(dimensionMarkerShapeClass(&d), 0);
        // The target is a setting outside the record. Left in place, it would make the next row's
        // first three checks see the export values. The checks above are EXPECTs, which do not
        // return early, so this line is reached even when one fails.
        restoreOutputTarget();
    }
}

// The bare flags ItemLength or Bearing count as linked. A second bit beside them, be it Static or
// another sub-kind, makes the answer false, so testing for the one bit alone would fail rows such
// as ItemLength | Diameter.
TEST(DimensionMarkers, OnlyUnstaticItemLengthAndBearingAreLinked) {
    using namespace DimensionSubKind;
    const std::pair<std::uint32_t, bool> cases[] = {{ItemLength, true},
                                                    {Bearing, true},
                                                    {ItemLength | Static, false},
                                                    {Bearing | Static, false},
                                                    {PointToPoint, false},
                                                    {PointToPoint | ItemLength, false},
                                                    {ItemLength | Diameter, false},
                                                    {Radius, false},
                                                    {Angular, false},
                                                    {Elevation, false},
                                                    {0, false}};
    for (const auto& [flags, linked] : cases) EXPECT_EQ(isLinkedDimension(flags), linked) << std::hex << flags;
}

TEST(DimensionLineEnds, LinearEndsLieOneAndAHalfMarkersBeyondWhenOutside) {
    DimensionRecord d;
    d.header.kind = Kind::Dimension;
    d.p1 = {0, 0, 0};
    d.p2 = {10, 0, 0};
    d.markerKind = DimensionMarker::LongOpenArrow;
    d.markerSize = 1.0;
    d.state = DimensionState::MarkersOutside;
    Point2D a, b;
    // The marker is 1.75 * 1.0 long, and one and a half of that is 2.625, so the ends move from 0
    // to -2.625 and from 10 to 12.625.
    EXPECT_TRUE(dimensionLineEnds(&d, a, b));
    EXPECT_NEAR(a.x, -2.625, 1e-12);
    EXPECT_NEAR(b.x, 12.625, 1e-12);
    EXPECT_EQ(a.y, 0.0);
    EXPECT_EQ(b.y, 0.0);
    d.state = 0;
    // False means that the line is not lengthened, yet both outputs are still written: they go
    // back from the values above to the measured points.
    EXPECT_FALSE(dimensionLineEnds(&d, a, b));
    EXPECT_EQ(a.x, 0.0);
    EXPECT_EQ(b.x, 10.0);
}

TEST(DimensionLineEnds, AngularEndsWidenTheSweepOrFollowTheTangents) {
    DimensionRecord d;
    d.header.kind = Kind::DimensionVariant;
    d.p3 = {0, 0, 0};
    d.radius = 10.0;
    d.startAngle = 30.0;
    d.endAngle = 120.0;
    // The two points must agree with the radius and the angles, because the tangent case further
    // down is measured from them and not from the angles.
    d.p1 = {10 * std::cos(30 * kDegToRad), 10 * std::sin(30 * kDegToRad), 0};
    d.p2 = {10 * std::cos(120 * kDegToRad), 10 * std::sin(120 * kDegToRad), 0};
    d.markerKind = DimensionMarker::LongOpenArrow;
    d.markerSize = 1.0;
    d.state = DimensionState::MarkersOutside;
    Point2D a, b;
    ASSERT_TRUE(dimensionLineEnds(&d, a, b));
    // The marker counts as a chord of the arc: 1.75 on radius 10 spans 2 * asin(1.75 / 20), about
    // 10.04 degrees, and one and a half times that is 15.06. The ends thus move to 14.94 and
    // 135.06 degrees.
    const double delta = 1.5 * 2 * std::asin(1.75 / 20) * kRadToDeg;
    EXPECT_NEAR(delta, 15.06, 0.005);
    EXPECT_NEAR(std::atan2(a.y, a.x) * kRadToDeg, 30.0 - delta, 1e-9);
    EXPECT_NEAR(std::atan2(b.y, b.x) * kRadToDeg, 120.0 + delta, 1e-9);
    EXPECT_NEAR(std::hypot(a.x, a.y), 10.0, 1e-9);
    // A marker longer than the radius: 1.5 L along the tangents.
    d.markerSize = 10.0;
    // Size 10 makes the marker 17.5 long. That is still under the diameter of 20, so the chord
    // formula would have an answer, but the tangent rule already applies: 1.5 * 17.5 = 26.25.
    ASSERT_TRUE(dimensionLineEnds(&d, a, b));
    EXPECT_NEAR(std::hypot(a.x - d.p1.x, a.y - d.p1.y), 26.25, 1e-9);
    // A dot product of 0 with the radius, whose centre is the origin, shows that the end was moved
    // at a right angle to it.
    EXPECT_NEAR((a.x - d.p1.x) * d.p1.x + (a.y - d.p1.y) * d.p1.y, 0.0, 1e-9);
    // Clockwise at the start: the cross product with the radius is negative.
    EXPECT_LT(d.p1.x * (a.y - d.p1.y) - d.p1.y * (a.x - d.p1.x), 0.0);
    // The second end goes the other way round, so both ends lead away from the sweep and not into
    // it.
    EXPECT_GT(d.p2.x * (b.y - d.p2.y) - d.p2.y * (b.x - d.p2.x), 0.0);
    // A zero radius gives no NaN.
    d.radius = 0.0;
    // With the points on the centre and a marker of length 0, the chord formula would divide 0 by
    // 0.
    d.p1 = d.p2 = d.p3;
    d.markerSize = 0.0;
    // The answer still follows the MarkersOutside bit, even though nothing is left to lengthen.
    ASSERT_TRUE(dimensionLineEnds(&d, a, b));
    EXPECT_TRUE(finite(a) && finite(b));
    d.state = 0;
    EXPECT_FALSE(dimensionLineEnds(&d, a, b));
}

TEST(DimensionPlacement, TextAndMarkersAlongTheLine) {
    struct Case {
        const char* name;
        bool useWanted;
        // Some wanted points lie off the line, yet y is expected to be 0 throughout: the text goes
        // to the foot of the point on the line.
        Point2D wanted;
        bool centre;
        // Class 1 lets the markers flip outside when the text needs their room. With class 2 they
        // stay, and the text gives way instead.
        int fitClass;
        // h is half the text width plus half a marker, 1 + 0.25. Outside, the centre lies L + h
        // past the end: 0 - 0.5 - 1.25 = -1.75. Inside at 1.5, the text with its gap starts at
        // 0.25, within the marker's 0 to 0.5, so the markers flip; with ticks it moves to 0.5 +
        // 1.25 = 1.75.
        double x;
        bool markersOutside, textOutside;
    };
    // (0,0)-(10,0), W 2, open arrowheads of size 1: L 0.5, h 1.25.
    const Case cases[] = {
        {"before the first end", true, {-1, 1}, false, 1, -1.75, true, true},
        {"beyond the second end", true, {10.5, -3}, false, 1, 11.75, true, true},
        {"inside near an end", true, {1.5, 0}, false, 1, 1.5, true, false},
        {"inside, clear of both markers", true, {4, 2}, false, 1, 4, false, false},
        {"centred", true, {1.5, 0}, true, 1, 5, false, false},
        {"no wanted point", false, {}, false, 1, 5, false, false},
        {"ticks never flip", true, {1.5, 0}, false, 2, 1.75, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool markersOutside = false, textOutside = false;
        // A null pointer stands for no wanted point and gives the same middle, 5, as the centre
        // flag.
        const Point2D T = placeDimensionText(markersOutside, textOutside, {0, 0}, {10, 0}, 2.0, 0.5, c.fitClass,
                                             c.centre, c.useWanted ? &c.wanted : nullptr);
        EXPECT_NEAR(T.x, c.x, 1e-12);
        EXPECT_NEAR(T.y, 0.0, 1e-12);
        EXPECT_EQ(markersOutside, c.markersOutside);
        EXPECT_EQ(textOutside, c.textOutside);
    }
    // A text wider than the line goes outside on the nearer side; the ends
    // given in reverse order place the same.
    bool markersOutside = false, textOutside = false;
    // Here h is 6 + 0.25, so 12.5 is needed on a line of 10. The point at 6 is nearer to x = 10,
    // and the text goes to 16.75.
    const Point2D wanted{6, 0};
    const Point2D T = placeDimensionText(markersOutside, textOutside, {10, 0}, {0, 0}, 12.0, 0.5, 1, false,
                                         &wanted);
    EXPECT_NEAR(T.x, 10 + 0.5 + 6.25, 1e-12);
    EXPECT_TRUE(markersOutside && textOutside);
}

TEST(DimensionPlacement, CoincidingEndsKeepTheTextAtTheirPoint) {
    // Each flag starts as the opposite of what is expected, so a function that returned early
    // without writing them would fail.
    bool markersOutside = true, textOutside = false;
    const Point2D wanted{3, 4};
    // A line of no length has no direction to project the wanted point onto, so (3, 4) is dropped
    // and the common point returned.
    const Point2D T = placeDimensionText(markersOutside, textOutside, {5, 5}, {5, 5}, 2.0, 0.5, 1, false,
                                         &wanted);
    EXPECT_EQ(T.x, 5.0);
    EXPECT_EQ(T.y, 5.0);
    EXPECT_FALSE(markersOutside);
    EXPECT_TRUE(textOutside);
}

TEST(DimensionSweep, AnglesInsideTheCounterClockwiseSweep) {
    EXPECT_TRUE(isAngleInSweep(45, 30, 120));
    EXPECT_FALSE(isAngleInSweep(130, 30, 120));
    EXPECT_TRUE(isAngleInSweep(5, 350, 20));  // across 0
    // -5 stands for 355, so angles need not be brought into 0 to 360 beforehand.
    EXPECT_TRUE(isAngleInSweep(-5, 350, 20));
    // A start above the end means a sweep through 0, here 30 degrees long. Ordering the two by
    // size would give 20 to 350 instead and wrongly take in 180.
    EXPECT_FALSE(isAngleInSweep(180, 350, 20));
    // 110 is 10 degrees from the end and 80 from the start.
    EXPECT_TRUE(isNearerSweepEnd(110, 30, 120));
}

TEST_F(DimensionTest, UpdateRulesBySubKind) {
    DimensionRecord d;
    // An angular dimension cannot keep the pointed tag.
    makeDimension(d, DimensionSubKind::Angular, {110, 100, 0}, {100, 110, 0}, {100, 100, 0});
    d.radius = 10;
    d.startAngle = 0;
    d.endAngle = 90;
    d.markerKind = DimensionMarker::PointedTag;
    // The first bool says whether the two numbers after it are a wanted text point; the last one
    // asks for a centred text.
    updateDimension(&d, false, 0, 0, true);
    EXPECT_EQ(d.markerKind, DimensionMarker::OpenArrow);
    // A linear one keeps it and gets its text centred in the line.
    makeDimension(d, DimensionSubKind::PointToPoint, {0, 0, 0}, {100, 0, 0});
    d.markerKind = DimensionMarker::PointedTag;
    updateDimension(&d, false, 0, 0, false);
    EXPECT_EQ(d.markerKind, DimensionMarker::PointedTag);
    EXPECT_EQ(d.text.box.alignment, 257);
    // An elevation dimension shows the benchmark in its marker colour.
    makeDimension(d, DimensionSubKind::Elevation, {50, 50, 12.5}, {50, 50, 12.5});
    d.markerColour = 5;
    d.lineColour = 9;
    updateDimension(&d, false, 0, 0, false);
    EXPECT_EQ(d.markerKind, DimensionMarker::Benchmark);
    // The line colour 9 is overwritten by the marker colour, so the caller's own line colour is
    // lost for this sub-kind.
    EXPECT_EQ(d.lineColour, 5);
    // A radius dimension never keeps its markers outside.
    makeDimension(d, DimensionSubKind::Radius, {100, 0, 0}, {10, 0, 0}, {0, 0, 0});
    d.radius = 10;
    d.state = DimensionState::MarkersOutside | DimensionState::TextInside;
    updateDimension(&d, false, 0, 0, false);
    // Just the marker bit goes; the text bit set beside it survives the update.
    EXPECT_EQ(d.state, DimensionState::TextInside);
    // Any other flags value changes nothing.
    for (std::uint32_t flags : {0u, DimensionSubKind::Static, 0x1000000u}) {
        // The record is made valid first and its flags replaced afterwards, so the flags alone can
        // be what stops the update.
        makeDimension(d, DimensionSubKind::PointToPoint, {0, 0, 0}, {100, 0, 0});
        d.props.flags = flags;
        d.markerKind = DimensionMarker::PointedTag;
        d.state = 0x1234;
        updateDimension(&d, true, 5, 5, true);
        EXPECT_EQ(d.markerKind, DimensionMarker::PointedTag);
        EXPECT_EQ(d.state, 0x1234);
        // The linear case above got 257 for the same tag; the value 513 and the empty text show
        // that no layout ran.
        EXPECT_EQ(d.text.box.alignment, 513);
        EXPECT_STREQ(d.text.text.text(), "");
    }
}

TEST_F(DimensionTest, LinearLayoutTextAndState) {
    DimensionRecord d;
    makeDimension(d, DimensionSubKind::PointToPoint, {0, 0, 0}, {100, 0, 0});
    updateDimension(&d, false, 0, 0, true);
    char expected[kUnitTextSize];
    // The expected text comes from the same formatter with the same arguments, so the test holds
    // the measured value and not one spelling of it.
    ASSERT_TRUE(formatLength(100.0, expected, sizeof expected, 3, 2));
    EXPECT_STREQ(d.text.text.text(), expected);
    const double W = d.text.box.width;
    ASSERT_GT(W, 1.0);
    EXPECT_NEAR(d.text.box.x, 50.0, 1e-9);  // centred
    EXPECT_NEAR(d.text.box.y, 0.0, 1e-9);
    EXPECT_EQ(d.state, DimensionState::TextInside);
    EXPECT_EQ(d.text.props.layerId, d.props.layerId);
    // A text point before the first end: outside, markers outside.
    updateDimension(&d, true, -3, 7, false);
    // Marker length 5, half a marker as gap and half the text width. The wanted x of -3 merely
    // picks the side, and y = 7 is dropped.
    EXPECT_NEAR(d.text.box.x, -(5.0 + 2.5 + W / 2), 1e-9);
    EXPECT_EQ(d.state, DimensionState::MarkersOutside);
    // Ends with equal x are ordered by y: the text reads upwards.
    makeDimension(d, DimensionSubKind::PointToPoint, {0, 100, 0}, {0, 0, 0});
    updateDimension(&d, false, 0, 0, true);
    // The first point is the upper one, so without the ordering the angle would be -90 degrees and
    // the text would read downwards.
    EXPECT_NEAR(d.text.box.angle, 3.14159265359 / 2, 1e-9);
}

TEST_F(DimensionTest, CoincidingEndsLeaveTheTextAtTheirPointWithoutState) {
    for (std::uint32_t sub : {DimensionSubKind::PointToPoint, DimensionSubKind::Diameter}) {
        DimensionRecord d;
        makeDimension(d, sub, {40, 30, 0}, {40, 30, 0}, {40, 20, 0}, {40, 20, 0});
        d.state = kBothStateBits;
        updateDimension(&d, true, 70, 90, false);
        EXPECT_TRUE(finiteBox(d.text.box));
        EXPECT_NEAR(d.text.box.x, 40.0, 1e-9);
        EXPECT_NEAR(d.text.box.y, 30.0, 1e-9);
        // For such ends placeDimensionText reports the markers as not outside and the text as
        // outside, which in the state means that neither bit is set.
        EXPECT_EQ(d.state & kBothStateBits, 0);
    }
}

TEST_F(DimensionTest, RadiusTextPointOnTheTipIsIgnored) {
    DimensionRecord a, b;
    makeDimension(a, DimensionSubKind::Radius, {150, 100, 0}, {110, 100, 0}, {100, 100, 0});
    a.radius = 10;
    makeDimension(b, DimensionSubKind::Radius, {150, 100, 0}, {110, 100, 0}, {100, 100, 0});
    b.radius = 10;
    updateDimension(&a, false, 0, 0, false);
    // The wanted point equals p2, so the direction from the tip to the text has no length. The
    // result must match that of the first record, which had no wanted point.
    updateDimension(&b, true, 110, 100, false);
    EXPECT_DOUBLE_EQ(a.text.box.x, b.text.box.x);
    EXPECT_DOUBLE_EQ(a.text.box.y, b.text.box.y);
    EXPECT_DOUBLE_EQ(a.p1.x, b.p1.x);
    char expected[kUnitTextSize] = "R";
    // The length is written behind the R, so the room passed on is one less than the buffer.
    ASSERT_TRUE(formatLength(10.0, expected + 1, sizeof expected - 1, 3, 2));
    EXPECT_STREQ(a.text.text.text(), expected);
    // The leader reaches past the text.
    EXPECT_GT(a.p1.x, a.text.box.x + a.text.box.width / 2 - 1e-9);
}

TEST_F(DimensionTest, AngularLayoutStates) {
    DimensionRecord d;
    makeDimension(d, DimensionSubKind::Angular, {110, 100, 0}, {100, 110, 0}, {100, 100, 0});
    d.radius = 10;
    d.startAngle = 0;
    d.endAngle = 90;
    d.markerKind = DimensionMarker::LongOpenArrow;
    d.markerSize = 1;  // L 1.75 < radius: markers inside a wide sweep
    updateDimension(&d, false, 0, 0, true);
    EXPECT_EQ(d.state, DimensionState::TextInside);
    // A text point outside the sweep forces the markers outside.
    updateDimension(&d, true, 90, 90, false);
    // Seen from the centre (100, 100), the point (90, 90) lies at 225 degrees, outside 0 to 90.
    // Comparing the whole state also shows that TextInside was cleared.
    EXPECT_EQ(d.state, DimensionState::MarkersOutside);
    // A marker longer than the usable radius.
    d.markerSize = 10;
    updateDimension(&d, false, 0, 0, true);
    EXPECT_EQ(d.state & DimensionState::MarkerLongerThanRadius, DimensionState::MarkerLongerThanRadius);
    // A zero radius gives no NaN.
    d.radius = 0;
    d.markerSize = 0;
    d.p1 = d.p2 = d.p3;
    updateDimension(&d, false, 0, 0, true);
    EXPECT_TRUE(finiteBox(d.text.box));
    Point2D a, b;
    // The result is not checked, since the state the update left decides whether the ends are
    // widened; they must be finite either way.
    dimensionLineEnds(&d, a, b);
    EXPECT_TRUE(finite(a) && finite(b));
}

TEST_F(DimensionTest, BearingShowsTheDirectionTowardsTheFirstEnd) {
    DimensionRecord d;
    makeDimension(d, DimensionSubKind::Bearing, {0, 0, 0}, {10, 10, 0});
    updateDimension(&d, false, 0, 0, true);
    char bearing[kUnitTextSize], length[kUnitTextSize];
    // From (10, 10) towards (0, 0) is 225 degrees; the opposite direction would be 45. The figure
    // is the same counter-clockwise from x and clockwise from y, so this pins down the end pointed
    // at but not the sense of rotation.
    ASSERT_TRUE(formatAngle(225.0, bearing, sizeof bearing, 5, 2, true));
    ASSERT_TRUE(formatLength(std::hypot(10.0, 10.0), length, sizeof length, 3, 2));
    EXPECT_EQ(std::string(d.text.text.text()), std::string(bearing) + "  " + length);
}

TEST_F(DimensionTest, ElevationTextSitsRightOfThePoint) {
    DimensionRecord d;
    makeDimension(d, DimensionSubKind::Elevation, {50, 60, 12.25}, {50, 60, 12.25});
    d.markerSize = 4;
    // A wanted point is passed and has no effect: the text stays one marker size right of the
    // point, 50 + 4 = 54, at the same y.
    updateDimension(&d, true, 0, 0, false);
    EXPECT_EQ(d.text.box.alignment, 512);
    EXPECT_EQ(d.text.box.angle, 0.0);
    EXPECT_DOUBLE_EQ(d.text.box.x, 54.0);
    EXPECT_DOUBLE_EQ(d.text.box.y, 60.0);
    char expected[kUnitTextSize];
    // The number shown is the z of the point, not a distance between the two ends, which coincide
    // here.
    ASSERT_TRUE(formatLength(12.25, expected, sizeof expected, 3, 2));
    EXPECT_STREQ(d.text.text.text(), expected);
}

TEST_F(DimensionTest, CopyCutsATextOverTheLimit) {
    DimensionRecord src, dst;
    makeDimension(src, DimensionSubKind::PointToPoint, {0, 0, 0}, {100, 0, 0});
    const std::string longText(300, 'x');
    src.text.text = DString(longText.c_str());
    // One line is set so that the 0 expected after the copy means that lines were dropped, not
    // that there were none.
    src.text.lines.setLineCount(1);
    copyDimensionRecord(&dst, &src);
    EXPECT_EQ(std::string(dst.text.text.text()), longText.substr(0, 255));
    // Lines laid out for 300 characters would not match the 255 kept, so they are left out while
    // the geometry is still copied.
    EXPECT_EQ(dst.text.lines.count, 0);
    EXPECT_EQ(dst.p2.x, 100.0);
    // A text at the limit is copied whole with its lines.
    src.text.text = DString(longText.substr(0, 255).c_str());
    // The target already holds the cut text from the first copy, so this also covers copying over
    // a used record.
    copyDimensionRecord(&dst, &src);
    EXPECT_EQ(std::string(dst.text.text.text()), longText.substr(0, 255));
    EXPECT_EQ(dst.text.lines.count, 1);
}
