// The SDE interpreter: its height estimate against an independent weighted
// least-squares solve, the few-point estimates and the ring, the frame-height
// check, the thinning of a contour line and the frames around the data.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "chain_fixture.h"
#include "desktop/message_box.h"
#include "surface_fixture.h"
#include "terrain/sde_interpreter.h"

namespace {

// The constant term of the weighted fit, solved by Householder QR on the
// rows sqrt(w) b (never forming the normal equations).
double householderFit(double x, double y, const std::vector<Point3D>& data) {
    const size_t m = data.size();
    std::vector<std::vector<long double>> a(m, std::vector<long double>(7));
    for (size_t k = 0; k < m; ++k) {
        const long double dx = data[k].x - x, dy = data[k].y - y, q = dx * dx + dy * dy;
        const long double s = 1.0L / q;  // sqrt(1 / q^2)
        const long double row[7] = {1, dx, dy, dx * dx - dy * dy, dx * dy, q, data[k].z};
        for (int c = 0; c < 7; ++c) a[k][c] = s * row[c];
    }
    for (int c = 0; c < 6; ++c) {
        long double norm = 0;
        for (size_t k = c; k < m; ++k) norm += a[k][c] * a[k][c];
        norm = std::sqrt(norm);
        const long double alpha = a[c][c] > 0 ? -norm : norm;
        std::vector<long double> v(m, 0);
        for (size_t k = c; k < m; ++k) v[k] = a[k][c];
        v[c] -= alpha;
        long double vv = 0;
        for (size_t k = c; k < m; ++k) vv += v[k] * v[k];
        for (int j = c; j < 7; ++j) {
            long double dot = 0;
            for (size_t k = c; k < m; ++k) dot += v[k] * a[k][j];
            for (size_t k = c; k < m; ++k) a[k][j] -= 2 * dot / vv * v[k];
        }
    }
    long double beta[6];
    for (int c = 5; c >= 0; --c) {
        long double s = a[c][6];
        for (int j = c + 1; j < 6; ++j) s -= a[c][j] * beta[j];
        beta[c] = s / a[c][c];
    }
    return static_cast<double>(beta[0]);
}

TEST(HeightEstimateTest, MatchesAnIndependentWeightedLeastSquaresSolve) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 50.0), noise(-0.5, 0.5);
    std::vector<Point3D> data;
    for (int i = 0; i < 40; ++i) {
        const double x = u(rng), y = u(rng);
        data.push_back(Point3D{x, y, 3.0 + 0.2 * x - 0.1 * y + 0.01 * x * y + noise(rng)});
    }
    for (const Point2D at : {Point2D{25, 25}, Point2D{-5, 12}, Point2D{60, 55}, Point2D{3.3, 47.1}}) {
        std::vector<Point3D> copy = data;
        const double ours = estimateHeightFromPoints(at.x, at.y, copy);
        EXPECT_NEAR(ours, householderFit(at.x, at.y, data), 1e-9) << at.x << "," << at.y;
        EXPECT_EQ(copy.size(), data.size());
    }
}

TEST(HeightEstimateTest, AtADataPointItsHeight) {
    std::vector<Point3D> data;
    for (int i = 0; i < 8; ++i) data.push_back(Point3D{double(i), double(i * i % 5), double(i) * 1.5});
    EXPECT_EQ(estimateHeightFromPoints(3.0, 4.0, data), 4.5);
}

TEST(HeightEstimateTest, CollinearDataGiveTheNearestHeight) {
    // On a line not through the query point: the fit has no information
    // across the line and must not answer with rounding noise.
    std::vector<Point3D> data;
    for (int i = 0; i < 10; ++i) data.push_back(Point3D{i * 3.0, i * 1.5 + 1.0, std::sin(i) * 7.0});
    EXPECT_EQ(estimateHeightFromPoints(4.0, 8.0, data), nearestPointHeight(4.0, 8.0, data));
    // And through it.
    EXPECT_EQ(estimateHeightFromPoints(1.5, 1.75, data), nearestPointHeight(1.5, 1.75, data));
}

