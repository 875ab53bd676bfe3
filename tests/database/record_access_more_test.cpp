// Record access on a new document: copies of records of any state, keyed
// searches over deleted records, the table lock of the shared text kind, the
// point-in-feature test and the per-node records of plateaus and house plots.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/document_tables_fixture.h"
#include "database/item_insertion.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "platform/memory.h"

namespace {

// Builds records by hand and places them straight into the document's tables, so that states such
// as deleted or selected can be set up without going through the operations that normally lead to
// them.
class RecordAccessMoreTest : public NewDocumentTest {
protected:
    void SetUp() override {
        NewDocumentTest::SetUp();
        // Both switches are globals that outlive the fixture. They are saved here and put back in
        // TearDown, so tests run later in the same process see them unchanged.
        savedDraw_ = drawOnInsert;
        savedRefresh_ = autoRefreshFeatures;
        drawOnInsert = false;
        autoRefreshFeatures = false;
        doc_->currentSerial = 1;
    }
    void TearDown() override {
        drawOnInsert = savedDraw_;
        autoRefreshFeatures = savedRefresh_;
        NewDocumentTest::TearDown();
    }

    // Moves the record (and the buffers it owns) into the next slot of the
    // table and returns the slot's index; the document's release frees it.
    template <class T>
    int put(RecordTable& table, const T& record) {
        const int index = table.count;
        // Room is the handle's size in whole records. The table grows by just the one slot needed,
        // and only when the count has reached that room.
        const std::int64_t room = getHandleSize(table.storage) / static_cast<std::int64_t>(sizeof(T));
        if (index >= room) setHandleSize(table.storage, static_cast<std::int32_t>((index + 1) * sizeof(T)));
        // The data pointer is fetched after the resize, which may have moved the block. The bytes
        // are copied as they are, so the caller's record and the table's now hold the same buffer
        // handles; the caller may still look at them but must not free them.
        std::memcpy(static_cast<void*>(handleData<T>(table.storage) + index), &record, sizeof(T));
        table.count = index + 1;
        return index;
    }

    // A closed outline through the points (the first is repeated at the end).
    static std::vector<Point3D> closed(std::vector<Point3D> points) {
        // Closing adds a node: the six corners of the L-shape become seven nodes, numbered 0 to 6.
        points.push_back(points.front());
        return points;
    }

    // Kind, id and state are set before the record is initialised and have to survive that, since
    // the searches below rely on them. Nodes are then set in rising order from 0, which builds up
    // the node count.
    static PlateauItem plateau(const std::vector<Point3D>& outline, std::int32_t id, ItemState state) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.itemId = id;
        p.header.state = state;
        initPlateauRecord(&p);
        for (int i = 0; i < static_cast<int>(outline.size()); ++i) setPlateauNode(&p, outline[i], i);
        return p;
    }

    bool savedDraw_ = true;
    bool savedRefresh_ = true;
};

// An L-shaped outline: the square (0, 0)-(10, 10) without its upper right
// quarter (5, 5)-(10, 10).
std::vector<Point3D> lShape() { return {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, 5, 0}, {5, 10, 0}, {0, 10, 0}}; }

