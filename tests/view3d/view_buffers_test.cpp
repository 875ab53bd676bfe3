#include "view3d/view_buffers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/commands.h"
#include "database/document_record.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "planview/drawing_primitives.h"
#include "support/plan_view_window.h"
#include "view3d/render_state.h"

namespace {

using desktop::Color;
using desktop::rgb;

Color paletteRgb(int index) {
    std::uint8_t r = 0, g = 0, b = 0;
    lookupPaletteRGB(index, r, g, b);
    return rgb(r, g, b);
}

// The 32-bit pixel (x, image row y) as a colour.
Color pixel32(const DibBitmap& image, int x, int y) {
    const std::uint8_t* p = image.rowBits(y) + 4 * x;
    return rgb(p[2], p[1], p[0]);
}

void setPixel32(DibBitmap& image, int x, int y, int r, int g, int b) {
    std::uint8_t* p = image.rowBits(y) + 4 * x;
    p[0] = static_cast<std::uint8_t>(b);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(r);
}

// A sink that takes nothing: its presence in the renderer state is what
// marks a print or export render as running.
class IdleSink : public RenderSink {
public:
    bool isReady() override { return true; }
    bool getSize(int& width, int& height) override {
        width = height = 1;
        return true;
    }
    bool wantsBand(int, int) override { return true; }
    bool takeBand(DibBitmap*, const desktop::Rect*) override { return true; }
};

// A current document with its 3D view buffers and a headless window as the
// drawing target (one pixel of the window per image pixel).
class ViewBuffersTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = new DocumentRecord;
        currentDocument = doc_;
        ASSERT_TRUE(window_.open(doc_, "ViewBuffersTest"));
        create3DViewBuffers(doc_);
    }
    void TearDown() override {
        renderState.sink = nullptr;
        release3DViewBuffers(doc_);
        window_.close();
        releaseDocumentViewBitmaps(doc_);
        releaseDocumentPaper(doc_);
        releaseDocumentViews(doc_);
        currentDocument = nullptr;
        delete doc_;
    }

    // Gives the three images the size w x h as a render does: images filled
    // with their first colours, masks all set, then the pixels drawn by the
    // render cleared in every mask.
    void renderLike(int w, int h, const std::vector<std::pair<int, int>>& drawn) {
        View3DBuffers& b = doc_->view3D;
        for (DibBitmap* image : {&b.mesh, &b.contour, &b.shaded}) {
            const int depth = image->bitDepth;
            image->destroy();
            ASSERT_TRUE(image->create(w, h, depth));
        }
        b.mesh.fill(kMeshColour);
        b.contour.fill(kContourColour);
        b.shaded.fill(0x102030);
        for (BitPlane* mask : {b.meshMask.get(), b.contourMask.get(), b.shadedMask.get()}) {
            ASSERT_TRUE(mask->create(w, h));
            for (auto [x, y] : drawn) mask->clearBit(x, y);
            ASSERT_TRUE(mask->release());
        }
        set3DViewValid(kView3DValid);
    }

    static constexpr int kMeshColour = 7;
    static constexpr int kContourColour = 9;
    DocumentRecord* doc_ = nullptr;
    PlanViewWindow window_{60, 40};
};

TEST(DibBitmapTest, RowsArePaddedToWholeWords) {
    struct Case {
        int width, height, depth, stride;
    };
    const Case cases[] = {{1, 1, 32, 4}, {3, 1, 8, 4}, {5, 2, 32, 20},
                          {4, 2, 8, 4},  {5, 1, 8, 8}, {7, 3, 8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth);
        DibBitmap image;
        ASSERT_TRUE(image.create(c.width, c.height, c.depth));
        EXPECT_EQ(image.stride, c.stride);
        EXPECT_EQ(image.depth(), c.depth);
        // Image row 0 is the last row in memory.
        EXPECT_EQ(image.rowBits(0), image.bits + (c.height - 1) * c.stride);
        EXPECT_EQ(image.rowBits(c.height - 1), image.bits);
        EXPECT_EQ(image.rowBits(c.height), nullptr);
        image.destroy();
        EXPECT_EQ(image.depth(), -1);
        EXPECT_EQ(image.hdc, nullptr);
    }
}

