/*
 * Works out how the current view falls on sheets of paper: how large it prints, at which scale,
 * from which offset and on how many pages. PrintGeometry measures the chosen range, PagePlan turns
 * that size into scale, offsets and sheet counts, and PrintModel holds the options and passes
 * changes on to the dialog. Paper lengths are in metres, and a scale is paper over world, 0.01 for
 * 1:100. attachDialog comes first, since it measures the extents and saves the state; finishDialog
 * then either exports a job record or restores that state.
 */
#include "planview/print_model.h"

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "database/item_drawing.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "database/text_item.h"
#include "database/window_selection.h"
#include "desktop/gdi.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "ui/scaled_extents.h"

namespace {

constexpr int kScrollBars = 19;  // the view window's scroll bars, left out of "Current Window"
// Slack in size comparisons, so that rounding alone does not make a drawing count as larger than
// its page.
constexpr double kPrintTolerance = 1e-8;
constexpr int kFitTries = 4;
// Relative excess still accepted after the last try: on a page 0.21 m wide, up to 0.2205 m.
constexpr double kFitOvershoot = 0.05;
constexpr double kFitMargin = 0.99;  // a fitted drawing keeps a little paper around it

int truncate(double v) { return static_cast<int>(v); }

// Stores xmin, ymin, xmax, ymax; with nothing counted, lo and hi are not read and the extent is
// all zeros.
void setExtent(double out[4], const Point3D& lo, const Point3D& hi, int count) {
    if (count <= 0) {
        out[0] = out[1] = out[2] = out[3] = 0.0;
        return;
    }
    out[0] = lo.x;
    out[1] = lo.y;
    out[2] = hi.x;
    out[3] = hi.y;
}

// Wraps an offset into one page: its remainder within the page length.
double wrapOffset(double v, double page) { return (v / page - std::floor(v / page)) * page; }

// Widens the box by the texts of the section drawings (all or selected)
// that keep their size on paper, the profiles' end labels, laid out on the
// device.
void growByProfileLabels(const TextDevice& device, bool selectedOnly, bool& found, Point3D& lo, Point3D& hi) {
    forEachRecord(ItemTable::SectionDrawings, [&](ItemHeader& h, int) {
        // Selected records count in both modes, normal ones only when everything is printed, and
        // records in other states not at all.
        const bool chosen = h.state == StateSelected || (!selectedOnly && h.state == StateNormal);
        const auto& profile = recordAs<SectionDrawingItem>(h);
        if (!chosen || !isItemVisible(&profile.props) || !profile.texts || profile.textCount <= 0) return;
        // The number of texts the memory block can hold; it bounds the loop should textCount be
        // larger.
        const int room = getHandleSize(profile.texts) / static_cast<int>(sizeof(DBText));
        DBText* texts = handleData<DBText>(profile.texts);
        for (int i = 0; i < std::min(profile.textCount, room); ++i) {
            DBText& label = texts[i];
            // Other texts scale with the drawing and need no layout for the printer here.
            if (!(label.font.style & kFontPaperSize)) continue;
            const bool moved = label.beginPrintScaling(device);
            if (!moved) continue;
            // The corners are read between begin and end, while the print layout is in force. The
            // label is the document's own text and not a copy, so each begin that answered true
            // needs its end.
            for (const Point2D& c : label.box.corner) growLabelBox(found, lo, hi, c.x, c.y);
            label.endPrintScaling();
        }
    });
}

// The world box of the labels of the section lines and of the profiles
// (all or selected) printed at the scale and the printer's resolution (dots
// per inch); false when there are none.
bool sectionLabelBox(double scale, int dpi, bool selectedOnly, Point3D& lo, Point3D& hi) {
    TextDevice device;
    device.dc = desktop::CreateCompatibleDC(nullptr);
    if (!device.dc) return false;
    device.printing = true;
    device.printerDpi = dpi;
    // Device dots per world metre: 300 dpi at 1:100 gives 300 * 0.01 * 39.37, about 118.
    device.scaleX = device.scaleY = dpi * scale * kInchesPerMetre;
    bool found = sectionLabelsExtent(device, selectedOnly, lo, hi);
    growByProfileLabels(device, selectedOnly, found, lo, hi);
    desktop::DeleteDC(device.dc);
    return found;
}

// Widens the extent (xmin, ymin, xmax, ymax), in world units times factor,
// by the section labels printed at the scale and resolution.
void addSectionLabels(double e[4], double scale, int dpi, double factor, bool selectedOnly) {
    // Without a usable scale or resolution the labels cannot be laid out, and the extent stays as
    // it came.
    if (!std::isfinite(scale) || scale <= 0.0 || dpi <= 0) return;
    Point3D lo, hi;
    if (!sectionLabelBox(scale, dpi, selectedOnly, lo, hi)) return;
    // The label box comes in world units. A factor of 1 keeps them; the scale as factor turns them
    // into paper metres, so an edge at 50 m counts as 0.5 m at 1:100.
    e[0] = std::min(e[0], lo.x * factor);
    e[1] = std::min(e[1], lo.y * factor);
    e[2] = std::max(e[2], hi.x * factor);
    e[3] = std::max(e[3], hi.y * factor);
}

// The paper extents of the items (all or selected) with texts laid out for
// the scale and the section labels with them, as xmin, ymin, xmax, ymax.
bool scaledPaperExtent(double scale, int dpi, bool selectedOnly, double e[4]) {
    Point3D lo, hi;
    if (!getScaledExtents(scale, lo, hi, selectedOnly)) return false;
    e[0] = lo.x;
    e[1] = lo.y;
    e[2] = hi.x;
    e[3] = hi.y;
    // The item extents are already paper lengths here, so the labels are brought to paper with the
    // scale as factor.
    addSectionLabels(e, scale, dpi, scale, selectedOnly);
    return true;
}

// The same as width and height on paper.
bool scaledPaperSize(double scale, int dpi, bool selectedOnly, double& width, double& height) {
    double e[4];
    if (!scaledPaperExtent(scale, dpi, selectedOnly, e)) return false;
    width = std::fabs(e[2] - e[0]);
    height = std::fabs(e[3] - e[1]);
    return true;
}

}  // namespace

