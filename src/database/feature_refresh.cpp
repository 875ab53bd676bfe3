#include "database/feature_refresh.h"

#include <cmath>

#include "contours/contour_breaking.h"
#include "contours/contour_drivers.h"
#include "contours/contour_finder.h"
#include "contours/pond_results.h"
#include "contours/section_recalculation.h"
#include "database/document_view_services.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/insertion_followups.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/contour_breaks.h"
#include "database/contour_drawing.h"
#include "database/point_contour_ops.h"
#include "database/record_copies.h"
#include "database/road_records.h"
#include "database/table_walk.h"
#include "database/dimension_records.h"
#include "terrain/earth_balance.h"
#include "terrain/surface_build.h"
#include "database/view_projection.h"

namespace {

constexpr int UndoMode = 3;
constexpr int DeletionMode = 2;
constexpr int PlanView = 2;
constexpr double ReseatTolerance = 0.01;
constexpr std::uint32_t InputContour = 0x20000;

bool hasDependants(int kind) {
    return kind == Kind::Road || kind == Kind::Path || kind == Kind::Plateau || kind == Kind::HousePlot ||
           kind == Kind::SiteBoundary;
}

void setCancelFlags(DocumentRecord* doc, std::uint8_t value) {
    doc->surfaceCancel = value;
    doc->contourFindCancelAllowed = value;
}

// The elevation range follows the features; a changed range moves the
// drawing window with the boundary.  The earth balance is out of date.
void refreshElevationRange(DocumentRecord* doc) {
    const double low = doc->minElevation;
    const double high = doc->maxElevation;
    recomputeElevationRange();
    if (doc->minElevation != low || doc->maxElevation != high) updateDrawingWindowFromBoundary();
    invalidateEarthBalance();
}

// The ponds again: without progress after Undo, else with it; false when
// the computation failed or was cancelled.
bool refreshPonds(int mode) {
    if (mode == UndoMode) {
        resetAndUpdatePonds();
        return true;
    }
    return recomputePonds();
}

// Undo restores the items themselves: in its mode nothing that would change
// items is recomputed, the block models included (a re-seat would replace
// the model Undo brought back by a copy stamped with the undone operation).

// Roads and plateaus change the surface itself: sections and contours follow.
bool refreshRoadOrPlateau(DocumentRecord* doc, int mode) {
    if (!refreshPonds(mode)) return false;
    if (pondsShown()) {
        setCancelFlags(doc, 0);
        if (mode != UndoMode) {
            recalculateAllSections();
            deleteAllContours(false, false);
        }
        showDocumentView(PlanView);
        if (mode != UndoMode) drawContours();
        setCancelFlags(doc, 1);
    } else if (mode != UndoMode) {
        recalculateSectionsByState(1, 1);
        if (drawContours() == 2) return false;
    }
    if (mode != UndoMode) reseatBlockModels();
    return true;
}

// Paths and house plots leave the contours alone.
bool refreshPathOrHousePlot(int kind, int mode) {
    if (!refreshPonds(mode)) return false;
    if (pondsShown()) {
        if (mode != UndoMode) recalculateAllSections();
        showDocumentView(PlanView);
    } else if (mode != UndoMode) {
        recalculateSectionsByState(1, 1);
    }
    if (kind == Kind::HousePlot && mode != UndoMode) reseatBlockModels();
    return true;
}

// The site boundary decides where the surface and its contours exist.
bool refreshBoundary(DocumentRecord* doc, int mode) {
    if (mode == DeletionMode)
        convertGeneratedPoints();
    else
        updateDrawingWindowFromBoundary();
    setupViewProjection(true);
    int status = 1;
    if (mode == UndoMode) doc->surfaceCancel = 0;
    const bool found = findContoursOrPonds(status, 1) != 0;
    doc->surfaceCancel = 1;
    if (status == 2) return false;
    setCancelFlags(doc, 0);
    if (!refreshPonds(mode)) return false;
    const bool drawNew = (mode == 1 || mode == 4) && found;
    if (pondsShown()) {
        if (mode != UndoMode) {
            recalculateAllSections();
            deleteAllContours(false, false);
        }
        showDocumentView(PlanView);
    } else {
        if (mode != UndoMode) recalculateSectionsByState(1, 1);
        if (mode == DeletionMode) deleteAllContours(true, false);
    }
    if (drawNew) drawContours();
    setCancelFlags(doc, 1);
    if (mode != UndoMode) reseatBlockModels();
    return true;
}

bool needsReseat(const BlockModelItem& model) {
    return std::fabs(blockModelGroundLevel(&model) + model.wallHeight - model.elevation) > ReseatTolerance;
}

}  // namespace

