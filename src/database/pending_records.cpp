#include "database/pending_records.h"

#include "database/document_record.h"

// findItemByKey lives with the record accessors (record_access.cpp).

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
