#include "geometry/kernel/twice_crossing_union.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "geometry/kernel/polygon_boolean.h"
#include "polygon_boolean_test_support.h"

namespace {

using polytest::Ring;
using Pts = std::vector<Point2D>;

// Turns the shortcut off for the life of the guard.
struct FullPathOnly {
    FullPathOnly() { allowTwiceCrossingUnion(false); }
    ~FullPathOnly() { allowTwiceCrossingUnion(true); }
};

// Every polygon, ring and point (all three coordinates, to the bit) the same.
::testing::AssertionResult sameSets(const PointArraySet& x, const PointArraySet& y) {
    if (x.size() != y.size())
        return ::testing::AssertionFailure() << x.size() << " polygons against " << y.size();
    for (int32_t i = 0; i < x.size(); ++i) {
        if (x.polygon(i).size() != y.polygon(i).size())
            return ::testing::AssertionFailure() << "polygon " << i << ": ring counts differ";
        for (int32_t r = 0; r < x.polygon(i).size(); ++r) {
            const PointBuffer& p = x.polygon(i).ring(r);
            const PointBuffer& q = y.polygon(i).ring(r);
            if (p.count != q.count)
                return ::testing::AssertionFailure()
                       << "polygon " << i << " ring " << r << ": " << p.count << " points against " << q.count;
            for (int32_t k = 0; k < p.count; ++k)
                if (std::memcmp(&p[k], &q[k], sizeof(Point3D)) != 0)
                    return ::testing::AssertionFailure()
                           << "polygon " << i << " ring " << r << " point " << k << ": (" << p[k].x << ", "
                           << p[k].y << ", " << p[k].z << ") against (" << q[k].x << ", " << q[k].y << ", "
                           << q[k].z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

PointArraySet setOfRing(const PointBuffer& ring) {
    PointArraySet s;
    s.at(0)->at(0)->assign(ring);
    return s;
}

// The union both ways, through the public operation (normalise on and off)
// and through the core on the rings as given.
void expectSameBothWays(const PointBuffer& a, const PointBuffer& b, const std::string& what) {
    const PointArraySet sa = setOfRing(a), sb = setOfRing(b);
    for (bool normalise : {false, true}) {
        PointArraySet fast, full;
        unionPolygonSets(sa, sb, fast, normalise);
        {
            FullPathOnly off;
            unionPolygonSets(sa, sb, full, normalise);
        }
        EXPECT_TRUE(sameSets(fast, full)) << what << (normalise ? ", normalised" : ", as given");
    }
    PointArraySet fast, full;
    unionPolygons(sa.polygon(0), sb.polygon(0), fast);
    {
        FullPathOnly off;
        unionPolygons(sa.polygon(0), sb.polygon(0), full);
    }
    EXPECT_TRUE(sameSets(fast, full)) << what << ", core";
}

Ring ringOf(const Pts& pts, std::mt19937* zs = nullptr) {
    Ring r(pts);
    std::uniform_real_distribution<double> z(-5.0, 5.0);
    if (zs)
        for (int32_t i = 0; i < r.b.count; ++i) r.b[i].z = z(*zs);
    return r;
}

Pts regular(int n, double radius, double cx, double cy, double phase) {
    Pts p(n);
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2 * M_PI * i / n;
        p[i] = {cx + radius * std::cos(a), cy + radius * std::sin(a)};
    }
    return p;
}

// The ring turned by `turn` about (px, py).
Pts turned(const Pts& pts, double turn, double px, double py) {
    const double c = std::cos(turn), s = std::sin(turn);
    Pts out;
    for (const Point2D& p : pts)
        out.push_back({px + (p.x - px) * c - (p.y - py) * s, py + (p.x - px) * s + (p.y - py) * c});
    return out;
}

Pts wavy(int n, double cx, double cy, double amplitude, int waves, std::mt19937& rng, double jitter) {
    std::uniform_real_distribution<double> j(-jitter, jitter);
    Pts p(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = 10.0 * (1.0 + amplitude * std::sin(waves * a) + j(rng));
        p[i] = {cx + r * std::cos(a), cy + r * std::sin(a)};
    }
    return p;
}

Pts square(double x0, double y0, double size) {
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

}  // namespace

// Random pairs of many shapes and sizes, each ring reversed and started at
// a random point at random, with random elevations: the shortcut gives the
// union the graph gives, point for point, or leaves it to the graph.
TEST(TwiceCrossingUnion, RandomPairsGiveTheGraphsUnion) {
    std::mt19937 rng(polytest::fromEnvironment("LUMBRIX_POLYGON_SEED", 20261217));
    const int pairs = static_cast<int>(polytest::fromEnvironment("LUMBRIX_POLYGON_PAIRS", 600));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int taken = 0;
    for (int k = 0; k < pairs; ++k) {
        const int kind = k % 6;
        const int sizes[] = {3, 4, 5, 7, 12, 40, 100, 333, 1000};
        const int n = sizes[rng() % 9];
        Pts a, b;
        std::string what;
        switch (kind) {
        case 0:  // regular rings, one turned about a point outside it or near it
            a = regular(n, 10.0, 0.0, 0.0, unit(rng));
            b = turned(a, 0.1 + 0.5 * unit(rng), 10.0 + 20.0 * unit(rng), 5.0 * unit(rng));
            what = "regular";
            break;
        case 1:  // regular rings of different sizes and centres
            a = regular(n, 10.0, 0.0, 0.0, unit(rng));
            b = regular(n + static_cast<int>(rng() % 7), 4.0 + 8.0 * unit(rng), 3.0 + 12.0 * unit(rng),
                        4.0 * unit(rng), unit(rng));
            what = "regular, unequal";
            break;
        case 2:  // smooth or jagged wavy rings
            a = wavy(n, 0.0, 0.0, 0.1 * unit(rng), 1 + static_cast<int>(rng() % 5), rng,
                     unit(rng) < 0.5 ? 0.0 : 0.02);
            b = wavy(n, 8.0 + 6.0 * unit(rng), 3.0 * unit(rng), 0.1 * unit(rng),
                     1 + static_cast<int>(rng() % 5), rng, 0.0);
            what = "wavy";
            break;
        case 3:  // star-shaped rings, also snapped to whole numbers
            a = polytest::starRing(rng, 0.0, 0.0, 5.0, 10.0, std::max(n, 3), k % 4 == 3);
            b = polytest::starRing(rng, 9.0 * unit(rng), 9.0 * unit(rng), 5.0, 10.0, std::max(n, 3),
                                   k % 4 == 3);
            what = "star";
            break;
        case 4:  // a copy moved by a hair or not at all: near and equal rings
            a = regular(n, 10.0, 0.0, 0.0, unit(rng));
            b = a;
            if (rng() % 2)
                for (Point2D& p : b) p.x += (rng() % 3) * 1e-9;
            what = "near or equal";
            break;
        default:  // squares whose crossings fall on, near or away from corners
        {
            const double steps[] = {5.0, 10.0, 10.0 + 1e-9, 10.0 + 1e-7, 10.0 + 1e-5, 3.0, 0.0};
            a = square(0.0, 0.0, 10.0);
            b = square(steps[rng() % 7], steps[rng() % 7], 10.0);
            what = "squares";
            break;
        }
        }
        a = polytest::shuffleStart(rng, a);
        b = polytest::shuffleStart(rng, b);
        const Ring ra = ringOf(a, &rng), rb = ringOf(b, &rng);
        Ring probe;
        if (unionOfTwiceCrossingRings(ra, rb, probe)) ++taken;
        expectSameBothWays(ra, rb, what + " " + std::to_string(k) + ", n " + std::to_string(n));
        if (HasFailure()) break;
    }
    // The comparison means something only where the shortcut went on.
    EXPECT_GT(taken, pairs / 6);
}

// Polygons with holes never take the shortcut; their unions stay as they were.
TEST(TwiceCrossingUnion, HolesGoToTheGraph) {
    const Ring outer(regular(64, 10.0, 0.0, 0.0, 0.1)), hole(regular(16, 3.0, 0.0, 0.0, 0.2));
    const Ring other(regular(64, 10.0, 12.0, 1.0, 0.3));
    PointArraySet sa, sb, fast, full;
    polytest::addPolygon(sa, {&outer.b, &hole.b});
    polytest::addPolygon(sb, {&other.b});
    unionPolygonSets(sa, sb, fast, true);
    {
        FullPathOnly off;
        unionPolygonSets(sa, sb, full, true);
    }
    EXPECT_TRUE(sameSets(fast, full));
    ASSERT_EQ(fast.size(), 1);
    EXPECT_EQ(fast.polygon(0).size(), 2);
}

// Two squares that cross cleanly at (11, 6) and (6, 11): the shortcut is
// taken and gives the ring the graph traces, from its lowest corner on.
TEST(TwiceCrossingUnion, CleanCrossingIsTaken) {
    const Ring a(square(1.0, 1.0, 10.0)), b(square(6.0, 6.0, 10.0));
    Ring out;
    ASSERT_TRUE(unionOfTwiceCrossingRings(a, b, out));
    const Pts expected{{1, 1}, {11, 1}, {11, 6}, {16, 6}, {16, 16}, {6, 16}, {6, 11}, {1, 11}};
    ASSERT_EQ(out.b.count, static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < out.b.count; ++i) {
        EXPECT_EQ(out.b[i].x, expected[i].x) << i;
        EXPECT_EQ(out.b[i].y, expected[i].y) << i;
    }
    expectSameBothWays(a, b, "squares");
}

// Each kind of contact that is not a clean crossing is refused, and the
// union then comes from the graph.
TEST(TwiceCrossingUnion, UncleanCasesAreRefused) {
    struct Case {
        const char* name;
        Pts a, b;
    };
    const Pts sq = square(0.0, 0.0, 10.0);
    Pts jagged;
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * M_PI * i / 200, r = i % 2 ? 10.0 : 9.0;
        jagged.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const Case cases[] = {
        {"crossing at a corner", sq, square(10.0, 5.0, 10.0)},
        {"crossing a hair from a corner",
         sq,
         {{10.0 + 1e-8, 5.0}, {20.0, 5.0}, {20.0, 15.0}, {5.0, 15.0}, {5.0, 5.0 + 3e-7}}},
        {"a corner within the tolerance of an edge",
         square(1.0, 1.0, 10.0),
         {{6.0, 6.0}, {11.0 + 9e-9, 3.0}, {16.0, 6.0}, {16.0, 16.0}, {6.0, 16.0}}},
        {"touching at a corner", sq, square(10.0, 10.0, 5.0)},
        {"a corner on an edge", sq, {{10.0, 5.0}, {15.0, 0.0}, {15.0, 10.0}}},
        {"overlapping edges", sq, square(10.0, 2.0, 5.0)},
        {"near-coincident points", sq, {{5.0, 5.0}, {10.0 + 1e-7, 10.0 + 1e-7}, {5.0, 15.0}}},
        {"a ring meeting itself",
         {{0, 0}, {10, 0}, {10, 10}, {5, 0.0 + 1e-7}, {0, 10}},
         square(5.0, 5.0, 10.0)},
        {"a ring crossing itself", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, square(5.0, 2.0, 10.0)},
        {"four crossings", sq, {{-2.0, 3.0}, {12.0, 3.0}, {12.0, 7.0}, {-2.0, 7.0}}},
        {"no crossing, nested", sq, square(2.0, 2.0, 3.0)},
        {"no crossing, apart", sq, square(20.0, 0.0, 3.0)},
        {"equal rings", sq, sq},
        {"jagged ring of many chains", jagged, square(5.0, 5.0, 10.0)},
    };
    for (const Case& c : cases) {
        const Ring a(c.a), b(c.b);
        Ring out;
        EXPECT_FALSE(unionOfTwiceCrossingRings(a, b, out)) << c.name;
        EXPECT_FALSE(unionOfTwiceCrossingRings(b, a, out)) << c.name << ", swapped";
        expectSameBothWays(a, b, c.name);
    }
}
