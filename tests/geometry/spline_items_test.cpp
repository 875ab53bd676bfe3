// Spline tangents against independent spline solves, the linear solver
// against a reference elimination, chain simplification and freehand fitting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "records/item_records.h"
#include "records/vertex_lists.h"
#include "geometry/spline_items.h"

namespace {

// Owns the vertex list of one item: the constructor sets the kind before initialising the list,
// and the destructor frees it. The freehand tests use kind 9 for the points of a stroke and 27 for
// the fitted nodes.
struct Spline {
    VertexListItem item{};
    explicit Spline(ItemKind kind = 11) {
        item.header.kind = kind;
        initVertexList(&item);
    }
    ~Spline() { freeVertexList(&item); }
    // Nodes through the points; closed repeats the first point at the end.
    void setPoints(const std::vector<Point2D>& pts, bool closed) {
        item.vertexCount = 0;
        // A node is one piece between two points. Three points give three nodes when closed, the
        // last one ending at the first point, and two when open.
        const int n = static_cast<int>(pts.size()) - (closed ? 0 : 1);
        for (int i = 0; i < n; ++i) {
            CurveNode node;
            node.start = Point3D{pts[i].x, pts[i].y, 0.0};
            // The modulo matters only for a closed chain, where the last node wraps round to point
            // 0.
            const Point2D& e = pts[(i + 1) % pts.size()];
            node.end = Point3D{e.x, e.y, 0.0};
            setCurveVertex(&item, &node, i);
        }
    }
    CurveNode node(int i) const {
        CurveNode n;
        getCurveVertex(&item, &n, i);
        return n;
    }
};

// Dense Gaussian elimination with partial pivoting, written independently of
// the solver under test.
std::vector<double> referenceSolve(std::vector<std::vector<double>> a, std::vector<double> b) {
    // Matrix and right side are taken by value, so the elimination can overwrite them while the
    // caller's stay as they were. The matrix must be regular, since the pivots are divided by
    // without a check.
    const int n = static_cast<int>(b.size());
    for (int c = 0; c < n; ++c) {
        // Taking the largest entry of the column as pivot keeps the factors at 1 or below and
        // avoids dividing by a zero on the diagonal. The right side is swapped along with its row.
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[p], a[c]);
        std::swap(b[p], b[c]);
        for (int r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < n; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(n);
    // Solved from the last row upward, because each row needs the unknowns to its right.
    for (int r = n - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < n; ++k) s -= a[r][k] * x[k];
        x[r] = s / a[r][r];
    }
    return x;
}

// Derivatives of the interpolating cubic spline with unit parameter steps:
// natural ends (second derivative 0) or periodic.
std::vector<double> splineDerivatives(const std::vector<double>& p, bool periodic) {
    const int m = static_cast<int>(p.size());
    std::vector<std::vector<double>> a(m, std::vector<double>(m, 0.0));
    std::vector<double> b(m, 0.0);
    // Inner rows say that the second derivative is continuous at point j: d[j-1] + 4 d[j] + d[j+1]
    // = 3 (p[j+1] - p[j-1]). The end rows set it to 0. For the two points 0 and 1 the rows are 2
    // d0 + d1 = 3 and d0 + 2 d1 = 3, so both derivatives are 1, the slope of the straight line.
    for (int j = 0; j < m; ++j) {
        if (!periodic && j == 0) {
            a[0][0] = 2;
            a[0][1] = 1;
            b[0] = 3 * (p[1] - p[0]);
        } else if (!periodic && j == m - 1) {
            a[j][j - 1] = 1;
            a[j][j] = 2;
            b[j] = 3 * (p[j] - p[j - 1]);
        } else {
            // Added and not assigned, because with two periodic points the neighbours on both
            // sides are the same column and both ones must count.
            a[j][(j - 1 + m) % m] += 1;
            a[j][j] += 4;
            a[j][(j + 1) % m] += 1;
            b[j] = 3 * (p[(j + 1) % m] - p[(j - 1 + m) % m]);
        }
    }
    return referenceSolve(a, b);
}

std::vector<Point2D> randomPoints(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> d(-20, 20);
    std::vector<Point2D> pts;
    for (int i = 0; i < n; ++i) pts.push_back(Point2D{d(rng), d(rng)});
    return pts;
}

TEST(SplineTangents, ClosedThreeNodesTakeTheNeighbourDifference) {
    Spline s;
    const std::vector<Point2D> p = {{0, 0}, {4, 0}, {1, 3}};
    s.setPoints(p, true);
    closedSplineTangents(s.item, false);
    // With three periodic points the right sides add up to 0, so the three derivatives do too.
    // Each row then shrinks to 3 d[j] = 3 (next - prev). For node 0 this is (4,0) - (1,3) =
    // (3,-3).
    for (int i = 0; i < 3; ++i) {
        const Point2D& next = p[(i + 1) % 3];
        const Point2D& prev = p[(i + 2) % 3];
        EXPECT_DOUBLE_EQ(s.node(i).startTangent.x, next.x - prev.x) << i;
        EXPECT_DOUBLE_EQ(s.node(i).startTangent.y, next.y - prev.y) << i;
        // The node before ends where node i starts, and both must have the same tangent there for
        // a smooth join.
        EXPECT_DOUBLE_EQ(s.node((i + 2) % 3).endTangent.x, next.x - prev.x) << i;
    }
}

TEST(SplineTangents, ClosedChainsBelowTenNodesArePeriodicSplines) {
    std::mt19937 rng(3);
    for (int n = 3; n <= 9; ++n) {
        Spline s;
        const auto p = randomPoints(rng, n);
        s.setPoints(p, true);
        closedSplineTangents(s.item, false);
        std::vector<double> xs, ys;
        for (const Point2D& q : p) {
            xs.push_back(q.x);
            ys.push_back(q.y);
        }
        // x and y are independent, so each is solved as a spline of its own.
        const auto dx = splineDerivatives(xs, true), dy = splineDerivatives(ys, true);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(s.node(i).startTangent.x, dx[i], 1e-9) << "n " << n << " i " << i;
            EXPECT_NEAR(s.node(i).startTangent.y, dy[i], 1e-9) << "n " << n << " i " << i;
            EXPECT_NEAR(s.node(i).endTangent.x, dx[(i + 1) % n], 1e-9);
        }
    }
}

