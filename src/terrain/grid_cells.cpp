#include "terrain/grid_cells.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBlockModelPartKind = 7;
// Plan distance under which two entries of one item count as the same point.
constexpr double kSamePointTolerance = 1e-8;

// The list of the kind, or null for a kind a cell does not keep.
CellEntryList* listOf(int kind, GridCell& cell) {
    for (int i = 0; i < kGridCellKindCount; ++i)
        if (kGridCellKinds[i] == kind) return &cell.lists[i];
    return nullptr;
}

const CellEntryList* listOf(int kind, const GridCell& cell) {
    return listOf(kind, const_cast<GridCell&>(cell));
}

int entryCount(const CellEntryList& list) { return list.crossingCount + list.nodeCount; }

CellEntry* entries(const CellEntryList& list) { return handleData<CellEntry>(list.entries); }

// Position in the list's Handle of the part's first entry, and its count.
int partStart(const CellEntryList& list, CellPart part) {
    return part == CellPart::Crossing ? 0 : list.crossingCount;
}
int partCount(const CellEntryList& list, CellPart part) {
    return part == CellPart::Crossing ? list.crossingCount : list.nodeCount;
}

// Entries the list's Handle has room for.  A cell copied from the boundary
// grid carries the counts of lists whose entries were not copied, so the
// counts alone do not tell what can be read.
int storedEntries(const CellEntryList& list) {
    return static_cast<int>(getHandleSize(list.entries) / static_cast<int>(sizeof(CellEntry)));
}

// Entries of the part that can be read: its count, less any beyond the
// entries stored.
int readableCount(const CellEntryList& list, CellPart part) {
    return std::clamp(storedEntries(list) - partStart(list, part), 0, partCount(list, part));
}

// The entry at `index` of the part, or null outside the part (or beyond the
// entries stored).
CellEntry* partEntry(const CellEntryList& list, CellPart part, int index) {
    if (index < 0 || index >= partCount(list, part)) return nullptr;
    const int at = partStart(list, part) + index;
    return at < storedEntries(list) ? entries(list) + at : nullptr;
}

// Room for `count` entries: exactly that many, or at least that many when
// the list keeps its room.
void setEntryCapacity(CellEntryList& list, int count, bool keepRoom) {
    if (!list.entries) list.entries = newHandle(0);
    const int bytes = count * static_cast<int>(sizeof(CellEntry));
    if (keepRoom && getHandleSize(list.entries) >= bytes) return;
    setHandleSize(list.entries, bytes);
}

void clearList(CellEntryList& list, bool keepRoom) {
    list.crossingCount = 0;
    list.nodeCount = 0;
    // Room for no entries is there already.
    if (keepRoom && list.entries) return;
    setEntryCapacity(list, 0, keepRoom);
}

double planDistance(const Point3D& a, const Point3D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A crossing duplicates another of the same item and segment at the same
// plan point; a node one of the same item and section.
bool isDuplicate(const CellEntryList& list, CellPart part, const CellEntry& entry) {
    for (int i = 0; i < readableCount(list, part); ++i) {
        const CellEntry& e = *partEntry(list, part, i);
        if (e.item != entry.item || planDistance(e.point, entry.point) > kSamePointTolerance) continue;
        if (part == CellPart::Crossing ? e.segment == entry.segment : e.section == entry.section) return true;
    }
    return false;
}

int countOf(int kind, CellPart part, std::int32_t key, const GridCell& cell) {
    const CellEntryList* list = listOf(kind, cell);
    if (!list) return 0;
    int n = 0;
    for (int i = 0; i < readableCount(*list, part); ++i)
        if (partEntry(*list, part, i)->item == key) ++n;
    return n;
}

void setEmptyEntry(CellEntry& out) {
    out.point = {0.0, 0.0, 0.0};
    out.item = -1;
    out.segment = -1;
    out.side = -1;
}

}  // namespace

void gridCellInit(GridCell& cell) {
    cell.state = GridCellState::Clear;
    cell.keepsRoom = false;
    for (CellEntryList& list : cell.lists) {
        list.crossingCount = 0;
        list.nodeCount = 0;
        list.entries = newHandle(0);
    }
}

void gridCellClearLists(GridCell& cell, bool alsoKind7) {
    for (int i = 0; i < kGridCellKindCount; ++i)
        if (alsoKind7 || kGridCellKinds[i] != kBlockModelPartKind) clearList(cell.lists[i], cell.keepsRoom);
}

void gridCellClearKind(int kind, GridCell& cell) {
    if (CellEntryList* list = listOf(kind, cell)) clearList(*list, cell.keepsRoom);
}

