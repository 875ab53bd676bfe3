// The records of the second group: the site-feature elements and their
// tables, the feature defaults with their older forms, blocks, contour
// lines, the view record and the contour label settings; their layouts, a
// document of every kind through a save and a load in both byte orders, and
// the checks on counts, lengths and dimensions read from a file.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "database/block_model_records.h"
#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/document_tables.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "docfile/stream_reader.h"
#include "database/drawing_grid.h"
#include "database/view_projection.h"
#include "reader_fixture.h"
#include "stream_files.h"
#include "stream_fixture.h"
#include "stream_twin.h"

namespace {

using namespace streamfiles;

// A record opening (magic, type, total) over `size` zero bytes.
Bytes opening(std::int16_t type, std::size_t size) { return record(type, static_cast<std::int32_t>(size) - 8); }

// A table head of the type with `count` elements of `payload` bytes.
Bytes tableHead(std::int16_t type, std::int32_t count, std::int32_t payload, std::int32_t nextId) {
    // Starts as a head of 24 zeroed bytes, then the total is raised to cover the elements that the
    // caller joins on behind it. For one road of 304 bytes the total at 4 becomes 328, while 12
    // keeps the 304 alone and 16 says the elements start right after the head.
    Bytes b = opening(type, 24);
    put32(b, 4, 24 + payload);
    put32(b, 8, count);
    put32(b, 12, payload);
    put32(b, 16, 24);
    put32(b, 20, nextId);
    return b;
}

// A closed outline of 10 by 10 at one height: the fifth point repeats the first, so callers that
// copy it whole store five nodes for four corners.
std::vector<Point3D> square(double z) { return {{0, 0, z}, {10, 0, z}, {10, 10, z}, {0, 10, z}, {0, 0, z}}; }

// Builds a face whose point k is (k, 2, 3 - k), so four points run from (0, 2, 3) to (3, 2, 0).
// The returned face carries a handle allocated here, and the caller has to dispose of it once the
// face has been handed to a record.
SlopeFace faceOf(int points, double angle) {
    SlopeFace f;
    f.active = 1;
    f.pointCount = points;
    f.angle = angle;
    f.a = 0.5;
    f.d = -2.0;
    f.points = newHandle(points * static_cast<int>(sizeof(Point3D)));
    for (int k = 0; k < points; ++k) handleData<Point3D>(f.points)[k] = {1.0 * k, 2.0, 3.0 - k};
    return f;
}

// Fixture that fills the document with site features whose values are checked again by number in
// the tests. Many expected offsets and ids follow from the node, face and point counts used here,
// so changing a count shifts the layouts that the tests state.
class SiteRecordsTest : public ReaderDocumentTest {
protected:
    // The start of the first element of the table record of the type.
    std::size_t firstElement(const Bytes& b, std::int16_t table) {
        // Steps over the 24 bytes of the table head to reach the first element. A missing record
        // is reported without stopping the test, and 0 is returned so that the offsets built on it
        // stay inside the stream.
        const std::int64_t at = findRecord(b, table);
        EXPECT_GE(at, 0) << "no record " << table;
        return at < 0 ? 0 : static_cast<std::size_t>(at) + 24;
    }

    // Places a live plateau with the given nodes and, for each face index, one face on either
    // side. Nodes, angles and links are written in separate passes over the same indices, so node
    // i, angle i and link i belong together. With zero nodes and faces it gives a record whose
    // chunks are empty.
    PlateauItem& addPlateau(int nodes, int faces) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.state = 1;
        // A serial other than 0, so that a normal save writing 0 in its place can be told from one
        // that copies the field.
        p.header.serial = 4;
        p.header.itemId = doc_.plateaus.nextId++;
        initPlateauRecord(&p);
        const std::vector<Point3D> outline = square(12.5);
        // The index wraps after the five outline points, so any node count can be asked for; with
        // five nodes, the last one lies on the first.
        for (int i = 0; i < nodes; ++i) setPlateauNode(&p, outline[static_cast<std::size_t>(i) % 5], i);
        for (int i = 0; i < nodes; ++i) setPlateauEdgeAngle(&p, 90.0 * i, i);
        for (int i = 0; i < nodes; ++i) setPlateauEdgeLink(&p, EdgeLink{22, 7 + i, 0, 0}, i);
        for (int i = 0; i < faces; ++i)
            for (int side = 0; side < 2; ++side) {
                // Side 0 gets -33 degrees and side 1 gets 33, which lets a test tell from the
                // angle alone which side was written first. The local handle is disposed of on
                // each pass, so the record must not go on using it.
                SlopeFace f = faceOf(4, side ? 33.0 : -33.0);
                setPlateauSlopeFace(&p, f, i, side);
                disposeHandle(f.points);
            }
        p.level = 12.5;
        p.crossingKey = 9;
        p.makeSlopes = 1;
        return place(doc_.plateaus, p);
    }

