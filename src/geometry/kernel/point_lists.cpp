/*
 * Implements a growable point buffer and a list of such buffers, both stored in Handles that grow
 * by a fixed step. Asking for an index at or beyond the count appends one element, and that is
 * also how append works. Buffers are freed by explicit release calls, which the list makes for
 * each of its entries before it disposes of its own block. Copies are deep, while moving a list
 * hands over its Handle.
 */
#include "geometry/kernel/point_lists.h"

#include <cstring>
#include <utility>

namespace {

int32_t bytesFor(int32_t n, size_t size) { return static_cast<int32_t>(n * static_cast<int64_t>(size)); }

}  // namespace

// Overwrites data without freeing it, so it is meant for a buffer that holds no storage.
void PointBuffer::init() {
    capacity = kStep;
    count = 0;
    data = newHandle(bytesFor(kStep, sizeof(Point3D)));
}

void PointBuffer::append(const Point3D& p) { *at(count) = p; }

Point3D* PointBuffer::at(int32_t index) {
    if (index < 0) index = 0;
    // With count and capacity both 5, at(9) grows the capacity to 10, zeroes slot 5 and returns
    // it, not slot 9. Growth can move the block, so earlier pointers into it must not be kept.
    if (index >= count || !data) {
        index = count;
        if (!data) {
            capacity = count + kStep;
            data = newHandle(bytesFor(capacity, sizeof(Point3D)));
        } else if (count >= capacity) {
            capacity += kStep;
            setHandleSize(data, bytesFor(capacity, sizeof(Point3D)));
        }
        points()[index] = Point3D{};
        ++count;
    }
    return &points()[index];
}

void PointBuffer::reserve(int32_t n) {
    if (n <= capacity && data) return;
    // A request below the count is raised to it, so no stored point is cut off.
    if (n < count) n = count;
    if (!data) {
        data = newHandle(bytesFor(n, sizeof(Point3D)));
    } else {
        setHandleSize(data, bytesFor(n, sizeof(Point3D)));
    }
    capacity = n;
}

void PointBuffer::release() {
    disposeHandle(data);
    capacity = 0;
    count = 0;
}

void PointBuffer::assign(const PointBuffer& source) {
    // Without this check, release would dispose of the very block about to be copied.
    if (&source == this) return;
    release();
    if (!source.data) return;
    data = newHandle(getHandleSize(source.data));
    std::memcpy(data->data, source.data->data, static_cast<size_t>(getHandleSize(source.data)));
    capacity = source.capacity;
    count = source.count;
}

PointArrayList::PointArrayList() {
    capacity_ = kStep;
    data_ = newHandle(bytesFor(kStep, sizeof(PointArrayEntry)));
}

PointArrayList::~PointArrayList() { release(); }

PointArrayList::PointArrayList(const PointArrayList& other) { copyFrom(other); }

PointArrayList& PointArrayList::operator=(const PointArrayList& other) {
    if (&other != this) {
        release();
        copyFrom(other);
    }
    return *this;
}

// The source is left without storage but stays usable: its next at() call allocates again.
PointArrayList::PointArrayList(PointArrayList&& other) noexcept
    : capacity_(other.capacity_), count_(other.count_), data_(other.data_) {
    other.capacity_ = 0;
    other.count_ = 0;
    other.data_ = nullptr;
}

PointArrayList& PointArrayList::operator=(PointArrayList&& other) noexcept {
    if (&other != this) {
        // Releasing first means the swap hands the other list an empty state, not this list's old
        // buffers.
        release();
        std::swap(capacity_, other.capacity_);
        std::swap(count_, other.count_);
        std::swap(data_, other.data_);
    }
    return *this;
}

// Resets the fields without freeing anything, so a list that has storage must be released before
// the call.
void PointArrayList::copyFrom(const PointArrayList& other) {
    capacity_ = 0;
    count_ = 0;
    data_ = nullptr;
    if (!other.data_) return;
    data_ = newHandle(getHandleSize(other.data_));
    capacity_ = other.capacity_;
    count_ = other.count_;
    for (int32_t i = 0; i < count_; ++i) {
        entries()[i].userWord = 0;
        // The new block holds no valid buffer yet, and assign begins by releasing its target; the
        // empty buffer gives it something valid to release.
        entries()[i].array = PointBuffer{};
        entries()[i].array.assign(other.entries()[i].array);
    }
}

PointBuffer* PointArrayList::at(int32_t index) {
    if (index < 0) index = 0;
    if (index >= count_ || !data_) {
        index = count_;
        if (!data_) {
            capacity_ = count_ + kStep;
            data_ = newHandle(bytesFor(capacity_, sizeof(PointArrayEntry)));
        } else if (count_ >= capacity_) {
            capacity_ += kStep;
            setHandleSize(data_, bytesFor(capacity_, sizeof(PointArrayEntry)));
        }
        // The entry is cleared before init gives its buffer storage of its own, so a new entry is
        // an empty buffer with room for kStep points.
        entries()[index] = PointArrayEntry{};
        entries()[index].array.init();
        ++count_;
    }
    return &entries()[index].array;
}

void PointArrayList::release() {
    if (data_) {
        // The buffers go first, since their Handles can be reached only through the list's block.
        for (int32_t i = 0; i < count_; ++i) entries()[i].array.release();
    }
    disposeHandle(data_);
    capacity_ = 0;
    count_ = 0;
}

// Unlike release, this leaves the list with storage for kStep entries, as after construction.
void PointArrayList::reset() {
    release();
    capacity_ = kStep;
    data_ = newHandle(bytesFor(kStep, sizeof(PointArrayEntry)));
}

void freeRecordHandles(PointArrayList& list) { list.release(); }
