// The entries of the program's own clipboard block: their layouts and lengths,
// the positions moved to real-world coordinates, the rebuilt records, and the
// checks that keep a damaged or foreign payload from being read past its end.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "clipboard_fixture.h"
#include "database/block_model_records.h"
#include "records/contour_line.h"
#include "records/feature_records.h"
#include "database/hatch_helpers.h"
#include "records/item_codecs.h"
#include "database/plateau_records.h"
#include "records/record_codec.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "editing/clipboard_entries.h"
#include "database/dimension_records.h"
#include "app/clipboard_blocks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the four bytes at off as little-endian whatever the machine's own byte order, so the
// offsets in the tests are offsets into the payload itself.
std::int32_t i32At(const Bytes& b, std::size_t off) {
    RecordReader r(b.data(), b.size(), ByteOrder::Little);
    return r.getI32(off);
}
double f64At(const Bytes& b, std::size_t off) {
    RecordReader r(b.data(), b.size(), ByteOrder::Little);
    return r.getF64(off);
}
// Overwrites four bytes in place and leaves the length alone, so a count can be made to disagree
// with the data that follows it.
void putI32(Bytes& b, std::size_t off, std::int32_t v) {
    RecordWriter w(b.data(), b.size(), ByteOrder::Little);
    w.putI32(off, v);
}

// The builders fill sample records through the records' own setters, with figures that differ from
// element to element so that a mixed-up index shows. The caller gives the buffers back at the end
// of its test: releaseItemBuffers for polylines and block models, freeContourLine for contours.
class ClipboardEntriesTest : public ClipboardDocumentTest {
protected:
    // The payload read back and written again (origin 0): what the paste
    // block would hold, in the bytes of the block.
    static Bytes rewritten(const Bytes& payload) {
        // A payload that is refused or skipped gives an empty result, so comparing it with the
        // payload put in fails instead of passing unnoticed.
        std::unique_ptr<RebuiltItem> item;
        if (readClipboardPayload(payload.data(), payload.size(), item) != PayloadRead::Item) return {};
        // The rebuilt positions already hold the origin added by the first writing; any origin but
        // 0 here would shift them a second time.
        return clipboardPayload(item->header()->kind, *item->header(), 0.0, 0.0);
    }

    // Line i gets the width 7 + i, so the second line is known by its 8. The capacity is set apart
    // from the characters: "abc" needs 4 bytes with its zero, and the rest of the capacity is
    // unused room.
    static DBText text(const char* chars, int capacity, int lines) {
        DBText t;
        t.header.kind = Kind::Text;
        t.text.assign(chars);
        t.text.setCapacity(capacity);
        t.box.x = 3.0;
        t.box.y = 4.0;
        t.box.width = 10.0;
        t.box.height = 2.0;
        t.font.height = 1.5;
        t.lines.setLineCount(lines);
        for (int i = 0; i < lines; ++i) t.lines.setLine(TextLine{i, 1, 7 + i}, i);
        return t;
    }

    // Vertex i lies at (i, 2i, 0.5i): from the second vertex on the three coordinates differ, so
    // an exchanged pair shows.
    static VertexListItem polyline(int n) {
        VertexListItem v;
        v.header.kind = Kind::Polyline;
        initVertexList(&v);
        for (int i = 0; i < n; ++i) {
            const Point3D p{1.0 * i, 2.0 * i, 0.5 * i};
            setCurveVertex(&v, &p, i);
        }
        return v;
    }

