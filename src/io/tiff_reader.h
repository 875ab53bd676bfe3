#pragma once
// The TIFF reader behind the raster template: the header, the check of every
// image directory, the first directory read into a TiffImage with its fields
// converted to fixed types, the check that the image is one the decoders can
// read, and the buffers the strip and tile decoding needs.
//
// Every routine answers a 16-bit code: 0 success, -1 a read failure or a
// refused combination, -2 a cancel, and the positive codes named below. The
// file is read through the global file object with absolute seeks; every
// offset and count taken from the file is checked against the file's size
// before it is used.
#include <array>
#include <cstdint>
#include <vector>

// Codes of the reader and the decoders.
namespace tiff_code {
inline constexpr std::int16_t kOk = 0;
inline constexpr std::int16_t kReadFailure = -1;
inline constexpr std::int16_t kCancelled = -2;
inline constexpr std::int16_t kNoDisplayBitmap = -3;
inline constexpr std::int16_t kUnknownType = 1;
inline constexpr std::int16_t kNoValueStore = 2;
inline constexpr std::int16_t kNoWidth = 4;
inline constexpr std::int16_t kNoLength = 5;
inline constexpr std::int16_t kNoOffsets = 6;
inline constexpr std::int16_t kBadSamplesPerPixel = 7;
inline constexpr std::int16_t kNotDecodable = 8;
inline constexpr std::int16_t kBadPhotometric = 9;
inline constexpr std::int16_t kBadPredictor = 10;
inline constexpr std::int16_t kBadPlanar = 11;
inline constexpr std::int16_t kBadBitsPerSample = 12;
inline constexpr std::int16_t kOffsetsCount = 13;
inline constexpr std::int16_t kZeroWidth = 16;
inline constexpr std::int16_t kZeroLength = 17;
inline constexpr std::int16_t kPredictorBits = 18;
inline constexpr std::int16_t kByteCountsCount = 23;
inline constexpr std::int16_t kNoByteCounts = 24;
inline constexpr std::int16_t kZeroRowsPerStrip = 29;
inline constexpr std::int16_t kPackBitsOverrun = 33;
inline constexpr std::int16_t kBadHuffmanCode = 34;
inline constexpr std::int16_t kHuffmanRunTooLong = 35;
inline constexpr std::int16_t kNoBuffer = 1001;
inline constexpr std::int16_t kBadLzwCode = 2001;
inline constexpr std::int16_t kLzwNoClear = 2002;
}  // namespace tiff_code

inline constexpr std::uint16_t kTiffIntel = 0x4949;     // "II"
inline constexpr std::uint16_t kTiffMotorola = 0x4D4D;  // "MM"

// Field types as held; 32768 is the reader's own 32-bit float.
inline constexpr std::uint16_t kTiffByte = 1;
inline constexpr std::uint16_t kTiffAscii = 2;
inline constexpr std::uint16_t kTiffShort = 3;
inline constexpr std::uint16_t kTiffLong = 4;
inline constexpr std::uint16_t kTiffRational = 5;
inline constexpr std::uint16_t kTiffType6 = 6;
inline constexpr std::uint16_t kTiffFloat = 32768;

// Bytes of one value of the type; 0 for a type the reader does not know.
int tiffTypeSize(std::uint16_t type);

// The image record's field slots.
enum TiffSlot : int {
    kSlotNewSubfileType = 0,
    kSlotImageWidth = 1,
    kSlotImageLength = 2,
    kSlotBitsPerSample = 3,
    kSlotCompression = 4,
    kSlotPhotometric = 5,
    kSlotStripOffsets = 6,
    kSlotSamplesPerPixel = 7,
    kSlotRowsPerStrip = 8,
    kSlotStripByteCounts = 9,
    kSlotXResolution = 10,
    kSlotYResolution = 11,
    kSlotPlanarConfiguration = 12,
    kSlotGrayResponseUnit = 13,
    kSlotGrayResponseCurve = 14,
    kSlotResolutionUnit = 15,
    kSlotPredictor = 17,
    kSlotGroup3Options = 19,
    kSlotGroup4Options = 20,
    kSlotFillOrder = 21,
    kSlotColorMap = 22,
    kSlotExtraSamples = 23,
    kSlotTileWidth = 24,
    kSlotTileLength = 25,
    kSlotTileOffsets = 26,
    kSlotTileByteCounts = 27,
    kTiffSlotCount = 28,
};

// Compression values the decoders know.
inline constexpr std::uint32_t kCompressionNone = 1;
inline constexpr std::uint32_t kCompressionHuffman = 2;
inline constexpr std::uint32_t kCompressionT4 = 3;
inline constexpr std::uint32_t kCompressionT6 = 4;
inline constexpr std::uint32_t kCompressionLzw = 5;
inline constexpr std::uint32_t kCompressionPackBits = 32773;

// Group3Options bit 0: rows may be two-dimensional.
inline constexpr std::uint32_t kGroup3TwoDimensional = 0x1;

// The largest decoded strip or tile row the reader will hold; a larger one
// is refused as out of memory rather than allocated.
inline constexpr std::uint64_t kMaxDecodedStripBytes = 256ull << 20;

// One field of the image record. The values are held widened to 32 bits
// (a float as its bit pattern).
struct TiffField {
    bool present = false;
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> values;
    std::uint32_t position = 0;  // file offset of the directory entry

    std::uint32_t first() const { return values.empty() ? 0 : values[0]; }
    std::uint32_t at(std::size_t i) const { return i < values.size() ? values[i] : 0; }
};

// The progress record shared by the template loader and the decoders.
struct TiffProgress {
    std::uint32_t rowsDone = 0;
    std::uint32_t totalRows = 0;
    std::uint64_t rowBytes = 0;
    std::uint32_t step = 1;
};

