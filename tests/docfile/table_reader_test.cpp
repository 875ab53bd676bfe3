// Reading the item tables back: the round trip of every drafting table the
// writer writes (byte for byte on the second save), the older table and item
// forms built from their layouts in both byte orders, and the refusal of
// counts and byte counts that do not fit what follows them.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "database/blocks.h"
#include "database/document_view_services.h"
#include "records/item_codecs.h"
#include "docfile/stream_reader.h"
#include "docfile/table_readers.h"
#include "desktop/gdi.h"
#include "database/text_item.h"
#include "reader_fixture.h"

namespace {

// Streams are assembled in memory from small builders, passed to readStream, and judged by what
// then stands in the fixture's document doc_. A builder such as contourLine or dimensionMember
// gives the bytes of one record; tableHead, blockTable or containerHead wraps records in a head
// whose counts and totals have to agree with the bytes behind it, unless a test breaks that
// agreement on purpose. A settings record is often joined last, and its value arrives only if the
// reader left the table at the right byte. The document is shared within a test, so the tests that
// loop over cases call newDocument before each read.
constexpr ByteOrder LE = ByteOrder::Little;
constexpr ByteOrder BE = ByteOrder::Big;

// A table head of the type: count, data bytes, head size 24, next id; the
// total covers `payload` bytes after the head.
Built tableHead(std::int16_t type, std::int32_t count, std::int32_t payload, std::int32_t nextId,
                ByteOrder order) {
    // The payload size is stored twice, as the data byte count at offset 12 and within the total.
    // One line of 120 bytes gives 120 at offset 12 and a total of 144. A test that wants the two
    // to disagree calls total again on the result.
    Built h(24, order);
    h.opening(type).i32(8, count).i32(12, payload).i32(16, 24).i32(20, nextId).total(24 + payload);
    return h;
}

// An old item header (version 0: 24 bytes, version 1: 32 bytes) at `at`.
void oldHeader(Built& b, std::size_t at, int version, std::int32_t kind, std::int32_t state) {
    // The values 7 and 4 come back as the header's serial and linkId. The old layout has no item
    // id, so a converted item has itemId 0.
    b.i32(at, kind).i32(at + 4, state).i32(at + 8, 7).i32(at + 12, 9).i32(at + 16, 4);
    // Only version 1 stores the two tile mask words. For version 0 the reader has to supply 0xFFFF
    // for both, so tests use 0x12 and 0x34 here to tell a copied mask from a supplied one.
    if (version == 1) b.i32(at + 24, 0x12).i32(at + 28, 0x34);
}

// A current item header at `at`: kind, state 1, item id.
void header(Built& b, std::size_t at, std::int32_t kind, std::int32_t itemId) {
    // Offsets are relative to the header. Bare table records pass 0, while records that begin with
    // their own 8-byte opening pass 8.
    b.i32(at, kind).i32(at + 4, 1).i32(at + 24, itemId).i32(at + 28, -1).i32(at + 32, 0xFFFF);
}

// A settings record, so that the stream after the tables is known to be
// read on: its contour step marks the document.
Bytes settingsMark(double step, ByteOrder order) {
    Built s(1920, order);
    // The step sits at byte 464 of the 1920-byte record. If a table before it is read one byte
    // short or long, this record is not found where it begins, and contourStep does not get the
    // value the test chose.
    s.opening(1).f64(464, step);
    return s;
}

// Adds to the shared fixture one sample document, used by the round trip, the seed writer and the
// damage test. The static builders return items whose variable parts lie in handles, so an item's
// counts and the size of its handle have to be changed together.
class TableReaderTest : public ReaderDocumentTest {
protected:
    // A document with items in every drafting table.
    void fillDocument() {
        for (int i = 0; i < 2; ++i) {
            PointItem p;
            p.header.kind = Kind::Point;
            p.header.itemId = i + 1;
            p.position = {1.0 + i, 2.0, 3.5};
            // Only the second point carries a flag, so a reader that drops the flags or repeats
            // the first record is noticed.
            p.props.flags = i ? ItemFlag::HotspotFlag : 0;
            *doc_.points.storage.elementAt(i) = p;
        }
        // The table's own count and the count of its storage are separate fields and have to
        // agree. The points are written straight into the slots, so nothing has counted them yet.
        doc_.points.count = doc_.points.storage._count = 2;
        doc_.points.nextId = 3;
        LineItem l = line(4);
        l.sectionLabelRepeat = 2;
        l.sectionLabelLetter = 'B';
        place(doc_.lines, l);
        place(doc_.lines, line(8));
        // The next id is set by hand, and differs from the number of lines, so the round trip
        // shows that it is read from the stream and not worked out from the count.
        doc_.lines.nextId = 9;
        CircleItem arc;
        arc.header.kind = Kind::Arc;
        arc.radius = 2.25;
        arc.endAngle = 90;
        place(doc_.circles, arc);
        // Texts as a save finds them: laid out, their boxes valid.
        placeText("Hello\nsite", 16, 2).box.calcCorners();
        place(doc_.vertexLists, polyline());
        place(doc_.vertexLists, arcPolyline());
        place(doc_.vertexLists, freehand());
        BlockReferenceItem ref;
        ref.header.kind = Kind::BlockReference;
        std::strcpy(ref.blockName, "Tree");
        ref.scaleX = 1.5;
        place(doc_.blockReferences, ref);
        place(doc_.hatches, hatch());
        place(doc_.sectionDrawings, section());
        DimensionRecord d;
        d.header.kind = Kind::Dimension;
        d.p2 = {5, 6, 7};
        d.text.text.assign("5.00");
        d.text.box.calcCorners();
        d.text.lines.setLineCount(1);
        // The text is filled in directly, without a layout pass, so its line list is given by
        // hand: one line, whose 4 equals the length of "5.00".
        d.text.lines.setLine(TextLine{0, 4, 30}, 0);
        place(doc_.dimensions, d);
        doc_.dimensions.nextId = 4;
    }

