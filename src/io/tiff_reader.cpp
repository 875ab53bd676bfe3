/*
 * Turns the bytes of the open global file into a TiffImage that is ready for row decoding.
 * readImageDirectory drives the work: it resets the image to defaults, reads the 12-byte entries,
 * widens their values to 32-bit words, converts them to the type their slot is held as, then
 * checks the whole and sizes the buffers. File reads pass through readTiffBytes, which compares
 * them with the file length first. That length is shared state, taken once while a
 * TiffFileMeasured lives. readTiffIfdChain is a separate pass that checks directories without
 * building an image.
 */
#include "io/tiff_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "platform/file_object.h"

using namespace tiff_code;

namespace {

// One read moves at most this many bytes.
constexpr std::uint64_t kReadPiece = 32768;
// The directory check reads at most this many bytes of an entry's values.
constexpr std::uint32_t kCheckValueBytes = 2000;
constexpr std::uint32_t kMaxSide = 65535;
constexpr std::uint32_t kAllBits = 0xFFFFFFFFu;

// The position in kSlots is the TiffSlot number, so the table and the slot constants have to stay
// in the same order; held is the type TypeConvert brings a field to before it is stored.
struct SlotTag {
    std::uint16_t tag;
    std::uint16_t held;
};

// The recognised tags in slot order with the type each is held as; tag 0
// marks the two slots that are never used.
constexpr SlotTag kSlots[kTiffSlotCount] = {
    {254, kTiffLong},
    {256, kTiffShort},
    {257, kTiffShort},
    {258, kTiffShort},
    {259, kTiffShort},
    {262, kTiffShort},
    {273, kTiffLong},
    {277, kTiffShort},
    {278, kTiffShort},
    {279, kTiffLong},
    {282, kTiffFloat},
    {283, kTiffFloat},
    {284, kTiffShort},
    {290, kTiffShort},
    {291, kTiffShort},
    {296, kTiffShort},
    {0, 0},
    {317, kTiffShort},
    {0, 0},
    {292, kTiffLong},
    {293, kTiffLong},
    {266, kTiffShort},
    {320, kTiffShort},
    {338, kTiffShort},
    {322, kTiffShort},
    {323, kTiffShort},
    {324, kTiffLong},
    {325, kTiffLong},
};

// The length a TiffFileMeasured took (-1 while none lives).
std::int64_t measuredLength = -1;

// A closed file counts as empty, which makes the range tests refuse any read of at least one byte.
std::uint64_t fileLength() {
    if (measuredLength >= 0) return static_cast<std::uint64_t>(measuredLength);
    BinFile& f = globalFile();
    return f.isOpen() ? static_cast<std::uint64_t>(f.size()) : 0;
}

std::uint32_t get16(const std::uint8_t* p, std::uint16_t order) {
    return order == kTiffMotorola ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

// The top byte is widened to unsigned before the shift, since 0x80 or more moved up by 24 would
// not fit an int. Bytes 00 00 01 00 give 256 in Motorola order and 65536 in Intel order.
std::uint32_t get32(const std::uint8_t* p, std::uint16_t order) {
    if (order == kTiffMotorola) return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    return static_cast<std::uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

// Values of the type from raw bytes in the file's order; a RATIONAL takes
// two words (numerator, denominator).
void decodeValues(const std::uint8_t* raw, std::uint32_t count, std::uint16_t type, std::uint16_t order,
                  std::vector<std::uint32_t>& out) {
    // All types end up as 32-bit words: small ones are widened without sign, a FLOAT keeps its bit
    // pattern, and value i of a RATIONAL sits at words 2i and 2i + 1. The caller has ruled out
    // types of size 0 and made sure raw holds count values.
    const int size = tiffTypeSize(type);
    out.clear();
    out.reserve(type == kTiffRational ? 2ull * count : count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = raw + static_cast<std::uint64_t>(i) * size;
        if (size == 1) {
            out.push_back(p[0]);
        } else if (size == 2) {
            out.push_back(get16(p, order));
        } else if (size == 4) {
            out.push_back(get32(p, order));
        } else {
            out.push_back(get32(p, order));
            out.push_back(get32(p + 4, order));
        }
    }
}

bool validOrder(std::uint16_t order) { return order == kTiffIntel || order == kTiffMotorola; }

std::int16_t readEntryCount(std::uint16_t byteOrder, std::uint64_t offset, std::uint32_t& count) {
    std::uint8_t b[2];
    if (readTiffBytes(offset, 2, b) != kOk) return kReadFailure;
    count = get16(b, byteOrder);
    return kOk;
}

// Reads the first values of an entry as the directory check does.
std::int16_t checkEntryValues(std::uint16_t byteOrder, const TiffEntry& e) {
    const int size = tiffTypeSize(e.type);
    if (size == 0) return kUnknownType;
    const std::uint64_t total = static_cast<std::uint64_t>(size) * e.count;
    if (total <= 4) return kOk;
    // Long tables are sampled: 2000 bytes are 1000 SHORTs, 500 LONGs or 250 RATIONALs.
    const std::uint32_t count = std::min<std::uint32_t>(e.count, kCheckValueBytes / size);
    std::vector<std::uint32_t> values;
    return readTiffValues(byteOrder, get32(e.valueField, byteOrder), count, e.type, values);
}

// Gives a slot one usable value while present stays false, so a default can be told from a value
// the file had.
void setDefault(TiffImage& image, TiffSlot slot, std::uint32_t value) {
    TiffField& f = image.fields[slot];
    f.present = false;
    f.tag = kSlots[slot].tag;
    f.type = kSlots[slot].held;
    f.count = 1;
    f.values.assign(1, value);
}

void initTiffImage(TiffImage& image) {
    CloseImag(image);
    image = TiffImage{};
    setDefault(image, kSlotBitsPerSample, 1);
    setDefault(image, kSlotSamplesPerPixel, 1);
    setDefault(image, kSlotCompression, kCompressionNone);
    setDefault(image, kSlotPhotometric, 0);
    // All bits set means one strip for the whole image; checkTiffImage cuts it down to the image's
    // length.
    setDefault(image, kSlotRowsPerStrip, kAllBits);
    setDefault(image, kSlotPredictor, 1);
    setDefault(image, kSlotFillOrder, 1);
    setDefault(image, kSlotGroup3Options, 0);
    setDefault(image, kSlotGroup4Options, 0);
}

std::uint32_t ceilDiv(std::uint32_t a, std::uint32_t b) {
    // Added in 64 bits, because a + b - 1 can pass 32 bits; b must not be zero. 100 rows in strips
    // of 32 give 4.
    return static_cast<std::uint32_t>((std::uint64_t{a} + b - 1) / b);
}

// Checks 11 and 12 of the image check: the tile or strip tables against the
// image's sizes; a single tile or strip without byte counts gets one made up.
std::int16_t checkTiles(TiffImage& image) {
    if (!image.has(kSlotTileWidth)) return kNoWidth;
    if (!image.has(kSlotTileLength)) return kNoLength;
    const std::uint32_t tw = image.value(kSlotTileWidth), tl = image.value(kSlotTileLength);
    if (tw == 0) return kZeroWidth;
    if (tl == 0) return kZeroLength;
    const std::uint64_t tiles = std::uint64_t{ceilDiv(image.width(), tw)} * ceilDiv(image.length(), tl);
    image.usable = false;
    if (tiles != image.field(kSlotTileOffsets).count) return kOffsetsCount;
    if (!image.has(kSlotTileByteCounts)) {
        // More tiles than one without byte counts is no error here, but usable is still false and
        // readImageDirectory turns that into kNotDecodable.
        if (tiles != 1) return kOk;
        TiffField& f = image.fields[kSlotTileByteCounts];
        const std::uint64_t bits = std::uint64_t{image.bitsPerSample()} * image.samplesPerPixel() *
                                   image.width() * image.length() / 8;
        setDefault(image, kSlotTileByteCounts,
                   static_cast<std::uint32_t>(std::min<std::uint64_t>(bits, kAllBits)));
        // setDefault cleared the flag, and largestByteCount refuses a field that is not present.
        f.present = true;
    }
    if (image.field(kSlotTileByteCounts).count != tiles) return kByteCountsCount;
    image.stripCount = static_cast<std::uint32_t>(tiles);
    image.usable = true;
    return kOk;
}

// Needs rows per strip already limited and rowBytes already set, both done by checkTiffImage just
// before. As with tiles, several strips without byte counts give kOk with usable left false.
std::int16_t checkStrips(TiffImage& image) {
    const std::uint32_t rps = image.value(kSlotRowsPerStrip);
    image.usable = false;
    if (rps == 0) return kZeroRowsPerStrip;
    const std::uint32_t strips = ceilDiv(image.length(), rps);
    if (strips != image.field(kSlotStripOffsets).count) return kOffsetsCount;
    if (!image.has(kSlotStripByteCounts)) {
        if (strips != 1) return kOk;
        const std::uint64_t bytes = std::uint64_t{image.length()} * image.rowBytes;
        setDefault(image, kSlotStripByteCounts,
                   static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, kAllBits)));
        image.fields[kSlotStripByteCounts].present = true;
    }
    if (image.field(kSlotStripByteCounts).count != strips) return kByteCountsCount;
    image.stripCount = strips;
    image.usable = true;
    return kOk;
}

// Checks 1 to 9 of the image check: sizes, samples and the combinations the
// decoders cannot read.
std::int16_t checkImageKind(const TiffImage& image) {
    if (!image.has(kSlotImageWidth)) return kNoWidth;
    if (!image.has(kSlotImageLength)) return kNoLength;
    if (image.width() == 0) return kZeroWidth;
    if (image.length() == 0) return kZeroLength;
    if (image.oversize) return kNotDecodable;
    if (!image.has(kSlotStripOffsets) && !image.has(kSlotTileOffsets)) return kNoOffsets;
    const std::uint32_t bps = image.bitsPerSample(), spp = image.samplesPerPixel(), pi = image.photometric();
    if (bps != 1 && bps != 2 && bps != 4 && bps != 8) return kBadBitsPerSample;
    if (spp != 1 && spp != 3 && spp != 4) return kBadSamplesPerPixel;
    if (image.has(kSlotExtraSamples)) {
        const std::uint32_t extra = image.value(kSlotExtraSamples);
        if (extra != 0 && !(extra == 1 && pi == 2)) return kReadFailure;
    }
    if (image.has(kSlotPlanarConfiguration) && spp > 1 && image.value(kSlotPlanarConfiguration) != 1)
        return kBadPlanar;
    if (pi > 3) return kBadPhotometric;
    if (pi == 3 && !image.has(kSlotColorMap)) return kReadFailure;
    const std::uint32_t c = image.compression();
    // The fax decoders, Modified Huffman among them, give one bit a pixel.
    if ((c == kCompressionT4 || c == kCompressionT6 || c == kCompressionHuffman) && bps != 1)
        return kReadFailure;
    const std::uint32_t predictor = image.value(kSlotPredictor);
    if (predictor != 1 && predictor != 2) return kBadPredictor;
    // undoHorizontalPredictor adds whole bytes, so differencing works with 8-bit samples alone.
    if (predictor == 2 && bps != 8) return kPredictorBits;
    return kOk;
}

}  // namespace

