/*
 * Turns drawing items into byte payloads for the clipboard and rebuilds items from such payloads.
 * Writing copies the item, moves the copy by the document origin to real-world coordinates, and
 * encodes its record followed by its lists. Reading picks a reader by the kind in the first four
 * bytes, checks list counts against the payload length and fills a record owned by a RebuiltItem.
 * Nothing in the payload separates the lists, so the writer and reader of a kind must agree on
 * order and element sizes. Some items come back reduced: a site boundary returns as a polyline,
 * and slope faces keep just their angle.
 */
#include "editing/clipboard_entries.h"

#include <algorithm>
#include <cstring>

#include "records/contour_codecs.h"
#include "records/contour_line.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "records/item_codecs.h"
#include "database/item_defaults.h"
#include "database/record_copies.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "database/block_model_records.h"
#include "database/plateau_records.h"
#include "database/dimension_records.h"
#include "geometry/item_transforms.h"
#include "app/clipboard_blocks.h"

namespace {

// Writers and readers share this order, so a payload does not depend on the machine's own byte
// order.
constexpr ByteOrder kOrder = ByteOrder::Little;
// Three 32-bit numbers: start, length and width.
constexpr std::size_t kTextLineSize = 12;
constexpr std::size_t kDoubleSize = 8;
constexpr std::size_t kFlagSize = 1;
// Most pieces a pasted contour line may have.
constexpr std::int64_t kMaxContourPieces = 1000000;
// Flag of a polyline that the paste tool turns back into the site boundary.
constexpr std::uint32_t kBoundaryPolylineFlag = 0x100000;
// Flag of a section's contour, and the sub-kinds of hidden plateaus.
constexpr std::uint32_t kSectionContourFlag = 0x10000;
constexpr std::uint32_t kHiddenPlateauFlags = 0x20000 | 0x40000;

// ------------------------------------------------------------------ writing

// Appends the file image of a record to the payload.
template <class T>
void appendRecord(std::vector<std::uint8_t>& out, const T& rec) {
    // Earlier parts of the payload may already be in the buffer, so the record starts at the old
    // end. The writer is made after the resize because growing the vector can move its storage.
    // New bytes start as zeros, so any that the codec leaves out have a fixed value.
    const std::size_t at = out.size();
    out.resize(at + recordFileSize(rec), 0);
    RecordWriter w(out.data() + at, out.size() - at, kOrder);
    encodeRecord(rec, w);
}

// Appends `count` elements of a Handle array through their codec; elements
// the Handle does not hold are written as zeros so the length always
// matches the count.
template <class T>
void appendElements(std::vector<std::uint8_t>& out, Handle h, std::int32_t count) {
    if (count <= 0) return;
    const T* e = h ? handleData<T>(h) : nullptr;
    // The number of whole elements the Handle has bytes for. With a count of 5 and storage for 3,
    // three elements are encoded and two are filled with zeros.
    const std::int32_t held = e ? getHandleSize(h) / static_cast<std::int32_t>(sizeof(T)) : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (i < held)
            appendRecord(out, e[i]);
        else
            out.resize(out.size() + recordFileSize(T{}), 0);
    }
}

void appendDoubles(std::vector<std::uint8_t>& out, Handle h, std::int32_t count) {
    if (count <= 0) return;
    const double* e = h ? handleData<double>(h) : nullptr;
    const std::int32_t held = e ? getHandleSize(h) / static_cast<std::int32_t>(kDoubleSize) : 0;
    const std::size_t at = out.size();
    // Sized for the full count at once. Values the Handle lacks stay 0.0, as the loop stops at the
    // smaller of count and held.
    out.resize(at + static_cast<std::size_t>(count) * kDoubleSize, 0);
    RecordWriter w(out.data() + at, out.size() - at, kOrder);
    for (std::int32_t i = 0; i < std::min(count, held); ++i)
        w.putF64(static_cast<std::size_t>(i) * kDoubleSize, e[i]);
}

// One byte per flag, so they can be copied as a block without regard to byte order. Flags beyond
// the end of the Handle stay zero.
void appendFlags(std::vector<std::uint8_t>& out, Handle h, std::int32_t count) {
    if (count <= 0) return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(count), 0);
    const std::int32_t held = h ? std::min(count, getHandleSize(h)) : 0;
    if (held > 0) std::memcpy(out.data() + at, handleData<std::uint8_t>(h), static_cast<std::size_t>(held));
}

