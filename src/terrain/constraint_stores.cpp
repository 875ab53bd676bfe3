/*
 * Keeps constraint vertices in chains joined by record index, and the links that hold the chain
 * heads. Each link's chain also points to the store it walks, so copying or swapping sets must
 * repoint the links. Undo and redo flip a hidden bit; commit later moves old hidden records to the
 * free list, which new records use up first.
 */
#include "terrain/constraint_stores.h"

#include <cmath>
#include <utility>

namespace {
constexpr int32_t kChainGeometry = 4096;  // initial limit, growth step and segment size
constexpr int32_t kLinkGeometry = 256;
constexpr double kExactTolerance = 1e-8;
}  // namespace

int32_t segmentCount(int32_t limit, int32_t segmentSize) {
    if (limit <= 0 || segmentSize <= 0) return 0;
    // Rounds up: a limit of 5000 in segments of 4096 needs 2.
    return (limit + segmentSize - 1) / segmentSize;
}

int32_t lastSegmentSize(int32_t limit, int32_t segmentSize) {
    if (limit <= 0 || segmentSize <= 0) return 0;
    const int32_t rest = limit % segmentSize;
    // A limit of 5000 leaves 904 in the last segment; 8192 gives a full 4096, not 0.
    return rest == 0 ? segmentSize : rest;
}

bool ElementTraits<ConstraintVertex>::sameKey(const ConstraintVertex& a, const ConstraintVertex& b) {
    return std::fabs(a.point.x - b.point.x) < kExactTolerance &&
           std::fabs(a.point.y - b.point.y) < kExactTolerance &&
           std::fabs(a.point.z - b.point.z) < kExactTolerance;
}

bool LinkStore::append(int32_t n) {
    if (n <= 0 || _count < 0) return false;
    // Summed in 64 bits so that a large n cannot wrap before the limit test.
    const int64_t wanted = static_cast<int64_t>(_count) + n;
    if (wanted > kMaxSegArrayElements || !reserveFor(static_cast<int32_t>(wanted))) return false;
    for (int32_t i = _count; i < wanted; ++i) at(i) = ConstraintLink{};
    _count = static_cast<int32_t>(wanted);
    return true;
}

bool ConstraintSet::setUp() {
    chains.freeHead = -1;
    const bool ok = chains.renewPinned(kChainGeometry, kChainGeometry, kChainGeometry) &&
                    links.renewPinned(kLinkGeometry, kLinkGeometry, kLinkGeometry);
    if (!ok) clear();
    return ok;
}

void ConstraintSet::clear() {
    chains.clearStore();
    links.clearPinned();
}

namespace {
// Every link of the set walks the set's own chain store.
void linkToOwnStore(ConstraintSet& set) {
    for (int32_t j = 0; j < set.links._count; ++j) set.linkAt(j).chain.store = &set.chains;
}
}  // namespace

bool ConstraintSet::copyFrom(const ConstraintSet& other) {
    chains.freeHead = other.chains.freeHead;
    if (!chains.copyPinned(other.chains) || !links.copyPinned(other.links)) {
        clear();
        return false;
    }
    linkToOwnStore(*this);
    return true;
}

void ConstraintSet::swapContents(ConstraintSet& other) {
    chains.swapStorage(other.chains);
    // The free list indexes the swapped records, so its head must go with them or new records
    // could overwrite live ones.
    std::swap(chains.freeHead, other.chains.freeHead);
    links.swapStorage(other.links);
    linkToOwnStore(*this);
    linkToOwnStore(other);
}

int32_t ConstraintSet::addLink(int32_t kind, int32_t subkind) {
    if (!links.append(1)) return -1;
    ConstraintLink& l = links.at(links._count - 1);
    l.kind = kind;
    l.subkind = subkind;
    l.chain.store = &chains;
    return links._count - 1;
}

int32_t ConstraintSet::addChain(int32_t kind, int32_t subkind, const ConstraintVertex* vertices, int32_t n) {
    const int32_t link = addLink(kind, subkind);
    if (link < 0) return -1;
    int32_t previous = -1;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = chains.newRecord(vertices[k], -1);
        if (i < 0) return -1;
        if (previous < 0)
            linkAt(link).chain.head = i;
        else
            chains.setNext(previous, i);
        previous = i;
    }
    return link;
}

int32_t ConstraintSet::pushVertex(int32_t link, const ConstraintVertex& vertex) {
    if (link < 0 || link >= links._count) return -1;
    ChainList& chain = linkAt(link).chain;
    const int32_t i = chains.newRecord(vertex, chain.head);
    if (i >= 0) chain.head = i;
    return i;
}

// Follows the next indices without touching the chain's walk state. Hidden records are visited
// too, so a redo after a shift shows them at the moved place.
template <typename F>
void ConstraintSet::forEachRecord(F f) {
    for (int32_t j = 0; j < links._count; ++j) {
        ChainList& c = links.at(j).chain;
        for (int32_t i = c.head; i >= 0; i = chains.at(i).next) f(chains.at(i));
    }
}

// One call shows what the operation hid and hides what it made. With serial 7 and rollback, a
// record shown again gets serial 0, so a further toggle of 7 passes it by.
void ConstraintSet::toggleOperation(int32_t serial, bool rollback) {
    forEachRecord([&](ChainRecord& r) {
        if (r.serial != serial) return;
        if (r.flags & ChainFlag::Hidden) {
            r.flags &= ~ChainFlag::Hidden;
            if (rollback) r.serial = 0;
        } else {
            r.flags |= ChainFlag::Hidden;
        }
    });
}

void ConstraintSet::commit(int32_t serial) {
    for (int32_t j = 0; j < links._count; ++j) {
        ChainList& c = links.at(j).chain;
        c.store = &chains;
        c.beginWalk();
        // Unlinking steps the walk back to the last kept record, so a run of hidden records comes
        // out one by one.
        while (ChainRecord* r = c.next())
            if ((r->flags & ChainFlag::Hidden) && r->serial < serial) c.unlinkCurrent();
    }
    // Compaction: the last link takes the place of an empty one.
    int32_t n = links._count;
    // j stays put after a move because the link moved in may be empty too: with A, empty, C, empty
    // the second slot is filled twice and ends as C, with n at 2. Link indices taken before a
    // commit may then name another chain.
    for (int32_t j = 0; j < n;) {
        if (links.at(j).chain.head < 0) {
            --n;
            links.at(j).assign(links.at(n));
        } else {
            ++j;
        }
    }
    if (n < links._count) links.destroyRange(n, links._limit);
}

int32_t ConstraintSet::countRecords() {
    int32_t n = 0;
    forEachRecord([&](ChainRecord&) { ++n; });
    return n;
}

void ConstraintSet::translate(double dx, double dy) {
    forEachRecord([&](ChainRecord& r) {
        r.point.x += dx;
        r.point.y += dy;
    });
}

void ConstraintSet::shiftHeights(double dz) {
    forEachRecord([&](ChainRecord& r) { r.point.z += dz; });
}