// Bytes per value; 0 marks an unknown type, and callers have to test for it before they size or
// divide anything by the result.
int tiffTypeSize(std::uint16_t type) {
    switch (type) {
    case kTiffByte:
    case kTiffAscii:
        return 1;
    case kTiffShort:
    case kTiffType6:
        return 2;
    case kTiffLong:
    case kTiffFloat:
        return 4;
    case kTiffRational:
        return 8;
    default:
        return 0;
    }
}

TiffFileMeasured::TiffFileMeasured() {
    // Cleared first, because fileLength would otherwise hand back a length still held from before
    // instead of asking the file.
    measuredLength = -1;
    measuredLength = static_cast<std::int64_t>(fileLength());
}

TiffFileMeasured::~TiffFileMeasured() { measuredLength = -1; }

std::int16_t readTiffBytes(std::uint64_t offset, std::uint64_t count, std::uint8_t* destination) {
    BinFile& f = globalFile();
    if (!f.isOpen()) return kReadFailure;
    const std::uint64_t size = fileLength();
    // The second test subtracts, so an offset near the top of the range cannot wrap around and
    // pass. Reading zero bytes at the very end of the file is allowed.
    if (offset > size || count > size - offset) return kReadFailure;
    std::uint64_t done = 0;
    if (count == 0) return kOk;
    const auto position = static_cast<std::int32_t>(offset);
    f.seek(position, 0);
    if (f.position() != position) return kReadFailure;
    while (done < count) {
        // 70000 bytes go as 32768, 32768 and 4464. On a failure the destination may be partly
        // filled.
        const auto piece = static_cast<std::int32_t>(std::min(kReadPiece, count - done));
        if (f.read(destination + done, piece) != piece) return kReadFailure;
        done += static_cast<std::uint64_t>(piece);
    }
    return kOk;
}