// The 248-byte text block, the text area and the line table of a text.
void appendTextBlock(std::vector<std::uint8_t>& out, DBText& text) {
    // Negative sizes are taken as 0, since the layout below is computed from them.
    const std::int32_t capacity = std::max(text.text.capacity, 0);
    const std::int32_t lines = std::max(text.lines.count, 0);
    const std::size_t at = out.size();
    // The whole layout is reserved in one step. A capacity of 100 and 2 lines take 248 + 100 + 24
    // = 372 bytes. The writer's offsets count from the start of this block, so the same code
    // serves a text alone and the text inside a dimension.
    out.resize(at + kClipboardTextBlockSize + static_cast<std::size_t>(capacity) + lines * kTextLineSize, 0);
    RecordWriter w(out.data() + at, out.size() - at, kOrder);
    putItemHeader(w, 0, text.header);
    putPropertyBlock(w, 40, text.props);
    w.putI32(64, capacity);
    // The stored length may not exceed the stored capacity, because readTextBlock rejects such a
    // block.
    w.putI32(68, std::min(text.text.length, capacity));
    putDBox(w, 72, text.box);
    putDFont(w, 184, text.font);
    w.putI32(240, lines * static_cast<std::int32_t>(kTextLineSize));
    w.putI32(244, lines);
    if (const char* chars = text.text.lock()) {
        // Copies the characters with their terminating zero but stops at the capacity, so they
        // cannot run into the line table. The rest of the area stays zero.
        const std::size_t n = std::min<std::size_t>(std::strlen(chars) + 1, static_cast<std::size_t>(capacity));
        w.putBytes(kClipboardTextBlockSize, chars, n);
    }
    text.text.unlock();
    // The line table follows the full capacity and not the used length; readTextBlock computes the
    // same offset.
    const std::size_t lineAt = kClipboardTextBlockSize + static_cast<std::size_t>(capacity);
    if (const TextLine* l = text.lines.lockLines()) {
        for (std::int32_t i = 0; i < lines; ++i) {
            const std::size_t o = lineAt + static_cast<std::size_t>(i) * kTextLineSize;
            w.putI32(o, l[i].start);
            w.putI32(o + 4, l[i].length);
            w.putI32(o + 8, l[i].width);
        }
    }
    text.lines.unlockLines();
}

void revalidateBox(DBox& box) {
    box.invalidate();
    box.validate();
}

// Payload writers on a local copy already moved to real-world coordinates.
void writePayload(std::vector<std::uint8_t>& out, DBText& t) {
    revalidateBox(t.box);
    appendTextBlock(out, t);
}

// Lays out the fixed part from offset 0, so out must be empty on entry; writeClipboardPayload sees
// to that by clearing it. The text block then starts exactly at DimensionTextOffset, where
// readDimension looks for it.
void writePayload(std::vector<std::uint8_t>& out, DimensionRecord& d) {
    revalidateBox(d.text.box);
    out.resize(DimensionTextOffset, 0);
    RecordWriter w(out.data(), out.size(), kOrder);
    putItemHeader(w, 0, d.header);
    putPropertyBlock(w, 40, d.props);
    putDimensionFields(w, 0, d);
    appendTextBlock(out, d.text);
}

// The kind decides the element type, and readVertexList makes the same choice. Spline and Freehand
// both take the default branch with CurveNode elements.
void writePayload(std::vector<std::uint8_t>& out, VertexListItem& v) {
    appendRecord(out, v);
    switch (v.header.kind) {
    case Kind::Polyline:
        appendElements<Point3D>(out, v.vertices, v.vertexCount);
        break;
    case Kind::ArcPolyline:
        appendElements<ArcVertex>(out, v.vertices, v.vertexCount);
        break;
    default:
        appendElements<CurveNode>(out, v.vertices, v.vertexCount);
        break;
    }
}

void writePayload(std::vector<std::uint8_t>& out, HatchItem& f) {
    appendRecord(out, f);
    appendElements<Point3D>(out, f.outline, f.outlineCount);
    appendElements<Point3D>(out, f.hatchLines, f.hatchPointCount);
}

// nodeCount governs the first three lists and facesPerSide both face lists. readBlockModel walks
// them in this order with a single cursor, so a change here needs the same change there.
void writePayload(std::vector<std::uint8_t>& out, BlockModelItem& m) {
    appendRecord(out, m);
    appendElements<Point3D>(out, m.nodes, m.nodeCount);
    appendDoubles(out, m.edgeAngles, m.nodeCount);
    appendFlags(out, m.edgeFlags, m.nodeCount);
    appendElements<SlopeFace>(out, m.faces0, m.facesPerSide);
    appendElements<SlopeFace>(out, m.faces1, m.facesPerSide);
    appendElements<BlockModelLine>(out, m.lines, m.lineCount);
}

