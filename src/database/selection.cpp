/*
 * Changes which items of the current document are selected, in bulk, and deletes the selection.
 * The selecting operations walk one or more record tables with a test on state, flags, kind or
 * owner and call setItemSelected on the matches. Related items, such as a section line, its
 * section drawing and its fills, are found through a shared linkId: ids of selected records are
 * gathered first, then records carrying them are selected in another table. Deletion instead
 * gathers the selection into an ElementList, widens and filters it, and hands it on as one
 * operation.
 */
#include "database/selection.h"
#include "database/item_index.h"

#include <utility>
#include <unordered_set>
#include <vector>

#include "database/document_record.h"
#include "database/document_services.h"
#include "database/document_view_services.h"
#include "database/feature_refresh.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/item_drawing.h"
#include "database/selection_state.h"
#include "database/table_walk.h"
#include "database/tile_index.h"
#include "database/selection_queries.h"
#include "geometry/element_list.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"
#include "roads/element_sets.h"
#include "roads/lane_records.h"

namespace {

// A flag bit has meaning only together with its table: 0x20000 marks a section fill in Hatches but
// a road plateau in Plateaus, and 0x10000 is tested on both lines and points. Apply each mask to
// its own table only.
constexpr std::uint32_t MarkerPoints = 0x100000 | 0x200000;
constexpr std::uint32_t SectionLine = 0x10000;
constexpr std::uint32_t SectionFill = 0x20000;
constexpr std::uint32_t RoadPlateaus = 0x20000 | 0x40000;

// Every table, in the order the bulk operations walk them.
constexpr std::initializer_list<ItemTable> AllTables = {
    ItemTable::Points,          ItemTable::Lines,       ItemTable::Dimensions, ItemTable::Texts,
    ItemTable::Circles,         ItemTable::VertexLists, ItemTable::Hatches,    ItemTable::SectionDrawings,
    ItemTable::BlockReferences, ItemTable::Roads,       ItemTable::Paths,      ItemTable::BlockModels,
    ItemTable::Plateaus,        ItemTable::HousePlots,  ItemTable::Contours,   ItemTable::Boundaries,
    ItemTable::Lanes,           ItemTable::Crossings,
};

bool isMarkerPoint(const ItemHeader& h) {
    return h.kind == Kind::Point && (recordAs<PointItem>(h).props.flags & MarkerPoints) != 0;
}

// A record without a property block, and any block reference, reports 0, so tests for a set bit
// fail on it and tests for an absent bit pass.
std::uint32_t flagsOf(const ItemHeader& h) {
    const PropertyBlock* p = h.kind == Kind::BlockReference ? nullptr : getItemPropPtr(&h);
    return p ? p->flags : 0;
}

// The first lane segment's road or path flag (0 without segments).
std::uint32_t laneSegmentKind(const ItemHeader& h) {
    const DBLane& lane = recordAs<DBLane>(h);
    if (lane.segments.usedCount() < 1) return 0;
    const DBLaneSegment* first = const_cast<DBLane&>(lane).segments.elementAt(0);
    return first ? first->props.flags & (LaneSegmentFlag::Road | LaneSegmentFlag::Path) : 0;
}

// Selects the live records of a table that pass the test and the layer
// filters (or deselects the selected ones).
template <class Test>
void selectWhere(ItemTable table, bool deselect, Test test) {
    forEachRecord(table, [&](ItemHeader& h, int i) {
        // The state test admits only records that will really change, since toggling the XOR
        // highlight twice would wipe it out. The layer filter holds for deselecting too: a
        // selected record on a filtered layer stays selected.
        if (h.state != (deselect ? StateSelected : StateNormal) || !selectableByLayer(h) || !test(h)) return;
        setItemSelected(h, i, !deselect);
    });
}

void selectWhere(ItemTable table, bool deselect) {
    selectWhere(table, deselect, [](const ItemHeader&) { return true; });
}

// Selects every live record of the table with the link id (and passing the
// test).
template <class Test>
void selectLinked(ItemTable table, std::int32_t linkId, Test test) {
    forEachRecord(table, [&](ItemHeader& h, int i) {
        // No layer filter is applied here, unlike in selectWhere, so linked items are taken along
        // whatever layer they are on.
        if (h.state == StateNormal && h.linkId == linkId && test(h)) setItemSelected(h, i, true);
    });
}

// Link ids of the selected records of a table that pass the test.
template <class Test>
std::vector<std::int32_t> selectedLinkIds(ItemTable table, Test test) {
    // The ids are copied out before anything is selected, so a caller can change states, even in
    // the same table, without disturbing the walk. Duplicates are kept; a repeated id finds its
    // records already selected and does nothing.
    std::vector<std::int32_t> ids;
    forEachRecord(table, [&](ItemHeader& h, int) {
        if (h.state == StateSelected && test(h)) ids.push_back(h.linkId);
    });
    return ids;
}

template <class Test>
void deselectWhere(ItemTable table, Test test) {
    forEachRecord(table, [&](ItemHeader& h, int i) {
        if (h.state == StateSelected && test(h)) setItemSelected(h, i, false);
    });
}

const auto Any = [](const ItemHeader&) { return true; };
const auto NotSectionLine = [](const ItemHeader& h) { return (flagsOf(h) & SectionLine) == 0; };
const auto IsSectionLine = [](const ItemHeader& h) { return (flagsOf(h) & SectionLine) != 0; };

}  // namespace