    static VertexListItem polyline() {
        VertexListItem v;
        v.header.kind = Kind::Polyline;
        v.vertexCount = 3;
        // The handle has to hold exactly vertexCount vertices of the size that belongs to the
        // kind: Point3D here, ArcVertex for an arc polyline and CurveNode for freehand. The kind
        // alone tells the reader which of them the bytes are.
        v.vertices = newHandle(3 * sizeof(Point3D));
        for (int i = 0; i < 3; ++i) handleData<Point3D>(v.vertices)[i] = {1.0 * i, 2.0 * i, 0.5};
        return v;
    }
    static VertexListItem arcPolyline() {
        VertexListItem v;
        v.header.kind = Kind::ArcPolyline;
        v.vertexCount = 2;
        v.closed = 1;
        v.vertices = newHandle(2 * sizeof(ArcVertex));
        for (int i = 0; i < 2; ++i) {
            ArcVertex a;
            // The radii are 3.0 and 4.0. Finding 4.0 in the second vertex after the read proves
            // the vertex size as well as the value.
            a.radius = 3.0 + i;
            a.point = {1.0 * i, 1, 0};
            handleData<ArcVertex>(v.vertices)[i] = a;
        }
        return v;
    }
    static VertexListItem freehand() {
        VertexListItem v;
        v.header.kind = Kind::Freehand;
        v.vertexCount = 2;
        v.word2 = 5;
        v.vertices = newHandle(2 * sizeof(CurveNode));
        // The y of the end tangent is 0 in the first node and 1 in the second, so the check on the
        // second node fails if the nodes are read with a wrong size.
        for (int i = 0; i < 2; ++i) handleData<CurveNode>(v.vertices)[i].endTangent = {0.25, 1.0 * i, 0};
        return v;
    }
    static HatchItem hatch() {
        HatchItem h;
        h.header.kind = Kind::Hatch;
        h.outlineCount = 4;
        h.hatchPointCount = 2;
        h.spacing = 0.75;
        // A hatch owns two handles with separate counts, four outline points and two hatch points.
        // The differing sizes show up a reader that uses one count for both.
        h.outline = newHandle(4 * sizeof(Point3D));
        h.hatchLines = newHandle(2 * sizeof(Point3D));
        for (int i = 0; i < 4; ++i) handleData<Point3D>(h.outline)[i] = {1.0 * i, 1.0 * (i % 2), 0};
        handleData<Point3D>(h.hatchLines)[1] = {9, 9, 9};
        return h;
    }
    // The deepest nesting in the sample: the section holds handles of texts, lines and curves, and
    // its curve holds a vertex handle of its own. Each level has a count that has to match its
    // handle.
    static SectionDrawingItem section() {
        SectionDrawingItem s;
        s.header.kind = Kind::SectionDrawing;
        s.horizontalScale = 2.5;
        s.verticalDistortion = 0.5;
        s.textCount = 1;
        s.texts = newHandle(sizeof(DBText));
        DBText* t = handleData<DBText>(s.texts);
        // newHandle provides only bytes, so the text in it has to be initialised before anything
        // is assigned to its members.
        initTextItem(t);
        t->header.kind = Kind::Text;
        t->text.assign("A-A");
        t->box.calcCorners();
        s.lineCount = 2;
        s.lines = newHandle(2 * sizeof(LineItem));
        handleData<LineItem>(s.lines)[0] = line(1);
        handleData<LineItem>(s.lines)[1] = line(2);
        s.curveCount = 1;
        s.curves = newHandle(sizeof(VertexListItem));
        handleData<VertexListItem>(s.curves)[0] = polyline();
        return s;
    }
};

// ------------------------------------------------------------------ round trip

TEST_F(TableReaderTest, EveryDraftingTableReadsBackAndSavesByteForByte) {
    // The document is saved, replaced by a new one, read back and saved again. Checking fields
    // finds values that were lost on reading; comparing the two saves also covers fields that no
    // line here names.
    fillDocument();
    const StreamRun first = runStream(false);
    ASSERT_TRUE(first.pass2);
    // Without a new document the items put in by fillDocument would still be there, and the checks
    // could pass on them even if nothing was read.
    newDocument();
    ASSERT_TRUE(readStream(first.bytes));
    ASSERT_EQ(doc_.points.count, 2);
    EXPECT_EQ(doc_.points.nextId, 3);
    EXPECT_EQ(doc_.points.storage.elementAt(0)->position.z, 3.5);
    EXPECT_EQ(doc_.points.storage.elementAt(1)->props.flags, ItemFlag::HotspotFlag);
    ASSERT_EQ(doc_.lines.count, 2);
    EXPECT_EQ(doc_.lines.nextId, 9);
    EXPECT_EQ(tableRecord<LineItem>(doc_.lines, 0)->sectionLabelLetter, 'B');
    EXPECT_EQ(tableRecord<CircleItem>(doc_.circles, 0)->radius, 2.25);
    ASSERT_EQ(doc_.texts.count, 1);
    EXPECT_EQ(std::string(doc_.texts.storage.elementAt(0)->text.text()), "Hello\nsite");
    ASSERT_EQ(doc_.vertexLists.count, 3);
    const VertexListItem* arc = tableRecord<VertexListItem>(doc_.vertexLists, 1);
    // The handle size is checked before its second element is used, so a handle that is too small
    // fails the test here and is not read past its end.
    ASSERT_EQ(getHandleSize(arc->vertices), static_cast<std::int32_t>(2 * sizeof(ArcVertex)));
    EXPECT_EQ(handleData<ArcVertex>(arc->vertices)[1].radius, 4.0);
    const VertexListItem* hand = tableRecord<VertexListItem>(doc_.vertexLists, 2);
    EXPECT_EQ(handleData<CurveNode>(hand->vertices)[1].endTangent.y, 1.0);
    EXPECT_STREQ(tableRecord<BlockReferenceItem>(doc_.blockReferences, 0)->blockName, "Tree");
    const HatchItem* h = tableRecord<HatchItem>(doc_.hatches, 0);
    ASSERT_EQ(h->outlineCount, 4);
    EXPECT_EQ(handleData<Point3D>(h->hatchLines)[1].z, 9.0);
    const SectionDrawingItem* s = tableRecord<SectionDrawingItem>(doc_.sectionDrawings, 0);
    EXPECT_EQ(s->horizontalScale, 2.5);
    ASSERT_EQ(s->textCount, 1);
    EXPECT_EQ(std::string(handleData<DBText>(s->texts)[0].text.text()), "A-A");
    ASSERT_EQ(s->lineCount, 2);
    EXPECT_EQ(handleData<LineItem>(s->lines)[1].start.x, 2.0);
    ASSERT_EQ(s->curveCount, 1);
    EXPECT_EQ(handleData<VertexListItem>(s->curves)[0].vertexCount, 3);
    const DimensionRecord* d = tableRecord<DimensionRecord>(doc_.dimensions, 0);
    EXPECT_EQ(d->p2.z, 7.0);
    EXPECT_EQ(std::string(d->text.text.text()), "5.00");
    EXPECT_EQ(doc_.dimensions.nextId, 4);
    const StreamRun second = runStream(false);
    ASSERT_TRUE(second.pass2);
    // Equal sizes are required first, because the loop below takes its offsets from the first save
    // and uses them on the second.
    ASSERT_EQ(second.bytes.size(), first.bytes.size());
    // The first differing byte, named by the top-level record it lies in.
    std::size_t at = 528;
    while (at + 8 <= first.bytes.size()) {
        // Each top-level record has its type at offset 2 and its total length at offset 4, so
        // adding the total leads to the next record. The loop condition asks for 8 more bytes,
        // enough to hold both fields.
        const auto total = static_cast<std::size_t>(i32At(first.bytes, at + 4));
        for (std::size_t k = at; k < at + total; ++k)
            ASSERT_EQ(second.bytes[k], first.bytes[k])
                << "record " << i16At(first.bytes, at + 2) << " differs at byte " << k - at;
        at += total;
    }
}

// ------------------------------------------------------------------ older table forms

TEST_F(TableReaderTest, AnOldLineTableIsConvertedRecordByRecordInEitherByteOrder) {
    for (ByteOrder order : {LE, BE}) {
        for (int version : {0, 1}) {
            // Both versions have the same 80 bytes after the header: 104 - 24 and 112 - 32. Only
            // the start of the body moves, so the end point's z lies at 24 + 64 = 88 in version 0
            // and at 32 + 64 = 96 in version 1.
            const std::size_t size = version == 0 ? 104 : 112;
            const std::size_t body = version == 0 ? 24 : 32;
            Bytes lines;
            for (int i = 0; i < 3; ++i) {
                Built l(size, order);
                oldHeader(l, 0, version, Kind::Line, 1);
                l.f64(body + 64, 10.0 + i);  // the end point's z
                l.i32(body + 72, 3);         // the label repeat
                l.w().putU8(body + 76, 'C');
                lines.insert(lines.end(), l.bytes().begin(), l.bytes().end());
            }
            const std::int16_t type = version == 0 ? 34 : 134;
            newDocument();
            // The head built below says 40. The document starts from 1, so finding 1 afterwards
            // shows that the 40 was not taken over as a next id.
            doc_.lines.nextId = 1;
            ASSERT_TRUE(readStream(join({streamHeader(56000, order),
                                         tableHead(type, 3, static_cast<std::int32_t>(3 * size), 40, order),
                                         lines, settingsMark(2.5, order)})));
            EXPECT_EQ(doc_.settings.contourStep, 2.5) << "the table consumed the wrong number of bytes";
            ASSERT_EQ(doc_.lines.count, 3);
            // The older tables carry no next id.
            EXPECT_EQ(doc_.lines.nextId, 1);
            for (int i = 0; i < 3; ++i) {
                const LineItem* l = tableRecord<LineItem>(doc_.lines, i);
                EXPECT_EQ(l->header.itemId, 0);
                EXPECT_EQ(l->header.serial, 7);
                EXPECT_EQ(l->header.linkId, 4);
                EXPECT_EQ(l->header.tileMaskLow, version == 0 ? 0xFFFFu : 0x12u);
                EXPECT_EQ(l->header.tileMaskHigh, version == 0 ? 0xFFFFu : 0x34u);
                // The z values 10, 11 and 12 differ by record, so a wrong step from one record to
                // the next cannot go unnoticed.
                EXPECT_EQ(l->end.z, 10.0 + i);
                EXPECT_EQ(l->sectionLabelRepeat, 3);
                EXPECT_EQ(l->sectionLabelLetter, 'C');
            }
        }
    }
}

// The head is valid with no records: count 0, data bytes 0, total 24. The next id 6 is still taken
// from it, and the settings record directly behind the head is still read.
TEST_F(TableReaderTest, AnEmptyCurrentPointTableKeepsRoomForOneRecord) {
    ASSERT_TRUE(readStream(join({streamHeader(56000), tableHead(233, 0, 0, 6, LE), settingsMark(1.5, LE)})));
    EXPECT_EQ(doc_.points.count, 0);
    EXPECT_EQ(doc_.points.nextId, 6);
    EXPECT_GE(doc_.points.storage._limit, 1);
    EXPECT_EQ(doc_.settings.contourStep, 1.5);
}

TEST_F(TableReaderTest, AnOldTextTableBreaksTheStoredTextIntoLines) {
    // The lines are measured on the current drawing surface.
    static desktop::HDC surface = nullptr;
    // The surface is static so that the lambda below can return it without a capture.
    surface = desktop::CreateCompatibleDC(nullptr);
    const DocumentViewServices before = documentViewServices;
    documentViewServices.drawingDC = [] { return surface; };
    for (int version : {0, 1}) {
        // A version 1 header is 8 bytes longer, so every offset after it moves by 8: the text
        // starts at byte 48 or 56 and the font height lies at byte 600 or 608.
        const std::size_t o = version == 0 ? 0 : 8;
        Built t(version == 0 ? 712 : 720, LE);
        oldHeader(t, 0, version, Kind::Text, 1);
        t.raw(48 + o, "North\nGate", 10);
        t.f64(600 + o, 3.0).f64(648 + o, 4.0).f64(688 + o, 1.0).i32(704 + o, 4);
        newDocument();
        // The data byte count is 0, and total is then set to 24 + 712 = 736 or 24 + 720 = 744. The
        // read can succeed only if the record's extent does not come from the data byte count.
        ASSERT_TRUE(readStream(join({streamHeader(56000),
                                     tableHead(version == 0 ? 36 : 136, 1, 0, 0, LE)
                                         .total(24 + static_cast<std::int32_t>(t.bytes().size())),
                                     t})));
        ASSERT_EQ(doc_.texts.count, 1);
        const DBText* text = doc_.texts.storage.elementAt(0);
        EXPECT_EQ(std::string(text->text.text()), "North\nGate");
        // The stored text is one run of ten characters; the two lines come from the break the
        // reader makes at the newline.
        EXPECT_EQ(text->lines.count, 2);
        EXPECT_EQ(text->font.height, 3.0);
        EXPECT_EQ(text->font.alignment, 2);
        EXPECT_EQ(text->box.width, 4.0);
        EXPECT_EQ(text->box.height, 1.0);
    }
    // The services are put back before the surface is deleted, so drawingDC does not go on
    // returning a deleted surface to later code.
    documentViewServices = before;
    desktop::DeleteDC(surface);
    surface = nullptr;
}

// A vertex-list sub-record of the older form 27 (version 0) with `count`
// vertices of the kind and `bytes` bytes of vertex data.
Bytes oldVertexList(std::int32_t kind, std::int32_t count, std::int32_t bytes, ByteOrder order) {
    Built v(88 + static_cast<std::size_t>(bytes), order);
    v.opening(27);
    oldHeader(v, 8, 0, kind, 1);
    v.i32(56, count).i32(80, bytes);
    // The vertex data is one run of doubles 0, 0.5, 1.0 and so on, whatever the kind. A vertex's
    // first double therefore tells at which byte the reader began that vertex.
    for (std::int32_t i = 0; i < bytes / 8; ++i) v.f64(88 + 8 * static_cast<std::size_t>(i), 0.5 * i);
    return v;
}

// The table is of the current form while the item inside it has the older form 27, so the form has
// to be picked for each item from its own opening and not from the table head.
TEST_F(TableReaderTest, VertexListItemsOfTheOlderFormAreReadInsideACurrentTable) {
    const struct {
        std::int32_t kind;
        std::int32_t vertexBytes;
    } cases[] = {{Kind::ArcPolyline, 88}, {Kind::Freehand, 96}, {Kind::Polyline, 24}};
    for (ByteOrder order : {LE, BE}) {
        for (const auto& c : cases) {
            const Bytes item = oldVertexList(c.kind, 2, 2 * c.vertexBytes, order);
            newDocument();
            ASSERT_TRUE(readStream(join({streamHeader(56000, order),
                                         tableHead(237, 1, static_cast<std::int32_t>(item.size()), 2, order),
                                         item, settingsMark(3.5, order)})))
                << c.kind;
            EXPECT_EQ(doc_.settings.contourStep, 3.5);
            const VertexListItem* v = tableRecord<VertexListItem>(doc_.vertexLists, 0);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->header.kind, c.kind);
            EXPECT_EQ(v->header.tileMaskLow, 0xFFFFu);
            ASSERT_EQ(v->vertexCount, 2);
            // The first double of the second vertex sits one vertex size on.
            const double second = 0.5 * (c.vertexBytes / 8);
            double got = 0.0;
            if (c.kind == Kind::ArcPolyline) got = handleData<ArcVertex>(v->vertices)[1].radius;
            if (c.kind == Kind::Freehand) got = handleData<CurveNode>(v->vertices)[1].start.x;
            if (c.kind == Kind::Polyline) got = handleData<Point3D>(v->vertices)[1].x;
            EXPECT_EQ(got, second) << c.kind;
        }
    }
}