TEST(HeightEstimateTest, FewPoints) {
    std::vector<Point3D> none;
    EXPECT_EQ(estimateHeightFromPoints(1, 1, none), 0.0);
    std::vector<Point3D> one{{4, 4, 7}};
    EXPECT_EQ(estimateHeightFromPoints(1, 1, one), 7.0);
    // Two points: the straight line through them, between and beyond both.
    std::vector<Point3D> two{{0, 0, 0}, {10, 0, 5}};
    for (const double x : {-7.0, 0.0, 3.0, 10.0, 14.0})
        EXPECT_NEAR(estimateHeightFromPoints(x, 2.5, two), 0.5 * x, 1e-12) << x;
    // Two points at one plan position never divide by zero.
    std::vector<Point3D> same{{1, 1, 2}, {1, 1, 6}};
    EXPECT_EQ(estimateHeightFromPoints(5, 5, same), 2.0);
    // Four points: a ring of 24 joins the data before the fit.
    std::vector<Point3D> four{{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 2}};
    const double z = estimateHeightFromPoints(5, 5, four);
    EXPECT_EQ(four.size(), 28u);
    EXPECT_TRUE(std::isfinite(z));
    const double r = 2.0 * std::hypot(11.0, 11.0);
    EXPECT_NEAR(four[4].x, 5.0, 1e-9);  // the first ring point lies straight above the centre
    EXPECT_NEAR(four[4].y, 5.0 + r, 1e-9);
}

TEST(FrameHeightCheckTest, SpreadAndNonFiniteHeights) {
    const std::vector<Point3D> data{{0, 0, 0}, {1, 0, 1}};
    struct Case {
        std::vector<Point3D> frame;
        bool ok;
    };
    const Case cases[] = {
        {{{5, 5, -8.9}}, true},   // 9.9 / 1
        {{{5, 5, -9.1}}, false},  // 10.1 / 1
        {{{5, 5, 11.5}}, false}, {{{5, 5, std::nan("")}}, false}, {{{5, 5, INFINITY}}, false}, {{}, true},
    };
    for (const Case& c : cases) {
        desktop::clearMessageBoxLog();
        EXPECT_EQ(checkFrameHeights(data, c.frame), c.ok);
        EXPECT_EQ(desktop::messageBoxLog().size(), c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_EQ(desktop::messageBoxLog().back().text,
                      "Not enough information to create surface. Please define at least one more 3D point or "
                      "contour line.");
        }
    }
    // Equal data heights pass whatever the frame.
    const std::vector<Point3D> flat{{0, 0, 2}, {1, 0, 2}};
    EXPECT_TRUE(checkFrameHeights(flat, {{5, 5, 300}}));
}

// ---- the interpreter on a document ------------------------------------------------------------------

int neverCancel(int, int) { return 1; }

class SdeInterpreterTest : public SurfaceDocumentTest {
protected:
    // The interpreter's constraints for the document into the set (with the
    // given tolerance, else its own); its result.
    int interpretInto(ConstraintSet& set, double tolerance = -1.0) {
        SDE_Interpreter sde;
        if (!set.setUp()) return -1;
        const ProgressPoll before = setProgressPoll(neverCancel);
        const int r = sde.interpret(tolerance > 0.0 ? tolerance : sde.tolerance(), set, 0.0, 0.2);
        setProgressPoll(before);
        return r;
    }
};