// The edge links stand between the flags and the faces, unlike in a block model, which has none.
void writePayload(std::vector<std::uint8_t>& out, PlateauItem& p) {
    appendRecord(out, p);
    appendElements<Point3D>(out, p.nodes, p.nodeCount);
    appendDoubles(out, p.edgeAngles, p.nodeCount);
    appendFlags(out, p.edgeFlags, p.nodeCount);
    appendElements<EdgeLink>(out, p.edgeLinks, p.nodeCount);
    appendElements<SlopeFace>(out, p.faces0, p.facesPerSide);
    appendElements<SlopeFace>(out, p.faces1, p.facesPerSide);
}

void writePayload(std::vector<std::uint8_t>& out, HousePlotItem& h) {
    appendRecord(out, h);
    appendElements<Point3D>(out, h.nodes, h.nodeCount);
    appendDoubles(out, h.edgeAngles, h.nodeCount);
    appendFlags(out, h.edgeFlags, h.nodeCount);
    appendElements<EdgeLink>(out, h.edgeLinks, h.nodeCount);
}

void writePayload(std::vector<std::uint8_t>& out, BoundaryItem& b) {
    appendRecord(out, b);
    appendElements<Point3D>(out, b.nodes, b.nodeCount);
    appendDoubles(out, b.edgeAngles, b.nodeCount);
    appendFlags(out, b.edgeFlags, b.nodeCount);
    // The grids have no count in the payload; their length follows from the Handle, and an empty
    // Handle adds nothing. They come last, and readBoundary stops after the nodes, so it does not
    // need their sizes.
    for (Handle grid : {b.gridBData, b.gridAData, b.gridCData})
        appendDoubles(out, grid, grid ? getHandleSize(grid) / static_cast<std::int32_t>(kDoubleSize) : 0);
}

void writePayload(std::vector<std::uint8_t>& out, ContourLine& c) {
    const std::size_t at = out.size();
    out.resize(at + ContourLineFileSize, 0);
    RecordWriter w(out.data() + at, ContourLineFileSize, kOrder);
    encodeRecord(c, w);
    const ContourPiece* pieces = c.pieces.lock();
    // Pieces that are really held. The loop below still writes one image for each counted piece,
    // with zeros for the missing ones, so the length matches pieceCount.
    const std::int32_t n = pieces ? std::min(c.pieceCount, c.pieces._limit) : 0;
    for (std::int32_t i = 0; i < std::max(c.pieceCount, 0); ++i) {
        const std::size_t o = out.size();
        out.resize(o + ContourPieceFileSize, 0);
        RecordWriter pw(out.data() + o, ContourPieceFileSize, kOrder);
        if (i < n) encodeRecord(pieces[i], pw);
    }
    c.pieces.unlock();
}

template <class T>
void writePayload(std::vector<std::uint8_t>& out, T& rec) {
    // Serves records without lists, such as points, lines and circles. The non-template overloads
    // above are preferred for their own types, so a new record type with lists needs its own
    // overload or its lists are left out.
    appendRecord(out, rec);
}

// Copies the item into a local record of type T, moves it to real-world
// coordinates, writes it after what `out` holds and releases the copy's buffers.
template <class T>
bool payloadOfCopy(const ItemHeader& item, double dx, double dy, std::vector<std::uint8_t>& out) {
    // The caller's item is const and stays in the drawing, so the shift is applied to a copy.
    T copy{};
    if constexpr (std::is_same_v<T, DimensionRecord>) initDimensionRecord(&copy);
    copyItemRecord(&copy.header, &item);
    translateAnyItem(&copy.header, dx, dy);
    writePayload(out, copy);
    // Contour lines have their own release function. DBText and DimensionRecord are passed to
    // neither call, just as in the destructor of Rebuilt.
    if constexpr (std::is_same_v<T, ContourLine>)
        freeContourLine(&copy);
    else if constexpr (!std::is_same_v<T, DBText> && !std::is_same_v<T, DimensionRecord>)
        releaseItemBuffers(&copy.header);
    return true;
}

}  // namespace

// A kind that has no payload gives an empty vector.
std::vector<std::uint8_t> clipboardPayload(ItemKind kind, const ItemHeader& item, double originX,
                                           double originY) {
    std::vector<std::uint8_t> out;
    writeClipboardPayload(kind, item, originX, originY, out);
    return out;
}

