// The dimension tools and the elevation dimension tool, driven as the main
// loop drives them (a move to the point, then a press, both routed), with
// the input bar on a window of its own so that the prompts can be read. The
// dimensions they insert are read back from the document.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "database/operation_serials.h"
#include "database/dimension_records.h"
#include "routing_fixture.h"
#include "terrain/surface_build.h"
#include "terrain/terrain_model.h"
#include "tools/dimension_tools.h"
#include "tools/tool_dispatcher.h"

namespace {

constexpr const char* kNothingNear = "No appropriate item near the click";
constexpr const char* kSeveralItems = "More than one objects found";

class DimensionToolsTest : public RoutedBarTest {
protected:
    void TearDown() override {
        releaseDimensionToolRecords();
        RoutedBarTest::TearDown();
    }

    std::vector<DimensionRecord> dimensions() const {
        std::vector<DimensionRecord> out;
        for (int i = 0; i < doc_.dimensions.count; ++i) {
            const DimensionRecord* d = tableRecord<DimensionRecord>(doc_.dimensions, i);
            if (d->header.state > 0) out.push_back(*d);
        }
        return out;
    }

    std::string prompt() const {
        char text[InputWControl::kPromptTextSize + 8] = {};
        bar_->promptText(0, text, sizeof text);
        return text;
    }

    // The 60 ms beeps of a refused placement.
    static std::size_t placementRefusals() {
        std::size_t n = 0;
        for (const desktop::BeepRecord& b : desktop::beepLog())
            if (b.frequency == 700 && b.duration == 60) ++n;
        return n;
    }

