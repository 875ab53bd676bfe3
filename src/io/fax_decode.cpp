#include "io/fax_decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "io/tiff_reader.h"
#include "platform/alerts.h"
#include "database/engine_services.h"

using namespace tiff_code;

namespace {

struct Code {
    std::uint8_t length;
    std::uint16_t bits;
};

// ITU-T T.4 run-length codes in the order 0..63 (terminating), 64..1728 in
// steps of 64 (make-up); the extended make-up codes 1792..2560 are shared.
constexpr Code kWhite[91] = {
    {8, 0x35}, {6, 0x07}, {4, 0x07}, {4, 0x08}, {4, 0x0B}, {4, 0x0C}, {4, 0x0E}, {4, 0x0F}, {5, 0x13},
    {5, 0x14}, {5, 0x07}, {5, 0x08}, {6, 0x08}, {6, 0x03}, {6, 0x34}, {6, 0x35}, {6, 0x2A}, {6, 0x2B},
    {7, 0x27}, {7, 0x0C}, {7, 0x08}, {7, 0x17}, {7, 0x03}, {7, 0x04}, {7, 0x28}, {7, 0x2B}, {7, 0x13},
    {7, 0x24}, {7, 0x18}, {8, 0x02}, {8, 0x03}, {8, 0x1A}, {8, 0x1B}, {8, 0x12}, {8, 0x13}, {8, 0x14},
    {8, 0x15}, {8, 0x16}, {8, 0x17}, {8, 0x28}, {8, 0x29}, {8, 0x2A}, {8, 0x2B}, {8, 0x2C}, {8, 0x2D},
    {8, 0x04}, {8, 0x05}, {8, 0x0A}, {8, 0x0B}, {8, 0x52}, {8, 0x53}, {8, 0x54}, {8, 0x55}, {8, 0x24},
    {8, 0x25}, {8, 0x58}, {8, 0x59}, {8, 0x5A}, {8, 0x5B}, {8, 0x4A}, {8, 0x4B}, {8, 0x32}, {8, 0x33},
    {8, 0x34}, {5, 0x1B}, {5, 0x12}, {6, 0x17}, {7, 0x37}, {8, 0x36}, {8, 0x37}, {8, 0x64}, {8, 0x65},
    {8, 0x68}, {8, 0x67}, {9, 0xCC}, {9, 0xCD}, {9, 0xD2}, {9, 0xD3}, {9, 0xD4}, {9, 0xD5}, {9, 0xD6},
    {9, 0xD7}, {9, 0xD8}, {9, 0xD9}, {9, 0xDA}, {9, 0xDB}, {9, 0x98}, {9, 0x99}, {9, 0x9A}, {6, 0x18},
    {9, 0x9B},
};
constexpr Code kBlack[91] = {
    {10, 0x37}, {3, 0x02},  {2, 0x03},  {2, 0x02},  {3, 0x03},  {4, 0x03},  {4, 0x02},  {5, 0x03},  {6, 0x05},
    {6, 0x04},  {7, 0x04},  {7, 0x05},  {7, 0x07},  {8, 0x04},  {8, 0x07},  {9, 0x18},  {10, 0x17}, {10, 0x18},
    {10, 0x08}, {11, 0x67}, {11, 0x68}, {11, 0x6C}, {11, 0x37}, {11, 0x28}, {11, 0x17}, {11, 0x18}, {12, 0xCA},
    {12, 0xCB}, {12, 0xCC}, {12, 0xCD}, {12, 0x68}, {12, 0x69}, {12, 0x6A}, {12, 0x6B}, {12, 0xD2}, {12, 0xD3},
    {12, 0xD4}, {12, 0xD5}, {12, 0xD6}, {12, 0xD7}, {12, 0x6C}, {12, 0x6D}, {12, 0xDA}, {12, 0xDB}, {12, 0x54},
    {12, 0x55}, {12, 0x56}, {12, 0x57}, {12, 0x64}, {12, 0x65}, {12, 0x52}, {12, 0x53}, {12, 0x24}, {12, 0x37},
    {12, 0x38}, {12, 0x27}, {12, 0x28}, {12, 0x58}, {12, 0x59}, {12, 0x2B}, {12, 0x2C}, {12, 0x5A}, {12, 0x66},
    {12, 0x67}, {10, 0x0F}, {12, 0xC8}, {12, 0xC9}, {12, 0x5B}, {12, 0x33}, {12, 0x34}, {12, 0x35}, {13, 0x6C},
    {13, 0x6D}, {13, 0x4A}, {13, 0x4B}, {13, 0x4C}, {13, 0x4D}, {13, 0x72}, {13, 0x73}, {13, 0x74}, {13, 0x75},
    {13, 0x76}, {13, 0x77}, {13, 0x52}, {13, 0x53}, {13, 0x54}, {13, 0x55}, {13, 0x5A}, {13, 0x5B}, {13, 0x64},
    {13, 0x65},
};
constexpr Code kExtended[13] = {{11, 0x08}, {11, 0x0C}, {11, 0x0D}, {12, 0x12}, {12, 0x13},
                                {12, 0x14}, {12, 0x15}, {12, 0x16}, {12, 0x17}, {12, 0x1C},
                                {12, 0x1D}, {12, 0x1E}, {12, 0x1F}};

constexpr int kLookupBits = 13;

// One entry of a 13-bit lookup table: the run of the code those bits begin
// with and its length (0 where no code begins).
struct RunEntry {
    std::uint16_t run = 0;
    std::uint8_t length = 0;
};
using RunTable = std::array<RunEntry, 1 << kLookupBits>;

void enter(RunTable& t, Code c, int run) {
    const int shift = kLookupBits - c.length;
    for (int suffix = 0; suffix < (1 << shift); ++suffix)
        t[(c.bits << shift) | suffix] = {static_cast<std::uint16_t>(run), c.length};
}

RunTable buildTable(const Code (&codes)[91]) {
    RunTable t{};
    for (int i = 0; i < 64; ++i) enter(t, codes[i], i);
    for (int i = 64; i < 91; ++i) enter(t, codes[i], (i - 63) * 64);
    for (int i = 0; i < 13; ++i) enter(t, kExtended[i], 1792 + 64 * i);
    return t;
}

const RunTable& whiteTable() {
    static const RunTable t = buildTable(kWhite);
    return t;
}
const RunTable& blackTable() {
    static const RunTable t = buildTable(kBlack);
    return t;
}

// Reads bits from the most significant bit of each byte on; bits past the
// end read as 0 and mark the reader exhausted.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::uint64_t size) : data_(data), bits_(size * 8) {}
    std::uint32_t peek(int n) const {
        std::uint64_t byte = pos_ >> 3;
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) word = word << 8 | (byte + i < bits_ / 8 ? data_[byte + i] : 0u);
        return (word << (pos_ & 7)) >> (32 - n);
    }
    void skip(int n) { pos_ += static_cast<std::uint64_t>(n); }
    std::uint32_t bit() {
        std::uint32_t b = peek(1);
        skip(1);
        return b;
    }
    bool exhausted() const { return pos_ > bits_; }
    void alignToByte() { pos_ = (pos_ + 7) & ~std::uint64_t{7}; }
    // Skips past the next end-of-line code: at least 11 zero bits and a 1.
    bool syncToEol() {
        int zeros = 0;
        while (pos_ < bits_) {
            if (bit() == 0) {
                ++zeros;
            } else if (zeros >= 11) {
                return true;
            } else {
                zeros = 0;
            }
        }
        return false;
    }
    // True when the next bits are an end-of-line code (or its fill).
    bool atEol() const { return peek(11) == 0; }

