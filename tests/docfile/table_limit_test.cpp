// One limit for the records of a table: insertion stops at it and the reader
// takes a table that full, so a document the program saved opens again.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "database/item_insertion.h"
#include "docfile/table_readers.h"
#include "reader_fixture.h"

namespace {

class TableLimitTest : public ReaderDocumentTest {};

TEST_F(TableLimitTest, InsertionStopsAtTheLimitTheReaderTakes) {
    static_assert(kMaxTableCount == kMaxTableRecords);
    // All but the last record are put straight into the table: a million
    // insertions would take seconds.
    const std::int32_t filled = kMaxTableRecords - 1;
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

}  // namespace
