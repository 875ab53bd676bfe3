#include "ui/document_settings_dialogs.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/document_units.h"
#include "app/frame.h"
#include "database/document_record.h"
#include "database/elevation_shift.h"
#include "database/layers.h"
#include "platform/value_records.h"
#include "planview/drawing_grid.h"
#include "platform/alerts.h"
#include "platform/units_angle.h"
#include "ui/dialog_launchers.h"
#include "ui/item_settings_fields.h"

namespace {

constexpr int kCorrectionBeeps = 5;
constexpr int kNotAvailableBeeps = 20;
constexpr double kUnbounded = 1e99;
constexpr int kTextLimit = 256;

namespace grid {
constexpr int kDialogId = 1116;
constexpr int kShow = 112;
constexpr int kSnap = 114;
constexpr int kAlways = 131;
constexpr int kWithinRange = 132;
constexpr int kGravity = 133;
constexpr int kMinimumDistance = 135;
constexpr int kOriginX = 122;
constexpr int kOriginY = 121;
constexpr int kStepHorizontal = 109;
constexpr int kStepVertical = 108;
constexpr int kSlantHorizontal = 118;
constexpr int kSlantVertical = 117;
constexpr int kColour = 106;
constexpr double kSmallestStep = 0.1, kLargestStep = 100.0;
constexpr double kSmallestSlant = 30.0, kLargestSlant = 150.0;
constexpr int kSmallestGravity = 10, kLargestGravity = 200;
constexpr int kSmallestDistance = 5, kLargestDistance = 50;
}  // namespace grid

// The record the grid dialog edits, in world coordinates.
GridSettings g_grid;

void showLength(int dialog, int id, double metres) {
    char text[kTextLimit] = {};
    formatLength(metres, text, sizeof text, currentDocumentUnitChoices().lengthUnitType, -1);
    setItemText(dialog, id, text);
}

void showDegrees(int dialog, int id, double radians) {
    char text[kTextLimit] = {};
    formatAngle(radians / kDegToRad, text, sizeof text, 0, -1, false);
    setItemText(dialog, id, text);
}

void showInt(int dialog, int id, int value) { setItemText(dialog, id, std::to_string(value).c_str()); }

// A whole number kept within [low, high]: an out-of-range value becomes the
// nearer bound, unreadable text the previous value; either is written back
// and counts as a correction (beeped when nothing was corrected before).
// Returns the value to store; an empty field gives emptyValue.
int boundedWhole(int dialog, int id, int low, int high, int previous, int emptyValue, bool* corrected) {
    bool present = false;
    double v = 0.0;
    const bool readable = readWholeNumber(dialog, id, &present, &v);
    if (!present) return emptyValue;
    int value = previous;
    if (readable && v >= low && v <= high) return static_cast<int>(v);
    if (readable) value = v < low ? low : high;
    showInt(dialog, id, value);
    if (!*corrected) beepTimes(kCorrectionBeeps);
    *corrected = true;
    return value;
}

void initGridDialog(int dialog) {
    const GridSettings& s = g_grid;
    setCheck(dialog, grid::kShow, s.show != 0);
    setCheck(dialog, grid::kSnap, s.snap != 0);
    setRadioButton(dialog, grid::kWithinRange, s.useGravity != 0);
    setRadioButton(dialog, grid::kAlways, s.useGravity == 0);
    enableItem(dialog, grid::kAlways, s.snap != 0);
    enableItem(dialog, grid::kWithinRange, s.snap != 0);
    showLength(dialog, grid::kOriginX, s.originX);
    showLength(dialog, grid::kOriginY, s.originY);
    showLength(dialog, grid::kStepHorizontal, s.step1);
    showLength(dialog, grid::kStepVertical, s.step2);
    showDegrees(dialog, grid::kSlantHorizontal, s.angle);
    showDegrees(dialog, grid::kSlantVertical, s.axisAngle);
    showInt(dialog, grid::kColour, s.colour);
    showInt(dialog, grid::kGravity, s.gravity);
    showInt(dialog, grid::kMinimumDistance, s.minSpacing);
}

// OK: the fields into a copy of the record, which replaces it only when
// nothing had to be corrected. 1 keeps the dialog open.
int gridDialogOk(int dialog) {
    GridSettings s = g_grid;
    s.show = getCheck(dialog, grid::kShow) == 1;
    s.snap = getCheck(dialog, grid::kSnap) == 1;
    s.useGravity = getCheck(dialog, grid::kWithinRange) == 1;
    bool present = false;
    // Text that does not read as a length keeps the old origin.
    validateLengthField(dialog, grid::kOriginX - 100, false, &present, -kUnbounded, kUnbounded, s.originX,
                        &s.originX);
    validateLengthField(dialog, grid::kOriginY - 100, false, &present, -kUnbounded, kUnbounded, s.originY,
                        &s.originY);
    bool corrected = !validateLengthField(dialog, grid::kStepVertical - 100, true, &present,
                                          grid::kSmallestStep, grid::kLargestStep, s.step2, &s.step2);
    corrected |= !validateLengthField(dialog, grid::kStepHorizontal - 100, !corrected, &present,
                                      grid::kSmallestStep, grid::kLargestStep, s.step1, &s.step1);
    double degrees = s.angle / kDegToRad;
    validateAngleField(dialog, grid::kSlantHorizontal - 100, false, &present, -kUnbounded, kUnbounded, degrees,
                       &degrees);
    s.angle = degrees * kDegToRad;
    degrees = s.axisAngle / kDegToRad;
    corrected |= !validateAngleField(dialog, grid::kSlantVertical - 100, !corrected, &present,
                                     grid::kSmallestSlant, grid::kLargestSlant, degrees, &degrees);
    if (present) s.axisAngle = degrees * kDegToRad;
    // A number that is no colour of the palette keeps the old colour.
    readPenNumber(dialog, grid::kColour, &s.colour);
    s.gravity = boundedWhole(dialog, grid::kGravity, grid::kSmallestGravity, grid::kLargestGravity, s.gravity,
                             s.gravity, &corrected);
    s.minSpacing = boundedWhole(dialog, grid::kMinimumDistance, grid::kSmallestDistance, grid::kLargestDistance,
                                s.minSpacing, 0, &corrected);
    if (corrected) return 1;
    g_grid = s;
    return 0;
}

}  // namespace