    // Places a road of three nodes in the given state; 0 stands for a deleted road and 1 for a
    // live one. An id is taken from the table in either case, so a deleted road still uses one up.
    RoadItem& addRoad(int state) {
        RoadItem r;
        r.header.kind = Kind::Road;
        r.header.state = state;
        r.header.itemId = doc_.roads.nextId++;
        // The header is filled before this call, which has to leave it alone: the round trip
        // expects the id given above to come back.
        initRoadRecord(&r);
        // The count and the handles it governs are set together: three points, three angles and
        // three flag bytes. A count larger than its chunk is one of the things the reader refuses.
        r.nodeCount = 3;
        setHandleSize(r.nodes, 3 * sizeof(Point3D));
        setHandleSize(r.edgeAngles, 3 * sizeof(double));
        setHandleSize(r.edgeFlags, 3);
        for (int i = 0; i < 3; ++i) handleData<Point3D>(r.nodes)[i] = {1.0 * i, 5.0, 2.0};
        handleData<std::uint8_t>(r.edgeFlags)[1] = 7;
        r.centreCount = 2;
        setHandleSize(r.centreLine, 2 * sizeof(Point3D));
        handleData<Point3D>(r.centreLine)[1] = {4, 5, 6};
        SlopeFace f = faceOf(2, -20.0);
        setRoadSlopeFace(&r, f, 0, 0);
        disposeHandle(f.points);
        const Point3D pts[2] = {{1, 1, 1}, {2, 2, 2}};
        appendPointList(r.sideLists2, pts, 2);
        // The last value has four different bytes, so a load that swaps them wrongly, or not at
        // all, gives another number. The round trip checks it in both byte orders.
        r.endLink1 = {23, 4, 1, 0x01020304};
        r.width = 6.5;
        r.slopeLimit1 = 1.5;
        r.slopeLimit2 = 2.5;
        r.end2NodeB = 2;
        r.reservedWord1 = 11;
        r.reservedWord2 = 12;
        r.makeSlopes = 1;
        return place(doc_.roads, r);
    }

    // Puts at least one item of each site feature into the document, along with defaults, contour
    // label settings, views and the grid. The values differ from field to field, so a value read
    // into the wrong place shows. The two roads take ids 1 and 2, which is why a compacted table
    // later holds the single id 2 with 3 as the next.
    void addEveryFeature() {
        PlateauItem& p = addPlateau(5, 1);
        // The list gets a polyline of three points and then one of a single point, so entries of
        // unequal length have to be stepped over by their own sizes.
        const Point3D three[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        appendPointList(p.lists1, three, 3);
        appendPointList(p.lists1, three, 1);
        addRoad(0);  // deleted: left out of a normal save
        addRoad(1);

        PathItem path;
        path.header.kind = Kind::Path;
        path.header.state = 1;
        path.header.itemId = doc_.paths.nextId++;
        initPathRecord(&path);
        path.nodeCount = 2;
        setHandleSize(path.nodes, 2 * sizeof(Point3D));
        setHandleSize(path.edgeAngles, 2 * sizeof(double));
        setHandleSize(path.edgeFlags, 2);
        // The value count is separate from the node count, although both are 2 here.
        path.valueCount = 2;
        setHandleSize(path.values, 2 * sizeof(double));
        handleData<double>(path.values)[1] = 0.75;
        path.width = 1.25;
        path.word1 = 5;
        place(doc_.paths, path);

        BlockModelItem m;
        m.header.kind = Kind::BlockModel;
        m.header.state = 1;
        m.header.itemId = doc_.blockModels.nextId++;
        initBlockModelRecord(&m);
        for (int i = 0; i < 5; ++i) setBlockModelNode(&m, square(3.0)[static_cast<std::size_t>(i)], i);
        // A part and a slope face are added beside the nodes, so the block model goes through the
        // save with its nested chunks filled rather than empty.
        setBlockModelPart(&m, BlockModelLine{{0, 0, 3}, {10, 10, 6}}, 0);
        SlopeFace f = faceOf(3, 40.0);
        setBlockModelSlopeFace(&m, f, 0, 1);
        disposeHandle(f.points);
        m.wallHeight = 3.0;
        m.roofType = 2;
        m.props2.colour = 4;
        place(doc_.blockModels, m);

        HousePlotItem h;
        h.header.kind = Kind::HousePlot;
        h.header.state = 1;
        h.header.itemId = doc_.housePlots.nextId++;
        initHousePlotRecord(&h);
        for (int i = 0; i < 5; ++i) setHousePlotNode(&h, square(1.0)[static_cast<std::size_t>(i)], i);
        h.baseLevel = 1.0;
        place(doc_.housePlots, h);

        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        b.header.itemId = doc_.boundaries.nextId++;
        initBoundaryRecord(&b);
        for (int i = 0; i < 5; ++i) setBoundaryNode(&b, square(0.0)[static_cast<std::size_t>(i)], i);
        b.gridBColumns = 2;
        b.gridBRows = 1;
        // Room for 4 times 3 doubles, 96 bytes, for a grid of 2 columns and 1 row. The value is
        // put into the last cell, index 11, so a grid cut short or read with other dimensions
        // would lose it.
        setHandleSize(b.gridBData, 4 * 3 * 8);
        handleData<double>(b.gridBData)[11] = 42.0;
        b.regionTag = 17;
        b.extentMax = {10, 10, 5};
        place(doc_.boundaries, b);
        // The index has to name the boundary just placed, which is the first in its table.
        doc_.boundaryIndex = 0;

        // The contour line is written straight into slot 0 of the table's storage instead of being
        // inserted, so nothing counts it until both counts are set further down.
        ContourLine& c = *doc_.contours.storage.elementAt(0);
        initContourLine(&c);
        c.header.kind = Kind::ContourLine;
        c.header.state = 1;
        c.header.itemId = doc_.contours.nextId++;
        c.level = 101.0;
        c.smooth = 1;
        ContourPiece piece;
        piece.end = {3, 4};
        setContourPiece(&c, 0, piece);
        ContourVertex v;
        v.t = 0.5;
        v.kind = 25;
        // Three vertices go into the piece as it lies in the record, not into the local one, which
        // was only handed over to create it.
        for (int j = 0; j < 3; ++j) setContourPieceVertex(c.pieces.elementAt(0), j, v);
        // The table and its storage each keep a count, and they have to agree after a slot was
        // filled by hand.
        doc_.contours.count = 1;
        doc_.contours.storage._count = 1;

        // Each default record gets a value of its own, so one left out of the save or read into
        // its neighbour changes the second stream. The defaults are separate from the items placed
        // above: the default road is 7.5 wide, the placed one 6.5.
        doc_.defaultRoad.width = 7.5;
        doc_.defaultRoad.reservedWord2 = 3;
        doc_.defaultPlateau.crossingKey = 8;
        doc_.defaultPath.slopeLimit2 = 0.5;
        doc_.defaultBlockModel.pitchAngle = 30.0;
        doc_.defaultHousePlot.baseLevel = 0.25;
        doc_.defaultBoundary.gridAColumns = 64;
        doc_.defaultFreehand.startWidth = 2;
        doc_.defaultContour.level = 3.5;
        doc_.defaultContour.smooth = 1;
        doc_.defaultLaneSegment.values[2] = 1.75;
        doc_.defaultCrossing.values[0] = 4.0;
        doc_.defaultHotspot.position = {1, 2, 3};
        std::strcpy(doc_.settings.contourLabelFace, "Arial");
        doc_.settings.contourLabelHeight = 2.5;
        doc_.settings.contourLabelColour = 3;
        doc_.viewKind = 2;
        // Window 0 and window 1 get different zooms, and windows 2 to 4 are not set here. The view
        // test relies on this to see that the slots from 1 to 4 are filled from what was saved for
        // slot 1.
        doc_.views.windows[0].zoomX = 2.0;
        doc_.views.windows[1].zoomX = 3.0;
        doc_.views.windows[1].scrollY = 40;
        doc_.viewCentre = {0.5, 0.25};
        doc_.tilt = 30.0;
        GridSettings grid;
        grid.originX = 5.0;
        grid.step1 = 2.5;
        grid.minSpacing = 30;
        documentGrid(&doc_)->set(grid, false);
    }
};

// ------------------------------------------------------------------ layouts

TEST_F(SiteRecordsTest, APlateauOfFiveNodesPlacesItsChunksInOrder) {
    // Five nodes make the sizes uneven enough to show padding: 5 nodes of 24 bytes are 120, 5
    // angles are 40, 5 flags are 5 and 5 links of 16 are 80.
    addPlateau(5, 1);
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass1 && run.pass2);
    ASSERT_EQ(run.counted, run.written);
    const std::size_t at = firstElement(run.bytes, 77);
    const Bytes& b = run.bytes;
    EXPECT_EQ(i16At(b, at + 2), 272);
    const struct {
        // Position, within the element, of a length followed by an offset that counts from the
        // start of the element. Each chunk begins where the one before ends: 168 + 120 = 288, then
        // 288 + 40 = 328. The five flag bytes end at 333 but the next chunk starts at 336, because
        // the length names the bytes used and the offset includes the padding.
        std::size_t pair;
        std::int32_t length, offset;
    } chunks[] = {{92, 120, 168}, {100, 40, 288},  {108, 5, 328},
                  {116, 80, 336}, {128, 160, 416}, {136, 160, 576}};
    for (const auto& c : chunks) {
        EXPECT_EQ(i32At(b, at + c.pair), c.length) << "pair at " << c.pair;
        EXPECT_EQ(i32At(b, at + c.pair + 4), c.offset) << "pair at " << c.pair;
    }
    // A face of 4 points is a 45 record of 160 bytes at its offset.
    EXPECT_EQ(i16At(b, at + 416 + 2), 45);
    // A face is a head of 64 bytes and 24 for each point, so four points give 64 + 96 = 160. The
    // angle of -33 shows that side 0 comes first.
    EXPECT_EQ(i32At(b, at + 416 + 4), 160);
    EXPECT_EQ(f64At(b, at + 416 + 16), -33.0);
    // The node chunk holds the nodes, the flag chunk is padded with zeros.
    EXPECT_EQ(f64At(b, at + 168 + 24 + 0), 10.0);
    // Byte 333 is the first one after the five flags, the start of the padding up to 336.
    EXPECT_EQ(b[at + 333], 0);
    // Serial 0 in a normal save; the table carries the next id.
    EXPECT_EQ(i32At(b, at + 16), 0);
    // Goes back over the 24 bytes of the table head to its last word. The single plateau took id
    // 1, so 2 is the next one.
    EXPECT_EQ(i32At(b, at - 24 + 20), 2);
}

