/*
 * Finds and removes the saved copies of points and contour lines in a document's two lists. Both
 * record types share one search and one removal template; the removal is handed functions that
 * move a record down and free a slot, since contour lines own pieces. Discarding an item passes
 * the index found straight to the removal, which ignores -1.
 */
#include "terrain/changed_lists.h"

#include "database/document_record.h"
#include "database/record_copies.h"

namespace {

template <class Record>
int findByKey(std::int32_t key, DDynArray<Record>& list) {
    if (list._count <= 0) return -1;
    Record* records = list.lock();
    int found = -1;
    const int n = list._count < list._limit ? list._count : list._limit;
    for (int i = 0; records && i < n; ++i) {
        // A copy marked deleted has a negated state and is passed over, so discarding the item
        // again leaves it in place.
        if (records[i].header.state < 1) continue;
        if (records[i].header.itemId == key) {
            found = i;
            break;
        }
    }
    list.unlock();
    return found;
}

// The removal rule; moveDown copies record i + 1 onto record i and
// releaseSlot frees what a record owns.
template <class Record, class MoveDown, class ReleaseSlot>
void removeByRule(int index, DDynArray<Record>& list, MoveDown moveDown, ReleaseSlot releaseSlot) {
    if (index < 0 || index >= list._count || !list.elementAt(0)) return;
    const std::int32_t current = currentDocument ? currentDocument->currentSerial : 0;
    Record* records = list.lock();
    Record& copy = records[index];
    // With current serial 7, a copy of serial 5 and state 1 becomes state -1, serial 7; a copy of
    // serial 9 meets neither branch.
    if (copy.header.serial < current) {
        // Negated, so that Undo gives a selected point's copy back selected.
        copy.header.state = -copy.header.state;
        copy.header.serial = current;
    } else if (copy.header.serial == current && list._data.lockCount >= 0 && list._limit > 0 &&
               index < list._limit) {
        releaseSlot(copy);
        // Dropping index 1 of 4 moves records 2 and 3 down one place; slot 3, now past the count,
        // is released last.
        for (int i = index; i + 1 < list._count; ++i) moveDown(records[i], records[i + 1]);
        --list._count;
        releaseSlot(records[list._count]);
    }
    list.unlock();
}

}  // namespace

int findPointRecordByKey(std::int32_t key, DDynArray<PointItem>& list) { return findByKey(key, list); }

int findContourLineByKey(std::int32_t key, DDynArray<ContourLine>& list) { return findByKey(key, list); }

void deletePointRecord(int index, DDynArray<PointItem>& list) {
    removeByRule(
        index, list, [](PointItem& to, const PointItem& from) { to = from; }, [](PointItem&) {});
}

void deleteContourLine(int index, DDynArray<ContourLine>& list) {
    removeByRule(
        index, list,
        [](ContourLine& to, const ContourLine& from) {
            // What the slot still owns is freed before the next record is copied over it.
            freeContourLine(&to);
            copyItemRecord(&to.header, &from.header);
        },
        [](ContourLine& slot) { freeContourLine(&slot); });
}

void discardChangedPointCopy(std::int32_t itemId) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    deletePointRecord(findPointRecordByKey(itemId, doc->changedPoints), doc->changedPoints);
}

void discardChangedContourCopy(std::int32_t itemId) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    deleteContourLine(findContourLineByKey(itemId, doc->changedContours), doc->changedContours);
}
