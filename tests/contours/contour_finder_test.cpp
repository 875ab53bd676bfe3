#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "contour_test_support.h"
#include "contours/contour_finder.h"
#include "desktop/message_box.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "platform/program_resources.h"

using namespace contour_test;

namespace {

std::vector<TracedLine> trace(const TestGrid& g, double first, double interval, int count) {
    ContourFinderBuffers out;
    EXPECT_TRUE(traceGridContours(g.view(), first, interval, count, out));
    return readBuffers(out);
}

// Twice the signed area: positive for a counter-clockwise ring.
double signedArea2(const std::vector<Point2D>& p) {
    double s = 0.0;
    for (std::size_t i = 1; i < p.size(); ++i) s += p[i - 1].x * p[i].y - p[i].x * p[i - 1].y;
    return s;
}

TEST(GridFinderTest, NodesOnALevelCountAsBelowAndTheStoredLevelIsExact) {
    const TestGrid g(5, 5, [](int a, int b) { return a == 2 && b == 2 ? 1.0 : 0.0; });
    const std::vector<TracedLine> lines = trace(g, 0.0, 1.0, 2);
    // Level 0: the one raised node is above; level 1: that node is on the
    // level, so below it, and nothing is traced.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 0.0);
    EXPECT_EQ(lines[0].sign, -1);
    EXPECT_TRUE(lines[0].closed());
    for (const Point2D& p : lines[0].points) {
        EXPECT_LT(std::fabs(p.x - 2.0), 1.0);
        EXPECT_LT(std::fabs(p.y - 2.0), 1.0);
    }
}

TEST(GridFinderTest, AHillGivesOneClosedCounterClockwiseLinePerLevel) {
    const TestGrid g(31, 31, [](int a, int b) { return 10.0 - std::hypot(a - 15.2, b - 14.7) * 0.8; });
    const std::vector<TracedLine> lines = trace(g, 1.0, 1.0, 9);
    ASSERT_EQ(lines.size(), 9u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, 1.0 + static_cast<double>(i));
        EXPECT_EQ(lines[i].sign, -1);
        EXPECT_TRUE(lines[i].closed()) << i;
        // Higher ground on the left: the ring runs counter-clockwise.
        EXPECT_GT(signedArea2(lines[i].points), 0.0) << i;
    }
}

TEST(GridFinderTest, ATiltedPlaneGivesOneOpenLinePerLevelWithHigherGroundLeft) {
    const TestGrid g(12, 9, [](int a, int b) { return 0.5 * a + 0.1 * b + 0.03; });
    const std::vector<TracedLine> lines = trace(g, 1.0, 1.0, 5);
    ASSERT_EQ(lines.size(), 5u);
    for (const TracedLine& l : lines) {
        EXPECT_EQ(l.sign, 1);
        EXPECT_FALSE(l.closed());
        // z grows with x, so a line with the higher ground on its left runs
        // towards lower y.
        EXPECT_GT(l.points.front().y, l.points.back().y);
        for (const Point2D& p : l.points) EXPECT_NEAR(0.5 * p.x + 0.1 * p.y + 0.03, l.level + 0.00001, 1e-9);
    }
}

