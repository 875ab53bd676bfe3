// Decoded rows of a TIFF image: strips decoded whole and kept until a row of
// another strip is asked for, tiles decoded a row of tiles at a time.
#include <algorithm>
#include <cstring>

#include "io/fax_decode.h"
#include "io/tiff_reader.h"

using namespace tiff_code;

namespace {

constexpr std::uint32_t kLzwClear = 256;
constexpr std::uint32_t kLzwEnd = 257;
constexpr std::uint32_t kLzwFirstFree = 258;
constexpr std::uint32_t kLzwTableSize = 4096;

// Swaps nibbles, then pairs, then single bits, which mirrors the byte in three steps: 0x13 becomes
// 0x31, then 0xC4, then 0xC8.
std::uint8_t reversedBits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Reads one strip's or tile's stored bytes into the compressed buffer, in
// the bit order of FillOrder 1.
std::int16_t readStoredBytes(TiffImage& image, TiffSlot offsets, TiffSlot counts, std::uint32_t index,
                             std::uint64_t& size) {
    if (!image.has(offsets)) return kUnknownType;
    if (!image.has(counts)) return kNoByteCounts;
    const TiffField& o = image.field(offsets);
    const TiffField& c = image.field(counts);
    if (index >= o.values.size() || index >= c.values.size()) return kReadFailure;
    size = c.values[index];
    // OpenBC makes the buffer one byte larger than the largest count of the table, so a count from
    // that table passes this strict test.
    if (size >= image.compressed.size()) return kReadFailure;
    const std::int16_t code = readTiffBytes(o.values[index], size, image.compressed.data());
    if (code != kOk) return code;
    if (image.value(kSlotFillOrder) == 2)
        for (std::uint64_t i = 0; i < size; ++i) image.compressed[i] = reversedBits(image.compressed[i]);
    return kOk;
}

// Horizontal differencing undone over one line of 8-bit samples.
void undoHorizontalPredictor(std::uint8_t* line, std::uint64_t pixels, std::uint32_t samples) {
    // The first pixel is stored as it is, so the sum starts at the second and runs left to right,
    // adding samples already restored. Sums wrap at 256: with three samples, 10 20 30 followed by
    // 5 0 255 gives 15 20 29.
    const std::uint64_t n = pixels * samples;
    for (std::uint64_t i = samples; i < n; ++i)
        line[i] = static_cast<std::uint8_t>(line[i] + line[i - samples]);
}

// Reads an LZW code of the width from the stream; false at its end.
class CodeReader {
public:
    CodeReader(const std::uint8_t* data, std::uint64_t size) : data_(data), bits_(size * 8) {}
    bool next(int width, std::uint32_t& code) {
        if (pos_ + static_cast<std::uint64_t>(width) > bits_) return false;
        std::uint32_t word = 0;
        const std::uint64_t byte = pos_ >> 3;
        // Three bytes are enough: a code starts at most 7 bits into the first and is at most 12
        // bits wide, 19 bits together. Bytes past the end are taken as zero, so the last code can
        // be read without touching memory behind the data.
        for (int i = 0; i < 3; ++i) word = word << 8 | (byte + i < bits_ / 8 ? data_[byte + i] : 0u);
        // The left shift drops the empty top byte and the bits already consumed. At bit 9 with
        // width 9 the shifts are 9 to the left and 23 to the right.
        code = (word << (8 + (pos_ & 7))) >> (32 - width);
        pos_ += static_cast<std::uint64_t>(width);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::uint64_t bits_;
    std::uint64_t pos_ = 0;
};

// The LZW string table and the output it writes to.
class LzwWriter {
public:
    LzwWriter(TiffImage& image, std::uint8_t* out, std::uint64_t outSize, std::uint64_t rowBytes)
        : t_(image.lzwTable), image_(image), out_(out), size_(outSize), rowBytes_(rowBytes) {
        // Entries from 258 up may still hold strings of an earlier strip, but they are out of
        // reach: expandCode looks up codes below next, and next starts again at 258. The table
        // must have its full size before this runs.
        for (std::uint32_t i = 0; i < 256; ++i)
            t_[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 1, -1};
    }
    // Writes the string of the code; false when it would pass the output.
    bool writeString(std::uint32_t code) {
        const std::uint32_t len = t_[code].length;
        if (len > size_ - written_) return false;
        std::uint8_t* p = out_ + written_ + len;
        // An entry holds its last byte and the code of the string before it, so the string comes
        // out backwards: p starts behind its end and moves down until a single-byte entry with
        // prefix -1 has been written.
        for (std::int32_t c = static_cast<std::int32_t>(code); c >= 0; c = t_[c].prefix) *--p = t_[c].last;
        written_ += len;
        return true;
    }
    bool writeByte(std::uint8_t b) {
        if (written_ >= size_) return false;
        out_[written_++] = b;
        return true;
    }
    void add(std::uint32_t n, std::uint32_t prev, std::uint8_t first) {
        t_[n] = {first, t_[prev].firstByte, static_cast<std::uint16_t>(t_[prev].length + 1),
                 static_cast<std::int16_t>(prev)};
    }
    std::uint8_t firstByte(std::uint32_t code) const { return t_[code].firstByte; }
    // Counts the rows the output has grown by; false on a cancel.
    bool progress() {
        // One string can finish several rows, so the loop counts each of them. A row length of
        // zero would never let it end, hence the first test.
        while (rowBytes_ != 0 && written_ >= (rowsCounted_ + 1) * rowBytes_) {
            ++rowsCounted_;
            if (!countDecodedRow(image_)) return false;
        }
        return true;
    }

private:
    std::vector<LzwEntry>& t_;
    TiffImage& image_;
    std::uint8_t* out_;
    std::uint64_t size_;
    std::uint64_t rowBytes_;
    std::uint64_t written_ = 0;
    std::uint64_t rowsCounted_ = 0;
};

// Code widths grow when the count of codes since the last Clear reaches
// 512, 1024 and 2048 (the early change of TIFF's LZW).
int widthForCounter(std::uint32_t counter) {
    // The counter runs one ahead of the next free entry, so at 512 the table is filled up to entry
    // 510 and the tenth bit comes in one code earlier than the numbers alone would need.
    return counter >= 2048 ? 12 : counter >= 1024 ? 11 : counter >= 512 ? 10 : 9;
}

// One code after the first literal of a Clear: the string it stands for is
// written and the table grows by one entry.
std::int16_t expandCode(LzwWriter& w, std::uint32_t code, std::uint32_t& next, std::uint32_t prev) {
    std::uint8_t first = 0;
    if (code < next) {
        if (!w.writeString(code)) return kBadLzwCode;
        first = w.firstByte(code);
    } else if (code == next) {
        // The code is the very entry about to be made, which happens when a string repeats its own
        // start. It must be prev plus the first byte of prev: after the literal 65, code 258
        // writes 65 65 and entry 258 becomes that pair.
        first = w.firstByte(prev);
        if (!w.writeString(prev) || !w.writeByte(first)) return kBadLzwCode;
    } else {
        return kBadLzwCode;
    }
    if (next + 1 > kLzwTableSize - 1) return kBadLzwCode;
    w.add(next, prev, first);
    ++next;
    return kOk;
}

// The buffer is cleared first, so a strip with fewer bytes than its rows need ends in zeros and
// not in rows of the strip held before; surplus bytes are cut off.
std::int16_t copyStripBytes(TiffImage& image, std::uint64_t size) {
    std::fill(image.decoded.begin(), image.decoded.end(), 0);
    std::memcpy(image.decoded.data(), image.compressed.data(),
                std::min<std::uint64_t>(size, image.decoded.size()));
    return kOk;
}

std::int16_t decodeStored(TiffImage& image, std::uint64_t size, std::uint8_t* out, std::uint32_t rows,
                          std::uint64_t rowBytes) {
    const std::uint8_t* in = image.compressed.data();
    switch (image.compression()) {
    case kCompressionNone:
        return copyStripBytes(image, size);
    case kCompressionLzw:
        return lzwDecodeStrip(image, in, size, out, rows * rowBytes, rowBytes);
    case kCompressionPackBits:
        return packBitsDecodeStrip(image, in, size, out, rows, rowBytes);
    case kCompressionHuffman:
        return mhDecodeStrip(image, in, size, out, rows);
    case kCompressionT4:
        return fax3DecodeStrip(image, in, size, out, rows);
    case kCompressionT6:
        return fax4DecodeStrip(image, in, size, out, rows);
    default:
        return kUnknownType;
    }
}

std::int16_t copyRow(TiffImage& image, const std::uint8_t* row, std::uint64_t byteOffset,
                     std::uint64_t byteCount, std::uint8_t* destination) {
    if (byteOffset > image.rowBytes || byteCount > image.rowBytes - byteOffset) return kReadFailure;
    const std::uint8_t* from = row;
    // Strips stay differenced in the decoded buffer and are undone on a copy, so asking twice for
    // a row gives the same samples; undoing in place would add the differences a second time.
    // Tiles are left out because assembleTileRow has already undone theirs.
    if (image.value(kSlotPredictor) == 2 && !image.tiled()) {
        std::memcpy(image.predictorRow.data(), row, image.rowBytes);
        undoHorizontalPredictor(image.predictorRow.data(), image.width(), image.samplesPerPixel());
        from = image.predictorRow.data();
    }
    std::memcpy(destination, from + byteOffset, byteCount);
    return kOk;
}

// Decodes one tile's stored bytes into its lines: LZW, or T.6 with every
// tile a code of its own (the T.6 decoder clears the lines itself).
std::int16_t decodeTile(TiffImage& image, std::uint64_t size, std::uint32_t tileWidth, std::uint32_t tileLength,
                        std::uint64_t lineBytes) {
    if (image.compression() == kCompressionT6)
        return fax4DecodeLines(image, image.compressed.data(), size, image.tileLines.data(), tileLength,
                               tileWidth, lineBytes);
    std::fill(image.tileLines.begin(), image.tileLines.end(), 0);
    return lzwDecodeStrip(image, image.compressed.data(), size, image.tileLines.data(), tileLength * lineBytes,
                          lineBytes);
}

// Decodes the tiles of one tile row and assembles their lines into the
// decoded buffer.
std::int16_t assembleTileRow(TiffImage& image, std::uint32_t tileRow) {
    const std::uint32_t tw = image.value(kSlotTileWidth), tl = image.value(kSlotTileLength);
    // Rounded up, so a partly used tile at the right edge counts: width 100 with tiles of 32 gives
    // 4 across, and the last supplies 4 pixels.
    const std::uint32_t across = static_cast<std::uint32_t>((std::uint64_t{image.width()} + tw - 1) / tw);
    const std::uint64_t lineBytes = tileLineBytes(image);
    const std::uint64_t pixelBits = std::uint64_t{image.bitsPerSample()} * image.samplesPerPixel();
    std::fill(image.decoded.begin(), image.decoded.end(), 0);
    for (std::uint32_t k = 0; k < across; ++k) {
        std::uint64_t size = 0;
        std::int16_t code = readStoredBytes(image, kSlotTileOffsets, kSlotTileByteCounts,
                                            static_cast<std::uint32_t>(std::uint64_t{tileRow} * across + k),
                                            size);
        if (code != kOk) return code;
        code = decodeTile(image, size, tw, tl, lineBytes);
        if (code != kOk) return code;
        const std::uint32_t pixels = std::min(tw, image.width() - k * tw);
        // All tl lines are copied even when the image ends inside this tile row; OpenBC sized the
        // buffer for whole tiles, and readTileRow refuses rows beyond the image.
        for (std::uint32_t line = 0; line < tl; ++line) {
            std::uint8_t* src = image.tileLines.data() + line * lineBytes;
            // The differences run over the full tile width, padding included, and start anew in
            // each tile, so they are undone before the lines are joined.
            if (image.value(kSlotPredictor) == 2) undoHorizontalPredictor(src, tw, image.samplesPerPixel());
            copyBits(src, 0, image.decoded.data() + line * image.rowBytes, pixelBits * tw * k,
                     pixelBits * pixels);
        }
    }
    return kOk;
}

}  // namespace

void copyBits(const std::uint8_t* source, std::uint64_t sourceBit, std::uint8_t* destination,
              std::uint64_t destinationBit, std::uint64_t count) {
    // With both ends on byte boundaries the whole bytes go at once and the loop gets what is left:
    // of 20 bits, 16 go as two bytes and 4 singly. Otherwise the loop moves all of them.
    if ((sourceBit & 7) == 0 && (destinationBit & 7) == 0) {
        std::memcpy(destination + destinationBit / 8, source + sourceBit / 8, count / 8);
        sourceBit += count & ~std::uint64_t{7};
        destinationBit += count & ~std::uint64_t{7};
        count &= 7;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t s = sourceBit + i, d = destinationBit + i;
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (d & 7));
        if (source[s / 8] & (0x80 >> (s & 7)))
            destination[d / 8] |= mask;
        else
            destination[d / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

std::int16_t packBitsDecodeStrip(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize,
                                 std::uint8_t* out, std::uint32_t rows, std::uint64_t rowBytes) {
    std::uint64_t at = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint8_t* row = out + r * rowBytes;
        std::uint64_t done = 0;
        while (done < rowBytes) {
            if (at >= inSize) return kPackBitsOverrun;
            // The control byte is signed: 0 to 127 announces that many plus one literal bytes, -1
            // to -127 repeats the next byte 1 - n times, so 0xFD, which is -3, gives four copies.
            // -128 takes no data byte.
            const auto n = static_cast<std::int8_t>(in[at++]);
            if (n == -128) continue;
            if (n >= 0) {
                const std::uint64_t len = static_cast<std::uint64_t>(n) + 1;
                if (len > rowBytes - done || len > inSize - at) return kPackBitsOverrun;
                std::memcpy(row + done, in + at, len);
                at += len;
                done += len;
            } else {
                const std::uint64_t len = static_cast<std::uint64_t>(1 - n);
                if (len > rowBytes - done || at >= inSize) return kPackBitsOverrun;
                std::memset(row + done, in[at++], len);
                done += len;
            }
        }
        if (!countDecodedRow(image)) return kCancelled;
    }
    return kOk;
}

std::int16_t lzwDecodeStrip(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize, std::uint8_t* out,
                            std::uint64_t outSize, std::uint64_t rowBytes) {
    if (image.lzwTable.size() < kLzwTableSize) image.lzwTable.assign(kLzwTableSize, LzwEntry{});
    CodeReader codes(in, inSize);
    LzwWriter w(image, out, outSize, rowBytes);
    // counter counts codes since the last Clear and sets the code width; next is the entry to
    // fill. The first literal after a Clear raises counter but adds no entry, so from then on
    // counter is next plus 1.
    std::uint32_t code = 0, counter = kLzwFirstFree, next = kLzwFirstFree, prev = 0;
    if (!codes.next(9, code) || code != kLzwClear) return kLzwNoClear;
    bool afterClear = true;
    while (codes.next(widthForCounter(counter), code)) {
        if (code == kLzwEnd) break;
        if (counter >= kLzwTableSize) return kBadLzwCode;
        if (code == kLzwClear) {
            counter = next = kLzwFirstFree;
            afterClear = true;
            continue;
        }
        ++counter;
        if (afterClear) {
            if (code > 255 || !w.writeByte(static_cast<std::uint8_t>(code))) return kBadLzwCode;
            afterClear = false;
        } else {
            const std::int16_t c = expandCode(w, code, next, prev);
            if (c != kOk) return c;
        }
        // Must follow expandCode, which still needs the code before this one.
        prev = code;
        if (!w.progress()) return kCancelled;
    }
    return kOk;
}

// The strip is decoded whole and kept, so reading rows in order decodes each strip once. With 32
// rows per strip, row 70 is row 6 of strip 2.
std::int16_t decodeTiffStrip(TiffImage& image, std::uint32_t row, std::uint64_t byteOffset,
                             std::uint64_t byteCount, std::uint8_t* destination) {
    const std::uint32_t rps = image.value(kSlotRowsPerStrip);
    if (rps == 0 || row >= image.length()) return kReadFailure;
    const std::uint32_t s = row / rps;
    if (static_cast<std::int64_t>(s) != image.heldStrip) {
        // Marked as holding nothing until the decode succeeds; after a failure the half-written
        // buffer would otherwise pass for the old strip.
        image.heldStrip = -1;
        std::uint64_t size = 0;
        std::int16_t code = readStoredBytes(image, kSlotStripOffsets, kSlotStripByteCounts, s, size);
        if (code != kOk) return code;
        // The last strip has just the rows that remain: 100 rows at 32 per strip leave 4 for the
        // fourth.
        const std::uint32_t rows = s + 1 == image.stripCount ? image.length() - rps * (image.stripCount - 1)
                                                             : rps;
        code = decodeStored(image, size, image.decoded.data(), rows, image.rowBytes);
        if (code != kOk) return code;
        image.heldStrip = s;
    }
    return copyRow(image, image.decoded.data() + (row % rps) * image.rowBytes, byteOffset, byteCount,
                   destination);
}

std::int16_t readTileRow(TiffImage& image, std::uint32_t row, std::uint64_t byteOffset, std::uint64_t byteCount,
                         std::uint8_t* destination) {
    const std::uint32_t tl = image.value(kSlotTileLength);
    if (tl == 0 || row >= image.length()) return kReadFailure;
    const std::uint32_t c = image.compression();
    if (c != kCompressionLzw && c != kCompressionT6) {
        const bool refused = c == kCompressionNone || c == kCompressionHuffman || c == kCompressionT4 ||
                             c == kCompressionPackBits;
        return refused ? kReadFailure : kUnknownType;
    }
    const std::uint32_t tileRow = row / tl;
    if (static_cast<std::int64_t>(tileRow) != image.heldStrip) {
        image.heldStrip = -1;
        const std::int16_t code = assembleTileRow(image, tileRow);
        if (code != kOk) return code;
        image.heldStrip = tileRow;
    }
    return copyRow(image, image.decoded.data() + (row % tl) * image.rowBytes, byteOffset, byteCount,
                   destination);
}

// Needs an image that readImageDirectory opened, since the buffers are sized there. Tiles are
// tested first, so an image that counts as tiled is read that way even if it has strip offsets
// too.
std::int16_t readImageRow(TiffImage& image, std::uint32_t row, std::uint64_t byteOffset,
                          std::uint64_t byteCount, std::uint8_t* destination) {
    if (image.tiled()) return readTileRow(image, row, byteOffset, byteCount, destination);
    if (image.has(kSlotStripOffsets)) return decodeTiffStrip(image, row, byteOffset, byteCount, destination);
    return kNoOffsets;
}
