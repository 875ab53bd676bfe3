// The drawing's extents on paper with texts of a fixed size on paper.
#include "ui/scaled_extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "database/insertion_fixture.h"
#include "database/operation_serials.h"
#include "database/window_selection.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "planview/drawing_primitives.h"
#include "planview/print_model.h"
#include "database/view_mapping.h"
#include "database/text_item.h"

namespace {

// Puts lines and texts into a document and checks the corners that getScaledExtents gives for them
// on paper. Item coordinates are multiplied by the factor, while a text keeps its own size on
// paper, so a text's far edge is its scaled reference point plus a constant. The fixture supplies
// a headless desktop, a memory device context in the global currentDrawingDC and a view of known
// scale before a test inserts anything. One test holds PrintGeometry against the same extents.
class ScaledExtentsTest : public InsertionDocumentTest {
protected:
    ScaledExtentsTest() : InsertionDocumentTest(false) {}

    void SetUp() override {
        InsertionDocumentTest::SetUp();
        ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::headless, {640, 480}));
        dc_ = desktop::CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
        savedDC_ = currentDrawingDC;
        currentDrawingDC = dc_;
        doc_.viewKind = 2;
        // The mode asked for here equals the viewKind set above; change the two together.
        ViewWindow& v = documentViews(&doc_)->forMode(2);
        v.scaleX = v.scaleY = 10.0;
        v.clientRect[2] = 600;
        v.clientRect[3] = 400;
    }
    void TearDown() override {
        // The global gets its old value back before the context is deleted, so it never refers to
        // a dead one.
        currentDrawingDC = savedDC_;
        desktop::DeleteDC(dc_);
        releaseDocumentViews(&doc_);
        desktop::stopDesktop();
        InsertionDocumentTest::TearDown();
    }

    // A one-line text with its reference point at (x, y), `height` metres high.
    int insertText(double x, double y, double height, ItemState state = StateNormal) {
        DBText t;
        t.text.assign("North plateau");
        t.font.height = height;
        t.box.x = x;
        t.box.y = y;
        t.header.state = state;
        newOperationSerial();
        return insertItem(Kind::Text, &t.header);
    }
    int insertLine(Point3D a, Point3D b, ItemState state = StateNormal) {
        // The ends and the state of the fixture's line are overwritten below; its other fields
        // stay as line(0) gives them.
        LineItem l = line(0);
        l.start = a;
        l.end = b;
        l.header.state = state;
        newOperationSerial();
        return insertItem(Kind::Line, &l.header);
    }

    desktop::HDC dc_ = nullptr;
    desktop::HDC savedDC_ = nullptr;
};

// Compares x and y only. EXPECT_DOUBLE_EQ tolerates a few units in the last place, so products
// such as 410 x 0.001 need not match bit for bit.
void expectExtent(const Point3D& lo, const Point3D& hi, double x0, double y0, double x1, double y1) {
    EXPECT_DOUBLE_EQ(lo.x, x0);
    EXPECT_DOUBLE_EQ(lo.y, y0);
    EXPECT_DOUBLE_EQ(hi.x, x1);
    EXPECT_DOUBLE_EQ(hi.y, y1);
}

TEST_F(ScaledExtentsTest, AnEmptyDrawingIsAHundredMetreSquare) {
    Point3D lo{7, 7, 0}, hi{9, 9, 0};
    for (bool selectedOnly : {false, true}) {
        // The corners come in as 7 and 9 and must be overwritten, not widened: 100 m x 0.002 =
        // 0.2.
        ASSERT_TRUE(getScaledExtents(0.002, lo, hi, selectedOnly));
        expectExtent(lo, hi, 0.0, 0.0, 0.2, 0.2);
    }
}

TEST_F(ScaledExtentsTest, ItemsScaleWithTheFactor) {
    insertLine({10, 20, 0}, {410, 320, 0});
    Point3D lo, hi;
    ASSERT_TRUE(getScaledExtents(0.001, lo, hi, false));
    expectExtent(lo, hi, 0.01, 0.02, 0.41, 0.32);
}

