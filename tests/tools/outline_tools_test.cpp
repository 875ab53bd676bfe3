// The outline tools of the site boundary, house plots, block models and
// plateaus, driven as the main loop drives them: every click is a move to
// the point and then a press through the input router (a click on the last
// point taken arrives as the finish event), and in the running frame by
// injected mouse and key messages. Every accepted plateau outline of a run
// of random clicks is judged by GEOS.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "app/frame_fixture.h"
#include "desktop/dialog_helpers.h"
#include "database/block_model_records.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "database/site_boundary.h"
#include "plateaus/plateau_table.h"
#include "routing_fixture.h"
#include "terrain/object_insertion.h"
#include "plateaus/outline_tests.h"
#include "tools/outline_tools.h"

namespace {

constexpr int kSlantsStep = 5;

class OutlineToolsTest : public RoutedToolTest {
protected:
    void TearDown() override {
        releaseOutlineToolRecords();
        for (int side : {0, 1}) outlineSlopeProfiles(side).clear();
        RoutedToolTest::TearDown();
    }

    // The tool becomes current and gets its first move there: it shows its
    // prompt and, for plateaus and house plots, offers the default level,
    // which the test then "types" over.
    void start(int tool, double level = 0.0) {
        // As the palette hands over a tool: the keyboard belongs to the view.
        state().typingField = kNoTypingField;
        choose(tool);
        moveTo(0, 0);
        state().valueZ = level;
    }

    std::vector<int> livePlateaus() const {
        std::vector<int> out;
        for (int i = 0; i < doc_.plateaus.count; ++i)
            if (tableRecord<PlateauItem>(doc_.plateaus, i)->header.state > 0) out.push_back(i);
        return out;
    }

    template <class T>
    static int liveCount(const RecordTable& table) {
        int n = 0;
        for (int i = 0; i < table.count; ++i) n += tableRecord<T>(table, i)->header.state > 0;
        return n;
    }

    // The slope angle of each side (down, up) of every edge of the plateau
    // that runs along x = 10.
    std::vector<std::array<double, 2>> slantsAlongX10(int index) const {
        const PlateauItem* p = tableRecord<PlateauItem>(doc_.plateaus, index);
        const std::vector<Point2D> ring = plateauRing(index);
        std::vector<std::array<double, 2>> out;
        for (int i = 0; i + 1 < static_cast<int>(ring.size()); ++i) {
            if (!(ring[i].x == 10 && ring[i + 1].x == 10)) continue;
            std::array<double, 2> angles{};
            for (int side = 0; side < 2; ++side) {
                SlopeFace face;
                initSlopeFace(&face);
                angles[side] = getPlateauSlopeFace(p, face, i, side) ? face.angle : 1e101;
                freeSlopeFace(&face);
            }
            out.push_back(angles);
        }
        return out;
    }

    std::vector<Point2D> plateauRing(int index) const {
        const PlateauItem* p = tableRecord<PlateauItem>(doc_.plateaus, index);
        std::vector<Point2D> out;
        for (int i = 0; i < p->nodeCount; ++i) {
            Point3D v;
            getPlateauNode(p, v, i);
            out.push_back({v.x, v.y});
        }
        return out;
    }

    static std::size_t beepsOf(unsigned duration) {
        std::size_t n = 0;
        for (const desktop::BeepRecord& b : desktop::beepLog())
            n += b.frequency == 700 && b.duration == duration;
        return n;
    }

    // A plateau put straight into the document, outside the tools.
    void addPlateau(std::vector<Point2D> points, double level) {
        VertexListItem outline;
        initItemFromDefaults(Kind::Polyline, &outline.header, false);
        points.push_back(points.front());
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            const Point3D v{points[i].x, points[i].y, 0};
            setCurveVertex(&outline, &v, i);
        }
        ASSERT_GE(insertNewObject(&outline, Kind::Plateau, level, 0, nullptr, -1), 0);
        freeVertexList(&outline);
    }
};

bool hasNode(const std::vector<Point2D>& ring, double x, double y) {
    for (Point2D p : ring)
        if (std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9) return true;
    return false;
}

