#include "database/pending_records.h"

#include "database/document_record.h"

// Placeholder: a plain scan of the current document's Handle tables by item
// id; records in the growable point and contour arrays are not searched.
int findItemByKey(ItemKind kind, std::int32_t itemId, bool includeDeleted) {
    RecordTable* table = documentTableOfKind(kind);
    if (!table) return -1;
    for (int i = 0; i < table->count; ++i) {
        const ItemHeader* h = documentRecordHeader(kind, i);
        if (!h) break;
        if (h->itemId != itemId || h->state == 0) continue;
        if (h->state < 0 && !includeDeleted) continue;
        return i;
    }
    return -1;
}

// Placeholder: no items counted.
int getItemsExtent(Point3D& outMin, Point3D& outMax, int, int, int) {
    outMin = Point3D{1e101, 1e101, 1e101};
    outMax = Point3D{-1e101, -1e101, -1e101};
    return 0;
}

// Placeholder: nothing is drawn.
void drawItemHighlight(ItemKind, int) {}

// Placeholder: nothing is drawn.
void redrawItem(ItemKind, int, int, double) {}