std::int16_t readTiffValues(std::uint16_t byteOrder, std::uint64_t offset, std::uint32_t count,
                            std::uint16_t type, std::vector<std::uint32_t>& destination) {
    if (!validOrder(byteOrder)) return kUnknownType;
    const int size = tiffTypeSize(type);
    if (size == 0) return kUnknownType;
    destination.clear();
    if (count == 0) return kOk;
    const std::uint64_t bytes = static_cast<std::uint64_t>(size) * count;
    // Values that the file cannot hold are refused before anything is sized.
    if (offset > fileLength() || bytes > fileLength() - offset) return kReadFailure;
    std::vector<std::uint8_t> raw(bytes);
    if (readTiffBytes(offset, bytes, raw.data()) != kOk) return kReadFailure;
    decodeValues(raw.data(), count, type, byteOrder, destination);
    return kOk;
}

std::int16_t readTiffHeader(TiffHeader& header) {
    std::uint8_t b[8];
    if (readTiffBytes(0, 8, b) != kOk) return kReadFailure;
    // The two valid marks consist of the same letter twice, so they can be put together before the
    // byte order is known; version and offset need it and come after.
    header.byteOrder = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    if (!validOrder(header.byteOrder)) return kUnknownType;
    header.version = static_cast<std::uint16_t>(get16(b + 2, header.byteOrder));
    header.firstDirectory = get32(b + 4, header.byteOrder);
    return kOk;
}

