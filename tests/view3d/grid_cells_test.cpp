#include "terrain/grid_cells.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kBoundary = 3;
constexpr int kBlockModelParts = 7;
constexpr int kPlateauGroup = 8;
constexpr int kRoads = 22;

// A cell initialised for the test and released after it.
class GridCellTest : public ::testing::Test {
protected:
    void SetUp() override { gridCellInit(cell_); }
    void TearDown() override { gridCellRelease(cell_); }

    static CellEntry entry(std::int32_t item, std::int16_t segment, double x, double y, double z = 0.0) {
        CellEntry e;
        e.point = {x, y, z};
        e.item = item;
        e.segment = segment;
        return e;
    }
    // The `segment` of every entry of the part, in order.
    std::vector<int> segments(int kind, CellPart part) const {
        std::vector<int> out;
        const int n = part == CellPart::Crossing ? gridCellCrossingCount(kind, cell_)
                                                 : gridCellNodeCount(kind, cell_);
        for (int i = 0; i < n; ++i) {
            CellEntry e;
            gridCellGetEntry(kind, part, i, cell_, e);
            out.push_back(e.segment);
        }
        return out;
    }
    int handleEntries(int kind) const {
        for (int i = 0; i < kGridCellKindCount; ++i)
            if (kGridCellKinds[i] == kind) return getHandleSize(cell_.lists[i].entries) / sizeof(CellEntry);
        return -1;
    }

    GridCell cell_;
};

TEST_F(GridCellTest, DuplicatesAreRefusedExceptForBlockModelParts) {
    struct Case {
        int kind;
        CellPart part;
        CellEntry second;
        int expected;
    };
    CellEntry node = entry(5, 1, 2.0, 3.0);
    node.section = 2;
    CellEntry otherSection = node;
    otherSection.section = 3;
    CellEntry nodeOtherSegment = node;
    nodeOtherSegment.segment = 7;  // nodes compare item and section, not segment
    const CellEntry first = entry(5, 1, 2.0, 3.0, 10.0);
    const std::vector<Case> cases = {
        {kBoundary, CellPart::Crossing, entry(5, 1, 2.0, 3.0, 99.0), 1},         // z differs only
        {kBoundary, CellPart::Crossing, entry(5, 1, 2.0 + 5e-9, 3.0, 0.0), 1},   // within 1e-8 in plan
        {kBoundary, CellPart::Crossing, entry(5, 1, 2.0 + 2e-8, 3.0, 0.0), 2},   // farther
        {kBoundary, CellPart::Crossing, entry(5, 2, 2.0, 3.0, 0.0), 2},          // other segment
        {kBoundary, CellPart::Crossing, entry(6, 1, 2.0, 3.0, 0.0), 2},          // other item
        {kBlockModelParts, CellPart::Crossing, entry(5, 1, 2.0, 3.0, 10.0), 2},  // never tested
        {kPlateauGroup, CellPart::Node, nodeOtherSegment, 1},
        {kPlateauGroup, CellPart::Node, otherSection, 2},
    };
    for (const Case& c : cases) {
        gridCellClearLists(cell_, true);
        const CellEntry a = c.part == CellPart::Node ? node : first;
        gridCellAddEntry(c.kind, c.part, cell_, a);
        gridCellAddEntry(c.kind, c.part, cell_, c.second);
        const int n = c.part == CellPart::Crossing ? gridCellCrossingCount(c.kind, cell_)
                                                   : gridCellNodeCount(c.kind, cell_);
        EXPECT_EQ(n, c.expected) << "kind " << c.kind << " second at " << c.second.point.x;
        EXPECT_EQ(handleEntries(c.kind), c.expected);
    }
}

