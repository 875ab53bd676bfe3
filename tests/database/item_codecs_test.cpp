// Every record type is encoded with distinct field values; the test reads each
// field back at the offset the record tables give, in both byte orders, with
// its own byte assembly, checks that handle words and padding are 0, decodes
// the bytes and re-encodes them to the same bytes, and checks that a short
// buffer is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "records/contour_codecs.h"
#include "database/document_record.h"
#include "records/item_codecs.h"

namespace {

// Picks both the byte width and the signedness used when a value is read back: U8 takes 1 byte,
// I16 takes 2, I32 and U32 take 4 and F64 takes 8.
enum class FieldType { U8, I16, I32, U32, F64 };

struct Field {
    // Counted from the first byte of the whole record, so a nested block adds its own start before
    // recording a field.
    std::size_t offset;
    FieldType type;
    double value;  // every integer used here is exact in a double
};

// Reads a field straight from the bytes in the given order.
double readField(const std::vector<std::uint8_t>& bytes, const Field& f, ByteOrder order) {
    // I32 and U32 share the final 4. The coverage test near the end repeats this choice of widths,
    // so a new FieldType needs its width in both places and a case in the switch below.
    const std::size_t n = f.type == FieldType::U8    ? 1
                          : f.type == FieldType::I16 ? 2
                          : f.type == FieldType::F64 ? 8
                                                     : 4;
    // EXPECT_LE records the failure but lets the function go on, so the explicit return is what
    // keeps the loop below inside the buffer. The fatal ASSERT macros can't be used in a function
    // that returns a value.
    EXPECT_LE(f.offset + n, bytes.size());
    if (f.offset + n > bytes.size()) return -12345.0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t b = bytes[f.offset + i];
        // In little order byte i carries weight 8 * i bits; in big order the first byte is the
        // highest. For example the big-endian I16 bytes FC 17 give FC shifted by 8 plus 17, which
        // is 0xFC17.
        v |= b << (8 * (order == ByteOrder::Little ? i : n - 1 - i));
    }
    switch (f.type) {
    case FieldType::U8:
        return static_cast<double>(v);
    case FieldType::I16:
        // Narrowing to 16 bits first brings the sign back: 0xFC17 becomes -1001, while converting
        // v directly would give 64535.
        return static_cast<double>(static_cast<std::int16_t>(v));
    case FieldType::I32:
        return static_cast<double>(static_cast<std::int32_t>(v));
    case FieldType::U32:
        return static_cast<double>(static_cast<std::uint32_t>(v));
    case FieldType::F64: {
        double d;
        // Copies the bit pattern into the double. A cast would convert the integer's numeric value
        // instead.
        std::memcpy(&d, &v, 8);
        return d;
    }
    }
    return 0.0;
}

// Hands out distinct values and records where the table puts them.
struct Builder {
    std::vector<Field> fields;
    std::vector<std::size_t> zeroWords;  // handle words and padding
    // One counter feeds all the typed helpers, so two fields of the same type in one record get
    // different values and a codec that swaps them is caught. Each case starts again at 1, which
    // makes the values repeatable.
    int next = 1;

