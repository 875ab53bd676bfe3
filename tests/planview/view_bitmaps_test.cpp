// The raster template's bitmap, large arcs, clipped filled polygons and the
// quick mesh view's metafile.
#include <gtest/gtest.h>

#include "desktop/gdi.h"
#include "desktop/gdi_metafile.h"
#include "planview_fixture.h"

using namespace desktop;

namespace {

constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);
constexpr Color kBrown = rgb(128, 64, 0);

// A white memory bitmap made the current drawing device.
class MemoryTargetTest : public PlanViewTest {
protected:
    void useBitmap(int w, int h) {
        dc_ = CreateCompatibleDC(nullptr);
        HDC screen = CreateDC("DISPLAY");  // a colour bitmap, unlike the memory DC's
        bitmap_ = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, w, h, WHITENESS);
        currentDrawingDC = dc_;
    }
    void TearDown() override {
        currentDrawingDC = nullptr;
        if (dc_) {
            SelectObject(dc_, old_);
            DeleteDC(dc_);
            DeleteObject(bitmap_);
        }
        PlanViewTest::TearDown();
    }
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr, old_ = nullptr;
};

TEST(TemplateRows, RowsAreWholeWordsWithAFullExtraWordOnMultiples) {
    EXPECT_EQ(templateRowPixels(64), 96);
    EXPECT_EQ(templateRowPixels(100), 128);
    EXPECT_EQ(templateRowPixels(31), 32);
}

TEST_F(MemoryTargetTest, TemplateBitmapIsSquareOneBitAndDarkensThePlan) {
    useBitmap(200, 200);
    TemplateBitmap& t = documentViewBitmaps(doc_)->raster;
    t.width = 100;
    t.height = 30;
    ASSERT_TRUE(createTemplateBitmap());
    BITMAP info;
    ASSERT_GT(GetObject(t.dib, sizeof info, &info), 0);
    EXPECT_EQ(info.bmHeight, 100);
    EXPECT_EQ(info.bmWidth, 128);
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmWidthBytes, 16);
    EXPECT_EQ(t.displayState, 1);

    setTemplatePixel(0, 0, 1);   // top-left: last stored row of the bottom-up bitmap
    setTemplatePixel(9, 99, 1);  // bottom row: first stored row
    EXPECT_EQ(t.bits[(0 + 128 * 99) / 8], 0x80);
    EXPECT_EQ(t.bits[1], 0x40);
    setTemplatePixel(9, 99, 0);
    EXPECT_EQ(t.bits[1], 0x00);
    setTemplatePixel(3, 3, 1);
    setTemplatePixel(500, 3, 1);  // outside the bitmap: ignored

    // Shown 1:1 at device (20, 30) on the screen: set pixels brown, clear
    // pixels leave the plan as it is.
    PatBlt(dc_, 0, 0, 200, 200, BLACKNESS);
    HBRUSH white = CreateSolidBrush(kWhite);
    Rect half{0, 0, 200, 100};
    FillRect(dc_, &half, white);
    DeleteObject(white);
    t.displayState = 2;
    t.deviceRect[0] = 20;
    t.deviceRect[1] = 30;
    t.deviceRect[2] = 120;
    t.deviceRect[3] = 60;
    drawRasterTemplate();
    EXPECT_EQ(GetPixel(dc_, 20, 30), kBrown);
    EXPECT_EQ(GetPixel(dc_, 23, 33), kBrown);
    EXPECT_EQ(GetPixel(dc_, 21, 30), kWhite);
    // World corners follow the device rectangle.
    Point2D topLeft = deviceToWorld(20, 30);
    EXPECT_DOUBLE_EQ(t.worldCorners[0], topLeft.x);
    EXPECT_DOUBLE_EQ(t.worldCorners[3], topLeft.y);

    // On paper the bitmap is copied as it is (white stays white on black).
    PageMapping page;
    currentPageLayout = &page;
    drawRasterTemplate();
    currentPageLayout = nullptr;
    releaseTemplateBitmap();
    EXPECT_EQ(t.dib, nullptr);
}

TEST_F(PlanViewTest, LargeArcsFallBackToOneDegreeSegments) {
    PageMapping page;  // one device unit per metre, y down
    page.originY = 0;
    currentPageLayout = &page;
    struct Case {
        double r;
        bool segments;
    } cases[] = {{1145, false}, {1146, true}};
    for (const Case& c : cases) {
        currentDrawingDC = CreateMetaFile(nullptr);
        selectPen(1, 0, 0);
        drawArc(0, 0, c.r, 0, 90);
        restorePen();
        HMETAFILE mf = CloseMetaFile(currentDrawingDC);
        currentDrawingDC = nullptr;
        // One move and one arc, or a move and a line per degree.
        std::size_t records = MetaFileRecordCount(mf);
        if (c.segments) {
            // 90 steps of one degree; the accumulated angle may leave a last
            // sliver before the end angle.
            EXPECT_GE(records, 2u * 90u) << c.r;
            EXPECT_LE(records, 2u * 91u) << c.r;
        } else
            EXPECT_EQ(records, 2u) << c.r;
        DeleteMetaFile(mf);
    }
    currentPageLayout = nullptr;
}

