#include "contours/section_pond_water.h"

#include <algorithm>
#include <cmath>

#include "contours/pond_results.h"

namespace {

// Probes at the middle of the range, then a sixth and a third of it to
// either side: the first that finds ground under the water decides.
constexpr double kProbeFractions[] = {0.0, -1.0 / 6.0, 1.0 / 6.0, -1.0 / 3.0, 1.0 / 3.0};
// How far below the drawing the probes and walls look for ground.
constexpr double kProbeDepth = 100.0;
// A water level that does not close is lowered by this share of its depth
// over the probe, until it reaches the probe's ground.
constexpr double kLoweringShare = 0.02;
constexpr int kLoweringSteps = 50;
// Runs reach this many samples before the first pond sample and after the
// last one.
constexpr int kRunLeadIn = 5;
constexpr int kRunLeadOut = 4;

// Where the water line meets the drawing on either side of the probe.
struct Shore {
    int count = 0;         // crossings strictly between the range end and the probe
    bool found = false;    // any crossing on this side
    double nearest = 0.0;  // the crossing nearest to the probe
    bool beyondRange = false;
};

enum class ShoreState { open, closed, outside };

ShoreState stateOf(const Shore& s) {
    if (!s.found) return ShoreState::open;
    return s.beyondRange ? ShoreState::outside : ShoreState::closed;
}

struct WaterPass {
    Shore left, right;
};

WaterPass measureShores(const SectionDiagram& diagram, double from, double to, double probeX, double waterY,
                        double limit) {
    const double originX = diagram.toDrawing(0.0, 0.0).x;
    WaterPass pass;
    for (const Point2D& hit : diagram.intersectSegment(Point2D{originX, waterY}, Point2D{limit, waterY})) {
        const double x = hit.x;
        if (x < probeX) {
            if (x > from) ++pass.left.count;
            if (!pass.left.found || x > pass.left.nearest) pass.left.nearest = x;
            pass.left.found = true;
        } else if (x > probeX) {
            if (x < to) ++pass.right.count;
            if (!pass.right.found || x < pass.right.nearest) pass.right.nearest = x;
            pass.right.found = true;
        }
    }
    pass.left.beyondRange = pass.left.found && pass.left.nearest <= from;
    pass.right.beyondRange = pass.right.found && pass.right.nearest >= to;
    return pass;
}

bool closes(const WaterPass& pass, bool atStart, bool atEnd) {
    const ShoreState l = stateOf(pass.left), r = stateOf(pass.right);
    if (l == ShoreState::outside || r == ShoreState::outside) return false;
    if (l == ShoreState::open && !atStart) return false;
    if (r == ShoreState::open && !atEnd) return false;
    return true;
}

// A region is traced again only over a range that is non-empty and shorter
// than the one it came from, so the recursion always ends.
void traceRest(SectionDiagram& diagram, std::vector<Point2D>& seeds, double from, double to,
               double parentLength, double w, double limit, bool atStart, bool atEnd) {
    const double length = to - from;
    if (!(length > kProfileTolerance) || !(length < parentLength)) return;
    traceWaterRegion(diagram, seeds, from, to, w, limit, atStart, atEnd);
}

}  // namespace

void traceWaterRegion(SectionDiagram& diagram, std::vector<Point2D>& seeds, double from, double to, double w,
                      double limit, bool atStart, bool atEnd) {
    const double firstWaterY = diagram.toDrawing(0.0, w).y;
    const double probeBottom = diagram.boxMin().y - kProbeDepth;
    const double mid = (from + to) / 2.0;
    double probeX = 0.0;
    Point2D ground{};
    bool grounded = false;
    for (double f : kProbeFractions) {
        probeX = mid + f * (to - from);
        if (diagram.highestHitBelow(probeX, firstWaterY, probeBottom, ground)) {
            grounded = true;
            break;
        }
    }
    if (!grounded) return;
    const double step = (firstWaterY - ground.y) * kLoweringShare;

    // Lower the water until the terrain holds it on both sides, at most down
    // to the probe's ground.
    double waterY = firstWaterY;
    WaterPass pass;
    for (int k = 0;; ++k) {
        waterY = firstWaterY - k * step;
        pass = measureShores(diagram, from, to, probeX, waterY, limit);
        if (closes(pass, atStart, atEnd)) break;
        if (!(waterY > ground.y) || k > kLoweringSteps) return;
    }
    const Point2D seed{probeX, (waterY + ground.y) / 2.0};
    const double wallBottom = diagram.toDrawing(0.0, 0.0).y - kProbeDepth;
    const double length = to - from;

    const bool leftOpen = !pass.left.found, rightOpen = !pass.right.found;
    Point2D leftWall{}, rightWall{};
    if (leftOpen && !diagram.highestHitBelow(from, waterY, wallBottom, leftWall)) return;
    if (rightOpen && !diagram.highestHitBelow(to, waterY, wallBottom, rightWall)) return;

    const double surfaceFrom = leftOpen ? from : pass.left.nearest;
    const double surfaceTo = rightOpen ? to : pass.right.nearest;
    diagram.addWaterLine(surfaceFrom, waterY, surfaceTo, waterY);
    if (leftOpen) diagram.addWaterLine(from, waterY, leftWall.x, leftWall.y);
    if (rightOpen) diagram.addWaterLine(to, waterY, rightWall.x, rightWall.y);
    seeds.push_back(seed);

    // Further basins under the same level, past the shores that closed this
    // one.
    if (!rightOpen && (pass.right.count > 2 || (pass.right.count == 2 && atEnd)) && to > pass.right.nearest)
        traceRest(diagram, seeds, pass.right.nearest + kProfileTolerance, to, length, w, limit, false, atEnd);
    if (!leftOpen && (pass.left.count > 2 || (pass.left.count == 2 && atStart)) && from < pass.left.nearest)
        traceRest(diagram, seeds, from, pass.left.nearest - kProfileTolerance, length, w, limit, atStart,
                  false);
}

