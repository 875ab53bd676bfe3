// Pond outline tracing: the candidate water levels from the saddles of the
// surface, highest first, one closed-line trace per level, and the ponds
// assembled from the lines.
#include <algorithm>
#include <cmath>
#include <utility>

#include "contours/basin_finder.h"
#include "contours/cached_height_grid.h"
#include "contours/pond_height_grid.h"
#include "contours/pond_results.h"
#include "geometry/item_picking.h"
#include "geometry/kernel/polygon_boolean.h"

namespace {

constexpr double kOuterGap = 0.25;
constexpr double kMinGap = 0.05;
constexpr double kFlattenStep = 1.0 / 3.0;
constexpr int kOnBoundary = 1;
constexpr int kInside = 2;

// The answer of the first point of the ring that is not on the boundary of
// what `locate` tests against; kOnBoundary when every point is.
template <class Locate>
int firstDecisivePoint(const PointBuffer& ring, Locate locate) {
    for (std::int32_t i = 0; i < ring.count; ++i) {
        const int where = locate(ring[i]);
        if (where != kOnBoundary) return where;
    }
    return kOnBoundary;
}

// Twice the signed trapezoid sum over every edge, the closing one included:
// negative for an anticlockwise ring.
double trapezoidSum(const PointBuffer& ring) {
    double sum = 0.0;
    for (std::int32_t i = 0; i < ring.count; ++i) {
        const Point3D& a = ring[i];
        const Point3D& b = ring[(i + 1) % ring.count];
        sum += (a.y + b.y) * (b.x - a.x);
    }
    return sum;
}

// A closed level line flattened into an open ring, with whether it ran
// anticlockwise (a hill; it keeps its order) or clockwise (reversed, so
// that every ring is stored anticlockwise).
struct FlatLine {
    PointBuffer ring;
    bool hill = false;
};

bool flattenClosedLine(const ContourLine& line, FlatLine& out) {
    if (!isCurveListClosed(line)) return false;
    Point3DHandleList flat;
    flattenCurveList(line, flat, kFlattenStep);
    const Point3D* p = handleData<Point3D>(flat.points);
    out.ring.reserve(std::max(flat.count, 1));
    for (int i = 0; i < flat.count; ++i) out.ring.append(p[i]);
    if (flat.points) disposeHandle(flat.points);
    out.hill = out.ring.count >= 3 && trapezoidSum(out.ring) < 0.0;
    if (!out.hill) reverseRing(out.ring);
    return true;
}

bool insideSite(const PointBuffer& ring, const PointBuffer& boundary) {
    const PolygonRelation r = classifyPolygonPair(ring, boundary);
    return r == PolygonRelation::kFirstInside || r == PolygonRelation::kFirstInsideTouching;
}

// Whether ring 0 of `inner` is decided inside ring 0 of `outer`.
bool outlineInside(const PointArrayList& inner, const PointArrayList& outer) {
    return firstDecisivePoint(inner.ring(0), [&](const Point3D& p) { return pointInRing(p, outer.ring(0)); }) ==
           kInside;
}

// One bubble pass per pond: every pond ends before the ponds holding it.
void orderInnermostFirst(std::vector<PointArrayList>& ponds) {
    const std::size_t n = ponds.size();
    for (std::size_t pass = 1; pass < n; ++pass)
        for (std::size_t p = 0; p + 1 < n; ++p)
            if (outlineInside(ponds[p + 1], ponds[p])) std::swap(ponds[p], ponds[p + 1]);
}

void attachIsland(std::vector<PointArrayList>& ponds, const PointBuffer& hill) {
    for (PointArrayList& pond : ponds) {
        if (firstDecisivePoint(hill, [&](const Point3D& p) { return pointInPolygonWithHoles(p, pond); }) ==
            kInside) {
            pond.appendCopy(hill);
            return;
        }
    }
}

void releaseRings(std::vector<FlatLine>& lines) {
    for (FlatLine& l : lines) l.ring.release();
}

}  // namespace

double pondWaterLevel(double saddle, double tolerance, double contourInterval) {
    double w = saddle - tolerance;
    if (!(contourInterval > 0.0) || !std::isfinite(contourInterval)) return w;
    // The fraction of the interval above the contour level below (negative
    // below zero, like fmod), so the rule holds for every interval.
    const double f = std::fmod(w, contourInterval) / contourInterval;
    if (std::fabs(f) < 0.1)
        w -= (f + 0.1) * contourInterval;
    else if (f > 0.9)
        w -= (f - 0.9) * contourInterval;
    else if (f < -0.9)
        w -= (f + 1.1) * contourInterval;
    return w;
}

namespace {

// The ponds of one level from its flattened closed lines (released here).
void assembleFlatLines(std::vector<FlatLine>& lines, const PointBuffer* boundary, PointArraySet& levelPonds) {
    std::vector<PointArrayList> ponds;
    if (boundary) {
        for (const FlatLine& l : lines) {
            if (l.hill || !insideSite(l.ring, *boundary)) continue;
            ponds.emplace_back();
            ponds.back().appendCopy(l.ring);
        }
    }
    orderInnermostFirst(ponds);
    for (const FlatLine& l : lines)
        if (l.hill) attachIsland(ponds, l.ring);
    releaseRings(lines);
    for (const PointArrayList& pond : ponds) levelPonds.appendCopy(pond);
}

}  // namespace

