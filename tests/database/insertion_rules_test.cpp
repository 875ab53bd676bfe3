// Insertion: a refused growth leaves the caller's record as it was, feature
// slots released from the cell lists within an operation, the replacement of
// the site boundary under the deletion rules, the exact growth of the array
// tables, and a table refilled behind the slot search's back.
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "insertion_fixture.h"

#include "database/block_model_records.h"
#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/hatch_helpers.h"
#include "database/item_insertion.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "database/text_records.h"
#include "database/tile_index.h"
#include "records/vertex_lists.h"
#include "desktop/message_box.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

class InsertionRulesTest : public InsertionDocumentTest {
protected:
    InsertionRulesTest() : InsertionDocumentTest(false) {}

    static PathItem trianglePath(double x) {
        PathItem p;
        p.header.kind = Kind::Path;
        initPathRecord(&p);
        const Point3D nodes[4] = {{x, 0, 0}, {x + 2, 0, 0}, {x + 1, 2, 0}, {x, 0, 0}};
        setHandleSize(p.nodes, 4 * sizeof(Point3D));
        setHandleSize(p.edgeAngles, 4 * sizeof(double));
        setHandleSize(p.edgeFlags, 4);
        p.nodeCount = 4;
        for (int i = 0; i < 4; ++i) handleData<Point3D>(p.nodes)[i] = nodes[i];
        return p;
    }
};

