// The 3D point, hotspot, zero-level and origin tools, driven as the main
// loop drives them (a move to the point, then a press, both routed), with
// the coordinate input bar on a window of its own so that an elevation is
// typed into its z field as a user types it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "database/point_contour_ops.h"
#include "desktop/window.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"
#include "routing_fixture.h"
#include "terrain/surface_build.h"
#include "terrain/terrain_model.h"
#include "tools/input_wcontrol.h"

namespace {

constexpr std::uint32_t kSubKinds = 0xFFFF0000u;
constexpr std::uint32_t kPlacedPoint = 0x40000;
constexpr std::uint32_t kOriginMarker = 0x100000;
constexpr std::uint32_t kZeroLevelMarker = 0x200000;
constexpr std::uint32_t kHotspot = 0x400000;
constexpr std::int32_t kSavedOriginLayer = 103;

double plane(double x, double y) { return 3.0 + 0.1 * x - 0.05 * y; }

class ElevationToolsTest : public RoutedBarTest {
protected:
    // The cursor rests on the point while the elevation is typed, and Enter
    // takes the point with it.
    void placeTyped(Point2D p, const std::string& z) {
        moveTo(p.x, p.y);
        typeZ(z);
        routeEvent(kRouteEnter, state().rawPoint);
    }

    // The live points whose flags carry the sub-kind bits (all live points for 0).
    std::vector<PointItem> pointsWith(std::uint32_t subKind) {
        std::vector<PointItem> out;
        for (int i = 0; i < doc_.points.count; ++i) {
            const PointItem& p = pointAt(i);
            if (p.header.state > 0 && (subKind == 0 || (p.props.flags & subKind) == subKind)) out.push_back(p);
        }
        return out;
    }

    // A plateau with the rectangle as its outline at the level; the plateau
    // table is made again from the plateaus.
    void addPlateau(double x0, double y0, double x1, double y1, double level) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.state = StateNormal;
        p.header.itemId = 1;
        initPlateauRecord(&p);
        const Point2D corners[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (int i = 0; i < 5; ++i) setPlateauNode(&p, Point3D{corners[i].x, corners[i].y, level}, i);
        p.level = level;
        const int index = doc_.plateaus.count;
        if (!doc_.plateaus.storage) doc_.plateaus.storage = newHandle(0);
        setHandleSize(doc_.plateaus.storage, static_cast<std::int32_t>((index + 1) * sizeof(PlateauItem)));
        handleData<PlateauItem>(doc_.plateaus.storage)[index] = p;
        doc_.plateaus.count = index + 1;
        rebuildPlateauTable();
    }

    // A surface through 3D points on an inclined plane over (0,0)-(40,40).
    void buildInclinedSurface() {
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j)
                insertPoint(i * 10.0, j * 10.0, plane(i * 10.0, j * 10.0), kPlacedPoint);
        newOperationSerial();
        int status = 1;
        ASSERT_EQ(buildSurfaceFromFeatures(status), 1);
        ASSERT_EQ(status, 1);
        ASSERT_NEAR(doc_.terrain->heightAt(20, 10), plane(20, 10), 1e-9);
    }
};

TEST_F(ElevationToolsTest, ThreeDPointTakesTheTypedZAndThePlacedSubKind) {
    choose(1100);
    moveTo(5, 5);
    EXPECT_EQ(state().step, 0);
    EXPECT_EQ(state().typingField, kTypingFieldZ);
    const double typed[] = {7.25, -3.5};
    const Point2D at[] = {{10, 20}, {30, 5}};
    for (int k = 0; k < 2; ++k) {
        placeTyped(at[k], k == 0 ? "7.25" : "-3.5");
        ASSERT_EQ(pointsWith(0).size(), static_cast<std::size_t>(k + 1));
        const PointItem p = pointsWith(0).back();
        EXPECT_EQ(p.position.x, at[k].x);
        EXPECT_EQ(p.position.y, at[k].y);
        EXPECT_EQ(p.position.z, typed[k]);
        EXPECT_EQ(p.props.flags & kSubKinds, kPlacedPoint);
        EXPECT_EQ(p.props.colour, doc_.settings.pointImportWord);
        EXPECT_EQ(p.props.layerId, doc_.defaultPoint.props.layerId);
        EXPECT_EQ(p.header.serial, doc_.currentSerial);
        // The tool waits for the next point, and typing goes to z again.
        EXPECT_EQ(state().step, 0);
        EXPECT_EQ(state().typingField, kTypingFieldZ);
        EXPECT_EQ(bar_->line0Id(), 1031);
        EXPECT_EQ(bar_->line1Id(), 10007);
    }
    EXPECT_EQ(refusals(), 0u);
}

