// A run of refused insertions shows the warning box once and counts the run.
#include <gtest/gtest.h>

#include "database/item_insertion.h"
#include "insertion_fixture.h"

namespace {

constexpr const char* kFailureText =
    "type:\tERROR\nfile:\tDbase\nfunction:\tlong DBaseInsert(void *, long &)\n\nmessage:\tfunction failure";

class InsertionRefusalTest : public InsertionDocumentTest {
protected:
    InsertionRefusalTest() : InsertionDocumentTest(false) {}

    static PointItem point(double x) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.position = {x, 1, 0};
        return p;
    }
    // Inserts `count` points while a walker holds the point table at its
    // capacity, so that every one is refused; each must return -1 and flag 2.
    void refusePoints(int count) {
        for (int i = 0; i < count; ++i) {
            PointItem p = point(i);
            long flag = 0;
            ASSERT_EQ(DBaseInsert(&p.header, flag), -1);
            ASSERT_EQ(flag, 2);
        }
    }
    void fillPointTable() {
        const int capacity = doc_.points.storage._limit;
        for (int i = doc_.points.count; i < capacity; ++i) {
            PointItem p = point(i % 70);
            ASSERT_GE(insertItem(Kind::Point, &p.header), 0);
        }
    }
};

TEST_F(InsertionRefusalTest, ARunOfRefusalsWarnsOnceAndCountsTheRun) {
    fillPointTable();
    EXPECT_EQ(insertionRefusalRun(), 0);
    doc_.points.storage.lock();
    refusePoints(250);
    ASSERT_EQ(desktop::messageBoxLog().size(), 1u);
    EXPECT_EQ(desktop::messageBoxLog()[0].text, kFailureText);
    EXPECT_EQ(insertionRefusalRun(), 250);
    doc_.points.storage.unlock();

    // A stored record ends the run: the next refusal warns again.
    PointItem stored = point(3);
    EXPECT_GE(insertItem(Kind::Point, &stored.header), 0);
    EXPECT_EQ(insertionRefusalRun(), 0);
    fillPointTable();
    doc_.points.storage.lock();
    refusePoints(3);
    EXPECT_EQ(desktop::messageBoxLog().size(), 2u);
    EXPECT_EQ(insertionRefusalRun(), 3);

    // So does a new operation, and a refusal of another kind.
    doc_.currentSerial = 2;
    refusePoints(2);
    EXPECT_EQ(desktop::messageBoxLog().size(), 3u);
    EXPECT_EQ(insertionRefusalRun(), 2);
    ItemHeader segment;
    segment.kind = Kind::LaneSegment;
    EXPECT_EQ(insertItem(&segment), -1L);
    EXPECT_EQ(desktop::messageBoxLog().size(), 4u);
    EXPECT_EQ(insertionRefusalRun(), 1);
    refusePoints(1);
    EXPECT_EQ(desktop::messageBoxLog().size(), 5u);
    doc_.points.storage.unlock();
    for (const auto& box : desktop::messageBoxLog()) EXPECT_EQ(box.text, kFailureText);
}

// A kind that is never stored warns once per run as well; a new document
// starts without a run, so its first refusal warns.
TEST_F(InsertionRefusalTest, UnstoredKindWarnsOncePerRunAndPerDocument) {
    for (int i = 0; i < 10; ++i) {
        ItemHeader h;
        h.kind = Kind::Hotspot;
        EXPECT_EQ(insertItem(&h), -1L);
    }
    EXPECT_EQ(desktop::messageBoxLog().size(), 1u);
    EXPECT_EQ(insertionRefusalRun(), 10);
    releaseDocumentDatabase();
    initDocumentDatabase();
    doc_.currentSerial = 1;
    EXPECT_EQ(insertionRefusalRun(), 0);
    ItemHeader h;
    h.kind = Kind::Hotspot;
    EXPECT_EQ(insertItem(&h), -1L);
    EXPECT_EQ(desktop::messageBoxLog().size(), 2u);
}

}  // namespace
