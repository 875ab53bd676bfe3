// Writing the terrain-model record. Pass 1 puts the fixed heads of the
// nesting into the block (1227, 1021, 1020, the two container heads of the
// constraint set, 1032 with its 1020 and two container heads, 1126) and adds
// up the total; pass 2 copies them in the same order and writes the element
// records of each container from the live arrays, a segment at a time.
#include <algorithm>
#include <vector>

#include "database/document_record.h"
#include "records/item_codecs.h"
#include "docfile/terrain_record.h"
#include "terrain/terrain_model.h"

namespace {

namespace rt = TerrainRecordType;

// What a container head says of an array.
struct ContainerShape {
    // Both shape functions fill these fields by position, so their order must stay capacity,
    // count, step, segment.
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    std::int32_t step = 0;
    std::int32_t segment = 0;
};

// Both passes take their counts from here, so the stores must not change between them. The count
// is corrected first because the capacity is worked out from it: 5000 elements in segments of 4096
// need two segments, so a capacity of 65536 is written as 8192, while an empty store with that
// segment size keeps at most 4096.
template <typename T>
ContainerShape shapeOf(const PinnedSegArray<T>& a) {
    ContainerShape s{a._limit, a._count, a._delta, a._segmSize};
    // An array without storage, or an unusable one, is written empty.
    if (!a.isValid() || s.count < 0 || s.count > s.capacity) s.count = 0;
    // Room the array kept from a larger model is not the file's.
    s.capacity = std::min(s.capacity, containerRoom(s.count, s.segment));
    return s;
}

// The buckets are a plain vector without segments, so its size stands in for capacity and segment
// as well. The reader expects no power of two here and takes the capacity as the segment size.
ContainerShape bucketShape(const PointGridIndex& g) {
    const auto n = static_cast<std::int32_t>(g.buckets.size());
    return ContainerShape{n, n, 0, n};
}

// The size field at 4 covers the head and its elements, and the field at 32 the elements alone:
// three links of 32 bytes give 136 and 96.
void putContainerHead(Handle block, std::int32_t at, const ContainerShape& s, std::int32_t elementSize) {
    // The product fits 32 bits because pass 1 checks the size of the whole record before it fills
    // in any container head.
    const std::int32_t payload = s.count * elementSize;
    RecordWriter w = blockWriter(block, at, kContainerHeadSize);
    w.putI16(0, kRecordMagic);
    w.putI16(2, rt::Container);
    w.putI32(4, kContainerHeadSize + payload);
    w.putI32(8, s.capacity);
    w.putI32(12, s.count);
    w.putI32(16, s.step);
    w.putI32(20, s.segment);
    w.putI32(24, -1);
    w.putI32(28, 32);
    w.putI32(32, payload);
    w.putI32(36, 0);
}

void putFreeHead(Handle block, std::int32_t at, std::int32_t freeHead) {
    finishHead(block, at, rt::FreeHead, kFreeHeadSize);
    RecordWriter w = blockWriter(block, at, kFreeHeadSize);
    w.putI32(8, freeHead);
    w.putI32(12, 0);
}

// The total is the size of everything nested in the grid record, that is its free head, both
// containers and their elements, and not just the 64 bytes filled in here.
void putGrid(Handle block, std::int32_t at, const PointGridIndex& g, std::int32_t total) {
    finishHead(block, at, rt::Grid, total);
    RecordWriter w = blockWriter(block, at, kGridSize);
    w.putF64(8, g.x0);
    w.putF64(16, g.y0);
    w.putF64(24, g.x1);
    w.putF64(32, g.y1);
    w.putI32(40, g.columns);
    w.putI32(44, g.rows);
    w.putF64(48, g.cellWidth);
    w.putF64(56, g.cellHeight);
}

void putNetworkHeader(Handle block, std::int32_t at, const TinRecord& t, bool quiet) {
    finishHead(block, at, rt::NetworkHeader, kNetworkHeaderSize);
    RecordWriter w = blockWriter(block, at, kNetworkHeaderSize);
    // The serial is cleared in a copy, so saving leaves the header of the live network as it is.
    ItemHeader h = t.header;
    if (!quiet) h.serial = 0;
    putItemHeader(w, 8, h);
    putPropertyBlock(w, 48, t.properties);
    // The reader takes only the item header and the property block from a 1126 record. The
    // remaining 88 bytes are zeroed so that the block's earlier content does not reach the file.
    w.putZero(72, kNetworkHeaderSize - 72);
}

// Only a quiet pass keeps the serials. Otherwise 0 is written, which is also what the reader gives
// to the records it keeps.
std::int32_t serialAsSaved(std::int32_t serial, bool quiet) { return quiet ? serial : 0; }

// ---- the stores as the reader keeps them ----------------------------------------------

// The next indices and list heads of a linked store as they are written:
// records flagged hidden (kept for the undo of the last build) are taken out
// of their lists and put on the free list, walking the lists in order, as
// the reader drops them; a saved document then reads back into the stores it
// was written from, and saves the same again.
struct SavedLinks {
    // Indexed by record, with one entry for each element written, free and hidden ones included.
    std::vector<std::int32_t> next;
    // Indexed by list: one head for each link or for each bucket.
    std::vector<std::int32_t> heads;
    std::int32_t freeHead = -1;
};

// Works on copies of the links, so the live store keeps its hidden records in place for an undo.
// Hidden records are still written with their flag, but in the file they can be reached only
// through the free list. For example, with list 0, 1, 2, record 1 hidden and free head 5, the
// result is next[0] = 2, next[1] = 5 and free head 1.
template <typename Store, typename Lists, typename HeadOf, typename IsHidden>
SavedLinks savedLinks(Store& store, std::int32_t count, Lists& lists, std::int32_t listCount, HeadOf headOf,
                      IsHidden isHidden) {
    SavedLinks s;
    s.next.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) s.next[static_cast<std::size_t>(i)] = store.at(i).next;
    s.freeHead = store.freeHead;
    s.heads.resize(static_cast<std::size_t>(std::max(listCount, 0)));
    // An index of -1 ends a list. One past the store ends the walk as well, so a bad link is never
    // followed.
    auto valid = [&](std::int32_t i) { return i >= 0 && i < count; };
    for (std::int32_t j = 0; j < listCount; ++j) {
        std::int32_t& head = s.heads[static_cast<std::size_t>(j)];
        head = headOf(lists, j);
        std::int32_t previous = -1;
        // A list never holds more records than the store: the bound keeps a
        // damaged list from walking for ever.
        std::int32_t steps = 0;
        for (std::int32_t at = head; valid(at) && steps <= count; ++steps) {
            // Must be read before the record goes on the free list, since that overwrites its next
            // index.
            const std::int32_t following = s.next[static_cast<std::size_t>(at)];
            if (isHidden(store.at(at))) {
                // With no kept record before it, the hidden one is the first of its list and the
                // head itself moves on.
                if (previous < 0)
                    head = following;
                else
                    s.next[static_cast<std::size_t>(previous)] = following;
                s.next[static_cast<std::size_t>(at)] = s.freeHead;
                s.freeHead = at;
            } else {
                // Only kept records become the previous one, so a run of hidden records is bridged
                // by a single link from the last kept record to the next.
                previous = at;
            }
            at = following;
        }
    }
    return s;
}