private:
    const std::uint8_t* data_;
    std::uint64_t bits_;
    std::uint64_t pos_ = 0;
};

enum class RunResult { Ok, Invalid, Eol, Exhausted };

// Reads one run: make-up codes followed by a terminating code.
RunResult readRun(BitReader& in, const RunTable& table, std::uint32_t& run) {
    run = 0;
    for (;;) {
        if (in.atEol()) return in.exhausted() ? RunResult::Exhausted : RunResult::Eol;
        const RunEntry e = table[in.peek(kLookupBits)];
        if (e.length == 0) return RunResult::Invalid;
        in.skip(e.length);
        if (in.exhausted()) return RunResult::Exhausted;
        run += e.run;
        if (e.run < 64) return RunResult::Ok;
    }
}

// The runs of one row as the positions where the colour changes, the row
// beginning white.
class RowRuns {
public:
    explicit RowRuns(std::uint32_t width) : width_(width) {}
    void reset() {
        changes_.clear();
        pos_ = 0;
        lastBlack_ = false;
        started_ = false;
    }
    // Appends a run of the colour; false when it passes the row's end.
    bool add(bool black, std::uint32_t length) {
        if (black != lastBlack_) {
            changes_.push_back(pos_);
            lastBlack_ = black;
        }
        started_ = true;
        if (length > width_ - pos_) return false;
        pos_ += length;
        return true;
    }
    std::uint32_t pos() const { return pos_; }
    // a0: -1 before the first run of the row.
    std::int64_t a0() const { return started_ ? static_cast<std::int64_t>(pos_) : -1; }
    const std::vector<std::uint32_t>& changes() const { return changes_; }
    std::uint32_t width() const { return width_; }
    // Writes the row: the runs of the colour whose value is 1 get set bits.
    // The row as sample bits: a black run of the code sets its bits, a white
    // one leaves them 0, whatever the image's photometric interpretation
    // (which gives the bits their colours, as for an uncompressed image).
    void write(std::uint8_t* row) const {
        std::uint32_t start = 0;
        bool black = false;
        for (std::size_t i = 0; i <= changes_.size(); ++i) {
            const std::uint32_t end = i < changes_.size() ? std::min(changes_[i], pos_) : pos_;
            if (black && end > start) setBitRun(row, start, end);
            start = std::max(start, end);
            black = !black;
        }
    }

private:
    std::uint32_t width_;
    std::vector<std::uint32_t> changes_;
    std::uint32_t pos_ = 0;
    bool lastBlack_ = false;
    bool started_ = false;
};