void gridCellRelease(GridCell& cell) {
    cell.state = GridCellState::Clear;
    for (CellEntryList& list : cell.lists) {
        list.crossingCount = 0;
        list.nodeCount = 0;
        disposeHandle(list.entries);
    }
}

void gridCellSetState(GridCell& cell, GridCellState state) { cell.state = state; }

GridCellState gridCellState(const GridCell& cell) { return cell.state; }

int gridCellCrossingCount(int kind, const GridCell& cell) {
    const CellEntryList* list = listOf(kind, cell);
    return list ? list->crossingCount : 0;
}

int gridCellNodeCount(int kind, const GridCell& cell) {
    const CellEntryList* list = listOf(kind, cell);
    return list ? list->nodeCount : 0;
}

void gridCellResetCrossingCount(int kind, GridCell& cell) {
    if (CellEntryList* list = listOf(kind, cell)) list->crossingCount = 0;
}

void gridCellResetNodeCount(int kind, GridCell& cell) {
    if (CellEntryList* list = listOf(kind, cell)) list->nodeCount = 0;
}

int gridCellCountCrossingsOf(int kind, std::int32_t key, const GridCell& cell) {
    return countOf(kind, CellPart::Crossing, key, cell);
}

int gridCellCountNodesOf(int kind, std::int32_t key, const GridCell& cell) {
    return countOf(kind, CellPart::Node, key, cell);
}

void gridCellGetEntry(int kind, CellPart part, int index, const GridCell& cell, CellEntry& out) {
    const CellEntryList* list = listOf(kind, cell);
    const CellEntry* e = list ? partEntry(*list, part, index) : nullptr;
    if (e)
        out = *e;
    else
        setEmptyEntry(out);
}

void gridCellFindEntryOf(int kind, CellPart part, std::int32_t key, int n, const GridCell& cell,
                         CellEntry& out) {
    const CellEntryList* list = listOf(kind, cell);
    if (list) {
        for (int i = 0; i < readableCount(*list, part); ++i) {
            const CellEntry& e = *partEntry(*list, part, i);
            if (e.item == key && n-- == 0) {
                out = e;
                return;
            }
        }
    }
    setEmptyEntry(out);
}

void gridCellAddEntry(int kind, CellPart part, GridCell& cell, const CellEntry& entry) {
    CellEntryList* list = listOf(kind, cell);
    if (!list || partCount(*list, part) >= kMaxCellPartEntries) return;
    if (kind != kBlockModelPartKind && isDuplicate(*list, part, entry)) return;
    const int total = entryCount(*list);
    setEntryCapacity(*list, total + 1, cell.keepsRoom);
    CellEntry* e = entries(*list);
    if (part == CellPart::Node) {
        e[total] = entry;
        ++list->nodeCount;
        return;
    }
    // The new crossing takes the place of the first node, which moves to the
    // end of the list.
    e[total] = e[list->crossingCount];
    e[list->crossingCount] = entry;
    ++list->crossingCount;
}

void gridCellPutEntry(int kind, CellPart part, int index, GridCell& cell, const CellEntry& entry) {
    CellEntryList* list = listOf(kind, cell);
    if (CellEntry* e = list ? partEntry(*list, part, index) : nullptr) *e = entry;
}

void gridCellRemoveEntry(int kind, CellPart part, int index, GridCell& cell) {
    CellEntryList* list = listOf(kind, cell);
    if (!list || !partEntry(*list, part, index)) return;
    const int at = partStart(*list, part) + index;
    const int total = std::min(entryCount(*list), storedEntries(*list));
    if (part == CellPart::Crossing)
        --list->crossingCount;
    else
        --list->nodeCount;
    CellEntry* e = entries(*list);
    std::memmove(e + at, e + at + 1, static_cast<std::size_t>(total - at - 1) * sizeof(CellEntry));
}

void gridCellMarkCoincident(GridCell& cell) {
    static constexpr int kOrder[] = {3, 26, 24, 25, 22, 23, 8};
    for (int kind : kOrder) {
        CellEntryList& list = *listOf(kind, cell);
        // Most lists hold no pair to look at.
        if (list.nodeCount == 0 || list.crossingCount == 0) continue;
        for (int n = 0; n < readableCount(list, CellPart::Node); ++n) {
            CellEntry& node = *partEntry(list, CellPart::Node, n);
            for (int c = 0; c < readableCount(list, CellPart::Crossing); ++c) {
                CellEntry& crossing = *partEntry(list, CellPart::Crossing, c);
                if (crossing.item != node.item) continue;
                if (planDistance(crossing.point, node.point) >= kSamePointTolerance) continue;
                crossing.point = node.point;
                crossing.coincident = 1;
                node.coincident = 1;
            }
        }
    }
}