// One saddle cell (2 x 2 nodes) and the branches its two lines take.
TEST(GridFinderTest, SaddleCellsPairTheirCrossingsBySaddlePointOrNearItByThePlainRule) {
    struct Case {
        double z00, z10, z01, z11, level;
        // The corner each line cuts off, by the index of its two end edges.
        std::vector<std::pair<Point2D, Point2D>> lines;
    };
    // High corners (0,0), (1,1): below the saddle height (0.5) the lines cut
    // off the low corners, above it the high ones.  A border start is
    // skipped only when the branch already traced runs through its edge, so
    // both lines are found.
    const Case cases[] = {
        {1, 0, 0, 1, 0.3, {{{0.3, 1.0}, {0.0, 0.7}}, {{0.7, 0.0}, {1.0, 0.3}}}},
        {1, 0, 0, 1, 0.7, {{{0.7, 1.0}, {1.0, 0.7}}, {{0.3, 0.0}, {0.0, 0.3}}}},
        {0, 1, 1, 0, 0.3, {{{1.0, 0.7}, {0.7, 1.0}}, {{0.0, 0.3}, {0.3, 0.0}}}},
        {0, 1, 1, 0, 0.7, {{{1.0, 0.3}, {0.7, 0.0}}, {{0.0, 0.7}, {0.3, 1.0}}}},
        // Within the 0.1 clearance of the saddle height the plain rule (left,
        // straight, right of the way in) decides; the two crossings the first
        // line left in the cell still give the second line.
        {1, 0, 0, 1, 0.501, {{{0.501, 1.0}, {1.0, 0.501}}, {{0.499, 0.0}, {0.0, 0.499}}}},
    };
    for (const Case& c : cases) {
        const TestGrid g(2, 2, [&](int a, int b) {
            return a == 0 ? (b == 0 ? c.z00 : c.z01) : (b == 0 ? c.z10 : c.z11);
        });
        const std::vector<TracedLine> lines = trace(g, c.level - 0.00001, 1.0, 1);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.z00 << " " << c.level;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].points.size(), 2u);
            EXPECT_NEAR(lines[i].points[0].x, c.lines[i].first.x, 1e-9) << c.z00 << " " << c.level << " " << i;
            EXPECT_NEAR(lines[i].points[0].y, c.lines[i].first.y, 1e-9) << c.z00 << " " << c.level << " " << i;
            EXPECT_NEAR(lines[i].points[1].x, c.lines[i].second.x, 1e-9) << c.z00 << " " << c.level << " " << i;
            EXPECT_NEAR(lines[i].points[1].y, c.lines[i].second.y, 1e-9) << c.z00 << " " << c.level << " " << i;
        }
    }
}

// Marked 3D points at a level pull its line through them: one point in the
// cell between two line points is inserted there, two in one cell are not.
TEST(GridFinderTest, MarkedPointsAtTheLevelAreInsertedOnlyWhenAloneInTheirCell) {
    const TestGrid g(10, 4, [](int a, int) { return 1.0 * a; });
    struct Case {
        std::vector<Point2D> marks;
        std::vector<Point2D> line;
    };
    const Case cases[] = {
        {{}, {{4.5, 3}, {4.5, 2}, {4.5, 1}, {4.5, 0}}},
        {{{4.6, 1.5}}, {{4.5, 3}, {4.5, 2}, {4.6, 1.5}, {4.5, 1}, {4.5, 0}}},
        {{{4.6, 1.5}, {4.4, 1.2}}, {{4.5, 3}, {4.5, 2}, {4.5, 1}, {4.5, 0}}},
        {{{7.6, 1.5}}, {{4.5, 3}, {4.5, 2}, {4.5, 1}, {4.5, 0}}},  // at the level but far away
    };
    for (const Case& c : cases) {
        ContourFinderBuffers out;
        std::vector<double> asked;
        auto marks = [&](double level, std::vector<Point2D>& pts) {
            asked.push_back(level);
            pts = c.marks;
        };
        ASSERT_TRUE(traceGridContours(g.view(), 4.5 - 0.00001, 1.0, 1, out, marks));
        const std::vector<TracedLine> lines = readBuffers(out);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].points.size(), c.line.size()) << c.marks.size();
        for (std::size_t i = 0; i < c.line.size(); ++i) {
            EXPECT_NEAR(lines[0].points[i].x, c.line[i].x, 1e-9) << i;
            EXPECT_NEAR(lines[0].points[i].y, c.line[i].y, 1e-9) << i;
        }
        ASSERT_EQ(asked.size(), 1u);  // the marks are asked once per level
    }
}

// ------------------------------------------------------------------ GDAL as the judge

struct OracleCase {
    const char* name;
    int n1, n2;
    std::function<double(int, int)> f;
    double interval;
    double lengthTolerance;  // relative
};

