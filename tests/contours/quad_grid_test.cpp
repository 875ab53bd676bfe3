#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <functional>
#include <limits>
#include <vector>

#include "contour_test_support.h"
#include "contours/quad_grid.h"
#include "records/contour_line.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One traced line read back: points sampled along its pieces.
struct Line {
    std::vector<Point2D> points;
    int pieces = 0;
    bool closed = false;
    double length() const {
        double s = 0.0;
        for (std::size_t i = 1; i < points.size(); ++i)
            s += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        return s;
    }
};

struct Level {
    double z = 0.0;
    std::vector<Line> lines;
};

// A known point as the sink hands it out.
struct Known {
    Point3D p;
    Point2D direction{};
    bool hasDirection = false;
    bool fixed = false;
};

// A height function over a regular grid of nodes, the trace's client in the
// tests; it records what the tracer does with it.
class SyntheticClient : public ContourTraceClient {
public:
    SyntheticClient(int nx, int ny, double x0, double y0, double x1, double y1,
                    std::function<double(double, double)> f)
        : nx_(nx), ny_(ny), x0_(x0), y0_(y0), x1_(x1), y1_(y1), f_(std::move(f)) {
        zLow_ = 1e300;
        zHigh_ = -1e300;
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
                const double z = gridHeight(i, j);
                if (!std::isfinite(z)) continue;
                zLow_ = std::min(zLow_, z);
                zHigh_ = std::max(zHigh_, z);
            }
        first = std::ceil(zLow_ / step) * step;
    }

    double step = 1.0;
    double first = 0.0;
    bool smooth = false;
    std::vector<Known> known;
    int cancelAtReport = -1;  // the report (counted from 0) that cancels
    std::function<std::int32_t(double, double)> countOverride;

    int begins = 0, ends = 0, clears = 0, reports = 0, heightCalls = 0;
    std::vector<Level> levels;

    void setStep(double s) {
        step = s;
        first = std::ceil(zLow_ / step) * step;
    }
    void setTop(double z) { zHigh_ = z; }

    void beginTrace() override { ++begins; }
    bool reportProgress(double& fraction) override {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
        return reports++ != cancelAtReport;
    }
    void endTrace() override { ++ends; }
    void clearLevels() override {
        ++clears;
        levels.clear();
    }
    bool addLevel(const ContourLevel& level) override {
        Level out;
        out.z = level.z;
        for (int k = 0; k < level.getLineCount(); ++k) {
            const ContourLine* line = level.line(k);
            Line l;
            l.pieces = line->pieceCount;
            for (int p = 0; p < line->pieceCount; ++p) {
                ContourPiece piece;
                getContourPiece(line, p, piece);
                for (int s = p == 0 ? 0 : 1; s <= 16; ++s) {
                    Point2D q;
                    contourPiecePointAt(line->smooth, piece, s / 16.0, q);
                    l.points.push_back(q);
                }
                freeContourPieceVertices(&piece);
            }
            l.closed = l.points.size() > 2 && std::hypot(l.points.front().x - l.points.back().x,
                                                         l.points.front().y - l.points.back().y) < 1e-6;
            out.lines.push_back(l);
        }
        levels.push_back(out);
        return true;
    }
    double interval() override { return step; }
    double firstLevel() override { return first; }
    std::int32_t countLevels(double zLow, double zHigh) override {
        return countOverride ? countOverride(zLow, zHigh) : defaultCount(zLow, zHigh);
    }
    std::int32_t defaultCount(double zLow, double zHigh) const {
        const double a = std::ceil((zLow - first) / step), b = std::floor((zHigh - first) / step);
        return b < a ? 0 : static_cast<std::int32_t>(std::min(b - a + 1.0, 2e9));
    }
    bool smoothContours() override { return smooth; }
    void resetKnownPoints() override { position_ = 0; }
    bool nextKnownPoint(std::uint8_t& hasDirection, std::uint8_t& isFixed, Point3D& point,
                        Point2D& direction) override {
        if (position_ >= known.size()) return false;
        const Known& k = known[position_++];
        hasDirection = k.hasDirection;
        isFixed = k.fixed;
        point = k.p;
        direction = k.direction;
        return true;
    }

    void gridSize(std::int32_t& nx, std::int32_t& ny) override {
        nx = nx_;
        ny = ny_;
    }
    bool extents(Point3D& low, Point3D& high) override {
        low = Point3D{x0_, y0_, zLow_};
        high = Point3D{x1_, y1_, zHigh_};
        return true;
    }
    double gridHeight(std::int32_t i, std::int32_t j) override {
        return f_(x0_ + (x1_ - x0_) * i / (nx_ - 1), y0_ + (y1_ - y0_) * j / (ny_ - 1));
    }
    double heightAt(double x, double y) override {
        ++heightCalls;
        return f_(x, y);
    }
    std::int32_t inRange(std::int32_t i, std::int32_t j) override {
        return i >= 0 && i < nx_ && j >= 0 && j < ny_ ? 1 : 0;
    }

    const Level* level(double z) const {
        for (const Level& l : levels)
            if (std::fabs(l.z - z) < 1e-9) return &l;
        return nullptr;
    }

private:
    int nx_, ny_;
    double x0_, y0_, x1_, y1_;
    std::function<double(double, double)> f_;
    double zLow_, zHigh_;
    std::size_t position_ = 0;
};

// A unit square of 2 x 2 nodes: the cell scale is 1, so normalised heights
// are world heights.
SyntheticClient unitCell(std::function<double(double, double)> f = [](double x, double) { return x; }) {
    return SyntheticClient(2, 2, 0.0, 0.0, 1.0, 1.0, std::move(f));
}

ContourCrossing edgeCrossing(double x, double y, int level, int sign) {
    ContourCrossing c;
    c.x = x;
    c.y = y;
    c.height = level;
    c.levelIndex = level;
    c.sign = sign;
    return c;
}

// The rest of a trace whose cells were walked: the chains joined and the
// levels handed over.  The level at z, or null (also when joining failed).
const Level* joinAndEmit(QuadGrid& grid, const SyntheticClient& client, double z) {
    if (!grid.joinChains()) return nullptr;
    grid.emitLevels();
    grid.finish();
    return client.level(z);
}

// ------------------------------------------------------------------ work arrays

TEST(WorkArrayTest, RecordsKeepTheirPlacesAcrossSegmentsAndEachCrossingLiesOnOneCacheLine) {
    WorkArray<ContourCrossing> all;
    ASSERT_TRUE(all.reset(3, 3));  // segments of 4
    std::vector<const ContourCrossing*> places;
    for (std::int32_t k = 0; k < 10; ++k) {
        ContourCrossing c;
        c.x = k;
        c.twin = 100 + k;
        ASSERT_EQ(all.append(c), k);
        places.push_back(&all[k]);
    }
    // Room for three more, written by the caller, after the ten.
    ASSERT_EQ(all.appendSpace(3), 10);
    for (std::int32_t k = 10; k < 13; ++k) all[k].x = k;
    EXPECT_EQ(all.count(), 13);
    for (std::int32_t k = 0; k < 13; ++k) {
        EXPECT_EQ(all[k].x, k);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&all[k]) % 64, 0u) << k;
    }
    // Growing moved nothing.
    for (std::int32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(&all[k], places[static_cast<std::size_t>(k)]);
        EXPECT_EQ(all[k].twin, 100 + k);
    }
    // A cut array appends after the cut; the cap refuses what goes beyond.
    all.truncate(5);
    EXPECT_EQ(all.append(ContourCrossing{}), 5);
    all.setCap(8);
    EXPECT_EQ(all.appendSpace(3), -1);
    EXPECT_EQ(all.count(), 6);
    EXPECT_EQ(all.appendSpace(2), 6);
    EXPECT_EQ(all.append(ContourCrossing{}), -1);
    EXPECT_EQ(all.appendSpace(-1), -1);
    // Reset empties it for another trace.
    ASSERT_TRUE(all.reset(3, 3));
    EXPECT_EQ(all.count(), 0);
    EXPECT_EQ(all.append(ContourCrossing{}), 0);
    all.release();
    EXPECT_EQ(all.count(), 0);
}

// ------------------------------------------------------------------ setup rules

