/*
 * Lists the index ranges over which two chains of pieces differ, comparing points within a
 * tolerance. compareChains empties the run list, checks both chains, locks their pieces and looks
 * for the first shared vertex; from there the walk steps over equal pieces and records a run
 * wherever they differ, up to the next shared vertex or the ends. findContourChanges builds
 * temporary chains from two contours, runs the same comparison and copies each run into a change
 * record. The helpers index storage directly, so they depend on the clamped, non-zero piece counts
 * obtained first.
 */
#include "roads/chain_runs.h"

#include <algorithm>
#include <cmath>

#include "records/contour_line.h"
#include "terrain/contour_band.h"

namespace {

constexpr std::int32_t kRunCapacity = 5;

// Each axis is compared on its own, and a difference of exactly kTolerance already counts as
// different.
bool samePoint(const Point2D& a, const Point2D& b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

std::int32_t pieceCount(const FeatureChain& c) {
    // The clamp to the allocated limit keeps the raw indexing in the other helpers inside the
    // storage; a list without storage counts as empty.
    return c.pieces.elementAt(0) ? std::clamp(c.pieces._count, 0, c.pieces._limit) : 0;
}

// Vertex i: the start of piece i, or the end of the last piece for i = n.
Point2D vertex(const FeatureChain& c, std::int32_t i, std::int32_t n) {
    const ChainPiece* p = c.pieces.elementAt(0);
    // Needs n >= 1, since n = 0 would read p[-1]. With n = 3 the vertices are 0 to 3, and vertex 3
    // is p[2].points[2].
    return i < n ? p[i].points[0] : p[n - 1].points[2];
}

bool finiteChain(const FeatureChain& c, std::int32_t n) {
    // A NaN level would make the >= test in compareLocked false and so pass for an equal level.
    if (!std::isfinite(c.level)) return false;
    const ChainPiece* p = c.pieces.elementAt(0);
    for (std::int32_t i = 0; i < n; ++i)
        for (const Point2D& q : p[i].points)
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    return true;
}

bool closedChain(const FeatureChain& c, std::int32_t n) { return samePoint(vertex(c, 0, n), vertex(c, n, n)); }

bool samePiece(const FeatureChain& a, std::int32_t i, const FeatureChain& b, std::int32_t j) {
    const ChainPiece& p = a.pieces.elementAt(0)[i];
    const ChainPiece& q = b.pieces.elementAt(0)[j];
    // The shaping points count too, and the order matters: the same piece drawn in the opposite
    // direction is a different piece.
    for (int k = 0; k < 4; ++k)
        if (!samePoint(p.points[k], q.points[k])) return false;
    return true;
}

// Empties the run list at capacity 5 (step 5); false while it is locked.
bool resetRuns(RunList& runs) {
    if (runs._data.lockCount != 0) return false;
    runs.setDelta(kRunCapacity);
    if (!runs.resize(kRunCapacity)) return false;
    runs._count = 0;
    return true;
}

bool append(RunList& runs, std::int32_t code, std::int32_t a0, std::int32_t b0, std::int32_t a1,
            std::int32_t b1) {
    return runs.append(Run{code, a0, b0, a1, b1});
}

// The first vertex pair (i', j') with i' in from.. nA and j' in fromB.. nB
// that coincide; false when none.
bool nextShared(const FeatureChain& a, std::int32_t nA, std::int32_t fromA, const FeatureChain& b,
                std::int32_t nB, std::int32_t fromB, std::int32_t& i, std::int32_t& j) {
    // The lowest index in A wins, however far along B its partner lies: with matches (1, 5) and
    // (2, 2) the result is (1, 5).
    for (std::int32_t p = fromA; p <= nA; ++p) {
        const Point2D va = vertex(a, p, nA);
        for (std::int32_t q = fromB; q <= nB; ++q) {
            if (!samePoint(va, vertex(b, q, nB))) continue;
            i = p;
            j = q;
            return true;
        }
    }
    return false;
}

// Starting at (0, 0) adds nothing. A first shared vertex (0, 3) gives {4, -1, 0, 0, 3}: B alone
// has three pieces before it.
void leadingRun(RunList& runs, std::int32_t i, std::int32_t j) {
    if (i == 0 && j > 0)
        append(runs, RunCode::OneOnly, -1, 0, 0, j);
    else if (j == 0 && i > 0)
        append(runs, RunCode::OneOnly, 0, -1, i, 0);
    else if (i > 0 && j > 0)
        append(runs, RunCode::BothEnds, 0, 0, i, j);
}

// Walks on from the shared vertex (i, j) along both chains.
void walk(const FeatureChain& a, std::int32_t nA, const FeatureChain& b, std::int32_t nB, std::int32_t i,
          std::int32_t j, RunList& runs) {
    // Each pass either returns or advances both indexes, so the loop ends. Past the two end checks
    // i < nA and j < nB hold, which samePiece needs.
    for (;;) {
        if (i == nA && j == nB) return;
        if (j == nB) {
            append(runs, RunCode::OneOnly, i, nB, nA, -1);
            return;
        }
        if (i == nA) {
            append(runs, RunCode::OneOnly, nA, j, -1, nB);
            return;
        }
        // The next vertices are taken as shared without a test, relying on each piece starting
        // where the one before it ends.
        if (samePiece(a, i, b, j)) {
            ++i;
            ++j;
            continue;
        }
        std::int32_t ni = 0, nj = 0;
        // If one piece of A is replaced by two in B after an equal first piece, the walk stands at
        // (1, 1), finds (2, 3) and records {1, 1, 1, 2, 3}.
        if (!nextShared(a, nA, i + 1, b, nB, j + 1, ni, nj)) {
            append(runs, RunCode::BothEnds, i, j, nA, nB);
            return;
        }
        append(runs, RunCode::BetweenShared, i, j, ni, nj);
        i = ni;
        j = nj;
    }
}

// On closed chains a leading and a trailing both-ends run are one stretch
// across the closing vertex.
void mergeAcrossClosingVertex(RunList& runs, std::int32_t nA, std::int32_t nB) {
    if (runs._count < 2) return;
    Run& first = *runs.elementAt(0);
    const Run& last = *runs.elementAt(runs._count - 1);
    if (first.code != RunCode::BothEnds || first.a0 != 0 || first.b0 != 0) return;
    if (last.code != RunCode::BothEnds || last.a1 != nA || last.b1 != nB) return;
    // The merged run wraps, so its start index can exceed its end: with nA = 6 and nB = 7, {2, 0,
    // 0, 2, 3} and {2, 5, 5, 6, 7} become {1, 5, 5, 2, 3}. It stays at the front of the list.
    first = Run{RunCode::BetweenShared, last.a0, last.b0, first.a1, first.b1};
    --runs._count;
}

void compareLocked(const FeatureChain& a, std::int32_t nA, const FeatureChain& b, std::int32_t nB, bool closed,
                   RunList& runs) {
    std::int32_t i = 0, j = 0;
    if (std::fabs(a.level - b.level) >= kTolerance || !nextShared(a, nA, 0, b, nB, 0, i, j)) {
        append(runs, RunCode::Apart, 0, 0, nA, nB);
        return;
    }
    leadingRun(runs, i, j);
    walk(a, nA, b, nB, i, j, runs);
    if (closed) mergeAcrossClosingVertex(runs, nA, nB);
}

}  // namespace

bool compareChains(FeatureChain& a, FeatureChain& b, RunList& runs) {
    // True with no runs means that the chains coincide.
    if (!resetRuns(runs)) return false;
    const std::int32_t nA = pieceCount(a), nB = pieceCount(b);
    if (a.type == 0 || a.type != b.type || nA == 0 || nB == 0) return false;
    if (!finiteChain(a, nA) || !finiteChain(b, nB)) return false;
    const bool closed = closedChain(a, nA);
    if (closed != closedChain(b, nB)) return false;
    a.pieces.lock();
    b.pieces.lock();
    compareLocked(a, nA, b, nB, closed, runs);
    b.pieces.unlock();
    a.pieces.unlock();
    return true;
}

namespace {

std::int32_t contourPieceCount(const ContourLine& c) {
    return c.pieces.elementAt(0) ? std::clamp(c.pieceCount, 0, c.pieces._limit) : 0;
}

// The contour's pieces as a chain of its type (smooth or straight).
bool chainOfContour(const ContourLine& c, FeatureChain& chain) {
    const std::int32_t n = contourPieceCount(c);
    // Never 0, which compareChains would reject as no type; unequal smoothness shows up there as
    // unequal types.
    chain.type = static_cast<std::uint8_t>(c.smooth ? 2 : 1);
    chain.level = c.level;
    if (!chain.pieces.resize(n)) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        const ContourPiece& p = c.pieces.elementAt(0)[i];
        // The order puts start and end at points 0 and 2, where vertex() reads them.
        chain.pieces.elementAt(0)[i] = ChainPiece{{p.start, p.startTangent, p.end, p.endTangent}};
    }
    chain.pieces._count = n;
    return true;
}

bool appendChange(DDynArray<ContourChange>& out, const Run& r) {
    ContourChange c;
    c.kind = r.code;
    c.firstUnedited = r.a0;
    c.firstEdited = r.b0;
    c.endUnedited = r.a1;
    c.endEdited = r.b1;
    return out.append(c);
}

}  // namespace

bool findContourChanges(const ContourLine& unedited, const ContourLine& edited, DDynArray<ContourChange>& out) {
    if (out._data.lockCount != 0) return false;
    out.setDelta(kRunCapacity);
    if (!out.resize(kRunCapacity)) return false;
    out._count = 0;
    FeatureChain a, b;
    if (!chainOfContour(unedited, a) || !chainOfContour(edited, b)) return false;
    const std::int32_t nA = pieceCount(a), nB = pieceCount(b);
    // Ruling out empty and non-finite contours here lets a false from compareChains below be read
    // as a difference in type or closedness.
    if (nA == 0 || nB == 0 || !finiteChain(a, nA) || !finiteChain(b, nB)) return false;
    RunList runs;
    if (!compareChains(a, b, runs)) {
        // Another smoothness or closedness: the contours change as a whole.
        return appendChange(out, Run{RunCode::Apart, 0, 0, nA, nB});
    }
    for (std::int32_t i = 0; i < runs._count; ++i) appendChange(out, *runs.elementAt(i));
    // Contours that coincide also give false, with an empty list.
    return out._count > 0;
}