TEST(DibBitmapTest, ARowIsCountedFromTheBottomOfTheBitsAndIsNullOutsideThem) {
    std::uint8_t pixels[3 * 12] = {};
    DibBitmap image{.bits = pixels, .width = 3, .height = 3, .bitDepth = 32, .stride = 12};
    struct Case {
        int row;
        std::ptrdiff_t offset;  // -1: no row
    };
    const Case cases[] = {{0, 24}, {1, 12}, {2, 0}, {3, -1}, {-1, -1}, {INT32_MIN, -1}, {INT32_MAX, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        EXPECT_EQ(image.rowBits(c.row), c.offset < 0 ? nullptr : pixels + c.offset);
    }
    // Without bits there is no row at all.
    image.bits = nullptr;
    for (int row : {0, 1, 2}) EXPECT_EQ(image.rowBits(row), nullptr);
}

TEST(DibBitmapTest, OnlyDepthsEightAndThirtyTwoAreMade) {
    for (int depth : {1, 16, 24}) {
        DibBitmap image;
        EXPECT_FALSE(image.create(4, 4, depth));
        EXPECT_EQ(image.depth(), -1);
        EXPECT_EQ(image.hdc, nullptr);
    }
    // A size the DIB section refuses leaves a bitmap without bits.
    DibBitmap empty;
    EXPECT_FALSE(empty.create(0, 5, 32));
    EXPECT_EQ(empty.depth(), -1);
    empty.destroy();
}

// Images whose row or byte count does not fit in 32 bits are refused before
// anything is made: the bitmap keeps no bits, and fill and blit leave it.
TEST(DibBitmapTest, ImagesTooLargeForTheirByteCountAreRefused) {
    struct Case {
        int width, height, depth;
    } cases[] = {
        {65536, 65536, 8},   // 2^32 bytes: the byte count wraps to 0 in 32 bits
        {46341, 46341, 8},   // 2,147,488,284 bytes, just over
        {23171, 23171, 32},  // the same at 32 bits
        {600000000, 1, 32},  // a row of 2.4e9 bytes: the stride itself does not fit
        {-8, 4, 8},         {8, -4, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth);
        DibBitmap image;
        EXPECT_FALSE(image.create(c.width, c.height, c.depth));
        EXPECT_EQ(image.depth(), -1);
        EXPECT_EQ(image.hdc, nullptr);
        EXPECT_EQ(image.bitmap, nullptr);
        image.fill(0x123456);
        image.blit(0, 0);
        image.stretchBlit(0, 0, 10, 10);
        EXPECT_EQ(image.bits, nullptr);
        image.destroy();
    }
    EXPECT_EQ(DibBitmap::strideFor(600000000, 32), -1);
    EXPECT_EQ(DibBitmap::strideFor(536870911, 32), 2147483644);
}

TEST(DibBitmapTest, FillWritesTheIndexOrTheColourIntoEveryPixel) {
    DibBitmap indexed;
    ASSERT_TRUE(indexed.create(3, 2, 8));
    indexed.fill(0x1234);  // the low byte
    for (int i = 0; i < 2 * indexed.stride; ++i) EXPECT_EQ(indexed.bits[i], 0x34) << i;
    DibBitmap colour;
    ASSERT_TRUE(colour.create(2, 2, 32));
    colour.fill(0xC08040);  // red C0, green 80, blue 40
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(colour.bits[4 * i], 0x40);
        EXPECT_EQ(colour.bits[4 * i + 1], 0x80);
        EXPECT_EQ(colour.bits[4 * i + 2], 0xC0);
    }
    indexed.destroy();
    colour.destroy();
}

TEST(DibBitmapTest, AssignHandsOverEverythingButThePreviousBitmap) {
    DibBitmap source;
    ASSERT_TRUE(source.create(5, 2, 8));
    DibBitmap target;
    desktop::HBITMAP own = desktop::CreateBitmap(1, 1, 1, 32, nullptr);
    target.previousBitmap = own;
    target.assign(source);
    EXPECT_EQ(target.hdc, source.hdc);
    EXPECT_EQ(target.bitmap, source.bitmap);
    EXPECT_EQ(target.bits, source.bits);
    EXPECT_EQ(target.width, 5);
    EXPECT_EQ(target.height, 2);
    EXPECT_EQ(target.stride, 8);
    EXPECT_EQ(target.depth(), 8);
    EXPECT_EQ(target.previousBitmap, own);
    source.destroy();
    desktop::DeleteObject(own);
}