    // The counts are independent of each other and may be 0; faces counts one side, and both sides
    // get that many.
    static BlockModelItem blockModel(int nodes, int faces, int parts) {
        BlockModelItem m;
        m.header.kind = Kind::BlockModel;
        initBlockModelRecord(&m);
        for (int i = 0; i < nodes; ++i) setBlockModelNode(&m, Point3D{1.0 * i, 1.0 - i, 0.0}, i);
        // The last argument is the highest face index wanted, not the count: 4 faces pass 3.
        // Without the test for 0 the call would be made with -1.
        if (faces > 0) growSlopeFaceArrays(m.faces0, m.faces1, m.facesPerSide, faces - 1);
        for (int i = 0; i < faces; ++i) {
            // The last argument is the side, and the side decides the sign that is stored: 30 + i
            // comes back negative from side 0, 40 + i positive from side 1.
            setSlopeFaceAngle(slopeFaceAt(m.faces0, m.facesPerSide, i), 30.0 + i, 0);
            setSlopeFaceAngle(slopeFaceAt(m.faces1, m.facesPerSide, i), 40.0 + i, 1);
        }
        for (int i = 0; i < parts; ++i)
            setBlockModelPart(&m, BlockModelLine{{0, 0, 1.0 * i}, {1, 1, 2.0 * i}}, i);
        return m;
    }

    // Piece i runs from (i, 0) to (i + 1, 0.5), so each piece starts at the x where the one before
    // ended. Only the ends are set here, no break vertices.
    static void fillContour(ContourLine& c, int pieces) {
        c.level = 12.5;
        c.smooth = 1;
        for (int i = 0; i < pieces; ++i) {
            ContourPiece p;
            p.start = {1.0 * i, 0.0};
            p.end = {1.0 * i + 1.0, 0.5};
            setContourPiece(&c, i, p);
        }
        setContourBox(&c, 0.0, 0.0, pieces, 0.5);
    }
};

TEST_F(ClipboardEntriesTest, ATextOfCapacity64CarriesItsWholeTextAreaAndLineTable) {
    DBText t = text("abc", 64, 2);
    ASSERT_EQ(t.text.capacity, 64);
    const Bytes payload = clipboardPayload(Kind::Text, t.header, 0.0, 0.0);
    // 248 fixed bytes, the full capacity of 64 and two line entries of 12 make 336; the four bytes
    // in use would not be enough to restore the capacity.
    ASSERT_EQ(payload.size(), 248u + 64u + 12u * 2u);
    EXPECT_EQ(i32At(payload, 0), Kind::Text);
    EXPECT_EQ(i32At(payload, 64), 64);
    EXPECT_EQ(i32At(payload, 68), 4) << "the length counts the terminating zero";
    // The size of the line table in bytes, 2 x 12; the number of lines follows it at 244, and the
    // two must agree when the payload is read.
    EXPECT_EQ(i32At(payload, 240), 24);
    EXPECT_EQ(i32At(payload, 244), 2);
    EXPECT_EQ(std::memcmp(payload.data() + 248, "abc\0", 4), 0);
    // The line table starts behind the text area at 248 + 64 = 312, its second entry at 324, and
    // the width is the third integer of the entry, at 332.
    EXPECT_EQ(i32At(payload, 248 + 64 + 12 + 8), 8) << "the second line's width";

    std::unique_ptr<RebuiltItem> item;
    ASSERT_EQ(readClipboardPayload(payload.data(), payload.size(), item), PayloadRead::Item);
    // The record belongs to item, and back is only a view of it through its leading header: it
    // must not be used once item is gone or filled again.
    const DBText& back = *reinterpret_cast<DBText*>(item->header());
    EXPECT_STREQ(back.text.text(), "abc");
    EXPECT_EQ(back.text.capacity, 64);
    ASSERT_EQ(back.lines.count, 2);
    EXPECT_EQ(back.lines.line(1).width, 8);
    EXPECT_EQ(rewritten(payload), payload);
}

