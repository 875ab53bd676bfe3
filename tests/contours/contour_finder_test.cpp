#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
TEST(GridFinderTest, SaddleCellsKeepTheirBranchesApartUnlessTheLevelIsNearTheSaddle) {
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
        // straight, right of the way in) decides, and the cell counts as
        // passed.
        {1, 0, 0, 1, 0.501, {{{0.501, 1.0}, {1.0, 0.501}}}},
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
