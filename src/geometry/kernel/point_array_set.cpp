/*
 * Keeps a growable array of polygon objects in a raw memory block, so entries are built with
 * placement new and destroyed by hand. The first count_ entries are live objects and the rest of
 * the block is unconstructed; growth, copying and release depend on that. Appending to a full
 * block goes through reserve, which moves the entries into a larger one.
 */
#include "geometry/kernel/point_array_set.h"

#include <new>
#include <utility>

namespace {

int32_t entryBytes(int32_t n) {
    return static_cast<int32_t>(n * static_cast<int64_t>(sizeof(PointArraySetEntry)));
}

}  // namespace

PointArraySet::~PointArraySet() { release(); }

PointArraySet::PointArraySet(const PointArraySet& other) { *this = other; }

PointArraySet& PointArraySet::operator=(const PointArraySet& other) {
    if (&other == this) return *this;
    release();
    if (!other.data_) return *this;
    data_ = newHandle(getHandleSize(other.data_));
    capacity_ = other.capacity_;
    for (int32_t i = 0; i < other.count_; ++i) {
        // The user's word is not copied but starts at 0. Counting up after each entry keeps count_
        // equal to the number of constructed entries.
        new (&entries()[i]) PointArraySetEntry{other.entries()[i].list, 0};
        count_ = i + 1;
    }
    return *this;
}

void PointArraySet::reserve(int32_t n) {
    if (n <= capacity_ && (data_ || n <= 0)) return;
    if (n < count_) n = count_;
    // The entries hold objects: they are moved into the new block rather
    // than copied byte for byte.
    Handle grown = newHandle(entryBytes(n));
    auto* target = handleData<PointArraySetEntry>(grown);
    for (int32_t i = 0; i < count_; ++i) {
        // A moved-from list owns no storage, so destroying it leaves the buffers with the new
        // entry.
        new (&target[i]) PointArraySetEntry{std::move(entries()[i].list), entries()[i].userWord};
        entries()[i].~PointArraySetEntry();
    }
    disposeHandle(data_);
    data_ = grown;
    capacity_ = n;
}

PointArrayList* PointArraySet::at(int32_t index) {
    if (index < 0) index = 0;
    if (index >= count_ || !data_) {
        index = count_;
        if (!data_ || count_ >= capacity_) reserve((data_ ? capacity_ : count_) + kStep);
        new (&entries()[index]) PointArraySetEntry{};
        ++count_;
    }
    return &entries()[index].list;
}

void PointArraySet::release() {
    if (data_) {
        for (int32_t i = 0; i < count_; ++i) entries()[i].~PointArraySetEntry();
    }
    disposeHandle(data_);
    capacity_ = 0;
    count_ = 0;
}