void compareWithGdal(const OracleCase& c) {
    const TestGrid g(c.n1, c.n2, c.f);
    double first = 0.0;
    const int count = gridStepRange(g.minZ(), g.maxZ(), c.interval, first);
    ASSERT_GT(count, 0);
    const auto ours = summarise(trace(g, first, c.interval, count), c.interval);
    const auto gdal = summarise(gdalContours(g, 0.0, c.interval), c.interval);
    ASSERT_EQ(ours.size(), gdal.size()) << c.name;
    for (const auto& [level, theirs] : gdal) {
        const auto it = ours.find(level);
        ASSERT_NE(it, ours.end()) << c.name << " level " << level;
        const LevelSummary& mine = it->second;
        EXPECT_EQ(mine.closed, theirs.closed) << c.name << " level " << level;
        EXPECT_EQ(mine.open, theirs.open) << c.name << " level " << level;
        EXPECT_NEAR(mine.length, theirs.length, c.lengthTolerance * theirs.length)
            << c.name << " level " << level;
    }
}

TEST(GridFinderOracleTest, ConeGaussianAndPlaneMatchGdal) {
    const OracleCase cases[] = {
        {"cone", 61, 57, [](int a, int b) { return 40.0 - std::hypot(a - 30.3, b - 27.6); }, 2.5, 0.001},
        {"gaussian", 80, 70,
         [](int a, int b) {
             return 25.0 * std::exp(-((a - 41.2) * (a - 41.2) + (b - 33.9) * (b - 33.9)) / 300.0);
         },
         1.7, 0.001},
        {"plane", 50, 40, [](int a, int b) { return 0.7 * a - 0.45 * b + 0.013; }, 1.3, 0.001},
    };
    for (const OracleCase& c : cases) compareWithGdal(c);
}

// The saddles of this field lie halfway between two levels, where the two
// tracers cannot differ in how they join the lines.
TEST(GridFinderOracleTest, HillsAndPitsMatchGdal) {
    compareWithGdal(
        {"hills and pits", 90, 83,
         [](int a, int b) { return 8.0 * std::sin(a * 0.21 + 0.3) * std::cos(b * 0.17 - 0.2) + 0.55; }, 1.1,
         0.005});
}

// ------------------------------------------------------------------ every crossing on one line

// A closed line around one raised node next to the border, and a second open
// line whose start cell an earlier line crossed as a saddle: both are traced.
TEST(GridFinderTest, LinesNextToTheBorderAndBehindAPassedSaddleAreTraced) {
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) {
            const bool inner = a > 0 && a < 5 && b > 0 && b < 5;
            const TestGrid g(6, 6, [&](int i, int j) { return i == a && j == b ? 1.0 : 0.0; });
            const std::vector<TracedLine> lines = trace(g, 0.5 - 0.00001, 1.0, 1);
            ASSERT_EQ(lines.size(), 1u) << a << " " << b;
            EXPECT_EQ(lines[0].closed(), inner) << a << " " << b;
            EXPECT_EQ(lines[0].points.size(), inner ? 5u : a % 5 == 0 && b % 5 == 0 ? 2u : 3u) << a << " " << b;
        }
    }
    // Rows from the top: 2 1 1 / 0 2 1 / 2 0 1, at level 1: four border crossings.
    const double rows[3][3] = {{2, 0, 1}, {0, 2, 1}, {2, 1, 1}};  // [b][a], b = 0 at the bottom
    const TestGrid saddle(3, 3, [&](int a, int b) { return rows[b][a]; });
    const std::vector<TracedLine> lines = trace(saddle, 1.0, 1.0, 1);
    ASSERT_EQ(lines.size(), 2u);
    for (const TracedLine& l : lines) EXPECT_FALSE(l.closed());
}