bool writeClipboardPayload(ItemKind kind, const ItemHeader& item, double originX, double originY,
                           std::vector<std::uint8_t>& out) {
    // Clearing keeps the allocated capacity, which lets copyItemToClipboard use one buffer again
    // and again.
    out.clear();
    // The argument kind and not item.kind selects the record type, so the caller has to pass a
    // kind whose record type matches the item. Kinds grouped under one case share a type.
    switch (kind) {
    case Kind::Point:
        return payloadOfCopy<PointItem>(item, originX, originY, out);
    case Kind::Line:
        return payloadOfCopy<LineItem>(item, originX, originY, out);
    case Kind::Circle:
    case Kind::Arc:
        return payloadOfCopy<CircleItem>(item, originX, originY, out);
    case Kind::Text:
    case Kind::TextVariant:
        return payloadOfCopy<DBText>(item, originX, originY, out);
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        return payloadOfCopy<VertexListItem>(item, originX, originY, out);
    case Kind::Hatch:
        return payloadOfCopy<HatchItem>(item, originX, originY, out);
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return payloadOfCopy<DimensionRecord>(item, originX, originY, out);
    case Kind::BlockModel:
        return payloadOfCopy<BlockModelItem>(item, originX, originY, out);
    case Kind::Plateau:
        return payloadOfCopy<PlateauItem>(item, originX, originY, out);
    case Kind::HousePlot:
        return payloadOfCopy<HousePlotItem>(item, originX, originY, out);
    case Kind::ContourLine:
        return payloadOfCopy<ContourLine>(item, originX, originY, out);
    case Kind::SiteBoundary:
        return payloadOfCopy<BoundaryItem>(item, originX, originY, out);
    default:
        return false;
    }
}

bool copyItemToClipboard(ItemKind kind, const ItemHeader& item) {
    const DocumentRecord* doc = currentDocument;
    // The passes write every text as kind 6 and every dimension as kind 15.
    const bool variant = (kind == Kind::Text && item.kind == Kind::TextVariant) ||
                         (kind == Kind::Dimension && item.kind == Kind::DimensionVariant);
    // A mismatch is not an error: asked for lines and given a circle, the call returns true and
    // adds nothing. False comes from a failed append alone.
    if (!doc || (item.kind != kind && !variant)) return true;
    // One payload buffer serves every entry of a copy, so a copy of many
    // items allocates nothing per item.
    static std::vector<std::uint8_t> payload;
    if (!writeClipboardPayload(kind, item, doc->originX, doc->originY, payload) || payload.empty()) return true;
    return appendClipboardEntry(payload.data(), payload.size());
}

// Applies to texts alone. Takes live texts that have an owner and carry the item's linkId; the
// result of each copy is not passed on.
void copyAttachedLabels(const ItemHeader& item, ItemKind kind) {
    if (kind != Kind::Text) return;
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        if (h.state > 0 && h.ownerKind != 0 && h.linkId == item.linkId) copyItemToClipboard(Kind::Text, h);
    });
}

// ------------------------------------------------------------------ reading

