/*
 * Takes a print command from its dialogs to the finished job. runPrintDialog shows the plan or the
 * 3D dialog, whose hooks pass edits to the shared print model and get the results back through
 * DialogFields, while the preview window draws the model's sheets. On OK the model exports a job
 * record and the printer's DC goes into a PrinterDevice; printPages then puts a PageLayout in
 * currentPageLayout, redirects currentDrawingDC to the printer sheet by sheet and draws. The page
 * measurements come from printerSetup().printDialog, so that setup must be up to date before sizes
 * or resolutions are asked for.
 */
#include "planview/printing.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app_services.h"
#include "database/document_units.h"
#include "contours/pond_results.h"
#include "database/document_record.h"
#include "database/tile_index.h"
#include "desktop/control_look.h"
#include "desktop/controls.h"
#include "desktop/dialog.h"
#include "desktop/file_dialog.h"
#include "desktop/gdi.h"
#include "desktop/print_dialog.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "editing/item_passes.h"
#include "platform/alerts.h"
#include "planview/active_view.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "planview/page_layout.h"
#include "planview/view_bitmaps.h"
#include "planview/view_navigation.h"
#include "database/view_mapping.h"
#include "tools/input_wcontrol.h"
#include "view3d/shaded_renderer.h"

namespace dt = desktop;

// The stored orientation, paper size and margins: initDefaultPrinter lays them over the default
// printer's setup, and an accepted page setup dialog writes them back.
PrintSettings printSettings;

namespace {

// Dialog templates and controls.
constexpr int kPrint2DTemplate = 7000;
// The 3D template reuses ids of the 2D one for different controls, hence the double names below:
// the first part is the control in the 2D dialog, the second the one in the 3D dialog.
constexpr int kPrint3DTemplate = 7001;
constexpr int kRangeBox = 2000;
constexpr int kTextSizeOrResolutionBox = 2001;
// This id and the next two must stay consecutive and in this order, because print2DDialogHook
// passes id - kGridOrAvailable to setOption: 0 for the grid, 1 for the template, 2 for colour.
constexpr int kGridOrAvailable = 2002;
constexpr int kTemplateOrRequired = 2003;
constexpr int kColourOrWidth = 2004;
constexpr int kScaleOrHeight = 2005;
constexpr int kOffsetX = 2006;
constexpr int kOffsetY = 2007;
constexpr int kFitInPage = 2008;
constexpr int kFitInCenter = 2009;
constexpr int kSheets = 2010;
constexpr int kPreview = 2011;
// Labels that startPrintDialog fills with the name of the length unit, centimetres or inches.
constexpr int kUnitLabels[4] = {2104, 2105, 2106, 2107};
constexpr const char* kPreviewClass = "PRINTPAGE";

// Strings.
constexpr int kTextPrintingPage = 6035;
constexpr int kTextCentimetres = 9040;
constexpr int kTextInches = 9041;
constexpr int kTextEntireDrawing = 9042;
constexpr int kTextCurrentWindow = 9043;
constexpr int kTextSelection = 9044;
constexpr int kTextDrawingScale = 9045;
constexpr int kTextPrintingScale = 9046;
constexpr int kTextPrintingFile = 9047;
constexpr int kTextPrintToFile = 9064;
constexpr int kTextPrinterFiles = 9066;

constexpr int kPondColourIndex = 36;
constexpr int kFallbackDpi = 72;
constexpr double kMetresPerMarginUnit = 0.00001;  // hundredths of a millimetre
constexpr int kPreviewStyle = dt::CS_HREDRAW | dt::CS_VREDRAW;

// Cuts toward zero, so a scaled length of 159.9 pixels becomes 159 and does not reach past the
// room it was computed for.
int truncate(double v) { return static_cast<int>(v); }

std::string stringText(int id) {
    char buffer[512];
    loadEditionString(id, buffer, sizeof buffer);
    return buffer;
}

// The printer facts of the print dialog's setup, read from a temporary
// printer DC; false when none can be made.
struct PrinterFacts {
    // The defaults stand when no printer DC can be made; the resolution functions below fall back
    // to the same value.
    int dpiX = kFallbackDpi, dpiY = kFallbackDpi;
    int horzRes = 0, vertRes = 0;
    int physicalWidth = 0, physicalHeight = 0;
    int offsetX = 0, offsetY = 0;
};

// Opens and deletes its own DC at each call, so the facts follow whatever
// printerSetup().printDialog holds at that moment. It fails for a resolution of zero or less too,
// which spares dotsToMetres a division by zero.
bool readPrinterFacts(PrinterFacts& f) {
    dt::HDC dc = nullptr;
    if (!createPrinterDC(dc)) return false;
    f.dpiX = dt::GetDeviceCaps(dc, dt::LOGPIXELSX);
    f.dpiY = dt::GetDeviceCaps(dc, dt::LOGPIXELSY);
    f.horzRes = dt::GetDeviceCaps(dc, dt::HORZRES);
    f.vertRes = dt::GetDeviceCaps(dc, dt::VERTRES);
    f.physicalWidth = dt::GetDeviceCaps(dc, dt::PHYSICALWIDTH);
    f.physicalHeight = dt::GetDeviceCaps(dc, dt::PHYSICALHEIGHT);
    f.offsetX = dt::GetDeviceCaps(dc, dt::PHYSICALOFFSETX);
    f.offsetY = dt::GetDeviceCaps(dc, dt::PHYSICALOFFSETY);
    dt::DeleteDC(dc);
    return f.dpiX > 0 && f.dpiY > 0;
}

// Dots over dots per inch give inches, and the division by inches per metre gives metres: 600 dots
// at 300 dpi are 2 inches, or 0.0508 m.
double dotsToMetres(int dots, int dpi) { return dots / (dpi * kInchesPerMetre); }

// The usable length of one axis: the smaller of the printable and the
// physical length less the two page-setup margins of the axis.
bool usableLength(bool horizontal, double& metres) {
    PrinterFacts f;
    if (!readPrinterFacts(f)) return false;
    const int dpi = horizontal ? f.dpiX : f.dpiY;
    const double printable = dotsToMetres(horizontal ? f.horzRes : f.vertRes, dpi);
    const double physical = dotsToMetres(horizontal ? f.physicalWidth : f.physicalHeight, dpi);
    const int* m = printerSetup().pageMargins;
    // A negative margin counts as zero, so it cannot make the page longer than the paper.
    const int a = std::max(0, horizontal ? m[0] : m[1]);
    const int b = std::max(0, horizontal ? m[2] : m[3]);
    // For paper 0.210 m wide with margins of 1000 units on both sides, the second length is 0.210
    // - 2000 * 0.00001 = 0.190 m; a printable width of 0.200 m then yields 0.190 m. On failure the
    // caller's value is left as it was.
    metres = std::min(printable, physical - (a + b) * kMetresPerMarginUnit);
    return true;
}

// ---------------------------------------------------------------------------
// The dialog as the print model sees it

bool unitIsInches() {
    // The length unit is the document's choice, not the printer's. It is read once when the dialog
    // starts and kept in DialogFields, so what is shown and what is typed use the same unit.
    const int code = currentDocumentUnitChoices().lengthUnitType;
    return code >= 10 && code <= 14;
}

// The dialog shows centimetres or inches while the model works in metres: 0.0254 m is shown as
// 2.54 or as 1.0 inch before rounding to the field's precision. The two functions are inverses and
// must be changed together.
double toShownUnit(double metres, bool inches) { return inches ? metres * kInchesPerMetre : metres * 100.0; }
double fromShownUnit(double value, bool inches) { return inches ? value / kInchesPerMetre : value * 0.01; }

// Writes the model's results into the controls of the open dialog. It keeps just the window handle
// and the unit, so it must not be used after the dialog has gone; runPrintDialog drops it once the
// model has finished.
class DialogFields : public PrintDialogView {
public:
    DialogFields(dt::HWND dialog, bool inches) : dialog_(dialog), inches_(inches) {}