// Without a pick tolerance the click on the first corner is a point, not a
// finish: every rectangle tool refuses it and keeps its first corner.
TEST_F(OutlineToolsTest, ARectanglesSecondPointOnItsFirstCornerBeepsAndStaysInStepOne) {
    pickTolerance = 0;
    std::size_t expected = 0;
    for (int tool : {8022, 8031, 8034, 8121}) {
        start(tool, 1.0);
        click(10, 10);
        ASSERT_EQ(state().step, 1) << tool;
        click(10, 10);
        EXPECT_EQ(refusals(), ++expected) << tool;
        EXPECT_EQ(state().step, 1) << tool;
        EXPECT_EQ(state().idle, 0) << tool;
        click(40, 10);
        EXPECT_EQ(state().step, 2) << tool;
        routeEvent(kRouteCancel, state().cursorPoint);
        EXPECT_TRUE(waiting()) << tool;
    }
    EXPECT_EQ(doc_.plateaus.count + doc_.housePlots.count + doc_.blockModels.count + doc_.boundaries.count, 0);
}

// The second click on the last point is the finish: two points make no
// outline, the tool beeps and is not started any more.
TEST_F(OutlineToolsTest, AFreePolygonFinishedAfterTwoPointsBeepsAndResets) {
    std::size_t expected = 0;
    for (int tool : {8021, 8033, 8036, 8123}) {
        start(tool, 1.0);
        click(10, 10);
        click(40, 10);
        click(40, 10);
        EXPECT_EQ(refusals(), ++expected) << tool;
        // Not started: the move that follows the finish shows the first prompt.
        EXPECT_TRUE(waiting()) << tool;
        EXPECT_EQ(state().cancelEnabled, 0) << tool;
        EXPECT_EQ(feedbackMembers(), 0) << tool;
    }
    EXPECT_EQ(doc_.plateaus.count + doc_.housePlots.count + doc_.blockModels.count + doc_.boundaries.count, 0);
}

// A click on the first node closes the free polygon at once; the house plot
// stands on the typed level.
TEST_F(OutlineToolsTest, APointOnTheFirstNodeClosesAHousePlotAtTheTypedLevel) {
    start(8033, 7.5);
    for (Point2D p : {Point2D{10, 10}, Point2D{40, 10}, Point2D{50, 30}, Point2D{20, 35}}) click(p.x, p.y);
    EXPECT_EQ(state().okEnabled, 1);
    click(10, 10);
    ASSERT_EQ(liveCount<HousePlotItem>(doc_.housePlots), 1);
    const HousePlotItem* h = tableRecord<HousePlotItem>(doc_.housePlots, 0);
    EXPECT_DOUBLE_EQ(h->baseLevel, 7.5);
    EXPECT_EQ(h->nodeCount, 5);
    EXPECT_EQ(h->header.serial, doc_.currentSerial);
    EXPECT_TRUE(waiting());
    EXPECT_EQ(refusals(), 0u);
}

// The right-angled polygon closes with a corner of its own: from three
// points, and from four, whose last point then goes.
TEST_F(OutlineToolsTest, ARightAngledPolygonClosesWithARightAngledCorner) {
    for (bool fourth : {false, true}) {
        start(8032, 2.0);
        click(10, 10);
        click(40, 10);
        click(40, 37);  // the angle lock keeps the edge perpendicular
        expectPoint(state().referencePoint, 40, 37);
        if (fourth) click(25, 37);
        click(state().referencePoint.x, state().referencePoint.y);  // the finish
        const int made = liveCount<HousePlotItem>(doc_.housePlots);
        ASSERT_EQ(made, fourth ? 2 : 1);
        const HousePlotItem* h = tableRecord<HousePlotItem>(doc_.housePlots, made - 1);
        ASSERT_EQ(h->nodeCount, 5);
        std::vector<Point2D> ring;
        for (int i = 0; i < 5; ++i) {
            Point3D v;
            getHousePlotNode(h, v, i);
            ring.push_back({v.x, v.y});
        }
        for (Point2D corner : {Point2D{10, 10}, Point2D{40, 10}, Point2D{40, 37}, Point2D{10, 37}})
            EXPECT_TRUE(hasNode(ring, corner.x, corner.y)) << fourth << " " << corner.x << " " << corner.y;
    }
    EXPECT_EQ(refusals(), 0u);
}

