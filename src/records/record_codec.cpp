/*
 * Moves integers, doubles and raw bytes between a caller's buffer and a chosen byte order, at
 * explicit offsets. Each access is range-checked first, and a failed one clears a flag that no
 * method sets again. A codec can therefore run through a whole record and test ok() once at the
 * end.
 */
#include "records/record_codec.h"

namespace {

void storeOrdered(std::uint8_t* dst, std::uint64_t v, std::size_t n, ByteOrder order) {
    for (std::size_t i = 0; i < n; ++i) {
        // Shifting the value rather than copying its memory gives the same bytes on any machine.
        // For 0x1234 in two bytes, Little shifts by 0 then 8 and stores 34 12; Big shifts by 8
        // then 0 and stores 12 34.
        const std::size_t shift = 8 * (order == ByteOrder::Little ? i : n - 1 - i);
        dst[i] = static_cast<std::uint8_t>(v >> shift);
    }
}

}  // namespace

const char* byteOrderMark(ByteOrder order) { return order == ByteOrder::Little ? "WW" : "MM"; }

bool byteOrderFromMark(const char* mark, ByteOrder& order) {
    if (!mark) return false;
    if (mark[0] == 'W' && mark[1] == 'W') {
        order = ByteOrder::Little;
        return true;
    }
    if (mark[0] == 'M' && mark[1] == 'M') {
        order = ByteOrder::Big;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- writer

bool RecordWriter::reserve(std::size_t off, std::size_t n) {
    // Comparing n with the space left avoids the sum off + n, which could wrap. With size_ 10, off
    // 8 and n 4, the test fails because 4 > 2.
    if (off > size_ || n > size_ - off) {
        ok_ = false;
        return false;
    }
    return true;
}

RecordWriter RecordWriter::sub(std::size_t offset, std::size_t length) {
    // The sub-writer has its own ok_ flag, so a later failure inside it does not reach this writer
    // and has to be checked separately.
    if (!reserve(offset, length)) return RecordWriter(nullptr, 0, order_);
    return RecordWriter(data_ + offset, length, order_);
}

void RecordWriter::putU8(std::size_t off, std::uint8_t v) {
    if (reserve(off, 1)) data_[off] = v;
}

void RecordWriter::putU16(std::size_t off, std::uint16_t v) {
    if (reserve(off, 2)) storeOrdered(data_ + off, v, 2, order_);
}

void RecordWriter::putU32(std::size_t off, std::uint32_t v) {
    if (reserve(off, 4)) storeOrdered(data_ + off, v, 4, order_);
}

void RecordWriter::putU64(std::size_t off, std::uint64_t v) {
    if (reserve(off, 8)) storeOrdered(data_ + off, v, 8, order_);
}

void RecordWriter::putF64(std::size_t off, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU64(off, bits);
}

void RecordWriter::putBytes(std::size_t off, const void* src, std::size_t n) {
    if (!reserve(off, n)) return;
    if (n == 0) return;
    if (src)
        std::memcpy(data_ + off, src, n);
    else
        std::memset(data_ + off, 0, n);
}

void RecordWriter::putZero(std::size_t off, std::size_t n) {
    if (reserve(off, n) && n) std::memset(data_ + off, 0, n);
}

// ---------------------------------------------------------------- reader

RecordReader RecordReader::sub(std::size_t offset, std::size_t length) {
    if (!check(offset, length)) return RecordReader(nullptr, 0, order_);
    return RecordReader(data_ + offset, length, order_);
}

std::uint8_t RecordReader::getU8(std::size_t off) { return check(off, 1) ? data_[off] : 0; }

void RecordReader::getBytes(std::size_t off, void* dst, std::size_t n) {
    if (!dst || n == 0) return;
    if (check(off, n))
        std::memcpy(dst, data_ + off, n);
    else
        std::memset(dst, 0, n);
}

std::int32_t RecordReader::getCount(std::size_t off) {
    // A read outside the buffer also arrives here as 0, with ok_ already cleared, so only ok()
    // tells it from a stored zero.
    const std::int32_t v = getI32(off);
    if (v < 0) {
        ok_ = false;
        return 0;
    }
    return v;
}
