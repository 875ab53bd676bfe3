// The contour, ridge-line, autocontour and scan-label tools, driven through
// the input router as the main loop drives them (every click a move and a
// press, Enter a typed point), with Build Surface run from the command
// dispatcher; the items, the pending surface edits and the surface are
// checked afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/commands.h"
#include "app/tool_palette.h"
#include "database/text_records.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "geometry/composite_transforms.h"
#include "io/raster_template.h"
#include "plateaus/plateau_rebuild.h"
#include "routing_fixture.h"
#include "terrain/feature_geometry_set.h"
#include "terrain/terrain_model.h"
#include "geometry/curve_helpers.h"
#include "tools/contour_tools.h"
#include "tools/curve_input.h"

namespace {

constexpr int kBuildSurfaceCommand = 314;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ContourToolsTest : public RoutedToolTest {
protected:
    void TearDown() override {
        toolPalette = nullptr;
        releaseContourToolRecords();
        releaseCurveToolRecords();
        RoutedToolTest::TearDown();
    }

    // The tool becomes current and shows its first prompt at a move, which
    // offers its level in the z field; typing comes after.
    void start(int tool) {
        choose(tool);
        moveTo(0, 0);
    }
    void enter() { routeEvent(kRouteEnter, state().rawPoint); }
    void type(double z) { state().valueZ = z; }

    // The tool family the palette shows, which Build Surface reads.
    void showFamily(int family) {
        palette_.currentId = family;
        toolPalette = &palette_;
    }
    void buildSurface() { DispatchMenuCommand(kBuildSurfaceCommand, 0); }

    std::vector<const ContourLine*> liveContours() const {
        std::vector<const ContourLine*> out;
        for (int i = 0; i < doc_.contours.count; ++i) {
            const ContourLine* c = doc_.contours.storage.elementAt(i);
            if (c && c->header.state > 0) out.push_back(c);
        }
        return out;
    }
    // The geometry of piece i.
    struct Piece {
        Point2D start, startTangent, end, endTangent;
        Point2D at(std::uint8_t smooth, double t) const {
            ContourPiece p;
            p.start = start, p.startTangent = startTangent, p.end = end, p.endTangent = endTangent;
            Point2D out;
            contourPiecePointAt(smooth, p, t, out);
            return out;
        }
    };
    static Piece piece(const ContourLine* c, int i) {
        ContourPiece p;
        getContourPiece(c, i, p);
        freeContourPieceVertices(&p);
        return {p.start, p.startTangent, p.end, p.endTangent};
    }

    // 25 points on a 10 m grid over (0, 0)-(40, 40) whose z rises with x
    // from 0 to 8.
    void addPointGrid() {
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) insertPoint(i * 10.0, j * 10.0, i * 2.0, 0x40000);
    }

    int insertPolyline(const std::vector<Point2D>& nodes) {
        VertexListItem p;
        p.header.kind = Kind::Polyline;
        initVertexList(&p);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const Point3D v{nodes[i].x, nodes[i].y, 0.0};
            setCurveVertex(&p, &v, static_cast<int>(i));
        }
        const int index = insertRecord(p);
        freeVertexList(&p);
        return index;
    }

    ToolFamilyPalette palette_{nullptr, RectI{0, 0, 10, 10}, 1};
};

// A new user contour at 5 from four clicked nodes, finished by a second click
// on the last: Build Surface takes it in, the surface passing through its
// nodes at 5.
TEST_F(ContourToolsTest, ClickedNodesMakeAUserContourThatBuildSurfaceHonours) {
    addPointGrid();
    start(8041);
    type(5);
    const std::vector<Point2D> nodes = {{5, 5}, {15, 12}, {24, 21}, {33, 35}};
    for (const Point2D& n : nodes) click(n.x, n.y);
    click(nodes.back().x, nodes.back().y);
    EXPECT_EQ(refusals(), 0u);

    const auto made = liveContours();
    ASSERT_EQ(made.size(), 1u);
    const ContourLine* c = made[0];
    EXPECT_EQ(c->level, 5.0);
    EXPECT_EQ(c->props.flags & 0xFFFF0000u, 0x20000u);
    EXPECT_EQ(c->smooth, 0);
    ASSERT_EQ(c->pieceCount, 3);
    for (int i = 0; i < 3; ++i) {
        expectPoint(piece(c, i).start, nodes[i].x, nodes[i].y);
        expectPoint(piece(c, i).end, nodes[i + 1].x, nodes[i + 1].y);
    }

    buildSurface();
    for (const Point2D& n : nodes) EXPECT_NEAR(doc_.terrain->heightAt(n.x, n.y), 5.0, 1e-6) << n.x;
    // The grid points still hold.
    EXPECT_NEAR(doc_.terrain->heightAt(40, 0), 8.0, 1e-9);
}