TEST(BitPlaneTest, MaskBitsRunFromTheMostSignificantBitOfEachByte) {
    BitPlane mask;
    ASSERT_TRUE(mask.create(10, 3));
    EXPECT_EQ(mask.bitCount, 30);
    ASSERT_EQ(mask.byteCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mask.bits[i], 0xFF);
    // Pixel (1, 1) is bit 11: the bit of value 16 in byte 1.
    mask.clearBit(1, 1);
    EXPECT_EQ(mask.bits[1], 0xEF);
    EXPECT_FALSE(mask.testBit(1, 1));
    EXPECT_TRUE(mask.testBit(0, 1));
    // Pixel (0, 0) is the top bit of byte 0.
    mask.clearBit(0, 0);
    EXPECT_EQ(mask.bits[0], 0x7F);
    EXPECT_TRUE(mask.release());
}

TEST(BitPlaneTest, StatesRefuseTheStepsThatDoNotFollow) {
    BitPlane mask;
    EXPECT_EQ(mask.state, BitPlane::State::idle);
    EXPECT_FALSE(mask.release());  // idle
    ASSERT_TRUE(mask.create(4, 4));
    EXPECT_EQ(mask.state, BitPlane::State::writing);
    EXPECT_EQ(mask.storage.lockCount, 1);
    EXPECT_FALSE(mask.create(8, 8));  // not idle: nothing changes
    EXPECT_EQ(mask.width, 4);
    EXPECT_FALSE(mask.beginRead());
    EXPECT_TRUE(mask.release());
    EXPECT_EQ(mask.bits, nullptr);
    EXPECT_EQ(mask.storage.lockCount, 0);
    ASSERT_TRUE(mask.beginRead());
    EXPECT_EQ(mask.state, BitPlane::State::reading);
    EXPECT_NE(mask.bits, nullptr);
    EXPECT_EQ(mask.bits[0], 0xFF);  // the rendered bits are kept
    EXPECT_FALSE(mask.create(2, 2));
    EXPECT_TRUE(mask.release());
    EXPECT_EQ(mask.state, BitPlane::State::idle);
}

