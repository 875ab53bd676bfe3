// Grid cells and their entry lists: which site-feature outlines touch one
// cell of a height grid, where they cross the cell's sides and which of
// their nodes lie inside it, kept per item kind, with a summary state of the
// cell.  The boundary grid of the document (terrain/boundary_grid.h) holds such
// cells for the site boundary, and the earth balance collects one cell at a
// time.
//
// Every operation is a free function that takes the cell; none of them fails
// or reports anything.  A kind outside the eight kinds of a cell is ignored by
// every operation (its counts read as 0).
//
// Each kind list keeps two parts in one Handle: first the crossing part
// (crossingCount entries), then the node part (nodeCount entries).  The
// Handle holds at least crossingCount + nodeCount entries and grows by
// exactly one entry at each insertion.  A cell that keeps its room (the one
// cell a walk works in) shrinks no Handle when cleared and grows one only
// past the room it has.
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "platform/memory.h"

// Summary state of a cell.
enum class GridCellState : std::int16_t {
    OutsideBoundary = 1,  // the cell lies outside the site boundary
    Clear = 3,            // nothing crosses it and it was not found outside (the initial state)
    Crossed = 4,          // the site boundary crosses the cell's sides
};

// The two parts of a kind list.
enum class CellPart : int { Crossing = 0, Node = 1 };

// Side codes of a crossing: the side of the cell polygon crossed; node
// entries carry kNodeSide.
inline constexpr std::int16_t kSideLeft = 0;
inline constexpr std::int16_t kSideTop = 1;
inline constexpr std::int16_t kSideRight = 2;
inline constexpr std::int16_t kSideBottom = 3;
inline constexpr std::int16_t kNodeSide = 4;
// `neighbour` of node entries.
inline constexpr std::int16_t kNodeNeighbour = -5;
// `upperLevel` of plateau-group crossings.
inline constexpr double kNoUpperLevel = -1e101;

// One crossing or node: 64 bytes (the heights z, lowerLevel and upperLevel
// are the third to fifth doubles); bytes not named are 0.
struct CellEntry {
    Point3D point{};               // 0: crossing point on the cell side, or the node
    double lowerLevel = 0.0;       // 24: outline level (plateau group), elevation (roads, paths)
    double upperLevel = 0.0;       // 32: higher level at a plateau-group node, kNoUpperLevel at its crossings
    std::int32_t item = 0;         // 40: feature id or table index (0 for the site boundary's nodes)
    std::int16_t segment = 0;      // 44: outline segment crossed, or node index
    std::int16_t linkOutline = 0;  // 46: edge links of a plateau-group segment
    std::int16_t linkPoint = 0;    // 48
    std::int16_t side = 0;         // 50: side code, kNodeSide for nodes
    std::int16_t section = 0;      // 52: plateau-group section index, -1 the base outline
    std::int16_t extra = 0;        // 54
    std::uint8_t coincident = 0;   // 56: 1 on a crossing and a node of one item at one plan point
    std::uint8_t zero57 = 0;
    std::int16_t neighbour = 0;  // 58: kNodeNeighbour in node entries
    std::uint8_t zero60[4] = {};
};
static_assert(sizeof(CellEntry) == 64);

// One kind list of a cell.
struct CellEntryList {
    std::int16_t crossingCount = 0;
    std::int16_t nodeCount = 0;
    Handle entries = nullptr;  // CellEntry: the crossing part, then the node part
};

// The item kinds of a cell's lists, in the order of GridCell::lists: 3 site
// boundary and areas, 7 block-model parts, 24 block models, 8 plateau groups
// (the records of the plateau outline table), 26 house plots, 25 plateaus,
// 22 roads, 23 paths.
inline constexpr int kGridCellKindCount = 8;
inline constexpr int kGridCellKinds[kGridCellKindCount] = {3, 7, 24, 8, 26, 25, 22, 23};

// The cell: plain data whose Handles the owner releases (gridCellRelease).
struct GridCell {
    GridCellState state = GridCellState::Clear;
    // The lists keep their Handles' room when cleared: for the working cell
    // of a walk, which is cleared and filled again for every cell.
    bool keepsRoom = false;
    CellEntryList lists[kGridCellKindCount];
};
// The flag lies in the padding after the state: a grid of cells pays
// nothing for it.
static_assert(sizeof(GridCell) == 8 + kGridCellKindCount * sizeof(CellEntryList));

// Most entries one part can hold (the counts are 16-bit); an insertion into
// a full part is dropped.
inline constexpr int kMaxCellPartEntries = 32767;

// State Clear, every count 0, eight new empty Handles; the cell does not
// keep its room.
void gridCellInit(GridCell& cell);
// Both counts of every list 0 and its Handle shrunk to nothing (kept as it
// is when the cell keeps its room), except the kind-7 list unless
// alsoKind7; the state stays.
void gridCellClearLists(GridCell& cell, bool alsoKind7);
// The same for the list of one kind.
void gridCellClearKind(int kind, GridCell& cell);
// State Clear, every count 0, the eight Handles freed.
void gridCellRelease(GridCell& cell);

void gridCellSetState(GridCell& cell, GridCellState state);
GridCellState gridCellState(const GridCell& cell);

int gridCellCrossingCount(int kind, const GridCell& cell);
int gridCellNodeCount(int kind, const GridCell& cell);
// Sets that count to 0 without touching the Handle.
void gridCellResetCrossingCount(int kind, GridCell& cell);
void gridCellResetNodeCount(int kind, GridCell& cell);
// Entries of the part whose `item` equals key.
int gridCellCountCrossingsOf(int kind, std::int32_t key, const GridCell& cell);
int gridCellCountNodesOf(int kind, std::int32_t key, const GridCell& cell);

// Copies entry `index` of the part into out.  An index outside the part
// gives the empty entry: point (0, 0, 0), item, segment and side -1, the
// other fields of out left as they were.
void gridCellGetEntry(int kind, CellPart part, int index, const GridCell& cell, CellEntry& out);
// Copies the n-th entry (from 0) of the part whose `item` equals key; the
// empty entry when there are not that many.
void gridCellFindEntryOf(int kind, CellPart part, std::int32_t key, int n, const GridCell& cell,
                         CellEntry& out);
// Inserts the entry unless it duplicates one: for every kind but 7 a
// crossing with the same item and segment, or a node with the same item and
// section, within 1e-8 in plan, is not entered again.  A crossing goes to
// the end of the crossing part; the first node entry then moves to the end
// of the list, so the node part does not keep its order.
void gridCellAddEntry(int kind, CellPart part, GridCell& cell, const CellEntry& entry);
// Overwrites entry `index` of the part; nothing when the index is outside it.
void gridCellPutEntry(int kind, CellPart part, int index, GridCell& cell, const CellEntry& entry);
// Removes entry `index` of the part and moves every following entry of the
// list down by one; the Handle keeps its size.
void gridCellRemoveEntry(int kind, CellPart part, int index, GridCell& cell);

// For the kinds 3, 26, 24, 25, 22, 23 and 8 in this order: every node entry
// and crossing entry of the same item whose plan points lie less than 1e-8
// apart are both marked coincident, and the crossing takes the node's point.
void gridCellMarkCoincident(GridCell& cell);
