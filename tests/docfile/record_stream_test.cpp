// The record stream: framing, the header and settings records, layers and
// line styles, the item defaults and the drafting tables, the two save modes,
// the agreement of the passes and the safety of the save.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "database/document_tables.h"
#include "database/table_read_storage.h"
#include "database/operation_serials.h"
#include "records/vertex_lists.h"
#include "desktop/registry.h"
#include "docfile/document_save.h"
#include "scoped_config_home.h"
#include "stream_fixture.h"
#include "support/save_time.h"
#include "terrain/terrain_model.h"

namespace {

namespace fs = std::filesystem;

// A spline of three zero nodes, owning its vertex buffer.
VertexListItem threeNodeSpline() {
    // The kind is set before the first vertex because the size of a vertex follows it. A spline
    // node takes 96 bytes in the stream, so the 128-byte zero buffer is long enough for it.
    VertexListItem v;
    initVertexList(&v);
    v.header.kind = Kind::Spline;
    std::uint8_t node[128] = {};
    for (int i = 0; i < 3; ++i) setCurveVertex(&v, node, i);
    return v;
}

// The test runner's own directory comes first, the system's temporary directory when that variable
// is not set.
std::string tempDir() {
    const char* t = std::getenv("TEST_TMPDIR");
    return t ? t : fs::temp_directory_path().string();
}

// A file that cannot be opened gives an empty vector and no error, so a test that compares two
// files should first check that one of them is not empty.
std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ------------------------------------------------------------------ framing

TEST(StreamFraming, PaddedChunksGetZeroFillToEightBytes) {
    // The padding is what is missing to the next multiple of eight: 5 needs 3 to reach 8, 12 needs
    // 4 to reach 16, while 0, 8 and 16 need none.
    const struct {
        std::int32_t length;
        std::int32_t padding;
    } cases[] = {{5, 3}, {8, 0}, {1, 7}, {16, 0}, {0, 0}, {12, 4}};
    for (const auto& c : cases) {
        // The captured bytes and the room left are state shared between the tests, so both are set
        // anew for each case. A room of -1 lets the whole record through, where a number cuts the
        // stream after that many bytes.
        capturedStream().clear();
        captureRoom() = -1;
        setStreamOutput(captureWrite);
        // The count of written bytes runs on from earlier writes, so it is compared as a
        // difference and not as a total.
        const std::int32_t before = streamBytesWritten();
        // The data is non-zero so that a fill byte taken from it by mistake would not pass for a
        // zero.
        std::vector<std::uint8_t> data(static_cast<std::size_t>(c.length), 0xEE);
        ASSERT_TRUE(writePaddedRecord(0, c.length, data.data())) << c.length;
        setStreamOutput(nullptr);
        EXPECT_EQ(streamBytesWritten() - before, c.length + c.padding);
        ASSERT_EQ(capturedStream().size(), static_cast<std::size_t>(c.length + c.padding));
        for (std::int32_t i = c.length; i < c.length + c.padding; ++i) EXPECT_EQ(capturedStream()[i], 0) << i;
    }
}

TEST(StreamFraming, AShortWriteOfTheFillFailsAndDoesNotCount) {
    capturedStream().clear();
    captureRoom() = 7;  // the five bytes and two of the three fill bytes
    setStreamOutput(captureWrite);
    const std::int32_t before = streamBytesWritten();
    const std::uint8_t data[5] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(writePaddedRecord(0, 5, data));
    setStreamOutput(nullptr);
    // The five data bytes did go out, yet the count stands where it was: a record counts when its
    // data and its fill have both been written, not in part.
    EXPECT_EQ(streamBytesWritten(), before);
}

TEST(StreamFraming, TheBlockGrowsInWholeHalfMegabyteSteps) {
    Handle block = newHandle(kStreamBlockSize);
    // An exact fit does not grow the block: nothing is used and the request equals its size.
    EXPECT_TRUE(reserveBlockSpace(block, 0, kStreamBlockSize));
    EXPECT_EQ(getHandleSize(block), kStreamBlockSize);
    // With the block full, 600000 more bytes need two steps of 524288, since one step falls short;
    // the block grows by 1048576.
    EXPECT_TRUE(reserveBlockSpace(block, kStreamBlockSize, 600000));
    EXPECT_EQ(getHandleSize(block), kStreamBlockSize + 1048576);
    // A single byte past the end still costs a whole step of 524288 bytes.
    EXPECT_TRUE(reserveBlockSpace(block, kStreamBlockSize + 1048576, 1));
    EXPECT_EQ(getHandleSize(block), kStreamBlockSize + 1048576 + 524288);
    // Without a block there is nothing to grow, and the call reports failure.
    EXPECT_FALSE(reserveBlockSpace(nullptr, 0, 1));
    disposeHandle(block);
}

// ------------------------------------------------------------------ header and settings

TEST_F(StreamDocumentTest, HeaderCarriesVersionMarkDayStampAndTimeText) {
    StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass1 && run.pass2);
    const auto& b = run.bytes;
    ASSERT_GE(b.size(), 528u);
    // A record begins with the two-byte value 0x2323, its type at offset 2 and its whole length,
    // head included, at offset 4. The header is type 0.
    EXPECT_EQ(i16At(b, 0), 0x2323);
    EXPECT_EQ(i16At(b, 2), 0);
    EXPECT_EQ(i32At(b, 4), 528);
    EXPECT_EQ(i32At(b, 8), 60002);
    EXPECT_EQ(b[12], 'W');
    EXPECT_EQ(b[13], 'W');
    // Day number 740985 for 15 June 2024, less 9640.
    EXPECT_EQ(static_cast<std::uint16_t>(i16At(b, 14)), 10449);
    // The day stamp before this text is a 16-bit field: 740985 less 9640 is 731345, and less 11
    // times 65536 that leaves 10449. The text takes 18 characters, offsets 16 to 33, so the zeros
    // checked from 34 on begin with its terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 16)), "06/15/24  14:05:09");
    for (int i = 34; i < 528; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST_F(StreamDocumentTest, SettingsRecordDependsOnTheSaveMode) {
    // A quiet save writes the boundary index and the serial as they stand, here 7 and 5. A normal
    // save starts the serial again at 1 and turns the boundary index 7 into 0, but leaves -1 as it
    // is, so a negative index survives both modes.
    const struct {
        std::int32_t boundary;
        bool quiet;
        std::int32_t expectedBoundary;
        std::int32_t expectedSerial;
    } cases[] = {{7, false, 0, 1}, {7, true, 7, 5}, {-1, false, -1, 1}, {-1, true, -1, 5}};
    // Values that differ from one another, so that a field written at a neighbour's offset would
    // show.
    doc_.settings.contourStep = 2.5;
    doc_.settings.libraryPart.DDDbox = 0x1234;
    doc_.settings.libraryPart.hot = 0x0203;
    doc_.paper.plan = 4;
    doc_.layers.nextId = 131;
    doc_.originX = 743000.0;
    doc_.originY = -4065000.0;
    for (const auto& c : cases) {
        doc_.boundaryIndex = c.boundary;
        StreamRun run = runStream(c.quiet);
        ASSERT_TRUE(run.pass1 && run.pass2);
        const std::int64_t at = findRecord(run.bytes, 1);
        // The settings record follows the header directly, and the header is 528 bytes long.
        ASSERT_EQ(at, 528);
        const auto& b = run.bytes;
        EXPECT_EQ(i32At(b, at + 4), 1920);
        EXPECT_EQ(i32At(b, at + 1296), c.expectedBoundary);
        EXPECT_EQ(i32At(b, at + 1772), c.expectedSerial);
        EXPECT_EQ(i32At(b, at + 1320), 100);
        EXPECT_EQ(i32At(b, at + 1300), 131);
        EXPECT_EQ(i32At(b, at + 1304), 4);
        EXPECT_DOUBLE_EQ(f64At(b, at + 464), 2.5);
        EXPECT_EQ(f64At(b, at + 496), 743000.0);  // the drawing's origin
        EXPECT_EQ(f64At(b, at + 504), -4065000.0);
        EXPECT_EQ(i16At(b, at + 1858), 0x1234);
        EXPECT_EQ(b[at + 1865], 0x03);  // the low byte of a 16-bit value
        EXPECT_EQ(b[at + 1850], 1);     // metric areas for a new document
        // The 256 bytes behind the type and length stay zero in both modes.
        for (int i = 8; i < 264; ++i) ASSERT_EQ(b[at + i], 0) << i;
    }
}

// ------------------------------------------------------------------ layers and line styles

TEST_F(StreamDocumentTest, LayersAreWrittenWholeWithTheirUnusedBytesZero) {
    // Whatever memory holds in the unused bytes never reaches the file.
    LayerRecord* layers = handleData<LayerRecord>(doc_.layers.table);
    ASSERT_GT(doc_.layers.count, 0);
    // The stray bytes go into memory before the save, so the zeros found below can come from the
    // writer alone.
    std::memset(layers[0].fill, 0xAB, sizeof layers[0].fill);
    layers[0].locked = 1;
    StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    const std::int64_t at = findRecord(run.bytes, 111);
    ASSERT_GT(at, 0);
    const auto& b = run.bytes;
    // A table record has a head of 24 bytes with the item count at offset 8 and the bytes of the
    // items at 12. With two layers that would be 560 bytes of items and a whole length of 584.
    EXPECT_EQ(i32At(b, at + 8), doc_.layers.count);
    EXPECT_EQ(i32At(b, at + 12), doc_.layers.count * 280);
    EXPECT_EQ(i32At(b, at + 4), 24 + doc_.layers.count * 280);
    const std::size_t first = static_cast<std::size_t>(at) + 24;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + first)), layers[0].name);
    EXPECT_EQ(i32At(b, first + 256), layers[0].id);
    EXPECT_EQ(b[first + 272], 1);
    EXPECT_EQ(b[first + 273], 1);
    // Offsets 274 to 279 end the 280-byte layer. The 0xAB bytes set above would appear here if the
    // record were copied straight from memory.
    for (int i = 274; i < 280; ++i) EXPECT_EQ(b[first + i], 0) << i;
}

