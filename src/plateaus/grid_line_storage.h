#pragma once
// Two small Handle-backed stores: a growable list of int32 values and the
// store of the drawing grid's line segments.
#include <cstdint>

#include "platform/value_records.h"
#include "platform/memory.h"

// capacity, count and a Handle of capacity int32 values; grows by 10.
struct IntArray {
    int32_t capacity = 0;
    int32_t count = 0;
    Handle data = nullptr;

    static constexpr int32_t kStep = 10;

    // Capacity 10, count 0, a new Handle of 10 values (storage held before
    // is not released).
    void init();
    // Address of entry i; a negative i reads entry 0, an i at or beyond the
    // count appends one zero value and returns it. Valid until the next growth.
    int32_t* at(int32_t i);
    void append(int32_t value);
    void release();
};

// One grid line: two end points in the plane (32 bytes).
struct GridLine {
    Point2D a;
    Point2D b;
};
static_assert(sizeof(GridLine) == 32);

// A Handle of 32-byte grid line records.
struct GridLineBuffer {
    Handle data = nullptr;

    // Disposes the current Handle, then allocates n zero-filled records.
    void allocate(int32_t n);
    // Disposes the Handle and sets it to null.
    void release();
    // Whole records in the Handle; 0 without one.
    int32_t count() const;
    GridLine* lines() { return handleData<GridLine>(data); }
    const GridLine* lines() const { return handleData<GridLine>(data); }
};
