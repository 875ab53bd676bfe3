// Printing a plan through the print dialog into a PDF file, judged by
// poppler: the page count and size, and the drawing's lines where the
// world-to-page transform puts them.
#include "planview/printing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "contours/section_diagram.h"
#include "database/blocks.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/hatch_helpers.h"
#include "database/line_styles.h"
#include "database/table_walk.h"
#include "database/text_layout.h"
#include "database/operation_serials.h"
#include "desktop/backend.h"
#include "desktop/dialog.h"
#include "desktop/file_dialog.h"
#include "desktop/gdi.h"
#include "desktop/message_box.h"
#include "desktop/print_dialog.h"
#include "desktop/dialog_helpers.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "planview/print_model.h"
#include "planview/view_bitmaps.h"
#include "database/view_mapping.h"
#include "platform/program_resources.h"
#include "support/print_oracle.h"

namespace {

namespace fs = std::filesystem;
namespace dt = desktop;

constexpr int kDpi = 100;
constexpr double kScale = 1.0 / 800.0;

// The step that names the file in the file dialog that printing to a file
// opens, and takes it.
std::function<void()> nameTheFile(const std::string& file) {
    return [file] {
        dt::SetFocus(dt::GetDlgItem(dt::activeFileDialog(), dt::kFileDialogName));
        dt::injectText(file.c_str());
        dt::injectKeyPress(dt::VK_RETURN);
    };
}

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureProgramResources();
        ASSERT_TRUE(loadPaletteTable());
        ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, {1024, 768}));
        doc_ = new DocumentRecord;
        doc_->viewKind = 2;
        currentDocument = doc_;
        initDocumentDatabase();
        createDefaultLineStyles();
        const char* tmp = std::getenv("TEST_TMPDIR");
        dir_ = fs::path(tmp ? tmp : fs::temp_directory_path().string()) / "printing";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // CUPS knows no printer here, whatever the machine has.
        bin_ = dir_.string() + "-bin";
        fs::create_directories(bin_);
        {
            std::ofstream lpstat(bin_ + "/lpstat");
            lpstat << "#!/bin/sh\nexit 0\n";
        }
        fs::permissions(bin_ + "/lpstat", fs::perms::owner_all);
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        ::setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
        // The drawing: a 400 m x 300 m frame with a cross at x 100 and y 200.
        newOperationSerial();
        addLine(0, 0, 400, 0);
        addLine(400, 0, 400, 300);
        addLine(400, 300, 0, 300);
        addLine(0, 300, 0, 0);
        addLine(100, 0, 100, 300);
        addLine(0, 200, 400, 200);
        addLine(300, 0, 300, 300);
        addLine(0, 50, 400, 50);
        // A printer without CUPS: A4 portrait at 100 dpi, no margins.
        PrinterSetupState& setup = printerSetup();
        setup = PrinterSetupState{};
        setup.printDialog.resolution = kDpi;
        setup.pageSetup = setup.printDialog;
        setup.notSetUp = false;
        dt::clearMessageBoxLog();
        dt::clearMessageBoxAnswers();
    }
    void TearDown() override {
        currentPageLayout = nullptr;
        releaseDocumentDatabase();
        freeLayers();
        freeLineStyles();
        releaseDocumentGrid(doc_);
        releaseDocumentViewBitmaps(doc_);
        releaseDocumentPaper(doc_);
        releaseDocumentViews(doc_);
        currentDocument = nullptr;
        delete doc_;
        dt::stopDesktop();
        ::setenv("PATH", oldPath_.c_str(), 1);
        std::error_code ec;
        fs::remove_all(bin_, ec);
        if (!std::getenv("KEEP_PRINT")) fs::remove_all(dir_, ec);
    }
    void addLine(double x1, double y1, double x2, double y2) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {x1, y1, 0.0};
        l.end = {x2, y2, 0.0};
        ASSERT_GE(insertItem(&l.header), 0);
    }
    // The usable page of the printer in metres: its printable dots.
    static double pageWidth() { return 827.0 / (kDpi * kInchesPerMetre); }
    static double pageHeight() { return 1169.0 / (kDpi * kInchesPerMetre); }
    // Device column of world x on sheet column c, and row of world y on
    // sheet row r, at the print scale (drawing's top-left corner at (0, 300)).
    static int column(double x, int c) {
        return static_cast<int>((x - c * pageWidth() / kScale) * kDpi * kScale * kInchesPerMetre + 0.5);
    }
    static int row(double y, int r) {
        return static_cast<int>((300.0 - r * pageHeight() / kScale - y) * kDpi * kScale * kInchesPerMetre +
                                0.5);
    }
    // Ink: a pen's colour or the template's brown, darker than paper.
    static bool inked(const print_oracle::Pixels& page, int x, int y) {
        const dt::Color c = page[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        return dt::redOf(c) < 160 || dt::greenOf(c) < 160 || dt::blueOf(c) < 160;
    }
    static bool inkNear(const print_oracle::Pixels& page, int x, int y, bool vertical) {
        for (int d = -1; d <= 1; ++d)
            if (inked(page, vertical ? x + d : x, vertical ? y : y + d)) return true;
        return false;
    }
    // In the preview control: for each vertical line of the sheet grid
    // whether it is drawn just below the grid's top, and whether the
    // drawing's top-left corner is.
    static void previewInk(dt::HWND preview, std::vector<int>& columns, bool& corner) {
        dt::UpdateWindow(preview);
        const PreviewGeometry g = printModel().previewGeometry();
        dt::Rect r;
        dt::GetClientRect(preview, &r);
        const double k = std::min((r.width() - 1) / (g.across * g.pageWidth),
                                  (r.height() - 1) / (g.down * g.pageHeight));
        const int x0 = (r.right - static_cast<int>(g.across * g.pageWidth * k) - r.left) / 2;
        const int y0 = (r.bottom - static_cast<int>(g.down * g.pageHeight * k) - r.top) / 2;
        dt::HDC dc = dt::GetDC(preview);
        auto dark = [&](int x, int y) { return dt::GetPixel(dc, x, y) == dt::rgb(0, 0, 0); };
        const int y = y0 + static_cast<int>(g.pageHeight * k / 2);
        for (int i = 0; i <= g.across; ++i)
            columns.push_back(dark(x0 + static_cast<int>(g.pageWidth * k * i), y) ? 1 : 0);
        columns.push_back(dark(x0 + static_cast<int>(g.pageWidth * k / 2), y) ? 1 : 0);  // inside a sheet
        corner = dark(x0 + 1 + static_cast<int>(g.offsetX * k), y0 + 1 + static_cast<int>(g.offsetY * k));
        dt::ReleaseDC(preview, dc);
    }
    static bool paper(const print_oracle::Pixels& page, int x, int y) {
        const dt::Color c = page[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        return dt::redOf(c) > 240 && dt::greenOf(c) > 240 && dt::blueOf(c) > 240;
    }

    DocumentRecord* doc_ = nullptr;
    fs::path dir_;
    std::string bin_, oldPath_;
};

TEST_F(PrintingTest, ASixSheetPlanPrintsToAPdfWithItsLinesInPlace) {
    const std::string pdf = (dir_ / "plan.pdf").string();
    std::string sheetsShown;
    bool printToFileForced = false;
    std::vector<int> gridColumnsInked;
    bool drawingCornerInked = false;
    dialog_test::ModalScript script({
        [] {
            dt::HWND d = dt::activePrintDialog();
            dt::SetFocus(dt::GetDlgItem(d, 2005));
            dt::SetDlgItemText(d, 2005, "800");
        },
        [] {
            // The scale field loses the focus: the model takes 1:800.
            dt::SetFocus(dt::GetDlgItem(dt::activePrintDialog(), dt::IDOK));
        },
        [&] {
            dt::HWND d = dt::activePrintDialog();
            char text[32] = {};
            dt::GetDlgItemText(d, 2010, text, sizeof text);
            sheetsShown = text;
            printToFileForced = dt::IsDlgButtonChecked(d, dt::kPrintToFileBox) == dt::BST_CHECKED;
            previewInk(dt::GetDlgItem(d, 2011), gridColumnsInked, drawingCornerInked);
            dt::injectKeyPress(dt::VK_RETURN);
        },
        nameTheFile(pdf),
    });
    printDrawing();
    ASSERT_TRUE(script.finished());
    EXPECT_EQ(sheetsShown, "3 x 2");
    EXPECT_EQ(gridColumnsInked, (std::vector<int>{1, 1, 1, 1, 0})) << "the preview shows 3 sheets across";
    EXPECT_TRUE(drawingCornerInked) << "the preview shows the drawing's frame";
    EXPECT_TRUE(printToFileForced) << "without a printer the job goes to a file";
    EXPECT_EQ(currentPageLayout, nullptr);
    EXPECT_TRUE(dt::messageBoxLog().empty()) << dt::messageBoxLog().front().text;

    ASSERT_EQ(print_oracle::pdfPageCount(pdf), 6);
    double w = 0, h = 0;
    ASSERT_TRUE(print_oracle::pdfPageSize(pdf, w, h));
    EXPECT_NEAR(w, 595.3, 0.5);
    EXPECT_NEAR(h, 841.9, 0.5);

    // Sheet 1 (top left): the vertical line x 100 and the horizontal y 200.
    const print_oracle::Pixels first = print_oracle::pdfPage(pdf, 1, kDpi, (dir_ / "p1").string());
    ASSERT_EQ(first.size(), 1169u);
    const int x100 = column(100, 0), y200 = row(200, 0);
    EXPECT_TRUE(inkNear(first, x100, 300, true)) << x100;
    EXPECT_TRUE(inkNear(first, 300, y200, false)) << y200;
    EXPECT_TRUE(paper(first, x100 - 20, 300));
    EXPECT_TRUE(paper(first, x100 + 20, 300));
    EXPECT_TRUE(paper(first, 300, y200 - 20));
    // The frame's left edge on the sheet's left edge, and nothing below the
    // drawing's bottom on sheet 1 (the drawing goes on over sheet 4).
    EXPECT_TRUE(inkNear(first, 1, 300, true));

    // Sheet 2 (top middle): the vertical line x 300.
    const print_oracle::Pixels second = print_oracle::pdfPage(pdf, 2, kDpi, (dir_ / "p2").string());
    ASSERT_EQ(second.size(), 1169u);
    const int x300 = column(300, 1);
    EXPECT_TRUE(inkNear(second, x300, 300, true)) << x300;
    EXPECT_TRUE(paper(second, x300 - 20, 300));

    // Sheet 6 (bottom right): the frame's right edge and the line y 50; right
    // of the frame the sheet stays paper (clipped where the drawing ends).
    const print_oracle::Pixels last = print_oracle::pdfPage(pdf, 6, kDpi, (dir_ / "p6").string());
    ASSERT_EQ(last.size(), 1169u);
    const int x400 = column(400, 2), y50 = row(50, 1);
    ASSERT_LT(x400, 800);
    EXPECT_TRUE(inkNear(last, x400, y50 / 2, true)) << x400;
    EXPECT_TRUE(inkNear(last, x400 / 2, y50, false)) << y50;
    EXPECT_TRUE(paper(last, x400 + 20, y50 / 2));
    EXPECT_TRUE(paper(last, x400 / 2, row(0, 1) + 20)) << "below the drawing";
}

// A section line along the top of the drawing: its label "A" stands above
// the line's start, beyond the items' extent, and the printed sheet takes it
// in with them.
TEST_F(PrintingTest, ASectionLabelAboveTheDrawingIsPrintedOnTheSheet) {
    LineItem section;
    section.header.kind = Kind::Line;
    section.start = {40, 300, 0};
    section.end = {360, 300, 0};
    section.props.flags |= ItemFlag::PointSubKind1;
    section.sectionLabelLetter = 'A';
    ASSERT_GE(insertItem(&section.header), 0);
    const std::string pdf = (dir_ / "section.pdf").string();
    dialog_test::ModalScript script({
        [] {
            dt::HWND d = dt::activePrintDialog();
            dt::SetFocus(dt::GetDlgItem(d, 2005));
            dt::SetDlgItemText(d, 2005, "800");
        },
        [] { dt::SetFocus(dt::GetDlgItem(dt::activePrintDialog(), dt::IDOK)); },
        [] { dt::injectKeyPress(dt::VK_RETURN); },
        nameTheFile(pdf),
    });
    printDrawing();
    ASSERT_TRUE(script.finished());
    ASSERT_GE(print_oracle::pdfPageCount(pdf), 1);
    const print_oracle::Pixels page = print_oracle::pdfPage(pdf, 1, kDpi, (dir_ / "s1").string());
    ASSERT_EQ(page.size(), 1169u);
    auto ink = [&](int x, int y) { return inked(page, x, y); };
    // The frame's top edge, found down the column of x 20 (left of the
    // label): the label's room lies above it.
    const int x20 = column(20, 0);
    int top = 0;
    while (top < 200 && !ink(x20, top)) ++top;
    ASSERT_LT(top, 200) << "no top edge";
    EXPECT_GT(top, 12) << "the sheet starts at the drawing's top edge, not above the label";
    // The label's pixels: rows above the edge, right of the line's start.
    const int x40 = column(40, 0);
    int rows = 0;
    for (int y = 0; y < top - 1; ++y) {
        bool any = false;
        for (int x = x40; x < x40 + 30; ++x) any = any || ink(x, y);
        rows += any;
    }
    EXPECT_GE(rows, 6) << "no label above the section line's start";
    // Nothing of the label is cut at the sheet's top: its first row of ink
    // lies below the sheet's first row.
    for (int x = x40; x < x40 + 30; ++x) EXPECT_FALSE(ink(x, 0)) << x;
}

// A profile drawn on the plan right of the frame, with its end labels "A"
// and "A'" of a size of their own on paper. Fit in Page takes a scale at
// which the labels, laid out at that scale and the printer's resolution,
// lie within the printed area, whichever way the texts are sized.
TEST_F(PrintingTest, FitInPageTakesInTheProfileLabels) {
    SectionDrawingItem profile;
    initSectionDrawing(&profile);
    profile.header.kind = Kind::SectionDrawing;
    profile.anchorPoint = {500, 100, 0};
    profile.horizontalScale = 1.0;
    profile.verticalDistortion = 1.0;
    LineItem ground;
    ground.header.kind = Kind::Line;
    ground.start = {500, 100, 0};
    ground.end = {700, 100, 0};
    addToSectionDrawing(&profile, &ground.header);
    addSectionLabels(0, 0, 200, 0, 0, 'A', 200, profile, 0);
    ASSERT_EQ(profile.textCount, 2);
    ASSERT_GE(insertItem(&profile.header), 0);
    freeSectionDrawing(&profile);
    int count = 0;
    auto* stored = reinterpret_cast<SectionDrawingItem*>(kindRecordHeader(Kind::SectionDrawing, 0, count));
    ASSERT_NE(stored, nullptr);
    for (const int textSizeMode : {0, 1}) {
        PrintGeometry geometry;
        geometry.labelDpi = kDpi;
        geometry.textSizeMode = textSizeMode;
        geometry.update(false);
        PagePlan plan;
        plan.geometry = &geometry;
        plan.scale = kScale;
        plan.setPageSize(0.19, 0.27);
        ASSERT_TRUE(plan.fitInPage()) << textSizeMode;
        double w = 0, h = 0;
        ASSERT_TRUE(geometry.printedSize(plan.scale, w, h));
        const Point2D topLeft = geometry.worldOrigin(plan.scale);
        const double right = topLeft.x + w / plan.scale, bottom = topLeft.y - h / plan.scale;
        TextDevice device;
        device.dc = dt::CreateCompatibleDC(nullptr);
        device.printing = true;
        device.printerDpi = kDpi;
        device.scaleX = device.scaleY = kDpi * plan.scale * kInchesPerMetre;
        DBText* labels = handleData<DBText>(stored->texts);
        for (int i = 0; i < stored->textCount; ++i) {
            ASSERT_TRUE(labels[i].beginPrintScaling(device));
            for (const Point2D& c : labels[i].box.corner) {
                EXPECT_GE(c.x, topLeft.x - 1e-6) << labels[i].text.text() << " text size " << textSizeMode;
                EXPECT_LE(c.x, right + 1e-6) << labels[i].text.text() << " text size " << textSizeMode;
                EXPECT_LE(c.y, topLeft.y + 1e-6) << labels[i].text.text() << " text size " << textSizeMode;
                EXPECT_GE(c.y, bottom - 1e-6) << labels[i].text.text() << " text size " << textSizeMode;
            }
            labels[i].endPrintScaling();
        }
        dt::DeleteDC(device.dc);
    }
}

// A document that holds only a raster template: a scan of 400 x 300 pixels
// laid at 0.5 m a pixel around the new document's site square, with a frame
// and a cross. Printed with Print Template and Fit in Page, the page holds
// the whole template: its frame on all four sides, in the scan's proportions,
// and the cross in its middle.
TEST_F(PrintingTest, ADocumentOfATemplateAlonePrintsTheWholeTemplate) {
    forEachRecord(ItemTable::Lines, [](ItemHeader& h, int) { h.state = StateFree; });
    TemplateBitmap& t = documentViewBitmaps(doc_)->raster;
    t.width = 400;
    t.height = 300;
    ASSERT_TRUE(createTemplateBitmap());
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool frame = x < 3 || x >= 397 || y < 3 || y >= 297;
            const bool cross = (x >= 199 && x < 202) || (y >= 149 && y < 152);
            if (frame || cross) setTemplatePixel(x, y, 1);
        }
    t.worldCorners[0] = -50.0, t.worldCorners[1] = -25.0, t.worldCorners[2] = 150.0, t.worldCorners[3] = 125.0;
    t.displayState = 1;
    doc_->rasterTemplate.shown = 1;
    doc_->rasterTemplate.lockState = 1;
    doc_->rasterTemplate.loadCount = 1;
    const std::string pdf = (dir_ / "template.pdf").string();
    dialog_test::ModalScript script({
        [] { dialog_test::clickWindow(dt::GetDlgItem(dt::activePrintDialog(), 2003)); },  // Print Template
        [] { dialog_test::clickWindow(dt::GetDlgItem(dt::activePrintDialog(), 2008)); },  // Fit in Page
        [] {
            dt::SetFocus(dt::GetDlgItem(dt::activePrintDialog(), dt::IDOK));
            dt::injectKeyPress(dt::VK_RETURN);
        },
        nameTheFile(pdf),
    });
    printDrawing();
    ASSERT_TRUE(script.finished());
    ASSERT_EQ(print_oracle::pdfPageCount(pdf), 1);
    const print_oracle::Pixels page = print_oracle::pdfPage(pdf, 1, kDpi, (dir_ / "t1").string());
    ASSERT_EQ(page.size(), 1169u);
    auto ink = [&](int x, int y) { return inked(page, x, y); };
    int left = 827, right = -1, top = 1169, bottom = -1;
    for (int y = 0; y < 1169; ++y)
        for (int x = 0; x < 827; ++x)
            if (ink(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left) << "nothing printed";
    const double width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(width / height, 4.0 / 3.0, 0.02) << "the scan's proportions";
    EXPECT_GT(width, 827 * 0.9) << "fitted into the page";
    // The frame all along its four sides, the cross through the middle.
    int gaps = 0;
    for (int i = 0; i <= 20; ++i) {
        const int x = left + static_cast<int>((width - 1) * i / 20),
                  y = top + static_cast<int>((height - 1) * i / 20);
        gaps += !ink(x, top + 1) + !ink(x, bottom - 1) + !ink(left + 1, y) + !ink(right - 1, y);
    }
    EXPECT_EQ(gaps, 0);
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    EXPECT_TRUE(ink(midX, top + static_cast<int>(height / 4)) && ink(left + static_cast<int>(width / 4), midY));
    EXPECT_FALSE(ink(left + static_cast<int>(width / 4), top + static_cast<int>(height / 4)))
        << "paper between";
}

TEST_F(PrintingTest, CancelInThePrintDialogPrintsNothing) {
    dialog_test::ModalScript script({[] { dt::injectKeyPress(dt::VK_ESCAPE); }});
    printDrawing();
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_EQ(currentPageLayout, nullptr);
}

TEST_F(PrintingTest, CancellingThePrintFileNamePrintsNothing) {
    dialog_test::ModalScript script(
        {[] { dt::injectKeyPress(dt::VK_RETURN); }, [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
    printDrawing();
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_TRUE(dt::messageBoxLog().empty()) << "a cancel is said nowhere";
}

// A sheet that cannot be started (no memory for a page of A3 at 1440 dots per
// inch) stops the job with a message; nothing is drawn onto the screen.
TEST_F(PrintingTest, APageThatCannotStartStopsTheJobWithAMessage) {
    dt::PrinterSetup huge;
    huge.paperSize = dt::DMPAPER_A3;
    huge.resolution = 1440;
    auto device = std::make_unique<PrinterDevice>(dt::CreatePrinterDC(huge), false);
    dt::HDC screen = dt::CreateDC("DISPLAY");
    currentDrawingDC = screen;
    PrintJobRecord job;
    job.pageWidth = 0.28;
    job.pageHeight = 0.41;
    job.scale = 0.001;
    job.worldTop = 300;
    job.printedWidth = 0.4;
    job.printedHeight = 0.3;
    job.columns = 2;
    job.rows = 1;
    job.resolutionX = job.resolutionY = job.printerDpiX = job.printerDpiY = 1440;
    EXPECT_FALSE(printPages(*device, job));
    EXPECT_EQ(currentDrawingDC, screen) << "the screen stays the target, untouched";
    EXPECT_EQ(currentPageLayout, nullptr);
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_NE(dt::messageBoxLog()[0].text.find("memory"), std::string::npos) << dt::messageBoxLog()[0].text;
    currentDrawingDC = nullptr;
    device.reset();
    dt::DeleteDC(screen);
}

}  // namespace

namespace {

TEST_F(PrintingTest, PageSetupSetsPaperOrientationAndMarginsOfThePrintedPage) {
    double portraitWidth = 0;
    ASSERT_TRUE(usablePageWidth(portraitWidth));
    EXPECT_NEAR(portraitWidth, 827.0 / (kDpi * kInchesPerMetre), 1e-9);
    dialog_test::ModalScript script({
        [] {
            dt::HWND d = dt::activePrintDialog();
            dt::CheckRadioButton(d, dt::kPagePortrait, dt::kPageLandscape, dt::kPageLandscape);
            dt::SetDlgItemText(d, dt::kPageMarginLeft, "1000");
            dt::SetDlgItemText(d, dt::kPageMarginRight, "two");
            dt::SetFocus(dt::GetDlgItem(d, dt::IDOK));
            dt::injectKeyPress(dt::VK_RETURN);  // refused: a margin is not a number
        },
        [] {
            dt::HWND d = dt::activePrintDialog();
            dt::SetDlgItemText(d, dt::kPageMarginRight, "500");
            dt::SetFocus(dt::GetDlgItem(d, dt::IDOK));
            dt::injectKeyPress(dt::VK_RETURN);
        },
    });
    pageSetupCommand();
    ASSERT_TRUE(script.finished());
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_NE(dt::messageBoxLog()[0].text.find("margin"), std::string::npos);
    EXPECT_EQ(printSettings.orientation, dt::DMORIENT_LANDSCAPE);
    EXPECT_EQ(printSettings.margins[0], 1000);
    EXPECT_EQ(printSettings.margins[2], 500);
    // The print dialog's printer follows: A4 across, less 15 mm of margins.
    EXPECT_EQ(printerSetup().printDialog.orientation, dt::DMORIENT_LANDSCAPE);
    double width = 0;
    ASSERT_TRUE(usablePageWidth(width));
    EXPECT_NEAR(width, 1169.0 / (kDpi * kInchesPerMetre) - 0.015, 1e-9);
    Point2D leftTop, rightBottom;
    ASSERT_TRUE(printerMarginCorrections(leftTop, rightBottom));
    EXPECT_NEAR(leftTop.x, 0.01, 1e-12);
    EXPECT_NEAR(rightBottom.x, 0.005, 1e-12);
}

}  // namespace
