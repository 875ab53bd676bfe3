/*
 * Turns arrays of fixed-layout elements into file bytes and back, and lays out the heads of nested
 * records. One table of field widths drives both directions, so an element has the same offsets in
 * the Handle and in the file and differs only in byte order. On saving, NestedHead chains lengths
 * and offsets in the first pass, and writeElementBlock writes the arrays in the second; the chunks
 * must go out in the order in which they were entered in the head. Saving is little-endian, while
 * reading follows the stream's byte order.
 */
#include "docfile/element_blocks.h"

#include <cstring>

#include "platform/memory.h"

namespace {

// Field widths of one element; 0 stands for four bytes kept as they stand.
struct ElementFields {
    const int* widths;
    int count;
};

// The arrays are static because the returned ElementFields points into them after the call. The
// return after the switch serves a value outside the enumeration, which is treated as a single
// byte.
ElementFields fieldsOf(BlockElement e) {
    static const int point[] = {8, 8, 8};
    static const int one[] = {8};
    static const int byte[] = {1};
    static const int link[] = {4, 4, 4, 0};
    static const int part[] = {8, 8, 8, 8, 8, 8};
    static const int pair[] = {4, 4};
    switch (e) {
    case BlockElement::Point:
        return {point, 3};
    case BlockElement::Double:
        return {one, 1};
    case BlockElement::Byte:
        return {byte, 1};
    case BlockElement::Link:
        return {link, 4};
    case BlockElement::Part:
        return {part, 6};
    case BlockElement::Pair:
        return {pair, 2};
    }
    return {byte, 1};
}

// Eight-byte fields travel as integer bits, so a double is swapped without being interpreted.
// memcpy is used because src need not be aligned. Width 0 goes through putBytes and keeps its byte
// order.
void putField(RecordWriter& w, std::size_t off, const std::uint8_t* src, int width) {
    if (width == 1) {
        w.putU8(off, *src);
    } else if (width == 4) {
        std::uint32_t v = 0;
        std::memcpy(&v, src, 4);
        w.putU32(off, v);
    } else if (width == 8) {
        std::uint64_t v = 0;
        std::memcpy(&v, src, 8);
        w.putU64(off, v);
    } else {
        w.putBytes(off, src, 4);
    }
}

void getField(RecordReader& r, std::size_t off, std::uint8_t* dst, int width) {
    if (width == 1) {
        *dst = r.getU8(off);
    } else if (width == 4) {
        const std::uint32_t v = r.getU32(off);
        std::memcpy(dst, &v, 4);
    } else if (width == 8) {
        const std::uint64_t v = r.getU64(off);
        std::memcpy(dst, &v, 8);
    } else {
        r.getBytes(off, dst, 4);
    }
}

int fieldBytes(int width) { return width == 0 ? 4 : width; }

}  // namespace

// A Link is 4 + 4 + 4 + 4 = 16 bytes, its width 0 counting as four; a Part is 48.
std::int32_t blockElementBytes(BlockElement e) {
    const ElementFields f = fieldsOf(e);
    int n = 0;
    for (int k = 0; k < f.count; ++k) n += fieldBytes(f.widths[k]);
    return n;
}

// The header is taken by value, so clearing the serial leaves the caller's record as it is.
ItemHeader headerAsSaved(ItemHeader h, bool quiet) {
    if (!quiet) h.serial = 0;
    return h;
}

// ---- pass 1 --------------------------------------------------------------------------------

RecordWriter NestedHead::writer() const { return blockWriter(p_.block, at_, size_); }

void NestedHead::chunk(std::size_t pairOffset, std::int32_t length) {
    chunkAt(pairOffset, pairOffset + 4, length);
}

