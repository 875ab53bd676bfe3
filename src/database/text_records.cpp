/*
 * Translates text and dimension records between memory and their fixed-size file images, one field
 * at a time at explicit byte offsets. The encoders check that the image fits, clear it and then
 * write the fields; the decoders read into local values and hand them over only once the reader is
 * still ok. A dimension passes its embedded text through the same text codec as a standalone text,
 * at a different offset. Box and font have their own helper pairs, which do no bounds checks
 * themselves.
 */
#include "database/text_records.h"

#include "records/item_codecs.h"

// The argument only selects the overload. The size is that of the fixed image, so the characters
// and line entries stored after a text are not counted.
std::size_t recordFileSize(const DBText&) { return TextRecordFileSize; }
std::size_t recordFileSize(const DimensionRecord&) { return DimensionRecordFileSize; }

void putDBox(RecordWriter& w, std::size_t off, const DBox& box) {
    w.putF64(off + 0, box.x);
    w.putF64(off + 8, box.y);
    w.putF64(off + 16, box.width);
    w.putF64(off + 24, box.height);
    w.putF64(off + 32, box.angle);
    // Each corner takes 16 bytes, so the four fill box offsets 40 to 103 and the alignment follows
    // at 104.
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
    // The corners are taken as stored, not recalculated from reference point, size and angle.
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
    // Has to come after the clearing above, which would otherwise wipe the name. A face of 5
    // characters fills font offsets 16 to 20 and leaves 21 to 47 zero.
    w.putBytes(off + 16, font.face, len);
    w.putU32(off + 48, font.style);
    w.putZero(off + 52, 4);
}

void getDFont(RecordReader& r, std::size_t off, DFont& font) {
    font.height = r.getF64(off + 0);
    font.alignment = r.getI32(off + 8);
    font.reserved = r.getI32(off + 12);
    r.getBytes(off + 16, font.face, 32);
    // All 32 bytes come from the file and may hold no terminator, so the last one is forced to
    // zero.
    font.face[31] = 0;
    font.style = r.getU32(off + 48);
}

bool encodeTextRecordAt(const DBText& rec, RecordWriter& w, std::size_t off) {
    // Testing off against the size first keeps the unsigned subtraction from wrapping. A text at
    // 248 in a 512-byte image has exactly the 264 bytes it needs.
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
    // The single puts are not checked; the writer's state after the last one decides the result.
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
    // Marks the reader itself as failed, so the check below rejects the record and the caller sees
    // the failure on the reader too.
    if (c.stringLength > c.stringCapacity) r.fail();
    if (!r.ok()) return false;
    rec.header = header;
    rec.props = props;
    rec.box = box;
    rec.font = font;
    // Filled in only on success; a caller that passes null does without the counts.
    if (counts) *counts = c;
    return true;
}

bool encodeRecord(const DBText& rec, RecordWriter& w) { return encodeTextRecordAt(rec, w, 0); }

bool decodeRecord(RecordReader& r, DBText& rec, TextRecordCounts* counts) {
    return decodeTextRecordAt(r, 0, rec, counts);
}

// Leaves the first 64 bytes, which belong to header and properties, and the word at 244 untouched.
void putDimensionFields(RecordWriter& w, std::size_t off, const DimensionRecord& rec) {
    w.putPoint3(off + 64, rec.p1);
    w.putPoint3(off + 88, rec.p2);
    w.putPoint3(off + 112, rec.p3);
    w.putPoint3(off + 136, rec.p4);
    w.putF64(off + 160, rec.radius);
    w.putF64(off + 168, rec.startAngle);
    w.putF64(off + 176, rec.endAngle);
    w.putI32(off + 184, rec.witnessMode);
    w.putI32(off + 188, rec.witnessColour);
    w.putF64(off + 192, rec.witnessLength);
    w.putF64(off + 200, rec.witnessGap);
    w.putF64(off + 208, rec.markerSize);
    w.putI32(off + 216, rec.markerColour);
    w.putI32(off + 220, rec.markerKind);
    w.putI32(off + 224, rec.reserved1);
    w.putI32(off + 228, rec.lengthUnitCode);
    w.putI32(off + 232, rec.angleUnitCode);
    w.putI32(off + 236, rec.lineColour);
    w.putI32(off + 240, rec.state);
}

void getDimensionFields(RecordReader& r, std::size_t off, DimensionRecord& rec) {
    r.getPoint3(off + 64, rec.p1);
    r.getPoint3(off + 88, rec.p2);
    r.getPoint3(off + 112, rec.p3);
    r.getPoint3(off + 136, rec.p4);
    rec.radius = r.getF64(off + 160);
    rec.startAngle = r.getF64(off + 168);
    rec.endAngle = r.getF64(off + 176);
    rec.witnessMode = r.getI32(off + 184);
    rec.witnessColour = r.getI32(off + 188);
    rec.witnessLength = r.getF64(off + 192);
    rec.witnessGap = r.getF64(off + 200);
    rec.markerSize = r.getF64(off + 208);
    rec.markerColour = r.getI32(off + 216);
    rec.markerKind = r.getI32(off + 220);
    rec.reserved1 = r.getI32(off + 224);
    rec.lengthUnitCode = r.getI32(off + 228);
    rec.angleUnitCode = r.getI32(off + 232);
    rec.lineColour = r.getI32(off + 236);
    rec.state = r.getI32(off + 240);
}

bool encodeRecord(const DimensionRecord& rec, RecordWriter& w) {
    if (!w.ok() || w.size() < DimensionRecordFileSize) return false;
    // Also supplies the zeros at 244 to 247, which no later put writes.
    w.putZero(0, DimensionRecordFileSize);
    putItemHeader(w, 0, rec.header);
    putPropertyBlock(w, 40, rec.props);
    putDimensionFields(w, 0, rec);
    return encodeTextRecordAt(rec.text, w, DimensionTextOffset) && w.ok();
}

bool decodeRecord(RecordReader& r, DimensionRecord& rec, TextRecordCounts* counts) {
    if (!r.ok() || !r.has(0, DimensionRecordFileSize)) {
        r.fail();
        return false;
    }
    // The fixed fields go to a scratch record first: the record changes
    // only when the whole dimension decodes.
    DimensionRecord fields;
    getItemHeader(r, 0, fields.header);
    getPropertyBlock(r, 40, fields.props);
    getDimensionFields(r, 0, fields);
    if (!r.ok()) return false;
    // The text part last: it changes the record only when it decodes.
    DBText& text = rec.text;
    if (!decodeTextRecordAt(r, DimensionTextOffset, text, counts)) return false;
    // Copies field by field because assigning the whole scratch record would replace the text just
    // decoded with an empty one. The scratch reserved2 was never read, so it arrives as 0.
    copyDimensionFields(rec, fields);
    return true;
}