namespace {

// Holds the record by value and releases its buffers when the item is dropped, whether after a
// paste or halfway through a failed read. Readers must therefore keep Handles and counts
// consistent at each point where they may return.
template <class T>
class Rebuilt final : public RebuiltItem {
public:
    T record{};
    ItemHeader* header() override { return &record.header; }
    ~Rebuilt() override {
        if constexpr (std::is_same_v<T, ContourLine>)
            freeContourLine(&record);
        else if constexpr (!std::is_same_v<T, DBText> && !std::is_same_v<T, DimensionRecord>)
            releaseItemBuffers(&record.header);
    }
};

// A reader over the payload with a cursor for the lists after the record.
struct PayloadCursor {
    // A copy of the caller's reader, so the functions below ask c.r.ok() once they have read
    // through the cursor.
    RecordReader r;
    std::size_t at;
};

// True when `fixed` bytes and the lists (count x element size each) fit in
// the payload. Every count must be 0 or more; a count can exceed no length,
// so the sum cannot overflow.
bool listsFit(std::size_t length, std::size_t fixed,
              std::initializer_list<std::pair<std::int64_t, std::size_t>> lists) {
    // With length 1000, a fixed part of 200 and lists of 10 x 24 and 2 x 300 bytes, 1040 bytes are
    // needed and the answer is false. Surplus bytes at the end are accepted.
    std::int64_t need = static_cast<std::int64_t>(fixed);
    for (const auto& [count, size] : lists) {
        if (count < 0 || count > static_cast<std::int64_t>(length)) return false;
        need += count * static_cast<std::int64_t>(size);
    }
    return need <= static_cast<std::int64_t>(length);
}

// Reads `count` elements through their codec into a new Handle.
template <class T>
Handle readElements(PayloadCursor& c, std::int32_t count) {
    // The Handle is sized by the element's size in memory, while the cursor moves by its size in
    // the payload; the two need not be equal. The count must have passed listsFit before.
    Handle h = newHandle(static_cast<std::int32_t>(count * sizeof(T)));
    T* e = handleData<T>(h);
    const std::size_t size = recordFileSize(T{});
    for (std::int32_t i = 0; i < count; ++i, c.at += size) {
        RecordReader sub = c.r.sub(c.at, size);
        decodeRecord(sub, e[i]);
    }
    return h;
}

// Like readElements, relies on an earlier listsFit check, since count sets both the allocation and
// how far the cursor moves.
Handle readDoubles(PayloadCursor& c, std::int32_t count) {
    Handle h = newHandle(static_cast<std::int32_t>(count * kDoubleSize));
    double* e = handleData<double>(h);
    for (std::int32_t i = 0; i < count; ++i, c.at += kDoubleSize) e[i] = c.r.getF64(c.at);
    return h;
}

Handle readFlags(PayloadCursor& c, std::int32_t count) {
    Handle h = newHandle(count);
    // With a count of 0 nothing is read, but the caller still gets a Handle for its record.
    if (count > 0) c.r.getBytes(c.at, handleData<std::uint8_t>(h), static_cast<std::size_t>(count));
    c.at += static_cast<std::size_t>(count);
    return h;
}

// The text block at `at`, its characters and lines; false when its sizes do
// not fit the payload.
bool readTextBlock(RecordReader& r, std::size_t at, DBText& text) {
    // The sizes stand inside the fixed block, so the block has to be there before they are read.
    if (!r.has(at, kClipboardTextBlockSize)) return false;
    const std::int32_t capacity = r.getI32(at + 64);
    const std::int32_t length = r.getI32(at + 68);
    const std::int32_t lineBytes = r.getI32(at + 240);
    const std::int32_t lines = r.getI32(at + 244);
    // Counted from the start of the block, because in a dimension the text begins behind other
    // fields.
    const std::size_t rest = r.size() - at;
    // The length must be between 1 and the capacity, and the two line sizes must agree: 3 lines
    // need exactly 36 bytes. The product is formed in 64 bits so that a huge line count cannot
    // wrap round to a matching value.
    if (capacity < 1 || length < 1 || length > capacity || lines < 0 ||
        lineBytes != static_cast<std::int64_t>(lines) * static_cast<std::int64_t>(kTextLineSize) ||
        !listsFit(rest, kClipboardTextBlockSize, {{capacity, 1}, {lines, kTextLineSize}}))
        return false;
    getItemHeader(r, at, text.header);
    getPropertyBlock(r, at + 40, text.props);
    getDBox(r, at + 72, text.box);
    getDFont(r, at + 184, text.font);
    text.box.invalidate();
    text.box.calcCorners();
    // The extra zero byte ends the string even when the payload's characters fill the whole
    // capacity.
    std::vector<char> area(static_cast<std::size_t>(capacity) + 1, 0);
    r.getBytes(at + kClipboardTextBlockSize, area.data(), static_cast<std::size_t>(capacity));
    // Both limits are one below the stored values, which is why the check above wants at least 1
    // for each. A stored capacity of 100 and length of 12 give 99 and 11.
    DStringLimit limit{capacity - 1, length - 1};
    text.text.assignLimited(limit, area.data());
    std::vector<TextLine> table(static_cast<std::size_t>(lines));
    const std::size_t lineAt = at + kClipboardTextBlockSize + static_cast<std::size_t>(capacity);
    for (std::int32_t i = 0; i < lines; ++i) {
        const std::size_t o = lineAt + static_cast<std::size_t>(i) * kTextLineSize;
        table[static_cast<std::size_t>(i)] = TextLine{r.getI32(o), r.getI32(o + 4), r.getI32(o + 8)};
    }
    LineLimit lineLimit{lineBytes, lines};
    text.lines.assignLines(lineLimit, table.data());
    return r.ok();
}

template <class T>
T& make(std::unique_ptr<RebuiltItem>& item) {
    // The object is handed to item before its fields are filled, so an early return in a reader
    // leaves it owned. Moving the pointer does not move the record, and the returned reference
    // stays valid as long as item keeps it.
    auto rebuilt = std::make_unique<Rebuilt<T>>();
    T& rec = rebuilt->record;
    item = std::move(rebuilt);
    return rec;
}

// A record read whole from the front of the payload.
template <class T>
PayloadRead readPlain(RecordReader& r, std::unique_ptr<RebuiltItem>& item) {
    T& rec = make<T>(item);
    return decodeRecord(r, rec) ? PayloadRead::Item : PayloadRead::Bad;
}

PayloadRead readText(RecordReader& r, std::unique_ptr<RebuiltItem>& item) {
    DBText& text = make<DBText>(item);
    return readTextBlock(r, 0, text) ? PayloadRead::Item : PayloadRead::Bad;
}

PayloadRead readDimension(RecordReader& r, std::unique_ptr<RebuiltItem>& item) {
    DimensionRecord& d = make<DimensionRecord>(item);
    // Initialised before the fields are read into it, as payloadOfCopy does with its local copy.
    initDimensionRecord(&d);
    // The header, properties and dimension fields all lie before DimensionTextOffset, so one check
    // covers them.
    if (!r.has(0, DimensionTextOffset)) return PayloadRead::Bad;
    getItemHeader(r, 0, d.header);
    getPropertyBlock(r, 40, d.props);
    getDimensionFields(r, 0, d);
    return readTextBlock(r, DimensionTextOffset, d.text) ? PayloadRead::Item : PayloadRead::Bad;
}

PayloadRead readVertexList(RecordReader& r, std::unique_ptr<RebuiltItem>& item) {
    VertexListItem& v = make<VertexListItem>(item);
    if (!decodeRecord(r, v)) return PayloadRead::Bad;
    const std::size_t size = vertexElementSize(v.header.kind);
    // The count is set aside and the record emptied before the size check. If that check fails,
    // the destructor of Rebuilt then finds no count without a list behind it.
    const std::int32_t n = v.vertexCount;
    v.vertices = nullptr;
    v.vertexCount = 0;
    // A size of 0 means that the kind has no vertex elements, so no list could be read for it.
    if (size == 0 || !listsFit(r.size(), VertexListItemFileSize, {{n, size}})) return PayloadRead::Bad;
    PayloadCursor c{r, VertexListItemFileSize};
    if (v.header.kind == Kind::Polyline)
        v.vertices = readElements<Point3D>(c, n);
    else if (v.header.kind == Kind::ArcPolyline)
        v.vertices = readElements<ArcVertex>(c, n);
    else
        v.vertices = readElements<CurveNode>(c, n);
    v.vertexCount = n;
    return c.r.ok() ? PayloadRead::Item : PayloadRead::Bad;
}

PayloadRead readFill(RecordReader& r, std::unique_ptr<RebuiltItem>& item) {
    HatchItem& f = make<HatchItem>(item);
    if (!decodeRecord(r, f)) return PayloadRead::Bad;
    const std::int32_t n = f.outlineCount, m = f.hatchPointCount;
    f.outline = f.hatchLines = nullptr;
    f.outlineCount = f.hatchPointCount = 0;
    // Both lists are checked together before either is allocated, since the second starts where
    // the first ends.
    if (!listsFit(r.size(), HatchItemFileSize, {{n, Point3DFileSize}, {m, Point3DFileSize}}))
        return PayloadRead::Bad;
    PayloadCursor c{r, HatchItemFileSize};
    f.outline = readElements<Point3D>(c, n);
    f.outlineCount = n;
    f.hatchLines = readElements<Point3D>(c, m);
    f.hatchPointCount = m;
    return c.r.ok() ? PayloadRead::Item : PayloadRead::Bad;
}

// The faces of both sides: only each stored face's angle is taken.
template <class R>
void readFaceAngles(PayloadCursor& c, R& rec, std::int32_t faces,
                    void (*store)(R*, const SlopeFace&, int, int)) {
    // Side 0 comes first with all its faces, then side 1, as the writers append faces0 and then
    // faces1. Each angle is put into a newly initialised face, so nothing else from the stored
    // face reaches the item.
    for (int side = 0; side < 2; ++side) {
        for (std::int32_t i = 0; i < faces; ++i, c.at += SlopeFaceFileSize) {
            SlopeFace stored;
            RecordReader sub = c.r.sub(c.at, SlopeFaceFileSize);
            decodeRecord(sub, stored);
            double angle = 0.0;
            getSlopeFaceAngle(&stored, angle);
            SlopeFace fresh;
            initSlopeFace(&fresh);
            setSlopeFaceAngle(&fresh, angle, side);
            store(&rec, fresh, i, side);
            // Freed in each round, so the store function has to keep its own copy of what it
            // needs.
            freeSlopeFace(&fresh);
        }
    }
}

PayloadRead readBlockModel(RecordReader& r, std::unique_ptr<RebuiltItem>& item) {
    BlockModelItem& m = make<BlockModelItem>(item);
    if (!decodeRecord(r, m)) return PayloadRead::Bad;
    const std::int32_t n = m.nodeCount, p = m.facesPerSide, q = m.lineCount;
    m.nodes = m.edgeAngles = m.edgeFlags = m.faces0 = m.faces1 = m.lines = nullptr;
    m.nodeCount = m.facesPerSide = m.lineCount = 0;
    // Each node accounts for a point, an angle and a flag. Each face index counts twice, once for
    // each side.
    if (!listsFit(r.size(), BlockModelItemFileSize,
                  {{n, Point3DFileSize + kDoubleSize + kFlagSize},
                   {p, 2 * SlopeFaceFileSize},
                   {q, BlockModelLineFileSize}}))
        return PayloadRead::Bad;
    PayloadCursor c{r, BlockModelItemFileSize};
    m.nodes = readElements<Point3D>(c, n);
    m.edgeAngles = readDoubles(c, n);
    m.edgeFlags = readFlags(c, n);
    m.nodeCount = n;
    // The faces start from empty Handles and are stored one by one in ascending order by
    // readFaceAngles, so facesPerSide is not set here from the payload.
    m.faces0 = newHandle(0);
    m.faces1 = newHandle(0);
    readFaceAngles<BlockModelItem>(c, m, p, setBlockModelSlopeFace);
    m.lines = readElements<BlockModelLine>(c, q);
    m.lineCount = q;
    return c.r.ok() ? PayloadRead::Item : PayloadRead::Bad;
}

PayloadRead readPlateau(RecordReader& r, std::unique_ptr<RebuiltItem>& item) {
    // Decoded into a local record first, because a hidden plateau yields no item and because just
    // the fields copied below are to be kept.
    PlateauItem stored;
    if (!decodeRecord(r, stored)) return PayloadRead::Bad;
    const std::int32_t n = stored.nodeCount, m = stored.facesPerSide;
    if (!listsFit(r.size(), PlateauItemFileSize,
                  {{n, Point3DFileSize + kDoubleSize + kFlagSize + EdgeLinkFileSize},
                   {m, 2 * SlopeFaceFileSize}}))
        return PayloadRead::Bad;
    // Tested after the sizes, so a damaged payload counts as Bad even when its plateau is a hidden
    // one.
    if ((stored.props.flags & kHiddenPlateauFlags) != 0) return PayloadRead::Skipped;
    // Built field by field; the point lists and links start empty.
    PlateauItem& p = make<PlateauItem>(item);
    p.header = stored.header;
    p.ext = stored.ext;
    p.props = stored.props;
    p.level = stored.level;
    p.crossingKey = stored.crossingKey;
    p.makeSlopes = stored.makeSlopes;
    PayloadCursor c{r, PlateauItemFileSize};
    p.nodes = readElements<Point3D>(c, n);
    p.edgeAngles = readDoubles(c, n);
    p.edgeFlags = readFlags(c, n);
    p.nodeCount = n;
    p.edgeLinks = newHandle(static_cast<std::int32_t>(n * sizeof(EdgeLink)));
    // The stored links are not read, but the cursor has to step over them, or the faces would be
    // read from the wrong place.
    c.at += static_cast<std::size_t>(n) * EdgeLinkFileSize;
    p.faces0 = newHandle(0);
    p.faces1 = newHandle(0);
    readFaceAngles<PlateauItem>(c, p, m, setPlateauSlopeFace);
    return c.r.ok() ? PayloadRead::Item : PayloadRead::Bad;
}

PayloadRead readHousePlot(RecordReader& r, std::unique_ptr<RebuiltItem>& item) {
    HousePlotItem& h = make<HousePlotItem>(item);
    if (!decodeRecord(r, h)) return PayloadRead::Bad;
    const std::int32_t n = h.nodeCount;
    h.nodes = h.edgeAngles = h.edgeFlags = h.edgeLinks = nullptr;
    h.nodeCount = 0;
    if (!listsFit(r.size(), HousePlotItemFileSize,
                  {{n, Point3DFileSize + kDoubleSize + kFlagSize + EdgeLinkFileSize}}))
        return PayloadRead::Bad;
    PayloadCursor c{r, HousePlotItemFileSize};
    h.nodes = readElements<Point3D>(c, n);
    h.edgeAngles = readDoubles(c, n);
    h.edgeFlags = readFlags(c, n);
    // Here the links are taken over from the payload, whereas readPlateau skips them.
    h.edgeLinks = readElements<EdgeLink>(c, n);
    h.nodeCount = n;
    return c.r.ok() ? PayloadRead::Item : PayloadRead::Bad;
}

// The two break vertices every pasted contour piece starts with.
ContourVertex pieceEndVertex(double t) {
    // The two vertices differ in t alone: readContour passes 0.0 for vertex 0 and 1.0 for vertex
    // 1.
    ContourVertex v;
    v.t = t;
    v.flags = 255;
    std::memset(v.bytes9 + 3, 0xFF, 4);
    v.kind = -1;
    return v;
}

PayloadRead readContour(RecordReader& r, std::unique_ptr<RebuiltItem>& item) {
    ContourLine stored;
    if (!decodeRecord(r, stored)) return PayloadRead::Bad;
    const std::int64_t pieces = stored.pieceCount;
    // The upper limit keeps the piece index within int for the cast below. The size is compared in
    // 64 bits and relies on the record having been decoded, so that the payload is at least
    // ContourLineFileSize long.
    if (pieces < 0 || pieces > kMaxContourPieces ||
        pieces * static_cast<std::int64_t>(ContourPieceFileSize) >
            static_cast<std::int64_t>(r.size() - ContourLineFileSize))
        return PayloadRead::Bad;
    // A section's contour is left out when it is not smoothed; one with smooth set is rebuilt like
    // any other contour.
    if ((stored.props.flags & kSectionContourFlag) != 0 && stored.smooth == 0) return PayloadRead::Skipped;
    ContourLine& c = make<ContourLine>(item);
    copyContourScalars(&c, stored);
    // The count starts at 0 because the pieces are put in one at a time through setContourPiece.
    c.pieceCount = 0;
    for (std::int64_t i = 0; i < pieces; ++i) {
        ContourPiece image;
        RecordReader sub = r.sub(ContourLineFileSize + static_cast<std::size_t>(i) * ContourPieceFileSize,
                                 ContourPieceFileSize);
        decodeRecord(sub, image);
        // Takes just the scalars of the stored image. The payload has a fixed size for each piece,
        // and the two end vertices are made anew.
        ContourPiece piece;
        copyContourPieceScalars(&piece, image);
        setContourPieceVertex(&piece, 0, pieceEndVertex(0.0));
        setContourPieceVertex(&piece, 1, pieceEndVertex(1.0));
        // Kept in a variable so that both pieces can be released before a failure is returned.
        // Inside the loop this name hides the decoded contour record.
        const bool stored = setContourPiece(&c, static_cast<int>(i), piece);
        freeContourPieceVertices(&piece);
        freeContourPieceVertices(&image);
        if (!stored) return PayloadRead::Bad;
    }
    return r.ok() ? PayloadRead::Item : PayloadRead::Bad;
}

PayloadRead readBoundary(RecordReader& r, std::unique_ptr<RebuiltItem>& item) {
    BoundaryItem stored;
    if (!decodeRecord(r, stored)) return PayloadRead::Bad;
    const std::int32_t n = stored.nodeCount;
    // Checks the nodes alone, as the angles, flags and grids behind them are not used.
    if (!listsFit(r.size(), BoundaryItemFileSize, {{n, Point3DFileSize}})) return PayloadRead::Bad;
    VertexListItem& v = make<VertexListItem>(item);
    // The polyline takes its header and properties from the defaults; the colour is carried over
    // from the boundary and the flag marks where it came from.
    initItemFromDefaults(Kind::Polyline, &v.header, false);
    v.props.flags |= kBoundaryPolylineFlag;
    v.props.colour = stored.props.colour;
    PayloadCursor c{r, BoundaryItemFileSize};
    // Releases whatever list the defaults may have supplied, which would be lost when the pointer
    // is replaced.
    disposeHandle(v.vertices);
    v.vertices = readElements<Point3D>(c, n);
    v.vertexCount = n;
    return c.r.ok() ? PayloadRead::Item : PayloadRead::Bad;
}

}  // namespace