TEST_F(ClipboardEntriesTest, ABlockModelOfFiveNodesFourFacesAndTwoPartsIs877Bytes) {
    // Three different counts, so that one written or read in the place of another cannot go
    // unnoticed.
    BlockModelItem m = blockModel(5, 4, 2);
    const Bytes payload = clipboardPayload(Kind::BlockModel, m.header, 0.0, 0.0);
    EXPECT_EQ(payload.size(), 877u);
    std::unique_ptr<RebuiltItem> item;
    ASSERT_EQ(readClipboardPayload(payload.data(), payload.size(), item), PayloadRead::Item);
    auto& back = *reinterpret_cast<BlockModelItem*>(item->header());
    EXPECT_EQ(back.nodeCount, 5);
    EXPECT_EQ(back.facesPerSide, 4);
    EXPECT_EQ(back.lineCount, 2);
    double angle = 0.0;
    getSlopeFaceAngle(slopeFaceAt(back.faces0, back.facesPerSide, 3), angle);
    // Face 3 of side 0 was given 30 + 3; side 0 keeps its angles negative, hence -33. Face 2 of
    // side 1 stays at 40 + 2.
    EXPECT_DOUBLE_EQ(angle, -33.0);
    getSlopeFaceAngle(slopeFaceAt(back.faces1, back.facesPerSide, 2), angle);
    EXPECT_DOUBLE_EQ(angle, 42.0);
    releaseItemBuffers(&m.header);
}

TEST_F(ClipboardEntriesTest, EveryKindReadsBackToTheSamePayloadWithTheOriginAdded) {
    doc_.originX = 1000.0;
    doc_.originY = -500.0;
    PointItem point;
    point.header.kind = Kind::Point;
    point.position = {1, 2, 3};
    LineItem line;
    line.header.kind = Kind::Line;
    line.start = {1, 1, 0};
    line.end = {4, 5, 0};
    CircleItem arc;
    arc.header.kind = Kind::Arc;
    arc.centre = {7, 8, 0};
    arc.radius = 2;
    arc.endAngle = 90;
    VertexListItem poly = polyline(4);
    HatchItem fill;
    fill.header.kind = Kind::Hatch;
    fill.outline = newHandle(3 * sizeof(Point3D));
    fill.outlineCount = 3;
    // The third outline node is the one whose move is checked, at 152 + 2 x 24 = 200 in the
    // payload.
    handleData<Point3D>(fill.outline)[2] = {9, 9, 0};
    fill.hatchLines = newHandle(2 * sizeof(Point3D));
    fill.hatchPointCount = 2;
    DimensionRecord dim;
    initDimensionRecord(&dim);
    dim.header.kind = Kind::Dimension;
    dim.p1 = {1, 1, 0};
    dim.p4 = {5, 1, 0};
    dim.text.text.assign("4.00 m");
    dim.text.box.width = 4.0;
    dim.text.box.height = 1.0;
    struct Case {
        const char* name;
        ItemHeader* item;
        std::size_t length;
        // The y coordinate is expected 8 bytes further on, so the offset must be that of an x with
        // its y right behind it.
        std::size_t xAt;  // offset of one moved x coordinate
    };
    // Lengths are the fixed part plus the elements: the fill has 152 bytes and 3 outline and 2
    // hatch points of 24, together 272; the dimension has 496 and the six characters of "4.00 m"
    // with their zero.
    const Case cases[] = {
        {"point", &point.header, 88, 64},
        {"line", &line.header, 120, 88},
        {"arc", &arc.header, 112, 64},
        {"polyline", &poly.header, 96 + 4 * 24, 96 + 24},
        {"fill", &fill.header, 152 + 5 * 24, 152 + 2 * 24},
        {"dimension", &dim.header, 496 + 7, 64},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The same item written with and without the origin: the difference of the two is the move
        // alone, whatever the item's own coordinates are.
        const Bytes still = clipboardPayload(k.item->kind, *k.item, 0.0, 0.0);
        const Bytes moved = clipboardPayload(k.item->kind, *k.item, doc_.originX, doc_.originY);
        EXPECT_EQ(moved.size(), k.length);
        EXPECT_DOUBLE_EQ(f64At(moved, k.xAt), f64At(still, k.xAt) + 1000.0);
        EXPECT_DOUBLE_EQ(f64At(moved, k.xAt + 8), f64At(still, k.xAt + 8) - 500.0);
        const Bytes again = rewritten(moved);
        EXPECT_EQ(again, moved);
        // Names the offset of the first differing byte, which can be looked up in the layout. The
        // shorter length bounds the loop, since a refused payload comes back empty.
        for (std::size_t i = 0; i < std::min(again.size(), moved.size()); ++i)
            if (again[i] != moved[i]) {
                ADD_FAILURE() << "first difference at " << i;
                break;
            }
    }
    releaseItemBuffers(&poly.header);
    freeHatchRecord(&fill);
}

