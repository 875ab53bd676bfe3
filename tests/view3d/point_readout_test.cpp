#include "view3d/point_readout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/document_windows.h"
#include "database/document_units.h"
#include "database/document_record.h"
#include "database/site_boundary.h"
#include "desktop/gdi.h"
#include "planview/drawing_primitives.h"
#include "planview/view_bitmaps.h"
#include "planview/view_navigation.h"
#include "database/view_mapping.h"
#include "support/plan_view_window.h"
#include "database/tool_input_state.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// A plan view window in the headless desktop, made the active document
// window, over a document whose site boundary is the square 0..1000, with the
// off-screen buffer the box saves its background into.  The window is
// painted with a pattern so that a wrongly restored pixel shows.
class PointReadoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = new DocumentRecord;
        doc_->viewKind = 2;
        currentDocument = doc_;
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        initBoundaryRecord(&b);
        const Point3D corners[5] = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}, {0, 0, 0}};
        for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
        b.extentMax = {1000, 1000, 0};
        doc_->boundaries.storage = newHandle(sizeof(BoundaryItem));
        handleData<BoundaryItem>(doc_->boundaries.storage)[0] = b;
        doc_->boundaries.count = 1;
        doc_->boundaryIndex = 0;
        doc_->toolState.currentTool = 1301;
        doc_->readoutDecimals = 2;
        ASSERT_TRUE(view_.open(doc_, "PointReadoutTest"));
        createOffscreenBuffers(300, 60);
        activeDocumentWindow = view_.window();
        openDocumentCount = 1;
        paintPattern();
        background_ = view_.snapshot();
    }
    void TearDown() override {
        hidePointReadout3D();
        activeDocumentWindow = nullptr;
        openDocumentCount = 0;
        freeOffscreenBuffers();
        view_.close();
        freeBoundaryRecord(handleData<BoundaryItem>(doc_->boundaries.storage));
        disposeHandle(doc_->boundaries.storage);
        releaseDocumentPaper(doc_);
        releaseDocumentViews(doc_);
        currentDocument = nullptr;
        delete doc_;
    }

    void paintPattern() {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                desktop::SetPixel(currentDrawingDC, x, y,
                                  desktop::rgb((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255));
    }
    desktop::Color pixel(int x, int y) const { return desktop::GetPixel(currentDrawingDC, x, y); }
    static int textLength(double metres, int decimals) {
        char text[64] = {};
        const UnitChoices units = currentDocumentUnitChoices();
        formatLength(units, metres, text, sizeof text, units.lengthUnitType, decimals);
        return static_cast<int>(std::strlen(text));
    }
    // Pixels of the window that differ from the pattern.
    int changedPixels() const {
        const PlanViewWindow::Image now = view_.snapshot();
        int n = 0;
        for (std::size_t i = 0; i < now.size(); ++i) n += now[i] != background_[i];
        return n;
    }

    DocumentRecord* doc_ = nullptr;
    PlanViewWindow view_{kWidth, kHeight};
    PlanViewWindow::Image background_;
};

TEST_F(PointReadoutTest, ShowMoveAndHideRestoreThePixelsUnderTheBox) {
    ASSERT_TRUE(PointReadout3D({100, 150}, {10, 20, 3.5}, kReadoutShow));
    const PointReadoutBox& b = pointReadoutBox();
    EXPECT_EQ(b.window, view_.window());
    EXPECT_EQ(b.corner, 0);  // above right of the cursor
    const int w = 6 * textLength(3.5, 2) + 46;
    EXPECT_EQ(b.rect.left, 110);
    EXPECT_EQ(b.rect.top, 150 - 18 - 30);
    EXPECT_EQ(b.rect.right, 110 + w);
    EXPECT_EQ(b.rect.bottom, 150 - 30);
    // The box is drawn: its frame in the pen colour, its inside white.
    EXPECT_EQ(pixel(b.rect.left, b.rect.top + 5), desktop::rgb(0, 0, 0));
    EXPECT_EQ(pixel(b.rect.left + 2, b.rect.top + 2), desktop::rgb(255, 255, 255));
    // The leader runs from the cursor towards the box.
    EXPECT_NE(pixel(100, 150), background_[150 * kWidth + 100]);
    EXPECT_GT(changedPixels(), w * 18 / 2);

    // Moved so that the old and the new slot overlap, then somewhere apart.
    ASSERT_TRUE(PointReadout3D({107, 146}, {11, 20, 3.5}, kReadoutShow));
    ASSERT_TRUE(PointReadout3D({250, 250}, {12, 20, 3.5}, kReadoutShow));
    ASSERT_TRUE(PointReadout3D({240, 246}, {12, 20, 3.5}, kReadoutShow));
    // Hiding gives back exactly the pattern.
    EXPECT_FALSE(PointReadout3D({-32000, -32000}, {0, 0, 0}, kReadoutHide));
    EXPECT_EQ(changedPixels(), 0);
    EXPECT_EQ(pointReadoutBox().window, nullptr);
    EXPECT_EQ(pointReadoutBox().origin.x, kReadoutHiddenCoordinate);
}