// ------------------------------------------------------------------ fills, sections, dimensions

// A section drawing of the form 229 with the two scales and no members.
Bytes sectionItem(double scaleX, double scaleY, ByteOrder order) {
    // The member counts are left unset, so the item ends with its 152-byte head and needs nothing
    // behind it.
    Built s(152, order);
    s.opening(229);
    header(s, 8, Kind::SectionDrawing, 3);
    s.f64(96, scaleX).f64(104, scaleY);
    return s;
}

TEST_F(TableReaderTest, SectionScalesThatAreNotPositiveBecomeOne) {
    const struct {
        double stored;
        double read;
    } cases[] = {{0.0, 1.0}, {-1.0, 1.0}, {2.5, 2.5}};
    // Zero and negative scales are replaced by 1, while 2.5 is kept. The vertical scale is valid
    // in each case and has to stay 2.5, which shows that the two are corrected separately.
    for (const auto& c : cases) {
        const Bytes item = sectionItem(c.stored, 2.5, LE);
        newDocument();
        ASSERT_TRUE(readStream(join({streamHeader(56000), tableHead(239, 1, 152, 2, LE), item})));
        const SectionDrawingItem* s = tableRecord<SectionDrawingItem>(doc_.sectionDrawings, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->horizontalScale, c.read) << c.stored;
        EXPECT_EQ(s->verticalDistortion, 2.5);
    }
}