TEST_F(ClipboardEntriesTest, AContourReadBackHasTwoBreakVerticesAPiece) {
    ContourLine c;
    fillContour(c, 2);
    doc_.originX = 10.0;
    const Bytes payload = clipboardPayload(Kind::ContourLine, c.header, doc_.originX, 0.0);
    ASSERT_EQ(payload.size(), 136u + 2u * 112u);
    EXPECT_DOUBLE_EQ(f64At(payload, 80), 10.0) << "the bounding box moves";
    // The second piece starts at 136 + 112 = 248 and its end's x lies 32 bytes in; the end at x =
    // 2 becomes 12 with the origin of 10.
    EXPECT_DOUBLE_EQ(f64At(payload, 136 + 112 + 32), 12.0) << "the second piece's end moves";
    std::unique_ptr<RebuiltItem> item;
    ASSERT_EQ(readClipboardPayload(payload.data(), payload.size(), item), PayloadRead::Item);
    auto* back = reinterpret_cast<ContourLine*>(item->header());
    ASSERT_EQ(back->pieceCount, 2);
    ContourPiece piece;
    getContourPiece(back, 1, piece);
    EXPECT_DOUBLE_EQ(piece.end.x, 12.0);
    // The source pieces were given no vertices, so these two are made in reading: t = 0 and t = 1,
    // the two ends of the piece.
    ASSERT_EQ(piece.vertexCount, 2);
    const ContourVertex* v = piece.vertices.lock();
    EXPECT_EQ(v[0].t, 0.0);
    EXPECT_EQ(v[1].t, 1.0);
    EXPECT_EQ(v[1].flags, 255);
    EXPECT_EQ(v[1].kind, -1);
    // The lock is given up before the vertices are freed; v must not be used after this.
    piece.vertices.unlock();
    freeContourPieceVertices(&piece);
    freeContourLine(&c);
}

// The kind changes on the way, so the bytes cannot be compared by writing the item again: three
// nodes take 184 + 99 = 283 bytes as a boundary but 96 + 72 = 168 as a polyline. The fields are
// compared instead.
TEST_F(ClipboardEntriesTest, ASiteBoundaryArrivesAsAFlaggedPolylineOfItsNodes) {
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    b.props.colour = 9;
    b.nodes = newHandle(3 * sizeof(Point3D));
    b.nodeCount = 3;
    handleData<Point3D>(b.nodes)[1] = {5, 6, 0};
    const Bytes payload = clipboardPayload(Kind::SiteBoundary, b.header, 0.0, 0.0);
    EXPECT_EQ(payload.size(), 184u + 33u * 3u);
    std::unique_ptr<RebuiltItem> item;
    ASSERT_EQ(readClipboardPayload(payload.data(), payload.size(), item), PayloadRead::Item);
    auto* v = reinterpret_cast<VertexListItem*>(item->header());
    EXPECT_EQ(v->header.kind, Kind::Polyline);
    // Only this one bit is tested, so other flags may be set beside it.
    EXPECT_EQ(v->props.flags & 0x100000u, 0x100000u);
    EXPECT_EQ(v->props.colour, 9);
    ASSERT_EQ(v->vertexCount, 3);
    EXPECT_DOUBLE_EQ(handleData<Point3D>(v->vertices)[1].y, 6.0);
    releaseItemBuffers(&b.header);
}