// 8043 turns a line into a contour; the line goes with the label linked to it.
TEST_F(ContourToolsTest, ALineTurnedIntoAContourGoesWithItsLinkedLabel) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.header.linkId = 7;
    l.start = {10, 10, 0};
    l.end = {30, 20, 0};
    const int line = insertRecord(l);
    DBText label;
    label.header.kind = Kind::Text;
    label.header.ownerKind = Kind::Line;
    label.header.linkId = 7;
    const int text = insertRecord(label);

    start(8043);
    type(3.5);
    click(20, 15);
    EXPECT_EQ(refusals(), 0u);
    EXPECT_LT(lineAt(line).header.state, 0);
    EXPECT_LT(doc_.texts.storage.elementAt(text)->header.state, 0);
    const auto made = liveContours();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->level, 3.5);
    ASSERT_EQ(made[0]->pieceCount, 1);
    expectPoint(piece(made[0], 0).start, 10, 10);
    expectPoint(piece(made[0], 0).end, 30, 20);
    // One operation: undo would bring back the line and its label together.
    EXPECT_EQ(lineAt(line).header.serial, made[0]->header.serial);
}

// A polyline becomes a smooth contour through its vertices with 8043 and
// one straight piece per segment with 8044.
TEST_F(ContourToolsTest, APolylineBecomesSmoothOrStraightByTheTool) {
    struct Case {
        int tool;
        std::uint8_t smooth;
    };
    const std::vector<Point2D> nodes = {{10, 10}, {20, 30}, {40, 25}, {50, 40}};
    for (const Case& k : {Case{8043, 1}, Case{8044, 0}}) {
        SCOPED_TRACE(k.tool);
        const int before = static_cast<int>(liveContours().size());
        const int polyline = insertPolyline(nodes);
        start(k.tool);
        type(2);
        click(15, 20);  // on the first segment
        EXPECT_LT(tableRecord<VertexListItem>(doc_.vertexLists, polyline)->header.state, 0);
        const auto made = liveContours();
        ASSERT_EQ(static_cast<int>(made.size()), before + 1);
        const ContourLine* c = made.back();
        EXPECT_EQ(c->smooth, k.smooth);
        ASSERT_EQ(c->pieceCount, 3);
        for (int i = 0; i < 3; ++i) {
            const Piece p = piece(c, i);
            expectPoint(p.start, nodes[i].x, nodes[i].y);
            expectPoint(p.end, nodes[i + 1].x, nodes[i + 1].y);
            const bool curved = std::hypot(p.startTangent.x, p.startTangent.y) > 0.0;
            EXPECT_EQ(curved, k.smooth == 1) << i;
        }
    }
    EXPECT_EQ(refusals(), 0u);
}

// With Auto Build Surface off a finished ridge line waits in the holding
// block; Build Surface takes it into the surface and empties the block.
TEST_F(ContourToolsTest, ARidgeLineStaysShownUntilBuildSurfaceTakesItIn) {
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) insertPoint(i * 10.0, j * 10.0, 0.0, 0x40000);
    buildSurface();
    ASSERT_NEAR(doc_.terrain->heightAt(20, 20), 0.0, 1e-9);
    doc_.settings.autoBuildSurface = 0;
    doc_.settings.modificationRange = 3.0;

    start(804);
    type(7);
    click(10, 20);
    click(30, 20);
    click(30, 20);  // a second click on the last node finishes
    const BlockItem* held = heldSurfaceEdits();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(blockMemberCount(held), 1);
    EXPECT_FALSE(doc_.featureGeometry->isEmpty());
    EXPECT_NEAR(doc_.terrain->heightAt(20, 20), 0.0, 1e-9);

    showFamily(7);
    buildSurface();
    EXPECT_NEAR(doc_.terrain->heightAt(20, 20), 7.0, 1e-6);
    EXPECT_TRUE(heldSurfaceEdits() == nullptr || blockMemberCount(heldSurfaceEdits()) == 0);
    EXPECT_TRUE(doc_.featureGeometry->isEmpty());
    EXPECT_EQ(refusals(), 0u);
}