int refreshAfterFeatureEdit(int kind, int mode) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 1;
    setPondsInteractive(mode != UndoMode);
    bool ok = true;
    if (hasDependants(kind)) refreshElevationRange(doc);
    if (kind == Kind::Road || kind == Kind::Plateau)
        ok = refreshRoadOrPlateau(doc, mode);
    else if (kind == Kind::Path || kind == Kind::HousePlot)
        ok = refreshPathOrHousePlot(kind, mode);
    else if (kind == Kind::SiteBoundary)
        ok = refreshBoundary(doc, mode);
    if (ok && kind != 0) refreshElevationDimensions();
    setCancelFlags(doc, 1);
    return ok ? 1 : 2;
}

void reseatBlockModels() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    // The copies are appended to the table being walked: only the records
    // that were there before are looked at, and each is fetched again after
    // an insertion may have moved the storage.
    const int count = doc->blockModels.count;
    for (int i = 0; i < count; ++i) {
        const BlockModelItem* model = tableRecord<BlockModelItem>(doc->blockModels, i);
        if (!model || model->header.state <= 0 || !needsReseat(*model)) continue;
        BlockModelItem copy;
        copyItemRecord(&copy.header, &model->header);
        insertItem(&copy.header);
        releaseItemBuffers(&copy.header);
    }
    for (int i = 0; i < count; ++i) {
        const BlockModelItem* model = tableRecord<BlockModelItem>(doc->blockModels, i);
        if (model && model->header.state > 0 && needsReseat(*model)) deleteItem(Kind::BlockModel, i, true);
    }
}

void recutContoursAroundFeatures(int state) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const std::int32_t serial = doc->currentSerial;
    for (ItemTable table : {ItemTable::Roads, ItemTable::Paths, ItemTable::BlockModels, ItemTable::Plateaus,
                            ItemTable::HousePlots}) {
        forEachRecord(table, [&](ItemHeader& h, int) {
            if (h.state == state && h.serial == serial) recutContoursAroundFeature(&h, h.kind);
        });
    }
}

void recutContoursAroundFeature(const ItemHeader* feature, ItemKind) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !feature) return;
    int outlineCount = 0;
    Handle outline = featureOutline(feature, outlineCount);
    if (!outline) return;
    Handle crossings = nullptr;
    const LevelPolyline ring = outlineOver(outline, outlineCount);
    const bool savedDraw = drawOnInsert;
    drawOnInsert = false;
    // Walk by index: the re-cut copies are inserted into the contour table,
    // which is unlocked around each insertion.
    const int count = doc->contours.count;
    for (int i = 0; i < count; ++i) {
        ContourLine* c = doc->contours.storage.elementAt(i);
        if (!c || c->header.state <= 0 || (c->props.flags & InputContour) != 0) continue;
        if (breakContoursAtItems(c, ring, crossings) == 0) continue;
        const bool shown = (c->props.flags & ItemFlag::Hidden) == 0;
        if (shown) drawContourLine(c, 1, 0, kContourToPlan, nullptr, false);
        ContourLine recut;
        ContourLine before;
        copyItemRecord(&recut.header, &c->header);
        copyItemRecord(&before.header, &c->header);
        deleteItem(Kind::ContourLine, i, false);
        removeFeatureBreaks(&recut);
        breakContourAtFeatures(&recut);
        const long index = insertItem(&recut.header);
        if (shown && index >= 0)
            drawContourLine(doc->contours.storage.elementAt(static_cast<int>(index)), 0, 0, kContourToPlan,
                            &before, true);
        releaseItemBuffers(&recut.header);
        releaseItemBuffers(&before.header);
    }
    drawOnInsert = savedDraw;
    disposeHandle(crossings);
    disposeHandle(outline);
}