// A plateau comes back with its nodes moved and only the angles of its faces;
// its 16-byte node records start at zero. A hidden plateau is not pasted. A
// house plot comes back whole.
TEST_F(ClipboardEntriesTest, APlateauArrivesWithItsNodesAndFaceAnglesAndAHiddenOneNotAtAll) {
    PlateauItem p;
    p.header.kind = Kind::Plateau;
    initPlateauRecord(&p);
    for (int i = 0; i < 4; ++i) {
        setPlateauNode(&p, Point3D{1.0 * i, 2.0, 3.0}, i);
        // Links with ids other than zero, so that the zeros found after reading prove that the
        // links were left behind and not merely empty from the start.
        setPlateauEdgeLink(&p, EdgeLink{Kind::Road, 70 + i, 0, 0}, i);
    }
    growSlopeFaceArrays(p.faces0, p.faces1, p.facesPerSide, 1);
    for (int i = 0; i < 2; ++i) {
        setSlopeFaceAngle(slopeFaceAt(p.faces0, p.facesPerSide, i), 30.0 + i, 0);
        // The angle goes in negative and is expected back positive, the opposite of side 0: the
        // sign follows the side and not the figure given.
        setSlopeFaceAngle(slopeFaceAt(p.faces1, p.facesPerSide, i), -40.0 - i, 1);
    }
    p.level = 12.5;
    p.crossingKey = 7;
    p.makeSlopes = 1;
    HousePlotItem plot;
    plot.header.kind = Kind::HousePlot;
    initHousePlotRecord(&plot);
    for (int i = 0; i < 3; ++i) setHousePlotNode(&plot, Point3D{5.0, 1.0 * i, 0.0}, i);
    plot.baseLevel = 4.0;

    const Bytes payload = clipboardPayload(Kind::Plateau, p.header, 1000.0, 0.0);
    // For four nodes and two faces a side: 152 + 196 + 224 = 572; the 112 bytes cover a face of
    // each side.
    ASSERT_EQ(payload.size(), 152u + 49u * 4u + 112u * 2u);
    std::unique_ptr<RebuiltItem> item;
    ASSERT_EQ(readClipboardPayload(payload.data(), payload.size(), item), PayloadRead::Item);
    auto* back = reinterpret_cast<PlateauItem*>(item->header());
    EXPECT_EQ(back->header.state, 1);
    ASSERT_EQ(back->nodeCount, 4);
    ASSERT_EQ(back->facesPerSide, 2);
    EXPECT_DOUBLE_EQ(back->level, 12.5);
    EXPECT_EQ(back->crossingKey, 7);
    EXPECT_EQ(back->makeSlopes, 1);
    for (int i = 0; i < 4; ++i) {
        Point3D node;
        getPlateauNode(back, node, i);
        EXPECT_DOUBLE_EQ(node.x, 1000.0 + i);
        EdgeLink link;
        getPlateauEdgeLink(back, link, i);
        EXPECT_EQ(link.itemId, 0) << "node records start at zero";
    }
    for (int i = 0; i < 2; ++i) {
        double a0 = 0.0, a1 = 0.0;
        getSlopeFaceAngle(slopeFaceAt(back->faces0, back->facesPerSide, i), a0);
        getSlopeFaceAngle(slopeFaceAt(back->faces1, back->facesPerSide, i), a1);
        EXPECT_DOUBLE_EQ(a0, -30.0 - i) << "side 0 keeps its negative angle";
        EXPECT_DOUBLE_EQ(a1, 40.0 + i);
    }
    // Each flag is assigned alone, so either is enough to hide the plateau. It is still written;
    // the reading leaves it out and reports Skipped, which is distinct from Bad. item is passed in
    // again here, so back is not to be used any more.
    for (std::uint32_t hidden : {0x20000u, 0x40000u}) {
        p.props.flags = hidden;
        const Bytes b = clipboardPayload(Kind::Plateau, p.header, 0.0, 0.0);
        EXPECT_EQ(readClipboardPayload(b.data(), b.size(), item), PayloadRead::Skipped) << hidden;
    }

    const Bytes plotBytes = clipboardPayload(Kind::HousePlot, plot.header, 1000.0, 0.0);
    ASSERT_EQ(plotBytes.size(), 104u + 49u * 3u);
    EXPECT_EQ(rewritten(plotBytes), plotBytes);
    // The second node lies 24 bytes behind the first although a node takes 49 in all: the
    // coordinates stand together and the other 25 bytes a node are kept elsewhere.
    EXPECT_DOUBLE_EQ(f64At(plotBytes, 104 + 24), 1005.0) << "the second node moves";
    freePlateauRecord(&p);
    freeHousePlotRecord(&plot);
}

