/*
 * Checks the stored geometry records and the angle and curve arithmetic built on them. The layout
 * tests fill a struct with distinct numbers, copy its bytes and decode them at fixed offsets, so a
 * moved, resized or reordered field fails. The other tests cover the shortened pi and its factors,
 * angle differences, the start and end angles of an arc piece, and points on a Hermite curve.
 */
#include "platform/value_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The stored layouts, checked byte by byte: a record written through the
// struct puts each field at the offset of the file layout, little-endian.
template <typename T>
std::vector<unsigned char> bytesOf(const T& v) {
    // The copy takes in padding as well as fields, which is what lets the segment test look at the
    // gaps.
    std::vector<unsigned char> b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}

double doubleAt(const std::vector<unsigned char>& b, std::size_t offset) {
    uint64_t bits = 0;
    // Bytes are shifted in from the highest offset down, so the one at the lowest offset ends up
    // least significant. The expected layout is thus little-endian whatever the machine running
    // the test.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[offset + static_cast<std::size_t>(i)];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

int32_t int32At(const std::vector<unsigned char>& b, std::size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[offset + static_cast<std::size_t>(i)];
    return static_cast<int32_t>(v);
}

// The sizes follow from the fields: ArcVertex is two doubles and three 24-byte points, 16 + 72 =
// 88. CurveSegment is 8 bytes for kind and padding, 12 doubles, then 8 for tag and padding: 8 + 96
// + 8 = 112.
TEST(RecordLayout, SizesAndOffsets) {
    EXPECT_EQ(sizeof(Point2D), 16u);
    EXPECT_EQ(sizeof(Point3D), 24u);
    EXPECT_EQ(sizeof(ArcVertex), 88u);
    EXPECT_EQ(sizeof(CurveNode), 96u);
    EXPECT_EQ(sizeof(CurveSegment), 112u);
}

TEST(RecordLayout, ArcVertexFieldsSitAtTheirOffsets) {
    ArcVertex v;
    v.radius = 2.5;
    v.turn = -1.0;
    v.centre = {1, 2, 0};
    v.point = {3, 4, 5};
    v.directionPoint = {6, 7, 8};
    const auto b = bytesOf(v);
    const struct {
        std::size_t offset;
        double value;
    } fields[] = {{0, 2.5}, {8, -1.0}, {16, 1}, {24, 2}, {32, 0}, {40, 3},
                  {48, 4},  {56, 5},   {64, 6}, {72, 7}, {80, 8}};
    for (const auto& f : fields) EXPECT_EQ(doubleAt(b, f.offset), f.value) << f.offset;
}

TEST(RecordLayout, CurveNodeFieldsSitAtTheirOffsets) {
    CurveNode n;
    n.start = {1, 2, 3};
    n.startTangent = {4, 5, 6};
    n.end = {7, 8, 9};
    n.endTangent = {10, 11, 12};
    const auto b = bytesOf(n);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(doubleAt(b, static_cast<std::size_t>(8 * i)), i + 1.0) << i;
}

// Kind and tag are 4-byte integers, each followed by 4 bytes that must be zero. The doubles
// therefore start at offset 8, and the twelfth, endAngle, sits at 8 + 8 * 11 = 96.
TEST(RecordLayout, CurveSegmentFieldsSitAtTheirOffsets) {
    CurveSegment s;
    s.kind = kSegmentArc;
    s.centre = {1, 2, 3};
    s.start = {4, 5, 6};
    s.end = {7, 8, 9};
    s.radius = 10;
    s.startAngle = 11;
    s.endAngle = 12;
    s.tag = -77;
    const auto b = bytesOf(s);
    EXPECT_EQ(int32At(b, 0), 5);
    EXPECT_EQ(int32At(b, 4), 0);  // padding written as 0
    for (int i = 0; i < 12; ++i) EXPECT_EQ(doubleAt(b, static_cast<std::size_t>(8 + 8 * i)), i + 1.0) << i;
    EXPECT_EQ(int32At(b, 104), -77);
    EXPECT_EQ(int32At(b, 108), 0);
}

// Only kinds 2, 4 and 5 hold something; unknown and negative kinds count as empty too.
TEST(CurveSegment, KindsOtherThanLineCircleArcAreEmpty) {
    const struct {
        int32_t kind;
        bool empty;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, true}, {4, false}, {5, false}, {6, true}, {-2, true}};
    for (const auto& c : cases) {
        CurveSegment s;
        s.kind = c.kind;
        EXPECT_EQ(s.isEmpty(), c.empty) << c.kind;
    }
}