    // Values are negative and start at -100007, so a field that is read unsigned or cut to 16 bits
    // does not compare equal.
    std::int32_t i32(std::size_t off) {
        const std::int32_t v = -(100000 + next++ * 7);
        fields.push_back({off, FieldType::I32, static_cast<double>(v)});
        return v;
    }
    // Used for element counts, which have to stay positive because a negative vertex count makes
    // decoding fail. The values start at 301, above one byte, so the byte order shows in them too.
    std::int32_t count(std::size_t off) {
        const std::int32_t v = 300 + next++;
        fields.push_back({off, FieldType::I32, static_cast<double>(v)});
        return v;
    }
    std::uint32_t u32(std::size_t off) {
        // The top bit is set, the first value being 0x8000000D, so the number lies above the
        // signed 32-bit range and tells U32 from I32 handling.
        const std::uint32_t v = 0x80000000u + static_cast<std::uint32_t>(next++ * 13);
        fields.push_back({off, FieldType::U32, static_cast<double>(v)});
        return v;
    }
    std::int16_t i16(std::size_t off) {
        const std::int16_t v = static_cast<std::int16_t>(-1000 - next++);
        fields.push_back({off, FieldType::I16, static_cast<double>(v)});
        return v;
    }
    std::uint8_t u8(std::size_t off) {
        // The modulo keeps the value within 128 to 227, so it fits a byte and has its high bit
        // set. Values would repeat after 100 draws, far more than a record here makes.
        const std::uint8_t v = static_cast<std::uint8_t>(0x80 + (next++ % 100));
        fields.push_back({off, FieldType::U8, static_cast<double>(v)});
        return v;
    }
    double f64(std::size_t off) {
        // The step 3.0625 is 3 + 1/16, which binary stores exactly, so the sums (1237.5625 first)
        // can be compared with plain equality.
        const double v = 1234.5 + next++ * 3.0625;
        fields.push_back({off, FieldType::F64, v});
        return v;
    }
    // Braced initialisation evaluates left to right, so x, y and z draw successive values. The
    // point takes 24 bytes from off.
    Point3D point3(std::size_t off) { return Point3D{f64(off), f64(off + 8), f64(off + 16)}; }
    Point2D point2(std::size_t off) { return Point2D{f64(off), f64(off + 8)}; }
    // A handle word: its in-memory value is a real Handle, the file holds 0.
    Handle handle(std::size_t off) {
        // Marks four bytes that must be 0 in the file. The in-memory value has to be non-null:
        // with null, an encoder that wrote the pointer itself would pass unnoticed.
        zeroWords.push_back(off);
        return fakeHandle();
    }
    // Records each byte of the range separately, unlike zeroWords, where one entry stands for four
    // bytes.
    void zero(std::size_t off, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) zeroBytes.push_back(off + k);
    }
    std::vector<std::size_t> zeroBytes;

    // The function-local static lives until the program ends, so the pointer stays valid in
    // records that outlive their Builder. All handles share it and nobody has to free it.
    static Handle fakeHandle() {
        static HandleRecord record{};
        return &record;
    }

    // Fills ten 4-byte words, 40 bytes in all, which is why the fields after a header start at
    // offset 40.
    void header(ItemHeader& h, ItemKind kind, std::size_t base = 0) {
        h.kind = kind;
        // The kind is set by the case and not drawn from the counter, so its expected value is
        // recorded by hand.
        fields.push_back({base + 0, FieldType::I32, static_cast<double>(kind)});
        h.state = i32(base + 4);
        h.serial = i32(base + 8);
        h.reserved1 = i32(base + 12);
        h.ownerKind = i32(base + 16);
        h.linkId = i32(base + 20);
        h.itemId = i32(base + 24);
        h.tileMaskLow = u32(base + 28);
        h.tileMaskHigh = u32(base + 32);
        h.reserved2 = i32(base + 36);
    }
    // Takes 24 bytes: an 8-byte double and four 4-byte words. Placed at 40 it ends at 64, and
    // placed at 48, after an extension block, it ends at 72.
    void props(PropertyBlock& p, std::size_t off) {
        p.penWidth = f64(off);
        p.layerId = i32(off + 8);
        p.colour = i32(off + 12);
        p.lineStyle = i32(off + 16);
        p.flags = u32(off + 20);
    }
    // Four 16-bit words, 8 bytes in all, with the processed values at off + 2, off + 4 and off +
    // 6.
    void ext(FeatureExtension& e, std::size_t off) {
        e.word = i16(off);
        for (int k = 0; k < 3; ++k) e.processed[k] = i16(off + 2 + 2 * k);
    }
    void edgeLink(EdgeLink& l, std::size_t off) {
        l.kind = i32(off);
        l.itemId = i32(off + 4);
        l.word = i32(off + 8);
        l.spare = i32(off + 12);
    }
    // Covers 12 bytes only. The spare word that follows such a block in the road and plateau
    // records belongs to the record, so the caller fills it: a block at 144 is followed by the
    // spare at 156.
    void pointLists(PointListList& l, std::size_t off) {
        l.capacity = count(off);
        l.count = count(off + 4);
        l.entries = handle(off + 8);
    }
};

// Holds one record type's expected layout together with functions that hide the type itself, so
// that records of unrelated types fit in one vector and run through the same test body.
struct Case {
    std::string name;
    // Expected encoded length in bytes, padding included.
    std::size_t size;
    Builder built;
    std::function<std::vector<std::uint8_t>(ByteOrder)> encode;
    // Decodes the bytes into a fresh record and encodes that record again.
    std::function<bool(const std::vector<std::uint8_t>&, ByteOrder, std::vector<std::uint8_t>&)> roundTrip;
    // Decodes a buffer one byte short; true when refused and the record unchanged.
    std::function<bool(const std::vector<std::uint8_t>&, ByteOrder)> shortRefused;
};