    // The list offered is the leading part of printResolutions(), so a position in the box is also
    // an index into that vector, which print3DDialogHook relies on. With maxDpi 600 and 1440
    // selected, 72 to 600 are offered, the last entry is chosen and 600 is returned.
    int fillResolutions(int maxDpi, int selected) override {
        dt::SendDlgItemMessage(dialog_, kTextSizeOrResolutionBox, dt::CB_RESETCONTENT, 0, 0);
        int index = -1, count = 0, value = 0;
        for (int dpi : printResolutions()) {
            // Stopping at the first value above the limit works because the resolutions are listed
            // in ascending order.
            if (dpi > maxDpi) break;
            char text[32];
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(dpi));
            dt::SendDlgItemMessage(dialog_, kTextSizeOrResolutionBox, dt::CB_ADDSTRING, 0,
                                   reinterpret_cast<dt::LPARAM>(text));
            if (dpi == selected) index = count;
            value = dpi;
            ++count;
        }
        // A printer below the lowest resolution leaves the box empty, and the caller keeps the
        // value it asked for.
        if (count == 0) return selected;
        if (index < 0)
            index = count - 1;
        else
            value = selected;
        dt::SendDlgItemMessage(dialog_, kTextSizeOrResolutionBox, dt::CB_SETCURSEL,
                               static_cast<dt::WPARAM>(index), 0);
        return value;
    }
    void showRequiredMemory(int kilobytes) override { showLong(kTemplateOrRequired, kilobytes); }
    void showOffsets(double x, double y) override {
        showLength(kOffsetX, x);
        showLength(kOffsetY, y);
    }
    // Suits the 3D template alone: in the 2D one these ids are the colour check box and the scale
    // field.
    void showPrintedSize(double width, double height) override {
        showLength(kColourOrWidth, width);
        showLength(kScaleOrHeight, height);
    }
    // Suits the 2D template alone, since the 3D one has the printed height under this id.
    void showScale(long denominator) override { showLong(kScaleOrHeight, denominator); }
    void showSheets(int across, int down) override {
        char text[64];
        std::snprintf(text, sizeof text, "%ld x %ld", static_cast<long>(across), static_cast<long>(down));
        dt::SetDlgItemText(dialog_, kSheets, text);
    }
    void repaintPreview() override {
        // Marks the preview for repainting; paintPreview asks the model for its geometry when the
        // paint message arrives, so several changes in a row can end in one repaint.
        if (dt::HWND preview = dt::GetDlgItem(dialog_, kPreview)) dt::InvalidateRect(preview, nullptr, true);
    }

    bool inches() const { return inches_; }

private:
    void showLong(int id, long value) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", value);
        dt::SetDlgItemText(dialog_, id, text);
    }
    // One decimal is shown, which is a millimetre for centimetres: 0.1234 m appears as 12.3.
    void showLength(int id, double metres) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1lf", toShownUnit(metres, inches_));
        dt::SetDlgItemText(dialog_, id, text);
    }

    dt::HWND dialog_;
    bool inches_;
};

// The view bound to the open print dialog.
std::unique_ptr<DialogFields> dialogView;

// A number typed in a field; false when the text is not one.
bool fieldNumber(dt::HWND dialog, int id, double& value) {
    // Spaces around the number are accepted, but empty text, a trailing unit as in "12 cm" and the
    // "inf" or "nan" that strtod understands are refused. The value may have been overwritten even
    // when the result is false.
    char text[64] = {};
    dt::GetDlgItemText(dialog, id, text, sizeof text);
    char* end = nullptr;
    value = std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ') ++end;
    return *end == '\0' && std::isfinite(value);
}

