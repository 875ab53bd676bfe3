#pragma once
// The constraint stores of the terrain model: chain records (constraint
// vertices) linked into singly linked chains by index, with a free list, and
// the list of chains, each named by a kind and a subkind. Records of an undone
// build are hidden, not removed, so undo and redo only toggle a bit; a later
// successful build commits them away.

#include <cstdint>

#include "platform/value_records.h"
#include "terrain/pinned_arrays.h"

// Flag bits of a chain record (the low two bits are the NormalMode).
namespace ChainFlag {
constexpr int32_t NormalModeMask = 0x3;
constexpr int32_t Hidden = 0x4;
constexpr int32_t Deferred = 0x8;
constexpr int32_t BuildMark1 = 0x20;
constexpr int32_t BuildMark2 = 0x40;
}  // namespace ChainFlag

// A constraint vertex as the interpreters produce it.
struct ConstraintVertex {
    int32_t flags = 0;
    int32_t serial = -1;    // operation that made or last hid the record
    int32_t tinIndex = -1;  // network vertex made from it by the last build
    Point3D point;
    Point3D vector;  // the normal (modes 1, 3) or the contour direction (mode 2)
};

template <>
struct ElementTraits<ConstraintVertex> : DefaultElementTraits<ConstraintVertex> {
    // Reset: flags 0, serial -1, point zero.
    static void release(ConstraintVertex* v) {
        v->flags = 0;
        v->serial = -1;
        v->point = Point3D{};
    }
    // The same point within 1e-8 on x, y and z.
    static bool sameKey(const ConstraintVertex& a, const ConstraintVertex& b);
};

// A flat list of constraint vertices (the surface build and the interpreters
// collect points in them); new slots hold the default vertex.
using ConstraintVertexList = DDynArray<ConstraintVertex>;

struct ChainRecord : ConstraintVertex {
    int32_t next = -1;  // next record of the chain, or of the free list
};

template <>
struct ElementTraits<ChainRecord> : DefaultElementTraits<ChainRecord> {
    // Reset: flags 0, serial -1, point zero, next -1.
    static void release(ChainRecord* r) {
        ElementTraits<ConstraintVertex>::release(r);
        r->next = -1;
    }
    // The same point within 1e-8 on x, y and z.
    static bool sameKey(const ChainRecord& a, const ChainRecord& b) {
        return ElementTraits<ConstraintVertex>::sameKey(a, b);
    }
};

// A store of records linked by next indices, with a free list: the chain
// records of a ConstraintSet and the points of the point grid index.
template <typename Record>
class LinkedRecordStore : public PinnedSegArray<Record> {
public:
    int32_t freeHead = -1;  // first record of the free list, -1 when empty

    Record& recordAt(int32_t i) { return this->at(i); }

    // Raises (lowers) the lock count of the segment table and of the segment
    // holding record i while a caller works through the record's address;
    // null (nothing locked) for an index outside the store.
    Record* lockAt(int32_t i) {
        if (i < 0 || i >= this->_limit || !this->_data.data) return nullptr;
        ++this->_data.lockCount;
        ++this->segments()[i >> this->_segmShift].lockCount;
        return &this->at(i);
    }
    void unlockAt(int32_t i) {
        if (i < 0 || i >= this->_limit || !this->_data.data) return;
        --this->_data.lockCount;
        --this->segments()[i >> this->_segmShift].lockCount;
    }
    void setNext(int32_t i, int32_t next) { this->at(i).next = next; }

    // Index of a record holding a copy of the value with the given next
    // index: a freed record first, else a new one; -1 when the store cannot
    // grow.
    template <typename Value>
    int32_t newRecord(const Value& value, int32_t next) {
        int32_t i;
        if (freeHead >= 0) {
            i = freeHead;
            freeHead = this->at(i).next;
        } else {
            if (this->_count < 0 || !this->reserveFor(this->_count + 1)) return -1;
            i = this->_count++;
        }
        Record& r = this->at(i);
        static_cast<Value&>(r) = value;
        r.next = next;
        return i;
    }

    // Unpins and frees everything; the free list becomes empty.
    void clearStore() {
        this->clearPinned();
        freeHead = -1;
    }
};

using ChainStore = LinkedRecordStore<ChainRecord>;

// A singly linked list of records in a store, with the state of one walk.
template <typename Store>
struct LinkedList {
    Store* store = nullptr;
    int32_t head = -1;
    int32_t previous = -1;
    int32_t current = -1;
    int32_t nextIndex = -1;  // next record to visit