// Builds the record once through fill, which sets each member and notes its offset in the same
// call, so record and expectations can't drift apart. T must be named at the call because it can't
// be deduced from a lambda passed as a std::function.
template <class T>
Case makeCase(const std::string& name, std::size_t size, const std::function<void(Builder&, T&)>& fill) {
    Case c;
    c.name = name;
    c.size = size;
    // The encode lambda captures this pointer by value, which keeps the record alive after
    // makeCase returns. Copies of the Case share the one record, and it is only read once it has
    // been filled.
    auto rec = std::make_shared<T>();
    fill(c.built, *rec);
    c.encode = [rec](ByteOrder order) { return encodeToBytes(*rec, order); };
    c.roundTrip = [](const std::vector<std::uint8_t>& bytes, ByteOrder order,
                     std::vector<std::uint8_t>& again) {
        // Starting from a fresh T means nothing of the source record can leak into the second
        // encoding: a field the decoder skips keeps its default and shows up as a byte difference.
        T decoded;
        RecordReader r(bytes.data(), bytes.size(), order);
        if (!decodeRecord(r, decoded)) return false;
        again = encodeToBytes(decoded, order);
        return true;
    };
    c.shortRefused = [](const std::vector<std::uint8_t>& bytes, ByteOrder order) {
        T decoded;
        // The record's state is compared through its encoding, so no equality operator is needed
        // for T. A changed handle would not show here, because handles are encoded as 0.
        const std::vector<std::uint8_t> before = encodeToBytes(decoded, order);
        // The reader is told of one byte less than the record needs, the closest length that has
        // to be refused.
        RecordReader r(bytes.data(), bytes.size() - 1, order);
        if (decodeRecord(r, decoded)) return false;
        return encodeToBytes(decoded, order) == before;
    };
    return c;
}