// False without a document too, so the plan view rules then apply.
bool printing3DView() { return currentDocument && currentDocument->viewKind != kPlanView; }

// ---------------------------------------------------------------------------
// PrintGeometry

void PrintGeometry::updateItemExtents(bool printTemplate) {
    const int templateRule = printTemplate ? 2 : 1;
    Point3D lo, hi;
    int count = getItemsExtent(lo, hi, 1, 0, templateRule);
    setExtent(allExtent, lo, hi, count);
    count = getItemsExtent(lo, hi, 0, 0, templateRule);
    setExtent(selectionExtent, lo, hi, count);
}

void PrintGeometry::update(bool printTemplate) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (doc->viewKind == kPlanView) {
        updateItemExtents(printTemplate);
    } else {
        // Other views keep their own world extent. The selection extent is left alone here, as
        // rangeExtent offers no selection for them.
        const ViewWindow& v = documentViews(doc)->forMode(doc->viewKind);
        for (int k = 0; k < 4; ++k) allExtent[k] = v.worldExtent[k];
    }
    desktop::Rect r;
    desktop::HWND window = currentDrawWindow();
    // Without a draw window the rectangle measured last stays in place.
    if (window && desktop::GetClientRect(window, &r)) {
        const Point2D topLeft = deviceToWorld(r.left, r.top);
        const Point2D bottomRight = deviceToWorld(r.right - kScrollBars, r.bottom - kScrollBars);
        // Index 1 holds the top and index 3 the bottom, the other way round from the item extents,
        // whose index 3 is the top. Sizes therefore go through fabs, and worldOrigin picks its
        // index by range.
        windowRect[0] = topLeft.x;
        windowRect[1] = topLeft.y;
        windowRect[2] = bottomRight.x;
        windowRect[3] = bottomRight.y;
    }
}

