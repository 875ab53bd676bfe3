// 3D points restyled in place: Undo puts back the old flags word and pen,
// Redo the new ones, a rollback the old ones for good; a full point table
// can be restyled as a whole, since no record is copied.
#include <gtest/gtest.h>

#include "edit_fixture.h"

#include "database/item_deletion.h"
#include "database/operation_serials.h"
#include "database/point_restyles.h"

namespace {

using drawing_recorder::redraws;

class PointRestylesTest : public EditDocumentTest {
protected:
    static constexpr std::uint32_t kNew = 0x40040u;

    // n points with flags 0x40040 | i % 7 (new, with the change bit the
    // insertion would set) and pen i % 5, stored by an operation of their own.
    void insertPoints(int n) {
        newOperationSerial();
        for (int i = 0; i < n; ++i) {
            PointItem p = point(i, 2.0 * i, 0.5 * i, kNew | static_cast<std::uint32_t>(i % 7));
            p.props.colour = i % 5;
            ASSERT_EQ(insertItem(Kind::Point, &p.header), i);
        }
    }
    void expectWords(int i, std::uint32_t flags, std::int32_t pen) {
        EXPECT_EQ(pointAt(i).props.flags, flags) << i;
        EXPECT_EQ(pointAt(i).props.colour, pen) << i;
    }
};

TEST_F(PointRestylesTest, UndoRestoresTheOldWordsAndRedoTheNewWithTheRecordsInTheirSlots) {
    insertPoints(4);
    const std::int32_t serialBefore = pointAt(2).header.serial;
    newOperationSerial();
    drawing_recorder::clear();
    ASSERT_TRUE(restylePoint(2, 0x20080u, 9));
    EXPECT_FALSE(restylePoint(7, 0x20080u, 9));  // no such point
    expectWords(2, 0x20080u, 9);
    EXPECT_EQ(doc_.points.count, 4);  // nothing was copied
    EXPECT_EQ(pointAt(2).header.serial, serialBefore);
    EXPECT_EQ(redraws(Kind::Point, 2, 0), 1);  // erased with the old pen
    undoRedoLastOperation();
    expectWords(2, kNew | 2u, 2);
    EXPECT_EQ(pointAt(2).header.state, StateNormal);
    undoRedoLastOperation();
    expectWords(2, 0x20080u, 9);
    undoRedoLastOperation();
    expectWords(2, kNew | 2u, 2);
    // Untouched points never change.
    for (int i : {0, 1, 3}) expectWords(i, kNew | static_cast<std::uint32_t>(i % 7), i % 5);
}

TEST_F(PointRestylesTest, APointRestyledTwiceIsUndoneToItsFirstWords) {
    insertPoints(3);
    newOperationSerial();
    ASSERT_TRUE(restylePoint(1, 0x20081u, 7));
    ASSERT_TRUE(restylePoint(1, 0x10082u, 8));
    undoRedoLastOperation();
    expectWords(1, kNew | 1u, 1);
    undoRedoLastOperation();
    expectWords(1, 0x10082u, 8);
}

TEST_F(PointRestylesTest, RollbackRestoresForGoodAndANewOperationCannotUndoAnOldRestyle) {
    insertPoints(3);
    newOperationSerial();
    ASSERT_TRUE(restylePoint(0, 0x20080u, 9));
    // The operation also deletes the restyled point: rollback brings it back
    // with its old words.
    deleteItem(Kind::Point, 0, true);
    rollbackOperation();
    EXPECT_EQ(pointAt(0).header.state, StateNormal);
    expectWords(0, kNew, 0);
    EXPECT_TRUE(doc_.pointRestyles.entries.empty());

    newOperationSerial();
    ASSERT_TRUE(restylePoint(1, 0x20080u, 9));
    newOperationSerial();
    // The journal stays with its operation while the newer one may still
    // give its serial back.
    EXPECT_EQ(doc_.pointRestyles.serial, doc_.currentSerial - 1);
    undoRedoLastOperation();  // undoes the empty newer operation only
    expectWords(1, 0x20080u, 9);
    newOperationSerial();
    EXPECT_TRUE(doc_.pointRestyles.entries.empty());
}

// An operation that gives its serial back leaves the restyles of the one
// before it to Undo.
TEST_F(PointRestylesTest, AnOperationGivingItsSerialBackLeavesTheRestylesToUndo) {
    insertPoints(3);
    newOperationSerial();
    ASSERT_TRUE(restylePoint(1, 0x20080u, 9));
    newOperationSerial();
    takeBackOperationSerial();
    undoRedoLastOperation();
    expectWords(1, kNew | 1u, 1);
    undoRedoLastOperation();
    expectWords(1, 0x20080u, 9);
}

// Room made ahead in a new operation is that operation's journal, and it
// changes nothing of what Undo and Redo restore.
TEST_F(PointRestylesTest, RoomMadeAheadBelongsToTheNewOperation) {
    insertPoints(3);
    newOperationSerial();
    ASSERT_TRUE(restylePoint(0, 0x20080u, 9));
    newOperationSerial();
    reservePointRestyles(2);
    EXPECT_TRUE(doc_.pointRestyles.entries.empty());
    EXPECT_EQ(doc_.pointRestyles.serial, doc_.currentSerial);
    EXPECT_GE(doc_.pointRestyles.entries.capacity(), 2u);
    ASSERT_TRUE(restylePoint(1, 0x20081u, 7));
    ASSERT_TRUE(restylePoint(2, 0x20082u, 8));
    EXPECT_EQ(doc_.pointRestyles.entries.size(), 2u);
    undoRedoLastOperation();
    expectWords(0, 0x20080u, 9);  // the older operation's restyle stays
    expectWords(1, kNew | 1u, 1);
    expectWords(2, kNew | 2u, 2);
    undoRedoLastOperation();
    expectWords(1, 0x20081u, 7);
    expectWords(2, 0x20082u, 8);
}

TEST_F(PointRestylesTest, AnUndoneDeletionOfARestyledPointBringsItBackWithItsOldWords) {
    insertPoints(2);
    newOperationSerial();
    ASSERT_TRUE(restylePoint(1, 0x20080u, 9));
    deleteItem(Kind::Point, 1, true);
    undoRedoLastOperation();
    EXPECT_EQ(pointAt(1).header.state, StateNormal);
    expectWords(1, kNew | 1u, 1);
    undoRedoLastOperation();
    EXPECT_LE(pointAt(1).header.state, 0);
    expectWords(1, 0x20080u, 9);
}

// A table filled to its limit of live points: the conversion of every point
// needs no free slot, and Undo gives every point its words back. A million
// restyles take most of a minute under the sanitizers, so the release build
// alone runs this check.
#ifndef LUMBRIX_SANITIZED_BUILD
TEST_F(PointRestylesTest, AFullPointTableIsRestyledAndUndoneAsAWhole) {
    const int n = kMaxArrayElements;
    ASSERT_TRUE(doc_.points.storage.resize(n));
    newOperationSerial();
    for (int i = 0; i < n; ++i) {
        PointItem& p = pointAt(i);
        p.header.kind = Kind::Point;
        p.header.state = StateNormal;
        p.header.itemId = i + 1;
        p.header.serial = doc_.currentSerial;
        p.props.flags = 0x40000u | static_cast<std::uint32_t>(i & 0xF);
        p.props.colour = i % 11;
    }
    doc_.points.count = n;
    PointItem extra = point(1, 1, 1, 0x40000u);
    EXPECT_LT(insertItem(Kind::Point, &extra.header), 0);  // the table is full
    newOperationSerial();
    int restyled = 0;
    for (int i = 0; i < n; ++i) restyled += restylePoint(i, (pointAt(i).props.flags & 0xFFBFu) | 0x20080u, 3);
    EXPECT_EQ(restyled, n);
    EXPECT_EQ(doc_.points.count, n);
    undoRedoLastOperation();
    int restored = 0;
    for (int i = 0; i < n; ++i)
        restored += pointAt(i).props.flags == (0x40000u | static_cast<std::uint32_t>(i & 0xF)) &&
                    pointAt(i).props.colour == i % 11 && pointAt(i).header.state == StateNormal;
    EXPECT_EQ(restored, n);
    undoRedoLastOperation();
    int taken = 0;
    for (int i = 0; i < n; ++i)
        taken += pointAt(i).props.flags == (0x20080u | static_cast<std::uint32_t>(i & 0xF)) &&
                 pointAt(i).props.colour == 3;
    EXPECT_EQ(taken, n);
}
#endif

}  // namespace