void addComboText(dt::HWND dialog, int id, int textId) {
    const std::string text = stringText(textId);
    dt::SendDlgItemMessage(dialog, id, dt::CB_ADDSTRING, 0, reinterpret_cast<dt::LPARAM>(text.c_str()));
}

// The start common to both hooks: the page size, the unit, the model bound
// to the dialog and the range box. Returns the options the model hands back.
PrintOptions startPrintDialog(dt::HWND dialog, bool offerSelection) {
    // The page size stays at -1 when the printer cannot be asked, which PagePlan::valid takes as
    // an unknown page.
    double pageWidth = -1.0, pageHeight = -1.0;
    usablePageWidth(pageWidth);
    usablePageHeight(pageHeight);
    // The view has to exist before attachDialog, which receives a bare pointer to it; ownership
    // stays with dialogView.
    dialogView = std::make_unique<DialogFields>(dialog, unitIsInches());
    PrintModel& model = printModel();
    // Set before attaching, so that sizes the model computes from then on use the label resolution
    // of the current printer.
    model.setPrinterResolution(printerResolutionX(nullptr));
    PrintOptions o = model.attachDialog(dialogView.get(), pageWidth, pageHeight);
    // The entries are added in the order of the printedRange numbers, 0 drawing, 1 window, 2
    // selection, because commonCommand hands the box position to setChoice unchanged. Selection
    // comes last, so leaving it out does not shift the others.
    addComboText(dialog, kRangeBox, kTextEntireDrawing);
    addComboText(dialog, kRangeBox, kTextCurrentWindow);
    const bool selection = offerSelection && model.hasSelection();
    if (selection) addComboText(dialog, kRangeBox, kTextSelection);
    // The options may ask for the selection when nothing is selected or the dialog does not offer
    // it. The box then shows the entire drawing, and setChoice at the end brings the model to the
    // same range.
    const bool fellBack = o.printedRange == 2 && !selection;
    if (fellBack || o.printedRange < 0 || o.printedRange > 2) o.printedRange = 0;
    dt::SendDlgItemMessage(dialog, kRangeBox, dt::CB_SETCURSEL, static_cast<dt::WPARAM>(o.printedRange), 0);
    const std::string unit = stringText(dialogView->inches() ? kTextInches : kTextCentimetres);
    for (int id : kUnitLabels) dt::SetDlgItemText(dialog, id, unit.c_str());
    dialogView->showOffsets(o.offsetX, o.offsetY);
    dialogView->showSheets(o.sheetsAcross, o.sheetsDown);
    // Done after the fields above have been filled, so that whatever the model shows for the new
    // range is not overwritten with the options returned earlier.
    if (fellBack) model.setChoice(0, 0);
    return o;
}

// The commands both hooks handle alike: range, offsets and the fit buttons.
// True when the command was one of them.
bool commonCommand(dt::HWND dialog, int id, unsigned code) {
    PrintModel& model = printModel();
    if (id == kRangeBox && code == dt::CBN_SELCHANGE) {
        model.setChoice(0, static_cast<int>(dt::SendDlgItemMessage(dialog, kRangeBox, dt::CB_GETCURSEL, 0, 0)));
        return true;
    }
    // The offset is taken when the field loses the focus, not at each keystroke. Both fields are
    // then rewritten from the plan, which keeps offsets below one page and so may hold another
    // value than the typed one; text that is no number is replaced by the offset still in force.
    if ((id == kOffsetX || id == kOffsetY) && code == dt::EN_KILLFOCUS) {
        double v = 0.0;
        if (fieldNumber(dialog, id, v))
            model.setOffset(id == kOffsetX ? 0 : 1, fromShownUnit(v, dialogView->inches()));
        const PagePlan& plan = model.plan();
        dialogView->showOffsets(plan.offsetX, plan.offsetY);
        return true;
    }
    if (id == kFitInPage && code == dt::BN_CLICKED) {
        model.fitInPage();
        return true;
    }
    if (id == kFitInCenter && code == dt::BN_CLICKED) {
        model.fitInCenter();
        return true;
    }
    if (id == dt::kPrintPrinterBox && code == dt::CBN_SELCHANGE) {
        // The new printer is merely noted here. The repaint requested next makes paintPreview
        // measure the page and clear the flag.
        printerSetup().printerChanged = true;
        dialogView->repaintPreview();
        return true;
    }
    return false;
}

// Makes the printer chosen in the dialog the setup the page facts come from.
void takeChosenPrinter(dt::HWND dialog) {
    // CB_GETCURSEL gives a negative index when nothing is chosen, and the setup then keeps its
    // printer.
    const int index = static_cast<int>(
        dt::SendDlgItemMessage(dialog, dt::kPrintPrinterBox, dt::CB_GETCURSEL, 0, 0));
    if (index < 0) return;
    char name[256] = {};
    dt::SendDlgItemMessage(dialog, dt::kPrintPrinterBox, dt::CB_GETLBTEXT, static_cast<dt::WPARAM>(index),
                           reinterpret_cast<dt::LPARAM>(name));
    printerSetup().printDialog.printer = name;
}

// The 2D dialog enables its template check box by this: the document needs a raster bitmap whose
// display state is 1.
bool templateShown() {
    DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
    return b && b->raster.dib && b->raster.displayState == 1;
}

