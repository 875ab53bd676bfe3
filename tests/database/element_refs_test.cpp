// Element references and element lists: private deep copies of items that
// are changed and written back under one operation, with undo restoring the
// tables exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "edit_fixture.h"
#include "item_builders.h"

#include "database/record_access.h"
#include "database/table_walk.h"
#include "records/vertex_lists.h"
#include "geometry/element_list.h"
#include "geometry/element_ref.h"
#include "geometry/item_extents.h"

namespace {

// Adds builders for records and a text dump of the tables, so that whole states of the document
// can be compared before and after an operation and its undo.
class ElementRefTest : public EditDocumentTest {
protected:
    static LineItem lineFrom(double x1, double y1, double x2, double y2) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {x1, y1, 0};
        l.end = {x2, y2, 0};
        return l;
    }
    static VertexListItem polyline(std::initializer_list<Point3D> points) { return polylineOf(points); }
    // The local text is destroyed on return, yet the tests go on reading the inserted one, so the
    // table's record has a string of its own.
    int insertText(const char* s, double x, double y) {
        DBText t;
        t.header.kind = Kind::Text;
        t.text.assign(s);
        t.box.x = x;
        t.box.y = y;
        return insertItem(Kind::Text, &t.header);
    }

    // Every live record of every table: its place, header, box and (for
    // texts) its characters, one line each.
    static std::string dumpTables() {
        std::ostringstream out;
        for (ItemTable t : {ItemTable::Points, ItemTable::Lines, ItemTable::Dimensions, ItemTable::Circles,
                            ItemTable::Texts, ItemTable::VertexLists, ItemTable::Hatches,
                            ItemTable::SectionDrawings, ItemTable::BlockReferences, ItemTable::Contours}) {
            forEachRecord(t, [&](ItemHeader& h, int index) {
                // Slots whose state is zero or negative are not live and are left out. An undone
                // insertion may therefore leave a dead slot behind without changing the dump.
                if (h.state <= 0) return;
                Point3D lo, hi;
                GetItemBox(&h, lo, hi);
                out << static_cast<int>(t) << '/' << index << " kind " << h.kind << " state " << h.state
                    << " id " << h.itemId << " link " << h.linkId << " owner " << h.ownerKind << " box " << lo.x
                    << ',' << lo.y << ',' << hi.x << ',' << hi.y;
                if (h.kind == Kind::Text) out << " text " << recordAs<DBText>(h).text.text();
                // The box alone would miss a moved inner vertex, so the vertices are written out
                // too.
                if (h.kind == Kind::Polyline) {
                    const auto& v = recordAs<VertexListItem>(h);
                    for (int i = 0; i < v.vertexCount; ++i) {
                        Point3D p{};
                        getCurveVertex(&v, &p, i);
                        out << " v" << p.x << ',' << p.y;
                    }
                }
                out << '\n';
            });
        }
        return out.str();
    }
};

TEST_F(ElementRefTest, KindMasks) {
    // Some kinds share a bit: 15 and 16 have 0x4, 6 and 21 have 0x8, 4 and 5 have 0x10. A mask
    // therefore cannot always tell which kind was meant. Kinds that an element cannot hold give 0.
    const std::pair<int, std::uint32_t> cases[] = {
        {1, 0x1},       {2, 0x2},       {15, 0x4},      {16, 0x4},     {6, 0x8},      {21, 0x8},
        {4, 0x10},      {5, 0x10},      {9, 0x20},      {10, 0x40},    {11, 0x80},    {27, 0x100},
        {8, 0x200},     {14, 0x400},    {17, 0x800},    {12, 0x1000},  {13, 0x2000},  {22, 0x4000},
        {23, 0x8000},   {24, 0x10000},  {25, 0x20000},  {26, 0x40000}, {28, 0x80000}, {30, 0x100000},
        {31, 0x200000}, {32, 0x400000}, {33, 0x800000}, {3, 0},        {7, 0},        {18, 0},
        {29, 0},        {34, 0},        {0, 0},
    };
    for (auto [kind, bit] : cases) EXPECT_EQ(elementKindMask(kind), bit) << kind;
    ElementRef e;
    // The start value 99 shows that a refused creation still writes the mask, setting it to 0.
    std::uint32_t mask = 99;
    EXPECT_FALSE(e.createOfKind(7, &mask));
    EXPECT_EQ(mask, 0u);
    EXPECT_TRUE(e.isEmpty());
    EXPECT_TRUE(e.createOfKind(Kind::Polyline, &mask));
    EXPECT_EQ(mask, 0x20u);
    // A freshly created element has no table record behind it, which is what index -1 says.
    EXPECT_EQ(e.index(), -1);
}

