// The estimated normals against a plain computation of the same weighted
// sum: one vertex at a time, its ring walked from its lowest edge record,
// every weight taken with pow, on one thread and reading the vertices
// themselves. And the weight product against its factors taken with pow.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "chain_fixture.h"
#include "terrain/network_build.h"
#include "terrain/normal_estimation.h"

namespace {

constexpr double kTiny = 1e-8;

Point3D positionOf(const TinRecord& t, int32_t vertex) {
    const TinVertex& v = t.vertex(vertex);
    return Point3D{v.x, v.y, v.z};
}

Point3D minus(const Point3D& a, const Point3D& b) { return Point3D{a.x - b.x, a.y - b.y, a.z - b.z}; }

double powFactor(double v, double x) {
    if (std::fabs(v) > kTiny) return std::pow(v, x);
    return x < 0.0 ? 1e101 : 0.0;
}

// The reference: what the estimation is meant to compute, spelled out.
class ReferenceNormals {
public:
    explicit ReferenceNormals(const TinRecord& t) : t_(t) {
        const double s = std::sqrt((t.maxX - t.minX) * (t.maxY - t.minY) / (3.0 * t.vertexCount()));
        spacing_ = std::isfinite(s) ? s : 0.0;
    }

    // The normal of every vertex of mode 0 or 2 (others keep theirs).
    std::vector<Point3D> compute() const {
        std::vector<Point3D> normals(t_.vertexCount());
        std::vector<bool> seen(t_.vertexCount(), false);
        for (int32_t i = 0; i < t_.vertexCount(); ++i) normals[i] = t_.vertex(i).vector;
        for (int32_t j = 0; j < t_.edgeRecordCount(); ++j) {
            if (j == t_.spareEdge) continue;
            for (const DirectedEdge e : {j << 2, (j << 2) | 2}) {
                const int32_t v = t_.origin(e);
                if (seen[v]) continue;
                seen[v] = true;
                const int32_t mode = t_.vertex(v).flags & 3;
                if (mode == 0 || mode == 2) normals[v] = normalAt(e);
            }
        }
        return normals;
    }

private:
    const TinRecord& t_;
    double spacing_;

    static bool centre(const Point3D& p, const Point3D& q, const Point3D& r, double& cx, double& cy) {
        const double ax = q.x - p.x, ay = q.y - p.y, bx = p.x - r.x, by = p.y - r.y;
        const double den = ax * by - ay * bx;
        if (den == 0.0) return false;
        const double k = ((r.x - q.x) * bx + (r.y - q.y) * by) / den;
        cx = p.x + (ax - ay * k) / 2.0;
        cy = p.y + (ay + ax * k) / 2.0;
        return std::isfinite(cx) && std::isfinite(cy);
    }
    static double plane(const Point3D& p, const Point3D& q, const Point3D& r, double x, double y) {
        const double den = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        if (den == 0.0) return std::nan("");
        return p.z - (((q.y - p.y) * (r.z - p.z) - (q.z - p.z) * (r.y - p.y)) * (x - p.x) +
                      ((q.z - p.z) * (r.x - p.x) - (q.x - p.x) * (r.z - p.z)) * (y - p.y)) /
                         den;
    }

    // The weight of the record (-1: none) and the unit normal of the plane
    // through the edge and its dual.
    double weightOf(int32_t record, Point3D& normal) const {
        if (record < 3 || record == t_.spareEdge) return -1.0;
        const DirectedEdge e0 = record << 2;
        if (t_.origin(e0) < 3 || t_.dest(e0) < 3) return -1.0;
        const Point3D p = positionOf(t_, t_.origin(e0)), q = positionOf(t_, t_.dest(e0));
        const Point3D r = positionOf(t_, t_.dest(t_.onext(e0))), s = positionOf(t_, t_.dest(t_.oprev(e0)));
        double c1x, c1y, c2x, c2y;
        if (!centre(p, q, r, c1x, c1y) || !centre(q, p, s, c2x, c2y)) return -1.0;
        Point3D dual{c1x - c2x, c1y - c2y, plane(p, q, r, c1x, c1y) - plane(q, p, s, c2x, c2y)};
        const double b = length3(dual);
        if (!std::isfinite(b) || b < kTiny) return -1.0;
        const double offset = std::min(std::hypot((p.x + q.x) / 2.0 - (c1x + c2x) / 2.0,
                                                  (p.y + q.y) / 2.0 - (c1y + c2y) / 2.0),
                                       spacing_);
        const Point3D a = minus(q, p);
        // A hull edge (a frame vertex across it) takes its real triangle's plane.
        if (t_.dest(t_.oprev(e0)) < 3)
            dual = minus(r, p);
        else if (t_.dest(t_.onext(e0)) < 3)
            dual = minus(p, s);
        const double* x = t_.weightExponents;
        const double w = powFactor(std::min(b, spacing_), x[1]) * powFactor(length3(a), x[2]) *
                         powFactor(offset, x[3]);
        const Point3D n{a.y * dual.z - a.z * dual.y, a.z * dual.x - a.x * dual.z, a.x * dual.y - a.y * dual.x};
        const double len = length3(n);
        normal = len > 0.0 && std::isfinite(len) ? Point3D{n.x / len, n.y / len, n.z / len} : Point3D{};
        return w;
    }