// Builds the whole list anew on each call. Tests pick their case by its index here, so the order
// and number of entries must be the same from call to call.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    // The size is the sum of the parts: 40 for the header, 24 for the properties and 24 for the
    // position give 88.
    cases.push_back(makeCase<PointItem>("point (1)", 88, [](Builder& b, PointItem& r) {
        b.header(r.header, Kind::Point);
        b.props(r.props, 40);
        r.position = b.point3(64);
    }));
    cases.push_back(makeCase<PointItem>("hotspot default (34, kind field 1)", 88, [](Builder& b, PointItem& r) {
        b.header(r.header, Kind::Point);
        b.props(r.props, 40);
        r.props.flags = ItemFlag::HotspotFlag;
        // props has already recorded a drawn value for the flags at 40 + 20 = 60, so that
        // expectation is replaced to match the flag just stored in the record.
        for (Field& f : b.fields)
            if (f.offset == 60) f.value = static_cast<double>(ItemFlag::HotspotFlag);
        r.position = b.point3(64);
    }));
    cases.push_back(makeCase<LineItem>("line (2)", 120, [](Builder& b, LineItem& r) {
        b.header(r.header, Kind::Line);
        b.props(r.props, 40);
        r.start = b.point3(64);
        r.end = b.point3(88);
        r.sectionLabelRepeat = b.i32(112);
        // The drawn byte is 128 or more and may be negative as a char, but its bits are unchanged,
        // and the test reads it back as an unsigned byte.
        r.sectionLabelLetter = static_cast<char>(b.u8(116));
        // Bytes 117 to 119 fill the record up to 120 after the single letter.
        b.zero(117, 3);
    }));
    for (ItemKind kind : {Kind::Circle, Kind::Arc}) {
        cases.push_back(makeCase<CircleItem>("circle/arc (" + std::to_string(kind) + ")", 112,
                                             [kind](Builder& b, CircleItem& r) {
                                                 b.header(r.header, kind);
                                                 b.props(r.props, 40);
                                                 r.centre = b.point3(64);
                                                 // In the record both angles come before the radius,
                                                 // so the offsets do not follow the argument order of
                                                 // circleOf.
                                                 r.startAngle = b.f64(88);
                                                 r.endAngle = b.f64(96);
                                                 r.radius = b.f64(104);
                                             }));
    }
    // These kinds share one record layout, and each runs as its own case so that the codec is
    // tried with every kind value in the list.
    for (ItemKind kind : {Kind::VertexListScratch, Kind::VertexListPlain, Kind::Polyline, Kind::ArcPolyline,
                          Kind::Spline, Kind::Freehand}) {
        cases.push_back(makeCase<VertexListItem>("vertex list (" + std::to_string(kind) + ")", 96,
                                                 [kind](Builder& b, VertexListItem& r) {
                                                     b.header(r.header, kind);
                                                     b.props(r.props, 40);
                                                     r.vertexCount = b.count(64);
                                                     r.closed = b.i32(68);
                                                     r.startWidth = b.i32(72);
                                                     r.endWidth = b.i32(76);
                                                     r.vertices = b.handle(80);
                                                     r.word1 = b.i32(84);
                                                     r.word2 = b.i32(88);
                                                     b.zero(92, 4);
                                                 }));
    }
    cases.push_back(
        makeCase<BlockReferenceItem>("block reference (12)", 184, [](Builder& b, BlockReferenceItem& r) {
            b.header(r.header, Kind::BlockReference);
            // This record has no property block: two reserved words follow the header, and the
            // insertion point starts at 48.
            r.reserved[0] = b.i32(40);
            r.reserved[1] = b.i32(44);
            r.insertion = b.point3(48);
            r.scaleX = b.f64(72);
            r.scaleY = b.f64(80);
            r.scaleZ = b.f64(88);
            r.spacingX = b.f64(96);
            r.spacingY = b.f64(104);
            r.rotation = b.f64(112);
            r.word = b.i32(120);
            r.copiesX = b.i32(124);
            r.copiesY = b.i32(128);
            std::strcpy(r.blockName, "TREE");
            // The text is fixed, so each letter is recorded as a byte of its own: T at 132 up to E
            // at 135.
            for (int k = 0; k < 4; ++k)
                b.fields.push_back(
                    {static_cast<std::size_t>(132 + k), FieldType::U8, static_cast<double>("TREE"[k])});
            // The name field runs from 132 to the record's end at 184, which is 52 bytes. After
            // four letters the other 48, terminator included, must be 0.
            b.zero(136, 48);
        }));
    cases.push_back(makeCase<BlockItem>("block (13)", 264, [](Builder& b, BlockItem& r) {
        b.header(r.header, Kind::Block);
        std::strcpy(r.name, "BLK");
        for (int k = 0; k < 3; ++k)
            b.fields.push_back(
                {static_cast<std::size_t>(40 + k), FieldType::U8, static_cast<double>("BLK"[k])});
        // The name field spans 40 to 95, so three letters leave 53 zero bytes before the base
        // point at 96.
        b.zero(43, 53);
        r.base = b.point3(96);
        r.word1 = b.i32(120);
        r.word2 = b.i32(124);
        // Each list takes a count and a handle, 8 bytes. From 128 to the size of 264 there is room
        // for 17 of them, so the size above has to follow any change to BlockMemberListCount.
        for (int i = 0; i < BlockMemberListCount; ++i) {
            r.lists[i].count = b.count(128 + 8 * i);
            r.lists[i].members = b.handle(132 + 8 * i);
        }
    }));
    cases.push_back(makeCase<HatchItem>("hatch (14)", 152, [](Builder& b, HatchItem& r) {
        b.header(r.header, Kind::Hatch);
        b.props(r.props, 40);
        r.fillMode = b.i32(64);
        r.outlineCount = b.count(68);
        r.hatchPointCount = b.count(72);
        r.outlineOff = b.i32(76);
        // Two more property blocks, for the outline and the hatch lines, follow the hatch's own
        // block at 40, each with separately drawn values so that mixing them up is noticed.
        b.props(r.outlineProps, 80);
        b.props(r.hatchProps, 104);
        r.spacing = b.f64(128);
        r.angle = b.f64(136);
        r.outline = b.handle(144);
        r.hatchLines = b.handle(148);
    }));
    cases.push_back(
        makeCase<SectionDrawingItem>("section drawing (17)", 128, [](Builder& b, SectionDrawingItem& r) {
            b.header(r.header, Kind::SectionDrawing);
            b.props(r.props, 40);
            r.anchorPoint = Point3D{b.f64(64), b.f64(72), b.f64(80)};
            r.horizontalScale = b.f64(88);
            r.verticalDistortion = b.f64(96);
            r.textCount = b.count(104);
            r.texts = b.handle(108);
            r.lineCount = b.count(112);
            r.lines = b.handle(116);
            r.curveCount = b.count(120);
            r.curves = b.handle(124);
        }));
    cases.push_back(makeCase<RoadItem>("road (22)", 224, [](Builder& b, RoadItem& r) {
        b.header(r.header, Kind::Road);
        // The 8-byte extension sits between header and properties, which moves the properties from
        // 40 to 48.
        b.ext(r.ext, 40);
        b.props(r.props, 48);
        b.edgeLink(r.endLink1, 72);
        b.edgeLink(r.endLink2, 88);
        r.nodeCount = b.count(104);
        r.nodes = b.handle(108);
        r.centreCount = b.count(112);
        r.centreLine = b.handle(116);
        r.end1NodeA = b.i32(120);
        r.end1NodeB = b.i32(124);
        r.end2NodeA = b.i32(128);
        r.end2NodeB = b.i32(132);
        r.edgeAngles = b.handle(136);
        r.edgeFlags = b.handle(140);
        b.pointLists(r.sideLists1, 144);
        r.spare1 = b.i32(156);
        b.pointLists(r.sideLists2, 160);
        r.spare2 = b.i32(172);
        r.facesPerSide = b.count(176);
        r.faces0 = b.handle(180);
        r.faces1 = b.handle(184);
        r.makeSlopes = b.u8(188);
        // Three padding bytes after the one-byte switch put the next double at 192, a multiple of
        // 8.
        b.zero(189, 3);
        r.slopeLimit1 = b.f64(192);
        r.slopeLimit2 = b.f64(200);
        r.width = b.f64(208);
        r.reservedWord1 = b.i32(216);
        r.reservedWord2 = b.i32(220);
    }));
    cases.push_back(makeCase<PathItem>("path (23)", 184, [](Builder& b, PathItem& r) {
        b.header(r.header, Kind::Path);
        b.ext(r.ext, 40);
        b.props(r.props, 48);
        b.edgeLink(r.endLink1, 72);
        b.edgeLink(r.endLink2, 88);
        r.nodeCount = b.count(104);
        r.nodes = b.handle(108);
        r.centreCount = b.count(112);
        r.centreLine = b.handle(116);
        // Up to offset 120 the layout matches the road record. The value count and handle inserted
        // here push the four end node words to 128, where the road has them at 120.
        r.valueCount = b.count(120);
        r.values = b.handle(124);
        r.end1NodeA = b.i32(128);
        r.end1NodeB = b.i32(132);
        r.end2NodeA = b.i32(136);
        r.end2NodeB = b.i32(140);
        r.edgeAngles = b.handle(144);
        r.edgeFlags = b.handle(148);
        r.slopeLimit1 = b.f64(152);
        r.slopeLimit2 = b.f64(160);
        r.width = b.f64(168);
        r.word1 = b.i32(176);
        r.word2 = b.i32(180);
    }));
    cases.push_back(makeCase<BlockModelItem>("block model (24)", 168, [](Builder& b, BlockModelItem& r) {
        b.header(r.header, Kind::BlockModel);
        b.ext(r.ext, 40);
        b.props(r.props, 48);
        // The second property block lies directly behind the first, so the node count comes at 96
        // and not at 72 as in the plateau.
        b.props(r.props2, 72);
        r.nodeCount = b.count(96);
        r.nodes = b.handle(100);
        r.edgeAngles = b.handle(104);
        r.edgeFlags = b.handle(108);
        r.facesPerSide = b.count(112);
        r.faces0 = b.handle(116);
        r.faces1 = b.handle(120);
        r.roofType = b.i32(124);
        r.lineCount = b.count(128);
        r.lines = b.handle(132);
        r.elevation = b.f64(136);
        r.wallHeight = b.f64(144);
        r.pitchAngle = b.f64(152);
        r.referenceNode = b.i32(160);
        b.zero(164, 4);
    }));
    cases.push_back(makeCase<PlateauItem>("plateau (25)", 152, [](Builder& b, PlateauItem& r) {
        b.header(r.header, Kind::Plateau);
        b.ext(r.ext, 40);
        b.props(r.props, 48);
        r.nodeCount = b.count(72);
        r.nodes = b.handle(76);
        r.edgeAngles = b.handle(80);
        r.edgeFlags = b.handle(84);
        b.pointLists(r.lists1, 88);
        r.spare1 = b.i32(100);
        b.pointLists(r.lists2, 104);
        r.spare2 = b.i32(116);
        r.facesPerSide = b.count(120);
        r.faces0 = b.handle(124);
        r.faces1 = b.handle(128);
        r.edgeLinks = b.handle(132);
        r.level = b.f64(136);
        r.crossingKey = b.i32(144);
        r.makeSlopes = b.u8(148);
        b.zero(149, 3);
    }));
    cases.push_back(makeCase<HousePlotItem>("house plot (26)", 104, [](Builder& b, HousePlotItem& r) {
        b.header(r.header, Kind::HousePlot);
        b.ext(r.ext, 40);
        b.props(r.props, 48);
        r.nodeCount = b.count(72);
        r.nodes = b.handle(76);
        r.edgeAngles = b.handle(80);
        r.edgeFlags = b.handle(84);
        r.edgeLinks = b.handle(88);
        r.spare = b.i32(92);
        r.baseLevel = b.f64(96);
    }));
    for (ItemKind kind : {Kind::SiteBoundary, Kind::BoundaryAlias}) {
        cases.push_back(makeCase<BoundaryItem>("site boundary (" + std::to_string(kind) + ")", 184,
                                               [kind](Builder& b, BoundaryItem& r) {
                                                   b.header(r.header, kind);
                                                   b.ext(r.ext, 40);
                                                   b.props(r.props, 48);
                                                   r.nodeCount = b.count(72);
                                                   r.nodes = b.handle(76);
                                                   r.edgeAngles = b.handle(80);
                                                   r.edgeFlags = b.handle(84);
                                                   r.regionTag = b.i32(88);
                                                   r.regionWord = b.i32(92);
                                                   // Grid B comes before grid A in the record, both in
                                                   // the counts here and in the data handles from 120,
                                                   // so the order of these lines must not be tidied
                                                   // into A, B, C.
                                                   r.gridBColumns = b.count(96);
                                                   r.gridBRows = b.count(100);
                                                   r.gridAColumns = b.count(104);
                                                   r.gridARows = b.count(108);
                                                   r.gridCColumns = b.count(112);
                                                   r.gridCRows = b.count(116);
                                                   r.gridBData = b.handle(120);
                                                   r.gridAData = b.handle(124);
                                                   r.gridCData = b.handle(128);
                                                   r.spare = b.i32(132);
                                                   r.extentMin = b.point3(136);
                                                   r.extentMax = b.point3(160);
                                               }));
    }
    cases.push_back(makeCase<ContourLine>("contour line (28)", 136, [](Builder& b, ContourLine& r) {
        b.header(r.header, Kind::ContourLine);
        b.props(r.props, 40);
        r.smooth = b.u8(64);
        b.zero(65, 7);
        r.level = b.f64(72);
        for (int k = 0; k < 4; ++k) r.box[k] = b.f64(80 + 8 * k);
        // The count is a drawn value although no piece is stored, so the record's codec has to
        // carry it as a plain number without comparing it with the pieces member.
        r.pieceCount = b.count(112);
        // The pieces member takes four words from 116 to 131. Its delta is the one word given a
        // non-zero value, and the others are expected to be 0 because nothing has been added.
        r.pieces.setDelta(17);
        b.fields.push_back({116, FieldType::I32, 17.0});
        b.zeroWords.push_back(120);                      // data word
        b.zeroWords.push_back(124);                      // lock count
        b.fields.push_back({128, FieldType::I32, 0.0});  // no storage allocated
        b.zero(132, 4);
    }));
    cases.push_back(makeCase<ContourPiece>("contour piece", 112, [](Builder& b, ContourPiece& r) {
        r.start = b.point2(0);
        r.startTangent = b.point2(16);
        r.end = b.point2(32);
        r.endTangent = b.point2(48);
        // Each reserved byte gets its own non-zero value, so a codec that zeroes or reorders them
        // fails instead of losing data silently.
        for (int k = 0; k < 16; ++k) r.reserved[k] = b.u8(64 + k);
        r.word1 = b.i32(80);
        r.word2 = b.i32(84);
        r.vertexCount = b.count(88);
        r.vertices.setDelta(9);
        // The vertices member has the same four-word layout as pieces in the contour line, here
        // from 92 to 107, with a delta of 9.
        b.fields.push_back({92, FieldType::I32, 9.0});
        b.zeroWords.push_back(96);
        b.zeroWords.push_back(100);
        b.fields.push_back({104, FieldType::I32, 0.0});  // no storage allocated
        r.tail = b.u32(108);
    }));
    cases.push_back(makeCase<ContourVertex>("contour break vertex", 32, [](Builder& b, ContourVertex& r) {
        r.t = b.f64(0);
        r.flags = b.u8(8);
        // The bytes at 9 to 15 and 20 to 31 are carried through the file and are not padding, so
        // they get drawn values and not b.zero.
        for (int k = 0; k < 7; ++k) r.bytes9[k] = b.u8(9 + k);
        r.kind = b.i32(16);
        for (int k = 0; k < 12; ++k) r.bytes20[k] = b.u8(20 + k);
    }));
    cases.push_back(makeCase<SlopeFace>("slope face", 56, [](Builder& b, SlopeFace& r) {
        r.active = b.u8(0);
        b.zero(1, 3);
        r.pointCount = b.count(4);
        r.points = b.handle(8);
        // Padding after the handle at 8, so that the angle starts at 16.
        b.zero(12, 4);
        r.angle = b.f64(16);
        r.a = b.f64(24);
        r.b = b.f64(32);
        r.c = b.f64(40);
        r.d = b.f64(48);
    }));
    // Runs the block used inside road and path records as a record of its own, starting at offset
    // 0.
    cases.push_back(makeCase<EdgeLink>("edge link", 16, [](Builder& b, EdgeLink& r) { b.edgeLink(r, 0); }));
    cases.push_back(makeCase<PointListEntry>("point list entry", 16, [](Builder& b, PointListEntry& r) {
        r.capacity = b.count(0);
        r.count = b.count(4);
        r.points = b.handle(8);
        r.spare = b.i32(12);
    }));
    cases.push_back(makeCase<ArcVertex>("arc vertex", 88, [](Builder& b, ArcVertex& r) {
        r.radius = b.f64(0);
        r.turn = b.f64(8);
        r.centre = b.point3(16);
        r.point = b.point3(40);
        r.directionPoint = b.point3(64);
    }));
    cases.push_back(makeCase<CurveNode>("curve node", 96, [](Builder& b, CurveNode& r) {
        r.start = b.point3(0);
        r.startTangent = b.point3(24);
        r.end = b.point3(48);
        r.endTangent = b.point3(72);
    }));
    cases.push_back(makeCase<CurveSegment>("curve segment", 112, [](Builder& b, CurveSegment& r) {
        r.kind = b.i32(0);
        // The leading 4-byte kind is padded so that the centre starts at 8; the tag at 104 is
        // padded in the same way to reach 112.
        b.zero(4, 4);
        r.centre = b.point3(8);
        r.start = b.point3(32);
        r.end = b.point3(56);
        r.radius = b.f64(80);
        r.startAngle = b.f64(88);
        r.endAngle = b.f64(96);
        r.tag = b.i32(104);
        b.zero(108, 4);
    }));
    cases.push_back(makeCase<BlockModelLine>("block model line", 48, [](Builder& b, BlockModelLine& r) {
        r.start = b.point3(0);
        r.end = b.point3(24);
    }));
    cases.push_back(
        makeCase<LaneSegmentDefault>("lane segment default (31)", 96, [](Builder& b, LaneSegmentDefault& r) {
            b.header(r.header, Kind::LaneSegment);
            b.props(r.props, 40);
            // Four doubles from 64 to 95 complete the record.
            for (int k = 0; k < 4; ++k) r.values[k] = b.f64(64 + 8 * k);
        }));
    cases.push_back(makeCase<LaneDefault>("lane default (32)", 72, [](Builder& b, LaneDefault& r) {
        b.header(r.header, Kind::Lane);
        b.ext(r.ext, 40);
        b.props(r.props, 48);
    }));
    cases.push_back(makeCase<CrossingDefault>("crossing default (33)", 96, [](Builder& b, CrossingDefault& r) {
        b.header(r.header, Kind::Crossing);
        b.ext(r.ext, 40);
        b.props(r.props, 48);
        for (int k = 0; k < 3; ++k) r.values[k] = b.f64(72 + 8 * k);
    }));
    return cases;
}

