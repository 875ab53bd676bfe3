#include "terrain/site_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <vector>

#include "platform/alerts.h"
#include "platform/containers.h"
#include "platform/log_stream.h"
#include "terrain/site_model_open.h"

// The arrays' find operations: an edge between the same two vertices in
// either direction; a vertex at the same plan position.
template <>
struct ElementTraits<Edge3D> : DefaultElementTraits<Edge3D> {
    static bool sameKey(const Edge3D& a, const Edge3D& b) {
        return (a.start == b.start && a.end == b.end) || (a.start == b.end && a.end == b.start);
    }
};
template <>
struct ElementTraits<Vertex3D> : DefaultElementTraits<Vertex3D> {
    static bool sameKey(const Vertex3D& a, const Vertex3D& b) {
        constexpr double kSamePlace = 1e-8;
        const double dx = a.x - b.x;
        const double dy = a.y - b.y;
        return dx < kSamePlace && dx > -kSamePlace && dy < kSamePlace && dy > -kSamePlace;
    }
};

ModelRecordView modelRecordView;

using Vertex3DArray = DSegDynArray<Vertex3D>;
using Edge3DArray = DSegDynArray<Edge3D>;

namespace {

constexpr int kModelTooLarge = 8118;
constexpr std::int32_t kIntListBytes = 100;
constexpr std::int32_t kHandleListBytes = 200;
constexpr int kFaceSlotStep = 50;
// Vertices and edges per segment of their arrays (a power of two), and the
// least room a segment is given when records first reach it (a power of two
// too, so that the room doubles up to a whole segment).
constexpr std::int32_t kRecordSegment = 65536;
constexpr std::int32_t kFirstSegmentRoom = 4096;
static_assert(kRecordSegment <= kMaxSegmentSize && kRecordSegment <= kMaxArrayDelta);
static_assert(kRecordSegment == 1 << kModelSegmentShift);
static_assert(kRecordSegment % kFirstSegmentRoom == 0);

// pooled 1: the list and its items belong to the face pool; 2: see
// newStoreList.
using ListRecord = ModelListRecord;

// Items a pooled face keeps in its own record before its lists move out.
constexpr int kInlineItems = 4;

// One face in the face pool: the Handle master of its record, the record,
// and its first edges and references, kept in place.  Making a face costs
// no allocation of its own, and closing the model frees every face at once.
// The Handles of the face's edge list and reference array (FaceHandles)
// are made when they are first asked for: face assembly writes the edges
// and references in place, so that building a face touches only this
// record.  Lists that outgrow the inline items move to the pool's int
// blocks.
struct PooledFace {
    HandleRecord face;
    Face3D record;  // edges and refs null until their Handles are made
    std::int32_t items[kInlineItems];
    std::int32_t refItems[kInlineItems];
};
static_assert(sizeof(PooledFace) == 96, "a pooled face is a Handle master, its record and 8 ints");

// The Handle masters of a face's edge list, its item block and its
// reference array, and the list record.
struct FaceHandles {
    HandleRecord edgeList;
    ListRecord list;
    HandleRecord edgeItems;
    HandleRecord refs;
};

// The faces of the open model and the int blocks of their longer lists,
// carved from chunks that grow geometrically and are freed when the model
// closes.  Reference arrays handed in by a caller are adopted and disposed
// with the pool.
class FacePool {
public:
    FacePool() = default;
    FacePool(const FacePool&) = delete;
    FacePool& operator=(const FacePool&) = delete;
    ~FacePool() { clear(); }

    PooledFace* newFace() {
        PooledFace* p = carve(faceChunks_, faceChunkSize_, faceUsed_);
        // The block came zeroed: only what is not zero is written.
        new (&p->record) Face3D();
        p->face.data = &p->record;
        p->face.size = static_cast<std::int32_t>(sizeof(Face3D));
        return p;
    }

    // The Handles of a face's lists, made on first use: the edge list holds
    // the edges kept in place so far.
    FaceHandles* handlesOf(PooledFace* p) {
        if (p->record.edges) return reinterpret_cast<FaceHandles*>(p->record.edges);
        FaceHandles* h = carve(handleChunks_, handleChunkSize_, handleUsed_);
        h->edgeList.data = &h->list;
        h->edgeList.size = static_cast<std::int32_t>(sizeof(ListRecord));
        h->edgeItems.data = p->items;
        h->edgeItems.size = static_cast<std::int32_t>(sizeof p->items);
        h->list.count = p->record.inlineEdgeCount;
        h->list.pooled = 1;
        h->list.items = &h->edgeItems;
        p->record.edges = &h->edgeList;
        return h;
    }