TEST_F(ElementRefTest, EveryHeldKindIsCreatedCopiedAndReleasedWithoutLeaks) {
    // The byte count is taken before any element exists. Each pass creates, copies, moves and
    // releases, so a buffer that is leaked or freed twice would upset the balance at the end.
    const std::int64_t bytes = handleByteCount();
    for (int kind = 1; kind <= 34; ++kind) {
        ElementRef e;
        const bool held = e.createOfKind(kind);
        EXPECT_EQ(held, elementKindMask(kind) != 0) << kind;
        if (!held) continue;
        EXPECT_EQ(e.kind(), kind);
        ElementRef copy = e;
        EXPECT_EQ(copy.kind(), kind);
        // The copy is moved and outlives the original's release below, which needs buffers of its
        // own. Its destructor frees them at the end of the pass.
        copy.translate(1, 2);
        e.release();
        EXPECT_TRUE(e.isEmpty());
    }
    EXPECT_EQ(handleByteCount(), bytes);
}

TEST_F(ElementRefTest, LoadedTextsAndDimensionsAreDeepCopies) {
    const int ti = insertText("ridge", 1, 2);
    DimensionRecord d;
    d.header.kind = Kind::Dimension;
    d.text.text.assign("12.5");
    const int di = insertItem(Kind::Dimension, &d.header);
    ElementRef text, dimension;
    ASSERT_TRUE(text.loadFromDatabase(Kind::Text, ti));
    ASSERT_TRUE(dimension.loadFromDatabase(Kind::Dimension, di));
    // The table's text changes after the load. The element must still read "ridge", which it could
    // not if the two shared one string.
    textAt(ti).text.assign("changed");
    EXPECT_STREQ(reinterpret_cast<DBText*>(text.held())->text.text(), "ridge");
    EXPECT_STREQ(reinterpret_cast<DimensionRecord*>(dimension.held())->text.text.text(), "12.5");
}

TEST_F(ElementRefTest, AssignedTextOwnsItsString) {
    ElementRef e;
    {
        DBText source;
        source.header.kind = Kind::Text;
        source.text.assign("north gate");
        // The element takes the record and the number 4 as given. No table lookup is involved, so
        // the index need not belong to a real record.
        e.assign(&source.header, 4);
    }  // the source's string is gone
    ASSERT_FALSE(e.isEmpty());
    EXPECT_EQ(e.index(), 4);
    EXPECT_STREQ(reinterpret_cast<DBText*>(e.held())->text.text(), "north gate");
    // The copy is made before the original is released and must keep its text afterwards.
    ElementRef copy = e;
    e.release();
    EXPECT_EQ(e.index(), -1);
    EXPECT_TRUE(e.isEmpty());
    EXPECT_STREQ(reinterpret_cast<DBText*>(copy.held())->text.text(), "north gate");
}

TEST_F(ElementRefTest, LoadFromDatabase) {
    VertexListItem v = polyline({{0, 0, 0}, {4, 0, 0}});
    const int vi = insertRecord(v);
    // The insertion made its own copy of the vertices, so the local list can be freed before the
    // table's record is loaded.
    freeVertexList(&v);
    ElementRef e;
    ASSERT_TRUE(e.loadFromDatabase(Kind::Polyline, vi));
    EXPECT_EQ(e.index(), vi);
    auto* held = reinterpret_cast<VertexListItem*>(e.held());
    ASSERT_EQ(held->vertexCount, 2);
    // The copy shares no buffer with the table record.
    EXPECT_NE(held->vertices, vertexListAt(vi).vertices);

    // A negative index leaves the element as it was.
    EXPECT_FALSE(e.loadFromDatabase(Kind::Polyline, -1));
    // The two failures differ: a negative index is refused before the element is touched, while a
    // slot without an item empties the element and sets its index to -1.
    EXPECT_EQ(e.index(), vi);
    EXPECT_FALSE(e.isEmpty());
    // A slot that holds no item empties it.
    EXPECT_FALSE(e.loadFromDatabase(Kind::Polyline, vi + 5));
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.index(), -1);
}

