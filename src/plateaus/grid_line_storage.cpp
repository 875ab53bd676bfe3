/*
 * Keeps plain records in resizable Handles: an int32 list whose append works through at, the place
 * where the list grows, and a line buffer whose count is derived from the Handle's byte size.
 */
#include "plateaus/grid_line_storage.h"

void IntArray::init() {
    capacity = kStep;
    count = 0;
    data = newHandle(kStep * static_cast<int32_t>(sizeof(int32_t)));
}

int32_t* IntArray::at(int32_t i) {
    if (i < 0) i = 0;
    // The index is pulled back to the end, so with count 3 a request for entry 7 appends at 3 and
    // the count becomes 4.
    if (i >= count) {
        i = count;
        if (count >= capacity || !data) {
            int32_t grown = capacity + kStep;
            if (!data) {
                data = newHandle(grown * static_cast<int32_t>(sizeof(int32_t)));
            } else {
                setHandleSize(data, grown * static_cast<int32_t>(sizeof(int32_t)));
            }
            capacity = grown;
        }
        handleData<int32_t>(data)[i] = 0;
        ++count;
    }
    // Taken after any resize, because growing may move the block.
    return handleData<int32_t>(data) + i;
}

void IntArray::append(int32_t value) { *at(count) = value; }

void IntArray::release() {
    disposeHandle(data);
    capacity = 0;
    count = 0;
}

void GridLineBuffer::allocate(int32_t n) {
    if (data) disposeHandle(data);
    // A count whose byte size does not fit a Handle gives an empty buffer.
    constexpr int32_t kMaxLines = INT32_MAX / static_cast<int32_t>(sizeof(GridLine));
    if (n < 0 || n > kMaxLines) n = 0;
    data = newHandle(n * static_cast<int32_t>(sizeof(GridLine)));
}

void GridLineBuffer::release() { disposeHandle(data); }

int32_t GridLineBuffer::count() const {
    return data ? getHandleSize(data) / static_cast<int32_t>(sizeof(GridLine)) : 0;
}