// The ridge lines held for Build Surface belong to the document they were
// drawn in: another document holds none of them, and they keep waiting in
// their own.
TEST_F(ContourToolsTest, HeldRidgeLinesBelongToTheirDocument) {
    doc_.settings.autoBuildSurface = 0;
    start(804);
    type(7);
    click(10, 20);
    click(30, 20);
    click(30, 20);
    ASSERT_NE(heldSurfaceEdits(), nullptr);
    ASSERT_EQ(blockMemberCount(heldSurfaceEdits()), 1);
    {
        SecondDocument other;
        other.in([] {
            const BlockItem* held = heldSurfaceEdits();
            EXPECT_TRUE(held == nullptr || blockMemberCount(held) == 0);
        });
    }
    ASSERT_NE(heldSurfaceEdits(), nullptr);
    EXPECT_EQ(blockMemberCount(heldSurfaceEdits()), 1);
}

class ScanLabelTest : public ContourToolsTest {
protected:
    void SetUp() override {
        ContourToolsTest::SetUp();
        BoundaryItem b = squareBoundary(0, 0, 50);
        insertItem(Kind::SiteBoundary, &b.header);
        freeBoundaryRecord(&b);
        choose(1301);
    }

    const PointItem* livePointAt(double x, double y) const {
        for (int i = 0; i < doc_.points.count; ++i) {
            const PointItem* p = doc_.points.storage.elementAt(i);
            if (p && p->header.state > 0 && p->position.x == x && p->position.y == y) return p;
        }
        return nullptr;
    }
};

// Enter gives a clicked 3D point inside the site boundary the typed z; a
// click outside the boundary does nothing, so Enter changes nothing there.
TEST_F(ScanLabelTest, EnterGivesAClicked3DPointTheTypedZInsideTheBoundaryOnly) {
    struct Case {
        Point2D at;
        double zAfter;
    };
    for (const Case& k : {Case{{60, 20}, 1.0}, Case{{20, 20}, 9.0}}) {
        SCOPED_TRACE(k.at.x);
        insertPoint(k.at.x, k.at.y, 1.0, 0x40000);
        click(k.at.x, k.at.y);
        type(9);
        enter();
        const PointItem* p = livePointAt(k.at.x, k.at.y);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->position.z, k.zAfter);
    }
    EXPECT_TRUE(doc_.surfaceEdits.spots.empty());
    EXPECT_EQ(refusals(), 0u);
}

// A plateau's level changes by moving it; a move that is refused rolls the
// change back with one beep, leaving the plateau as it was and unselected.
TEST_F(ScanLabelTest, ARefusedPlateauMoveIsRolledBackWithOneBeep) {
    PlateauItem p;
    p.header.kind = Kind::Plateau;
    initPlateauRecord(&p);
    const Point2D corners[5] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
    for (int i = 0; i < 5; ++i) setPlateauNode(&p, Point3D{corners[i].x, corners[i].y, 4.0}, i);
    p.level = 4.0;
    const int index = insertItem(Kind::Plateau, &p.header);
    freePlateauRecord(&p);
    rebuildPlateauTable();
    const std::int32_t serial = doc_.currentSerial;

    click(20, 20);
    type(6);
    enter();
    const PlateauItem* stored = tableRecord<PlateauItem>(doc_.plateaus, index);
    EXPECT_EQ(stored->level, 4.0);
    EXPECT_EQ(stored->header.state, StateNormal);
    EXPECT_GT(doc_.currentSerial, serial);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_TRUE(doc_.surfaceEdits.spots.empty());
}

// A user contour clicked on takes the typed level.
TEST_F(ScanLabelTest, EnterGivesAClickedUserContourTheTypedLevel) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = {10, 25, 0};
    l.end = {40, 25, 0};
    ASSERT_TRUE(makeContourFromCurve(&l.header, 2, 8044));
    click(25, 25);
    type(6);
    enter();
    const auto contours = liveContours();
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0]->level, 6.0);
    EXPECT_TRUE(doc_.surfaceEdits.spots.empty());
}

