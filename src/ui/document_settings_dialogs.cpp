#include "ui/document_settings_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "database/document_units.h"
#include "app/frame.h"
#include "contours/contour_drivers.h"
#include "contours/contour_finder.h"
#include "database/contour_breaks.h"
#include "database/document_record.h"
#include "database/elevation_shift.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/point_contour_ops.h"
#include "database/site_boundary.h"
#include "database/site_queries.h"
#include "database/document_tables.h"
#include "planview/active_view.h"
#include "records/feature_records.h"
#include "terrain/region_grids.h"
#include "platform/value_records.h"
#include "tools/input_wcontrol.h"
#include "planview/drawing_grid.h"
#include "platform/alerts.h"
#include "platform/units_angle.h"
#include "platform/units_length.h"
#include "view3d/view_buffers.h"
#include "ui/dialog_launchers.h"
#include "ui/item_settings_fields.h"

namespace {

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

void showDegrees(int dialog, int id, double radians) {
    char text[kTextLimit] = {};
    formatAngle(radians / kDegToRad, text, sizeof text, 0, -1, false);
    setItemText(dialog, id, text);
}

void showInt(int dialog, int id, int value) { setItemText(dialog, id, std::to_string(value).c_str()); }

// A whole number kept within [low, high]: an out-of-range value becomes the
// nearer bound, unreadable text the previous value; either is written back
// and counts as a correction (beeped and told when nothing was corrected
// before). Returns the value to store; an empty field gives emptyValue.
int boundedWhole(int dialog, int id, int low, int high, int previous, int emptyValue, bool* corrected) {
    bool present = false;
    double v = 0.0;
    const bool readable = readWholeNumber(dialog, id, &present, &v);
    if (!present) return emptyValue;
    if (readable && v >= low && v <= high) return static_cast<int>(v);
    const int value = !readable ? previous : v < low ? low : high;
    correctWholeField(dialog, id, low, high, value, !readable, corrected);
    return value;
}

// Runs a document settings dialog at level 2 inside the dialog-decimals
// bracket; true when it opened and was closed with OK. What the launcher
// changes afterwards is shown in the document's own decimals.
bool runDocumentDialog(int dialogId, DialogProcedure procedure) {
    enterDialogDecimals();
    dialogCancelled = 0;
    bool opened = false;
    if (const int dialog = OpenDialog(dialogId, 2)) {
        opened = true;
        RunDialog(dialog, procedure, frameWindow);
        CloseDialog(dialog);
    }
    leaveDialogDecimals();
    return opened && dialogCancelled == 0;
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
    if (!runDocumentDialog(grid::kDialogId, gridSettingsProc)) return;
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

// ---- Plan view: the contours ------------------------------------------------------------

namespace {

namespace planview {
constexpr int kDialogId = 464;
constexpr int kStep = 107;
constexpr int kLabelInterval = 110;
constexpr int kShowLabels = 112;
constexpr int kFaster = 113;
constexpr int kBetter = 114;
constexpr int kSmallestInterval = 1, kLargestInterval = 50;
// More contour lines than this are shown only when the user confirms.
constexpr int kMostUnaskedContours = 200;
constexpr int kAskManyContours = 8026;
constexpr int kIntervalRefusedBeeps = 2;
constexpr int kBetterQuality = 2, kFasterQuality = 1;
}  // namespace planview

// The limits of a length field in metres: the field holds them in the
// document's length unit.
void lengthFieldLimits(int dialog, int id, double* lowest, double* highest) {
    double low = 0.0, high = 0.0;
    getNumberFieldSpec(dialog, id, &low, &high, nullptr, nullptr);
    const LengthUnitType unit = currentDocumentUnitChoices().lengthUnitType;
    if (!unitToMetres(lowest, low, unit)) *lowest = low;
    if (!unitToMetres(highest, high, unit)) *highest = high;
}

// How many contour lines the step gives over the site's elevations.
double contourLineCount(double step) {
    double minX = 0, minY = 0, lowest = 0, maxX = 0, maxY = 0, highest = 0;
    if (step <= 0.0 || !siteExtentWithGrid(minX, minY, lowest, maxX, maxY, highest)) return 0.0;
    return std::trunc(std::fabs(highest - lowest) / step);
}

void initPlanViewDialog(int dialog) {
    const DocumentSettings& s = currentDocument->settings;
    setFieldLengthUnit(dialog, planview::kStep, currentDocumentUnitChoices().lengthUnitType);
    showLength(dialog, planview::kStep, s.contourStep);
    showInt(dialog, planview::kLabelInterval, s.contourLabelStep);
    setCheck(dialog, planview::kShowLabels, s.showContourLabels != 0);
    const bool better = s.contourQuality == planview::kBetterQuality;
    setRadioButton(dialog, planview::kBetter, better);
    setRadioButton(dialog, planview::kFaster, !better);
}

// OK: 1 keeps the dialog open after a correction or when the user does not
// want that many contour lines.
int planViewDialogOk(int dialog) {
    DocumentRecord* doc = currentDocument;
    DocumentSettings& s = doc->settings;
    double lowest = 0.0, highest = 0.0;
    lengthFieldLimits(dialog, planview::kStep, &lowest, &highest);
    bool present = false;
    double step = s.contourStep;
    bool corrected = !validateLengthField(dialog, planview::kStep - 100, true, &present, lowest, highest,
                                          s.contourStep, &step);
    const double lines = contourLineCount(step);
    if (lines > planview::kMostUnaskedContours &&
        alertFormatted(1, planview::kAskManyContours, static_cast<int>(std::min(lines, 2147483647.0))) !=
            kAnswerYes) {
        showLength(dialog, planview::kStep, s.contourStep);
        return 1;
    }
    const int interval = boundedWhole(dialog, planview::kLabelInterval, planview::kSmallestInterval,
                                      planview::kLargestInterval, s.contourLabelStep, s.contourLabelStep,
                                      &corrected);
    if (corrected) return 1;
    if (step != s.contourStep) set3DViewValid(kView3DInvalid);
    s.contourStep = step;
    s.contourLabelStep = interval;
    s.showContourLabels = getCheck(dialog, planview::kShowLabels) == 1 ? 1 : 0;
    s.contourQuality = getCheck(dialog, planview::kBetter) == 1 ? planview::kBetterQuality
                                                                : planview::kFasterQuality;
    return 0;
}

// A new step or calculation: the contours found and drawn again as one
// operation; a cancel rolls it back and false is returned.
bool rebuildContours() {
    newOperationSerial();
    int status = FinderStatus::Done;
    findContoursOrPonds(status, 1);
    if (status == FinderStatus::Cancelled) {
        rollbackOperation();
        return false;
    }
    drawContours();
    return true;
}

}  // namespace

int planViewSettingsProc(int dialog, DialogEvent* e) {
    if (!currentDocument) return 0;
    return settingsDialogEvent(dialog, e, initPlanViewDialog, planViewDialogOk);
}

void runPlanViewSettingsDialog() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    DocumentSettings& s = doc->settings;
    const DocumentSettings before = s;
    if (!runDocumentDialog(planview::kDialogId, planViewSettingsProc)) return;
    // The finder's progress texts leave the status bar's prompts as they were.
    inputBarPushPrompt();
    bool redrawn = false;
    {
        bool relabelled = false;
        if (s.contourStep != before.contourStep || s.contourQuality != before.contourQuality) {
            if (!rebuildContours()) {
                s.contourStep = before.contourStep;
                s.contourQuality = before.contourQuality;
            }
            redrawn = true;
        } else if (s.contourLabelStep != before.contourLabelStep) {
            if (s.showContourLabels != 0) {
                relabelContours();
                relabelled = redrawn = true;
            } else {
                s.contourLabelStep = before.contourLabelStep;
                beepTimes(planview::kIntervalRefusedBeeps);
            }
        }
        if (!relabelled && s.showContourLabels != before.showContourLabels) {
            setContourLabelsShown(s.showContourLabels == 0);
            redrawn = true;
        }
    }
    inputBarPopPrompt();
    // The old contours and labels were erased and the new ones drawn over
    // whatever lay under them: the view is drawn again whole, so that the
    // items they crossed and the drawing order are as a redraw shows them.
    if (redrawn && doc->viewKind == kPlanView) redrawActiveView(1);
}

// ---- 3D views ---------------------------------------------------------------------------

namespace {

namespace view3d {
constexpr int kDialogId = 461;
constexpr int kColour = 137;
constexpr int kMeshLines = 118;
constexpr int kStepHorizontal = 121;
constexpr int kStepVertical = 122;
constexpr int kSmallestMeshLines = 35, kLargestMeshLines = 150;
constexpr int kSmallestStep = 1, kLargestHorizontal = 180, kLargestVertical = 90;
// Plateaus that are hidden or belong to a road are not drawn as plateaus.
constexpr std::uint32_t kNotAPlainPlateau = ItemFlag::PointSubKind2 | ItemFlag::PointSubKind3;
}  // namespace view3d

// A display switch of the 3D views, its check box and the kind of item it
// shows.
struct Display3DSwitch {
    int box;
    ItemKind kind;
    std::uint8_t* (*flag)(DocumentRecord&);
};
constexpr Display3DSwitch kDisplay3DSwitches[] = {
    {126, Kind::HousePlot, [](DocumentRecord& d) { return &d.settings.view3DHousePlots; }},
    {127, Kind::Road, [](DocumentRecord& d) { return &d.roadsIn3DModel; }},
    {131, Kind::Path, [](DocumentRecord& d) { return &d.settings.view3DPaths; }},
    {132, Kind::Plateau, [](DocumentRecord& d) { return &d.plateausIn3DModel; }},
    {139, Kind::BlockModel, [](DocumentRecord& d) { return &d.show3DBlockModels; }},
};

// What the dialog hands to its launcher.
int g_meshLines3D = 0;
int g_surfaceColour = 0;

// The larger count of the boundary's grid (or of the boundary defaults
// without a boundary).
int meshLineCount(std::int32_t BoundaryItem::*columns, std::int32_t BoundaryItem::*rows) {
    DocumentRecord* doc = currentDocument;
    const BoundaryItem* b = doc->boundaryIndex >= 0
                                ? tableRecord<BoundaryItem>(doc->boundaries, doc->boundaryIndex)
                                : nullptr;
    if (!b) b = &doc->defaultBoundary;
    return std::max(b->*columns, b->*rows);
}

// Whether the document holds an item the switch shows in the 3D views.
bool holdsShownItem(const Display3DSwitch& sw) {
    if (sw.kind != Kind::Plateau) return hasLiveFeatureOfKind(sw.kind);
    RecordTable& table = currentDocument->plateaus;
    for (int i = 0; i < table.count; ++i) {
        const PlateauItem* p = tableRecord<PlateauItem>(table, i);
        if (p && p->header.state > 0 && (p->props.flags & view3d::kNotAPlainPlateau) == 0) return true;
    }
    return false;
}

void initDisplay3DDialog(int dialog) {
    DocumentRecord& doc = *currentDocument;
    showInt(dialog, view3d::kStepHorizontal, static_cast<int>(doc.settings.azimuthStep));
    showInt(dialog, view3d::kStepVertical, static_cast<int>(doc.settings.tiltStep));
    showInt(dialog, view3d::kMeshLines, g_meshLines3D);
    showInt(dialog, view3d::kColour, g_surfaceColour);
    for (const Display3DSwitch& sw : kDisplay3DSwitches) setCheck(dialog, sw.box, *sw.flag(doc) != 0);
}

// OK: 1 keeps the dialog open after a correction.
int display3DDialogOk(int dialog) {
    DocumentRecord& doc = *currentDocument;
    // A number that is no colour of the palette keeps the old colour.
    int colour = g_surfaceColour;
    readPenNumber(dialog, view3d::kColour, &colour);
    bool corrected = false;
    const int horizontal = boundedWhole(dialog, view3d::kStepHorizontal, view3d::kSmallestStep,
                                        view3d::kLargestHorizontal, static_cast<int>(doc.settings.azimuthStep),
                                        static_cast<int>(doc.settings.azimuthStep), &corrected);
    const int vertical = boundedWhole(dialog, view3d::kStepVertical, view3d::kSmallestStep,
                                      view3d::kLargestVertical, static_cast<int>(doc.settings.tiltStep),
                                      static_cast<int>(doc.settings.tiltStep), &corrected);
    const int meshLines = boundedWhole(dialog, view3d::kMeshLines, view3d::kSmallestMeshLines,
                                       view3d::kLargestMeshLines, g_meshLines3D, g_meshLines3D, &corrected);
    if (corrected) return 1;
    doc.settings.azimuthStep = horizontal;
    doc.settings.tiltStep = vertical;
    for (const Display3DSwitch& sw : kDisplay3DSwitches) *sw.flag(doc) = getCheck(dialog, sw.box) == 1 ? 1 : 0;
    g_meshLines3D = meshLines;
    g_surfaceColour = colour;
    return 0;
}

}  // namespace

int display3DProc(int dialog, DialogEvent* e) {
    if (!currentDocument) return 0;
    return settingsDialogEvent(dialog, e, initDisplay3DDialog, display3DDialogOk);
}

void run3DDisplayDialog() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const int meshLines = meshLineCount(&BoundaryItem::gridBColumns, &BoundaryItem::gridBRows);
    const int colour = getSiteModelMode();
    std::uint8_t switchesBefore[std::size(kDisplay3DSwitches)] = {};
    for (std::size_t i = 0; i < std::size(kDisplay3DSwitches); ++i)
        switchesBefore[i] = *kDisplay3DSwitches[i].flag(*doc);
    g_meshLines3D = meshLines;
    g_surfaceColour = colour;
    if (!runDocumentDialog(view3d::kDialogId, display3DProc)) return;
    if (g_surfaceColour != colour) {
        setSiteModelMode(g_surfaceColour);
        set3DViewValid(kView3DInvalid);
    }
    if (g_meshLines3D != meshLines) {
        if (doc->boundaryIndex < 0) {
            doc->defaultBoundary.gridBColumns = doc->defaultBoundary.gridBRows = g_meshLines3D;
        } else {
            newOperationSerial();
            if (apply3DViewSettings(g_meshLines3D) == 2)
                rollbackOperation();
            else
                set3DViewValid(kView3DInvalid);
        }
    }
    for (std::size_t i = 0; i < std::size(kDisplay3DSwitches); ++i) {
        const Display3DSwitch& sw = kDisplay3DSwitches[i];
        if (is3DViewValid() != kView3DInvalid && *sw.flag(*doc) != switchesBefore[i] && holdsShownItem(sw))
            set3DViewValid(kView3DInvalid);
    }
    const std::int32_t view = doc->viewKind;
    if (is3DViewValid() == kView3DInvalid &&
        (view == kMeshView || view == kContourView || view == kShadingView))
        redrawActiveView(1);
}

