/*
 * Exercises undo, redo, rollback and deletion on the document tables that the fixture supplies.
 * Edits are tied to the document's current operation serial: newOperationSerial begins an
 * operation, insertions and deletions then run under it, and undoRedoLastOperation reverts them as
 * a group, or brings them back when it is called again. Record states show which records are live,
 * while the drawing recorder counts the redraws and highlight toggles that reached the screen. The
 * order of calls matters throughout, because an edit made without a fresh serial joins the
 * operation already running.
 */
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "item_builders.h"

#include "database/item_deletion.h"
#include "database/item_index.h"
#include "records/contour_line.h"
#include "database/layer_removal.h"
#include "database/layer_switches.h"
#include "database/layers.h"
#include "database/road_records.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"

namespace {

using drawing_recorder::highlightToggles;
using drawing_recorder::redraws;

class UndoTest : public EditDocumentTest {};

TEST_F(UndoTest, UndoTakesAwayACreatedLineAndRedoBringsItBackDrawnNotSelected) {
    const int i = insertLineOperation(0);
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(i).header.state, StateDeleted);
    // The last argument tells the two redraws apart: 0 goes with the line being taken off the
    // screen, 1 with it being drawn again.
    EXPECT_EQ(redraws(Kind::Line, i, 0), 1);
    // Undo and Redo are one function that alternates, so a second call with no edit in between is
    // the Redo.
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(i).header.state, StateNormal);
    EXPECT_EQ(redraws(Kind::Line, i, 1), 1);
    EXPECT_EQ(highlightToggles(Kind::Line, i), 0);
}

TEST_F(UndoTest, UndoTakesAwayOnlyTheLastOperation) {
    const int l = insertLineOperation(0);
    // Without a serial of its own the circle would belong to the line's operation, and one Undo
    // would take both away.
    newOperationSerial();
    CircleItem c = circleOf(Kind::Circle, 5, 5, 1);
    const int ci = insertItem(Kind::Circle, &c.header);
    undoRedoLastOperation();
    EXPECT_EQ(circleAt(ci).header.state, StateDeleted);
    EXPECT_EQ(lineAt(l).header.state, StateNormal);
    undoRedoLastOperation();
    EXPECT_EQ(circleAt(ci).header.state, StateNormal);
    EXPECT_EQ(lineAt(l).header.state, StateNormal);
}

TEST_F(UndoTest, MovedSelectedPolylineComesBackSelectedWithOneHighlightToggle) {
    VertexListItem poly;
    poly.header.kind = Kind::Polyline;
    poly.header.state = StateSelected;
    initVertexList(&poly);
    newOperationSerial();
    const int first = insertItem(Kind::Polyline, &poly.header);
    // The move: the old record is marked deleted as it was (selected), the
    // moved copy inserted selected, both under the move's serial.
    newOperationSerial();
    // The sign holds live or deleted and the magnitude holds normal or selected. Undo can
    // therefore bring back the selection just by turning -StateSelected into StateSelected.
    vertexListAt(first).header.state = -StateSelected;
    // The state was written directly, so the record still carries the serial it was created under.
    // Without this stamp Undo would remove the moved copy but leave the original deleted.
    stampRecordSerial(vertexListAt(first).header, doc_.currentSerial);
    const int moved = insertItem(Kind::Polyline, &poly.header);
    ASSERT_NE(moved, first);
    // Starts the counts afresh, so that the toggles checked below come from Undo and Redo alone.
    drawing_recorder::clear();

    undoRedoLastOperation();
    EXPECT_EQ(vertexListAt(first).header.state, StateSelected);
    EXPECT_EQ(vertexListAt(moved).header.state, -StateSelected);
    // One record gains its highlight and the other loses it, by one toggle each. A second toggle
    // on the same record would cancel the first and leave the screen at odds with the state.
    EXPECT_EQ(highlightToggles(Kind::Polyline, first), 1);
    EXPECT_EQ(highlightToggles(Kind::Polyline, moved), 1);

    undoRedoLastOperation();
    EXPECT_EQ(vertexListAt(first).header.state, -StateSelected);
    EXPECT_EQ(vertexListAt(moved).header.state, StateSelected);
    // The counts add up over both calls: one toggle from the Undo and one more from the Redo.
    EXPECT_EQ(highlightToggles(Kind::Polyline, first), 2);
    EXPECT_EQ(highlightToggles(Kind::Polyline, moved), 2);
    // The local item keeps its own vertex list through both insertions, so it is released here and
    // not by the tables.
    freeVertexList(&poly);
}