TEST_F(StreamDocumentTest, LineStylesCarryTheirDashLists) {
    StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    const auto& b = run.bytes;
    const std::int64_t at = findRecord(b, 92);
    ASSERT_GT(at, 0);
    ASSERT_EQ(i32At(b, at + 8), 6);
    // The styles differ in length with their dash lists, so the position moves on by the length
    // that each nested record states, not by a fixed step.
    std::size_t pos = static_cast<std::size_t>(at) + 24;
    for (int i = 0; i < 6; ++i) {
        const LineStyleRecord* style = lineStylePtr(i);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(i16At(b, pos + 2), 91);
        // The fixed part is 296 bytes and a dash is a double of 8. The dot-dashed style with four
        // dashes therefore takes 296 + 32 = 328 bytes.
        EXPECT_EQ(i32At(b, pos + 4), 296 + style->dashCount * 8);
        EXPECT_EQ(i32At(b, pos + 268), style->code);
        EXPECT_EQ(i32At(b, pos + 288), style->dashCount);
        if (style->code == LineStyleCode::DotDashed) {
            const double dashes[] = {5.0, 2.0, 0.5, 2.0};
            ASSERT_EQ(style->dashCount, 4);
            for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(f64At(b, pos + 296 + 8 * k), dashes[k]);
        }
        pos += static_cast<std::size_t>(i32At(b, pos + 4));
    }
    // The walk over the nested styles must end exactly where the table's own length says it ends;
    // a gap or an overlap between two styles would show here.
    EXPECT_EQ(pos, static_cast<std::size_t>(at + i32At(b, at + 4)));
}

TEST_F(StreamDocumentTest, NoLineStylesGiveAnEmptyTableAndALongNameKeepsItsTerminator) {
    // With no styles left the table is still written, as its 24-byte head with a count of 0, so a
    // reader finds the record in its usual place.
    freeLineStyles();
    StreamRun run = runStream(false);
    std::int64_t at = findRecord(run.bytes, 92);
    ASSERT_GT(at, 0);
    EXPECT_EQ(i32At(run.bytes, at + 4), 24);
    EXPECT_EQ(i32At(run.bytes, at + 8), 0);

    LineStyleRecord style;
    initLineStyleRecord(&style);
    // The longest name that fits: 255 characters and the terminator fill the 256-byte field at
    // offsets 8 to 263. The last character is thus at 262 and the terminator at 263, and without
    // dashes the record stays at 296 bytes.
    std::memset(style.name, 'n', 255);
    style.name[255] = 0;
    appendLineStyle(&style);
    freeLineStyleRecord(&style);
    run = runStream(false);
    at = findRecord(run.bytes, 92);
    const std::size_t s = static_cast<std::size_t>(at) + 24;
    EXPECT_EQ(i32At(run.bytes, s + 4), 296);
    EXPECT_EQ(run.bytes[s + 8 + 254], 'n');
    EXPECT_EQ(run.bytes[s + 263], 0);
}

// ------------------------------------------------------------------ defaults