    Point3D normalAt(DirectedEdge e) const {
        const TinVertex& v = t_.vertex(t_.origin(e));
        std::vector<Point3D> normals;
        std::vector<double> weights;
        std::vector<bool> level;
        double low = 1e101, high = -1e101, total = 0.0;
        DirectedEdge d = e;
        do {
            Point3D n;
            const double w = weightOf(TinRecord::record(d), n);
            if (w > -kTiny) {
                const double z = t_.vertex(t_.dest(d)).z;
                low = std::min(low, z);
                high = std::max(high, z);
                normals.push_back(n);
                weights.push_back(w);
                level.push_back(std::fabs(z - v.z) < kTiny);
                total += w;
            }
            d = t_.onext(d);
        } while (d != e);
        Point3D s{0.0, 0.0, 1.0};
        if (!weights.empty()) {
            const double quarter = total / (4.0 * static_cast<double>(weights.size()));
            s = Point3D{};
            for (size_t k = 0; k < weights.size(); ++k) {
                const double w = !level[k] && weights[k] >= quarter ? weights[k] : quarter;
                s = Point3D{s.x + w * normals[k].x, s.y + w * normals[k].y, s.z + w * normals[k].z};
            }
        }
        double len = length3(s);
        Point3D n = len > 0.0 && std::isfinite(len) ? Point3D{s.x / len, s.y / len, s.z / len}
                                                    : Point3D{0.0, 0.0, 1.0};
        if ((v.flags & 3) == 2) {
            const double dl = std::hypot(v.vector.x, v.vector.y);
            if (high - low >= kTiny) {
                const double dx = v.vector.x / dl, dy = v.vector.y / dl, dot = dx * n.x + dy * n.y;
                n.x -= dot * dx;
                n.y -= dot * dy;
                len = length3(n);
                n = Point3D{n.x / len, n.y / len, n.z / len};
            } else {
                n = Point3D{1e101, 1e101, 1e101};
            }
        }
        return n;
    }
};

// Scattered points on wavy ground, every ninth one a contour vertex with a
// direction.
std::vector<TinVertex> wavyScatter(int n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 300.0);
    std::vector<TinVertex> points(n);
    for (int i = 0; i < n; ++i) {
        TinVertex& v = points[i];
        v.x = u(rng);
        v.y = u(rng);
        v.z = 12.0 * std::sin(v.x / 23.0) * std::cos(v.y / 31.0) + 0.05 * v.x;
        if (i % 9 == 4) {
            v.flags = static_cast<int32_t>(NormalMode::DirectionGiven);
            v.vector = Point3D{std::cos(i * 0.7), std::sin(i * 0.7), 0.0};
        }
    }
    return points;
}

