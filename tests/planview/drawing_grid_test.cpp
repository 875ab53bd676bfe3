// The drawing grid: validation, snapping, density and the visible lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "planview_fixture.h"
#include "planview/drawing_grid.h"

namespace {

// Radians per degree. Pi is rounded here, so angles and rotated points are compared with a
// tolerance.
constexpr double kDeg = 3.14159265359 / 180.0;

class GridTest : public PlanViewTest {
protected:
    DrawingGrid& grid() { return *documentGrid(doc_); }
    // Returns a copy of the grid's current settings. Tests change a few fields and pass the copy
    // to set, so the other fields keep their present values.
    GridSettings settings() {
        GridSettings s;
        grid().getSettings(s);
        return s;
    }
};

// Ties go towards minus infinity, not towards zero: 15 becomes 10 and -15 becomes -20. This
// matches ceil(v / 10 - 0.5) * 10, as for 16, where ceil(1.1) = 2 gives 20.
TEST_F(GridTest, DefaultGridSnapsHalvesDown) {
    ASSERT_TRUE(grid().valid);
    struct Case {
        Point2D in, out;
    } cases[] = {{{15, 0}, {10, 0}}, {{16, 0}, {20, 0}}, {{-15, 25}, {-20, 20}}, {{4.9, -5.1}, {0, -10}}};
    for (const Case& c : cases) {
        Point2D p = c.in;
        ASSERT_TRUE(grid().snapPoint(p));
        EXPECT_DOUBLE_EQ(p.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_DOUBLE_EQ(p.y, c.out.y) << c.in.x << "," << c.in.y;
    }
}

TEST_F(GridTest, SettingsOutsideTheRangesAreRefused) {
    // Both ends of a range are accepted: 0.1 and 100 for a step, 30 and 150 degrees for the angle
    // between the axes.
    struct Case {
        double step1, step2, axisDegrees;
        bool ok;
    } cases[] = {{0.05, 10, 90, false}, {150, 10, 90, false}, {10, 0.05, 90, false},
                 {0.1, 10, 90, true},   {100, 100, 90, true}, {10, 10, 25, false},
                 {10, 10, 30, true},    {10, 10, 150, true},  {10, 10, 155, false}};
    for (const Case& c : cases) {
        // The settings may come from a grid refused in the previous round, so each case overwrites
        // all three fields it depends on.
        GridSettings s = settings();
        s.step1 = c.step1;
        s.step2 = c.step2;
        s.axisAngle = c.axisDegrees * kDeg;
        EXPECT_EQ(grid().set(s, false), c.ok) << c.step1 << " " << c.step2 << " " << c.axisDegrees;
        // A refusal does not leave the earlier grid working: the grid is marked invalid and stops
        // snapping until good settings are set.
        EXPECT_EQ(grid().valid, c.ok);
        Point2D p{15, 0};
        EXPECT_EQ(grid().snapPoint(p), c.ok) << "an invalid grid does not snap";
    }
}

// Typed or stored grid angles of any size come back from set and validate;
// non-finite ones are refused, and a huge one is a valid angle after one
// reduction or a refusal, never a hang.
TEST_F(GridTest, HugeAndNonFiniteAnglesReturnFromSetAndValidate) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double angle, axis;
        bool finite;
    } cases[] = {{1e20, 90 * kDeg, true},         {0, 1e20, true},         {-1e20, -1e20, true},
                 {1e300, 90 * kDeg, true},        {inf, 90 * kDeg, false}, {0, -inf, false},
                 {std::nan(""), 90 * kDeg, false}};
    for (const auto& c : cases) {
        GridSettings s = settings();
        s.angle = c.angle;
        s.axisAngle = c.axis;
        const bool ok = grid().set(s, false);
        // A finite angle may be accepted or refused, depending on where it lands after reduction.
        // What must hold is that the result of set, the valid flag and snapping agree.
        if (!c.finite) {
            EXPECT_FALSE(ok) << c.angle << " " << c.axis;
        }
        EXPECT_EQ(grid().valid, ok);
        if (ok) {
            Point2D p{15, 7};
            EXPECT_TRUE(grid().snapPoint(p));
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        // The flag is cleared by hand so that validate has to reach its verdict again from the
        // stored values, and that verdict must match the one from set.
        grid().valid = false;
        EXPECT_EQ(grid().validate(), ok);
    }
    // The same angle a whole turn away validates like the first-turn one.
    GridSettings s = settings();
    s.angle = 20 * kDeg + 1000 * 2 * 3.14159265359;
    s.axisAngle = 90 * kDeg;
    EXPECT_TRUE(grid().set(s, false));
}

// The second axis points at -30 + 30 = 0 degrees, so it becomes the first axis and takes its step,
// 5, with it. The old first axis at -30 degrees is the same line as 150 degrees, which becomes the
// new angle between the axes.
TEST_F(GridTest, SecondAxisHorizontalSwapsTheAxes) {
    GridSettings s = settings();
    s.angle = -30 * kDeg;
    s.axisAngle = 30 * kDeg;
    s.step1 = 2;
    s.step2 = 5;
    ASSERT_TRUE(grid().set(s, false));
    EXPECT_NEAR(grid().angle, 0.0, 1e-12);
    EXPECT_NEAR(grid().axisAngle, 150 * kDeg, 1e-9);
    EXPECT_EQ(grid().step1, 5);
    EXPECT_EQ(grid().step2, 2);
    EXPECT_TRUE(grid().firstAxisHorizontal);
    EXPECT_FALSE(grid().perpendicular);
    // Node (1, 1) lies at axis1 + axis2; a point near it snaps there.
    Point2D node{grid().axis1.x + grid().axis2.x, grid().axis1.y + grid().axis2.y};
    Point2D p{node.x + 0.1, node.y - 0.1};
    ASSERT_TRUE(grid().snapPoint(p));
    EXPECT_NEAR(p.x, node.x, 1e-9);
    EXPECT_NEAR(p.y, node.y, 1e-9);
}

TEST_F(GridTest, ObliqueAndRotatedGridsMapNodesToIntegers) {
    GridSettings s = settings();
    s.angle = 20 * kDeg;
    s.axisAngle = 70 * kDeg;
    s.step1 = 3;
    s.step2 = 4;
    s.originX = 5;
    s.originY = -2;
    ASSERT_TRUE(grid().set(s, false));
    const DrawingGrid& g = grid();
    // The first point is the origin plus 2 steps along axis 1 and minus 3 along axis 2, so it must
    // come out as (2, -3); the origin itself gives (0, 0). The axis vectors already include the
    // step lengths, and the points are converted in place.
    Point2D pts[2] = {{5 + 2 * g.axis1.x - 3 * g.axis2.x, -2 + 2 * g.axis1.y - 3 * g.axis2.y}, {5, -2}};
    ASSERT_TRUE(g.toGridSpace(pts, 2));
    EXPECT_NEAR(pts[0].x, 2, 1e-9);
    EXPECT_NEAR(pts[0].y, -3, 1e-9);
    EXPECT_NEAR(pts[1].x, 0, 1e-9);
    EXPECT_NEAR(pts[1].y, 0, 1e-9);
    // An empty point list is reported as a failure.
    EXPECT_FALSE(g.toGridSpace(pts, 0));
}

TEST_F(GridTest, TooDenseGridIsNeitherDrawnNorSnapped) {
    GridSettings s = settings();
    // Snapping is switched on so that the refusal below can be put down to the density.
    s.snap = 1;
    ASSERT_TRUE(grid().set(s, false));
    setPlanScale(0.8, 400);  // 10 m are 8 pixels
    drawDrawingGrid();
    EXPECT_TRUE(grid().tooDense);
    EXPECT_EQ(grid().lines.count(), 0);
    Point2D p{16, 0};
    EXPECT_FALSE(snapToDrawingGrid(p));
    // A refused snap leaves the point untouched, which lets the same p be used again at the larger
    // scale, where it moves to 20.
    EXPECT_EQ(p.x, 16);

    setPlanScale(1.0, 400);  // 10 pixels: exactly the minimum spacing
    drawDrawingGrid();
    EXPECT_FALSE(grid().tooDense);
    EXPECT_GT(grid().lines.count(), 0);
    EXPECT_TRUE(snapToDrawingGrid(p));
    EXPECT_EQ(p.x, 20);
}

TEST_F(GridTest, GravityKeepsFarPoints) {
    GridSettings s = settings();
    // With nodes 100 apart, both test points have (0, 0) as their nearest node and differ just in
    // their distance from it: 30 is beyond the gravity of 20, 10 is within it.
    s.step1 = s.step2 = 100;
    s.useGravity = 1;
    s.gravity = 20;
    ASSERT_TRUE(grid().set(s, false));
    Point2D far{30, 0};  // 30 pixels from node (0, 0)
    // True means the grid handled the point, not that the point moved; a point out of reach keeps
    // its coordinates.
    ASSERT_TRUE(grid().snapPoint(far));
    EXPECT_EQ(far.x, 30);
    Point2D near{10, 0};
    ASSERT_TRUE(grid().snapPoint(near));
    EXPECT_EQ(near.x, 0);
}

TEST_F(GridTest, VisibleLinesPassThroughTheOriginAndCoverTheWindow) {
    GridSettings s = settings();
    s.originX = 5;
    s.originY = 5;
    ASSERT_TRUE(grid().set(s, false));
    GridLineBuffer lines;
    grid().visibleLines(lines, 0, 0, 100, 50);
    // i from ceil(-0.5 - 1.5) = -2 to ceil(9.5 + 0.5) = 10, j from -2 to ceil(4.5 + 0.5) = 5.
    ASSERT_EQ(lines.count(), 13 + 8);
    bool throughOrigin = false;
    // The buffer holds the 13 lines of the first family before the 8 of the second. Their x runs
    // from 5 - 20 = -15 to 5 + 100 = 105, so the outermost lines lie outside the window.
    for (int k = 0; k < 13; ++k) {
        const GridLine& l = lines.lines()[k];
        EXPECT_EQ(l.a.x, l.b.x) << "first family is vertical";
        // Origin and step are whole numbers that a double holds exactly, so the remainder can be
        // compared with zero without a tolerance.
        EXPECT_EQ(std::fmod(l.a.x - 5, 10), 0.0);
        if (l.a.x == 5) throughOrigin = true;
        EXPECT_LE(l.a.y, 0);
        EXPECT_GE(l.b.y, 50);
    }
    EXPECT_TRUE(throughOrigin);
    for (int k = 13; k < 21; ++k) {
        const GridLine& l = lines.lines()[k];
        EXPECT_EQ(l.a.y, l.b.y) << "second family is horizontal";
        EXPECT_EQ(std::fmod(l.a.y - 5, 10), 0.0);
    }
    lines.release();
}

TEST_F(GridTest, VisibleLinesFarFromTheOriginStayInTheirBuffer) {
    // At 1e18 a double grid index moves in steps of 16, so stepping it by 1.0
    // never advanced: the line loop ran on past the buffer it had sized.
    ASSERT_TRUE(grid().set(settings(), false));
    GridLineBuffer lines;
    const double x0 = 1e18;
    grid().visibleLines(lines, x0, 0, x0 + 100, 50);
    ASSERT_GT(lines.count(), 0);
    // The 100 by 50 window at the origin above needs 21 lines, so 40 leaves slack for coarse
    // rounding yet catches a runaway loop.
    ASSERT_LE(lines.count(), 40);
    for (int k = 0; k < lines.count(); ++k) {
        const GridLine& l = lines.lines()[k];
        EXPECT_TRUE(std::isfinite(l.a.x) && std::isfinite(l.a.y) && std::isfinite(l.b.x) &&
                    std::isfinite(l.b.y));
        // Neighbouring doubles near 1e18 are 128 apart, so x0 + 100 is itself rounded to x0 + 128.
        // The tolerance allows for a few such steps.
        EXPECT_NEAR(l.a.x, x0, 1e3) << k;
    }
    lines.release();
}

TEST_F(GridTest, FlagsAndSettingsRoundTrip) {
    setGridFlags(false, true, true);
    bool show, snap, gravity;
    getGridFlags(show, snap, gravity);
    EXPECT_FALSE(show);
    EXPECT_TRUE(snap);
    EXPECT_TRUE(gravity);
    GridSettings s = settings();
    s.step1 = -4;  // steps are stored as absolute values
    // A spacing that is too small is raised to 5 and accepted, unlike a step outside its range,
    // which makes the whole set fail.
    s.minSpacing = 2;
    s.colour = 12;
    ASSERT_TRUE(setDrawingGrid(s));
    EXPECT_EQ(grid().step1, 4);
    EXPECT_EQ(grid().minSpacing, 5);
    EXPECT_EQ(grid().colour, 12);
}

}  // namespace