std::int16_t readIfdEntry(std::uint16_t byteOrder, std::uint64_t entryOffset, TiffEntry& entry) {
    std::uint8_t b[12];
    if (readTiffBytes(entryOffset, 12, b) != kOk) return kReadFailure;
    entry.tag = static_cast<std::uint16_t>(get16(b, byteOrder));
    entry.type = static_cast<std::uint16_t>(get16(b + 2, byteOrder));
    entry.count = get32(b + 4, byteOrder);
    // Kept raw, since the four bytes are either the values or an offset, and FillTField can tell
    // which from type and count. The entry is filled even when its type is unknown.
    std::memcpy(entry.valueField, b + 8, 4);
    return tiffTypeSize(entry.type) == 0 ? kUnknownType : kOk;
}

std::int16_t readTiffIfdChain(std::uint16_t byteOrder, std::uint32_t firstDirectory) {
    // A chain that comes back to a directory already checked ends there.
    std::unordered_set<std::uint32_t> checked;
    for (std::uint32_t offset = firstDirectory; offset != 0;) {
        if (!checked.insert(offset).second) return kOk;
        std::uint32_t count = 0;
        if (readEntryCount(byteOrder, offset, count) != kOk) return kReadFailure;
        if (count == 0) return kOk;
        for (std::uint32_t i = 0; i < count; ++i) {
            TiffEntry e;
            if (readIfdEntry(byteOrder, offset + 2ull + 12ull * i, e) != kOk) return kReadFailure;
            if (checkEntryValues(byteOrder, e) != kOk) return kReadFailure;
        }
        std::uint8_t next[4];
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link: with 10 entries at
        // offset 8 the link is at 130. The 2ull makes the sum 64 bits wide.
        if (readTiffBytes(offset + 2ull + 12ull * count, 4, next) != kOk) return kReadFailure;
        offset = get32(next, byteOrder);
    }
    return kOk;
}