// Without a pick tolerance a second click on the last node is a point: an
// edge of no length has no direction for the next right angle, so the node
// is refused and the outline goes on from the one before.
TEST_F(OutlineToolsTest, ANodeOnTheLastOneIsRefused) {
    pickTolerance = 0;
    for (int tool : {8032, 8033}) {
        start(tool, 1.0);
        click(10, 10);
        click(40, 10);
        click(40, 10);
        EXPECT_EQ(refusals(), tool == 8032 ? 1u : 2u);
        EXPECT_TRUE(std::isfinite(state().toolDirection.x) && std::isfinite(state().toolDirection.y)) << tool;
        click(40, 30);
        click(10, 30);
        click(10, 10);  // on the first node: closes
    }
    ASSERT_EQ(liveCount<HousePlotItem>(doc_.housePlots), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(tableRecord<HousePlotItem>(doc_.housePlots, i)->nodeCount, 5) << i;
}

// In the slants step a click on an edge opens the slants dialog with that
// edge's slants (its answer, Cancel, keeps them and the step); a click
// away from every edge inserts the plateau.
TEST_F(OutlineToolsTest, InTheSlantsStepAnEdgeOpensTheDialogAndAClickAwayInserts) {
    start(8121, 4.0);
    click(10, 10);
    click(40, 10);
    click(40, 30);
    ASSERT_EQ(state().step, kSlantsStep);
    EXPECT_EQ(state().idle, 2);
    EXPECT_EQ(state().okEnabled, 1);
    EXPECT_TRUE(livePlateaus().empty());
    ASSERT_EQ(outlineSlopeProfiles(0).size(), 5u);
    // Edge 0 of the rectangle runs from (10, 10) to (10, 30).
    outlineSlopeProfiles(0)[0] = 12.5;
    outlineSlopeProfiles(1)[0] = 33.0;
    {
        // The slants dialog of the edge opens; Esc answers it.
        dialog_test::ModalScript script({[] { dt::injectKeyPress(dt::VK_ESCAPE); }});
        click(10, 20);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_DOUBLE_EQ(doc_.plateauFinishSlantDown, 12.5);
    EXPECT_DOUBLE_EQ(doc_.plateauFinishSlantUp, 33.0);
    EXPECT_EQ(state().step, kSlantsStep);
    EXPECT_TRUE(livePlateaus().empty());

    click(25, 20);
    const std::vector<int> made = livePlateaus();
    ASSERT_EQ(made.size(), 1u);
    const PlateauItem* p = tableRecord<PlateauItem>(doc_.plateaus, made[0]);
    EXPECT_DOUBLE_EQ(p->level, 4.0);
    EXPECT_EQ(p->facesPerSide, 4);
    EXPECT_TRUE(p->props.flags & 0x10000);
    // The left edge kept its own slants.
    const std::vector<std::array<double, 2>> left = slantsAlongX10(made[0]);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_DOUBLE_EQ(left[0][0], -12.5);
    EXPECT_DOUBLE_EQ(left[0][1], 33.0);
    EXPECT_TRUE(waiting());
    EXPECT_EQ(feedbackMembers(), 0);
}

// Each document keeps its own unfinished outline: a plateau rectangle left
// after its second corner survives the same tool's start and cancel in
// another document, and its third corner then completes it as begun.
TEST_F(OutlineToolsTest, ARectangleLeftInOneDocumentCompletesAfterTheToolWasCancelledInAnother) {
    addPlateau({{50, 40}, {70, 40}, {70, 55}, {50, 55}}, 1.0);
    start(8121, 2.0);
    click(10, 10);
    click(30, 10);
    ASSERT_EQ(state().step, 2);
    {
        SecondDocument other;
        other.choose(8121, {5, 5});
        EXPECT_EQ(other.doc.toolState.step, 0);
        other.cancel();
        EXPECT_EQ(other.doc.toolState.step, kToolNotStarted);
    }
    moveTo(30, 25);
    click(30, 25);
    ASSERT_EQ(state().step, kSlantsStep);
    routeEvent(kRouteOk, state().cursorPoint);
    EXPECT_TRUE(waiting());
    const std::vector<int> made = livePlateaus();
    ASSERT_EQ(made.size(), 2u);
    const std::vector<Point2D> ring = plateauRing(made[1]);
    EXPECT_EQ(ring.size(), 5u);
    for (Point2D corner : {Point2D{10, 10}, Point2D{30, 10}, Point2D{30, 25}, Point2D{10, 25}})
        EXPECT_TRUE(hasNode(ring, corner.x, corner.y)) << corner.x << " " << corner.y;
    EXPECT_EQ(refusals(), 0u);
}

// The edge slants given to a plateau waiting in its slants step stay its
// own while another document enters and inserts a plateau of its own.
TEST_F(OutlineToolsTest, APlateausEdgeSlantsSurviveAPlateauEnteredInAnotherDocument) {
    start(8121, 2.0);
    click(10, 10);
    click(40, 10);
    click(40, 30);
    ASSERT_EQ(state().step, kSlantsStep);
    {
        // Edge 0 runs from (10, 10) to (10, 30); OK in the dialog keeps its
        // slants and editing goes on.
        dialog_test::ModalScript script({[] { dt::injectKeyPress(dt::VK_RETURN); }});
        outlineSlopeProfiles(0)[0] = 12.5;
        click(10, 20);
        EXPECT_TRUE(script.finished());
    }
    ASSERT_EQ(state().step, kSlantsStep);
    {
        SecondDocument other;
        other.choose(8123, {5, 5});
        for (Point2D p : {Point2D{5, 5}, Point2D{25, 5}, Point2D{25, 25}, Point2D{5, 25}, Point2D{5, 5}})
            other.click(p);
        ASSERT_EQ(other.doc.toolState.step, kSlantsStep);
        other.in([&] { routeEvent(kRouteOk, other.doc.toolState.cursorPoint); });
        EXPECT_EQ(other.doc.plateaus.count, 1);
    }
    routeEvent(kRouteOk, state().cursorPoint);
    const std::vector<int> made = livePlateaus();
    ASSERT_EQ(made.size(), 1u);
    const std::vector<std::array<double, 2>> left = slantsAlongX10(made[0]);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_DOUBLE_EQ(left[0][0], -12.5);
}

TEST_F(OutlineToolsTest, APlateauNodeInsideAnotherPlateauIsRefused) {
    addPlateau({{0, 0}, {50, 0}, {50, 50}, {0, 50}}, 3.0);
    for (int tool : {8121, 8122, 8123}) {
        start(tool, 1.0);
        click(20, 20);
        EXPECT_EQ(state().step, 0) << tool;
    }
    EXPECT_EQ(refusals(), 3u);
    // A node outside whose edge runs across the plateau is refused as well.
    start(8123, 1.0);
    click(60, 20);
    click(-10, 25);
    EXPECT_EQ(refusals(), 4u);
    EXPECT_EQ(state().step, 1);
    // The refused node is not part of the outline that is finished next.
    click(70, 20);
    click(70, 40);
    click(70, 40);
    routeEvent(kRouteOk, state().cursorPoint);
    const std::vector<int> made = livePlateaus();
    ASSERT_EQ(made.size(), 2u);
    const std::vector<Point2D> ring = plateauRing(made[1]);
    EXPECT_EQ(ring.size(), 4u);
    EXPECT_FALSE(hasNode(ring, -10, 25));
    EXPECT_TRUE(hasNode(ring, 60, 20));
}

// The block model waits for its anchor corner; a click beside every corner
// is a failed pick (the long beep).
TEST_F(OutlineToolsTest, ABlockModelTakesTheCornerClickedAsItsAnchor) {
    start(8034);
    click(10, 10);
    click(40, 10);
    click(40, 30);
    EXPECT_EQ(state().step, 4);
    EXPECT_EQ(state().idle, 1);
    EXPECT_EQ(liveCount<BlockModelItem>(doc_.blockModels), 0);
    click(25, 25);
    EXPECT_EQ(beepsOf(60), 1u);
    click(40, 30);
    ASSERT_EQ(liveCount<BlockModelItem>(doc_.blockModels), 1);
    const BlockModelItem* m = tableRecord<BlockModelItem>(doc_.blockModels, 0);
    EXPECT_EQ(m->nodeCount, 5);
    Point3D anchor;
    getBlockModelNode(m, anchor, m->referenceNode);
    EXPECT_DOUBLE_EQ(anchor.x, 40);
    EXPECT_DOUBLE_EQ(anchor.y, 30);
    EXPECT_TRUE(waiting());

    // The free polygon closes by a click on its last node.
    start(8036);
    for (Point2D p : {Point2D{50, 10}, Point2D{70, 10}, Point2D{70, 40}}) click(p.x, p.y);
    click(70, 40);
    EXPECT_EQ(state().step, 3);
    click(50, 10);
    ASSERT_EQ(liveCount<BlockModelItem>(doc_.blockModels), 2);
    m = tableRecord<BlockModelItem>(doc_.blockModels, 1);
    EXPECT_EQ(m->nodeCount, 4);
    getBlockModelNode(m, anchor, m->referenceNode);
    EXPECT_DOUBLE_EQ(anchor.x, 50);
    EXPECT_DOUBLE_EQ(anchor.y, 10);
    EXPECT_EQ(refusals(), 0u);
}

// Each boundary tool makes the site boundary; a second one replaces it.
TEST_F(OutlineToolsTest, TheBoundaryToolsMakeAndReplaceTheSiteBoundary) {
    start(8022);
    click(0, 0);
    click(60, 0);
    click(60, 50);
    ASSERT_GE(doc_.boundaryIndex, 0);
    const int first = doc_.boundaryIndex;
    EXPECT_TRUE(waiting());

    start(8021);
    for (Point2D p : {Point2D{5, 5}, Point2D{70, 5}, Point2D{70, 55}, Point2D{5, 55}}) click(p.x, p.y);
    click(5, 5);
    ASSERT_GE(doc_.boundaryIndex, 0);
    EXPECT_NE(doc_.boundaryIndex, first);
    EXPECT_EQ(liveCount<BoundaryItem>(doc_.boundaries), 1);
    const BoundaryItem* b = tableRecord<BoundaryItem>(doc_.boundaries, doc_.boundaryIndex);
    EXPECT_EQ(b->nodeCount, 5);
    EXPECT_TRUE(b->props.flags & 0x10000);
    EXPECT_EQ(refusals(), 0u);
}

// A typed level that is no number is refused before anything is made.
TEST_F(OutlineToolsTest, ALevelThatIsNoNumberIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int tool : {8031, 8033, 8121}) {
        start(tool, nan);
        click(10, 10);
        EXPECT_EQ(state().step, 0) << tool;
    }
    EXPECT_EQ(refusals(), 3u);
    // Typed over in the slants step, it keeps the plateau from being made.
    start(8121, 2.0);
    click(10, 10);
    click(40, 10);
    click(40, 30);
    ASSERT_EQ(state().step, kSlantsStep);
    state().valueZ = std::numeric_limits<double>::infinity();
    routeEvent(kRouteOk, state().cursorPoint);
    EXPECT_EQ(state().step, kSlantsStep);
    EXPECT_EQ(refusals(), 4u);
    EXPECT_TRUE(livePlateaus().empty());
    state().valueZ = 2.0;
    routeEvent(kRouteOk, state().cursorPoint);
    EXPECT_EQ(livePlateaus().size(), 1u);
    EXPECT_EQ(doc_.housePlots.count, 0);
}

// ---- random clicks, judged by GEOS ---------------------------------------------------

class GeosRing {
public:
    GeosRing(GEOSContextHandle_t context, const std::vector<Point2D>& ring) : context_(context) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(context, static_cast<unsigned>(ring.size()), 2);
        for (unsigned i = 0; i < ring.size(); ++i) {
            GEOSCoordSeq_setX_r(context, seq, i, ring[i].x);
            GEOSCoordSeq_setY_r(context, seq, i, ring[i].y);
        }
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context, seq);
        polygon_ = GEOSGeom_createPolygon_r(context, shell, nullptr, 0);
    }
    ~GeosRing() { GEOSGeom_destroy_r(context_, polygon_); }
    GeosRing(const GeosRing&) = delete;
    GeosRing& operator=(const GeosRing&) = delete;
    const GEOSGeometry* get() const { return polygon_; }

