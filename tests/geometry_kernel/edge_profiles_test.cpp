#include "geometry/kernel/edge_profiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

ProfileVertex vertexAt(double x, double y, double z, Point3D normal = {0, 0, 1}) {
    ProfileVertex v;
    v.point = {x, y, z};
    v.normal = normal;
    return v;
}

TEST(EdgeProfiles, RisingEdgeWithLevelNormals) {
    EdgeHeightCurve c;
    c.setup(vertexAt(0, 0, 0), vertexAt(3, 0, 3));
    EXPECT_EQ(c.startSlope, 0.0);
    EXPECT_EQ(c.endSlope, 0.0);
    EXPECT_EQ(c.length, 3.0);
    EXPECT_DOUBLE_EQ(c.c2, 3.0);
    EXPECT_DOUBLE_EQ(c.c3, -2.0);
    EXPECT_DOUBLE_EQ(c.heightAt(1.5), 1.5);
    EXPECT_DOUBLE_EQ(c.heightAt(0.0), 0.0);
    EXPECT_DOUBLE_EQ(c.heightAt(3.0), 3.0);
    EXPECT_DOUBLE_EQ(c.curvatureBound, 3.0);
    c.raise(2.0);
    EXPECT_DOUBLE_EQ(c.heightAt(0.0), 2.0);
    EXPECT_DOUBLE_EQ(c.heightAt(1.5), 3.5);
    EXPECT_DOUBLE_EQ(c.heightAt(3.0), 5.0);
    double v[7];
    c.get(v);
    EdgeHeightCurve d;
    d.set(v);
    EXPECT_DOUBLE_EQ(d.heightAt(1.0), c.heightAt(1.0));
}

TEST(EdgeProfiles, EndSlopesFollowTheNormals) {
    // The plane z = 0.5 x + 0.25 y has the normal (-0.5, -0.25, 1): the
    // profile of any edge is then the plane's straight line.
    const Point3D n{-0.5, -0.25, 1};
    EdgeHeightCurve c;
    c.setup(vertexAt(1, 2, 1.0, n), vertexAt(5, -1, 2.25, n));
    EXPECT_NEAR(c.c2, 0.0, 1e-12);
    EXPECT_NEAR(c.c3, 0.0, 1e-12);
    for (double s = 0; s <= 5; s += 0.5) {
        const double x = 1 + 4 * s / 5, y = 2 - 3 * s / 5;
        EXPECT_NEAR(c.heightAt(s), 0.5 * x + 0.25 * y, 1e-12);
    }
    // A vertical edge (same x and y) gets length 1 and no slopes.
    c.setup(vertexAt(1, 1, 0), vertexAt(1, 1, 5));
    EXPECT_EQ(c.length, 1.0);
    EXPECT_EQ(c.c2, 0.0);
    // A horizontal normal gives no infinite slope.
    c.setup(vertexAt(0, 0, 0, {1, 0, 0}), vertexAt(2, 0, 1));
    EXPECT_TRUE(std::isfinite(c.heightAt(1.0)));
}

struct Triangle {
    ProfileVertex v[3];
    EdgeHeightCurve c[3];
    ProfileEdge e[3];
    Triangle(ProfileVertex a, ProfileVertex b, ProfileVertex d) {
        v[0] = a;
        v[1] = b;
        v[2] = d;
        // Edge i lies opposite vertex i and runs from vertex i+1 to i+2.
        for (int i = 0; i < 3; ++i) {
            const ProfileVertex& s = v[(i + 1) % 3];
            const ProfileVertex& t = v[(i + 2) % 3];
            c[i].setup(s, t);
            e[i] = ProfileEdge{&c[i], s.point, t.point};
        }
    }
    double at(double x, double y) const {
        return triangleSurfaceHeight(x, y, v[0], e[0], v[1], e[1], v[2], e[2]);
    }
};