TEST_F(RecordAccessMoreTest, GetItemRecordCopiesRecordsOfAnyStateAndReturnsTheState) {
    LineItem line;
    line.header.kind = Kind::Line;
    line.header.state = StateDeleted;
    line.header.itemId = 4;
    line.end = {3, 4, 5};
    put(doc_->lines, line);

    VertexListItem poly;
    poly.header.kind = Kind::Polyline;
    poly.header.state = -2;  // deleted while selected
    poly.vertexCount = 2;
    // The vertex block is sized for exactly the two vertices announced in vertexCount; the copy
    // made later depends on the two agreeing.
    poly.vertices = newHandle(2 * sizeof(Point3D));
    handleData<Point3D>(poly.vertices)[1] = {7, 8, 9};
    put(doc_->vertexLists, poly);

    PlateauItem p = plateau(closed(lShape()), 9, StateSelected);
    put(doc_->plateaus, p);

    PointItem point;
    point.header.kind = Kind::Point;
    point.position = {1, 2, 3};
    long flag = 0;
    // The point goes in through the insertion call, because the point table's storage is an object
    // of its own and not a plain handle that put could resize. Being the first point, it gets
    // index 0.
    ASSERT_EQ(DBaseInsert(&point.header, flag), 0);
    // The state is changed in the table afterwards, to show that a deleted point can still be
    // copied out.
    itemRecordPtr(Kind::Point, 0)->state = StateDeleted;

    LineItem lineOut;
    EXPECT_EQ(getItemRecord(&lineOut.header, Kind::Line, 0), StateDeleted);
    EXPECT_EQ(lineOut.header.itemId, 4);
    EXPECT_EQ(lineOut.end.z, 5);

    VertexListItem polyOut{};
    // The return value is the record's state as stored, so -2 comes back unchanged instead of
    // being folded into the plain deleted state.
    EXPECT_EQ(getItemRecord(&polyOut.header, Kind::Polyline, 0), -2);
    ASSERT_NE(polyOut.vertices, nullptr);
    EXPECT_NE(polyOut.vertices, poly.vertices);  // its own copy of the vertices
    EXPECT_EQ(handleData<Point3D>(polyOut.vertices)[1].y, 8);
    // The caller owns the vertices of the copy and has to free them. Doing so must leave the
    // table's list alone, which the next check proves.
    freeVertexList(&polyOut);
    EXPECT_EQ(handleData<Point3D>(poly.vertices)[1].y, 8);  // the table's record is untouched

    PlateauItem plateauOut;
    EXPECT_EQ(getItemRecord(&plateauOut.header, Kind::Plateau, 0), StateSelected);
    // Six corners plus the repeated first one make seven nodes. The node list is a separate copy
    // too, and is freed by the caller.
    EXPECT_EQ(plateauOut.nodeCount, 7);
    EXPECT_NE(plateauOut.nodes, p.nodes);
    freePlateauRecord(&plateauOut);

    PointItem pointOut;
    EXPECT_EQ(getItemRecord(&pointOut.header, Kind::Point, 0), StateDeleted);
    EXPECT_EQ(pointOut.position.y, 2);
    EXPECT_EQ(doc_->points.storage._data.lockCount, 0);  // locked only around the copy
}

TEST_F(RecordAccessMoreTest, GetItemRecordOfAbsentRecordsWritesOnlyTheKind) {
    LineItem line;
    line.header.kind = Kind::Line;
    put(doc_->lines, line);
    // With a boundary stored, the BoundaryAlias row below fails because that kind is not served,
    // not because its table is empty.
    BoundaryItem boundary;
    boundary.header.kind = Kind::SiteBoundary;
    put(doc_->boundaries, boundary);
    const struct {
        ItemKind kind;
        int index;
    } cases[] = {
        {Kind::Line, 1},
        {Kind::Line, -1},
        {Kind::BoundaryAlias, 0},
        {Kind::VertexListScratch, 0},
        {Kind::TextVariant, 0},
        {Kind::LaneSegment, 0},
        {Kind::Hotspot, 0},
        {0, 0},
        {40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.index);
        LineItem out;
        // Marker values that no call should leave behind by accident: if they are still there
        // afterwards, nothing but the kind was written. Callers must therefore look at the return
        // value 0 and not at the state field.
        out.header.state = 77;
        out.header.itemId = 78;
        out.start = {1, 1, 1};
        EXPECT_EQ(getItemRecord(&out.header, c.kind, c.index), 0);
        EXPECT_EQ(out.header.kind, c.kind);
        EXPECT_EQ(out.header.state, 77);
        EXPECT_EQ(out.header.itemId, 78);
        EXPECT_EQ(out.start.x, 1);
    }
}