TEST_F(ElementRefTest, ReplacingWritesANewRecordAndUndoBringsTheOldBack) {
    const int li = insertRecord(lineFrom(0, 0, 1, 1));
    // The replacement gets an operation of its own. Without it, the undo below would also take
    // back the insertion of the original line.
    newOperationSerial();
    ElementRef e;
    ASSERT_TRUE(e.loadFromDatabase(Kind::Line, li));
    e.translate(10, 0);
    // With the first argument true, the element replaces the record it was loaded from: the old
    // line is marked deleted and the moved one, starting at x = 10, goes into another slot.
    const int ni = e.insertIntoDatabase(true, false);
    ASSERT_GE(ni, 0);
    EXPECT_NE(ni, li);
    EXPECT_LT(lineAt(li).header.state, 0);
    EXPECT_EQ(lineAt(ni).start.x, 10);
    // Undo exchanges the two: the old line returns to the normal state and the new one is no
    // longer live.
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(li).header.state, StateNormal);
    EXPECT_LE(lineAt(ni).header.state, 0);
}

TEST_F(ElementRefTest, KindsThatAreNeverInserted) {
    ElementRef e;
    for (int kind : {Kind::Block, Kind::SectionDrawing, Kind::Road, Kind::Path, Kind::LaneSegment}) {
        // Creation has to succeed first, so that the -1 below comes from the insertion and not
        // from an empty element.
        ASSERT_TRUE(e.createOfKind(kind)) << kind;
        EXPECT_EQ(e.insertIntoDatabase(false, false), -1) << kind;
    }
    EXPECT_EQ(doc_.lines.count, 0);
}

TEST_F(ElementRefTest, StyleFlagsChangeOnlyTheLowHalf) {
    ElementRef e;
    LineItem l = lineFrom(0, 0, 1, 0);
    l.props.flags = ItemFlag::PointSubKind1 | ItemFlag::Hidden | 0x4;
    e.assign(&l.header, -1);
    // The first argument holds bits to set, the second bits to clear, and the answer is the
    // resulting word. The mask covers the whole high half, yet PointSubKind1 survives and just
    // Hidden goes. In the next call 0x10000 is ignored in the same way and 0x2 is added.
    EXPECT_EQ(e.setStyleFlags(0, 0xffff0000u | ItemFlag::Hidden), ItemFlag::PointSubKind1 | 0x4);
    EXPECT_EQ(e.setStyleFlags(0x10002, 0), ItemFlag::PointSubKind1 | 0x4 | 0x2);
    // A block reference has no flags word.
    BlockReferenceItem r;
    r.header.kind = Kind::BlockReference;
    e.assign(&r.header, -1);
    EXPECT_EQ(e.setStyleFlags(0x2, 0), 0u);
}

TEST_F(ElementRefTest, SelectionSwitchesOnlyLiveRecords) {
    ElementRef e;
    // An empty element answers 0, since it has no record to switch.
    EXPECT_EQ(e.setSelected(true), 0);
    LineItem l = lineFrom(0, 0, 1, 0);
    e.assign(&l.header, -1);
    EXPECT_EQ(e.setSelected(true), 2);
    EXPECT_EQ(e.held()->state, 2);
    EXPECT_EQ(e.setSelected(false), 1);
    EXPECT_EQ(e.held()->state, 1);
    e.held()->state = -1;
    // The answer is the state asked for, not the state reached: it is 2 although the deleted
    // record stays at -1. Callers have to look at the record to know whether it was switched.
    EXPECT_EQ(e.setSelected(true), 2);
    EXPECT_EQ(e.held()->state, -1);
}