TEST_F(ScaledExtentsTest, ATextKeepsItsSizeOnPaperAtEveryScale) {
    insertLine({0, 0, 0}, {100, 50, 0});
    // The text starts beyond the line's right end, so it alone sets the
    // right and top edges of the extent.
    insertText(200, 60, 5.0);
    double width[3], height[3];
    const double factors[3] = {0.001, 0.0005, 0.002};
    for (int i = 0; i < 3; ++i) {
        Point3D lo, hi;
        ASSERT_TRUE(getScaledExtents(factors[i], lo, hi, false));
        EXPECT_NEAR(lo.x, 0.0, 1e-12);
        EXPECT_NEAR(lo.y, 0.0, 1e-12);
        // The reference point lies at 200 x factor on paper, 0.1 for a factor of 0.0005; what
        // remains up to the right edge is the text's own width there.
        width[i] = hi.x - 200 * factors[i];
        height[i] = hi.y - 60 * factors[i];
        EXPECT_GT(width[i], 0.0);
        EXPECT_GT(height[i], 0.0);
    }
    // At 1 : 1000 the text's paper size is its drawn size over 1000.
    Point3D tlo, thi;
    // These corners are in drawing units, so the distance from the reference point is multiplied
    // by 0.001 to compare it with the paper size.
    ASSERT_TRUE(scaledTextExtent(tlo, thi, 0, true, false, 0.001));
    EXPECT_NEAR(width[0], (thi.x - 200) * 0.001, 1e-12);
    EXPECT_NEAR(height[0], (thi.y - 60) * 0.001, 1e-12);
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(width[i], width[0], 1e-3 * width[0]);
        EXPECT_NEAR(height[i], height[0], 1e-3 * height[0]);
    }
}

TEST_F(ScaledExtentsTest, SelectedOnlyTakesTheSelectedItemsAndTexts) {
    insertLine({0, 0, 0}, {100, 50, 0});
    insertLine({300, 300, 0}, {310, 310, 0}, StateSelected);
    // Not selected and far to the lower left: it would pull lo.x to about -0.5, so the left edge
    // shows whether it was counted.
    insertText(-500, -500, 5.0);
    Point3D lo, hi;
    ASSERT_TRUE(getScaledExtents(0.001, lo, hi, true));
    EXPECT_DOUBLE_EQ(lo.x, 0.3);
    EXPECT_DOUBLE_EQ(hi.y, 0.31);
    ASSERT_TRUE(getScaledExtents(0.001, lo, hi, false));
    EXPECT_LT(lo.x, -0.49);
    EXPECT_DOUBLE_EQ(hi.y, 0.31);
}

TEST_F(ScaledExtentsTest, PrintingWithTextSizedForThePrintingScaleUsesThePaperExtents) {
    insertLine({0, 0, 0}, {100, 50, 0});
    insertText(200, 60, 5.0);
    PrintGeometry geometry;
    geometry.update(false);
    geometry.textSizeMode = 1;
    Point3D lo, hi;
    ASSERT_TRUE(getScaledExtents(0.0005, lo, hi, false));
    double w = 0, h = 0;
    ASSERT_TRUE(geometry.printedSize(0.0005, w, h));
    EXPECT_DOUBLE_EQ(w, hi.x - lo.x);
    EXPECT_DOUBLE_EQ(h, hi.y - lo.y);
    // The printed range starts at the paper extents' top-left corner.
    EXPECT_DOUBLE_EQ(geometry.worldOrigin(0.0005).x, lo.x / 0.0005);
    // Dividing by the factor turns paper coordinates back into drawing coordinates; the top edge
    // is the larger y.
    EXPECT_DOUBLE_EQ(geometry.worldOrigin(0.0005).y, hi.y / 0.0005);
    // Text that follows the drawing scale leaves the text's paper size out.
    geometry.textSizeMode = 0;
    ASSERT_TRUE(geometry.printedSize(0.0005, w, h));
    // The line ends at 0.05 on paper and the text starts at 0.1, so the text alone sets the right
    // edge and a change of its width shows in w.
    EXPECT_LT(w, hi.x - lo.x);
}

TEST_F(ScaledExtentsTest, AFactorThatIsNoPositiveNumberIsRefused) {
    insertLine({0, 0, 0}, {100, 50, 0});
    // NaN compares false with everything and infinity is above zero, so a plain test for factor <=
    // 0 would let both through.
    for (double f : {0.0, -0.001, std::nan(""), std::numeric_limits<double>::infinity()}) {
        Point3D lo{1, 2, 3}, hi{4, 5, 6};
        EXPECT_FALSE(getScaledExtents(f, lo, hi, false));
        // A refused call leaves the caller's corners as they were.
        EXPECT_EQ(lo.x, 1);
        EXPECT_EQ(hi.z, 6);
    }
}

}  // namespace