TEST_F(RecordAccessMoreTest, FindItemByKeySkipsADeletedPlateauUnlessAsked) {
    // Two plateaus share key 5, the first deleted and the second selected, so the result shows
    // which of them the search accepts.
    put(doc_->plateaus, plateau(closed(lShape()), 5, StateDeleted));   // 0
    put(doc_->plateaus, plateau(closed(lShape()), 6, StateNormal));    // 1
    put(doc_->plateaus, plateau(closed(lShape()), 5, StateSelected));  // 2
    put(doc_->plateaus, plateau(closed(lShape()), 7, -2));             // 3
    LineItem line;
    line.header.kind = Kind::Line;
    line.header.itemId = 5;
    put(doc_->lines, line);

    // The first match in table order wins: key 5 gives index 0 when deleted records count and
    // index 2 when they do not. State -2 counts as deleted as well, so key 7 is found only on
    // request. For VertexListPlain the key is itself the index, even with nothing stored, and
    // lines are not found by key although one has id 5.
    const struct {
        ItemKind kind;
        int key;
        bool includeDeleted;
        int index;
    } cases[] = {
        {Kind::Plateau, 5, false, 2},           {Kind::Plateau, 5, true, 0}, {Kind::Plateau, 6, false, 1},
        {Kind::Plateau, 7, false, -1},          {Kind::Plateau, 7, true, 3}, {Kind::Plateau, 8, true, -1},
        {Kind::VertexListPlain, 17, false, 17}, {Kind::Line, 5, true, -1},   {Kind::HousePlot, 5, true, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findItemByKey(c.kind, c.key, c.includeDeleted), c.index)
            << c.kind << " " << c.key << " " << c.includeDeleted;
}

TEST_F(RecordAccessMoreTest, GetItemKeyOfADeletedRoadIsMinusOne) {
    RoadItem road;
    road.header.kind = Kind::Road;
    road.header.itemId = 12;
    road.header.state = StateDeleted;
    initRoadRecord(&road);
    put(doc_->roads, road);
    // Starting again from a fresh value matters: the buffers of the first road now belong to the
    // table, and the second must not share them.
    road = RoadItem{};
    road.header.kind = Kind::Road;
    road.header.itemId = 13;
    initRoadRecord(&road);
    put(doc_->roads, road);
    EXPECT_EQ(getItemKey(Kind::Road, 0), -1);
    EXPECT_EQ(getItemKey(Kind::Road, 1), 13);
    // Index 2 is past the two stored roads and gives the same -1 as a deleted one, so the caller
    // cannot tell the two apart.
    EXPECT_EQ(getItemKey(Kind::Road, 2), -1);
    // BoundaryAlias answers 0 whatever the index, here 40 with no boundary stored, while
    // VertexListPlain answers with the index itself.
    EXPECT_EQ(getItemKey(Kind::BoundaryAlias, 40), 0);
    EXPECT_EQ(getItemKey(Kind::VertexListPlain, 40), 40);
}

TEST_F(RecordAccessMoreTest, LockingTheSharedTextKindChangesNothing) {
    // Compared with the count at the start, so the test does not depend on the table being
    // unlocked beforehand.
    const std::int32_t before = doc_->texts.storage._data.lockCount;
    lockKindTable(Kind::TextVariant);
    EXPECT_EQ(doc_->texts.storage._data.lockCount, before);
    lockKindTable(Kind::Text);
    EXPECT_EQ(doc_->texts.storage._data.lockCount, before + 1);
    // Unlocking through the variant while Text holds a lock must not release it. If only one side
    // of the pair were ignored, the count would drift.
    unlockKindTable(Kind::TextVariant);
    EXPECT_EQ(doc_->texts.storage._data.lockCount, before + 1);
    unlockKindTable(Kind::Text);
    EXPECT_EQ(doc_->texts.storage._data.lockCount, before);
}

TEST_F(RecordAccessMoreTest, ItemRecordPtrServesTheListedKindsOnly) {
    VertexListItem poly;
    poly.header.kind = Kind::Polyline;
    put(doc_->vertexLists, poly);
    BoundaryItem boundary;
    boundary.header.kind = Kind::SiteBoundary;
    put(doc_->boundaries, boundary);
    // A record begins with its header, so the start of the storage is the address expected for
    // index 0 of the kinds kept in this table.
    const ItemHeader* record = handleData<ItemHeader>(doc_->vertexLists.storage);
    EXPECT_EQ(itemRecordPtr(Kind::Polyline, 0), record);
    EXPECT_EQ(itemRecordPtr(Kind::VertexListScratch, 0), record);  // 7 shares the vertex-list table
    EXPECT_EQ(itemRecordPtr(Kind::Freehand, 0), record);
    EXPECT_EQ(itemRecordPtr(Kind::Polyline, 1), nullptr);
    EXPECT_NE(itemRecordPtr(Kind::SiteBoundary, 0), nullptr);
    // The boundary is stored and reachable as SiteBoundary, but the alias gets no pointer.
    EXPECT_EQ(itemRecordPtr(Kind::BoundaryAlias, 0), nullptr);
    EXPECT_EQ(itemRecordPtr(Kind::LaneSegment, 0), nullptr);
}

TEST_F(RecordAccessMoreTest, PointInSiteFeatureForPlateausAndTheBoundary) {
    put(doc_->plateaus, plateau(closed(lShape()), 1, StateNormal));
    HousePlotItem plot;
    plot.header.kind = Kind::HousePlot;
    initHousePlotRecord(&plot);
    // Lies to the right of the plateau, leaving a gap from x = 10 to x = 20 that the outside case
    // at x = 15 uses.
    const std::vector<Point3D> square = closed({{20, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 10, 0}});
    for (int i = 0; i < static_cast<int>(square.size()); ++i) setHousePlotNode(&plot, square[i], i);
    put(doc_->housePlots, plot);

    // Without a site boundary nothing is inside it.
    EXPECT_FALSE(pointInSiteFeature({5, 5, 0}, Kind::BoundaryAlias, 0));

    BoundaryItem boundary;
    boundary.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&boundary);
    const std::vector<Point3D> site = closed({{-50, -50, 0}, {100, -50, 0}, {100, 100, 0}, {-50, 100, 0}});
    for (int i = 0; i < static_cast<int>(site.size()); ++i) setBoundaryNode(&boundary, site[i], i);
    // Storing the record is not enough: the document also keeps the index of its boundary, and
    // that is set here from the slot put returns.
    doc_->boundaryIndex = put(doc_->boundaries, boundary);

    // The point (8, 8) is the telling one: it lies within the plateau's bounding box of 0 to 10
    // but in the missing quarter, so a box test alone would wrongly accept it. An index past the
    // count or below zero gives false, as does a kind that has no outline.
    const struct {
        const char* name;
        Point3D p;
        ItemKind kind;
        int index;
        bool inside;
    } cases[] = {
        {"plateau: lower left quarter", {2, 2, 0}, Kind::Plateau, 0, true},
        {"plateau: upper left quarter", {2, 8, 0}, Kind::Plateau, 0, true},
        {"plateau: in the cut-out quarter", {8, 8, 0}, Kind::Plateau, 0, false},
        {"plateau: outside its box", {-1, 5, 0}, Kind::Plateau, 0, false},
        {"plateau: index beyond the count", {2, 2, 0}, Kind::Plateau, 1, false},
        {"house plot", {25, 5, 0}, Kind::HousePlot, 0, true},
        {"house plot: outside", {15, 5, 0}, Kind::HousePlot, 0, false},
        {"boundary as kind 3", {90, 90, 0}, Kind::BoundaryAlias, 0, true},
        {"boundary as kind 30", {90, 90, 0}, Kind::SiteBoundary, 0, true},
        {"boundary: outside", {150, 0, 0}, Kind::SiteBoundary, 0, false},
        {"boundary as kind 3: outside", {150, 0, 0}, Kind::BoundaryAlias, 0, false},
        {"kind 30 with index -1", {90, 90, 0}, Kind::SiteBoundary, -1, false},
        {"a kind without an outline", {2, 2, 0}, Kind::Line, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(pointInSiteFeature(c.p, c.kind, c.index), c.inside) << c.name;
}

TEST_F(RecordAccessMoreTest, FeatureNodeOffsetAtGivesZerosBeyondTheCount) {
    PlateauItem p = plateau(closed(lShape()), 1, StateNormal);
    EdgeLink link;
    link.kind = 26;
    link.itemId = 14;
    link.word = 0;
    link.spare = 3;
    // The link is set on node 2, after the outline has been built, and is read back by the same
    // node number.
    setPlateauEdgeLink(&p, link, 2);
    put(doc_->plateaus, p);
    HousePlotItem plot;
    plot.header.kind = Kind::HousePlot;
    initHousePlotRecord(&plot);
    for (int i = 0; i < 3; ++i) setHousePlotNode(&plot, {double(i), 0, 0}, i);
    // Written straight into the plot's link list. Slot 1 is there because three nodes have been
    // set.
    handleData<EdgeLink>(plot.edgeLinks)[1] = EdgeLink{25, 9, 0, 0};
    put(doc_->housePlots, plot);

    EdgeLink out;
    featureNodeOffsetAt(out, Kind::Plateau, 0, 2);
    EXPECT_EQ(out.kind, 26);
    EXPECT_EQ(out.itemId, 14);
    EXPECT_EQ(out.spare, 3);
    featureNodeOffsetAt(out, Kind::HousePlot, 0, 1);
    EXPECT_EQ(out.kind, 25);
    EXPECT_EQ(out.itemId, 9);

    // The plateau has nodes 0 to 6 and the plot 0 to 2, so 7 and 3 are the first numbers past the
    // end. The other rows cover a negative node, a plateau index beyond the one stored, and two
    // kinds with nothing stored.
    const struct {
        ItemKind kind;
        int index, node;
    } zeros[] = {{Kind::Plateau, 0, 7},   {Kind::Plateau, 0, -1}, {Kind::Plateau, 1, 2},
                 {Kind::HousePlot, 0, 3}, {Kind::Road, 0, 0},     {Kind::SiteBoundary, 0, 0}};
    for (const auto& z : zeros) {
        SCOPED_TRACE(testing::Message() << z.kind << "/" << z.index << "/" << z.node);
        // Filled with non-zero values first, so the zeros checked below must have been written by
        // the call and cannot be left over from an earlier row.
        out = EdgeLink{1, 2, 3, 4};
        featureNodeOffsetAt(out, z.kind, z.index, z.node);
        EXPECT_EQ(out.kind, 0);
        EXPECT_EQ(out.itemId, 0);
        EXPECT_EQ(out.word, 0);
        EXPECT_EQ(out.spare, 0);
    }
}

}  // namespace