// A mask whose bit count does not fit in 32 bits is refused before anything
// is allocated, and stays idle.
TEST(BitPlaneTest, MasksTooLargeForTheirBitCountAreRefused) {
    struct Case {
        int width, height;
    } cases[] = {{65536, 65536}, {70000, 40000}, {2, 1073741824}, {-1, 5}, {5, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        BitPlane mask;
        EXPECT_FALSE(mask.create(c.width, c.height));
        EXPECT_EQ(mask.state, BitPlane::State::idle);
        EXPECT_EQ(mask.byteCount(), 0);
        EXPECT_EQ(mask.bits, nullptr);
        EXPECT_EQ(mask.storage.lockCount, 0);
        // Still usable at a size that fits.
        ASSERT_TRUE(mask.create(3, 3));
        EXPECT_EQ(mask.bitCount, 9);
        EXPECT_TRUE(mask.release());
    }
}

TEST(BitPlaneTest, UnbalancedLocksAreReportedAndTheOperationGoesOn) {
    BitPlane mask;
    mask.allocate(20, false);
    EXPECT_EQ(mask.byteCount(), 3);
    // An unlock without a lock leaves the count alone.
    mask.unlock();
    EXPECT_EQ(mask.storage.lockCount, 0);
    EXPECT_EQ(mask.bits, nullptr);
    // Two locks, then a reallocation: the locks are given back first.
    mask.lock();
    ASSERT_NE(mask.lock(), nullptr);
    EXPECT_EQ(mask.storage.lockCount, 2);
    mask.allocate(9, true);
    EXPECT_EQ(mask.storage.lockCount, 0);
    EXPECT_EQ(mask.bits, nullptr);
    ASSERT_EQ(mask.byteCount(), 2);
    const auto* bytes = static_cast<const std::uint8_t*>(mask.storage.data);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    // One lock still held when the plane goes: its destructor gives it back.
    mask.lock();
}

TEST(LookupPaletteTest, ReadsEntriesAndLeavesOutputsAloneOutsideThePalette) {
    ensureProgramResources();
    ASSERT_TRUE(loadPaletteTable());
    struct Case {
        int index;
        int r, g, b;
    };
    // Entry 0 is white, 1 black; 128 + 25 r + 5 g + b is the colour cube.
    const Case cases[] = {{0, 255, 255, 255},
                          {1, 0, 0, 0},
                          {128, 0, 0, 0},
                          {128 + 31, 87, 87, 87},
                          {252, 255, 255, 255},
                          {128 + 25 * 4, 255, 0, 0},
                          {128 + 5 * 2 + 3, 0, 149, 204}};
    for (const Case& c : cases) {
        std::uint8_t r = 1, g = 2, b = 3;
        lookupPaletteRGB(c.index, r, g, b);
        EXPECT_EQ(rgb(r, g, b), rgb(c.r, c.g, c.b)) << c.index;
    }
    for (int index : {256, -1, 1000}) {
        std::uint8_t r = 11, g = 22, b = 33;
        lookupPaletteRGB(index, r, g, b);
        EXPECT_EQ(rgb(r, g, b), rgb(11, 22, 33)) << index;
    }
}

TEST_F(ViewBuffersTest, ANewDocumentHasSmallImagesIdleMasksAndNoValidView) {
    const View3DBuffers& b = doc_->view3D;
    EXPECT_EQ(is3DViewValid(), kView3DInvalid);
    EXPECT_EQ(b.mesh.depth(), 8);
    EXPECT_EQ(b.contour.depth(), 8);
    EXPECT_EQ(b.shaded.depth(), 32);
    for (const DibBitmap* image : {&b.mesh, &b.contour, &b.shaded}) {
        EXPECT_EQ(image->width, 1);
        EXPECT_EQ(image->height, 1);
        EXPECT_NE(image->hdc, nullptr);
    }
    for (const BitPlane* mask : {b.meshMask.get(), b.contourMask.get(), b.shadedMask.get()}) {
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->state, BitPlane::State::idle);
    }
    EXPECT_EQ(view3DImage(doc_, 3), &b.mesh);
    EXPECT_EQ(view3DImage(doc_, 5), &b.contour);
    EXPECT_EQ(view3DImage(doc_, 6), &b.shaded);
    for (int kind : {2, 4, 7}) EXPECT_EQ(view3DImage(doc_, kind), nullptr);

    release3DViewBuffers(doc_);
    EXPECT_EQ(b.shaded.depth(), -1);
    EXPECT_EQ(b.mesh.hdc, nullptr);
    EXPECT_EQ(b.meshMask, nullptr);
    release3DViewBuffers(doc_);  // a second release finds nothing to free
}

TEST_F(ViewBuffersTest, TheValidFlagBelongsToTheCurrentDocument) {
    set3DViewValid(kView3DBackgroundChanged);
    EXPECT_EQ(is3DViewValid(), -1);
    EXPECT_EQ(doc_->view3D.valid, -1);
    currentDocument = nullptr;
    set3DViewValid(kView3DValid);  // nothing to mark
    EXPECT_EQ(is3DViewValid(), kView3DInvalid);
    EXPECT_FALSE(blit3DImage());
    currentDocument = doc_;
    EXPECT_EQ(is3DViewValid(), -1);
}

TEST_F(ViewBuffersTest, BlitImageRepaintsOnlyTheMaskedPixels) {
    renderLike(4, 3, {{0, 0}, {3, 2}, {1, 1}});
    doc_->paper.view3D = 5;
    const Color background = paletteRgb(5);
    set3DViewValid(kView3DBackgroundChanged);
    ASSERT_TRUE(blit3DImage());
    EXPECT_EQ(is3DViewValid(), kView3DValid);
    const View3DBuffers& b = doc_->view3D;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool drawn = (x == 0 && y == 0) || (x == 3 && y == 2) || (x == 1 && y == 1);
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            EXPECT_EQ(b.mesh.rowBits(y)[x], drawn ? kMeshColour : 5);
            EXPECT_EQ(b.contour.rowBits(y)[x], drawn ? kContourColour : 5);
            EXPECT_EQ(pixel32(b.shaded, x, y), drawn ? rgb(0x10, 0x20, 0x30) : background);
        }
    for (const BitPlane* mask : {b.meshMask.get(), b.contourMask.get(), b.shadedMask.get()})
        EXPECT_EQ(mask->state, BitPlane::State::idle);
}