TEST_F(UndoTest, UndoDoesNothingOutsideThePlanView) {
    const int i = insertLineOperation(0);
    // With this view kind both calls must return before they touch a record. If either acted on
    // the line's operation, the line would end up deleted.
    doc_.viewKind = 3;
    undoRedoLastOperation();
    rollbackOperation();
    EXPECT_EQ(lineAt(i).header.state, StateNormal);
}

TEST_F(UndoTest, RollbackFreesCreatedRecordsAndRestoresDeletedOnes) {
    const int kept = insertLineOperation(0);
    const std::int32_t s = newOperationSerial();
    LineItem l = line(3);
    const int created = insertItem(Kind::Line, &l.header);
    deleteItem(Kind::Line, kept, true);
    rollbackOperation();
    // A rollback empties the running operation but does not end it: the serial stays the same, and
    // the insertion further down still belongs to it.
    EXPECT_EQ(doc_.currentSerial, s);
    EXPECT_EQ(lineAt(created).header.state, StateDeleted);
    // Serial 0 belongs to no operation. It marks the slot as free for reuse and keeps a later Undo
    // from finding the record.
    EXPECT_EQ(lineAt(created).header.serial, 0);
    EXPECT_EQ(lineAt(kept).header.state, StateNormal);
    // The restored line keeps the serial of the rolled back operation and does not get its earlier
    // one back.
    EXPECT_EQ(lineAt(kept).header.serial, s);
    EXPECT_EQ(redraws(Kind::Line, kept, 1), 1);
    // The freed slot is taken at once by the same operation.
    LineItem again = line(6);
    EXPECT_EQ(insertItem(Kind::Line, &again.header), created);
    // A later Undo does not bring the rolled back line back.
    newOperationSerial();
    // The operation just begun holds no edits, so this Undo has nothing to revert. The slot goes
    // on holding the line that starts at x = 6, not the rolled back one built from 3.
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(created).header.state, StateNormal);
    EXPECT_DOUBLE_EQ(lineAt(created).start.x, 6);
}

TEST_F(UndoTest, UndoAfterARollbackKeepsWhatTheRollbackRestored) {
    const int kept = insertLineOperation(0);
    newOperationSerial();
    LineItem l = line(3);
    const int created = insertItem(Kind::Line, &l.header);
    deleteItem(Kind::Line, kept, true);
    rollbackOperation();
    // The kept line is live again but still carries the current serial, so an Undo that went by
    // serials alone would delete it. After a rollback both this call and the next must change
    // nothing.
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(kept).header.state, StateNormal);
    EXPECT_EQ(lineAt(created).header.state, StateDeleted);
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(kept).header.state, StateNormal);
    EXPECT_EQ(lineAt(created).header.state, StateDeleted);
    // The next operation is undone as usual.
    newOperationSerial();
    deleteItem(Kind::Line, kept, true);
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(kept).header.state, StateNormal);
}

TEST_F(UndoTest, ALineCreatedAndDeletedInOneOperationIsFreeAtOnce) {
    const int i = insertLineOperation(0);
    // No new serial is taken, so the deletion falls into the same operation that created the line.
    deleteItem(Kind::Line, i, true);
    EXPECT_EQ(lineAt(i).header.state, StateDeleted);
    // The line existed neither before nor after the operation, so there is nothing for Undo to
    // give back. The slot is released at once and the next insertion gets the same index.
    EXPECT_EQ(lineAt(i).header.serial, 0);
    LineItem l = line(4);
    EXPECT_EQ(insertItem(Kind::Line, &l.header), i);
}

