#include "ui/plot_dialog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "app/frame.h"
#include "app/preferences.h"
#include "database/document_record.h"
#include "database/window_selection.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "planview/plot/plotting_pass.h"
#include "platform/alerts.h"
#include "ui/controls/groups.h"
#include "ui/controls/plot_offset.h"
#include "ui/dialog_launchers.h"
#include "ui/scaled_extents.h"

namespace {

namespace plot {
constexpr int kDialogId = 6000;
constexpr int kScaleChoice = 103;
constexpr int kPreview = 104;
constexpr int kScale = 109;
constexpr int kOrientation = 110;
constexpr int kDestination = 113;
constexpr int kOffsetX = 114;
constexpr int kOffsetY = 115;
constexpr int kFitInPage = 118;
constexpr int kTextSizing = 120;
}  // namespace plot

// Entries of the scale choice: "Custom", a separator, then 1 : 1 to 1 : 1000.
constexpr int kCustomEntry = 0;
constexpr int kOpeningScaleEntry = 6;
constexpr const char* kScaleOfEntry[] = {"1", nullptr, "1", "50", "100", "500", "1000"};
// The destination list loses "Screen", its third entry, when the dialog opens.
constexpr int kScreenEntry = 2;
// The text sizing: sized to the scale, or fixed on paper.
constexpr int kSizedTextEntry = 0;
constexpr int kFixedTextEntry = 1;

constexpr double kOpeningScale = 1000.0;
constexpr int kAsDrawn = 1;
constexpr int kTurned = 2;
// The preview's timer message: it reads the offset, scale and orientation
// fields again.
constexpr desktop::WPARAM kPreviewPollTimer = 1;

constexpr double kTolerance = 1e-8;
// Fixed text: how often the factor is tried, and how far the drawing may
// still stand over the printable area after the last try.
constexpr int kFitTries = 4;
constexpr double kFitSlack = 0.05;
// A drawing without items counts as a square of the shorter printable side:
// 100 f at the factor 0.00001 x that side.
constexpr double kEmptyDrawingFactor = 0.00001;
// The factor of a drawing that is a single point: 1 : 1000.
constexpr double kPointDrawingFactor = 0.001;

// A whole number shown in a field ("%ld", toward zero).
void showWhole(int dialog, int id, double value) {
    const double bounded = std::isfinite(value)
                               ? std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX))
                               : 0.0;
    char text[32] = {};
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(bounded));
    setItemText(dialog, id, text);
}

int comboLink(int dialog, int id) { return getControlLink(dialog, id); }

// The layout to the preview, with the drawing's size for the layout's scale
// and the text sizing of the plot settings.
void sendLayout(int dialog, PlotLayout& layout) {
    computePlotSize(layout, false);
    std::uint32_t words[kPlotLayoutWords] = {};
    plotLayoutToWords(layout, words);
    setPlotOffsetLayout(dialog, plot::kPreview, words);
}

// The layout back from the preview, after it has read its fields again (its
// timer would do so within 300 ms; a value typed just before is taken now).
PlotLayout layoutFromPreview(int dialog) {
    if (desktop::HWND preview = getItemWindow(dialog, plot::kPreview))
        desktop::SendMessage(preview, desktop::WM_TIMER, kPreviewPollTimer, 0);
    std::uint32_t words[kPlotLayoutWords] = {};
    if (!getPlotOffsetLayout(dialog, plot::kPreview, words)) return readPlotLayout(preferences);
    return plotLayoutFromWords(words);
}

void selectOrientationButton(int dialog, int orientation) {
    // The button bar is its own member group.
    WControl* bar = getItemObject(dialog, plot::kOrientation);
    if (!bar || static_cast<const WControl*>(bar->memberGroup()) != bar) return;
    auto* group = static_cast<WGroup*>(bar);
    if (orientation <= group->memberCount()) group->selectMember(orientation, true);
}

// The layout the dialog opens with: the sheet of the plot settings, the
// drawing's size at 1 : 1000, no offsets, as drawn; the other bytes of the
// orientation word and the last word as they were stored.
PlotLayout openingLayout() {
    const PlotSettings settings = readPlotSettings(preferences);
    PlotLayout layout = readPlotLayout(preferences);
    layout.paperWidth = settings.paperWidth;
    layout.paperHeight = settings.paperHeight;
    layout.marginLeft = settings.marginLeft;
    layout.marginTop = settings.marginTop;
    layout.marginRight = settings.marginRight;
    layout.marginBottom = settings.marginBottom;
    layout.xOffset = layout.yOffset = 0.0;
    layout.scale = kOpeningScale;
    layout.orientationWord = (layout.orientationWord & ~0xFFu) | kAsDrawn;
    return layout;
}