std::int16_t FillTField(std::uint16_t byteOrder, const TiffEntry& entry, std::uint32_t position,
                        TiffField& field) {
    field = TiffField{};
    field.present = true;
    field.tag = entry.tag;
    field.type = entry.type;
    field.count = entry.count;
    field.position = position;
    const int size = tiffTypeSize(entry.type);
    if (size == 0) return kUnknownType;
    // Two SHORTs fill the four bytes exactly and are read in place; one RATIONAL needs eight, so
    // the entry holds an offset to it.
    if (static_cast<std::uint64_t>(size) * entry.count <= 4) {
        decodeValues(entry.valueField, entry.count, entry.type, byteOrder, field.values);
        return kOk;
    }
    return readTiffValues(byteOrder, get32(entry.valueField, byteOrder), entry.count, entry.type, field.values);
}

std::int16_t TypeConvert(TiffField& field, std::uint16_t wanted) {
    if (field.type == wanted) return kOk;
    std::vector<std::uint32_t> out;
    out.reserve(field.count);
    const bool toInteger = wanted == kTiffShort || wanted == kTiffLong;
    if (field.type == kTiffRational && (wanted == kTiffShort || wanted == kTiffType6)) {
        for (std::uint32_t i = 0; i < field.count; ++i) {
            // The count is of fractions, so fraction i takes words 2i and 2i + 1. The quotient is
            // rounded, 5/2 giving 3, and a zero denominator gives 0 instead of a division.
            const std::uint32_t num = field.at(2 * i), den = field.at(2 * i + 1);
            const double q = den == 0 ? 0.0 : std::round(static_cast<double>(num) / den);
            out.push_back(static_cast<std::uint32_t>(q) & 0xFFFF);
        }
    } else if (field.type == kTiffRational && wanted == kTiffFloat) {
        for (std::uint32_t i = 0; i < field.count; ++i) {
            const std::uint32_t num = field.at(2 * i), den = field.at(2 * i + 1);
            const float q = den == 0 ? 0.0f : static_cast<float>(static_cast<double>(num) / den);
            out.push_back(std::bit_cast<std::uint32_t>(q));
        }
    } else if ((field.type == kTiffByte || field.type == kTiffShort || field.type == kTiffLong) && toInteger) {
        // Larger values are capped, not cut: 70000 as a SHORT becomes 65535, where its low 16 bits
        // would be 4464.
        for (std::uint32_t v : field.values)
            out.push_back(wanted == kTiffShort ? std::min<std::uint32_t>(v, 65535) : v);
    } else {
        return kUnknownType;
    }
    // Assigned last, so a refused conversion leaves the field as it was.
    field.values = std::move(out);
    field.type = wanted;
    return kOk;
}

std::int16_t NicefyField(TiffField& field, TiffImage& image) {
    for (int slot = 0; slot < kTiffSlotCount; ++slot) {
        // Unused slots have tag 0 and are passed over, or a file entry with tag 0 would land in
        // one. A tag that no slot has falls out of the loop and is ignored with kOk.
        if (kSlots[slot].tag == 0 || kSlots[slot].tag != field.tag) continue;
        // Has to come before TypeConvert, which caps a LONG of 70000 at 65535 and so hides that
        // the side was too large.
        if ((slot == kSlotImageWidth || slot == kSlotImageLength) && field.type == kTiffLong &&
            field.first() > kMaxSide)
            image.oversize = true;
        const std::int16_t code = TypeConvert(field, kSlots[slot].held);
        if (code != kOk) return code;
        if (field.values.empty()) return kReadFailure;
        // The slots held as FLOAT are the two resolutions; zero, which is also what a zero
        // denominator became, is replaced by 300.
        if (kSlots[slot].held == kTiffFloat && std::bit_cast<float>(field.first()) == 0.0f)
            field.values[0] = std::bit_cast<std::uint32_t>(300.0f);
        // A tag that occurs twice keeps its last good entry.
        image.fields[slot] = std::move(field);
        return kOk;
    }
    return kOk;
}

std::int16_t checkTiffImage(TiffImage& image) {
    std::int16_t code = checkImageKind(image);
    if (code != kOk) return code;
    TiffField& rps = image.fields[kSlotRowsPerStrip];
    // Without the cut, the default of all bits set would make OpenBC ask for billions of rows.
    // checkImageKind has already refused a length of zero, so the result is at least 1 unless the
    // file itself says 0.
    if (rps.values.empty() || rps.first() > image.length()) rps.values.assign(1, image.length());
    // Rows end on whole bytes: 100 pixels of one bit need 13.
    image.rowBytes = (std::uint64_t{image.bitsPerSample()} * image.samplesPerPixel() * image.width() + 7) / 8;
    return image.tiled() ? checkTiles(image) : checkStrips(image);
}