TEST(QuadGridSetupTest, DepthFollowsTheNodeCount) {
    const struct {
        int nx, ny, depth;
    } cases[] = {{2, 2, 9},   {1, 1, 9},   {3, 2, 8},     {4, 4, 8},   {5, 3, 7},       {8, 8, 7},    {9, 9, 6},
                 {65, 65, 6}, {127, 2, 6}, {128, 128, 5}, {255, 7, 5}, {1000, 1000, 3}, {5000, 20, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(QuadGrid::depthForNodes(c.nx, c.ny), c.depth) << c.nx << " x " << c.ny;
}

TEST(QuadGridSetupTest, HeightsOnOrJustBelowALevelAreRaised) {
    const struct {
        double first, interval, h;
        bool moved;
    } cases[] = {
        {0.0, 1.0, 3.0, true},         // on a level
        {0.0, 1.0, 3.0 - 5e-8, true},  // 5e-8 of the interval below
        {0.3, 2.5, 0.3 + 5.0, true},   // on level 2 of an offset grid of levels
        {0.3, 2.5, 5.3 - 2.5 * 5e-8, true},
        {0.0, 1.0, 3.0 + 2e-7, false},  // above the band
        {0.0, 1.0, 3.0 - 2e-7, false},
        {0.0, 1.0, 3.5, false},
    };
    for (const auto& c : cases) {
        const double out = QuadGrid::shiftOffLevel(c.h, c.first, c.interval);
        EXPECT_DOUBLE_EQ(out, c.moved ? c.h + 5e-7 * c.interval : c.h) << c.h;
    }
}

// Whether normaliseNode gives height h, in normalised units, and its band
// as the divisions they stand for give them, to the bit.
::testing::AssertionResult nodeIsTheDivisions(const QuadGrid& grid, double first, double interval, double h) {
    const double expectedN = QuadGrid::shiftOffLevel(h, first, interval) / grid.cellScale();
    const double expectedBand = std::floor((expectedN - grid.normalisedFirst()) / grid.normalisedInterval());
    double n = 0.0, band = 0.0;
    grid.normaliseNode(h, n, band);
    if (std::bit_cast<std::uint64_t>(n) != std::bit_cast<std::uint64_t>(expectedN))
        return ::testing::AssertionFailure() << "height " << n << " for " << expectedN << " at " << h;
    if (band != expectedBand)
        return ::testing::AssertionFailure() << "band " << band << " for " << expectedBand << " at " << h;
    return ::testing::AssertionSuccess();
}

// The walk reads node heights through products with the reciprocal of the
// interval and keeps the divisions for heights near a level; the heights and
// bands must be the divisions' to the bit, on levels, at the edge of the
// band that is raised, a few units in the last place either side, far from
// zero and at random near levels, for several scales and intervals.
TEST(QuadGridSetupTest, NodeHeightsAndBandsAreTheDivisionsToTheBit) {
    const struct {
        double x1, y1, step;
    } setups[] = {{10.0, 10.0, 1.0}, {20.0, 20.0, 2.5}, {7.0, 13.0, 0.7}, {10.0, 10.0, 0.1}, {3.0, 5.0, 1e-3}};
    std::mt19937_64 random(7);
    for (const auto& setup : setups) {
        SyntheticClient client(11, 11, 0.0, 0.0, setup.x1, setup.y1, [](double x, double y) { return x - y; });
        client.setStep(setup.step);
        QuadGrid grid;
        ASSERT_TRUE(grid.buildGrid(client));
        const double first = client.first, interval = client.step;
        std::vector<double> heights;
        for (const double k : {-1e6, -3.0, -1.0, 0.0, 1.0, 2.0, 7.0, 1e6, 1e12}) {
            const double level = first + k * interval;
            for (const double offset :
                 {0.0, 1e-7, -1e-7, 1.000001e-7, -1.000001e-7, 0.999999e-7, 0.5, -0.5, 0.25}) {
                double h = level + offset * interval;
                for (int u = 0; u < 4; ++u) h = std::nextafter(h, -1e300);
                for (int u = 0; u < 9; ++u, h = std::nextafter(h, 1e300)) heights.push_back(h);
            }
        }
        std::uniform_real_distribution<double> near(-3e-7, 3e-7);
        std::uniform_int_distribution<int> level(-50, 50);
        for (int k = 0; k < 20000; ++k) heights.push_back(first + (level(random) + near(random)) * interval);
        for (const double h : heights) ASSERT_TRUE(nodeIsTheDivisions(grid, first, interval, h)) << setup.step;
    }
}

// Far from zero the band cannot always be read off the shift's quotient:
// there the roundings of h and of the first level in normalised units move
// the band's quotient by more than the margin kept from a level.  Heights a
// few units of their last place around levels, on sites lifted far up or
// down and on one whose heights reach the bound of 2^24 intervals, take the
// band of the division.
TEST(QuadGridSetupTest, NodeBandsFarFromZeroAreTheDivisionsToTheBit) {
    const struct {
        double base, step, x1, y1;
    } setups[] = {{1e12, 1.0, 7.0, 13.0},         {-1e12, 1.0, 7.0, 13.0},  {1e12, 1.0, 10.0, 10.0},
                  {0x1p40, 0.3, 3.0, 5.0},        {0x1p23, 1.0, 7.0, 13.0}, {-0x1p23, 1.0, 7.0, 13.0},
                  {0x1p23 * 0.7, 0.7, 7.0, 13.0}, {1e9, 1e-3, 7.0, 13.0}};
    for (const auto& setup : setups) {
        const double base = setup.base;
        SyntheticClient client(11, 11, 0.0, 0.0, setup.x1, setup.y1,
                               [base](double x, double y) { return base + x - y; });
        client.setStep(setup.step);
        QuadGrid grid;
        ASSERT_TRUE(grid.buildGrid(client));
        const double first = client.first, interval = client.step;
        for (const double k : {-30.0, -2.0, 0.0, 1.0, 5.0, 30.0}) {
            const double level = first + k * interval;
            for (const double offset : {0.0, 2e-7, -2e-7, 1e-6, -1e-6, 1e-4, -1e-4, 0.5}) {
                double h = level + offset * interval;
                for (int u = 0; u < 40; ++u) h = std::nextafter(h, -1e300);
                for (int u = 0; u < 81; ++u, h = std::nextafter(h, 1e300))
                    ASSERT_TRUE(nodeIsTheDivisions(grid, first, interval, h)) << base;
            }
        }
    }
}

// Runs of settled cells write their records straight into the two live
// columns of top cells, which the walk keeps in blocks of 512 records.  On
// a column of 699 cells the runs cross from one block into the next (in
// the second column at record 699 + 512 - 699 = 512 and at 1024), and every
// record must come out as the full resolution leaves it: its place, corners,
// status and empty ranges.  The slope puts a level through a few rows, so
// that runs stop and start again.
TEST(QuadGridWalkTest, SettledRunsWriteEveryRecordAcrossTheRecordBlocks) {
    auto slope = [](double x, double y) { return 0.3 + y / 150.0 + x / 1000.0; };
    auto walk = [&](bool shortcut) {
        SyntheticClient client(4, 700, 0.0, 0.0, 3.0, 699.0, slope);
        QuadGrid grid;
        grid.setClearCellShortcut(shortcut);
        EXPECT_TRUE(grid.buildGrid(client));
        EXPECT_TRUE(grid.walkCells());
        std::vector<TopCell> records;
        for (std::int32_t i = 1; i <= 2; ++i)
            for (std::int32_t j = 0; j < 699; ++j) records.push_back(grid.topCell(grid.cellSlot(i, j)));
        return records;
    };
    const std::vector<TopCell> settled = walk(true), full = walk(false);
    ASSERT_EQ(settled.size(), full.size());
    int crossed = 0;
    for (std::size_t k = 0; k < full.size(); ++k) {
        const TopCell &a = settled[k], &b = full[k];
        EXPECT_EQ(a.column, b.column) << k;
        EXPECT_EQ(a.row, b.row) << k;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a.corners[c]), std::bit_cast<std::uint64_t>(b.corners[c]))
                << k;
        EXPECT_EQ(a.status, b.status) << k;
        EXPECT_EQ(a.segments.first, b.segments.first) << k;
        EXPECT_EQ(a.segments.end, b.segments.end) << k;
        for (int e = LeftEdge; e <= TopEdge; ++e) {
            EXPECT_EQ(a.crossings[e].size(), b.crossings[e].size()) << k << " edge " << e;
            EXPECT_EQ(a.vertices[e].size(), b.vertices[e].size()) << k << " edge " << e;
        }
        if (b.crossings[RightEdge].size() > 0) ++crossed;
    }
    // Levels cross some rows of both columns: the runs were broken.
    EXPECT_GE(crossed, 4);
}

// A cell between two levels is settled from its corners as Clear or Steep,
// as the full resolution finds it: a range of heights far over, just over,
// just under and far under the steep limit of 1000 times the diagonal, on
// cells one unit wide and an interval wide enough to hold every range.
TEST(QuadGridWalkTest, SettledCellsAreSteepExactlyWhereTheFullResolutionSaysSo) {
    const double limit = 1000.0 * std::hypot(1.0, 1.0);
    for (const double range : {10.0, limit * 0.5, std::nextafter(limit, 0.0), limit,
                               std::nextafter(limit, 1e300), limit * (1.0 + 1e-12), 2.0 * limit}) {
        // 3 x 2 nodes: the left cell rises by range from left to right, the
        // right one is flat.
        auto height = [range](double x, double) { return 10.0 + (x > 0.5 ? range : 0.0); };
        const bool steep = range / std::hypot(1.0, 1.0) > 1000.0;
        for (const bool shortcut : {true, false}) {
            SyntheticClient client(3, 2, 0.0, 0.0, 2.0, 1.0, height);
            client.setStep(1e5);
            QuadGrid grid;
            grid.setClearCellShortcut(shortcut);
            ASSERT_TRUE(grid.buildGrid(client));
            ASSERT_TRUE(grid.walkCells());
            EXPECT_EQ(grid.topCell(grid.cellSlot(0, 0)).status, steep ? CellStatus::Steep : CellStatus::Clear)
                << range << " shortcut " << shortcut;
            EXPECT_EQ(grid.topCell(grid.cellSlot(1, 0)).status, CellStatus::Clear) << range;
        }
    }
}

// ------------------------------------------------------------------ known points

class KnownPointTest : public ::testing::Test {
protected:
    // 11 x 9 nodes over x 10..30, y 5..21: cells 2 wide and 2 high.
    SyntheticClient client{11, 9, 10.0, 5.0, 30.0, 21.0, [](double x, double y) { return 0.1 * x + 0.05 * y; }};
    QuadGrid grid;
};

