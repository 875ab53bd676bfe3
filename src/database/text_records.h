// The text record (kinds 6 and 21, a DBText) and the dimension record (kinds
// 15 and 16, which embeds a complete text record), with their file codecs.
//
// The characters of a text and its laid-out lines are not part of the fixed
// record: the document file stores them after it.  The text codec writes the
// string's capacity and length and the line count in their fields (the
// buffer words and lock counts as 0) and hands them back on decoding, checked,
// so that the reader can read the payload that follows; the decoder leaves the
// string and the line list of the record as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "records/item_records.h"
#include "records/record_codec.h"
#include "database/text_item.h"

constexpr std::size_t TextRecordFileSize = 264;
constexpr std::size_t DimensionRecordFileSize = 512;
constexpr std::size_t DBoxFileSize = 112;
constexpr std::size_t DFontFileSize = 56;
// Offset of the embedded text record in a dimension record.
constexpr std::size_t DimensionTextOffset = 248;

// Kinds 15 and 16: 512 bytes in the file, the first 248 bytes in the order
// and widths of the fields below, then the embedded text record.
struct DimensionRecord {
    ItemHeader header;
    PropertyBlock props;
    Point3D p1;  // first dimension line end
    Point3D p2;  // second dimension line end
    Point3D p3;  // first measured point, or the centre of a radius or angle
    Point3D p4;  // second measured point
    double radius = 0.0;
    double startAngle = 0.0;  // degrees
    double endAngle = 0.0;    // degrees, counter-clockwise from startAngle
    std::int32_t witnessMode = 0;
    std::int32_t witnessColour = 0;
    double witnessLength = 0.0;
    double witnessGap = 0.0;
    double markerSize = 0.0;
    std::int32_t markerColour = 0;
    std::int32_t markerKind = 0;
    std::int32_t reserved1 = 0;
    std::int32_t lengthUnitCode = 0;
    std::int32_t angleUnitCode = 0;
    std::int32_t lineColour = 0;
    std::int32_t state = 0;  // layout bits
    std::int32_t reserved2 = 0;
    DBText text;  // the dimension text
};
static_assert(offsetof(DimensionRecord, p1) == 64);
static_assert(offsetof(DimensionRecord, radius) == 160);
static_assert(offsetof(DimensionRecord, witnessMode) == 184);
static_assert(offsetof(DimensionRecord, markerSize) == 208);
static_assert(offsetof(DimensionRecord, markerKind) == 220);
static_assert(offsetof(DimensionRecord, state) == 240);
static_assert(offsetof(DimensionRecord, text) == DimensionTextOffset);

// The four points, for walks that treat them alike.
inline std::array<Point3D*, 4> dimensionPoints(DimensionRecord& d) { return {&d.p1, &d.p2, &d.p3, &d.p4}; }

// Copies the witness line, marker, unit and line colour settings between
// dimension records or a record and the compact defaults.
template <typename To, typename From>
void copyDimensionSettings(To& dst, const From& src) {
    dst.witnessMode = src.witnessMode;
    dst.witnessColour = src.witnessColour;
    dst.witnessLength = src.witnessLength;
    dst.witnessGap = src.witnessGap;
    dst.markerSize = src.markerSize;
    dst.markerColour = src.markerColour;
    dst.markerKind = src.markerKind;
    dst.reserved1 = src.reserved1;
    dst.lengthUnitCode = src.lengthUnitCode;
    dst.angleUnitCode = src.angleUnitCode;
    dst.lineColour = src.lineColour;
}

// Copies every field before the embedded text (the first 248 bytes).
inline void copyDimensionFields(DimensionRecord& dst, const DimensionRecord& src) {
    dst.header = src.header;
    dst.props = src.props;
    dst.p1 = src.p1;
    dst.p2 = src.p2;
    dst.p3 = src.p3;
    dst.p4 = src.p4;
    dst.radius = src.radius;
    dst.startAngle = src.startAngle;
    dst.endAngle = src.endAngle;
    copyDimensionSettings(dst, src);
    dst.state = src.state;
    dst.reserved2 = src.reserved2;
}

// Sizes of the text payload that follows a text record in the file.
struct TextRecordCounts {
    std::int32_t stringCapacity = 0;
    std::int32_t stringLength = 0;  // characters + 1
    std::int32_t lineCount = 0;
};

void putDBox(RecordWriter& w, std::size_t off, const DBox& box);
void getDBox(RecordReader& r, std::size_t off, DBox& box);
void putDFont(RecordWriter& w, std::size_t off, const DFont& font);
void getDFont(RecordReader& r, std::size_t off, DFont& font);

// The text record at `off` of the writer or reader.
bool encodeTextRecordAt(const DBText& rec, RecordWriter& w, std::size_t off);
bool decodeTextRecordAt(RecordReader& r, std::size_t off, DBText& rec, TextRecordCounts* counts);

bool encodeRecord(const DBText& rec, RecordWriter& w);
// Fails for negative counts or a string length above its capacity.
bool decodeRecord(RecordReader& r, DBText& rec, TextRecordCounts* counts = nullptr);
// The dimension fields from the first point to the layout state (record
// offsets 64 to 243), placed relative to a record that starts at `off`.
void putDimensionFields(RecordWriter& w, std::size_t off, const DimensionRecord& rec);
void getDimensionFields(RecordReader& r, std::size_t off, DimensionRecord& rec);
bool encodeRecord(const DimensionRecord& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, DimensionRecord& rec, TextRecordCounts* counts = nullptr);
std::size_t recordFileSize(const DBText&);
std::size_t recordFileSize(const DimensionRecord&);
