/*
 * Tests points against the world window, steps a bit-shift number sequence, and writes or empties
 * point storage.
 */
#include "plateaus/outline_helpers.h"

#include <cmath>

#include "database/document_record.h"

bool isOnWorldBorder(const Point3D& p) {
    if (!currentDocument) return false;
    const double* w = currentDocument->worldWindow;
    return std::fabs(p.x - w[0]) < 1e-8 || std::fabs(p.x - w[2]) < 1e-8 || std::fabs(p.y - w[1]) < 1e-8 ||
           std::fabs(p.y - w[3]) < 1e-8;
}

uint16_t RandomGen16::next() {
    // The first mask is zero, so bit 8 alone decides: it is clear in 0xA278, and the first value
    // is 0x44F0.
    const bool bit = ((state_ & kFirstTap) != 0) != ((state_ & kSecondTap) != 0);
    state_ = static_cast<uint16_t>((state_ << 1) + (bit ? 1 : 0));
    return state_;
}

void storePointAt(int i, const Point3D& point, Handle handle) {
    if (i < 0 || !handle) return;
    constexpr int kGrowth = 13;
    const int held = getHandleSize(handle) / static_cast<int>(sizeof(Point3D));
    // The spare points mean the Handle's size does not tell how many were stored.
    if (held <= i) setHandleSize(handle, (i + kGrowth) * static_cast<int>(sizeof(Point3D)));
    handleData<Point3D>(handle)[i] = point;
}

void clearPointBufferList(PointArrayList& list) { list.reset(); }