TEST_F(KnownPointTest, KeysOrderCellsByColumnThenRowAndMortonInside) {
    ASSERT_TRUE(grid.buildGrid(client));
    const PointKey k = grid.pointKey(10.0 + 3.2 * 2.0, 5.0 + 5.7 * 2.0);
    EXPECT_EQ(k.cell, (32771u << 16) + 32773u);
    // Column 3 sorts before column 4 whatever the row; rows order inside a
    // column.
    EXPECT_LT(grid.pointKey(10.0 + 3.9 * 2.0, 5.0 + 7.5 * 2.0).cell, grid.pointKey(10.0 + 4.1 * 2.0, 5.1).cell);
    EXPECT_LT(grid.pointKey(16.5, 5.0 + 1.5 * 2.0).cell, grid.pointKey(16.5, 5.0 + 2.5 * 2.0).cell);
    // The Morton key: x = 0.5 sets the highest x bit (bit 31), y = 0.5 bit 30.
    EXPECT_EQ(grid.pointKey(10.0 + 1.0, 5.0 + 0.0).subcell, 1u << 31);
    EXPECT_EQ(grid.pointKey(10.0, 5.0 + 1.0).subcell, 1u << 30);
}

TEST_F(KnownPointTest, PointsOnSubcellLinesMoveOff) {
    ASSERT_TRUE(grid.buildGrid(client));
    const double dx = 2.0;
    const struct {
        double x, expected;
    } cases[] = {
        {10.0 + 3.5 * dx, 10.0 + 3.5 * dx - 5e-7 * dx},  // a line of depth 1
        {10.0, 10.0 + 5e-7 * dx},                        // the grid's left border moves in
        {10.0 + 3.0 * dx, 10.0 + 3.0 * dx - 5e-7 * dx},  // a top-cell border
        {10.0 + 3.3 * dx, 10.0 + 3.3 * dx},              // on no line
    };
    for (const auto& c : cases) {
        double x = c.x, y = 5.0 + 1.3 * 2.0;
        grid.shiftOffSubcellLines(x, y);
        EXPECT_NEAR(x, c.expected, 1e-12) << c.x;
        EXPECT_DOUBLE_EQ(y, 5.0 + 1.3 * 2.0);
    }
}

TEST_F(KnownPointTest, LoadingKeepsLevelPointsApartAndSkipsRedundantAndOutsidePoints) {
    client.setStep(0.5);
    const double step = 0.5;
    // Level fraction 0, 5e-7 below a level, 2e-6 above one.
    client.known.push_back(Known{{13.0, 8.0, 3.0}, {0.0, 0.0}, false, false});
    client.known.push_back(Known{{13.0, 10.0, 3.0 - 5e-7 * step}, {3.0, 4.0}, true, false});
    client.known.push_back(Known{{13.0, 12.0, 3.0 + 2e-6 * step}, {0.0, 0.0}, true, true});
    // 0.5 % of a cell from the left border of column 2: skipped unless fixed.
    client.known.push_back(Known{{14.0 + 0.01, 8.6, 2.0}, {1.0, 0.0}, true, false});
    client.known.push_back(Known{{14.0 + 0.01, 9.6, 2.0}, {0.0, 0.0}, true, true});
    // Outside the grid: far enough for the cell key to wrap onto column 0,
    // and not a number.
    client.known.push_back(Known{{10.0 + 65536.0 * 2.0 + 1.0, 8.0, 3.0}, {}, false, true});
    client.known.push_back(Known{{9.0, 8.0, 3.0}, {}, false, true});
    client.known.push_back(Known{{std::numeric_limits<double>::quiet_NaN(), 8.0, 3.0}, {}, false, true});
    ASSERT_TRUE(grid.buildGrid(client));

    ASSERT_EQ(grid.knownPoints().count(), 4);
    ASSERT_EQ(grid.onLevelPoints().count(), 3);
    for (std::int32_t k = 0; k < grid.knownPoints().count(); ++k) {
        const ContourCrossing& c = grid.knownPoints()[k].crossing;
        EXPECT_GE(c.column, 0);
        EXPECT_LT(c.column, grid.columns());
        EXPECT_EQ(c.kind, CrossingKind::Edge);
    }
    // Sorted by cell: the column-2 point first, then column 1 ... no: column
    // 1 (x 12..14) holds the three points at x = 13, column 2 the fixed one.
    EXPECT_EQ(grid.knownPoints()[0].crossing.column, 1);
    EXPECT_EQ(grid.knownPoints()[3].crossing.column, 2);
    const WorkArray<KnownPoint>& on = grid.onLevelPoints();
    EXPECT_EQ(on[0].crossing.kind, CrossingKind::PointOnly);
    EXPECT_EQ(on[0].pointDirection.x, 0.0);
    EXPECT_EQ(on[1].crossing.kind, CrossingKind::ContourVertex);
    EXPECT_NEAR(on[1].pointDirection.x, 0.6, 1e-15);
    EXPECT_NEAR(on[1].pointDirection.y, 0.8, 1e-15);
    EXPECT_NEAR(on[1].levelOffset, -5e-7 * step / grid.cellScale(), 1e-12);
    // The fixed point with a zero direction keeps it as supplied.
    EXPECT_EQ(on[2].crossing.kind, CrossingKind::FixedPoint);
    EXPECT_EQ(on[2].pointDirection.x, 0.0);
    EXPECT_EQ(on[2].pointDirection.y, 0.0);
    EXPECT_EQ(on[2].crossing.column, 2);

    // Cells find their points by one forward scan.
    for (int j = 0; j < grid.rows(); ++j) ASSERT_TRUE(grid.prepareTopCell(0, j));
    for (int j = 0; j < grid.rows(); ++j) {
        ASSERT_TRUE(grid.prepareTopCell(1, j));
        const TopCell& cell = grid.topCell(grid.cellSlot(1, j));
        const int expected = j == 1 || j == 2 || j == 3 ? 1 : 0;
        EXPECT_EQ(cell.knownPoints.size(), expected) << j;
    }
    EXPECT_EQ(grid.topCell(grid.cellSlot(0, 1)).knownPoints.size(), 0);
}

// ------------------------------------------------------------------ edges

class EdgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.first = 0.0;
        ASSERT_TRUE(grid.buildGrid(client));
        ASSERT_DOUBLE_EQ(grid.cellScale(), 1.0);
        ASSERT_TRUE(grid.prepareTopCell(0, 0));
    }
    std::vector<ContourCrossing> refine(EdgePiece piece) {
        EdgeResult r;
        EXPECT_TRUE(grid.refineEdge(piece, r));
        std::vector<ContourCrossing> out;
        for (std::int32_t k = r.crossings.first; k < r.crossings.end; ++k) out.push_back(grid.crossings()[k]);
        vertices = r.vertices.size();
        return out;
    }
    SyntheticClient client = unitCell([](double x, double) { return 0.2 + 2.0 * x; });
    QuadGrid grid;
    int vertices = 0;
};

TEST_F(EdgeTest, OneLevelOnAnEdgeIsInterpolated) {
    client.countOverride = [](double, double) { return 1; };
    const auto c = refine(EdgePiece{0, 0, 0.0, 0, 0.0, 1.0, 0.2, 1.2, 0});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_DOUBLE_EQ(c[0].y, 0.8);
    EXPECT_EQ(c[0].x, 0.0);
    EXPECT_EQ(c[0].levelIndex, 1);
    EXPECT_DOUBLE_EQ(grid.worldZOf(c[0]), 1.0);
    EXPECT_EQ(c[0].kind, CrossingKind::Edge);
    // An edge that was not halved keeps no vertices: its ends are no
    // sub-cell edge's middle.
    EXPECT_EQ(vertices, 0);
    // Between two levels: no crossing.
    EXPECT_TRUE(refine(EdgePiece{0, 0, 0.0, 0, 0.0, 1.0, 0.2, 0.9, 0}).empty());
    // A piece of a halved edge keeps its two ends.
    EXPECT_TRUE(refine(EdgePiece{0, 0, 0.0, 0, 0.0, 0.5, 0.2, 0.9, 1}).empty());
    EXPECT_EQ(vertices, 2);
}

TEST_F(EdgeTest, TwoLevelsAtTheDeepestLevelArePlacedInOrder) {
    const auto c = refine(EdgePiece{0, 1, 0.0, 0, 0.0, 1.0, 2.2, 0.2, grid.maxDepth()});
    ASSERT_EQ(c.size(), 2u);
    // Sorted along the edge whatever order the levels came in.
    EXPECT_NEAR(c[0].x, 0.1, 1e-15);
    EXPECT_NEAR(c[1].x, 0.6, 1e-15);
    const auto up = refine(EdgePiece{0, 1, 0.0, 0, 0.0, 1.0, 0.2, 2.2, grid.maxDepth()});
    ASSERT_EQ(up.size(), 2u);
    EXPECT_DOUBLE_EQ(up[0].x, 0.4);
    EXPECT_DOUBLE_EQ(up[1].x, 0.9);
}

TEST_F(EdgeTest, TwoLevelsBelowTheDeepestLevelHalveTheEdge) {
    client.heightCalls = 0;
    const auto c = refine(EdgePiece{0, 1, 0.0, 0, 0.0, 1.0, 0.2, 2.2, 0});
    EXPECT_GE(client.heightCalls, 1);
    ASSERT_EQ(c.size(), 2u);
    // The halves take their middle from the terrain: z = 0.2 + 2x is linear,
    // so the places agree with the straight answer.
    EXPECT_NEAR(c[0].x, 0.4, 1e-12);
    EXPECT_NEAR(c[1].x, 0.9, 1e-12);
    EXPECT_GT(vertices, 2);
}