    void beginWalk() {
        previous = -1;
        current = -1;
        nextIndex = head;
    }
    // The next record of the walk, or null at its end.
    auto* next() {
        using Record = std::remove_reference_t<decltype(store->recordAt(0))>;
        if (nextIndex < 0 || !store) return static_cast<Record*>(nullptr);
        previous = current;
        current = nextIndex;
        Record* r = &store->recordAt(current);
        nextIndex = r->next;
        return r;
    }
    // Moves the current record of the walk onto the store's free list; the
    // walk goes on with the record that followed it. Ignored when there is no
    // current record or when called twice without next() between.
    void unlinkCurrent() {
        if (current < 0 || previous < -2 || !store) return;
        if (previous < 0)
            head = nextIndex;
        else
            store->setNext(previous, nextIndex);
        store->setNext(current, store->freeHead);
        store->freeHead = current;
        current = previous;
        previous = -2;
    }
    // Records in the list.
    int32_t length() const {
        int32_t n = 0;
        for (int32_t i = head; i >= 0 && store; i = store->recordAt(i).next) ++n;
        return n;
    }
    // Resets to no store and an empty list.
    void reset() { *this = LinkedList{}; }
};

using ChainList = LinkedList<ChainStore>;

// One chain: kinds 1 (3D points), 28 (a contour line, subkind its item id),
// 37 (emitted by an interpreter), 40 (loose points).
struct ConstraintLink {
    int32_t kind = -1;
    int32_t subkind = -1;
    ChainList chain;

    void assign(const ConstraintLink& other) { *this = other; }
};

template <>
struct ElementTraits<ConstraintLink> : DefaultElementTraits<ConstraintLink> {
    static void release(ConstraintLink* l) { *l = ConstraintLink{}; }
    // Same kind and subkind.
    static bool sameKey(const ConstraintLink& a, const ConstraintLink& b) {
        return a.kind == b.kind && a.subkind == b.subkind;
    }
};

class LinkStore : public PinnedSegArray<ConstraintLink> {
public:
    // Adds n fresh links at the end; false for n <= 0 or when it cannot grow.
    bool append(int32_t n);
};

// The chain records and the chains of a terrain model or of one interpreter
// pass.
class ConstraintSet {
public:
    ChainStore chains;
    LinkStore links;

    ConstraintSet() = default;
    ~ConstraintSet() { clear(); }
    ConstraintSet(const ConstraintSet&) = delete;
    ConstraintSet& operator=(const ConstraintSet&) = delete;

    // Empties both stores and sizes them (4096 chain records, 256 links),
    // pinned; false when memory is lacking (the stores are then empty).
    bool setUp();
    // Unpins and frees both stores.
    void clear();
    // Makes the set a copy of the other: both stores with their geometry,
    // free list and chains. False (and an empty set) when memory is lacking.
    bool copyFrom(const ConstraintSet& other);
    // Exchanges the stores of the two sets; each one's chains then walk its
    // own chain store.
    void swapContents(ConstraintSet& other);

    // The link at index i (0 <= i < links.count()).
    ConstraintLink& linkAt(int32_t i) { return links.at(i); }
    // Appends a fresh link of the kind and subkind on this set's chain store;
    // its index, or -1 when the link store cannot grow.
    int32_t addLink(int32_t kind, int32_t subkind);
    // Appends a link of the kind and subkind whose chain holds copies of the
    // n vertices in order; the link's index, or -1 when a store cannot grow
    // (the records already made stay in the new chain).
    int32_t addChain(int32_t kind, int32_t subkind, const ConstraintVertex* vertices, int32_t n);
    // Pushes a copy of the vertex at the head of link's chain (a walk under
    // way goes on undisturbed); the record's index, or -1 when the store
    // cannot grow or the link does not exist.
    int32_t pushVertex(int32_t link, const ConstraintVertex& vertex);

    // Undo / redo of the operation with the serial: toggles the hidden bit of
    // its records; with rollback, a record shown again gets serial 0.
    void toggleOperation(int32_t serial, bool rollback);
    // Frees the hidden records of operations below the serial and drops
    // empty chains (the last link takes an empty one's place).
    void commit(int32_t serial);
    // Records in all chains.
    int32_t countRecords();
    void translate(double dx, double dy);
    void shiftHeights(double dz);

private:
    template <typename F>
    void forEachRecord(F f);
};