TEST_F(TableReaderTest, AFillOfTheOldestFormIsConvertedInsideACurrentTable) {
    Built f(152 + 48, BE);
    f.opening(28);
    oldHeader(f, 8, 0, Kind::Hatch, 1);
    // The outline has 2 points in 48 bytes, 24 for each; the other count and byte count are 0. The
    // second point therefore begins at 152 + 24, where the next line puts its x.
    f.f64(104, 0.4).i32(124, 2).i32(128, 0).i32(136, 48).i32(144, 0);
    f.f64(152 + 24, 6.0);
    newDocument();
    ASSERT_TRUE(readStream(join({streamHeader(56000, BE), tableHead(238, 1, 200, 2, BE), f})));
    const HatchItem* h = tableRecord<HatchItem>(doc_.hatches, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->spacing, 0.4);
    ASSERT_EQ(h->outlineCount, 2);
    EXPECT_EQ(handleData<Point3D>(h->outline)[1].x, 6.0);
    EXPECT_EQ(h->header.tileMaskLow, 0xFFFFu);
}

TEST_F(TableReaderTest, AnOldDimensionTableKeepsTheNextIdAndTheStoredTileMasks) {
    Built d(312, LE);
    oldHeader(d, 0, 1, Kind::Dimension, 1);
    d.f64(32 + 24, 12.5);  // the first point's x
    d.f64(280, 1.75);      // the text's height
    d.i32(292, 2);         // the dimension mode
    newDocument();
    // Set after newDocument, so that it holds for the document being read into. The head offers
    // 50, which this form has to ignore; the form 240 table in a later test does take its next id
    // from the head.
    doc_.dimensions.nextId = 1;
    ASSERT_TRUE(readStream(join({streamHeader(56000), tableHead(140, 1, 312, 50, LE), d})));
    const DimensionRecord* dim = tableRecord<DimensionRecord>(doc_.dimensions, 0);
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(doc_.dimensions.nextId, 1);
    EXPECT_EQ(dim->header.itemId, 0);
    EXPECT_EQ(dim->header.tileMaskLow, 0x12u);
    EXPECT_EQ(dim->p1.x, 12.5);
    EXPECT_EQ(dim->text.font.height, 1.75);
}

// ------------------------------------------------------------------ refused counts