TEST_F(ClipboardEntriesTest, KindsOutsideTheLayoutsWriteNothing) {
    for (ItemKind kind :
         {Kind::BoundaryAlias, Kind::VertexListScratch, Kind::VertexListPlain, Kind::BlockReference,
          Kind::Block, Kind::SectionDrawing, Kind::Road, Kind::Path, Kind::Lane, Kind::Crossing}) {
        // A bare header will do only because these kinds have no layout; for the others the header
        // must be the front of a complete record, as its fields are read too.
        ItemHeader h;
        h.kind = kind;
        EXPECT_TRUE(clipboardPayload(kind, h, 0.0, 0.0).empty()) << kind;
    }
}

// Damaged payloads: every length, count and offset is checked before use.
TEST_F(ClipboardEntriesTest, DamagedCountsAndLengthsAreRefused) {
    VertexListItem poly = polyline(3);
    BlockModelItem model = blockModel(3, 1, 1);
    ContourLine c;
    fillContour(c, 2);
    DBText t = text("abc", 16, 1);
    // The fill and the plot stay empty, so their payloads end with the fixed part and a count of 1
    // already points beyond them.
    HatchItem fill;
    fill.header.kind = Kind::Hatch;
    HousePlotItem plot;
    plot.header.kind = Kind::HousePlot;
    const Bytes polyBytes = clipboardPayload(Kind::Polyline, poly.header, 0, 0);
    const Bytes modelBytes = clipboardPayload(Kind::BlockModel, model.header, 0, 0);
    const Bytes contourBytes = clipboardPayload(Kind::ContourLine, c.header, 0, 0);
    const Bytes textBytes = clipboardPayload(Kind::Text, t.header, 0, 0);
    const Bytes fillBytes = clipboardPayload(Kind::Hatch, fill.header, 0, 0);
    const Bytes plotBytes = clipboardPayload(Kind::HousePlot, plot.header, 0, 0);

    struct Case {
        const char* name;
        const Bytes* base;
        std::size_t at;  // where the damage goes; SIZE_MAX: cut the payload instead
        std::int32_t value;
    };
    constexpr std::size_t kCut = SIZE_MAX;
    // Small excesses try the comparison with the length: 4 vertices need 96 + 96 = 192 bytes where
    // 168 are held. Counts near 2^31 try the arithmetic, since multiplied by the element size they
    // no longer fit 32 bits. The cut list keeps its count of 3 but has room for one vertex.
    const Case cases[] = {
        {"vertices beyond the payload", &polyBytes, 64, 4},
        {"vertex count near 2^31", &polyBytes, 64, 0x7FFFFFF0},
        {"negative vertex count", &polyBytes, 64, -1},
        {"cut vertex list", &polyBytes, kCut, 96 + 24},
        {"cut record", &polyBytes, kCut, 60},
        {"outline count near 2^31", &fillBytes, 68, 0x7FFFFFFF},
        {"hatch count beyond", &fillBytes, 72, 1},
        {"block model nodes", &modelBytes, 96, 0x40000000},
        {"block model faces", &modelBytes, 112, 0x7FFFFFFF},
        {"block model parts", &modelBytes, 128, 2},
        {"house plot nodes", &plotBytes, 72, 1},
        {"contour pieces above a million", &contourBytes, 112, 1000001},
        {"contour pieces beyond the payload", &contourBytes, 112, 3},
        {"text capacity beyond", &textBytes, 64, 0x7FFFFFFF},
        {"text length above capacity", &textBytes, 68, 17},
        {"text without capacity", &textBytes, 64, 0},
        {"line table size not N x 12", &textBytes, 240, 13},
        {"line count near 2^31", &textBytes, 244, 0x7FFFFFFF},
        {"unknown kind", &polyBytes, 0, 12},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh copy for each case, so that the damage of one does not add to the next.
        Bytes damaged = *k.base;
        if (k.at == kCut)
            damaged.resize(static_cast<std::size_t>(k.value));
        else
            putI32(damaged, k.at, k.value);
        std::unique_ptr<RebuiltItem> item;
        EXPECT_EQ(readClipboardPayload(damaged.data(), damaged.size(), item), PayloadRead::Bad);
        // A refusal leaves no half-built record behind for the caller to insert.
        EXPECT_EQ(item, nullptr);
    }
    releaseItemBuffers(&poly.header);
    releaseItemBuffers(&model.header);
    freeContourLine(&c);
}

