// Reading the record stream back: the round trip of every record the writer
// writes, in both byte orders; the header checks, the resynchronisation, the
// skipping of unknown records and the end of the stream; the record buffer,
// the fill bytes and the progress; the version-dependent settings.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "database/layers.h"
#include "database/line_styles.h"
#include "docfile/stream_reader.h"
#include "database/item_insertion.h"
#include "database/dimension_records.h"
#include "platform/units_length.h"
#include "platform/file_object.h"
#include "reader_fixture.h"
#include "stream_files.h"
#include "stream_fixture.h"
#include "stream_twin.h"

namespace {

using namespace streamfiles;

// The top-level records of a stream by offset, for comparison: the item
// tables are left out (their readers come later).
std::vector<Bytes> comparableRecords(const Bytes& b) {
    std::vector<Bytes> out;
    std::size_t at = 528;
    while (at + 8 <= b.size()) {
        const std::int16_t type = i16At(b, at + 2);
        const std::int32_t total = i32At(b, at + 4);
        const bool table = (type >= 233 && type <= 241) || type == 340;
        if (!table)
            out.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at),
                             b.begin() + static_cast<std::ptrdiff_t>(at + total));
        at += static_cast<std::size_t>(total);
    }
    return out;
}

// Compares the records one by one and names the first differing byte.
void expectSameRecords(const Bytes& got, const Bytes& want) {
    const std::vector<Bytes> a = comparableRecords(got);
    const std::vector<Bytes> b = comparableRecords(want);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::int16_t type = i16At(b[i], 2);
        ASSERT_EQ(a[i].size(), b[i].size()) << "record " << type;
        for (std::size_t k = 0; k < a[i].size(); ++k)
            if (a[i][k] != b[i][k]) {
                ADD_FAILURE() << "record " << type << " differs at byte " << k;
                break;
            }
    }
}

class StreamReaderTest : public ReaderDocumentTest {
protected:
    // A document whose every written record differs from a new document's.
    void makeDistinctDocument() {
        DocumentSettings& s = doc_.settings;
        for (int k = 0; k < 6; ++k) s.extentSteps[k] = 1.5 + k;
        s.roadSlantUp = 0.125;
        s.contourStep = 0.5;
        doc_.dimensionLengthUnit = 10;
        doc_.dimensionLengthDecimals = 3;
        doc_.dimensionAngleUnit = 2;
        doc_.dimensionAngleDecimals = 4;
        s.libraryPart.mroad = -3;
        s.libraryPart.DDDbox = 300;
        s.libraryPart.hot = -2;
        s.libraryPart.scal = 4;
        s.unitWords[5] = 6;
        s.metricFlag = 0;
        s.contourQuality = 2;
        s.viewStateByte = 1;
        doc_.shift[0] = 1000.25;
        doc_.shift[1] = -2000.5;
        doc_.paper.plan = 0x00FF8040;
        doc_.paper.view3D = 0x00102030;
        doc_.nextLinkId = 77;
        doc_.siteModelMode = 2;
        LayerRecord layer;
        initLayerRecord(&layer);
        std::strcpy(layer.name, "Drainage");
        layer.visible = 0;
        layer.locked = 1;
        appendLayer(&layer);
        LineStyleRecord style;
        initLineStyleRecord(&style);
        std::strcpy(style.name, "Long gap");
        addDashLength(&style, 2.5);
        addDashLength(&style, 0.75);
        addDashLength(&style, 0.125);
        appendLineStyle(&style);
        freeLineStyleRecord(&style);
        doc_.defaultPoint.props.colour = 5;
        doc_.defaultPoint.position = {1, 2, 3};
        doc_.defaultLine.end = {4, 5, 6};
        doc_.defaultArc.radius = 2.5;
        doc_.defaultCircle.radius = 3.5;
        doc_.defaultText.font.height = 2.75;
        doc_.defaultText.props.layerId = 113;
        doc_.defaultPolyline.startWidth = 3;
        doc_.defaultSpline.closed = 1;
        doc_.defaultHatch.spacing = 0.4;
        doc_.defaultSectionDrawing.horizontalScale = 2.0;
        doc_.defaultDimension.startAngle = 9.5;
        doc_.defaultDimension.state = 41;
        doc_.defaultDimension.text.text.assign("12.50 m");
        doc_.defaultDimension.text.lines.setLineCount(1);
        doc_.defaultDimension.text.lines.setLine(TextLine{0, 7, 55}, 0);
        doc_.defaultBlockReference.scaleY = 3.0;
    }
};