// Without nodes or faces the lists start directly behind the element's head, so their offsets can
// be stated without adding up other chunks.
TEST_F(SiteRecordsTest, PolylineListsCarryTheirPointsPerEntry) {
    PlateauItem& p = addPlateau(0, 0);
    const Point3D three[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    appendPointList(p.lists1, three, 3);
    appendPointList(p.lists1, three, 1);
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    ASSERT_EQ(run.counted, run.written);
    const std::size_t at = firstElement(run.bytes, 77);
    const Bytes& b = run.bytes;
    // Zero nodes and faces: every chunk offset is the head size.
    for (std::size_t pair : {92, 100, 108, 116, 128, 136, 144}) EXPECT_EQ(i32At(b, at + pair + 4), 168);
    const std::size_t list = at + 168;
    EXPECT_EQ(i16At(b, list + 2), 1017);
    // The list has a head of 24 bytes, and each entry a head of 24 and 24 for each point: 24 + (24
    // + 72) + (24 + 24) = 168. The 168 of the element's own head is the same number by
    // coincidence.
    EXPECT_EQ(i32At(b, list + 4), 168);
    EXPECT_EQ(i32At(b, list + 12), 2);
    EXPECT_EQ(i32At(b, list + 24 + 4), 96);
    EXPECT_EQ(i32At(b, list + 24 + 96 + 4), 48);
    // Past the list head, the entry head and two points of 24 bytes lies the third point, whose x
    // is 7.
    EXPECT_EQ(f64At(b, list + 24 + 24 + 48), 7.0);
    EXPECT_EQ(i32At(b, at + 144), 168);
    EXPECT_EQ(i32At(b, at + 156), 168 + 168);  // the empty second list follows
}

// Compares a contour line without pieces to one with a single piece of three vertices: the first
// is 128 bytes, the second the same 128 followed by a piece record of 184.
TEST_F(SiteRecordsTest, ContourRecordsHaveTheirSizes) {
    for (int i = 0; i < 2; ++i) {
        ContourLine& c = *doc_.contours.storage.elementAt(i);
        initContourLine(&c);
        c.header.kind = Kind::ContourLine;
        c.header.state = 1;
    }
    ContourLine& withPiece = *doc_.contours.storage.elementAt(1);
    setContourPiece(&withPiece, 0, ContourPiece{});
    for (int j = 0; j < 3; ++j) setContourPieceVertex(withPiece.pieces.elementAt(0), j, ContourVertex{});
    // Both slots were filled directly in the storage, so the two counts are set by hand and have
    // to match.
    doc_.contours.count = doc_.contours.storage._count = 2;
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    ASSERT_EQ(run.counted, run.written);
    const std::size_t at = firstElement(run.bytes, 82);
    EXPECT_EQ(i32At(run.bytes, at + 4), 128);
    EXPECT_EQ(i32At(run.bytes, at + 128 + 4), 128 + 184);
    // The second element starts at 128 and its piece 128 bytes later, at 256 from the first
    // element.
    EXPECT_EQ(i16At(run.bytes, at + 256 + 2), 83);
    EXPECT_EQ(i32At(run.bytes, at + 256 + 4), 184);
}

// Saves an empty block beside one with two lines and a text. The empty one shows what the list
// entries hold when there is nothing to point to; the filled one shows members grouped by list,
// with each group's offset following from the size of the group before it.
TEST_F(SiteRecordsTest, BlockMemberListsFollowInTheirChunkOrder) {
    BlockItem empty;
    empty.header.kind = Kind::Block;
    empty.header.state = 1;
    std::strcpy(empty.name, "Empty");
    initBlockRecord(&place(doc_.blocks, empty));
    BlockItem b;
    b.header.kind = Kind::Block;
    b.header.state = 1;
    std::strcpy(b.name, "Gate");
    BlockItem& placed = place(doc_.blocks, b);
    initBlockRecord(&placed);
    const LineItem kept = line(1);
    addItemToBlock(&placed, &kept.header);
    LineItem deleted = line(2);
    // The line is marked deleted before it is added. Members of a block are not filtered by state
    // as table items are, so both lines are expected in the file.
    deleted.header.state = -1;
    addItemToBlock(&placed, &deleted.header);
    DBText text;
    text.header.kind = Kind::Text;
    text.text.assign("N");
    text.box.setReference(5, 5, 2, 1, 513);
    text.box.validate();
    addItemToBlock(&placed, &text.header);
    // The local text gives up its storage before the save, so the block's member has to be
    // complete without it.
    text.text.release();
    text.lines.free();
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    ASSERT_EQ(run.counted, run.written);
    const Bytes& bytes = run.bytes;
    const std::size_t first = firstElement(bytes, 242);
    EXPECT_EQ(i16At(bytes, first + 2), 332);
    EXPECT_EQ(i32At(bytes, first + 4), 344);
    // Each list has three words: count, length and offset. From 136 to 340 in steps of 12 there
    // are 17 of them, and an empty list still carries the offset 344, the size of the block's
    // head.
    for (std::size_t t = 136; t < 340; t += 12) {
        EXPECT_EQ(i32At(bytes, first + t), 0);
        EXPECT_EQ(i32At(bytes, first + t + 8), 344) << "triple at " << t;
    }
    const std::size_t at = first + 344;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + at + 48)), "Gate");
    // List 1 has its words at 136 + 12 = 148: two lines, 2 times 120 = 240 bytes, starting at 344.
    // List 2 follows at 160 with the single text at 344 + 240 = 584.
    EXPECT_EQ(i32At(bytes, at + 148), 2);
    EXPECT_EQ(i32At(bytes, at + 152), 240);
    EXPECT_EQ(i32At(bytes, at + 156), 344);
    EXPECT_EQ(i32At(bytes, at + 160), 1);
    EXPECT_EQ(i32At(bytes, at + 168), 584);
    // The size of a text is taken from the list entry instead of being fixed here, and is then
    // held against the total in the text's own record and the offset of the list after it.
    const std::int32_t textTotal = i32At(bytes, at + 164);
    EXPECT_EQ(i16At(bytes, at + 584 + 2), 226);
    EXPECT_EQ(i32At(bytes, at + 584 + 4), textTotal);
    EXPECT_EQ(i32At(bytes, at + 180), 584 + textTotal);
    // The deleted line is written with its state as stored.
    EXPECT_EQ(i32At(bytes, at + 344 + 120 + 4), -1);
    EXPECT_EQ(i32At(bytes, at + 4), 344 + 240 + textTotal);

    // Read back, the blocks hold their members, and the stream comes out the
    // same when written again.
    newDocument();
    ASSERT_TRUE(readStream(bytes));
    ASSERT_EQ(doc_.blocks.count, 2);
    const BlockItem* gate = tableRecord<BlockItem>(doc_.blocks, 1);
    ASSERT_NE(gate, nullptr);
    EXPECT_STREQ(gate->name, "Gate");
    // The first table slot is the empty block, so the order of the blocks is kept as well.
    EXPECT_EQ(tableRecord<BlockItem>(doc_.blocks, 0)->lists[1].count, 0);
    ASSERT_EQ(gate->lists[1].count, 2);
    EXPECT_EQ(gate->lists[2].count, 1);
    const LineItem* member = handleData<LineItem>(gate->lists[1].members);
    EXPECT_EQ(member->start.x, kept.start.x);
    EXPECT_EQ(member->end.y, kept.end.y);
    const StreamRun again = runStream(false);
    ASSERT_TRUE(again.pass2);
    ASSERT_EQ(again.bytes.size(), bytes.size());
    // Reports only the first differing byte, with the place of the block table's first element, so
    // a layout that slipped does not flood the output with one failure per byte.
    for (std::size_t k = 0; k < bytes.size(); ++k)
        if (again.bytes[k] != bytes[k]) {
            ADD_FAILURE() << "streams differ at byte " << k << " of " << bytes.size() << " (block at " << first
                          << ")";
            break;
        }
}

