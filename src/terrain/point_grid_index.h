#pragma once
// The index of the spot points the surface build has entered: a uniform
// bucket grid over a plan extent, each bucket a linked list of points in one
// pinned store with a free list, plus an overflow bucket for every point
// outside the grid. Exact lookup (1e-8 on every coordinate), insertion
// without duplicates, scans with removal, the undo toggle and commit by
// operation serial, and the rigid moves.

#include <cstdint>
#include <vector>

#include "platform/value_records.h"
#include "terrain/constraint_stores.h"

namespace GridPointFlag {
constexpr int32_t Hidden = 0x1;
constexpr int32_t BuildMark = 0x2;
}  // namespace GridPointFlag

struct GridPoint {
    double x = 1e101;
    double y = 1e101;
    double z = 1e101;
    double vectorX = 1e101;  // x and y of the vector of the chain record the point came from
    double vectorY = 1e101;
    int32_t flags = 0;
    int32_t serial = -1;
    int32_t next = -1;
};

using GridPointStore = LinkedRecordStore<GridPoint>;
using GridBucket = LinkedList<GridPointStore>;

class PointGridIndex {
public:
    // Buckets at most (the grid's cells and the overflow bucket).
    static constexpr int64_t kMaxBuckets = 1000000;

    double x0 = -1e101, y0 = -1e101, x1 = 1e101, y1 = 1e101;
    int32_t columns = 0, rows = 0;
    double cellWidth = 0.0, cellHeight = 0.0;
    GridPointStore points;
    std::vector<GridBucket> buckets;
    int32_t scanBucket = -1;

    PointGridIndex() = default;
    ~PointGridIndex();
    PointGridIndex(const PointGridIndex&) = delete;
    PointGridIndex& operator=(const PointGridIndex&) = delete;

    // Stores the geometry and resets. Refused (false, nothing changes) for
    // fewer than one column or row, more than 1,000,000 buckets, corners that
    // are not finite, or cell sizes that are not finite and positive.
    bool setUp(int32_t columns, int32_t rows, const Point2D& low, const Point2D& high);
    // Sizes the point store (512 at a time) and the buckets and empties
    // both; false (and an unusable index) when memory is lacking.
    bool reset();
    // Back to the state of a new index: no geometry, no storage.
    void clear();
    bool usable() const;

    // Makes the index a copy of the other: its geometry, points, free list
    // and bucket lists (whose records are the copied points). False (and an
    // index without points) when memory is lacking.
    bool copyFrom(const PointGridIndex& other);
    // Exchanges everything of the two indexes; each one's buckets then
    // walk its own point store.
    void swapContents(PointGridIndex& other);

    // The first visible point equal to p within 1e-8 on x, y and z, or null.
    GridPoint* find(const Point3D& p);
    // Adds a copy of the point unless an equal visible one exists; false then
    // or when the index is not usable or the store cannot grow (the bucket
    // keeps its list).
    bool insert(const GridPoint& p);

    // A scan over every bucket (the overflow bucket last), hidden points too.
    void beginScan();
    GridPoint* nextPoint();
    // Removes the scan's current point onto the free list.
    bool removeCurrent();

    void toggleOperation(int32_t serial, bool rollback);
    void commit(int32_t serial);
    void translate(double dx, double dy);
    void shiftHeights(double dz);

    // Bucket of a plan position: a cell, or the overflow bucket.
    int32_t bucketOf(double x, double y) const;
    int32_t overflowBucket() const { return columns * rows; }
};