TEST(EdgeProfiles, LevelAndPlanarTriangles) {
    // A level triangle with vertical normals: every profile is flat.
    Triangle level(vertexAt(0, 0, 7), vertexAt(4, 0, 7), vertexAt(1, 3, 7));
    EXPECT_NEAR(level.at(1, 1), 7.0, 1e-8);  // equal weights
    EXPECT_NEAR(level.at(2.5, 0.3), 7.0, 1e-8);
    // The equal weights add up to one: the level itself, not 1e-10 of it
    // below.
    Triangle high(vertexAt(0, 0, 1000), vertexAt(4, 0, 1000), vertexAt(1, 3, 1000));
    for (const double x : {0.7, 1.5, 2.2}) EXPECT_NEAR(high.at(x, 0.9), 1000.0, 1e-12) << x;
    // A sloped plane: the edge profiles are its straight lines (no
    // curvature, equal weights); the blend of the three directional
    // profiles stays close to the plane and meets it at the vertices.
    auto z = [](double x, double y) { return 2.0 + 0.3 * x - 0.7 * y; };
    const Point3D n{-0.3, 0.7, 1};
    Triangle t(vertexAt(0, 0, z(0, 0), n), vertexAt(4, 0, z(4, 0), n), vertexAt(1, 3, z(1, 3), n));
    for (const EdgeHeightCurve& c : t.c) EXPECT_NEAR(c.curvatureBound, 0.0, 1e-12);
    const double pts[][2] = {{1, 1}, {2, 0.5}, {1.5, 2}, {3, 0.4}, {0.5, 0.2}};
    for (const auto& p : pts) EXPECT_NEAR(t.at(p[0], p[1]), z(p[0], p[1]), 0.05) << p[0] << "," << p[1];
    EXPECT_EQ(t.at(4, 0), z(4, 0));
    EXPECT_EQ(t.at(1, 3), z(1, 3));
}

TEST(EdgeProfiles, CurvedTriangleStaysBetweenItsHeightsAndIsSmoothAtVertices) {
    Triangle t(vertexAt(0, 0, 0), vertexAt(4, 0, 2), vertexAt(0, 4, 4));
    for (double x = 0.2; x < 3.8; x += 0.4) {
        for (double y = 0.2; x + y < 3.8; y += 0.4) {
            const double h = t.at(x, y);
            EXPECT_TRUE(std::isfinite(h));
            EXPECT_GE(h, -1e-9);
            EXPECT_LE(h, 4.0 + 1e-9);
        }
    }
    EXPECT_NEAR(t.at(1e-4, 1e-4), 0.0, 1e-3);
    EXPECT_NEAR(t.at(4 - 2e-4, 1e-4), 2.0, 1e-3);
}

// The set-up from vertices and side directions gives the heights of the
// general form, bit for bit, whichever way each side runs.
TEST(EdgeProfiles, SurfaceTriangleFromVerticesMatchesTheGeneralForm) {
    const ProfileVertex corners[3] = {vertexAt(0, 0, 1, {0.2, -0.1, 1}), vertexAt(5, 1, 3, {-0.3, 0.4, 1}),
                                      vertexAt(2, 4, 0.5, {0.1, 0.1, 1})};
    for (int mask = 0; mask < 8; ++mask) {
        for (int flagged = -1; flagged < 3; ++flagged) {
            ProfileVertex v[3] = {corners[0], corners[1], corners[2]};
            if (flagged >= 0) v[flagged].flagBit4 = true;
            SurfaceTriangle fast;
            EdgeHeightCurve curve[3];
            ProfileEdge edge[3];
            bool forward[3];
            for (int i = 0; i < 3; ++i) {
                forward[i] = (mask >> i) & 1;
                const int from = forward[i] ? (i + 1) % 3 : (i + 2) % 3, to = 3 - i - from;
                curve[i].setup(v[from], v[to]);
                edge[i] = ProfileEdge{&curve[i], v[from].point, v[to].point};
                fast.vertex(i) = SurfaceTriangle::Vertex::of(v[i]);
            }
            for (int i = 0; i < 3; ++i) {
                const int from = forward[i] ? (i + 1) % 3 : (i + 2) % 3, to = 3 - i - from;
                fast.side(i).setup(fast.vertex(from), fast.vertex(to));
            }
            fast.finish(forward);
            const double pts[][2] = {{1, 1}, {2.5, 0.9}, {2, 3}, {3.5, 1.5}, {0.4, 0.3}, {5, 1}, {2, 2}};
            for (const auto& p : pts) {
                const double general = triangleSurfaceHeight(p[0], p[1], v[0], edge[0], v[1], edge[1], v[2],
                                                             edge[2]);
                EXPECT_EQ(fast.heightAt(p[0], p[1]), general)
                    << mask << " " << flagged << " " << p[0] << "," << p[1];
            }
        }
    }
}

