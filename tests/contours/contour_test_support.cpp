/*
 * Gives the contour tests reference lines traced by GDAL, and documents whose boundary and terrain
 * follow a test grid. The grid is fed to GDAL row by row, a callback turns the lines it reports
 * into world units, and the open ones are then clipped to the node box. For a surface, the
 * boundary is installed first, and then the grid's nodes go into the current document's terrain as
 * one chain that is triangulated. That last step works on currentDocument, which must be set
 * beforehand.
 */
#include "contour_test_support.h"

#include <gdal/gdal_alg.h>

#include <algorithm>

#include "records/vertex_lists.h"
#include "support/site_grid.h"
#include "terrain/network_build.h"
#include "terrain/terrain_model.h"

namespace contour_test {

namespace {

// Passed through GDAL's untyped callback argument. Both pointers are borrowed, so the grid and the
// list must outlive the generator.
struct GdalSink {
    const TestGrid* grid;
    std::vector<TracedLine>* lines;
};

CPLErr collectGdalLine(double level, int n, double* xs, double* ys, void* data) {
    auto* sink = static_cast<GdalSink*>(data);
    const TestGrid& g = *sink->grid;
    // GDAL puts the centre of the first pixel at 0.5, and the nodes are those centres. With 11
    // columns over 0 to 10, dx is 1, so 0.5 maps to x = 0 and 10.5 to x = 10. A grid needs at
    // least two nodes each way, or this divides by zero.
    const double dx = (g.xMax - g.xMin) / (g.n1 - 1), dy = (g.yMax - g.yMin) / (g.n2 - 1);
    TracedLine line;
    line.level = level;
    for (int i = 0; i < n; ++i)
        line.points.push_back(Point2D{g.xMin + (xs[i] - 0.5) * dx, g.yMin + (ys[i] - 0.5) * dy});
    sink->lines->push_back(line);
    return CE_None;
}

// Clips segment a-b to the box (Liang-Barsky); false when nothing is left.
bool clipSegment(Point2D& a, Point2D& b, const TestGrid& g) {
    // The part from t0 to t1 is what remains of the segment. From x = -0.5 to 0.5 against a left
    // side at 0, p is -1 and q is -0.5, so t0 becomes 0.5 and the start moves to x = 0.
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - g.xMin, g.xMax - a.x, a.y - g.yMin, g.yMax - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so it is either wholly outside it or not limited
        // by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1) return false;
    // Both new ends are measured from the original start, which the next line overwrites.
    const Point2D a0 = a;
    a = Point2D{a0.x + t0 * dx, a0.y + t0 * dy};
    b = Point2D{a0.x + t1 * dx, a0.y + t1 * dy};
    return true;
}

}  // namespace

// GDAL runs its lines on to the raster's outer edge, half a cell beyond the
// outer nodes; they are cut back to the node box here.
std::vector<TracedLine> gdalContours(const TestGrid& grid, double base, double interval) {
    std::vector<TracedLine> lines;
    GdalSink sink{&grid, &lines};
    GDALContourGeneratorH cg = GDAL_CG_Create(grid.n1, grid.n2, FALSE, 0.0, interval, base, collectGdalLine,
                                              &sink);
    std::vector<double> row(static_cast<std::size_t>(grid.n1));
    for (int b = 0; b < grid.n2; ++b) {
        for (int a = 0; a < grid.n1; ++a) row[static_cast<std::size_t>(a)] = grid.z(a, b);
        GDAL_CG_FeedLine(cg, row.data());
    }
    // The lines are touched only once the generator is gone, when no more can arrive.
    GDAL_CG_Destroy(cg);
    for (TracedLine& l : lines) {
        if (l.closed()) continue;
        std::vector<Point2D> kept;
        for (std::size_t i = 1; i < l.points.size(); ++i) {
            Point2D a = l.points[i - 1], b = l.points[i];
            if (!clipSegment(a, b, grid)) continue;
            // Only the first kept segment adds its start; after that, a start is the end of the
            // segment before.
            if (kept.empty()) kept.push_back(a);
            kept.push_back(b);
        }
        l.points = kept;
    }
    return lines;
}

void installGridBoundary(DocumentRecord* doc, const TestGrid& grid) {
    installSiteBoundary(doc, grid.n1, grid.n2, grid.xMin, grid.yMin, grid.xMax, grid.yMax, grid.minZ(),
                        grid.maxZ(), grid.framed);
}

void ContourDocumentTest::installSurface(const TestGrid& grid) {
    installBoundary(grid);
    buildSurfaceThroughGrid(grid);
}

void buildSurfaceThroughGrid(const TestGrid& g) {
    DocumentRecord* doc = currentDocument;
    const double dx = (g.xMax - g.xMin) / (g.n1 - 1), dy = (g.yMax - g.yMin) / (g.n2 - 1);
    std::vector<ConstraintVertex> nodes;
    for (int b = 0; b < g.n2; ++b)
        for (int a = 0; a < g.n1; ++a) {
            ConstraintVertex v;
            v.point = Point3D{g.xMin + a * dx, g.yMin + b * dy, g.z(a, b)};
            v.vector = Point3D{0.0, 0.0, 1.0};
            v.serial = doc->currentSerial;
            nodes.push_back(v);
        }
    ASSERT_GE(doc->terrain->addChain(1, 0, nodes.data(), static_cast<std::int32_t>(nodes.size())), 0);
    TinRecord t;
    // An incomplete network ends the function here, before a record reaches the terrain.
    ASSERT_EQ(buildTinFromChains(t, *doc->terrain, 0.0, 1.0), BuildResult::Complete);
    t.header.serial = doc->currentSerial;
    doc->terrain->pushRecord(t);
}

}  // namespace contour_test
