// The page layout of a print job: sheet origins, device offsets and the clip
// of the last column and row; and the picture target's band output.
#include "planview/page_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "desktop/gdi.h"
#include "planview/planview_fixture.h"
#include "view3d/view_buffers.h"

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
    // The 3D renderer projects through the sink's origin and scales: the
    // same as the page's.
    const RenderSink& sink = layout;
    EXPECT_DOUBLE_EQ(sink.originX, 190.0);
    EXPECT_DOUBLE_EQ(sink.originY, 30.0);
    EXPECT_DOUBLE_EQ(sink.scaleX, layout.scaleX);
    EXPECT_DOUBLE_EQ(sink.scaleY, layout.scaleY);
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
    EXPECT_TRUE(layout.wantsBand(0, 100));
    EXPECT_TRUE(layout.wantsBand(340, 400));
    EXPECT_FALSE(layout.wantsBand(360, 400));
    int w = 0, h = 0;
    ASSERT_TRUE(layout.getSize(w, h));
    EXPECT_EQ(w, static_cast<int>(300 * 0.19 * kInchesPerMetre));
    layout.isPrinter = false;
    EXPECT_FALSE(layout.wantsBand(0, 100));
    EXPECT_FALSE(layout.getSize(w, h));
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

// A band of 2 x 2 pixels whose top-left pixel is (1, 2, 3) or index 7; a
// depth other than 8 or 32 leaves the bitmap without pixels.
void paintBand(DibBitmap& band, int bits) {
    band.create(2, 2, bits);
    if (!band.bits) return;
    auto* top = static_cast<std::uint8_t*>(band.bits) + band.stride;  // the last stored row
    if (bits == 32) {
        top[0] = 3;  // blue, green, red
        top[1] = 2;
        top[2] = 1;
    } else {
        top[0] = 7;
    }
}

// A picture of two rows and columns at 72 dpi.
PictureExportSink twoByTwo(PictureWriter* writer) {
    PictureExportSink sink(writer);
    sink.width = sink.height = 2 / (72 * kInchesPerMetre);
    sink.resolutionX = sink.resolutionY = 72;
    return sink;
}

TEST_F(PageLayoutTest, PictureBandsAreWrittenAsColoursOrIndexesFromTheTop) {
    struct Case {
        int bits;
        bool ok;
        std::vector<std::uint8_t> firstBytes;
    } cases[] = {{32, true, {1, 2, 3}}, {8, true, {7}}, {24, false, {}}};
    for (const Case& c : cases) {
        RecordingWriter writer;
        PictureExportSink sink = twoByTwo(&writer);
        DibBitmap b;
        paintBand(b, c.bits);
        const desktop::Rect rows{0, 0, 2, 2};
        EXPECT_EQ(sink.takeBand(&b, &rows), c.ok) << c.bits;
        if (c.ok) {
            EXPECT_EQ(writer.rows, 2);
            EXPECT_EQ(writer.finished, 1) << "the last row finishes the picture";
            EXPECT_EQ(sink.rowsWritten, -1);
            ASSERT_GE(writer.bytes.size(), c.firstBytes.size());
            EXPECT_TRUE(std::equal(c.firstBytes.begin(), c.firstBytes.end(), writer.bytes.begin()));
            EXPECT_EQ(writer.bytes.size(), c.firstBytes.size() * 4);
        }
        b.destroy();
    }
}

TEST_F(PageLayoutTest, APictureIsFinishedOnlyAfterItsLastBand) {
    RecordingWriter writer;
    PictureExportSink sink = twoByTwo(&writer);
    DibBitmap row;
    row.create(2, 1, 8);
    const desktop::Rect first{0, 0, 2, 1}, second{0, 1, 2, 2};
    ASSERT_TRUE(sink.takeBand(&row, &first));
    EXPECT_EQ(writer.finished, 0);
    EXPECT_EQ(sink.rowsWritten, 1);
    ASSERT_TRUE(sink.takeBand(&row, &second));
    EXPECT_EQ(writer.finished, 1);
    EXPECT_EQ(writer.bytes.size(), 4u);
    row.destroy();
}

TEST_F(PageLayoutTest, APictureSinkIsReadyOnlyWithAWriterASizeAndResolutions) {
    RecordingWriter writer;
    struct Case {
        bool writer;
        double metres;
        int dpi;
        bool ready;
    } cases[] = {{true, 0.1, 72, true}, {false, 0.1, 72, false}, {true, 0.0, 72, false}, {true, 0.1, 0, false}};
    for (const Case& c : cases) {
        PictureExportSink sink(c.writer ? &writer : nullptr);
        sink.width = sink.height = c.metres;
        sink.resolutionX = sink.resolutionY = c.dpi;
        EXPECT_EQ(sink.isReady(), c.ready);
        int w = 0, h = 0;
        EXPECT_EQ(sink.getSize(w, h), c.ready);
        EXPECT_TRUE(sink.wantsBand(0, 10));
    }
    // The size is rounded: 0.1 m at 72 dpi is 283.46 pixels.
    PictureExportSink sink(&writer);
    sink.width = 0.1;
    sink.height = 0.1;
    sink.resolutionX = 72;
    sink.resolutionY = 300;
    int w = 0, h = 0;
    ASSERT_TRUE(sink.getSize(w, h));
    EXPECT_EQ(w, 283);
    EXPECT_EQ(h, 1181);  // 1181.10
}

// A side of more than 65,535 pixels is refused before anything is rendered
// or allocated for it.
TEST_F(PageLayoutTest, APictureSideOverSixtyFiveThousandPixelsIsRefused) {
    RecordingWriter writer;
    struct Case {
        double widthPixels, heightPixels;
        bool ready;
    } cases[] = {{65535, 10, true},  {10, 65535, true}, {65536, 10, false},
                 {10, 65536, false}, {1e12, 10, false}, {1e300, 1e300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widthPixels << " x " << c.heightPixels);
        PictureExportSink sink(&writer);
        sink.resolutionX = sink.resolutionY = 72;
        sink.width = c.widthPixels / (72 * kInchesPerMetre);
        sink.height = c.heightPixels / (72 * kInchesPerMetre);
        EXPECT_EQ(sink.isReady(), c.ready);
        int w = 0, h = 0;
        EXPECT_EQ(sink.getSize(w, h), c.ready);
        if (c.ready) {
            EXPECT_EQ(w, static_cast<int>(c.widthPixels));
            EXPECT_EQ(h, static_cast<int>(c.heightPixels));
        }
    }
    EXPECT_EQ(writer.rows, 0) << "no picture was begun";
}

// A failing writer ends the picture and refuses the band.
TEST_F(PageLayoutTest, AWriterFailureRefusesTheBand) {
    struct FailingWriter : RecordingWriter {
        bool writeIndex(std::uint8_t) override { return false; }
    } writer;
    PictureExportSink sink = twoByTwo(&writer);
    DibBitmap b;
    paintBand(b, 8);
    const desktop::Rect rows{0, 0, 2, 2};
    EXPECT_FALSE(sink.takeBand(&b, &rows));
    EXPECT_EQ(writer.finished, 1);
    EXPECT_EQ(sink.rowsWritten, -1);
    b.destroy();
}

}  // namespace
