// The item defaults and the drafting item tables of the stream, with the
// nested records they share: 226 (a text), 227 (a vertex-list item), 228 (a
// fill), 229 (a section drawing) and 330 (a dimension).
//
// Items go through the record codecs, never as memory images: pointer words
// are 0, bytes the layout leaves open are 0, and a normal save writes every
// operation serial as 0 without touching the live record.
#include <algorithm>
#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "records/item_codecs.h"
#include "database/text_records.h"
#include "docfile/stream_writers.h"

namespace {

// A simple record is this 16-byte head and one payload: magic, type and total length in bytes 0 to
// 7, then the payload length and the payload's offset, 16.
constexpr std::int32_t kSimpleHeadSize = 16;
// The table head adds two words to that: the item count at 8 and the next item id at 20, with the
// payload length at 12 and its offset at 16.
constexpr std::int32_t kTableHeadSize = 24;
// Serves twice: as the head of a nested 226 record and as the whole payload of the default text,
// record 216.
constexpr std::int32_t kTextImageSize = 272;
constexpr std::int32_t kVertexListHeadSize = 104;
constexpr std::int32_t kFillHeadSize = 168;
constexpr std::int32_t kSectionHeadSize = 152;
constexpr std::int32_t kDimensionHeadSize = 256;
// Three 32-bit words for each text line: start, length and width.
constexpr std::int32_t kTextLineFileSize = 12;
constexpr std::int32_t kContourLabelOwner = 28;
// Raw records are encoded and written this many at a time.
constexpr std::int32_t kRawBatch = 4096;

// The header as a save writes it: serial 0 unless the save is quiet.
ItemHeader savedHeader(ItemHeader h, bool quiet) {
    // `h` is a by-value copy, so clearing the serial here leaves the live item as it was.
    if (!quiet) h.serial = 0;
    return h;
}

// Whether the save writes an item: a quiet save every slot, a normal save
// the live items (state above 0).
bool isWritten(const ItemHeader& h, bool quiet) { return quiet || h.state > 0; }
// A quiet save leaves out texts whose owner kind is 28 and keeps the others, even those with state
// 0; a normal save looks at the state alone. Both passes must use this same test, because the
// count and the nested heads are settled in pass 1 and the texts are walked again in pass 2.
bool isWrittenText(const DBText& t, bool quiet) {
    return quiet ? t.header.ownerKind != kContourLabelOwner : t.header.state > 0;
}

// The records of a table, as a pointer and a count checked against the
// storage (zero records when the storage is missing or too small).
template <class T>
struct Records {
    // The defaults form an empty range, so a loop over a table without storage runs zero times and
    // needs no check of its own.
    T* data = nullptr;
    std::int32_t count = 0;
    T* begin() const { return data; }
    T* end() const { return data + count; }
};

// Clamps the count to the whole records that fit the handle: a count of 5 over storage for 3
// records yields 3. The result borrows the handle's memory, so it must not outlive the handle or a
// resize of it.
template <class T>
Records<T> heldRecords(Handle h, std::int32_t count) {
    if (!h || count <= 0) return {};
    const std::int64_t room = getHandleSize(h) / static_cast<std::int64_t>(sizeof(T));
    return {handleData<T>(h), static_cast<std::int32_t>(std::min<std::int64_t>(count, room))};
}

// The element type cannot be deduced from a RecordTable, so callers name it, and it must be the
// type the table really holds: the clamp divides the storage by its size.
template <class T>
Records<T> tableRecords(const RecordTable& t) {
    return heldRecords<T>(t.storage, t.count);
}

// Here the element type comes from the table itself. The count is limited by the storage's element
// limit instead of a byte size. The pointer goes straight into the storage, which is why the
// callers lock that storage while they use it.
template <class T>
Records<T> tableRecords(GrowableTable<T>& t) {
    if (!t.storage._data.data || t.count <= 0) return {};
    return {static_cast<T*>(t.storage._data.data), std::min(t.count, t.storage._limit)};
}

// A zero-filled byte buffer for one chunk.
struct ChunkBuffer {
    // Owned by this object and disposed with it, so early returns in the writers below do not
    // leak. Copying is deleted because two owners would dispose the same handle twice.
    Handle h;
    explicit ChunkBuffer(std::int32_t n) : h(newHandle(n)) {}
    ~ChunkBuffer() { disposeHandle(h); }
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;
    std::uint8_t* data() { return static_cast<std::uint8_t*>(h->data); }
    // `n` may be smaller than the buffer but must not exceed the size given to the constructor, as
    // nothing here compares the two.
    RecordWriter writer(std::int32_t n) {
        return RecordWriter(data(), static_cast<std::size_t>(n), ByteOrder::Little);
    }
};

// Encodes `count` elements of T kept in `list` back to back into one chunk
// of `bytes` bytes and writes it; nothing is written when the list is missing
// or smaller than the head says.
template <class T>
bool writeElementChunk(StreamPass2& p, Handle list, std::int32_t bytes, std::int32_t fileSize) {
    if (bytes <= 0) return true;
    // The count comes from the byte length pass 1 put in the head, so the chunk matches what the
    // head announces. `bytes` therefore has to be the exact, unpadded length.
    const std::int32_t count = bytes / fileSize;
    Records<T> items = heldRecords<T>(list, count);
    if (items.count != count) return true;
    ChunkBuffer chunk(bytes);
    RecordWriter w = chunk.writer(bytes);
    for (std::int32_t i = 0; i < count; ++i) {
        // Each element gets its own window, so its codec works with offsets from the element's
        // start. With a file size of 24, element 2 would begin at byte 48.
        RecordWriter one = w.sub(static_cast<std::size_t>(i) * fileSize, fileSize);
        if (!encodeRecord(items.data[i], one)) return false;
    }
    return writeChunk(p, chunk.data(), bytes);
}

}  // namespace

