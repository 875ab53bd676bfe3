// Walks over the item tables of the current document.
//
// The edit operations (deletion, undo, selection, extents) visit every record
// of one table after another, each in its own table order.  A walk names the
// table by ItemTable and gets every record as its header together with its
// table index; the array tables (points, texts, contour lines) are locked for
// the duration of the walk, so that nothing the visitor calls can move them.
// A visitor that inserts must not run inside a walk of the same table.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "records/contour_line.h"
#include "database/document_record.h"
#include "records/feature_records.h"
#include "records/item_records.h"
#include "database/text_records.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

enum class ItemTable {
    Points,
    Lines,
    Dimensions,
    Circles,
    Texts,
    VertexLists,
    Hatches,
    SectionDrawings,
    BlockReferences,
    Roads,
    Paths,
    BlockModels,
    Plateaus,
    HousePlots,
    Contours,
    Boundaries,
    Lanes,
    Crossings,
};

// Header of record `index` of the kind's table (any kind with a table:
// texts 6 and 21, points, contours, lanes and crossings included), or null
// outside the table; `count` receives the table's count (0 for kinds without
// a table or without a document).
ItemHeader* kindRecordHeader(ItemKind kind, int index, int& count);

namespace table_walk_detail {

template <class T, class F>
void walkArray(GrowableTable<T>& table, F& visit) {
    T* records = table.storage.lock();
    const int n = std::min(table.count, table.storage._limit);
    for (int i = 0; records && i < n; ++i) visit(records[i].header, i);
    table.storage.unlock();
}

template <class T, class F>
void walkHandle(Handle storage, int count, F& visit) {
    for (int i = 0; i < count; ++i) {
        T* rec = storedRecordAt<T>(storage, count, i);
        if (!rec) break;
        visit(rec->header, i);
    }
}

}  // namespace table_walk_detail

// Calls visit(ItemHeader&, int index) for every record of the table in index
// order.
template <class F>
void forEachRecord(ItemTable table, F&& visit) {
    using namespace table_walk_detail;
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    switch (table) {
    case ItemTable::Points:
        walkArray(doc->points, visit);
        break;
    case ItemTable::Texts:
        walkArray(doc->texts, visit);
        break;
    case ItemTable::Contours:
        walkArray(doc->contours, visit);
        break;
    case ItemTable::Lines:
        walkHandle<LineItem>(doc->lines.storage, doc->lines.count, visit);
        break;
    case ItemTable::Dimensions:
        walkHandle<DimensionRecord>(doc->dimensions.storage, doc->dimensions.count, visit);
        break;
    case ItemTable::Circles:
        walkHandle<CircleItem>(doc->circles.storage, doc->circles.count, visit);
        break;
    case ItemTable::VertexLists:
        walkHandle<VertexListItem>(doc->vertexLists.storage, doc->vertexLists.count, visit);
        break;
    case ItemTable::Hatches:
        walkHandle<HatchItem>(doc->hatches.storage, doc->hatches.count, visit);
        break;
    case ItemTable::SectionDrawings:
        walkHandle<SectionDrawingItem>(doc->sectionDrawings.storage, doc->sectionDrawings.count, visit);
        break;
    case ItemTable::BlockReferences:
        walkHandle<BlockReferenceItem>(doc->blockReferences.storage, doc->blockReferences.count, visit);
        break;
    case ItemTable::Roads:
        walkHandle<RoadItem>(doc->roads.storage, doc->roads.count, visit);
        break;
    case ItemTable::Paths:
        walkHandle<PathItem>(doc->paths.storage, doc->paths.count, visit);
        break;
    case ItemTable::BlockModels:
        walkHandle<BlockModelItem>(doc->blockModels.storage, doc->blockModels.count, visit);
        break;
    case ItemTable::Plateaus:
        walkHandle<PlateauItem>(doc->plateaus.storage, doc->plateaus.count, visit);
        break;
    case ItemTable::HousePlots:
        walkHandle<HousePlotItem>(doc->housePlots.storage, doc->housePlots.count, visit);
        break;
    case ItemTable::Boundaries:
        walkHandle<BoundaryItem>(doc->boundaries.storage, doc->boundaries.count, visit);
        break;
    case ItemTable::Lanes:
        walkHandle<DBLane>(doc->lanes.storage, doc->lanes.count, visit);
        break;
    case ItemTable::Crossings:
        walkHandle<DBCrossing>(doc->crossings.storage, doc->crossings.count, visit);
        break;
    }
}

// The same over several tables, one after the other in the order given.
template <class F>
void forEachRecord(std::initializer_list<ItemTable> tables, F&& visit) {
    for (ItemTable t : tables) forEachRecord(t, visit);
}

// The record viewed as its full type (the header opens every record).
template <class T>
T& recordAs(ItemHeader& header) {
    return reinterpret_cast<T&>(header);
}
template <class T>
const T& recordAs(const ItemHeader& header) {
    return reinterpret_cast<const T&>(header);
}