    // n zeroed ints that stay put until the pool is cleared.
    std::int32_t* newInts(std::size_t n) {
        if (n > intChunkSize_ - intUsed_) {
            intChunkSize_ = std::max(n, kIntChunk);
            intChunks_.push_back(static_cast<std::int32_t*>(zeroedBlock(intChunkSize_ * sizeof(std::int32_t))));
            intUsed_ = 0;
        }
        std::int32_t* p = intChunks_.back() + intUsed_;
        intUsed_ += n;
        return p;
    }

    void adopt(Handle h) { adopted_.push_back(h); }
    void disown(Handle& h) {
        const auto it = std::find(adopted_.begin(), adopted_.end(), h);
        if (it == adopted_.end()) return;
        adopted_.erase(it);
        disposeHandle(h);
    }

    void clear() {
        for (Handle& h : adopted_) disposeHandle(h);
        adopted_.clear();
        for (PooledFace* chunk : faceChunks_) std::free(chunk);
        for (FaceHandles* chunk : handleChunks_) std::free(chunk);
        for (std::int32_t* chunk : intChunks_) std::free(chunk);
        faceChunks_.clear();
        handleChunks_.clear();
        intChunks_.clear();
        faceChunkSize_ = faceUsed_ = 0;
        handleChunkSize_ = handleUsed_ = 0;
        intChunkSize_ = intUsed_ = 0;
    }

private:
    // The records are plain data: a zeroed block from calloc is already a
    // block of empty records, and a large one comes as untouched zero pages.
    static void* zeroedBlock(std::size_t bytes) {
        void* p = std::calloc(1, bytes);
        if (!p) failAllocation();  // as for every Handle
        return p;
    }

    // The next zeroed record of a chunk list whose chunks grow geometrically.
    template <class T>
    static T* carve(std::vector<T*>& chunks, std::size_t& chunkSize, std::size_t& used) {
        if (used == chunkSize) {
            chunkSize = chunks.empty() ? kFirstFaceChunk : std::min(2 * chunkSize, kMaxFaceChunk);
            chunks.push_back(static_cast<T*>(zeroedBlock(chunkSize * sizeof(T))));
            used = 0;
        }
        return &chunks.back()[used++];
    }