void setAllSelected(bool select) {
    forEachRecord(AllTables, [&](ItemHeader& h, int i) {
        if (isMarkerPoint(h)) return;
        if (select) {
            // The layer filter guards selecting only; deselecting clears a selected record even
            // when its layer has since been locked or hidden.
            if (h.state == StateNormal && selectableByLayer(h)) setItemSelected(h, i, true);
        } else if (h.state == StateSelected) {
            setItemSelected(h, i, false);
        }
    });
    refreshToolControls();
}

void selectAllItems() { setAllSelected(true); }
void deselectAll() { setAllSelected(false); }

void selectByCategory(int family, bool deselect) {
    auto kindIs = [](ItemKind k) { return [k](const ItemHeader& h) { return h.kind == k; }; };
    auto flagsAny = [](std::uint32_t bits) {
        return [bits](const ItemHeader& h) { return (flagsOf(h) & bits) != 0; };
    };
    auto laneOf = [](std::uint32_t segmentFlag) {
        // Equality is tested, so a lane whose first segment has no road or path bit yields 0 and
        // falls into neither family.
        return [segmentFlag](const ItemHeader& h) { return laneSegmentKind(h) == segmentFlag; };
    };
    switch (family) {
    case 1:
        // Returns instead of breaking because setAllSelected already refreshes the controls.
        selectAllItems();
        return;
    case 2:
        selectWhere(ItemTable::Boundaries, deselect);
        break;
    case 3:
        selectWhere(ItemTable::SectionDrawings, deselect);
        selectSectionParts();
        break;
    case 4:
        selectWhere(ItemTable::Points, deselect, flagsAny(0x10000 | 0x20000 | 0x40000));
        break;
    case 5:
        selectWhere(ItemTable::Contours, deselect);
        break;
    case 8:
        selectWhere(ItemTable::Plateaus, deselect,
                    [](const ItemHeader& h) { return (flagsOf(h) & RoadPlateaus) == 0; });
        break;
    case 9:
        selectWhere(ItemTable::HousePlots, deselect);
        break;
    case 10:
        selectWhere(ItemTable::Lanes, deselect, laneOf(LaneSegmentFlag::Road));
        break;
    case 11:
        selectWhere(ItemTable::Lanes, deselect, laneOf(LaneSegmentFlag::Path));
        break;
    case 12:
        selectWhere(ItemTable::Points, deselect, flagsAny(0x400000));
        break;
    case 13:
        selectWhere(ItemTable::BlockModels, deselect);
        break;
    case 15:
        selectWhere(ItemTable::Lines, deselect, NotSectionLine);
        break;
    case 16:
        selectWhere(ItemTable::VertexLists, deselect, kindIs(Kind::Polyline));
        break;
    case 17:
    case 18:
        selectWhere(ItemTable::Circles, deselect);
        selectWhere(ItemTable::VertexLists, deselect, kindIs(Kind::ArcPolyline));
        break;
    case 19:
        selectWhere(ItemTable::VertexLists, deselect, kindIs(Kind::Spline));
        break;
    case 20:
        selectWhere(ItemTable::VertexLists, deselect, kindIs(Kind::Freehand));
        break;
    case 21:
        // Only texts without a link id are affected; labels tied to a contour or fill carry their
        // owner's id and are left alone.
        selectWhere(ItemTable::Texts, deselect, [](const ItemHeader& h) { return h.linkId == 0; });
        break;
    case 22:
        selectWhere(ItemTable::Hatches, deselect);
        break;
    case 23:
        selectWhere(ItemTable::Dimensions, deselect);
        break;
    default:
        break;
    }
    refreshToolControls();
}

void deselectLockedItems() {
    forEachRecord(AllTables, [](ItemHeader& h, int i) {
        if (h.state != StateSelected) return;
        const bool blockReference = h.kind == Kind::BlockReference;
        const PropertyBlock* p = blockReference ? nullptr : getItemPropPtr(&h);
        // A record without a property block has no layer to test and stays selected.
        if (blockReference || (p && isLayerLocked(p->layerId))) setItemSelected(h, i, false);
    });
}