TEST_F(MemoryTargetTest, FilledPolygonBeyondTheDeviceWindowIsClipped) {
    useBitmap(16400, 6);
    PageMapping page;  // device x = world x, device y = -world y
    currentPageLayout = &page;
    Point2D poly[] = {{16000, -1}, {20000, -1}, {20000, -5}, {16000, -5}};
    drawFilledPolygon(poly, 4, 127, 1, true);
    currentPageLayout = nullptr;
    EXPECT_EQ(GetPixel(dc_, 16200, 3), kBrown);
    EXPECT_EQ(GetPixel(dc_, 16300, 3), kBlack) << "outline along the clip edge";
    EXPECT_EQ(GetPixel(dc_, 16350, 3), kWhite);
    EXPECT_EQ(GetPixel(dc_, 16000, 3), kBlack);
}

TEST_F(MemoryTargetTest, ShapesLeavingTheDeviceWindowAreSkippedWhole) {
    useBitmap(16400, 14);
    setPlanScale(1.0, 0);  // device (x + 10, 10 - y)
    auto world = [](int x, int y) { return Point2D{x - 10.0, 10.0 - y}; };
    Point2D near = world(16296, 6), inside = world(16290, 6);
    drawPointMarker(near.x, near.y, 4, 3, 1);  // its 11 x 11 box passes 16300
    drawPointMarker(inside.x, inside.y, 4, 3, 1);
    EXPECT_EQ(GetPixel(dc_, 16296, 6), kWhite);
    EXPECT_EQ(GetPixel(dc_, 16296, 1), kWhite);
    EXPECT_EQ(GetPixel(dc_, 16290, 6), kBlack);
    EXPECT_EQ(GetPixel(dc_, 16290, 1), kBlack);
    setPixelClipped(16301, 3, 1);
    setPixelClipped(16300, 3, 1);
    EXPECT_EQ(GetPixel(dc_, 16301, 3), kWhite);
    EXPECT_EQ(GetPixel(dc_, 16300, 3), kBlack);
    // A triangle with one corner beyond the bound is not drawn at all.
    drawFilledTriangle(world(16000, 2), world(16310, 2), world(16000, 12), world(16000, 2), 127);
    EXPECT_EQ(GetPixel(dc_, 16005, 4), kWhite);
    drawFilledTriangle(world(16000, 2), world(16100, 2), world(16000, 12), world(16000, 2), 127);
    EXPECT_EQ(GetPixel(dc_, 16005, 4), kBrown);
}

TEST_F(MemoryTargetTest, PrintingWithoutColourDrawsBlackButRemembersTheColour) {
    useBitmap(50, 10);
    PageMapping page;
    page.colour = false;
    currentPageLayout = &page;
    selectPen(5, 0, 0);
    drawDeviceLine(0, 5, 40, 5);
    EXPECT_EQ(currentPenColor(), 5);
    restorePen();
    currentPageLayout = nullptr;
    EXPECT_EQ(GetPixel(dc_, 20, 5), kBlack);
    EXPECT_EQ(currentPenColor(), 1);
}

TEST_F(PlanViewTest, MeshViewMetafileLivesUntilTheNextViewChange) {
    doc_->viewKind = 4;
    EXPECT_FALSE(hasViewMetafile());
    EXPECT_TRUE(viewMetafileValid(2));
    currentDrawingDC = CreateMetaFile(nullptr);
    MoveToEx(currentDrawingDC, 0, 0, nullptr);
    LineTo(currentDrawingDC, 5, 5);
    closeViewMetafile();  // no window: the metafile is stored, no DC is current
    EXPECT_EQ(currentDrawingDC, nullptr);
    ASSERT_TRUE(hasViewMetafile());
    EXPECT_EQ(MetaFileRecordCount(documentViewBitmaps(doc_)->meshMetafile), 2u);
    invalidateViewCache();
    EXPECT_FALSE(hasViewMetafile());
    Point p{1, 1};
    hideReadoutPoint(&p);
    EXPECT_EQ(p, (Point{-32000, -32000}));
}

}  // namespace