TEST_F(TableReaderTest, CountsAndByteCountsThatDoNotFitAreRefused) {
    // A bare point record is 88 bytes. This is the unit for the heads below: 1,000,000 points need
    // 88,000,000 bytes, 3 need 264, and 176 bytes are two points where the count says one.
    const Bytes point(88, 0);
    Built vertexItem(104 + 24, LE);
    vertexItem.opening(227);
    header(vertexItem, 8, Kind::Polyline, 1);
    vertexItem.i32(72, 2).i32(96, 24);  // two vertices in a block of one
    // Each stream is wrong in one relation. The first head agrees with itself but has no bytes
    // behind it; the third has all its 176 bytes present, so only the disagreement with its count
    // can refuse it; in the last, two vertices need 48 bytes and their block has 24.
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"a count of 1,000,000", join({streamHeader(56000), tableHead(233, 1000000, 88000000, 1, LE)})},
        {"a negative count", join({streamHeader(56000), tableHead(234, -1, 0, 1, LE)})},
        {"a data block that is not the records",
         join({streamHeader(56000), tableHead(233, 1, 176, 1, LE), point, point})},
        {"more records than the stream holds",
         join({streamHeader(56000), tableHead(233, 3, 264, 1, LE), point})},
        {"vertices beyond their block", join({streamHeader(56000), tableHead(237, 1, 128, 1, LE), vertexItem})},
    };
    for (const auto& c : cases) {
        newDocument();
        EXPECT_FALSE(readStream(c.stream)) << c.what;
    }
}

TEST_F(TableReaderTest, ARecordOfAnotherKindIsNotTakenIntoATable) {
    Built p(88, LE);
    // Size, count and totals are right for one point, so the kind is the only thing that can have
    // the read refused.
    header(p, 0, Kind::Text, 1);  // a text's kind in the point table
    EXPECT_FALSE(readStream(join({streamHeader(56000), tableHead(233, 1, 88, 2, LE), p})));
}

}  // namespace

namespace {

// ------------------------------------------------------------------ blocks

// A current block (form 332) named "Kerb" with the member counts and
// lengths of its descriptors by list, the members appended behind the head.
struct BlockFixture {
    // Indexed by list number, not by position in the stream; build does the reordering. The caller
    // has to append to members in stream order, which puts list 6 last.
    std::int32_t counts[17] = {};
    // The byte length given for a list's members. It may stay 0, as it does for the dimensions in
    // the tests here, but a value that does not fit the count is refused: 2 points with a length
    // of 88.
    std::int32_t lengths[17] = {};
    Bytes members;

