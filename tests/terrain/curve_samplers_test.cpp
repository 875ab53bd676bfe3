// Curve samplers: the parameter rules, the step and count plans of a cubic
// piece, and the members of the contour sampler that forward to its pieces.
#include <gtest/gtest.h>

#include <vector>

#include "terrain/curve_samplers.h"

namespace {

// A straight piece from (0, 0) to (length, 0) whose tangents are P1 - P0.
std::vector<Point3D> straightPiece(double length) {
    return {Point3D{0, 0, 0}, Point3D{length, 0, 0}, Point3D{length, 0, 0}, Point3D{length, 0, 0}};
}

SampleParams params(bool start, bool end, double step, int32_t count) {
    SampleParams p;
    p.includeStart = start;
    p.includeEnd = end;
    p.step = step;
    p.count = count;
    return p;
}

std::vector<double> sampleXs(CubicSegmentSampler& s) {
    std::vector<double> xs{s.current.x};
    while (s.hasNext) {
        EXPECT_TRUE(s.next());
        xs.push_back(s.current.x);
    }
    return xs;
}

TEST(CurveSamplerTest, AcceptableParameters) {
    SampleParams p = params(true, true, 0.5, -1);
    EXPECT_TRUE(acceptableSampleParams(p));
    EXPECT_FALSE(acceptableSampleParams(params(true, true, 0.0, 0)));
    p = params(true, true, 0.5, 3);
    p.firstNode = 4;
    p.lastNode = 1;
    EXPECT_TRUE(acceptableSampleParams(p));  // both in use: any range
    p.count = -1;
    EXPECT_FALSE(acceptableSampleParams(p));
    p.firstNode = 1;
    p.lastNode = 4;
    EXPECT_TRUE(acceptableSampleParams(p));

    CubicSegmentSampler s;
    const auto piece = straightPiece(10);
    ASSERT_TRUE(s.setSegment(piece.data()));
    ASSERT_TRUE(s.setParams(params(false, true, 2.0, -1)));
    EXPECT_FALSE(s.setParams(params(true, true, 0.0, 0)));
    EXPECT_EQ(s.params.step, 2.0);  // untouched
    EXPECT_FALSE(s.setSegment(nullptr));
}

TEST(CurveSamplerTest, StepAndCountPlans) {
    struct Case {
        double length;
        bool start, end;
        double step;
        int32_t count;
        int32_t samples;  // -1: setParams fails
        double lastX;
    };
    const Case cases[] = {
        {10, true, true, 1.0, -1, 11, 10.0},  // step plan, 10 intervals
        {10, true, true, 1.0, 5, 11, 10.0},   // 10 intervals beat 4
        {10, true, true, 1.0, 20, 20, 10.0},  // 19 intervals beat 10
        {10, true, false, 1.0, -1, 10, 9.0},   {10, false, true, 2.5, -1, 4, 10.0},
        {0.4, true, true, 1.0, -1, 2, 0.4},     // n = 0: the raised count 2
        {0.4, false, false, 1.0, -1, -1, 0.0},  // nothing usable
    };
    for (const Case& c : cases) {
        CubicSegmentSampler s;
        const auto piece = straightPiece(c.length);
        ASSERT_TRUE(s.setSegment(piece.data()));
        const bool ok = s.setParams(params(c.start, c.end, c.step, c.count));
        ASSERT_EQ(ok, c.samples >= 0) << c.length << " " << c.step << " " << c.count;
        if (!ok) {
            EXPECT_EQ(s.params.step, 0.0);
            EXPECT_EQ(s.params.count, -1);
            continue;
        }
        const std::vector<double> xs = sampleXs(s);
        ASSERT_EQ(static_cast<int32_t>(xs.size()), c.samples) << c.length << " " << c.count;
        EXPECT_NEAR(xs.back(), c.lastX, 1e-9);
        for (size_t i = 1; i < xs.size(); ++i) EXPECT_GT(xs[i], xs[i - 1]);
    }
    // The count plan takes over the step: about 10 / 19.
    CubicSegmentSampler s;
    const auto piece = straightPiece(10);
    ASSERT_TRUE(s.setSegment(piece.data()));
    ASSERT_TRUE(s.setParams(params(true, true, 1.0, 20)));
    EXPECT_NEAR(s.params.step, 10.0 / 19.0, 1e-9);
}

TEST(CurveSamplerTest, UnitTangents) {
    CubicSegmentSampler s;
    // x(t) = (2t - 1)^3: the derivative vanishes at t = 0.5.
    const std::vector<Point3D> cusp = {Point3D{-1, 0, 0}, Point3D{6, 0, 0}, Point3D{1, 0, 0}, Point3D{6, 0, 0}};
    ASSERT_TRUE(s.setSegment(cusp.data()));
    ASSERT_TRUE(s.setParams(params(true, true, 0.0, 3)));
    Point3D t;
    EXPECT_EQ(s.tangent(t), 0);
    EXPECT_NEAR(t.x, 1.0, 1e-12);
    ASSERT_TRUE(s.next());
    s.unitTangent(t);
    EXPECT_EQ(t.x, 0.0);
    EXPECT_EQ(t.y, 0.0);
}

// The contour-specific members belong to the contour code; this stands in
// for them so that the forwarding members can be exercised.
class ForwardingContourSampler : public ContourSampler {
public:
    bool next() override { return false; }
    bool start() override { return true; }
    bool evaluate() override { return true; }
};

TEST(CurveSamplerTest, ContourSamplerForwardsToItsActivePiece) {
    ForwardingContourSampler s;
    const std::vector<Point3D> piece = {Point3D{0, 0, 0}, Point3D{0, 2, 0}, Point3D{0, 2, 0}, Point3D{0, 2, 0}};
    ASSERT_TRUE(s.active.setSegment(piece.data()));
    ASSERT_TRUE(s.active.setParams(params(true, true, 1.0, -1)));
    Point3D t;
    s.unitTangent(t);
    EXPECT_NEAR(t.y, 1.0, 1e-12);
    s.activeNode = 3;
    s.pendingNode = 4;
    EXPECT_EQ(s.resetAll(), -1);
    EXPECT_FALSE(s.active.hasSegment);
    EXPECT_EQ(s.activeNode, -1);
    EXPECT_EQ(s.pendingNode, -1);
    EXPECT_EQ(s.contour, nullptr);
}

}  // namespace
