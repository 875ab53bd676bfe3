// The changed-point and changed-contour lists as the edits fill them: one
// live entry per item id, the refusals, the growth, and the contour
// drawing's stamp with its undo.
#include <gtest/gtest.h>

#include "database/operation_serials.h"
#include "database/change_records.h"
#include "terrain/changed_lists.h"
#include "tools_fixture.h"

namespace {

class ChangeRecordsTest : public ToolsDocumentTest {
protected:
    PointItem point(std::int32_t id, double x, std::uint32_t flags) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.header.itemId = id;
        p.props.flags = flags;
        p.position = {x, 0, 0};
        return p;
    }
    // A contour record of one piece (released by the caller).
    void contour(ContourLine& c, std::int32_t id, double level, std::uint32_t flags) {
        initContourLine(&c);
        ContourPiece piece;
        piece.end = {10, 0};
        setContourPiece(&c, 0, piece);
        c.header.itemId = id;
        c.level = level;
        c.props.flags = flags;
    }
    DDynArray<PointItem>& points() { return doc_.changedPoints; }
    DDynArray<ContourLine>& contours() { return doc_.changedContours; }
};

TEST_F(ChangeRecordsTest, PointsKeepOneLiveEntryPerItemIdAndGrowByFive) {
    struct Case {
        std::int32_t id;
        std::uint32_t flags;
        ItemState state;
        bool stored;
    };
    const Case cases[] = {
        {1, 0x10000, 1, true},   {2, 0x20000, 1, true}, {3, 0x40000, 1, false},
        {4, 0x10000, -1, false}, {5, 0, 2, true},       {1, 0x10000, 1, true},
    };
    for (const Case& c : cases) {
        PointItem p = point(c.id, c.id * 10.0 + (c.stored ? 1 : 0), c.flags);
        p.header.state = c.state;
        EXPECT_EQ(recordPointChange(&p), c.stored) << c.id;
    }
    ASSERT_EQ(points()._count, 3);
    EXPECT_EQ(points()._limit, 5);
    EXPECT_EQ(points().elementAt(0)->header.itemId, 1);
    for (int id = 6; id < 9; ++id) {
        const PointItem p = point(id, 0, 0);
        EXPECT_TRUE(recordPointChange(&p));
    }
    EXPECT_EQ(points()._count, 6);
    EXPECT_EQ(points()._limit, 10);
    // A retired entry is not found: the id is appended again.
    points().elementAt(0)->header.state = -1;
    const PointItem again = point(1, 99, 0x10000);
    EXPECT_TRUE(recordPointChange(&again));
    EXPECT_EQ(points()._count, 7);
    EXPECT_EQ(points().elementAt(6)->position.x, 99.0);
}

// The batch finds entries by id through its index from the second record
// on, with the same result as one record at a time.
TEST_F(ChangeRecordsTest, ABatchOverwritesTheEntriesItFindsAndAppendsTheRest) {
    for (std::int32_t id : {4, 7, 9}) {
        const PointItem p = point(id, 1, 0);
        ASSERT_TRUE(recordPointChange(&p));
    }
    PointChangeBatch batch;
    for (std::int32_t id : {7, 8, 4, 8}) EXPECT_TRUE(batch.record(point(id, 50 + id, 0)));
    ASSERT_EQ(points()._count, 4);
    const double expected[] = {54, 57, 1, 58};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(points().elementAt(i)->position.x, expected[i]) << i;
}

TEST_F(ChangeRecordsTest, HandDrawnContoursAreNeverRecordedOthersTakeTheSerial) {
    ContourLine handDrawn, computed;
    contour(handDrawn, 3, 5.0, 0x20000);
    contour(computed, 4, 6.0, 0);
    EXPECT_FALSE(recordContourChange(&handDrawn));
    EXPECT_TRUE(recordContourChange(&computed));
    computed.level = 7.0;
    EXPECT_TRUE(recordContourChange(&computed));
    ASSERT_EQ(contours()._count, 1);
    const ContourLine& entry = *contours().elementAt(0);
    EXPECT_EQ(entry.level, 7.0);
    EXPECT_EQ(entry.header.serial, doc_.currentSerial);
    EXPECT_EQ(entry.pieceCount, 1);
    EXPECT_NE(entry.pieces.elementAt(0), computed.pieces.elementAt(0));
    freeContourLine(&handDrawn);
    freeContourLine(&computed);
}