    static constexpr std::size_t kFirstFaceChunk = 64;
    static constexpr std::size_t kMaxFaceChunk = 16384;
    static constexpr std::size_t kIntChunk = 65536;
    std::vector<PooledFace*> faceChunks_;
    std::size_t faceChunkSize_ = 0;
    std::size_t faceUsed_ = 0;
    std::vector<FaceHandles*> handleChunks_;
    std::size_t handleChunkSize_ = 0;
    std::size_t handleUsed_ = 0;
    std::vector<std::int32_t*> intChunks_;
    std::size_t intChunkSize_ = 0;
    std::size_t intUsed_ = 0;
    std::vector<Handle> adopted_;
};

// The arrays are constructed when the program starts and live until it ends.
Vertex3DArray vertexArray;
Edge3DArray edgeArray;
FacePool facePool;

struct ModelStore {
    bool open = false;
    bool full = false;
    int unclosedLoops = 0;
    std::int32_t recordLimit = kMaxModelRecords;
    // The face table: a Handle per slot.  Slots past faceSlotsSet have not
    // been written yet; a slot is written (null) when the faces reach it,
    // so growing the table touches none of its new slots.
    Handle* faceTable = nullptr;
    int faceSlotCount = 0;
    int faceSlotsSet = 0;
    ModelCounts counts;
    ModelCounts snapshot;
    IntList edgeRefTable = nullptr;
    HandleList vertexOutputList = nullptr;
    HandleList normalOutputList = nullptr;
    IntList lineList = nullptr;
    IntList hiddenLineList = nullptr;
    // Working lists of the face builders and the cell walk, made on first
    // use and kept until the model closes.
    IntList faceScratch = nullptr;
    Handle cellPolygonPoints = nullptr;
};
ModelStore model;

ListRecord* listRecord(Handle list) { return list ? handleData<ListRecord>(list) : nullptr; }

Handle newList(std::int32_t bytes) {
    Handle list = newHandle(static_cast<std::int32_t>(sizeof(ListRecord)));
    listRecord(list)->items = newHandle(bytes);
    return list;
}

constexpr std::int32_t kStoreList = 2;

// One of the store's own long lists (numbering, lines): its item block
// belongs to the store and grows without clearing the room past its items,
// which no accessor reads.  The store disposes it when the model closes.
Handle newStoreList(std::int32_t bytes) {
    Handle list = newHandle(static_cast<std::int32_t>(sizeof(ListRecord)));
    auto* items = static_cast<HandleRecord*>(std::calloc(1, sizeof(HandleRecord)));
    void* data = items ? std::calloc(1, static_cast<std::size_t>(bytes)) : nullptr;
    if (!data) failAllocation();  // as for every Handle
    items->data = data;
    items->size = bytes;
    listRecord(list)->items = items;
    listRecord(list)->pooled = kStoreList;
    return list;
}

// Appends with geometric growth: a list of n items costs O(n) copies, not
// the O(n^2) of a fixed step.
int listAppend(Handle list, int v, std::int32_t minStep) {
    ListRecord* l = listRecord(list);
    if (!l || v == 0) return -1;
    const std::int32_t bytes = l->items->size;
    if (static_cast<std::int64_t>(l->count) * 4 >= bytes) {
        const std::int64_t grown = std::max<std::int64_t>(bytes + minStep, std::int64_t{bytes} * 2);
        if (grown > 0x7ffffff0) return -1;
        if (l->pooled == kStoreList) {
            void* items = std::realloc(l->items->data, static_cast<std::size_t>(grown));
            if (!items) failAllocation();  // as for every Handle
            l->items->data = items;
            l->items->size = static_cast<std::int32_t>(grown);
        } else if (l->pooled) {
            // A face's list moves to a larger pool block; the old one is left
            // to the pool.
            std::int32_t* items = facePool.newInts(static_cast<std::size_t>(grown / 4));
            std::memcpy(items, l->items->data, static_cast<std::size_t>(l->count) * sizeof(std::int32_t));
            l->items->data = items;
            l->items->size = static_cast<std::int32_t>(grown / 4 * 4);
        } else {
            setHandleSize(l->items, static_cast<std::int32_t>(grown));
        }
    }
    handleData<std::int32_t>(l->items)[l->count] = v;
    return l->count++;
}

void showTooLarge(int limit) { alertFormatted(2, kModelTooLarge, limit); }

// Marks the model full once and says so once.
Site3DHandle refuseRecord() {
    if (!model.full) {
        model.full = true;
        showTooLarge(model.recordLimit);
    }
    return 0;
}

// The segments of one record array, as the record view reads them.
template <class T>
void collectSegments(DSegDynArray<T>& array, std::vector<T*>& segments) {
    segments.clear();
    for (std::int32_t k = 0; k < array.segmentCount(); ++k)
        segments.push_back(static_cast<T*>(array.segment(k)->data));
}

// Points the record view at the arrays as they are now.
void refreshRecordView() {
    static std::vector<Vertex3D*> vertexSegments;
    static std::vector<Edge3D*> edgeSegments;
    collectSegments(vertexArray, vertexSegments);
    collectSegments(edgeArray, edgeSegments);
    modelRecordView.vertexSegments = vertexSegments.data();
    modelRecordView.edgeSegments = edgeSegments.data();
    modelRecordView.vertexCount = vertexArray.count();
    modelRecordView.edgeCount = edgeArray.count();
}

// Frees the vertex and edge records (the model's close keeps them for its
// next run unless told otherwise).
void freeRecordArrays() {
    vertexArray.setLimit(0, 0, 0);
    edgeArray.setLimit(0, 0, 0);
    refreshRecordView();
}

// Makes room for one more element, up to the record limit: the first
// segment doubles its room (at least kFirstSegmentRoom) up to a whole
// segment, and every later segment is made whole at once.  Full segments
// never move, and the first segment's records are made (and their pages
// touched) only as the records come: a small site's model fills a few
// thousand records, and making a whole segment of them at once costs more
// than the model's own work.  A model that has filled a segment is large,
// and growing each of its later segments by doubling would copy every
// segment's records again into fresh memory.
template <class A>
bool roomForOne(A& array) {
    if (array.count() >= model.recordLimit) return false;
    if (array.count() < array._limit) return true;
    const std::int64_t segmentStart = std::int64_t{array._limit} / kRecordSegment * kRecordSegment;
    const std::int64_t room = segmentStart > 0 ? kRecordSegment
                                               : std::clamp<std::int64_t>(2 * (array._limit - segmentStart),
                                                                          kFirstSegmentRoom, kRecordSegment);
    const std::int64_t wanted = std::min<std::int64_t>(segmentStart + room, model.recordLimit);
    const bool grown = array.resize(static_cast<std::int32_t>(wanted));
    refreshRecordView();
    return grown && array.count() < array._limit;
}

Vertex3D* vertexAt(Site3DHandle h) { return vertexRecord(h); }
Edge3D* edgeAt(Site3DHandle h) { return edgeRecord(h); }
Face3D* faceRecord(Handle f) { return f ? handleData<Face3D>(f) : nullptr; }

int faceSlots() { return model.faceSlotCount; }

// Adds n slots, leaving them unwritten.
void addFaceSlots(int n) {
    const int slots = model.faceSlotCount + n;
    void* table = std::realloc(model.faceTable, static_cast<std::size_t>(slots) * sizeof(Handle));
    if (!table) failAllocation();  // as for every Handle
    model.faceTable = static_cast<Handle*>(table);
    model.faceSlotCount = slots;
}

// Slot i (below the slot count), written null when it is first reached.
Handle& faceSlot(int i) {
    for (; model.faceSlotsSet <= i; ++model.faceSlotsSet) model.faceTable[model.faceSlotsSet] = nullptr;
    return model.faceTable[i];
}

// A face's list is part of its pooled record: only the caller's Handle goes.
void disposeList(Handle& list) {
    ListRecord* l = listRecord(list);
    if (l && l->pooled == kStoreList) {
        std::free(l->items->data);
        std::free(l->items);
        disposeHandle(list);
        return;
    }
    if (l && l->pooled) {
        list = nullptr;
        return;
    }
    if (l) disposeHandle(l->items);
    disposeHandle(list);
}

PooledFace* pooledFace(Handle f) { return reinterpret_cast<PooledFace*>(f); }

}  // namespace