// ------------------------------------------------------------------ round trip

TEST_F(StreamReaderTest, EveryWrittenRecordReadsBackEqual) {
    makeDistinctDocument();
    const StreamRun first = runStream(false);
    ASSERT_TRUE(first.pass2);
    newDocument();
    ASSERT_TRUE(readStream(first.bytes));
    EXPECT_EQ(doc_.settings.extentSteps[5], 6.5);
    EXPECT_EQ(doc_.shift[1], -2000.5);
    EXPECT_EQ(doc_.paper.plan, 0x00FF8040);
    EXPECT_EQ(doc_.settings.libraryPart.hot, -2);
    EXPECT_EQ(doc_.dimensionLengthUnit, 10);
    EXPECT_EQ(doc_.dimensionLengthDecimals, 3);
    EXPECT_EQ(doc_.dimensionAngleUnit, 2);
    EXPECT_EQ(doc_.dimensionAngleDecimals, 4);
    const int drainage = layerIndexById(125);
    ASSERT_GE(drainage, 0);
    LayerRecord layer;
    ASSERT_TRUE(getLayerAt(&layer, drainage));
    EXPECT_STREQ(layer.name, "Drainage");
    EXPECT_EQ(layer.visible, 0);
    EXPECT_EQ(layer.locked, 1);
    const int style = lineStyleIndexByName("Long gap");
    ASSERT_GE(style, 0);
    ASSERT_EQ(lineStylePtr(style)->dashCount, 3);
    EXPECT_EQ(handleData<double>(lineStylePtr(style)->dashes)[2], 0.125);
    EXPECT_EQ(doc_.defaultDimension.text.text.text(), std::string("12.50 m"));
    EXPECT_EQ(doc_.defaultDimension.text.lines.line(0).width, 55);
    // Written again, every record the reader knows comes out byte for byte.
    const StreamRun second = runStream(false);
    ASSERT_TRUE(second.pass2);
    expectSameRecords(second.bytes, first.bytes);
}

TEST_F(StreamReaderTest, ABigEndianTwinReadsToTheSameDocument) {
    makeDistinctDocument();
    const StreamRun first = runStream(false);
    ASSERT_TRUE(first.pass2);
    const Bytes twinBytes = twin::bigEndianTwin(first.bytes);
    ASSERT_NE(twinBytes, first.bytes);
    newDocument();
    ASSERT_TRUE(readStream(twinBytes));
    EXPECT_EQ(readerState().byteOrderMark, kMarkBig);
    EXPECT_EQ(doc_.shift[0], 1000.25);
    EXPECT_EQ(doc_.dimensionLengthUnit, 10);
    EXPECT_EQ(doc_.dimensionLengthDecimals, 3);
    EXPECT_EQ(doc_.dimensionAngleUnit, 2);
    EXPECT_EQ(doc_.dimensionAngleDecimals, 4);
    const StreamRun second = runStream(false);
    expectSameRecords(second.bytes, first.bytes);
}

