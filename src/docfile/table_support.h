// Helpers the readers of the item tables, the nested item records and the
// blocks share.
#pragma once

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/table_read_storage.h"
#include "records/item_codecs.h"
#include "records/item_records.h"
#include "docfile/old_records.h"
#include "docfile/reader_support.h"
#include "docfile/stream_reader.h"
#include "docfile/table_readers.h"
#include "platform/containers.h"

// The 24-byte head of a table record.
struct TableHead {
    int version = 0;  // 0, 1, 2 (3 for the dimension table 340)
    std::int32_t count = 0;
    std::int32_t dataBytes = 0;
    std::int32_t nextId = 0;
};

// The kinds a table or member list may hold.  Kind 0 (a free slot, which owns
// nothing) is accepted only where the records own no buffers.
class KindSet {
public:
    KindSet(std::initializer_list<ItemKind> kinds, bool freeSlots = true) : freeSlots_(freeSlots) {
        for (ItemKind k : kinds)
            if (n_ < 8) kinds_[n_++] = k;
    }
    bool has(ItemKind kind) const {
        if (kind == 0) return freeSlots_;
        return std::find(kinds_, kinds_ + n_, kind) != kinds_ + n_;
    }

private:
    ItemKind kinds_[8] = {};
    int n_ = 0;
    bool freeSlots_;
};

// A text owns its string and lines whatever its slot: only texts are taken.
inline KindSet textKinds() { return KindSet{{Kind::Text, Kind::TextVariant}, false}; }
inline KindSet vertexListKinds() {
    return KindSet{{Kind::VertexListScratch, Kind::VertexListPlain, Kind::Polyline, Kind::ArcPolyline,
                    Kind::Spline, Kind::Freehand},
                   false};
}

// True when the count lies in 0 to kMaxTableCount and the rest of the stream can
// hold that many elements of at least minElementBytes each.
bool countFitsStream(std::int32_t count, std::int32_t minElementBytes);

// Peeks one of the types, reads the table head and checks its count.
bool readTableHead(std::int32_t file, Handle buffer, std::initializer_list<std::int16_t> types,
                   std::int32_t minElementBytes, TableHead& head);

// The old text layouts (version 0 or 1) read and converted into the text,
// its string taken from the record.
bool readOldTextItem(std::int32_t file, Handle buffer, int version, DBText& text);

// Holds the lock of a growable array while a reader fills it.
template <class T>
class ArrayLock {
public:
    explicit ArrayLock(DDynArray<T>& array) : array_(array), data_(array.lock()) {}
    ~ArrayLock() { array_.unlock(); }
    ArrayLock(const ArrayLock&) = delete;
    ArrayLock& operator=(const ArrayLock&) = delete;
    T* data() const { return data_; }

private:
    DDynArray<T>& array_;
    T* data_;
};

// Reads `count` raw records of T (their current file layout, back to back)
// from the stream and decodes them into out[0 .. count - 1]; every record must
// be of one of the kinds.  The bytes are read in batches, so nothing beyond
// the stream is ever allocated.
template <class T>
bool readRecordBlock(std::int32_t file, std::int32_t count, T* out, const KindSet& kinds) {
    const auto size = static_cast<std::int32_t>(recordFileSize(T{}));
    constexpr std::int32_t kBatch = 1024;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(count, kBatch)) * size);
    for (std::int32_t first = 0; first < count; first += kBatch) {
        const std::int32_t n = std::min(kBatch, count - first);
        // The fill bytes of the block follow its last record only.
        const bool last = first + n == count;
        if (!readExact(file, n * size, bytes.data())) return false;
        if (last) {
            std::uint8_t fill[8];
            if (!readExact(file, fillBytes(count * size), fill)) return false;
        }
        RecordReader r(bytes.data(), static_cast<std::size_t>(n) * size, streamByteOrder());
        for (std::int32_t i = 0; i < n; ++i) {
            RecordReader one = r.sub(static_cast<std::size_t>(i) * size, static_cast<std::size_t>(size));
            T rec{};
            if (!decodeRecord(one, rec) || !kinds.has(rec.header.kind)) return false;
            out[first + i] = rec;
        }
    }
    return true;
}

// The records of a Handle table made ready for `count` records read from the
// file: what the old records own is released, the storage is made to hold
// count + 1 records, all zero.
template <class T>
T* prepareHandleTable(RecordTable& table, std::int32_t count) {
    if (T* old = handleData<T>(table.storage)) {
        const int room = getHandleSize(table.storage) / static_cast<int>(sizeof(T));
        for (int i = 0; i < std::min(table.count, room); ++i) releaseItemBuffers(&old[i].header);
    }
    table.count = 0;
    const std::int64_t bytes = (static_cast<std::int64_t>(count) + 1) * static_cast<std::int64_t>(sizeof(T));
    if (bytes < 0 || bytes > INT32_MAX) return nullptr;
    sizeTableForRead(table, static_cast<std::int32_t>(bytes), static_cast<std::int32_t>(sizeof(T)));
    table.count = count;
    return handleData<T>(table.storage);
}


// True when a record of the type stands next (the file stays where it is).
bool peekType(std::int32_t file, Handle buffer, std::int16_t type);

// Reads one raw record of T in an old form (version 0 or 1) and turns it
// into the current layout; it must be of one of the kinds.
template <class T>
bool readOldRecord(std::int32_t file, Handle buffer, int version, const KindSet& kinds, T& out) {
    const auto oldSize = static_cast<std::int32_t>(recordFileSize(T{})) -
                         static_cast<std::int32_t>(oldHeaderShortfall(version));
    RecordReader r = readRecordInto(file, buffer, oldSize);
    if (!r.ok()) return false;
    std::vector<std::uint8_t> current = convertOldItemHeader(r, version, T{});
    RecordReader c(current.data(), current.size(), r.order());
    T rec{};
    if (!r.ok() || !decodeRecord(c, rec) || !kinds.has(rec.header.kind)) return false;
    out = rec;
    return true;
}