// ------------------------------------------------------------------ lists

IntList newIntList() { return newList(kIntListBytes); }
IntList newIntListOfSize(std::int32_t bytes) { return newList(std::max(bytes, 4)); }
void disposeIntList(IntList& list) { disposeList(list); }


int intListAppend(IntList list, int v) { return listAppend(list, v, kIntListBytes); }

void intListRemoveAt(IntList list, int i) {
    ListRecord* l = listRecord(list);
    if (!l || i < 1 || i > l->count) return;
    std::int32_t* items = handleData<std::int32_t>(l->items);
    std::memmove(items + i - 1, items + i, static_cast<std::size_t>(l->count - i) * sizeof(std::int32_t));
    items[l->count - 1] = 0;
    --l->count;
}

void intListClear(IntList list) {
    ListRecord* l = listRecord(list);
    if (!l || l->count == 0) return;
    std::memset(handleData<std::int32_t>(l->items), 0,
                static_cast<std::size_t>(l->count) * sizeof(std::int32_t));
    l->count = 0;
}


bool intListContains(IntList list, int v) {
    const ListRecord* l = listRecord(list);
    if (!l) return false;
    const std::int32_t* items = handleData<std::int32_t>(l->items);
    return std::find(items, items + l->count, v) != items + l->count;
}

HandleList newHandleList() { return newList(kHandleListBytes); }
int ptrListCount(HandleList list) { return intListCount(list); }
int ptrListItem(HandleList list, int i) { return intListItem(list, i); }
int ptrListAppend(HandleList list, int v) { return listAppend(list, v, kHandleListBytes); }

// ------------------------------------------------------------------ vertices and edges

