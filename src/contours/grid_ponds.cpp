/*
 * Finds ponds by first filling the depressions of the sampled surface and then tracing each
 * distinct water level on its own. Node heights are copied from a PondHeightGrid, the fill gives
 * every node a level, and the nodes of one level become a 0/1 mask. The mask's contour lines are
 * cut into rings, snapped to the grid edges using the real heights, and assembled into ponds that
 * are added to the result.
 */
#include "contours/grid_ponds.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "contours/contour_finder.h"
#include "contours/grid_pond_fill.h"
#include "contours/pond_height_grid.h"

namespace {

// The wet nodes of one level are traced as the low ground of a grid that is
// 0 on them and 1 elsewhere, at this level between the two.
constexpr double kWetEdge = 0.5;
constexpr double kDry = 1.0;
constexpr double kWet = 0.0;

// The closed lines of the buffers as open rings of Point3D at height z.
std::vector<PointBuffer> closedRings(const ContourFinderBuffers& lines, double z) {
    std::vector<PointBuffer> rings;
    const Point2D* p = handleData<Point2D>(lines.points);
    const std::int32_t* ends = handleData<std::int32_t>(lines.ends);
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < lines.polylineCount; ++i) {
        // Each entry of ends is the index of a line's last point, with its sign dropped. With ends
        // 4 and -9 the lines are points 0 to 4 and 5 to 9; if point 4 repeats point 0, the first
        // ring keeps points 0 to 3.
        const std::int32_t last = std::abs(ends[i]);
        std::int32_t end = last;
        // A closed line repeats its first point at its end.
        if (end > start && p[end].x == p[start].x && p[end].y == p[start].y) --end;
        if (end - start >= 2) {
            PointBuffer ring;
            ring.init();
            ring.reserve(end - start + 1);
            for (std::int32_t k = start; k <= end; ++k) ring.append(Point3D{p[k].x, p[k].y, z});
            rings.push_back(ring);
        }
        start = last + 1;
    }
    return rings;
}

// Moves every ring point onto the water line of its grid edge.
void snapRings(std::vector<PointBuffer>& rings, std::int32_t a, std::int32_t b,
               const std::vector<double>& heights, const std::vector<double>& levels, const Point3D& low,
               const Point3D& high) {
    std::vector<Point3D> points;
    for (PointBuffer& ring : rings) {
        points.assign(ring.points(), ring.points() + ring.count);
        snapPondPoints(a, b, heights, levels, low, high, points);
        for (std::int32_t k = 0; k < ring.count; ++k) {
            // Only x and y are taken back, so z stays at the water level closedRings gave the
            // ring.
            ring[k].x = points[static_cast<std::size_t>(k)].x;
            ring[k].y = points[static_cast<std::size_t>(k)].y;
        }
    }
}

}  // namespace

PondRunOutcome findGridPonds(bool cancellable, PondResult& result) {
    result.reset();
    PondHeightGrid grid(cancellable);
    std::int32_t a = 0, b = 0;
    Point3D low{}, high{};
    if (!grid.valid() || !grid.extents(low, high)) return PondRunOutcome::NoGrid;
    grid.gridSize(a, b);
    // Here m runs fastest, while PondHeightGrid stores i fastest, so the heights must be fetched
    // through gridHeight and not copied as a block.
    const auto node = [b](std::int32_t l, std::int32_t m) {
        return static_cast<std::size_t>(l) * static_cast<std::size_t>(b) + static_cast<std::size_t>(m);
    };
    std::vector<double> heights(static_cast<std::size_t>(a) * static_cast<std::size_t>(b));
    for (std::int32_t l = 0; l < a; ++l)
        for (std::int32_t m = 0; m < b; ++m) heights[node(l, m)] = grid.gridHeight(l, m);
    std::vector<double> levels;
    const GridOutsideTest outside = [&grid](std::int32_t l, std::int32_t m) { return grid.inRange(l, m) == 0; };
    if (!fillGridPonds(heights, levels, a, b, low.z, outside)) return PondRunOutcome::NoGrid;

    // Dry nodes are told apart by an exact comparison with this value, so it must match the fill's
    // dry mark to the last bit.
    const double dry = low.z + kPondDryOffset;
    std::vector<double> waterLevels;
    for (const double w : levels)
        if (w != dry) waterLevels.push_back(w);
    // unique drops only neighbouring equals, hence the sort: 3.2, 1.5, 3.2 become 1.5, 3.2.
    // Separate ponds at one level share a pass.
    std::sort(waterLevels.begin(), waterLevels.end());
    waterLevels.erase(std::unique(waterLevels.begin(), waterLevels.end()), waterLevels.end());

    PointBuffer boundary;
    grid.boundaryPolygon(boundary);
    // The mask has a one-node frame around the grid; the passes below rewrite only the grid's own
    // nodes.
    std::vector<double> framed(static_cast<std::size_t>(a + 2) * static_cast<std::size_t>(b + 2), kDry);
    ContourFinderBuffers lines;
    PointArraySet levelPonds;
    PondRunOutcome outcome = PondRunOutcome::Built;
    grid.beginTrace();
    for (std::size_t k = 0; k < waterLevels.size(); ++k) {
        if (!grid.reportProgress(static_cast<double>(k + 1) / static_cast<double>(waterLevels.size()))) {
            // Leaving by break, not return, lets endTrace and the releases below still run.
            outcome = PondRunOutcome::Cancelled;
            break;
        }
        const double v = waterLevels[k];
        for (std::int32_t l = 0; l < a; ++l)
            for (std::int32_t m = 0; m < b; ++m)
                framed[static_cast<std::size_t>(gridNodeIndex(l, m, b))] = levels[node(l, m)] == v ? kWet
                                                                                                   : kDry;
        const ContourGrid wet{a, b, framed.data(), low.x, low.y, high.x, high.y};
        traceGridContours(wet, kWetEdge, 1.0, 1, lines);
        std::vector<PointBuffer> rings = closedRings(lines, v);
        snapRings(rings, a, b, heights, levels, low, high);
        assembleRingPonds(rings, boundary, levelPonds);
        // levelPonds is used again for the next level and released at the end, so the result takes
        // copies.
        for (std::int32_t n = 0; n < levelPonds.size(); ++n) result.ponds.appendCopy(levelPonds.polygon(n));
    }
    grid.endTrace();
    levelPonds.release();
    boundary.release();
    if (outcome == PondRunOutcome::Cancelled) {
        result.reset();
        return outcome;
    }
    result.computeBoxes();
    return outcome;
}