// A z that is no number never reaches a record: the click beeps once and
// neither an item nor an operation is made.
TEST_F(ElevationToolsTest, ThreeDPointRefusesAZThatIsNotFinite) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    choose(1100);
    for (double z : bad) {
        desktop::clearBeepLog();
        moveTo(10, 10);
        // No field is being typed: the value reaches the tool as it stands.
        bar_->returnFocusToView();
        const std::int32_t serial = doc_.currentSerial;
        state().valueZ = z;
        routeEvent(kRoutePoint, state().rawPoint);
        EXPECT_EQ(doc_.points.count, 0) << z;
        EXPECT_EQ(doc_.currentSerial, serial) << z;
        EXPECT_EQ(refusals(), 1u) << z;
        EXPECT_EQ(state().step, 0) << z;
    }
    // A finite z afterwards is taken.
    placeTyped({10, 10}, "2");
    ASSERT_EQ(pointsWith(0).size(), 1u);
    EXPECT_EQ(pointsWith(0)[0].position.z, 2.0);
}

TEST_F(ElevationToolsTest, ThreeDPointStartsOverWithTheDefaultLevelAndCancels) {
    doc_.defaultPoint.position.z = 12.5;
    choose(1100);
    moveTo(5, 5);
    EXPECT_EQ(state().valueZ, 12.5);
    EXPECT_EQ(state().okEnabled, 0);
    EXPECT_EQ(state().cancelEnabled, 0);
    // The surface build leaves the tool at step -2: only the level is offered again.
    state().step = -2;
    state().valueZ = 0;
    moveTo(6, 6);
    EXPECT_EQ(state().step, 0);
    EXPECT_EQ(state().valueZ, 12.5);
    routeEvent(kRouteCancel, state().cursorPoint);
    EXPECT_EQ(state().step, kToolNotStarted);
    EXPECT_EQ(state().idle, 1);
    EXPECT_EQ(doc_.points.count, 0);
}

TEST_F(ElevationToolsTest, HotspotTakesThePlateauLevelInsideAndTheTerrainOutside) {
    buildInclinedSurface();
    addPlateau(5, 5, 15, 15, 4.0);
    const int before = doc_.points.count;
    struct Case {
        const char* name;
        Point2D at;
        double z;
    };
    const Case cases[] = {
        {"inside the plateau", {10, 10}, 4.0},
        {"outside the plateau", {25, 32}, doc_.terrain->heightAt(25, 32)},
    };
    choose(1101);
    for (const Case& c : cases) {
        click(c.at.x, c.at.y);
        const std::vector<PointItem> hotspots = pointsWith(kHotspot);
        ASSERT_FALSE(hotspots.empty()) << c.name;
        const PointItem h = hotspots.back();
        EXPECT_EQ(h.position.x, c.at.x) << c.name;
        EXPECT_EQ(h.position.y, c.at.y) << c.name;
        EXPECT_NEAR(h.position.z, c.z, 1e-9) << c.name;
        EXPECT_EQ(h.props.flags & kSubKinds, kHotspot) << c.name;
        EXPECT_EQ(h.props.layerId, doc_.defaultHotspot.props.layerId) << c.name;
        EXPECT_EQ(h.header.serial, doc_.currentSerial) << c.name;
        EXPECT_TRUE(waiting()) << c.name;
    }
    EXPECT_EQ(doc_.points.count, before + 2);
    // The terrain under the plateau is not at the plateau's level.
    EXPECT_GT(std::fabs(doc_.terrain->heightAt(10, 10) - 4.0), 0.1);
}