Site3DHandle add3DVertex(double x, double y, double z) {
    if (!roomForOne(vertexArray)) return refuseRecord();
    Vertex3D v;
    v.x = x;
    v.y = y;
    v.z = z;
    if (!vertexArray.append(v)) return refuseRecord();
    modelRecordView.vertexCount = vertexArray.count();
    return vertexArray.count();
}

int get3DVertexTag(Site3DHandle h) {
    const Vertex3D* v = vertexAt(h);
    return v ? v->tag : 0;
}
void set3DVertexTag(Site3DHandle h, int tag) {
    if (Vertex3D* v = vertexAt(h)) v->tag = tag;
}
int site3DVertexCount() { return vertexArray.count(); }

Site3DHandle add3DEdge(Site3DHandle start, Site3DHandle end) {
    if (start == 0 || end == 0) return 0;
    if (!roomForOne(edgeArray)) return refuseRecord();
    Edge3D e;
    e.start = start;
    e.end = end;
    if (!edgeArray.append(e)) return refuseRecord();
    modelRecordView.edgeCount = edgeArray.count();
    return edgeArray.count();
}

int is3DEdgeHidden(Site3DHandle h) {
    const Edge3D* e = edgeAt(h);
    return e && (e->status & kHiddenBit) ? 1 : 0;
}
void hide3DEdge(Site3DHandle h) {
    if (Edge3D* e = edgeAt(h)) e->status |= kHiddenBit;
}
int get3DEdgeLinkA(Site3DHandle h) {
    const Edge3D* e = edgeAt(h);
    return e ? e->linkA : 0;
}
void set3DEdgeLinkA(Site3DHandle h, int face) {
    if (Edge3D* e = edgeAt(h)) e->linkA = face;
}
int get3DEdgeLinkB(Site3DHandle h) {
    const Edge3D* e = edgeAt(h);
    return e ? e->linkB : 0;
}
void set3DEdgeLinkB(Site3DHandle h, int face) {
    if (Edge3D* e = edgeAt(h)) e->linkB = face;
}
int get3DEdgeSign(Site3DHandle h) {
    const Edge3D* e = edgeAt(h);
    return e ? e->sign : 0;
}
void set3DEdgeSign(Site3DHandle h, int sign) {
    if (Edge3D* e = edgeAt(h)) e->sign = static_cast<std::int8_t>(sign);
}
int get3DEdgeUseCount(Site3DHandle h) {
    const Edge3D* e = edgeAt(h);
    return e ? e->useCount : 0;
}
void set3DEdgeUseCount(Site3DHandle h, int count) {
    if (Edge3D* e = edgeAt(h)) e->useCount = static_cast<std::uint8_t>(count);
}
int get3DEdgeTag(Site3DHandle h) {
    const Edge3D* e = edgeAt(h);
    return e ? e->tag : 0;
}
void set3DEdgeTag(Site3DHandle h, int tag) {
    if (Edge3D* e = edgeAt(h)) e->tag = tag;
}
void set3DEdgeBuilderFlags(Site3DHandle h, int flags) {
    if (Edge3D* e = edgeAt(h)) e->builderFlags = static_cast<std::uint8_t>(flags);
}
int edgeBuilderWord(Site3DHandle h) {
    const Edge3D* e = edgeAt(h);
    return e ? e->builderWord[0] : 0;
}
void setEdgeBuilderWord(Site3DHandle h, int word) {
    if (Edge3D* e = edgeAt(h)) e->builderWord[0] = word;
}
int site3DEdgeCount() { return edgeArray.count(); }

int add3DHiddenLine(const Point3D& p, const Point3D& q) {
    const Site3DHandle e = add3DEdge(add3DVertex(p.x, p.y, p.z), add3DVertex(q.x, q.y, q.z));
    hide3DEdge(e);
    intListAppend(model.hiddenLineList, e);
    return modelProgressTick() ? 1 : 2;
}
IntList hiddenLineList() { return model.hiddenLineList; }

bool site3DModelFull() { return model.full; }

int unclosedLoopCount() { return model.unclosedLoops; }

void noteUnclosedLoop(const char* builder) {
    ++model.unclosedLoops;
    traceMessage(builder, ": a loop of the site model does not close; its faces are left out");
}