bool PrintGeometry::extentAt(double scale, double out[4]) const {
    const double* e = rangeExtent();
    if (!e) return false;
    // Works on a copy: labels measured at one scale must not stay in the stored extent, which is
    // measured again at others.
    for (int k = 0; k < 4; ++k) out[k] = e[k];
    // The section lines' labels stand beyond their ends at a size of their
    // own on paper; the current window is printed as it is framed.
    if (!printing3DView() && printedRange != 1) addSectionLabels(out, scale, labelDpi, 1.0, printedRange == 2);
    return true;
}

// Null for an unknown range or a selection outside the plan view; extentAt, printedSize and
// fitScale then answer false.
const double* PrintGeometry::rangeExtent() const {
    switch (printedRange) {
    case 0:
        return allExtent;
    case 1:
        return windowRect;
    case 2:
        return printing3DView() ? nullptr : selectionExtent;
    default:
        return nullptr;
    }
}

bool PrintGeometry::printedSize(double scale, double& width, double& height) const {
    double e[4];
    if (!extentAt(scale, e)) return false;
    // Text laid out for the scale does not grow in proportion to it, so the size is measured at
    // this scale and not multiplied out.
    if (!printing3DView() && textSizeMode == 1 && printedRange != 1)
        return scaledPaperSize(scale, labelDpi, printedRange == 2, width, height);
    width = scale * std::fabs(e[2] - e[0]);
    height = scale * std::fabs(e[3] - e[1]);
    return true;
}

// Finds a scale at which the range fits one page. The result may still exceed the page slightly,
// and scale can have been changed even when the answer is false.
bool PrintGeometry::fitScale(double& scale, double pageWidth, double pageHeight) const {
    const double* e = rangeExtent();
    if (!e) return false;
    auto fitExtent = [&](double w, double h) {
        // The tighter side decides: 40 by 28 m on a page of 0.2 by 0.28 m gives min(0.005, 0.01),
        // so 1:200. A side of length 0 gives infinity and leaves the choice to the other.
        const double s = std::min(pageWidth / w, pageHeight / h);
        // A range without any size has no scale that fills the page.
        if (!std::isfinite(s) || s <= 0.0) return false;
        scale = s;
        return true;
    };
    if (printing3DView() || textSizeMode == 0 || printedRange == 1) {
        if (!fitExtent(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1]))) return false;
        // The section labels keep their size on paper: a smaller scale
        // widens their share of the extent, so the fit is taken again.
        for (int attempt = 1; attempt < kFitTries; ++attempt) {
            // At most three refits, the last one taken without another check. For the window range
            // and other views the extent does not depend on the scale, so the first pass already
            // ends the loop.
            double labelled[4];
            if (!extentAt(scale, labelled)) break;
            const double w = std::fabs(labelled[2] - labelled[0]), h = std::fabs(labelled[3] - labelled[1]);
            if (scale * w <= pageWidth + kPrintTolerance && scale * h <= pageHeight + kPrintTolerance) break;
            if (!fitExtent(w, h)) return false;
        }
        return true;
    }

    // Text sized for the printing scale: the drawing without its texts gives
    // the first scale, which is then corrected until the texts fit too.
    Point3D lo, hi;
    const int count = getItemsExtent(lo, hi, printedRange == 2 ? 5 : 4, 0, 0);
    // With no items left once the texts are taken out, the plain extent has to give the scale.
    if (count <= 0) return fitExtent(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1]));
    const double spanX = std::fabs(hi.x - lo.x), spanY = std::fabs(hi.y - lo.y);
    const bool selectedOnly = printedRange == 2;
    double w = 0.0, h = 0.0;
    if (spanX < kPrintTolerance && spanY < kPrintTolerance) {
        // There is no span to divide the page by, so 1:1000 is tried as it stands. It stays in
        // scale even when the answer is false.
        scale = 0.001;
        if (!scaledPaperSize(scale, labelDpi, selectedOnly, w, h)) return false;
        if (w > pageWidth + kPrintTolerance || h > pageHeight + kPrintTolerance) {
            beepTimes(1);
            return false;
        }
        return true;
    }
    double s = std::min(pageWidth / spanX, pageHeight / spanY);
    // Up to four measurements with a correction after each of the first three. s is a local value,
    // so a failure in this loop leaves the caller's scale alone.
    for (int attempt = 1; attempt <= kFitTries; ++attempt) {
        if (!scaledPaperSize(s, labelDpi, selectedOnly, w, h)) return false;
        const bool overX = w > pageWidth + kPrintTolerance, overY = h > pageHeight + kPrintTolerance;
        if (!overX && !overY) break;
        if (attempt == kFitTries) {
            if ((w - pageWidth) / pageWidth > kFitOvershoot || (h - pageHeight) / pageHeight > kFitOvershoot) {
                beepTimes(1);
                return false;
            }
            break;
        }
        // Shrinks by 1.2 times the excess, because the texts do not shrink along with the drawing:
        // 0.22 m on a 0.2 m page is 10% over and gives 0.88. The floor of 0.5 keeps the factor
        // positive; at twice the page the formula alone would give -0.2.
        const double kx = overX ? std::max(0.5, 1.0 - 1.2 * (w - pageWidth) / pageWidth) : 1.0;
        const double ky = overY ? std::max(0.5, 1.0 - 1.2 * (h - pageHeight) / pageHeight) : 1.0;
        s *= std::min(kx, ky);
    }
    scale = s;
    return true;
}

