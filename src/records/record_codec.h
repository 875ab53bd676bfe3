// Byte-level codec of the fixed-size records of the document file.
//
// In memory the records are ordinary structs with natural 64-bit layouts.  In
// the file every record has a fixed byte layout (sizes and offsets of the
// 32-bit program that defined the format) in one of two byte orders: "WW"
// (little-endian) and "MM" (big-endian).  A RecordWriter puts single fields at
// their file offsets, a RecordReader gets them back.  Both are bounds-checked:
// an access outside the buffer writes or reads nothing and marks the codec as
// failed, so a short or damaged buffer can never be over-run.
//
// Conventions shared by every record codec:
//  - pointer and handle words are written as 0 and ignored on read
//    (`putHandle` / `skipHandle`);
//  - bytes a layout leaves arbitrary are written as 0 (`putZero`), so two
//    encodings of one record are byte-identical;
//  - a decoder rejects a buffer shorter than the record and a record whose
//    counts are negative.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Byte order of a record stream: "WW" little-endian, "MM" big-endian.
enum class ByteOrder : std::uint8_t { Little, Big };

// Two-character byte-order mark of a byte order ("WW" or "MM").
const char* byteOrderMark(ByteOrder order);
// Byte order named by a two-character mark; false for anything else.
bool byteOrderFromMark(const char* mark, ByteOrder& order);

class RecordWriter {
public:
    // Writes into `size` bytes at `data` (not owned).
    RecordWriter(std::uint8_t* data, std::size_t size, ByteOrder order)
        : data_(data), size_(data ? size : 0), order_(order) {}

    bool ok() const { return ok_; }
    std::size_t size() const { return size_; }
    ByteOrder order() const { return order_; }

    // A writer over the part of this buffer that starts at `offset`, for a
    // record embedded in another one.  A sub-range outside the buffer gives a
    // writer of size 0 (every access fails) and marks this writer failed.
    RecordWriter sub(std::size_t offset, std::size_t length);

    void putU8(std::size_t off, std::uint8_t v);
    void putI8(std::size_t off, std::int8_t v) { putU8(off, static_cast<std::uint8_t>(v)); }
    void putU16(std::size_t off, std::uint16_t v);
    void putI16(std::size_t off, std::int16_t v) { putU16(off, static_cast<std::uint16_t>(v)); }
    void putU32(std::size_t off, std::uint32_t v);
    void putI32(std::size_t off, std::int32_t v) { putU32(off, static_cast<std::uint32_t>(v)); }
    void putU64(std::size_t off, std::uint64_t v);
    void putI64(std::size_t off, std::int64_t v) { putU64(off, static_cast<std::uint64_t>(v)); }
    void putF64(std::size_t off, double v);
    // Raw bytes, copied as they stand (character fields).
    void putBytes(std::size_t off, const void* src, std::size_t n);
    // n zero bytes (padding and arbitrary bytes).
    void putZero(std::size_t off, std::size_t n);
    // A 32-bit pointer or handle word of the file layout: always 0.
    void putHandle(std::size_t off) { putU32(off, 0); }

    // Points: doubles x, y (and z) back to back.
    template <class P>
    void putPoint2(std::size_t off, const P& p) {
        putF64(off, p.x);
        putF64(off + 8, p.y);
    }
    template <class P>
    void putPoint3(std::size_t off, const P& p) {
        putF64(off, p.x);
        putF64(off + 8, p.y);
        putF64(off + 16, p.z);
    }

private:
    bool reserve(std::size_t off, std::size_t n);

    std::uint8_t* data_;
    std::size_t size_;
    ByteOrder order_;
    bool ok_ = true;
};

class RecordReader {
public:
    // Reads from `size` bytes at `data` (not owned).
    RecordReader(const std::uint8_t* data, std::size_t size, ByteOrder order)
        : data_(data), size_(data ? size : 0), order_(order) {}

    bool ok() const { return ok_; }
    std::size_t size() const { return size_; }
    ByteOrder order() const { return order_; }
    // Marks the reader failed (a decoder found an impossible value).
    void fail() { ok_ = false; }
    // True when [off, off + n) lies inside the buffer.
    bool has(std::size_t off, std::size_t n) const { return off <= size_ && n <= size_ - off; }

    // A reader over the part of this buffer that starts at `offset`.
    RecordReader sub(std::size_t offset, std::size_t length);

    // Each getter returns 0 (and marks the reader failed) outside the buffer.
    std::uint8_t getU8(std::size_t off);
    std::int8_t getI8(std::size_t off) { return static_cast<std::int8_t>(getU8(off)); }
    std::uint16_t getU16(std::size_t off) { return check(off, 2) ? load<std::uint16_t>(off) : 0; }
    std::int16_t getI16(std::size_t off) { return static_cast<std::int16_t>(getU16(off)); }
    std::uint32_t getU32(std::size_t off) { return check(off, 4) ? load<std::uint32_t>(off) : 0; }
    std::int32_t getI32(std::size_t off) { return static_cast<std::int32_t>(getU32(off)); }
    std::uint64_t getU64(std::size_t off) { return check(off, 8) ? load<std::uint64_t>(off) : 0; }
    std::int64_t getI64(std::size_t off) { return static_cast<std::int64_t>(getU64(off)); }
    double getF64(std::size_t off) { return std::bit_cast<double>(getU64(off)); }
    // Copies n bytes; on failure the destination is zero-filled.
    void getBytes(std::size_t off, void* dst, std::size_t n);
    // A pointer or handle word: checked to lie inside the buffer, value ignored.
    void skipHandle(std::size_t off) { (void)getU32(off); }
    // A signed count that must not be negative; a negative count fails the reader
    // and gives 0.
    std::int32_t getCount(std::size_t off);

    template <class P>
    void getPoint2(std::size_t off, P& p) {
        p.x = getF64(off);
        p.y = getF64(off + 8);
    }
    template <class P>
    void getPoint3(std::size_t off, P& p) {
        p.x = getF64(off);
        p.y = getF64(off + 8);
        p.z = getF64(off + 16);
    }

private:
    bool check(std::size_t off, std::size_t n) {
        if (has(off, n)) return true;
        ok_ = false;
        return false;
    }
    // The value at `off` (inside the buffer) in the reader's byte order: a
    // load, and a byte swap when that order is not the machine's. The getters
    // are inline because a paste or file read decodes millions of fields.
    template <class T>
    T load(std::size_t off) const {
        T v;
        std::memcpy(&v, data_ + off, sizeof v);
        constexpr ByteOrder native = std::endian::native == std::endian::little ? ByteOrder::Little
                                                                                : ByteOrder::Big;
        if (order_ == native) return v;
        if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(v));
        if constexpr (sizeof(T) == 4) return __builtin_bswap32(v);
        return __builtin_bswap64(v);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    ByteOrder order_;
    bool ok_ = true;
};
