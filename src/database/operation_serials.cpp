#include "database/operation_serials.h"
#include "database/item_index.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/document_services.h"
#include "database/document_view_services.h"
#include "database/feature_refresh.h"
#include "database/item_insertion.h"
#include "database/contour_breaks.h"
#include "database/item_drawing.h"
#include "database/layer_removal.h"
#include "database/layer_switches.h"
#include "database/point_contour_ops.h"
#include "database/point_restyles.h"
#include "database/table_walk.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"
#include "terrain/terrain_model.h"

namespace {

constexpr double DrawMargin = 0.05;
constexpr int PlanView = 2;

// Tables in the order the erase pass walks them.
constexpr ItemTable ErasePassOrder[] = {
    ItemTable::Points,          ItemTable::Lines,       ItemTable::Dimensions, ItemTable::Circles,
    ItemTable::Texts,           ItemTable::VertexLists, ItemTable::Hatches,    ItemTable::SectionDrawings,
    ItemTable::BlockReferences, ItemTable::Roads,       ItemTable::Paths,      ItemTable::BlockModels,
    ItemTable::Plateaus,        ItemTable::HousePlots,  ItemTable::Contours,   ItemTable::Boundaries,
    ItemTable::Lanes,           ItemTable::Crossings,
};

// Tables in the order the flip pass walks them: the features that shape the
// plateau table come after the paths, roads last of them, so that the
// refresh kind set by the last feature flipped is the one that counts.
constexpr ItemTable FlipPassOrder[] = {
    ItemTable::Points,          ItemTable::Lines,       ItemTable::Dimensions,  ItemTable::Circles,
    ItemTable::Texts,           ItemTable::VertexLists, ItemTable::Hatches,     ItemTable::SectionDrawings,
    ItemTable::BlockReferences, ItemTable::Paths,       ItemTable::BlockModels, ItemTable::HousePlots,
    ItemTable::Plateaus,        ItemTable::Roads,       ItemTable::Contours,    ItemTable::Boundaries,
    ItemTable::Lanes,           ItemTable::Crossings,
};

// Removes the highlight of every record of the operation that is about to
// go and erases it.  Plateaus and house plots only lose the highlight; the
// plateau table refresh redraws them.  Undo takes the live records (state
// above 0), rollback also the free slots the operation touched.
void erasePass(std::int32_t serial, int lowestState) {
    DocumentRecord* doc = currentDocument;
    for (ItemTable table : ErasePassOrder) {
        forEachRecordOfOperation(table, serial, [&](ItemHeader& h, int i) {
            if (h.state < lowestState) return;
            if (h.state == StateSelected) drawItemHighlight(h.kind, i);
            if (table == ItemTable::Plateaus || table == ItemTable::HousePlots) return;
            redrawItem(h.kind, i, 0, DrawMargin);
            if (table == ItemTable::Boundaries) doc->boundaryIndex = -1;
        });
    }
}

// What the flip pass found, for the steps after it.
struct FlipResult {
    int refreshKind = 0;
    bool plateauTableChanged = false;
};

// Flips the state sign of every record of the operation.  A record that
// comes back is drawn (a selected one with its highlight); with `freeCreated`
// (rollback) a record the operation created gets serial 0, which frees its
// slot at once and hides it from any later Undo.
FlipResult flipPass(std::int32_t serial, bool freeCreated) {
    DocumentRecord* doc = currentDocument;
    FlipResult result;
    bool labelFlipped = false;
    for (ItemTable table : FlipPassOrder) {
        const bool plateauKind = table == ItemTable::Plateaus || table == ItemTable::HousePlots;
        forEachRecordOfOperation(table, serial, [&](ItemHeader& h, int i) {
            const ItemState old = h.state;
            h.state = -old;
            noteItemStatesChanged();
            const bool comesBack = old < 0;
            if (!comesBack && freeCreated) {
                h.serial = 0;
                noteSlotFreed(h.kind, i);
            }
            switch (table) {
            case ItemTable::Texts:
                if (h.ownerKind == Kind::ContourLine) labelFlipped = true;
                break;
            case ItemTable::Paths:
                if (comesBack) result.refreshKind = Kind::Path;
                break;
            case ItemTable::BlockModels:
                if (comesBack) result.refreshKind = Kind::BlockModel;
                break;
            case ItemTable::HousePlots:
                result.refreshKind = Kind::HousePlot;
                break;
            case ItemTable::Plateaus:
                result.refreshKind = Kind::Plateau;
                break;
            case ItemTable::Roads:
                result.refreshKind = Kind::Road;
                break;
            case ItemTable::Boundaries:
                result.refreshKind = Kind::SiteBoundary;
                if (comesBack) doc->boundaryIndex = i;
                break;
            default:
                break;
            }
            if (plateauKind) {
                result.plateauTableChanged = true;
                if (old == -StateSelected) drawItemHighlight(h.kind, i);
                return;
            }
            if (!comesBack) return;
            if (table == ItemTable::Contours && labelFlipped && h.linkId != 0)
                renewContourLabelBreaks(&recordAs<ContourLine>(h));
            redrawItem(h.kind, i, 1, DrawMargin);
            if (old == -StateSelected) drawItemHighlight(h.kind, i);
        });
        // The plateau outline table is rebuilt once the plateaus, house
        // plots and roads are flipped.
        if (table == ItemTable::Roads && result.plateauTableChanged) {
            rebuildPlateauTable();
            refreshPlateauRecords(1);
        }
    }
    return result;
}

void flipChangedPoints(std::int32_t serial, bool freeCreated) {
    DocumentRecord* doc = currentDocument;
    const int n = doc->changedPoints.count();
    if (n <= 0) return;
    PointItem* entries = doc->changedPoints.lock();
    for (int i = 0; entries && i < n; ++i) {
        if (entries[i].header.serial != serial) continue;
        entries[i].header.state = -entries[i].header.state;
        if (freeCreated) entries[i].header.serial = 0;
    }
    doc->changedPoints.unlock();
}

void flipChangedContours(std::int32_t serial) {
    DocumentRecord* doc = currentDocument;
    const int n = doc->changedContours.count();
    for (int i = 0; i < n; ++i) {
        ContourLine* c = doc->changedContours.elementAt(i);
        if (c && c->header.serial == serial) c->header.state = -c->header.state;
    }
}

// Rollback: entries kept by the failed operation (state 1 or more) leave the
// list, the others are flipped back.  Walked from the end, so that removing
// an entry does not move the ones still to be visited.
void rollBackChangedContours(std::int32_t serial) {
    DDynArray<ContourLine>& list = currentDocument->changedContours;
    for (int i = list.count() - 1; i >= 0; --i) {
        ContourLine* c = list.elementAt(i);
        if (!c || c->header.serial != serial) continue;
        if (c->header.state < 1) {
            c->header.state = -c->header.state;
            continue;
        }
        const int n = list.count();
        for (int j = i; j + 1 < n; ++j) assignContourLine(list.elementAt(j), *list.elementAt(j + 1));
        destroyContourRange(list, n - 1, n);
        list.setCount(n - 1);
    }
}

// The document's live site boundary, or null.
BoundaryItem* boundaryOf(const DocumentRecord& doc) {
    if (doc.boundaryIndex < 0 || doc.boundaryIndex >= doc.boundaries.count) return nullptr;
    BoundaryItem* b = tableRecord<BoundaryItem>(doc.boundaries, doc.boundaryIndex);
    return b && b->header.state > 0 ? b : nullptr;
}

OperationFields takeFields(const DocumentRecord& doc) {
    OperationFields f;
    std::copy(std::begin(doc.settings.earthVolumes), std::end(doc.settings.earthVolumes), f.earthVolumes);
    f.earthCutFill[0] = doc.settings.earthCut;
    f.earthCutFill[1] = doc.settings.earthFill;
    f.earthReferenceKept = doc.settings.earthReferenceKept;
    f.earthBalanceValid = doc.earthBalanceValid;
    std::memcpy(f.earthBalanceText, doc.earthBalanceText, sizeof f.earthBalanceText);
    f.elevations[0] = doc.minElevation;
    f.elevations[1] = doc.maxElevation;
    f.elevations[2] = doc.modelMinElevation;
    f.elevations[3] = doc.modelMaxElevation;
    f.projectionCode = doc.projectionCode;
    f.orientation[0] = doc.spin;
    f.orientation[1] = doc.tilt;
    f.orientation[2] = doc.azimuth;
    std::memcpy(f.viewMatrix, doc.viewMatrix, sizeof f.viewMatrix);
    std::copy(std::begin(doc.viewBox), std::end(doc.viewBox), f.viewBox);
    f.viewCentre = doc.viewCentre;
    std::copy(std::begin(doc.viewPan), std::end(doc.viewPan), f.viewPan);
    if (const BoundaryItem* b = boundaryOf(doc)) {
        f.boundaryId = b->header.itemId;
        f.boundaryCounts[0] = b->regionTag;
        f.boundaryCounts[1] = b->regionWord;
    }
    return f;
}

// Puts the fields into the document.  The projected box and pans only while
// the document keeps the orientation they were projected with: after a turn
// of the 3D view they belong to the new one.
void putFields(DocumentRecord& doc, const OperationFields& f) {
    std::copy(std::begin(f.earthVolumes), std::end(f.earthVolumes), doc.settings.earthVolumes);
    doc.settings.earthCut = f.earthCutFill[0];
    doc.settings.earthFill = f.earthCutFill[1];
    doc.settings.earthReferenceKept = f.earthReferenceKept;
    // The read-out goes back with the figures it shows; the panel is shown
    // again only when they differ, so that an operation that left the
    // balance alone leaves its buttons as they were.
    const bool panelChanged = doc.earthBalanceValid != f.earthBalanceValid ||
                              std::memcmp(doc.earthBalanceText, f.earthBalanceText,
                                          sizeof doc.earthBalanceText) != 0;
    doc.earthBalanceValid = f.earthBalanceValid;
    std::memcpy(doc.earthBalanceText, f.earthBalanceText, sizeof doc.earthBalanceText);
    if (panelChanged) refreshEarthBalancePanel();
    doc.minElevation = f.elevations[0];
    doc.maxElevation = f.elevations[1];
    doc.modelMinElevation = f.elevations[2];
    doc.modelMaxElevation = f.elevations[3];
    BoundaryItem* b = boundaryOf(doc);
    if (b && f.boundaryId != 0 && b->header.itemId == f.boundaryId) {
        b->regionTag = f.boundaryCounts[0];
        b->regionWord = f.boundaryCounts[1];
    }
    if (f.projectionCode != doc.projectionCode || f.orientation[0] != doc.spin ||
        f.orientation[1] != doc.tilt || f.orientation[2] != doc.azimuth)
        return;
    std::memcpy(doc.viewMatrix, f.viewMatrix, sizeof f.viewMatrix);
    std::copy(std::begin(f.viewBox), std::end(f.viewBox), doc.viewBox);
    doc.viewCentre = f.viewCentre;
    std::copy(std::begin(f.viewPan), std::end(f.viewPan), doc.viewPan);
}

// Undo and Redo of the operation: the fields kept go back in after the
// refresh, and the ones the document had before the Undo are kept.
void toggleOperationFields(DocumentRecord& doc, std::int32_t serial, const OperationFields& beforeUndo) {
    OperationFieldsJournal& j = doc.operationFields;
    if (j.serial != serial) return;
    putFields(doc, j.other);
    j.other = beforeUndo;
}

// Rollback: the fields from before the operation, for good.
void rollBackOperationFields(DocumentRecord& doc, std::int32_t serial) {
    OperationFieldsJournal& j = doc.operationFields;
    if (j.serial != serial) return;
    putFields(doc, j.other);
    j.serial = -1;
}

// Undo and Redo: the levels kept go in once the refresh has run (a refresh
// may find contours of its own, which are dropped), and the ones the
// document had before the Undo are kept.
void toggleContourLevels(DocumentRecord& doc, ContourSet& beforeUndo) {
    doc.contourSet.swapContents(doc.contourLevels.other);
    doc.contourLevels.other.swapContents(beforeUndo);
}

void dropContourLevels(ContourLevelsJournal& j) {
    j.other.clear();
    j.serial = -1;
}

}  // namespace