// The world point of the upper left corner of the printed range, with the same labels and text
// layout as printedSize, so that origin and size belong together.
Point2D PrintGeometry::worldOrigin(double scale) const {
    if (!printing3DView() && textSizeMode == 1 && (printedRange == 0 || printedRange == 2)) {
        double e[4];
        // Paper lengths divided by the scale are world units again. If the measurement fails, the
        // stored extent below is used.
        if (scaledPaperExtent(scale, labelDpi, printedRange == 2, e)) return {e[0] / scale, e[3] / scale};
    }
    if (printedRange == 1) return {windowRect[0], windowRect[1]};
    const double* own = printedRange == 2 ? selectionExtent : allExtent;
    double e[4] = {own[0], own[1], own[2], own[3]};
    if (!printing3DView()) addSectionLabels(e, scale, labelDpi, 1.0, printedRange == 2);
    return {e[0], e[3]};
}

// ---------------------------------------------------------------------------
// PagePlan

void PagePlan::recount() {
    if (!valid()) return;
    double w = 0.0, h = 0.0;
    if (!geometry->printedSize(scale, w, h)) return;
    // The offset takes up paper as well: 0.05 + 0.4 m on pages of 0.2 m is 2.25 pages, so 3
    // sheets.
    sheetsAcross = static_cast<int>(std::ceil((offsetX + w) / pageWidth));
    sheetsDown = static_cast<int>(std::ceil((offsetY + h) / pageHeight));
}

void PagePlan::setOffsets(double x, double y) {
    if (!valid()) return;
    // Whole pages of offset would only put blank sheets in front, so just the remainder is kept.
    offsetX = wrapOffset(x, pageWidth);
    offsetY = wrapOffset(y, pageHeight);
    recount();
}

void PagePlan::setOffset(int axis, double v) {
    if (!valid()) return;
    if (axis == 0)
        offsetX = wrapOffset(v, pageWidth);
    else
        offsetY = wrapOffset(v, pageHeight);
    recount();
}

void PagePlan::setScale(double s) {
    if (!valid()) return;
    // The value is stored unchecked; PrintModel::setScale passes on only scales above 0.
    scale = s;
    recount();
}

void PagePlan::setPrintedSize(int axis, double v) {
    if (!valid()) return;
    double w = 0.0, h = 0.0;
    // The size at 1:1 is the divisor: 40 m to be printed 0.2 m wide gives 0.005. This holds only
    // while size is proportional to scale, as in the views for which PrintModel::setPrintedSize
    // calls it.
    if (!geometry->printedSize(1.0, w, h)) return;
    const double atOne = axis == 0 ? w : h;
    if (atOne <= 0.0) return;
    scale = v / atOne;
    recount();
}

