// Rounding the corners of a selected crossing by a click while a road or
// path tool is current, with the rounding dialog answered by keys.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/frame_fixture.h"
#include "database/item_insertion.h"
#include "geometry/curve_segments.h"
#include "database/operation_serials.h"
#include "desktop/beep.h"
#include "roads/crossing_rounding.h"
#include "roads/crossing_rounding_step.h"
#include "roads/element_sets.h"
#include "roads/lane_fixtures.h"
#include "roads/lane_queries.h"
#include "support/beep_count.h"
#include "ui/crossing_rounding_dialog.h"

namespace {

using Steps = std::vector<std::function<void()>>;
namespace rf = RoundingFlag;

constexpr int kByDistance = 108, kRadius = 111;

dt::HWND box() { return dt::GetActiveWindow(); }

// The key is captured by value because the step runs long after this call has returned.
void press(Steps& steps, unsigned key) {
    steps.push_back([key] { dt::injectKeyPress(key); });
}

CurveSegment arcCurve(Point3D centre, double radius, double fromDeg, double toDeg) {
    CurveSegment a;
    setArc(a, centre, radius, fromDeg, toDeg, false, 1, 1);
    return a;
}

// Each test builds a crossing by hand, clicks through handleRoadPointClick and then reads the
// document's live crossings again. The click may replace the record, so a pointer taken before it
// no longer stands for the live crossing.
class CrossingRoundingStepTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        dt::clearBeepLog();
        currentDocument->settings.unitWords[0] = 3;  // metres
        crossingRounding = CrossingRounding{};
        crossingRounding.radius = 1.0;
        crossingRounding.distance = 1.0;
        // A tool with which the click step rounds corners; the test of other tools overrides it.
        tools().currentTool = 810;
    }

    // A selected crossing at level 1 with its cut points far from the
    // corners (or one of them at `cut`) and the corner chains given.
    int insertCrossing(const std::vector<std::vector<CurveSegment>>& chains, Point3D cut = {-10, 0, 1}) {
        DBCrossing c;
        c.header.kind = Kind::Crossing;
        // The click step works on a selected crossing, so the state is set before the insertion.
        c.header.state = StateSelected;
        c.level = 1;
        EXPECT_TRUE(c.segmentList.setSize(2, 2));
        // The first side carries the cut point the caller may move. By default it lies at (-10,
        // 0), well away from the corners the tests click.
        EXPECT_TRUE(c.segmentList.append(settledSide(cut, {-10, 2, 1}, {-15, 1, 1})));
        EXPECT_TRUE(c.segmentList.append(settledSide({30, 0, 1}, {30, 2, 1}, {35, 1, 1})));
        const int n = static_cast<int>(chains.size());
        EXPECT_TRUE(c.corners.setSize(n, n));
        // The count is set by hand because the chains are filled in place through elementAt
        // instead of being appended.
        c.corners._count = n;
        for (int k = 0; k < n; ++k) {
            NumberedChain& corner = *c.corners.elementAt(k);
            corner.value = 1;
            corner.chain = CurveSegmentList(3, 3);
            for (const CurveSegment& piece : chains[k]) EXPECT_TRUE(corner.chain.append(piece));
        }
        EXPECT_TRUE(c.centerPoints.reset(1, 1));
        EXPECT_TRUE(c.sidePoints.reset(1, 1));
        // Comes after the sides and chains are filled, since the bounds are worked out from them.
        EXPECT_TRUE(c.calcBounds());
        // Gives the insertion its own serial. A later undo then takes back the rounding alone and
        // leaves the crossing in the document.
        newOperationSerial();
        // The result is the index in the table; the tests take a negative one as failure.
        return insertItem(Kind::Crossing, &c.header);
    }

    // The live crossings.
    std::vector<const DBCrossing*> live() {
        // Records whose state is not positive are skipped. A rounding puts a new record in place
        // of the old one, so the tests can expect one live crossing both after the rounding and
        // after its undo.
        std::vector<const DBCrossing*> out;
        const DocumentRecord& d = *currentDocument;
        for (int k = 0; k < d.crossings.count; ++k) {
            const DBCrossing* c = keyedTableRecord<DBCrossing>(d.crossings, k);
            if (c && c->header.state > 0) out.push_back(c);
        }
        return out;
    }
    // Two pieces mean a sharp corner; a rounded one has three, with the fillet added.
    static int piecesOf(const DBCrossing* c, int chain) { return c->corners.elementAt(chain)->chain.count(); }
    // Returns the first piece tagged as a fillet, or null when the corner is sharp.
    static const CurveSegment* filletOf(const DBCrossing* c, int chain) {
        const CurveSegmentList& list = c->corners.elementAt(chain)->chain;
        for (int k = 0; k < list.count(); ++k)
            if (list.at(k)->tag & CornerCurveFlag::Fillet) return list.at(k);
        return nullptr;
    }

    // Two right-angled corners: at (2, 4) and at (12, 0).
    static std::vector<std::vector<CurveSegment>> twoCorners() {
        // In each chain the first line ends exactly where the second begins, and that shared point
        // is the corner. All four lines are 2 long, which leaves room for the radii of 1 and 1.5
        // used below.
        return {{lineCurve({0, 4, 1}, {2, 4, 1}), lineCurve({2, 4, 1}, {2, 6, 1})},
                {lineCurve({10, 0, 1}, {12, 0, 1}), lineCurve({12, 0, 1}, {12, 2, 1})}};
    }

    // Clicks at the point with the dialog run by the steps; the answer.
    bool clickWith(Point2D at, Steps steps) {
        // Set up before the click, because the click does not return while the dialog is open.
        // With no steps the caller expects that no dialog appears.
        dialog_test::ModalScript script(std::move(steps));
        const bool taken = handleRoadPointClick(at);
        // Catches steps left over because the dialog never opened or closed too early.
        EXPECT_TRUE(script.finished());
        return taken;
    }
};

