// The page layout of a print job: sheet origins, device offsets and the clip
// of the last column and row; and the picture target's band output.
#include "planview/page_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "desktop/gdi.h"
#include "planview/planview_fixture.h"

namespace {

// The 3 x 2 sheets of a 400 m x 300 m drawing at 1:1000 on 0.19 m x 0.27 m
// pages, no offsets or margins, at 600 dots per inch.
PrintJobRecord sixSheets() {
    PrintJobRecord job;
    job.pageWidth = 0.19;
    job.pageHeight = 0.27;
    job.scale = 0.001;
    job.worldLeft = 0.0;
    job.worldTop = 300.0;
    job.printedWidth = 0.4;
    job.printedHeight = 0.3;
    job.columns = 3;
    job.rows = 2;
    job.resolutionX = job.resolutionY = 600;
    job.printerDpiX = job.printerDpiY = 600;
    return job;
}

class PageLayoutTest : public PlanViewTest {};

TEST_F(PageLayoutTest, TheLastColumnAndRowClipWhereTheDrawingEnds) {
    PageLayout layout(sixSheets());
    layout.isPrinter = true;
    layout.setPage(2, 0);
    EXPECT_EQ(layout.clipRight, 472);  // T(0.02 m x 600 dpi + 0.5)
    EXPECT_EQ(layout.clipLeft, 0);
    EXPECT_EQ(layout.clipBottom, static_cast<int>(0.27 * kInchesPerMetre * 600 + 0.5));
    layout.setPage(0, 1);
    EXPECT_EQ(layout.clipRight, static_cast<int>(0.19 * kInchesPerMetre * 600 + 0.5));
    EXPECT_EQ(layout.clipBottom, static_cast<int>(0.03 * kInchesPerMetre * 600 + 0.5));
}

TEST_F(PageLayoutTest, EachSheetMapsItsPartOfTheWorld) {
    PageLayout layout(sixSheets());
    layout.isPrinter = true;
    layout.setPage(1, 1);
    EXPECT_DOUBLE_EQ(layout.originX, 190.0);
    EXPECT_DOUBLE_EQ(layout.originY, 30.0);
    EXPECT_DOUBLE_EQ(layout.scaleX, 600 * 0.001 * kInchesPerMetre);
    currentPageLayout = &layout;
    // The world point 100 m right of the sheet's corner is 0.1 m on paper.
    const desktop::Point p = worldToDevice(290.0, 30.0);
    EXPECT_EQ(p.x, static_cast<int>(0.1 * kInchesPerMetre * 600 + 0.5));
    EXPECT_EQ(p.y, 0);
    currentPageLayout = nullptr;
    // Out of range: nothing changes.
    layout.setPage(3, 0);
    EXPECT_DOUBLE_EQ(layout.originX, 190.0);
}

TEST_F(PageLayoutTest, MarginsAndOffsetsMoveTheDeviceOrigin) {
    PrintJobRecord job = sixSheets();
    job.marginLeft = 0.005;
    job.offsetX = 0.01;
    PageLayout layout(job);
    layout.isPrinter = true;
    for (int c = 0; c < 3; ++c) {
        layout.setPage(c, 0);
        EXPECT_EQ(layout.offsetX, 118) << c;
    }
    layout.setPage(0, 0);
    EXPECT_EQ(layout.clipLeft, static_cast<int>(0.015 * kInchesPerMetre * 600));
    layout.setPage(1, 0);
    EXPECT_EQ(layout.clipLeft, 118);
    EXPECT_DOUBLE_EQ(layout.originX, 190.0 - 10.0);
}

TEST_F(PageLayoutTest, BandsBelowTheClipAreNotVisible) {
    PrintJobRecord job = sixSheets();
    job.resolutionX = job.resolutionY = 300;  // a 3D print image at half the printer's resolution
    PageLayout layout(job);
    layout.isPrinter = true;
    layout.setPage(0, 1);  // clip bottom at 709 printer dots
    EXPECT_TRUE(layout.bandVisible(0, 100));
    EXPECT_TRUE(layout.bandVisible(340, 400));
    EXPECT_FALSE(layout.bandVisible(360, 400));
    int w = 0, h = 0;
    ASSERT_TRUE(layout.pageSizePixels(w, h));
    EXPECT_EQ(w, static_cast<int>(300 * 0.19 * kInchesPerMetre));
    layout.isPrinter = false;
    EXPECT_FALSE(layout.bandVisible(0, 100));
    EXPECT_FALSE(layout.pageSizePixels(w, h));
}

// The writer as a record of what it was given.
struct RecordingWriter : PictureWriter {
    bool begin(int r) override {
        rows = r;
        return true;
    }
    bool writeRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        bytes.insert(bytes.end(), {r, g, b});
        return true;
    }
    bool writeIndex(std::uint8_t i) override {
        bytes.push_back(i);
        return true;
    }
    bool finish() override {
        ++finished;
        return true;
    }
    int rows = 0, finished = 0;
    std::vector<std::uint8_t> bytes;
};

// A bottom-up DIB band of 2 x 2 pixels whose top-left pixel is (1, 2, 3) or
// index 7.
desktop::HBITMAP band(int bits) {
    desktop::BITMAPINFO info;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = static_cast<std::uint16_t>(bits);
    void* pixels = nullptr;
    desktop::HBITMAP b = desktop::CreateDIBSection(nullptr, &info, desktop::DIB_RGB_COLORS, &pixels);
    desktop::BITMAP facts;
    desktop::GetObject(b, sizeof facts, &facts);
    auto* top = static_cast<std::uint8_t*>(pixels) + facts.bmWidthBytes;  // the last stored row
    if (bits == 32) {
        top[0] = 3;  // blue, green, red
        top[1] = 2;
        top[2] = 1;
    } else if (bits == 8) {
        top[0] = 7;
    }
    return b;
}

TEST_F(PageLayoutTest, PictureBandsAreWrittenAsColoursOrIndexesFromTheTop) {
    struct Case {
        int bits;
        bool ok;
        std::vector<std::uint8_t> firstBytes;
    } cases[] = {{32, true, {1, 2, 3}}, {8, true, {7}}, {24, false, {}}};
    for (const Case& c : cases) {
        RecordingWriter writer;
        PictureTarget target(writer);
        target.height = 2 / (72 * kInchesPerMetre);  // two rows at 72 dpi
        target.resolutionY = 72;
        desktop::HBITMAP b = band(c.bits);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(target.blitBand(b, {0, 0, 2, 2}), c.ok) << c.bits;
        if (c.ok) {
            EXPECT_EQ(writer.rows, 2);
            EXPECT_EQ(writer.finished, 1) << "the last row finishes the picture";
            EXPECT_EQ(target.rowsWritten, -1);
            ASSERT_GE(writer.bytes.size(), c.firstBytes.size());
            EXPECT_TRUE(std::equal(c.firstBytes.begin(), c.firstBytes.end(), writer.bytes.begin()));
            EXPECT_EQ(writer.bytes.size(), c.firstBytes.size() * 4);
        }
        desktop::DeleteObject(b);
    }
}

}  // namespace