TEST_F(GridCellTest, ACrossingMovesTheFirstNodeToTheEnd) {
    for (int s : {10, 11, 12}) gridCellAddEntry(kRoads, CellPart::Node, cell_, entry(1, s, s, 0.0));
    gridCellAddEntry(kRoads, CellPart::Crossing, cell_, entry(1, 1, 0.0, 0.5));
    EXPECT_EQ(segments(kRoads, CellPart::Crossing), (std::vector<int>{1}));
    EXPECT_EQ(segments(kRoads, CellPart::Node), (std::vector<int>{11, 12, 10}));
    gridCellAddEntry(kRoads, CellPart::Crossing, cell_, entry(1, 2, 0.0, 0.7));
    EXPECT_EQ(segments(kRoads, CellPart::Crossing), (std::vector<int>{1, 2}));
    EXPECT_EQ(segments(kRoads, CellPart::Node), (std::vector<int>{12, 10, 11}));
    // The Handle grows by exactly one entry per insertion.
    EXPECT_EQ(handleEntries(kRoads), 5);
    // Other kinds are untouched.
    EXPECT_EQ(gridCellCrossingCount(kBoundary, cell_), 0);
    EXPECT_EQ(handleEntries(kBoundary), 0);
}

TEST_F(GridCellTest, ReadingOutsideAPartGivesTheEmptyEntryAndKeepsOtherFields) {
    gridCellAddEntry(kBoundary, CellPart::Crossing, cell_, entry(4, 3, 1.0, 1.0));
    CellEntry out = entry(9, 9, 7.0, 7.0, 7.0);
    out.lowerLevel = 42.0;
    out.section = 5;
    for (int index : {-1, 1}) {
        gridCellGetEntry(kBoundary, CellPart::Crossing, index, cell_, out);
        EXPECT_EQ(out.item, -1);
        EXPECT_EQ(out.segment, -1);
        EXPECT_EQ(out.side, -1);
        EXPECT_EQ(out.point.x, 0.0);
        EXPECT_EQ(out.point.z, 0.0);
        EXPECT_EQ(out.lowerLevel, 42.0);
        EXPECT_EQ(out.section, 5);
    }
    // The node part is empty although the list holds an entry.
    out.item = 3;
    gridCellGetEntry(kBoundary, CellPart::Node, 0, cell_, out);
    EXPECT_EQ(out.item, -1);
    // A kind a cell does not keep reads as empty and ignores insertions.
    gridCellAddEntry(99, CellPart::Crossing, cell_, entry(1, 1, 0, 0));
    EXPECT_EQ(gridCellCrossingCount(99, cell_), 0);
    gridCellGetEntry(99, CellPart::Crossing, 0, cell_, out);
    EXPECT_EQ(out.item, -1);
}

TEST_F(GridCellTest, RemovingACrossingClosesTheGapOverTheNodes) {
    gridCellAddEntry(kRoads, CellPart::Crossing, cell_, entry(1, 1, 0.0, 0.1));
    gridCellAddEntry(kRoads, CellPart::Crossing, cell_, entry(1, 2, 0.0, 0.2));
    gridCellAddEntry(kRoads, CellPart::Node, cell_, entry(1, 30, 0.5, 0.5));
    gridCellRemoveEntry(kRoads, CellPart::Crossing, 0, cell_);
    EXPECT_EQ(segments(kRoads, CellPart::Crossing), (std::vector<int>{2}));
    EXPECT_EQ(segments(kRoads, CellPart::Node), (std::vector<int>{30}));
    EXPECT_EQ(handleEntries(kRoads), 3);  // the Handle keeps its size
    gridCellRemoveEntry(kRoads, CellPart::Node, 0, cell_);
    gridCellRemoveEntry(kRoads, CellPart::Node, 0, cell_);  // nothing left to remove
    EXPECT_EQ(gridCellNodeCount(kRoads, cell_), 0);
    EXPECT_EQ(segments(kRoads, CellPart::Crossing), (std::vector<int>{2}));
}