TEST_F(ViewBuffersTest, BlitImageWritesTheIndexIntoADitheredShadedImage) {
    renderLike(3, 2, {{2, 1}});
    View3DBuffers& b = doc_->view3D;
    b.shaded.destroy();
    ASSERT_TRUE(b.shaded.create(3, 2, 8));
    b.shaded.fill(200);
    doc_->paper.view3D = 12;
    ASSERT_TRUE(blit3DImage());
    EXPECT_EQ(b.shaded.rowBits(1)[2], 200);
    EXPECT_EQ(b.shaded.rowBits(0)[0], 12);
    EXPECT_EQ(b.shaded.rowBits(1)[1], 12);
}

TEST_F(ViewBuffersTest, BlitImageIsRefusedWhileASinkRenderRuns) {
    renderLike(2, 2, {});
    doc_->paper.view3D = 5;
    set3DViewValid(kView3DBackgroundChanged);
    IdleSink sink;
    renderState.sink = &sink;
    EXPECT_FALSE(blit3DImage());
    renderState.sink = nullptr;
    EXPECT_EQ(is3DViewValid(), kView3DBackgroundChanged);
    EXPECT_EQ(doc_->view3D.mesh.rowBits(0)[0], kMeshColour);
    EXPECT_EQ(pixel32(doc_->view3D.shaded, 1, 1), rgb(0x10, 0x20, 0x30));
}

TEST_F(ViewBuffersTest, BlitImageLeavesAnImageWhoseMaskARenderHolds) {
    renderLike(2, 2, {});
    doc_->paper.view3D = 5;
    ASSERT_TRUE(doc_->view3D.contourMask->create(2, 2));
    ASSERT_TRUE(blit3DImage());
    EXPECT_EQ(doc_->view3D.contour.rowBits(0)[0], kContourColour);
    EXPECT_EQ(doc_->view3D.mesh.rowBits(0)[0], 5);
    EXPECT_EQ(doc_->view3D.contourMask->state, BitPlane::State::writing);
    doc_->view3D.contourMask->release();
}

TEST_F(ViewBuffersTest, ImagesShowTopRowFirstOnTheDrawingTarget) {
    // The 32-bit image: row 0 at the top, blue-green-red bytes.
    DibBitmap shaded;
    ASSERT_TRUE(shaded.create(3, 2, 32));
    shaded.fill(0x000000);
    setPixel32(shaded, 0, 0, 255, 0, 0);
    setPixel32(shaded, 2, 1, 0, 0, 255);
    shaded.blit(10, 5);
    EXPECT_EQ(desktop::GetPixel(currentDrawingDC, 10, 5), rgb(255, 0, 0));
    EXPECT_EQ(desktop::GetPixel(currentDrawingDC, 12, 6), rgb(0, 0, 255));
    EXPECT_EQ(desktop::GetPixel(currentDrawingDC, 11, 5), rgb(0, 0, 0));
    // The 8-bit image shows the palette's colours.
    DibBitmap mesh;
    ASSERT_TRUE(mesh.create(2, 2, 8));
    mesh.fill(1);
    mesh.rowBits(0)[1] = 128 + 25 * 4;  // pure red of the colour cube
    mesh.blit(30, 20);
    EXPECT_EQ(desktop::GetPixel(currentDrawingDC, 31, 20), rgb(255, 0, 0));
    EXPECT_EQ(desktop::GetPixel(currentDrawingDC, 30, 21), paletteRgb(1));
    // Stretched to twice the size into a rectangle.
    shaded.stretchBlit(40, 10, 46, 14);
    EXPECT_EQ(desktop::GetPixel(currentDrawingDC, 41, 11), rgb(255, 0, 0));
    EXPECT_EQ(desktop::GetPixel(currentDrawingDC, 45, 13), rgb(0, 0, 255));
    EXPECT_EQ(desktop::GetPixel(currentDrawingDC, 42, 10), rgb(0, 0, 0));
    shaded.destroy();
    mesh.destroy();
}

TEST_F(ViewBuffersTest, ANewBackgroundColourOnlyAsksForTheMaskedRepaint) {
    // In the plan view the flag changes without a redraw.
    doc_->viewKind = 2;
    set3DViewValid(kView3DValid);
    set3DPaperColour(17);
    EXPECT_EQ(doc_->paper.view3D, 17);
    EXPECT_EQ(is3DViewValid(), kView3DBackgroundChanged);
    // An image that is not finished stays to be rendered.
    set3DViewValid(kView3DInvalid);
    set3DPaperColour(18);
    EXPECT_EQ(is3DViewValid(), kView3DInvalid);
}

}  // namespace