// The exact length is stored, but next_ advances by the padded one. With a 40-byte head, chunks of
// 12 and 24 bytes get offsets 40 and 56, and next_ ends at 80.
void NestedHead::chunkAt(std::size_t lengthOffset, std::size_t offsetOffset, std::int32_t length) {
    RecordWriter w = blockWriter(p_.block, at_, size_);
    w.putI32(lengthOffset, length);
    w.putI32(offsetOffset, next_);
    next_ += paddedLength(length);
}

// Call it after the last chunk: next_ is the record's total by then, and a later chunk would not
// be counted in the head or in the enclosing total.
std::int32_t NestedHead::finish(std::int16_t type, std::int32_t& total) {
    finishHead(p_.block, at_, type, next_);
    total += next_;
    return next_;
}

// ---- pass 2 --------------------------------------------------------------------------------

bool writeElementBlock(StreamPass2& p, Handle h, std::int32_t length, BlockElement e) {
    if (length <= 0) return true;
    if (!h || getHandleSize(h) < length) return true;  // no chunk: the totals disagree
    const ElementFields f = fieldsOf(e);
    const std::int32_t size = blockElementBytes(e);
    // A remainder is not converted: 20 bytes of Pair give two elements, and the last four bytes
    // stay zero from the vector's fill.
    const std::int32_t count = length / size;
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(length), 0);
    RecordWriter w(chunk.data(), chunk.size(), ByteOrder::Little);
    const auto* src = static_cast<const std::uint8_t*>(h->data);
    for (std::int32_t i = 0; i < count; ++i) {
        std::size_t at = static_cast<std::size_t>(i) * size;
        for (int k = 0; k < f.count; ++k) {
            putField(w, at, src + at, f.widths[k]);
            at += fieldBytes(f.widths[k]);
        }
    }
    return w.ok() && writeChunk(p, chunk.data(), length);
}

// ---- reading --------------------------------------------------------------------------------

bool readElementBlock(std::int32_t file, Handle& h, std::int32_t length, BlockElement e, std::int32_t atLeast) {
    const std::int32_t size = blockElementBytes(e);
    // The length is compared with the rest of the stream before it sizes a buffer, so a damaged
    // length cannot ask for more than the file holds. For Point with atLeast 2, 48 bytes pass,
    // while 24 and 50 fail.
    if (length < 0 || length % size != 0 || length / size < atLeast || length > streamBytesLeft()) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (!readIntoBlock(file, length, bytes.data())) return false;
    // The Handle is touched after the bytes have arrived, so a short read leaves it unchanged.
    if (!ensureHandle(h, length)) return false;
    const ElementFields f = fieldsOf(e);
    RecordReader r(bytes.data(), bytes.size(), streamByteOrder());
    auto* dst = static_cast<std::uint8_t*>(h->data);
    for (std::int32_t i = 0; i < length / size; ++i) {
        std::size_t at = static_cast<std::size_t>(i) * size;
        for (int k = 0; k < f.count; ++k) {
            getField(r, at, dst + at, f.widths[k]);
            at += fieldBytes(f.widths[k]);
        }
    }
    return r.ok();
}

// The returned reader works on the storage of `bytes`, so the caller must keep that vector alive
// and unresized while reading. A failed read gives a reader already marked as failed, which the
// caller finds with ok().
RecordReader readHeadBytes(std::int32_t file, std::int32_t size, std::vector<std::uint8_t>& bytes) {
    bytes.assign(static_cast<std::size_t>(size), 0);
    if (!readIntoBlock(file, size, bytes.data())) {
        RecordReader failed(nullptr, 0, streamByteOrder());
        failed.fail();
        return failed;
    }
    return RecordReader(bytes.data(), bytes.size(), streamByteOrder());
}

std::int16_t peekType(std::int32_t file, Handle buffer, std::initializer_list<std::int16_t> types) {
    std::int16_t found = 0;
    const std::vector<std::int16_t> list(types);
    if (!peekRecordHeader(file, buffer, static_cast<int>(list.size()), list.data(), found)) return 0;
    return found;
}