TEST_F(EdgeTest, AFlatEdgeOnALevelHasItsCrossingJustPastTheMiddle) {
    const auto c = refine(EdgePiece{0, 0, 0.0, 0, 0.0, 1.0, 1.0, 1.0, 0});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_DOUBLE_EQ(c[0].y, 0.5025125628140703);
    EXPECT_EQ(c[0].sign, 0);
}

TEST_F(EdgeTest, SignsAndNormalsFollowTheSideAndOrientation) {
    const struct {
        int orientation;
        double fixed;
        int side;
        double a, b;
        int sign;
        Point2D direction;
    } cases[] = {
        {0, 0.0, 0, 1.2, 0.2, +1, {1.0, 0.0}},   // left edge falling upward
        {0, 1.0, 1, 1.2, 0.2, -1, {-1.0, 0.0}},  // right edge, the same heights
        {1, 0.0, 0, 0.2, 1.2, +1, {0.0, 1.0}},   // bottom edge rising to the right
        {1, 1.0, 1, 0.2, 1.2, -1, {0.0, -1.0}},  // top edge rising to the right
    };
    for (const auto& k : cases) {
        const auto c = refine(
            EdgePiece{0, k.orientation, k.fixed, k.side, 0.0, 1.0, k.a, k.b, grid.maxDepth()});
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].sign, k.sign) << k.orientation << k.side;
        EXPECT_EQ(c[0].direction.x, k.direction.x);
        EXPECT_EQ(c[0].direction.y, k.direction.y);
    }
}

TEST(QuadGridWalkTest, InheritedEdgesAreReversedTwins) {
    SyntheticClient client(6, 5, 0.0, 0.0, 10.0, 8.0, [](double x, double y) {
        return 3.0 * std::sin(x * 0.5) + 2.0 * std::cos(y * 0.6);
    });
    client.setStep(0.5);
    QuadGrid grid;
    ASSERT_TRUE(grid.buildGrid(client));
    ASSERT_TRUE(grid.walkCells());
    int twins = 0, acrossCells = 0;
    const WorkArray<ContourCrossing>& all = grid.crossings();
    for (std::int32_t k = 0; k < all.count(); ++k) {
        const ContourCrossing& c = all[k];
        if (c.twin < 0) continue;
        const ContourCrossing& t = all[c.twin];
        ++twins;
        EXPECT_EQ(t.twin, k);
        EXPECT_EQ(t.sign, -c.sign);
        EXPECT_EQ(t.direction.x, -c.direction.x);
        EXPECT_EQ(t.direction.y, -c.direction.y);
        EXPECT_EQ(t.levelIndex, c.levelIndex);
        // The same point, to the bit, from either side: a crossing's world
        // point follows from its top cell and its place in it.
        EXPECT_EQ(grid.worldOf(t).x, grid.worldOf(c).x);
        EXPECT_EQ(grid.worldOf(t).y, grid.worldOf(c).y);
        if (t.column != c.column) {
            ++acrossCells;
            EXPECT_EQ(std::abs(t.column - c.column), 1);
            EXPECT_DOUBLE_EQ(t.x, 1.0 - c.x);
        } else if (t.row != c.row) {
            ++acrossCells;
            EXPECT_EQ(std::abs(t.row - c.row), 1);
            EXPECT_DOUBLE_EQ(t.y, 1.0 - c.y);
        }
    }
    EXPECT_GT(acrossCells, 10);
    EXPECT_GT(twins, acrossCells);  // inner edges of split cells too
    grid.finish();
}

// ------------------------------------------------------------------ cells

class CellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(grid.buildGrid(client));
        ASSERT_TRUE(grid.prepareTopCell(0, 0));
    }
    // A sub-cell of the top cell with the given corners and crossings (by
    // edge).
    SubCell cell(const double corners[4], const std::vector<std::pair<int, ContourCrossing>>& crossings,
                 int depth) {
        SubCell s;
        s.depth = depth;
        std::copy(corners, corners + 4, s.corners);
        for (int e = LeftEdge; e <= TopEdge; ++e) {
            s.crossings[e].first = grid.crossings().count();
            for (const auto& [edge, c] : crossings)
                if (edge == e) grid.crossings().append(c);
            s.crossings[e].end = grid.crossings().count();
        }
        return s;
    }
    std::int32_t status() { return grid.topCell(0).status; }
    SyntheticClient client = unitCell();
    QuadGrid grid;
};

TEST_F(CellTest, ACellWellBetweenLevelsResolvesWithoutLookingAtCrossings) {
    const double corners[4] = {3.3, 3.5, 3.7, 3.4};
    // Crossings that would otherwise stop it: an odd count.
    const SubCell s = cell(corners, {{BottomEdge, edgeCrossing(0.5, 0.0, 3, 1)}}, 0);
    EXPECT_TRUE(grid.resolveCell(s));
    EXPECT_EQ(grid.segments().count(), 0);
    EXPECT_EQ(status(), CellStatus::Clear);
    // Corners near a level do not pass the shortcut: the odd crossing splits.
    const double nearLevel[4] = {3.1, 3.5, 3.7, 3.4};
    EXPECT_FALSE(grid.resolveCell(cell(nearLevel, {{BottomEdge, edgeCrossing(0.5, 0.0, 3, 1)}}, 0)));
    EXPECT_EQ(status(), CellStatus::OddCrossings);
}

TEST_F(CellTest, CrossingsNearACornerForceASplitBelowTheDeepestLevel) {
    const double corners[4] = {0.5, 0.5, 1.5, 1.5};
    const struct {
        double x;
        bool resolved;
    } cases[] = {{0.01, false}, {0.0005, true}, {0.5, true}, {0.985, false}};
    for (const auto& c : cases) {
        const std::int32_t before = grid.segments().count();
        const SubCell s =
            cell(corners,
                 {{BottomEdge, edgeCrossing(c.x, 0.0, 1, 1)}, {TopEdge, edgeCrossing(0.5, 1.0, 1, -1)}}, 0);
        EXPECT_EQ(grid.resolveCell(s), c.resolved) << c.x;
        EXPECT_EQ(grid.segments().count() - before, c.resolved ? 1 : 0) << c.x;
        if (c.resolved) {
            // From the falling to the rising crossing: higher ground on the left.
            const CrossingLink& link = grid.segments()[grid.segments().count() - 1];
            EXPECT_EQ(grid.crossings()[link.from].sign, -1);
            EXPECT_EQ(grid.crossings()[link.to].sign, 1);
        }
    }
    // At the deepest level the corner test is relaxed.
    const SubCell deep =
        cell(corners, {{BottomEdge, edgeCrossing(0.01, 0.0, 1, 1)}, {TopEdge, edgeCrossing(0.5, 1.0, 1, -1)}},
             grid.maxDepth());
    EXPECT_TRUE(grid.resolveCell(deep));
}

TEST_F(CellTest, ASaddlePairsByTheShortestBoundaryGapOnlyAtTheDeepestLevel) {
    const double corners[4] = {1.5, 0.5, 0.5, 1.5};
    const std::vector<std::pair<int, ContourCrossing>> four = {
        {BottomEdge, edgeCrossing(0.3, 0.0, 1, 1)},
        {RightEdge, edgeCrossing(1.0, 0.4, 1, -1)},
        {TopEdge, edgeCrossing(0.8, 1.0, 1, 1)},
        {LeftEdge, edgeCrossing(0.0, 0.7, 1, -1)},
    };
    EXPECT_FALSE(grid.resolveCell(cell(corners, four, 0)));
    EXPECT_EQ(grid.segments().count(), 0);

    const SubCell s = cell(corners, four, grid.maxDepth());
    ASSERT_TRUE(grid.resolveCell(s));
    ASSERT_EQ(grid.segments().count(), 2);
    // Boundary order c0 bottom, c1 right, c2 top, c3 left: the gap c1-c2
    // (0.63) is the shortest, so c1-c2 and c3-c0 pair.
    const std::int32_t c0 = s.crossings[BottomEdge].first, c1 = s.crossings[RightEdge].first;
    const std::int32_t c2 = s.crossings[TopEdge].first, c3 = s.crossings[LeftEdge].first;
    auto pairOf = [&](int k) {
        const CrossingLink& l = grid.segments()[k];
        return std::minmax(l.from, l.to);
    };
    EXPECT_EQ(pairOf(0), std::minmax(c1, c2));
    EXPECT_EQ(pairOf(1), std::minmax(c3, c0));
}

TEST_F(CellTest, ManyCrossingsSplitUntilTheDeepestLevelWhereUpTo32Pair) {
    // A ramp along x over n levels: 2n crossings on the bottom and top edges.
    auto ramp = [&](int n, int depth) {
        const double corners[4] = {0.5, 0.5, n + 0.5, n + 0.5};
        std::vector<std::pair<int, ContourCrossing>> list;
        for (int k = 1; k <= n; ++k) {
            const double x = (k - 0.5) / n;
            list.push_back({BottomEdge, edgeCrossing(x, 0.0, k, 1)});
            list.push_back({TopEdge, edgeCrossing(x, 1.0, k, -1)});
        }
        // The top edge is listed in ascending x, as refinement sorts it.
        return cell(corners, list, depth);
    };
    // Cases below the deepest level first: the deepest level relaxes the
    // tests of the whole top cell from then on.
    const struct {
        int levels;
        bool deepest, resolved;
    } cases[] = {{4, false, true}, {5, false, false}, {5, true, true}, {16, true, true}, {17, true, false}};
    for (const auto& c : cases) {
        const std::int32_t before = grid.segments().count();
        const int depth = c.deepest ? grid.maxDepth() : 0;
        EXPECT_EQ(grid.resolveCell(ramp(c.levels, depth)), c.resolved) << c.levels << " at " << depth;
        if (c.resolved) {
            EXPECT_EQ(grid.segments().count() - before, c.levels);
        }
        grid.segments().truncate(before);
    }
}

