#pragma once
// Building the triangulated network from the constraint chains: every
// visible, non-deferred chain record becomes a vertex (its index written
// back into the record), the normals are estimated and repaired along the
// contours, and the deferred points enter last at the height of the surface
// built so far.

#include <cstdint>

#include "terrain/tin_record.h"

// The most points a network takes: three edge records each, three for the
// frame.
constexpr int64_t kMaxNetworkPoints = (TinRecord::kMaxEdgeRecords - 3) / 3;

class ConstraintSet;

// Results of a network build.
namespace BuildResult {
constexpr int32_t Cancelled = 0;
constexpr int32_t Complete = 1;
// More points than the network can hold, or no memory for it.
constexpr int32_t TooLarge = 2;
}  // namespace BuildResult

// Rebuilds the network from scratch, reporting progress between from and to
// (fractions of the status bar). Callers treat every result other than
// Complete as a cancel and discard the network. When points enter after the
// first estimation of the normals, every estimated normal is estimated again
// on the grown network, so that building again from the chains the build
// leaves (as opening a saved model does) gives the same network bit for bit.
int32_t buildTinFromChains(TinRecord& network, ConstraintSet& constraints, double from, double to);

// The deferred records of normal mode 0 become ordinary vertices at the
// height of the network at their plan position (their stored z changes);
// then the new vertices get their normals. 1 done, 0 cancelled.
int32_t insertDeferredPoints(TinRecord& network, ConstraintSet& constraints, double from, double to);