    Bytes build(ByteOrder order) const {
        // Maps a descriptor's position to its list. List 7 comes at position 6, at byte 136 + 12 *
        // 6 = 208, and list 6 is moved to position 16, at byte 328. Changing this order without
        // the reader gives members to the wrong lists.
        static const int order332[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 6};
        Built b(344, order);
        b.opening(332);
        header(b, 8, Kind::Block, 2);
        b.raw(48, "Kerb", 4);
        b.f64(104, 1.5).f64(120, -2.0);
        for (int j = 0; j < 17; ++j) {
            const int k = order332[j];
            b.i32(136 + 12 * static_cast<std::size_t>(j), counts[k]);
            b.i32(140 + 12 * static_cast<std::size_t>(j), lengths[k]);
            b.i32(144 + 12 * static_cast<std::size_t>(j), 344);
        }
        // The total has to cover the members too. With one line and two dimensions that is 344 +
        // 120 + 2 * 528 = 1520.
        b.total(344 + static_cast<std::int32_t>(members.size()));
        return join({b.bytes(), members});
    }
};

// A dimension record 330 with an empty text behind it.
Bytes dimensionMember(double x, ByteOrder order) {
    Built d(256, order);
    // The text record belongs to the dimension, so the outer total covers both: 256 + 272 = 528. A
    // total of 256 would end the dimension before its text.
    d.opening(330).total(256 + 272);
    header(d, 8, Kind::Dimension, 1);
    d.f64(72, x);
    Built t(272, order);
    t.opening(226);
    header(t, 8, Kind::Text, 0);
    t.i32(260, 272);
    return join({d.bytes(), t.bytes()});
}

Bytes blockTable(const Bytes& block, ByteOrder order) {
    return join({tableHead(242, 1, static_cast<std::int32_t>(block.size()), 3, order), block});
}

TEST_F(TableReaderTest, ACurrentBlockReadsItsDimensionsAfterTheRoadNetwork) {
    for (ByteOrder order : {LE, BE}) {
        BlockFixture f;
        f.counts[1] = 1;
        f.lengths[1] = 120;
        Built l(120, order);
        header(l, 0, Kind::Line, 4);
        l.f64(88, 3.0);
        f.counts[6] = 2;
        // The members follow the descriptor order: the line of list 1 first, then the dimensions
        // of list 6, which come after every other list.
        f.members = join({l.bytes(), dimensionMember(1.0, order), dimensionMember(2.0, order)});
        newDocument();
        ASSERT_TRUE(readStream(
            join({streamHeader(56000, order), blockTable(f.build(order), order), settingsMark(0.5, order)})));
        EXPECT_EQ(doc_.settings.contourStep, 0.5);
        ASSERT_EQ(doc_.blocks.count, 1);
        EXPECT_EQ(doc_.blocks.nextId, 3);
        const BlockItem* b = tableRecord<BlockItem>(doc_.blocks, 0);
        EXPECT_STREQ(b->name, "Kerb");
        EXPECT_EQ(b->base.x, 1.5);
        ASSERT_EQ(b->lists[1].count, 1);
        EXPECT_EQ(handleData<LineItem>(b->lists[1].members)[0].end.x, 3.0);
        ASSERT_EQ(b->lists[6].count, 2);
        // The count alone does not show that there is storage for the second member, so the
        // capacity is checked before element 1 is used.
        ASSERT_GE(blockListCapacity(b, 6), 2);
        EXPECT_EQ(handleData<DimensionRecord>(b->lists[6].members)[1].p1.x, 2.0);
    }
}

// A block of the oldest form (32) with one line (old record) and nothing
// else.
Bytes oldestBlock() {
    Built b(208, LE);
    b.opening(32);
    oldHeader(b, 8, 0, Kind::Block, 1);
    b.raw(32, "Old shed", 8);
    b.f64(88, 4.0);
    // Descriptors begin at byte 120 and take 12 bytes each, so list 1 is at 132. Only the count is
    // filled in; this form is read with the byte length left at 0.
    b.i32(120 + 12, 1);  // list 1 (lines): one member
    Built l(104, LE);
    oldHeader(l, 0, 0, Kind::Line, 1);
    // With a 24-byte header and 24 bytes after it, the start point begins at byte 48 of the old
    // line record.
    l.f64(24 + 24, 8.0);
    b.total(208 + 104);
    return join({b.bytes(), l.bytes()});
}

TEST_F(TableReaderTest, AnOldestBlockGetsOneFreeMemberInEachSiteFeatureList) {
    const Bytes block = oldestBlock();
    ASSERT_TRUE(readStream(
        join({streamHeader(55000), tableHead(42, 1, static_cast<std::int32_t>(block.size()), 9, LE), block})));
    const BlockItem* b = tableRecord<BlockItem>(doc_.blocks, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "Old shed");
    EXPECT_EQ(b->base.x, 4.0);
    EXPECT_EQ(b->header.tileMaskLow, 0xFFFFu);
    ASSERT_EQ(b->lists[1].count, 1);
    EXPECT_EQ(handleData<LineItem>(b->lists[1].members)[0].start.x, 8.0);
    // The stream says nothing of these lists, so the one member in each has to come from the
    // reader. State 0 marks it as a free slot.
    for (int k = 8; k <= 12; ++k) {
        ASSERT_EQ(b->lists[k].count, 1) << k;
        // The member has storage behind it and is a free slot.
        ASSERT_GE(blockListCapacity(b, k), 1) << k;
        // The cast works for lists of different item types because each member begins with an
        // ItemHeader.
        EXPECT_EQ(reinterpret_cast<const ItemHeader*>(b->lists[k].members->data)->state, 0) << k;
    }
    ASSERT_EQ(b->lists[13].count, 1);
    EXPECT_EQ(handleData<ContourLine>(b->lists[13].members)[0].header.kind, Kind::ContourLine);
    for (int k : {6, 14, 15, 16}) EXPECT_EQ(b->lists[k].count, 0) << k;
}

TEST_F(TableReaderTest, ABlockMemberCountBeyondTheStreamIsRefused) {
    BlockFixture f;
    f.counts[3] = 500000;  // arcs, with no bytes behind them
    EXPECT_FALSE(readStream(join({streamHeader(56000), blockTable(f.build(LE), LE)})));
    BlockFixture g;
    g.counts[0] = 2;
    // All 176 bytes of the two points are present, so the refusal has to come from comparing the
    // descriptor's 88 bytes with its count.
    g.lengths[0] = 88;  // two points in a block of one
    g.members = Bytes(176, 0);
    EXPECT_FALSE(readStream(join({streamHeader(56000), blockTable(g.build(LE), LE)})));
}

TEST_F(TableReaderTest, ABlockTextOfAnotherKindIsRefusedAndEveryTextSlotReleased) {
    // The text slot was constructed before reading; after reading a line's
    // kind it must still be released as a text with the document (the
    // sanitizer build sees a leak otherwise).
    BlockFixture f;
    f.counts[2] = 1;
    // Count, length and record size agree, so the reader goes on into the text itself and meets
    // the wrong kind only there.
    f.lengths[2] = 272;
    Built t(272, LE);
    t.opening(226);
    header(t, 8, Kind::Line, 0);
    t.i32(260, 272);
    f.members = t.bytes();
    EXPECT_FALSE(readStream(join({streamHeader(56000), blockTable(f.build(LE), LE)})));
}

// ------------------------------------------------------------------ contour lines and change lists

// A contour-line record 81 with one piece of `vertices` vertices.
Bytes contourLine(std::int32_t vertices, ByteOrder order) {
    Built line(128, order);
    // The line's total covers its piece and the vertices: with three vertices it is 128 + 88 + 96
    // = 312. The piece repeats the 96 at its own offset 76, where it has to agree with the vertex
    // count.
    line.opening(81).total(128 + 88 + 32 * vertices);
    header(line, 8, Kind::ContourLine, 5);
    line.f64(72, 101.5).i32(112, 1);
    line.w().putU8(124, 1);
    Built piece(88 + 32 * static_cast<std::size_t>(vertices), order);
    piece.opening(83).f64(40, 7.0).i32(72, vertices).i32(76, 32 * vertices);
    // Each vertex takes 32 bytes, and its first double is read back as t. Vertex 2 therefore has t
    // = 0.5.
    for (std::int32_t i = 0; i < vertices; ++i) piece.f64(88 + 32 * static_cast<std::size_t>(i), 0.25 * i);
    return join({line.bytes(), piece.bytes()});
}

Bytes containerHead(std::int16_t type, std::int32_t capacity, std::int32_t count, std::int32_t step,
                    std::int32_t payload, ByteOrder order) {
    Built h(40, order);
    // The capacity is written to two fields, at offsets 8 and 20, and both have to change
    // together. Element records follow the 40-byte head, and payload is their summed size.
    h.opening(type).i32(8, capacity).i32(12, count).i32(16, step).i32(20, capacity).i32(24, -1).i32(28, 32);
    h.i32(32, payload).total(40 + payload);
    return h;
}

TEST_F(TableReaderTest, AChangedContourListReadsItsLinesPiecesAndVertices) {
    for (ByteOrder order : {LE, BE}) {
        const Bytes line = contourLine(3, order);
        newDocument();
        ASSERT_TRUE(
            readStream(join({streamHeader(56000, order),
                             containerHead(1028, 4, 1, 10, static_cast<std::int32_t>(line.size()), order), line,
                             settingsMark(0.75, order)})));
        EXPECT_EQ(doc_.settings.contourStep, 0.75) << "the piece's 96 vertex bytes were not consumed exactly";
        ASSERT_EQ(doc_.changedContours._count, 1);
        const ContourLine* c = doc_.changedContours.elementAt(0);
        EXPECT_EQ(c->level, 101.5);
        EXPECT_EQ(c->smooth, 1);
        ASSERT_EQ(c->pieceCount, 1);
        const ContourPiece* p = c->pieces.elementAt(0);
        EXPECT_EQ(p->end.x, 7.0);
        ASSERT_EQ(p->vertexCount, 3);
        EXPECT_EQ(p->vertices.elementAt(2)->t, 0.5);
    }
}

TEST_F(TableReaderTest, AChangeListCapsItsCapacityAndStep) {
    // The limit read back is the smaller of the stored capacity and count + 4096. With no
    // elements, 4097 becomes 4096 while 5 stays 5; a step of 0 is kept as it is.
    const struct {
        std::int32_t capacity;
        std::int32_t step;
        std::int32_t limit;
        std::int32_t delta;
    } cases[] = {
        // The room is the count (none here) plus 4096 at most, the step at
        // most 100,000: a 40-byte head cannot make the reader build a
        // million records.
        {2000000, 500000, 4096, 100000},
        {4097, 0, 4096, 0},
        {4096, 0, 4096, 0},
        {5, 0, 5, 0},
    };
    for (const auto& c : cases) {
        newDocument();
        ASSERT_TRUE(readStream(join({streamHeader(56000), containerHead(1029, c.capacity, 0, c.step, 0, LE)})));
        EXPECT_EQ(doc_.changedPoints._limit, c.limit);
        EXPECT_EQ(doc_.changedPoints.delta(), c.delta);
    }
    // With elements, the room is their count plus 4096.
    const Bytes line = contourLine(1, LE);
    newDocument();
    ASSERT_TRUE(readStream(
        join({streamHeader(56000),
              containerHead(1028, 1000000, 1, 10, static_cast<std::int32_t>(line.size()), LE), line})));
    EXPECT_EQ(doc_.changedContours._limit, 4097);
    EXPECT_EQ(doc_.changedContours._count, 1);
    // A growth step of -1 keeps the list's own.
    newDocument();
    // A value of its own is set before the read, because the stored -1 has to leave it alone. The
    // 7 could come from nowhere else.
    doc_.changedPoints.setDelta(7);
    ASSERT_TRUE(readStream(join({streamHeader(56000), containerHead(1029, 3, 0, -1, 0, LE)})));
    EXPECT_EQ(doc_.changedPoints.delta(), 7);
}

TEST_F(TableReaderTest, AChangeListCountAboveItsCapacityOrVerticesBeyondTheirDataAreRefused) {
    const Bytes line = contourLine(1, LE);
    // Two lines really follow and the payload covers both, so only the count of 2 against the
    // capacity of 1 can cause the refusal.
    EXPECT_FALSE(readStream(
        join({streamHeader(56000), containerHead(1028, 1, 2, 0, static_cast<std::int32_t>(2 * line.size()), LE),
              line, line})));
    Bytes bad = contourLine(2, LE);
    // The piece says 2 vertices in 32 bytes.
    RecordWriter(bad.data() + 128, 88, ByteOrder::Little).putI32(76, 32);
    newDocument();
    EXPECT_FALSE(readStream(join(
        {streamHeader(56000), containerHead(1028, 2, 1, 0, static_cast<std::int32_t>(bad.size()), LE), bad})));
}

}  // namespace