// A document that keeps its dimensions in feet is reopened into a document
// whose own units are metres: its dimensions are laid out in feet again.
TEST_F(StreamReaderTest, AReopenedDocumentLaysOutItsDimensionsInItsSavedUnits) {
    constexpr std::int32_t kFoot = 10;
    doc_.dimensionLengthUnit = kFoot;
    doc_.dimensionLengthDecimals = 1;
    DimensionRecord d;
    initDimensionRecord(&d);
    d.header.kind = Kind::Dimension;
    d.props.flags = DimensionSubKind::PointToPoint;
    d.p1 = {0.0, 1.0, 0.0};
    d.p2 = {3.048, 1.0, 0.0};
    d.p3 = {0.0, 0.0, 0.0};
    d.p4 = {3.048, 0.0, 0.0};
    d.markerKind = DimensionMarker::OpenArrow;
    d.markerSize = 0.2;
    d.text.font.height = 0.2;
    d.text.box.alignment = 513;
    updateDimension(&d, false, 0, 0, true);
    ASSERT_GE(insertItem(d.header.kind, &d.header), 0);
    char feet[kUnitTextSize] = {}, metres[kUnitTextSize] = {};
    ASSERT_TRUE(formatLength(3.048, feet, sizeof feet, static_cast<LengthUnitType>(kFoot), 1));
    ASSERT_TRUE(formatLength(3.048, metres, sizeof metres, static_cast<LengthUnitType>(3), 2));
    ASSERT_STRNE(feet, metres);

    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    newDocument();
    ASSERT_EQ(doc_.dimensionLengthUnit, 3);
    ASSERT_TRUE(readStream(run.bytes));
    EXPECT_EQ(doc_.dimensionLengthUnit, kFoot);
    EXPECT_EQ(doc_.dimensionLengthDecimals, 1);
    ASSERT_EQ(doc_.dimensions.count, 1);
    // Laid out anew from the document's units, as every change of the
    // dimension or of the units lays it out.
    updateAllDimensionUnits();
    const DimensionRecord* read = tableRecord<DimensionRecord>(doc_.dimensions, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->lengthUnitCode, kFoot);
    EXPECT_NE(std::string(read->text.text.text()).find(feet), std::string::npos) << read->text.text.text();
}

// The seed corpus of the reader's fuzz target, written by the writer when
// LUMBRIX_SEED_CORPUS names a folder: the stream of a small document, its
// big-endian twin and the stream cut inside the settings record.
TEST_F(StreamReaderTest, WritesTheSeedCorpusWhenAsked) {
    const char* dir = std::getenv("LUMBRIX_SEED_CORPUS");
    if (!dir) GTEST_SKIP() << "LUMBRIX_SEED_CORPUS not set";
    makeDistinctDocument();
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    writeAll(std::string(dir) + "/document.rxq", run.bytes);
    writeAll(std::string(dir) + "/document-mm.rxq", twin::bigEndianTwin(run.bytes));
    writeAll(std::string(dir) + "/cut.rxq", Bytes(run.bytes.begin(), run.bytes.begin() + 1200));
}

// ------------------------------------------------------------------ header

TEST_F(StreamReaderTest, TheHeaderDecidesWhetherAFileIsRead) {
    const struct {
        std::int32_t version;
        char mark;
        std::int16_t type;
        bool read;
    } cases[] = {
        {49999, 'W', 0, false}, {50000, 'W', 0, true}, {50000, 'X', 0, false},
        {50000, 'W', 1, false}, {56000, 'M', 0, true},
    };
    for (const auto& c : cases) {
        Bytes h = header(c.version);
        h[12] = h[13] = static_cast<std::uint8_t>(c.mark);
        put16(h, 2, c.type);
        if (c.mark == 'M') std::reverse(h.begin() + 8, h.begin() + 12);
        EXPECT_EQ(readStream(h), c.read) << c.version << c.mark << c.type;
        if (c.read) {
            EXPECT_EQ(readerState().fileVersion, c.version);
        }
    }
    const Bytes whole = header(56000);
    EXPECT_FALSE(readStream(Bytes(whole.begin(), whole.begin() + 527)));
}

// ------------------------------------------------------------------ records and the end

// A settings record that marks the document with the value.
Bytes settingsWith(double contourStep) {
    Bytes s = record(1, 1912);
    putF64(s, 464, contourStep);
    return s;
}

