// The tables of fills, section drawings and dimensions, whose items carry
// nested lists: each item is a nested record of its own version, followed by
// its lists.  The item readers are also the readers of block members.
#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "records/item_codecs.h"
#include "docfile/old_records.h"
#include "docfile/reader_support.h"
#include "docfile/stream_reader.h"
#include "docfile/table_support.h"
#include "database/dimension_records.h"
#include "database/text_item.h"

namespace {

constexpr std::int32_t kFillHeadSize = 168;
constexpr std::int32_t kSectionHeadSize = 152;
constexpr std::int32_t kDimensionHeadSize = 256;
constexpr std::int32_t kTextImageSize = 272;
constexpr auto kPointSize = static_cast<std::int32_t>(Point3DFileSize);
constexpr auto kLineSize = static_cast<std::int32_t>(LineItemFileSize);

// Peeks a nested item record of the current type or one of its two older
// forms (T and 100 + T) and reads its head; older forms come back in the
// layout of the current one.
struct NestedHead {
    int version = 2;
    std::vector<std::uint8_t> bytes;
    RecordReader reader{nullptr, 0, ByteOrder::Little};
};

bool readNestedHead(std::int32_t file, Handle buffer, std::int16_t currentType, std::int32_t currentSize,
                    NestedHead& head) {
    const std::int16_t types[] = {currentType, static_cast<std::int16_t>(currentType - 200),
                                  static_cast<std::int16_t>(currentType - 100)};
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 3, types, found)) return false;
    head.version = found == currentType ? 2 : recordVersion(found);
    const std::int32_t size =
        currentSize - (head.version == 2 ? 0 : static_cast<std::int32_t>(oldHeaderShortfall(head.version)));
    RecordReader r = readRecordInto(file, buffer, size);
    if (!r.ok()) return false;
    if (head.version == 2) {
        head.bytes.assign(static_cast<const std::uint8_t*>(buffer->data),
                          static_cast<const std::uint8_t*>(buffer->data) + size);
    } else {
        head.bytes = upgradeOldSubRecord(r, head.version, static_cast<std::size_t>(currentSize));
    }
    head.reader = RecordReader(head.bytes.data(), head.bytes.size(), r.order());
    return r.ok();
}

// Reads `count` points from a block of `bytes` bytes into a new Handle of
// exactly count points; the block must hold them.
bool readPointBlock(std::int32_t file, std::int32_t count, std::int32_t bytes, Handle& out) {
    if (!countFitsStream(count, kPointSize) || bytes < static_cast<std::int64_t>(count) * kPointSize ||
        bytes > streamBytesLeft())
        return false;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(bytes));
    if (!readIntoBlock(file, bytes, block.data())) return false;
    out = newHandle(static_cast<std::int32_t>(count * sizeof(Point3D)));
    Point3D* points = handleData<Point3D>(out);
    RecordReader r(block.data(), block.size(), streamByteOrder());
    for (std::int32_t i = 0; i < count; ++i) {
        RecordReader one = r.sub(static_cast<std::size_t>(i) * kPointSize, kPointSize);
        if (!decodeRecord(one, points[i])) return false;
    }
    return true;
}

}  // namespace

// ---- fills ---------------------------------------------------------------------------------------

bool readFillItem(std::int32_t file, Handle buffer, HatchItem& item) {
    NestedHead head;
    if (!readNestedHead(file, buffer, 228, kFillHeadSize, head)) return false;
    RecordReader& c = head.reader;
    HatchItem f{};
    getItemHeader(c, 8, f.header);
    getPropertyBlock(c, 48, f.props);
    getPropertyBlock(c, 72, f.outlineProps);
    getPropertyBlock(c, 96, f.hatchProps);
    f.spacing = c.getF64(120);
    f.angle = c.getF64(128);
    f.fillMode = c.getI32(136);
    f.outlineCount = c.getI32(140);
    f.hatchPointCount = c.getI32(144);
    f.outlineOff = c.getI32(148);
    const std::int32_t first = c.getI32(152);
    const std::int32_t second = c.getI32(160);
    if (!c.ok() || f.header.kind != Kind::Hatch) return false;
    // What is read is kept in the item at once, so that it is released with
    // it whatever follows.
    item = f;
    item.outline = nullptr;
    item.hatchLines = nullptr;
    if (!readPointBlock(file, f.outlineCount, first, item.outline)) return false;
    return readPointBlock(file, f.hatchPointCount, second, item.hatchLines);
}

// ---- section drawings ----------------------------------------------------------------------------

namespace {

// The section's lines: the current form as one block of exactly lineCount
// records, the older forms as old line records one by one.
bool readSectionLines(std::int32_t file, Handle buffer, int version, std::int32_t lineBytes,
                      SectionDrawingItem& s) {
    auto* lines = handleData<LineItem>(s.lines);
    if (version == 2) {
        if (lineBytes != static_cast<std::int64_t>(s.lineCount) * kLineSize) return false;
        return readRecordBlock(file, s.lineCount, lines, KindSet{Kind::Line});
    }
    for (std::int32_t i = 0; i < s.lineCount; ++i)
        if (!readOldRecord(file, buffer, version, KindSet{Kind::Line}, lines[i])) return false;
    return true;
}

}  // namespace