TEST_F(ElementRefTest, SetRectangleMakesAClosedClockwiseRectangle) {
    ElementRef e;
    VertexListItem v = polyline({{9, 9, 2}, {8, 8, 2}});
    e.assign(&v.header, -1);
    freeVertexList(&v);
    // The corners are given high first and the list has just two vertices. The call sorts the
    // corners and extends the list to five, starting at the top left and going clockwise back to
    // it.
    ASSERT_TRUE(e.setRectangle(5, 5, 0, 0));
    const auto* held = reinterpret_cast<VertexListItem*>(e.held());
    ASSERT_EQ(held->vertexCount, 5);
    const Point2D expected[5] = {{0, 5}, {5, 5}, {5, 0}, {0, 0}, {0, 5}};
    for (int i = 0; i < 5; ++i) {
        Point3D p{};
        getCurveVertex(held, &p, i);
        EXPECT_EQ(p.x, expected[i].x) << i;
        EXPECT_EQ(p.y, expected[i].y) << i;
    }
    Point3D first{};
    getCurveVertex(held, &first, 0);
    EXPECT_EQ(first.z, 2);  // elevations stay
    EXPECT_TRUE(e.enclosesArea());
    LineItem l = lineFrom(0, 0, 1, 0);
    e.assign(&l.header, -1);
    // A line cannot take a rectangle's vertices, so the call is refused.
    EXPECT_FALSE(e.setRectangle(0, 0, 1, 1));
    EXPECT_FALSE(e.enclosesArea());
}

TEST_F(ElementRefTest, MovedMarkedPointBecomesAPlainSurfacePoint) {
    ElementRef e;
    PointItem p = point(1, 1, 3, ItemFlag::PointSubKind1 | 0x4);
    p.props.colour = 9;
    e.assign(&p.header, -1);
    // A moved point is no longer where it was measured. Its sub-kind changes to PointSubKind3,
    // which the position lookup does not count as surveyed, its low bits stay, and its colour
    // comes from the document's default point instead of the 9 set above.
    e.translate(2, 0);
    const auto* held = reinterpret_cast<PointItem*>(e.held());
    EXPECT_EQ(held->position.x, 3);
    EXPECT_EQ(held->props.flags, ItemFlag::PointSubKind3 | 0x4);
    EXPECT_EQ(held->props.colour, doc_.defaultPoint.props.colour);
}

TEST_F(ElementRefTest, FeatureOutlineIn2D) {
    BoundaryItem b = squareBoundary(0, 0, 10);
    Handle points = nullptr;
    std::int32_t count = 0;
    ASSERT_TRUE(featureOutline2D(&b.header, points, count));
    EXPECT_EQ(count, 5);
    // Five nodes, the closing one included, at two 8-byte doubles each make 80 bytes.
    EXPECT_EQ(getHandleSize(points), 5 * 16);
    EXPECT_EQ(handleData<Point2D>(points)[2].x, 10);
    LineItem l = lineFrom(0, 0, 1, 0);
    // A line has no feature outline. The failed call leaves the count at 5, and the handle from
    // the first call is still the caller's to dispose of.
    EXPECT_FALSE(featureOutline2D(&l.header, points, count));
    EXPECT_EQ(count, 5);
    disposeHandle(points);
    releaseItemBuffers(&b.header);
}

// ------------------------------------------------------------------ element lists

TEST_F(ElementRefTest, RenumberLinksGivesEachSharedGroupANewId) {
    ElementList list;
    // Two lines share link 7 and one has link 9 to itself. The pair gets the document's next id,
    // 40, while the lone link is cleared to 0. One group was renumbered, so the answer is 1 and
    // the next id moves on to 41.
    for (int link : {7, 7, 9}) {
        LineItem l = lineFrom(0, 0, 1, 0);
        l.header.linkId = link;
        ASSERT_TRUE(list.appendRecord(&l.header, -1));
    }
    doc_.nextLinkId = 40;
    EXPECT_EQ(list.renumberLinks(), 1);
    EXPECT_EQ(list.at(0)->held()->linkId, 40);
    EXPECT_EQ(list.at(1)->held()->linkId, 40);
    EXPECT_EQ(list.at(2)->held()->linkId, 0);
    EXPECT_EQ(doc_.nextLinkId, 41);
}

