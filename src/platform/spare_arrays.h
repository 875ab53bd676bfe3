// Spare arrays, per thread and element type.  Passes over large grids and
// graphs take their big working arrays from here and give them back when
// they end, so that passes in a row reuse the memory of the last one rather
// than ask the system for fresh pages every time (touching fresh pages can
// cost more than the work done on them).  Only a few arrays of moderate size
// are kept.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <typename T>
std::vector<std::vector<T>>& sparePool() {
    thread_local std::vector<std::vector<T>> pool;
    return pool;
}

// Gives v (which must hold no storage of its own to take a spare) the
// storage of a spare array, emptied.
template <typename T>
void borrowArray(std::vector<T>& v) {
    auto& pool = sparePool<T>();
    if (!pool.empty() && v.capacity() == 0) {
        v.swap(pool.back());
        pool.pop_back();
    }
    v.clear();
}

// Takes v's storage back as a spare (when there is room for it) and leaves
// v without storage.
template <typename T>
void returnArray(std::vector<T>& v) {
    constexpr std::size_t kMaxSpareBytes = std::size_t{128} << 20;
    constexpr std::size_t kMaxSpares = 16;
    v.clear();
    auto& pool = sparePool<T>();
    if (v.capacity() > 0 && v.capacity() * sizeof(T) <= kMaxSpareBytes && pool.size() < kMaxSpares)
        pool.push_back(std::move(v));
    std::vector<T>().swap(v);
}

// borrowArray and returnArray for several arrays at once, in the order given.
template <typename... V>
void borrowArrays(V&... v) {
    (borrowArray(v), ...);
}
template <typename... V>
void returnArrays(V&... v) {
    (returnArray(v), ...);
}

// A local array taken from the spares and given back at the end of scope.
template <typename T>
struct ScratchArray {
    std::vector<T> v;
    ScratchArray() { borrowArray(v); }
    explicit ScratchArray(std::size_t n, const T& value = T()) {
        borrowArray(v);
        v.assign(n, value);
    }
    ~ScratchArray() { returnArray(v); }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
};