// A point entry carries the serial of the operation that records it, not
// the serial the point had: Undo of that operation takes the entry back and
// a second Undo gives it again, whether recorded alone or in a batch.
TEST_F(ChangeRecordsTest, UndoTakesBackThePointEntriesOfItsOperation) {
    for (bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batch" : "one");
        newOperationSerial();
        PointItem p = point(batched ? 2 : 1, 5, 0x10000);
        p.header.serial = 1;
        if (batched) {
            PointChangeBatch batch;
            ASSERT_TRUE(batch.record(p));
        } else {
            ASSERT_TRUE(recordPointChange(&p));
        }
        const PointItem& entry = *points().elementAt(points()._count - 1);
        EXPECT_EQ(entry.header.serial, doc_.currentSerial);
        undoRedoLastOperation();
        EXPECT_LT(entry.header.state, 0);
        undoRedoLastOperation();
        EXPECT_EQ(entry.header.state, 1);
    }
}

// An item recorded again by a later operation: the entry of the earlier
// operation stays for Undo, which brings it back exactly (a selected
// point's entry keeps its state 2), and a second Undo gives the new one.
TEST_F(ChangeRecordsTest, UndoOfARecordAgainGivesBackTheEarlierEntry) {
    PointItem first = point(1, 10, 0x10000);
    first.header.state = 2;
    ContourLine older;
    contour(older, 7, 5.0, 0);
    ASSERT_TRUE(recordPointChange(&first));
    ASSERT_TRUE(recordContourChange(&older));
    newOperationSerial();
    PointItem second = point(1, 20, 0x10000);
    ContourLine newer;
    contour(newer, 7, 9.0, 0);
    ASSERT_TRUE(recordPointChange(&second));
    ASSERT_TRUE(recordContourChange(&newer));
    const auto livePoint = [&] {
        const int i = findPointRecordByKey(1, points());
        return i < 0 ? nullptr : points().elementAt(i);
    };
    const auto liveContour = [&] {
        const int i = findContourLineByKey(7, contours());
        return i < 0 ? nullptr : contours().elementAt(i);
    };
    ASSERT_NE(livePoint(), nullptr);
    EXPECT_EQ(livePoint()->position.x, 20.0);
    ASSERT_NE(liveContour(), nullptr);
    EXPECT_EQ(liveContour()->level, 9.0);
    undoRedoLastOperation();
    ASSERT_NE(livePoint(), nullptr);
    EXPECT_EQ(livePoint()->position.x, 10.0);
    EXPECT_EQ(livePoint()->header.state, 2);
    ASSERT_NE(liveContour(), nullptr);
    EXPECT_EQ(liveContour()->level, 5.0);
    EXPECT_EQ(liveContour()->pieceCount, 1);
    undoRedoLastOperation();
    ASSERT_NE(livePoint(), nullptr);
    EXPECT_EQ(livePoint()->position.x, 20.0);
    ASSERT_NE(liveContour(), nullptr);
    EXPECT_EQ(liveContour()->level, 9.0);
    freeContourLine(&older);
    freeContourLine(&newer);
}

// An entry of an earlier operation is retired and a stamped copy appended;
// one of the current operation is only stamped.
TEST_F(ChangeRecordsTest, TheStampRetiresEarlierEntriesAndMarksCurrentOnes) {
    ContourLine older, current;
    contour(older, 1, 5.0, 0);
    contour(current, 2, 6.0, 0);
    ASSERT_TRUE(recordContourChange(&older));
    newOperationSerial();
    ASSERT_TRUE(recordContourChange(&current));
    stampContourChanges(contours());
    ASSERT_EQ(contours()._count, 3);
    const ContourLine* e = contours().elementAt(0);
    EXPECT_EQ(e[0].header.state, -1);
    EXPECT_EQ(e[0].header.serial, doc_.currentSerial);
    EXPECT_EQ(e[1].props.flags & 0x80000u, 0x80000u);
    EXPECT_GT(e[2].header.state, 0);
    EXPECT_EQ(e[2].header.itemId, 1);
    EXPECT_EQ(e[2].props.flags & 0x80000u, 0x80000u);
    EXPECT_EQ(e[2].pieceCount, 1);
    // A second stamp changes nothing.
    stampContourChanges(contours());
    EXPECT_EQ(contours()._count, 3);
    freeContourLine(&older);
    freeContourLine(&current);
}

// A selected contour's entry retired by the stamp comes back selected on
// Undo of the operation that stamped it.
TEST_F(ChangeRecordsTest, UndoOfTheStampGivesBackASelectedEntrySelected) {
    ContourLine selected;
    contour(selected, 1, 5.0, 0);
    selected.header.state = 2;
    ASSERT_TRUE(recordContourChange(&selected));
    newOperationSerial();
    stampContourChanges(contours());
    ASSERT_EQ(contours()._count, 2);
    undoRedoLastOperation();
    EXPECT_EQ(contours().elementAt(0)->header.state, 2);
    EXPECT_LT(contours().elementAt(1)->header.state, 0);
    freeContourLine(&selected);
}

}  // namespace