TEST_F(ElementRefTest, FindLooksOnlyForKindsInTheMask) {
    ElementList list;
    LineItem l = lineFrom(0, 0, 1, 0);
    l.header.itemId = 3;
    list.appendRecord(&l.header, 0);
    EXPECT_EQ(list.kindMask(), 0x2u);
    // The search compares item ids, not table indexes: the line has id 3 and stands at position 0
    // of the list.
    EXPECT_EQ(list.find(Kind::Line, 3), 0);
    EXPECT_EQ(list.find(Kind::Polyline, 3), -1);
    // An emptied element keeps its bit but is not found.
    list.at(0)->release();
    // The mask is not recomputed when an element is emptied, so a set bit means that the kind may
    // be present, not that it is.
    EXPECT_EQ(list.kindMask(), 0x2u);
    EXPECT_EQ(list.find(Kind::Line, 3), -1);
}

TEST_F(ElementRefTest, CollectConnectedFollowsOwnersWithoutLooping) {
    // A line and a text that name each other as owners, and a circle that
    // belongs to the text.
    LineItem l = lineFrom(0, 0, 1, 0);
    // The three records share link 5 and differ in the kind they name as owner. The line belongs
    // to the text and the text to the line, which makes a loop that the collection has to break.
    l.header.linkId = 5;
    l.header.ownerKind = Kind::Text;
    insertRecord(l);
    DBText t;
    t.header.kind = Kind::Text;
    t.header.linkId = 5;
    t.header.ownerKind = Kind::Line;
    insertItem(Kind::Text, &t.header);
    CircleItem c = circleOf(Kind::Circle, 0, 0, 1);
    c.header.linkId = 5;
    c.header.ownerKind = Kind::Text;
    insertRecord(c);

    ElementList list;
    list.collectConnected(Kind::Line, 5);
    // Starting from the line, the search finds the text, then the text's dependents, the line and
    // the circle. The line leads back to the text, which is already in the list, so the search
    // ends with three.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(0)->kind(), Kind::Text);
    EXPECT_EQ(list.at(1)->kind(), Kind::Line);
    EXPECT_EQ(list.at(2)->kind(), Kind::Circle);

    // Dropping the text's dependents empties the line and the circle, and
    // the text through the line.
    list.dropConnected(Kind::Text, 5);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(list.at(i)->isEmpty()) << i;
}

TEST_F(ElementRefTest, DropDependentItemsEmptiesLabelsAndAttachedDimensions) {
    ElementList list;
    // The label names a contour line as its owner and is dropped. The plain text has no owner and
    // stays.
    DBText label;
    label.header.kind = Kind::Text;
    label.header.ownerKind = Kind::ContourLine;
    label.header.linkId = 2;
    list.appendRecord(&label.header, -1);
    DBText plain;
    plain.header.kind = Kind::Text;
    list.appendRecord(&plain.header, -1);
    DimensionRecord attached;
    attached.header.kind = Kind::Dimension;
    // The flag is the one thing that marks this dimension as attached, since neither an owner kind
    // nor a link is set.
    attached.props.flags = 0x80000;
    list.appendRecord(&attached.header, -1);
    list.dropDependentItems();
    EXPECT_TRUE(list.at(0)->isEmpty());
    EXPECT_FALSE(list.at(1)->isEmpty());
    EXPECT_TRUE(list.at(2)->isEmpty());
}

TEST_F(ElementRefTest, SelectionCollectionSkipsLockedLayers) {
    // The layers must exist before layer 120 can be locked. The fixture's TearDown frees the table
    // again.
    createDefaultLayers();
    LineItem a = lineFrom(0, 0, 1, 0);
    a.header.state = StateSelected;
    // This copy is selected as well and differs just in its layer, so the lock alone decides
    // whether it is collected. The third line is not selected at all.
    LineItem b = a;
    b.props.layerId = 120;
    LineItem c = lineFrom(5, 5, 6, 6);
    insertRecord(a);
    const int bi = insertRecord(b);
    insertRecord(c);
    ASSERT_TRUE(setLayerLocked(true, 120));
    ElementList list;
    list.collectSelection();
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.singleSelectedIndex(), 0);
    Point3D lo, hi;
    ASSERT_TRUE(list.bounds(lo, hi, true));
    // The bounds end at the first line's x of 1. Had the unselected line been collected, they
    // would reach 6.
    EXPECT_EQ(hi.x, 1);
    setLayerLocked(false, 120);
    ElementList all;
    all.collectSelection();
    EXPECT_EQ(all.count(), 2);
    EXPECT_EQ(all.at(1)->index(), bi);
    // With two elements in the list there is no single selection, and the answer is -1.
    EXPECT_EQ(all.singleSelectedIndex(), -1);
}