// The parameter is an index into allCases, and the test body rebuilds the list to fetch its Case.
class RecordCodecTest : public ::testing::TestWithParam<int> {};

TEST_P(RecordCodecTest, FieldsSitAtTheirOffsetsInBothByteOrdersAndRoundTrip) {
    std::vector<Case> cases = allCases();
    const Case& c = cases[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytesByOrder[2];
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        SCOPED_TRACE(byteOrderMark(order));
        const std::vector<std::uint8_t> bytes = c.encode(order);
        // Has to be fatal: the checks below index bytes directly by table offset and would run
        // past the end of a shorter buffer.
        ASSERT_EQ(bytes.size(), c.size);
        for (const Field& f : c.built.fields) {
            SCOPED_TRACE("offset " + std::to_string(f.offset));
            EXPECT_EQ(readField(bytes, f, order), f.value);
        }
        for (std::size_t off : c.built.zeroWords)
            for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(bytes[off + k], 0) << "handle word at " << off;
        for (std::size_t off : c.built.zeroBytes) EXPECT_EQ(bytes[off], 0) << "padding at " << off;

        std::vector<std::uint8_t> again;
        // Stops here when decoding fails, since again would still be empty and the comparison
        // after it would tell nothing more.
        ASSERT_TRUE(c.roundTrip(bytes, order, again));
        EXPECT_EQ(again, bytes);
        EXPECT_TRUE(c.shortRefused(bytes, order));
        bytesByOrder[order == ByteOrder::Little ? 0 : 1] = bytes;
    }
    // The two orders really differ (every record has multi-byte fields).
    EXPECT_NE(bytesByOrder[0], bytesByOrder[1]);
}