// The set-up in two calls (plan positions, then heights, normals and flags)
// gives the heights of the set-up from vertices and sides, each side run
// from its end first in (x, y) order, bit for bit: on random triangles given
// in either turn, with a flagged corner, and with two corners that coincide.
TEST(EdgeProfiles, SurfaceTriangleSetUpInTwoCallsMatchesTheSetUpFromVertices) {
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto normal = [&] { return Point3D{unit(rng) - 0.5, unit(rng) - 0.5, 1.0}; };
    for (int k = 0; k < 400; ++k) {
        ProfileVertex v[3];
        for (ProfileVertex& p : v)
            p = vertexAt(100.0 + 3.0 * unit(rng), 50.0 + 3.0 * unit(rng), 20.0 * unit(rng), normal());
        if (k % 5 == 1) v[k % 3].flagBit4 = true;
        if (k % 7 == 2) v[2].point.x = v[1].point.x;  // a side upright in plan
        if (k % 11 == 3) {
            v[2].point.x = v[1].point.x;
            v[2].point.y = v[1].point.y;
        }
        SurfaceTriangle byVertices, inTwoCalls;
        bool forward[3];
        for (int i = 0; i < 3; ++i) byVertices.vertex(i) = SurfaceTriangle::Vertex::of(v[i]);
        for (int i = 0; i < 3; ++i) {
            const Point3D &a = v[(i + 1) % 3].point, &b = v[(i + 2) % 3].point;
            forward[i] = a.x < b.x || (a.x == b.x && a.y < b.y);
            const int from = forward[i] ? (i + 1) % 3 : (i + 2) % 3, to = 3 - i - from;
            byVertices.side(i).setup(byVertices.vertex(from), byVertices.vertex(to));
        }
        byVertices.finish(forward);
        const Point2D plan[3] = {toPoint2D(v[0].point), toPoint2D(v[1].point), toPoint2D(v[2].point)};
        const double z[3] = {v[0].point.z, v[1].point.z, v[2].point.z};
        const NormalSlope slopes[3] = {NormalSlope::of(v[0].normal), NormalSlope::of(v[1].normal),
                                       NormalSlope::of(v[2].normal)};
        const bool flagged[3] = {v[0].flagBit4, v[1].flagBit4, v[2].flagBit4};
        inTwoCalls.setCorners(plan);
        inTwoCalls.setCornerHeights(z, slopes, flagged);
        for (int m = 0; m < 4; ++m) {
            const double b0 = unit(rng), b1 = unit(rng) * (1.0 - b0), b2 = 1.0 - b0 - b1;
            const double x = b0 * v[0].point.x + b1 * v[1].point.x + b2 * v[2].point.x;
            const double y = b0 * v[0].point.y + b1 * v[1].point.y + b2 * v[2].point.y;
            const double want = byVertices.heightAt(x, y), got = inTwoCalls.heightAt(x, y);
            EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << k << " " << x << "," << y;
        }
        EXPECT_EQ(inTwoCalls.heightAt(v[0].point.x, v[0].point.y), v[0].point.z) << k;
    }
}

// A side's cubic profile written plainly, every division as it stands, in
// the arithmetic of T.
template <typename T>
struct PlainProfile {
    T length, startSlope, endSlope, c0, c2, c3, bound;
    PlainProfile(const ProfileVertex& a, const ProfileVertex& b) {
        const T ax = a.point.x, ay = a.point.y, bx = b.point.x, by = b.point.y;
        length = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
        const T dx = (bx - ax) / length, dy = (by - ay) / length;
        startSlope = -T(a.normal.x) / a.normal.z * dx - T(a.normal.y) / a.normal.z * dy;
        endSlope = -T(b.normal.x) / b.normal.z * dx - T(b.normal.y) / b.normal.z * dy;
        c0 = a.point.z / length;
        const T delta = (T(a.point.z) - b.point.z) / length;
        c2 = -3 * delta - 2 * startSlope - endSlope;
        c3 = 2 * delta + startSlope + endSlope;
        bound = std::max(std::fabs(c2), std::fabs(c2 + 3 * c3));
    }
    T heightAt(T s) const {
        const T u = s / length;
        return length * (((c3 * u + c2) * u + startSlope) * u + c0);
    }
};

