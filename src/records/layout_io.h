// Internal helpers of the record codecs: one field-layout description per
// record type drives both the encoder (LayoutWriter) and the decoder
// (LayoutReader), so the two directions cannot disagree.
//
// A layout function has the form
//     template <class IO, class R> void layoutX(IO& io, R& r)
// and names every field once: io.i32(offset, r.field), io.handle(offset,
// r.buffer), io.zero(offset, n) for padding, and so on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/record_codec.h"
#include "platform/memory.h"

struct LayoutWriter {
    RecordWriter& w;

    void u8(std::size_t o, const std::uint8_t& v) { w.putU8(o, v); }
    void ch(std::size_t o, const char& v) { w.putU8(o, static_cast<std::uint8_t>(v)); }
    void i16(std::size_t o, const std::int16_t& v) { w.putI16(o, v); }
    void i32(std::size_t o, const std::int32_t& v) { w.putI32(o, v); }
    void u32(std::size_t o, const std::uint32_t& v) { w.putU32(o, v); }
    void count(std::size_t o, const std::int32_t& v) { w.putI32(o, v); }
    void f64(std::size_t o, const double& v) { w.putF64(o, v); }
    template <class P>
    void point2(std::size_t o, const P& p) {
        w.putPoint2(o, p);
    }
    template <class P>
    void point3(std::size_t o, const P& p) {
        w.putPoint3(o, p);
    }
    template <class H>
    void handle(std::size_t o, const H&) {
        w.putHandle(o);
    }
    void zero(std::size_t o, std::size_t n) { w.putZero(o, n); }
    void bytes(std::size_t o, const void* p, std::size_t n) { w.putBytes(o, p, n); }
    // A zero-terminated character field of n bytes: the characters up to the
    // first NUL, then zeros (the last byte is always 0).
    void text(std::size_t o, const char* s, std::size_t n) {
        std::size_t len = 0;
        while (len + 1 < n && s[len]) ++len;
        w.putZero(o, n);
        w.putBytes(o, s, len);
    }
};

struct LayoutReader {
    RecordReader& r;

    void u8(std::size_t o, std::uint8_t& v) { v = r.getU8(o); }
    void ch(std::size_t o, char& v) { v = static_cast<char>(r.getU8(o)); }
    void i16(std::size_t o, std::int16_t& v) { v = r.getI16(o); }
    void i32(std::size_t o, std::int32_t& v) { v = r.getI32(o); }
    void u32(std::size_t o, std::uint32_t& v) { v = r.getU32(o); }
    void count(std::size_t o, std::int32_t& v) { v = r.getCount(o); }
    void f64(std::size_t o, double& v) { v = r.getF64(o); }
    template <class P>
    void point2(std::size_t o, P& p) {
        r.getPoint2(o, p);
    }
    template <class P>
    void point3(std::size_t o, P& p) {
        r.getPoint3(o, p);
    }
    template <class H>
    void handle(std::size_t o, H&) {
        r.skipHandle(o);
    }
    void zero(std::size_t, std::size_t) {}
    void bytes(std::size_t o, void* p, std::size_t n) { r.getBytes(o, p, n); }
    void text(std::size_t o, char* s, std::size_t n) {
        r.getBytes(o, s, n);
        if (n) s[n - 1] = 0;
    }
};

// Encodes `rec` into the first `size` bytes of the writer with `layout`;
// nothing is written when the writer is shorter.
template <class T, class F>
bool encodeWithLayout(const T& rec, RecordWriter& w, std::size_t size, F layout) {
    if (w.size() < size || !w.ok()) return false;
    w.putZero(0, size);
    LayoutWriter io{w};
    layout(io, rec);
    return w.ok();
}

// Decodes `rec` from the first `size` bytes of the reader with `layout`; the
// record is changed only when the whole record decoded.
template <class T, class F>
bool decodeWithLayout(RecordReader& r, T& rec, std::size_t size, F layout) {
    if (!r.has(0, size) || !r.ok()) {
        r.fail();
        return false;
    }
    T tmp = rec;
    LayoutReader io{r};
    layout(io, tmp);
    if (!r.ok()) return false;
    rec = tmp;
    return true;
}