// Range leaves out its upper end, so the indices run from 0 to size - 1 and a case added to
// allCases gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(AllRecords, RecordCodecTest, ::testing::Range(0, static_cast<int>(allCases().size())));

TEST(RecordCodec, EveryByteIsCoveredByAFieldHandleOrPadding) {
    // Guards the table above: a field forgotten in a case would leave bytes
    // that nothing checks.
    for (const Case& c : allCases()) {
        SCOPED_TRACE(c.name);
        // Counts claims per byte and not just whether a byte is claimed, so that overlapping
        // entries show as well as gaps.
        std::vector<int> covered(c.size, 0);
        for (const Field& f : c.built.fields) {
            const std::size_t n = f.type == FieldType::U8    ? 1
                                  : f.type == FieldType::I16 ? 2
                                  : f.type == FieldType::F64 ? 8
                                                             : 4;
            for (std::size_t k = 0; k < n; ++k) covered[f.offset + k]++;
        }
        for (std::size_t off : c.built.zeroWords)
            for (std::size_t k = 0; k < 4; ++k) covered[off + k]++;
        for (std::size_t off : c.built.zeroBytes) covered[off]++;
        // A count of 0 means no entry checks the byte, and 2 or more means that two entries
        // overlap, usually from a mistyped offset. For the point, header 0 to 39, properties 40 to
        // 63 and position 64 to 87 give exactly 1 everywhere.
        for (std::size_t i = 0; i < c.size; ++i) EXPECT_EQ(covered[i], 1) << "byte " << i;
    }
}

