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

#include <cstddef>
#include <cstdint>

#include "database/item_records.h"
#include "database/record_codec.h"
#include "platform/text_item.h"

constexpr std::size_t TextRecordFileSize = 264;
constexpr std::size_t DimensionItemFileSize = 512;
constexpr std::size_t DBoxFileSize = 112;
constexpr std::size_t DFontFileSize = 56;
// Offset of the embedded text record in a dimension record.
constexpr std::size_t DimensionTextOffset = 248;

// Two int32 settings, then the three mark sizes (the last is the arrow size).
struct DimensionSettings {
    std::int32_t setting1 = 0;
    std::int32_t setting2 = 0;
    double markSizes[3] = {0.0, 0.0, 0.0};
};
static_assert(sizeof(DimensionSettings) == 32);

// Kinds 15 and 16: 512 bytes in the file.
struct DimensionItem {
    ItemHeader header;
    PropertyBlock props;
    Point3D points[4];  // the four definition points
    double values[3] = {0.0, 0.0, 0.0};
    DimensionSettings settings;
    std::int32_t words[7] = {0, 0, 0, 0, 0, 0, 0};  // the second is the arrow kind
    DBText text;                                    // the dimension text
};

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
bool encodeRecord(const DimensionItem& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, DimensionItem& rec, TextRecordCounts* counts = nullptr);
std::size_t recordFileSize(const DBText&);
std::size_t recordFileSize(const DimensionItem&);