// The height along each ray written plainly, as the cubic through the
// vertex and the point where the ray meets the opposite side (side i runs
// from corner i + 1 to corner i + 2), each division and distance taken as it
// stands: the judge of the working form's rearranged arithmetic.
template <typename T = double>
T plainTriangleHeight(T x, T y, const ProfileVertex (&v)[3]) {
    auto dist = [](T ax, T ay, T bx, T by) { return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by)); };
    const PlainProfile<T> side[3] = {{v[1], v[2]}, {v[2], v[0]}, {v[0], v[1]}};
    T d[3], h[3];
    for (int i = 0; i < 3; ++i) {
        const T vx = v[i].point.x, vy = v[i].point.y, vz = v[i].point.z;
        const Point3D &a = v[(i + 1) % 3].point, &b = v[(i + 2) % 3].point;
        // Where the ray from vp through (x, y) meets the line a b, from the
        // slopes of the two lines.
        const T slope = (T(b.y) - a.y) / (T(b.x) - a.x), m = (y - vy) / (x - vx);
        const T qx = (a.x * slope - vx * m - a.y + vy) / (slope - m);
        const T qy = a.y + (qx - a.x) * slope;
        d[i] = dist(qx, qy, x, y);
        const T s = dist(qx, qy, a.x, a.y), u = s / side[i].length;
        const T zq = side[i].heightAt(s);
        // The slopes across the side at its ends, along the sides to vp: the
        // side from vp ends at a, the side to vp starts at b. Their rises
        // from vp to a and to b, interpolated along the side, give the rise
        // from vp to q, and the slope across at q is that over the distance.
        const T len = dist(qx, qy, vx, vy);
        const T riseA = side[(i + 2) % 3].endSlope * dist(a.x, a.y, vx, vy);
        const T riseB = -side[(i + 1) % 3].startSlope * dist(b.x, b.y, vx, vy);
        const T mq = (riseA * (1 - u) + riseB * u) / len;
        const T ex = (qx - vx) / len, ey = (qy - vy) / len;
        const T mv = -T(v[i].normal.x) / v[i].normal.z * ex - T(v[i].normal.y) / v[i].normal.z * ey;
        const T delta = (vz - zq) / len, t = (len - d[i]) / len;
        const T c2 = -3 * delta - 2 * mv - mq, c3 = 2 * delta + mv + mq;
        h[i] = len * (((c3 * t + c2) * t + mv) * t + vz / len);
    }
    const T w[3] = {d[0] * d[0] * side[1].bound * side[2].bound, d[1] * d[1] * side[2].bound * side[0].bound,
                    d[2] * d[2] * side[0].bound * side[1].bound};
    return (w[0] * h[0] + w[1] * h[1] + w[2] * h[2]) / (w[0] + w[1] + w[2]);
}

