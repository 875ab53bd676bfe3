#include "geometry/dimension_helpers.h"

#include "database/item_codecs.h"

DimensionItem* copyDimensionItem(DimensionItem* dst, const DimensionItem* src) {
    if (!dst || !src || dst == src) return dst;
    dst->header = src->header;
    dst->props = src->props;
    for (int k = 0; k < 4; ++k) dst->points[k] = src->points[k];
    for (int k = 0; k < 3; ++k) dst->values[k] = src->values[k];
    dst->settings = src->settings;
    for (int k = 0; k < 7; ++k) dst->words[k] = src->words[k];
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
    dst->text.text = src->text.text;
    dst->text.box = src->text.box;
    dst->text.font = src->text.font;
    // An empty source line list must leave the copy without lines too.
    if (src->text.lines.count <= 0)
        dst->text.lines.clear();
    else
        dst->text.lines = src->text.lines;
    return dst;
}

void expandDimensionDefaults(DimensionItem* record, const DimensionDefaults* compact) {
    if (!record || !compact) return;
    record->header = compact->header;
    record->props = compact->props;
    record->settings = compact->settings;
    for (int k = 0; k < 6; ++k) record->words[k] = compact->words[k];
    record->text.header = compact->textHeader;
    record->text.props = compact->textProps;
    record->text.box = compact->box;
    record->text.font = compact->font;
    for (int k = 0; k < 4; ++k) record->points[k] = Point3D{};
    record->values[0] = 0.0;
    record->text.box.valid = 0;
    record->text.box.calcCorners();
}

void compactDimensionDefaults(const DimensionItem* record, DimensionDefaults* compact) {
    if (!record || !compact) return;
    compact->header = record->header;
    compact->props = record->props;
    compact->settings = record->settings;
    for (int k = 0; k < 6; ++k) compact->words[k] = record->words[k];
    compact->textHeader = record->text.header;
    compact->textProps = record->text.props;
    compact->box = record->text.box;
    compact->font = record->text.font;
}

int getDimensionMode(const DimensionItem* record) {
    if (!record) return 1;
    const int a = record->text.box.alignment;
    if (a >= 256 && a <= 258) return 2;
    if (a >= 0 && a <= 2) return 3;
    return 1;
}

void setDimensionMode(DimensionItem* record, int mode) {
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
    record->text.box.valid = 0;
}

std::size_t recordFileSize(const DimensionDefaults&) { return DimensionDefaultsFileSize; }

bool encodeRecord(const DimensionDefaults& rec, RecordWriter& w) {
    if (!w.ok() || w.size() < DimensionDefaultsFileSize) return false;
    w.putZero(0, DimensionDefaultsFileSize);
    putItemHeader(w, 0, rec.header);
    putPropertyBlock(w, 40, rec.props);
    w.putI32(64, rec.settings.setting1);
    w.putI32(68, rec.settings.setting2);
    for (int k = 0; k < 3; ++k) w.putF64(72 + 8 * k, rec.settings.markSizes[k]);
    for (int k = 0; k < 6; ++k) w.putI32(96 + 4 * k, rec.words[k]);
    putItemHeader(w, 120, rec.textHeader);
    putPropertyBlock(w, 160, rec.textProps);
    putDBox(w, 184, rec.box);
    putDFont(w, 296, rec.font);
    return w.ok();
}

bool decodeRecord(RecordReader& r, DimensionDefaults& rec) {
    if (!r.ok() || !r.has(0, DimensionDefaultsFileSize)) {
        r.fail();
        return false;
    }
    DimensionDefaults d;
    getItemHeader(r, 0, d.header);
    getPropertyBlock(r, 40, d.props);
    d.settings.setting1 = r.getI32(64);
    d.settings.setting2 = r.getI32(68);
    for (int k = 0; k < 3; ++k) d.settings.markSizes[k] = r.getF64(72 + 8 * k);
    for (int k = 0; k < 6; ++k) d.words[k] = r.getI32(96 + 4 * k);
    getItemHeader(r, 120, d.textHeader);
    getPropertyBlock(r, 160, d.textProps);
    getDBox(r, 184, d.box);
    getDFont(r, 296, d.font);
    if (!r.ok()) return false;
    rec = d;
    return true;
}