// ---- The surface ------------------------------------------------------------------------

namespace {

namespace surface {
constexpr int kDialogId = 460;
constexpr int kMeshLines = 112;
constexpr int kAutoBuild = 113;
constexpr int kByPolygon = 122;
constexpr int kWithin = 123;
constexpr int kAffectRange = 124;
constexpr int kPointsBased = 131, kContoursBased = 132, kVisibleBased = 133, kBasedOn = 134;
}  // namespace surface

// The count the dialog hands to its launcher.
int g_meshLinesSurface = 0;

void initSurfaceDialog(int dialog) {
    const DocumentSettings& s = currentDocument->settings;
    showInt(dialog, surface::kMeshLines, g_meshLinesSurface);
    setFieldLengthUnit(dialog, surface::kAffectRange, currentDocumentUnitChoices().lengthUnitType);
    showLength(dialog, surface::kAffectRange, s.modificationRange);
    setRadioButton(dialog, surface::kByPolygon, s.modificationByPolygon == 1);
    setRadioButton(dialog, surface::kWithin, s.modificationByPolygon != 1);
    setCheck(dialog, surface::kVisibleBased, true);
    for (int id : {surface::kAutoBuild, surface::kBasedOn, surface::kPointsBased, surface::kContoursBased,
                   surface::kVisibleBased})
        showItem(dialog, id, false);
}

// OK: 1 keeps the dialog open after a correction.
int surfaceDialogOk(int dialog) {
    DocumentSettings& s = currentDocument->settings;
    double low = 0.0, high = 0.0;
    getNumberFieldSpec(dialog, surface::kMeshLines, &low, &high, nullptr, nullptr);
    bool corrected = false;
    const int meshLines = boundedWhole(dialog, surface::kMeshLines, static_cast<int>(low),
                                       static_cast<int>(high), g_meshLinesSurface, g_meshLinesSurface,
                                       &corrected);
    lengthFieldLimits(dialog, surface::kAffectRange, &low, &high);
    bool present = false;
    double range = s.modificationRange;
    corrected |= !validateLengthField(dialog, surface::kAffectRange - 100, !corrected, &present, low, high,
                                      s.modificationRange, &range);
    if (corrected) return 1;
    s.modificationRange = range;
    s.modificationByPolygon = getCheck(dialog, surface::kByPolygon) == 1 ? 1 : 0;
    s.autoBuildSurface = getCheck(dialog, surface::kAutoBuild) == 1 ? 1 : 0;
    g_meshLinesSurface = meshLines;
    return 0;
}

}  // namespace

