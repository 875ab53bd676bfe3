#include "geometry/kernel/outline_at_elevation.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Outline {
    Handle h = nullptr;
    int n = 0;
    explicit Outline(const std::vector<Point3D>& pts) : n(static_cast<int>(pts.size())) {
        h = newHandle(static_cast<int32_t>(pts.size() * sizeof(Point3D)));
        for (size_t i = 0; i < pts.size(); ++i) handleData<Point3D>(h)[i] = pts[i];
    }
    ~Outline() { disposeHandle(h); }
};

std::vector<Point3D> pieceOf(const PointArrayList& l, int i) {
    std::vector<Point3D> v;
    for (int k = 0; k < l.ring(i).count; ++k) v.push_back(l.ring(i)[k]);
    return v;
}

bool samePoint(const Point3D& a, const Point3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(OutlinePieces, WholeOutlineWhenNothingSplitsIt) {
    const std::vector<Point3D> above{{0, 0, 5}, {1, 0, 5}, {1, 1, 6}, {0, 1, 5}};
    const std::vector<Point3D> onePoint{{0, 0, 0}, {1, 0, 5}, {1, 1, 6}, {0, 1, 5}};
    // A lone straight run: its record overlaps nothing, so nothing is kept.
    const std::vector<Point3D> oneRun{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 5}, {0, 1, 5}};
    for (const auto* pts : {&above, &onePoint, &oneRun}) {
        Outline o(*pts);
        PointArrayList out;
        EXPECT_EQ(collectRunsAtElevation(o.h, o.n, 0.0, out), 1);
        ASSERT_EQ(out.size(), 1);
        const auto piece = pieceOf(out, 0);
        ASSERT_EQ(piece.size(), pts->size());
        for (size_t k = 0; k < piece.size(); ++k) EXPECT_TRUE(samePoint(piece[k], (*pts)[k]));
    }
}

TEST(OutlinePieces, MissingInput) {
    PointArrayList out;
    EXPECT_EQ(collectRunsAtElevation(nullptr, 4, 0.0, out), -1);
    Outline o({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(collectRunsAtElevation(o.h, 0, 0.0, out), -1);
    EXPECT_EQ(collectRunsAtElevation(o.h, 3, 0.0, out), -1);  // more points than the Handle holds
    EXPECT_EQ(out.size(), 0);
}

TEST(OutlinePieces, SinglePointsBetweenARunSplitTheOutline) {
    // A run at the level from p0 to p1 sets the level line; p3 and p5 touch
    // the level further along it. They are kept, ordered along the line
    // (p5 first), and the piece between them runs from p5 round to p3.
    const std::vector<Point3D> pts{{0, 0, 0}, {1, 0, 0}, {1, 1, 2}, {2, 0, 0},
                                   {3, 1, 2}, {4, 0, 0}, {4, 2, 2}, {0, 2, 2}};
    Outline o(pts);
    PointArrayList out;
    ASSERT_EQ(collectRunsAtElevation(o.h, o.n, 0.0, out), 1);
    const auto piece = pieceOf(out, 0);
    const int expected[] = {5, 6, 7, 0, 1, 2, 3, 5};
    ASSERT_EQ(piece.size(), 8u);
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(samePoint(piece[k], pts[expected[k]])) << k;
}

TEST(OutlinePieces, ABendMakesTwoRunsSharingTheMiddlePoint) {
    const std::vector<Point3D> pts{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 3}};
    Outline o(pts);
    PointArrayList out;
    // Two runs {0,1} and {1,2} overlap at the middle point, link to each
    // other and are both kept; the one piece between them runs from the
    // second run's end round to the first run's start, then (the links
    // differ) once more from the end of the run linked by the first to the
    // start of the run linked by the second, and closes at its first point.
    ASSERT_EQ(collectRunsAtElevation(o.h, o.n, 0.0, out), 1);
    const auto first = pieceOf(out, 0);
    const int expected[] = {2, 3, 0, 2, 3, 0, 2};
    ASSERT_EQ(first.size(), 7u);
    for (int k = 0; k < 7; ++k) EXPECT_TRUE(samePoint(first[k], pts[expected[k]])) << k;
    // Straight through the middle point instead: one run, the whole outline.
    const std::vector<Point3D> straight{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 3}};
    Outline s(straight);
    PointArrayList out2;
    EXPECT_EQ(collectRunsAtElevation(s.h, s.n, 0.0, out2), 1);
    EXPECT_EQ(out2.ring(0).count, 4);
}

TEST(OutlinePieces, RandomOutlinesNeverFailBadly) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(0, 4), level(0, 2), count(1, 12);
    for (int k = 0; k < 3000; ++k) {
        std::vector<Point3D> pts(count(rng));
        for (Point3D& p : pts) p = {double(coord(rng)), double(coord(rng)), double(level(rng))};
        if (k % 3 == 0) pts.push_back(pts.front());  // stored closed
        Outline o(pts);
        PointArrayList out;
        const int r = collectRunsAtElevation(o.h, o.n, 1.0, out);
        ASSERT_GE(r, 0);
        EXPECT_EQ(out.size(), r);
        for (int i = 0; i < out.size(); ++i) {
            // Pieces hold points of the outline and walk it at most about twice.
            EXPECT_LE(out.ring(i).count, 2 * o.n + 4);
            for (int j = 0; j < out.ring(i).count; ++j) {
                bool found = false;
                for (const Point3D& p : pts) found = found || samePoint(p, out.ring(i)[j]);
                EXPECT_TRUE(found);
            }
        }
    }
}

}  // namespace