void setModelRecordLimit(std::int32_t limit) { model.recordLimit = std::clamp(limit, 1, kMaxModelRecords); }

// ------------------------------------------------------------------ numbering

void number3DVertex(Site3DHandle v) {
    Vertex3D* p = vertexAt(v);
    if (!p || p->tag != 0) return;
    p->tag = ++model.counts.vertexCount;
    ptrListAppend(model.vertexOutputList, v);
}

void number3DNormal(Site3DHandle v) {
    Vertex3D* p = vertexAt(v);
    if (!p || p->tag != 0) return;
    p->tag = ++model.counts.normalCount;
    ptrListAppend(model.normalOutputList, v);
}

void number3DEdge(Site3DHandle e) {
    Edge3D* p = edgeAt(e);
    if (!p) return;
    number3DVertex(p->start);
    number3DVertex(p->end);
    if (p->tag != 0) return;
    p->tag = ++model.counts.edgeRefCount;
    intListAppend(model.edgeRefTable, e);
}

Site3DHandle get3DEdgeOfRef(int r) {
    if (r < 1 || r > model.counts.edgeRefCount) return 0;
    return intListItem(model.edgeRefTable, r);
}

ModelCounts site3DModelCounts() { return model.counts; }
ModelCounts site3DModelSnapshot() { return model.snapshot; }
void takeModelSnapshot() { model.snapshot = model.counts; }
IntList vertexOutputList() { return model.vertexOutputList; }
IntList normalOutputList() { return model.normalOutputList; }
IntList edgeRefTable() { return model.edgeRefTable; }

// ------------------------------------------------------------------ faces

int get3DFaceCount() { return model.counts.faceCount; }
int get3DFaceSlotCount() { return faceSlots(); }

Handle get3DFace(int i) {
    if (i < 0 || i >= model.counts.faceCount || i >= faceSlots()) return nullptr;
    return faceSlot(i);
}

// The slot of the next face, growing the table when it is full: the table
// doubles, at least by 50 slots.
Handle nextFaceSlot() {
    const int slots = faceSlots();
    if (model.counts.faceCount >= slots) addFaceSlots(std::max(kFaceSlotStep, slots));
    Handle& slot = faceSlot(model.counts.faceCount);
    if (!slot) slot = new3DFaceRecord();
    return slot;
}

void countFace() { ++model.counts.faceCount; }
void addFaceEdgeRefs(int n) { model.counts.faceEdgeRefTotal += n; }

// Most faces are triangles: the record holds four edges and four
// references before its lists move to the pool's blocks.
Handle new3DFaceRecord() { return &facePool.newFace()->face; }

// The record stays in the pool until the model closes.
void release3DFaceRecord(Handle& face) { face = nullptr; }

Handle new3DFaceEdgeRefs(Handle f, int n) {
    if (!f || n < 0) return nullptr;
    PooledFace* p = pooledFace(f);
    FaceHandles* h = facePool.handlesOf(p);
    std::int32_t* refs = p->refItems;
    if (n > kInlineItems)
        refs = facePool.newInts(static_cast<std::size_t>(n));
    else
        std::memset(p->refItems, 0, sizeof p->refItems);
    p->record.inlineRefs = 0;
    h->refs.data = refs;
    h->refs.size = n * static_cast<std::int32_t>(sizeof(std::int32_t));
    set3DFaceEdgeRefs(f, &h->refs);
    return &h->refs;
}

bool faceSlotsInPlace(Handle f, int n, std::int32_t*& edges, std::int32_t*& refs) {
    if (!f || n < 0 || n > kInlineItems) return false;
    PooledFace* p = pooledFace(f);
    if (p->record.edges || p->record.refs || p->record.inlineRefs || p->record.inlineEdgeCount != 0)
        return false;
    std::memset(p->refItems, 0, sizeof p->refItems);
    p->record.inlineEdgeCount = static_cast<std::uint8_t>(n);
    p->record.inlineRefCount = static_cast<std::uint8_t>(n);
    p->record.inlineRefs = 1;
    edges = p->items;
    refs = p->refItems;
    return true;
}