// ---- 226: a text ---------------------------------------------------------------------------

// The 272-byte text image: head, header, property block, string sizes, box,
// font and the line sizes; the chunk lengths behind them only for 226.
static void putTextImage(RecordWriter& w, const DBText& t, std::int16_t type, bool quiet, std::int32_t total) {
    // The caller's writer must cover all 272 bytes from the record's start, since the offsets
    // below count from there.
    putItemHeader(w, 8, savedHeader(t.header, quiet));
    putPropertyBlock(w, 48, t.props);
    w.putI32(72, t.text.capacity);
    w.putI32(76, t.text.length);
    // The reader places the corners again from the reference point, size,
    // angle and alignment; they are written as it will place them, so that
    // what it reads is what was saved.
    DBox box = t.box;
    // Works on the copy, so saving does not move the corners of the live text.
    box.calcCorners();
    putDBox(w, 80, box);
    putDFont(w, 192, t.font);
    // A negative line count is taken as none; textRecordTotal does the same, which keeps the
    // lengths here and the record total in step.
    const std::int32_t lines = t.lines.count > 0 ? t.lines.count : 0;
    w.putI32(248, lines * kTextLineFileSize);
    w.putI32(252, lines);
    // A 226 record is followed by its characters and line table, so it needs their padded lengths
    // and their offsets from the record start. The characters begin at 272 and the lines at 272
    // plus the padded text. For the default text, type 216, these four words are left untouched.
    if (type == 226) {
        const std::int32_t paddedText = paddedLength(std::max(t.text.capacity, 0));
        w.putI32(256, paddedText);
        w.putI32(260, kTextImageSize);
        w.putI32(264, paddedLength(lines * kTextLineFileSize));
        w.putI32(268, kTextImageSize + paddedText);
    }
    w.putI16(0, kRecordMagic);
    w.putI16(2, type);
    w.putI32(4, total);
}

// Has to add up the same parts that putTextImage announces and writeTextRecord writes. A text with
// capacity 0 and no lines comes to 272; three lines add paddedLength(36).
static std::int32_t textRecordTotal(const DBText& t) {
    const std::int32_t lines = t.lines.count > 0 ? t.lines.count : 0;
    return kTextImageSize + paddedLength(std::max(t.text.capacity, 0)) +
           paddedLength(lines * kTextLineFileSize);
}

// Pass 1 puts only the 272-byte image in the block and counts the characters and lines in `total`.
// Their bytes are fetched from the live text in pass 2, so the text must not change between the
// passes.
bool serializeTextRecord(const DBText& t, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kTextImageSize, at)) return false;
    const std::int32_t t226 = textRecordTotal(t);
    RecordWriter w = blockWriter(p.block, at, kTextImageSize);
    putTextImage(w, t, 226, p.quiet, t226);
    total += t226;
    return w.ok();
}