TEST_F(ElementRefTest, MovedListWrittenBackAndUndoneLeavesTheTablesAsBefore) {
    insertRecord(lineFrom(0, 0, 1, 1));
    insertRecord(circleOf(Kind::Arc, 3, 3, 2, 0, 90));
    insertText("spring", 7, 7);
    VertexListItem v = polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    insertRecord(v);
    freeVertexList(&v);
    insertPoint(2, 2, 5, 0);
    const std::string before = dumpTables();

    // The moves get a serial of their own, because insertAll is called below with false as its
    // first argument and does not start an operation itself.
    newOperationSerial();
    ElementList list;
    for (ItemTable t :
         {ItemTable::Lines, ItemTable::Circles, ItemTable::Texts, ItemTable::VertexLists, ItemTable::Points})
        forEachRecord(t, [&](ItemHeader& h, int index) { list.appendRecord(&h, index); });
    ASSERT_EQ(list.count(), 5);
    // This moves the private copies. The tables change when insertAll writes them back.
    for (int i = 0; i < list.count(); ++i) list.at(i)->translate(3, 4);
    // With the second argument true, each element replaces the record at its stored index, so five
    // old records are deleted and five moved ones inserted.
    EXPECT_EQ(list.insertAll(false, true, false), 5);
    const std::string moved = dumpTables();
    EXPECT_NE(moved, before);
    undoRedoLastOperation();
    EXPECT_EQ(dumpTables(), before);
    // The same call undoes and redoes: the second one brings back the moved state exactly, item
    // ids included.
    undoRedoLastOperation();
    EXPECT_EQ(dumpTables(), moved);
}

TEST_F(ElementRefTest, InsertedListUndoneLeavesTheTablesAsBefore) {
    insertRecord(lineFrom(0, 0, 1, 1));
    const std::string before = dumpTables();
    // insertAll must leave these global switches as it found them, since later insertions in the
    // program depend on them.
    const bool drawBefore = drawOnInsert, refreshBefore = autoRefreshFeatures;

    ElementList list;
    forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int index) { list.appendRecord(&h, index); });
    LineItem extra = lineFrom(5, 5, 9, 9);
    list.appendRecord(&extra.header, -1);
    // New ids cut the tie to the table: the loaded line's index becomes -1, so it goes in as a
    // second line and the original stays.
    list.assignNewIds();
    EXPECT_EQ(list.at(0)->index(), -1);
    const int serial = doc_.currentSerial;
    EXPECT_EQ(list.insertAll(true, false, true), 2);
    // With the first argument true, insertAll starts one operation for the whole list, so a single
    // undo removes both lines.
    EXPECT_EQ(doc_.currentSerial, serial + 1);
    EXPECT_EQ(drawOnInsert, drawBefore);
    EXPECT_EQ(autoRefreshFeatures, refreshBefore);
    EXPECT_NE(dumpTables(), before);
    undoRedoLastOperation();
    EXPECT_EQ(dumpTables(), before);
}

TEST_F(ElementRefTest, FeatureDimensionsFollowTheEdgesOfTheNewFeatures) {
    BoundaryItem old = squareBoundary(0, 0, 10);
    old.header.linkId = 4;
    ElementRef feature;
    // The element and the list below keep deep copies, so the two local boundaries still own their
    // buffers and release them at the end.
    feature.assign(&old.header, -1);
    // The replacement feature (no link id yet) shares the edge (10,0)-(10,10).
    BoundaryItem fresh = squareBoundary(10, 0, 10);
    ElementList features;
    features.appendRecord(&fresh.header, -1);

    ElementList list;
    // Builds a dimension tied to the old boundary by owner kind, link 4 and the attached flag. p3
    // and p4 are the points compared with the new feature's edges.
    auto dimension = [&](Point3D a, Point3D b) {
        DimensionRecord d;
        d.header.kind = Kind::Dimension;
        d.header.linkId = 4;
        d.header.ownerKind = Kind::SiteBoundary;
        d.props.flags = 0x80000;
        d.p3 = a;
        d.p4 = b;
        list.appendRecord(&d.header, -1);
    };
    dimension({10, 10, 0}, {10, 0, 0});  // the shared edge, reversed
    dimension({0, 0, 0}, {0, 10, 0});    // an edge that is gone
    doc_.nextLinkId = 30;
    // The new square spans x from 10 to 20, so the first dimension lies on its left edge and
    // matches although its points run the other way. The feature takes the next link id, 30, and
    // hands it to that dimension. The second measures x = 0, where the new feature has no edge: it
    // keeps link 4 and is marked deleted.
    list.relinkFeatureDimensions(feature, features);
    EXPECT_EQ(features.at(0)->held()->linkId, 30);
    EXPECT_EQ(list.at(0)->held()->linkId, 30);
    EXPECT_EQ(list.at(0)->held()->state, StateNormal);
    EXPECT_EQ(list.at(1)->held()->linkId, 4);
    EXPECT_LT(list.at(1)->held()->state, 0);
    releaseItemBuffers(&old.header);
    releaseItemBuffers(&fresh.header);
}