// The zero level taken at an elevation: every elevation is lowered by it and
// one marker (at the new 0) stands where it was taken; the tool that ran
// before comes back.
TEST_F(ElevationToolsTest, ZeroLevelLowersEveryElevationByTheElevationAtThePoint) {
    struct Case {
        const char* name;
        double clickedZ;
    };
    const Case cases[] = {{"a zero level where the elevation is 0 shifts nothing", 0.0},
                          {"a zero level at 5 lowers every elevation by 5", 5.0}};
    // The site the elevations belong to.
    BoundaryItem site = squareBoundary(0, 0, 60);
    insertItem(&site.header);
    freeBoundaryRecord(&site);
    double x = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each zero level is taken on a point of its own.
        x += 20.0;
        const double zs[] = {c.clickedZ, 12.0, -2.0};
        const int first = doc_.points.count;
        insertPoint(x, 10, zs[0], kPlacedPoint);
        insertPoint(x, 40, zs[1], kPlacedPoint);
        insertPoint(x + 5, 50, zs[2], kPlacedPoint);
        state().rememberedTool = 90;
        state().rememberedGroup = 100;
        choose(1120);
        moveTo(20, 20);
        EXPECT_EQ(state().cancelEnabled, 1);
        EXPECT_EQ(state().okEnabled, 0);
        click(x, 10);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(pointAt(first + i).position.z, zs[i] - c.clickedZ, 1e-12) << i;
        const std::vector<PointItem> markers = pointsWith(kZeroLevelMarker);
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0].position.x, x);
        EXPECT_EQ(markers[0].position.y, 10.0);
        EXPECT_NEAR(markers[0].position.z, 0.0, 1e-12);
        EXPECT_EQ(markers[0].props.layerId, 111);
        EXPECT_EQ(state().currentTool, 90);
        EXPECT_EQ(state().toolGroup, 100);
        EXPECT_TRUE(waiting());
    }
    // The second zero level replaced the first marker.
    int deleted = 0;
    for (int i = 0; i < doc_.points.count; ++i)
        if (pointAt(i).header.state < 0 && (pointAt(i).props.flags & kZeroLevelMarker)) ++deleted;
    EXPECT_EQ(deleted, 1);
}

class OriginToolTest : public ElevationToolsTest {
protected:
    void SetUp() override {
        ElevationToolsTest::SetUp();
        ASSERT_GE(insertOriginMarker(), 0);
    }

    void setOrigin(Point2D p) {
        state().rememberedTool = 703;
        state().rememberedGroup = 100;
        choose(1130);
        click(p.x, p.y);
        EXPECT_EQ(state().currentTool, 703);
        EXPECT_TRUE(waiting());
    }

    std::vector<Point2D> savedOrigins() {
        std::vector<Point2D> out;
        for (const PointItem& p : pointsWith(0))
            if (p.props.layerId == kSavedOriginLayer) out.push_back({p.position.x, p.position.y});
        return out;
    }

    void expectOriginAt(Point2D p) {
        EXPECT_EQ(doc_.shift[0], -p.x);
        EXPECT_EQ(doc_.shift[1], -p.y);
        const std::vector<PointItem> markers = pointsWith(kOriginMarker);
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0].position.x, p.x);
        EXPECT_EQ(markers[0].position.y, p.y);
    }
};

TEST_F(OriginToolTest, SettingTheOriginTwiceAtOnePointSavesOneOrigin) {
    const Point2D p{20, 10};
    setOrigin(p);
    setOrigin(p);
    const std::vector<Point2D> saved = savedOrigins();
    ASSERT_EQ(saved.size(), 1u);
    expectPoint(saved[0], 0, 0);
    expectOriginAt(p);
}

// Going back and forth between two origins leaves one saved origin at each
// place the origin has been: a saved origin already there is not repeated.
TEST_F(OriginToolTest, AnOriginAlreadySavedIsNotSavedAgain) {
    const Point2D a{20, 10};
    const Point2D b{35, 25};
    for (Point2D p : {a, b, a, b}) setOrigin(p);
    const std::vector<Point2D> saved = savedOrigins();
    ASSERT_EQ(saved.size(), 3u);
    expectPoint(saved[0], 0, 0);
    expectPoint(saved[1], a.x, a.y);
    expectPoint(saved[2], b.x, b.y);
    expectOriginAt(b);
}

// The saved origin is an operation of its own: taking back the edit before
// it cannot take the saved origin with it.
TEST_F(OriginToolTest, TheSavedOriginIsAnOperationOfItsOwn) {
    insertLine(0, 0, 10, 10);
    const std::int32_t lineSerial = doc_.lines.count > 0 ? tableRecord<LineItem>(doc_.lines, 0)->header.serial
                                                         : -1;
    setOrigin({20, 10});
    const std::vector<PointItem> points = pointsWith(0);
    const PointItem* saved = nullptr;
    for (const PointItem& p : points)
        if (p.props.layerId == kSavedOriginLayer) saved = &p;
    ASSERT_NE(saved, nullptr);
    EXPECT_GT(saved->header.serial, lineSerial);
}

}  // namespace