TEST_F(CrossingRoundingStepTest, OnlyRoadAndPathToolsRoundCorners) {
    ASSERT_GE(insertCrossing(twoCorners()), 0);
    const int serial = currentDocument->currentSerial;
    // Zero serves as a marker: preparing the dialog writes the offer flags into this record, so a
    // zero afterwards shows that the click was turned down before that point.
    crossingRounding.flags = 0;
    for (const int code : {900, 700, 809, 813, 819, 823}) {
        tools().currentTool = code;
        EXPECT_FALSE(handleRoadPointClick({2, 4})) << code;
        // The inner function is called directly as well, so the tool check is shown to hold there
        // too and not just in the click handler.
        EXPECT_FALSE(roundCrossingCornerAt(2, 4)) << code;
    }
    EXPECT_EQ(crossingRounding.flags, 0);
    EXPECT_EQ(currentDocument->currentSerial, serial);
    EXPECT_EQ(piecesOf(live()[0], 0), 2);
}

TEST_F(CrossingRoundingStepTest, ASharpCornerIsRoundedWithTheAnsweredRadiusAsOneUndoStep) {
    ASSERT_GE(insertCrossing(twoCorners()), 0);
    const std::int32_t oldId = live()[0]->header.itemId;
    const int serial = currentDocument->currentSerial;
    std::int32_t offered = 0;
    // Reads the record while the dialog is up, which shows that the offers were set before it
    // opened.
    Steps steps{[&] { offered = crossingRounding.flags; }};
    dialog_test::typeIntoEdit(steps, kRadius, "1.5");
    press(steps, dt::VK_RETURN);
    EXPECT_TRUE(clickWith({2, 4}, steps));
    EXPECT_TRUE(offered & rf::CornerChoiceOffered);
    EXPECT_TRUE(offered & rf::DistanceOffered);
    // Exactly one new serial, so a single undo takes back the whole rounding.
    EXPECT_EQ(currentDocument->currentSerial, serial + 1);
    ASSERT_EQ(live().size(), 1u);
    const DBCrossing* rounded = live()[0];
    // The rounded crossing is a new record with its own id. The undo below brings the old id back,
    // so the former record returns.
    EXPECT_NE(rounded->header.itemId, oldId);
    EXPECT_GT(rounded->header.itemId, 0);
    ASSERT_EQ(piecesOf(rounded, 0), 3);
    EXPECT_NEAR(filletOf(rounded, 0)->radius, 1.5, 1e-9);
    // The corner at (12, 0) keeps its two pieces, as only the clicked corner was chosen.
    EXPECT_EQ(piecesOf(rounded, 1), 2);

    undoRedoLastOperation();
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0]->header.itemId, oldId);
    EXPECT_EQ(piecesOf(live()[0], 0), 2);
}

