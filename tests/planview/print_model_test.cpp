// The page plan and the print model over fixed extents: sheet counts, fits,
// offset wrapping and the memory of a 3D print.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "planview/planview_fixture.h"
#include "planview/print_model.h"

namespace {

// Sets the extents by hand instead of collecting them from a document's items, so that each
// expected count and offset can be worked out on paper.
class PagePlanTest : public PlanViewTest {
protected:
    // A drawing of width x height metres with its lower-left corner at (10, 20).
    void plan(double width, double height, double pageWidth, double pageHeight, double scale = 0.001) {
        // Extents are stored as minimum x, minimum y, maximum x, maximum y. The corner is kept off
        // the origin so that a size mistaken for a coordinate shows up.
        geometry_.allExtent[0] = 10.0;
        geometry_.allExtent[1] = 20.0;
        geometry_.allExtent[2] = 10.0 + width;
        geometry_.allExtent[3] = 20.0 + height;
        plan_.geometry = &geometry_;
        plan_.scale = scale;
        // Comes last because the geometry and scale are assigned as plain fields, and the tests
        // read the sheet counts straight after this call.
        plan_.setPageSize(pageWidth, pageHeight);
    }
    PrintGeometry geometry_;
    PagePlan plan_;
};

// Page sizes are in metres of paper, and the scale is paper over ground, so 0.001 means 1:1000.
struct SheetCase {
    double width, height;  // metres of drawing
    double pageWidth, pageHeight;
    double scale;
    int across, down;
};

TEST_F(PagePlanTest, SheetCountsFollowTheScaleAndThePage) {
    const SheetCase cases[] = {
        {400, 300, 0.19, 0.27, 0.001, 3, 2}, {500, 10, 0.19, 0.27, 0.001, 3, 1},
        {100, 100, 0.19, 0.27, 0.001, 1, 1}, {400, 300, 0.19, 0.27, 0.0005, 2, 1},
        {400, 300, 0.19, 0.27, 0.002, 5, 3},
    };
    for (const SheetCase& c : cases) {
        // Each count is the drawing's size on paper divided by the page and rounded up: 400 m at
        // 0.001 is 0.4 m, or 2.1 pages of 0.19, hence 3 sheets. At 0.002 it is 0.8 m, or 4.2
        // pages, hence 5.
        plan(c.width, c.height, c.pageWidth, c.pageHeight, c.scale);
        EXPECT_EQ(plan_.sheetsAcross, c.across) << c.width << " at " << c.scale;
        EXPECT_EQ(plan_.sheetsDown, c.down) << c.height << " at " << c.scale;
    }
}

TEST_F(PagePlanTest, FitInCenterCentresTheDrawingOnItsSheets) {
    plan(400, 300, 0.19, 0.27);
    plan_.fitInCenter();
    EXPECT_EQ(plan_.sheetsAcross, 3);
    EXPECT_EQ(plan_.sheetsDown, 2);
    // Half of the paper left over: 3 * 0.19 - 0.4 = 0.17 gives 0.085 across, and 2 * 0.27 - 0.3 =
    // 0.24 gives 0.12 down.
    EXPECT_NEAR(plan_.offsetX, 0.085, 1e-12);
    EXPECT_NEAR(plan_.offsetY, 0.12, 1e-12);
    EXPECT_DOUBLE_EQ(plan_.scale, 0.001);
}

TEST_F(PagePlanTest, FitInPageTakesTheSmallerRatioLessOnePercentOnOneSheet) {
    plan(400, 300, 0.19, 0.27);
    ASSERT_TRUE(plan_.fitInPage());
    // The width decides here: 0.19 / 400 = 0.000475 is below 0.27 / 300 = 0.0009. Less one
    // percent, the drawing is 0.1881 m wide, which leaves a narrow border and keeps it from
    // spilling onto a second sheet.
    const double scale = std::min(0.19 / 400, 0.27 / 300) * 0.99;
    EXPECT_DOUBLE_EQ(plan_.scale, scale);
    EXPECT_EQ(plan_.sheetsAcross, 1);
    EXPECT_EQ(plan_.sheetsDown, 1);
    EXPECT_NEAR(plan_.offsetX, (0.19 - 400 * scale) / 2, 1e-12);
    EXPECT_NEAR(plan_.offsetY, (0.27 - 300 * scale) / 2, 1e-12);
}

TEST_F(PagePlanTest, FitInPageOfADrawingWithoutSizeChangesNothing) {
    // A drawing of no size gives no ratio to fit by, so fitInPage must return false before it
    // touches the scale or the offsets.
    plan(0, 0, 0.19, 0.27);
    plan_.setOffsets(0.01, 0.02);
    EXPECT_FALSE(plan_.fitInPage());
    EXPECT_DOUBLE_EQ(plan_.scale, 0.001);
    EXPECT_NEAR(plan_.offsetX, 0.01, 1e-12);
}

TEST_F(PagePlanTest, OffsetsWrapToTheirRemainderWithinOnePage) {
    plan(400, 300, 0.19, 0.27);
    struct Case {
        int axis;
        double value, expected;
    } cases[] = {{0, 0.25, 0.06}, {0, 0.38, 0.0}, {0, 0.05, 0.05}, {1, 0.30, 0.03}, {1, 0.0, 0.0}};
    for (const Case& c : cases) {
        // Axis 0 wraps by the page width and axis 1 by its height: 0.25 - 0.19 = 0.06 across, 0.30
        // - 0.27 = 0.03 down. A whole number of pages, such as 0.38, wraps to 0.
        plan_.setOffset(c.axis, c.value);
        EXPECT_NEAR(c.axis == 0 ? plan_.offsetX : plan_.offsetY, c.expected, 1e-12) << c.value;
    }
    // An offset adds to the paper the drawing needs.
    plan_.setOffset(0, 0.25);
    EXPECT_EQ(plan_.sheetsAcross, 3);  // 0.06 + 0.4 = 0.46 on 0.19 pages
    plan_.setOffset(0, 0.18);
    // Three pages hold 0.57 m, so 0.18 + 0.4 just needs a fourth.
    EXPECT_EQ(plan_.sheetsAcross, 4);  // 0.58
}

TEST_F(PagePlanTest, WithoutAPageSizeNothingIsCounted) {
    geometry_.allExtent[2] = 400;
    geometry_.allExtent[3] = 300;
    plan_.geometry = &geometry_;
    // setPageSize is never called here. Without a page there is nothing to divide or wrap by, so
    // the count stays at one sheet and the offset at 0.
    plan_.setScale(0.01);
    plan_.setOffset(0, 0.25);
    EXPECT_EQ(plan_.sheetsAcross, 1);
    EXPECT_DOUBLE_EQ(plan_.offsetX, 0.0);
    EXPECT_FALSE(plan_.fitInPage());
}

TEST_F(PagePlanTest, ThePrintedRangeChoosesTheExtent) {
    plan(400, 300, 0.19, 0.27);
    // Unlike the extents, this rectangle runs from top-left to bottom-right, so its first y is the
    // larger one.
    geometry_.windowRect[0] = 0;    // top-left
    geometry_.windowRect[1] = 100;  //
    geometry_.windowRect[2] = 50;   // bottom-right
    geometry_.windowRect[3] = 0;
    geometry_.selectionExtent[0] = 100;
    geometry_.selectionExtent[1] = 100;
    geometry_.selectionExtent[2] = 300;
    geometry_.selectionExtent[3] = 110;
    double w = 0, h = 0;
    geometry_.printedRange = 1;
    ASSERT_TRUE(geometry_.printedSize(0.001, w, h));
    EXPECT_DOUBLE_EQ(w, 0.05);
    EXPECT_DOUBLE_EQ(h, 0.1);
    EXPECT_DOUBLE_EQ(geometry_.worldOrigin(0.001).x, 0);
    EXPECT_DOUBLE_EQ(geometry_.worldOrigin(0.001).y, 100);
    // The selection is 200 m by 10 m, or 0.2 by 0.01 on paper. Its origin is the top-left corner,
    // which pairs the minimum x with the maximum y.
    geometry_.printedRange = 2;
    ASSERT_TRUE(geometry_.printedSize(0.001, w, h));
    EXPECT_DOUBLE_EQ(w, 0.2);
    EXPECT_DOUBLE_EQ(h, 0.01);
    EXPECT_DOUBLE_EQ(geometry_.worldOrigin(0.001).x, 100);
    EXPECT_DOUBLE_EQ(geometry_.worldOrigin(0.001).y, 110);
    geometry_.printedRange = 0;
    EXPECT_DOUBLE_EQ(geometry_.worldOrigin(0.001).x, 10);
    // The top of the whole drawing: its lower edge at 20 plus the height of 300.
    EXPECT_DOUBLE_EQ(geometry_.worldOrigin(0.001).y, 320);
    geometry_.printedRange = 3;
    EXPECT_FALSE(geometry_.printedSize(0.001, w, h));
}

// The dialog as a record of what the model showed.
struct RecordingView : PrintDialogView {
    // Answers with the wanted resolution, cut down to the printer's limit: 600 asked of a 300 dpi
    // printer gives 300.
    int fillResolutions(int maxDpi, int selected) override { return selected <= maxDpi ? selected : maxDpi; }
    void showRequiredMemory(int kb) override { memory.push_back(kb); }
    void showOffsets(double x, double y) override { offsets.push_back({x, y}); }
    void showPrintedSize(double w, double h) override { sizes.push_back({w, h}); }
    void showScale(long d) override { scales.push_back(d); }
    void showSheets(int a, int d) override { sheets.push_back({a, d}); }
    void repaintPreview() override { ++repaints; }
    std::vector<int> memory;
    std::vector<std::pair<double, double>> offsets, sizes;
    std::vector<long> scales;
    std::vector<std::pair<int, int>> sheets;
    int repaints = 0;
};

class PrintModelTest : public PlanViewTest {};

TEST_F(PrintModelTest, MemoryOfA3DPrintCountsFourBytesAPixelInTheShadedView) {
    PrintModel model;
    model.setResolution(300);
    doc_->viewKind = 3;
    // 0.2 m at 300 dots per inch is about 2362 dots and 0.1 m about 1181, or some 2.79 million
    // pixels. At one byte each that is 2790, so a kilobyte counts as 1000 bytes here; view kind 6
    // takes four times as much.
    EXPECT_EQ(model.requiredMemoryKB(0.2, 0.1), 2790);
    doc_->viewKind = 5;
    EXPECT_EQ(model.requiredMemoryKB(0.2, 0.1), 2790);
    doc_->viewKind = 6;
    EXPECT_EQ(model.requiredMemoryKB(0.2, 0.1), 11160);
}

TEST_F(PrintModelTest, TypedValuesThatMakeNoSenseAreIgnoredAndCancelRestores) {
    PrintModel model;
    RecordingView view;
    // No items: the plan view's extent is the default boundary's box or
    // (0, 0)-(100, 100); both print on one A4 page at 1:1000.
    const PrintOptions shown = model.attachDialog(&view, 0.2, 0.28);
    EXPECT_DOUBLE_EQ(shown.scale, 1000.0) << "the dialog gets the denominator";
    double scale = 0;
    ASSERT_TRUE(model.getScale(scale));
    // A scale must be positive. A refused value still makes the model send the old one to the
    // view, so the field does not keep the bad entry.
    model.setScale(-2.0);
    model.setScale(0.0);
    // A negative offset is dropped, not wrapped into the page as one that is too large would be.
    model.setOffset(0, -0.5);
    ASSERT_TRUE(model.getScale(scale));
    EXPECT_DOUBLE_EQ(scale, 0.001);
    EXPECT_DOUBLE_EQ(model.plan().offsetX, 0.0);
    ASSERT_FALSE(view.scales.empty());
    EXPECT_EQ(view.scales.back(), 1000) << "the field shows the denominator again";

    // These two values are valid and take effect, which gives the cancel below something to undo.
    model.setScale(0.01);
    model.setOffset(1, 0.05);
    EXPECT_FALSE(view.sheets.empty());
    EXPECT_GT(view.repaints, 0);
    EXPECT_FALSE(model.setOption(3, true));
    PrintJobRecord job;
    // False stands for cancel: the scale and offsets go back to what they were when the dialog was
    // attached, and the model lets go of the view.
    model.finishDialog(false, {0, 0}, 300, 300, job);
    ASSERT_TRUE(model.getScale(scale));
    EXPECT_DOUBLE_EQ(scale, 0.001);
    EXPECT_DOUBLE_EQ(model.plan().offsetY, 0.0);
    EXPECT_EQ(model.view(), nullptr);
}

TEST_F(PrintModelTest, OkExportsTheJobWithThePrinterResolutionInThePlanView) {
    PrintModel model;
    RecordingView view;
    model.attachDialog(&view, 0.19, 0.27);
    model.setScale(0.002);
    // Option 2 is the colour switch, read back below as printInColour.
    model.setOption(2, false);
    PrintJobRecord job;
    // The two resolutions differ so that a mix-up of the axes would show in the job.
    model.finishDialog(true, {0.005, 0.002}, 600, 300, job);
    EXPECT_DOUBLE_EQ(job.scale, 0.002);
    EXPECT_DOUBLE_EQ(job.pageWidth, 0.19);
    EXPECT_EQ(job.resolutionX, 600);
    EXPECT_EQ(job.resolutionY, 300);
    EXPECT_EQ(job.printerDpiX, 600);
    EXPECT_DOUBLE_EQ(job.marginLeft, 0.005);
    EXPECT_DOUBLE_EQ(job.marginTop, 0.002);
    EXPECT_FALSE(job.printInColour);
    EXPECT_EQ(job.columns, model.plan().sheetsAcross);
    EXPECT_EQ(job.rows, model.plan().sheetsDown);
    // The job starts at the drawing's top-left corner: the extent's minimum x and maximum y.
    EXPECT_DOUBLE_EQ(job.worldLeft, model.geometry().allExtent[0]);
    EXPECT_DOUBLE_EQ(job.worldTop, model.geometry().allExtent[3]);
}

TEST_F(PrintModelTest, NoSelectionOffersNoSelectionRange) {
    PrintModel model;
    RecordingView view;
    model.attachDialog(&view, 0.19, 0.27);
    EXPECT_FALSE(model.hasSelection());
}

}  // namespace
