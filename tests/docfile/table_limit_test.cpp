// One limit for the records of a table: insertion stops at it and the reader
// takes a table that full, so a document the program saved opens again.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "database/item_insertion.h"
#include "docfile/document_save.h"
#include "docfile/table_readers.h"
#include "reader_fixture.h"

namespace {

class TableLimitTest : public ReaderDocumentTest {
protected:
    // Puts `filled` points straight into the point table: a million
    // insertions would take seconds.
    void fillPoints(std::int32_t filled) {
        DDynArray<PointItem>& storage = doc_.points.storage;
        ASSERT_TRUE(storage.resize(filled));
        storage.setCount(filled);
        PointItem* points = storage.lock();
        for (std::int32_t i = 0; i < filled; ++i) {
            points[i] = PointItem{};
            points[i].header.kind = Kind::Point;
            points[i].header.state = StateNormal;
            points[i].header.itemId = i + 1;
            points[i].position = {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0.0};
        }
        storage.unlock();
        doc_.points.count = filled;
        doc_.points.nextId = filled + 1;
    }
};

TEST_F(TableLimitTest, InsertionStopsAtTheLimitTheReaderTakes) {
    static_assert(kMaxTableCount == kMaxTableRecords);
    // All but the last record are put straight into the table.
    const std::int32_t filled = kMaxTableRecords - 1;
    fillPoints(filled);

    PointItem last;
    last.header.kind = Kind::Point;
    last.position = {-1.0, -2.0, 3.0};
    ASSERT_EQ(insertItem(Kind::Point, &last.header), filled);
    PointItem beyond = last;
    long flag = 0;
    EXPECT_EQ(DBaseInsert(&beyond.header, flag), -1);
    EXPECT_EQ(flag, 2);
    ASSERT_EQ(doc_.points.count, kMaxTableRecords);
}

#ifndef LUMBRIX_SANITIZED_BUILD
// The point table, of the smallest item records, filled to the limit: the
// document the program saves opens again whole.  (A second or so in the
// release build; the 88 MB file is left to the release build alone.)
TEST_F(TableLimitTest, ADocumentWithAFullTableIsSavedAndOpensAgain) {
    fillPoints(kMaxTableRecords);
    const std::string path = streamPath();
    ASSERT_EQ(saveDocumentFile(path.c_str(), false), DocumentSaveResult::Saved);
    newDocument();
    const bool opened = openDocumentFile(path.c_str());
    std::remove(path.c_str());
    ASSERT_TRUE(opened);
    ASSERT_EQ(doc_.points.count, kMaxTableRecords);
    const PointItem* last = doc_.points.storage.elementAt(kMaxTableRecords - 1);
    EXPECT_EQ(last->header.itemId, kMaxTableRecords);
    EXPECT_EQ(last->position.x, static_cast<double>((kMaxTableRecords - 1) % 1000));
    EXPECT_EQ(last->position.y, static_cast<double>((kMaxTableRecords - 1) / 1000));
}
#endif

}  // namespace
