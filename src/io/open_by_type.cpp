#include "io/open_by_type.h"

#include "app/commands.h"
#include "app/default_settings.h"
#include "app/file_paths.h"
#include "app/preferences.h"
#include "contours/contour_finder.h"
#include "contours/pond_results.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "docfile/library_part.h"
#include "docfile/stream_reader.h"
#include "io/dwg_import.h"
#include "io/grid_import.h"
#include "io/import_messages.h"
#include "database/large_coordinates.h"
#include "io/point_import.h"
#include "io/transfer_units.h"
#include "planview/drawing_grid.h"
#include "planview/view_navigation.h"
#include "planview/view_switching.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "plateaus/plateau_rebuild.h"
#include "terrain/surface_build.h"
#include "tools/input_wcontrol.h"
#include "tools/earth_balance_readout.h"
#include "ui/property_bar.h"
#include "ui/tool_options.h"
#include "ui/property_bar.h"
#include "database/view_projection.h"

namespace {

constexpr int kAlertBadDocument = 8024;
constexpr int kAlertBadTerrainPart = 8025;
constexpr std::uint32_t kLowFlags = 0xFFFF;
constexpr int kPointsPerPoll = 65536;

// The units of the preferences become the document's: its length unit,
// length decimals, angle decimals and angle unit.
void takePreferenceUnits(DocumentRecord& doc) {
    doc.settings.unitWords[0] = preferences.i32(pref::LengthUnit);
    doc.settings.unitWords[2] = preferences.i32(pref::LengthDecimals);
    doc.settings.unitWords[3] = preferences.i32(pref::AngleDecimals);
    doc.settings.unitWords[4] = preferences.i32(pref::AngleUnit);
    setMetresPerUnitFromDocument();
}

// The texts are laid out again at the fitted view.
void layoutAllTexts(DocumentRecord& doc) {
    for (int i = 0; i < doc.texts.count; ++i) {
        DBText* text = doc.texts.storage.elementAt(i);
        if (text && text->header.state >= StateNormal) text->layout(false);
    }
}

OpenResult readDocument(const char* path, bool libraryPart) {
    if (!readDocumentFile(path, libraryPart)) {
        alertById(libraryPart ? kAlertBadTerrainPart : kAlertBadDocument);
        if (inputControl) inputControl->clearPrompt();
        return OpenResult::Failed;
    }
    shiftLargeCoordinates();
    return OpenResult::DocumentOpened;
}

// Runs the reader of an exchange type; false when nothing could be read.
bool readExchangeFile(const char* path, int type) {
    switch (type) {
    case kFileTypeDxfPlan: {
        drawOnInsert = false;
        const bool read = DwgImport(path, type);
        drawOnInsert = true;
        return read;
    }
    case kFileTypeDwgPlan:
        alertImportProblem(kTextDwgNotRead, fileNameOfPath(path));
        return false;
    case kFileTypePoints:
    case kFileTypeNumberedPoints: {
        const PointListSettings settings = pointListSettingsFromPreferences(type == kFileTypeNumberedPoints);
        const PointImport read = importPointTextFile(path, settings,
                                                     type == kFileTypeNumberedPoints ? "PNT" : "XYZ");
        return read == PointImport::Complete || read == PointImport::Partial;
    }
    case kFileTypeGrid:
        return importGridFile(path) == GridImport::Read;
    default:
        alertImportProblem(kTextTypeNotRead, fileNameOfPath(path));
        return false;
    }
}

}  // namespace

bool insertCollectedPoints() {
    if (!currentDocument) return true;
    PointItem point;
    initItemFromDefaults(Kind::Point, &point.header, false);
    point.header.kind = Kind::Point;
    point.props.flags = (point.props.flags & kLowFlags) | ItemFlag::AppendOnly;
    const bool drawing = drawOnInsert;
    drawOnInsert = false;
    const std::vector<Point3D>& points = currentDocument->documentPointList;
    const int count = static_cast<int>(points.size());
    bool cancelled = false;
    for (int i = 0; i < count && !cancelled; ++i) {
        // Progress and the Esc poll every so many points.
        if (i % kPointsPerPoll == 0) cancelled = checkCancel(count, i) == kPollCancel;
        point.position = points[static_cast<std::size_t>(i)];
        if (!cancelled && insertItem(&point.header) < 0) break;
    }
    drawOnInsert = drawing;
    return !cancelled;
}

OpenResult openFileByType(const char* path, int type) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !path) return OpenResult::Failed;
    doc->originX = doc->originY = 0.0;
    doc->originSwitch1 = doc->originSwitch2 = 0;
    doc->documentPointList.clear();
    if (type == kFileTypeTerrainPart) return readDocument(path, true);
    if (type == kFileTypeDocument) return readDocument(path, false);
    takePreferenceUnits(*doc);
    // The imports stop at a full table and say so themselves, with their
    // counts.
    QuietRefusalsScope quiet;
    if (!readExchangeFile(path, type) || !insertCollectedPoints()) {
        doc->documentPointList.clear();
        return OpenResult::Failed;
    }
    shiftLargeCoordinates();
    if (type != kFileTypeGrid) {
        resetViewToExtents();
        layoutAllTexts(*doc);
    }
    return OpenResult::Imported;
}

int importAndRefit(const char* path, int type) {
    const OpenResult opened = openFileByType(path, type);
    if (opened == OpenResult::Failed) return -1;
    DocumentRecord* doc = currentDocument;
    if (opened == OpenResult::DocumentOpened) {
        takeDefaultRoadSlantsWhereUnset(*doc);
        rebuildPlateauTable();
        refitViewsAfterLoad();
        if (doc->propertyBar) {
            doc->propertyBar->selectChild(1, 1, true);
            doc->propertyBar->fillLayerList();
        }
        return static_cast<int>(doc->documentPointList.size());
    }
    doc->viewKind = kPlanView;
    if (doc->propertyBar) doc->propertyBar->fillLayerList();
    rebuildPlateauTable();
    drawOnInsert = false;
    if (type == kFileTypeGrid) {
        int result = 0;
        buildSurfaceFromFeatures(result);
    }
    drawOnInsert = true;
    switchView(-1);
    newOperationSerial();
    return static_cast<int>(doc->documentPointList.size());
}

void refitViewsAfterLoad() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    setupViewProjection(true);
    // The file tells whether its ponds were shown: they are found again, by
    // the finder's pond mode when the contours are found with it, else by
    // the pond display.  The reader's state still holds what the document's
    // read found.
    if (doc->ponds) doc->ponds->pondsShown = readerState().pondsShown;
    if (doc->contours.count == 0) {
        runContourOrPondFinder(FinderMode::Ponds);
        runContourOrPondFinder(FinderMode::Contours);
    }
    // The window shows the view the file was saved with, not the one the
    // empty document was fitted to: the plan tiles are laid over it, so that
    // every item made from now on (Build Surface's contours among them) gets
    // a mask that says what the window shows; an item whose mask is empty is
    // never drawn.
    tilePlanViewOfReadDocument();
    updateGridMenuChecks();
    updateToolOptionItems();
    updatePonds(doc->ponds);
    updatePondsMenuText();
    switchView(doc->viewKind);
    doc->view3D.valid = kView3DInvalid;
    updateEarthBalancePanel();
    newOperationSerial();
}
