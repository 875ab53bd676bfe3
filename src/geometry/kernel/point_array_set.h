#pragma once
// A set of polygons with holes: capacity, count and a Handle of entries,
// each a PointArrayList and a word that belongs to the user of the entry.
// Indexed access appends like the other point containers: at(count) (or any
// index beyond the end) appends exactly one empty polygon and returns it.

#include <cstdint>

#include "geometry/kernel/point_lists.h"
#include "platform/memory.h"

struct PointArraySetEntry {
    PointArrayList list;
    int32_t userWord = 0;
};

class PointArraySet {
public:
    static constexpr int32_t kStep = 5;

    // An empty set without storage.
    PointArraySet() = default;
    ~PointArraySet();
    // Deep copies.
    PointArraySet(const PointArraySet& other);
    PointArraySet& operator=(const PointArraySet& other);

    // Address of polygon index; a negative index reads entry 0, an index at
    // or beyond the count appends one empty polygon (capacity 5) and returns
    // it. Valid until the set grows again.
    PointArrayList* at(int32_t index);
    // Room for at least n polygons without moving the entries again; the
    // entries are kept. Long results are built with it, so that they grow
    // by doubling rather than by five entries at a time.
    void reserve(int32_t n);
    // Appends a new polygon that is a deep copy of the given one.
    void appendCopy(const PointArrayList& polygon) { *at(count_) = polygon; }

    int32_t size() const { return count_; }
    int32_t capacity() const { return capacity_; }
    bool hasStorage() const { return data_ != nullptr; }
    PointArrayList& polygon(int32_t i) { return entries()[i].list; }
    const PointArrayList& polygon(int32_t i) const { return entries()[i].list; }

    // Frees every polygon and the entry Handle; capacity and count 0.
    void release();

private:
    PointArraySetEntry* entries() { return handleData<PointArraySetEntry>(data_); }
    const PointArraySetEntry* entries() const { return handleData<PointArraySetEntry>(data_); }

    int32_t capacity_ = 0;
    int32_t count_ = 0;
    Handle data_ = nullptr;
};