bool writeTextRecord(const DBText& t, StreamPass2& p) {
    // The lengths are taken from the head before copyHead moves past it. They were fixed in pass
    // 1, and the chunks below are sized from them and not from the live text.
    RecordReader head = headReader(p, kTextImageSize);
    const std::int32_t lineBytes = head.getI32(248);
    const std::int32_t paddedText = head.getI32(256);
    const std::int32_t paddedLines = head.getI32(264);
    if (!head.ok() || !copyHead(p, kTextImageSize)) return false;
    // The characters and their terminator, zeros behind them.
    if (paddedText > 0 && t.text.buffer.data) {
        ChunkBuffer chunk(paddedText);
        // `length` counts the terminator: with capacity 16 and length 6, six bytes are copied and
        // byte 5 is set to 0, leaving five characters. The limits keep the copy inside both the
        // chunk and the text's own buffer, and a length of 0 or less copies nothing.
        const std::int32_t n = std::clamp(t.text.length, 0, std::min(paddedText, t.text.capacity));
        std::memcpy(chunk.data(), t.text.buffer.data, static_cast<std::size_t>(n));
        if (n > 0) chunk.data()[n - 1] = 0;
        if (!writeChunk(p, chunk.data(), paddedText)) return false;
    }
    if (paddedLines > 0 && t.lines.block.data) {
        ChunkBuffer chunk(paddedLines);
        RecordWriter w = chunk.writer(paddedLines);
        // Derived from the unpadded length, so 36 bytes give 3 lines; padding behind the last line
        // stays zero and is not mistaken for another line.
        const std::int32_t n = lineBytes / kTextLineFileSize;
        for (std::int32_t i = 0; i < n; ++i) {
            const TextLine line = t.lines.line(i);
            w.putI32(static_cast<std::size_t>(i) * 12, line.start);
            w.putI32(static_cast<std::size_t>(i) * 12 + 4, line.length);
            w.putI32(static_cast<std::size_t>(i) * 12 + 8, line.width);
        }
        if (!writeChunk(p, chunk.data(), paddedLines)) return false;
    }
    return true;
}

// ---- 227: a vertex-list item ---------------------------------------------------------------

static std::int32_t vertexFileSize(ItemKind kind) {
    // The item kind decides how a vertex is stored: arc polylines, splines and freehand curves
    // have their own element layouts, and the remaining kinds use plain points. Both passes call
    // this, so the kind must stay the same between them.
    if (kind == Kind::ArcPolyline) return static_cast<std::int32_t>(ArcVertexFileSize);
    if (kind == Kind::Spline || kind == Kind::Freehand) return static_cast<std::int32_t>(CurveNodeFileSize);
    return static_cast<std::int32_t>(Point3DFileSize);
}

bool serializeVertexListRecord(const VertexListItem& v, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kVertexListHeadSize, at)) return false;
    const std::int32_t count = std::max(v.vertexCount, 0);
    // Unpadded, as it is stored at 96: pass 2 divides it by the vertex size to get the count back.
    // Padding enters only the record total below.
    const std::int32_t bytes = count * vertexFileSize(v.header.kind);
    RecordWriter w = blockWriter(p.block, at, kVertexListHeadSize);
    putItemHeader(w, 8, savedHeader(v.header, p.quiet));
    putPropertyBlock(w, 48, v.props);
    w.putI32(72, v.vertexCount);
    w.putI32(76, v.closed);
    w.putI32(80, v.startWidth);
    w.putI32(84, v.endWidth);
    w.putI32(88, v.word1);
    w.putI32(92, v.word2);
    w.putI32(96, bytes);
    w.putI32(100, kVertexListHeadSize);
    const std::int32_t t = kVertexListHeadSize + paddedLength(bytes);
    finishHead(p.block, at, 227, t);
    total += t;
    return w.ok();
}

bool writeVertexListRecord(const VertexListItem& v, StreamPass2& p) {
    RecordReader head = headReader(p, kVertexListHeadSize);
    const std::int32_t bytes = head.getI32(96);
    if (!head.ok() || !copyHead(p, kVertexListHeadSize)) return false;
    const std::int32_t size = vertexFileSize(v.header.kind);
    // The element type is chosen by file size, not by kind. This holds as long as the three sizes
    // differ; a layout change that made two of them equal would need a test on the kind here.
    if (size == static_cast<std::int32_t>(ArcVertexFileSize))
        return writeElementChunk<ArcVertex>(p, v.vertices, bytes, size);
    if (size == static_cast<std::int32_t>(CurveNodeFileSize))
        return writeElementChunk<CurveNode>(p, v.vertices, bytes, size);
    return writeElementChunk<Point3D>(p, v.vertices, bytes, size);
}

// ---- 228: a fill -----------------------------------------------------------------------------