TEST_F(UndoTest, ARecordDeletedByTheRunningOperationIsNeverOverwritten) {
    const int older = insertLineOperation(0);
    newOperationSerial();
    deleteItem(Kind::Line, older, true);
    LineItem l = line(8);
    // The older line is marked deleted, yet Undo still needs its contents. Its slot must not count
    // as free, or the new line would overwrite x = 0 with 8 and Undo would revive the wrong data.
    const int fresh = insertItem(Kind::Line, &l.header);
    EXPECT_NE(fresh, older);
    EXPECT_DOUBLE_EQ(lineAt(older).start.x, 0);
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(older).header.state, StateNormal);
    EXPECT_EQ(lineAt(fresh).header.state, StateDeleted);
}

TEST_F(UndoTest, ABoundaryMadeAndRetiredInOneOperationFreesItsSlotAtOnce) {
    newOperationSerial();
    BoundaryItem a = squareBoundary(20);
    const int first = insertItem(Kind::SiteBoundary, &a.header);
    BoundaryItem b = squareBoundary(30);
    // Inserting a second site boundary retires the first, and boundaryIndex moves to the new one.
    // The new boundary goes into another slot, so the first slot only becomes available to the
    // insertion after it.
    const int second = insertItem(Kind::SiteBoundary, &b.header);
    ASSERT_NE(first, second);
    EXPECT_EQ(doc_.boundaryIndex, second);
    const BoundaryItem* retired = tableRecord<BoundaryItem>(doc_.boundaries, first);
    // The first boundary was made in this same operation, so it is freed with serial 0 and not
    // held for Undo.
    EXPECT_EQ(retired->header.serial, 0);
    EXPECT_EQ(retired->header.state, StateDeleted);
    BoundaryItem c = squareBoundary(40);
    EXPECT_EQ(insertItem(Kind::SiteBoundary, &c.header), first);
    freeBoundaryRecord(&a);
    freeBoundaryRecord(&b);
    freeBoundaryRecord(&c);
}

TEST_F(UndoTest, DeletingADeletedItemDoesNotTieItToTheRunningOperation) {
    const int i = insertLineOperation(0);
    const std::int32_t deletion = newOperationSerial();
    deleteItem(Kind::Line, i, true);
    newOperationSerial();
    // The result is 1 although nothing is deleted this time, so it does not tell whether the
    // record changed.
    EXPECT_EQ(deleteItem(Kind::Line, i, true), 1);
    // The serial must stay that of the real deletion. If the repeat stamped the running serial,
    // the Undo below would revive a line that this operation never removed.
    EXPECT_EQ(lineAt(i).header.serial, deletion);
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(i).header.state, StateDeleted);
}

TEST_F(UndoTest, ASecondDeletionInOneOperationStaysUndoable) {
    const int i = insertLineOperation(0);
    const int j = insertLineOperation(3);
    newOperationSerial();
    deleteItem(Kind::Line, i, true);
    deleteItem(Kind::Line, j, true);
    // The record now carries the running serial because it was deleted in this operation, not
    // because it was created in it. Taking it for a line created and deleted in one operation
    // would free the slot and leave Undo nothing to restore.
    deleteItem(Kind::Line, i, true);
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(i).header.state, StateNormal);
    EXPECT_EQ(lineAt(j).header.state, StateNormal);
}

TEST_F(UndoTest, DeleteItemRangeAndUnhandledKinds) {
    insertLineOperation(0);
    // One line exists, at index 0, so -1 and 1 lie just outside the range on either side and give
    // 0. Block and the unknown kind 99 give 1, although no such record was inserted.
    EXPECT_EQ(deleteItem(Kind::Line, -1, true), 0);
    EXPECT_EQ(deleteItem(Kind::Line, 1, true), 0);
    EXPECT_EQ(deleteItem(Kind::Block, 0, true), 1);
    EXPECT_EQ(deleteItem(99, 0, true), 1);
}

