// The shaded renderer from end to end on a small real scene: a site of 40 m x
// 30 m with a flat terrain grid and a square plateau 5 m above it, seen from
// straight above. A sink assembles the bands it is given; the colours at
// known spots must come from the ramps of the features there. The same
// scene without a sink renders into the document's 3D view buffers; Esc and
// the arrow keys end the run through the cancel poll.
#include "view3d/shaded_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <cstdint>
#include <set>
#include <vector>

#include "database/document_fixture.h"
#include "database/site_boundary.h"
#include "desktop/backend.h"
#include "desktop/messages.h"
#include "desktop/printing.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "planview/print_model.h"
#include "planview/printing.h"
#include "database/view_mapping.h"
#include "platform/program_resources.h"
#include "render_fixture.h"
#include "support/print_oracle.h"
#include "view3d/render_state.h"
#include "view3d/scene_features.h"
#include "view3d/view_buffers.h"

namespace {

namespace dt = desktop;

constexpr int kBackground = 0;       // white
constexpr int kModelColour = 148;    // the colour cube's pure green
constexpr int kPlateauColour = 228;  // the colour cube's pure red
constexpr double kPixelsPerMetre = 4.0;
// The sink's picture: the site (0..40 x 0..30) with a margin of 5 m.
constexpr int kImageWidth = 200;
constexpr int kImageHeight = 160;

// The sink of these tests: the picture is 50 m x 40 m from (-5, 35) at the
// given pixels per metre.
struct SiteSink : AssemblingSink {
    explicit SiteSink(double pixelsPerMetre = kPixelsPerMetre)
        : AssemblingSink(static_cast<int>(50 * pixelsPerMetre), static_cast<int>(40 * pixelsPerMetre), -5.0,
                         35.0, pixelsPerMetre) {}
};

class Render3DTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        openRenderDocument(doc_, kBackground, kModelColour);
        // Straight from above: the view plane is the site's plan, depth the
        // height.
        const double top[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) doc_->viewMatrix[r][c] = top[r][c];
        doc_->tilt = 81.0;
        doc_->viewKind = 6;
        installSite();
        PlateauItem plateau = squarePlateau(10, 10, 10, 5, 1);
        plateau.props.colour = kPlateauColour;
        append(doc_->plateaus, plateau);
    }
    void TearDown() override {
        closeRenderDocument(doc_);
        DocumentTest::TearDown();
    }

    // The site boundary around (0, 0) .. (40, 30) with a flat 5 x 4 grid at
    // height 0.
    void installSite() {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        initBoundaryRecord(&b);
        const Point3D corners[5] = {{0, 0, 0}, {40, 0, 0}, {40, 30, 0}, {0, 30, 0}, {0, 0, 0}};
        for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
        b.extentMin = Point3D{0, 0, 0};
        b.extentMax = Point3D{40, 30, 5};
        b.gridBColumns = 5;
        b.gridBRows = 4;
        setHandleSize(b.gridBData, (5 + 2) * (4 + 2) * static_cast<std::int32_t>(sizeof(double)));
        doc_->boundaryIndex = append(doc_->boundaries, b);
        doc_->minElevation = 0.0;
        doc_->maxElevation = 5.0;
    }

    static std::set<Rgb> rampOf(int colour) { return shadeRampOf(colour); }
    static Rgb paletteRgb(int index) {
        Rgb c{};
        lookupPaletteRGB(index, c[0], c[1], c[2]);
        return c;
    }
    static void postKey(dt::UINT key) { ASSERT_TRUE(dt::PostMessage(nullptr, dt::WM_KEYDOWN, key, 0)); }

    // A window to render into without a sink: its client area less the
    // scroll bars is the image.
    dt::HWND openViewWindow() {
        dt::WNDCLASS wc;
        wc.lpfnWndProc = dt::DefWindowProc;
        wc.lpszClassName = "Render3DTestView";
        dt::RegisterClass(&wc);
        dt::HWND w = dt::CreateWindow("Render3DTestView", "", dt::WS_POPUP | dt::WS_VISIBLE, 0, 0,
                                      kImageWidth + 18, kImageHeight + 18, nullptr, nullptr, nullptr, nullptr);
        selectDrawTarget(w, 0);
        return w;
    }
};