bool serializeFillRecord(const HatchItem& f, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    if (!reserveHead(p, kFillHeadSize, at)) return false;
    // Negative counts give a length of zero. The same file size is used for both lists, and
    // writeFillRecord uses it again to turn the lengths back into counts.
    const std::int32_t first = std::max(f.outlineCount, 0) * static_cast<std::int32_t>(Point3DFileSize);
    const std::int32_t second = std::max(f.hatchPointCount, 0) * static_cast<std::int32_t>(Point3DFileSize);
    RecordWriter w = blockWriter(p.block, at, kFillHeadSize);
    putItemHeader(w, 8, savedHeader(f.header, p.quiet));
    putPropertyBlock(w, 48, f.props);
    putPropertyBlock(w, 72, f.outlineProps);
    putPropertyBlock(w, 96, f.hatchProps);
    w.putF64(120, f.spacing);
    w.putF64(128, f.angle);
    w.putI32(136, f.fillMode);
    w.putI32(140, f.outlineCount);
    w.putI32(144, f.hatchPointCount);
    w.putI32(148, f.outlineOff);
    w.putI32(152, first);
    w.putI32(156, kFillHeadSize);
    w.putI32(160, second);
    // The hatch points follow the outline, so their offset includes the outline's padded length,
    // while the two length words hold the unpadded sizes.
    w.putI32(164, kFillHeadSize + paddedLength(first));
    const std::int32_t t = kFillHeadSize + paddedLength(first) + paddedLength(second);
    finishHead(p.block, at, 228, t);
    total += t;
    return w.ok();
}

bool writeFillRecord(const HatchItem& f, StreamPass2& p) {
    RecordReader head = headReader(p, kFillHeadSize);
    const std::int32_t first = head.getI32(152);
    const std::int32_t second = head.getI32(160);
    if (!head.ok() || !copyHead(p, kFillHeadSize)) return false;
    const auto size = static_cast<std::int32_t>(Point3DFileSize);
    // The outline goes first because the head places it directly behind itself; a failure there
    // stops the hatch points from being written.
    return writeElementChunk<Point3D>(p, f.outline, first, size) &&
           writeElementChunk<Point3D>(p, f.hatchLines, second, size);
}

// ---- 229: a section drawing ------------------------------------------------------------------

static bool serializeSectionRecord(const SectionDrawingItem& s, StreamPass1& p, std::int32_t& total) {
    std::int32_t at = 0;
    // The section's head is reserved before those of its texts and curves, so the block holds the
    // heads in the order in which pass 2 copies them. It is filled in last, when the nested
    // lengths are known.
    if (!reserveHead(p, kSectionHeadSize, at)) return false;
    std::int32_t textBytes = 0;
    for (const DBText& t : heldRecords<DBText>(s.texts, s.textCount))
        if (!serializeTextRecord(t, p, textBytes)) return false;
    std::int32_t listBytes = 0;
    for (const VertexListItem& v : heldRecords<VertexListItem>(s.curves, s.curveCount))
        if (!serializeVertexListRecord(v, p, listBytes)) return false;
    const std::int32_t lines = std::max(s.lineCount, 0);
    const std::int32_t lineBytes = lines * static_cast<std::int32_t>(LineItemFileSize);
    // The file order is texts, lines, curves. Two texts of 272 bytes make textBytes 544 and put
    // the lines at 152 + paddedLength(544).
    const std::int32_t lineOffset = kSectionHeadSize + paddedLength(textBytes);
    RecordWriter w = blockWriter(p.block, at, kSectionHeadSize);
    putItemHeader(w, 8, savedHeader(s.header, p.quiet));
    putPropertyBlock(w, 48, s.props);
    w.putF64(72, s.anchorPoint.x);
    w.putF64(80, s.anchorPoint.y);
    w.putF64(88, s.anchorPoint.z);
    w.putF64(96, s.horizontalScale);
    w.putF64(104, s.verticalDistortion);
    // Stores the clamped count, which is the number of text heads pass 1 really added. Writing the
    // raw textCount could make pass 2 expect heads that are not in the block. The curve count at
    // 136 follows the same rule.
    w.putI32(112, heldRecords<DBText>(s.texts, s.textCount).count);
    w.putI32(116, textBytes);
    w.putI32(120, kSectionHeadSize);
    w.putI32(124, lines);
    w.putI32(128, lineBytes);
    w.putI32(132, lineOffset);
    w.putI32(136, heldRecords<VertexListItem>(s.curves, s.curveCount).count);
    w.putI32(140, listBytes);
    w.putI32(144, lineOffset + paddedLength(lineBytes));
    w.putI32(148, 0);
    const std::int32_t t = lineOffset + paddedLength(lineBytes) + paddedLength(listBytes);
    finishHead(p.block, at, 229, t);
    total += t;
    return w.ok();
}