// The reference row: its changing elements followed by sentinels at the
// row's width, so that b1 and b2 always exist.
class ReferenceRow {
public:
    explicit ReferenceRow(std::uint32_t width) : width_(width) { set({}); }
    void set(const std::vector<std::uint32_t>& changes) {
        r_.assign(changes.begin(), changes.end());
        for (int i = 0; i < 4; ++i) r_.push_back(width_);
        j_ = 0;
    }
    // b1: the first change right of a0 to the colour opposite the current
    // one (index parity: even indexes turn black, odd ones white); b2 the
    // change after it.
    void find(std::int64_t a0, bool black, std::uint32_t& b1, std::uint32_t& b2) {
        const std::size_t parity = black ? 1 : 0;
        if ((j_ & 1) != parity) ++j_;
        while (j_ >= 2 && static_cast<std::int64_t>(r_[j_ - 2]) > a0) j_ -= 2;
        while (static_cast<std::int64_t>(r_[j_]) <= a0 && j_ + 3 < r_.size()) j_ += 2;
        b1 = r_[j_];
        b2 = r_[j_ + 1];
    }

private:
    std::uint32_t width_;
    std::vector<std::uint32_t> r_;
    std::size_t j_ = 0;
};

enum class RowEnd { Complete, Short, Error, Exhausted, Cancelled };

