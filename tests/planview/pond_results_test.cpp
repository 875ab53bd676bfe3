// The document's pond results: the two slots through installs, undo and
// recomputation, the queries, the raise and the drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "contours/contour_test_support.h"
#include "contours/pond_results.h"
#include "database/line_styles.h"
#include "support/plan_view_window.h"

namespace {

using contour_test::TestGrid;

// A square pond (x0, y0)-(x0 + size, y0 + size) at the level, with a square
// island when islandSize > 0, in the middle.
void addPond(PondResult& result, double x0, double y0, double size, double level, double islandSize = 0.0) {
    // Ring 0 is the pond's outline and ring 1 its island. The water level test reads the island
    // back through ring(1), so the order matters.
    PointArrayList pond;
    auto square = [&](PointBuffer* ring, double a, double b, double s) {
        for (const Point2D& p : std::vector<Point2D>{{a, b}, {a + s, b}, {a + s, b + s}, {a, b + s}})
            ring->append(Point3D{p.x, p.y, level});
    };
    square(pond.at(0), x0, y0, size);
    if (islandSize > 0.0) {
        // Half of the remaining width goes on each side: a pond at 0 of size 10 with an island of
        // 4 gives c = 3, so the island runs from 3 to 7.
        const double c = x0 + (size - islandSize) / 2.0, d = y0 + (size - islandSize) / 2.0;
        square(pond.at(1), c, d, islandSize);
    }
    result.ponds.appendCopy(pond);
}

// A result told apart by its tolerance, with one pond.
void makeResult(PondResult& result, double mark) {
    // The mark is also the pond's level. No boxes are computed here, so these results serve the
    // tests that follow slots, not those that look up water levels.
    result.tolerance = mark;
    addPond(result, 0, 0, 10, mark);
}

// Valid only while a slot is current: once everything is released, current is -1 and would index
// before the array.
double currentMark(const PondResults& h) { return h.slots[h.current].result.tolerance; }

TEST(PondResults, ThreeInstallsReleaseTheFirstAndKeepTheSecondAsPrevious) {
    PondResults holder;
    EXPECT_EQ(holder.state(), 0);
    for (double mark : {1.0, 2.0, 3.0}) {
        PondResult r;
        makeResult(r, mark);
        // A fresh result is made on each pass because install empties the one it is given, the
        // tolerance included.
        holder.install(r);
        EXPECT_EQ(r.ponds.size(), 0) << "the slot takes the result over";
        EXPECT_EQ(r.tolerance, 0.0);
    }
    ASSERT_EQ(holder.state(), PondSlot::kCurrent);
    EXPECT_EQ(currentMark(holder), 3.0);
    // With two slots, 1 - current is the index of the other one.
    const PondSlot& previous = holder.slots[1 - holder.current];
    EXPECT_EQ(previous.state, PondSlot::kPrevious);
    EXPECT_EQ(previous.result.tolerance, 2.0);
    EXPECT_EQ(previous.result.ponds.size(), 1);
}

TEST(PondResults, AnUndoShowsThePreviousResultWithoutComputingAndASecondOneTheNewer) {
    // No document: a computation could only fail and switch display off.
    ASSERT_EQ(currentDocument, nullptr);
    PondResults holder;
    // Display is on from the start, so the later checks of pondsShown can tell whether a
    // computation was tried and failed.
    holder.pondsShown = 1;
    for (double mark : {1.0, 2.0}) {
        PondResult r;
        makeResult(r, mark);
        holder.install(r);
    }
    // Mark 2 is current and mark 1 previous here. The call swaps the two roles instead of dropping
    // a result, which is why a second call can bring mark 2 back.
    resetAndUpdatePonds(&holder);
    EXPECT_EQ(holder.state(), PondSlot::kCurrent);
    EXPECT_EQ(currentMark(holder), 1.0);
    EXPECT_EQ(holder.pondsShown, 1);
    resetAndUpdatePonds(&holder);
    EXPECT_EQ(currentMark(holder), 2.0);
    EXPECT_EQ(holder.pondsShown, 1);
}

TEST(PondResults, SwitchingDisplayOffReleasesTheResultsStepByStep) {
    PondResults holder;
    for (double mark : {1.0, 2.0}) {
        PondResult r;
        makeResult(r, mark);
        holder.install(r);
    }
    // With display off, recomputePonds lets results go instead of computing. One call leaves only
    // a previous result and the next empties both slots, so releasing everything takes two calls.
    // Both return true.
    holder.pondsShown = 0;
    EXPECT_TRUE(recomputePonds(&holder));
    EXPECT_EQ(holder.state(), PondSlot::kPrevious);
    EXPECT_TRUE(recomputePonds(&holder));
    EXPECT_EQ(holder.current, -1);
    EXPECT_EQ(holder.slots[0].result.ponds.size() + holder.slots[1].result.ponds.size(), 0);
}

TEST(PondResults, WaterLevelsComeFromTheFirstPondHoldingThePoint) {
    PondResult result;
    addPond(result, 0, 0, 10, 4.5, 4.0);  // island 3..7
    addPond(result, 20, 0, 5, 2.0);
    // This comes after the last addPond, so that both ponds have a box when the points are looked
    // up.
    result.computeBoxes();
    // A box takes in its minimum x but not its maximum: the second pond spans 20 to 25, so x 20 is
    // wet and x 25 is dry.
    const struct {
        double x, y;
        bool wet;
        double z;
    } cases[] = {
        {1, 1, true, 4.5},    {5, 5, false, -1.0},   // in the island
        {22, 2, true, 2.0},   {25, 2, false, -1.0},  // on the box's max x
        {20, 2, true, 2.0},                          // on its min x
        {15, 2, false, -1.0},
    };
    for (const auto& c : cases) {
        // The z of -1 is a level neither pond has. Finding it unchanged after a miss shows that a
        // failed lookup leaves the point alone.
        Point3D p{c.x, c.y, -1.0};
        EXPECT_EQ(result.waterLevelAt(p), c.wet) << c.x << ", " << c.y;
        EXPECT_EQ(p.z, c.z) << c.x << ", " << c.y;
    }
    PondResults holder;
    Point3D p{1, 1, -1.0};
    EXPECT_FALSE(holder.waterLevelAt(p)) << "nothing current";
    holder.install(result);
    EXPECT_TRUE(holder.waterLevelAt(p));
    // The point is looked up again after the raise because its z is only what the last query
    // wrote: 4.5 + 0.5 gives 5.0.
    holder.raise(0.5);
    EXPECT_TRUE(holder.waterLevelAt(p));
    EXPECT_EQ(p.z, 5.0);
    const PondResult& held = holder.slots[holder.current].result;
    EXPECT_EQ(held.ponds.polygon(0).ring(1)[2].z, 5.0) << "islands rise too";
    // Boxes bound the ponds in plan, so a change of level must not move them.
    EXPECT_EQ(held.boxes[0].maxX, 10.0) << "boxes stay";
}

// ------------------------------------------------------------ with a document

class PondDocumentTest : public contour_test::FinderDocumentTest {
protected:
    PondResults& holder() { return *doc_->ponds; }
    // A bowl site of 41 x 41 nodes spilling at 12.06.
    void installBowl() {
        // The ground is 5.0 at the centre node (20, 20) and rises to 5.0 + 0.02 * 225 = 9.5 at
        // radius 15. Beyond that it steps up to a flat rim at 12.06.
        installBoundary(TestGrid(41, 41, [](int i, int j) {
            const double r = std::hypot(i - 20.0, j - 20.0);
            return r <= 15.0 ? 5.0 + 0.02 * r * r : 12.06;
        }));
    }
};

TEST_F(PondDocumentTest, ShowingPondsComputesThemOnceWithoutCancel) {
    installBowl();
    ASSERT_NE(doc_->ponds, nullptr);
    holder().pondsShown = 1;
    updatePonds(doc_->ponds);
    ASSERT_EQ(holder().state(), PondSlot::kCurrent);
    EXPECT_EQ(holder().pondCancelEnabled, 1) << "restored after the run";
    const PondResult& r = holder().slots[holder().current].result;
    EXPECT_EQ(r.tolerance, PondResult::kTolerance);
    ASSERT_EQ(r.ponds.size(), 1);
    Point3D p{20.0, 20.0, 0.0};
    EXPECT_TRUE(holder().waterLevelAt(p));
    EXPECT_NEAR(p.z, 11.9, 1e-12);
    shiftPondElevations(1.0);
    EXPECT_TRUE(holder().waterLevelAt(p));
    EXPECT_NEAR(p.z, 12.9, 1e-12);

    // Already current: nothing is computed again.
    const int current = holder().current;
    updatePonds(doc_->ponds);
    // The two checks belong together: another install would have gone to the other slot and left
    // the present result as previous.
    EXPECT_EQ(holder().current, current);
    EXPECT_EQ(holder().slots[1 - current].state, PondSlot::kEmpty);

    // A recomputation after an edit installs a fresh result.
    EXPECT_TRUE(recomputePonds());
    EXPECT_EQ(holder().state(), PondSlot::kCurrent);
    EXPECT_EQ(holder().slots[1 - holder().current].state, PondSlot::kPrevious);
}

TEST_F(PondDocumentTest, WithoutASiteShowingPondsSwitchesDisplayOff) {
    // No boundary is installed, so the computation has nothing to work on. The holder's flag and
    // the free function pondsShown() must then agree that display is off.
    holder().pondsShown = 1;
    updatePonds(doc_->ponds);
    EXPECT_EQ(holder().pondsShown, 0);
    EXPECT_EQ(holder().state(), 0);
    EXPECT_FALSE(pondsShown());
}

TEST_F(PondDocumentTest, AnUnusableGridSwitchesDisplayOffAndKeepsTheOldResult) {
    // Two nodes along y are needed; one is given.
    installBoundary(TestGrid(
        5, 1, [](int i, int) { return i; }, 4.0, 4.0));
    // The old result is installed by hand with mark 7, so that it can be recognised after the
    // failed run.
    PondResult old;
    makeResult(old, 7.0);
    holder().install(old);
    holder().pondsShown = 1;
    EXPECT_TRUE(recomputePonds()) << "the edit itself goes on";
    EXPECT_EQ(holder().pondsShown, 0);
    ASSERT_EQ(holder().state(), PondSlot::kCurrent);
    EXPECT_EQ(currentMark(holder()), 7.0);
}

TEST_F(PondDocumentTest, ACancelledRecomputationKeepsTheOldResult) {
    installBowl();
    PondResult old;
    makeResult(old, 7.0);
    holder().install(old);
    holder().pondsShown = 1;
    setPondsInteractive(true);
    // The key is queued beforehand because recomputePonds runs to its end within the call, and the
    // test cannot press anything meanwhile.
    ASSERT_TRUE(desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0));
    // A cancel differs from a failure: it returns false and leaves display on, while an unusable
    // grid returns true and switches display off.
    EXPECT_FALSE(recomputePonds());
    EXPECT_EQ(currentMark(holder()), 7.0);
    EXPECT_EQ(holder().pondsShown, 1);
}