static bool writeSectionRecord(const SectionDrawingItem& s, StreamPass2& p) {
    RecordReader head = headReader(p, kSectionHeadSize);
    const std::int32_t texts = head.getI32(112);
    const std::int32_t lineBytes = head.getI32(128);
    const std::int32_t lists = head.getI32(136);
    if (!head.ok() || !copyHead(p, kSectionHeadSize)) return false;
    Records<DBText> textRecords = heldRecords<DBText>(s.texts, texts);
    // A shortfall is an error here, because every nested text has a head waiting in the block.
    // Skipping one would make the next record copy the wrong head.
    if (textRecords.count != texts) return false;
    for (const DBText& t : textRecords)
        if (!writeTextRecord(t, p)) return false;
    // The drawing's lines as stored, serials included.
    if (!writeElementChunk<LineItem>(p, s.lines, lineBytes, static_cast<std::int32_t>(LineItemFileSize)))
        return false;
    // The curves follow the lines, as the offsets in the head say, and are held to the same exact
    // count as the texts.
    Records<VertexListItem> listRecords = heldRecords<VertexListItem>(s.curves, lists);
    if (listRecords.count != lists) return false;
    for (const VertexListItem& v : listRecords)
        if (!writeVertexListRecord(v, p)) return false;
    return true;
}

// ---- 320 and 330: a dimension ----------------------------------------------------------------

bool serializeDimensionRecord(const DimensionRecord& d, std::int16_t type, StreamPass1& p,
                              std::int32_t& total) {
    // The same layout serves the default dimension (320) and the table items (330); only the type
    // word differs. The dimension's head must be reserved before its text is serialized, since
    // pass 2 copies the dimension's head first.
    std::int32_t at = 0;
    if (!reserveHead(p, kDimensionHeadSize, at)) return false;
    std::int32_t textTotal = 0;
    if (!serializeTextRecord(d.text, p, textTotal)) return false;
    RecordWriter w = blockWriter(p.block, at, kDimensionHeadSize);
    putItemHeader(w, 8, savedHeader(d.header, p.quiet));
    putPropertyBlock(w, 48, d.props);
    putDimensionFields(w, 8, d);
    w.putI32(252, 0);
    // The total covers the nested text as well: a text of 272 bytes gives 256 + paddedLength(272).
    const std::int32_t t = kDimensionHeadSize + paddedLength(textTotal);
    finishHead(p.block, at, type, t);
    total += t;
    return w.ok();
}

bool writeDimensionRecord(const DimensionRecord& d, StreamPass2& p) {
    // Needs nothing from the head, and works for both record types because the type was already
    // set in pass 1. The nested text then copies its own head.
    return copyHead(p, kDimensionHeadSize) && writeTextRecord(d.text, p);
}

// ---- simple heads: the defaults ---------------------------------------------------------------

bool serializeSimpleHead(StreamPass1& p, std::int16_t type, std::int32_t payload, std::int32_t& total) {
    // Only the 16 bytes go into the block; the payload is encoded in pass 2. The payload length
    // enters the total as given, without padding.
    std::int32_t at = 0;
    if (!reserveHead(p, kSimpleHeadSize, at)) return false;
    RecordWriter w = blockWriter(p.block, at, kSimpleHeadSize);
    w.putI32(8, payload);
    w.putI32(12, kSimpleHeadSize);
    finishHead(p.block, at, type, kSimpleHeadSize + payload);
    total += kSimpleHeadSize + payload;
    return true;
}