void PagePlan::setPageSize(double width, double height) {
    // Stored before valid() is asked, so that the check and the wrapping below see the new page.
    // An offset of 0.25 m that fitted a 0.297 m page becomes 0.04 m on one of 0.21 m.
    pageWidth = width;
    pageHeight = height;
    if (!valid()) return;
    offsetX = wrapOffset(offsetX, pageWidth);
    offsetY = wrapOffset(offsetY, pageHeight);
    recount();
}

bool PagePlan::fitInPage() {
    if (!valid()) return false;
    // Starts from the present scale, since fitScale can fail without setting one.
    double s = scale;
    if (!geometry->fitScale(s, pageWidth, pageHeight)) {
        // Only a drawing whose items have no size leaves its trial scale.
        scale = s;
        return false;
    }
    scale = s * kFitMargin;
    double w = 0.0, h = 0.0;
    if (!geometry->printedSize(scale, w, h)) return false;
    sheetsAcross = 1;
    sheetsDown = 1;
    // Half the spare paper goes to each side: a drawing that filled 0.21 m is 0.2079 m wide after
    // the margin and gets an offset of 0.00105 m.
    offsetX = (pageWidth - w) / 2.0;
    offsetY = (pageHeight - h) / 2.0;
    return true;
}

void PagePlan::fitInCenter() {
    if (!valid()) return;
    double w = 0.0, h = 0.0;
    if (!geometry->printedSize(scale, w, h)) return;
    // Keeps the scale and takes the fewest sheets that hold the size, ignoring the old offset,
    // then centres over all of them: 0.5 m on pages of 0.2 m takes 3 sheets, and the spare 0.1 m
    // gives an offset of 0.05 m.
    sheetsAcross = static_cast<int>(std::ceil(w / pageWidth));
    sheetsDown = static_cast<int>(std::ceil(h / pageHeight));
    offsetX = (sheetsAcross * pageWidth - w) / 2.0;
    offsetY = (sheetsDown * pageHeight - h) / 2.0;
}

// ---------------------------------------------------------------------------
// PrintModel

PrintModel::PrintModel() { plan_.geometry = &geometry_; }

PrintModel& printModel() {
    // Built at the first call and shared from then on. Its plan points at its own geometry, so a
    // memberwise copy would go on measuring this one.
    static PrintModel model;
    return model;
}

int PrintModel::requiredMemoryKB(double width, double height) const {
    // One byte per dot, four for the shading view, in units of 1000 bytes: 0.2 by 0.25 m at 300
    // dpi is about 6975 KB.
    double bytes = resolution_ * (height * width * kInchesPerMetre * kInchesPerMetre * resolution_);
    if (currentDocument && currentDocument->viewKind == kShadingView) bytes *= 4.0;
    return truncate(bytes * 0.001);
}

void PrintModel::refreshRequiredMemory() {
    double w = 0.0, h = 0.0;
    // Keeps the old figure when nothing can be measured. showChanges displays the stored figure,
    // so this has to run before it.
    if (plan_.valid() && geometry_.printedSize(plan_.scale, w, h)) requiredMemoryKB_ = requiredMemoryKB(w, h);
}

// With all false only the sheet counts and the preview are renewed, which is enough when neither
// size nor scale has changed.
void PrintModel::showChanges(bool all) {
    if (!view_) return;
    if (all) {
        if (printing3DView()) {
            double w = 0.0, h = 0.0;
            if (geometry_.printedSize(plan_.scale, w, h)) view_->showPrintedSize(w, h);
            view_->showRequiredMemory(requiredMemoryKB_);
        } else if (plan_.scale > 0.0) {
            // Shown as the rounded number after "1 :", so 0.0033 appears as 303.
            view_->showScale(static_cast<long>(1.0 / plan_.scale + 0.5));
        }
    }
    view_->showSheets(plan_.sheetsAcross, plan_.sheetsDown);
    view_->repaintPreview();
}