TEST_F(Render3DTest, ASmallSceneRendersIntoTheSinkBandByBand) {
    SiteSink sink;
    ASSERT_EQ(render3d(&sink), 1);
    // 200 pixels wide at complexity 16 + plateau-table outlines: bands of
    // several hundred rows, so the picture may come in one band; every row
    // is covered once, in order.
    ASSERT_FALSE(sink.bands.empty());
    int next = 0;
    for (const dt::Rect& r : sink.bands) {
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, kImageWidth);
        EXPECT_EQ(r.top, next);
        next = r.bottom;
    }
    EXPECT_EQ(next, kImageHeight);

    const std::set<Rgb> plateau = rampOf(kPlateauColour), terrain = rampOf(kModelColour);
    EXPECT_TRUE(plateau.count(sink.at(15, 15))) << "the plateau's top, in its colour";
    EXPECT_TRUE(terrain.count(sink.at(35, 5))) << "the terrain, in the model colour";
    EXPECT_TRUE(terrain.count(sink.at(5, 25)));
    EXPECT_EQ(sink.at(-3, 15), paletteRgb(kBackground)) << "outside the site";
    EXPECT_EQ(sink.at(20, 33), paletteRgb(kBackground));
    EXPECT_EQ(is3DViewValid(), 0) << "a sink render leaves the document's view alone";
}

TEST_F(Render3DTest, TheMeshViewShowsTheGridAndTheOutlinesAsLines) {
    doc_->viewKind = 3;
    SiteSink sink;
    ASSERT_EQ(render3d(&sink), 1);
    // One row across the lower terrain (y = 5): lines at the cell borders
    // x = 10, 20, 30 (cells 10 m = 40 pixels wide), background between.
    int lines = 0;
    const int py = static_cast<int>((35.0 - 5.0) * kPixelsPerMetre);
    for (int px = 0; px < kImageWidth; ++px)
        if (sink.image[py][px][0] == kModelColour) ++lines;
    EXPECT_GE(lines, 3);
    EXPECT_LE(lines, 8);
    EXPECT_EQ(sink.at(15, 5)[0], kBackground) << "inside a cell";
    EXPECT_EQ(sink.at(25, 5)[0], kBackground);
}

// At 24 pixels per metre the picture is 1200 x 960 pixels: bands of
// trunc(1.98 x 80000 / 1200) = 132 rows (the scene's complexity is 16), so 8
// bands.
constexpr double kFinePixelsPerMetre = 24.0;

TEST_F(Render3DTest, BandsOutsideWhatTheSinkWantsAreNeitherRenderedNorCounted) {
    SiteSink sink(kFinePixelsPerMetre);
    sink.wantedTop = 300;
    sink.wantedBottom = 400;
    ASSERT_EQ(render3d(&sink), 1);
    ASSERT_EQ(sink.bands.size(), 2u) << "rows 264-395 and 396-527";
    EXPECT_EQ(sink.bands[0].top, 264);
    EXPECT_EQ(sink.bands[1].bottom, 528);
    EXPECT_EQ(renderState.progressTotal, 2 * 16) << "the progress counts only those bands";
}

TEST_F(Render3DTest, ASinkRefusingABandEndsTheRenderWithItsEarlierBandsKept) {
    SiteSink probe(kFinePixelsPerMetre);
    ASSERT_EQ(render3d(&probe), 1);
    ASSERT_EQ(probe.bands.size(), 8u);
    SiteSink sink(kFinePixelsPerMetre);
    sink.refuseBand = 2;
    EXPECT_EQ(render3d(&sink), 0);
    EXPECT_EQ(sink.bands.size(), 2u) << "no band after the refused one";
    for (int row : {0, 131}) EXPECT_EQ(sink.image[row], probe.image[row]) << "the first band stays";
    EXPECT_EQ(sink.image[500][600], (Rgb{1, 2, 3})) << "nothing after the refusal";
}