// With the affect range given by a polygon, the scan point waits for its
// polygon; the closed polygon builds the surface within it and the tool
// starts again.
TEST_F(ScanLabelTest, TheAffectPolygonOfAScanPointBuildsTheSurface) {
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) insertPoint(i * 10.0, j * 10.0, 0.0, 0x40000);
    buildSurface();
    doc_.settings.modificationByPolygon = 1;
    click(25, 25);
    type(6);
    enter();
    EXPECT_EQ(state().step, 1);
    ASSERT_EQ(doc_.surfaceEdits.spots.size(), 1u);
    type(0);
    for (const Point2D& p : {Point2D{17, 17}, Point2D{33, 17}, Point2D{33, 33}, Point2D{17, 33}})
        click(p.x, p.y);
    click(17, 17);  // on the first node: the polygon closes
    EXPECT_EQ(state().step, kToolNotStarted);
    EXPECT_TRUE(doc_.surfaceEdits.spots.empty());
    EXPECT_NEAR(doc_.terrain->heightAt(25, 25), 6.0, 1e-6);
    EXPECT_NEAR(doc_.terrain->heightAt(40, 40), 0.0, 1e-9);
    EXPECT_EQ(refusals(), 0u);
}

// The terrain itself: the point waits as a scan point with the affect range
// and is held until Build Surface.
TEST_F(ScanLabelTest, EnterOnTheTerrainHoldsAScanPoint) {
    doc_.settings.autoBuildSurface = 0;
    doc_.settings.modificationRange = 4.0;
    click(25, 30);
    type(6);
    enter();
    ASSERT_EQ(doc_.surfaceEdits.spots.size(), 1u);
    EXPECT_EQ(doc_.surfaceEdits.spots[0].z, 6.0);
    EXPECT_EQ(doc_.surfaceEdits.spotRadii[0], 4.0);
    ASSERT_NE(heldSurfaceEdits(), nullptr);
    EXPECT_EQ(blockMemberCount(heldSurfaceEdits()), 1);
}

// A full scan-point list refuses the next point with one beep.
TEST_F(ScanLabelTest, AFullScanPointListRefusesThePoint) {
    doc_.surfaceEdits.spots.assign(kMaxArrayElements, Point3D{1, 1, 1});
    doc_.surfaceEdits.spotRadii.assign(kMaxArrayElements, 1.0);
    click(25, 30);
    type(6);
    enter();
    EXPECT_EQ(doc_.surfaceEdits.spots.size(), static_cast<std::size_t>(kMaxArrayElements));
    EXPECT_EQ(refusals(), 1u);
    EXPECT_EQ(blockMemberCount(heldSurfaceEdits()), 0);
}

// A typed z that is no number changes nothing and is refused once.
TEST_F(ScanLabelTest, ATypedZThatIsNoNumberIsRefused) {
    insertPoint(20, 20, 1.0, 0x40000);
    click(20, 20);
    type(kNaN);
    enter();
    EXPECT_EQ(livePointAt(20, 20)->position.z, 1.0);
    click(25, 30);
    type(std::numeric_limits<double>::infinity());
    enter();
    EXPECT_TRUE(doc_.surfaceEdits.spots.empty());
    EXPECT_EQ(refusals(), 2u);
}

// The contour tools refuse a first node at a level that is no number before
// any record is made.
TEST_F(ContourToolsTest, ATypedZThatIsNoNumberMakesNoContour) {
    for (int tool : {8040, 8041, 8042, 8043}) {
        SCOPED_TRACE(tool);
        desktop::clearBeepLog();
        start(tool);
        type(kNaN);
        click(10, 10);
        EXPECT_EQ(refusals(), 1u);
        EXPECT_EQ(state().step, 0);
        EXPECT_EQ(state().idle, 1);
        EXPECT_EQ(doc_.vertexLists.count, 0);
    }
    EXPECT_TRUE(liveContours().empty());
    EXPECT_FALSE(makeContourFromCurve(&lineAt(insertLine(0, 0, 5, 5)).header, kNaN, 8043));
    EXPECT_TRUE(liveContours().empty());
}

// A source that gives no piece inserts nothing and beeps once: a freehand
// stroke without movement, and an item kind without pieces; the source item
// stays.
TEST_F(ContourToolsTest, ASourceWithoutPiecesInsertsNothing) {
    start(8042);
    type(4);
    click(10, 10);
    routeEvent(kRoutePoint, state().rawPoint);  // the second click, without moving
    EXPECT_TRUE(liveContours().empty());
    EXPECT_EQ(refusals(), 1u);

    VertexListItem empty;
    empty.header.kind = Kind::Spline;
    initVertexList(&empty);
    EXPECT_FALSE(makeContourFromCurve(&empty.header, 4, 8043));
    freeVertexList(&empty);
    EXPECT_TRUE(liveContours().empty());
}