// A road owns several handles, so it tests that a member's nested chunks are read back too, not
// just its fixed fields. The road is added to the block from the roads table and stays in that
// table as well.
TEST_F(SiteRecordsTest, ABlocksSiteFeatureMembersReadBack) {
    BlockItem b;
    b.header.kind = Kind::Block;
    b.header.state = 1;
    std::strcpy(b.name, "Yard");
    BlockItem& placed = place(doc_.blocks, b);
    initBlockRecord(&placed);
    addItemToBlock(&placed, &addRoad(1).header);
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    newDocument();
    ASSERT_TRUE(readStream(run.bytes));
    ASSERT_EQ(doc_.blocks.count, 1);
    const BlockItem* yard = tableRecord<BlockItem>(doc_.blocks, 0);
    constexpr int kRoadList = 8;
    ASSERT_EQ(yard->lists[kRoadList].count, 1);
    const RoadItem* road = handleData<RoadItem>(yard->lists[kRoadList].members);
    EXPECT_EQ(road->header.kind, Kind::Road);
    ASSERT_EQ(road->nodeCount, 3);
    EXPECT_EQ(handleData<Point3D>(road->nodes)[2].x, 2.0);
    EXPECT_EQ(handleData<Point3D>(road->centreLine)[1].z, 6.0);
    const StreamRun again = runStream(false);
    ASSERT_TRUE(again.pass2);
    EXPECT_TRUE(again.bytes == run.bytes) << "the stream changed on a second save";
}