TEST_F(GridCellTest, CountFindPutAndClear) {
    gridCellAddEntry(kPlateauGroup, CellPart::Crossing, cell_, entry(2, 1, 0.0, 0.1));
    gridCellAddEntry(kPlateauGroup, CellPart::Crossing, cell_, entry(3, 1, 0.0, 0.2));
    gridCellAddEntry(kPlateauGroup, CellPart::Crossing, cell_, entry(2, 4, 0.0, 0.3));
    EXPECT_EQ(gridCellCountCrossingsOf(kPlateauGroup, 2, cell_), 2);
    EXPECT_EQ(gridCellCountNodesOf(kPlateauGroup, 2, cell_), 0);
    CellEntry out;
    gridCellFindEntryOf(kPlateauGroup, CellPart::Crossing, 2, 1, cell_, out);
    EXPECT_EQ(out.segment, 4);
    gridCellFindEntryOf(kPlateauGroup, CellPart::Crossing, 2, 2, cell_, out);
    EXPECT_EQ(out.item, -1);

    gridCellPutEntry(kPlateauGroup, CellPart::Crossing, 1, cell_, entry(8, 8, 1, 1));
    gridCellPutEntry(kPlateauGroup, CellPart::Crossing, 3, cell_, entry(9, 9, 1, 1));  // past the part
    EXPECT_EQ(segments(kPlateauGroup, CellPart::Crossing), (std::vector<int>{1, 8, 4}));

    gridCellAddEntry(kBlockModelParts, CellPart::Crossing, cell_, entry(1, 1, 0, 0));
    gridCellSetState(cell_, GridCellState::Crossed);
    gridCellClearLists(cell_, false);
    EXPECT_EQ(gridCellCrossingCount(kPlateauGroup, cell_), 0);
    EXPECT_EQ(handleEntries(kPlateauGroup), 0);
    EXPECT_EQ(gridCellCrossingCount(kBlockModelParts, cell_), 1);  // kept without the flag
    EXPECT_EQ(gridCellState(cell_), GridCellState::Crossed);
    gridCellClearKind(kBlockModelParts, cell_);
    EXPECT_EQ(gridCellCrossingCount(kBlockModelParts, cell_), 0);

    // A reset count leaves the entries; the next insertion overwrites them.
    gridCellAddEntry(kRoads, CellPart::Crossing, cell_, entry(1, 1, 0, 0));
    gridCellResetCrossingCount(kRoads, cell_);
    EXPECT_EQ(gridCellCrossingCount(kRoads, cell_), 0);
    EXPECT_EQ(handleEntries(kRoads), 1);
    gridCellAddEntry(kRoads, CellPart::Crossing, cell_, entry(1, 1, 0, 0));  // no longer a duplicate
    EXPECT_EQ(gridCellCrossingCount(kRoads, cell_), 1);
}

TEST_F(GridCellTest, ACellThatKeepsItsRoomReadsOnlyWhatWasAddedSinceTheClear) {
    cell_.keepsRoom = true;
    for (int s : {1, 2, 3}) gridCellAddEntry(kRoads, CellPart::Crossing, cell_, entry(1, s, 0.0, 0.1 * s));
    gridCellAddEntry(kRoads, CellPart::Node, cell_, entry(1, 40, 0.5, 0.5));
    gridCellClearLists(cell_, true);
    EXPECT_EQ(handleEntries(kRoads), 4);  // the room stays
    EXPECT_EQ(gridCellCrossingCount(kRoads, cell_), 0);
    EXPECT_EQ(gridCellNodeCount(kRoads, cell_), 0);
    // The entries left in the room are neither read nor duplicates.
    gridCellAddEntry(kRoads, CellPart::Node, cell_, entry(1, 41, 0.0, 0.1));
    gridCellAddEntry(kRoads, CellPart::Crossing, cell_, entry(1, 2, 0.0, 0.2));
    EXPECT_EQ(segments(kRoads, CellPart::Crossing), (std::vector<int>{2}));
    EXPECT_EQ(segments(kRoads, CellPart::Node), (std::vector<int>{41}));
    CellEntry out;
    gridCellGetEntry(kRoads, CellPart::Crossing, 1, cell_, out);
    EXPECT_EQ(out.item, -1);
    EXPECT_EQ(handleEntries(kRoads), 4);
    // Past its room the list grows as any other.
    for (int s : {5, 6, 7}) gridCellAddEntry(kRoads, CellPart::Crossing, cell_, entry(1, s, 0.0, 0.1 * s));
    EXPECT_EQ(handleEntries(kRoads), 5);
    EXPECT_EQ(segments(kRoads, CellPart::Crossing), (std::vector<int>{2, 5, 6, 7}));
    EXPECT_EQ(segments(kRoads, CellPart::Node), (std::vector<int>{41}));
}