// A circle picked with 8043 becomes a closed smooth contour on the circle.
TEST_F(ContourToolsTest, ACircleBecomesASmoothClosedContour) {
    insertCircle(30, 30, 10);
    start(8043);
    type(1);
    click(40, 30);
    const auto made = liveContours();
    ASSERT_EQ(made.size(), 1u);
    const ContourLine* c = made[0];
    EXPECT_EQ(c->smooth, 1);
    ASSERT_EQ(c->pieceCount, 16);
    for (int i = 0; i < c->pieceCount; ++i) {
        const Point2D mid = piece(c, i).at(1, 0.5);
        // The cubic of a sixteenth of the circle keeps within a few
        // millimetres of it at radius 10.
        EXPECT_NEAR(std::hypot(mid.x - 30, mid.y - 30), 10.0, 5e-3) << i;
    }
    expectPoint(piece(c, 15).end, piece(c, 0).start.x, piece(c, 0).start.y);
    EXPECT_NEAR(c->box[0], 20.0, 5e-3);
    EXPECT_NEAR(c->box[3], 40.0, 5e-3);
}

// An arc polyline: a straight segment stays on its chord, an arc's piece
// follows the arc.
TEST_F(ContourToolsTest, AnArcPolylineGivesPiecesThatFollowItsArcs) {
    VertexListItem arcs;
    arcs.header.kind = Kind::ArcPolyline;
    initVertexList(&arcs);
    ArcVertex v0;
    v0.point = {0, 0, 0};
    ArcVertex v1;
    v1.point = {10, 0, 0};
    ArcVertex v2;  // a half circle about (15, 0), counterclockwise from (10, 0) to (20, 0)
    v2.radius = 5;
    v2.turn = -1;
    v2.centre = {15, 0, 0};
    v2.point = {20, 0, 0};
    setCurveVertex(&arcs, &v0, 0);
    setCurveVertex(&arcs, &v1, 1);
    setCurveVertex(&arcs, &v2, 2);
    ContourLine contour;
    initContourLine(&contour);
    convertArcPolylineToDinamic(&arcs, &contour);
    freeVertexList(&arcs);
    ASSERT_EQ(contour.pieceCount, 2);
    EXPECT_EQ(contour.smooth, 1);
    ContourPiece p;
    getContourPiece(&contour, 0, p);
    Point2D mid;
    contourPiecePointAt(1, p, 0.5, mid);
    expectPoint(mid, 5, 0);
    getContourPiece(&contour, 1, p);
    contourPiecePointAt(1, p, 0.5, mid);
    EXPECT_NEAR(std::hypot(mid.x - 15, mid.y), 5.0, 0.05);
    EXPECT_NEAR(mid.x, 15.0, 1e-9);
    freeContourPieceVertices(&p);
    freeContourLine(&contour);
}

// Spline nodes (8040) and a freehand stroke (8042) make smooth contours at
// the typed level that start where the curve starts.
TEST_F(ContourToolsTest, SplineNodesAndAStrokeMakeSmoothContours) {
    start(8040);
    type(2);
    click(10, 10);
    click(20, 25);
    click(35, 20);
    click(35, 20);  // a second click on the last node finishes
    start(8042);
    type(3);
    click(10, 40);
    for (int i = 1; i <= 40; ++i) moveTo(10 + i, 40 + 5 * std::sin(i / 6.0));
    click(50, 40);
    EXPECT_EQ(refusals(), 0u);

    const auto made = liveContours();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->level, 2.0);
    EXPECT_EQ(made[0]->smooth, 1);
    ASSERT_EQ(made[0]->pieceCount, 2);
    expectPoint(piece(made[0], 0).start, 10, 10);
    expectPoint(piece(made[0], 1).start, 20, 25);
    expectPoint(piece(made[0], 1).end, 35, 20);
    EXPECT_EQ(made[1]->level, 3.0);
    EXPECT_EQ(made[1]->smooth, 1);
    ASSERT_GE(made[1]->pieceCount, 1);
    expectPoint(piece(made[1], 0).start, 10, 40);
    for (const ContourLine* c : made) EXPECT_EQ(c->props.flags & 0xFFFF0000u, 0x20000u);
}