// Saves the same document quietly and normally. The quiet save keeps the deleted road but has no
// contour table; the normal save drops the road, leaving a count of 0, and writes the contours.
// Neither change list holds an entry, so their records are absent.
TEST_F(SiteRecordsTest, EmptyChangeListsAndAQuietSaveLeaveTheirRecordsOut) {
    addRoad(0);
    ContourLine& c = *doc_.contours.storage.elementAt(0);
    initContourLine(&c);
    c.header.state = 1;
    doc_.contours.count = doc_.contours.storage._count = 1;
    const StreamRun quiet = runStream(true);
    ASSERT_TRUE(quiet.pass2);
    ASSERT_EQ(quiet.counted, quiet.written);
    EXPECT_EQ(findRecord(quiet.bytes, 82), -1);
    EXPECT_EQ(findRecord(quiet.bytes, 1028), -1);
    EXPECT_EQ(findRecord(quiet.bytes, 1029), -1);
    // The deleted road stays in a quiet save.
    EXPECT_EQ(i32At(quiet.bytes, static_cast<std::size_t>(findRecord(quiet.bytes, 73)) + 8), 1);
    const std::int64_t labels = findRecord(quiet.bytes, 1030);
    ASSERT_GE(labels, 0);
    // The label settings take 280 bytes and are the last record, so their end is the end of the
    // stream.
    EXPECT_EQ(static_cast<std::size_t>(labels) + 280, quiet.bytes.size());
    const StreamRun normal = runStream(false);
    EXPECT_EQ(i32At(normal.bytes, static_cast<std::size_t>(findRecord(normal.bytes, 73)) + 8), 0);
    EXPECT_GE(findRecord(normal.bytes, 82), 0);
}

// A normal save writes the live entries of the changed-point list, each
// with serial 0 as the item tables and the contour copies are written:
// serials start again when a document opens, and a kept one would let the
// Undo of a later operation flip the entry read back.
TEST_F(SiteRecordsTest, ChangedPointsSaveTheirLiveEntriesWithoutSerials) {
    // The current serial equals the one given to both entries, so the 0 expected after loading
    // cannot come from a mere mismatch with the running operation.
    doc_.currentSerial = 6;
    for (const ItemState state : {2, -1}) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.header.state = state;
        p.header.serial = 6;
        // The ids become 12 for the entry with state 2 and 9 for the one with state -1, so the id
        // read back tells which of them was saved.
        p.header.itemId = 10 + state;
        p.position = {1.0, 2.0, 3.0};
        doc_.changedPoints.append(p);
    }
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    const std::int64_t list = findRecord(run.bytes, 1029);
    ASSERT_GE(list, 0);
    EXPECT_EQ(i32At(run.bytes, static_cast<std::size_t>(list) + 12), 1);
    newDocument();
    ASSERT_TRUE(readStream(run.bytes));
    ASSERT_EQ(doc_.changedPoints._count, 1);
    const PointItem& entry = *doc_.changedPoints.elementAt(0);
    EXPECT_EQ(entry.header.itemId, 12);
    EXPECT_EQ(entry.header.state, 2);
    EXPECT_EQ(entry.header.serial, 0);
    EXPECT_EQ(entry.position.z, 3.0);
    // An entry saved with its serial (as older saves did) is read with 0.
    std::vector<std::uint8_t> older = run.bytes;
    // Within an item header the kind is at 0, the state at 4 and the serial at 8. The kind is
    // checked first, 8 bytes before, so that a changed list layout fails there and the patch does
    // not land in some other field.
    const std::size_t serialAt = static_cast<std::size_t>(list) + 40 + 16 + 8;
    ASSERT_EQ(i32At(older, serialAt - 8), Kind::Point);
    const std::int32_t six = 6;
    std::memcpy(older.data() + serialAt, &six, 4);
    newDocument();
    ASSERT_TRUE(readStream(older));
    ASSERT_EQ(doc_.changedPoints._count, 1);
    EXPECT_EQ(doc_.changedPoints.elementAt(0)->header.serial, 0);
}