TEST_F(CrossingRoundingStepTest, AllPossibleCornersRoundsEveryTwoPieceChainInOneUndoStep) {
    ASSERT_GE(insertCrossing(twoCorners()), 0);
    Steps steps;
    // Down moves the corner choice to all corners. It is sent before the typing because typing
    // takes the keys to the radius edit.
    press(steps, dt::VK_DOWN);
    dialog_test::typeIntoEdit(steps, kRadius, "1");
    press(steps, dt::VK_RETURN);
    // Set after the steps are listed but before they run, so the dialog opens with 2.0. The fillet
    // radius of 1.0 below must then come from the typed text.
    crossingRounding.radius = 2.0;
    EXPECT_TRUE(clickWith({2, 4}, steps));
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(piecesOf(live()[0], 0), 3);
    EXPECT_EQ(piecesOf(live()[0], 1), 3);
    EXPECT_NEAR(filletOf(live()[0], 1)->radius, 1.0, 1e-9);
    undoRedoLastOperation();
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(piecesOf(live()[0], 0), 2);
    EXPECT_EQ(piecesOf(live()[0], 1), 2);
}

TEST_F(CrossingRoundingStepTest, AClickOnACutPointLeavesTheCrossingAlone) {
    // The cut point is placed exactly on the first corner, so the same click hits both.
    ASSERT_GE(insertCrossing(twoCorners(), {2, 4, 1}), 0);
    crossingRounding.flags = 0;
    // Called without a script, since no dialog may open here; the untouched zero flags confirm it.
    EXPECT_FALSE(handleRoadPointClick({2, 4}));
    EXPECT_EQ(crossingRounding.flags, 0);
    EXPECT_EQ(piecesOf(live()[0], 0), 2);
}

TEST_F(CrossingRoundingStepTest, AtTwoArcsOnlyTheRadiusIsOffered) {
    // The first arc starts at (10, 0), and the second, about (10, 10), starts at 270 degrees,
    // which is also (10, 0). They meet there at a right angle, one running vertically and the
    // other horizontally.
    ASSERT_GE(insertCrossing({{arcCurve({0, 0, 1}, 10, 0, 90), arcCurve({10, 10, 1}, 10, 270, 360)}}), 0);
    // Asks for the distance in advance, so the RoundedByRadius tag on the fillet shows that the
    // request was not followed between two arcs.
    crossingRounding.flags |= rf::ByDistance;
    bool distanceEnabled = true;
    // All bits are set in -1, so the check for a missing DistanceOffered fails if the step never
    // ran.
    std::int32_t offered = -1;
    Steps steps{[&] {
        offered = crossingRounding.flags;
        distanceEnabled = dt::IsWindowEnabled(dt::GetDlgItem(box(), kByDistance));
    }};
    dialog_test::typeIntoEdit(steps, kRadius, "2");
    press(steps, dt::VK_RETURN);
    EXPECT_TRUE(clickWith({10, 0}, steps));
    EXPECT_FALSE(distanceEnabled);
    EXPECT_FALSE(offered & rf::DistanceOffered);
    ASSERT_EQ(piecesOf(live()[0], 0), 3);
    EXPECT_TRUE(filletOf(live()[0], 0)->tag & CornerCurveFlag::RoundedByRadius);
    EXPECT_NEAR(filletOf(live()[0], 0)->radius, 2.0, 1e-9);
}

TEST_F(CrossingRoundingStepTest, ASharpCornerBesideARoundingBeepsOnceAndTakesTheClick) {
    CurveSegment rounding = lineCurve({2, 4, 1}, {2, 6, 1});
    // The piece is a straight line in shape; the tags are what make it count as an existing
    // rounding beside the clicked corner.
    rounding.tag = CornerCurveFlag::RoundedByRadius | CornerCurveFlag::Fillet;
    ASSERT_GE(insertCrossing({{lineCurve({0, 4, 1}, {2, 4, 1}), rounding}}), 0);
    const int serial = currentDocument->currentSerial;
    // True means the click was used up although nothing was rounded. The list of steps is empty
    // because the refusal comes as a beep and not as a dialog.
    EXPECT_TRUE(clickWith({2, 4}, {}));
    EXPECT_EQ(beepsOfLength(30), 1u);
    EXPECT_EQ(currentDocument->currentSerial, serial);
    EXPECT_EQ(piecesOf(live()[0], 0), 2);
}

TEST_F(CrossingRoundingStepTest, ANegativeLengthKeepsTheDialogOpenAndCancelChangesNothing) {
    ASSERT_GE(insertCrossing(twoCorners()), 0);
    const std::int32_t id = live()[0]->header.itemId;
    const int serial = currentDocument->currentSerial;
    bool stayedOpen = false;
    Steps steps;
    dialog_test::typeIntoEdit(steps, kRadius, "-3");
    press(steps, dt::VK_RETURN);
    steps.push_back([&] { stayedOpen = dt::GetDlgItem(box(), kRadius) != nullptr; });
    press(steps, dt::VK_ESCAPE);
    // A cancelled dialog still uses up the click. The serial below stays as it was, so cancelling
    // leaves no empty undo step behind.
    EXPECT_TRUE(clickWith({2, 4}, steps));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(beepsOfLength(150), 1u);
    EXPECT_EQ(currentDocument->currentSerial, serial);
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0]->header.itemId, id);
    EXPECT_EQ(piecesOf(live()[0], 0), 2);
}

