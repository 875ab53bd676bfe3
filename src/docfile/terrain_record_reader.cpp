// Reading the terrain-model record (1227, and the older 1127 and 1027) into
// the current document's model.
//
// The constraint set and the point grid are read whole, then checked before
// any of their links is followed: every next index and head in range, every
// chain and bucket list free of cycles and no record in two lists. Records
// stored hidden are dropped and every kept one gets serial 0, since the
// operations that stamped them are not this session's. The network is then
// rebuilt from the chains (with the cancel key suppressed: a document must
// open whole); only a complete network becomes current.
#include <algorithm>
#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "records/item_codecs.h"
#include "docfile/reader_support.h"
#include "docfile/terrain_record.h"
#include "platform/log_stream.h"
#include "terrain/build_progress.h"
#include "terrain/network_build.h"
#include "terrain/terrain_model.h"

namespace {

namespace rt = TerrainRecordType;
constexpr std::int16_t kFullNetworkType = 1026;
constexpr std::int16_t kStoredVertexType = 1022;
constexpr std::int16_t kStoredEdgeType = 1023;
constexpr std::int32_t kStoredVertexSize = 64;
constexpr std::int32_t kStoredEdgeSize = 80;
constexpr std::int32_t kLargestSegment = 65536;  // the largest power of two a segment may be

std::string lastError;

bool refuse(const char* why) {
    lastError = std::string("The terrain model of the file is damaged: ") + why + ".";
    globalLogStream().putString(lastError.c_str()).putChar('\n');
    return false;
}

bool isPowerOfTwo(std::int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

bool expectHead(std::int32_t file, Handle buffer, std::int16_t type) {
    std::int16_t found = 0;
    return peekRecordHeader(file, buffer, 1, &type, found);
}

bool hasSmallHead(RecordReader& r, std::size_t at, std::int16_t type) {
    return r.getI16(at) == kRecordMagic && r.getI16(at + 2) == type && r.ok();
}

// ---- container heads ------------------------------------------------------------------

struct ContainerShape {
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    std::int32_t step = 0;
    std::int32_t segment = 0;
};

// Reads a container head of elements of the size and checks what it says
// against the array limits and against the bytes left in the stream. A
// segmented array's segment size must be a power of two; a dynamic array's
// head repeats its capacity there. A capacity above what the elements need
// (files written while a store kept the room of a larger model carry one)
// is cut to their segments in use: the store is sized to what the file
// holds.
bool readContainerHead(std::int32_t file, Handle buffer, std::int32_t elementSize, std::int32_t maxCapacity,
                       ContainerShape& s, bool segmented = true) {
    RecordReader r = readRecordInto(file, buffer, kContainerHeadSize);
    s = ContainerShape{r.getI32(8), r.getI32(12), r.getI32(16), r.getI32(20)};
    if (!r.ok()) return refuse("a container head is cut short");
    if (s.capacity < 0 || s.capacity > maxCapacity || s.count < 0 || s.count > s.capacity)
        return refuse("a container holds an impossible number of elements");
    if (s.step < 0 || s.step > kMaxArrayDelta) return refuse("a container has an impossible growth step");
    if (segmented && s.capacity > 0 && (!isPowerOfTwo(s.segment) || s.segment > kLargestSegment))
        return refuse("a container's segment size is not a power of two");
    if (!segmented) s.segment = std::max(s.capacity, 1);
    if (static_cast<std::int64_t>(s.count) * elementSize > streamBytesLeft())
        return refuse("a container holds more elements than the file");
    if (s.capacity > 0) s.capacity = std::min(s.capacity, containerRoom(s.count, s.segment));
    return true;
}

// Reads the elements of a container a segment at a time; `take` decodes one
// element from a reader over its bytes and answers false for a bad one.
template <typename Take>
bool readElements(std::int32_t file, Handle buffer, const ContainerShape& s, std::int32_t elementSize,
                  Take take) {
    const std::int32_t batch = std::max<std::int32_t>(1, std::min(s.segment, 4096));
    for (std::int32_t first = 0; first < s.count; first += batch) {
        const std::int32_t n = std::min(batch, s.count - first);
        RecordReader all = readRecordInto(file, buffer, n * elementSize);
        if (!all.ok()) return refuse("elements are cut short");
        for (std::int32_t k = 0; k < n; ++k) {
            RecordReader r = all.sub(static_cast<std::size_t>(k) * elementSize,
                                     static_cast<std::size_t>(elementSize));
            if (!take(first + k, r)) return refuse("an element record is not what its container says");
        }
    }
    return true;
}

// Sizes a store for the shape with the stored count. An empty shape gets
// the store's usual first size, or stays without storage when there is none
// (a point grid never set up). A store that has that size already keeps its
// storage, made new in place.
template <typename T>
bool sizeStore(PinnedSegArray<T>& a, const ContainerShape& s, std::int32_t usual) {
    if (s.capacity == 0 && usual == 0) {
        a.clearPinned();
        return true;
    }
    const bool ok = s.capacity > 0 ? a.renewPinned(s.capacity, s.step, s.segment)
                                   : a.renewPinned(usual, usual, usual);
    if (!ok) return refuse("there is no memory for a store");
    a._count = s.count;
    return true;
}

// ---- checks of the linked lists ---------------------------------------------------------

// Walks one list from its head, marking each record; false when an index is
// out of range or a record was reached before (a cycle, or a record in two
// lists).
template <typename NextOf>
bool markList(std::int32_t head, std::int32_t count, std::vector<std::uint8_t>& seen, NextOf nextOf) {
    for (std::int32_t i = head; i >= 0; i = nextOf(i)) {
        if (i >= count || seen[static_cast<std::size_t>(i)]) return false;
        seen[static_cast<std::size_t>(i)] = 1;
    }
    return true;
}

bool indexInRange(std::int32_t i, std::int32_t count) { return i >= -1 && i < count; }

// The lists of a store (the chains of the links, the buckets of the grid)
// and its free list: every next index and head in range, no list in a cycle,
// no record in two lists.
template <typename Record>
bool listsAreSound(LinkedRecordStore<Record>& store, const std::vector<std::int32_t>& heads) {
    const std::int32_t n = store._count;
    if (!indexInRange(store.freeHead, n)) return refuse("a free list starts outside its store");
    for (std::int32_t i = 0; i < n; ++i)
        if (!indexInRange(store.at(i).next, n)) return refuse("a record links outside its store");
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(n), 0);
    auto nextOf = [&](std::int32_t i) { return store.at(i).next; };
    for (const std::int32_t head : heads) {
        if (!indexInRange(head, n)) return refuse("a list starts outside its store");
        if (!markList(head, n, seen, nextOf)) return refuse("a list runs in a cycle or shares its records");
    }
    if (!markList(store.freeHead, n, seen, nextOf)) return refuse("a free list runs into a list");
    return true;
}

bool chainsAreSound(TerrainModel& m) {
    std::vector<std::int32_t> heads;
    for (std::int32_t j = 0; j < m.links._count; ++j) heads.push_back(m.links.at(j).chain.head);
    return listsAreSound(m.chains, heads);
}

bool gridIsSound(PointGridIndex& g) {
    std::vector<std::int32_t> heads;
    for (const GridBucket& b : g.buckets) heads.push_back(b.head);
    return listsAreSound(g.points, heads);
}

// ---- the constraint set -----------------------------------------------------------------

bool readFreeHead(std::int32_t file, Handle buffer, std::int32_t& freeHead) {
    if (!expectHead(file, buffer, rt::FreeHead)) return refuse("the free-list head is missing");
    RecordReader r = readRecordInto(file, buffer, kFreeHeadSize);
    freeHead = r.getI32(8);
    return r.ok() || refuse("the free-list head is cut short");
}

bool readConstraintSet(TerrainModel& m, std::int32_t file, Handle buffer) {
    if (!expectHead(file, buffer, rt::ConstraintSet)) return refuse("the constraint set is missing");
    if (!readRecordInto(file, buffer, 8).ok()) return refuse("the constraint set is cut short");
    std::int32_t freeHead = -1;
    if (!readFreeHead(file, buffer, freeHead)) return false;
    ContainerShape s;
    if (!readContainerHead(file, buffer, kChainElementSize, kMaxSegArrayElements, s) ||
        !sizeStore(m.chains, s, 4096))
        return false;
    m.chains.freeHead = freeHead;
    const bool chainsRead = readElements(file, buffer, s, kChainElementSize,
                                         [&](std::int32_t i, RecordReader& r) {
                                             ChainRecord& c = m.chains.at(i);
                                             c = ChainRecord{};
                                             c.next = r.getI32(0);
                                             c.point = Point3D{r.getF64(16), r.getF64(24), r.getF64(32)};
                                             c.vector = Point3D{r.getF64(40), r.getF64(48), r.getF64(56)};
                                             c.flags = r.getI32(64);
                                             c.serial = 0;
                                             c.tinIndex = -1;
                                             return hasSmallHead(r, 8, rt::ChainRecord);
                                         });
    if (!chainsRead) return false;
    if (!readContainerHead(file, buffer, kLinkElementSize, kMaxSegArrayElements, s) ||
        !sizeStore(m.links, s, 256))
        return false;
    const bool linksRead =
        readElements(file, buffer, s, kLinkElementSize, [&](std::int32_t i, RecordReader& r) {
            ConstraintLink& l = m.links.at(i);
            l = ConstraintLink{};
            l.kind = r.getI32(8);
            l.subkind = r.getI32(12);
            l.chain.store = &m.chains;
            l.chain.head = r.getI32(24);
            return hasSmallHead(r, 0, rt::Link) && hasSmallHead(r, 16, rt::ChainHead);
        });
    return linksRead && chainsAreSound(m);
}

// Hidden records leave their chains; every kept one gets serial 0.
void dropHiddenChainRecords(TerrainModel& m) {
    for (std::int32_t j = 0; j < m.links._count; ++j) {
        ChainList& c = m.links.at(j).chain;
        c.beginWalk();
        while (ChainRecord* r = c.next()) {
            if (r->flags & ChainFlag::Hidden)
                c.unlinkCurrent();
            else
                r->serial = 0;
        }
    }
}

// ---- the point grid ---------------------------------------------------------------------

struct GridGeometry {
    double x0, y0, x1, y1;
    std::int32_t columns, rows;
    double cellWidth, cellHeight;
};

bool geometryIsSound(const GridGeometry& g, std::int32_t bucketCount) {
    // A grid never set up has no buckets.
    if (bucketCount == 0) return true;
    if (g.columns < 1 || g.rows < 1 || static_cast<std::int64_t>(g.columns) * g.rows + 1 != bucketCount)
        return refuse("the grid's buckets do not match its columns and rows");
    if (!std::isfinite(g.x0) || !std::isfinite(g.y0) || !std::isfinite(g.x1) || !std::isfinite(g.y1))
        return refuse("the grid's corners are not finite");
    if (!std::isfinite(g.cellWidth) || !std::isfinite(g.cellHeight) || !(g.cellWidth > 0.0) ||
        !(g.cellHeight > 0.0))
        return refuse("the grid's cells have no size");
    return true;
}

bool readPointGridIndex(PointGridIndex& grid, std::int32_t file, Handle buffer) {
    if (!expectHead(file, buffer, rt::Grid)) return refuse("the point grid is missing");
    RecordReader r = readRecordInto(file, buffer, kGridSize);
    const GridGeometry geometry{r.getF64(8),  r.getF64(16), r.getF64(24), r.getF64(32),
                                r.getI32(40), r.getI32(44), r.getF64(48), r.getF64(56)};
    if (!r.ok()) return refuse("the point grid is cut short");
    std::int32_t freeHead = -1;
    if (!readFreeHead(file, buffer, freeHead)) return false;
    ContainerShape points;
    if (!readContainerHead(file, buffer, kGridPointElementSize, kMaxSegArrayElements, points) ||
        !sizeStore(grid.points, points, 0))
        return false;
    grid.points.freeHead = freeHead;
    const bool pointsRead = readElements(file, buffer, points, kGridPointElementSize,
                                         [&](std::int32_t i, RecordReader& e) {
                                             GridPoint& g = grid.points.at(i);
                                             g = GridPoint{};
                                             g.next = e.getI32(0);
                                             g.x = e.getF64(16);
                                             g.y = e.getF64(24);
                                             g.z = e.getF64(32);
                                             g.vectorX = e.getF64(40);
                                             g.vectorY = e.getF64(48);
                                             g.flags = e.getI32(56);
                                             g.serial = 0;
                                             return hasSmallHead(e, 8, rt::GridPoint);
                                         });
    if (!pointsRead) return false;
    ContainerShape buckets;
    if (!readContainerHead(file, buffer, kBucketElementSize,
                           static_cast<std::int32_t>(PointGridIndex::kMaxBuckets), buckets, false) ||
        !geometryIsSound(geometry, buckets.count))
        return false;
    grid.buckets.assign(static_cast<std::size_t>(buckets.count), GridBucket{});
    const bool bucketsRead = readElements(file, buffer, buckets, kBucketElementSize,
                                          [&](std::int32_t i, RecordReader& e) {
                                              GridBucket& b = grid.buckets[static_cast<std::size_t>(i)];
                                              b.store = &grid.points;
                                              b.head = e.getI32(8);
                                              return hasSmallHead(e, 0, rt::ChainHead);
                                          });
    if (!bucketsRead) return false;
    grid.x0 = geometry.x0;
    grid.y0 = geometry.y0;
    grid.x1 = geometry.x1;
    grid.y1 = geometry.y1;
    grid.columns = buckets.count > 0 ? geometry.columns : 0;
    grid.rows = buckets.count > 0 ? geometry.rows : 0;
    grid.cellWidth = geometry.cellWidth;
    grid.cellHeight = geometry.cellHeight;
    grid.scanBucket = -1;
    return gridIsSound(grid);
}

// Hidden grid points are removed; every kept one gets serial 0.
void dropHiddenGridPoints(PointGridIndex& grid) {
    if (grid.buckets.empty()) return;
    grid.beginScan();
    while (GridPoint* g = grid.nextPoint()) {
        if (g->flags & GridPointFlag::Hidden)
            grid.removeCurrent();
        else
            g->serial = 0;
    }
}

// ---- the network record -----------------------------------------------------------------

bool readStoredNetwork(TinRecord& t, std::int32_t file, Handle buffer, RecordReader& head) {
    const double bounds[4] = {head.getF64(72), head.getF64(80), head.getF64(88), head.getF64(96)};
    double exponents[6];
    for (int k = 0; k < 6; ++k) exponents[k] = head.getF64(104 + 8 * static_cast<std::size_t>(k));
    const std::int32_t storedStart = head.getI32(156);
    ContainerShape s;
    if (!readContainerHead(file, buffer, kStoredVertexSize, kMaxSegArrayElements, s)) return false;
    std::vector<TinVertex> vertices(static_cast<std::size_t>(s.count));
    bool ok = readElements(file, buffer, s, kStoredVertexSize, [&](std::int32_t i, RecordReader& r) {
        TinVertex& v = vertices[static_cast<std::size_t>(i)];
        v.x = r.getF64(8);
        v.y = r.getF64(16);
        v.z = r.getF64(24);
        v.vector = Point3D{r.getF64(32), r.getF64(40), r.getF64(48)};
        v.flags = r.getI32(56);
        return hasSmallHead(r, 0, kStoredVertexType) && std::isfinite(v.x) && std::isfinite(v.y) &&
               std::isfinite(v.z);
    });
    if (!ok || !readContainerHead(file, buffer, kStoredEdgeSize, TinRecord::kMaxEdgeRecords, s)) return false;
    std::vector<TinEdgeRecord> edges(static_cast<std::size_t>(s.count));
    ok = readElements(file, buffer, s, kStoredEdgeSize, [&](std::int32_t i, RecordReader& r) {
        TinEdgeRecord& e = edges[static_cast<std::size_t>(i)];
        for (int k = 0; k < 4; ++k) {
            const std::size_t at = 8 + 16 * static_cast<std::size_t>(k);
            const std::int16_t tag = r.getI16(at);
            const std::int32_t target = r.getI32(at + 4);
            if ((tag & 3) != k || target < 0 || target >= s.count) return false;
            e.next[k] = (target << 2) | ((tag >> 2) & 3);
            if (k % 2 == 0) e.origin[k / 2] = r.getI32(at + 8);
        }
        return hasSmallHead(r, 0, kStoredEdgeType) && r.getI32(72) == i;
    });
    if (!ok) return false;
    if (!t.loadStored(vertices, edges, storedStart)) return refuse("the stored network's edges do not link up");
    t.minX = bounds[0];
    t.minY = bounds[1];
    t.maxX = bounds[2];
    t.maxY = bounds[3];
    std::copy(exponents, exponents + 6, t.weightExponents);
    return true;
}

// 1126 (the header of the network only) or 1026 (the whole network);
// `whole` tells which.
bool readTinRecord(TinRecord& t, std::int32_t file, Handle buffer, bool& whole) {
    static const std::int16_t types[] = {kFullNetworkType, rt::NetworkHeader};
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 2, types, found)) return refuse("the network record is missing");
    RecordReader r = readRecordInto(file, buffer, kNetworkHeaderSize);
    if (!r.ok()) return refuse("the network record is cut short");
    getItemHeader(r, 8, t.header);
    getPropertyBlock(r, 48, t.properties);
    t.header.kind = 35;
    // The operation that made the network is not this session's.
    t.header.serial = 0;
    whole = found == kFullNetworkType;
    if (!whole) return true;
    // The head reader's bytes are overwritten by the next read: copy them.
    std::vector<std::uint8_t> head(kNetworkHeaderSize);
    r.getBytes(0, head.data(), head.size());
    RecordReader h(head.data(), head.size(), streamByteOrder());
    return readStoredNetwork(t, file, buffer, h);
}