TEST_F(StreamDocumentTest, DefaultRecordsHaveTheirPayloadSizes) {
    doc_.defaultDimension.text.text.assign("12.50");
    // Five characters and their terminator need exactly six bytes. The capacity is not a multiple
    // of eight, so the chunk has to be filled up.
    doc_.defaultDimension.text.text.setCapacity(6);
    StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass1 && run.pass2);
    // A default record has a head of 16 bytes, and its payload size stands again at offset 8. For
    // the point that is 88 bytes of payload and 104 in all.
    const struct {
        std::int16_t type;
        std::int32_t total;
    } cases[] = {{213, 16 + 88},  {214, 16 + 120}, {215, 16 + 112}, {261, 16 + 112},
                 {216, 16 + 272}, {259, 16 + 96},  {260, 16 + 96},  {218, 16 + 152},
                 {219, 16 + 128}, {221, 16 + 184}, {322, 16 + 264}};
    for (const auto& c : cases) {
        const std::int64_t at = findRecord(run.bytes, c.type);
        ASSERT_GT(at, 0) << c.type;
        EXPECT_EQ(i32At(run.bytes, at + 4), c.total) << c.type;
        EXPECT_EQ(i32At(run.bytes, at + 8), c.total - 16) << c.type;
    }
    // The factory point default: the kind's own layer and colour 1 in its
    // property block.
    const std::int64_t point = findRecord(run.bytes, 213);
    EXPECT_EQ(i32At(run.bytes, point + 16 + 48), doc_.defaultPoint.props.layerId);
    EXPECT_EQ(i32At(run.bytes, point + 16 + 52), 1);
    // The default dimension: its text of five characters, capacity 6, is an
    // 8-byte chunk: the characters, the terminator, two zeros.
    const std::int64_t dim = findRecord(run.bytes, 320);
    ASSERT_GT(dim, 0);
    // The dimension's fixed part is 256 bytes and its text follows as a complete nested record of
    // type 226, whose characters begin 272 bytes into it. The dimension's length includes that of
    // the text.
    const std::size_t text = static_cast<std::size_t>(dim) + 256;
    EXPECT_EQ(i16At(run.bytes, text + 2), 226);
    EXPECT_EQ(i32At(run.bytes, text + 256), 8);
    EXPECT_EQ(std::memcmp(run.bytes.data() + text + 272, "12.50\0\0\0", 8), 0);
    EXPECT_EQ(i32At(run.bytes, dim + 4), 256 + i32At(run.bytes, text + 4));
}

TEST_F(StreamDocumentTest, NoPointerValueReachesTheFile) {
    // Memory references of the records are written as 0 words, whatever
    // they hold in memory.
    Handle vertices = newHandle(64);
    // Real handles are put in, so that a reference copied from memory would be non-zero and could
    // not be taken for the 0 that is expected.
    Handle members = newHandle(64);
    Handle oldVertices = doc_.defaultPolyline.vertices;
    Handle oldMembers = doc_.defaultBlock.lists[0].members;
    doc_.defaultPolyline.vertices = vertices;
    doc_.defaultBlock.lists[0].members = members;
    StreamRun run = runStream(false);
    // The document gets its own handles back before the two borrowed ones are disposed of and
    // before the first check that can leave the test. Otherwise releasing the document would meet
    // handles that are already gone.
    doc_.defaultPolyline.vertices = oldVertices;
    doc_.defaultBlock.lists[0].members = oldMembers;
    disposeHandle(vertices);
    disposeHandle(members);
    ASSERT_TRUE(run.pass2);
    const std::int64_t polyline = findRecord(run.bytes, 259);
    EXPECT_EQ(i32At(run.bytes, polyline + 16 + 80), 0);
    const std::int64_t block = findRecord(run.bytes, 322);
    // The references of the 17 lists stand 8 bytes apart from payload offset 132. The last is at
    // 132 + 128 = 260 and ends at 264, which is the size of the whole payload.
    for (int k = 0; k < 17; ++k) EXPECT_EQ(i32At(run.bytes, block + 16 + 132 + 8 * k), 0) << k;
}

// ------------------------------------------------------------------ drafting tables

TEST_F(StreamDocumentTest, ATextOfOneCharacterWithCapacitySixteenIs304Bytes) {
    // The length is 272 bytes of fixed part, 16 of characters for the full capacity and 16 for the
    // one line entry, 304 together. The capacity, not the length of the text, decides how much is
    // written.
    DBText& t = placeText("A", 16, 1);
    // Bytes behind the terminator in memory never reach the file.
    char* chars = t.text.lock();
    // Index 0 is the letter and index 1 the terminator; the fourteen bytes fill the rest of the
    // sixteen.
    std::memset(chars + 2, 'Z', 14);
    t.text.unlock();
    StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass1 && run.pass2);
    // The first pass counts the bytes and the second writes them. The two totals have to match, or
    // the lengths worked out beforehand would not describe the stream.
    EXPECT_EQ(run.counted, run.written);
    const auto& b = run.bytes;
    const std::int64_t at = findRecord(b, 236);
    ASSERT_GT(at, 0);
    EXPECT_EQ(i32At(b, at + 8), 1);
    const std::size_t rec = static_cast<std::size_t>(at) + 24;
    EXPECT_EQ(i16At(b, rec + 2), 226);
    EXPECT_EQ(i32At(b, rec + 4), 304);
    EXPECT_EQ(i32At(b, rec + 72), 16);
    EXPECT_EQ(i32At(b, rec + 76), 2);
    EXPECT_EQ(i32At(b, rec + 248), 12);
    EXPECT_EQ(i32At(b, rec + 252), 1);
    // The line list begins at 272 + 16 = 288, right behind the characters, and this field holds
    // that offset from the start of the record.
    EXPECT_EQ(i32At(b, rec + 268), 288);
    EXPECT_EQ(b[rec + 272], 'A');
    for (int i = 1; i < 16; ++i) EXPECT_EQ(b[rec + 272 + i], 0) << i;
    EXPECT_EQ(i32At(b, rec + 288), 0);   // line start
    EXPECT_EQ(i32At(b, rec + 292), 1);   // line length
    EXPECT_EQ(i32At(b, rec + 296), 40);  // line width
    EXPECT_EQ(i32At(b, rec + 300), 0);
}

TEST_F(StreamDocumentTest, VertexListPayloadsFollowTheVertexKind) {
    // Three vertices each: 96 bytes per spline node, 88 per arc polyline vertex and 24 per plain
    // polyline vertex, which is just a point of three doubles.
    const struct {
        ItemKind kind;
        std::int32_t payload;
    } cases[] = {{Kind::Spline, 288}, {Kind::ArcPolyline, 264}, {Kind::Polyline, 72}};
    for (const auto& c : cases) {
        VertexListItem v;
        initVertexList(&v);
        v.header.kind = c.kind;
        // One buffer serves the three kinds, since 128 bytes exceed the largest vertex of 96. Its
        // first byte tells the vertices apart.
        std::uint8_t vertex[128] = {};
        for (int i = 0; i < 3; ++i) {
            vertex[0] = static_cast<std::uint8_t>(i);
            setCurveVertex(&v, vertex, i);
        }
        place(doc_.vertexLists, v);
    }
    StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass1 && run.pass2);
    EXPECT_EQ(run.counted, run.written);
    const std::int64_t at = findRecord(run.bytes, 237);
    ASSERT_EQ(i32At(run.bytes, at + 8), 3);
    // The lists lie one behind the other in the order they were placed, with lengths of 392, 368
    // and 176 bytes, so the position is carried along from record to record.
    std::size_t rec = static_cast<std::size_t>(at) + 24;
    for (const auto& c : cases) {
        EXPECT_EQ(i16At(run.bytes, rec + 2), 227);
        EXPECT_EQ(i32At(run.bytes, rec + 72), 3);
        EXPECT_EQ(i32At(run.bytes, rec + 96), c.payload) << c.kind;
        EXPECT_EQ(i32At(run.bytes, rec + 4), 104 + c.payload);
        rec += static_cast<std::size_t>(i32At(run.bytes, rec + 4));
    }
}

