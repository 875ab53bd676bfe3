// Cell subdivision and resolution: the crossings on a (sub)cell's boundary
// are paired into segments when that can be done without ambiguity;
// otherwise the cell is split into quadrants with an inner cross of new
// edges, down to the deepest level, where relaxed tests decide.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "contours/quad_grid.h"

namespace {

constexpr double kTiny = 1e-20;
constexpr double kSteepRatio = 1000.0;  // height range over diagonal
constexpr double kQuarter = 0.25;
constexpr double kCornerNear = 0.001, kCornerFar = 0.02;  // of the edge length
constexpr std::int32_t kMaxCrossings = 8, kMaxCrossingsAtDepth = 32;

// The sides 2^-d of the square sub-cells and their diagonals, the very
// values ldexp and hypot give for them.
struct SquareDiagonals {
    double side[32];
    double of[32];
    double halfSteepTop;  // half the steep limit times a top cell's diagonal
    SquareDiagonals() {
        for (int d = 0; d < 32; ++d) {
            side[d] = std::ldexp(1.0, -d);
            of[d] = std::hypot(side[d], side[d]);
        }
        halfSteepTop = kSteepRatio / 2.0 * of[0];
    }
};
const SquareDiagonals kSquareDiagonals;

inline double diagonal(const SubCell& c) {
    const double w = c.x1 - c.x0, h = c.y1 - c.y0;
    // Every sub-cell of a split is such a square; anything else is measured.
    if (c.depth >= 0 && c.depth < 32 && w == h && w == kSquareDiagonals.side[c.depth])
        return kSquareDiagonals.of[c.depth];
    return std::hypot(w, h);
}

bool inRect(const ContourCrossing& p, const SubCell& c) {
    return c.x0 <= p.x && p.x < c.x1 && c.y0 <= p.y && p.y < c.y1;
}

// Along-edge coordinate of a crossing or vertex on a vertical (0) or
// horizontal (1) edge.
template <class P>
double along(const P& p, int orientation) {
    return orientation == 0 ? p.y : p.x;
}

int orientationOf(int edge) { return edge == LeftEdge || edge == RightEdge ? 0 : 1; }

// Sorts the few records of a cell in place by a total order, so that the
// result is the one order any sort gives.  An insertion sort: a cell holds
// a handful of them, mostly in order already, and std::sort's moves call
// memmove for each.
template <class T, class Less>
void sortFew(T* first, T* last, Less less) {
    for (T* i = first + 1; i < last; ++i) {
        const T moving = *i;
        T* j = i;
        for (; j > first && less(moving, *(j - 1)); --j) *j = *(j - 1);
        *j = moving;
    }
}

}  // namespace

// Narrows a parent's edge range to the part inside [lo, hi] (exact bounds).
static IndexRange trimCrossingRange(const WorkArray<ContourCrossing>& all, IndexRange r, int edge, double lo,
                                    double hi) {
    const int o = orientationOf(edge);
    while (r.first < r.end && along(all[r.first], o) < lo) ++r.first;
    while (r.end > r.first && along(all[r.end - 1], o) > hi) --r.end;
    return r;
}

static IndexRange trimVertexRange(const WorkArray<EdgeVertex>& all, IndexRange r, int edge, double lo,
                                  double hi) {
    const int o = orientationOf(edge);
    while (r.first < r.end && along(all[r.first], o) < lo - kTiny) ++r.first;
    while (r.end > r.first && along(all[r.end - 1], o) > hi + kTiny) --r.end;
    return r;
}

// Copies crossings first..end-1 as their twins seen from the other side.
bool QuadGrid::copyTwins(std::int32_t first, std::int32_t end, IndexRange& copies) {
    copies.first = crossings_.count();
    for (std::int32_t k = first; k < end; ++k)
        if (!appendTwin(k, crossings_[k])) return false;
    copies.end = crossings_.count();
    return true;
}