int gridSettingsProc(int dialog, DialogEvent* e) {
    // A click on Snap to Grid enables or greys the two snap choices.
    if (e->kind == DialogEventKind::Item && e->itemId == grid::kSnap) {
        const bool snap = getCheck(dialog, grid::kSnap) == 1;
        enableItem(dialog, grid::kAlways, snap);
        enableItem(dialog, grid::kWithinRange, snap);
        return 1;
    }
    return settingsDialogEvent(dialog, e, initGridDialog, gridDialogOk);
}

void runGridSettingsDialog() {
    DocumentRecord* doc = currentDocument;
    DrawingGrid* drawingGrid = documentGrid(doc);
    if (!doc || !drawingGrid) return;
    drawingGrid->getSettings(g_grid);
    g_grid.originX += doc->originX;
    g_grid.originY += doc->originY;
    enterDialogDecimals();
    dialogCancelled = 0;
    bool opened = false;
    if (const int dialog = OpenDialog(grid::kDialogId, 2)) {
        opened = true;
        RunDialog(dialog, gridSettingsProc, frameWindow);
        CloseDialog(dialog);
    }
    leaveDialogDecimals();
    if (!opened || dialogCancelled != 0) return;
    g_grid.originX -= doc->originX;
    g_grid.originY -= doc->originY;
    setDrawingGrid(g_grid);
}

// ---- Convert Site Features to Surface ------------------------------------------------

namespace {

namespace convert {
constexpr int kDialogId = 1200;
constexpr int kHousePlots = 106;
constexpr int kRoads = 107;
constexpr int kPaths = 108;
constexpr int kPlateaus = 109;
}  // namespace convert

struct ConvertOption {
    int box;
    std::uint8_t DocumentRecord::*flag;
};
constexpr ConvertOption kConvertOptions[] = {
    {convert::kHousePlots, &DocumentRecord::convertHousePlots},
    {convert::kRoads, &DocumentRecord::convertRoads},
    {convert::kPaths, &DocumentRecord::convertPaths},
    {convert::kPlateaus, &DocumentRecord::convertPlateaus},
};

}  // namespace

int convertFeaturesProc(int dialog, DialogEvent* e) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    auto init = [doc](int d) {
        for (const ConvertOption& o : kConvertOptions) setCheck(d, o.box, doc->*o.flag != 0);
    };
    // OK with no kind chosen is a cancel.
    auto ok = [doc](int d) {
        bool any = false;
        for (const ConvertOption& o : kConvertOptions) {
            doc->*o.flag = getCheck(d, o.box) == 1 ? 1 : 0;
            any |= doc->*o.flag != 0;
        }
        if (!any) dialogCancelled = 1;
        return 0;
    };
    return settingsDialogEvent(dialog, e, init, ok);
}

bool runConvertFeaturesDialog() {
    DocumentRecord* doc = currentDocument;
    if (!doc || doc->boundaryIndex < 0 || !isLayerVisible(kTerrainModelLayer) ||
        countFeatureKindsToConvert(false) <= 0) {
        beepTimes(kNotAvailableBeeps);
        return false;
    }
    dialogCancelled = 0;
    const int dialog = OpenDialog(convert::kDialogId, 3);
    if (!dialog) return false;
    const std::intptr_t closedWith = RunDialog(dialog, convertFeaturesProc, frameWindow);
    CloseDialog(dialog);
    return closedWith == kOkId && dialogCancelled == 0;
}