IntList get3DFaceEdgeList(Handle f) { return f ? &facePool.handlesOf(pooledFace(f))->edgeList : nullptr; }
int get3DFaceEdgeCount(Handle f) {
    if (!f) return 0;
    const PooledFace* p = pooledFace(f);
    return p->record.edges ? intListCount(p->record.edges) : p->record.inlineEdgeCount;
}
Handle get3DFaceEdgeRefs(Handle f) {
    if (!f) return nullptr;
    PooledFace* p = pooledFace(f);
    if (p->record.inlineRefs) {
        // The references kept in place get their Handle.
        FaceHandles* h = facePool.handlesOf(p);
        h->refs.data = p->refItems;
        h->refs.size = p->record.inlineRefCount * static_cast<std::int32_t>(sizeof(std::int32_t));
        p->record.refs = &h->refs;
        p->record.inlineRefs = 0;
    }
    return p->record.refs;
}
int get3DFaceReferenceItems(Handle f, const std::int32_t*& refs) {
    refs = nullptr;
    if (!f) return 0;
    const PooledFace* p = pooledFace(f);
    int n = 0;
    if (p->record.inlineRefs) {
        refs = p->refItems;
        n = p->record.inlineRefCount;
    } else if (const Handle h = p->record.refs; h && h->data) {
        refs = static_cast<const std::int32_t*>(h->data);
        n = getHandleSize(h) / static_cast<int>(sizeof(std::int32_t));
    }
    return refs ? std::min(n, get3DFaceEdgeCount(f)) : 0;
}
int get3DFaceNormal(Handle f) {
    const Face3D* r = faceRecord(f);
    return r ? r->normal : 0;
}
int is3DFaceReversed(Handle f) {
    const Face3D* r = faceRecord(f);
    return r ? r->reversed : 0;
}
int is3DFaceHidden(Handle f) {
    const Face3D* r = faceRecord(f);
    return r && (r->status & kHiddenBit) ? 1 : 0;
}
int get3DFaceGroup(Handle f) {
    const Face3D* r = faceRecord(f);
    return r ? r->group : 0;
}
int get3DFaceKind(Handle f) {
    const Face3D* r = faceRecord(f);
    return r ? r->kind : 0;
}
int get3DFaceBody(Handle f) {
    const Face3D* r = faceRecord(f);
    return r ? r->body : 0;
}
int get3DFaceOrientMode(Handle f) {
    const Face3D* r = faceRecord(f);
    return r ? r->orientMode : 0;
}
int get3DFaceTag(Handle f) {
    const Face3D* r = faceRecord(f);
    return r ? r->tag : 0;
}
void set3DFaceNormal(Handle f, Site3DHandle normal) {
    if (Face3D* r = faceRecord(f)) r->normal = normal;
}
void add3DFaceEdge(Handle f, Site3DHandle e) {
    if (f) intListAppend(get3DFaceEdgeList(f), e);
}
void set3DFaceEdgeRefs(Handle f, Handle refs) {
    Face3D* r = faceRecord(f);
    if (!r || !refs || r->refs == refs) return;
    PooledFace* p = pooledFace(f);
    p->record.inlineRefs = 0;
    if (r->refs) facePool.disown(r->refs);
    r->refs = refs;
    // Only an array of the caller's is adopted, never the face's own.
    if (!r->edges || refs != &facePool.handlesOf(p)->refs) facePool.adopt(refs);
}
void mark3DFaceHidden(Handle f) {
    if (Face3D* r = faceRecord(f)) r->status |= kHiddenBit;
}
void set3DFaceReversed(Handle f) {
    if (Face3D* r = faceRecord(f)) r->reversed = 1;
}
void set3DFaceOrientMode(Handle f, int mode) {
    if (Face3D* r = faceRecord(f)) r->orientMode = static_cast<std::uint8_t>(mode);
}
void set3DFaceBody(Handle f, int body) {
    if (Face3D* r = faceRecord(f)) r->body = static_cast<std::uint8_t>(body);
}
void set3DFaceGroup(Handle f, int group) {
    if (Face3D* r = faceRecord(f)) r->group = group;
}
void set3DFaceKind(Handle f, int kind) {
    if (Face3D* r = faceRecord(f)) r->kind = kind;
}
void set3DFaceTag(Handle f, int tag) {
    if (Face3D* r = faceRecord(f)) r->tag = tag;
}