// ------------------------------------------------------------ drawing

constexpr int kWidth = 100, kHeight = 100;

class PondDrawingTest : public contour_test::ContourDocumentTest {
protected:
    void SetUp() override {
        ContourDocumentTest::SetUp();
        doc_->viewKind = 2;
        createDefaultLineStyles();
        ASSERT_TRUE(view_.open(doc_, "PondDrawingTest"));
        // Taken before any pond is drawn, this image is the reference for untouched paper.
        paper_ = view_.snapshot();
    }
    void TearDown() override {
        // The view is closed before the document's paper and views are released, and the base
        // class comes last because doc_ is needed until then.
        view_.close();
        freeLineStyles();
        releaseDocumentPaper(doc_);
        releaseDocumentViews(doc_);
        ContourDocumentTest::TearDown();
    }
    // Device pixel of a world point: one pixel per metre.
    desktop::Color pixelAt(double x, double y) {
        // World y points up and device y down: (15, 15) lands on pixel (25, 95).
        return desktop::GetPixel(currentDrawingDC, static_cast<int>(x + 10.0),
                                 static_cast<int>(kHeight + 10.0 - y));
    }
    desktop::Color paperAt(double x, double y) {
        // The image is stored row by row, so (15, 15) is element 95 * 100 + 25 = 9525. Nothing
        // checks the range: x must lie in -10 up to 90 and y above 10 up to 110.
        return paper_[static_cast<std::size_t>(kHeight + 10.0 - y) * kWidth +
                      static_cast<std::size_t>(x + 10.0)];
    }
    PlanViewWindow view_{kWidth, kHeight};
    PlanViewWindow::Image paper_;
};

TEST_F(PondDrawingTest, PondsFillInTheirColourAndIslandsInThePaperColour) {
    PondResult result;
    addPond(result, 10, 10, 50, 3.0, 20.0);  // island 25..45
    result.computeBoxes();
    doc_->ponds->install(result);
    drawPondResults(doc_->ponds, 36);
    EXPECT_EQ(pixelAt(15, 15), paletteColor(36) & 0xFFFFFFu);
    EXPECT_EQ(pixelAt(35, 35), paperAt(35, 35)) << "inside the island";
    EXPECT_EQ(pixelAt(70, 70), paperAt(70, 70)) << "outside the pond";
    // Guards the first check: if the paper already had the pond's colour, finding that colour
    // would prove nothing.
    EXPECT_NE(paperAt(15, 15), paletteColor(36) & 0xFFFFFFu);

    // Nothing current: nothing drawn.
    doc_->ponds->releaseAll();
    doc_->ponds->releaseAll();
    // The earlier fill is still on the device, so the background is painted again. Otherwise the
    // old pond would show even if nothing were drawn.
    fillViewBackground();
    drawPondResults(doc_->ponds, 36);
    EXPECT_EQ(pixelAt(15, 15), paperAt(15, 15));
}

}  // namespace