void deselectHiddenItems() {
    forEachRecord(AllTables, [](ItemHeader& h, int i) {
        // Block references are left selected here, the opposite of deselectLockedItems.
        if (h.state != StateSelected || h.kind == Kind::BlockReference) return;
        const PropertyBlock* p = getItemPropPtr(&h);
        if (p && !isItemVisible(p)) setItemSelected(h, i, false);
    });
}

void deselectBoundary() { deselectWhere(ItemTable::Boundaries, Any); }

void deselectSectionLines() { deselectWhere(ItemTable::Lines, IsSectionLine); }

// The dimension test has to come last because isOwnerSelected looks at the selection as it stands
// then. With a section line and its dimension both selected under link id 7, the line goes first,
// no selected line with id 7 remains, and the dimension is dropped too.
void dropUncopyableFromSelection() {
    deselectWhere(ItemTable::Lanes, Any);
    deselectWhere(ItemTable::Crossings, Any);
    deselectSectionLines();
    deselectWhere(ItemTable::Hatches, [](const ItemHeader& h) {
        return h.ownerKind == Kind::SectionDrawing && (flagsOf(h) & SectionFill) != 0;
    });
    deselectWhere(ItemTable::SectionDrawings, Any);
    deselectWhere(ItemTable::Dimensions,
                  [](const ItemHeader& h) { return h.ownerKind != 0 && !isOwnerSelected(&h); });
}

// Stricter than the rule for copying: an owned dimension is deselected even when its owner is
// selected.
void deselectAttachedDimensions() {
    deselectWhere(ItemTable::Dimensions, [](const ItemHeader& h) { return h.ownerKind != 0; });
}

void selectFillsOfSelectedSections() {
    for (std::int32_t id : selectedLinkIds(ItemTable::SectionDrawings, Any))
        selectLinked(ItemTable::Hatches, id, Any);
}

void selectSectionsOfSelectedFills() {
    for (std::int32_t id : selectedLinkIds(ItemTable::Hatches, Any))
        selectLinked(ItemTable::SectionDrawings, id, Any);
}

void selectLabelsOfSelected() {
    const auto isLabel = [](const ItemHeader& h) { return h.ownerKind != 0; };
    // Ids of 0 or less are ignored; otherwise one unlinked contour or fill would pull in every
    // owned text whose linkId is 0.
    const auto linked = [](const ItemHeader& h) { return h.linkId > 0; };
    for (ItemTable owners : {ItemTable::Contours, ItemTable::Hatches})
        for (std::int32_t id : selectedLinkIds(owners, linked)) selectLinked(ItemTable::Texts, id, isLabel);
}

void selectSectionsOfSelectedLines() {
    const auto ofLine = [](const ItemHeader& h) { return h.ownerKind == Kind::Line; };
    for (std::int32_t id : selectedLinkIds(ItemTable::Lines, Any))
        selectLinked(ItemTable::SectionDrawings, id, ofLine);
}

// Works in two hops. A selected line with link id 4 first selects the line-owned section drawing
// with id 4; the second pass then selects the lines and hatches with id 4. The order matters,
// since the second pass reads the drawings selected by the first.
void selectSectionParts() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (doc->sectionDrawings.count > 0) selectSectionsOfSelectedLines();
    if (doc->lines.count > 0) {
        for (std::int32_t id : selectedLinkIds(ItemTable::SectionDrawings, Any)) {
            selectLinked(ItemTable::Lines, id, Any);
            selectLinked(ItemTable::Hatches, id, Any);
        }
    }
}


int deleteSelectedItems(int) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 2;
    const ViewRepairScope repair;
    ElementList set(5, 5);
    set.collectSelection();
    // Both widening steps precede the dropping step, so boundaries and crossings pulled in as
    // partners or linked items are removed as well.
    set.addSectionPartners();
    set.addLinkedItems();
    // Clear never deletes the site boundary or a crossing, nor what they own.
    set.dropBoundaryAndCrossings();
    bool empty = true;
    // An entry can be present yet hold nothing, so the count alone does not show whether there is
    // work. The loop stops at the first entry that holds something.
    for (int i = 0; i < set.count() && empty; ++i) empty = set.at(i)->held() == nullptr;
    int status = 1;
    if (empty) {
        // Nothing changes: the command's serial is taken back, so that the
        // previous operation can still be undone.
        takeBackOperationSerial();
    } else {
        // The elements are marked before they are handed on. The insertion reports through status,
        // where only the value 2 counts as failure; everything else is returned as 1.
        set.markDeleted();
        insertElementsResolved(set, status);
    }
    refreshToolControls();
    return status == 2 ? 2 : 1;
}
