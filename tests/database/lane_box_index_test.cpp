// The box index of the lane table answers as a pass over every lane would,
// while lanes are stored, deleted, undone, rolled back and moved.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "element_set_fixture.h"

#include "database/drawing_shift.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "geometry/element_list.h"
#include "roads/crossing_creation.h"
#include "roads/lane_box_index.h"

namespace {

class LaneBoxIndexTest : public LaneCutTest {
protected:
    // The live lanes whose bounds meet the box within 1e-8, read lane by
    // lane.
    std::vector<std::int32_t> fullScan(const double box[4]) {
        std::vector<std::int32_t> slots;
        for (int i = 0; i < laneCount(); ++i) {
            const DBLane* l = laneAt(i);
            if (l->header.state <= 0) continue;
            const double* b = l->bounds;
            if (b[0] <= box[2] + 1e-8 && box[0] <= b[2] + 1e-8 && b[1] <= box[3] + 1e-8 &&
                box[1] <= b[3] + 1e-8)
                slots.push_back(i);
        }
        return slots;
    }
    // Random boxes in the square from `from` to `to`, up to `maxSize` wide,
    // asked of an index and of a full scan.
    template <class Near, class Scan>
    static void expectSameAnswers(std::mt19937& rng, double from, double to, double maxSize, Near near,
                                  Scan scan, const char* when) {
        std::uniform_real_distribution<double> at(from, to);
        std::uniform_real_distribution<double> size(0, maxSize);
        for (int q = 0; q < 30; ++q) {
            const double x = at(rng), y = at(rng);
            // Now and then a box far larger than the cells.
            const double s = q % 10 == 9 ? 5000.0 : size(rng);
            const double box[4] = {x, y, x + s, y + s};
            std::vector<std::int32_t> found;
            near(box, found);
            EXPECT_EQ(found, scan(box)) << when << " query " << q;
        }
    }
    void expectSameAsFullScan(std::mt19937& rng, const char* when) {
        expectSameAnswers(
            rng, -50, 350, 80, lanesNear, [this](const double* box) { return fullScan(box); }, when);
    }
    // A lane of one straight segment from p to q, stored as it is.
    int storeLane(std::int32_t id, Point3D p, Point3D q) {
        DBLaneSegment s = straight(id, p, q, 4.0);
        EXPECT_TRUE(s.calcBounds());
        DBLane lane = laneFrom({s});
        return insertItem(Kind::Lane, &lane.header);
    }
};

TEST_F(LaneBoxIndexTest, AnswersAsAFullScanThroughInsertsDeletesUndoRollbackAndMoves) {
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> coord(0, 300);
    std::uniform_real_distribution<double> step(-60, 60);
    auto randomLane = [&](std::int32_t id) {
        const Point3D p{coord(rng), coord(rng), 0};
        Point3D q{p.x + step(rng), p.y + step(rng), 0};
        // Now and then a lane over many cells.
        if (id % 17 == 0) q = {p.x + 900, p.y + 700, 0};
        return storeLane(id, p, q);
    };
    std::vector<std::int32_t> none;
    const double everywhere[4] = {-1e6, -1e6, 1e6, 1e6};
    lanesNear(everywhere, none);
    EXPECT_TRUE(none.empty());

    std::int32_t id = 1;
    for (int round = 0; round < 6; ++round) {
        newOperationSerial();
        for (int k = 0; k < 25; ++k) ASSERT_GE(randomLane(id++), 0);
        expectSameAsFullScan(rng, "after inserts");
        // Some go, in an operation of their own.
        newOperationSerial();
        for (int i = round; i < laneCount(); i += 4)
            if (laneAt(i)->header.state > 0) deleteItem(Kind::Lane, i, true);
        expectSameAsFullScan(rng, "after deletes");
        if (round % 2 == 0) {
            undoRedoLastOperation();
            expectSameAsFullScan(rng, "after undo");
        }
        // A few more, rolled back at once.
        newOperationSerial();
        for (int k = 0; k < 3; ++k) ASSERT_GE(randomLane(id++), 0);
        rollbackOperation();
        expectSameAsFullScan(rng, "after rollback");
    }
    // Freed slots are taken again by new lanes elsewhere.
    newOperationSerial();
    for (int k = 0; k < 40; ++k) ASSERT_GE(randomLane(id++), 0);
    expectSameAsFullScan(rng, "after reuse");
    // The whole drawing moves.
    ASSERT_TRUE(shiftDrawing(37.5, -12.25));
    expectSameAsFullScan(rng, "after a shift");
}

// The insertion of lanes one by one, each pairing with its neighbours from
// the index and marking overlaps near it, ends with the marks a pass over
// every lane gives, and refuses the lanes that run over a stored one.
TEST_F(LaneBoxIndexTest, InsertionNearTheIndexMatchesAPassOverEveryLane) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> coord(0, 120);
    std::uniform_real_distribution<double> step(-25, 25);
    int refused = 0;
    int refusedAtCrossings = 0;
    int stored = 0;
    for (std::int32_t i = 0; i < 60; ++i) {
        const Point3D p{coord(rng), coord(rng), 0};
        const Point3D q{p.x + step(rng), p.y + step(rng), 0};
        DBLaneSegment s = straight(i + 1, p, q, 3.0);
        if (!s.calcBounds()) continue;
        DBLane lane = laneFrom({s});
        // What a pass over every stored lane says of the new one.
        bool overlapsStored = false;
        for (int k = 0; k < laneCount(); ++k)
            if (laneAt(k)->header.state > 0 && lanesOverlap(lane, *laneAt(k))) overlapsStored = true;
        const int index = insertLane(lane);
        // A lane over a stored one is refused; any other refusal comes from
        // crossings that could not be built where it meets stored lanes.
        if (overlapsStored) {
            EXPECT_LT(index, 0) << "lane " << i;
        } else if (index < 0) {
            EXPECT_NE(roadErrorCode, 0) << "lane " << i;
            // The refused lane leaves no stored crossing marked.
            for (int k = 0; k < doc_.crossings.count; ++k) {
                const DBCrossing* c = keyedTableRecord<DBCrossing>(doc_.crossings, k);
                if (c && c->header.state > 0) {
                    EXPECT_EQ(c->props.flags & (CrossingFlag::TakenIn | CrossingFlag::Rebuilding), 0u)
                        << "lane " << i;
                }
            }
            ++refusedAtCrossings;
        }
        (index < 0 ? refused : stored)++;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(refusedAtCrossings, 0);
    EXPECT_GT(stored, 10);
    expectMarksOfAFullPass();
}

}  // namespace