// ------------------------------------------------------------------ whole traces

double maxOffLevel(const Level& level, const std::function<double(double, double)>& f) {
    double worst = 0.0;
    for (const Line& l : level.lines)
        for (const Point2D& p : l.points) worst = std::max(worst, std::fabs(f(p.x, p.y) - level.z));
    return worst;
}

TEST(QuadTraceTest, ATiltedPlaneGivesOneOpenLinePerInnerLevel) {
    for (const bool smooth : {false, true}) {
        SyntheticClient client(100, 100, 0.0, 0.0, 99.0, 99.0, [](double x, double) { return x / 10.0; });
        client.smooth = smooth;
        QuadGrid grid;
        ASSERT_TRUE(grid.traceContours(client));
        EXPECT_EQ(client.begins, 1);
        EXPECT_EQ(client.ends, 1);
        EXPECT_EQ(client.clears, 1);
        ASSERT_EQ(client.levels.size(), 10u);  // levels 0 to 9
        // Level 0 lies on the grid's edge, which is lifted off it.
        EXPECT_TRUE(client.levels[0].lines.empty());
        for (int k = 1; k <= 9; ++k) {
            const Level& level = client.levels[static_cast<std::size_t>(k)];
            EXPECT_DOUBLE_EQ(level.z, k);
            ASSERT_EQ(level.lines.size(), 1u) << k;
            const Line& line = level.lines[0];
            EXPECT_FALSE(line.closed);
            for (const Point2D& p : line.points) ASSERT_NEAR(p.x, 10.0 * k, 0.05) << k;
            EXPECT_NEAR(line.length(), 99.0, 0.5);
            // z rises with x: with the higher ground on the left the line
            // runs toward lower y.
            EXPECT_GT(line.points.front().y, line.points.back().y);
            // Unsmoothed, every segment is a piece; smoothed, a straight
            // line needs few.
            if (smooth) {
                EXPECT_LT(line.pieces, 99);
            } else {
                EXPECT_GE(line.pieces, 99);
            }
        }
    }
}

// Smoothing ends a run of merged nodes after a fixed number of them, so that
// long chains cost in proportion to their length.  The lines stay the lines
// that unlimited runs give: the same lines with the same ends, both within
// the smoothing tolerance (5 units without a document) of the raw chain.
TEST(QuadTraceTest, LimitedSmoothingRunsKeepTheLines) {
    auto waves = [](double x, double y) { return x / 10.0 + 2.0 * std::sin(y / 12.0) + std::sin(x / 9.0); };
    auto trace = [&](bool smooth, std::int32_t run) {
        SyntheticClient client(161, 161, 0.0, 0.0, 160.0, 160.0, waves);
        client.smooth = smooth;
        QuadGrid grid;
        grid.setSmoothRun(run);
        EXPECT_TRUE(grid.traceContours(client));
        return client.levels;
    };
    const std::vector<Level> raw = trace(false, 0);
    const std::vector<Level> unlimited = trace(true, 0);
    const std::vector<Level> limited = trace(true, 8);
    const std::vector<Level> standard = trace(true, QuadGrid::kSmoothRun);
    // Whether p lies within the tolerance of a segment of the chain.  The
    // points of a line follow its chain, so the search starts at the segment
    // that held the point before (hint) and stops at the first one near
    // enough: the same answer as the nearest distance, without scanning the
    // whole chain for every point (that scan was most of this test's time).
    auto nearChain = [](const Line& line, Point2D p, double tolerance, std::size_t& hint) {
        const std::size_t n = line.points.size();
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const std::size_t i = 1 + (hint + k) % (n - 1);
            const Point2D a = line.points[i - 1], b = line.points[i];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            const double t = len2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0)
                                        : 0.0;
            if (std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) < tolerance) {
                hint = i - 1;
                return true;
            }
        }
        return false;
    };
    ASSERT_EQ(limited.size(), unlimited.size());
    ASSERT_EQ(raw.size(), unlimited.size());
    int longRuns = 0;
    for (std::size_t k = 0; k < unlimited.size(); ++k) {
        ASSERT_EQ(limited[k].lines.size(), unlimited[k].lines.size()) << k;
        ASSERT_EQ(standard[k].lines.size(), unlimited[k].lines.size()) << k;
        ASSERT_EQ(raw[k].lines.size(), unlimited[k].lines.size()) << k;
        for (std::size_t l = 0; l < unlimited[k].lines.size(); ++l) {
            const Line& u = unlimited[k].lines[l];
            const Line& r = raw[k].lines[l];
            for (const Line* m : {&limited[k].lines[l], &standard[k].lines[l]}) {
                EXPECT_EQ(m->closed, u.closed);
                EXPECT_GE(m->pieces, u.pieces);
                EXPECT_NEAR(m->points.front().x, u.points.front().x, 1e-9);
                EXPECT_NEAR(m->points.front().y, u.points.front().y, 1e-9);
                EXPECT_NEAR(m->points.back().x, u.points.back().x, 1e-9);
                EXPECT_NEAR(m->points.back().y, u.points.back().y, 1e-9);
                std::size_t hint = 0;
                for (const Point2D& p : m->points) ASSERT_TRUE(nearChain(r, p, 5.0, hint)) << k;
                // Shorter runs follow the chain at least as closely.
                EXPECT_LE(std::fabs(m->length() - r.length()),
                          std::fabs(u.length() - r.length()) + 0.01 * r.length())
                    << k;
            }
            std::size_t hint = 0;
            for (const Point2D& p : u.points) ASSERT_TRUE(nearChain(r, p, 5.0, hint)) << k;
            // The limit bites: unlimited runs merged more nodes here.
            if (limited[k].lines[l].pieces > u.pieces) ++longRuns;
        }
    }
    EXPECT_GT(longRuns, 0);
}

// Every number of every line the tracer hands over, in its order: the
// level, the line's box and count of pieces, each piece's ends and tangents.
class RawRecordClient : public SyntheticClient {
public:
    using SyntheticClient::SyntheticClient;
    std::vector<double> raw;
    bool addLevel(const ContourLevel& level) override {
        raw.push_back(level.z);
        raw.push_back(level.getLineCount());
        for (int k = 0; k < level.getLineCount(); ++k) {
            const ContourLine* line = level.line(k);
            raw.insert(raw.end(), line->box, line->box + 4);
            raw.push_back(line->pieceCount);
            for (int p = 0; p < line->pieceCount; ++p) {
                const ContourPiece* piece = line->pieces.elementAt(p);
                for (const Point2D& v : {piece->start, piece->startTangent, piece->end, piece->endTangent}) {
                    raw.push_back(v.x);
                    raw.push_back(v.y);
                }
            }
        }
        return SyntheticClient::addLevel(level);
    }
};

// Cells that no level crosses are settled from their corners alone, each
// chain's curve nodes are taken as it is built, when its crossings are at
// hand, so that the crossings can go before the lines are made, and the
// walk keeps each segment's ends, so that joining the chains need not pass
// over the crossings.  The full resolution of every cell, nodes read from
// the crossings at the end and ends filled in by that pass give the very
// same lines, bit for bit, raw and smoothed, on hills whose levels leave
// many cells empty and crowd in others.
TEST(QuadTraceTest, SettlingUncrossedCellsAndCapturingNodesChangeNoLine) {
    auto hills = [](double x, double y) {
        return 8.0 * std::sin(x / 23.0) * std::cos(y / 17.0) + x / 30.0 + 3.0 * std::sin((x + y) / 7.0);
    };
    for (const bool smooth : {false, true}) {
        auto trace = [&](bool shortcut, bool capture, bool linked) {
            RawRecordClient client(150, 120, 0.0, 0.0, 149.0, 119.0, hills);
            client.setStep(0.7);
            client.smooth = smooth;
            QuadGrid grid;
            grid.setClearCellShortcut(shortcut);
            grid.setNodeCapture(capture);
            grid.setLinkedEnds(linked);
            EXPECT_TRUE(grid.traceContours(client));
            return client.raw;
        };
        const std::vector<double> full = trace(false, false, false);
        ASSERT_GT(full.size(), 1000u);
        const struct {
            bool shortcut, capture, linked;
        } variants[] = {{true, false, false},
                        {false, true, false},
                        {true, true, false},
                        {false, false, true},
                        {true, true, true}};
        for (const auto& [shortcut, capture, linked] : variants) {
            const std::vector<double> fast = trace(shortcut, capture, linked);
            ASSERT_EQ(full.size(), fast.size()) << smooth << shortcut << capture << linked;
            for (std::size_t k = 0; k < full.size(); ++k)
                ASSERT_EQ(full[k], fast[k]) << smooth << shortcut << capture << linked << " at " << k;
        }
    }
}

