// A document for the tests of deletion, undo and selection: the insertion
// document (serial 1, nothing drawn on insertion, tiles over (0,0)-(80,60))
// with the drawing recorder cleared, and short ways to reach the records.
#pragma once

#include "drawing_recorder.h"
#include "insertion_fixture.h"

#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"

class EditDocumentTest : public InsertionDocumentTest {
protected:
    EditDocumentTest() : InsertionDocumentTest(false) {}

    void SetUp() override {
        InsertionDocumentTest::SetUp();
        drawing_recorder::clear();
    }

    // The tests that make the default layers leave their table to be freed
    // here; the next test starts with no layer table at all.
    void TearDown() override {
        freeLayers();
        InsertionDocumentTest::TearDown();
    }

    LineItem& lineAt(int i) { return *tableRecord<LineItem>(doc_.lines, i); }
    CircleItem& circleAt(int i) { return *tableRecord<CircleItem>(doc_.circles, i); }
    VertexListItem& vertexListAt(int i) { return *tableRecord<VertexListItem>(doc_.vertexLists, i); }
    PointItem& pointAt(int i) { return *doc_.points.storage.elementAt(i); }
    DBText& textAt(int i) { return *doc_.texts.storage.elementAt(i); }

    // Inserts a line from (x, 1) to (x + 1, 2) in a new operation; its index.
    int insertLineOperation(double x, ItemState state = StateNormal) {
        newOperationSerial();
        LineItem l = line(x);
        l.header.state = state;
        return insertItem(Kind::Line, &l.header);
    }

    // Inserts a copy of the record; its index.
    template <class T>
    int insertRecord(T record) {
        return insertItem(record.header.kind, &record.header);
    }

    // A point with the sub-kind flags at (x, y, z).
    static PointItem point(double x, double y, double z, std::uint32_t flags) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.position = {x, y, z};
        p.props.flags = flags;
        return p;
    }

    int insertPoint(double x, double y, double z, std::uint32_t flags) {
        PointItem p = point(x, y, z, flags);
        return insertItem(Kind::Point, &p.header);
    }
};