TEST_F(StreamDocumentTest, AFillWithFivePointsAndNoSecondList) {
    HatchItem h;
    h.header.kind = Kind::Hatch;
    h.outlineCount = 5;
    // The buffer must hold as many points as the count says; a point is three doubles, 24 bytes.
    h.outline = newHandle(5 * static_cast<int>(sizeof(Point3D)));
    for (int i = 0; i < 5; ++i) handleData<Point3D>(h.outline)[i] = Point3D{double(i), 1.0, 2.0};
    place(doc_.hatches, h);
    StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass1 && run.pass2);
    EXPECT_EQ(run.counted, run.written);
    const std::size_t rec = static_cast<std::size_t>(findRecord(run.bytes, 238)) + 24;
    EXPECT_EQ(i16At(run.bytes, rec + 2), 228);
    EXPECT_EQ(i32At(run.bytes, rec + 152), 120);
    EXPECT_EQ(i32At(run.bytes, rec + 160), 0);
    // The second list would begin at 168 + 120 = 288. It is empty, so its offset is written all
    // the same and equals the length of the record.
    EXPECT_EQ(i32At(run.bytes, rec + 164), 288);
    EXPECT_EQ(i32At(run.bytes, rec + 4), 288);
    // The fifth point lies at 168 + 4 * 24 = 264, and its x is the loop index 4.
    EXPECT_DOUBLE_EQ(f64At(run.bytes, rec + 168 + 4 * 24), 4.0);
}

TEST_F(StreamDocumentTest, ASectionDrawingNestsItsTextsLinesAndVertexLists) {
    SectionDrawingItem s;
    s.header.kind = Kind::SectionDrawing;
    s.horizontalScale = 2.0;
    s.texts = newHandle(static_cast<int>(sizeof(DBText)));
    // The memory of the handle is not yet a text, so it is initialised in place before a string is
    // assigned to it. The vertex list further down needs the same step.
    initTextItem(handleData<DBText>(s.texts));
    handleData<DBText>(s.texts)->text.assign("ab");
    s.textCount = 1;
    s.lines = newHandle(2 * static_cast<int>(sizeof(LineItem)));
    // The second line is the one given a value, so that the check below also proves the 120-byte
    // step between the lines.
    handleData<LineItem>(s.lines)[1].end = {7.0, 8.0, 9.0};
    s.lineCount = 2;
    s.curves = newHandle(static_cast<int>(sizeof(VertexListItem)));
    VertexListItem* v = handleData<VertexListItem>(s.curves);
    initVertexList(v);
    v->header.kind = Kind::Polyline;
    const Point3D corner{1.0, 2.0, 3.0};
    setCurveVertex(v, &corner, 0);
    setCurveVertex(v, &corner, 1);
    s.curveCount = 1;
    place(doc_.sectionDrawings, s);

    StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass1 && run.pass2);
    EXPECT_EQ(run.counted, run.written);
    const auto& b = run.bytes;
    const std::size_t rec = static_cast<std::size_t>(findRecord(b, 239)) + 24;
    EXPECT_EQ(i16At(b, rec + 2), 229);
    EXPECT_DOUBLE_EQ(f64At(b, rec + 96), 2.0);
    // One text of 272 + 8 bytes, two lines of 120, one polyline of 104 + 48.
    const struct {
        // Each list has its count, its size in bytes and its offset in a row. The lists begin
        // behind the fixed part of 152 bytes: texts at 152, lines at 152 + 280 = 432, curves at
        // 432 + 240 = 672, and the record ends at 672 + 152 = 824.
        std::size_t offset;
        std::int32_t value;
    } fields[] = {{112, 1}, {116, 280}, {120, 152}, {124, 2}, {128, 240}, {132, 432},
                  {136, 1}, {140, 152}, {144, 672}, {148, 0}, {4, 824}};
    for (const auto& f : fields) EXPECT_EQ(i32At(b, rec + f.offset), f.value) << f.offset;
    EXPECT_EQ(i16At(b, rec + 152 + 2), 226);
    EXPECT_DOUBLE_EQ(f64At(b, rec + 432 + 120 + 88), 7.0);  // the second line's end point
    EXPECT_EQ(i16At(b, rec + 672 + 2), 227);
    // The z of the second corner: past the curve's fixed part of 104 bytes, one point of 24 and
    // two doubles of 8.
    EXPECT_DOUBLE_EQ(f64At(b, rec + 672 + 104 + 24 + 16), 3.0);
}

TEST_F(StreamDocumentTest, ADimensionNestsItsText) {
    DimensionRecord d;
    d.header.kind = Kind::Dimension;
    d.p2 = {5, 0, 0};
    d.markerKind = 3;
    d.text.text = DString("5.00");
    ASSERT_EQ(insertItem(Kind::Dimension, &d.header), 0);
    StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass1 && run.pass2);
    EXPECT_EQ(run.counted, run.written);
    const auto& b = run.bytes;
    const std::int64_t at = findRecord(b, 340);
    EXPECT_EQ(i32At(b, at + 8), 1);
    const std::size_t rec = static_cast<std::size_t>(at) + 24;
    EXPECT_EQ(i16At(b, rec + 2), 330);
    EXPECT_EQ(i32At(b, rec + 16), 0);  // serial
    // The points begin at offset 72 with 24 bytes each, so the x of the second one is at 96.
    EXPECT_DOUBLE_EQ(f64At(b, rec + 72 + 24), 5.0);
    EXPECT_EQ(i32At(b, rec + 228), 3);
    EXPECT_EQ(i16At(b, rec + 256 + 2), 226);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + rec + 256 + 272)), "5.00");
    // The nested text has a variable length, so the dimension's length is its fixed 256 bytes plus
    // whatever the text record states.
    EXPECT_EQ(i32At(b, rec + 4), 256 + i32At(b, rec + 256 + 4));
}

