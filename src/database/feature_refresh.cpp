#include "database/feature_refresh.h"

#include <cmath>
#include <cstring>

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
#include "database/item_replacement.h"
#include "database/contour_breaks.h"
#include "database/contour_drawing.h"
#include "database/point_contour_ops.h"
#include "database/record_copies.h"
#include "database/road_records.h"
#include "database/table_walk.h"
#include "database/dimension_records.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"
#include "plateaus/side_slopes.h"
#include "records/vertex_lists.h"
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

bool samePoints(Handle a, Handle b, std::int32_t count) {
    if (count <= 0) return true;
    const auto bytes = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(Point3D));
    if (getHandleSize(a) < bytes || getHandleSize(b) < bytes) return false;
    return std::memcmp(handleData<Point3D>(a), handleData<Point3D>(b), static_cast<std::size_t>(bytes)) == 0;
}

bool sameFaceArrays(Handle a, Handle b, int count) {
    for (int k = 0; k < count; ++k) {
        const SlopeFace* x = slopeFaceAt(a, count, k);
        const SlopeFace* y = slopeFaceAt(b, count, k);
        if (!x || !y) return x == y;
        if (x->active != y->active || x->pointCount != y->pointCount || x->angle != y->angle || x->a != y->a ||
            x->b != y->b || x->c != y->c || x->d != y->d || !samePoints(x->points, y->points, x->pointCount))
            return false;
    }
    return true;
}

bool samePointLists(const PointListList& a, const PointListList& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        const PointListEntry* x = pointListEntry(a, i);
        const PointListEntry* y = pointListEntry(b, i);
        if (!x || !y) return x == y;
        if (x->count != y->count || !samePoints(x->points, y->points, x->count)) return false;
    }
    return true;
}

const PointListList& footOutline(const RoadItem& road, int side) {
    return side == 0 ? road.sideLists1 : road.sideLists2;
}

const PointListList& footOutline(const PlateauItem& plateau, int side) {
    return side == 0 ? plateau.lists1 : plateau.lists2;
}

// Whether two records of a road or plateau hold the same slope faces and
// foot outlines.
template <class T>
bool sameSlopes(const T& a, const T& b) {
    return a.facesPerSide == b.facesPerSide && sameFaceArrays(a.faces0, b.faces0, a.facesPerSide) &&
           sameFaceArrays(a.faces1, b.faces1, a.facesPerSide) &&
           samePointLists(footOutline(a, 0), footOutline(b, 0)) &&
           samePointLists(footOutline(a, 1), footOutline(b, 1));
}

// The slope faces of record i of a road or plateau table follow the drawing
// window and the elevation range.  A record the running operation made
// itself is rebuilt where it is.  Any other is kept for Undo: when its faces
// change, a copy with the new faces, the same item, goes in and the record
// is retired under the operation's serial, so that Undo gives back the faces
// it had and Redo the new ones.  True when the record was replaced.
template <class T>
bool rebuildSlopesKeepingOld(RecordTable& table, int i, int kind, std::int32_t serial) {
    T* stored = tableRecord<T>(table, i);
    if (!stored || stored->header.state <= 0) return false;
    if (stored->header.serial == serial) {
        buildFeatureSlopeFaces(&stored->header, kind);
        return false;
    }
    T copy;
    copyItemRecord(&copy.header, &stored->header);
    buildFeatureSlopeFaces(&copy.header, kind);
    const bool replaced = !sameSlopes(*stored, copy) &&
                          item_replacement::insertReplacement(&copy.header, i, serial) >= 0;
    releaseItemBuffers(&copy.header);
    return replaced;
}

// The drawing window follows the boundary, and the slope faces of the live
// roads and plateaus the window.  After Undo the records it brought back
// carry the faces they had: only the window is set.  The copies that keep
// the old faces go in without drawing and without a refresh of their own;
// the plateau table then follows the plateaus that were replaced.
void followDrawingWindow(int mode) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !setDrawingWindowFromBoundary() || mode == UndoMode) return;
    const std::int32_t serial = doc->currentSerial;
    const bool savedDraw = drawOnInsert;
    const bool savedRefresh = autoRefreshFeatures;
    drawOnInsert = false;
    autoRefreshFeatures = false;
    // Only the records there before are looked at; a copy met again carries
    // the operation's serial and is left as built.
    const int roads = doc->roads.count;
    for (int i = 0; i < roads; ++i) rebuildSlopesKeepingOld<RoadItem>(doc->roads, i, Kind::Road, serial);
    bool plateauReplaced = false;
    const int plateaus = doc->plateaus.count;
    for (int i = 0; i < plateaus; ++i)
        plateauReplaced = rebuildSlopesKeepingOld<PlateauItem>(doc->plateaus, i, Kind::Plateau, serial) ||
                          plateauReplaced;
    drawOnInsert = savedDraw;
    autoRefreshFeatures = savedRefresh;
    if (plateauReplaced) {
        rebuildPlateauTable();
        refreshPlateauRecords(kPlateauDraw);
    }
}

// The elevation range follows the features; a changed range moves the
// drawing window with the boundary.  The earth balance is out of date.
void refreshElevationRange(DocumentRecord* doc, int mode) {
    const double low = doc->minElevation;
    const double high = doc->maxElevation;
    recomputeElevationRange();
    if (doc->minElevation != low || doc->maxElevation != high) followDrawingWindow(mode);
    invalidateEarthBalance();
}

// The block models follow the terrain under them, except after Undo: it
// brought back the block models as they were, and a copy seated again would
// change the document it gave back.
void reseatModelsUnlessUndo(int mode) {
    if (mode != UndoMode) reseatBlockModels();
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
    reseatModelsUnlessUndo(mode);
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
    if (kind == Kind::HousePlot) reseatModelsUnlessUndo(mode);
    return true;
}

// The site boundary decides where the surface and its contours exist.
bool refreshBoundary(DocumentRecord* doc, int mode) {
    if (mode == DeletionMode)
        convertGeneratedPoints();
    else
        followDrawingWindow(mode);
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
    reseatModelsUnlessUndo(mode);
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
    if (hasDependants(kind)) refreshElevationRange(doc, mode);
    if (kind == Kind::Road || kind == Kind::Plateau)
        ok = refreshRoadOrPlateau(doc, mode);
    else if (kind == Kind::Path || kind == Kind::HousePlot)
        ok = refreshPathOrHousePlot(kind, mode);
    else if (kind == Kind::SiteBoundary)
        ok = refreshBoundary(doc, mode);
    // After Undo the elevation dimensions it brought back carry the heights
    // they had.
    if (ok && kind != 0 && mode != UndoMode) refreshElevationDimensions();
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