TEST(SplineTangents, ClosedTwoNodeChainKeepsItsTangents) {
    Spline s;
    s.setPoints({{0, 0}, {5, 0}}, true);
    CurveNode n0 = s.node(0);
    n0.startTangent = Point3D{7, 8, 9};
    setCurveVertex(&s.item, &n0, 0);
    // Two closed nodes run to the other point and back. The call must leave their tangents alone,
    // so the values set by hand are expected to survive it.
    updateSplineTangents(s.item, false);
    EXPECT_EQ(s.node(0).startTangent.x, 7);
    EXPECT_EQ(s.node(0).startTangent.y, 8);
}

TEST(SplineTangents, OpenChainsUpToFivePointsAreNaturalSplines) {
    std::mt19937 rng(5);
    // m counts the points, so the chain has m - 1 nodes. The derivative at point i + 1 is checked
    // as the end tangent of node i, which also covers the last point, where no node starts.
    for (int m = 2; m <= 5; ++m) {
        for (int trial = 0; trial < 5; ++trial) {
            Spline s;
            const auto p = randomPoints(rng, m);
            s.setPoints(p, false);
            openSplineTangents(s.item, false);
            std::vector<double> xs, ys;
            for (const Point2D& q : p) {
                xs.push_back(q.x);
                ys.push_back(q.y);
            }
            const auto dx = splineDerivatives(xs, false), dy = splineDerivatives(ys, false);
            for (int i = 0; i < m - 1; ++i) {
                EXPECT_NEAR(s.node(i).startTangent.x, dx[i], 1e-9) << "m " << m;
                EXPECT_NEAR(s.node(i).startTangent.y, dy[i], 1e-9) << "m " << m;
                EXPECT_NEAR(s.node(i).endTangent.x, dx[i + 1], 1e-9) << "m " << m;
                EXPECT_NEAR(s.node(i).endTangent.y, dy[i + 1], 1e-9) << "m " << m;
            }
        }
    }
}

TEST(SplineTangents, EvenlySpacedCollinearPointsKeepTheirStepAsTangentAtAnyLength) {
    // The points advance by (2, 0.5) each time, and on a straight line with even steps this step
    // is the derivative everywhere. The lengths go well past the five points up to which open
    // chains are compared with a natural spline.
    for (int m = 2; m <= 14; ++m) {
        Spline s;
        std::vector<Point2D> p;
        for (int j = 0; j < m; ++j) p.push_back(Point2D{1.0 + 2.0 * j, -3.0 + 0.5 * j});
        s.setPoints(p, false);
        updateSplineTangents(s.item, false);
        for (int i = 0; i < m - 1; ++i) {
            EXPECT_NEAR(s.node(i).startTangent.x, 2.0, 1e-12) << m;
            EXPECT_NEAR(s.node(i).startTangent.y, 0.5, 1e-12) << m;
            EXPECT_NEAR(s.node(i).endTangent.x, 2.0, 1e-12) << m;
        }
    }
}

