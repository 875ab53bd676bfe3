// The rounding of a selected crossing's corners by a click while a road or
// path tool is current: a click on a sharp corner rounds it (or every
// corner of two pieces), a click on a rounding rounds that corner again.
// The user gives the values in the crossing rounding dialog; the stored
// crossing is replaced by the rounded copy as one undoable operation.
#pragma once

#include <cstdint>

#include "platform/value_records.h"

// The choices of the crossing rounding dialog, kept for the whole program
// run: this corner or all of them, by distance or by radius.
namespace RoundingFlag {
constexpr std::int32_t JustThisCorner = 0x1;
constexpr std::int32_t CornerChoiceOffered = 0x2;
constexpr std::int32_t AllCorners = 0x4;
constexpr std::int32_t DistanceOffered = 0x8;
constexpr std::int32_t ByDistance = 0x10;
constexpr std::int32_t DistanceChanged = 0x20;
constexpr std::int32_t ByRadius = 0x40;
constexpr std::int32_t RadiusChanged = 0x80;
}  // namespace RoundingFlag

struct CrossingRounding {
    std::int32_t colour = 1;
    // Just this corner, corner choice offered, distance offered, by radius.
    std::int32_t flags = RoundingFlag::JustThisCorner | RoundingFlag::CornerChoiceOffered |
                         RoundingFlag::DistanceOffered | RoundingFlag::ByRadius;
    double distance = 0.0;  // metres
    double radius = 0.0;    // metres
};
// The road tools name the same block by what it holds.
using CrossingRoundingSettings = CrossingRounding;

// The record the dialog works on. The caller sets the two bits that offer a
// choice (CornerChoiceOffered, DistanceOffered) before it runs the dialog.
extern CrossingRounding crossingRounding;

// True when a crossing took the click at (x, y): rounded, refused with a
// beep or cancelled in the dialog.  False for a tool other than a road
// (810-812) or path (820-822) tool and when no selected crossing takes it.
bool roundCrossingCornerAt(double x, double y);

// The road code's entry for a press while a tool is current: true when the
// press was handled (roundCrossingCornerAt).
bool handleRoadPointClick(Point2D point);
