// The plan export of smooth contours over real hills, judged against GDAL's
// contour generator on the same grid: the polylines keep every level and
// follow the smooth curves closely, with no more than three times GDAL's
// vertices (each smooth piece once gave ten).
//
// tests/data/contours/hills_41x41.grd is a 41 x 41-node cut (heights 310 to
// 940 m, whole metres) of the Jacksboro fault elevation model that
// matplotlib ships as sample data, its nodes 74.5 m apart along x and
// 92.6 m along y as the 3 arc-second model's are there.
#include <gtest/gtest.h>

#include <gdal/gdal_alg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "polyline_distance.h"
#include "dxf_export_fixture.h"
#include "import_fixture.h"
#include "io/dwg_export.h"
#include "io/open_by_type.h"
#include "records/contour_line.h"

namespace {

using ContourDxfTest = io_test::ImportTest;

// The same interval in every build: the curves' distance from GDAL's lines
// is judged against what that interval gives.
constexpr double kStep = 5.0;

using LinesByLevel = std::map<long, std::vector<Polyline>>;

struct Grid {
    int nx = 0, ny = 0;
    double xmax = 0.0, ymax = 0.0;
    std::vector<double> rows;  // row 0 at y = 0
};

Grid readGrid(const std::string& path) {
    std::ifstream in(path);
    Grid g;
    std::string word;
    double x0 = 0, y0 = 0, zlow = 0, zhigh = 0;
    in >> word >> g.nx >> g.ny >> x0 >> g.xmax >> y0 >> g.ymax >> zlow >> zhigh;
    double z = 0.0;
    while (in >> z) g.rows.push_back(z);
    return g;
}

CPLErr collectGdalLine(double level, int n, double* xs, double* ys, void* data) {
    auto* out = static_cast<std::pair<const Grid*, LinesByLevel*>*>(data);
    const Grid& g = *out->first;
    Polyline line;
    // Pixel i's value stands at i + 0.5 in GDAL's coordinates.
    for (int i = 0; i < n; ++i)
        line.push_back({(xs[i] - 0.5) * g.xmax / (g.nx - 1), (ys[i] - 0.5) * g.ymax / (g.ny - 1)});
    (*out->second)[std::lround(level)].push_back(line);
    return CE_None;
}

LinesByLevel gdalContours(const Grid& g) {
    LinesByLevel lines;
    std::pair<const Grid*, LinesByLevel*> data{&g, &lines};
    GDALContourGeneratorH cg = GDAL_CG_Create(g.nx, g.ny, FALSE, 0.0, kStep, 0.0, collectGdalLine, &data);
    for (int row = 0; row < g.ny; ++row) GDAL_CG_FeedLine(cg, const_cast<double*>(g.rows.data()) + row * g.nx);
    GDAL_CG_Destroy(cg);
    return lines;
}

// The POLYLINE entities ezdxf reads in the drawing's blocks, by level.
LinesByLevel exportedContours(const std::string& file) {
    LinesByLevel lines;
    // The facts are held: a loop over a temporary's element would read freed memory.
    const io_test::DrawingFacts facts = io_test::readDrawingFacts({file});
    for (const std::string& fact : facts.count(file) ? facts.at(file) : std::vector<std::string>{}) {
        const std::size_t kind = fact.find("POLYLINE");
        const std::size_t list = fact.find(" : ");
        if (kind == std::string::npos || list == std::string::npos) continue;
        Polyline line;
        double z = 0.0;
        std::istringstream vertices(fact.substr(list + 3));
        std::string x, y, h, flags, separator;
        while (vertices >> x >> y >> h >> flags) {
            line.push_back({std::stod(x), std::stod(y)});
            z = std::stod(h);
            vertices >> separator;
        }
        if (!line.empty()) lines[std::lround(z)].push_back(line);
    }
    return lines;
}

std::size_t vertexCount(const LinesByLevel& lines) {
    std::size_t n = 0;
    for (const auto& [level, polylines] : lines)
        for (const Polyline& l : polylines) n += l.size();
    return n;
}


// Points along the smooth contour items, 16 to a piece.
LinesByLevel smoothCurves() {
    LinesByLevel lines;
    for (int i = 0; i < currentDocument->contours.count; ++i) {
        const ContourLine* c = currentDocument->contours.storage.elementAt(i);
        if (!c || c->header.state < StateNormal || !c->smooth) continue;
        Polyline line;
        for (int k = 0; k < c->pieceCount; ++k) {
            const ContourPiece* p = c->pieces.elementAt(k);
            const CurveNode node{{p->start.x, p->start.y, 0.0},
                                 {p->startTangent.x, p->startTangent.y, 0.0},
                                 {p->end.x, p->end.y, 0.0},
                                 {p->endTangent.x, p->endTangent.y, 0.0}};
            for (int j = 0; j <= 16; ++j) line.push_back(node.pointAt(j / 16.0));
        }
        lines[std::lround(c->level)].push_back(line);
    }
    return lines;
}

TEST_F(ContourDxfTest, SmoothContoursOfRealHillsTakeAtMostThreeTimesGdalsVertices) {
    const std::string grid = std::string(LUMBRIX_SOURCE_DIR) + "/tests/data/contours/hills_41x41.grd";
    currentDocument->settings.contourStep = kStep;
    ASSERT_GT(importAndRefit(grid.c_str(), kFileTypeGrid), 0);
    const std::string file = folder_ + "/hills.DXF";
    ASSERT_TRUE(DwgExport(file.c_str(), kFileTypeDxfPlan));

    const LinesByLevel ours = exportedContours(file);
    const LinesByLevel theirs = gdalContours(readGrid(grid));
    ASSERT_FALSE(theirs.empty());
    const std::size_t ourVertices = vertexCount(ours), gdalVertices = vertexCount(theirs);
    EXPECT_LE(ourVertices, 3 * gdalVertices) << "GDAL " << gdalVertices;
    // Every level GDAL draws away from the extremes is drawn too.
    for (const auto& [level, lines] : theirs) {
        if (level > 320 && level < 930) {
            EXPECT_TRUE(ours.count(level)) << "no contour at " << level;
        }
    }

    // The polylines follow the smooth curves: half their points lie within a
    // quarter of the interval of them, a small part of the curves' own
    // distance from GDAL's linear contours.  (A few stretches of a curve
    // are hidden under labels and have no polyline.)
    const LinesByLevel curves = smoothCurves();
    std::vector<double> offCurve;
    double curveOffGdal = 0.0;
    for (const auto& [level, lines] : curves) {
        if (!ours.count(level) || !theirs.count(level)) continue;
        for (const Polyline& l : lines)
            for (std::size_t i = 0; i < l.size(); i += 8) {
                offCurve.push_back(distanceToLines(l[i], ours.at(level)));
                curveOffGdal += distanceToLines(l[i], theirs.at(level));
            }
    }
    ASSERT_GT(offCurve.size(), 1000u);
    double mean = 0.0;
    for (double d : offCurve) mean += d;
    mean /= offCurve.size();
    curveOffGdal /= offCurve.size();
    std::nth_element(offCurve.begin(), offCurve.begin() + offCurve.size() / 2, offCurve.end());
    EXPECT_LE(offCurve[offCurve.size() / 2], 0.25 * kStep);
    EXPECT_LE(mean, 0.5 * kStep);
    EXPECT_LE(mean, 0.2 * curveOffGdal) << "the curves lie " << curveOffGdal << " from GDAL's lines";
}

}  // namespace