TEST(SplineTangents, ScalingShrinksTangentsOfShortPieces) {
    Spline s;
    s.setPoints({{0, 0}, {3, 0}, {4, 0}}, false);  // chords 3 and 1
    for (int i = 0; i < 2; ++i) {
        CurveNode n = s.node(i);
        n.startTangent = Point3D{2, 2, 0};
        n.endTangent = Point3D{2, 2, 0};
        setCurveVertex(&s.item, &n, i);
    }
    // The factor is twice the node's own chord over the sum of its own and the neighbour's, at
    // most 1, and it applies to both tangents of the node. Node 1 therefore goes from 2 to 1.
    scaleSplineTangents(s.item, false);
    // Node 0: 2*3/(1+3) = 1.5, lowered to 1. Node 1: 2*1/(3+1) = 0.5.
    EXPECT_DOUBLE_EQ(s.node(0).startTangent.x, 2.0);
    EXPECT_DOUBLE_EQ(s.node(1).startTangent.x, 1.0);
    EXPECT_DOUBLE_EQ(s.node(1).endTangent.y, 1.0);
}

TEST(SplineTangents, JoinsOfSimilarPiecesNeedNoRepair) {
    // Piece lengths within a factor of four of each other: smoothing changes nothing.
    for (bool closed : {false, true}) {
        Spline plain, smooth;
        // The chords are between about 3.16 and 4.24 long, and the one that closes the chain is
        // about 6.32, so the largest ratio is 2.
        const std::vector<Point2D> p = {{0, 0}, {3, 1}, {5, 4}, {4, 8}, {1, 9}, {-2, 6}};
        plain.setPoints(p, closed);
        smooth.setPoints(p, closed);
        updateSplineTangents(plain.item, false);
        updateSplineTangents(smooth.item, true);
        // Compared exactly: a join that needs no repair must not be recomputed, not even with a
        // rounding difference.
        for (int i = 0; i < plain.item.vertexCount; ++i) {
            EXPECT_EQ(plain.node(i).startTangent.x, smooth.node(i).startTangent.x) << closed << i;
            EXPECT_EQ(plain.node(i).endTangent.y, smooth.node(i).endTangent.y) << closed << i;
        }
    }
}

TEST(SplineNodes, ZeroLengthNodesAreDropped) {
    Spline s;
    // The repeated point makes the middle one of three nodes start and end at (1,0). Once it is
    // gone, its neighbours still meet there.
    s.setPoints({{0, 0}, {1, 0}, {1, 0}, {2, 0}}, false);
    ASSERT_EQ(s.item.vertexCount, 3);
    removeZeroLengthNodes(s.item);
    ASSERT_EQ(s.item.vertexCount, 2);
    EXPECT_EQ(s.node(0).end.x, 1.0);
    EXPECT_EQ(s.node(1).start.x, 1.0);
    EXPECT_EQ(s.node(1).end.x, 2.0);
}

TEST(LinearSystem, AgreesWithAReferenceSolve) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> d(-5, 5);
    for (int n = 1; n <= 10; ++n) {
        for (int trial = 0; trial < 5; ++trial) {
            std::vector<std::vector<double>> a(n, std::vector<double>(n));
            std::vector<double> flat, b(n);
            for (int r = 0; r < n; ++r) {
                // Odd trials add 10 to the diagonal, which gives easier systems; even trials keep
                // the plain random entries and depend more on pivoting.
                for (int c = 0; c < n; ++c) a[r][c] = d(rng) + (r == c ? 10.0 * (trial % 2) : 0.0);
                b[r] = d(rng);
            }
            // The solver takes the matrix as one array, row after row.
            for (const auto& row : a) flat.insert(flat.end(), row.begin(), row.end());
            // The solver gets copies, so the reference solve below starts from the same untouched
            // numbers.
            std::vector<double> rhs = b, x(n);
            ASSERT_TRUE(solveLinearSystem(n, flat.data(), rhs.data(), x.data())) << n;
            const auto ref = referenceSolve(a, b);
            // The tolerance grows with the size of the solution, since a nearly singular random
            // matrix can give large values with larger errors.
            for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], ref[i], 1e-6 * (1 + std::fabs(ref[i]))) << n;
        }
    }
}

