// Rounding the corners of a crossing: a fillet arc between the two curves
// of a corner chain, given by its radius or by the distance from the corner
// to where the rounding starts.  The fillet lies at the crossing's level.
#pragma once

#include <cstdint>

#include "roads/crossing_records.h"

// Further bits of a corner curve's spare word: how a fillet was made.  A
// curve with either bit is not rounded again.
namespace CornerCurveFlag {
constexpr std::int32_t RoundedByRadius = 0x1;
constexpr std::int32_t RoundedByDistance = 0x2;
constexpr std::int32_t Rounded = RoundedByRadius | RoundedByDistance;
}  // namespace CornerCurveFlag

// Inserts a fillet of radius R between curves i and j of corner chain
// `corner`, trimming both.  False, the chain unchanged, when either curve is
// already rounded, R is not finite or no fillet fits.
bool createRound_Radius(DBCrossing& crossing, double radius, std::int32_t corner, std::int32_t i,
                        std::int32_t j);

// Inserts the fillet that starts the distance d from the corner point
// (x, y) on the two adjacent curves i and j (at least one a line).  False,
// the chain unchanged, for curves not adjacent, already rounded, two arcs,
// lines in one line, a line tangent to the arc, or no fillet fitting.
bool createRound_Distance(DBCrossing& crossing, double distance, std::int32_t corner, std::int32_t i,
                          std::int32_t j, double x, double y);