// One row of alternating runs; the Modified Huffman rules (every bad code an
// error) or the T.4 ones (a bad code or an EOL ends the row short).
RowEnd oneDimensionalRow(BitReader& in, RowRuns& row, bool strict, std::int16_t& code) {
    bool black = false;
    while (row.pos() < row.width()) {
        std::uint32_t run = 0;
        const RunResult r = readRun(in, black ? blackTable() : whiteTable(), run);
        if (r != RunResult::Ok && strict) {
            // Modified Huffman rows have no EOL: anything but a code is bad.
            code = kBadHuffmanCode;
            return RowEnd::Error;
        }
        if (r == RunResult::Exhausted) return RowEnd::Exhausted;
        if (r != RunResult::Ok) return RowEnd::Short;
        if (!row.add(black, run)) {
            if (strict) {
                code = kHuffmanRunTooLong;
                return RowEnd::Error;
            }
            row.add(black, row.width() - row.pos());
        }
        black = !black;
    }
    return RowEnd::Complete;
}

// The vertical mode offsets by code, and the other two-dimensional modes.
enum class Mode { Vertical, Pass, Horizontal, Uncompressed, Eol, Invalid };

Mode readMode(BitReader& in, int& offset) {
    const std::uint32_t b = in.peek(10);
    if (b & 0x200) return in.skip(1), offset = 0, Mode::Vertical;
    if ((b >> 7) == 0x3) return in.skip(3), offset = 1, Mode::Vertical;
    if ((b >> 7) == 0x2) return in.skip(3), offset = -1, Mode::Vertical;
    if ((b >> 7) == 0x1) return in.skip(3), Mode::Horizontal;
    if ((b >> 6) == 0x1) return in.skip(4), Mode::Pass;
    if ((b >> 4) == 0x3) return in.skip(6), offset = 2, Mode::Vertical;
    if ((b >> 4) == 0x2) return in.skip(6), offset = -2, Mode::Vertical;
    if ((b >> 3) == 0x3) return in.skip(7), offset = 3, Mode::Vertical;
    if ((b >> 3) == 0x2) return in.skip(7), offset = -3, Mode::Vertical;
    if (b == 0xF) return in.skip(10), Mode::Uncompressed;
    if (in.atEol()) return Mode::Eol;
    return Mode::Invalid;
}

// The uncompressed-mode extension: single pixels until an exit code, whose
// tag bit gives the colour that follows.
bool uncompressedMode(BitReader& in, RowRuns& row, bool& black) {
    for (;;) {
        int zeros = 0;
        while (zeros <= 10 && in.peek(1) == 0) {
            in.skip(1);
            ++zeros;
        }
        if (zeros > 10 || in.exhausted()) return false;
        in.skip(1);
        if (zeros <= 4) {
            if (!row.add(false, zeros) || !row.add(true, 1)) return false;
        } else if (zeros == 5) {
            if (!row.add(false, 5)) return false;
        } else {
            if (!row.add(false, zeros - 6)) return false;
            black = in.bit() == 1;
            return !in.exhausted();
        }
    }
}

bool horizontalMode(BitReader& in, RowRuns& row, bool black) {
    std::uint32_t first = 0, second = 0;
    if (readRun(in, black ? blackTable() : whiteTable(), first) != RunResult::Ok) return false;
    if (readRun(in, black ? whiteTable() : blackTable(), second) != RunResult::Ok) return false;
    return row.add(black, first) && row.add(!black, second);
}

// One two-dimensional row against the reference row. An EOL ends it.
RowEnd twoDimensionalRow(BitReader& in, RowRuns& row, ReferenceRow& ref) {
    bool black = false;
    while (row.pos() < row.width()) {
        int offset = 0;
        const Mode m = readMode(in, offset);
        if (in.exhausted()) return RowEnd::Exhausted;
        std::uint32_t b1 = 0, b2 = 0;
        switch (m) {
        case Mode::Vertical: {
            ref.find(row.a0(), black, b1, b2);
            const std::int64_t a1 = static_cast<std::int64_t>(b1) + offset;
            if (a1 < row.pos() || a1 > row.width()) return RowEnd::Error;
            row.add(black, static_cast<std::uint32_t>(a1 - row.pos()));
            black = !black;
            break;
        }
        case Mode::Pass:
            ref.find(row.a0(), black, b1, b2);
            if (b2 < row.pos() || !row.add(black, b2 - row.pos())) return RowEnd::Error;
            break;
        case Mode::Horizontal:
            if (!horizontalMode(in, row, black)) return in.exhausted() ? RowEnd::Exhausted : RowEnd::Error;
            break;
        case Mode::Uncompressed:
            if (!uncompressedMode(in, row, black)) return RowEnd::Error;
            break;
        case Mode::Eol:
            return RowEnd::Short;
        case Mode::Invalid:
            return RowEnd::Error;
        }
    }
    return RowEnd::Complete;
}

}  // namespace