// The offsets and sheets of the preview in control pixels.
void paintPreview(dt::HWND window, dt::HDC dc) {
    PrintModel& model = printModel();
    PrinterSetupState& setup = printerSetup();
    // A change of printer is settled here, before the geometry is read, so that the preview is
    // drawn with the new page size. If the printer cannot be asked, the size passed on is -1 by
    // -1.
    if (setup.printerChanged) {
        double w = -1.0, h = -1.0;
        usablePageWidth(w);
        usablePageHeight(h);
        model.setPageSize(w, h);
        // The plan dialog is left out because its text size box has the id of the resolution box,
        // and refilling would wipe its entries. In 3D the highest resolution offered is chosen: a
        // 1200 dpi printer gets 720.
        if (printing3DView() && model.view()) {
            const int maxDpi = std::min(printerResolutionX(nullptr), printerResolutionY(nullptr));
            model.setResolution(model.view()->fillResolutions(maxDpi, maxDpi));
        }
        setup.printerChanged = false;
    }
    const PreviewGeometry g = model.previewGeometry();
    dt::Rect client;
    dt::GetClientRect(window, &client);
    dt::HBRUSH face = dt::CreateSolidBrush(dt::kFaceColor);
    dt::FillRect(dc, &client, face);
    dt::DeleteObject(face);
    // Guards the divisions below. The background has been painted by then, so an unknown page
    // leaves an empty preview.
    if (g.across <= 0 || g.down <= 0 || g.pageWidth <= 0.0 || g.pageHeight <= 0.0) return;

    // Pixels per metre, the smaller of both axes so that all sheets fit. The one pixel taken off
    // leaves room for the closing grid line. In a client area of 201 by 101, two sheets across of
    // 0.2 by 0.25 m allow 200 / 0.4 = 500 and 100 / 0.25 = 400, so k is 400; the sheets are 160
    // pixels wide and start at x0 = (201 - 160) / 2 = 20.
    const double k = std::min((client.width() - 1) / (g.across * g.pageWidth),
                              (client.height() - 1) / (g.down * g.pageHeight));
    const int x0 = (client.right - truncate(g.across * g.pageWidth * k) - client.left) / 2;
    const int y0 = (client.bottom - truncate(g.down * g.pageHeight * k) - client.top) / 2;
    // The extra pixel puts the drawing's corner just inside the sheet's edge line, so the two stay
    // distinguishable at a zero offset.
    const int left = x0 + 1 + truncate(g.offsetX * k), top = y0 + 1 + truncate(g.offsetY * k);
    const int right = x0 + truncate((g.offsetX + g.printedWidth) * k);
    const int bottom = y0 + truncate((g.printedHeight + g.offsetY) * k);

    // The drawing, right and bottom edges included.
    dt::HPEN thick = dt::CreatePen(dt::PS_SOLID, 2, dt::rgb(0, 0, 0));
    dt::HGDIOBJ oldPen = dt::SelectObject(dc, thick);
    dt::HGDIOBJ oldBrush = dt::SelectObject(dc, dt::GetStockObject(dt::NULL_BRUSH));
    dt::Rectangle(dc, left, top, right + 1, bottom + 1);
    // The offsets: from the sheets' left and top edges to the drawing's corner.
    dt::HPEN dotted = dt::CreatePen(dt::PS_DOT, 1, dt::rgb(0, 0, 0));
    dt::SelectObject(dc, dotted);
    dt::MoveToEx(dc, x0, top, nullptr);
    dt::LineTo(dc, left, top);
    dt::MoveToEx(dc, left, y0, nullptr);
    dt::LineTo(dc, left, top);
    // The sheet grid.
    dt::SelectObject(dc, dt::GetStockObject(dt::BLACK_PEN));
    const int gridRight = x0 + truncate(g.across * g.pageWidth * k);
    const int gridBottom = y0 + truncate(k * g.down * g.pageHeight);
    // One line more than there are sheets, since the last one closes the outer edge.
    for (int i = 0; i <= g.across; ++i) {
        const int x = x0 + truncate(g.pageWidth * k * i);
        dt::MoveToEx(dc, x, y0, nullptr);
        dt::LineTo(dc, x, gridBottom);
    }
    for (int j = 0; j <= g.down; ++j) {
        const int y = y0 + truncate(g.pageHeight * k * j);
        dt::MoveToEx(dc, x0, y, nullptr);
        dt::LineTo(dc, gridRight, y);
    }
    // The first pen and brush go back into the DC before the pens made here are deleted, as GDI
    // objects must not be deleted while selected.
    dt::SelectObject(dc, oldPen);
    dt::SelectObject(dc, oldBrush);
    dt::DeleteObject(thick);
    dt::DeleteObject(dotted);
}