// A cell whose corners share a band is settled from them only when nothing
// can split its edges: no known point anywhere in the trace, and no crossing
// or vertex on the edges it shares with the cell below and the cell on its
// left.  On flat ground a narrow bump between two nodes rises through a
// level on one cell edge, where only a split finds it: one known point on
// that level in one cell, or a client whose level count asks for splits on
// the flat edges of the crossed cells around a cone at node (2, 2) (the
// bump then sits on the top or the right edge of one of them).  Settling
// cells or not gives the same lines, and they include the bump's ring.
TEST(QuadTraceTest, SettlingNeverSkipsACellThatAKnownPointOrANeighbourSplits) {
    struct Case {
        const char* name;
        double bumpX, bumpY;
        bool onTopEdge;  // else on a right edge
        bool knownPoint, splitFlatEdges;
    };
    const Case cases[] = {
        {"known point in one cell", 1.5, 2.0, true, true, false},
        {"crossed cell below", 1.5, 3.0, true, false, true},
        {"crossed cell on the left", 3.0, 1.5, false, false, true},
    };
    for (const Case& c : cases) {
        auto ground = [&c](double x, double y) {
            const double cone = std::max(0.0, 1.0 - std::hypot(x - 2.0, y - 2.0));
            const double b2 = (x - c.bumpX) * (x - c.bumpX) + (y - c.bumpY) * (y - c.bumpY);
            return 0.9 + (c.splitFlatEdges ? cone : 0.0) + 0.3 * std::exp(-b2 / 0.004);
        };
        auto trace = [&](bool shortcut) {
            RawRecordClient client(6, 6, 0.0, 0.0, 5.0, 5.0, ground);
            client.setTop(2.0);
            if (c.knownPoint) client.known.push_back(Known{{1.5, 1.934, 1.0}, {}, false, false});
            if (c.splitFlatEdges)
                client.countOverride = [&client](double zLow, double zHigh) {
                    return client.defaultCount(zLow, zHigh) + (zHigh - zLow < 0.1 ? 2 : 0);
                };
            QuadGrid grid;
            grid.setClearCellShortcut(shortcut);
            EXPECT_TRUE(grid.traceContours(client)) << c.name;
            return std::make_pair(client.raw, client.levels);
        };
        const auto [full, fullLevels] = trace(false);
        const std::vector<double> fast = trace(true).first;
        // The bump's ring reaches into the cell above (or right of) the edge
        // that the bump sits on: the cell that settling could skip.
        bool ring = false;
        for (const Level& level : fullLevels)
            for (const Line& line : level.lines)
                for (const Point2D& q : line.points)
                    ring = ring || (level.z == 1.0 && std::hypot(q.x - c.bumpX, q.y - c.bumpY) < 0.2 &&
                                    (c.onTopEdge ? q.y - c.bumpY : q.x - c.bumpX) > 0.01);
        EXPECT_TRUE(ring) << c.name;
        ASSERT_EQ(full.size(), fast.size()) << c.name;
        for (std::size_t k = 0; k < full.size(); ++k) ASSERT_EQ(full[k], fast[k]) << c.name << " at " << k;
    }
}

// A known point widens the height range of the cell around it: on flat
// ground at 0.9 a narrow bump inside one cell rises through level 1 where
// no node and no cell edge sees it, and a known point on its top is what
// makes the cell split until the sub-cells find it.  Without the point the
// bump is missed, with it the level ring around the bump is traced.
TEST(QuadTraceTest, AKnownPointAboveALevelSplitsTheCellThatHidesIt) {
    auto ground = [](double x, double y) {
        const double b2 = (x - 2.4) * (x - 2.4) + (y - 2.6) * (y - 2.6);
        return 0.9 + 0.3 * std::exp(-b2 / 0.004);
    };
    for (const bool known : {false, true}) {
        RawRecordClient client(6, 6, 0.0, 0.0, 5.0, 5.0, ground);
        client.setTop(2.0);
        if (known) client.known.push_back(Known{{2.4, 2.6, ground(2.4, 2.6)}, {}, false, false});
        QuadGrid grid;
        ASSERT_TRUE(grid.traceContours(client));
        bool ring = false;
        for (const Level& level : client.levels)
            for (const Line& line : level.lines)
                for (const Point2D& q : line.points)
                    ring = ring || (level.z == 1.0 && std::hypot(q.x - 2.4, q.y - 2.6) < 0.2);
        EXPECT_EQ(ring, known);
    }
}

// The traced lines are pinned to the bytes this version gives, so that work
// on the tracer's speed is proven not to move a piece: a swell and a hollow
// on a slope, surveyed by scattered known points, some on a level and some
// with a direction, raw and smoothed.
TEST(QuadTraceTest, LinesOverSurveyedPointsMatchTheirPinnedBytes) {
    auto ground = [](double x, double y) {
        const double u = x - 1000.0, v = y - 2000.0;
        return 400.0 + 0.012 * u + 0.006 * v +
               6.0 / (1.0 + ((u - 210.0) * (u - 210.0) + (v - 160.0) * (v - 160.0)) / 3000.0) -
               4.0 / (1.0 + ((u - 420.0) * (u - 420.0) + (v - 330.0) * (v - 330.0)) / 2000.0);
    };
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Known> survey;
    for (int i = 0; i < 700; ++i) {
        const double x = 1000.0 + 590.0 * unit(random), y = 2000.0 + 490.0 * unit(random);
        Known k;
        k.p = Point3D{x, y, i % 7 == 0 ? std::round(ground(x, y) * 2.0) / 2.0 : ground(x, y)};
        if (i % 11 == 0) {
            k.hasDirection = true;
            k.direction = Point2D{0.6, -0.8};
        }
        k.fixed = i % 13 == 0;
        survey.push_back(k);
    }
    const std::pair<bool, std::uint64_t> cases[] = {{false, 0xdd2ac818651c0677ull},
                                                    {true, 0xc26d841beed6e9d1ull}};
    for (const auto& [smooth, digest] : cases) {
        RawRecordClient client(60, 50, 1000.0, 2000.0, 1590.0, 2490.0, ground);
        client.setStep(0.5);
        client.smooth = smooth;
        client.known = survey;
        QuadGrid grid;
        ASSERT_TRUE(grid.traceContours(client));
        ASSERT_GT(client.raw.size(), 1000u);
        std::uint64_t hash = 14695981039346656037ull;
        for (const double v : client.raw) {
            const auto* p = reinterpret_cast<const unsigned char*>(&v);
            for (std::size_t i = 0; i < sizeof v; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
        }
        EXPECT_EQ(hash, digest) << smooth;
    }
}

// The lines of a level are built over those of the level before, whose
// pieces may be more or fewer: each line still reaches the client as a line
// built afresh would, its storage sized for its own pieces and every piece
// with its own two break vertices.  A cone's circles grow from level to
// level, a pit's shrink.
class StorageClient : public SyntheticClient {
public:
    using SyntheticClient::SyntheticClient;
    int checkedLines = 0;
    bool addLevel(const ContourLevel& level) override {
        for (int k = 0; k < level.getLineCount(); ++k) {
            const ContourLine* line = level.line(k);
            ContourLine fresh;
            EXPECT_TRUE(fresh.pieces.resize(line->pieceCount));
            EXPECT_EQ(line->pieces._limit, fresh.pieces._limit) << level.z;
            EXPECT_EQ(line->pieces._count, line->pieceCount) << level.z;
            ContourPiece freshPiece;
            EXPECT_TRUE(freshPiece.vertices.resize(2));
            for (int p = 0; p < line->pieceCount; ++p) {
                const ContourPiece* piece = line->pieces.elementAt(p);
                EXPECT_EQ(piece->vertexCount, 2);
                EXPECT_EQ(piece->vertices._limit, freshPiece.vertices._limit);
                EXPECT_EQ(piece->vertices.elementAt(0)->t, 0.0);
                EXPECT_EQ(piece->vertices.elementAt(1)->t, 1.0);
                for (const Point2D& q : {piece->start, piece->end}) {
                    EXPECT_GE(q.x, line->box[0] - 1e-9);
                    EXPECT_GE(q.y, line->box[1] - 1e-9);
                    EXPECT_LE(q.x, line->box[2] + 1e-9);
                    EXPECT_LE(q.y, line->box[3] + 1e-9);
                }
            }
            ++checkedLines;
        }
        return SyntheticClient::addLevel(level);
    }
};

TEST(QuadTraceTest, LinesBuiltOverTheLevelBeforeLookFresh) {
    for (const double sense : {1.0, -1.0}) {
        StorageClient client(101, 101, 0.0, 0.0, 100.0, 100.0,
                             [sense](double x, double y) { return sense * std::hypot(x - 50.0, y - 50.0); });
        client.setStep(5.0);
        QuadGrid grid;
        ASSERT_TRUE(grid.traceContours(client));
        int circles = 0;
        for (const Level& level : client.levels) {
            const double r = std::fabs(level.z);
            if (r <= 0.0 || r >= 50.0) continue;
            ++circles;
            ASSERT_EQ(level.lines.size(), 1u) << level.z;
            EXPECT_NEAR(level.lines[0].length(), 2.0 * kPi * r, 0.01 * 2.0 * kPi * r) << level.z;
        }
        EXPECT_EQ(circles, 9) << sense;
        EXPECT_GE(client.checkedLines, 9) << sense;
    }
}

// A known point on a level with a direction of its own: the line passes
// through it along that direction, on both sides of it.
TEST(QuadTraceTest, ADirectedOnLevelPointGivesTheLineItsDirection) {
    auto plane = [](double x, double y) { return 0.9 * x + 0.13 * y + 0.05; };
    for (const Point2D given : {Point2D{0.0, 1.0}, Point2D{0.6, -0.8}}) {
        RawRecordClient client(3, 3, 0.0, 0.0, 2.0, 2.0, plane);
        client.setStep(0.5);
        client.known.push_back(Known{{0.7, 0.55, 1.0}, given, true, false});
        QuadGrid grid;
        ASSERT_TRUE(grid.traceContours(client));
        const Level* level = client.level(1.0);
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->lines.size(), 1u);
        // Every piece of the level-1 line from the raw record: the tangents
        // at the point, leaving and arriving.
        int touching = 0;
        for (std::size_t k = 0; k + 1 < client.raw.size(); ++k) {
            if (client.raw[k] != 1.0 || client.raw[k + 1] != 1.0) continue;  // level 1.0, one line
            const std::size_t pieces = k + 6;
            const int count = static_cast<int>(client.raw[pieces]);
            for (int p = 0; p < count; ++p) {
                const double* v = &client.raw[pieces + 1 + 8 * static_cast<std::size_t>(p)];
                for (const int at : {0, 4}) {  // start (tangent at 2), end (tangent at 6)
                    if (std::hypot(v[at] - 0.7, v[at + 1] - 0.55) > 1e-9) continue;
                    ++touching;
                    const double tx = v[at + 2], ty = v[at + 3];
                    ASSERT_GT(std::hypot(tx, ty), 1e-9);
                    EXPECT_NEAR(std::fabs(tx * given.x + ty * given.y), std::hypot(tx, ty), 1e-9);
                }
            }
            break;
        }
        EXPECT_EQ(touching, 2) << given.x;
    }
}