TEST_F(SdeInterpreterTest, OneContourOfAHundredSamplesIsThinned) {
    std::vector<Point2D> line;
    for (int i = 0; i <= 11; ++i) line.push_back(Point2D{i * 9.0, 0.0});
    addContour(line, 5.0);
    ConstraintSet set;
    ASSERT_EQ(interpretInto(set, 1.0), 1);
    int total = 0, taken = 0;
    for (std::int32_t j = 0; j < set.links._count; ++j) {
        const ConstraintLink& link = set.linkAt(j);
        if (link.kind != ChainKind::Contour) continue;
        for (std::int32_t i = link.chain.head; i >= 0; i = set.chains.at(i).next) {
            ++total;
            const ChainRecord& r = set.chains.at(i);
            if (!(r.flags & ChainFlag::Deferred)) ++taken;
            EXPECT_EQ(r.flags & ChainFlag::NormalModeMask, 2);
            EXPECT_EQ(r.point.z, 5.0);
            EXPECT_NEAR(std::fabs(r.vector.x), 1.0, 1e-9);  // the unit tangent
        }
    }
    ASSERT_GE(total, 95);
    ASSERT_LE(total, 105);
    const double m = total / (1.0 * (1.0 / 13.0 + 8.0));
    EXPECT_NEAR(m, 12.38, 0.7);
    EXPECT_GE(taken, static_cast<int>(std::floor(total / m)));
    EXPECT_LE(taken, static_cast<int>(std::ceil(total / m)));
}

// The first-frame records of a set.
std::vector<Point3D> frameRecords(ConstraintSet& set, int kind) {
    std::vector<Point3D> out;
    for (std::int32_t j = 0; j < set.links._count; ++j) {
        if (set.linkAt(j).kind != kind) continue;
        for (std::int32_t i = set.linkAt(j).chain.head; i >= 0; i = set.chains.at(i).next)
            out.push_back(set.chains.at(i).point);
    }
    return out;
}

TEST_F(SdeInterpreterTest, TwoPointsGiveFrameHeightsOnTheirLine) {
    addPoint(0, 0, 0);
    addPoint(10, 4, 5);
    ConstraintSet set;
    ASSERT_EQ(interpretInto(set), 1);
    const std::vector<Point3D> frame = frameRecords(set, ChainKind::FirstFrame);
    // Only points and no contours: every empty cell gets a point.
    EXPECT_GE(frame.size(), 35u * 35u - 2u);
    for (const Point3D& p : frame) {
        const double s = (p.x * 10 + p.y * 4) / 116.0;  // position along the line
        ASSERT_NEAR(p.z, 5.0 * s, 1e-9) << p.x << "," << p.y;
    }
    const std::vector<Point3D> second = frameRecords(set, ChainKind::SecondFrame);
    EXPECT_FALSE(second.empty());
}

TEST_F(SdeInterpreterTest, AZeroWidthDataBoxGivesFinitePoints) {
    // All points on one vertical line: the box has no width.
    for (int i = 0; i < 8; ++i) addPoint(3.0, i * 2.0, 1.0 + i * 0.5 + (i % 2) * 0.1);
    ConstraintSet set;
    EXPECT_EQ(interpretInto(set), 1);
    const std::vector<Point3D> frame = frameRecords(set, ChainKind::FirstFrame);
    ASSERT_FALSE(frame.empty());
    for (const Point3D& p : frame) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

TEST_F(SdeInterpreterTest, AChangedPointContributesItsCopy) {
    const int at = addPoint(5, 5, 9.0);
    addPoint(0, 0, 1.0);
    PointItem copy = point(at);
    copy.position = Point3D{6, 6, 2.0};
    copy.header.serial = doc_.currentSerial;
    ASSERT_TRUE(doc_.changedPoints.append(copy));
    ConstraintSet set;
    ASSERT_EQ(interpretInto(set), 1);
    std::vector<Point3D> points = frameRecords(set, ChainKind::Points);
    ASSERT_EQ(points.size(), 2u);
    bool copyUsed = false;
    for (const Point3D& p : points) copyUsed = copyUsed || (p.x == 6 && p.y == 6 && p.z == 2.0);
    EXPECT_TRUE(copyUsed);
}

TEST_F(SdeInterpreterTest, PrepareSeesNewPointsAndCountChanges) {
    SDE_Interpreter sde;
    EXPECT_FALSE(sde.prepare());
    addPoint(1, 1, 1, SurfaceBits::PointTaken);
    EXPECT_FALSE(sde.prepare());  // held by the surface, and no boundary counts
    addPoint(2, 2, 1);
    EXPECT_TRUE(sde.prepare());
}

}  // namespace
