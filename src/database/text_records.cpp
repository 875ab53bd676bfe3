#include "database/text_records.h"

#include "database/item_codecs.h"

std::size_t recordFileSize(const DBText&) { return TextRecordFileSize; }
std::size_t recordFileSize(const DimensionItem&) { return DimensionItemFileSize; }

void putDBox(RecordWriter& w, std::size_t off, const DBox& box) {
    w.putF64(off + 0, box.x);
    w.putF64(off + 8, box.y);
    w.putF64(off + 16, box.width);
    w.putF64(off + 24, box.height);
    w.putF64(off + 32, box.angle);
    for (int k = 0; k < 4; ++k) w.putPoint2(off + 40 + 16 * k, box.corner[k]);
    w.putI32(off + 104, box.alignment);
    w.putU8(off + 108, box.valid);
    w.putZero(off + 109, 3);
}

void getDBox(RecordReader& r, std::size_t off, DBox& box) {
    box.x = r.getF64(off + 0);
    box.y = r.getF64(off + 8);
    box.width = r.getF64(off + 16);
    box.height = r.getF64(off + 24);
    box.angle = r.getF64(off + 32);
    for (int k = 0; k < 4; ++k) r.getPoint2(off + 40 + 16 * k, box.corner[k]);
    box.alignment = r.getI32(off + 104);
    box.valid = r.getU8(off + 108);
}

void putDFont(RecordWriter& w, std::size_t off, const DFont& font) {
    w.putF64(off + 0, font.height);
    w.putI32(off + 8, font.alignment);
    w.putI32(off + 12, font.reserved);
    // The face up to its terminator, zeros after it; the last byte is always 0.
    w.putZero(off + 16, 32);
    std::size_t len = 0;
    while (len < 31 && font.face[len]) ++len;
    w.putBytes(off + 16, font.face, len);
    w.putU32(off + 48, font.style);
    w.putZero(off + 52, 4);
}

void getDFont(RecordReader& r, std::size_t off, DFont& font) {
    font.height = r.getF64(off + 0);
    font.alignment = r.getI32(off + 8);
    font.reserved = r.getI32(off + 12);
    r.getBytes(off + 16, font.face, 32);
    font.face[31] = 0;
    font.style = r.getU32(off + 48);
}

bool encodeTextRecordAt(const DBText& rec, RecordWriter& w, std::size_t off) {
    if (!w.ok() || off > w.size() || w.size() - off < TextRecordFileSize) return false;
    w.putZero(off, TextRecordFileSize);
    putItemHeader(w, off, rec.header);
    putPropertyBlock(w, off + 40, rec.props);
    w.putHandle(off + 64);
    w.putI32(off + 68, 0);
    w.putI32(off + 72, rec.text.capacity);
    w.putI32(off + 76, rec.text.length);
    putDBox(w, off + 80, rec.box);
    putDFont(w, off + 192, rec.font);
    w.putHandle(off + 248);
    w.putI32(off + 252, 0);
    w.putI32(off + 256, rec.lines.count);
    w.putI32(off + 260, 0);
    return w.ok();
}

bool decodeTextRecordAt(RecordReader& r, std::size_t off, DBText& rec, TextRecordCounts* counts) {
    if (!r.ok() || !r.has(off, TextRecordFileSize)) {
        r.fail();
        return false;
    }
    ItemHeader header;
    PropertyBlock props;
    DBox box;
    DFont font;
    getItemHeader(r, off, header);
    getPropertyBlock(r, off + 40, props);
    r.skipHandle(off + 64);
    TextRecordCounts c;
    c.stringCapacity = r.getCount(off + 72);
    c.stringLength = r.getCount(off + 76);
    getDBox(r, off + 80, box);
    getDFont(r, off + 192, font);
    r.skipHandle(off + 248);
    c.lineCount = r.getCount(off + 256);
    if (c.stringLength > c.stringCapacity) r.fail();
    if (!r.ok()) return false;
    rec.header = header;
    rec.props = props;
    rec.box = box;
    rec.font = font;
    if (counts) *counts = c;
    return true;
}

bool encodeRecord(const DBText& rec, RecordWriter& w) { return encodeTextRecordAt(rec, w, 0); }

bool decodeRecord(RecordReader& r, DBText& rec, TextRecordCounts* counts) {
    return decodeTextRecordAt(r, 0, rec, counts);
}

bool encodeRecord(const DimensionItem& rec, RecordWriter& w) {
    if (!w.ok() || w.size() < DimensionItemFileSize) return false;
    w.putZero(0, DimensionItemFileSize);
    putItemHeader(w, 0, rec.header);
    putPropertyBlock(w, 40, rec.props);
    for (int k = 0; k < 4; ++k) w.putPoint3(64 + 24 * k, rec.points[k]);
    for (int k = 0; k < 3; ++k) w.putF64(160 + 8 * k, rec.values[k]);
    w.putI32(184, rec.settings.setting1);
    w.putI32(188, rec.settings.setting2);
    for (int k = 0; k < 3; ++k) w.putF64(192 + 8 * k, rec.settings.markSizes[k]);
    for (int k = 0; k < 7; ++k) w.putI32(216 + 4 * k, rec.words[k]);
    return encodeTextRecordAt(rec.text, w, DimensionTextOffset) && w.ok();
}

bool decodeRecord(RecordReader& r, DimensionItem& rec, TextRecordCounts* counts) {
    if (!r.ok() || !r.has(0, DimensionItemFileSize)) {
        r.fail();
        return false;
    }
    ItemHeader header;
    PropertyBlock props;
    Point3D points[4];
    double values[3];
    DimensionSettings settings;
    std::int32_t words[7];
    getItemHeader(r, 0, header);
    getPropertyBlock(r, 40, props);
    for (int k = 0; k < 4; ++k) r.getPoint3(64 + 24 * k, points[k]);
    for (int k = 0; k < 3; ++k) values[k] = r.getF64(160 + 8 * k);
    settings.setting1 = r.getI32(184);
    settings.setting2 = r.getI32(188);
    for (int k = 0; k < 3; ++k) settings.markSizes[k] = r.getF64(192 + 8 * k);
    for (int k = 0; k < 7; ++k) words[k] = r.getI32(216 + 4 * k);
    if (!r.ok()) return false;
    // The text part last: it changes the record only when it decodes.
    DBText& text = rec.text;
    if (!decodeTextRecordAt(r, DimensionTextOffset, text, counts)) return false;
    rec.header = header;
    rec.props = props;
    for (int k = 0; k < 4; ++k) rec.points[k] = points[k];
    for (int k = 0; k < 3; ++k) rec.values[k] = values[k];
    rec.settings = settings;
    for (int k = 0; k < 7; ++k) rec.words[k] = words[k];
    return true;
}