TEST_F(UndoTest, DeletedPointsAreErasedOnlyWhenAsked) {
    // A selected point loses its highlight before it is erased.
    newOperationSerial();
    const int p = insertPoint(1, 1, 0, 0x40000);
    // The selection is written straight into the record, so the one highlight toggle counted below
    // comes from the deletion.
    pointAt(p).header.state = StateSelected;
    newOperationSerial();
    deleteItem(Kind::Point, p, true);
    EXPECT_EQ(pointAt(p).header.state, StateDeleted);
    EXPECT_EQ(highlightToggles(Kind::Point, p), 1);
    EXPECT_EQ(redraws(Kind::Point, p, 0), 1);

    const int q = insertPoint(2, 2, 0, 0x40000);
    newOperationSerial();
    // The last argument governs only the drawing: the record is marked deleted just the same, but
    // no redraw is recorded for it.
    deleteItem(Kind::Point, q, false);
    EXPECT_EQ(pointAt(q).header.state, StateDeleted);
    EXPECT_EQ(redraws(Kind::Point, q, 0), 0);
}

TEST_F(UndoTest, DeleteLinkedLabelsDeletesTheLabelsOfTheItem) {
    LineItem owner = line(0);
    owner.header.linkId = 7;
    newOperationSerial();
    insertItem(Kind::Line, &owner.header);
    DBText label;
    label.header.ownerKind = Kind::Line;
    label.header.linkId = 7;
    const int t1 = insertItem(Kind::Text, &label.header);
    DBText other;
    other.header.linkId = 7;  // no owner kind: not a label
    const int t2 = insertItem(Kind::Text, &other.header);
    newOperationSerial();
    // A text counts as a label when both its owner kind and its link id match the item. The second
    // text shares link id 7 but has no owner kind, so it stays. The result is the index of the
    // deleted label.
    EXPECT_EQ(deleteLinkedLabels(&owner.header, true), t1);
    EXPECT_EQ(textAt(t1).header.state, StateDeleted);
    EXPECT_EQ(textAt(t2).header.state, StateNormal);
    // Link id 0 ties the item to nothing, and -1 reports that no label was deleted.
    owner.header.linkId = 0;
    EXPECT_EQ(deleteLinkedLabels(&owner.header, true), -1);
}

TEST_F(UndoTest, RemovingALayerMovesTheDefaultsOffIt) {
    createDefaultLayers();
    // Layer 117 must exist because the default line falls back to it when its own layer goes.
    ASSERT_NE(layerIndexById(117), -1);
    doc_.defaultText.props.layerId = 122;
    doc_.defaultLine.props.layerId = 130;
    LineItem onLayer = line(0);
    onLayer.props.layerId = 130;
    newOperationSerial();
    const int i = insertItem(Kind::Line, &onLayer.header);
    // deleteItemsOnLayer begins no operation of its own, so the caller has to begin one first.
    // Otherwise the deletions would join the insertion above.
    const std::int32_t before = newOperationSerial();
    deleteItemsOnLayer(122);
    // Each default has its own fallback: text goes from layer 122 to 111, lines from 130 to 117.
    EXPECT_EQ(doc_.defaultText.props.layerId, 111);
    deleteItemsOnLayer(130);
    EXPECT_EQ(doc_.defaultLine.props.layerId, 117);
    EXPECT_EQ(lineAt(i).header.state, StateDeleted);
    // The deletions belong to the operation the caller began.
    EXPECT_EQ(doc_.currentSerial, before);
    EXPECT_EQ(lineAt(i).header.serial, before);
}

