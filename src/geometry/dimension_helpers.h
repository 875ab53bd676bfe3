// Helpers of the 512-byte dimension record: its deep copy, the conversion to
// and from the document's compact dimension defaults, and the dimension mode
// kept in the alignment of its text box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/record_codec.h"
#include "database/text_records.h"

// The document's compact dimension defaults (352 bytes in the file).  Each
// part lands at the given offset of the full dimension record.
struct DimensionDefaults {
    ItemHeader header;             // record offset 0
    PropertyBlock props;           // 40
    std::int32_t witnessMode = 0;  // 184
    std::int32_t witnessColour = 0;
    double witnessLength = 0.0;
    double witnessGap = 0.0;
    double markerSize = 0.0;
    std::int32_t markerColour = 0;  // 216
    std::int32_t markerKind = 0;
    std::int32_t reserved1 = 0;
    std::int32_t lengthUnitCode = 0;
    std::int32_t angleUnitCode = 0;
    std::int32_t lineColour = 0;  // the layout state is not kept
    ItemHeader textHeader;        // 248
    PropertyBlock textProps;      // 288
    DBox box;                     // 328
    DFont font;                   // 440
};

constexpr std::size_t DimensionDefaultsFileSize = 352;

// The most characters a dimension text holds.
inline constexpr int kDimensionTextChars = 255;

// Deep copy: every field before the text, the text's header and property
// block, then the string (deep, cut to kDimensionTextChars), box, font and
// line list.  Returns dst; nothing happens when both are the same record.
DimensionRecord* copyDimensionRecord(DimensionRecord* dst, const DimensionRecord* src);
// Fills the record from the compact defaults, clears the definition points
// and the first double, and recomputes the text box corners (the box is
// invalidated first).  The record's string and line list stay.
void expandDimensionDefaults(DimensionRecord* record, const DimensionDefaults* compact);
// Writes the compact defaults from the record.
void compactDimensionDefaults(const DimensionRecord* record, DimensionDefaults* compact);
// 2 for a text alignment of 256 to 258, 3 for 0 to 2, otherwise 1.
int getDimensionMode(const DimensionRecord* record);
// Alignment 513 for mode 1, 257 for mode 2, 1 for mode 3, and the box marked
// invalid; other modes change nothing.
void setDimensionMode(DimensionRecord* record, int mode);

bool encodeRecord(const DimensionDefaults& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, DimensionDefaults& rec);
std::size_t recordFileSize(const DimensionDefaults&);