// Closed lines of a cone, against 2 pi r and GDAL on a finer grid.  (The
// smoothing's tolerance comes from the document's terrain, which a
// synthetic source does not have: the raw Hermite pieces are measured.)
TEST(QuadTraceTest, ACone) {
    auto cone = [](double x, double y) { return std::hypot(x - 50.0, y - 50.0); };
    SyntheticClient client(101, 101, 0.0, 0.0, 100.0, 100.0, cone);
    client.setStep(5.0);
    QuadGrid grid;
    ASSERT_TRUE(grid.traceContours(client));

    const contour_test::TestGrid fine(
        801, 801, [](int a, int b) { return std::hypot(a / 8.0 - 50.0, b / 8.0 - 50.0); }, 100.0, 100.0);
    const std::vector<contour_test::TracedLine> gdal = contour_test::gdalContours(fine, 0.0, 5.0);

    int fitted = 0;
    for (const Level& level : client.levels) {
        if (level.z <= 0.0 || level.z >= 50.0) continue;
        ++fitted;
        ASSERT_EQ(level.lines.size(), 1u) << level.z;
        const Line& line = level.lines[0];
        EXPECT_TRUE(line.closed) << level.z;
        const double circle = 2.0 * kPi * level.z;
        EXPECT_NEAR(line.length(), circle, 0.01 * circle) << level.z;
        EXPECT_LT(maxOffLevel(level, cone), 0.02 * level.z) << level.z;
        double gdalLength = 0.0;
        int gdalLines = 0;
        for (const auto& g : gdal)
            if (std::fabs(g.level - level.z) < 1e-9) {
                gdalLength += g.length();
                ++gdalLines;
            }
        ASSERT_EQ(gdalLines, 1) << level.z;
        EXPECT_NEAR(line.length(), gdalLength, 0.01 * gdalLength) << level.z;
    }
    EXPECT_EQ(fitted, 9);
}

TEST(QuadTraceTest, ASaddleSplitsToTheDeepestLevelAndKeepsTheBranchesApart) {
    // The saddle point (0.4321, 0.3719) lies 1e-6 above level 1, off every
    // line of the subdivision.
    auto saddle = [](double x, double y) { return 1.000001 + 4.0 * (x - 0.4321) * (y - 0.3719); };
    SyntheticClient client(2, 2, 0.0, 0.0, 1.0, 1.0, saddle);
    client.setStep(1.0);
    client.first = 1.0;
    client.countOverride = [](double lo, double hi) { return lo <= 1.0 && 1.0 <= hi ? 1 : 0; };
    QuadGrid grid;
    ASSERT_TRUE(grid.buildGrid(client));
    ASSERT_TRUE(grid.walkCells());
    std::int32_t deepest = 0;
    for (std::int32_t k = 0; k < grid.segments().count(); ++k)
        deepest = std::max(deepest, grid.segments()[k].depth);
    EXPECT_EQ(deepest, grid.maxDepth());
    const Level* level = joinAndEmit(grid, client, 1.0);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->lines.size(), 2u);
    // Just below the saddle height the low ground is one: the branches lie
    // in the upper-left and the lower-right quarter and do not cross.
    for (const Line& l : level->lines) {
        EXPECT_FALSE(l.closed);
        const bool upperLeft = l.points.front().y > 0.3719;
        for (const Point2D& p : l.points) {
            if (upperLeft) {
                EXPECT_LT(p.x, 0.4321 + 0.03);
                EXPECT_GT(p.y, 0.3719 - 0.03);
            } else {
                EXPECT_GT(p.x, 0.4321 - 0.03);
                EXPECT_LT(p.y, 0.3719 + 0.03);
            }
        }
    }
    EXPECT_LT(maxOffLevel(*level, saddle), 0.02);
}

TEST(QuadTraceTest, AnOnLevelKnownPointCarriesTheLineThroughIt) {
    auto plane = [](double x, double y) { return 0.9 * x + 0.13 * y + 0.05; };
    for (const bool smooth : {false, true}) {
        SyntheticClient client(3, 3, 0.0, 0.0, 2.0, 2.0, plane);
        client.setStep(0.5);
        client.smooth = smooth;
        // Off the plane's own level-1 line (x = 0.905 at y = 0.55): the line
        // must bend through it. Smoothed lines keep fixed points as nodes.
        client.known.push_back(Known{{0.7, 0.55, 1.0}, {0.0, 1.0}, true, smooth});
        QuadGrid grid;
        ASSERT_TRUE(grid.traceContours(client));
        const Level* level = client.level(1.0);
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->lines.size(), 1u);
        double nearest = 1e9;
        for (const Point2D& p : level->lines[0].points)
            nearest = std::min(nearest, std::hypot(p.x - 0.7, p.y - 0.55));
        EXPECT_LT(nearest, 1e-6) << smooth;
    }
}

TEST(QuadTraceTest, TheCrossingsOfAKnownPointKeepItsWorldPointToTheBit) {
    // Cells of 0.3 x 0.7 from (0.1, 0.2): the point's place in its top cell
    // does not give its world y back exactly, so the crossings that stand
    // for it must take their world point from the point's own record.
    SyntheticClient client(4, 4, 0.1, 0.2, 1.0, 2.3, [](double, double y) { return y; });
    client.setStep(0.5);
    client.known.push_back(Known{{0.56, 1.03, 1.0}, {1.0, 0.0}, true, true});
    QuadGrid grid;
    ASSERT_TRUE(grid.buildGrid(client));
    ASSERT_EQ(grid.onLevelPoints().count(), 1);
    const KnownPoint& p = grid.onLevelPoints()[0];
    ASSERT_TRUE(grid.walkCells());
    int found = 0;
    bool placeDiffers = false;
    const WorkArray<ContourCrossing>& all = grid.crossings();
    for (std::int32_t k = 0; k < all.count(); ++k) {
        const ContourCrossing& c = all[k];
        if (c.kind == CrossingKind::Edge) continue;
        ++found;
        EXPECT_EQ(grid.worldOf(c).x, p.worldX);
        EXPECT_EQ(grid.worldOf(c).y, p.worldY);
        EXPECT_EQ(grid.worldZOf(c), p.worldZ);
        const Point2D placed = grid.worldPoint(c.column, c.row, c.x, c.y);
        placeDiffers = placeDiffers || placed.x != p.worldX || placed.y != p.worldY;
    }
    // The line runs into the point and out of it: one crossing per segment.
    EXPECT_EQ(found, 2);
    EXPECT_TRUE(placeDiffers) << "the fixture no longer tells the two apart";
    const Level* level = joinAndEmit(grid, client, 1.0);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->lines.size(), 1u);
    double nearest = 1e9;
    for (const Point2D& q : level->lines[0].points)
        nearest = std::min(nearest, std::hypot(q.x - 0.56, q.y - 1.03));
    EXPECT_LT(nearest, 1e-9);
}

// ------------------------------------------------------------------ chains

class ChainTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(grid.buildGrid(client)); }
    // Crossings along y = 0.5 at the given x, each after the first twinned
    // with a copy that starts the next segment; segments linked in order,
    // as bare records or, when `linked`, by linkCrossings as the walk links
    // them.
    std::vector<std::int32_t> chainAlong(const std::vector<double>& xs, const std::vector<int>& kinds,
                                         bool linked = false) {
        std::vector<std::int32_t> segs;
        std::int32_t from = grid.crossings().append(edgeCrossing(xs[0], 0.5, 1, 0));
        for (std::size_t k = 1; k < xs.size(); ++k) {
            ContourCrossing to = edgeCrossing(xs[k], 0.5, 1, 0);
            to.kind = kinds[k];
            const std::int32_t t = grid.crossings().append(to);
            std::int32_t s = -1;
            if (linked) {
                EXPECT_TRUE(grid.linkCrossings(from, t, 0));
                s = grid.segments().count() - 1;
            } else {
                CrossingLink link;
                link.from = from;
                link.to = t;
                link.live = 1;
                s = grid.segments().append(link);
                grid.crossings()[from].segment = s;
                grid.crossings()[t].segment = s;
            }
            if (!segs.empty()) {
                grid.segments()[segs.back()].next = s;
                grid.segments()[s].previous = segs.back();
            }
            segs.push_back(s);
            if (k + 1 < xs.size()) {
                to.twin = t;
                from = grid.crossings().append(to);
                grid.crossings()[t].twin = from;
            }
        }
        return segs;
    }
    SyntheticClient client{11, 11, 0.0, 0.0, 10.0, 10.0, [](double x, double) { return x; }};
    QuadGrid grid;
};