bool readSectionDrawingItem(std::int32_t file, Handle buffer, SectionDrawingItem& item) {
    NestedHead head;
    if (!readNestedHead(file, buffer, 229, kSectionHeadSize, head)) return false;
    RecordReader& c = head.reader;
    SectionDrawingItem s{};
    getItemHeader(c, 8, s.header);
    getPropertyBlock(c, 48, s.props);
    s.anchorPoint = Point3D{c.getF64(72), c.getF64(80), c.getF64(88)};
    // A scale that is not positive cannot be drawn with.
    s.horizontalScale = c.getF64(96) > 0.0 ? c.getF64(96) : 1.0;
    s.verticalDistortion = c.getF64(104) > 0.0 ? c.getF64(104) : 1.0;
    const std::int32_t textCount = c.getI32(112);
    const std::int32_t lineCount = c.getI32(124);
    const std::int32_t lineBytes = c.getI32(128);
    const std::int32_t listCount = c.getI32(136);
    const std::int32_t oldLine = kLineSize - static_cast<std::int32_t>(oldHeaderShortfall(head.version));
    if (!c.ok() || s.header.kind != Kind::SectionDrawing || !countFitsStream(textCount, kTextImageSize) ||
        !countFitsStream(lineCount, head.version == 2 ? kLineSize : oldLine) || !countFitsStream(listCount, 88))
        return false;
    // The lists are made first and kept in the item, so that a failure
    // below leaves nothing unowned.
    item = s;
    item.texts = newHandle(static_cast<std::int32_t>(textCount * sizeof(DBText)));
    item.lines = newHandle(static_cast<std::int32_t>(lineCount * sizeof(LineItem)));
    item.curves = newHandle(static_cast<std::int32_t>(listCount * sizeof(VertexListItem)));
    item.textCount = textCount;
    item.lineCount = lineCount;
    item.curveCount = listCount;
    DBText* texts = handleData<DBText>(item.texts);
    for (std::int32_t i = 0; i < textCount; ++i) initTextItem(&texts[i]);
    for (std::int32_t i = 0; i < textCount; ++i) {
        const bool ok = head.version == 2 ? readTextItem(file, buffer, texts[i])
                                          : readOldTextItem(file, buffer, head.version, texts[i]);
        if (!ok) return false;
    }
    if (!readSectionLines(file, buffer, head.version, lineBytes, item)) return false;
    auto* lists = handleData<VertexListItem>(item.curves);
    for (std::int32_t i = 0; i < listCount; ++i)
        if (!readDinamicItem(file, buffer, lists[i])) return false;
    return true;
}

// ---- dimensions ----------------------------------------------------------------------------------

namespace {

bool isDimensionKind(ItemKind kind) { return kind == Kind::Dimension || kind == Kind::DimensionVariant; }

// A dimension whose record was refused still owns its text: it keeps a
// dimension kind so that releasing the table releases the text.
void keepReleasable(DimensionRecord& d) {
    if (!isDimensionKind(d.header.kind)) d.header.kind = Kind::Dimension;
}

}  // namespace

bool readDimensionItem(std::int32_t file, Handle buffer, DimensionRecord& item) {
    static const std::int16_t types[] = {330};
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 1, types, found)) return false;
    RecordReader r = readRecordInto(file, buffer, kDimensionHeadSize);
    if (!r.ok()) return false;
    makeTextValid(item.text);
    takeDimensionImage(r, item);
    if (!r.ok() || !isDimensionKind(item.header.kind)) {
        keepReleasable(item);
        return false;
    }
    return readEmbeddedText(file, buffer, item.text);
}

// ---- the tables ----------------------------------------------------------------------------------

bool readFillTable(std::int32_t file, Handle buffer) {
    TableHead head;
    if (!readTableHead(file, buffer, {38, 138, 238}, kFillHeadSize - 16, head)) return false;
    RecordTable& table = currentDocument->hatches;
    HatchItem* items = prepareHandleTable<HatchItem>(table, head.count);
    if (!items) return false;
    if (head.version >= 2) table.nextId = head.nextId;
    for (std::int32_t i = 0; i < head.count; ++i)
        if (!readFillItem(file, buffer, items[i])) return false;
    return true;
}

bool readSectionDrawingTable(std::int32_t file, Handle buffer) {
    TableHead head;
    if (!readTableHead(file, buffer, {39, 139, 239}, kSectionHeadSize - 16, head)) return false;
    RecordTable& table = currentDocument->sectionDrawings;
    auto* items = prepareHandleTable<SectionDrawingItem>(table, head.count);
    if (!items) return false;
    if (head.version >= 2) table.nextId = head.nextId;
    for (std::int32_t i = 0; i < head.count; ++i)
        if (!readSectionDrawingItem(file, buffer, items[i])) return false;
    return true;
}

bool readDimensionTable(std::int32_t file, Handle buffer) {
    TableHead head;
    if (!readTableHead(file, buffer, {340, 40, 140, 240}, kDimensionOldSizes[0], head)) return false;
    RecordTable& table = currentDocument->dimensions;
    auto* items = prepareHandleTable<DimensionRecord>(table, head.count);
    if (!items) return false;
    // The versions 2 and 3 carry the next item id.
    if (head.version >= 2) table.nextId = head.nextId;
    for (std::int32_t i = 0; i < head.count; ++i) {
        DimensionRecord& d = items[i];
        d.text = DBText();
        // The text now holds storage: the slot must be released as a
        // dimension whatever the read does next.
        keepReleasable(d);
        if (head.version == 3) {
            if (!readDimensionItem(file, buffer, d)) return false;
            continue;
        }
        RecordReader r = readRecordInto(file, buffer, kDimensionOldSizes[head.version]);
        if (!r.ok() || !convertOldDimension(r, head.version, d) || !isDimensionKind(d.header.kind)) {
            keepReleasable(d);
            return false;
        }
        // The older forms keep no computed text: the dimension is computed
        // again from its points.
        updateDimension(&d, false, 0.0, 0.0, true);
    }
    return true;
}