void setBitRun(std::uint8_t* row, std::uint32_t start, std::uint32_t end) {
    if (start >= end) return;
    std::uint32_t first = start >> 3, last = (end - 1) >> 3;
    const std::uint8_t head = static_cast<std::uint8_t>(0xFF >> (start & 7));
    const std::uint8_t tail = static_cast<std::uint8_t>(0xFF << (7 - ((end - 1) & 7)));
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    if (last > first + 1) std::memset(row + first + 1, 0xFF, last - first - 1);
    row[last] |= tail;
}

bool countDecodedRow(TiffImage& image) {
    TiffProgress* p = image.progress;
    if (!p) return true;
    ++p->rowsDone;
    if (p->step != 0 && p->rowsDone % p->step == 0)
        return checkCancel(static_cast<int>(p->totalRows), static_cast<int>(p->rowsDone)) != kPollCancel;
    return true;
}

std::int16_t mhDecodeStrip(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize, std::uint8_t* out,
                           std::uint32_t rows) {
    std::memset(out, 0, rows * image.rowBytes);
    BitReader bits(in, inSize);
    RowRuns row(image.width());
    for (std::uint32_t r = 0; r < rows; ++r) {
        bits.alignToByte();
        row.reset();
        std::int16_t code = kOk;
        if (oneDimensionalRow(bits, row, true, code) == RowEnd::Error) return code;
        row.write(out + r * image.rowBytes);
        if (!countDecodedRow(image)) return kCancelled;
    }
    return kOk;
}

std::int16_t fax3DecodeStrip(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize, std::uint8_t* out,
                             std::uint32_t rows) {
    std::memset(out, 0, rows * image.rowBytes);
    BitReader bits(in, inSize);
    RowRuns row(image.width());
    ReferenceRow ref(image.width());
    const bool twoD = (image.value(kSlotGroup3Options) & kGroup3TwoDimensional) != 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (!bits.syncToEol()) return kReadFailure;
        const bool rowIs2D = twoD && bits.bit() == 0;
        row.reset();
        std::int16_t code = kOk;
        const RowEnd end = rowIs2D ? twoDimensionalRow(bits, row, ref)
                                   : oneDimensionalRow(bits, row, false, code);
        if (end == RowEnd::Error && rowIs2D) return kReadFailure;
        if (end == RowEnd::Exhausted) return kReadFailure;
        row.write(out + r * image.rowBytes);
        ref.set(row.changes());
        if (!countDecodedRow(image)) return kCancelled;
    }
    return kOk;
}

std::int16_t fax4DecodeStrip(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize, std::uint8_t* out,
                             std::uint32_t rows) {
    return fax4DecodeLines(image, in, inSize, out, rows, image.width(), image.rowBytes);
}

std::int16_t fax4DecodeLines(TiffImage& image, const std::uint8_t* in, std::uint64_t inSize, std::uint8_t* out,
                             std::uint32_t rows, std::uint32_t width, std::uint64_t lineBytes) {
    std::memset(out, 0, rows * lineBytes);
    BitReader bits(in, inSize);
    RowRuns row(width);
    ReferenceRow ref(width);
    for (std::uint32_t r = 0; r < rows; ++r) {
        row.reset();
        const RowEnd end = twoDimensionalRow(bits, row, ref);
        if (end != RowEnd::Complete) return kReadFailure;
        row.write(out + r * lineBytes);
        ref.set(row.changes());
        if (!countDecodedRow(image)) return kCancelled;
    }
    return kOk;
}
