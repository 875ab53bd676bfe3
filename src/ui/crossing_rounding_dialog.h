#pragma once
// The rounding dialog of a road or path crossing's corner: this corner or
// all of them, rounded by the distance from the corner or by a radius. Its
// record keeps the last choices for the whole program run.
#include <cstdint>

#include "ui/dialog_manager.h"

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

// Runs the dialog within the dialog-decimals bracket; true when the user
// pressed OK and the values were accepted.
bool runCrossingRoundingDialog();

int crossingRoundingProc(int dialog, DialogEvent* event);