TEST_F(StreamDocumentTest, ListStorageMissingMakesThePassesDisagree) {
    VertexListItem v;
    initVertexList(&v);
    v.header.kind = Kind::Polyline;
    // The count claims three vertices while no buffer stands behind it.
    disposeHandle(v.vertices);
    v.vertexCount = 3;
    place(doc_.vertexLists, v);
    StreamRun run = runStream(false);
    // The counting pass alone does not notice the damage and reports success. What gives it away
    // is that the two totals differ, which is why a save has to compare them. The result of the
    // second pass is left open here.
    EXPECT_TRUE(run.pass1);
    EXPECT_NE(run.counted, run.written);
}

// ------------------------------------------------------------------ save modes

TEST_F(StreamDocumentTest, NormalSaveDropsDeletedItemsAndClearsSerialsQuietSaveKeepsEverySlot) {
    for (int i = 0; i < 3; ++i) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {double(i), 1, 0};
        l.end = {double(i) + 1, 2, 0};
        ASSERT_EQ(insertItem(Kind::Line, &l.header), i);
    }
    // Deleting only marks the state; the slot and its serial stay in the table. That is why the
    // quiet save can still write it further down.
    tableRecord<LineItem>(doc_.lines, 1)->header.state = StateDeleted;
    // The serials must be non-zero at the start, or finding zeros in the file would prove nothing.
    for (int i = 0; i < 3; ++i) ASSERT_NE(tableRecord<LineItem>(doc_.lines, i)->header.serial, 0);

    StreamRun normal = runStream(false);
    ASSERT_TRUE(normal.pass1 && normal.pass2);
    std::int64_t at = findRecord(normal.bytes, 234);
    // Two of the three lines are live. The deleted one in the middle leaves no gap: the items are
    // packed 120 bytes apart.
    EXPECT_EQ(i32At(normal.bytes, at + 8), 2);
    EXPECT_EQ(i32At(normal.bytes, at + 4), 24 + 2 * 120);
    // The next id comes from the table and not from the items written, so ids of dropped lines are
    // not handed out again after a load.
    EXPECT_EQ(i32At(normal.bytes, at + 20), doc_.lines.nextId);
    for (int k = 0; k < 2; ++k) {
        const std::size_t item = static_cast<std::size_t>(at) + 24 + 120 * k;
        EXPECT_GT(i32At(normal.bytes, item + 4), 0);
        EXPECT_EQ(i32At(normal.bytes, item + 8), 0);
    }
    // The live records keep their serials.
    EXPECT_NE(tableRecord<LineItem>(doc_.lines, 0)->header.serial, 0);

    // The quiet save runs after the normal one on the same document. It would find zeros if the
    // normal save had cleared the serials in memory and not just in its output.
    StreamRun quiet = runStream(true);
    ASSERT_TRUE(quiet.pass1 && quiet.pass2);
    at = findRecord(quiet.bytes, 234);
    EXPECT_EQ(i32At(quiet.bytes, at + 8), 3);
    for (int k = 0; k < 3; ++k) {
        const LineItem* l = tableRecord<LineItem>(doc_.lines, k);
        const std::size_t item = static_cast<std::size_t>(at) + 24 + 120 * k;
        EXPECT_EQ(i32At(quiet.bytes, item + 4), l->header.state);
        EXPECT_EQ(i32At(quiet.bytes, item + 8), l->header.serial);
    }
}

TEST_F(StreamDocumentTest, AllDeletedGivesAnEmptyTableInANormalSave) {
    PointItem p;
    p.header.kind = Kind::Point;
    ASSERT_EQ(insertItem(Kind::Point, &p.header), 0);
    doc_.points.storage.elementAt(0)->header.state = StateDeleted;
    StreamRun run = runStream(false);
    const std::int64_t at = findRecord(run.bytes, 233);
    EXPECT_EQ(i32At(run.bytes, at + 4), 24);
    EXPECT_EQ(i32At(run.bytes, at + 8), 0);
    // The next id is 2 after a single insert, although no point is left in the file.
    EXPECT_EQ(i32At(run.bytes, at + 20), 2);
}

TEST_F(StreamDocumentTest, QuietSaveLeavesOutContourLabelsNormalSaveKeepsLiveOnes) {
    placeText("label", 8, 1).header.ownerKind = Kind::ContourLine;
    placeText("note", 8, 1);
    placeText("gone", 8, 1).header.state = StateDeleted;
    // Both modes write two texts, but not the same two. The normal save drops the deleted text and
    // keeps the live label and the note; the quiet save drops the label owned by a contour line
    // and keeps the note and the deleted text.
    const struct {
        bool quiet;
        std::int32_t count;
    } cases[] = {{false, 2}, {true, 2}};
    for (const auto& c : cases) {
        StreamRun run = runStream(c.quiet);
        ASSERT_TRUE(run.pass1 && run.pass2);
        EXPECT_EQ(run.counted, run.written);
        EXPECT_EQ(i32At(run.bytes, findRecord(run.bytes, 236) + 8), c.count) << c.quiet;
    }
}

// ------------------------------------------------------------------ the whole stream

class StreamFileTest : public StreamDocumentTest {
protected:
    // Fills tables of different storage and record shape: fixed-size points and lines, and a text,
    // a spline and a hatch whose records own further buffers and vary in length.
    void fill() {
        for (int i = 0; i < 4; ++i) {
            PointItem p;
            p.header.kind = Kind::Point;
            p.position = {double(i), 2.0, 3.0};
            insertItem(Kind::Point, &p.header);
            LineItem l;
            l.header.kind = Kind::Line;
            l.start = {double(i), 1, 0};
            l.end = {double(i) + 2, 2, 0};
            insertItem(Kind::Line, &l.header);
        }
        placeText("site", 5, 1);
        place(doc_.vertexLists, threeNodeSpline());
        HatchItem h;
        h.header.kind = Kind::Hatch;
        h.outlineCount = 3;
        // The outline's size must match the count of three set just above it, since the record is
        // written from both.
        h.outline = newHandle(3 * static_cast<int>(sizeof(Point3D)));
        place(doc_.hatches, h);
    }
    std::string path(const char* name) { return tempDir() + "/" + name; }
};