// The head of a change list: a normal save names the capacity and growth
// step of a list of just the entries it writes (room an operation added and
// an Undo took back leaves no trace), a quiet save the list as it is.
TEST_F(SiteRecordsTest, AChangeListHeadNamesTheListAsWritten) {
    // A capacity of 15 and a step of 7 differ from the 5 and 5 of a list made only for the live
    // entries, so the two kinds of save cannot be confused.
    ASSERT_TRUE(doc_.changedPoints.setLimit(15, 7));
    for (int i = 0; i < 8; ++i) {
        PointItem p;
        p.header.kind = Kind::Point;
        // Of the indices 0 to 7, only 0, 3 and 6 give a live state, so 3 of the 8 entries go into
        // a normal save.
        p.header.state = i % 3 == 0 ? 1 : -1;
        p.header.itemId = i + 1;
        doc_.changedPoints.append(p);
    }
    struct Case {
        bool quiet;
        std::int32_t capacity, count, step;
    };
    for (const Case c : {Case{false, 5, 3, 5}, Case{true, 15, 8, 7}}) {
        SCOPED_TRACE(c.quiet ? "quiet" : "normal");
        const StreamRun run = runStream(c.quiet);
        ASSERT_TRUE(run.pass2);
        const std::int64_t list = findRecord(run.bytes, 1029);
        ASSERT_GE(list, 0);
        const auto word = [&](std::size_t at) { return i32At(run.bytes, static_cast<std::size_t>(list) + at); };
        EXPECT_EQ(word(8), c.capacity);
        EXPECT_EQ(word(12), c.count);
        EXPECT_EQ(word(16), c.step);
        // The capacity is written twice in the head, at 8 and again at 20, and the two have to
        // agree.
        EXPECT_EQ(word(20), c.capacity);
    }
}

// ------------------------------------------------------------------ round trip

TEST_F(SiteRecordsTest, EveryKindReadsBackToTheSameStream) {
    // The round trip starts from the fullest document of the fixture, and what is written after
    // loading is compared byte by byte with the first stream.
    addEveryFeature();
    // The projected box of the 3D views follows from the site and is worked
    // out again when the boundary is read: store the one it gives.
    setupViewProjection(true);
    const StreamRun first = runStream(false);
    ASSERT_TRUE(first.pass1 && first.pass2);
    ASSERT_EQ(first.counted, first.written);
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "WW");
        newDocument();
        // Both passes start from the same bytes, once as written and once with the byte order
        // turned round. The second save is compared with the original stream in either case, so
        // the order of the file read must not affect the order written.
        ASSERT_TRUE(readStream(big ? twin::bigEndianTwin(first.bytes) : first.bytes));
        // Compacted tables: the deleted road is gone, the ids go on.
        EXPECT_EQ(doc_.roads.count, 1);
        EXPECT_EQ(doc_.roads.nextId, 3);
        const RoadItem* road = tableRecord<RoadItem>(doc_.roads, 0);
        ASSERT_NE(road, nullptr);
        EXPECT_EQ(road->header.itemId, 2);
        EXPECT_EQ(road->endLink1.spare, 0x01020304);
        EXPECT_EQ(road->width, 6.5);
        EXPECT_EQ(road->sideLists2.count, 1);
        const PlateauItem* plateau = tableRecord<PlateauItem>(doc_.plateaus, 0);
        ASSERT_NE(plateau, nullptr);
        EXPECT_EQ(plateau->nodeCount, 5);
        EXPECT_EQ(plateau->facesPerSide, 1);
        EXPECT_EQ(plateau->lists1.count, 2);
        EXPECT_EQ(plateau->crossingKey, 9);
        EXPECT_EQ(doc_.contours.count, 1);
        EXPECT_EQ(doc_.contours.storage.elementAt(0)->pieceCount, 1);
        EXPECT_EQ(doc_.contours.storage.elementAt(0)->pieces.elementAt(0)->vertexCount, 3);
        EXPECT_EQ(handleData<double>(tableRecord<BoundaryItem>(doc_.boundaries, 0)->gridBData)[11], 42.0);
        EXPECT_EQ(doc_.defaultRoad.width, 7.5);
        EXPECT_STREQ(doc_.settings.contourLabelFace, "Arial");
        EXPECT_EQ(doc_.settings.contourLabelHeight, 2.5);
        EXPECT_EQ(doc_.settings.contourLabelColour, 3);
        // The labels placed from now on take them.
        EXPECT_STREQ(doc_.contourLabelDefaults.face, "Arial");
        EXPECT_EQ(doc_.contourLabelDefaults.fontHeight, 2.5);
        EXPECT_EQ(doc_.contourLabelDefaults.colour, 3);
        GridSettings grid;
        documentGrid(&doc_)->getSettings(grid);
        EXPECT_EQ(grid.originX, 5.0);
        EXPECT_EQ(grid.step1, 2.5);
        EXPECT_EQ(grid.minSpacing, 30);
        // Written again, the stream comes out byte for byte.
        const StreamRun second = runStream(false);
        ASSERT_TRUE(second.pass2);
        ASSERT_EQ(second.bytes.size(), first.bytes.size());
        for (std::size_t k = 0; k < first.bytes.size(); ++k)
            if (second.bytes[k] != first.bytes[k]) {
                ADD_FAILURE() << "streams differ at byte " << k;
                break;
            }
    }
}