// Removing layers is one operation: its Undo brings back the layers, the
// items on them and the defaults' layers; Redo removes them again.
TEST_F(UndoTest, UndoOfALayerRemovalBringsBackTheLayersTheirItemsAndTheDefaults) {
    createDefaultLayers();
    LayerRecord extra;
    initLayerRecord(&extra);
    // The next id is read before the append because that is the id the new layer will get. The
    // same record can be appended twice, as the ids come from the table and not from the record.
    const std::int32_t first = doc_.layers.nextId;
    appendLayer(&extra);
    const std::int32_t second = doc_.layers.nextId;
    appendLayer(&extra);
    doc_.defaultLine.props.layerId = first;
    LineItem onFirst = line(0), onSecond = line(10);
    onFirst.props.layerId = first;
    onSecond.props.layerId = second;
    newOperationSerial();
    const int a = insertItem(Kind::Line, &onFirst.header);
    const int b = insertItem(Kind::Line, &onSecond.header);
    const int layers = doc_.layers.count;

    // Unlike deleteItemsOnLayer, this begins its own operation. The id 9999 names no layer and is
    // passed over without failing the call, since the other two are live.
    ASSERT_TRUE(removeLayers({first, second, 9999}));
    EXPECT_EQ(layerIndexById(first), -1);
    EXPECT_EQ(layerIndexById(second), -1);
    EXPECT_EQ(lineAt(a).header.state, StateDeleted);
    EXPECT_EQ(lineAt(b).header.state, StateDeleted);
    EXPECT_EQ(doc_.defaultLine.props.layerId, 117);

    undoRedoLastOperation();
    EXPECT_NE(layerIndexById(first), -1);
    EXPECT_NE(layerIndexById(second), -1);
    EXPECT_EQ(doc_.layers.count, layers);
    EXPECT_EQ(lineAt(a).header.state, StateNormal);
    EXPECT_EQ(lineAt(a).props.layerId, first);
    EXPECT_EQ(lineAt(b).header.state, StateNormal);
    // The defaults are not records with a serial, so the removal has to remember the earlier layer
    // for Undo to put back.
    EXPECT_EQ(doc_.defaultLine.props.layerId, first);

    undoRedoLastOperation();
    EXPECT_EQ(layerIndexById(first), -1);
    EXPECT_EQ(layerIndexById(second), -1);
    EXPECT_EQ(lineAt(a).header.state, StateDeleted);
    EXPECT_EQ(doc_.defaultLine.props.layerId, 117);
}

TEST_F(UndoTest, RemovingNoLiveLayerBeginsNoOperation) {
    createDefaultLayers();
    const std::int32_t serial = doc_.currentSerial;
    // Had the refused call begun an operation, the next Undo would meet an empty one in place of
    // the last real edit.
    EXPECT_FALSE(removeLayers({9999}));
    EXPECT_FALSE(removeLayers({}));
    EXPECT_EQ(doc_.currentSerial, serial);
}

TEST_F(UndoTest, RenumberingClearsSerialsAndSetsTheNextLinkId) {
    LineItem l = line(0);
    l.header.linkId = 41;
    newOperationSerial();
    const int i = insertItem(Kind::Line, &l.header);
    renumberOperationSerials();
    EXPECT_EQ(lineAt(i).header.serial, 0);
    EXPECT_EQ(doc_.currentSerial, 1);
    // The next link id is one above the 41 found in the records, so that a new link cannot
    // coincide with an existing one.
    EXPECT_EQ(doc_.nextLinkId, 42);
}

// The contour drawing stamps the surface counts into the live site
// boundary, outside its records' serials: Undo gives back the counts the
// boundary had before the operation, Redo the stamped ones.
TEST_F(UndoTest, UndoGivesBackTheSurfaceCountsStampedIntoTheBoundary) {
    newOperationSerial();
    BoundaryItem square = squareBoundary(20);
    square.regionTag = 17;
    square.regionWord = 5;
    const int at = insertItem(Kind::SiteBoundary, &square.header);
    freeBoundaryRecord(&square);
    ASSERT_EQ(doc_.boundaryIndex, at);
    // The line only serves to begin a later operation, so that 17 and 5 are the counts from before
    // it.
    insertLineOperation(0);
    BoundaryItem* boundary = tableRecord<BoundaryItem>(doc_.boundaries, at);
    boundary->regionTag = 0;
    boundary->regionWord = 3;
    undoRedoLastOperation();
    EXPECT_EQ(boundary->regionTag, 17);
    EXPECT_EQ(boundary->regionWord, 5);
    undoRedoLastOperation();
    EXPECT_EQ(boundary->regionTag, 0);
    EXPECT_EQ(boundary->regionWord, 3);
}

TEST_F(UndoTest, UndoRevertsTheBuildStamps) {
    insertLineOperation(0);
    doc_.buildAttemptStamp.set(4);
    doc_.buildAttemptStamp.set(5);
    // Undo steps the stamp back by one setting, from 5 to 4, and not to the value it had before
    // the operation.
    undoRedoLastOperation();
    EXPECT_EQ(doc_.buildAttemptStamp.current, 4);
}