TEST_F(StreamFileTest, PassTotalsAgreeAndTwoSavesAreByteIdentical) {
    fill();
    // The plan view's grid lines belong to the document too: closing it
    // releases them (the fixture checks every Handle byte is back).
    documentGrid(&doc_)->lines.allocate(10);
    // Three sizes have to agree in each mode: the bytes counted, the bytes the second pass reports
    // and the bytes that really arrived.
    for (bool quiet : {false, true}) {
        StreamRun run = runStream(quiet);
        ASSERT_TRUE(run.pass1 && run.pass2);
        EXPECT_EQ(run.counted, run.written);
        EXPECT_EQ(static_cast<std::size_t>(run.written), run.bytes.size());
    }
    const std::string a = path("twice-a.rxq");
    const std::string b = path("twice-b.rxq");
    ASSERT_EQ(saveDocumentFile(a.c_str(), false), DocumentSaveResult::Saved);
    ASSERT_EQ(saveDocumentFile(b.c_str(), false), DocumentSaveResult::Saved);
    const auto first = readAll(a);
    EXPECT_FALSE(first.empty());
    // The clock stands still: the saves are the same bytes, the time included.
    EXPECT_TRUE(first == readAll(b));
    // A save over an existing file keeps its permissions.
    fs::permissions(a, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The save builds its output beside the target and then replaces it, so the old file's mode
    // has to be carried over to the new one.
    ASSERT_EQ(saveDocumentFile(a.c_str(), false), DocumentSaveResult::Saved);
    EXPECT_EQ(fs::status(a).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(testsupport::withoutSaveTime(readAll(a)), testsupport::withoutSaveTime(first));
}

// The header record dates the save: its day number (offset 14) and its date
// and time text (16 to 33) are all that two saves at other times change.
TEST_F(StreamFileTest, SavesAtTwoTimesDifferOnlyInTheHeadersSaveTime) {
    fill();
    const std::string a = path("dated-a.rxq");
    const std::string b = path("dated-b.rxq");
    ASSERT_EQ(saveDocumentFile(a.c_str(), false), DocumentSaveResult::Saved);
    // The clock changes between the two saves and the document does not, so a difference can only
    // come from the time.
    setStreamClock(laterClock);
    ASSERT_EQ(saveDocumentFile(b.c_str(), false), DocumentSaveResult::Saved);
    const auto first = readAll(a);
    const auto second = readAll(b);
    // Equal length comes first, since offsets can be compared byte for byte only then.
    ASSERT_EQ(first.size(), second.size());
    const std::vector<std::size_t> differing = differingOffsets(first, second);
    // This also guards the next two checks: an empty list has no first or last element.
    ASSERT_FALSE(differing.empty());
    EXPECT_GE(differing.front(), 14u);
    EXPECT_LT(differing.back(), 34u);
    EXPECT_EQ(std::string(second.begin() + 16, second.begin() + 34), "11/15/25  23:58:47");
}

TEST_F(StreamFileTest, AnIndependentWalkerFindsEveryRecordAlignedAndInOrder) {
    fill();
    const std::string file = path("walk.rxq");
    ASSERT_EQ(saveDocumentFile(file.c_str(), false), DocumentSaveResult::Saved);
    // The walker is a separate Python program that reads the saved file itself and shares no code
    // with the writer. Its error output is joined to its normal output, so that a failure message
    // shows up in the test result.
    const std::string command = "python3 " LUMBRIX_SOURCE_DIR "/tests/docfile/stream_walker.py '" + file +
                                "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    EXPECT_EQ(::pclose(pipe), 0) << out;
    // The sequence lists top-level records; nested ones such as 91, 226 or 227 do not appear.
    // Tables without items, such as the section drawings (239) and the dimensions (340), are still
    // present, so the order does not depend on what the document holds.
    EXPECT_EQ(
        out,
        "0 1 111 92 213 214 215 261 216 259 260 218 219 320 221 322 233 234 235 236 237 241 238 239 340 "
        "242 77 73 75 74 76 79 286 164 65 267 66 82 80 89 87 63 1005 1006 1007 1008 1009 1010 1011 1013 1014 "
        "1015 1227 1030\n"
        "OK\n");
}

TEST_F(StreamFileTest, AFailedSaveLeavesThePreviousFileIntact) {
    const std::string file = path("kept.rxq");
    // The first save holds the document as the fixture made it. The later fill makes the new
    // stream different, so an overwritten file could not pass for the old one.
    ASSERT_EQ(saveDocumentFile(file.c_str(), false), DocumentSaveResult::Saved);
    const auto before = readAll(file);
    fill();
    // The disk takes one byte less than the new stream: the flush must fail.
    StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file size limit raises this signal, which ends the process by default.
    // Ignored, it lets the write return an error that the save can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again afterwards without privileges. The
    // trial run above gave the exact size, and one byte less lets nearly the whole stream through
    // before the failure.
    small.rlim_cur = run.bytes.size() - 1;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const DocumentSaveResult result = saveDocumentFile(file.c_str(), false);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the handler apply to the whole process, so both are put back before the first
    // check that could leave the test early.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, DocumentSaveResult::WriteFailed);
    // The old content must be there byte for byte, not just a file of that name.
    EXPECT_EQ(readAll(file), before);
    // No temporary file is left beside it.
    int others = 0;
    // The temporary name is a dot, the file's own name and a further dot with a suffix, so the
    // prefix is enough to find a leftover.
    for (const auto& e : fs::directory_iterator(tempDir()))
        if (e.path().filename().string().rfind(".kept.rxq.", 0) == 0) ++others;
    EXPECT_EQ(others, 0);
}

// ------------------------------------------------------------------ registered owner

class OwnerRecordTest : public StreamDocumentTest {
protected:
    StreamRun runWithOwner() {
        // The owner strings must be ready before the stream is run, since its record is written
        // from them, and they are released once the run has finished.
        prepareOwnerStrings();
        StreamRun run = runStream(false);
        releaseOwnerStrings();
        return run;
    }
    // Gives each test its own configuration home, so that the first run finds no registered owner
    // and the entries made here do not reach the user's settings.
    ScopedConfigHome home_{"lumbrix-owner"};
};

TEST_F(OwnerRecordTest, OwnerRecordCarriesOnlyWhatTheUserEntered) {
    StreamRun run = runWithOwner();
    std::int64_t at = findRecord(run.bytes, 1015);
    ASSERT_GT(at, 0);
    // The two strings have blocks of 256 bytes each: the owner's at 24 and the organisation's at
    // 24 + 256 = 280, whose offset the head states. The record is 536 bytes long.
    EXPECT_EQ(i32At(run.bytes, at + 8), 256);
    EXPECT_EQ(i32At(run.bytes, at + 20), 24 + 256);
    EXPECT_EQ(i32At(run.bytes, at + 4), 24 + 512);
    // With nothing registered both blocks are zero throughout; no user or machine name is put in
    // their place.
    for (int i = 24; i < 24 + 512; ++i) ASSERT_EQ(run.bytes[at + i], 0) << i;

    desktop::HKEY key = nullptr;
    ASSERT_EQ(desktop::regCreateKey(desktop::HKEY_LOCAL_MACHINE, desktop::kRegistrationKey, &key),
              desktop::kRegOk);
    desktop::regSetString(key, "RegisteredOwner", "Ada Surveyor");
    desktop::regSetString(key, "RegisteredOrganization", "Hill & Vale");
    desktop::regCloseKey(key);
    // The strings are read again for this run, so the new registry entries take effect without a
    // restart.
    run = runWithOwner();
    at = findRecord(run.bytes, 1015);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.bytes.data() + at + 24)), "Ada Surveyor");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.bytes.data() + at + 24 + 256)), "Hill & Vale");
    EXPECT_EQ(run.counted, run.written);
}