TEST_F(CrossingRoundingStepTest, ReRoundingACrossingOfTwoLanesWithRadiusZeroRestoresTheSharpCorner) {
    // Two lanes of width 2 crossing at the origin: the corner chain about
    // (1, 1) holds two lines meeting there.
    for (const DBLaneSegment& s :
         {straight(1, {-40, 0, 0}, {40, 0, 0}), straight(21, {0, -40, 0}, {0, 40, 0})}) {
        DBLane lane;
        ASSERT_TRUE(makeTemporaryLane(lane) && lane.appendSegment(s) && lane.calcBounds());
        // Each lane is inserted under its own serial. The second one crosses the first at the
        // origin, and the insertion itself produces the crossing checked below.
        newOperationSerial();
        ASSERT_GE(insertItemChecked(&lane.header, -1), 0);
    }
    ASSERT_EQ(live().size(), 1u);
    // This crossing came from the lanes and not from insertCrossing, so it has to be selected by
    // hand; live() hands out const pointers, hence the cast.
    const_cast<DBCrossing*>(live()[0])->header.state = StateSelected;
    int chain = -1;
    // The order of the chains is not assumed, so the corner is searched for. Lanes of width 2 have
    // their edges 1 from the axis, which puts one corner at (1, 1). Either end of a chain's first
    // piece may lie there, as the direction of the pieces is not assumed either.
    for (int k = 0; k < listCount(live()[0]->corners); ++k) {
        const CurveSegment& p = *live()[0]->corners.elementAt(k)->chain.at(0);
        if (std::fabs(p.start.x - 1) + std::fabs(p.start.y - 1) < 1e-9 ||
            std::fabs(p.end.x - 1) + std::fabs(p.end.y - 1) < 1e-9)
            chain = k;
    }
    ASSERT_GE(chain, 0);
    ASSERT_EQ(piecesOf(live()[0], chain), 2);

    Steps first;
    dialog_test::typeIntoEdit(first, kRadius, "0.5");
    press(first, dt::VK_RETURN);
    ASSERT_TRUE(clickWith({1, 1}, first));
    const CurveSegment* fillet = filletOf(live()[0], chain);
    ASSERT_NE(fillet, nullptr);
    EXPECT_NEAR(fillet->radius, 0.5, 1e-9);
    Point3D onFillet;
    // The second click has to land on the fillet, because the corner point (1, 1) is no longer on
    // the rounded chain.
    ASSERT_TRUE(pointAt(*fillet, 0.5, onFillet));

    const int serial = currentDocument->currentSerial;
    std::int32_t offered = 0;
    Steps again{[&] { offered = crossingRounding.flags; }};
    // Radius 0 removes the fillet: the chain goes back from three pieces to two and the lines meet
    // again.
    dialog_test::typeIntoEdit(again, kRadius, "0");
    press(again, dt::VK_RETURN);
    EXPECT_TRUE(clickWith({onFillet.x, onFillet.y}, again));
    // Only this corner, the radius it had offered again.
    EXPECT_TRUE(offered & rf::JustThisCorner);
    // An existing rounding is redone on its own, so the choice of all corners is neither offered
    // nor set.
    EXPECT_FALSE(offered & (rf::CornerChoiceOffered | rf::AllCorners));
    EXPECT_TRUE(offered & rf::ByRadius);
    EXPECT_EQ(currentDocument->currentSerial, serial + 1);
    ASSERT_EQ(live().size(), 1u);
    const CurveSegmentList& sharp = live()[0]->corners.elementAt(chain)->chain;
    ASSERT_EQ(sharp.count(), 2);
    EXPECT_EQ(filletOf(live()[0], chain), nullptr);
    Point3D corner;
    const CurveSegment& a = *sharp.at(0);
    const CurveSegment& b = *sharp.at(1);
    // Looks for an end of the first piece that coincides with an end of the second, whichever way
    // the two run. That shared end must be the original corner.
    for (const Point3D& p : {a.start, a.end})
        if (std::fabs(p.x - b.start.x) + std::fabs(p.y - b.start.y) < 1e-9 ||
            std::fabs(p.x - b.end.x) + std::fabs(p.y - b.end.y) < 1e-9)
            corner = p;
    EXPECT_NEAR(corner.x, 1, 1e-9);
    EXPECT_NEAR(corner.y, 1, 1e-9);
}

}  // namespace
