/*
 * Copies stepped point buffers and compares coded point lists, checking each recorded count
 * against the storage behind it before reading points.
 */
#include "platform/containers.h"

#include <cmath>

int32_t maxArrayElements() { return kMaxArrayElements; }

PointList16& PointList16::copy(const PointList16& source) {
    disposeHandle(handle);
    step = 16;
    count = 0;
    handle = newHandle(16 * static_cast<int32_t>(sizeof(Point2D)));
    const int32_t n = source.count > 0 && source.handle ? source.count : 0;
    // The first block serves up to 15 points; from 16 on, capacity is the next multiple of 16
    // above n (16 gives 32), leaving a free slot.
    if (n >= 16) setHandleSize(handle, (n / 16 + 1) * 16 * static_cast<int32_t>(sizeof(Point2D)));
    // Copy only what the source really holds.
    const int32_t available = source.handle
                                  ? getHandleSize(source.handle) / static_cast<int32_t>(sizeof(Point2D))
                                  : 0;
    const int32_t copied = n < available ? n : available;
    if (copied > 0)
        std::memcpy(handle->data, source.handle->data, static_cast<std::size_t>(copied) * sizeof(Point2D));
    // Drops below the source's count when its Handle holds fewer points, so no unfilled slot is
    // counted.
    count = copied;
    return *this;
}

bool pointListsEqual(const BoundedList<CodedPoint3D>& a, const BoundedList<CodedPoint3D>& b) {
    if (!a.hasStorage() || !b.hasStorage()) return false;
    if (a._count != b._count) return false;
    const int32_t n = a._count;
    // setCount can store any value; within both limits elementAt cannot return null below. Two
    // empty lists with storage compare equal.
    if (n < 0 || n > a._limit || n > b._limit) return false;
    for (int32_t i = 0; i < n; ++i) {
        const CodedPoint3D& p = *a.elementAt(i);
        const CodedPoint3D& q = *b.elementAt(i);
        if (std::fabs(p.x - q.x) >= kTolerance || std::fabs(p.y - q.y) >= kTolerance ||
            std::fabs(p.z - q.z) >= kTolerance || p.code != q.code)
            return false;
    }
    return true;
}