private:
    GEOSContextHandle_t context_;
    GEOSGeometry* polygon_ = nullptr;
};

// Random outlines of all three plateau tools, finished with OK: what the
// tools take is a simple ring, apart from or nested in every other plateau.
TEST_F(OutlineToolsTest, EveryAcceptedPlateauOfRandomClicksIsSimpleAndApartOrNested) {
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> centre(5.0, 75.0);
    std::uniform_real_distribution<double> offset(-14.0, 14.0);
    std::uniform_int_distribution<int> corners(3, 6);
    const int tools[3] = {8121, 8122, 8123};
    for (int round = 0; round < 240; ++round) {
        start(tools[round % 3], 1.0 + round % 5);
        const Point2D c{centre(random), centre(random)};
        const int n = corners(random);
        for (int k = 0; k < n && state().step >= 0 && state().step < kSlantsStep; ++k)
            click(c.x + offset(random), c.y + offset(random));
        if (state().step == 1) click(state().referencePoint.x, state().referencePoint.y);
        if (state().step == kSlantsStep) routeEvent(kRouteOk, state().cursorPoint);
        routeEvent(kRouteCancel, state().cursorPoint);
    }
    const std::vector<int> made = livePlateaus();
    ASSERT_GE(made.size(), 10u);
    EXPECT_GT(refusals(), 10u);

    GEOSContextHandle_t context = GEOS_init_r();
    std::vector<std::unique_ptr<GeosRing>> rings;
    for (int index : made) {
        rings.push_back(std::make_unique<GeosRing>(context, plateauRing(index)));
        EXPECT_EQ(GEOSisValid_r(context, rings.back()->get()), 1) << "plateau " << index;
    }
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (std::size_t j = i + 1; j < rings.size(); ++j) {
            EXPECT_EQ(GEOSOverlaps_r(context, rings[i]->get(), rings[j]->get()), 0)
                << made[i] << " " << made[j];
            EXPECT_EQ(GEOSEquals_r(context, rings[i]->get(), rings[j]->get()), 0) << made[i] << " " << made[j];
        }
    rings.clear();
    GEOS_finish_r(context);
}