TEST(Points, Conversions) {
    const Point2D p = toPoint2D(Point3D{1, 2, 3});
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    const Point3D q = toPoint3D(Point2D{1, 2});
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.y, 2);
    EXPECT_EQ(q.z, 0);
}

// The multiples are compared exactly and belong to the shortened pi: 2 * 3.14159265359 is
// 6.28318530718.
TEST(NumericConstants, ValuesOfTheProgram) {
    EXPECT_EQ(kPi, 3.14159265359);
    EXPECT_NE(kPi, M_PI);  // deliberately the shortened value
    EXPECT_EQ(kTwoPi, 6.28318530718);
    EXPECT_EQ(kHalfPi, 1.570796326795);
    EXPECT_EQ(kQuarterPi, 0.7853981633975);
    // The conversion factors belong to the shortened pi.
    EXPECT_NEAR(kDegToRad, kPi / 180.0, 1e-17);
    EXPECT_NEAR(kRadToDeg, 180.0 / kPi, 1e-12);
    EXPECT_EQ(kTolerance, 1e-8);
    EXPECT_EQ(kHugeValue, 1e101);
}

struct DiffCase {
    double a;
    double b;
    double expected;
};

class AngleDifference : public ::testing::TestWithParam<DiffCase> {};

// The range is open at -180 and closed at 180, so opposite directions give +180 in either order.
// For 1000030 - 0, taking away 2777 turns leaves 310, which becomes -50.
TEST_P(AngleDifference, IntoMinus180To180) {
    const DiffCase c = GetParam();
    const double d = angleDifferenceDeg(c.a, c.b);
    EXPECT_NEAR(d, c.expected, 1e-9) << c.a << " - " << c.b;
    EXPECT_GT(d, -180.0);
    EXPECT_LE(d, 180.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AngleDifference,
                         ::testing::Values(DiffCase{10, 350, 20}, DiffCase{350, 10, -20}, DiffCase{0, 180, 180},
                                           DiffCase{180, 0, 180}, DiffCase{90, 90, 0}, DiffCase{720, 0, 0},
                                           DiffCase{-540, 0, 180}, DiffCase{1e6 + 30, 0, -50},
                                           DiffCase{179.5, -179.5, -1}));

// Taking 360 from infinity leaves infinity, so a reduction by repeated steps would never end; such
// input must come back as infinity or NaN.
TEST(AngleDifference, NonFiniteInputDoesNotHang) {
    EXPECT_TRUE(std::isnan(angleDifferenceDeg(NAN, 0)));
    EXPECT_TRUE(std::isinf(angleDifferenceDeg(INFINITY, 0)));
}

struct ArcCase {
    const char* name;
    double prevAngle;  // degrees about the centre
    double hereAngle;
    double turn;
    double start;
    double end;
};

class ArcVertexPiece : public ::testing::TestWithParam<ArcCase> {};

// The previous point and the vertex's own point are put on one circle, and the piece between them
// is asked for its angles. These always run counterclockwise from start to end, whichever way the
// arc was drawn.
TEST_P(ArcVertexPiece, AnglesOfTheArcItem) {
    const ArcCase c = GetParam();
    const Point3D centre{10, -5, 0};
    const double r = 3;
    auto onCircle = [&](double deg) {
        return Point3D{centre.x + r * std::cos(deg * kDegToRad), centre.y + r * std::sin(deg * kDegToRad), 0};
    };
    ArcVertex v;
    v.radius = r;
    v.turn = c.turn;
    v.centre = centre;
    v.point = onCircle(c.hereAngle);
    double start = 0, end = 0;
    ASSERT_TRUE(arcVertexPieceAngles(onCircle(c.prevAngle), v, start, end)) << c.name;
    EXPECT_NEAR(start, c.start, 1e-9) << c.name;
    EXPECT_NEAR(end, c.end, 1e-9) << c.name;
}

// A positive turn means clockwise and swaps the ends: 90 to 0 is reported as 0 to 90.
// Counterclockwise from 170 to -170, the end gets 360 added and becomes 190, so it stays above the
// start.
INSTANTIATE_TEST_SUITE_P(Cases, ArcVertexPiece,
                         ::testing::Values(ArcCase{"clockwise across 180", 170, -170, 1.0, -170, 170},
                                           ArcCase{"counterclockwise across 180", 170, -170, -1.0, 170, 190},
                                           ArcCase{"counterclockwise quarter", 0, 90, -1.0, 0, 90},
                                           ArcCase{"clockwise quarter", 90, 0, 0.5, 0, 90},
                                           ArcCase{"zero turn counts as counterclockwise", 0, 90, 0.0, 0, 90}));

// A zero or negative radius marks a straight piece. The call then returns false and must not touch
// start and end, as the values 123 and 456 show.
TEST(ArcVertexPiece, StraightPiecesHaveNoArc) {
    for (double radius : {0.0, -1.0, -5.0}) {
        ArcVertex v;
        v.radius = radius;
        v.turn = 1.0;
        v.point = {1, 1, 0};
        double start = 123, end = 456;
        EXPECT_FALSE(v.isArc());
        EXPECT_FALSE(arcVertexPieceAngles(Point3D{0, 0, 0}, v, start, end));
        EXPECT_EQ(start, 123);
        EXPECT_EQ(end, 456);
    }
}

// Both tangents equal end minus start, (4, -8), so the cubic terms cancel and the point moves
// evenly: t = 0.25 gives (2, 0).
TEST(CurveNode, MatchingTangentsGiveAUniformStraightLine) {
    CurveNode n;
    n.start = {1, 2, 0};
    n.end = {5, -6, 0};
    n.startTangent = {4, -8, 0};
    n.endTangent = {4, -8, 0};
    for (double t : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        const Point2D p = n.pointAt(t);
        EXPECT_NEAR(p.x, 1 + 4 * t, 1e-12) << t;
        EXPECT_NEAR(p.y, 2 - 8 * t, 1e-12) << t;
    }
}

TEST(CurveNode, HermiteEndsAndDerivatives) {
    CurveNode n;
    n.start = {0, 0, 7};
    n.end = {3, 1, -7};
    n.startTangent = {1, 5, 0};
    n.endTangent = {-2, 2, 0};
    const Point2D p0 = n.pointAt(0), p1 = n.pointAt(1);
    EXPECT_NEAR(p0.x, 0, 1e-12);
    EXPECT_NEAR(p0.y, 0, 1e-12);
    EXPECT_NEAR(p1.x, 3, 1e-12);
    EXPECT_NEAR(p1.y, 1, 1e-12);
    // Derivatives at the ends by central differences match the tangents.
    const double h = 1e-6;
    // This evaluates the curve just outside 0 to 1. If pointAt clamped t, the difference would
    // come out at half the tangent.
    const Point2D a = n.pointAt(h), b = n.pointAt(-h);
    EXPECT_NEAR((a.x - b.x) / (2 * h), 1, 1e-5);
    EXPECT_NEAR((a.y - b.y) / (2 * h), 5, 1e-5);
    const Point2D c = n.pointAt(1 + h), d = n.pointAt(1 - h);
    EXPECT_NEAR((c.x - d.x) / (2 * h), -2, 1e-5);
    EXPECT_NEAR((c.y - d.y) / (2 * h), 2, 1e-5);
}

}  // namespace