TEST(LinearSystem, NeedsPivotingOffTheDiagonal) {
    // The rows read 2 x1 = 2, 3 x2 = 9 and 4 x0 = 8. The whole diagonal is zero, so elimination
    // without row swaps would divide by zero at once.
    double a[9] = {0, 2, 0, 0, 0, 3, 4, 0, 0};
    double b[3] = {2, 9, 8};
    double x[3];
    ASSERT_TRUE(solveLinearSystem(3, a, b, x));
    EXPECT_DOUBLE_EQ(x[0], 2);
    EXPECT_DOUBLE_EQ(x[1], 1);
    EXPECT_DOUBLE_EQ(x[2], 3);
}

TEST(LinearSystem, FailsWhereItMust) {
    // The identity could be solved at any size, so the refusal of 11 comes from the size limit
    // alone; 10 is still solved in the test above.
    std::vector<double> a(121, 0.0), b(11, 1.0), x(11);
    for (int i = 0; i < 11; ++i) a[i * 11 + i] = 1.0;
    EXPECT_FALSE(solveLinearSystem(11, a.data(), b.data(), x.data()));
    EXPECT_FALSE(solveLinearSystem(0, a.data(), b.data(), x.data()));
    double zero[4] = {0, 0, 0, 0}, rhs[2] = {1, 1}, out[2];
    EXPECT_FALSE(solveLinearSystem(2, zero, rhs, out));
    // The second row is twice the first, and so is its right side. The system has many solutions
    // rather than none, and it still has to be refused.
    double singular[9] = {1, 2, 3, 2, 4, 6, 1, 0, 1}, rhs3[3] = {1, 2, 3}, out3[3];
    EXPECT_FALSE(solveLinearSystem(3, singular, rhs3, out3));
}

// Hermite point of the node, computed here from the basis.
Point2D hermite(const CurveNode& n, double u) {
    // The tangents are derivatives over the whole node, with u from 0 to 1. At u = 0.5 the end
    // points weigh 0.5 each and the tangents 0.125 and -0.125, so equal tangents cancel there.
    const double h00 = 2 * u * u * u - 3 * u * u + 1, h01 = -2 * u * u * u + 3 * u * u;
    const double h10 = u * u * u - 2 * u * u + u, h11 = u * u * u - u * u;
    return {n.start.x * h00 + n.end.x * h01 + n.startTangent.x * h10 + n.endTangent.x * h11,
            n.start.y * h00 + n.end.y * h01 + n.startTangent.y * h10 + n.endTangent.y * h11};
}

// Smallest distance from the point to the chain, by dense sampling.
double distanceToChain(const Spline& s, Point2D p) {
    // The samples lie on the curve, so the result can be slightly too large but not too small,
    // which makes the upper bounds in the tests strict. A chain without nodes returns 1e300 and
    // fails any such bound.
    double best = 1e300;
    for (int i = 0; i < s.item.vertexCount; ++i) {
        const CurveNode n = s.node(i);
        for (int k = 0; k <= 400; ++k) {
            const Point2D q = hermite(n, k / 400.0);
            best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
        }
    }
    return best;
}

TEST(SplineSimplification, KeepFlagsOnEveryNodeCopyTheChain) {
    Spline src, dst;
    src.setPoints({{0, 0}, {3, 1}, {6, 0}, {9, 2}, {12, 0}}, false);
    updateSplineTangents(src.item, false);
    // One flag for each of the four source nodes. The tolerance of 1 would leave room for merging,
    // but a flagged node is kept, and its tangents are copied exactly.
    std::vector<unsigned char> keep(4, 1);
    buildSplineItem(src.item, dst.item, 1.0, keep.data());
    ASSERT_EQ(dst.item.vertexCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dst.node(i).start.x, src.node(i).start.x);
        EXPECT_EQ(dst.node(i).startTangent.y, src.node(i).startTangent.y);
        EXPECT_EQ(dst.node(i).endTangent.x, src.node(i).endTangent.x);
    }
}

TEST(SplineSimplification, EmptySourceGivesEmptyDestination) {
    Spline src, dst;
    // The destination holds a node beforehand, so it must be emptied and not just left as it is.
    dst.setPoints({{0, 0}, {1, 1}}, false);
    buildSplineItem(src.item, dst.item, 1.0, nullptr);
    EXPECT_EQ(dst.item.vertexCount, 0);
}