// The lists are the chains of the links, walked from link 0 upwards. Their order decides the order
// of the free list, so it must match the order in which the reader visits the links.
SavedLinks savedChainLinks(TerrainModel& m, std::int32_t chainCount, std::int32_t linkCount) {
    return savedLinks(
        m.chains, chainCount, m.links, linkCount,
        [](LinkStore& links, std::int32_t j) { return links.at(j).chain.head; },
        [](const ChainRecord& r) { return (r.flags & ChainFlag::Hidden) != 0; });
}

// The reader drops hidden grid points only from a grid it can scan.
SavedLinks savedGridLinks(PointGridIndex& g, std::int32_t pointCount) {
    // With a grid that is not usable no bucket is walked, and the next indices and the free head
    // go out as they are stored.
    const auto buckets = static_cast<std::int32_t>(g.usable() ? g.buckets.size() : 0);
    SavedLinks s = savedLinks(
        g.points, pointCount, g.buckets, buckets,
        [](std::vector<GridBucket>& b, std::int32_t j) { return b[static_cast<std::size_t>(j)].head; },
        [](const GridPoint& p) { return (p.flags & GridPointFlag::Hidden) != 0; });
    // Buckets of a grid the reader does not scan keep their heads.
    s.heads.resize(g.buckets.size());
    // Does nothing for a usable grid, whose heads were all filled in by the walk above.
    for (std::size_t j = static_cast<std::size_t>(buckets); j < g.buckets.size(); ++j)
        s.heads[j] = g.buckets[j].head;
    return s;
}