namespace {

// Seeds of the reader's fuzz target that reach the item tables, written
// when LUMBRIX_SEED_CORPUS names a folder: a document with an item in every
// drafting table, a current block with a line and two dimensions, the
// oldest block form and an old line table in big-endian order.
TEST_F(TableReaderTest, WritesTableSeedsWhenAsked) {
    const char* dir = std::getenv("LUMBRIX_SEED_CORPUS");
    if (!dir) GTEST_SKIP() << "LUMBRIX_SEED_CORPUS not set";
    // The first seed comes from a real save; the others are built by hand for forms that such a
    // save does not contain.
    fillDocument();
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    writeAll(std::string(dir) + "/tables.rxq", run.bytes);
    BlockFixture f;
    f.counts[6] = 2;
    f.members = join({dimensionMember(1.0, LE), dimensionMember(2.0, LE)});
    writeAll(std::string(dir) + "/block.rxq", join({streamHeader(56000), blockTable(f.build(LE), LE)}));
    // A single old vertex-list record is joined after the block table, outside any table.
    const Bytes old = oldestBlock();
    writeAll(std::string(dir) + "/old-block.rxq",
             join({streamHeader(55000), tableHead(42, 1, static_cast<std::int32_t>(old.size()), 9, LE), old,
                   oldVertexList(Kind::ArcPolyline, 1, 88, LE)}));
    // The big-endian seed: a change list with room for two that holds one contour line with three
    // vertices.
    const Bytes line = contourLine(3, BE);
    writeAll(std::string(dir) + "/contours-mm.rxq",
             join({streamHeader(56000, BE),
                   containerHead(1028, 2, 1, 1, static_cast<std::int32_t>(line.size()), BE), line}));
}

}  // namespace