TEST(SplineSimplification, GentleChainMergesWithinTheTolerance) {
    Spline src, dst;
    std::vector<Point2D> pts;
    for (int i = 0; i <= 8; ++i) pts.push_back(Point2D{i * 2.0, 3.0 * std::sin(i * 0.25)});
    src.setPoints(pts, false);
    updateSplineTangents(src.item, false);
    // The fit is held to this tolerance, while the check at the end allows twice as much, 0.1, at
    // the three sample points of each original node.
    const double tolerance = 0.05;
    buildSplineItem(src.item, dst.item, tolerance, nullptr);
    ASSERT_GE(dst.item.vertexCount, 1);
    EXPECT_LT(dst.item.vertexCount, src.item.vertexCount);
    // The outer ends have to be carried over exactly; only the inner points may disappear.
    EXPECT_EQ(dst.node(0).start.x, src.node(0).start.x);
    EXPECT_EQ(dst.node(dst.item.vertexCount - 1).end.x, src.node(src.item.vertexCount - 1).end.x);
    // Neighbouring nodes must share their joint to the last bit, or the merged chain would have
    // gaps.
    for (int i = 0; i + 1 < dst.item.vertexCount; ++i) {
        EXPECT_EQ(dst.node(i).end.x, dst.node(i + 1).start.x);
        EXPECT_EQ(dst.node(i).end.y, dst.node(i + 1).start.y);
    }
    // The simplified chain stays near every point of the original.
    for (int i = 0; i < src.item.vertexCount; ++i)
        for (double t : {0.25, 0.5, 0.75})
            EXPECT_LT(distanceToChain(dst, hermite(src.node(i), t)), 2 * tolerance);
}

TEST(FreehandFit, StrokeAlongAnArcIsFollowedWithinTheTolerance) {
    Spline stroke(9), out(27);
    std::vector<Point3D> pts;
    for (int i = 0; i <= 200; ++i) {
        const double a = i * 0.01;
        Point3D p{20 * std::cos(a), 20 * std::sin(a), 0.0};
        // In a stroke, z is not a height but the distance from the point before, here about 0.2.
        // The first point has none and keeps 0.
        if (i > 0) p.z = std::hypot(p.x - pts.back().x, p.y - pts.back().y);
        pts.push_back(p);
        setCurveVertex(&stroke.item, &p, i);
    }
    const double tolerance = 0.02;
    fitFreehandNodesWithin(stroke.item, out.item, tolerance);
    ASSERT_GE(out.item.vertexCount, 1);
    // 201 points make 200 pieces; fewer than 100 nodes shows that points were combined and not
    // simply joined one by one.
    EXPECT_LT(out.item.vertexCount, 100);
    EXPECT_EQ(out.node(0).start.x, pts.front().x);
    EXPECT_EQ(out.node(out.item.vertexCount - 1).end.y, pts.back().y);
    for (int i = 0; i + 1 < out.item.vertexCount; ++i) EXPECT_EQ(out.node(i).end.x, out.node(i + 1).start.x);
    for (const Point3D& p : pts) EXPECT_LT(distanceToChain(out, Point2D{p.x, p.y}), 2 * tolerance);
}

TEST(FreehandFit, FewerThanTwoPointsGiveNoNode) {
    Spline stroke(9), out(27);
    // A single point has no length, so no node can be laid through it, whatever the tolerance.
    const Point3D p{1, 2, 0};
    setCurveVertex(&stroke.item, &p, 0);
    fitFreehandNodesWithin(stroke.item, out.item, 1.0);
    EXPECT_EQ(out.item.vertexCount, 0);
}

TEST(FreehandFit, ThreePointsOnALineGiveTheStraightNode) {
    // z again holds the step from the point before, sqrt(2) for each diagonal step.
    const Point3D pts[3] = {{0, 0, 0}, {1, 1, std::sqrt(2.0)}, {2, 2, std::sqrt(2.0)}};
    CurveNode n;
    // The two indices are the first and the last point of the run, both included. The deviation is
    // returned and the fitted node is written to n.
    const double deviation = fitNodeToPoints(pts, 0, 2, n);
    EXPECT_NEAR(deviation, 0.0, 1e-9);
    const Point2D mid = hermite(n, 0.5);
    EXPECT_NEAR(mid.x, 1.0, 1e-9);
    EXPECT_NEAR(mid.y, 1.0, 1e-9);
}