TEST_F(PointReadoutTest, ThreeRowsWithXAndYAndTheSameOriginDrawsNothing) {
    doc_->readoutShowXY = 1;
    ASSERT_TRUE(PointReadout3D({100, 200}, {123.25, 20, 3.5}, kReadoutShow));
    const PointReadoutBox& b = pointReadoutBox();
    EXPECT_EQ(b.rect.bottom - b.rect.top, 54);
    EXPECT_EQ(b.rect.right - b.rect.left, 6 * textLength(123.25, 2) + 46);
    // The row lines 18 and 36 pixels down.
    EXPECT_EQ(pixel(b.rect.left + 30, b.rect.top + 18), desktop::rgb(0, 0, 0));
    EXPECT_EQ(pixel(b.rect.left + 30, b.rect.top + 36), desktop::rgb(0, 0, 0));
    // The same place again: nothing to do.
    EXPECT_FALSE(PointReadout3D({100, 200}, {124, 20, 3.5}, kReadoutShow));
    // Switching the option hides the old box first; hiding then restores all.
    doc_->readoutShowXY = 0;
    ASSERT_TRUE(PointReadout3D({100, 200}, {124, 20, 3.5}, kReadoutShow));
    EXPECT_EQ(pointReadoutBox().rect.bottom - pointReadoutBox().rect.top, 18);
    hidePointReadout3D();
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(PointReadoutTest, TheBoxKeepsInsideTheView) {
    struct Case {
        desktop::Point cursor;
        int corner;
    };
    const Case cases[] = {
        {{100, 150}, 0},  // room above right
        {{380, 150}, 1},  // near the right edge: left of the cursor
        {{100, 20}, 3},   // near the top: below it
        {{380, 20}, 2},   // both
    };
    for (const Case& c : cases) {
        doc_->readoutCorner = doc_->readoutPreviousCorner = 0;
        hidePointReadout3D();
        ASSERT_TRUE(PointReadout3D(c.cursor, {10, 10, 1}, kReadoutShow));
        const PointReadoutBox& b = pointReadoutBox();
        EXPECT_EQ(b.corner, c.corner) << c.cursor.x << ", " << c.cursor.y;
        EXPECT_EQ(doc_->readoutPreviousCorner, c.corner);
        if (c.corner == 1 || c.corner == 2)
            EXPECT_EQ(b.rect.right, c.cursor.x - 10);  // right-aligned in the slot
        else
            EXPECT_EQ(b.rect.left, c.cursor.x + 10);
        if (c.corner >= 2)
            EXPECT_EQ(b.rect.top, c.cursor.y + 30);
        else
            EXPECT_EQ(b.rect.bottom, c.cursor.y - 30);
    }
    hidePointReadout3D();
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(PointReadoutTest, OutsideTheBoundaryOrOutsideThePlanViewTheBoxGoes) {
    ASSERT_TRUE(PointReadout3D({100, 150}, {10, 20, 3.5}, kReadoutShow));
    EXPECT_FALSE(PointReadout3D({120, 150}, {-5, 20, 3.5}, kReadoutShow));
    EXPECT_EQ(pointReadoutBox().window, nullptr);
    EXPECT_EQ(changedPixels(), 0);
    doc_->viewKind = 6;
    EXPECT_FALSE(PointReadout3D({100, 150}, {10, 20, 3.5}, kReadoutShow));
    doc_->viewKind = 2;
    doc_->readoutDecimals = -1;  // no read-out
    EXPECT_FALSE(PointReadout3D({100, 150}, {10, 20, 3.5}, kReadoutShow));
    EXPECT_EQ(changedPixels(), 0);
    // Without a document window nothing is drawn.
    doc_->readoutDecimals = 2;
    activeDocumentWindow = nullptr;
    EXPECT_FALSE(PointReadout3D({100, 150}, {10, 20, 3.5}, kReadoutShow));
    activeDocumentWindow = view_.window();
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(PointReadoutTest, TypingZKeepsTheLastPlaceAndValues) {
    ASSERT_TRUE(PointReadout3D(worldToDevice(10, 20), {10, 20, 3.5}, kReadoutShow));
    const desktop::Rect before = pointReadoutBox().rect;
    doc_->toolState.typingField = kTypingFieldZ;
    EXPECT_FALSE(PointReadout3D({200, 100}, {40, 50, 99.0}, kReadoutShow));
    EXPECT_EQ(pointReadoutBox().rect.left, before.left);
    EXPECT_EQ(pointReadoutBox().rect.top, before.top);
    doc_->toolState.typingField = kNoTypingField;
}

TEST_F(PointReadoutTest, ALongTextIsCutAt24Characters) {
    ASSERT_GT(textLength(1e30, 2), 24);
    ASSERT_TRUE(PointReadout3D({100, 150}, {10, 20, 1e30}, kReadoutShow));
    EXPECT_EQ(pointReadoutBox().rect.right - pointReadoutBox().rect.left, 190);
}

TEST_F(PointReadoutTest, ArrowsCompareWithTheValuesShownBefore) {
    // The arrow column of the z row: a stem at x + 8 for a rise or fall, a
    // dash at row y + 9 when the value is unchanged.
    auto stem = [&] {
        const desktop::Rect r = pointReadoutBox().rect;
        return pixel(r.left + 8, r.top + 6) == desktop::rgb(0, 0, 0);
    };
    auto dash = [&] {
        const desktop::Rect r = pointReadoutBox().rect;
        return pixel(r.left + 11, r.top + 9) == desktop::rgb(0, 0, 0);
    };
    ASSERT_TRUE(PointReadout3D({100, 150}, {10, 20, 5.0}, kReadoutShow));
    ASSERT_TRUE(PointReadout3D({110, 150}, {10, 20, 5.0}, kReadoutShow));
    // Shown twice: the older value (0 at first, then 5) decides.
    ASSERT_TRUE(PointReadout3D({120, 150}, {10, 20, 5.0}, kReadoutShow));
    EXPECT_TRUE(dash());
    EXPECT_FALSE(stem());
    ASSERT_TRUE(PointReadout3D({130, 150}, {10, 20, 4.0}, kReadoutShow));
    EXPECT_TRUE(stem());
    // The first show after a hide compares with the values before the hide.
    hidePointReadout3D();
    ASSERT_TRUE(PointReadout3D({140, 150}, {10, 20, 4.0}, kReadoutShow));
    EXPECT_TRUE(stem());  // 4 against the older 5: fell
    ASSERT_TRUE(PointReadout3D({150, 150}, {10, 20, 4.0}, kReadoutShow));
    EXPECT_TRUE(dash());
}

TEST_F(PointReadoutTest, HideActsOnlyForTheScanTools) {
    ASSERT_TRUE(PointReadout3D({100, 150}, {10, 20, 3.5}, kReadoutShow));
    doc_->toolState.currentTool = 100;
    hidePointReadout3D();
    EXPECT_NE(pointReadoutBox().window, nullptr);
    doc_->toolState.currentTool = 1302;
    hidePointReadout3D();
    EXPECT_EQ(pointReadoutBox().window, nullptr);
    EXPECT_EQ(changedPixels(), 0);
}

TEST(ViewCursorTest, CursorFollowsTheTool) {
    DocumentRecord doc;
    currentDocument = &doc;
    struct Case {
        int tool;
        int zoomMode;
        int cursor;
    };
    const Case cases[] = {
        {700, 1, 313},  {704, 0, 313}, {700, 2, 314}, {805, 0, 311},
        {1140, 0, 400}, {100, 0, 200}, {705, 0, 200},
    };
    const int savedZoom = zoomSubMode;
    for (const Case& c : cases) {
        doc.toolState.currentTool = c.tool;
        zoomSubMode = c.zoomMode;
        EXPECT_EQ(chooseViewCursor(), c.cursor) << "tool " << c.tool;
    }
    zoomSubMode = savedZoom;
    currentDocument = nullptr;
}

}  // namespace