TEST(NormalReference, TheEstimatedNormalsAreThoseOfThePlainComputation) {
    // 400 points stay on one thread, 30,000 (90,000 edge records) are
    // shared out to all; both the pass over every record and the direct
    // search for the waiting vertices.
    for (const int n : {400, 30000}) {
        for (const NormalPass pass : {NormalPass::Everywhere, NormalPass::Pending}) {
            SCOPED_TRACE(n);
            const std::vector<TinVertex> points = wavyScatter(n, 11 + n);
            TinRecord t;
            ASSERT_TRUE(t.setUp());
            for (const TinVertex& v : points) t.extendBounds(v.x, v.y);
            std::vector<int32_t> indices(points.size());
            t.insertSites(points.data(), n, indices.data());
            if (n > 1000) {
                ASSERT_GT(t.edgeRecordCount(), 65536);
            }
            const std::vector<Point3D> expected = ReferenceNormals(t).compute();
            ASSERT_TRUE(estimateNormals(t, 0.0, 1.0, pass));
            int bad = 0, markers = 0;
            for (int32_t i = 3; i < t.vertexCount(); ++i) {
                const Point3D& got = t.vertex(i).vector;
                const Point3D& want = expected[i];
                EXPECT_EQ(t.vertex(i).flags & 3, static_cast<int32_t>(NormalMode::Estimated)) << i;
                markers += want.x == 1e101;
                // Unit vectors: 1e-12 of their length, or the marker exactly.
                const double tolerance = want.x == 1e101 ? 0.0 : 1e-12;
                bad += !(std::fabs(got.x - want.x) <= tolerance && std::fabs(got.y - want.y) <= tolerance &&
                         std::fabs(got.z - want.z) <= tolerance);
            }
            EXPECT_EQ(bad, 0);
            EXPECT_LT(markers, t.vertexCount() / 100);
        }
    }
}

TEST(NormalReference, ACancelInTheThreadedPassEndsItAtThatReport) {
    // 90,000 edge records: the pass runs on all threads. Whatever report
    // answers cancel, the estimation returns false after one closing
    // report only.
    const int n = 30000;
    const std::vector<TinVertex> points = wavyScatter(n, 3);
    auto network = [&](TinRecord& t) {
        ASSERT_TRUE(t.setUp());
        for (const TinVertex& v : points) t.extendBounds(v.x, v.y);
        std::vector<int32_t> indices(points.size());
        t.insertSites(points.data(), n, indices.data());
    };
    int total = 0;
    {
        TinRecord t;
        network(t);
        ScopedPoll poll(0);
        ASSERT_TRUE(estimateNormals(t, 0.0, 1.0, NormalPass::Everywhere));
        total = poll.calls();
    }
    ASSERT_GT(total, 10);
    for (int k = 1; k <= total; k += 2) {
        TinRecord t;
        network(t);
        ScopedPoll poll(k);
        EXPECT_FALSE(estimateNormals(t, 0.0, 1.0, NormalPass::Everywhere)) << k;
        EXPECT_EQ(poll.calls(), k + 1) << k;
    }
}

TEST(NormalReference, TheWeightProductIsThatOfPowWithin1e15) {
    // Values from 1e-8 to 1e9, log-uniform, and the limits of the tiny
    // range around them.
    const double exponents[6] = {0.0, 0.5, -1.5, -1.0 / 3.0, -2.5, 1.0};
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> logValue(std::log(1e-8), std::log(1e9));
    std::vector<double> values = {1e-8, std::nextafter(1e-8, 1.0), 1e-7, 1.0, 0.5, 2.0, 1e9};
    for (int i = 0; i < 200000; ++i) values.push_back(std::exp(logValue(rng)));
    double worst = 0.0;
    for (size_t i = 0; i + 2 < values.size(); ++i) {
        const double d = values[i], e = values[i + 1], o = values[i + 2];
        const double want = powFactor(d, 0.5) * powFactor(e, -1.5) * powFactor(o, -1.0 / 3.0);
        const double got = edgeWeightProduct(exponents, d, e, o);
        worst = std::max(worst, std::fabs(got - want) / want);
    }
    EXPECT_LE(worst, 1e-15);
    // The tiny values: a zero factor for the dual edge, 1e101 for the others.
    const struct {
        double d, e, o, want;
    } tiny[] = {{1e-9, 2.0, 3.0, 0.0},
                {0.0, 2.0, 3.0, 0.0},
                {4.0, 1e-9, 1.0, 2.0 * 1e101},
                {4.0, 1.0, 5e-9, 2.0 * 1e101},
                {4.0, 1.0, 1.0, 2.0}};
    for (const auto& c : tiny)
        EXPECT_EQ(edgeWeightProduct(exponents, c.d, c.e, c.o), c.want) << c.d << c.e << c.o;
    // Other exponents (from a stored network) take pow throughout.
    const double other[6] = {0.0, 1.0, -2.0, -0.5, -2.5, 1.0};
    EXPECT_NEAR(edgeWeightProduct(other, 3.0, 2.0, 4.0), 3.0 / 4.0 / 2.0, 1e-15);
}

}  // namespace