// Random damage never reads past the payload (the sanitizer build judges) and
// never rebuilds more than the payload holds.
TEST_F(ClipboardEntriesTest, RandomlyDamagedPayloadsRebuildNoMoreThanTheyHold) {
    VertexListItem poly = polyline(5);
    BlockModelItem model = blockModel(4, 2, 2);
    ContourLine c;
    fillContour(c, 3);
    DBText t = text("hello", 24, 2);
    const std::vector<Bytes> bases = {clipboardPayload(Kind::Polyline, poly.header, 0, 0),
                                      clipboardPayload(Kind::BlockModel, model.header, 0, 0),
                                      clipboardPayload(Kind::ContourLine, c.header, 0, 0),
                                      clipboardPayload(Kind::Text, t.header, 0, 0)};
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 rng(7);
    int rebuilt = 0;
    for (int round = 0; round < 1500; ++round) {
        // The four payloads take turns, 375 rounds each, with one to four bytes overwritten; about
        // one round in four also cuts the payload, down to nothing at the extreme.
        Bytes b = bases[static_cast<std::size_t>(round) % bases.size()];
        const int hits = 1 + static_cast<int>(rng() % 4);
        for (int h = 0; h < hits; ++h) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        std::unique_ptr<RebuiltItem> item;
        if (readClipboardPayload(b.data(), b.size(), item) != PayloadRead::Item) continue;
        ++rebuilt;
        // Writing the rebuilt item again measures what was made of the payload: a count believed
        // beyond the data would give more bytes than went in.
        EXPECT_LE(clipboardPayload(item->header()->kind, *item->header(), 0, 0).size(), b.size());
    }
    // If all the rounds were refused, the comparison above would never have run and the test would
    // prove nothing.
    EXPECT_GT(rebuilt, 0);
    releaseItemBuffers(&poly.header);
    releaseItemBuffers(&model.header);
    freeContourLine(&c);
}

TEST_F(ClipboardEntriesTest, TheBlockStartsWithTheTagBytesXRTQAndGrowsEntryByEntry) {
    ASSERT_TRUE(beginClipboardData());
    LineItem line;
    line.header.kind = Kind::Line;
    ASSERT_TRUE(copyItemToClipboard(Kind::Line, line.header));
    ASSERT_TRUE(copyItemToClipboard(Kind::Line, line.header));
    // The call succeeds but adds no entry, which the size checked next confirms.
    EXPECT_TRUE(copyItemToClipboard(Kind::Road, line.header)) << "a kind outside the layouts is no failure";
    // Eight bytes at the start, then for each line a length of four bytes and its 120 bytes of
    // payload: 8 + 2 x 124 = 256.
    EXPECT_EQ(clipboardDataSize(), 8u + 2u * (4u + 120u));
    const auto* p = static_cast<const std::uint8_t*>(lockClipboardData());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "XRTQ");
    // The first entry's length starts at 8, low byte first, and 120 fits that byte; its payload
    // starts at 12 with the kind.
    EXPECT_EQ(p[8], 120);
    EXPECT_EQ(p[12], Kind::Line);
    unlockClipboardData();
    freeClipboardData();
}

}  // namespace