int get3DLineCount() { return intListCount(model.lineList); }
int get3DLineEdge(int i) { return intListItem(model.lineList, i); }
IntList lineList() { return model.lineList; }

// ------------------------------------------------------------------ tolerance

void setModelToleranceValue(double tolerance) { modelRecordView.tolerance = tolerance; }

bool onPlanSegment(const Point3D& p, const Point3D& a, const Point3D& b, double* along) {
    const double tol = modelTolerance();
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    const double s = length < tol ? 0.0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length;
    if (along) *along = s;
    for (const Point3D* end : {&a, &b})
        if (std::fabs(p.x - end->x) < tol && std::fabs(p.y - end->y) < tol) return true;
    if (length < tol) return false;
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length < tol && s > -tol && s < length + tol;
}

// ------------------------------------------------------------------ store life cycle

// Sizes one record array for at least `limit` records, all unused.  Kept
// records of a previous run are reused when they are enough: every record
// past the count is written whole by add3DVertex or add3DEdge before any
// accessor reads it, so they need no reset.
template <class A>
void emptyRecords(A& array, std::int32_t limit, bool reuseKept) {
    if (reuseKept && array._data.data && array._segmSize == kRecordSegment && array._limit >= limit) {
        array.setCount(0);
        return;
    }
    array.setLimit(limit, kFirstSegmentRoom, kRecordSegment);
}

void openModelStore(std::int32_t edgeEstimate, bool reuseKept) {
    closeModelStore(reuseKept);
    const std::int32_t edges = std::clamp(edgeEstimate, 1, kMaxModelRecords);
    const std::int32_t vertices = std::clamp(2 * edgeEstimate, 1, kMaxModelRecords);
    emptyRecords(edgeArray, edges, reuseKept);
    emptyRecords(vertexArray, vertices, reuseKept);
    refreshRecordView();
    model.full = false;
    model.unclosedLoops = 0;
    model.counts = ModelCounts{};
    model.hiddenLineList = newStoreList(kIntListBytes);
    model.lineList = newStoreList(kIntListBytes);
    model.vertexOutputList = newStoreList(kHandleListBytes);
    model.normalOutputList = newStoreList(kHandleListBytes);
    model.edgeRefTable = newStoreList(kIntListBytes);
    addFaceSlots(kFaceSlotStep);
    model.open = true;
}

void closeModelStore(bool keepRecords) {
    facePool.clear();
    std::free(model.faceTable);
    model.faceTable = nullptr;
    model.faceSlotCount = model.faceSlotsSet = 0;
    disposeList(model.hiddenLineList);
    disposeList(model.lineList);
    disposeList(model.vertexOutputList);
    disposeList(model.normalOutputList);
    disposeList(model.edgeRefTable);
    disposeIntList(model.faceScratch);
    disposeHandle(model.cellPolygonPoints);
    if (keepRecords) {
        vertexArray.setCount(0);
        edgeArray.setCount(0);
        refreshRecordView();
    } else {
        freeRecordArrays();
    }
    model.counts = ModelCounts{};
    model.open = false;
}

void releaseModelRecords() {
    if (!model.open) freeRecordArrays();
}

bool modelStoreOpen() { return model.open; }

IntList modelFaceScratch() {
    if (!model.open) return nullptr;
    if (!model.faceScratch) model.faceScratch = newIntList();
    return model.faceScratch;
}

Handle modelCellPolygonPoints(std::int32_t bytes) {
    if (!model.open) return nullptr;
    if (!model.cellPolygonPoints) model.cellPolygonPoints = newHandle(bytes);
    if (getHandleSize(model.cellPolygonPoints) != bytes) setHandleSize(model.cellPolygonPoints, bytes);
    return model.cellPolygonPoints;
}


void edgeRecordsWithEnds(const std::int32_t* edges, int n, Edge3D** records, Vertex3D** starts,
                         Vertex3D** ends) {
    for (int i = 0; i < n; ++i) {
        Edge3D* e = edgeAt(edges[i]);
        records[i] = e;
        starts[i] = vertexAt(e ? e->start : 0);
        ends[i] = vertexAt(e ? e->end : 0);
    }
}

std::int32_t modelVertexLimit() { return vertexArray._limit; }
std::int32_t modelEdgeLimit() { return edgeArray._limit; }