TEST_F(UndoTest, UndoOfARoadAsksTheThreeDViewsToRebuildButADraftingEditDoesNot) {
    insertLineOperation(0);
    undoRedoLastOperation();
    EXPECT_EQ(doc_.views3DRebuild, 0);
    RoadItem road;
    road.header.kind = Kind::Road;
    initRoadRecord(&road);
    newOperationSerial();
    const int r = insertItem(Kind::Road, &road.header);
    freeRoadRecord(&road);
    // Clears whatever the insertion may have asked for, so that the 1 checked below can come only
    // from the Undo.
    doc_.views3DRebuild = 0;
    undoRedoLastOperation();
    EXPECT_EQ(tableRecord<RoadItem>(doc_.roads, r)->header.state, StateDeleted);
    EXPECT_EQ(doc_.views3DRebuild, 1);
}

TEST_F(UndoTest, RollbackDropsTheContourChangesOfTheFailedOperation) {
    const std::int32_t s = newOperationSerial();
    struct Entry {
        std::int32_t serial;
        ItemState state;
        double level;
    };
    // Entries of serial s - 1 stay as they are, even the deleted one at level 5. Of those under s,
    // the live ones (levels 2 and 4, states 1 and 2) were added by the failed operation and are
    // dropped, while the deleted one at level 3 turns from -1 back to 1. That leaves 1, 3 and 5 in
    // their old order.
    const Entry entries[] = {{s - 1, 1, 1.0}, {s, 1, 2.0}, {s, -1, 3.0}, {s, 2, 4.0}, {s - 1, -1, 5.0}};
    DDynArray<ContourLine>& list = doc_.changedContours;
    ASSERT_TRUE(list.resize(5));
    list.setCount(5);
    for (int i = 0; i < 5; ++i) {
        ContourLine* c = list.elementAt(i);
        c->header.serial = entries[i].serial;
        c->header.state = entries[i].state;
        c->level = entries[i].level;
    }
    rollbackOperation();
    ASSERT_EQ(list.count(), 3);
    const double levels[] = {1.0, 3.0, 5.0};
    const ItemState states[] = {1, 1, -1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(list.elementAt(i)->level, levels[i]) << i;
        EXPECT_EQ(list.elementAt(i)->header.state, states[i]) << i;
    }
}

}  // namespace

namespace {

// The layers a layer question showed or unlocked before an operation began
// go back with its Undo and come again with its Redo; the Undo of a later
// operation leaves them alone, and a rollback takes them back for good.
TEST_F(UndoTest, LayersShownForAnOperationFollowItsUndoAndItsRollback) {
    createDefaultLayers();
    constexpr std::int32_t kShown = 118, kRolledBack = 119;
    setLayerVisible(false, kShown);
    setLayerLocked(true, kShown);
    // The snapshot must be taken before the switches change, as it is what Undo puts back.
    const std::vector<LayerSwitch> before = takeLayerSwitches();
    setLayerVisible(true, kShown);
    setLayerLocked(false, kShown);
    insertLineOperation(0);
    // Handed over only after the insertion has begun its operation, so that the switches go with
    // that operation and not with the one before it.
    keepLayerSwitchesForUndo(before);
    undoRedoLastOperation();
    EXPECT_FALSE(isLayerVisible(kShown));
    EXPECT_TRUE(isLayerLocked(kShown));
    undoRedoLastOperation();
    EXPECT_TRUE(isLayerVisible(kShown));
    EXPECT_FALSE(isLayerLocked(kShown));
    // No snapshot is kept for this operation, so its Undo takes away the line but leaves the layer
    // shown.
    insertLineOperation(5);
    undoRedoLastOperation();
    EXPECT_TRUE(isLayerVisible(kShown));

    setLayerVisible(false, kRolledBack);
    const std::vector<LayerSwitch> again = takeLayerSwitches();
    setLayerVisible(true, kRolledBack);
    insertLineOperation(10);
    keepLayerSwitchesForUndo(again);
    rollbackOperation();
    EXPECT_FALSE(isLayerVisible(kRolledBack));
    // After the rollback there is no Redo of the switches either: the layer stays hidden, and the
    // layer from the earlier operation is not disturbed.
    undoRedoLastOperation();
    EXPECT_FALSE(isLayerVisible(kRolledBack));
    EXPECT_TRUE(isLayerVisible(kShown));
}

}  // namespace