namespace {

template <class T>
bool writeDefault(StreamPass2& p, const T& rec) {
    RecordReader head = headReader(p, kSimpleHeadSize);
    const std::int32_t payload = head.getI32(8);
    if (!head.ok() || !copyHead(p, kSimpleHeadSize)) return false;
    // Catches a default written out of turn: the head's payload length must equal this record's
    // file size. Two defaults of equal size would pass the check if swapped, so the order of the
    // calls still matters.
    if (payload != static_cast<std::int32_t>(recordFileSize(rec))) return false;
    ChunkBuffer chunk(payload);
    RecordWriter w = chunk.writer(payload);
    return encodeRecord(rec, w) && writeChunk(p, chunk.data(), payload);
}

bool writeTextDefault(StreamPass2& p, const DBText& t) {
    if (!copyHead(p, kSimpleHeadSize)) return false;
    ChunkBuffer chunk(kTextImageSize);
    RecordWriter w = chunk.writer(kTextImageSize);
    // The payload is a full text image with its own magic, type 216 and length 272, inside a
    // record of 16 + 272 = 288 bytes. Passing true keeps the serial as it stands in the default,
    // and the characters are not part of this record.
    putTextImage(w, t, 216, true, kTextImageSize);
    return w.ok() && writeChunk(p, chunk.data(), kTextImageSize);
}

void step(bool stepProgress) {
    if (stepProgress) progressStep(1);
}

// ---- tables ---------------------------------------------------------------------------------------

bool serializeTableHead(StreamPass1& p, std::int32_t& at) { return reserveHead(p, kTableHeadSize, at); }

// Called after the items have been visited, since the count and payload length are known only
// then. The head was reserved earlier at `at`, which keeps it ahead of the items' own heads in the
// block.
void fillTableHead(StreamPass1& p, std::int32_t at, std::int16_t type, std::int32_t count, std::int32_t payload,
                   std::int32_t nextId, std::int32_t& total) {
    RecordWriter w = blockWriter(p.block, at, kTableHeadSize);
    w.putI32(8, count);
    w.putI32(12, payload);
    w.putI32(16, kTableHeadSize);
    w.putI32(20, nextId);
    const std::int32_t t = kTableHeadSize + paddedLength(payload);
    finishHead(p.block, at, type, t);
    total += t;
}

// A table of raw records.
template <class T>
bool serializeRawTable(StreamPass1& p, std::int16_t type, Records<T> items, std::int32_t nextId,
                       std::int32_t& total) {
    // Raw records have no heads of their own, so pass 1 only counts them. With five items of which
    // two have state 0, a normal save announces three records and a quiet save five.
    std::int32_t at = 0;
    if (!serializeTableHead(p, at)) return false;
    std::int32_t count = 0;
    for (const T& item : items)
        if (isWritten(item.header, p.quiet)) ++count;
    fillTableHead(p, at, type, count, count * static_cast<std::int32_t>(recordFileSize(T{})), nextId, total);
    return true;
}

// Applies the filter of serializeRawTable again, so the number of records written equals the count
// in the head, provided the table is unchanged between the passes.
template <class T>
bool writeRawTable(StreamPass2& p, Records<T> items) {
    if (!copyHead(p, kTableHeadSize)) return false;
    const auto size = static_cast<std::int32_t>(recordFileSize(T{}));
    ChunkBuffer chunk(kRawBatch * size);
    std::int32_t inBatch = 0;
    // An empty batch counts as success, which covers an empty table and a record count that is an
    // exact multiple of the batch size. The counter is reset so that the buffer can be filled
    // again from its start.
    auto flush = [&]() {
        const bool ok = inBatch == 0 || writeChunk(p, chunk.data(), inBatch * size);
        inBatch = 0;
        return ok;
    };
    for (const T& item : items) {
        if (!isWritten(item.header, p.quiet)) continue;
        // The serial is cleared in a copy, because the encoder takes the whole record and the live
        // one must keep its serial.
        T copy = item;
        copy.header = savedHeader(item.header, p.quiet);
        RecordWriter w(chunk.data() + static_cast<std::size_t>(inBatch) * size, static_cast<std::size_t>(size),
                       ByteOrder::Little);
        if (!encodeRecord(copy, w)) return false;
        // Writes each full batch at once and leaves the rest to the last flush: 10000 records go
        // out as 4096, 4096 and 1808.
        if (++inBatch == kRawBatch && !flush()) return false;
    }
    return flush();
}

// A table with one nested record per item.
template <class T, class Serialize>
bool serializeNestedTable(StreamPass1& p, std::int16_t type, Records<T> items, std::int32_t nextId,
                          std::int32_t& total, Serialize serializeItem) {
    std::int32_t at = 0;
    if (!serializeTableHead(p, at)) return false;
    std::int32_t count = 0;
    // Each item adds its whole record length, nested parts included, so this ends as the payload
    // length of the table head.
    std::int32_t payload = 0;
    for (const T& item : items) {
        if (!isWritten(item.header, p.quiet)) continue;
        if (!serializeItem(item, p, payload)) return false;
        ++count;
    }
    fillTableHead(p, at, type, count, payload, nextId, total);
    return true;
}

// Every item written takes its heads from the block in table order. Items skipped in pass 1 must
// be skipped here too, or the following items would be paired with the wrong heads.
template <class T, class Write>
bool writeNestedTable(StreamPass2& p, Records<T> items, Write writeItem) {
    if (!copyHead(p, kTableHeadSize)) return false;
    for (const T& item : items)
        if (isWritten(item.header, p.quiet) && !writeItem(item, p)) return false;
    return true;
}

}  // namespace