TEST_F(ElementRefTest, DropFamilyEmptiesItsKindsWithTheirDependents) {
    // A section line (link 2) with a label text tied to it, a plain line, a
    // site boundary, and a computed contour (flag 0x20000) that stays.
    auto build = [&](ElementList& list) {
        LineItem section = lineFrom(0, 0, 5, 0);
        // This flag is what tells the section line from the plain line further down.
        section.props.flags = 0x10000;
        section.header.linkId = 2;
        list.appendRecord(&section.header, -1);
        DBText label;
        label.header.kind = Kind::Text;
        label.header.linkId = 2;
        label.header.ownerKind = Kind::Line;
        list.appendRecord(&label.header, -1);
        LineItem plain = lineFrom(0, 1, 5, 1);
        list.appendRecord(&plain.header, -1);
        BoundaryItem b = squareBoundary(0, 0, 10);
        list.appendRecord(&b.header, -1);
        releaseItemBuffers(&b.header);
        ContourLine computed;
        computed.props.flags = 0x20000;
        list.appendRecord(&computed.header, -1);
    };
    struct Case {
        void (ElementList::*drop)();
        bool emptied[5];
    };
    // The columns are section line, label, plain line, boundary and contour. The first method
    // empties the section line and, through link 2, its label. The other three empty just the
    // boundary at position 3.
    const Case cases[] = {
        {&ElementList::dropSectionAndRoadItems, {true, true, false, false, false}},
        {&ElementList::dropSiteItems, {false, false, false, true, false}},
        {&ElementList::dropBoundaryAndCrossings, {false, false, false, true, false}},
        {&ElementList::dropSectionAndSiteItems, {false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        // Dropping empties elements for good, so each case builds a new list.
        ElementList list;
        build(list);
        (list.*c.drop)();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(list.at(i)->isEmpty(), c.emptied[i]) << i;
    }

    ElementList marked;
    build(marked);
    // This marks the dependents of the line with link 2, not the line itself. The label goes to
    // state -1 but stays held, unlike after a drop, and markDeleted then marks all five.
    marked.markConnectedDeleted(Kind::Line, 2);
    EXPECT_EQ(marked.at(1)->held()->state, -1);
    EXPECT_EQ(marked.at(0)->held()->state, 1);
    marked.markDeleted();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(marked.at(i)->held()->state, -1) << i;
}

TEST_F(ElementRefTest, DeleteAllAndItsCodes) {
    ElementList none(0);
    // The start value 5 shows that the code is written on failure as well.
    int code = 5;
    EXPECT_FALSE(none.deleteAll(code, false));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(none.insertAll(true, false, false), 0);

    // A list built without the 0 argument is accepted even though it holds no elements: the answer
    // is true with code 1.
    ElementList list;
    EXPECT_TRUE(list.deleteAll(code, false));
    EXPECT_EQ(code, 1);
    const int li = insertRecord(lineFrom(0, 0, 1, 1));
    newOperationSerial();
    // The table index goes in with the record, since that is how the deletion finds the line in
    // the table.
    ASSERT_TRUE(list.appendRecord(&lineAt(li).header, li));
    EXPECT_TRUE(list.deleteAll(code, true));
    EXPECT_EQ(code, 1);
    EXPECT_LT(lineAt(li).header.state, 0);
}

}  // namespace