    static std::uint32_t subKind(const DimensionRecord& d) { return d.props.flags & 0xFFFF0000u; }
};

void expectPoint3(const Point3D& p, double x, double y) { expectPoint({p.x, p.y}, x, y); }

TEST_F(DimensionToolsTest, AnItemDimensionPlacedOnTheLineBeepsAndStaysThenPlacesBeside) {
    const int line = insertLine(0, 0, 40, 0);
    choose(1000);
    click(20, 0.5);
    EXPECT_EQ(state().step, 1);
    // The cursor point went to the middle of the line.
    expectPoint(state().cursorPoint, 20, 0);
    click(30, 0);  // b = 0: the dimension line would lie on the line
    EXPECT_EQ(placementRefusals(), 1u);
    EXPECT_EQ(state().step, 1);
    EXPECT_TRUE(dimensions().empty());
    click(30, 10);
    const auto made = dimensions();
    ASSERT_EQ(made.size(), 1u);
    const DimensionRecord& d = made[0];
    EXPECT_EQ(d.header.kind, Kind::Dimension);
    EXPECT_EQ(subKind(d), DimensionSubKind::ItemLength);
    expectPoint3(d.p1, 0, 10);
    expectPoint3(d.p2, 40, 10);
    expectPoint3(d.p3, 0, 0);
    expectPoint3(d.p4, 40, 0);
    // It belongs to the line.
    EXPECT_EQ(d.header.ownerKind, Kind::Line);
    EXPECT_GT(d.header.linkId, 0);
    EXPECT_EQ(d.header.linkId, lineAt(line).header.linkId);
    EXPECT_EQ(d.lengthUnitCode, doc_.dimensionLengthUnit);
    EXPECT_EQ(d.header.serial, doc_.currentSerial);
    EXPECT_TRUE(waiting());
    EXPECT_EQ(feedbackMembers(), 0);
}

// With Shift and the angle value 0 the extension lines run along x: a
// slanted line is dimensioned by its y extent.
TEST_F(DimensionToolsTest, ShiftWithAngleZeroDimensionsTheYExtent) {
    insertLine(0, 0, 30, 40);
    choose(1003);
    click(15, 20.5);
    ASSERT_EQ(state().step, 1);
    state().shiftDown = 1;
    state().valueA = 0;
    state().cursorPoint = {50, 10};
    dispatchTool(1003, ToolEvent::Point);
    const auto made = dimensions();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(subKind(made[0]), DimensionSubKind::Bearing);
    expectPoint3(made[0].p1, 50, 0);
    expectPoint3(made[0].p2, 50, 40);
}

TEST_F(DimensionToolsTest, TwoPointDimension) {
    pickTolerance = 0;  // a second click on the first point is no finish
    choose(1001);
    click(10, 10);
    EXPECT_EQ(state().step, 1);
    click(10, 10.000000001);  // within 1e-8 of the first point
    EXPECT_EQ(refusals(), 1u);
    click(40, 10);
    EXPECT_EQ(state().step, 2);
    click(25, 30);
    const auto made = dimensions();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(subKind(made[0]), DimensionSubKind::PointToPoint);
    expectPoint3(made[0].p1, 10, 30);
    expectPoint3(made[0].p2, 40, 30);
    expectPoint3(made[0].p3, 10, 10);
    expectPoint3(made[0].p4, 40, 10);
    EXPECT_EQ(made[0].header.ownerKind, 0);
}

TEST_F(DimensionToolsTest, ARadiusDimensionPlacedOnTheCentreRunsFromItToTheClickedPoint) {
    const int circle = insertCircle(30, 30, 10);
    choose(1002);
    click(40.5, 30);
    EXPECT_EQ(state().step, 1);
    click(30, 30);
    const auto made = dimensions();
    ASSERT_EQ(made.size(), 1u);
    const DimensionRecord& d = made[0];
    EXPECT_EQ(subKind(d), DimensionSubKind::Radius);
    expectPoint3(d.p1, 30, 30);
    expectPoint3(d.p2, 40, 30);
    EXPECT_NEAR(d.radius, 10.0, 1e-12);
    EXPECT_EQ(d.header.ownerKind, Kind::Circle);
    EXPECT_EQ(d.header.linkId, circleAt(circle).header.linkId);
    // Placed away from the centre: from the cursor to the circle.
    click(40.5, 30);
    click(30, 55);
    const auto both = dimensions();
    ASSERT_EQ(both.size(), 2u);
    expectPoint3(both[1].p1, 30, 55);
    expectPoint3(both[1].p2, 30, 40);
}

TEST_F(DimensionToolsTest, AnAngleDimension) {
    choose(1005);
    click(0, 0);
    click(20, 0);
    EXPECT_EQ(state().step, 2);
    moveTo(20, 10);
    moveTo(10, 20);
    click(0, 20);
    EXPECT_EQ(state().step, 3);
    click(10, 10);
    const auto made = dimensions();
    ASSERT_EQ(made.size(), 1u);
    const DimensionRecord& d = made[0];
    EXPECT_EQ(d.header.kind, Kind::DimensionVariant);
    EXPECT_EQ(subKind(d), DimensionSubKind::Angular);
    expectPoint3(d.p3, 0, 0);
    EXPECT_NEAR(d.radius, std::hypot(10, 10), 1e-12);
    EXPECT_NEAR(d.startAngle, 0.0, 1e-9);
    EXPECT_NEAR(d.endAngle, 90.0, 1e-9);
    expectPoint3(d.p1, d.radius, 0);
    expectPoint3(d.p2, 0, d.radius);
}

// What cannot be dimensioned: empty space, a contour line, a fill of a
// section drawing; and a click between two items is ambiguous.
TEST_F(DimensionToolsTest, RefusedPicksSayWhy) {
    insertContour(0, 50, 40, 50, 10.0);
    insertLine(60, 0, 60, 40);
    insertLine(62, 0, 62, 40);
    struct Case {
        Point2D click;
        const char* message;
    };
    const std::vector<Case> cases{
        {{20, 20}, kNothingNear},
        {{20, 50.5}, kNothingNear},
        {{61, 20}, kSeveralItems},
    };
    for (int tool : {1000, 1003}) {
        for (const Case& c : cases) {
            desktop::clearBeepLog();
            choose(tool);
            click(c.click.x, c.click.y);
            EXPECT_EQ(refusals(), 1u) << tool << " " << c.message;
            EXPECT_EQ(prompt(), c.message) << tool;
            EXPECT_EQ(state().step, 0) << tool;
        }
    }
    // A square fill at x = 100; owned by a section drawing it is refused,
    // a fill of its own is dimensioned by the edge clicked.
    HatchItem fill;
    fill.header.kind = Kind::Hatch;
    fill.header.ownerKind = Kind::SectionDrawing;
    const Point3D square[5] = {{100, 0, 0}, {120, 0, 0}, {120, 20, 0}, {100, 20, 0}, {100, 0, 0}};
    fill.outline = newHandle(sizeof square);
    std::memcpy(handleData<Point3D>(fill.outline), square, sizeof square);
    fill.outlineCount = 5;
    const int sectionFill = insertRecord(fill);
    choose(1000);
    click(110, 0.5);
    EXPECT_EQ(prompt(), kNothingNear);
    EXPECT_EQ(state().step, 0);
    EXPECT_FALSE(isDimensionableItem(Kind::Hatch, sectionFill));
    tableRecord<HatchItem>(doc_.hatches, sectionFill)->header.ownerKind = 0;
    click(110, 0.5);
    EXPECT_EQ(state().step, 1);
    click(110, -10);
    const auto made = dimensions();
    ASSERT_EQ(made.size(), 1u);
    expectPoint3(made[0].p3, 100, 0);
    expectPoint3(made[0].p4, 120, 0);
    EXPECT_EQ(made[0].header.ownerKind, Kind::Hatch);
    disposeHandle(fill.outline);
    EXPECT_FALSE(isDimensionableItem(Kind::ContourLine, 0));
    EXPECT_FALSE(isDimensionableItem(0, 0));
}

TEST_F(DimensionToolsTest, CancelDropsTheDimensionUnderConstruction) {
    insertLine(0, 0, 40, 0);
    for (int tool : {1000, 1001, 1002, 1003, 1005}) {
        choose(tool);
        click(20, 0.5);
        moveTo(20, 10);
        routeEvent(kRouteCancel, state().cursorPoint);
        EXPECT_TRUE(waiting()) << tool;
        EXPECT_EQ(feedbackMembers(), 0) << tool;
        EXPECT_EQ(state().cancelEnabled, 0) << tool;
    }
    EXPECT_TRUE(dimensions().empty());
}

// On a built surface the elevation dimension carries the terrain height at
// the click in its three points.
TEST_F(DimensionToolsTest, AnElevationDimensionTakesTheTerrainHeight) {
    const auto plane = [](double x, double y) { return 3.0 + 0.1 * x - 0.05 * y; };
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) insertPoint(i * 10.0, j * 10.0, plane(i * 10.0, j * 10.0), 0x40000);
    newOperationSerial();
    int status = 1;
    ASSERT_EQ(buildSurfaceFromFeatures(status), 1);
    const double height = doc_.terrain->heightAt(17, 23);
    ASSERT_NEAR(height, plane(17, 23), 1e-3);
    choose(1004);
    click(17, 23);
    const auto made = dimensions();
    ASSERT_EQ(made.size(), 1u);
    const DimensionRecord& d = made[0];
    EXPECT_EQ(subKind(d), DimensionSubKind::Elevation);
    for (const Point3D* p : {&d.p1, &d.p2, &d.p3}) {
        EXPECT_NEAR(p->x, 17.0, 1e-12);
        EXPECT_NEAR(p->y, 23.0, 1e-12);
        EXPECT_NEAR(p->z, height, 1e-9);
    }
    EXPECT_EQ(d.header.serial, doc_.currentSerial);
    EXPECT_EQ(state().step, kToolNotStarted);
}

}  // namespace
