#include "roads/pending_element_sets.h"

#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "geometry/element_list.h"

// Stand-in: the record goes in as it stands. The element list and its write
// back are not used here: writing a site feature back through the element
// references would come round to the object insertion, which called this.
int insertItemChecked(ItemHeader* record, int dbIndex, int& status) {
    status = 2;
    if (!record) return -1;
    if (dbIndex >= 0) deleteItem(record->kind, dbIndex, true);
    long flag = 1;
    const long index = DBaseInsert(record, flag);
    if (flag == 2 || index < 0) return -1;
    status = 1;
    return static_cast<int>(index);
}

// Stand-in: deletions and replacements without resolving intersections.
void insertElements(ElementList& list) {
    int code = 0;
    if (!list.deleteAll(code, false)) return;
    for (int i = 0; i < list.count(); ++i) {
        ElementRef* element = list.at(i);
        const ItemHeader* held = element->held();
        if (held && held->state > 0) element->insertIntoDatabase(false, true);
    }
}

// Stand-in: every boundary may be inserted.
bool checkNewBoundary(const BoundaryItem*) { return true; }
