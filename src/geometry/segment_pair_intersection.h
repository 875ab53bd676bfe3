#pragma once
// Intersection of two curve segments (line, full circle or arc) with, for
// each common point, where it lies on each segment; the full test of a
// bounded list; the copy of a 96-byte record of the crossing code; and the
// drawing output target that plotting and drawing export switch.

#include <cstddef>
#include <cstdint>

#include "platform/value_records.h"
#include "platform/containers.h"

// Where a common point lies on one segment.
struct SegmentContact {
    double userValue = 0.0;  // set to 0 here, free for the caller
    int32_t kind = 0;        // kind of the segment
    int32_t flags = 0;       // kContactOnSegment, kContactAtStart, kContactAtEnd
    Point2D nearest;         // nearest point of the segment to the common point
    double distance = 0.0;   // between the two
};

inline constexpr int32_t kContactOnSegment = 1;
inline constexpr int32_t kContactAtStart = 2;
inline constexpr int32_t kContactAtEnd = 4;

struct CrossingPoint {
    Point2D point;
    SegmentContact first;
    SegmentContact second;
};

struct SegmentCrossing {
    CurveSegment first;
    CurveSegment second;
    CrossingPoint points[2];
    int32_t count = 0;  // valid entries of points: 0, 1 or 2
};

// Fills the points and count of the record from its two segments; returns
// the count. Points on the carriers outside the segments are kept and told
// apart by their contact flags.
int intersectItems(SegmentCrossing& crossing);

// True when every record is in use and the list cannot grow: its growth step
// is 0 or its capacity is 9999.
template <typename T>
bool pointListIsFull(const BoundedList<T>& list) {
    return list._count == list._limit && (list.delta() == 0 || list._limit == kMaxListElements);
}

// Copies the 96 bytes of a record of the crossing code's record lists;
// returns the destination.
void* copyRoadLinkRecord(void* destination, const void* source);

// Drawing output target: 1 screen, 4 plotting pass, 5 drawing export of
// dimension items.
inline constexpr int kOutputScreen = 1;
inline constexpr int kOutputPlotting = 4;
inline constexpr int kOutputDimensionExport = 5;

// The current target (1 at start-up).
int currentOutputTarget();
// Remembers the current target in the single save slot and sets the new one;
// a second call before restoreOutputTarget loses the first saved value.
void setOutputTarget(int target);
// Sets the target back to the saved value.
void restoreOutputTarget();