namespace {

double documentPondLevel(Point2D p) {
    Point3D q{p.x, p.y, kNoPondLevel};
    return documentPondWaterLevelAt(q) ? q.z : kNoPondLevel;
}

}  // namespace

std::vector<Point2D> addPondWater(SectionDiagram& diagram, Point2D start, Point2D end, double lowestElevation,
                                  int sampleCount) {
    return addPondWater(diagram, start, end, lowestElevation, sampleCount, documentPondLevel);
}

std::vector<Point2D> addPondWater(SectionDiagram& diagram, Point2D start, Point2D end, double lowestElevation,
                                  int sampleCount, double spanFrom, double spanTo) {
    return addPondWater(diagram, start, end, lowestElevation, sampleCount, documentPondLevel, spanFrom, spanTo);
}

std::vector<Point2D> addPondWater(SectionDiagram& diagram, Point2D start, Point2D end, double lowestElevation,
                                  int sampleCount, const PondLevelQuery& levelAt) {
    return addPondWater(diagram, start, end, lowestElevation, sampleCount, levelAt, 0.0,
                        std::hypot(end.x - start.x, end.y - start.y));
}

std::vector<Point2D> addPondWater(SectionDiagram& diagram, Point2D start, Point2D end, double lowestElevation,
                                  int sampleCount, const PondLevelQuery& levelAt, double spanFrom,
                                  double spanTo) {
    std::vector<Point2D> seeds;
    seeds.reserve(16);
    const int steps = 4 * std::max(sampleCount, 1);
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    const bool whole = spanFrom <= 0.0 && spanTo >= length;
    const double from = whole ? 0.0 : std::clamp(spanFrom, 0.0, length);
    const double to = whole ? length : std::clamp(spanTo, from, length);
    // Along the whole line the samples are taken as fractions of it, so
    // that its last one lies on its end.
    const auto distance = [&](int i) { return whole ? length * i / steps : from + (to - from) * i / steps; };
    std::vector<double> levels(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double f = whole ? static_cast<double>(i) / steps : (length > 0.0 ? distance(i) / length : 0.0);
        levels[static_cast<std::size_t>(i)] = levelAt(
            Point2D{start.x + f * (end.x - start.x), start.y + f * (end.y - start.y)});
    }
    const auto level = [&levels](int i) { return levels[static_cast<std::size_t>(i)]; };
    const auto drawingX = [&](int i) { return diagram.toDrawing(distance(i), 0.0).x; };
    const double limit = diagram.toDrawing(length, 0.0).x;
    const bool spanAtStart = from <= 0.0, spanAtEnd = to >= length;

    // A pond met only at the last sample starts no run.
    for (int i = 0; i < steps;) {
        const double w = level(i);
        if (!(w > lowestElevation)) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < steps && level(j) == w) ++j;
        const bool atEnd = j == steps && level(j) == w;
        const int runStart = i - std::min(i, kRunLeadIn);
        const int runEnd = j + std::min(steps - j, kRunLeadOut);
        traceWaterRegion(diagram, seeds, drawingX(runStart), drawingX(runEnd), w, limit, i == 0 && spanAtStart,
                         atEnd && spanAtEnd);
        i = j + 1;
    }
    return seeds;
}