TEST_F(GridCellTest, AFullPartDropsFurtherEntries) {
    int first = 0;
#ifdef LUMBRIX_SANITIZED_BUILD
    // Every insertion grows the Handle by one entry, and the sanitizers'
    // allocator copies the whole block on every growth: filling the list one
    // entry at a time took minutes there.  Under the sanitizers the list is
    // given the entries the first insertions would have made, one short of
    // its limit, and the insertions below reach the limit and pass it.
    first = kMaxCellPartEntries - 1;
    for (int i = 0; i < kGridCellKindCount; ++i) {
        if (kGridCellKinds[i] != kBlockModelParts) continue;
        CellEntryList& list = cell_.lists[i];
        setHandleSize(list.entries, first * static_cast<int>(sizeof(CellEntry)));
        for (int k = 0; k < first; ++k) handleData<CellEntry>(list.entries)[k] = entry(1, 0, k, 0);
        list.nodeCount = static_cast<std::int16_t>(first);
    }
    ASSERT_EQ(gridCellNodeCount(kBlockModelParts, cell_), first);
#endif
    for (int i = first; i < kMaxCellPartEntries + 2; ++i)
        gridCellAddEntry(kBlockModelParts, CellPart::Node, cell_, entry(1, 0, i, 0));
    EXPECT_EQ(gridCellNodeCount(kBlockModelParts, cell_), kMaxCellPartEntries);
    EXPECT_EQ(handleEntries(kBlockModelParts), kMaxCellPartEntries);
}

TEST_F(GridCellTest, CoincidentCrossingTakesTheNodesPoint) {
    CellEntry crossing = entry(4, 2, 5.0, 1.0, 3.0);
    CellEntry node = entry(4, 6, 5.0 + 4e-9, 1.0, 7.5);
    CellEntry otherItem = entry(5, 2, 5.0, 1.0, 3.0);
    gridCellAddEntry(kPlateauGroup, CellPart::Crossing, cell_, crossing);
    gridCellAddEntry(kPlateauGroup, CellPart::Crossing, cell_, otherItem);
    gridCellAddEntry(kPlateauGroup, CellPart::Node, cell_, node);
    gridCellMarkCoincident(cell_);
    CellEntry c, n, o;
    gridCellGetEntry(kPlateauGroup, CellPart::Crossing, 0, cell_, c);
    gridCellGetEntry(kPlateauGroup, CellPart::Crossing, 1, cell_, o);
    gridCellGetEntry(kPlateauGroup, CellPart::Node, 0, cell_, n);
    EXPECT_EQ(c.coincident, 1);
    EXPECT_EQ(n.coincident, 1);
    EXPECT_EQ(c.point.z, 7.5);
    EXPECT_EQ(c.point.x, node.point.x);
    EXPECT_EQ(o.coincident, 0);
    EXPECT_EQ(o.point.z, 3.0);
}

}  // namespace

namespace {

// A copied boundary cell carries the counts of lists whose entries it does
// not hold: reading them gives nothing rather than bytes past the Handle.
TEST(GridCellCountsWithoutEntriesTest, ReadAsEmpty) {
    GridCell cell;
    gridCellInit(cell);
    CellEntryList& roads = cell.lists[6];
    ASSERT_EQ(kGridCellKinds[6], 22);
    roads.crossingCount = 3;
    roads.nodeCount = 2;
    CellEntry out;
    gridCellGetEntry(22, CellPart::Crossing, 1, cell, out);
    EXPECT_EQ(out.item, -1);
    EXPECT_EQ(gridCellCountCrossingsOf(22, 0, cell), 0);
    gridCellFindEntryOf(22, CellPart::Node, 0, 0, cell, out);
    EXPECT_EQ(out.item, -1);
    gridCellMarkCoincident(cell);
    gridCellRemoveEntry(22, CellPart::Crossing, 0, cell);
    EXPECT_EQ(gridCellCrossingCount(22, cell), 3);  // nothing stored to remove
    // An insertion grows the Handle to the counts plus the new entry.
    CellEntry e;
    e.item = 4;
    gridCellAddEntry(22, CellPart::Node, cell, e);
    EXPECT_EQ(gridCellNodeCount(22, cell), 3);
    EXPECT_EQ(getHandleSize(roads.entries), 6 * static_cast<int>(sizeof(CellEntry)));
    gridCellFindEntryOf(22, CellPart::Node, 4, 0, cell, out);
    EXPECT_EQ(out.item, 4);
    gridCellRelease(cell);
}

}  // namespace