TEST(EdgeProfiles, SurfaceHeightsAgreeWithThePlainComputation) {
    std::mt19937_64 rng(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto normal = [&] { return Point3D{unit(rng) - 0.5, unit(rng) - 0.5, 1.0}; };
    double worst = 0.0;
    for (int k = 0; k < 2000; ++k) {
        ProfileVertex v[3];
        for (ProfileVertex& p : v)
            p = vertexAt(100.0 * unit(rng), 100.0 * unit(rng), 50.0 * unit(rng), normal());
        const double area = (v[1].point.x - v[0].point.x) * (v[2].point.y - v[0].point.y) -
                            (v[1].point.y - v[0].point.y) * (v[2].point.x - v[0].point.x);
        if (std::fabs(area) < 100.0) continue;
        EdgeHeightCurve curve[3];
        ProfileEdge edge[3];
        for (int i = 0; i < 3; ++i) {
            const ProfileVertex& from = v[(i + 1) % 3];
            const ProfileVertex& to = v[(i + 2) % 3];
            curve[i].setup(from, to);
            edge[i] = ProfileEdge{&curve[i], from.point, to.point};
        }
        for (int j = 0; j < 10; ++j) {
            // A point inside: barycentric weights away from the corners.
            double b0 = 0.02 + unit(rng), b1 = 0.02 + unit(rng), b2 = 0.02 + unit(rng);
            const double sum = b0 + b1 + b2;
            b0 /= sum;
            b1 /= sum;
            b2 /= sum;
            const double x = b0 * v[0].point.x + b1 * v[1].point.x + b2 * v[2].point.x;
            const double y = b0 * v[0].point.y + b1 * v[1].point.y + b2 * v[2].point.y;
            const double got = triangleSurfaceHeight(x, y, v[0], edge[0], v[1], edge[1], v[2], edge[2]);
            const double want = plainTriangleHeight(x, y, v);
            worst = std::max(worst, std::fabs(got - want) / std::max(1.0, std::fabs(want)));
        }
    }
    EXPECT_LT(worst, 1e-12);
}

// Sides close to upright or level give slopes far from 1, which a meeting
// point computed from the slopes of the two lines loses digits to (5e-9 of
// the height here in double); the working form keeps to the plain
// computation done in extended precision.
TEST(EdgeProfiles, SurfaceHeightsAgreeWithExtendedPrecisionOnNearlyUprightSides) {
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto normal = [&] { return Point3D{unit(rng) - 0.5, unit(rng) - 0.5, 1.0}; };
    double worst = 0.0;
    int checked = 0;
    for (int k = 0; k < 3000; ++k) {
        ProfileVertex v[3];
        const double x0 = 1000.0 * unit(rng), y0 = 1000.0 * unit(rng);
        const double lean = (k % 3 == 0 ? 1e-2 : 1.0) * (unit(rng) - 0.5);
        v[0] = vertexAt(x0, y0, 50.0 * unit(rng), normal());
        // The side from v[0] to v[1] upright (level when k is odd) within
        // lean, a third of them within 1e-2.
        const double run = 1.0 + unit(rng);
        v[1] = k % 2 ? vertexAt(x0 + run, y0 + lean, 50.0 * unit(rng), normal())
                     : vertexAt(x0 + lean, y0 + run, 50.0 * unit(rng), normal());
        v[2] = vertexAt(x0 + 2.0 * (unit(rng) - 0.5), y0 + 2.0 * (unit(rng) - 0.5), 50.0 * unit(rng), normal());
        const double area = (v[1].point.x - v[0].point.x) * (v[2].point.y - v[0].point.y) -
                            (v[1].point.y - v[0].point.y) * (v[2].point.x - v[0].point.x);
        if (std::fabs(area) < 0.1) continue;
        Triangle t(v[0], v[1], v[2]);
        for (int j = 0; j < 5; ++j) {
            double b0 = 0.05 + unit(rng), b1 = 0.05 + unit(rng), b2 = 0.05 + unit(rng);
            const double sum = b0 + b1 + b2;
            const double x = (b0 * v[0].point.x + b1 * v[1].point.x + b2 * v[2].point.x) / sum;
            const double y = (b0 * v[0].point.y + b1 * v[1].point.y + b2 * v[2].point.y) / sum;
            const auto want = static_cast<double>(plainTriangleHeight<long double>(x, y, v));
            worst = std::max(worst, std::fabs(t.at(x, y) - want) / std::max(1.0, std::fabs(want)));
            ++checked;
        }
    }
    EXPECT_GT(checked, 5000);
    EXPECT_LT(worst, 1e-11);
}

// Points inside and on the sides of many random triangles and near their corners,
// each side running either way: the heights of the working form (fast set-up
// and finish, which most points take without a branch) agree with the plain
// computation done in extended precision.
TEST(EdgeProfiles, FastSetUpHeightsAgreeWithThePlainComputationOnAndNearTheSides) {
    std::mt19937_64 rng(4242);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto normal = [&] { return Point3D{unit(rng) - 0.5, unit(rng) - 0.5, 1.0}; };
    // Barycentric weights: inside, on a side, near a side, near a corner.
    const double weights[][3] = {{0.2, 0.3, 0.5},         {0.0, 0.4, 0.6},     {0.5, 0.0, 0.5},
                                 {1e-9, 0.5, 0.5 - 1e-9}, {0.3, 0.001, 0.699}, {0.98, 0.01, 0.01},
                                 {0.001, 0.001, 0.998}};
    double worst = 0.0;
    int checked = 0;
    for (int k = 0; k < 3000; ++k) {
        ProfileVertex v[3];
        const double x0 = 1000.0 * unit(rng), y0 = 1000.0 * unit(rng);
        for (ProfileVertex& p : v)
            p = vertexAt(x0 + 3.0 * unit(rng), y0 + 3.0 * unit(rng), 50.0 * unit(rng), normal());
        const double area = (v[1].point.x - v[0].point.x) * (v[2].point.y - v[0].point.y) -
                            (v[1].point.y - v[0].point.y) * (v[2].point.x - v[0].point.x);
        if (std::fabs(area) < 0.5) continue;
        SurfaceTriangle t;
        bool forward[3];
        for (int i = 0; i < 3; ++i) t.vertex(i) = SurfaceTriangle::Vertex::of(v[i]);
        for (int i = 0; i < 3; ++i) {
            forward[i] = (k >> i) & 1;
            const int from = forward[i] ? (i + 1) % 3 : (i + 2) % 3, to = 3 - i - from;
            t.side(i).setup(t.vertex(from), t.vertex(to));
        }
        t.finish(forward);
        for (const auto& b : weights) {
            const double x = b[0] * v[0].point.x + b[1] * v[1].point.x + b[2] * v[2].point.x;
            const double y = b[0] * v[0].point.y + b[1] * v[1].point.y + b[2] * v[2].point.y;
            const auto want = static_cast<double>(plainTriangleHeight<long double>(x, y, v));
            const double got = t.heightAt(x, y);
            worst = std::max(worst, std::fabs(got - want) / std::max(1.0, std::fabs(want)));
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);
    EXPECT_LT(worst, 1e-11);
}

// A ray from a vertex whose slope differs from its side's by less than the
// tolerance meets the side nowhere and the height is 0; a ray a little
// steeper or flatter than that is an ordinary one. The points lie along
// lines through vertex 0 at slopes just within and just beyond the
// tolerance of side 0's slope, near and far from the vertex.
TEST(EdgeProfiles, RaysParallelToTheirSideWithinTheToleranceGiveZero) {
    struct Case {
        Point3D a, b, c;  // vertex 0, then side 0 from b to c
    };
    const Case cases[] = {{{0, 0, 1}, {4, 1, 3}, {1, 3, 2}},             // side slope -2/3
                          {{10, 20, 5}, {12.5, 21, 1}, {14, 24.25, 4}},  // slope 13/6
                          {{0, 0, 0}, {3, 0.5, 1}, {3.001, 4, 2}},       // nearly upright side, slope 3500
                          {{500, 500, 9}, {501, 499, 1}, {504, 499.5, 3}}};
    const double offsets[] = {-3e-8, -1.5e-8, -9e-9, -5e-9, 0.0, 5e-9, 9e-9, 1.5e-8, 3e-8};
    int zeros = 0, others = 0;
    for (const Case& c : cases) {
        ProfileVertex v[3] = {vertexAt(c.a.x, c.a.y, c.a.z, {0.1, -0.2, 1}), vertexAt(c.b.x, c.b.y, c.b.z),
                              vertexAt(c.c.x, c.c.y, c.c.z, {-0.1, 0.05, 1})};
        Triangle t(v[0], v[1], v[2]);
        const double slope = (c.c.y - c.b.y) / (c.c.x - c.b.x);
        for (const double run : {-2.0, -0.5, 0.25, 3.0, 40.0}) {
            for (const double offset : offsets) {
                const double x = c.a.x + run, y = c.a.y + (slope + offset) * run;
                const double dx = x - c.a.x, dy = y - c.a.y;
                const bool parallel = std::fabs(slope - dy / dx) < kTolerance;
                const double h = t.at(x, y);
                if (parallel) {
                    EXPECT_EQ(h, 0.0) << x << ", " << y;
                    ++zeros;
                } else {
                    EXPECT_NE(h, 0.0) << x << ", " << y;
                    EXPECT_TRUE(std::isfinite(h)) << x << ", " << y;
                    ++others;
                }
            }
        }
    }
    EXPECT_GT(zeros, 40);
    EXPECT_GT(others, 40);
}

}  // namespace
