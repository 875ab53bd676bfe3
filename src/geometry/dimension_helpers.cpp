/*
 * Copies dimension records, converts them to and from the document's compact defaults, and stores
 * those defaults as a fixed-size file record. Expanding and compacting share copyDimensionSettings
 * and handle the text's header, properties, box and font themselves. The mode functions read and
 * write only the alignment of the text box. Encoding and decoding use the same byte offsets, so a
 * change to one must be made in the other.
 */
#include "geometry/dimension_helpers.h"

#include "records/item_codecs.h"

DimensionRecord* copyDimensionRecord(DimensionRecord* dst, const DimensionRecord* src) {
    // A self-copy returns at once, as does a null on either side; the caller gets dst back, which
    // may be null.
    if (!dst || !src || dst == src) return dst;
    copyDimensionFields(*dst, *src);
    dst->text.header = src->text.header;
    dst->text.props = src->text.props;
    if (!dst->text.text.isValid() || !dst->text.lines.block.data) {
        // A released text part starts again from an empty string, box, font
        // and line list.
        dst->text.text = DString();
        dst->text.box = DBox();
        dst->text.font = DFont();
        dst->text.lines = DLineBreaker();
    }
    // A dimension text holds at most 255 characters: a longer one (from a
    // damaged file or an import) is cut, never copied past that.
    const bool cut = src->text.text.length - 1 > kDimensionTextChars;
    // The stored length counts one more than the characters, so length 256 (255 characters) is
    // copied whole and length 257 is cut.
    if (cut)
        dst->text.text.assignN(src->text.text.text(), kDimensionTextChars);
    else
        dst->text.text = src->text.text;
    dst->text.box = src->text.box;
    dst->text.font = src->text.font;
    // An empty source line list must leave the copy without lines too; the
    // lines of a cut text reach past it, so they wait for the next layout.
    if (src->text.lines.count <= 0 || cut)
        dst->text.lines.clear();
    else
        dst->text.lines = src->text.lines;
    return dst;
}

// The record's own string and line list are left alone, so new defaults can be applied to a record
// that already has its text.
void expandDimensionDefaults(DimensionRecord* record, const DimensionDefaults* compact) {
    if (!record || !compact) return;
    record->header = compact->header;
    record->props = compact->props;
    copyDimensionSettings(*record, *compact);
    record->text.header = compact->textHeader;
    record->text.props = compact->textProps;
    record->text.box = compact->box;
    record->text.font = compact->font;
    // The compact form carries no definition points and no radius, so values left from an earlier
    // use of the record are reset here.
    record->p1 = record->p2 = record->p3 = record->p4 = Point3D{};
    record->radius = 0.0;
    // This must follow the box assignment above, which would otherwise bring back the valid mark
    // of the compact box.
    record->text.box.valid = 0;
    record->text.box.calcCorners();
}

// Definition points, radius, string and lines are not carried over, so compacting and then
// expanding into a fresh record does not restore them.
void compactDimensionDefaults(const DimensionRecord* record, DimensionDefaults* compact) {
    if (!record || !compact) return;
    compact->header = record->header;
    compact->props = record->props;
    copyDimensionSettings(*compact, *record);
    compact->textHeader = record->text.header;
    compact->textProps = record->text.props;
    compact->box = record->text.box;
    compact->font = record->text.font;
}

int getDimensionMode(const DimensionRecord* record) {
    if (!record) return 1;
    const int a = record->text.box.alignment;
    if (a >= 256 && a <= 258) return 2;
    if (a >= 0 && a <= 2) return 3;
    return 1;
}

// Each alignment written here falls in the range getDimensionMode maps to the same mode: 257 lies
// in 256 to 258 and 1 in 0 to 2, while 513 is outside both and reads back as 1.
void setDimensionMode(DimensionRecord* record, int mode) {
    if (!record) return;
    int alignment;
    switch (mode) {
    case 1:
        alignment = 513;
        break;
    case 2:
        alignment = 257;
        break;
    case 3:
        alignment = 1;
        break;
    default:
        return;
    }
    record->text.box.alignment = alignment;
    // The corners belong to the old alignment; they are only marked invalid here, not recomputed.
    record->text.box.valid = 0;
}

std::size_t recordFileSize(const DimensionDefaults&) { return DimensionDefaultsFileSize; }

// The space is checked before the first write, so a writer that is too small gets no partial
// record.
bool encodeRecord(const DimensionDefaults& rec, RecordWriter& w) {
    if (!w.ok() || w.size() < DimensionDefaultsFileSize) return false;
    w.putZero(0, DimensionDefaultsFileSize);
    putItemHeader(w, 0, rec.header);
    putPropertyBlock(w, 40, rec.props);
    w.putI32(64, rec.witnessMode);
    w.putI32(68, rec.witnessColour);
    w.putF64(72, rec.witnessLength);
    w.putF64(80, rec.witnessGap);
    w.putF64(88, rec.markerSize);
    w.putI32(96, rec.markerColour);
    w.putI32(100, rec.markerKind);
    w.putI32(104, rec.reserved1);
    w.putI32(108, rec.lengthUnitCode);
    w.putI32(112, rec.angleUnitCode);
    w.putI32(116, rec.lineColour);
    // The text part starts at 120, straight after the last setting at 116, and the font at 296
    // fills the record up to byte 352.
    putItemHeader(w, 120, rec.textHeader);
    putPropertyBlock(w, 160, rec.textProps);
    putDBox(w, 184, rec.box);
    putDFont(w, 296, rec.font);
    return w.ok();
}

bool decodeRecord(RecordReader& r, DimensionDefaults& rec) {
    if (!r.ok() || !r.has(0, DimensionDefaultsFileSize)) {
        // Marks the reader as failed too, so a caller that checks only the reader also sees the
        // short record.
        r.fail();
        return false;
    }
    // Decoding goes into a local record, and rec is assigned only after every read succeeded; on
    // failure it keeps its old contents.
    DimensionDefaults d;
    getItemHeader(r, 0, d.header);
    getPropertyBlock(r, 40, d.props);
    d.witnessMode = r.getI32(64);
    d.witnessColour = r.getI32(68);
    d.witnessLength = r.getF64(72);
    d.witnessGap = r.getF64(80);
    d.markerSize = r.getF64(88);
    d.markerColour = r.getI32(96);
    d.markerKind = r.getI32(100);
    d.reserved1 = r.getI32(104);
    d.lengthUnitCode = r.getI32(108);
    d.angleUnitCode = r.getI32(112);
    d.lineColour = r.getI32(116);
    getItemHeader(r, 120, d.textHeader);
    getPropertyBlock(r, 160, d.textProps);
    getDBox(r, 184, d.box);
    getDFont(r, 296, d.font);
    if (!r.ok()) return false;
    rec = d;
    return true;
}
