// The pieces that the element records of the site features, blocks and
// contour lines are built from: typed arrays written as padded blocks, the
// head of a nested record whose chunk offsets follow one another, and the
// checked reading of a block back into a Handle.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "records/feature_records.h"
#include "records/record_codec.h"
#include "docfile/stream_reader.h"
#include "docfile/stream_writers.h"

// The element types a block can hold, each with its own field widths for the
// byte order of the file.
enum class BlockElement {
    Point,   // three doubles
    Double,  // one double
    Byte,    // one byte, never swapped
    Link,    // three int32 and four bytes kept as they stand
    Part,    // six doubles
    Pair,    // two int32
};

// Bytes one element takes, in memory and in the file.
std::int32_t blockElementBytes(BlockElement e);

// The header as a save writes it: serial 0 unless the save is quiet.
ItemHeader headerAsSaved(ItemHeader h, bool quiet);

// Pass 1: the head of a nested record at `at`, `size` bytes long; every
// chunk that follows starts where the one before it ends, padded to 8.
class NestedHead {
public:
    NestedHead(StreamPass1& p, std::int32_t at, std::int32_t size) : p_(p), at_(at), size_(size), next_(size) {}

    // A writer over the head (made anew each time: the block may have moved).
    RecordWriter writer() const;
    // A directory pair {length, offset} at `pairOffset` for a chunk of
    // `length` bytes placed next.
    void chunk(std::size_t pairOffset, std::int32_t length);
    // The same pair, the length going first or second as the layout has it.
    void chunkAt(std::size_t lengthOffset, std::size_t offsetOffset, std::int32_t length);
    // Offset the next chunk would take.
    std::int32_t next() const { return next_; }
    // Sets type, magic and total (the offset past the last chunk) and adds
    // the total to `total`.
    std::int32_t finish(std::int16_t type, std::int32_t& total);

private:
    StreamPass1& p_;
    std::int32_t at_;
    std::int32_t size_;
    std::int32_t next_;
};

// Pass 2: writes `length` bytes of elements from the Handle as one padded
// chunk.  Nothing is written when the length is 0 or the Handle holds fewer
// bytes (the totals of the passes then differ and the save fails).
bool writeElementBlock(StreamPass2& p, Handle h, std::int32_t length, BlockElement e);

// Reads a chunk of `length` bytes (and its fill) into the Handle as elements
// of type e.  False when the length is negative, not a whole number of
// elements, fewer than `atLeast` elements or more than the stream holds.
bool readElementBlock(std::int32_t file, Handle& h, std::int32_t length, BlockElement e, std::int32_t atLeast);

// Reads the fixed head of `size` bytes of the record at the file position
// into `bytes`; a reader over them in the stream's byte order (failed on a
// short read).
RecordReader readHeadBytes(std::int32_t file, std::int32_t size, std::vector<std::uint8_t>& bytes);

// The type of the record head at the file position, when it is one of
// `types`; 0 otherwise.
std::int16_t peekType(std::int32_t file, Handle buffer, std::initializer_list<std::int16_t> types);

// A table record of nested elements: the 24-byte head (count written,
// payload, 24, next id), then one element per item that the save writes (a
// quiet save every slot, a normal save the items whose state is above 0).
// `itemAt(i)` gives slot i of `slots`, null past the storage.
inline constexpr std::int32_t kTableRecordHead = 24;

template <class ItemAt, class Serialize>
bool serializeItemTable(StreamPass1& p, std::int16_t type, std::int32_t slots, std::int32_t nextId,
                        ItemAt itemAt, Serialize element, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kTableRecordHead, at)) return false;
    std::int32_t count = 0;
    std::int32_t payload = 0;
    for (std::int32_t i = 0; i < slots; ++i) {
        const auto* item = itemAt(i);
        if (!item) break;
        if (!p.quiet && item->header.state <= 0) continue;
        if (!element(*item, p, payload)) return false;
        ++count;
    }
    RecordWriter w = blockWriter(p.block, at, kTableRecordHead);
    w.putI32(8, count);
    w.putI32(12, payload);
    w.putI32(16, kTableRecordHead);
    w.putI32(20, nextId);
    finishHead(p.block, at, type, kTableRecordHead + payload);
    total += kTableRecordHead + payload;
    return true;
}

template <class ItemAt, class Write>
bool writeItemTable(StreamPass2& p, std::int32_t slots, ItemAt itemAt, Write element) {
    RecordReader head = headReader(p, kTableRecordHead);
    const std::int32_t count = head.getI32(8);
    if (!head.ok() || !copyHead(p, kTableRecordHead)) return false;
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < slots && written < count; ++i) {
        const auto* item = itemAt(i);
        if (!item) return false;
        if (!p.quiet && item->header.state <= 0) continue;
        if (!element(*item, p)) return false;
        ++written;
    }
    return written == count;
}
