#include "database/change_records.h"

#include <memory>
#include <vector>

#include "database/document_record.h"
#include "database/record_copies.h"
#include "terrain/changed_lists.h"

namespace {

// A new list starts with five slots and grows five at a time.
constexpr int kGrowthStep = kChangeListStep;
// A point moved by hand, and a contour drawn by hand: neither is recorded.
constexpr std::uint32_t kMovedPoint = ItemFlag::PointSubKind3;
constexpr std::uint32_t kHandDrawnContour = 0x20000;
// The mark of a contour entry that the contour drawing has stamped.
constexpr std::uint32_t kStampedContour = 0x80000;

// The list may be searched: it has storage, entries and no lock.
template <class Record>
bool searchable(const DDynArray<Record>& list) {
    return list._data.data && list._data.lockCount == 0 && list._count > 0;
}

// A fresh slot at the end of the list (constructed and zero-filled): the
// first one creates the list with five slots, a full list grows to the next
// multiple of five. -1 when the list cannot grow (1,000,000 entries, locked,
// no memory); the list is then unchanged.  A list with room left keeps its
// growth step (one read from a file may have another), so that an entry
// appended and taken back by Undo leaves the list as it was.
template <class Record>
int appendSlot(DDynArray<Record>& list) {
    if (!list._data.data) {
        list.setDelta(kGrowthStep);
        if (!list.resize(kGrowthStep)) return -1;
    } else if (list._count >= list._limit) {
        list.setDelta(kGrowthStep);
        if (list._count < 0 || list._count + 1 > kMaxArrayElements || !list.resize(list._count + 1)) return -1;
    }
    if (list._count < 0 || list._count >= list._limit) return -1;
    return list._count++;
}

bool recordable(const ItemHeader& header, const PropertyBlock& props, std::uint32_t refusedBit) {
    return currentDocument && header.state > 0 && !(props.flags & refusedBit);
}

// Retires a live entry of an earlier operation under the current one: Undo
// of the current operation brings it back live.
void retireEntry(ItemHeader& header, std::int32_t serial) {
    header.state = -header.state;
    header.serial = serial;
}

// Replaces the contour entry's record by a copy of the record with its pieces.
void assignContourEntry(ContourLine& entry, const ContourLine& record) {
    freeContourLine(&entry);
    copyItemRecord(&entry.header, &record.header);
}

}  // namespace

bool PointChangeBatch::record(const PointItem& record) {
    if (!recordable(record.header, record.props, kMovedPoint)) return false;
    DDynArray<PointItem>& list = currentDocument->changedPoints;
    const std::int32_t serial = currentDocument->currentSerial;
    int found = -1;
    if (searchable(list)) {
        // One record needs one scan; from the second on the index pays.
        if (!indexed_ && scans_ > 0) buildIndex();
        if (indexed_) {
            const auto it = liveEntries_.find(record.header.itemId);
            found = it == liveEntries_.end() ? -1 : it->second;
        } else {
            ++scans_;
            found = findPointRecordByKey(record.header.itemId, list);
        }
    }
    // An entry of this operation is overwritten; one of an earlier operation
    // is kept for Undo and a new entry takes its place.
    int at = found;
    if (found < 0 || list.elementAt(found)->header.serial != serial) {
        at = appendSlot(list);
        if (at < 0) return false;
        if (indexed_) liveEntries_[record.header.itemId] = at;
        if (found >= 0) retireEntry(list.elementAt(found)->header, serial);
    }
    PointItem* entry = list.elementAt(at);
    if (!entry) return false;
    *entry = record;
    entry->header.serial = serial;
    return true;
}

void PointChangeBatch::buildIndex() {
    liveEntries_.clear();
    DDynArray<PointItem>& list = currentDocument->changedPoints;
    const PointItem* entries = list.lock();
    const int n = list._count < list._limit ? list._count : list._limit;
    for (int i = 0; entries && i < n; ++i)
        if (entries[i].header.state >= 1) liveEntries_.emplace(entries[i].header.itemId, i);
    list.unlock();
    indexed_ = true;
}

bool recordPointChange(const PointItem* record) {
    if (!record) return false;
    PointChangeBatch batch;
    return batch.record(*record);
}

bool recordContourChange(const ContourLine* record) {
    if (!record || !recordable(record->header, record->props, kHandDrawnContour)) return false;
    DocumentRecord& doc = *currentDocument;
    DDynArray<ContourLine>& list = doc.changedContours;
    const int found = searchable(list) ? findContourLineByKey(record->header.itemId, list) : -1;
    int at = found;
    if (found < 0 || list.elementAt(found)->header.serial != doc.currentSerial) {
        at = appendSlot(list);
        if (at < 0) return false;
        if (found >= 0) retireEntry(list.elementAt(found)->header, doc.currentSerial);
    }
    ContourLine& entry = *list.elementAt(at);
    assignContourEntry(entry, *record);
    entry.header.serial = doc.currentSerial;
    return true;
}

void stampContourChanges(DDynArray<ContourLine>& list) {
    if (!currentDocument || !list._data.data) return;
    const std::int32_t serial = currentDocument->currentSerial;
    std::vector<std::unique_ptr<ContourLine>> retired;
    ContourLine* entries = list.lock();
    const int n = list._count < list._limit ? list._count : list._limit;
    for (int i = 0; i < n; ++i) {
        ContourLine& entry = entries[i];
        if (entry.header.state <= 0 || (entry.props.flags & kStampedContour)) continue;
        if (entry.header.serial < serial) {
            // The copy stays live; the entry itself is retired.
            entry.header.serial = serial;
            auto copy = std::make_unique<ContourLine>();
            copyItemRecord(&copy->header, &entry.header);
            copy->props.flags |= kStampedContour;
            retired.push_back(std::move(copy));
            entry.header.state = -entry.header.state;
        } else if (entry.header.serial == serial) {
            entry.props.flags |= kStampedContour;
        }
    }
    list.unlock();
    for (const std::unique_ptr<ContourLine>& copy : retired) {
        // A copy the list cannot take is dropped.
        const int at = appendSlot(list);
        if (at >= 0) assignContourEntry(*list.elementAt(at), *copy);
        freeContourLine(copy.get());
    }
}