// ---- the defaults, records 5 to 16 ---------------------------------------------------------------

bool serializeDefaultRecords(DocumentRecord& doc, StreamPass1& p, std::int32_t& total, bool stepProgress) {
    // The order of this list is the order of the records in the stream, and writeDefaultRecords
    // must make its calls in the same order. Only the text has a fixed payload size; the others
    // take theirs from their codec.
    const struct {
        std::int16_t type;
        std::size_t payload;
    } simple[] = {
        {213, recordFileSize(doc.defaultPoint)},
        {214, recordFileSize(doc.defaultLine)},
        {215, recordFileSize(doc.defaultArc)},
        {261, recordFileSize(doc.defaultCircle)},
        {216, kTextImageSize},
        {259, recordFileSize(doc.defaultPolyline)},
        {260, recordFileSize(doc.defaultSpline)},
        {218, recordFileSize(doc.defaultHatch)},
        {219, recordFileSize(doc.defaultSectionDrawing)},
    };
    for (const auto& s : simple) {
        if (!serializeSimpleHead(p, s.type, static_cast<std::int32_t>(s.payload), total)) return false;
        step(stepProgress);
    }
    // The default dimension and its text are written with serial 0 in either
    // mode.
    const bool quiet = p.quiet;
    p.quiet = false;
    const bool dimension = serializeDimensionRecord(doc.defaultDimension, 320, p, total);
    // Restored before the result is tested, so a failure does not leave the pass with the wrong
    // mode.
    p.quiet = quiet;
    if (!dimension) return false;
    step(stepProgress);
    if (!serializeSimpleHead(p, 221, static_cast<std::int32_t>(recordFileSize(doc.defaultBlockReference)),
                             total))
        return false;
    step(stepProgress);
    if (!serializeSimpleHead(p, 322, static_cast<std::int32_t>(recordFileSize(doc.defaultBlock)), total))
        return false;
    step(stepProgress);
    return true;
}

// Follows the order of serializeDefaultRecords, one call for each of the twelve heads. After the
// first failure `ok` stops the remaining writes and their progress steps.
bool writeDefaultRecords(DocumentRecord& doc, StreamPass2& p, bool stepProgress) {
    bool ok = writeDefault(p, doc.defaultPoint);
    if (ok) step(stepProgress);
    ok = ok && writeDefault(p, doc.defaultLine);
    if (ok) step(stepProgress);
    ok = ok && writeDefault(p, doc.defaultArc);
    if (ok) step(stepProgress);
    ok = ok && writeDefault(p, doc.defaultCircle);
    if (ok) step(stepProgress);
    ok = ok && writeTextDefault(p, doc.defaultText);
    if (ok) step(stepProgress);
    ok = ok && writeDefault(p, doc.defaultPolyline);
    if (ok) step(stepProgress);
    ok = ok && writeDefault(p, doc.defaultSpline);
    if (ok) step(stepProgress);
    ok = ok && writeDefault(p, doc.defaultHatch);
    if (ok) step(stepProgress);
    ok = ok && writeDefault(p, doc.defaultSectionDrawing);
    if (ok) step(stepProgress);
    // The head copied here already carries serial 0 from pass 1, so no switch of the quiet mode is
    // needed in this pass.
    ok = ok && writeDimensionRecord(doc.defaultDimension, p);
    if (ok) step(stepProgress);
    ok = ok && writeDefault(p, doc.defaultBlockReference);
    if (ok) step(stepProgress);
    ok = ok && writeDefault(p, doc.defaultBlock);
    if (ok) step(stepProgress);
    return ok;
}

// ---- the drafting tables, records 17 to 25 --------------------------------------------------------

