#include "io/text_exports.h"

#include <algorithm>
#include <cstdio>

#include "database/point_contour_ops.h"
#include "database/site_boundary.h"
#include "io/transfer_units.h"
#include "platform/file_object.h"

namespace {

constexpr int kLineSize = 160;
// Grid values keep 15 significant digits: six (a plain "%g") would move a
// site coordinate of 1234.567 m written in millimetres by 3 mm, and one in
// the millions by metres.
constexpr char kGridPointLine[] = "%.15g    %.15g    %.15g\n";
constexpr char kGridRangeLine[] = "  %.15g  %.15g\n";
constexpr char kGridHeightLine[] = "%.15g\n";
// Numbered points keep as many: a survey's coordinates in the millions
// keep their millimetres.
constexpr char kNumberedPointLine[] = "  %5d  %16.15g  %16.15g  %16.15g\n";

// The heights Handle holds the (nx + 2) x (ny + 2) values that the counts
// promise; counts and size come from the document file, so they are checked.
bool gridIsComplete(const SiteHeightGrid& grid) {
    if (!grid.heights || grid.nx < 1 || grid.ny < 1) return false;
    const std::int64_t values = (std::int64_t{grid.nx} + 2) * (std::int64_t{grid.ny} + 2);
    return std::int64_t{getHandleSize(grid.heights)} / std::int64_t{sizeof(double)} >= values;
}

// The step between nodes; a single node along a side has no step.
double nodeSpacing(double from, double to, std::int32_t nodes) {
    return nodes > 1 ? (to - from) / (nodes - 1) : 0.0;
}

bool writeLine(const char* line, int length) {
    if (length < 0 || length >= kLineSize) return false;
    std::int32_t count = length;
    writeFile(0, count, line);
    return count == length;
}

template <class... Values>
bool writeFormatted(const char* format, Values... values) {
    char line[kLineSize];
    return writeLine(line, std::snprintf(line, sizeof line, format, values...));
}

}  // namespace

double SiteHeightGrid::height(std::int32_t i, std::int32_t j) const {
    const std::int64_t at = (std::int64_t{i} + 1) * (std::int64_t{ny} + 2) + j + 1;
    return handleData<double>(heights)[at];
}

bool gridPointsSource(SiteHeightGrid& out) {
    SiteHeightGrid grid;
    grid.heights = boundaryDerivedOutlineB(grid.nx, grid.ny);
    if (!gridIsComplete(grid) || !siteExtent(grid.xmin, grid.ymin, grid.xmax, grid.ymax)) return false;
    out = grid;
    return true;
}

bool heightGridSource(SiteHeightGrid& out) {
    SiteHeightGrid grid;
    grid.heights = boundaryDerivedOutlineA(grid.nx, grid.ny);
    if (!gridIsComplete(grid) ||
        !siteExtentCorners(grid.xmin, grid.ymin, grid.zmin, grid.xmax, grid.ymax, grid.zmax))
        return false;
    // The z range of the file holds every height written: the grid reader
    // refuses a height outside it, and a grid interpolated beyond the points
    // may reach past the site's own heights.
    for (std::int32_t i = 0; i < grid.nx; ++i)
        for (std::int32_t j = 0; j < grid.ny; ++j) {
            grid.zmin = std::min(grid.zmin, grid.height(i, j));
            grid.zmax = std::max(grid.zmax, grid.height(i, j));
        }
    out = grid;
    return true;
}

bool writeGridPoints(const SiteHeightGrid& grid) {
    if (!gridIsComplete(grid)) return false;
    const double u = metresPerUnit;
    const Point2D origin = exportOrigin();
    const double dx = nodeSpacing(grid.xmin, grid.xmax, grid.nx);
    const double dy = nodeSpacing(grid.ymin, grid.ymax, grid.ny);
    for (std::int32_t i = 0; i < grid.nx; ++i)
        for (std::int32_t j = 0; j < grid.ny; ++j)
            if (!writeFormatted(kGridPointLine, (origin.x + grid.xmin + i * dx) / u,
                                (origin.y + grid.ymin + j * dy) / u, grid.height(i, j) / u))
                return false;
    return true;
}

bool writeNumberedPoints() {
    const double u = metresPerUnit;
    const Point2D origin = exportOrigin();
    int number = 0;
    double position[3];
    for (int index = 0;; ++index) {
        const int found = getGeneratedPoint(index, position);
        if (found < 0) return true;
        if (found == 0) continue;
        if (!writeFormatted(kNumberedPointLine, ++number, (origin.x + position[0]) / u,
                            (origin.y + position[1]) / u, position[2] / u))
            return false;
    }
}

bool hasNumberedPoints() {
    double position[3];
    for (int index = 0;; ++index) {
        const int found = getGeneratedPoint(index, position);
        if (found != 0) return found > 0;
    }
}

bool writeHeightGrid(const SiteHeightGrid& grid) {
    if (!gridIsComplete(grid)) return false;
    const double u = metresPerUnit;
    const Point2D origin = exportOrigin();
    bool ok = writeLine("SITE\n", 5) && writeFormatted("  %d  %d\n", grid.nx, grid.ny) &&
              writeFormatted(kGridRangeLine, (origin.x + grid.xmin) / u, (origin.x + grid.xmax) / u) &&
              writeFormatted(kGridRangeLine, (origin.y + grid.ymin) / u, (origin.y + grid.ymax) / u) &&
              writeFormatted(kGridRangeLine, grid.zmin / u, grid.zmax / u);
    for (std::int32_t i = 0; ok && i < grid.nx; ++i)
        for (std::int32_t j = 0; ok && j < grid.ny; ++j)
            ok = writeFormatted(kGridHeightLine, grid.height(i, j) / u);
    return ok;
}