PayloadRead readClipboardPayload(const std::uint8_t* payload, std::size_t length,
                                 std::unique_ptr<RebuiltItem>& item) {
    // Drops an item left from an earlier call, so a Bad result cannot be mistaken for a rebuilt
    // one.
    item.reset();
    RecordReader r(payload, length, kOrder);
    // The four bytes are the item kind at offset 0, which the switch reads before any record is
    // decoded.
    if (!payload || length < 4) return PayloadRead::Bad;
    PayloadRead result = PayloadRead::Bad;
    switch (r.getI32(0)) {
    case Kind::Point:
        result = readPlain<PointItem>(r, item);
        break;
    case Kind::Line:
        result = readPlain<LineItem>(r, item);
        break;
    case Kind::Circle:
    case Kind::Arc:
        result = readPlain<CircleItem>(r, item);
        break;
    case Kind::Text:
    case Kind::TextVariant:
        result = readText(r, item);
        break;
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        result = readVertexList(r, item);
        break;
    case Kind::Hatch:
        result = readFill(r, item);
        break;
    case Kind::Dimension:
    case Kind::DimensionVariant:
        result = readDimension(r, item);
        break;
    case Kind::BlockModel:
        result = readBlockModel(r, item);
        break;
    case Kind::Plateau:
        result = readPlateau(r, item);
        break;
    case Kind::HousePlot:
        result = readHousePlot(r, item);
        break;
    case Kind::ContourLine:
        result = readContour(r, item);
        break;
    case Kind::SiteBoundary:
        result = readBoundary(r, item);
        break;
    default:
        break;
    }
    // A reader may have created its record before it failed. Dropping it here means that the
    // caller gets an item exactly when the result is Item.
    if (result != PayloadRead::Item) {
        item.reset();
        return result;
    }
    // The stored state is replaced, so a rebuilt item counts as live whatever state the copied one
    // had.
    item->header()->state = 1;
    return result;
}