TEST_F(OwnerRecordTest, AShortWriteOfTheLastFillByteFailsTheStream) {
    // An organisation of 260 characters grows its block to 261 bytes: the
    // stream then ends in three fill bytes.
    desktop::HKEY key = nullptr;
    ASSERT_EQ(desktop::regCreateKey(desktop::HKEY_LOCAL_MACHINE, desktop::kRegistrationKey, &key),
              desktop::kRegOk);
    desktop::regSetString(key, "RegisteredOrganization", std::string(260, 'o'));
    desktop::regCloseKey(key);
    prepareOwnerStrings();
    StreamRun whole = runStream(false);
    ASSERT_TRUE(whole.pass2);
    const std::int64_t at = findRecord(whole.bytes, 1015);
    // The 260 characters and their terminator make 261 bytes, more than the usual block of 256.
    // Head, owner block and this one come to 24 + 256 + 261 = 541, and three bytes of fill lead to
    // 544.
    ASSERT_EQ(i32At(whole.bytes, at + 16), 261);
    EXPECT_EQ(whole.bytes.back(), 0);
    // The same prepared strings serve both runs, so the second stream would have the same length
    // as the first; its room ends one byte earlier.
    StreamRun cut = runStream(false, static_cast<std::int64_t>(whole.bytes.size()) - 1);
    releaseOwnerStrings();
    EXPECT_FALSE(cut.pass2);
    EXPECT_EQ(cut.bytes.size(), whole.bytes.size() - 1);
}

}  // namespace

// Renewing a document (the fuzz targets empty one document for every input)
// leaves what releasing it and setting it up again leaves, while tables of
// the new size keep their storage.
class DocumentRenewalTest : public StreamDocumentTest {
protected:
    // Records in Handle, growable and keyed tables, and stray bytes in
    // slots beyond the counts, which a new table does not have.
    void fill() {
        // The serial is drawn before the inserts, so that the items are made under a new operation
        // and not under the one the document started with.
        newOperationSerial();
        PointItem p;
        p.header.kind = Kind::Point;
        p.position = Point3D{1, 2, 3};
        ASSERT_GE(insertItem(Kind::Point, &p.header), 0);
        LineItem l;
        l.header.kind = Kind::Line;
        l.end = Point3D{4, 5, 6};
        ASSERT_GE(insertItem(Kind::Line, &l.header), 0);
        placeText("note", 8, 1);
        // A record that owns a buffer: released with the document, whose
        // table keeps its storage.
        place(doc_.vertexLists, threeNodeSpline());
        // These slots lie beyond the tables' counts, so a save does not write them. A renewal that
        // cleared just the counted records would leave them behind.
        doc_.contours.storage.elementAt(3)->level = 7.5;
        handleData<std::uint8_t>(doc_.circles.storage)[40] = 1;
        handleData<DBLane>(doc_.lanes.storage)[2].header.itemId = 9;
    }
    // Releasing or renewing takes away the default layers and line styles as well as the serial,
    // so both sides of a comparison need this call before their streams can be equal.
    void addDefaults() {
        createDefaultLayers();
        createDefaultLineStyles();
        doc_.currentSerial = 5;
    }
};

TEST_F(DocumentRenewalTest, ARenewedDocumentIsAsAReleasedAndNewOne) {
    // The document is first used, then released and set up again. The stream of that document is
    // the measure for the renewed one below.
    fill();
    releaseDocumentDatabase();
    initDocumentDatabase();
    addDefaults();
    const std::vector<std::uint8_t> remade = runStream(false).bytes;
    // The fill of this class places no hatch, so this table stands for those that were not used
    // between the two renewals.
    const Handle untouched = doc_.hatches.storage;

    fill();
    // The storage addresses are taken after the fill and before the renewal, so that keeping a
    // table shows as an unchanged address.
    const Handle lines = doc_.lines.storage;
    const Handle vertexLists = doc_.vertexLists.storage;
    const void* texts = doc_.texts.storage.elementAt(0);
    renewDocumentDatabase(false);
    addDefaults();
    EXPECT_EQ(runStream(false).bytes, remade);
    EXPECT_EQ(doc_.hatches.storage, untouched);
    // Tables that held records keep their storage too, made new in place.
    EXPECT_EQ(doc_.lines.storage, lines);
    EXPECT_EQ(doc_.vertexLists.storage, vertexLists);
    EXPECT_EQ(doc_.texts.storage.elementAt(0), texts);
    EXPECT_EQ(doc_.lines.count, 0);
    // The slot held the spline, whose vertex buffer was released. Its kind is back to 0, so no
    // trace of the old record remains in the kept storage.
    EXPECT_EQ(handleData<VertexListItem>(doc_.vertexLists.storage)[0].header.kind, 0);
    // The stray bytes are gone with the tables that held them.
    EXPECT_EQ(doc_.contours.storage.elementAt(3)->level, ContourLine{}.level);
    EXPECT_EQ(handleData<std::uint8_t>(doc_.circles.storage)[40], 0);
    EXPECT_EQ(handleData<DBLane>(doc_.lanes.storage)[2].header.itemId, DBLane{}.header.itemId);
    EXPECT_EQ(doc_.points.count, 0);
    EXPECT_EQ(doc_.texts.storage.elementAt(0)->text.length, DBText{}.text.length);
}

