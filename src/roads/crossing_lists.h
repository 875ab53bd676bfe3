// The lists of the crossing code beyond their generic bounded-list
// operations: removing a side, the array of crossing records, the entry of a
// point-distance list, and sub-record 97, the stored form of a list of
// crossing points (NetEdge) inside a crossing record.
//
// Sub-record 97 is a 32-byte head {mark, 97, total length, capacity, count,
// growth step, entry size 96, head size 32, data length} followed by the
// count records of 96 bytes: x, y, then per side four int32 and three
// doubles, in the stream's byte order.
#pragma once

#include <cstdint>

#include "records/record_codec.h"
#include "platform/containers.h"
#include "platform/memory.h"
#include "roads/crossing_records.h"
#include "roads/key_point_list.h"

// Removes side `index`: the later sides move down by one and the count
// drops; removing the last side only lowers the count.  False for an index
// outside the count.
bool removeSideAt(CrossingSideList& sides, std::int32_t index);

// An array of crossing records (at most 9999): every slot a constructed
// crossing, copies deep, growing moves the records.
class CrossingArray : public BoundedDynList<DBCrossing> {
public:
    CrossingArray() = default;
    // Room for `capacity` empty crossings (capped at 9999) with the step.
    explicit CrossingArray(std::int32_t capacity, std::int32_t step = 0) { setSize(capacity, step); }
    // Grows to n keeping the crossings (n rounded up to the step, at most
    // 9999); new slots are empty crossings.  False without storage, for n
    // below the capacity or above 9999.
    bool reserve(std::int32_t n) { return grow(n); }

    // Room for `capacity` empty crossings (at most 9999) and a count of 0:
    // the same capacity empties every crossing and keeps the storage,
    // another replaces it.  A step other than -1 becomes the growth step.
    // False for a negative capacity.
    bool reset(std::int32_t capacity, std::int32_t step = -1);
    // Empties the four lists of the crossings from `first` up to (not
    // including) `end`; the count stays.
    void clearRange(std::int32_t first, std::int32_t end);
    // Empties the crossings from `first` up to `count` (both limited to the
    // array) and lowers the count to `first`.
    void truncate(std::int32_t count, std::int32_t first);
    // Index of the crossing with the item id and state of `crossing`; -1
    // when none holds them or the array has no storage.
    std::int32_t findCrossing(const DBCrossing& crossing) const;
    std::int32_t find(const DBCrossing& crossing) const override { return findCrossing(crossing); }
};

// A point-distance entry at (x, y), distance 0, with the code of the point.
PointDistEntry makePointDistEntry(double x, double y, std::int32_t code);

// The 32-byte head of a stored list of the road code {mark, type, total
// length, capacity, count, step, entry size, head size, data length}, as
// read and checked.
struct StoredListHead {
    std::int16_t type = 0;
    std::int32_t capacity = 0;  // capped at 9999
    std::int32_t count = 0;
    std::int32_t step = 0;
    std::int32_t entrySize = 0;
};

// Size of that head.
inline constexpr std::int32_t kStoredListHeadSize = 32;

// Writes a list head into `w` (at least 32 bytes) with `dataLength` bytes of
// entries after it; answers the list's total length, the data padded to 8.
std::int32_t putStoredListHead(RecordWriter& w, std::int16_t mark, const StoredListHead& head,
                               std::int32_t dataLength);

// Reads a list head and checks it before any list is sized: a negative
// capacity or count or a count above the (capped) capacity refuse it, and
// for a list with entries an entry size below `leastEntry` or more entries
// of at least `leastBytes` (or the entry size, when larger) than the rest
// of the stream holds.
bool readStoredListHead(std::int32_t file, Handle buffer, std::int32_t leastEntry, std::int64_t leastBytes,
                        StoredListHead& head);

// Pass 1 of sub-record 97: reserves its 32-byte head at `offset` (moved on)
// and fills it from the list; `length` gets the sub-record's total.  False
// when the block cannot grow.
bool writeNetEdgeListHead(const EdgeList& list, Handle block, std::int32_t& offset, std::int32_t& length,
                          std::int16_t mark, std::int16_t type);
// Pass 2: writes the prepared head from `offset` (moved on) and the list's
// records; false when the head does not match the list or a write fails.
bool writeNetEdgeListData(const EdgeList& list, std::int32_t fileRef, Handle block, std::int32_t& offset);
// Reads sub-record 97 into the list.  Its capacity is capped at 9999; the
// list's storage of that capacity stays, other storage is replaced (the step
// taken from the head unless it is -1).  A negative capacity or count, a
// count above the capacity, an entry size below 96 or records the stream
// does not hold refuse the head before the list is touched.
bool readNetEdgeList(std::int32_t file, Handle buffer, EdgeList& list);
// Reads `count` records of `entrySize` bytes (the first 96 taken) into
// slots 0..count-1 of a list the caller sized; false when they do not fit
// the list, the entry size is below 96 or a read fails.
bool readNetEdgeRecords(std::int32_t file, Handle buffer, EdgeList& list, std::int32_t count,
                        std::int32_t entrySize);
