// The drawing grid's settings as the document model takes them: what set
// answers and keeps, and when it asks the view to follow a change.
#include "database/drawing_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr double kDeg = 3.14159265359 / 180.0;

// What the view hook saw.
struct HookCalls {
    int count = 0;
    bool redraw = false;
    const DrawingGrid* grid = nullptr;
    double step1 = 0.0;  // the grid's first step when the hook ran
    bool valid = false;
};
HookCalls hookCalls;

// A grid of its own with the view hook emptied for each test, the program's
// hook put back after it.
class GridSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = drawingGridViewHooks;
        drawingGridViewHooks = {};
        hookCalls = {};
        grid_.init();
    }
    void TearDown() override {
        grid_.free();
        drawingGridViewHooks = saved_;
    }
    static void record() {
        drawingGridViewHooks.settingsChanged = [](DrawingGrid& grid, bool redraw) {
            ++hookCalls.count;
            hookCalls.redraw = redraw;
            hookCalls.grid = &grid;
            hookCalls.step1 = grid.step1;
            hookCalls.valid = grid.valid;
        };
    }
    GridSettings current() const {
        GridSettings s;
        grid_.getSettings(s);
        return s;
    }

    DrawingGrid grid_;

private:
    DrawingGridViewHooks saved_;
};

TEST_F(GridSettingsTest, WithoutAViewSetKeepsValidSettingsAndRefusesOthers) {
    GridSettings s = current();
    s.originX = 5.0;
    s.originY = -2.0;
    s.step1 = -4.0;  // taken as its size
    s.step2 = 2.5;
    s.angle = 30 * kDeg;
    s.colour = 12;
    s.minSpacing = 80;  // clamped to 50
    s.snap = 1;
    ASSERT_TRUE(grid_.set(s, true));
    EXPECT_TRUE(grid_.valid);
    EXPECT_FALSE(grid_.originIsZero);
    EXPECT_EQ(grid_.step1, 4.0);
    EXPECT_EQ(grid_.step2, 2.5);
    EXPECT_EQ(grid_.colour, 12);
    EXPECT_EQ(grid_.minSpacing, 50);
    EXPECT_TRUE(grid_.snap);
    // Node (1, 0) lies one second step along the turned first axis.
    EXPECT_NEAR(grid_.axis1.x, 2.5 * std::cos(30 * kDeg), 1e-12);
    EXPECT_NEAR(grid_.axis1.y, 2.5 * std::sin(30 * kDeg), 1e-12);
    Point2D node{5.0 + grid_.axis1.x, -2.0 + grid_.axis1.y};
    ASSERT_TRUE(grid_.toGridSpace(&node, 1));
    EXPECT_NEAR(node.x, 1.0, 1e-12);
    EXPECT_NEAR(node.y, 0.0, 1e-12);

    // Steps and axis angles outside their ranges are refused and leave the
    // grid invalid; the settings after the refusal are not taken.
    struct Case {
        double step1, step2, axisDegrees;
    } refused[] = {{0.05, 10, 90}, {10, 150, 90}, {10, 10, 25}, {10, 10, 155}};
    for (const Case& c : refused) {
        GridSettings bad = current();
        bad.step1 = c.step1;
        bad.step2 = c.step2;
        bad.axisAngle = c.axisDegrees * kDeg;
        bad.colour = 40;
        EXPECT_FALSE(grid_.set(bad, true)) << c.step1 << " " << c.step2 << " " << c.axisDegrees;
        EXPECT_FALSE(grid_.valid);
        EXPECT_EQ(grid_.colour, 12);
        ASSERT_TRUE(grid_.set(s, false)) << "a valid set makes the grid valid again";
    }
}

TEST_F(GridSettingsTest, TheViewHookRunsExactlyWhenASettingChanged) {
    record();
    struct Case {
        const char* what;
        std::function<void(GridSettings&)> change;
        bool redraw;
        bool accepted;
        bool followed;
    } cases[] = {
        {"nothing", [](GridSettings&) {}, true, true, false},
        {"snap only", [](GridSettings& s) { s.snap = !s.snap; }, true, true, false},
        {"gravity only",
         [](GridSettings& s) {
             s.gravity += 30;
             s.useGravity = !s.useGravity;
         },
         true, true, false},
        {"first step", [](GridSettings& s) { s.step1 = 7.0; }, true, true, true},
        {"first step, no redraw", [](GridSettings& s) { s.step1 = 8.0; }, false, true, true},
        {"origin", [](GridSettings& s) { s.originY += 1.0; }, true, true, true},
        {"axis angle", [](GridSettings& s) { s.axisAngle = 60 * kDeg; }, false, true, true},
        {"colour", [](GridSettings& s) { s.colour += 1; }, true, true, true},
        {"pen width", [](GridSettings& s) { s.penWidth = 2.0; }, false, true, true},
        {"style", [](GridSettings& s) { s.styleValue += 1; }, true, true, true},
        {"minimum spacing", [](GridSettings& s) { s.minSpacing = 3; }, true, true, true},
        {"spacing clamped to the same", [](GridSettings& s) { s.minSpacing = 1; }, true, true, false},
        {"shown", [](GridSettings& s) { s.show = !s.show; }, false, true, true},
        {"invalid step", [](GridSettings& s) { s.step1 = 500.0; }, true, false, false},
    };
    for (const Case& c : cases) {
        GridSettings s = current();
        c.change(s);
        hookCalls = {};
        EXPECT_EQ(grid_.set(s, c.redraw), c.accepted) << c.what;
        EXPECT_EQ(hookCalls.count, c.followed ? 1 : 0) << c.what;
        if (c.followed) {
            EXPECT_EQ(hookCalls.grid, &grid_) << c.what;
            EXPECT_EQ(hookCalls.redraw, c.redraw) << c.what;
            EXPECT_TRUE(hookCalls.valid) << c.what << ": the hook sees the grid with its new settings";
            EXPECT_EQ(hookCalls.step1, grid_.step1) << c.what;
        }
        if (!c.accepted) {
            ASSERT_TRUE(grid_.set(GridSettings{}, false));
        }
    }
}

}  // namespace