int surfaceSettingsProc(int dialog, DialogEvent* e) {
    if (!currentDocument) return 0;
    return settingsDialogEvent(dialog, e, initSurfaceDialog, surfaceDialogOk);
}

void runSurfaceSettingsDialog() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const int meshLines = meshLineCount(&BoundaryItem::gridAColumns, &BoundaryItem::gridARows);
    g_meshLinesSurface = meshLines;
    if (!runDocumentDialog(surface::kDialogId, surfaceSettingsProc)) return;
    if (g_meshLinesSurface != meshLines) {
        if (doc->boundaryIndex < 0) {
            doc->defaultBoundary.gridAColumns = doc->defaultBoundary.gridARows = g_meshLinesSurface;
        } else {
            const std::int32_t serial = newOperationSerial();
            doc->buildAttemptStamp.set(serial);
            // The grid's progress texts leave the status bar's prompts as they were.
            inputBarPushPrompt();
            if (applySurfaceSettings(g_meshLinesSurface) == 2) {
                // The rollback brings the boundary with its old grid back.
                rollbackOperation();
                doc->buildAttemptStamp.revert();
            } else {
                doc->completedBuildStamp.set(serial);
            }
            inputBarPopPrompt();
        }
    }
    // The affect range just stored becomes the one the next change starts from.
    doc->settings.surfaceActionSetting = doc->settings.modificationRange;
}