std::uint32_t rowsPerBuffer(const TiffImage& image) {
    return image.tiled() ? image.value(kSlotTileLength) : image.value(kSlotRowsPerStrip);
}

std::uint64_t tileLineBytes(const TiffImage& image) {
    return (std::uint64_t{image.bitsPerSample()} * image.value(kSlotTileWidth) * image.samplesPerPixel() + 7) /
           8;
}

std::int16_t largestByteCount(const TiffImage& image, TiffSlot slot, std::uint64_t& bytes) {
    const TiffField& f = image.field(slot);
    if (!f.present) return kNoByteCounts;
    if (f.type != kTiffLong) return kUnknownType;
    bytes = 0;
    for (std::uint32_t v : f.values) bytes = std::max<std::uint64_t>(bytes, v);
    return kOk;
}

std::int16_t OpenBC(TiffImage& image) {
    const std::uint64_t rows = rowsPerBuffer(image);
    std::uint64_t decodedBytes = rows * image.rowBytes + 128;
    // Tile lines include padding and can be longer than image rows. Taking the larger size also
    // keeps tileLines, allocated below, within the limit tested for the decoded buffer.
    if (image.tiled()) decodedBytes = std::max(decodedBytes, rows * tileLineBytes(image) + 128);
    std::uint64_t largest = 0;
    const std::int16_t code =
        largestByteCount(image, image.tiled() ? kSlotTileByteCounts : kSlotStripByteCounts, largest);
    if (code != kOk) return code;
    // Strips larger than the file cannot be read; refuse before sizing.
    if (largest > image.fileSize) return kReadFailure;
    // Tested before anything is allocated, so a refused image holds no buffers.
    if (decodedBytes > kMaxDecodedStripBytes) return kNoBuffer;
    image.decoded.assign(decodedBytes, 0);
    if (image.tiled()) image.tileLines.assign(rows * tileLineBytes(image) + 128, 0);
    image.compressed.assign(largest + 1, 0);
    image.heldStrip = -1;
    if (image.value(kSlotPredictor) == 2)
        image.predictorRow.assign(std::max(image.rowBytes, tileLineBytes(image)) + 12, 0);
    if (image.compression() == kCompressionLzw) image.lzwTable.assign(4096, LzwEntry{});
    return kOk;
}

std::int16_t readImageDirectory(std::uint32_t directoryOffset, std::uint16_t byteOrder, std::uint16_t version,
                                TiffImage& image) {
    initTiffImage(image);
    image.byteOrder = byteOrder;
    image.version = version;
    image.fileSize = fileLength();
    std::uint32_t count = 0;
    std::int16_t code = readEntryCount(byteOrder, directoryOffset, count);
    if (code != kOk) return code;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = directoryOffset + 2ull + 12ull * i;
        TiffEntry e;
        TiffField f;
        // An entry that fails is skipped; the directory goes on.
        if (readIfdEntry(byteOrder, at, e) != kOk) continue;
        if (FillTField(byteOrder, e, static_cast<std::uint32_t>(at), f) != kOk) continue;
        // A field that cannot be converted is dropped too, and its slot keeps the default or an
        // earlier entry.
        NicefyField(f, image);
    }
    code = checkTiffImage(image);
    if (code != kOk) return code;
    const std::uint32_t c = image.compression();
    const bool known = c == kCompressionNone || c == kCompressionHuffman || c == kCompressionT4 ||
                       c == kCompressionT6 || c == kCompressionLzw || c == kCompressionPackBits;
    if (!known || !image.usable) return kNotDecodable;
    return OpenBC(image);
}

// Empties the fields and buffers but leaves sizes and flags such as rowBytes, stripCount and
// usable; initTiffImage resets those by assigning a new image. With heldStrip at -1 no row can be
// taken for already decoded.
void CloseImag(TiffImage& image) {
    for (TiffField& f : image.fields) f = TiffField{};
    image.decoded = {};
    image.compressed = {};
    image.predictorRow = {};
    image.tileLines = {};
    image.lzwTable = {};
    image.lzwString = {};
    image.heldStrip = -1;
}
