#pragma once
// The print model: what is printed (the whole drawing, the current window or
// the selection), at which scale or printed size, with which offsets and over
// how many sheets. It keeps the print dialog's fields in step through a
// PrintDialogView and, when the dialog closes with OK, exports the print job
// record from which the print loop makes the page layout.
//
// All lengths on paper are in metres; the scale is paper metres per world
// unit (0.001 is 1:1000).
#include "platform/value_records.h"

inline constexpr double kInchesPerMetre = 39.37007874015748;

// The print dialog as the model updates it.
class PrintDialogView {
public:
    virtual ~PrintDialogView() = default;
    // Offers the resolutions up to maxDpi and selects 'selected' (or the last
    // one offered when it is not among them); returns the selected value.
    virtual int fillResolutions(int maxDpi, int selected) = 0;
    virtual void showRequiredMemory(int kilobytes) = 0;
    virtual void showOffsets(double x, double y) = 0;
    virtual void showPrintedSize(double width, double height) = 0;
    virtual void showScale(long denominator) = 0;
    virtual void showSheets(int across, int down) = 0;
    virtual void repaintPreview() = 0;
};

// The world extents of what can be printed.
struct PrintGeometry {
    int printedRange = 0;                // 0 entire drawing, 1 current window, 2 selection
    int textSizeMode = 0;                // 0 text follows the drawing scale, 1 sized for the printing scale
    double allExtent[4] = {0, 0, 0, 0};  // xmin, ymin, xmax, ymax
    double selectionExtent[4] = {0, 0, 0, 0};  // the selected items
    double windowRect[4] = {0, 0, 0, 0};       // top-left x, y, bottom-right x, y
    int labelDpi = 300;  // the printer's resolution, at which the section labels are measured

    // Takes the extents from the current document and view.
    void update(bool printTemplate);
    void updateItemExtents(bool printTemplate);
    // The printed width and height at the scale; false for an unknown range
    // or when the extents at a printing scale cannot be had.
    bool printedSize(double scale, double& width, double& height) const;
    // The scale at which the range fills the page; false when none does.
    bool fitScale(double& scale, double pageWidth, double pageHeight) const;
    // The world top-left corner of the printed range.
    Point2D worldOrigin(double scale) const;

private:
    const double* rangeExtent() const;  // the extent of the range, null for an unknown one
    // The extent of the range with the section lines' labels printed at the
    // scale; false for an unknown range.
    bool extentAt(double scale, double out[4]) const;
};

// The page plan over the geometry: scale, offsets and sheet counts. Every
// operation does nothing until the page size is known.
struct PagePlan {
    PrintGeometry* geometry = nullptr;
    double pageWidth = -1.0, pageHeight = -1.0;
    double scale = 0.001;
    double offsetX = 0.0, offsetY = 0.0;  // each kept below one page
    int sheetsAcross = 1, sheetsDown = 1;

    bool valid() const { return geometry && pageWidth > 0.0 && pageHeight > 0.0; }
    void recount();
    void setOffsets(double x, double y);
    void setOffset(int axis, double v);
    void setScale(double s);
    void setPrintedSize(int axis, double v);
    void setPageSize(double width, double height);
    bool fitInPage();
    void fitInCenter();
    void refresh() { recount(); }
};

// The options the dialog shows and the model restores on Cancel.
struct PrintOptions {
    int printedRange = 0;
    int textSizeMode = 0;
    bool printGrid = false, printTemplate = false, printInColour = true;
    int requiredMemoryKB = 0;
    int resolution = 300;
    double offsetX = 0, offsetY = 0;
    double printedWidth = 0, printedHeight = 0;
    double scale = 0.001;  // the scale; its denominator in what attachDialog returns
    double pageWidth = -1, pageHeight = -1;
    int sheetsAcross = 1, sheetsDown = 1;
};

// The print job as the dialog leaves it.
struct PrintJobRecord {
    double pageWidth = 0, pageHeight = 0;
    double offsetX = 0, offsetY = 0;
    double scale = 0.001;
    double worldLeft = 0, worldTop = 0;  // world top-left corner of the printed range
    double printedWidth = 0, printedHeight = 0;
    int columns = 0, rows = 0;
    int printedRange = 0, textSizeMode = 0;
    bool printGrid = false, printTemplate = false, printInColour = true;
    int resolutionX = 72, resolutionY = 72;  // dots per inch the drawing is made at
    double marginLeft = 0, marginTop = 0;    // extra margins inside the printable area
    int printerDpiX = 72, printerDpiY = 72;
};

// Sheets, page, offsets and printed size for the preview.
struct PreviewGeometry {
    int across = 0, down = 0;
    double pageWidth = 0, pageHeight = 0;
    double offsetX = 0, offsetY = 0;
    double printedWidth = 0, printedHeight = 0;
};

class PrintModel {
public:
    PrintModel();

    PrintOptions attachDialog(PrintDialogView* view, double pageWidth, double pageHeight);
    // OK exports the job (with the margin corrections, metres left and top,
    // and the printer's resolution); Cancel restores the saved options.
    void finishDialog(bool ok, Point2D marginCorrections, int printerDpiX, int printerDpiY,
                      PrintJobRecord& job);
    void exportJob(Point2D marginCorrections, int printerDpiX, int printerDpiY, PrintJobRecord& job) const;
    void saveOptions();
    void restoreOptions();

    void setChoice(int which, int value);
    bool setOption(int which, bool value);
    void setResolution(int dpi);
    void setOffset(int axis, double metres);
    bool setPrintedSize(int axis, double metres);
    void setScale(double scale);
    bool getScale(double& scale) const;
    bool fitInPage();
    void fitInCenter();
    void setPageSize(double width, double height);
    // The printer's resolution (dots per inch) for the sizes of what keeps
    // its size on paper.
    void setPrinterResolution(int dpi) { geometry_.labelDpi = dpi; }
    bool hasSelection() const;
    PreviewGeometry previewGeometry() const;
    int requiredMemoryKB(double width, double height) const;

    const PrintGeometry& geometry() const { return geometry_; }
    const PagePlan& plan() const { return plan_; }
    int resolution() const { return resolution_; }
    bool printGrid() const { return printGrid_; }
    bool printTemplate() const { return printTemplate_; }
    bool printInColour() const { return printInColour_; }
    PrintDialogView* view() const { return view_; }

private:
    void refreshRequiredMemory();
    // The sheet count and the preview; with 'all' the scale or size and the
    // memory as well.
    void showChanges(bool all);
    PrintOptions currentOptions() const;

    PrintGeometry geometry_;
    PagePlan plan_;
    int requiredMemoryKB_ = 0;
    int resolution_ = 300;
    bool printGrid_ = false, printTemplate_ = false, printInColour_ = true;
    PrintDialogView* view_ = nullptr;
    PrintOptions saved_;
    bool hasSaved_ = false;
};

// The program-wide print model.
PrintModel& printModel();

// Whether the current document shows a 3D view (the model prints the 3D view
// then, the plan otherwise).
bool printing3DView();