void tellPrintFailure() {
    const std::string why = dt::printErrorText();
    showMessageBox(2, why.empty() ? "The drawing could not be printed." : why.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// Printer setup and helpers

PrinterSetupState& printerSetup() {
    // Created at the first call and shared from then on: the dialogs, the preview and the page
    // measurements work on this one state.
    static PrinterSetupState state;
    return state;
}

namespace {
std::vector<int> resolutionList;
}

// Keep the values ascending: DialogFields::fillResolutions stops at the first one above the
// printer's limit.
void fillPrintResolutions() { resolutionList = {72, 100, 200, 300, 600, 720, 1440}; }

const std::vector<int>& printResolutions() {
    if (resolutionList.empty()) fillPrintResolutions();
    return resolutionList;
}

// The caller owns the DC and has to delete it. It is null when the result is false.
bool createPrinterDC(dt::HDC& dc) {
    dc = dt::CreatePrinterDC(printerSetup().printDialog);
    return dc != nullptr;
}

// With a DC the answer comes from it and is at least 1, so it can be divided by. Without one, the
// printer of the current setup is asked through a temporary DC.
int printerResolutionX(dt::HDC dc) {
    if (dc) return std::max(1, dt::GetDeviceCaps(dc, dt::LOGPIXELSX));
    PrinterFacts f;
    return readPrinterFacts(f) ? f.dpiX : kFallbackDpi;
}

int printerResolutionY(dt::HDC dc) {
    if (dc) return std::max(1, dt::GetDeviceCaps(dc, dt::LOGPIXELSY));
    PrinterFacts f;
    return readPrinterFacts(f) ? f.dpiY : kFallbackDpi;
}

bool usablePageWidth(double& metres) { return usableLength(true, metres); }
bool usablePageHeight(double& metres) { return usableLength(false, metres); }

// Computes what must be added inside the printable area to reach the page-setup margins, as the
// printer already leaves a border of its own. Both results stay untouched when the printer cannot
// be asked.
bool printerMarginCorrections(Point2D& leftTop, Point2D& rightBottom) {
    PrinterFacts f;
    if (!readPrinterFacts(f)) return false;
    const int* m = printerSetup().pageMargins;
    // A wanted margin of 1000 units is 0.01 m: with a printer border of 0.004 m the correction is
    // 0.006 m, with a border of 0.012 m it is 0. A correction is thus not negative.
    auto correction = [](int margin, double border) {
        const double wanted = std::max(0, margin) * kMetresPerMarginUnit;
        return border >= wanted ? 0.0 : wanted - border;
    };
    const double left = dotsToMetres(f.offsetX, f.dpiX), top = dotsToMetres(f.offsetY, f.dpiY);
    // The right border is what remains of the paper after the left border and the printable width;
    // the bottom one is found the same way.
    const double right = dotsToMetres(f.physicalWidth - f.offsetX - f.horzRes, f.dpiX);
    const double bottom = dotsToMetres(f.physicalHeight - f.offsetY - f.vertRes, f.dpiY);
    leftTop = {correction(m[0], left), correction(m[1], top)};
    rightBottom = {correction(m[2], right), correction(m[3], bottom)};
    return true;
}

int availableMemoryKB() {
    struct sysinfo info {};
    // A failed query gives 0 kilobytes, the same as no free memory.
    if (::sysinfo(&info) != 0) return 0;
    const double bytes = static_cast<double>(info.freeram) * info.mem_unit;
    // The free memory is counted in units of mem_unit bytes. The cap at the largest int keeps the
    // conversion defined on machines with more than about two terabytes free.
    return static_cast<int>(std::min(bytes / 1024.0, 2147483647.0));
}

// PD_RETURNDEFAULT fetches the default printer without showing a dialog. On failure notSetUp is
// left as it was, so the next print or page setup command tries again.
bool initDefaultPrinter() {
    dt::PRINTDLG pd;
    pd.Flags = dt::PD_RETURNDEFAULT;
    if (!dt::PrintDlg(&pd)) return false;
    PrinterSetupState& s = printerSetup();
    s.printDialog = pd.setup;
    s.printDialog.orientation = printSettings.orientation;
    s.printDialog.paperSize = printSettings.paperSize;
    // Both setups start out equal, with the stored orientation and paper size already in them.
    s.pageSetup = s.printDialog;
    std::copy(std::begin(printSettings.margins), std::end(printSettings.margins), s.pageMargins);
    s.notSetUp = false;
    return true;
}

// The print and the page setup dialog edit separate copies. After either is accepted its copy
// overwrites the other, so a wrong direction here would throw away what the user has just chosen.
void syncPrinterSetup(bool fromPrintDialog) {
    PrinterSetupState& s = printerSetup();
    if (fromPrintDialog)
        s.pageSetup = s.printDialog;
    else
        s.printDialog = s.pageSetup;
}

// ---------------------------------------------------------------------------
// PrinterDevice

PrinterDevice::~PrinterDevice() {
    // Covers a device destroyed in the middle of a page: the drawing code must not be left with a
    // DC that is deleted on the next line.
    if (pageStarted_) currentDrawingDC = previous_;
    if (dc_) dt::DeleteDC(dc_);
}

bool PrinterDevice::startDocument() {
    // The file name is asked for before the job starts. A cancel leaves outputFile empty, by which
    // printPages tells it from a real failure.
    if (printToFile_ && !selectPrintFileName(*this)) return false;
    char title[600];
    const std::string format = stringText(kTextPrintingFile);
    char name[512] = {};
    currentDocumentFileName(name, sizeof name);
    // A document without a file name is announced under its title.
    if (!name[0]) currentDocumentTitle(name, sizeof name);
    std::snprintf(title, sizeof title, format.c_str(), name);
    dt::DOCINFO info;
    info.lpszDocName = title;
    info.lpszOutput = printToFile_ ? outputFile.c_str() : nullptr;
    return dt::StartDoc(dc_, &info) > 0;
}

bool PrinterDevice::endDocument() { return dt::EndDoc(dc_) > 0; }

// Sends the program's drawing to the printer by swapping currentDrawingDC. If the page cannot be
// started nothing is swapped, so the caller must not draw after a false result.
bool PrinterDevice::startPage() {
    if (dt::StartPage(dc_) <= 0) return false;
    previous_ = currentDrawingDC;
    currentDrawingDC = dc_;
    dt::SelectPalette(dc_, programPalette(), false);
    dt::RealizePalette(dc_);
    pageStarted_ = true;
    return true;
}

// The former drawing DC is put back even when EndPage fails, so that later drawing does not go to
// the printer.
bool PrinterDevice::endPage() {
    const bool ok = dt::EndPage(dc_) > 0;
    if (pageStarted_) currentDrawingDC = previous_;
    previous_ = nullptr;
    pageStarted_ = false;
    return ok;
}

bool PrinterDevice::abort() { return dt::AbortDoc(dc_) > 0; }

// Clips currentDrawingDC, which is the printer's only between startPage and endPage, so call it
// after the page has been started. The rectangle is widened by one pixel on each side to keep
// lines lying on its border.
void PrinterDevice::setClipRect(const dt::Rect& rect) {
    if (!currentDrawingDC) return;
    dt::HRGN region = dt::CreateRectRgn(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
    dt::SelectClipRgn(currentDrawingDC, region);
    dt::DeleteObject(region);
}

// ---------------------------------------------------------------------------
// Dialogs

bool askOutputFileName(dt::HWND owner, int filterText, int titleText, const char* extension, std::string& path,
                       const std::string& offered) {
    std::string filter = stringText(filterText);
    // File dialogs want the filter's parts separated by zero characters and the list closed by an
    // extra one. The resource string uses carriage returns instead, so "PDF", return, "*.pdf",
    // return becomes two zero-terminated parts plus the closing zero.
    std::replace(filter.begin(), filter.end(), '\r', '\0');
    filter.push_back('\0');
    const std::string title = stringText(titleText);
    char file[1024] = {};
    // The offered name is cut to fit the buffer; the zeros it was filled with provide the
    // terminator. The path is changed only when the dialog is accepted.
    offered.copy(file, std::min(offered.size(), sizeof file - 1));
    dt::OPENFILENAME ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = extension;
    ofn.Flags = dt::OFN_OVERWRITEPROMPT | dt::OFN_HIDEREADONLY | dt::OFN_PATHMUSTEXIST;
    if (!dt::GetSaveFileName(&ofn)) return false;
    path = file;
    return true;
}

bool selectPrintFileName(PrinterDevice& device) {
    // The job writes PDF for a name ending in ".pdf" and PostScript for any
    // other; it is offered in the document's folder under the document's name.
    return askOutputFileName(currentDrawWindow(), kTextPrinterFiles, kTextPrintToFile, "PDF", device.outputFile,
                             currentDocumentOutputPath(".pdf"));
}

// Hook of the plan dialog: fills the controls at the start, then turns commands into model calls.
// A result of 1 marks a command as dealt with, 0 leaves it to the standard handling.
dt::LRESULT print2DDialogHook(dt::HWND dialog, dt::UINT message, dt::WPARAM wParam, dt::LPARAM) {
    PrintModel& model = printModel();
    if (message == dt::WM_INITDIALOG) {
        const PrintOptions o = startPrintDialog(dialog, true);
        addComboText(dialog, kTextSizeOrResolutionBox, kTextDrawingScale);
        addComboText(dialog, kTextSizeOrResolutionBox, kTextPrintingScale);
        dt::SendDlgItemMessage(dialog, kTextSizeOrResolutionBox, dt::CB_SETCURSEL,
                               static_cast<dt::WPARAM>(o.textSizeMode == 1 ? 1 : 0), 0);
        dt::CheckDlgButton(dialog, kGridOrAvailable, o.printGrid ? dt::BST_CHECKED : dt::BST_UNCHECKED);
        dt::CheckDlgButton(dialog, kTemplateOrRequired, o.printTemplate ? dt::BST_CHECKED : dt::BST_UNCHECKED);
        dt::EnableWindow(dt::GetDlgItem(dialog, kTemplateOrRequired), templateShown());
        dt::CheckDlgButton(dialog, kColourOrWidth, o.printInColour ? dt::BST_CHECKED : dt::BST_UNCHECKED);
        // In the options attachDialog returns, scale holds the denominator, so it is shown as it
        // is, without the 1 / scale used further down.
        dialogView->showScale(static_cast<long>(o.scale));
        return 0;
    }
    // Commands that arrive before the start message has bound a view are ignored, since the code
    // below uses dialogView without asking.
    if (message != dt::WM_COMMAND || !dialogView) return 0;
    const int id = static_cast<int>(dt::LOWORD(wParam));
    const unsigned code = dt::HIWORD(wParam);
    if (commonCommand(dialog, id, code)) return 1;
    if (id == kTextSizeOrResolutionBox && code == dt::CBN_SELCHANGE) {
        model.setChoice(1, static_cast<int>(dt::SendDlgItemMessage(dialog, id, dt::CB_GETCURSEL, 0, 0)));
        return 1;
    }
    if ((id == kGridOrAvailable || id == kTemplateOrRequired || id == kColourOrWidth) &&
        code == dt::BN_CLICKED) {
        model.setOption(id - kGridOrAvailable, dt::IsDlgButtonChecked(dialog, id) == dt::BST_CHECKED);
        return 1;
    }
    if (id == kScaleOrHeight && code == dt::EN_KILLFOCUS) {
        double v = 0.0;
        double scale = 0.0;
        // The user types the denominator: 500 becomes a scale of 1 / 500 = 0.002. Zero, negative
        // or unreadable input is replaced by the scale in force, where adding 0.5 rounds 499.9999
        // to 500 instead of cutting it to 499.
        if (fieldNumber(dialog, id, v) && v > 0.0)
            model.setScale(1.0 / v);
        else if (model.getScale(scale) && scale > 0.0)
            dialogView->showScale(static_cast<long>(1.0 / scale + 0.5));
        return 1;
    }
    return 0;
}

// Hook of the 3D dialog, built like the plan's but with memory, printed size and resolution in
// place of scale and check boxes. It does not offer the selection as a range.
dt::LRESULT print3DDialogHook(dt::HWND dialog, dt::UINT message, dt::WPARAM wParam, dt::LPARAM) {
    PrintModel& model = printModel();
    if (message == dt::WM_INITDIALOG) {
        const PrintOptions o = startPrintDialog(dialog, false);
        char text[32];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(availableMemoryKB()));
        dt::SetDlgItemText(dialog, kGridOrAvailable, text);
        dialogView->showRequiredMemory(o.requiredMemoryKB);
        dialogView->showPrintedSize(o.printedWidth, o.printedHeight);
        // The lower resolution of both axes is the limit, so a choice from the box is within what
        // the printer can do in either direction.
        const int maxDpi = std::min(printerResolutionX(nullptr), printerResolutionY(nullptr));
        const int chosen = dialogView->fillResolutions(maxDpi, o.resolution);
        // The saved resolution may be above this printer's limit; the model then has to take over
        // the one the box really shows.
        if (chosen != o.resolution) model.setResolution(chosen);
        return 0;
    }
    if (message != dt::WM_COMMAND || !dialogView) return 0;
    const int id = static_cast<int>(dt::LOWORD(wParam));
    const unsigned code = dt::HIWORD(wParam);
    if (commonCommand(dialog, id, code)) return 1;
    if (id == kTextSizeOrResolutionBox && code == dt::CBN_SELCHANGE) {
        const int index = static_cast<int>(dt::SendDlgItemMessage(dialog, id, dt::CB_GETCURSEL, 0, 0));
        // The box lists the start of printResolutions() without gaps, so its position can serve as
        // the index. The test also catches the -1 of an empty choice.
        if (index >= 0 && index < static_cast<int>(printResolutions().size()))
            model.setResolution(printResolutions()[static_cast<std::size_t>(index)]);
        return 1;
    }
    if ((id == kColourOrWidth || id == kScaleOrHeight) && code == dt::EN_KILLFOCUS) {
        double v = 0.0;
        if (fieldNumber(dialog, id, v))
            model.setPrintedSize(id == kColourOrWidth ? 0 : 1, fromShownUnit(v, dialogView->inches()));
        double w = 0.0, h = 0.0;
        // Width and height are both rewritten from the plan's scale, as they cannot be chosen
        // independently of each other. Input that is no number is replaced in the same way.
        if (model.geometry().printedSize(model.plan().scale, w, h)) dialogView->showPrintedSize(w, h);
        return 1;
    }
    return 0;
}

dt::LRESULT printPageProc(dt::HWND window, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    if (message == dt::WM_PAINT) {
        dt::PAINTSTRUCT ps;
        dt::HDC dc = dt::BeginPaint(window, &ps);
        if (dc) paintPreview(window, dc);
        dt::EndPaint(window, &ps);
        return 0;
    }
    // paintPreview fills the whole client area itself, so claiming the background as erased avoids
    // a flicker between the two fills.
    if (message == dt::WM_ERASEBKGND) return 1;
    return dt::DefWindowProc(window, message, wParam, lParam);
}

namespace {

// The hook of the open dialog, which also notes a change of printer before
// the standard handling takes the choice.
dt::LRESULT (*activeHook)(dt::HWND, dt::UINT, dt::WPARAM, dt::LPARAM) = nullptr;

// The chosen printer must be in the setup before the dialog's own hook runs, because that hook
// requests the repaint in which the page is measured from the setup.
dt::LRESULT printDialogHook(dt::HWND dialog, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    if (message == dt::WM_COMMAND && dt::LOWORD(wParam) == static_cast<unsigned>(dt::kPrintPrinterBox) &&
        dt::HIWORD(wParam) == dt::CBN_SELCHANGE)
        takeChosenPrinter(dialog);
    return activeHook ? activeHook(dialog, message, wParam, lParam) : 0;
}

}  // namespace

// Returns the device to print on, or null after a cancel or when no default printer is found. The
// job is meant for use only together with a device.
std::unique_ptr<PrinterDevice> runPrintDialog(PrintJobRecord& job) {
    PrinterSetupState& setup = printerSetup();
    if (setup.notSetUp && !initDefaultPrinter()) return nullptr;
    const bool plan = !printing3DView();
    dt::PRINTDLG pd;
    pd.hwndOwner = currentDrawWindow();
    pd.setup = setup.printDialog;
    // The standard page-number and selection choices are switched off; the range box of the
    // templates takes their place.
    pd.Flags = dt::PD_RETURNDC | dt::PD_ENABLEPRINTTEMPLATE | dt::PD_ENABLEPRINTHOOK | dt::PD_NOPAGENUMS |
               dt::PD_NOSELECTION;
    pd.printTemplate = plan ? kPrint2DTemplate : kPrint3DTemplate;
    activeHook = plan ? print2DDialogHook : print3DDialogHook;
    pd.hook = printDialogHook;
    dt::WNDCLASS wc;
    wc.style = kPreviewStyle;
    wc.lpfnWndProc = printPageProc;
    wc.cbWndExtra = 20;
    wc.lpszClassName = kPreviewClass;
    // The preview's window class has to be registered before PrintDlg creates the dialog's
    // controls, and it is removed again after the dialog has closed.
    dt::RegisterClass(&wc);

    // takeChosenPrinter changes the shared setup while the dialog is still open, so a cancel needs
    // this copy to bring the former printer back.
    const desktop::PrinterSetup before = setup.printDialog;
    const bool ok = dt::PrintDlg(&pd);
    std::unique_ptr<PrinterDevice> device;
    Point2D leftTop, rightBottom;
    int dpiX = kFallbackDpi, dpiY = kFallbackDpi;
    if (ok) {
        // Stored first, because the resolutions and margin corrections below are read through a DC
        // made from this setup.
        setup.printDialog = pd.setup;
        dpiX = printerResolutionX(nullptr);
        dpiY = printerResolutionY(nullptr);
        printerMarginCorrections(leftTop, rightBottom);
        // The device takes over the DC returned by the dialog and deletes it in its destructor.
        device = std::make_unique<PrinterDevice>(pd.hDC, (pd.Flags & dt::PD_PRINTTOFILE) != 0);
        syncPrinterSetup(true);
    } else {
        setup.printDialog = before;
    }
    // Called after a cancel as well, so that the model can restore its saved options, and before
    // dialogView is released, because the model was given a bare pointer to it.
    printModel().finishDialog(ok && device, leftTop, dpiX, dpiY, job);
    dialogView.reset();
    activeHook = nullptr;
    dt::UnregisterClass(kPreviewClass);
    return device;
}

bool runPageSetupDialog() {
    PrinterSetupState& setup = printerSetup();
    if (setup.notSetUp && !initDefaultPrinter()) return false;
    dt::PAGESETUPDLG psd;
    psd.hwndOwner = currentDrawWindow();
    psd.setup = setup.pageSetup;
    // The dialog starts with the current margins, in the order left, top, right, bottom that
    // usableLength and printerMarginCorrections expect.
    psd.rtMargin = {setup.pageMargins[0], setup.pageMargins[1], setup.pageMargins[2], setup.pageMargins[3]};
    if (!dt::PageSetupDlg(&psd)) return false;
    setup.pageSetup = psd.setup;
    const int margins[4] = {psd.rtMargin.left, psd.rtMargin.top, psd.rtMargin.right, psd.rtMargin.bottom};
    std::copy(std::begin(margins), std::end(margins), setup.pageMargins);
    // Kept in two places: pageMargins serves the measurements now, printSettings supplies them the
    // next time a default printer is set up.
    std::copy(std::begin(margins), std::end(margins), printSettings.margins);
    printSettings.orientation = psd.setup.orientation;
    printSettings.paperSize = psd.setup.paperSize;
    // Has to come after pageSetup was assigned; the print dialog and the page measurements use the
    // copy made here.
    syncPrinterSetup(false);
    return true;
}

// ---------------------------------------------------------------------------
// Commands and the print loop

bool printSinglePage(int pageNumber, int pageCount) {
    // Draws one sheet with the layout printPages has made current. The device's page must have
    // been started and the layout set to its column and row before the call.
    PromptOut(kTextPrintingPage, 0, pageNumber, pageCount);
    if (printing3DView()) {
        // Only a complete image is a printed page: an arrow key pressed
        // during the rendering ends it as early as Esc does.
        auto* layout = static_cast<PageLayout*>(currentPageLayout);
        return render3d(layout) == kRenderComplete;
    }
    auto* layout = static_cast<PageLayout*>(currentPageLayout);
    const PrintJobRecord& job = layout->job();
    DocumentRecord* doc = currentDocument;
    // Template, ponds and grid are drawn ahead of the items, so that the items come to lie over
    // them.
    if (job.printTemplate) drawRasterTemplate();
    if (doc) drawPondResults(doc->ponds, kPondColourIndex);
    if (job.printGrid) drawDrawingGrid();
    Point2D lowerLeft, upperRight;
    // The tiles are rebuilt for the world window of this sheet before its items are drawn. This
    // replaces the tiles of the screen view, which is why printDrawing refreshes them at the end.
    layout->pageWindowCorners(lowerLeft, upperRight);
    rebuildTiles(lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y);
    drawItemsForPrint(job.printedRange == 2 ? 2 : 1);
    return true;
}

// Prints the sheets row by row. The layout lives on this function's stack while currentPageLayout
// points to it, so the pointer must be cleared before returning.
bool printPages(PrinterDevice& device, const PrintJobRecord& job) {
    PageLayout layout(job);
    layout.isPrinter = true;
    layout.textSizeMode = job.textSizeMode;
    layout.paperScale = job.scale;
    currentPageLayout = &layout;
    const int count = job.columns * job.rows;
    bool ok = device.startDocument();
    bool told = false;
    // A print-file name that was not chosen is the user's cancel, said nowhere.
    if (!ok && !(device.printToFile() && device.outputFile.empty())) tellPrintFailure();
    if (ok) {
        // Sheets are numbered along the rows: with 2 columns and 3 rows, the first sheet of the
        // second row is number 3 of 6.
        int number = 1;
        for (int row = 0; row < job.rows && ok; ++row) {
            for (int column = 0; column < job.columns && ok; ++column, ++number) {
                // A sheet that cannot be started stops the job: nothing may be
                // drawn onto the screen in its place.
                if (!device.startPage()) {
                    tellPrintFailure();
                    told = true;
                    device.abort();
                    ok = false;
                    break;
                }
                // The layout must move to the sheet first, as the clip rectangle and the page's
                // world window are taken from it.
                layout.setPage(column, row);
                device.setClipRect(layout.clipRect());
                const bool drawn = printSinglePage(number, count);
                // The page is ended even when its drawing was broken off, which also gives the
                // screen its drawing DC back.
                const bool ended = device.endPage();
                ok = drawn && ended;
                if (!ended) {
                    tellPrintFailure();
                    told = true;
                    device.abort();
                }
            }
        }
        // An aborted job must not be ended as well, hence the test of told. A drawing that was
        // broken off does come here: the loop stops, the document is closed and the result stays
        // false.
        if (!told && !device.endDocument()) {
            tellPrintFailure();
            ok = false;
        }
    }
    currentPageLayout = nullptr;
    return ok;
}

void printDrawing() {
    PrintJobRecord job;
    std::unique_ptr<PrinterDevice> device = runPrintDialog(job);
    if (device) {
        printPages(*device, job);
        // The printer DC is released before the screen is redrawn.
        device.reset();
    }
    currentPageLayout = nullptr;
    // Runs after a cancelled dialog too. The plan needs its tiles rebuilt for the screen, while
    // the 3D view is simply redrawn.
    if (!printing3DView())
        refreshPlanTiles();
    else
        redrawActiveView(1);
}

void pageSetupCommand() { runPageSetupDialog(); }
