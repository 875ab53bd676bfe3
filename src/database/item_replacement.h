#pragma once
// The replacement of items by changed copies, the way settings reach the
// selection: pass 1 retires the selected items that must change (deleted
// under the running operation's serial, so Undo brings them back), pass 2
// inserts a changed copy of each, selected.
#include <cstdint>
#include <vector>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/item_index.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "geometry/element_ref.h"

namespace item_replacement {

// Retires the item: the operation's serial (0 when it carried it already,
// the slot then being free again) and the negated state.
inline void retireRecord(ItemHeader& h, int index, std::int32_t serial) {
    if (h.serial == serial) {
        h.serial = 0;
        noteSlotFreed(h.kind, index);
    } else {
        stampRecordSerial(h, serial);
    }
    h.state = -h.state;
    noteItemTablesChanged();
}

// Inserts `copy` in place of the record at `index` of its kind and retires
// that record under `serial`, so that Undo gives it back; the item selected
// alone stays the one it was, the replaced one by its copy.  The caller
// decides whether the insertion draws.  The copy's index, or -1 (nothing
// retired).
inline long insertReplacement(ItemHeader* copy, int index, std::int32_t serial) {
    DocumentRecord* doc = currentDocument;
    const ItemKind kind = copy->kind;
    const std::int32_t singleKind = doc->singleSelectionKind;
    const std::int32_t singleIndex = doc->singleSelectionIndex;
    const long at = insertItem(copy);
    if (at < 0) return -1;
    // The insertion may have moved the table: the old record is fetched again.
    int count = 0;
    if (ItemHeader* old = kindRecordHeader(kind, index, count)) retireRecord(*old, index, serial);
    doc->singleSelectionKind = singleKind;
    doc->singleSelectionIndex = singleKind == kind && singleIndex == index ? static_cast<std::int32_t>(at)
                                                                           : singleIndex;
    return at;
}

// How a retired item is taken out of view and its copy put back.
struct Protocol {
    bool unhighlightOnRetire = true;
    bool eraseOnRetire = true;
    bool newId = true;
    bool drawReplacement = true;
    bool drawOnInsertion = false;  // the insertion draws (texts take their text step)
};

// Pass 1: the selected items of the table on unlocked layers that pass
// `changes` are retired; their indices.
template <class Changes>
std::vector<int> retireSelected(ItemTable table, std::int32_t serial, const Protocol& how, Changes changes) {
    std::vector<int> retired;
    forEachRecord(table, [&](ItemHeader& h, int index) {
        if (h.state != StateSelected) return;
        const PropertyBlock* p = getItemPropPtr(&h);
        if (!p || isLayerLocked(p->layerId) || !changes(h)) return;
        if (how.unhighlightOnRetire) drawItemHighlight(&h);
        if (how.eraseOnRetire) redrawItem(&h, kDrawErase, kRedrawStep);
        retireRecord(h, index, serial);
        retired.push_back(index);
    });
    return retired;
}

// Pass 2: a changed copy of every retired item goes in, selected. `write`
// changes the copy; the inserted records' indices in the kind's table are
// returned. An insertion may move the table, so a record is looked up by its
// index when it is used, never kept by address across another insertion.
template <class Write>
std::vector<int> replaceRetired(ItemKind kind, const std::vector<int>& retired, const Protocol& how,
                                Write write) {
    std::vector<int> inserted;
    for (int index : retired) {
        int count = 0;
        ItemHeader* old = kindRecordHeader(kind, index, count);
        if (!old || old->state != -StateSelected) continue;
        ElementRef copy;
        copy.assign(old, index);
        ItemHeader* h = copy.held();
        if (!h) continue;
        write(*h);
        if (how.newId) assignItemId(h);
        h->state = StateSelected;
        const bool savedDraw = drawOnInsert;
        drawOnInsert = how.drawOnInsertion;
        const long at = insertItem(h);
        drawOnInsert = savedDraw;
        if (at < 0) continue;
        ItemHeader* in = kindRecordHeader(h->kind, static_cast<int>(at), count);
        if (!in) continue;
        in->state = StateSelected;
        noteItemTablesChanged();
        if (how.drawReplacement) {
            redrawItem(in, kDrawNormal, kRedrawStep);
            drawItemHighlight(in);
        }
        inserted.push_back(static_cast<int>(at));
    }
    return inserted;
}

}  // namespace item_replacement
