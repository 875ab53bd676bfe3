// Conversions shared by the readers of the item defaults, the item tables
// and the blocks: the old 24- and 32-byte item headers, the old text layout,
// the older dimension records and the fields of the current text and
// dimension images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/item_codecs.h"
#include "records/record_codec.h"
#include "database/text_records.h"

// The version of a record type: 0 for T, 1 for 100 + T, 2 for 200 + T, ...
inline int recordVersion(std::int16_t type) { return type / 100; }
// Bytes an old item header (version 0 or 1) is shorter than the current one.
inline std::size_t oldHeaderShortfall(int version) { return version == 0 ? 16 : 8; }

// The current 40-byte header from an old one (version 0 or 1) at the start
// of the source, written over the header in the writer, whose bytes 12-15
// and 36-39 stay.
void convertOldHeaderInto(RecordReader& src, int version, RecordWriter& w);

// Turns an old record (version 0 or 1) into the current file layout of
// `rec`: kind, state and serial as they were, the two old words into the
// owner and link words, item id 0, the tile mask all set (version 0) or
// copied (version 1), the bytes the old header lacks kept from `rec`, and the
// body moved up behind the 40-byte header.
template <class T>
std::vector<std::uint8_t> convertOldItemHeader(RecordReader& src, int version, const T& rec) {
    const std::size_t size = recordFileSize(rec);
    std::vector<std::uint8_t> out(size);
    RecordWriter w(out.data(), size, src.order());
    encodeRecord(rec, w);
    convertOldHeaderInto(src, version, w);
    src.getBytes(40 - oldHeaderShortfall(version), out.data() + 40, size - 40);
    return out;
}

// The same for a nested record whose item header follows its 8-byte
// opening: the old form (version 0 or 1) becomes `currentSize` bytes in the
// layout of the current form, opening included.
std::vector<std::uint8_t> upgradeOldSubRecord(RecordReader& src, int version, std::size_t currentSize);

// The old text layouts (712 bytes for version 0, 720 for version 1): header,
// property block, a box rebuilt from the stored reference point, angle and
// corners, and a new font of the stored height and alignment.  Without
// keepText the string comes from the record and is broken into lines again.
void convertOldTextRecord(RecordReader& src, int version, DBText& text, bool keepText);
inline constexpr std::int32_t kOldTextSizes[2] = {712, 720};

// The fields of a 272-byte text image that every text reader takes: header,
// property block, box (its corners recomputed) and font.
void takeTextImage(RecordReader& r, DBText& text);
// Makes the text empty when its string is not valid (a zero-filled or
// released slot).
void makeTextValid(DBText& text);

// The fields of the 256-byte head of a current dimension (types 320 and
// 330): everything but the text.
void takeDimensionImage(RecordReader& r, DimensionRecord& d);
// A dimension of the versions 0 to 2 (304, 312 or 320 bytes), which carry
// the text's height, one property word and the dimension mode in fields of
// their own and no text record.
bool convertOldDimension(RecordReader& src, int version, DimensionRecord& d);
inline constexpr std::int32_t kDimensionOldSizes[3] = {304, 312, 320};