void keepContourLevelsForUndo(DocumentRecord& doc) {
    ContourLevelsJournal& j = doc.contourLevels;
    if (j.serial == doc.currentSerial || j.armedSerial != doc.currentSerial) return;
    doc.contourSet.swapContents(j.other);
    j.serial = doc.currentSerial;
}

void forgetKeptContourLevels(DocumentRecord& doc) {
    dropContourLevels(doc.contourLevels);
    doc.contourLevels.armedSerial = -1;
}

int newOperationSerial() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    // The journal of the operation just run is kept while the new one may
    // still give its serial back; an older one can no longer be undone.
    if (doc->pointRestyles.serial != doc->currentSerial) dropRestyledPoints();
    if (doc->contourLevels.serial < doc->currentSerial) dropContourLevels(doc->contourLevels);
    if (doc->terrain) doc->terrain->dropKeptBefore(doc->currentSerial);
    ++doc->currentSerial;
    doc->contourLevels.armedSerial = doc->currentSerial;
    openOperationRecords(doc->currentSerial);
    OperationFieldsJournal& fields = doc->operationFields;
    fields.previousSerial = fields.serial;
    fields.previous = fields.other;
    fields.serial = doc->currentSerial;
    fields.other = takeFields(*doc);
    doc->rolledBackBeforeOperation = doc->rolledBackSerial;
    doc->rolledBackSerial = -1;
    noteDocumentChangeState(1);
    countOperationForAutosave();
    return doc->currentSerial;
}

