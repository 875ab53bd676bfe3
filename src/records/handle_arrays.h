// Small helpers for the per-node arrays that the feature records keep in
// Handles (nodes, edge angles, edge flags, edge links, slope faces): typed,
// bounds-checked element access and exact growth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.h"

// Resizes the Handle to exactly n elements of T (creating it when null); the
// gained bytes are zero.  False for a negative n or a size beyond 2 GB.
template <class T>
bool sizeHandleArray(Handle& h, int n) {
    if (n < 0) return false;
    const std::int64_t bytes = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(sizeof(T));
    if (bytes > INT32_MAX) return false;
    if (!h) h = newHandle(0);
    setHandleSize(h, static_cast<std::int32_t>(bytes));
    return true;
}

// Element i of a Handle array, or null when i lies outside 0 to count - 1 or
// outside the Handle's bytes.
template <class T>
T* handleElement(Handle h, int i, int count) {
    if (!h || i < 0 || i >= count) return nullptr;
    if (static_cast<std::int64_t>(i + 1) * static_cast<std::int64_t>(sizeof(T)) > getHandleSize(h))
        return nullptr;
    return handleData<T>(h) + i;
}