TEST_F(StreamReaderTest, GarbageIsPassedOverUpToTwoHashes) {
    const std::string junk = "ab#c#d##";  // the last two '#' open the record
    Bytes garbage(junk.begin(), junk.end() - 2);
    Bytes s = settingsWith(2.5);
    ASSERT_TRUE(readStream(join({header(56000), garbage, s})));
    EXPECT_EQ(doc_.settings.contourStep, 2.5);
    // A single '#' right before the record does not end the search early.
    doc_.settings.contourStep = 0;
    ASSERT_TRUE(readStream(join({header(56000), Bytes{'x', '#', 'y'}, s})));
    EXPECT_EQ(doc_.settings.contourStep, 2.5);
}

// The drawing's origin (what the import of a far-off drawing took off)
// comes back from the settings record; a file that holds zeros there, as
// files written before it was kept do, reads as none, and so does a value
// that no shift gives.
TEST_F(StreamReaderTest, TheDrawingsOriginIsReadBackAndNonsenseReadsAsNone) {
    const struct {
        double written[2];
        double read[2];
    } cases[] = {
        {{743000.0, 4065000.0}, {743000.0, 4065000.0}},
        {{-25000.0, 0.0}, {-25000.0, 0.0}},
        {{0.0, 0.0}, {0.0, 0.0}},
        {{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}, {0.0, 0.0}},
        {{1e300, -1e17}, {0.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written[0]);
        doc_.originX = doc_.originY = 7.0;
        Bytes s = settingsWith(2.0);
        putF64(s, 496, c.written[0]);
        putF64(s, 504, c.written[1]);
        ASSERT_TRUE(readStream(join({header(56000), s})));
        EXPECT_EQ(doc_.originX, c.read[0]);
        EXPECT_EQ(doc_.originY, c.read[1]);
    }
}

TEST_F(StreamReaderTest, UnknownRecordsArePassedOverByTheirLength) {
    for (std::int16_t type : {17, 1016, 1017, 45}) {
        doc_.settings.contourStep = 0;
        Bytes unknown = record(type, 40);
        for (std::size_t i = 8; i < unknown.size(); ++i) unknown[i] = '#';
        // A file of 55000 has no contour rebuild after loading, which would
        // count as contour settings.
        ASSERT_TRUE(readStream(join({header(55000), unknown, settingsWith(4.0)}))) << type;
        EXPECT_EQ(doc_.settings.contourStep, 4.0) << type;
        EXPECT_FALSE(readerState().contourSettingsSeen);
    }
}

TEST_F(StreamReaderTest, ARecordShorterThanItsHeadEndsTheReadWithFailure) {
    for (std::int32_t length : {0, 7, -8}) {
        Bytes bad = record(17, 0);
        put32(bad, 4, length);
        EXPECT_FALSE(readStream(join({header(56000), bad, settingsWith(1.0)}))) << length;
    }
    Bytes tooLong = record(17, 8);
    put32(tooLong, 4, 4096);
    EXPECT_FALSE(readStream(join({header(56000), tooLong})));
}

TEST_F(StreamReaderTest, TheEndOfTheStream) {
    const Bytes s = settingsWith(3.0);
    const Bytes full = join({header(56000), s, record(17, 8)});
    // Ends exactly after a record, and inside a record head: read up to there.
    EXPECT_TRUE(readStream(Bytes(full.begin(), full.end() - 16)));
    EXPECT_TRUE(readStream(Bytes(full.begin(), full.end() - 11)));
    // Ends inside a payload: the reader of the record fails.
    EXPECT_FALSE(readStream(Bytes(full.begin(), full.begin() + 528 + 900)));
}

TEST_F(StreamReaderTest, ACurrentStreamCutAtARecordHeadIsNotTakenForWhole) {
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    ASSERT_TRUE(readStream(run.bytes));
    const std::int64_t owner = findRecord(run.bytes, 1015);
    ASSERT_GT(owner, 0);
    // Cut exactly at the owner record's head, and two bytes into it.
    EXPECT_FALSE(readStream(Bytes(run.bytes.begin(), run.bytes.begin() + owner)));
    EXPECT_FALSE(readStream(Bytes(run.bytes.begin(), run.bytes.begin() + owner + 2)));
}

TEST_F(StreamReaderTest, CountsAndLengthsAreCheckedAgainstTheBytesPresent) {
    // A layer table that claims a million layers.
    Bytes layers = record(111, 16);
    put32(layers, 8, 1000000);
    EXPECT_FALSE(readStream(join({header(56000), layers})));
    // A line style that claims more dashes than the stream holds.
    Bytes styles = record(92, 16);
    put32(styles, 8, 1);
    Bytes style = record(91, 288);
    put32(style, 288, 0x10000000);
    EXPECT_FALSE(readStream(join({header(56000), styles, style})));
    // A style name without its terminator is cut to the field.
    put32(style, 288, 0);
    std::memset(style.data() + 8, 'N', 256);
    ASSERT_TRUE(readStream(join({header(56000), styles, style})));
    ASSERT_EQ(doc_.lineStyles.count, 1);
    EXPECT_EQ(std::strlen(lineStylePtr(0)->name), 255u);
}

// ------------------------------------------------------------------ versions

TEST_F(StreamReaderTest, FieldsAnOlderVersionLacksKeepTheNewDocumentsValues) {
    Bytes s = record(1, 1912);
    for (std::size_t at = 1296; at < 1332; at += 4) put32(s, at, 99);
    doc_.boundaryIndex = -1;
    const std::int32_t nextLayer = doc_.layers.nextId;
    doc_.paper.plan = 11;
    doc_.dimensionLengthUnit = 12;
    doc_.dimensionAngleDecimals = 13;
    ASSERT_TRUE(readStream(join({header(50000), s})));
    EXPECT_EQ(doc_.boundaryIndex, -1);
    EXPECT_EQ(doc_.layers.nextId, nextLayer);
    EXPECT_EQ(doc_.paper.plan, 11);
    EXPECT_EQ(doc_.dimensionLengthUnit, 12);
    EXPECT_EQ(doc_.dimensionAngleDecimals, 13);
    // The dimension lengths come with 55013, the angles with 56007.
    ASSERT_TRUE(readStream(join({header(55013), s})));
    EXPECT_EQ(doc_.dimensionLengthUnit, 99);
    EXPECT_EQ(doc_.dimensionAngleDecimals, 13);
    ASSERT_TRUE(readStream(join({header(56007), s})));
    EXPECT_EQ(doc_.boundaryIndex, 99);
    EXPECT_EQ(doc_.paper.plan, 99);
    EXPECT_EQ(doc_.dimensionAngleDecimals, 99);
}

TEST_F(StreamReaderTest, AnOldContourCalculationByteBecomesFaster) {
    Bytes s = record(1, 1912);
    ASSERT_TRUE(readStream(join({header(55000), s})));
    EXPECT_EQ(doc_.settings.contourQuality, 1);
    ASSERT_TRUE(readStream(join({header(55001), s})));
    EXPECT_EQ(doc_.settings.contourQuality, 0);
}

TEST_F(StreamReaderTest, LayerTablesOfOldFilesAreSkipped) {
    Bytes layers = record(11, 16 + 272);
    put32(layers, 8, 1);
    std::strcpy(reinterpret_cast<char*>(layers.data()) + 24, "Old");
    put32(layers, 24 + 256, 140);
    ASSERT_TRUE(readStream(join({header(55000), layers})));
    EXPECT_LT(layerIndexById(140), 0);
    ASSERT_TRUE(readStream(join({header(55001), layers})));
    const int at = layerIndexById(140);
    ASSERT_GE(at, 0);
    LayerRecord layer;
    ASSERT_TRUE(getLayerAt(&layer, at));
    EXPECT_STREQ(layer.name, "Old");
    EXPECT_EQ(layer.visible, 1);
    EXPECT_EQ(layer.locked, 0);
}

TEST_F(StreamReaderTest, AMissingViewRecordIsAcceptedOnlyInOlderFiles) {
    for (std::int32_t version : {50039, 50040}) {
        const std::string path = streamPath();
        writeAll(path, join({header(version), Bytes{'#', '#', 0x3F}}));  // the view record's head, cut
        ASSERT_EQ(openFile(path.c_str()), 0);
        readerState().streamEnd = getFileSize();
        Handle buffer = newHandle(16);
        ASSERT_TRUE(readFileHeader(0, buffer));
        EXPECT_EQ(readViewSettingsRecord(0, buffer), version == 50039) << version;
        EXPECT_EQ(readerState().peekStatus, PeekShortHead);
        disposeHandle(buffer);
        closeFile();
        std::remove(path.c_str());
    }
}

// A default record of the first version: the old 24-byte header, the body 16
// bytes earlier than in the current record.
TEST_F(StreamReaderTest, AFirstVersionDefaultPointGetsTheCurrentHeader) {
    Bytes point = record(13, 8 + 72);
    put32(point, 8, 72);
    put32(point, 12, 16);
    const std::size_t body = 16;
    put32(point, body + 0, 1);           // kind
    put32(point, body + 4, 1);           // state
    put32(point, body + 12, 28);         // first old word: the owner kind
    put32(point, body + 16, 42);         // second old word: the link id
    putF64(point, body + 64 - 16, 7.5);  // the position's x, 16 bytes earlier
    doc_.defaultPoint.header.itemId = 9;
    ASSERT_TRUE(readStream(join({header(56000), point})));
    const PointItem& p = doc_.defaultPoint;
    EXPECT_EQ(p.header.itemId, 0);
    EXPECT_EQ(p.header.ownerKind, 28);
    EXPECT_EQ(p.header.linkId, 42);
    EXPECT_EQ(p.header.tileMaskLow, 0xFFFFu);
    EXPECT_EQ(p.header.tileMaskHigh, 0xFFFFu);
    EXPECT_EQ(p.position.x, 7.5);
}

// The default block of the third version lacks list 6: its later counts move
// one list on.  The first version has lists 0 to 5 and 7; 8 to 13 get one.
TEST_F(StreamReaderTest, OlderDefaultBlocksGetTheirListCountsInPlace) {
    Bytes third = record(222, 8 + 232);
    put32(third, 8, 232);
    put32(third, 12, 16);
    for (int i = 0; i < 13; ++i) put32(third, 16 + 128 + 8 * static_cast<std::size_t>(i), 10 + i);
    ASSERT_TRUE(readStream(join({header(56000), third})));
    const BlockItem& b = doc_.defaultBlock;
    EXPECT_EQ(b.lists[5].count, 15);
    EXPECT_EQ(b.lists[6].count, 0);
    EXPECT_EQ(b.lists[7].count, 16);
    EXPECT_EQ(b.lists[13].count, 22);
    EXPECT_EQ(b.lists[14].count, 0);

    Bytes first = record(22, 8 + 168);
    put32(first, 8, 168);
    put32(first, 12, 16);
    std::memcpy(first.data() + 16 + 24, "Old block", 9);
    for (int i = 0; i < 7; ++i) put32(first, 16 + 112 + 8 * static_cast<std::size_t>(i), 30 + i);
    ASSERT_TRUE(readStream(join({header(56000), first})));
    EXPECT_STREQ(b.name, "Old block");
    EXPECT_EQ(b.lists[0].count, 30);
    EXPECT_EQ(b.lists[5].count, 35);
    EXPECT_EQ(b.lists[6].count, 0);
    EXPECT_EQ(b.lists[7].count, 36);
    EXPECT_EQ(b.lists[8].count, 1);
    EXPECT_EQ(b.lists[13].count, 1);
    EXPECT_EQ(b.lists[16].count, 0);
    EXPECT_EQ(b.header.tileMaskLow, 0xFFFFu);
}

TEST_F(StreamReaderTest, AFirstVersionDefaultDimensionTakesItsTextFieldsAndMode) {
    Bytes first = record(20, 8 + 304);
    put32(first, 8, 304);
    put32(first, 12, 16);
    putF64(first, 16 + 24 + 120, 4.5);  // the first value, at record 160
    putF64(first, 16 + 272, 1.75);      // the text height
    put32(first, 16 + 284, 2);          // the dimension mode
    put32(first, 16 + 288, 61);         // the first of the four words
    doc_.defaultDimension.state = 5;
    ASSERT_TRUE(readStream(join({header(56000), first})));
    const DimensionRecord& d = doc_.defaultDimension;
    EXPECT_EQ(d.radius, 4.5);
    EXPECT_EQ(d.text.font.height, 1.75);
    EXPECT_EQ(d.text.box.alignment, 257);
    EXPECT_EQ(d.reserved1, 61);
    EXPECT_EQ(d.state, 0);
    EXPECT_EQ(d.header.tileMaskHigh, 0xFFFFu);
}

// The old text layout: the box comes from the stored corners, the font from
// the stored height and alignment code; the default's string stays.
TEST_F(StreamReaderTest, AFirstVersionDefaultTextGetsItsBoxFromTheCorners) {
    const struct {
        std::int16_t type;
        std::int32_t code;
        std::int32_t alignment;
    } cases[] = {{16, 4, 2}, {16, 3, 0}, {116, 2, 1}, {116, 1, 2}};
    for (const auto& c : cases) {
        const std::size_t o = c.type == 16 ? 0 : 8;
        Bytes text = record(c.type, 8 + 712 + static_cast<std::int32_t>(o));
        put32(text, 8, 712 + static_cast<std::int32_t>(o));
        put32(text, 12, 16);
        const std::size_t at = 16 + o;
        std::memcpy(text.data() + at + 48, "ignored", 7);
        putF64(text, at + 560, 10.0);
        putF64(text, at + 568, 20.0);
        putF64(text, at + 600, 2.5);
        putF64(text, at + 648, 4.0);  // corner 1 (4, 0)
        putF64(text, at + 688, 1.0);  // corner 3 (0, 1)
        put32(text, at + 704, c.code);
        doc_.defaultText.text.assign("kept");
        ASSERT_TRUE(readStream(join({header(56000), text}))) << c.type;
        const DBText& t = doc_.defaultText;
        EXPECT_STREQ(t.text.text(), "kept");
        EXPECT_EQ(t.box.x, 10.0);
        EXPECT_EQ(t.box.width, 4.0);
        EXPECT_EQ(t.box.height, 1.0);
        EXPECT_EQ(t.font.height, 2.5);
        EXPECT_EQ(t.font.alignment, c.alignment) << c.code;
        EXPECT_EQ(t.header.itemId, 0);
    }
}

TEST_F(StreamReaderTest, ADefaultSectionDrawingScaleBelowOneStepIsOne) {
    Bytes section = record(219, 8 + 128);
    put32(section, 8, 128);
    put32(section, 12, 16);
    putF64(section, 16 + 88, 0.0);
    putF64(section, 16 + 96, -2.0);
    ASSERT_TRUE(readStream(join({header(56000), section})));
    EXPECT_EQ(doc_.defaultSectionDrawing.horizontalScale, 1.0);
    EXPECT_EQ(doc_.defaultSectionDrawing.verticalDistortion, 1.0);
}

// ------------------------------------------------------------------ buffers and progress

// The reader clears only the bytes of each record in the record buffer, so a
// buffer an earlier, longer read grew keeps bytes past every record; no
// reader may look at them: the document read with such a buffer is the one
// a new buffer gives.
TEST_F(StreamReaderTest, ARecordBufferAnEarlierReadGrewReadsAsANewOne) {
    makeDistinctDocument();
    const StreamRun first = runStream(false);
    ASSERT_TRUE(first.pass2);
    const std::string path = streamPath();
    writeAll(path, first.bytes);
    const auto readAndSave = [&](Handle buffer) {
        newDocument();
        EXPECT_EQ(openFile(path.c_str(), -1, nullptr, true), 0);
        const bool ok = readDocumentRecords(0, buffer, getFileSize());
        closeFile();
        EXPECT_TRUE(ok);
        if (ok) finishDocumentRead();
        const StreamRun saved = runStream(false);
        EXPECT_TRUE(saved.pass2);
        return saved.bytes;
    };
    Handle fresh = newHandle(16);
    const Bytes fromFresh = readAndSave(fresh);
    Handle grown = newHandle(200000);
    std::memset(grown->data, 0xEE, 200000);
    const Bytes fromGrown = readAndSave(grown);
    // Read once more into the same buffer, as a fuzz run reads input after
    // input.
    const Bytes again = readAndSave(grown);
    disposeHandle(fresh);
    disposeHandle(grown);
    std::remove(path.c_str());
    ASSERT_FALSE(fromFresh.empty());
    EXPECT_TRUE(fromGrown == fromFresh);
    EXPECT_TRUE(again == fromFresh);
}


TEST(ReaderBuffers, TheRecordBufferGrowsInSteps_AndItsRecordBytesAreZero) {
    Handle small = newHandle(16);
    ASSERT_TRUE(prepareRecordBuffer(small, 3072));
    EXPECT_EQ(getHandleSize(small), 6160);
    auto* bytes = static_cast<std::uint8_t*>(small->data);
    for (int i : {0, 7, 3071}) EXPECT_EQ(bytes[i], 0) << i;
    bytes[0] = 9;
    bytes[7] = 9;
    bytes[8] = 9;
    bytes[100] = 9;
    ASSERT_TRUE(prepareRecordBuffer(small, 8));
    EXPECT_EQ(getHandleSize(small), 6160);
    bytes = static_cast<std::uint8_t*>(small->data);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[7], 0);
    // Past the record, a longer record's bytes are left: no reader looks
    // there, and clearing a grown buffer for every short record was costly.
    EXPECT_EQ(bytes[8], 9);
    EXPECT_EQ(bytes[100], 9);
    disposeHandle(small);
    Handle big = newHandle(10240);
    ASSERT_TRUE(prepareRecordBuffer(big, 528));
    EXPECT_EQ(getHandleSize(big), 10240);
    disposeHandle(big);
    EXPECT_FALSE(prepareRecordBuffer(nullptr, 8));
}