namespace {

// The live crossings whose bounds meet the box within 1e-8, read one by one.
std::vector<std::int32_t> crossingFullScan(const KeyedRecordTable& table, const double box[4]) {
    std::vector<std::int32_t> slots;
    for (int i = 0; i < table.count; ++i) {
        const DBCrossing* c = keyedTableRecord<DBCrossing>(table, i);
        if (!c || c->header.state <= 0) continue;
        const double* b = c->bounds;
        if (b[0] <= box[2] + 1e-8 && box[0] <= b[2] + 1e-8 && b[1] <= box[3] + 1e-8 && box[1] <= b[3] + 1e-8)
            slots.push_back(i);
    }
    return slots;
}

// The crossings made as lanes go in, merge, go and come back through Undo,
// and move with the drawing: the crossing index answers as a full scan.
TEST_F(LaneBoxIndexTest, TheCrossingIndexAnswersAsAFullScan) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> coord(0, 150);
    std::uniform_real_distribution<double> step(-40, 40);
    auto expectSame = [&](const char* when) {
        expectSameAnswers(
            rng, -20, 170, 30, crossingsNear,
            [this](const double* box) { return crossingFullScan(doc_.crossings, box); }, when);
    };
    for (std::int32_t i = 0; i < 40; ++i) {
        const Point3D p{coord(rng), coord(rng), 0};
        DBLaneSegment s = straight(i + 1, p, {p.x + step(rng), p.y + step(rng), 0}, 3.0);
        if (!s.calcBounds()) continue;
        insertLane(laneFrom({s}));
        if (i % 10 == 9) undoRedoLastOperation();
    }
    int live = 0;
    for (int k = 0; k < doc_.crossings.count; ++k)
        live += keyedTableRecord<DBCrossing>(doc_.crossings, k)->header.state > 0;
    ASSERT_GT(live, 5);
    expectSame("after inserts");
    newOperationSerial();
    for (int i = 0; i < laneCount(); i += 3)
        if (laneAt(i)->header.state > 0) {
            ElementList gone(5, 5);
            ASSERT_TRUE(gone.appendRecord(&laneAt(i)->header, i));
            gone.markDeleted();
            insertElements(gone);
        }
    expectSame("after clearing lanes");
    undoRedoLastOperation();
    expectSame("after undo");
    ASSERT_TRUE(shiftDrawing(-12.5, 40.0));
    expectSame("after a shift");
}

}  // namespace