TEST(ToolHelpers, NearestDirectionTakesTheMostParallelUnitVector) {
    // Three x, y pairs, not all of unit length. They must be normalised before comparing: for (2,
    // 2.2) the raw products with (0,2) and (1,1) are 4.4 and 4.2, which would pick the wrong one;
    // normalised they are 2.2 and about 2.97.
    const double dirs[] = {1, 0, 0, 2, 1, 1};
    struct Case {
        double x, y, ex, ey;
    } cases[] = {
        {5, 0.1, 1, 0},
        {-0.1, -3, 0, 1},  // sense is not adapted
        {2, 2.2, std::sqrt(0.5), std::sqrt(0.5)},
    };
    for (const Case& c : cases) {
        double x = c.x, y = c.y;
        nearestDirection(x, y, 3, dirs);
        EXPECT_NEAR(x, c.ex, 1e-12);
        EXPECT_NEAR(y, c.ey, 1e-12);
    }
}

TEST(ToolHelpers, SnapToArcItem) {
    CircleItem circle;
    circle.header.kind = 4;
    circle.centre = Point3D{1, 1, 0};
    circle.radius = 2;
    CircleItem arc = circle;
    // Kind 5 adds the angles, so this is the quarter from (3,1) to (1,3) of the same circle.
    arc.header.kind = 5;
    arc.startAngle = 0;
    arc.endAngle = 90;
    // The nearest circle point lies on the line from the centre through p. From (4,4) this is at
    // 45 degrees, on the arc. From (0,0) it is at 225 degrees, off the arc, and the opposite side
    // at 45 degrees is taken.
    struct Case {
        const CircleItem* item;
        Point2D p;
        Point2D expected;
    } cases[] = {
        {&circle, {1, -5}, {1, -1}},
        {&arc, {4, 4}, {1 + std::sqrt(2.0), 1 + std::sqrt(2.0)}},
        {&arc, {0, 0}, {1 + std::sqrt(2.0), 1 + std::sqrt(2.0)}},  // opposite side
    };
    for (const Case& c : cases) {
        Point2D p = c.p, out{-99, -99};
        snapToArcItem(p, *c.item, out);
        EXPECT_NEAR(out.x, c.expected.x, 1e-12);
        EXPECT_NEAR(out.y, c.expected.y, 1e-12);
    }
    // Neither side on the arc and C + v nearer: it moves to its arc end,
    // and the point is projected onto the radial line there.
    Point2D p{4, -1.9}, out{-99, -99};
    // Seen from the centre, the point lies at about -44 degrees, and its opposite at about 136;
    // both miss the range of 0 to 90. The nearer end is at 0 degrees, (3,1), and p itself is moved
    // to (4,1) on the line from the centre through that end.
    snapToArcItem(p, arc, out);
    EXPECT_NEAR(out.x, 3, 1e-9);
    EXPECT_NEAR(out.y, 1, 1e-9);
    EXPECT_NEAR(p.x, 4, 1e-9);
    EXPECT_NEAR(p.y, 1, 1e-9);
    // At the centre nothing is written.
    Point2D centre{1.0005, 1}, untouched{-99, -99};
    // At 0.0005 from the centre there is no usable direction. The caller has to give the output a
    // value of its own beforehand, as the -99 here.
    snapToArcItem(centre, arc, untouched);
    EXPECT_EQ(untouched.x, -99);
}

// An arc whose angles come from a damaged record: the snap returns a point on
// the circle.
TEST(ToolHelpers, SnapToArcWithHugeOrNonFiniteAnglesReturnsAPointOnTheCircle) {
    const double inf = std::numeric_limits<double>::infinity();
    // Near 1e20 neighbouring doubles are thousands apart, so adding 90 changes nothing and start
    // and end are equal. Such angles have to be reduced without looping in steps of 360, which
    // would never get anywhere.
    const struct {
        double s, e;
    } cases[] = {{1e20, 1e20 + 90}, {-1e20, 1e20}, {inf, 90}, {0, inf}, {std::nan(""), 90}, {1e300, -1e300}};
    for (const auto& c : cases) {
        CircleItem arc;
        arc.header.kind = 5;
        arc.centre = Point3D{1, 1, 0};
        arc.radius = 2;
        arc.startAngle = c.s;
        arc.endAngle = c.e;
        Point2D p{4, 1.5}, out{-99, -99};
        snapToArcItem(p, arc, out);
        // Only the distance from the centre is checked, since these angles define no particular
        // arc. The initial (-99,-99) is far off the circle, so an unwritten result would fail.
        EXPECT_NEAR(std::hypot(out.x - 1, out.y - 1), 2.0, 1e-9) << c.s << " " << c.e;
    }
}

}  // namespace