bool QuadGrid::subdivideCell(const SubCell& c) {
    const std::int32_t s0 = segments_.count();
    const std::int32_t r0 = scratch_.count();
    TopCell& top = cells_[c.cell];

    if (!resolveCell(c)) {
        // The attempt's segments are dropped and the crossings they linked
        // become free again for the quadrants; a kept segment across one of
        // them has nothing there any more.
        for (std::int32_t k = s0; k < segments_.count(); ++k) {
            for (const std::int32_t x : {segments_[k].from, segments_[k].to}) {
                if (x < 0) continue;
                crossings_[x].used = 0;
                crossings_[x].segment = -1;
                const std::int32_t twin = crossings_[x].twin;
                const std::int32_t kept = twin >= 0 ? crossings_[twin].segment : -1;
                if (kept >= 0 && kept < s0) setEndAt(kept, twin, SegmentEnd{x, -1});
            }
        }
        segments_.truncate(s0);
        if (appendFailed_) return false;

        if (c.depth == maxDepth_ || top.status == CellStatus::Steep) {
            if (c.depth == maxDepth_) top.status = CellStatus::Unresolved;
            top.segments.end = segments_.count();
            return true;
        }

        const double xm = (c.x0 + c.x1) / 2.0, ym = (c.y0 + c.y1) / 2.0;
        // Heights at x in {x0, xm, x1}, y in {y0, ym, y1}: H[p][q].
        double H[3][3];
        H[0][0] = c.corners[0];
        H[0][2] = c.corners[1];
        H[2][0] = c.corners[2];
        H[2][2] = c.corners[3];
        auto edgeMiddle = [&](int edge, double middle, double fallback) {
            const int o = orientationOf(edge);
            for (std::int32_t k = c.vertices[edge].first; k < c.vertices[edge].end; ++k)
                if (std::fabs(along(scratch_[k], o) - middle) <= kTiny) return scratch_[k].height;
            return fallback;
        };
        H[0][1] = edgeMiddle(LeftEdge, ym, (c.corners[0] + c.corners[1]) / 2.0);
        H[2][1] = edgeMiddle(RightEdge, ym, (c.corners[2] + c.corners[3]) / 2.0);
        H[1][0] = edgeMiddle(BottomEdge, xm, (c.corners[0] + c.corners[2]) / 2.0);
        H[1][2] = edgeMiddle(TopEdge, xm, (c.corners[1] + c.corners[3]) / 2.0);
        const Point2D centre = worldPoint(top.column, top.row, xm, ym);
        bool ok = true;
        H[1][1] = sampleHeight(centre.x, centre.y, ok);
        if (!ok) {
            markFailed();
            return false;
        }
        double lo = H[0][0], hi = H[0][0];
        for (const auto& row : H)
            for (const double h : row) {
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        if (std::fabs(hi - lo) / diagonal(c) > kSteepRatio) {
            top.status = CellStatus::Steep;
            return true;
        }

        // The inner cross: two vertical half-edges at xm, two horizontal at
        // ym. The crossings serve the quadrant left of (below) the half-edge,
        // their twin copies the quadrant right of (above) it.
        const EdgePiece inner[4] = {
            {c.cell, 0, xm, 1, c.y0, ym, H[1][0], H[1][1], 0},
            {c.cell, 0, xm, 1, ym, c.y1, H[1][1], H[1][2], 0},
            {c.cell, 1, ym, 1, c.x0, xm, H[0][1], H[1][1], 0},
            {c.cell, 1, ym, 1, xm, c.x1, H[1][1], H[2][1], 0},
        };
        EdgeResult half[4];
        IndexRange copies[4];
        for (int k = 0; k < 4; ++k) {
            if (!refineEdge(inner[k], half[k])) {
                markFailed();
                return false;
            }
            if (!copyTwins(half[k].crossings.first, half[k].crossings.end, copies[k])) return false;
        }
        enum { VLow = 0, VHigh = 1, HLeft = 2, HRight = 3 };

        // Quadrants lower-left, upper-left, lower-right, upper-right.
        for (int qx = 0; qx < 2; ++qx)
            for (int qy = 0; qy < 2; ++qy) {
                SubCell q;
                q.cell = c.cell;
                q.x0 = qx ? xm : c.x0;
                q.x1 = qx ? c.x1 : xm;
                q.y0 = qy ? ym : c.y0;
                q.y1 = qy ? c.y1 : ym;
                q.depth = c.depth + 1;
                q.knownPoints = c.knownPoints;
                q.onLevelPoints = c.onLevelPoints;
                for (int di = 0; di < 2; ++di)
                    for (int dj = 0; dj < 2; ++dj) q.corners[2 * di + dj] = H[qx + di][qy + dj];
                // The outer edges: the parent's, narrowed.
                const int outerX = qx ? RightEdge : LeftEdge;
                const int outerY = qy ? TopEdge : BottomEdge;
                q.crossings[outerX] = trimCrossingRange(crossings_, c.crossings[outerX], outerX, q.y0, q.y1);
                q.vertices[outerX] = trimVertexRange(scratch_, c.vertices[outerX], outerX, q.y0, q.y1);
                q.crossings[outerY] = trimCrossingRange(crossings_, c.crossings[outerY], outerY, q.x0, q.x1);
                q.vertices[outerY] = trimVertexRange(scratch_, c.vertices[outerY], outerY, q.x0, q.x1);
                // The inner edges: the half-edges' crossings or their copies.
                const int vertical = qy ? VHigh : VLow;
                const int horizontal = qx ? HRight : HLeft;
                const int innerX = qx ? LeftEdge : RightEdge;
                const int innerY = qy ? BottomEdge : TopEdge;
                q.crossings[innerX] = qx ? copies[vertical] : half[vertical].crossings;
                q.vertices[innerX] = half[vertical].vertices;
                q.crossings[innerY] = qy ? copies[horizontal] : half[horizontal].crossings;
                q.vertices[innerY] = half[horizontal].vertices;
                if (!subdivideCell(q)) return false;
            }
        scratch_.truncate(r0);
    }
    if (appendFailed_ || top.status == CellStatus::AppendFailed) return false;
    top.segments.end = segments_.count();
    return true;
}

// A top cell whose corners all lie between the same two levels (the caller
// knows it from their bands), with no crossing or edge vertex inherited from
// a neighbour and no known point anywhere (one could make an edge split),
// can produce no crossing and no segment: its computed edges place nothing
// and it resolves at once, Clear or Steep as the full resolution would find
// it.  Most cells of a site are such; the walk decides those conditions and
// the cell is set up and settled here without building any edge.  With no
// known point at all, the cell's point ranges are empty.
inline void QuadGrid::settleClearCell(TopCell& cell, std::int32_t column, std::int32_t row,
                                      const double* corners, std::int32_t segmentsEnd) {
    const double lo = std::min(std::min(corners[0], corners[1]), std::min(corners[2], corners[3]));
    const double hi = std::max(std::max(corners[0], corners[1]), std::max(corners[2], corners[3]));
    resetTopCell(cell, column, row, corners);
    cell.segments = IndexRange{segmentsEnd, segmentsEnd};
    // A range under half the steep limit times the diagonal has a quotient
    // under half the limit, however it rounds: only ranges near the limit
    // need the division that decides.
    const double range = std::fabs(hi - lo);
    const bool steep = !(range < kSquareDiagonals.halfSteepTop) && range / kSquareDiagonals.of[0] > kSteepRatio;
    cell.status = steep ? CellStatus::Steep : CellStatus::Clear;
}

std::int32_t QuadGrid::settleClearCells(std::int32_t column, std::int32_t row) {
    const double* left = nodeHeights_[column & 1].data();
    const double* right = nodeHeights_[(column + 1) & 1].data();
    const double* leftBand = nodeBands_[column & 1].data();
    const double* rightBand = nodeBands_[(column + 1) & 1].data();
    const std::uint8_t* leftFree = rightEdgeFree_.data();
    // Held here: the stores into the records could, as far as the compiler
    // knows, change the grid's own fields.
    const WorkArray<TopCell>::Places cells = cells_.places();
    const std::int32_t rows = rows_, slot0 = cellSlot(column, 0), segmentsEnd = segments_.count();
    TopCell* cell = nullptr;
    std::int32_t j = row;
    for (; j < rows; ++j) {
        const double band = leftBand[j];
        if (band != leftBand[j + 1] || band != rightBand[j] || band != rightBand[j + 1] || !leftFree[j]) break;
        const double corners[4] = {left[j], left[j + 1], right[j], right[j + 1]};
        cell = cells.after(cell, slot0 + j);
        settleClearCell(*cell, column, j, corners, segmentsEnd);
    }
    return j;
}

// Widens the height range by the known points inside the (sub)cell.
void QuadGrid::extendByKnownPoints(const SubCell& c, double& lo, double& hi) const {
    for (std::int32_t k = c.knownPoints.first; k < c.knownPoints.end; ++k) {
        const ContourCrossing& p = known_[k].crossing;
        if (!inRect(p, c)) continue;
        lo = std::min(lo, p.height);
        hi = std::max(hi, p.height);
    }
}

bool QuadGrid::resolveCell(const SubCell& c) {
    std::int32_t& status = cells_[c.cell].status;
    if (c.depth > maxDepth_) {
        status = CellStatus::Unresolved;
        return true;
    }
    if (c.depth == maxDepth_) status = CellStatus::AtMaxDepth;
    const bool relaxed = status == CellStatus::AtMaxDepth;
    const double diag = diagonal(c);

    double lo = 1e10, hi = -1e10;
    // Unrolled: this runs for every (sub)cell, and the compiler keeps the
    // loop of four otherwise.
#pragma GCC unroll 4
    for (const double h : c.corners) {
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    if (std::fabs(hi - lo) / diag > kSteepRatio) {
        status = CellStatus::Steep;
        return true;
    }
    const double Lc = (lo - firstN_) / intervalN_, Hc = (hi - firstN_) / intervalN_;
    // Known points can only widen the range; without any in the cell the
    // range and its quotients stay those of the corners.
    const bool widened = c.knownPoints.first < c.knownPoints.end;
    double L = Lc, H = Hc;
    if (widened) {
        extendByKnownPoints(c, lo, hi);
        L = (lo - firstN_) / intervalN_;
        H = (hi - firstN_) / intervalN_;
    }
    // Everything lies more than a quarter interval from every level.
    if (L - std::floor(L) > kQuarter && H - std::floor(L) < 1.0 - kQuarter) return true;
    if (widened) {
        if (std::fabs(hi - lo) / diag > kSteepRatio) {
            status = CellStatus::Steep;
            return true;
        }
        if (!relaxed) {
            if (Lc > L && L <= std::floor(Lc)) return false;
            if (Hc < H && H >= std::ceil(Hc)) return false;
        }
    }

    std::int32_t onLevel = -1, onLevelCount = 0;
    for (std::int32_t k = c.onLevelPoints.first; k < c.onLevelPoints.end; ++k)
        if (inRect(onLevel_[k].crossing, c)) {
            ++onLevelCount;
            onLevel = k;
        }
    if (onLevelCount > 1 && !relaxed) return false;

    std::int32_t q = 0;
    for (const IndexRange& r : c.crossings) q += r.size();

    if (!relaxed) {
        const double wid = c.x1 - c.x0, hgt = c.y1 - c.y0;
        auto nearCorner = [](double d, double len) { return kCornerNear * len < d && d < kCornerFar * len; };
        for (int e = LeftEdge; e <= TopEdge; ++e)
            for (std::int32_t k = c.crossings[e].first; k < c.crossings[e].end; ++k) {
                const ContourCrossing& x = crossings_[k];
                const bool vertical = orientationOf(e) == 0;
                const double v = vertical ? x.y : x.x, v0 = vertical ? c.y0 : c.x0, v1 = vertical ? c.y1 : c.x1;
                const double len = vertical ? hgt : wid;
                if (nearCorner(v - v0, len) || nearCorner(v1 - v, len)) return false;
            }
    }
    if (onLevel >= 0 && q != 2) return false;
    if (q == 0) return true;
    if ((q > kMaxCrossings && !relaxed) || q > kMaxCrossingsAtDepth) return false;

    // Counterclockwise: bottom ascending, right ascending, top and left
    // descending.
    std::int32_t order[kMaxCrossingsAtDepth];
    std::int32_t n = 0;
    for (std::int32_t k = c.crossings[BottomEdge].first; k < c.crossings[BottomEdge].end; ++k) order[n++] = k;
    for (std::int32_t k = c.crossings[RightEdge].first; k < c.crossings[RightEdge].end; ++k) order[n++] = k;
    for (std::int32_t k = c.crossings[TopEdge].end - 1; k >= c.crossings[TopEdge].first; --k) order[n++] = k;
    for (std::int32_t k = c.crossings[LeftEdge].end - 1; k >= c.crossings[LeftEdge].first; --k) order[n++] = k;

    // Groups of crossings of one level.
    struct Group {
        std::int32_t level, count, first;
    };
    // At most kMaxCrossingsAtDepth of each, on the stack: a cell asks for no
    // memory.
    // Only the first q are written and read: nothing is filled beforehand.
    struct LevelAt {
        std::int32_t level, position;
    };
    LevelAt byLevel[kMaxCrossingsAtDepth];
    for (std::int32_t k = 0; k < q; ++k) byLevel[k] = LevelAt{crossings_[order[k]].levelIndex, k};
    sortFew(byLevel, byLevel + q, [](const LevelAt& a, const LevelAt& b) {
        return a.level != b.level ? a.level < b.level : a.position < b.position;
    });
    // q is at least 1 here: the first crossing opens the first group.
    Group groupStore[kMaxCrossingsAtDepth];
    groupStore[0] = Group{byLevel[0].level, 1, byLevel[0].position};
    std::span<Group> groups(groupStore, 1);
    for (std::int32_t k = 1; k < q; ++k) {
        const auto [level, pos] = byLevel[k];
        if (groups.back().level != level) {
            groups = std::span<Group>(groupStore, groups.size() + 1);
            groups.back() = Group{level, 1, pos};
        } else {
            ++groups.back().count;
        }
    }
    for (const Group& g : groups)
        if (g.count % 2 != 0) {
            status = CellStatus::OddCrossings;
            return false;
        }
    // Groups have distinct levels: the order is total.
    sortFew(groups.data(), groups.data() + groups.size(), [](const Group& a, const Group& b) {
        return a.count != b.count ? a.count > b.count : a.level > b.level;
    });
    if (groups[0].count > 4) return false;
    if (groups[0].count == 4) {
        if (groups.size() == 1) {
            if (!relaxed) return false;
            if (!resolveSaddle(order, c.depth)) {
                markFailed();
                status = CellStatus::AppendFailed;
            }
            return true;
        }
        if (groups.size() == 3 || groups[1].count == 4) return false;
        const std::int32_t p = groups[1].first;
        const std::int32_t level = groups[1].level;
        if (crossings_[order[(p + q - 1) % q]].levelIndex == level ||
            crossings_[order[(p + 1) % q]].levelIndex == level)
            return false;
    }
    return pairCrossings(c, order, q, onLevel);
}

// A saddle at the deepest level: the pairing with the shorter boundary gaps
// between consecutive crossings wins.  False when a link cannot be stored.
bool QuadGrid::resolveSaddle(const std::int32_t* order, std::int32_t depth) {
    Point2D at[4];
    for (int k = 0; k < 4; ++k) at[k] = worldOf(crossings_[order[k]]);
    auto dist = [&at](int a, int b) { return std::hypot(at[a].x - at[b].x, at[a].y - at[b].y); };
    const double d01 = dist(0, 1), d12 = dist(1, 2), d23 = dist(2, 3), d30 = dist(3, 0);
    int s;
    if (std::min(d23, d30) >= std::min(d01, d12))
        s = d12 < d01 ? 1 : 0;
    else
        s = d30 < d23 ? 1 : 0;
    return linkCrossings(order[s], order[s + 1], depth) &&
           linkCrossings(order[s + 2], order[(s + 3) % 4], depth);
}

bool QuadGrid::pairCrossings(const SubCell& c, const std::int32_t* order, std::int32_t q,
                             std::int32_t onLevel) {
    std::int32_t& status = cells_[c.cell].status;
    std::int32_t lastLink = -1;
    for (std::int32_t m = 0; m - lastLink <= q; ++m) {
        const std::int32_t here = order[m % q];
        if (crossings_[here].used) continue;
        std::int32_t partner = -1;
        for (std::int32_t k = 1; k < q; ++k) {
            const std::int32_t candidate = order[(m + k) % q];
            if (!crossings_[candidate].used) {
                partner = candidate;
                break;
            }
        }
        if (partner < 0) {
            status = CellStatus::Unpaired;
            return false;
        }
        const std::int32_t level = crossings_[here].levelIndex;
        if (crossings_[partner].levelIndex != level) continue;
        const bool through = onLevel >= 0 && onLevel_[onLevel].crossing.levelIndex == level;
        const bool linked = through ? linkThroughPoint(onLevel, here, partner, c.depth)
                                    : linkCrossings(here, partner, c.depth);
        if (!linked) {
            markFailed();
            status = CellStatus::AppendFailed;
            return true;
        }
        lastLink = m;
    }
    for (std::int32_t k = 0; k < q; ++k)
        if (!crossings_[order[k]].used) {
            status = CellStatus::Unpaired;
            break;
        }
    return true;
}

bool QuadGrid::linkCrossings(std::int32_t from, std::int32_t to, std::int32_t depth) {
    const std::int32_t sf = crossings_[from].sign, st = crossings_[to].sign;
    const bool unoriented = sf == 0 && st == 0;
    // Every segment runs from a falling to a rising crossing: the higher
    // ground lies on its left.
    if (!unoriented && sf >= 0 && st <= 0) std::swap(from, to);
    CrossingLink link;
    link.from = from;
    link.to = to;
    link.unoriented = unoriented ? 1 : 0;
    link.live = 1;
    link.depth = depth;
    const std::int32_t index = segments_.append(link);
    if (index < 0) return false;
    for (const std::int32_t x : {from, to}) {
        crossings_[x].segment = index;
        crossings_[x].used = 1;
        // Both segments learn what lies across the twins: the new one at x,
        // the one using x's twin (if any yet) at that twin.
        const std::int32_t twin = crossings_[x].twin;
        if (twin < 0) continue;
        const std::int32_t other = crossings_[twin].segment;
        setEndAt(index, x, SegmentEnd{twin, other});
        if (other >= 0) setEndAt(other, twin, SegmentEnd{x, index});
    }
    return true;
}

// The contour runs current -> point -> next: the on-level point enters the
// crossings twice, as twins, one per segment.
bool QuadGrid::linkThroughPoint(std::int32_t point, std::int32_t current, std::int32_t next,
                                std::int32_t depth) {
    ContourCrossing p = onLevel_[point].crossing;
    const ContourCrossing& a = crossings_[current];
    const ContourCrossing& b = crossings_[next];
    Point2D d{a.x - b.x, a.y - b.y};
    const double len = std::hypot(d.x, d.y);
    if (len >= kTiny) d = Point2D{d.x / len, d.y / len};
    const TopCell& top = cells_[cellSlot(a.column, a.row)];
    p.direction = d;
    p.column = top.column;
    p.row = top.row;
    p.sign = 0;
    p.point = point;
    const std::int32_t first = crossings_.append(p);
    if (first < 0) return false;
    p.direction = Point2D{-d.x, -d.y};
    p.twin = first;
    const std::int32_t second = crossings_.append(p);
    if (second < 0) return false;
    crossings_[first].twin = second;
    return linkCrossings(current, first, depth) && linkCrossings(second, next, depth);
}