TEST(RecordCodec, NegativeCountIsRefusedOnRead) {
    VertexListItem v;
    v.header.kind = Kind::Polyline;
    v.vertexCount = 4;
    // The buffer is a valid record first, so the four bytes changed next are the sole reason for a
    // refusal.
    std::vector<std::uint8_t> bytes = encodeToBytes(v, ByteOrder::Little);
    bytes[64] = 0xff;
    bytes[65] = 0xff;
    bytes[66] = 0xff;
    bytes[67] = 0xff;  // vertex count -1
    VertexListItem decoded;
    // 7 is neither the encoded 4 nor the damaged -1, so finding it afterwards shows that the
    // refused read left the count alone.
    decoded.vertexCount = 7;
    EXPECT_FALSE(decodeFromBytes(bytes, ByteOrder::Little, decoded));
    EXPECT_EQ(decoded.vertexCount, 7);
}

TEST(RecordCodec, NamesComeBackTerminatedAndEncodeWithZeroTail) {
    BlockReferenceItem ref;
    std::memset(ref.blockName, 'A', sizeof ref.blockName);  // no terminator in memory
    const std::vector<std::uint8_t> bytes = encodeToBytes(ref, ByteOrder::Little);
    // The name starts at 132 and holds 52 bytes, so index 50 is the last letter that survives and
    // index 51 is always written as the terminator.
    EXPECT_EQ(bytes[132 + 50], 'A');
    EXPECT_EQ(bytes[132 + 51], 0);
    std::vector<std::uint8_t> damaged = bytes;
    damaged[132 + 51] = 'B';  // a file without a terminator
    BlockReferenceItem decoded;
    ASSERT_TRUE(decodeFromBytes(damaged, ByteOrder::Little, decoded));
    // The decoder has to put the terminator back in the last place itself; without it strlen would
    // run past the array.
    EXPECT_EQ(std::strlen(decoded.blockName), 51u);
}