TEST_F(ChainTest, AShortSegmentMidChainIsRemovedUnlessBetweenKnownPoints) {
    const auto segs = chainAlong({0.1, 0.3, 0.34, 0.6}, {0, 0, 0, 0});
    ASSERT_TRUE(grid.buildChain(segs[0], segs[2], 3));
    ASSERT_EQ(grid.chains().count(), 1);
    EXPECT_EQ(grid.chains()[0].count, 2);
    EXPECT_EQ(grid.segments()[segs[0]].next, segs[2]);
    EXPECT_EQ(grid.segments()[segs[2]].previous, segs[0]);
    EXPECT_EQ(grid.segments()[segs[1]].live, 0);
    // The next segment starts where the removed one started: the neighbours
    // meet.
    EXPECT_EQ(grid.segments()[segs[2]].from, grid.segments()[segs[1]].from);

    // Between two known points (the middle segment runs from the copy of
    // the first to the second) it stays.
    const auto known = chainAlong({0.1, 0.3, 0.34, 0.6}, {0, 1, 3, 0});
    ASSERT_TRUE(grid.buildChain(known[0], known[2], 3));
    EXPECT_EQ(grid.chains()[1].count, 3);
}

TEST_F(ChainTest, ASegmentThatTakesOverARemovedOnesStartIsMeasuredAgain) {
    // The middle segment is short as linked, but not once the short one
    // before it is removed and it starts where that one started: it stays,
    // whether it was measured when it was linked or not.
    for (const bool linked : {false, true}) {
        const auto segs = chainAlong({0.1, 0.14, 0.18, 0.6}, {0, 0, 0, 0}, linked);
        ASSERT_TRUE(grid.buildChain(segs[0], segs[2], 3)) << linked;
        EXPECT_EQ(grid.chains()[grid.chains().count() - 1].count, 2) << linked;
        EXPECT_EQ(grid.segments()[segs[0]].live, 0) << linked;
        EXPECT_EQ(grid.segments()[segs[1]].live, 1) << linked;
        EXPECT_EQ(grid.segments()[segs[1]].from, grid.segments()[segs[0]].from) << linked;
    }
}

TEST_F(ChainTest, ALoopOfTwoSegmentsOrOneSegmentGivesNothing) {
    const auto segs = chainAlong({0.1, 0.6, 0.1}, {0, 0, 0});
    grid.segments()[segs[1]].next = segs[0];
    grid.segments()[segs[0]].previous = segs[1];
    EXPECT_FALSE(grid.buildChain(segs[0], segs[1], 2));
    const auto one = chainAlong({0.1, 0.6}, {0, 0});
    EXPECT_FALSE(grid.buildChain(one[0], one[0], 1));
    EXPECT_EQ(grid.chains().count(), 0);
}

TEST_F(ChainTest, TangentsAreCutBackToKeepTheCurveInItsSubcellOnBothSides) {
    // Depth 2 (sub-cells of a quarter cell), directions along x: kx = 0.5 *
    // |T - F| / dx with dx = 1.
    const struct {
        Point2D f, t, direction;
    } cases[] = {
        {{0.2, 0.1}, {0.75, 0.1 + std::sqrt(0.36 - 0.55 * 0.55)}, {1.0, 0.0}},   // middle 0.9, kx 0.3
        {{0.2, 0.1}, {0.35, 0.1 + std::sqrt(0.36 - 0.15 * 0.15)}, {-1.0, 0.0}},  // middle 0.1, kx -0.3
    };
    for (const auto& c : cases) {
        ContourCrossing f = edgeCrossing(c.f.x, c.f.y, 1, 0), t = edgeCrossing(c.t.x, c.t.y, 1, 0);
        f.direction = c.direction;
        t.direction = c.direction;
        const std::int32_t fi = grid.crossings().append(f), ti = grid.crossings().append(t);
        EXPECT_NEAR(grid.limitTangents(fi, ti, 2), 0.6 / 3.0, 1e-12);
    }
    // Inside its sub-cell nothing changes.
    ContourCrossing f = edgeCrossing(0.3, 0.3, 1, 0), t = edgeCrossing(0.4, 0.3, 1, 0);
    f.direction = t.direction = Point2D{1.0, 0.0};
    const std::int32_t fi = grid.crossings().append(f), ti = grid.crossings().append(t);
    EXPECT_NEAR(grid.limitTangents(fi, ti, 0), 0.1, 1e-12);
}

TEST(QuadTraceTest, SmallLinesAndLevelsAboveTheSiteAreNotEmitted) {
    // A cone peak: at level 1.75 its circle (r 0.25) is far below 1 % of
    // the site's diagonal (1.41); at 1.25 (r 0.75) it is above.
    auto peak = [](double x, double y) { return std::max(0.1, 2.0 - std::hypot(x - 50.0, y - 50.0)); };
    SyntheticClient client(101, 101, 0.0, 0.0, 100.0, 100.0, peak);
    client.setStep(0.25);
    // The sink reports levels far above the site's top.
    client.countOverride = [&client](double lo, double hi) {
        return hi >= 2.0 ? 40 : client.defaultCount(lo, hi);
    };
    QuadGrid grid;
    ASSERT_TRUE(grid.traceContours(client));
    ASSERT_NE(client.level(1.25), nullptr);
    EXPECT_EQ(client.level(1.25)->lines.size(), 1u);
    ASSERT_NE(client.level(1.75), nullptr);
    EXPECT_EQ(client.level(1.75)->lines.size(), 0u);
    for (const Level& l : client.levels) EXPECT_LE(l.z, 2.0 + 1e-9);
    EXPECT_LT(client.levels.size(), 40u);
}

// ------------------------------------------------------------------ failures

TEST(QuadTraceFailureTest, UnusableInputFailsBeforeAnyLevelIsWalked) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::function<double(double, double)> f;
        double step;
        int nx;
    } cases[] = {
        {"a grid height that is not a number",
         [nan](double x, double y) { return x == 2.0 && y == 1.0 ? nan : x; }, 1.0, 5},
        {"an infinite grid height", [inf](double x, double) { return x == 4.0 ? inf : x; }, 1.0, 5},
        {"an interval of 0", [](double x, double) { return x; }, 0.0, 5},
        {"a negative interval", [](double x, double) { return x; }, -1.0, 5},
        {"an interval that is not a number", [](double x, double) { return x; }, nan, 5},
        {"over a million levels", [](double x, double) { return x; }, 1e-9, 5},
        {"one node along x", [](double x, double) { return x; }, 1.0, 1},
    };
    for (const auto& c : cases) {
        SyntheticClient client(c.nx, 5, 0.0, 0.0, 4.0, 4.0, c.f);
        client.step = c.step;
        client.first = 0.0;
        QuadGrid grid;
        EXPECT_FALSE(grid.traceContours(client)) << c.what;
        EXPECT_EQ(client.begins, 1) << c.what;
        EXPECT_EQ(client.ends, 1) << c.what;
        EXPECT_EQ(client.clears, 0) << c.what;
        EXPECT_TRUE(client.levels.empty()) << c.what;
    }
}

TEST(QuadTraceFailureTest, ATerrainHeightThatIsNotANumberFailsTheTrace) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The grid is fine; the terrain between the nodes is not.
    SyntheticClient client(5, 5, 0.0, 0.0, 4.0, 4.0, [nan](double x, double y) {
        return x == std::floor(x) && y == std::floor(y) ? 3.0 * x : nan;
    });
    QuadGrid grid;
    EXPECT_FALSE(grid.traceContours(client));
    EXPECT_EQ(client.clears, 0);
    EXPECT_EQ(client.ends, 1);
}

TEST(QuadTraceFailureTest, AFailedAppendSetsStatus8AndEmitsNothing) {
    auto hills = [](double x, double y) { return 3.0 * std::sin(x * 0.5) + 2.0 * std::cos(y * 0.6); };
    for (const bool segments : {false, true}) {
        SyntheticClient client(9, 9, 0.0, 0.0, 8.0, 8.0, hills);
        client.setStep(0.5);
        QuadGrid grid;
        (segments ? static_cast<void>(grid.segments().setCap(5)) : grid.crossings().setCap(12));
        ASSERT_TRUE(grid.buildGrid(client));
        EXPECT_FALSE(grid.walkCells());
        bool failedCell = false;
        for (std::int32_t s = 0; s < 2 * grid.rows(); ++s)
            failedCell = failedCell || grid.topCell(s).status == CellStatus::AppendFailed;
        EXPECT_TRUE(failedCell) << segments;
        grid.finish();

        SyntheticClient again(9, 9, 0.0, 0.0, 8.0, 8.0, hills);
        again.setStep(0.5);
        EXPECT_FALSE(grid.traceContours(again)) << segments;
        EXPECT_EQ(again.clears, 0);
        EXPECT_EQ(again.ends, 1);
    }
}

TEST(QuadTraceFailureTest, ACancelEndsTheTraceOnceAndEmitsNothing) {
    for (const int at : {0, 1, 5, 20}) {
        SyntheticClient client(9, 9, 0.0, 0.0, 8.0, 8.0, [](double x, double y) { return x + 0.3 * y; });
        client.cancelAtReport = at;
        QuadGrid grid;
        EXPECT_FALSE(grid.traceContours(client)) << at;
        EXPECT_EQ(client.begins, 1);
        EXPECT_EQ(client.ends, 1);
        EXPECT_EQ(client.clears, 0);
    }
}

}  // namespace