// A rotated user contour keeps its turned pieces, straight and smooth.
TEST_F(ContourToolsTest, ARotatedContourKeepsItsTurnedPieces) {
    for (int tool : {8043, 8044}) {
        SCOPED_TRACE(tool);
        VertexListItem p;
        p.header.kind = Kind::Polyline;
        initVertexList(&p);
        const Point3D v[3] = {{10, 0, 0}, {20, 0, 0}, {20, 10, 0}};
        for (int i = 0; i < 3; ++i) setCurveVertex(&p, &v[i], i);
        ContourLine contour;
        initItemFromDefaults(Kind::ContourLine, &contour.header, false);
        if (tool == 8043) {
            VertexListItem spline;
            spline.header.kind = Kind::Spline;
            initVertexList(&spline);
            ASSERT_TRUE(polylineToSpline(spline, p));
            convertCurveToDinamic(&spline, &contour);
            freeVertexList(&spline);
        } else {
            convertPointsToDinamic(&p, &contour);
        }
        freeVertexList(&p);
        const Piece before = piece(&contour, 1);
        rotateContourLine(contour, Point2D{0, 0}, std::acos(-1.0) / 2);
        ASSERT_EQ(contour.pieceCount, 2);
        const Piece after = piece(&contour, 1);
        expectPoint(after.start, 0, 20);
        expectPoint(after.end, -10, 20);
        expectPoint(after.startTangent, -before.startTangent.y, before.startTangent.x);
        EXPECT_NEAR(contour.box[0], -10, 1e-3);
        freeContourLine(&contour);
    }
}

// Autocontour on a locked template says so and traces nothing.
TEST_F(ContourToolsTest, AutocontourOnALockedTemplateShowsTheMessage) {
    doc_.rasterTemplate.shown = 1;
    doc_.rasterTemplate.lockState = 2;
    start(1202);
    click(10, 10);
    ASSERT_EQ(desktop::messageBoxLog().size(), 1u);
    EXPECT_NE(desktop::messageBoxLog().front().text.find("AutoContour does not work on locked template"),
              std::string::npos);
    EXPECT_TRUE(liveContours().empty());
}

// On an unlocked template the tracer finds no line yet: the click beeps.
TEST_F(ContourToolsTest, AutocontourBeepsWhereTheTracerFindsNoLine) {
    doc_.rasterTemplate.shown = 1;
    doc_.rasterTemplate.lockState = 1;
    start(1202);
    click(10, 10);
    EXPECT_TRUE(desktop::messageBoxLog().empty());
    ASSERT_FALSE(desktop::beepLog().empty());
    EXPECT_EQ(desktop::beepLog().back().duration, 60u);
    EXPECT_TRUE(liveContours().empty());
}

// Autocontour on an opened template: a click beside a drawn line traces it,
// Space makes the trace a contour at the typed level along the line, and the
// template keeps its pixels.
TEST_F(ContourToolsTest, AutocontourTracesATemplateLineIntoAContour) {
    RasterTemplate& t = documentTemplate(&doc_);
    t.sourceWidth = t.sourceHeight = 100;
    t.angle = 0.0;
    t.sourceBits.assign(100 * 100 / 8 + 1, 0);
    for (int c = 10; c <= 90; ++c) t.sourceBits[(5000 + c) / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
    const std::vector<std::uint8_t> before = t.sourceBits;
    TemplateBitmap& b = doc_.viewBitmaps.raster;
    b.width = b.height = 100;
    b.worldCorners[0] = 0, b.worldCorners[1] = 0, b.worldCorners[2] = 100, b.worldCorners[3] = 100;
    doc_.rasterTemplate.shown = 1;
    doc_.rasterTemplate.lockState = 1;
    doc_.rasterTemplate.loadCount = 1;
    start(1202);
    type(4);
    click(50, 47);  // two pixels below the line, which lies at y = 49.5
    EXPECT_TRUE(desktop::beepLog().empty());
    routeEvent(kRouteSpace, state().rawPoint);
    const auto made = liveContours();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->level, 4.0);
    EXPECT_NEAR(made[0]->box[0], 10.5, 1e-6);
    EXPECT_NEAR(made[0]->box[2], 90.5, 1e-6);
    EXPECT_EQ(t.sourceBits, before);
    disposeTemplateCode(&doc_);
}

}  // namespace