PrintOptions PrintModel::currentOptions() const {
    PrintOptions o;
    o.printedRange = geometry_.printedRange;
    o.textSizeMode = geometry_.textSizeMode;
    o.printGrid = printGrid_;
    o.printTemplate = printTemplate_;
    o.printInColour = printInColour_;
    o.requiredMemoryKB = requiredMemoryKB_;
    o.resolution = resolution_;
    o.offsetX = plan_.offsetX;
    o.offsetY = plan_.offsetY;
    // The answer is not checked; when nothing can be measured, the size fields keep the values
    // PrintOptions starts with.
    geometry_.printedSize(plan_.scale, o.printedWidth, o.printedHeight);
    o.scale = plan_.scale;
    o.pageWidth = plan_.pageWidth;
    o.pageHeight = plan_.pageHeight;
    o.sheetsAcross = plan_.sheetsAcross;
    o.sheetsDown = plan_.sheetsDown;
    return o;
}

void PrintModel::saveOptions() {
    saved_ = currentOptions();
    hasSaved_ = true;
}

void PrintModel::restoreOptions() {
    if (!hasSaved_) return;
    geometry_.printedRange = saved_.printedRange;
    geometry_.textSizeMode = saved_.textSizeMode;
    printGrid_ = saved_.printGrid;
    printTemplate_ = saved_.printTemplate;
    printInColour_ = saved_.printInColour;
    requiredMemoryKB_ = saved_.requiredMemoryKB;
    resolution_ = saved_.resolution;
    // The page comes first because setOffsets wraps by it, and the range and text mode are already
    // back because each step recounts. The sheet counts thus come from the recount and not from
    // the saved copy.
    plan_.setPageSize(saved_.pageWidth, saved_.pageHeight);
    plan_.setOffsets(saved_.offsetX, saved_.offsetY);
    plan_.setScale(saved_.scale);
}

PrintOptions PrintModel::attachDialog(PrintDialogView* view, double pageWidth, double pageHeight) {
    view_ = view;
    // The extents must be fresh before setPageSize counts sheets with them, and saveOptions comes
    // last so that a cancel returns to exactly this state.
    geometry_.update(printTemplate_);
    plan_.setPageSize(pageWidth, pageHeight);
    refreshRequiredMemory();
    saveOptions();
    PrintOptions copy = saved_;
    // The dialog receives the number after "1 :", 100 for 0.01, while saved_ keeps the true scale
    // for restoreOptions.
    if (copy.scale > 0.0) copy.scale = 1.0 / copy.scale;
    return copy;
}

void PrintModel::finishDialog(bool ok, Point2D marginCorrections, int printerDpiX, int printerDpiY,
                              PrintJobRecord& job) {
    if (ok) {
        // Set before the export, because the job's size and origin include labels laid out at the
        // printer's resolution. A cancel leaves the job record untouched.
        geometry_.labelDpi = printerDpiX;
        exportJob(marginCorrections, printerDpiX, printerDpiY, job);
    } else
        restoreOptions();
    hasSaved_ = false;
    view_ = nullptr;
}

void PrintModel::exportJob(Point2D marginCorrections, int printerDpiX, int printerDpiY,
                           PrintJobRecord& job) const {
    job.pageWidth = plan_.pageWidth;
    job.pageHeight = plan_.pageHeight;
    job.offsetX = plan_.offsetX;
    job.offsetY = plan_.offsetY;
    job.scale = plan_.scale;
    job.columns = plan_.sheetsAcross;
    job.rows = plan_.sheetsDown;
    // Zeroed first, so the job has defined sizes even when printedSize fails.
    job.printedWidth = job.printedHeight = 0.0;
    geometry_.printedSize(plan_.scale, job.printedWidth, job.printedHeight);
    const Point2D origin = geometry_.worldOrigin(plan_.scale);
    job.worldLeft = origin.x;
    job.worldTop = origin.y;
    job.printedRange = geometry_.printedRange;
    job.textSizeMode = geometry_.textSizeMode;
    job.printGrid = printGrid_;
    job.printTemplate = printTemplate_;
    job.printInColour = printInColour_;
    job.printerDpiX = printerDpiX;
    job.printerDpiY = printerDpiY;
    // Plan views go out at the printer's own resolution; other views use the one chosen in the
    // dialog.
    job.resolutionX = printing3DView() ? resolution_ : printerDpiX;
    job.resolutionY = printing3DView() ? resolution_ : printerDpiY;
    job.marginLeft = marginCorrections.x;
    job.marginTop = marginCorrections.y;
}