// ---- element records ------------------------------------------------------------------

void putSmallHead(RecordWriter& w, std::size_t at, std::int16_t type, std::int32_t size) {
    // The size passed in counts these 8 bytes of head too.
    w.putI16(at, kRecordMagic);
    w.putI16(at + 2, type);
    w.putI32(at + 4, size);
}

// The pair at 0 and 4 stands before the nested record and is not part of its size: 8 bytes and the
// 64 of record 1025 make the 72 of kChainElementSize. The reader uses the same offsets, so a
// change here needs the same change there.
void encodeChainRecord(RecordWriter& w, const ChainRecord& r, bool quiet) {
    w.putI32(0, r.next);
    w.putI32(4, 0);
    putSmallHead(w, 8, rt::ChainRecord, 64);
    w.putF64(16, r.point.x);
    w.putF64(24, r.point.y);
    w.putF64(32, r.point.z);
    w.putF64(40, r.vector.x);
    w.putF64(48, r.vector.y);
    w.putF64(56, r.vector.z);
    w.putI32(64, r.flags);
    w.putI32(68, serialAsSaved(r.serial, quiet));
}

// Two records of 16 bytes side by side, the link and the head of its chain. The unnamed parameter
// is there because writeElements passes the quiet flag to every encoder, and a link has no serial
// to clear.
void encodeLink(RecordWriter& w, const ConstraintLink& l, bool) {
    putSmallHead(w, 0, rt::Link, 16);
    w.putI32(8, l.kind);
    w.putI32(12, l.subkind);
    putSmallHead(w, 16, rt::ChainHead, 16);
    w.putI32(24, l.chain.head);
    w.putI32(28, 0);
}

// Laid out like a chain element, with the index pair first and then a record of 56 bytes, 64 in
// all.
void encodeGridPoint(RecordWriter& w, const GridPoint& g, bool quiet) {
    w.putI32(0, g.next);
    w.putI32(4, 0);
    putSmallHead(w, 8, rt::GridPoint, 56);
    w.putF64(16, g.x);
    w.putF64(24, g.y);
    w.putF64(32, g.z);
    w.putF64(40, g.vectorX);
    w.putF64(48, g.vectorY);
    w.putI32(56, g.flags);
    w.putI32(60, serialAsSaved(g.serial, quiet));
}

void encodeBucket(RecordWriter& w, const GridBucket& b, bool) {
    putSmallHead(w, 0, rt::ChainHead, 16);
    w.putI32(8, b.head);
    w.putI32(12, 0);
}

// Writes the elements 0..count-1 a segment at a time; false when a write
// fails.
template <typename Get, typename Encode>
bool writeElements(StreamPass2& p, std::int32_t count, std::int32_t segment, std::int32_t elementSize, Get get,
                   Encode encode) {
    // The upper limit keeps the buffer small for large segments, and the lower one keeps the loop
    // moving when the segment size is 0, as it is for a grid without buckets. With segments of
    // 4096, 10000 elements go out as 4096, 4096 and 1808.
    const std::int32_t batch = std::max<std::int32_t>(1, std::min<std::int32_t>(segment, 4096));
    std::vector<std::uint8_t> bytes;
    for (std::int32_t first = 0; first < count; first += batch) {
        const std::int32_t n = std::min(batch, count - first);
        // Clears the buffer for each batch, so bytes an encoder leaves out are zero and not left
        // over from the batch before.
        bytes.assign(static_cast<std::size_t>(n) * elementSize, 0);
        for (std::int32_t k = 0; k < n; ++k) {
            // Each writer spans just one element, so the encoders can count their offsets from 0.
            RecordWriter w(bytes.data() + static_cast<std::size_t>(k) * elementSize,
                           static_cast<std::size_t>(elementSize), ByteOrder::Little);
            encode(w, get(first + k), p.quiet);
        }
        if (!writeChunk(p, bytes.data(), static_cast<std::int32_t>(bytes.size()))) return false;
    }
    return true;
}