TEST(RecordCodec, EncodingIntoAShortBufferWritesNothing) {
    PointItem p;
    // One byte less than the 88 a point needs. The 0xAB filler makes even a partial write visible,
    // including one of zeros.
    std::vector<std::uint8_t> buffer(87, 0xAB);
    RecordWriter w(buffer.data(), buffer.size(), ByteOrder::Little);
    EXPECT_FALSE(encodeRecord(p, w));
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0xAB);
}

TEST(RecordCodec, ReaderAndWriterStayInsideTheirBuffers) {
    std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    RecordReader r(data, 8, ByteOrder::Big);
    // Offset 4 is the last one at which a 4-byte read fits into 8 bytes.
    EXPECT_EQ(r.getU32(4), 0x05060708u);
    EXPECT_TRUE(r.ok());
    // Bytes 5 to 8 would be needed, one beyond the end: the read yields 0, and ok turns false
    // where it was true before.
    EXPECT_EQ(r.getU32(5), 0u);
    EXPECT_FALSE(r.ok());
    // The offset wraps to a huge number, and adding the 8 bytes of a double wraps it round to 4,
    // which looks in range. A bounds check written as offset + size <= length would let this
    // through.
    EXPECT_EQ(r.getF64(static_cast<std::size_t>(-4)), 0.0);

    RecordWriter w(data, 8, ByteOrder::Little);
    // Eight bytes from offset 1 would end at 9, so the write is refused as a whole and data[1]
    // keeps its 2.
    w.putU64(1, 0);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(data[1], 2);
    // Four bytes from offset 6 do not fit, and the result is an empty writer, not one cut down to
    // the two bytes that remain.
    RecordWriter sub = w.sub(6, 4);
    EXPECT_EQ(sub.size(), 0u);
}

TEST(RecordCodec, ByteOrderMarks) {
    // Starts at the opposite of what the first mark means, so both successful calls have to change
    // the variable to pass.
    ByteOrder order = ByteOrder::Little;
    EXPECT_TRUE(byteOrderFromMark("MM", order));
    EXPECT_EQ(order, ByteOrder::Big);
    EXPECT_TRUE(byteOrderFromMark("WW", order));
    EXPECT_EQ(order, ByteOrder::Little);
    // Both letters must agree; a mixed mark is refused and not judged by its first letter.
    EXPECT_FALSE(byteOrderFromMark("WM", order));
    EXPECT_STREQ(byteOrderMark(ByteOrder::Big), "MM");
}

}  // namespace