void takeBackOperationSerial() {
    DocumentRecord* doc = currentDocument;
    if (!doc || doc->currentSerial <= 0) return;
    --doc->currentSerial;
    OperationFieldsJournal& fields = doc->operationFields;
    fields.serial = fields.previousSerial;
    fields.other = fields.previous;
    fields.previousSerial = -1;
    doc->rolledBackSerial = doc->rolledBackBeforeOperation;
    doc->rolledBackBeforeOperation = -1;
    // Nothing was stamped with the serial given back; Undo walks the tables.
    closeOperationRecords();
}

void renumberOperationSerials() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    std::int32_t largestLink = 0;
    for (ItemTable table : ErasePassOrder) {
        forEachRecord(table, [&](ItemHeader& h, int) {
            h.serial = 0;
            largestLink = std::max(largestLink, h.linkId);
        });
    }
    doc->currentSerial = 1;
    doc->nextLinkId = largestLink + 1;
    closeOperationRecords();
}

void undoRedoLastOperation() {
    DocumentRecord* doc = currentDocument;
    if (!doc || doc->viewKind != PlanView) return;
    const std::int32_t s = doc->currentSerial;
    // An operation taken back has nothing left to undo: the records it
    // restored still carry its serial, and flipping them would delete them.
    if (doc->rolledBackSerial == s) return;
    const ViewRepairScope repair;
    const OperationFields beforeUndo = takeFields(*doc);
    const bool levelsKept = doc->contourLevels.serial == s;
    ContourSet levelsBeforeUndo;
    if (levelsKept) doc->contourSet.swapContents(levelsBeforeUndo);
    noteItemStatesChanged();
    if (doc->terrain) doc->terrain->removeOperation(false);
    // Layers come back before their items, so that the items of a hidden
    // layer stay undrawn.
    toggleRemovedLayers(s);
    erasePass(s, 1);
    const FlipResult flipped = flipPass(s, false);
    flipChangedContours(s);
    flipChangedPoints(s, false);
    toggleRestyledPoints(s);
    toggleLayerSwitches(s);
    doc->buildAttemptStamp.revert();
    doc->completedBuildStamp.revert();
    if (flipped.refreshKind == Kind::Road || flipped.refreshKind == Kind::SiteBoundary) doc->views3DRebuild = 1;
    if (flipped.refreshKind != 0) refreshAfterFeatureEdit(flipped.refreshKind, 3);
    toggleOperationFields(*doc, s, beforeUndo);
    if (levelsKept) toggleContourLevels(*doc, levelsBeforeUndo);
    noteItemStatesChanged();
    refreshToolControls();
}

void rollbackOperation() {
    DocumentRecord* doc = currentDocument;
    if (!doc || doc->viewKind != PlanView) return;
    const std::int32_t s = doc->currentSerial;
    // Taken back already (an insertion that failed rolls itself back, and
    // its caller may do so again): nothing more to do.
    if (doc->rolledBackSerial == s) return;
    doc->rolledBackSerial = s;
    noteItemTablesChanged();
    rollBackRemovedLayers(s);
    erasePass(s, 0);
    flipPass(s, true);
    rollBackChangedContours(s);
    flipChangedPoints(s, true);
    rollBackRestyledPoints(s);
    rollBackLayerSwitches(s);
    rollBackOperationFields(*doc, s);
    if (doc->contourLevels.serial == s) {
        doc->contourSet.swapContents(doc->contourLevels.other);
        dropContourLevels(doc->contourLevels);
    }
    // A failed build gave the model back itself; what it kept goes.
    if (doc->terrain) doc->terrain->dropKeptBefore(s + 1);
    refreshToolControls();
}