bool serializeDraftingTables(DocumentRecord& doc, StreamPass1& p, std::int32_t& total, bool stepProgress) {
    // Points and texts are growable tables whose records are reached by direct pointers, so their
    // storage stays locked for the whole function. Results are gathered in `ok` instead of
    // returning early, so the unlocks at the end are reached on failure too.
    doc.points.storage.lock();
    doc.texts.storage.lock();
    bool ok = serializeRawTable(p, 233, tableRecords(doc.points), doc.points.nextId, total);
    if (ok) step(stepProgress);
    ok = ok && serializeRawTable(p, 234, tableRecords<LineItem>(doc.lines), doc.lines.nextId, total);
    if (ok) step(stepProgress);
    ok = ok && serializeRawTable(p, 235, tableRecords<CircleItem>(doc.circles), doc.circles.nextId, total);
    if (ok) step(stepProgress);
    Records<DBText> texts = tableRecords(doc.texts);
    // Written out by hand because texts use isWrittenText, which the nested table template does
    // not know. The head is reserved before the texts and filled only if all of them succeeded.
    if (ok) {
        std::int32_t at = 0;
        std::int32_t count = 0;
        std::int32_t payload = 0;
        ok = serializeTableHead(p, at);
        for (const DBText& t : texts) {
            if (!ok) break;
            if (!isWrittenText(t, p.quiet)) continue;
            ok = serializeTextRecord(t, p, payload);
            ++count;
        }
        if (ok) fillTableHead(p, at, 236, count, payload, doc.texts.nextId, total);
    }
    if (ok) step(stepProgress);
    ok = ok && serializeNestedTable(p, 237, tableRecords<VertexListItem>(doc.vertexLists),
                                    doc.vertexLists.nextId, total, serializeVertexListRecord);
    if (ok) step(stepProgress);
    // Block references stand between the vertex lists and the fills although their type number is
    // higher. writeDraftingTables keeps the same place for them.
    ok = ok && serializeRawTable(p, 241, tableRecords<BlockReferenceItem>(doc.blockReferences),
                                 doc.blockReferences.nextId, total);
    if (ok) step(stepProgress);
    ok = ok && serializeNestedTable(p, 238, tableRecords<HatchItem>(doc.hatches), doc.hatches.nextId, total,
                                    serializeFillRecord);
    if (ok) step(stepProgress);
    ok = ok && serializeNestedTable(p, 239, tableRecords<SectionDrawingItem>(doc.sectionDrawings),
                                    doc.sectionDrawings.nextId, total, serializeSectionRecord);
    if (ok) step(stepProgress);
    ok = ok &&
         serializeNestedTable(p, 340, tableRecords<DimensionRecord>(doc.dimensions), doc.dimensions.nextId,
                              total, [](const DimensionRecord& d, StreamPass1& q, std::int32_t& sum) {
                                  // The lambda supplies the record type 330, which the template's
                                  // three-argument call has no room for.
                                  return serializeDimensionRecord(d, 330, q, sum);
                              });
    if (ok) step(stepProgress);
    doc.texts.storage.unlock();
    doc.points.storage.unlock();
    return ok;
}

// Repeats the nine tables in the order of serializeDraftingTables, with the same locks and the
// same filters. Adding or moving a table means changing both functions together, as the heads are
// matched to the data by order alone.
bool writeDraftingTables(DocumentRecord& doc, StreamPass2& p, bool stepProgress) {
    doc.points.storage.lock();
    doc.texts.storage.lock();
    bool ok = writeRawTable(p, tableRecords(doc.points));
    if (ok) step(stepProgress);
    ok = ok && writeRawTable(p, tableRecords<LineItem>(doc.lines));
    if (ok) step(stepProgress);
    ok = ok && writeRawTable(p, tableRecords<CircleItem>(doc.circles));
    if (ok) step(stepProgress);
    if (ok) {
        ok = copyHead(p, kTableHeadSize);
        // After a failure the loop runs on without writing, since `ok` is tested before each text.
        for (const DBText& t : tableRecords(doc.texts))
            if (ok && isWrittenText(t, p.quiet)) ok = writeTextRecord(t, p);
    }
    if (ok) step(stepProgress);
    ok = ok && writeNestedTable(p, tableRecords<VertexListItem>(doc.vertexLists), writeVertexListRecord);
    if (ok) step(stepProgress);
    ok = ok && writeRawTable(p, tableRecords<BlockReferenceItem>(doc.blockReferences));
    if (ok) step(stepProgress);
    ok = ok && writeNestedTable(p, tableRecords<HatchItem>(doc.hatches), writeFillRecord);
    if (ok) step(stepProgress);
    ok = ok && writeNestedTable(p, tableRecords<SectionDrawingItem>(doc.sectionDrawings), writeSectionRecord);
    if (ok) step(stepProgress);
    ok = ok && writeNestedTable(p, tableRecords<DimensionRecord>(doc.dimensions), writeDimensionRecord);
    if (ok) step(stepProgress);
    // Reached whatever the outcome, and releases the two locks in the reverse of the order in
    // which they were taken.
    doc.texts.storage.unlock();
    doc.points.storage.unlock();
    return ok;
}