namespace {

// ------------------------------------------------------------------ more version gates

TEST_F(TableReaderTest, AnOlderSectionDrawingConvertsItsTextsAndLines) {
    // The stored scale of -2.0 shows that this older form has its scales corrected as well. The
    // counts at 104, 116 and 128 announce one text, one line and one curve.
    Built s(144, LE);
    s.opening(129);
    oldHeader(s, 8, 1, Kind::SectionDrawing, 1);
    s.f64(88, -2.0).f64(96, 4.0).i32(104, 1).i32(116, 1).i32(128, 1);
    // The text and the line are bare old records without an opening, so their version has to
    // follow from the section's form. The curve has its own opening and may be of the current
    // form. Together the item is 144 + 720 + 112 + 104 = 1080 bytes.
    Built t(720, LE);
    oldHeader(t, 0, 1, Kind::Text, 1);
    t.raw(56, "B-B", 3);
    Built l(112, LE);
    oldHeader(l, 0, 1, Kind::Line, 1);
    l.f64(32 + 24, 6.5);  // the start's x
    Built v(104, LE);
    v.opening(227);
    header(v, 8, Kind::Polyline, 1);
    const Bytes item = join({s.bytes(), t.bytes(), l.bytes(), v.bytes()});
    ASSERT_TRUE(
        readStream(join({streamHeader(56000), tableHead(239, 1, static_cast<std::int32_t>(item.size()), 2, LE),
                         item, settingsMark(1.25, LE)})));
    EXPECT_EQ(doc_.settings.contourStep, 1.25);
    const SectionDrawingItem* d = tableRecord<SectionDrawingItem>(doc_.sectionDrawings, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->horizontalScale, 1.0);
    EXPECT_EQ(d->verticalDistortion, 4.0);
    EXPECT_EQ(d->header.tileMaskLow, 0x12u);
    ASSERT_EQ(d->textCount, 1);
    EXPECT_EQ(std::string(handleData<DBText>(d->texts)[0].text.text()), "B-B");
    ASSERT_EQ(d->lineCount, 1);
    EXPECT_EQ(handleData<LineItem>(d->lines)[0].start.x, 6.5);
    ASSERT_EQ(d->curveCount, 1);
    EXPECT_EQ(handleData<VertexListItem>(d->curves)[0].header.kind, Kind::Polyline);
}

// A block of the form 232 with one block reference and one contour line.
Bytes block232() {
    // Leaves out lists 6, 14, 15 and 16, which this form has no descriptors for. The 13
    // descriptors end at byte 136 + 13 * 12 = 292, inside the 296-byte head.
    static const int order232[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};
    Built b(296, LE);
    b.opening(232);
    header(b, 8, Kind::Block, 6);
    b.raw(48, "Fence", 5);
    std::int32_t counts[17] = {};
    counts[7] = 1;
    counts[13] = 1;
    for (int j = 0; j < 13; ++j) b.i32(136 + 12 * static_cast<std::size_t>(j), counts[order232[j]]);
    Built ref(184, LE);
    header(ref, 0, Kind::BlockReference, 2);
    ref.raw(132, "Post", 4);
    const Bytes contour = contourLine(0, LE);
    // The reference comes before the contour line because list 7 precedes list 13. The total is
    // 296 + 184 + 216 = 696, the contour record here having one piece and no vertices.
    b.total(296 + 184 + static_cast<std::int32_t>(contour.size()));
    return join({b.bytes(), ref.bytes(), contour});
}

TEST_F(TableReaderTest, ABlockOfForm232HasNoDimensionOrRoadNetworkMembers) {
    const Bytes block = block232();
    ASSERT_TRUE(
        readStream(join({streamHeader(56000), tableHead(242, 1, static_cast<std::int32_t>(block.size()), 7, LE),
                         block, settingsMark(0.25, LE)})));
    EXPECT_EQ(doc_.settings.contourStep, 0.25);
    const BlockItem* b = tableRecord<BlockItem>(doc_.blocks, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "Fence");
    ASSERT_EQ(b->lists[7].count, 1);
    EXPECT_STREQ(handleData<BlockReferenceItem>(b->lists[7].members)[0].blockName, "Post");
    ASSERT_EQ(b->lists[13].count, 1);
    EXPECT_EQ(handleData<ContourLine>(b->lists[13].members)[0].level, 101.5);
    // These lists have no descriptor in the stream, so they have to be empty and not filled from
    // the bytes that follow.
    for (int k : {6, 14, 15, 16}) EXPECT_EQ(b->lists[k].count, 0) << k;
}

TEST_F(TableReaderTest, AVersion2DimensionTableTakesItsNextIdAndTextFields) {
    Built d(320, BE);
    // This table form already has the current 40-byte header, so the stored item id 8 survives and
    // the points start at byte 64, one header and 24 bytes in.
    header(d, 0, Kind::DimensionVariant, 8);
    d.f64(64 + 24, 3.25);  // the second point's x
    d.f64(288, 2.5);       // the text's height
    d.i32(300, 1);         // the dimension mode
    ASSERT_TRUE(readStream(join({streamHeader(56000, BE), tableHead(240, 1, 320, 12, BE), d})));
    EXPECT_EQ(doc_.dimensions.nextId, 12);
    const DimensionRecord* dim = tableRecord<DimensionRecord>(doc_.dimensions, 0);
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->header.kind, Kind::DimensionVariant);
    EXPECT_EQ(dim->header.itemId, 8);
    EXPECT_EQ(dim->p2.x, 3.25);
    EXPECT_EQ(dim->text.font.height, 2.5);
    // The value 513 is not written into the record above; the reader sets it while converting.
    EXPECT_EQ(dim->text.box.alignment, 513);
}

TEST_F(TableReaderTest, AVersion1PointTableCopiesTheStoredTileMask) {
    Built p(80, BE);
    oldHeader(p, 0, 1, Kind::Point, 1);
    // A 32-byte header and 24 bytes after it put the position at 56, so z is at byte 72 of the
    // 80-byte record.
    p.f64(32 + 24 + 16, 9.5);  // z
    ASSERT_TRUE(readStream(join({streamHeader(56000, BE), tableHead(133, 1, 80, 30, BE), p})));
    ASSERT_EQ(doc_.points.count, 1);
    const PointItem* point = doc_.points.storage.elementAt(0);
    EXPECT_EQ(point->position.z, 9.5);
    EXPECT_EQ(point->header.tileMaskHigh, 0x34u);
    // The head's 30 is not taken, so the document keeps the next id it had before the read.
    EXPECT_EQ(doc_.points.nextId, 1);
}

}  // namespace

namespace {

// ------------------------------------------------------------------ damaged streams

// Every fifth byte of the item tables in turn is overwritten with 0xFF or
// 0x7F: each read ends, whatever its result, with a document that can be
// released without a Handle byte left behind, and the undamaged stream
// still reads afterwards.
TEST_F(TableReaderTest, DamagedTablesEndTheReadWithoutHarm) {
    fillDocument();
    const StreamRun run = runStream(false);
    ASSERT_TRUE(run.pass2);
    const std::int64_t first = findRecord(run.bytes, 233);
    const std::int64_t last = findRecord(run.bytes, 340);
    ASSERT_GT(first, 0);
    ASSERT_GT(last, first);
    // The damaged range runs from the first byte of the first record 233 to the end of record 340,
    // found by adding that record's total from its offset 4.
    const auto end = static_cast<std::size_t>(last + i32At(run.bytes, static_cast<std::size_t>(last) + 4));
    int failed = 0;
    // A step of 5 moves the hit by one byte within the 4-byte fields each time, so low and high
    // bytes of counts and lengths both get their turn. A step of 4 or 8 would strike the same byte
    // of every field.
    for (std::size_t at = static_cast<std::size_t>(first); at < end; at += 5) {
        // In the top byte of a 32-bit field 0xFF makes a negative number and 0x7F a very large
        // positive one, the two ways a count can be out of range.
        for (std::uint8_t value : {std::uint8_t{0xFF}, std::uint8_t{0x7F}}) {
            // Each read starts from a fresh copy, so exactly one byte is damaged at a time.
            Bytes damaged = run.bytes;
            damaged[at] = value;
            newDocument();
            if (!readStream(damaged)) ++failed;
        }
    }
    // Damage to plain coordinates may well be read without complaint, so no exact number is
    // expected. At least one refusal shows that the damage reached something the reader checks.
    EXPECT_GT(failed, 0);
    newDocument();
    ASSERT_TRUE(readStream(run.bytes));
    EXPECT_EQ(doc_.vertexLists.count, 3);
}

}  // namespace