TEST_F(Render3DTest, EscFillsTheImagesWithTheBackgroundAndLeavesTheViewInvalid) {
    dt::HWND window = openViewWindow();
    set3DViewValid(1);
    postKey(dt::VK_ESCAPE);
    EXPECT_EQ(render3d(nullptr), 0);
    EXPECT_EQ(is3DViewValid(), 0);
    const Rgb white = paletteRgb(kBackground);
    for (DibBitmap* image : {&doc_->view3D.mesh, &doc_->view3D.contour, &doc_->view3D.shaded}) {
        ASSERT_NE(image->bits, nullptr);
        EXPECT_EQ(image->width, kImageWidth);
        EXPECT_EQ(image->height, kImageHeight);
        const auto* bits = static_cast<const std::uint8_t*>(image->bits);
        int notBackground = 0;
        for (int y = 0; y < image->height; ++y) {
            const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * image->stride;
            for (int x = 0; x < image->width; ++x) {
                const bool same = image->bitDepth == 8
                                      ? row[x] == kBackground
                                      : Rgb{row[4 * x + 2], row[4 * x + 1], row[4 * x]} == white;
                if (!same) ++notBackground;
            }
        }
        EXPECT_EQ(notBackground, 0) << image->bitDepth;
    }
    // The next render, not cancelled, completes and makes the view valid.
    EXPECT_EQ(render3d(nullptr), 1);
    EXPECT_EQ(is3DViewValid(), 1);
    dt::DestroyWindow(window);
}

// Whether every pixel of the document's three images shows the background.
bool imagesShowOnlyTheBackground(DocumentRecord* doc, const Rgb& background, int index) {
    for (DibBitmap* image : {&doc->view3D.mesh, &doc->view3D.contour, &doc->view3D.shaded}) {
        if (!image->bits) return false;
        for (int y = 0; y < image->height; ++y) {
            const std::uint8_t* row = image->rowBits(y);
            for (int x = 0; x < image->width; ++x) {
                const bool same = image->bitDepth == 8
                                      ? row[x] == index
                                      : Rgb{row[4 * x + 2], row[4 * x + 1], row[4 * x]} == background;
                if (!same) return false;
            }
        }
    }
    return true;
}