// Back to empty, usable stores: a model whose record failed keeps nothing
// half read, nor a point grid read from it.
void emptyModel(TerrainModel& m, bool gridRead) {
    m.ConstraintSet::setUp();
    if (!gridRead) return;
    m.grid.points.clearStore();
    m.grid.buckets.clear();
    m.grid.columns = m.grid.rows = 0;
}

}  // namespace

const std::string& terrainRecordError() { return lastError; }

bool readTerrainModelRecord(std::int32_t file, Handle buffer) {
    lastError.clear();
    DocumentRecord* doc = currentDocument;
    if (!doc) return refuse("there is no document to read it into");
    if (!doc->terrain) doc->terrain = newTerrainModel();
    if (!doc->terrain) return refuse("there is no memory for the terrain model");
    TerrainModel& m = *doc->terrain;
    static const std::int16_t types[] = {kTerrainModelRecordOldest, kTerrainModelRecordMiddle,
                                         kTerrainModelRecord};
    std::int16_t type = 0;
    if (!peekRecordHeader(file, buffer, 3, types, type) || !readRecordInto(file, buffer, 8).ok())
        return refuse("the record head cannot be read");
    // The stores are emptied as the record sizes them.
    if (!readConstraintSet(m, file, buffer)) {
        emptyModel(m, false);
        return false;
    }
    dropHiddenChainRecords(m);
    const bool gridRead = type == kTerrainModelRecord;
    if (gridRead) {
        if (!readPointGridIndex(m.grid, file, buffer)) {
            emptyModel(m, true);
            return false;
        }
        dropHiddenGridPoints(m.grid);
    }
    // Built in storage the model kept from a network it dropped: a read
    // maps no new memory for it, and one that fails leaves the ring as it
    // was.
    ScratchNetwork scratch(m);
    TinRecord& working = scratch.record;
    bool whole = false;
    if (!readTinRecord(working, file, buffer, whole)) {
        emptyModel(m, gridRead);
        return false;
    }
    if (type != kTerrainModelRecordOldest || !whole) {
        const ItemHeader header = working.header;
        const PropertyBlock properties = working.properties;
        CancelSuppression mustComplete;
        if (buildTinFromChains(working, m, 0.0, 1.0) != BuildResult::Complete) {
            emptyModel(m, gridRead);
            return refuse("its network cannot be rebuilt from the chains");
        }
        working.header = header;
        working.properties = properties;
    }
    m.pushRecord(working);
    return true;
}