void initPlotDialog(int dialog) {
    dialogCancelled = 0;
    const PlotSettings settings = readPlotSettings(preferences);
    const int destinationLink = comboLink(dialog, plot::kDestination);
    selectListItem(dialog, destinationLink, settings.plotDestination);
    selectListItem(dialog, comboLink(dialog, plot::kScaleChoice), kOpeningScaleEntry);
    deleteComboItem(dialog, destinationLink, kScreenEntry);
    showWhole(dialog, plot::kScale, kOpeningScale);
    selectListItem(dialog, comboLink(dialog, plot::kTextSizing),
                   settings.textToScale ? kSizedTextEntry : kFixedTextEntry);
    PlotLayout layout = openingLayout();
    computePlotSize(layout, true);
    selectOrientationButton(dialog, kAsDrawn);
    sendLayout(dialog, layout);
    showWhole(dialog, plot::kOffsetX, 0.0);
    showWhole(dialog, plot::kOffsetY, 0.0);
}

void scaleChosen(int dialog) {
    const int entry = getListSelection(dialog, comboLink(dialog, plot::kScaleChoice));
    if (entry >= 0 && entry < static_cast<int>(std::size(kScaleOfEntry)) && kScaleOfEntry[entry])
        setItemText(dialog, plot::kScale, kScaleOfEntry[entry]);
    PlotLayout layout = layoutFromPreview(dialog);
    sendLayout(dialog, layout);
}

// A scale typed by the user: the choice shows "Custom", and the preview
// takes the scale with the drawing's size for it.
void scaleTyped(int dialog) {
    selectListItem(dialog, comboLink(dialog, plot::kScaleChoice), kCustomEntry);
    PlotLayout layout = layoutFromPreview(dialog);
    sendLayout(dialog, layout);
}

void textSizingChosen(int dialog) {
    PlotLayout layout = layoutFromPreview(dialog);
    const bool sized = getListSelection(dialog, comboLink(dialog, plot::kTextSizing)) == kSizedTextEntry;
    preferences.setU8(pref::FitToPage, sized ? 1 : 0);
    sendLayout(dialog, layout);
}

void fitInPage(int dialog) {
    PlotLayout layout = layoutFromPreview(dialog);
    if (fitLayoutInPage(layout, readPlotSettings(preferences).textToScale) == PageFit::Refused) {
        beepTimes(1);
        return;
    }
    showWhole(dialog, plot::kScale, layout.scale);
    sendLayout(dialog, layout);
    showWhole(dialog, plot::kOffsetX, layout.xOffset);
    showWhole(dialog, plot::kOffsetY, layout.yOffset);
    selectListItem(dialog, comboLink(dialog, plot::kScaleChoice), kCustomEntry);
}

// OK stores the destination and the layout; either way the plot size cache
// is emptied for the next plot.
int closePlotDialog(int dialog, bool ok) {
    PlotLayout layout = layoutFromPreview(dialog);
    if (ok) {
        const int destination = getListSelection(dialog, comboLink(dialog, plot::kDestination));
        if (destination >= 0) preferences.setI32(pref::Destination, destination);
        computePlotSize(layout, false);
        writePlotLayout(preferences, layout);
    } else {
        dialogCancelled = 1;
    }
    computePlotSize(layout, true);
    return 0;
}

// ---- Fit in Page ---------------------------------------------------------------------

struct Placement {
    double scale = 0.0;
    double x = 0.0, y = 0.0;
};

// The drawing's size on paper (mm) at the factor, its texts at their size.
void paperSize(double factor, double& width, double& height) {
    Point3D lo{}, hi{};
    if (!getScaledExtents(factor, lo, hi, false)) {
        width = height = HUGE_VAL;
        return;
    }
    width = 1000.0 * (hi.x - lo.x);
    height = 1000.0 * (hi.y - lo.y);
}

bool fits(double size, double side) { return size <= side + kTolerance; }

// The factor by which an overshooting side shrinks the next try.
double shrinkFor(double size, double side) {
    return fits(size, side) ? 1.0 : std::max(0.5, 1.0 - 1.2 * (size - side) / side);
}

