// Where two feature chains coincide and where they part.  Neighbouring
// features often share part of their outline (a road strip and the plateau
// it runs into, an edited contour and its unedited copy); the comparison
// lists the stretches where the chains differ so that shared stretches are
// handled once.
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "platform/containers.h"

struct ContourLine;
struct ContourChange;

// One piece of a chain: four plane points, the first the piece's start and
// the third its end (the other two shape the piece).
struct ChainPiece {
    Point2D points[4];
};

// A chain as the comparison reads it.  Vertex i is the start of piece i for
// i < n and the end of piece n - 1 for i = n; the chain is closed when its
// first and last vertex coincide (1e-8).  The pieces' lock count is raised
// while the chain is read.
struct FeatureChain {
    std::uint8_t type = 0;  // 0: none
    double level = 0.0;
    DDynArray<ChainPiece> pieces;  // the count is the piece count
};

// Codes of a run.
namespace RunCode {
constexpr std::int32_t BetweenShared = 1;  // the chains differ between two shared vertices
constexpr std::int32_t BothEnds = 2;       // both have a part before the first or after the last shared vertex
constexpr std::int32_t OneOnly = 4;        // only one chain has such a part (the other's vertices are -1)
constexpr std::int32_t Apart = 8;          // no shared vertex, or different levels
}  // namespace RunCode

// A stretch where two chains differ: from vertex a0 of A (b0 of B) to a1 of
// A (b1 of B).
struct Run {
    std::int32_t code = 0;
    std::int32_t a0 = 0;
    std::int32_t b0 = 0;
    std::int32_t a1 = 0;
    std::int32_t b1 = 0;
};
static_assert(sizeof(Run) == 20);

using RunList = DDynArray<Run>;

// The runs where the two chains differ, in order along them (the list is
// reset to capacity 5, step 5, first).  False with an empty list when the
// chains differ in type or closedness, have no type or no pieces, hold a
// point that is not finite, or when the list is locked.
bool compareChains(FeatureChain& a, FeatureChain& b, RunList& runs);

// The changed stretches between an unedited contour and its edited copy, as
// the runs of their chains; contours of another level, closedness or
// smoothness are one whole change {8, 0, 0, n, m}.  True when a stretch
// was listed.
bool findContourChanges(const ContourLine& unedited, const ContourLine& edited, DDynArray<ContourChange>& out);