// A terrain height or a view angle that is no number fails the render: the
// images show the background, the view stays invalid and a sink gets no band.
TEST_F(Render3DTest, HeightsOrAnglesThatAreNoNumbersFailTheRender) {
    dt::HWND window = openViewWindow();
    std::int32_t nx = 0, ny = 0;
    double* heights = handleData<double>(terrainHeightGrid(nx, ny));
    ASSERT_NE(heights, nullptr);
    const std::int64_t middle = (2 + 1) * (ny + 2) + 2;
    struct Case {
        const char* what;
        double height, tilt;
    } cases[] = {{"NaN height", NAN, 81.0},
                 {"infinite height", INFINITY, 81.0},
                 {"NaN tilt", 0.0, NAN},
                 {"infinite tilt", 0.0, -INFINITY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(render3d(nullptr), 1) << "a sound scene first";
        heights[middle] = c.height;
        doc_->tilt = c.tilt;
        EXPECT_EQ(render3d(nullptr), 0);
        EXPECT_EQ(is3DViewValid(), 0);
        EXPECT_TRUE(imagesShowOnlyTheBackground(doc_, paletteRgb(kBackground), kBackground));
        SiteSink sink;
        EXPECT_EQ(render3d(&sink), 0);
        EXPECT_TRUE(sink.bands.empty());
        heights[middle] = 0.0;
        doc_->tilt = 81.0;
    }
    EXPECT_EQ(render3d(nullptr), 1) << "mended heights render again";
    dt::DestroyWindow(window);
}

// A sink whose image is too wide for its rows' bytes: the image cannot be
// made, and the render fails before any band is drawn or handed over.
TEST_F(Render3DTest, AnImageTooLargeToBeMadeFailsTheRender) {
    struct WideSink : SiteSink {
        bool getSize(int& w, int& h) override {
            w = 600000000;
            h = 2;
            return true;
        }
    };
    for (int viewKind : {6, 3}) {
        doc_->viewKind = viewKind;
        WideSink sink;
        EXPECT_EQ(render3d(&sink), 0) << viewKind;
        EXPECT_TRUE(sink.bands.empty());
    }
}

TEST_F(Render3DTest, AnArrowKeyEndsTheRunWithItsCode) {
    struct Case {
        dt::UINT key;
        int code;
    } cases[] = {{dt::VK_LEFT, 28}, {dt::VK_RIGHT, 29}, {dt::VK_UP, 30}, {dt::VK_DOWN, 31}};
    for (const Case& c : cases) {
        SiteSink sink;
        postKey(c.key);
        EXPECT_EQ(render3d(&sink), c.code);
        EXPECT_TRUE(sink.bands.empty()) << "nothing handed over";
    }
}

TEST_F(Render3DTest, WithoutASinkTheDocumentsImagesAreRenderedAndTheViewValid) {
    dt::HWND window = openViewWindow();
    // The view maps the site's plan through the 3D view's window: put the
    // site into it at 4 pixels per metre.
    ViewWindow& v = documentViews(doc_)->forMode(6);
    v = ViewWindow{};
    v.scaleX = v.scaleY = kPixelsPerMetre;
    v.clientRect[2] = kImageWidth;
    v.clientRect[3] = kImageHeight;
    ASSERT_EQ(render3d(nullptr), 1);
    EXPECT_EQ(is3DViewValid(), 1);
    EXPECT_EQ(doc_->view3D.shaded.width, kImageWidth);
    EXPECT_EQ(doc_->view3D.mesh.height, kImageHeight);
    // Rendering cleared the background bits where the site was drawn.
    BitPlane* mask = doc_->view3D.shadedMask.get();
    ASSERT_TRUE(mask->beginRead());
    const dt::Point centre = worldToDevice(15, 15);
    const int bit = centre.x + centre.y * mask->width;
    EXPECT_EQ(mask->bits[bit / 8] & (0x80 >> (bit % 8)), 0) << "the plateau is no background";
    EXPECT_NE(mask->bits[0] & 0x80, 0) << "the corner is";
    mask->release();
    dt::DestroyWindow(window);
}

// A printer that writes its job to a PDF file without asking for the name.
struct PdfPrinter : PrinterDevice {
    PdfPrinter(dt::HDC dc, const std::string& file) : PrinterDevice(dc, true) { outputFile = file; }
    bool startDocument() override {
        dt::DOCINFO info;
        info.lpszDocName = "3D view";
        info.lpszOutput = outputFile.c_str();
        return dt::StartDoc(dc(), &info) > 0;
    }
};

TEST_F(Render3DTest, PrintingTheShadedViewPutsTheRenderedSiteOnThePage) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TEST_TMPDIR");
    const fs::path dir = fs::path(tmp ? tmp : fs::temp_directory_path().string()) / "render3d-print";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string pdf = (dir / "site.pdf").string();
    constexpr int kDpi = 100;
    dt::PrinterSetup a4;
    a4.resolution = kDpi;
    PdfPrinter printer(dt::CreatePrinterDC(a4), pdf);
    ASSERT_NE(printer.dc(), nullptr);
    // The view plane from (-5, 35) at 1:250 on one sheet, the image made at
    // the printer's resolution.
    PrintJobRecord job;
    job.pageWidth = 0.2;
    job.pageHeight = 0.28;
    job.scale = 0.004;
    job.worldLeft = -5.0;
    job.worldTop = 35.0;
    job.printedWidth = 0.2;
    job.printedHeight = 0.16;
    job.columns = job.rows = 1;
    job.resolutionX = job.resolutionY = job.printerDpiX = job.printerDpiY = kDpi;
    ASSERT_TRUE(printPages(printer, job));
    ASSERT_EQ(print_oracle::pdfPageCount(pdf), 1);
    const print_oracle::Pixels page = print_oracle::pdfPage(pdf, 1, kDpi, (dir / "page").string());
    ASSERT_FALSE(page.empty());
    // World (x, y) lies at ((x + 5), (35 - y)) x 0.004 m on paper.
    auto grey = [&](double x, double y) {
        const double k = 0.004 * kDpi * kInchesPerMetre;
        return dt::redOf(
            page[static_cast<std::size_t>((35.0 - y) * k)][static_cast<std::size_t>((x + 5.0) * k)]);
    };
    const int plateau = grey(15, 15), terrain = grey(35, 5), outside = grey(-3, 15);
    EXPECT_GT(outside, 240) << "paper around the site";
    EXPECT_LT(terrain, 230) << "the green terrain is printed";
    EXPECT_LT(plateau, terrain) << "the red plateau prints darker than the green terrain";
    EXPECT_EQ(currentPageLayout, nullptr);

    // An arrow key during the rendering leaves the page unfinished: the job
    // reports it, as it does a cancel.
    const std::string second = (dir / "arrow.pdf").string();
    PdfPrinter again(dt::CreatePrinterDC(a4), second);
    postKey(dt::VK_UP);
    EXPECT_FALSE(printPages(again, job));
    if (!std::getenv("KEEP_PRINT")) fs::remove_all(dir);
}

}  // namespace