// A read that sizes a table for the file's records sets the new table's
// storage aside; the renewal takes it back (as new again), and releasing the
// document frees both.
TEST_F(DocumentRenewalTest, StorageAReadSetAsideIsTakenBackByTheRenewal) {
    releaseDocumentDatabase();
    initDocumentDatabase();
    addDefaults();
    const std::vector<std::uint8_t> fresh = runStream(false).bytes;
    constexpr auto size = static_cast<std::int32_t>(sizeof(DimensionRecord));
    const Handle dimensions = doc_.dimensions.storage;
    // A stray id in a slot that the count does not cover. It goes aside with the storage and must
    // be gone when the storage comes back.
    handleData<DimensionRecord>(dimensions)[1].header.itemId = 4;
    // Three records are asked for in bytes, with the record size beside them. The table gets a new
    // buffer of exactly that size and its first one is kept as the spare.
    sizeTableForRead(doc_.dimensions, 3 * size, size);
    ASSERT_NE(doc_.dimensions.storage, nullptr);
    EXPECT_NE(doc_.dimensions.storage, dimensions);
    EXPECT_EQ(tableStorageSetAside(doc_.dimensions), dimensions);
    EXPECT_EQ(getHandleSize(doc_.dimensions.storage), 3 * size);
    const auto* bytes = handleData<std::uint8_t>(doc_.dimensions.storage);
    EXPECT_TRUE(std::all_of(bytes, bytes + 3 * size, [](std::uint8_t b) { return b == 0; }));
    // A second read of the table sizes what it holds; the spare stays.
    handleData<DimensionRecord>(doc_.dimensions.storage)[0].header.itemId = 2;
    // The id set just before lies in the part that is kept in size, so finding 0 afterwards shows
    // that the second sizing clears the records too and does not just shorten the buffer.
    sizeTableForRead(doc_.dimensions, 2 * size, size);
    EXPECT_EQ(tableStorageSetAside(doc_.dimensions), dimensions);
    EXPECT_EQ(getHandleSize(doc_.dimensions.storage), 2 * size);
    EXPECT_EQ(handleData<DimensionRecord>(doc_.dimensions.storage)[0].header.itemId, 0);

    renewDocumentDatabase(false);
    addDefaults();
    EXPECT_EQ(doc_.dimensions.storage, dimensions);
    EXPECT_EQ(tableStorageSetAside(doc_.dimensions), nullptr);
    // The storage taken back has the size of a new table again, not the two records of the last
    // read.
    EXPECT_EQ(getHandleSize(dimensions), kInitialTableRecords * size);
    EXPECT_EQ(handleData<DimensionRecord>(dimensions)[1].header.itemId, 0);
    EXPECT_EQ(runStream(false).bytes, fresh);

    // Set aside again and released with the document (the fixture's check
    // of the Handle bytes, and the leak check, see it freed).
    sizeTableForRead(doc_.dimensions, size, size);
    EXPECT_EQ(tableStorageSetAside(doc_.dimensions), dimensions);
}

// A mark in the spare bytes of a block's size prefix (behind the size): a
// block freed and allocated again comes back zero-filled, mark and all, so
// the mark stays only on a block that was kept.
constexpr std::uint64_t kBlockMark = 0x6b657074626c6f63u;
// Writes into the eight bytes directly before the data, so the block must be allocated. The copy
// by bytes needs no alignment.
void markBlock(const DMemBlock& block) {
    std::memcpy(static_cast<unsigned char*>(block.data) - 8, &kBlockMark, sizeof kBlockMark);
}
// True means that the block is the same one that was marked; a block of equal size and content
// that was freed and allocated again has lost the mark.
bool blockMarked(const DMemBlock& block) {
    std::uint64_t mark = 0;
    std::memcpy(&mark, static_cast<const unsigned char*>(block.data) - 8, sizeof mark);
    return mark == kBlockMark;
}

// Texts as new keep the one-byte blocks of their string and line list
// through a renewal; a text that differs in any way, its blocks included, is
// made new.  The layer and line-style tables of a new table's size keep
// their storage, zero-filled again.  The document is as a new one all the
// same.
TEST_F(DocumentRenewalTest, TextsAsNewAndTheDefaultTablesKeepTheirStorage) {
    releaseDocumentDatabase();
    initDocumentDatabase();
    addDefaults();
    const std::vector<std::uint8_t> fresh = runStream(false).bytes;

    placeText("note", 8, 1);
    DDynArray<DBText>& texts = doc_.texts.storage;
    // Slots 5 to 8 are used without having held a text, so the array must already reach that far.
    ASSERT_GT(texts._limit, 9);
    // Slot 0 held a real text and slot 5 stays as new. The other three each differ in one way, so
    // a failure points to the comparison that was missed.
    for (int i : {0, 5, 6, 7, 8}) {
        markBlock(texts.elementAt(i)->text.buffer);
        markBlock(texts.elementAt(i)->lines.block);
    }
    // Slot 6 holds a stray character in its string, slot 7 a longer line
    // block and slot 8 a stray byte beside its blocks: none of them is as
    // new.
    static_cast<char*>(texts.elementAt(6)->text.buffer.data)[0] = 'x';
    // The block may move when it grows, which loses the first mark, so it is marked again
    // afterwards. Without that the missing mark at the end would prove nothing.
    ASSERT_TRUE(texts.elementAt(7)->lines.block.resize(2));
    markBlock(texts.elementAt(7)->lines.block);
    texts.elementAt(8)->reserved = 3;
    const Handle layers = doc_.layers.table;
    const Handle lineStyles = doc_.lineStyles.table;
    ASSERT_NE(layers, nullptr);
    ASSERT_NE(lineStyles, nullptr);
    // Slot 40 lies behind the default layers, and the byte below is the last one of its table, so
    // clearing just the records in use would not reach them.
    handleData<LayerRecord>(layers)[40].id = 7;
    handleData<std::uint8_t>(lineStyles)[getHandleSize(lineStyles) - 1] = 9;

    renewDocumentDatabase(false);
    addDefaults();
    // Slot 5 is the counter-example to the loop below: both of its marks survive, so its blocks
    // were left alone.
    EXPECT_TRUE(blockMarked(texts.elementAt(5)->text.buffer));
    EXPECT_TRUE(blockMarked(texts.elementAt(5)->lines.block));
    const DBText model;
    // The slots that were not as new must hold the values of a freshly built text, with one-byte
    // blocks that carry no mark and so were made anew.
    for (int i : {0, 6, 7, 8}) {
        SCOPED_TRACE(i);
        const DBText& t = *texts.elementAt(i);
        EXPECT_EQ(std::memcmp(&t.header, &model.header, sizeof t.header), 0);
        EXPECT_EQ(t.text.buffer.byteSize(), 1);
        EXPECT_EQ(t.text.text()[0], '\0');
        EXPECT_EQ(t.text.buffer.lockCount, 0);
        EXPECT_EQ(t.lines.block.byteSize(), 1);
        EXPECT_EQ(t.reserved, 0);
        EXPECT_FALSE(blockMarked(t.text.buffer));
        EXPECT_FALSE(blockMarked(t.lines.block));
    }
    EXPECT_EQ(doc_.layers.table, layers);
    EXPECT_EQ(doc_.lineStyles.table, lineStyles);
    EXPECT_EQ(handleData<LayerRecord>(layers)[40].id, 0);
    EXPECT_EQ(handleData<std::uint8_t>(lineStyles)[getHandleSize(lineStyles) - 1], 0);
    // Kept or remade, the blocks must make no difference to what is saved.
    EXPECT_EQ(runStream(false).bytes, fresh);
}

TEST_F(DocumentRenewalTest, AnUntouchedTerrainModelIsKeptOnlyWhenAsked) {
    // The address alone tells whether the model was kept. After the second renewal it is not
    // compared, since a new model may be given the old address; there the test asks for a usable
    // model and no more.
    TerrainModel* model = doc_.terrain;
    renewDocumentDatabase(true);
    addDefaults();
    EXPECT_EQ(doc_.terrain, model);
    renewDocumentDatabase(false);
    addDefaults();
    ASSERT_NE(doc_.terrain, nullptr);
    EXPECT_TRUE(doc_.terrain->usable());
}