TEST(ReaderBuffers, APayloadReadConsumesItsFillBytes) {
    const struct {
        std::int32_t n;
        std::int32_t fill;
    } cases[] = {{528, 0}, {44, 4}, {1, 7}};
    for (const auto& c : cases) {
        const std::string path = streamPath();
        writeAll(path, Bytes(600, 0));
        ASSERT_EQ(openFile(path.c_str()), 0);
        readerState().streamEnd = 600;
        Handle buffer = newHandle(1024);
        EXPECT_TRUE(readRecordData(0, c.n, buffer));
        EXPECT_EQ(getFilePosition(), c.n + c.fill) << c.n;
        disposeHandle(buffer);
        closeFile();
        std::remove(path.c_str());
    }
}

TEST(ReaderProgress, MovesInStepsOfFivePercent) {
    ReadProgress p;
    p.begin(0, 20000, false);
    EXPECT_EQ(p.step(), 1000.0);
    EXPECT_TRUE(p.advance(528));
    EXPECT_EQ(p.nextThreshold(), 1000.0);
    EXPECT_EQ(p.shownPosition(), 1000);
    EXPECT_TRUE(p.advance(900));  // below the threshold: nothing moves
    EXPECT_EQ(p.nextThreshold(), 1000.0);
    p.end();
    EXPECT_EQ(p.total(), -1);
}

TEST(ReaderProgress, ATotalOfZeroOrLessStillEnds) {
    for (std::int32_t total : {0, -1}) {
        ReadProgress p;
        p.begin(100, total, false);
        EXPECT_TRUE(p.advance(5000));
        EXPECT_EQ(p.nextThreshold(), 4900.0);
        p.end();
    }
}

}  // namespace