struct LzwEntry {
    std::uint8_t last = 0;
    std::uint8_t firstByte = 0;
    std::uint16_t length = 0;
    std::int16_t prefix = -1;
};

// The image record of the first directory.
struct TiffImage {
    std::uint16_t byteOrder = kTiffIntel;
    std::uint16_t version = 0;
    std::array<TiffField, kTiffSlotCount> fields;
    bool usable = false;
    bool oversize = false;  // a side over 65,535 pixels
    std::uint64_t rowBytes = 0;
    std::uint64_t fileSize = 0;

    std::vector<std::uint8_t> decoded;     // rows per buffer x row bytes + 128
    std::vector<std::uint8_t> compressed;  // the largest strip or tile
    std::int64_t heldStrip = -1;           // strip or tile row now decoded
    std::vector<std::uint8_t> predictorRow;
    std::vector<std::uint8_t> tileLines;  // one decoded tile
    std::uint32_t stripCount = 0;
    std::vector<LzwEntry> lzwTable;
    std::vector<std::uint8_t> lzwString;
    TiffProgress* progress = nullptr;

    const TiffField& field(TiffSlot s) const { return fields[s]; }
    std::uint32_t value(TiffSlot s) const { return fields[s].first(); }
    bool has(TiffSlot s) const { return fields[s].present; }
    std::uint32_t width() const { return value(kSlotImageWidth); }
    std::uint32_t length() const { return value(kSlotImageLength); }
    std::uint32_t bitsPerSample() const { return value(kSlotBitsPerSample); }
    std::uint32_t samplesPerPixel() const { return value(kSlotSamplesPerPixel); }
    std::uint32_t compression() const { return value(kSlotCompression); }
    std::uint32_t photometric() const { return value(kSlotPhotometric); }
    bool tiled() const { return has(kSlotTileOffsets); }
};

struct TiffHeader {
    std::uint16_t byteOrder = 0;
    std::uint16_t version = 0;
    std::uint32_t firstDirectory = 0;
};

// An entry of a directory as the file holds it.
struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint8_t valueField[4] = {0, 0, 0, 0};  // in file order
};

// Reads count values of the type at the offset, in host order.
std::int16_t readTiffValues(std::uint16_t byteOrder, std::uint64_t offset, std::uint32_t count,
                            std::uint16_t type, std::vector<std::uint32_t>& destination);
// Seeks and reads count bytes; -1 when the file is not open, the bytes lie
// beyond its end or fewer come back.
std::int16_t readTiffBytes(std::uint64_t offset, std::uint64_t count, std::uint8_t* destination);
// While one lives, the reads above take the length of the open file as it
// was measured when it was made, instead of measuring the file before every
// read (a system call for each directory entry): for one whole read of a
// file that stays open meanwhile.  Without one, every read measures.
class TiffFileMeasured {
public:
    TiffFileMeasured();
    ~TiffFileMeasured();
    TiffFileMeasured(const TiffFileMeasured&) = delete;
    TiffFileMeasured& operator=(const TiffFileMeasured&) = delete;
};

std::int16_t readTiffHeader(TiffHeader& header);
// The check of every directory of the chain; 0 or -1.
std::int16_t readTiffIfdChain(std::uint16_t byteOrder, std::uint32_t firstDirectory);
std::int16_t readIfdEntry(std::uint16_t byteOrder, std::uint64_t entryOffset, TiffEntry& entry);
std::int16_t FillTField(std::uint16_t byteOrder, const TiffEntry& entry, std::uint32_t position,
                        TiffField& field);
std::int16_t NicefyField(TiffField& field, TiffImage& image);
std::int16_t TypeConvert(TiffField& field, std::uint16_t wanted);
std::int16_t checkTiffImage(TiffImage& image);
std::int16_t OpenBC(TiffImage& image);
std::int16_t largestByteCount(const TiffImage& image, TiffSlot slot, std::uint64_t& bytes);
// Sets the record up, reads the directory, checks the image and opens its
// buffers.
std::int16_t readImageDirectory(std::uint32_t directoryOffset, std::uint16_t byteOrder, std::uint16_t version,
                                TiffImage& image);
void CloseImag(TiffImage& image);

// Rows a strip or tile row holds when decoded.
std::uint32_t rowsPerBuffer(const TiffImage& image);
// Bytes of one decoded line of a tile.
std::uint64_t tileLineBytes(const TiffImage& image);

// ---- Decoding (tiff_decode.cpp) ----------------------------------------------

// Copies byteCount bytes of the decoded row from byteOffset on.
std::int16_t readImageRow(TiffImage& image, std::uint32_t row, std::uint64_t byteOffset,
                          std::uint64_t byteCount, std::uint8_t* destination);
std::int16_t decodeTiffStrip(TiffImage& image, std::uint32_t row, std::uint64_t byteOffset,
                             std::uint64_t byteCount, std::uint8_t* destination);
std::int16_t readTileRow(TiffImage& image, std::uint32_t row, std::uint64_t byteOffset, std::uint64_t byteCount,
                         std::uint8_t* destination);
// Copies count bits; bit 0 of a byte is its most significant bit.
void copyBits(const std::uint8_t* source, std::uint64_t sourceBit, std::uint8_t* destination,
              std::uint64_t destinationBit, std::uint64_t count);

// The single decoders over one strip's bytes into rows of rowBytes bytes;
// exposed for the tests. They count rows in the image's progress record.
std::int16_t packBitsDecodeStrip(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize,
                                 std::uint8_t* out, std::uint32_t rows, std::uint64_t rowBytes);
std::int16_t lzwDecodeStrip(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize, std::uint8_t* out,
                            std::uint64_t outSize, std::uint64_t rowBytes);