Placement centred(double factor, double width, double height, double sizeX, double sizeY) {
    return {1.0 / factor, std::trunc(width / 2.0 - sizeX / 2.0), std::trunc(height / 2.0 - sizeY / 2.0)};
}

// Text sized to the scale: the smallest whole N (at least 1, also for a
// drawing without extent) at which the drawing's size at 1 : 1 fits.
Placement fitSizedText(const PlotLayout& layout, double width, double height) {
    const double n = std::max(1.0,
                              std::ceil(std::max(layout.drawingWidth / width, layout.drawingHeight / height)));
    return {n, std::trunc(width / 2.0 - layout.drawingWidth / (2.0 * n)),
            std::trunc(height / 2.0 - layout.drawingHeight / (2.0 * n))};
}

// Fixed text: texts keep their size on paper, so the factor is tried until
// the drawing fits; false when it cannot come within the slack.
bool fitFixedText(double width, double height, Placement& placement) {
    Point3D lo{}, hi{};
    const double shorter = std::min(width, height);
    if (getItemsExtent(lo, hi, 4, 0, 0) <= 0) {
        const double factor = kEmptyDrawingFactor * shorter;
        placement = centred(factor, width, height, shorter, shorter);
        return true;
    }
    const double spanX = hi.x - lo.x, spanY = hi.y - lo.y;
    double sizeX = 0.0, sizeY = 0.0;
    if (spanX < kTolerance && spanY < kTolerance) {
        paperSize(kPointDrawingFactor, sizeX, sizeY);
        if (!fits(sizeX, width) || !fits(sizeY, height)) return false;
        placement = centred(kPointDrawingFactor, width, height, sizeX, sizeY);
        return true;
    }
    double factor = HUGE_VAL;
    if (spanX >= kTolerance) factor = width / (spanX * 1000.0);
    if (spanY >= kTolerance) factor = std::min(factor, height / (spanY * 1000.0));
    for (int tried = 1;; ++tried) {
        paperSize(factor, sizeX, sizeY);
        if (fits(sizeX, width) && fits(sizeY, height)) break;
        if (tried == kFitTries) {
            if ((sizeX - width) / width > kFitSlack || (sizeY - height) / height > kFitSlack) return false;
            break;
        }
        factor *= std::min(shrinkFor(sizeX, width), shrinkFor(sizeY, height));
    }
    placement = centred(factor, width, height, sizeX, sizeY);
    return true;
}

}  // namespace

PageFit fitLayoutInPage(PlotLayout& layout, bool textToScale) {
    double width = layout.paperWidth - layout.marginLeft - layout.marginRight;
    double height = layout.paperHeight - layout.marginTop - layout.marginBottom;
    // Margins that fill the paper leave nothing to fit into (and no NaN).
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height))
        return PageFit::Refused;
    const bool turned = layout.orientation() == kTurned;
    if (turned) std::swap(width, height);
    Placement placement;
    if (textToScale)
        placement = fitSizedText(layout, width, height);
    else if (!fitFixedText(width, height, placement))
        return PageFit::Refused;
    if (!std::isfinite(placement.scale) || placement.scale <= 0.0) return PageFit::Refused;
    if (turned) std::swap(placement.x, placement.y);
    layout.scale = placement.scale;
    layout.xOffset = placement.x;
    layout.yOffset = placement.y;
    return PageFit::Fitted;
}

int plotDialogProc(int dialog, DialogEvent* e) {
    if (e->kind == DialogEventKind::Init) {
        initPlotDialog(dialog);
        return 1;
    }
    if (e->kind != DialogEventKind::Item) return 1;
    switch (e->itemId) {
    case kOkId:
        return closePlotDialog(dialog, true);
    case kCancelId:
        return closePlotDialog(dialog, false);
    case plot::kScaleChoice:
        scaleChosen(dialog);
        break;
    case plot::kScale:
        scaleTyped(dialog);
        break;
    case plot::kTextSizing:
        textSizingChosen(dialog);
        break;
    case plot::kFitInPage:
        fitInPage(dialog);
        break;
    default:
        break;
    }
    return 1;
}

bool runPlotDialog() {
    if (!currentDocument) return false;
    dialogCancelled = 1;
    if (const int dialog = OpenDialog(plot::kDialogId, 2)) {
        RunDialog(dialog, plotDialogProc, frameWindow);
        CloseDialog(dialog);
    }
    return dialogCancelled == 0;
}