// ---- in the running frame ---------------------------------------------------------------

class OutlineFrameTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        dt::clearBeepLog();
    }
    void TearDown() override {
        releaseOutlineToolRecords();
        DrawingFrameTest::TearDown();
    }
    void choose(int tool, int group) {
        tools().currentTool = tool;
        tools().toolGroup = group;
        tools().step = kToolNotStarted;
        tools().idle = 1;
    }
    // With the mouse on the first corner the tool offers its level in the z
    // field; the level is typed over it and Enter takes the corner with it.
    void typeLevelAndEnter(double x, double y, const char* level) {
        dt::injectMouseMove(screenOfWorld(doc_->window, x, y));
        runSteps();
        EXPECT_EQ(tools().typingField, kTypingFieldZ);
        dt::injectText(level);
        runSteps();
        dt::injectKeyPress(dt::VK_RETURN);
        runSteps();
        EXPECT_EQ(tools().step, 1);
        EXPECT_NEAR(tools().referencePoint.x, x, 1e-9);
        EXPECT_NEAR(tools().referencePoint.y, y, 1e-9);
    }
    void clickAt(double x, double y) { clickWorld(doc_->window, x, y); }
};

TEST_F(OutlineFrameTest, APlateauRectangleAtATypedLevelOfFourFinishedWithEnter) {
    choose(8121, 700);
    typeLevelAndEnter(10, 10, "4");
    clickAt(40, 10);
    clickAt(40, 30);
    EXPECT_EQ(tools().step, kSlantsStep);
    dt::injectKeyPress(dt::VK_RETURN);
    runSteps();
    DocumentRecord& doc = *currentDocument;
    ASSERT_EQ(doc.plateaus.count, 1);
    const PlateauItem* p = tableRecord<PlateauItem>(doc.plateaus, 0);
    EXPECT_GT(p->header.state, 0);
    // Typed in the document's unit, the edition's factory feet.
    EXPECT_DOUBLE_EQ(p->level, 4.0 * 0.3048);
    EXPECT_EQ(p->nodeCount, 5);
    EXPECT_EQ(p->facesPerSide, 4);
    // The plateau table holds it at its level.
    ASSERT_GE(plateauRecordCount(), 1);
    ASSERT_GE(plateauOutlineCount(0), 1);
    LevelPolyline outline;
    ASSERT_TRUE(getPlateauOutline(0, 0, outline));
    EXPECT_DOUBLE_EQ(outline.level, 4.0 * 0.3048);
    EXPECT_EQ(outline.kind, Kind::Plateau);
    EXPECT_EQ(outline.tag, p->header.itemId);
    EXPECT_EQ(tools().idle, 1);
    EXPECT_LE(tools().step, 0);
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(OutlineFrameTest, AHousePlotTakesTheTypedLevelAsItsBaseLevel) {
    choose(8031, 700);
    typeLevelAndEnter(10, 10, "2.5");
    clickAt(40, 10);
    clickAt(40, 30);
    DocumentRecord& doc = *currentDocument;
    ASSERT_EQ(doc.housePlots.count, 1);
    EXPECT_DOUBLE_EQ(tableRecord<HousePlotItem>(doc.housePlots, 0)->baseLevel, 2.5 * 0.3048);
    EXPECT_TRUE(dt::beepLog().empty());
}

}  // namespace