// Copies the head at the cursor after checking its type.
bool copyTypedHead(StreamPass2& p, std::int16_t type, std::int32_t size) {
    RecordReader r = headReader(p, size);
    // A mismatch means that this pass no longer follows the order in which pass 1 laid out the
    // heads. Stopping here keeps a wrong head from being copied.
    if (!r.ok() || r.size() < 8 || r.getI16(0) != kRecordMagic || r.getI16(2) != type) return false;
    return copyHead(p, size);
}

// Copies a container head and returns the count it announces, which must
// be the live array's.
bool copyContainerHead(StreamPass2& p, std::int32_t liveCount) {
    RecordReader r = headReader(p, kContainerHeadSize);
    // The count stands at 12, where putContainerHead put it. If an array grew or shrank after pass
    // 1, the sizes already written in the heads would no longer fit the elements, so the write
    // fails.
    if (!r.ok() || r.size() < static_cast<std::size_t>(kContainerHeadSize) || r.getI32(12) != liveCount)
        return false;
    return copyHead(p, kContainerHeadSize);
}

}  // namespace

bool serializeTerrainModelRecord(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    TerrainModel* m = doc.terrain;
    if (!m) return true;
    const std::int32_t start = p.offset;
    // Gives back the room reserved in the block. The total is raised only at the very end, so a
    // failed call leaves it unchanged too.
    auto fail = [&]() {
        p.offset = start;
        return false;
    };
    // The record ends with the header of the current network, so a model without one cannot be
    // written and fails, unlike a document without a model.
    TinRecord* network = m->currentRecord();
    if (!network) return fail();
    std::int32_t head = 0, setHead = 0, freeHead = 0, chainHead = 0, linkHead = 0;
    std::int32_t gridHead = 0, pointFreeHead = 0, pointHead = 0, bucketHead = 0, networkHead = 0;
    // The order of these calls is the order of the heads in the file, and pass 2 copies them in
    // the same sequence. The offsets are kept because the sizes are known only further down.
    if (!reserveHead(p, 8, head) || !reserveHead(p, 8, setHead) || !reserveHead(p, kFreeHeadSize, freeHead) ||
        !reserveHead(p, kContainerHeadSize, chainHead) || !reserveHead(p, kContainerHeadSize, linkHead) ||
        !reserveHead(p, kGridSize, gridHead) || !reserveHead(p, kFreeHeadSize, pointFreeHead) ||
        !reserveHead(p, kContainerHeadSize, pointHead) || !reserveHead(p, kContainerHeadSize, bucketHead) ||
        !reserveHead(p, kNetworkHeaderSize, networkHead))
        return fail();
    const ContainerShape chains = shapeOf(m->chains);
    const ContainerShape links = shapeOf(m->links);
    const ContainerShape points = shapeOf(m->grid.points);
    const ContainerShape buckets = bucketShape(m->grid);
    // The fixed part is 8 + 16 + 80 = 104 bytes. Ten chain records and two links add 720 and 64,
    // which makes 888.
    const int64_t setTotal = 8 + kFreeHeadSize + kContainerHeadSize * 2 +
                             static_cast<int64_t>(chains.count) * kChainElementSize +
                             static_cast<int64_t>(links.count) * kLinkElementSize;
    // The fixed part is 64 + 16 + 80 = 160 bytes. Five points and the seven buckets of a grid of 2
    // by 3 cells add 320 and 112, which makes 592. The whole record of both examples is then 8 +
    // 888 + 592 + 160 = 1648 bytes.
    const int64_t gridTotal = kGridSize + kFreeHeadSize + kContainerHeadSize * 2 +
                              static_cast<int64_t>(points.count) * kGridPointElementSize +
                              static_cast<int64_t>(buckets.count) * kBucketElementSize;
    const int64_t recordTotal = 8 + setTotal + gridTotal + kNetworkHeaderSize;
    // The sums are made in 64 bits, so they cannot wrap before this test. Past it, the casts to 32
    // bits below lose nothing.
    if (recordTotal > INT32_MAX / 2) return fail();
    finishHead(p.block, setHead, rt::ConstraintSet, static_cast<std::int32_t>(setTotal));
    // Only the free head of the rebuilt lists belongs in the block. Pass 2 works out the same
    // lists again for the next indices and heads, and the two agree only while the stores stay
    // unchanged.
    putFreeHead(p.block, freeHead, savedChainLinks(*m, chains.count, links.count).freeHead);
    putContainerHead(p.block, chainHead, chains, kChainElementSize);
    putContainerHead(p.block, linkHead, links, kLinkElementSize);
    putGrid(p.block, gridHead, m->grid, static_cast<std::int32_t>(gridTotal));
    putFreeHead(p.block, pointFreeHead, savedGridLinks(m->grid, points.count).freeHead);
    putContainerHead(p.block, pointHead, points, kGridPointElementSize);
    putContainerHead(p.block, bucketHead, buckets, kBucketElementSize);
    putNetworkHeader(p.block, networkHead, *network, p.quiet);
    finishHead(p.block, head, kTerrainModelRecord, static_cast<std::int32_t>(recordTotal));
    total += static_cast<std::int32_t>(recordTotal);
    return true;
}