// Every crossing of a level (an edge whose two nodes lie on either side of
// the traced level) as a point in grid units.
std::vector<Point2D> levelCrossings(const TestGrid& g, double traced) {
    std::vector<Point2D> out;
    auto edge = [&](int a0, int b0, int a1, int b1) {
        const double z0 = g.z(a0, b0), z1 = g.z(a1, b1);
        if ((z0 > traced) == (z1 > traced)) return;
        const double f = (traced - z0) / (z1 - z0);
        out.push_back(Point2D{a0 + f * (a1 - a0), b0 + f * (b1 - b0)});
    };
    for (int a = 0; a < g.n1; ++a)
        for (int b = 0; b < g.n2; ++b) {
            if (a + 1 < g.n1) edge(a, b, a + 1, b);
            if (b + 1 < g.n2) edge(a, b, a, b + 1);
        }
    return out;
}

bool nearPoint(Point2D p, Point2D q, double tol) {
    return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol;
}

// The points of the lines of one level, a closed line's repeated end left out.
std::vector<Point2D> linePoints(const std::vector<TracedLine>& lines, long level, double interval) {
    std::vector<Point2D> out;
    for (const TracedLine& l : lines) {
        if (std::lround(l.level / interval) != level) continue;
        const std::size_t n = l.closed() ? l.points.size() - 1 : l.points.size();
        out.insert(out.end(), l.points.begin(), l.points.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

// Each point of `want` matched by exactly one point of `have`, and nothing left over.
void expectSamePoints(const std::vector<Point2D>& want, std::vector<Point2D> have, const std::string& what) {
    for (const Point2D& p : want) {
        const auto it = std::find_if(have.begin(), have.end(),
                                     [&](Point2D q) { return nearPoint(p, q, 1e-7); });
        ASSERT_NE(it, have.end()) << what << ": no point at " << p.x << ", " << p.y;
        have.erase(it);
    }
    ASSERT_TRUE(have.empty()) << what << ": " << have.size() << " extra points, first at " << have[0].x << ", "
                              << have[0].y;
}

// Distance from p to the polyline.
double distanceToLine(Point2D p, const std::vector<Point2D>& line) {
    double best = line.empty() ? 1e300 : std::hypot(p.x - line[0].x, p.y - line[0].y);
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point2D a = line[i - 1], b = line[i];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
    return best;
}

// Our lines and GDAL's on the same traced levels (GDAL's levels lifted as
// ours are, so that nodes on a contour elevation lie below both): every
// crossing lies on exactly one of our lines, GDAL passes the same crossings,
// and every GDAL line lies within half a cell of our lines.
void expectCrossingsMatchGdal(const TestGrid& g, double interval, const std::string& what) {
    double first = 0.0;
    const int count = gridStepRange(g.minZ(), g.maxZ(), interval, first);
    if (count < 1) return;
    const std::vector<TracedLine> ours = trace(g, first, interval, count);
    const std::vector<TracedLine> gdal = gdalContours(g, 0.00001, interval);
    for (int k = 0; k < count; ++k) {
        const double elevation = first + k * interval;
        const long level = std::lround(elevation / interval);
        const std::string at = what + " level " + std::to_string(elevation);
        const std::vector<Point2D> crossings = levelCrossings(g, elevation + 0.00001);
        expectSamePoints(crossings, linePoints(ours, level, interval), at + " (ours)");
        // GDAL repeats a point where its lines are cut back to the node box.
        std::vector<Point2D> theirs;
        for (const Point2D& p : linePoints(gdal, level, interval))
            if (std::none_of(theirs.begin(), theirs.end(), [&](Point2D q) { return nearPoint(p, q, 1e-7); }))
                theirs.push_back(p);
        expectSamePoints(crossings, theirs, at + " (GDAL)");
        // Where a saddle cell's crossings may be paired either way, GDAL
        // and we may join the pieces differently: every GDAL point lies
        // within half a cell of one of our lines.
        for (const TracedLine& l : gdal) {
            if (std::lround(l.level / interval) != level) continue;
            for (const Point2D& p : l.points) {
                const bool near = std::any_of(ours.begin(), ours.end(), [&](const TracedLine& o) {
                    return std::lround(o.level / interval) == level && distanceToLine(p, o.points) <= 0.5;
                });
                EXPECT_TRUE(near) << at << ": GDAL point " << p.x << ", " << p.y << " has no counterpart";
            }
        }
    }
}

TEST(GridFinderOracleTest, SinglePeaksAndPitsAtEveryNodeMatchGdal) {
    for (const auto& [n1, n2] : {std::pair{4, 4}, std::pair{5, 5}, std::pair{6, 6}, std::pair{3, 7}}) {
        for (const double height : {1.0, -1.0}) {
            for (int a = 0; a < n1; ++a) {
                for (int b = 0; b < n2; ++b) {
                    const TestGrid g(n1, n2, [&](int i, int j) { return i == a && j == b ? height : 0.0; });
                    expectCrossingsMatchGdal(g, 0.5,
                                             std::to_string(n1) + "x" + std::to_string(n2) + " node " +
                                                 std::to_string(a) + "," + std::to_string(b));
                    if (::testing::Test::HasFatalFailure()) return;
                }
            }
        }
    }
}

TEST(GridFinderOracleTest, RandomIntegerGridsMatchGdal) {
    std::mt19937 random(20261214);
    for (int i = 0; i < 150; ++i) {
        const int n1 = 2 + static_cast<int>(random() % 10), n2 = 2 + static_cast<int>(random() % 10);
        const int top = 1 + static_cast<int>(random() % 4);
        std::vector<double> z(static_cast<std::size_t>(n1 * n2));
        for (double& v : z) v = static_cast<double>(random() % static_cast<unsigned>(top + 1));
        const TestGrid g(n1, n2, [&](int a, int b) { return z[static_cast<std::size_t>(a * n2 + b)]; });
        expectCrossingsMatchGdal(g, i % 3 == 0 ? 0.5 : 1.0, "random grid " + std::to_string(i));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Checkerboards and hyperbolic saddles put the saddle height of their cells
// exactly on a contour level.
TEST(GridFinderOracleTest, CheckerboardsAndSaddlesOnLevelsMatchGdal) {
    for (const auto& [n1, n2] : {std::pair{2, 2}, std::pair{3, 4}, std::pair{7, 6}, std::pair{9, 9}}) {
        const TestGrid board(n1, n2, [](int a, int b) { return (a + b) % 2 == 0 ? 2.0 : 0.0; });
        expectCrossingsMatchGdal(board, 1.0, "checkerboard " + std::to_string(n1) + "x" + std::to_string(n2));
        expectCrossingsMatchGdal(board, 0.5,
                                 "checkerboard by 0.5 " + std::to_string(n1) + "x" + std::to_string(n2));
        const TestGrid saddle(n1, n2,
                              [&](int a, int b) { return (2.0 * a - (n1 - 1)) * (2.0 * b - (n2 - 1)); });
        expectCrossingsMatchGdal(saddle, 1.0, "saddle " + std::to_string(n1) + "x" + std::to_string(n2));
    }
}

// ------------------------------------------------------------------ exact output

// FNV-1a over the bytes the finder stores: the counts, every point, every
// end and every level, in order.
class BufferDigest {
public:
    template <class T>
    void add(const T& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        for (std::size_t i = 0; i < sizeof(T); ++i) hash_ = (hash_ ^ p[i]) * 1099511628211ull;
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

std::uint64_t bufferDigest(const ContourFinderBuffers& b) {
    BufferDigest d;
    d.add(b.pointCount);
    d.add(b.polylineCount);
    for (std::int32_t i = 0; i < b.pointCount; ++i) d.add(handleData<Point2D>(b.points)[i]);
    for (std::int32_t k = 0; k < b.polylineCount; ++k) {
        d.add(handleData<std::int32_t>(b.ends)[k]);
        d.add(handleData<double>(b.levels)[k]);
    }
    return d.value();
}

// Heights from a fixed random sequence, smoothed, and rounded to quarters so
// that many nodes lie exactly on a contour elevation and many cells are
// saddles: the finder's node, saddle and closure rules all take part.
TestGrid roughField(int n1, int n2, double width, double height) {
    std::mt19937 random(20261216);
    std::vector<double> raw(static_cast<std::size_t>(n1) * n2);
    for (double& v : raw) v = static_cast<double>(random() % 4001) / 100.0;
    auto at = [&](int a, int b) {
        a = std::clamp(a, 0, n1 - 1);
        b = std::clamp(b, 0, n2 - 1);
        return raw[static_cast<std::size_t>(a) * n2 + b];
    };
    TestGrid g(
        n1, n2,
        [&](int a, int b) {
            double s = 0.0;
            for (int i = -2; i <= 2; ++i)
                for (int j = -2; j <= 2; ++j) s += at(a + i, b + j);
            return std::round(s / 25.0 * 4.0) / 4.0 + 0.02 * a;
        },
        width, height);
    g.xMin = 2603000.25;
    g.yMin = 1202000.5;
    g.xMax += g.xMin;
    g.yMax += g.yMin;
    return g;
}

// The finder's buffers are pinned to the bytes this version writes, so that
// work on its speed is proven not to move a single point: rough fields with
// nodes on levels and saddles, marked points pulled in, edges spanning so
// many levels that the start cells are scanned instead of indexed, and a run
// cancelled part way.
TEST(GridFinderTest, BuffersMatchTheirPinnedBytes) {
    const TestGrid rough = roughField(97, 83, 480.0, 410.0);
    const TestGrid steep(23, 19, [](int a, int b) { return 3.0 * a * b + 0.5 * ((a * 7 + b * 3) % 5); });
    // Marks on a coarse lattice: some are alone in a cell next to a line
    // and pulled in, others are not.
    auto marks = [&](double level, std::vector<Point2D>& out) {
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j < 20; ++j)
                out.push_back(
                    Point2D{rough.xMin + 20.0 * i + std::fmod(level, 3.0), rough.yMin + 20.0 * j + 7.5});
    };
    struct Case {
        const char* name;
        const TestGrid& grid;
        double first, interval;
        int count;
        bool withMarks;
        int stopAt;  // the level whose progress call cancels, or -1
        std::int32_t points, polylines;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"rough", rough, 8.0, 0.5, 40, false, -1, 40790, 2844, 0xa6dfd13c23ce78b6ull},
        {"rough by 0.25", rough, 8.0, 0.25, 80, false, -1, 81642, 5684, 0x2835e0da51240932ull},
        {"rough with marks", rough, 8.0, 0.5, 40, true, -1, 42116, 2844, 0x12312e027ac961e3ull},
        {"rough cancelled", rough, 8.0, 0.5, 40, false, 25, 16809, 1271, 0xe80bd6860f7c4b28ull},
        {"steep", steep, 0.0, 0.05, 23000, false, -1, 498290, 23440, 0xf584ca3b23507f8bull},
    };
    for (const Case& c : cases) {
        ContourFinderBuffers out;
        auto progress = [&](int index, int) { return index != c.stopAt; };
        const bool finished = traceGridContours(c.grid.view(), c.first, c.interval, c.count, out,
                                                c.withMarks ? LevelPointSource(marks) : LevelPointSource(),
                                                progress);
        EXPECT_EQ(finished, c.stopAt < 0) << c.name;
        EXPECT_EQ(out.pointCount, c.points) << c.name;
        EXPECT_EQ(out.polylineCount, c.polylines) << c.name;
        EXPECT_EQ(bufferDigest(out), c.digest) << c.name;
        // A second run into the same buffers stores the same bytes.
        const std::int32_t points = out.pointCount;
        const std::uint64_t digest = bufferDigest(out);
        traceGridContours(c.grid.view(), c.first, c.interval, c.count, out,
                          c.withMarks ? LevelPointSource(marks) : LevelPointSource(), progress);
        EXPECT_EQ(out.pointCount, points) << c.name;
        EXPECT_EQ(bufferDigest(out), digest) << c.name;
    }
}

// ------------------------------------------------------------------ on the document

TEST_F(FinderDocumentTest, MoreThan200IntervalsAskFirst) {
    struct Case {
        double top;
        bool asked;
        int answer;
        int result;
    };
    const Case cases[] = {{200.0, false, 0, 1},
                          {201.0, true, desktop::IDNO, 0},
                          {201.0, true, desktop::IDYES, 1}};
    for (const Case& c : cases) {
        installBoundary(ramp(30, c.top));
        seedContourSet();
        desktop::clearMessageBoxLog();
        if (c.asked) desktop::pushMessageBoxAnswer(c.answer);
        int status = -1;
        EXPECT_EQ(findContoursOrPonds(status, 1), c.result) << c.top;
        ASSERT_EQ(desktop::messageBoxLog().size(), c.asked ? 1u : 0u) << c.top;
        if (c.asked) {
            EXPECT_EQ(desktop::messageBoxLog().back().text,
                      "Are you sure you want to display 201 contour lines?");
        }
        if (c.result == 0) {
            EXPECT_EQ(status, FinderStatus::NotRun);
            EXPECT_TRUE(seedKept());
        } else {
            EXPECT_EQ(status, FinderStatus::Done);
            EXPECT_FALSE(seedKept());
        }
        doc_->contourSet.clear();
    }
}

TEST_F(FinderDocumentTest, EscStopsTheFinderAndKeepsTheOldSet) {
    installBoundary(ramp(20, 10.0));
    seedContourSet();
    ASSERT_TRUE(desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0));
    int status = -1;
    EXPECT_EQ(findContoursOrPonds(status, 1), 1);
    EXPECT_EQ(status, FinderStatus::Cancelled);
    EXPECT_TRUE(seedKept());

    // With cancel switched off (a document being loaded) Esc is ignored.
    doc_->contourFindCancelAllowed = 0;
    ASSERT_TRUE(desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0));
    EXPECT_EQ(findContoursOrPonds(status, 1), 1);
    EXPECT_EQ(status, FinderStatus::Done);
    EXPECT_EQ(doc_->contourSet.levelCount, 11);
}

TEST_F(FinderDocumentTest, UnusableGridsAndIntervalsAreRefusedAndTheSetKept) {
    // No boundary: nothing runs, the buffers are emptied.
    int status = -1;
    doc_->contourBuffers.pointCount = 3;
    EXPECT_EQ(findContoursOrPonds(status, 1), 0);
    EXPECT_EQ(status, FinderStatus::NotRun);
    EXPECT_EQ(doc_->contourBuffers.pointCount, 0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    installBoundary(TestGrid(1, 5, [](int, int) { return 1.0; }));
    seedContourSet();
    EXPECT_EQ(findContoursOrPonds(status, 1), 0);
    EXPECT_TRUE(seedKept());

    installBoundary(TestGrid(6, 6, [nan](int a, int b) { return a == 3 && b == 2 ? nan : a * 1.0; }));
    EXPECT_EQ(findContoursOrPonds(status, 1), 0);
    EXPECT_TRUE(seedKept());

    // Intervals that give no sensible number of levels: a clear alert, no
    // question.
    installBoundary(ramp(10, 10.0));
    for (double interval : {0.0, -1.0, nan, std::numeric_limits<double>::infinity(), 1e-6}) {
        desktop::clearMessageBoxLog();
        doc_->settings.contourStep = interval;
        EXPECT_EQ(findContoursOrPonds(status, 1), 0) << interval;
        ASSERT_EQ(desktop::messageBoxLog().size(), 1u) << interval;
        EXPECT_NE(desktop::messageBoxLog().back().text.find("contour interval"), std::string::npos);
        EXPECT_TRUE(seedKept());
    }
    EXPECT_EQ(findContoursOrPonds(status, 0), 0);
    EXPECT_EQ(status, FinderStatus::NotRun);
}

TEST_F(FinderDocumentTest, ShiftingMovesTheBufferLevels) {
    installBoundary(ramp(10, 5.0));
    int status = -1;
    ASSERT_EQ(findContoursOrPonds(status, 1), 1);
    ASSERT_GT(doc_->contourBuffers.polylineCount, 0);
    const double before = handleData<double>(doc_->contourBuffers.levels)[0];
    shiftContourFinderLevels(2.5);
    EXPECT_EQ(handleData<double>(doc_->contourBuffers.levels)[0], before + 2.5);
}

}  // namespace