void assembleLevelPonds(GridHeightSource& sampler, const ContourLevel& level, PointArraySet& levelPonds) {
    levelPonds.release();
    std::vector<FlatLine> lines;
    for (std::int32_t i = 0; i < level.getLineCount(); ++i) {
        const ContourLine* line = level.line(i);
        FlatLine flat;
        if (line && flattenClosedLine(*line, flat))
            lines.push_back(flat);
        else
            flat.ring.release();
    }
    PointBuffer boundary;
    const bool bounded = sampler.boundaryPolygon(boundary);
    assembleFlatLines(lines, bounded ? &boundary : nullptr, levelPonds);
    boundary.release();
}

void assembleRingPonds(std::vector<PointBuffer>& rings, const PointBuffer& boundary,
                       PointArraySet& levelPonds) {
    levelPonds.release();
    std::vector<FlatLine> lines;
    for (PointBuffer& ring : rings) {
        FlatLine flat;
        flat.ring = ring;
        ring = PointBuffer{};
        flat.hill = flat.ring.count >= 3 && trapezoidSum(flat.ring) < 0.0;
        if (!flat.hill) reverseRing(flat.ring);
        lines.push_back(flat);
    }
    rings.clear();
    assembleFlatLines(lines, &boundary, levelPonds);
}

void PondResult::addUncovered(const PointArraySet& levelPonds) {
    for (std::int32_t n = 0; n < levelPonds.size(); ++n) {
        const PointArrayList& pond = levelPonds.polygon(n);
        if (pond.size() == 0) continue;
        bool covered = false;
        for (std::int32_t e = 0; e < ponds.size() && !covered; ++e) {
            const PointArrayList& existing = ponds.polygon(e);
            const int where = firstDecisivePoint(pond.ring(0), [&](const Point3D& p) {
                return pointInPolygonWithHoles(p, existing);
            });
            covered = where == kInside || where == kOnBoundary;
        }
        if (!covered) ponds.appendCopy(pond);
    }
}

void PondResult::mergeOverlapping() {
    if (ponds.size() < 2) return;
    PointArraySet accumulated, next, merged;
    accumulated.appendCopy(ponds.polygon(0));
    for (std::int32_t i = 1; i < ponds.size(); ++i) {
        next.release();
        next.appendCopy(ponds.polygon(i));
        merged.release();
        unionPolygonSets(accumulated, next, merged, true);
        std::swap(accumulated, merged);
    }
    copyPolygonSet(ponds, accumulated);
}

void pondBoundingBox(PondBox& box, const PointArrayList& pond) {
    if (pond.size() == 0) return;
    const PointBuffer& ring = pond.ring(0);
    for (std::int32_t i = 0; i < ring.count; ++i) {
        box.minX = std::min(box.minX, ring[i].x);
        box.minY = std::min(box.minY, ring[i].y);
        box.maxX = std::max(box.maxX, ring[i].x);
        box.maxY = std::max(box.maxY, ring[i].y);
    }
}

void PondResult::computeBoxes() {
    boxes.clear();
    const std::size_t n = std::min(static_cast<std::size_t>(ponds.size()), kMaxBoxes);
    boxes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        PondBox box;
        pondBoundingBox(box, ponds.polygon(static_cast<std::int32_t>(i)));
        boxes.push_back(box);
    }
}

namespace {

// The candidate water levels: the saddle heights the basin finder reports,
// highest first, runs closer than the tolerance merged into their lowest.
std::vector<double> candidateLevels(CachedHeightGrid& cache, double tolerance) {
    std::vector<double> levels;
    BasinFinder finder;
    if (finder.run(cache) > 0) CachedHeightGrid::mergeLevels(cache.levels(), levels, tolerance);
    return levels;
}

// The closed lines of level w traced over the cache, within the gap.
void traceLevel(CachedHeightGrid& cache, double w, double gap, ContourLevel& out) {
    LevelTraceClient client(&cache, w, gap);
    QuadGrid grid;
    out.resetToOneLine();
    out.setZ(w);
    if (grid.traceContours(client)) client.takeLevels(out);
}

}  // namespace

int tracePondOutlines(PondResult& result, PondProgress* progress, GridHeightSource* sampler,
                      double contourInterval) {
    result.clear();
    if (!progress || !sampler) return 0;
    progress->beginTrace();
    CachedHeightGrid cache(sampler);
    const std::vector<double> levels = candidateLevels(cache, result.tolerance);
    const std::size_t n = levels.size();
    bool cancelled = false;
    ContourLevel scratch;
    PointArraySet levelPonds;
    for (std::size_t k = 0; k < n; ++k) {
        const double gapBelow = k >= 1 ? levels[k - 1] - levels[k] : kOuterGap;
        const double gapAbove = k + 1 < n ? levels[k] - levels[k + 1] : kOuterGap;
        const double gap = std::max(std::min(gapBelow, gapAbove), kMinGap);
        const double w = pondWaterLevel(levels[k], result.tolerance, contourInterval);
        traceLevel(cache, w, gap, scratch);
        assembleLevelPonds(cache, scratch, levelPonds);
        result.addUncovered(levelPonds);
        if (!progress->reportProgress(static_cast<double>(k + 1) / static_cast<double>(n))) {
            cancelled = true;
            break;
        }
    }
    levelPonds.release();
    if (cancelled) {
        result.clear();
    } else {
        result.mergeOverlapping();
        result.computeBoxes();
    }
    progress->endTrace();
    return cancelled ? 0 : 1;
}