void PrintModel::setChoice(int which, int value) {
    if (which == 0)
        geometry_.printedRange = value;
    else if (which == 1)
        geometry_.textSizeMode = value;
    else
        return;
    // Both choices change the printed size, so sheets and memory are worked out before the dialog
    // is told.
    plan_.recount();
    refreshRequiredMemory();
    showChanges(true);
}

bool PrintModel::setOption(int which, bool value) {
    switch (which) {
    case 0:
        printGrid_ = value;
        break;
    case 1:
        printTemplate_ = value;
        // The template can change the item extents, so they are measured again before the recount.
        // Other views take their extent from the view and skip this.
        if (!printing3DView()) geometry_.updateItemExtents(value);
        plan_.recount();
        break;
    case 2:
        printInColour_ = value;
        break;
    default:
        return false;
    }
    showChanges(false);
    return true;
}

void PrintModel::setResolution(int dpi) {
    resolution_ = dpi;
    refreshRequiredMemory();
    if (view_) view_->showRequiredMemory(requiredMemoryKB_);
}

void PrintModel::setOffset(int axis, double metres) {
    if (metres < 0.0) return;
    plan_.setOffset(axis, metres);
    // Shows the wrapped offset, which can differ from the one entered: 0.25 m on a 0.2 m page
    // comes back as 0.05.
    if (view_) view_->showOffsets(plan_.offsetX, plan_.offsetY);
    showChanges(false);
}

bool PrintModel::setPrintedSize(int axis, double metres) {
    if (!printing3DView()) return false;
    // A size of 0 or less is not taken over, but the dialog is still refreshed with the size in
    // force and the answer is true.
    if (metres > 0.0) plan_.setPrintedSize(axis, metres);
    refreshRequiredMemory();
    showChanges(true);
    return true;
}

void PrintModel::setScale(double scale) {
    if (printing3DView()) return;
    // A scale of 0 or less is dropped; showChanges then puts the present one back on display.
    if (scale > 0.0) plan_.setScale(scale);
    showChanges(true);
}

bool PrintModel::getScale(double& scale) const {
    if (!plan_.valid()) return false;
    scale = plan_.scale;
    return true;
}

bool PrintModel::fitInPage() {
    if (!plan_.fitInPage()) return false;
    refreshRequiredMemory();
    if (view_) view_->showOffsets(plan_.offsetX, plan_.offsetY);
    showChanges(true);
    return true;
}

void PrintModel::fitInCenter() {
    plan_.fitInCenter();
    if (view_) view_->showOffsets(plan_.offsetX, plan_.offsetY);
    showChanges(false);
}

void PrintModel::setPageSize(double width, double height) {
    plan_.setPageSize(width, height);
    if (view_) view_->showOffsets(plan_.offsetX, plan_.offsetY);
    showChanges(false);
}

bool PrintModel::hasSelection() const {
    if (printing3DView()) return false;
    // Needs both width and height, so a lone horizontal line does not count. The answer rests on
    // the extents measured last.
    return std::fabs(geometry_.selectionExtent[2] - geometry_.selectionExtent[0]) > kPrintTolerance &&
           std::fabs(geometry_.selectionExtent[3] - geometry_.selectionExtent[1]) > kPrintTolerance;
}

PreviewGeometry PrintModel::previewGeometry() const {
    PreviewGeometry g;
    g.across = plan_.sheetsAcross;
    g.down = plan_.sheetsDown;
    g.pageWidth = plan_.pageWidth;
    g.pageHeight = plan_.pageHeight;
    g.offsetX = plan_.offsetX;
    g.offsetY = plan_.offsetY;
    // Measured at the plan's present scale, so the preview matches the sheet counts copied above;
    // on failure the size fields keep their initial values.
    geometry_.printedSize(plan_.scale, g.printedWidth, g.printedHeight);
    return g;
}