// Only windows 0 and 1 were given values, yet slots 1 to 4 are all expected to hold the zoom of 3
// and the scroll of 40 that window 1 had.
TEST_F(SiteRecordsTest, ThePlanViewRestoresEveryThreeDSlot) {
    addEveryFeature();
    const StreamRun first = runStream(false);
    newDocument();
    ASSERT_TRUE(readStream(first.bytes));
    EXPECT_EQ(doc_.viewKind, 2);
    EXPECT_EQ(doc_.views.windows[0].zoomX, 2.0);
    for (int s = 1; s <= 4; ++s) {
        EXPECT_EQ(doc_.views.windows[s].zoomX, 3.0) << "slot " << s;
        EXPECT_EQ(doc_.views.windows[s].scrollY, 40) << "slot " << s;
    }
    // The centre is kept as stored; the box follows from the site read.
    EXPECT_EQ(doc_.viewCentre.x, 0.5);
    EXPECT_EQ(doc_.viewCentre.y, 0.25);
    EXPECT_EQ(doc_.tilt, 30.0);
}

// The stream is read into the document as it stands, without a new one being made first, and holds
// a header only. What it does not mention has to stay as it was.
TEST_F(SiteRecordsTest, AStreamWithoutATableKeepsTheDocumentsTable) {
    addRoad(1);
    doc_.defaultRoad.width = 9.0;
    ASSERT_TRUE(readStream(header(56000)));
    EXPECT_EQ(doc_.roads.count, 1);
    EXPECT_EQ(doc_.defaultRoad.width, 9.0);
    // Without a contour table the contours are found again after loading.
    EXPECT_TRUE(readerState().contourSettingsSeen);
}

TEST_F(SiteRecordsTest, AnEmptyContourTableIsSeenAndSetsTheNextId) {
    // The count of 0 is different from having no table at all: the record's next id, 12, is still
    // taken over, so later contour lines go on from there.
    ASSERT_TRUE(readStream(join({header(56000), tableHead(82, 0, 0, 12)})));
    EXPECT_TRUE(readerState().contourSettingsSeen);
    EXPECT_EQ(doc_.contours.count, 0);
    EXPECT_EQ(doc_.contours.nextId, 12);
}

// ------------------------------------------------------------------ older forms

TEST_F(SiteRecordsTest, AnOlderRoadGetsUnsetWordsAndEmptyLists) {
    // The older road has a head of 264 bytes and its chunks start right behind it. It is built by
    // hand, because a save writes the current form.
    Bytes road = opening(68, 264);
    put32(road, 8, Kind::Road);
    put32(road, 8 + 4, 1);
    putF64(road, 160, 4.5);
    put32(road, 200, 1);  // one node
    // Each pair is a length and an offset. They first point to the end of the head with length 0,
    // which is how an empty chunk looks; the three that hold data are filled in below.
    for (std::size_t pair : {204, 212, 220, 232, 244, 252}) put32(road, pair + 4, 264);
    put32(road, 204, 24);
    put32(road, 212, 8);
    put32(road, 220, 1);
    // One node of 24 bytes lies at 264, so the angle follows at 288 and the flag at 296. With the
    // flag padded to 8 bytes the element ends at 304, the payload named in the table head.
    put32(road, 212 + 4, 288);
    put32(road, 220 + 4, 296);
    road[260] = 1;
    Bytes blocks(24 + 8 + 8, 0);
    putF64(blocks, 0, 3.0);
    put32(road, 4, 264 + 40);
    road.insert(road.end(), blocks.begin(), blocks.end());
    ASSERT_TRUE(readStream(join({header(56000), tableHead(73, 1, 304, 6), road})));
    ASSERT_EQ(doc_.roads.count, 1);
    const RoadItem& r = *tableRecord<RoadItem>(doc_.roads, 0);
    // The older form has no place for these words, so they are set to -1 rather than 0, and the
    // polyline lists become empty ones with room for 5.
    EXPECT_EQ(r.reservedWord1, -1);
    EXPECT_EQ(r.reservedWord2, -1);
    EXPECT_EQ(r.makeSlopes, 1);
    EXPECT_EQ(r.width, 4.5);
    EXPECT_EQ(r.nodeCount, 1);
    EXPECT_EQ(handleData<Point3D>(r.nodes)[0].x, 3.0);
    for (const PointListList* l : {&r.sideLists1, &r.sideLists2}) {
        EXPECT_EQ(l->count, 0);
        EXPECT_EQ(l->capacity, 5);
    }
    EXPECT_EQ(doc_.roads.nextId, 6);
}

// The older defaults are a head of 16 bytes, which names the size and offset of the body, and the
// body itself. The fields are put at their older positions, so the test shows that they are moved
// to the current ones and not copied as a block.
TEST_F(SiteRecordsTest, OlderDefaultFormsFillTheCurrentLayout) {
    Bytes plateau = opening(67, 16 + 120);
    put32(plateau, 8, 120);
    put32(plateau, 12, 16);
    put32(plateau, 16 + 72, 4);
    put32(plateau, 16 + 88, 2);
    putF64(plateau, 16 + 104, 8.25);
    plateau[16 + 112] = 1;
    Bytes road = opening(86, 16 + 184);
    put32(road, 8, 184);
    put32(road, 12, 16);
    put32(road, 16 + 144, 3);
    road[16 + 156] = 1;
    putF64(road, 16 + 176, 6.0);
    ASSERT_TRUE(readStream(join({header(56000), plateau, road})));
    // Not part of the older body, so it takes the value for unset, as the two reserved words of
    // the road do.
    EXPECT_EQ(doc_.defaultPlateau.crossingKey, -1);
    EXPECT_EQ(doc_.defaultPlateau.nodeCount, 4);
    EXPECT_EQ(doc_.defaultPlateau.facesPerSide, 2);
    EXPECT_EQ(doc_.defaultPlateau.level, 8.25);
    EXPECT_EQ(doc_.defaultPlateau.makeSlopes, 1);
    EXPECT_EQ(doc_.defaultRoad.reservedWord1, -1);
    EXPECT_EQ(doc_.defaultRoad.reservedWord2, -1);
    EXPECT_EQ(doc_.defaultRoad.facesPerSide, 3);
    EXPECT_EQ(doc_.defaultRoad.makeSlopes, 1);
    EXPECT_EQ(doc_.defaultRoad.width, 6.0);
}