// A point or contour line whose array table is full and locked by a walk is
// refused before anything is stored, so the caller's flags stay as they were
// (the change bit is given only to a record that is stored).
TEST_F(InsertionRulesTest, RefusedGrowthLeavesTheCallersFlagsUnchanged) {
    struct Case {
        const char* name;
        std::function<int()> fill;       // fills the table to its capacity; the capacity
        std::function<void(bool)> lock;  // locks (true) or unlocks the table
        std::function<std::uint32_t(std::uint32_t, long&, long&)> insert;  // flags in; flags out
    };
    const Case cases[] = {
        {"point",
         [&] {
             const int capacity = doc_.points.storage._limit;
             for (int i = 0; i < capacity; ++i) {
                 PointItem p;
                 p.header.kind = Kind::Point;
                 p.props.flags = 0x40;
                 EXPECT_EQ(insertItem(Kind::Point, &p.header), i);
             }
             return capacity;
         },
         [&](bool on) { on ? (void)doc_.points.storage.lock() : doc_.points.storage.unlock(); },
         [&](std::uint32_t flags, long& index, long& outFlag) {
             PointItem p;
             p.header.kind = Kind::Point;
             p.props.flags = flags;
             index = DBaseInsert(&p.header, outFlag);
             return p.props.flags;
         }},
        {"contour line",
         [&] {
             const int capacity = doc_.contours.storage._limit;
             for (int i = 0; i < capacity; ++i) {
                 ContourLine c;
                 c.props.flags = 0x40;
                 EXPECT_EQ(insertItem(Kind::ContourLine, &c.header), i);
                 freeContourLine(&c);
             }
             return capacity;
         },
         [&](bool on) { on ? (void)doc_.contours.storage.lock() : doc_.contours.storage.unlock(); },
         [&](std::uint32_t flags, long& index, long& outFlag) {
             ContourLine c;
             c.props.flags = flags;
             index = DBaseInsert(&c.header, outFlag);
             freeContourLine(&c);
             return c.props.flags;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int capacity = c.fill();
        c.lock(true);
        long index = 0, outFlag = 0;
        EXPECT_EQ(c.insert(0x1000u, index, outFlag), 0x1000u);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(outFlag, 2);
        c.lock(false);
        // Once the walk is over the same record is stored and gets the bit.
        EXPECT_EQ(c.insert(0x1000u, index, outFlag), 0x1040u);
        EXPECT_EQ(index, capacity);
        EXPECT_EQ(outFlag, 1);
    }
}

// An array table that must grow takes exactly slot + 101 elements.
TEST_F(InsertionRulesTest, ArrayTablesGrowToTheSlotPlus101) {
    const int capacity = doc_.points.storage._limit;
    ASSERT_EQ(capacity, 100);
    for (int i = 0; i <= capacity; ++i) {
        PointItem p;
        p.header.kind = Kind::Point;
        ASSERT_EQ(insertItem(Kind::Point, &p.header), i);
    }
    EXPECT_EQ(doc_.points.storage._limit, capacity + 101);
    for (int i = 0; i <= doc_.texts.storage._limit; ++i) {
        DBText t;
        t.text = DString("t");
        ASSERT_EQ(insertItem(Kind::Text, &t.header), i);
        if (i == 100) break;
    }
    EXPECT_EQ(doc_.texts.storage._limit, 201);
}

// A deleted feature whose id was still in a cell list was skipped; once the
// cell lists let it go, the next insertion of the same operation takes it.
TEST_F(InsertionRulesTest, FeatureSlotReleasedByTheCellListsIsReusedInTheSameOperation) {
    PathItem a = trianglePath(1);
    ASSERT_EQ(insertItem(Kind::Path, &a.header), 0);
    PathItem* first = tableRecord<PathItem>(doc_.paths, 0);
    first->header.state = StateDeleted;  // deleted by operation 1
    first->ext.processed[2] = 1;         // its id still in a cell list
    doc_.currentSerial = 2;
    a.header.itemId = 0;
    ASSERT_EQ(insertItem(Kind::Path, &a.header), 1);
    // The cell lists remove the deleted feature (still operation 2).
    tableRecord<PathItem>(doc_.paths, 0)->ext.processed[2] = 0;
    PathItem b = trianglePath(5);
    EXPECT_EQ(insertItem(Kind::Path, &b.header), 0);
    EXPECT_EQ(doc_.paths.count, 2);
    Point3D node;
    getPathNode(tableRecord<PathItem>(doc_.paths, 0), node, 0);
    EXPECT_EQ(node.x, 5);
    freePathRecord(&a);
    freePathRecord(&b);
}

// The boundary a new one replaces is deleted by the deletion rules: state -1
// (also when it was selected), and a boundary the running operation created
// is freed at once (serial 0), so the operation may reuse its slot.
TEST_F(InsertionRulesTest, ReplacedSiteBoundaryFollowsTheDeletionRules) {
    struct Case {
        bool sameOperation;
        ItemState firstState;
        std::int32_t oldSerial;
    };
    const Case cases[] = {{false, StateNormal, 2},
                          {false, StateSelected, 2},
                          {true, StateNormal, 0},
                          {true, StateSelected, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "same operation " << c.sameOperation << ", state " << c.firstState);
        releaseDocumentDatabase();
        initDocumentDatabase();
        doc_.currentSerial = 1;
        BoundaryItem first = squareBoundary(10);
        first.header.state = c.firstState;
        ASSERT_EQ(insertItem(Kind::SiteBoundary, &first.header), 0);
        if (!c.sameOperation) doc_.currentSerial = 2;
        BoundaryItem second = squareBoundary(20);
        ASSERT_EQ(insertItem(Kind::SiteBoundary, &second.header), 1);
        const BoundaryItem* old = tableRecord<BoundaryItem>(doc_.boundaries, 0);
        // A selected boundary is marked so that Undo brings it back selected.
        EXPECT_EQ(old->header.state, c.firstState == StateSelected ? -StateSelected : StateDeleted);
        EXPECT_EQ(old->header.serial, c.oldSerial);
        EXPECT_EQ(doc_.boundaryIndex, 1);
        // A third boundary of the same operation: the freed slot is taken.
        BoundaryItem third = squareBoundary(30);
        EXPECT_EQ(insertItem(Kind::SiteBoundary, &third.header), c.sameOperation ? 0 : 2);
        EXPECT_EQ(tableRecord<BoundaryItem>(doc_.boundaries, doc_.boundaryIndex)->nodes != nullptr, true);
        EXPECT_EQ(
            handleData<Point3D>(tableRecord<BoundaryItem>(doc_.boundaries, doc_.boundaryIndex)->nodes)[2].x,
            30);
        freeBoundaryRecord(&first);
        freeBoundaryRecord(&second);
        freeBoundaryRecord(&third);
    }
}

// The one-argument form takes the kind from the record and drops the flag.
TEST_F(InsertionRulesTest, InsertItemWithoutKindArgumentInsertsOrRefuses) {
    LineItem a = line(1), b = line(2);
    EXPECT_EQ(insertItem(&a.header), 0L);
    EXPECT_EQ(insertItem(&b.header), 1L);
    EXPECT_EQ(tableRecord<LineItem>(doc_.lines, 1)->start.x, 2);
    EXPECT_EQ(b.header.itemId, 2);
    ItemHeader refused;
    refused.kind = Kind::LaneSegment;
    EXPECT_EQ(insertItem(&refused), -1L);
    EXPECT_EQ(desktop::messageBoxLog().size(), 1u);
}

// A table whose records were replaced without insertion (as the document
// reader fills tables) is searched from its first slot again.
TEST_F(InsertionRulesTest, TableRefilledDirectlyIsSearchedFromTheStart) {
    for (int i = 0; i < 3; ++i) {
        LineItem l = line(i);
        ASSERT_EQ(insertItem(Kind::Line, &l.header), i);
    }
    // Refill: five records, the first deleted by an older operation.
    doc_.lines.count = 5;
    for (int i = 0; i < 5; ++i) {
        LineItem* rec = tableRecord<LineItem>(doc_.lines, i);
        ASSERT_NE(rec, nullptr);
        *rec = line(10 + i);
        rec->header.serial = 0;
        rec->header.state = i == 0 ? StateDeleted : StateNormal;
    }
    LineItem l = line(40);
    EXPECT_EQ(insertItem(Kind::Line, &l.header), 0);
    EXPECT_EQ(tableRecord<LineItem>(doc_.lines, 0)->start.x, 40);
}

// Record 0 of every table carries item id 50 + kind and layer 300 + kind
// (kind of the record stored there); the accessors answer each kind from the
// table it names or with their defaults, as their lists of served kinds say.
class RecordAccessRulesTest : public InsertionRulesTest {
protected:
    template <class T>
    void put(T& record, ItemKind kind) {
        record.header.kind = kind;
        record.header.itemId = 50 + kind;
        if (PropertyBlock* props = getItemPropPtr(&record.header)) props->layerId = 300 + kind;
        ASSERT_GE(insertItem(kind, &record.header), 0) << kind;
    }

    void fillEveryTable() {
        PointItem point;
        put(point, Kind::Point);
        LineItem line;
        put(line, Kind::Line);
        CircleItem circle, arc;
        put(circle, Kind::Circle);
        put(arc, Kind::Arc);
        DBText text;
        text.text = DString("t");
        put(text, Kind::Text);
        VertexListItem polyline;
        initVertexList(&polyline);
        put(polyline, Kind::Polyline);
        freeVertexList(&polyline);
        BlockReferenceItem reference;
        put(reference, Kind::BlockReference);
        BlockItem block;
        initBlockRecord(&block);
        put(block, Kind::Block);
        freeBlockRecord(&block);
        HatchItem hatch;
        initHatchRecord(&hatch);
        put(hatch, Kind::Hatch);
        freeHatchRecord(&hatch);
        DimensionRecord dimension;
        dimension.text.text = DString("5");
        put(dimension, Kind::Dimension);
        SectionDrawingItem section;
        initSectionDrawing(&section);
        put(section, Kind::SectionDrawing);
        freeSectionDrawing(&section);
        RoadItem road;
        initRoadRecord(&road);
        put(road, Kind::Road);
        freeRoadRecord(&road);
        PathItem path;
        initPathRecord(&path);
        put(path, Kind::Path);
        freePathRecord(&path);
        BlockModelItem model;
        initBlockModelRecord(&model);
        model.roofType = 3;
        put(model, Kind::BlockModel);
        freeBlockModelRecord(&model);
        PlateauItem plateau;
        initPlateauRecord(&plateau);
        put(plateau, Kind::Plateau);
        freePlateauRecord(&plateau);
        HousePlotItem plot;
        initHousePlotRecord(&plot);
        put(plot, Kind::HousePlot);
        freeHousePlotRecord(&plot);
        ContourLine contour;
        put(contour, Kind::ContourLine);
        freeContourLine(&contour);
        BoundaryItem boundary;
        initBoundaryRecord(&boundary);
        put(boundary, Kind::SiteBoundary);
        freeBoundaryRecord(&boundary);
        DBLane lane;
        put(lane, Kind::Lane);
        DBCrossing crossing;
        put(crossing, Kind::Crossing);
    }

    // The kind of the record at index 0 of the table a kind names.
    static ItemKind ownerOf(ItemKind kind) {
        switch (kind) {
        case 3:
            return Kind::SiteBoundary;
        case 5:
            return Kind::Circle;
        case 21:
            return Kind::Text;
        case 7:
        case 8:
        case 10:
        case 11:
        case 27:
            return Kind::Polyline;
        case 16:
            return Kind::Dimension;
        case 4:
            return Kind::Circle;
        default:
            return kind;
        }
    }
};

TEST_F(RecordAccessRulesTest, HeaderAndPropertiesAnswerTheirListedKindsOnly) {
    fillEveryTable();
    const std::set<ItemKind> headerKinds = {1,  2,  5,  6,  8,  9,  10, 11, 27, 14, 15,
                                            17, 22, 23, 24, 25, 26, 28, 30, 32, 33};
    const std::set<ItemKind> propertyKinds = {1,  2,  3,  30, 4,  5,  6,  8,  9,  10,
                                              11, 14, 22, 23, 24, 25, 26, 28, 32, 33};
    const std::set<ItemKind> pointerKinds = {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 27, 12, 13,
                                             14, 15, 16, 17, 22, 23, 24, 25, 26, 28, 30, 32, 33};
    for (ItemKind kind = 0; kind <= 35; ++kind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        const ItemHeader* direct = itemRecordPtr(kind, 0);
        if (pointerKinds.count(kind)) {
            ASSERT_NE(direct, nullptr);
            EXPECT_EQ(direct->itemId, 50 + ownerOf(kind));
            EXPECT_EQ(itemRecordPtr(kind, kind == 4 || kind == 5 ? 2 : 1), nullptr);
        } else {
            EXPECT_EQ(direct, nullptr);
        }
        ItemHeader h;
        h.kind = 99;
        getItemHeader(h, kind, 0);
        if (headerKinds.count(kind)) {
            EXPECT_EQ(h.itemId, 50 + ownerOf(kind));
            EXPECT_EQ(h.state, StateNormal);
        } else {
            EXPECT_EQ(h.kind, 0);
            EXPECT_EQ(h.state, -1);
            EXPECT_EQ(h.itemId, -1);
            EXPECT_EQ(h.linkId, -1);
            EXPECT_EQ(h.ownerKind, 0);
            EXPECT_EQ(h.tileMaskLow, 0u);
        }
        PropertyBlock p;
        p.penWidth = 7;
        p.layerId = 5;
        p.colour = 9;
        p.lineStyle = 4;
        p.flags = 0xFF;
        getItemProperties(p, kind, 0);
        if (propertyKinds.count(kind)) {
            EXPECT_EQ(p.layerId, 300 + ownerOf(kind));
        } else {
            EXPECT_EQ(p.penWidth, 0.0);
            EXPECT_EQ(p.layerId, 111);
            EXPECT_EQ(p.colour, 1);
            EXPECT_EQ(p.lineStyle, 0);
            EXPECT_EQ(p.flags, 0u);
        }
    }
}

TEST_F(RecordAccessRulesTest, KeyedSearchAndItemKeysFollowTheirTables) {
    fillEveryTable();
    const std::set<ItemKind> keyed = {3, 30, 15, 22, 23, 24, 25, 26, 28, 32, 33};
    const std::set<ItemKind> withKey = {22, 23, 24, 25, 26, 32, 33};
    for (ItemKind kind = 0; kind <= 35; ++kind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        const std::int32_t id = 50 + ownerOf(kind);
        if (kind == 8) {
            EXPECT_EQ(findItemByKey(kind, id, false), id);
            EXPECT_EQ(getItemKey(kind, 4), 4);
            continue;
        }
        EXPECT_EQ(findItemByKey(kind, id, false), keyed.count(kind) ? 0 : -1);
        EXPECT_EQ(findItemByKey(kind, id + 100, true), -1);
        const int expectedKey = kind == 3 ? 0 : withKey.count(kind) ? id : -1;
        EXPECT_EQ(getItemKey(kind, 0), expectedKey);
    }
    // A deleted record is found only when asked for, and has no key.
    itemRecordPtr(Kind::Lane, 0)->state = StateDeleted;
    EXPECT_EQ(findItemByKey(Kind::Lane, 82, false), -1);
    EXPECT_EQ(findItemByKey(Kind::Lane, 82, true), 0);
    EXPECT_EQ(getItemKey(Kind::Lane, 0), -1);
    EXPECT_EQ(getItemKey(Kind::Lane, 1), -1);
}

}  // namespace