bool writeTerrainModelRecord(DocumentRecord& doc, StreamPass2& p) {
    TerrainModel* m = doc.terrain;
    if (!m) return true;
    const ContainerShape chains = shapeOf(m->chains);
    const ContainerShape links = shapeOf(m->links);
    const ContainerShape points = shapeOf(m->grid.points);
    const ContainerShape buckets = bucketShape(m->grid);
    // Worked out once for the whole store, before any element is written, because hiding one
    // record changes the next index of another.
    const SavedLinks chainLinks = savedChainLinks(*m, chains.count, links.count);
    const SavedLinks gridLinks = savedGridLinks(m->grid, points.count);
    // The first two heads are just 8 bytes each, as their content follows as nested records.
    if (!copyTypedHead(p, kTerrainModelRecord, 8) || !copyTypedHead(p, rt::ConstraintSet, 8) ||
        !copyTypedHead(p, rt::FreeHead, kFreeHeadSize))
        return false;
    if (!copyContainerHead(p, chains.count) || !writeElements(
                                                   p, chains.count, chains.segment, kChainElementSize,
                                                   [&](std::int32_t i) {
                                                       // A copy takes the saved next index, so the live
                                                       // chain is not touched.
                                                       ChainRecord r = m->chains.at(i);
                                                       r.next = chainLinks.next[static_cast<std::size_t>(i)];
                                                       return r;
                                                   },
                                                   encodeChainRecord))
        return false;
    if (!copyContainerHead(p, links.count) ||
        !writeElements(
            p, links.count, links.segment, kLinkElementSize,
            [&](std::int32_t i) {
                ConstraintLink l = m->links.at(i);
                // Differs from the live head when the chain begins with hidden records.
                l.chain.head = chainLinks.heads[static_cast<std::size_t>(i)];
                return l;
            },
            encodeLink))
        return false;
    if (!copyTypedHead(p, rt::Grid, kGridSize) || !copyTypedHead(p, rt::FreeHead, kFreeHeadSize)) return false;
    if (!copyContainerHead(p, points.count) || !writeElements(
                                                   p, points.count, points.segment, kGridPointElementSize,
                                                   [&](std::int32_t i) {
                                                       GridPoint g = m->grid.points.at(i);
                                                       g.next = gridLinks.next[static_cast<std::size_t>(i)];
                                                       return g;
                                                   },
                                                   encodeGridPoint))
        return false;
    if (!copyContainerHead(p, buckets.count) ||
        !writeElements(
            p, buckets.count, buckets.segment, kBucketElementSize,
            [&](std::int32_t i) {
                GridBucket b = m->grid.buckets[static_cast<std::size_t>(i)];
                // Taken from the same walk as the next indices of the points written above, so
                // heads and points describe the same lists.
                b.head = gridLinks.heads[static_cast<std::size_t>(i)];
                return b;
            },
            encodeBucket))
        return false;
    return copyTypedHead(p, rt::NetworkHeader, kNetworkHeaderSize);
}
