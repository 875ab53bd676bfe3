/*
 * Checks how records are read back from the document database by kind and index, how they are
 * found by key, and how a table lock affects growth. The fixture puts its own DocumentRecord
 * behind the global currentDocument, which has to be in place before the database is initialised.
 * Tests then fill tables through DBaseInsert, or write a table's storage directly when they need
 * chosen ids and states. The category test at the end is a plain TEST because it needs no
 * document.
 */
#include <gtest/gtest.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/record_access.h"

namespace {

class RecordAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        currentDocument = &doc_;
        initDocumentDatabase();
        doc_.currentSerial = 1;
        // drawOnInsert is a global, so its old value is kept here and put back in TearDown;
        // otherwise the setting would leak into later tests.
        saved_ = drawOnInsert;
        drawOnInsert = false;
    }
    void TearDown() override {
        // The release comes while currentDocument still points at doc_; the pointer is cleared
        // afterwards because doc_ dies with the fixture.
        releaseDocumentDatabase();
        currentDocument = nullptr;
        drawOnInsert = saved_;
    }
    int insertCircle(ItemKind kind, double r) {
        CircleItem c;
        c.header.kind = kind;
        c.radius = r;
        long flag = 0;
        return static_cast<int>(DBaseInsert(&c.header, flag));
    }
    DocumentRecord doc_;
    bool saved_ = true;
};

void expectAbsentHeader(const ItemHeader& h) {
    EXPECT_EQ(h.kind, 0);
    EXPECT_EQ(h.state, -1);
    EXPECT_EQ(h.serial, 0);
    EXPECT_EQ(h.linkId, -1);
    EXPECT_EQ(h.itemId, -1);
    EXPECT_EQ(h.tileMaskLow, 0u);
    EXPECT_EQ(h.tileMaskHigh, 0u);
    EXPECT_EQ(h.reserved2, 0);
}

TEST_F(RecordAccessTest, HeaderOfAbsentOrUnservedRecordsGivesDefaults) {
    ASSERT_EQ(insertCircle(Kind::Circle, 3), 0);
    ASSERT_EQ(insertCircle(Kind::Arc, 4), 1);
    ItemHeader h;
    // Both inserts went into one table, at indexes 0 and 1, so {5, 2} is the first index past the
    // end and {5, -1} lies below the start.
    const struct {
        ItemKind kind;
        int index;
    } absent[] = {{4, 0}, {3, 0}, {5, 2}, {5, -1}, {2, 0}, {1, 0}, {12, 0}};
    for (const auto& c : absent) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.index);
        EXPECT_EQ(getItemHeader(h, c.kind, c.index), &h);
        expectAbsentHeader(h);
    }
    getItemHeader(h, 5, 0);  // kind 5 reaches the shared circle table
    EXPECT_EQ(h.kind, Kind::Circle);
    EXPECT_EQ(h.itemId, 1);
    getItemHeader(h, 5, 1);
    EXPECT_EQ(h.kind, Kind::Arc);
    EXPECT_EQ(h.serial, 1);

    PropertyBlock p;
    // Starts from a value other than the default, so the 111 below proves that the call overwrote
    // the block.
    p.layerId = 5;
    getItemProperties(p, 12, 0);
    EXPECT_EQ(p.layerId, 111);
    EXPECT_EQ(p.colour, 1);
}

TEST_F(RecordAccessTest, LockingAroundReadsLeavesPointTableGrowable) {
    ItemHeader h;
    getItemHeader(h, Kind::Point, 0);  // empty table, locked and unlocked
    getItemHeader(h, Kind::Point, 0);
    for (int i = 0; i < 150; ++i) {
        PointItem p;
        p.header.kind = Kind::Point;
        long flag = 0;
        ASSERT_EQ(DBaseInsert(&p.header, flag), i);
    }
    getItemHeader(h, Kind::Point, 149);
    EXPECT_EQ(h.kind, Kind::Point);
    lockKindTable(Kind::Point);
    PointItem held;
    held.header.kind = Kind::Point;
    for (int i = 150; i < 400; ++i) {
        long flag = 0;
        if (DBaseInsert(&held.header, flag) < 0) {
            EXPECT_EQ(flag, 2);  // growth refused while a walk holds the lock
            break;
        }
        // The table's capacity is not assumed: inserts may go on using spare room, but one must be
        // refused by i = 399 at the latest, or this assertion fails.
        ASSERT_LT(i, 399) << "locked table grew";
    }
    unlockKindTable(Kind::Point);
    lockKindTable(Kind::TextVariant);  // does nothing
    unlockKindTable(Kind::TextVariant);
}

TEST_F(RecordAccessTest, FindItemByKeyAndItemKey) {
    EXPECT_EQ(findItemByKey(8, 17, false), 17);
    EXPECT_EQ(findItemByKey(Kind::Line, 1, true), -1);
    EXPECT_EQ(getItemKey(3, 5), 0);
    EXPECT_EQ(getItemKey(8, 5), 5);
    EXPECT_EQ(getItemKey(Kind::Line, 0), -1);
}

TEST_F(RecordAccessTest, FindItemByKeySkipsDeletedUnlessAsked) {
    // Three boundary records in the table: ids 7 (deleted), 7 (live), 9.
    RecordTable& t = doc_.boundaries;
    // Writing the rows directly allows a duplicate id and a deleted state; it relies on the
    // storage already having room for three records.
    t.count = 3;
    BoundaryItem* b = handleData<BoundaryItem>(t.storage);
    const struct {
        std::int32_t id;
        ItemState state;
    } rows[] = {{7, StateDeleted}, {7, StateNormal}, {9, StateNormal}};
    for (int i = 0; i < 3; ++i) {
        b[i] = BoundaryItem{};
        b[i].header.kind = Kind::SiteBoundary;
        b[i].header.itemId = rows[i].id;
        b[i].header.state = rows[i].state;
    }
    // Id 7 gives index 1 when the deleted row 0 is skipped and index 0 when it counts. Kind 3
    // searches the same table as kind 30, while Road does not see these rows.
    const struct {
        ItemKind kind;
        int key;
        bool deleted;
        int index;
    } cases[] = {
        {30, 7, false, 1}, {30, 7, true, 0},  {3, 7, false, 1},
        {30, 9, false, 2}, {30, 8, true, -1}, {Kind::Road, 7, true, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findItemByKey(c.kind, c.key, c.deleted), c.index)
            << c.kind << " " << c.key << " " << c.deleted;
}

TEST(RecordAccess, SelectionCategories) {
    const struct {
        ItemKind kind;
        int category;
    } cases[] = {
        {1, 4},   {2, 15},  {4, 17}, {5, 17},  {10, 17}, {6, 21},  {21, 21}, {9, 16}, {11, 19}, {14, 22},
        {15, 23}, {16, 23}, {17, 3}, {22, 10}, {23, 11}, {24, 13}, {25, 8},  {26, 9}, {27, 20}, {28, 5},
        {30, 2},  {34, 12}, {8, 0},  {3, 0},   {12, 0},  {13, 0},  {31, 0},  {0, 0},  {99, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(selectionCategoryOfKind(c.kind), c.category) << c.kind;
}

}  // namespace