// ------------------------------------------------------------------ checks on what a file says

TEST_F(SiteRecordsTest, CountsLengthsAndDimensionsAreCheckedBeforeUse) {
    // Each case changes one word of a valid stream and expects the read to fail. The offsets hold
    // for the plateau of five nodes and one face per side that addEveryFeature places, so they
    // move when that plateau changes.
    addEveryFeature();
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    const std::size_t plateau = firstElement(run.bytes, 77);
    const std::size_t boundary = firstElement(run.bytes, 89);
    const std::size_t contour = firstElement(run.bytes, 82);
    // Six nodes would need 144 bytes where the chunk has 120, and 119 is no multiple of 24. The
    // polyline count is reached by adding the element's head, the nodes, angles, padded flags,
    // links and two faces, 168 + 120 + 40 + 8 + 80 + 320 = 736, and then 12 into the list's head.
    expectEachDamageRefused(run.bytes,
                            {
                                {"table count beyond the stream", plateau - 24 + 8, 0x7FFFFFFF},
                                {"negative table count", plateau - 24 + 8, -1},
                                {"node count beyond its chunk", plateau + 88, 6},
                                {"node chunk not whole nodes", plateau + 92, 119},
                                {"face count beyond the stream", plateau + 124, 0x40000000},
                                {"polyline count beyond the stream",
                                 plateau + 168 + 120 + 40 + 8 + 80 + 320 + 12, 0x40000000},
                                {"grid dimensions that do not match the cells", boundary + 116, 3},
                                {"negative grid dimension", boundary + 120, -5},
                                {"piece count beyond the stream", contour + 112, 0x10000000},
                            },
                            [this] { newDocument(); });
}

TEST_F(SiteRecordsTest, AnElementKeepsTheKindOfItsTable) {
    addEveryFeature();
    const StreamRun run = runStream(false);
    Bytes changed = run.bytes;
    // Changes the kind in the item header, at 8, and leaves the record type at 2 as it was. The
    // wrong kind is not an error: the table decides it. A wrong record type, in contrast, makes
    // the read fail.
    put32(changed, firstElement(changed, 73) + 8, Kind::Plateau);
    newDocument();
    ASSERT_TRUE(readStream(changed));
    // Released as a road when the document closes, whatever the file said.
    EXPECT_EQ(tableRecord<RoadItem>(doc_.roads, 0)->header.kind, Kind::Road);
}

// The two fields are treated differently on the way back: the serial of 6 is in the quiet stream
// and is read again, while the mark of 3 is in the stream too but is cleared by the read.
TEST_F(SiteRecordsTest, AQuietSaveKeepsSerialsAndAReadKeepsNoRunTimeMarks) {
    RoadItem& road = addRoad(1);
    road.header.serial = 6;
    road.ext.processed[1] = 3;
    const StreamRun quiet = runStream(true);
    const std::size_t at = firstElement(quiet.bytes, 73);
    EXPECT_EQ(i32At(quiet.bytes, at + 16), 6);
    EXPECT_EQ(i16At(quiet.bytes, at + 52), 3);
    newDocument();
    ASSERT_TRUE(readStream(quiet.bytes));
    const RoadItem& back = *tableRecord<RoadItem>(doc_.roads, 0);
    EXPECT_EQ(back.header.serial, 6);
    EXPECT_EQ(back.ext.processed[1], 0);
}

TEST_F(SiteRecordsTest, AnElementOfAnotherKindFailsTheRead) {
    addEveryFeature();
    const StreamRun run = runStream(false);
    Bytes bad = run.bytes;
    // 272 is the record type of a plateau, put here on the first element of the roads table. Only
    // the type word differs from a valid stream, so the refusal comes from that.
    put16(bad, firstElement(bad, 73) + 2, 272);
    newDocument();
    EXPECT_FALSE(readStream(bad));
}

// The seed corpus of the reader's fuzz target gets a document of every site
// record, in both byte orders, when LUMBRIX_SEED_CORPUS names a folder.
TEST_F(SiteRecordsTest, WritesSiteRecordsIntoTheSeedCorpusWhenAsked) {
    // Without the variable the test is skipped, so an ordinary run writes no files.
    const char* dir = std::getenv("LUMBRIX_SEED_CORPUS");
    if (!dir) GTEST_SKIP() << "LUMBRIX_SEED_CORPUS not set";
    addEveryFeature();
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    writeAll(std::string(dir) + "/site.rxq", run.bytes);
    writeAll(std::string(dir) + "/site-mm.rxq", twin::bigEndianTwin(run.bytes));
    // The quiet form is taken from the same document and differs in content: it still has the
    // deleted road and the serials, and lacks the contour table.
    const StreamRun quiet = runStream(true);
    writeAll(std::string(dir) + "/site-quiet.rxq", quiet.bytes);
}

}  // namespace
