/*
 * Looks up a record's header in two switches over the kind, the first finding the table's count
 * and the second, reached only by an index within that count, fetching the record the way its
 * table stores it.
 */
#include "database/table_walk.h"

ItemHeader* kindRecordHeader(ItemKind kind, int index, int& count) {
    count = 0;
    DocumentRecord* doc = currentDocument;
    if (!doc) return nullptr;
    switch (kind) {
    case Kind::Point:
        count = doc->points.count;
        break;
    case Kind::Text:
    case Kind::TextVariant:
        count = doc->texts.count;
        break;
    case Kind::ContourLine:
        count = doc->contours.count;
        break;
    case Kind::Lane:
        count = doc->lanes.count;
        break;
    case Kind::Crossing:
        count = doc->crossings.count;
        break;
    default:
        // A kind that has no table leaves count at 0, so the range check below turns down every
        // index.
        if (RecordTable* t = documentTableOfKind(kind)) count = t->count;
        break;
    }
    // The count is already set here, so a caller can pass -1 to learn just the count; with 5
    // records, indexes 0 to 4 pass.
    if (index < 0 || index >= count) return nullptr;
    ItemHeader* h = nullptr;
    switch (kind) {
    case Kind::Point:
        // The header's address is taken only from a non-null record; otherwise h stays null
        // although the index was in range.
        if (PointItem* p = doc->points.storage.elementAt(index)) h = &p->header;
        break;
    case Kind::Text:
    case Kind::TextVariant:
        if (DBText* t = doc->texts.storage.elementAt(index)) h = &t->header;
        break;
    case Kind::ContourLine:
        if (ContourLine* c = doc->contours.storage.elementAt(index)) h = &c->header;
        break;
    case Kind::Lane:
        if (DBLane* l = keyedTableRecord<DBLane>(doc->lanes, index)) h = &l->header;
        break;
    case Kind::Crossing:
        if (DBCrossing* c = keyedTableRecord<DBCrossing>(doc->crossings, index)) h = &c->header;
        break;
    default:
        h = documentRecordHeader(kind, index);
        break;
    }
    return h;
}
