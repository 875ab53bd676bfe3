#pragma once
// Handle-backed point containers of the polygon code:
//  - PointBuffer (also named PointArray): a growable list of Point3D; a ring
//    of a polygon is one of these, stored open (the first point is not
//    repeated at the end);
//  - PointArrayList: a polygon with holes, a list of point buffers whose
//    entry 0 is the outline and whose further entries are holes.
// Both grow through an indexed access that appends: at(count) (or any index
// beyond the end) appends exactly one new entry and returns it, a negative
// index reads entry 0.

#include <cstdint>

#include "platform/value_records.h"
#include "platform/memory.h"

// capacity, count and a Handle of capacity Point3D. A plain record without a
// destructor (it lives inside Handles of the lists); its owner releases it.
struct PointBuffer {
    int32_t capacity = 0;
    int32_t count = 0;
    Handle data = nullptr;

    static constexpr int32_t kStep = 40;

    // Capacity 40, count 0, a new Handle of 40 points. Any storage held
    // before is not released (call release() first).
    void init();
    // Appends a copy of the point, growing by 40 points when full.
    void append(const Point3D& p);
    // Address of entry index; a negative index reads entry 0 and an index at
    // or beyond the count appends one zero point and returns it. Valid until
    // the buffer grows again.
    Point3D* at(int32_t index);
    // Disposes the Handle; capacity and count 0.
    void release();
    // Count 0, storage kept.
    void clear() { count = 0; }
    // Makes room for at least n points in one step (contents kept), so that
    // filling a long ring does not regrow the Handle every 40 points.
    void reserve(int32_t n);
    // Releases this buffer's storage and makes it a copy of the source (a
    // source without a Handle gives an empty buffer without one).
    void assign(const PointBuffer& source);

    Point3D* points() { return handleData<Point3D>(data); }
    const Point3D* points() const { return handleData<Point3D>(data); }
    Point3D& operator[](int32_t i) { return points()[i]; }
    const Point3D& operator[](int32_t i) const { return points()[i]; }
};

// The point array of the plateau code is the same record.
using PointArray = PointBuffer;

// One entry of a PointArrayList: a point buffer and a word that belongs to
// the user of the entry (the list never reads it).
struct PointArrayEntry {
    PointBuffer array;
    int32_t userWord = 0;
};

// A polygon with holes: capacity, count and a Handle of entries.
class PointArrayList {
public:
    static constexpr int32_t kStep = 5;

    // Capacity 5, count 0, a new Handle of 5 entries.
    PointArrayList();
    ~PointArrayList();
    // Deep copies.
    PointArrayList(const PointArrayList& other);
    PointArrayList& operator=(const PointArrayList& other);
    PointArrayList(PointArrayList&& other) noexcept;
    PointArrayList& operator=(PointArrayList&& other) noexcept;
    // The deep copy under its own name: every ring gets its own Handle.
    PointArrayList& assign(const PointArrayList& other) { return *this = other; }

    // Address of ring index; a negative index reads ring 0, an index at or
    // beyond the count appends one empty ring (capacity 40 with its own
    // Handle) and returns it. Valid until the list grows again.
    PointBuffer* at(int32_t index);
    // Appends a new ring that is a copy of the given one: same capacity and
    // count, its own Handle of the source Handle's size.
    void appendCopy(const PointBuffer& ring) { at(count_)->assign(ring); }

    int32_t size() const { return count_; }
    int32_t capacity() const { return capacity_; }
    bool hasStorage() const { return data_ != nullptr; }
    // Ring i, 0 <= i < size().
    PointBuffer& ring(int32_t i) { return entries()[i].array; }
    const PointBuffer& ring(int32_t i) const { return entries()[i].array; }
    PointArrayEntry* entries() { return handleData<PointArrayEntry>(data_); }
    const PointArrayEntry* entries() const { return handleData<PointArrayEntry>(data_); }

    // Frees every ring and the entry Handle; capacity and count 0.
    void release();
    // Frees every ring and starts again with capacity 5 and no rings.
    void reset();

private:
    void copyFrom(const PointArrayList& other);

    int32_t capacity_ = 0;
    int32_t count_ = 0;
    Handle data_ = nullptr;
};

// Disposes the Handle of every ring of the list, then the list's own Handle;
// capacity and count become 0.
void freeRecordHandles(PointArrayList& list);
