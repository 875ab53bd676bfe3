// Small helpers of the plateau and slope outlines.
#pragma once

#include <cstdint>

#include "geometry/kernel/point_lists.h"
#include "platform/value_records.h"
#include "platform/memory.h"

// True when the point lies on the border of the current document's world
// window (x within 1e-8 of its minimum or maximum x, or y within 1e-8 of its
// minimum or maximum y); false without a document.
bool isOnWorldBorder(const Point3D& point);

// A 16-bit pseudo-random pattern: each value is the last one shifted left by
// one bit (kept to 16 bits) with a fed-back bit shifted in; the fed-back bit
// is the exclusive or of the two tap bits of the old state. With the taps
// used here (none, and bit 8) the sequence from the seed is short: every user
// that wants the same jitter reseeds before use.
class RandomGen16 {
public:
    static constexpr uint16_t kSeed = 0xA278;
    static constexpr uint16_t kFirstTap = 0x0000;
    static constexpr uint16_t kSecondTap = 0x0100;

    RandomGen16() { reseed(); }
    void reseed() { state_ = kSeed; }
    // Advances the state and returns it.
    uint16_t next();
    // next() / maxValue() is a fraction in [0, 1].
    static constexpr uint16_t maxValue() { return 0xFFFF; }

private:
    uint16_t state_ = kSeed;
};

// Writes point i of a Handle of Point3D; a Handle holding i points or fewer
// first grows to i + 13 points. A negative i or a null Handle is ignored.
void storePointAt(int i, const Point3D& point, Handle handle);

// Frees the points of every ring of the list and leaves it without rings.
void clearPointBufferList(PointArrayList& list);
