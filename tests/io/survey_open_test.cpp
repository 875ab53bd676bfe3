// A surveyor's point list of a hill opened as a new user would (File > Open
// with the path), its surface built with Ctrl+Shift+S, and the contour lines
// judged against GDAL's: its linear grid of the same points at 0.5 m cells
// contoured at the same 2 m interval.
#include <gtest/gtest.h>

#include <gdal/gdal_alg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/file_commands.h"
#include "app/file_paths.h"
#include "polyline_distance.h"
#include "io/export_dispatcher.h"
#include "import_fixture.h"

namespace {

using SurveyOpenTest = io_test::ImportTest;

constexpr int kPoints = 1000;
constexpr double kStep = 2.0;
constexpr double kCell = 0.5;
// 200 cells of 0.5 m cover exactly the 100 m square the points are drawn from.
constexpr int kCells = 200;  // 0..100 in 0.5 m cells
// Below every height of the hill, which stays above zero, so it cannot be taken for a real value.
constexpr double kNoData = -9999.0;

// A round hill, 20 m high at (50, 50). A level z lies at radius sqrt(1250 * ln(20 / z)): about
// 11.5 m for 18, 38.8 m for 6 and 53.6 m for 2, which runs past the sides of the square.
double hill(double x, double y) {
    return 20.0 * std::exp(-((x - 50) * (x - 50) + (y - 50) * (y - 50)) / 1250.0);
}

struct Survey {
    std::vector<double> x, y, z;
};

Survey hillSurvey() {
    // The fixed seed and the plain division give the same points with every standard library,
    // because the generator's output is specified while that of the library's distributions is
    // not. Dividing by 2^32 keeps the coordinates below 100.
    std::mt19937 random(20261214);
    Survey s;
    for (int i = 0; i < kPoints; ++i) {
        const double x = 100.0 * (random() / 4294967296.0), y = 100.0 * (random() / 4294967296.0);
        s.x.push_back(x);
        s.y.push_back(y);
        s.z.push_back(hill(x, y));
    }
    return s;
}

using LinesByLevel = std::map<int, std::vector<Polyline>>;  // level in whole metres

bool isClosed(const Polyline& l) {
    // Two points can't enclose anything, so a ring needs more, with its ends meeting within 1e-6
    // m.
    return l.size() > 2 && std::hypot(l.front().x - l.back().x, l.front().y - l.back().y) < 1e-6;
}

// GDAL calls this for each finished line, with the map passed as data. Rounding the level gives a
// whole key that matches the one documentContours uses.
CPLErr collectGdalLine(double level, int n, double* xs, double* ys, void* data) {
    Polyline line;
    // Pixel i's value stands at i + 0.5 in GDAL's coordinates, at (i + 0.5) cells in the world.
    for (int i = 0; i < n; ++i) line.push_back({xs[i] * kCell, ys[i] * kCell});
    (*static_cast<LinesByLevel*>(data))[static_cast<int>(std::lround(level))].push_back(line);
    return CE_None;
}

LinesByLevel gdalContours(const Survey& s) {
    GDALGridLinearOptions options{};
    options.nSizeOfStructure = sizeof options;
    // With a negative radius, a node outside the triangulation takes the value of the nearest
    // point, however far away. Heights along the border are therefore not interpolated.
    options.dfRadius = -1.0;
    options.dfNoDataValue = kNoData;
    std::vector<double> grid(static_cast<std::size_t>(kCells) * kCells);
    EXPECT_EQ(GDALGridCreate(GGA_Linear, &options, kPoints, s.x.data(), s.y.data(), s.z.data(), 0.0, 100.0, 0.0,
                             100.0, kCells, kCells, GDT_Float64, grid.data(), nullptr, nullptr),
              CE_None);
    LinesByLevel lines;
    GDALContourGeneratorH cg = GDAL_CG_Create(kCells, kCells, TRUE, kNoData, kStep, 0.0, collectGdalLine,
                                              &lines);
    // The generator takes one row of kCells values at a time, in order from the smallest y.
    for (int row = 0; row < kCells; ++row)
        GDAL_CG_FeedLine(cg, grid.data() + static_cast<std::size_t>(row) * kCells);
    // The generator holds the address of lines, so it is destroyed before the map is returned.
    GDAL_CG_Destroy(cg);
    return lines;
}

// The contour items of the document, each piece walked in 16 steps.
LinesByLevel documentContours() {
    LinesByLevel lines;
    for (int i = 0; i < currentDocument->contours.count; ++i) {
        ContourLine* c = currentDocument->contours.storage.elementAt(i);
        if (!c || c->header.state < StateNormal) continue;
        Polyline line;
        for (int k = 0; k < c->pieceCount; ++k) {
            const ContourPiece* p = c->pieces.elementAt(k);
            if (!p) continue;
            // Only the first piece adds its start. Later pieces add just their ends, as each one
            // begins where the previous one stopped.
            if (line.empty()) line.push_back(p->start);
            const int steps = c->smooth ? 16 : 1;
            for (int j = 1; j <= steps; ++j) {
                const double t = static_cast<double>(j) / steps;
                const Point2D d{p->end.x - p->start.x, p->end.y - p->start.y};
                // A piece is a cubic with given end points and end tangents: start +
                // t*startTangent + t^2*a2 + t^3*a3. At t = 1 the terms add up to d, so the curve
                // lands on end. With d.x = 1 and zero tangents, a3.x = -2 and a2.x = 3, which
                // gives x = 0.5 at t = 0.5.
                const Point2D a3{p->startTangent.x + p->endTangent.x - 2 * d.x,
                                 p->startTangent.y + p->endTangent.y - 2 * d.y};
                const Point2D a2{d.x - p->startTangent.x - a3.x, d.y - p->startTangent.y - a3.y};
                line.push_back(c->smooth ? Point2D{p->start.x + t * (p->startTangent.x + t * (a2.x + t * a3.x)),
                                                   p->start.y + t * (p->startTangent.y + t * (a2.y + t * a3.y))}
                                         : p->end);
            }
        }
        lines[static_cast<int>(std::lround(c->level))].push_back(line);
    }
    return lines;
}


TEST_F(SurveyOpenTest, HillSurveyOpensAndItsContoursFollowGdals) {
    const Survey survey = hillSurvey();
    std::string text;
    char line[128];
    for (int i = 0; i < kPoints; ++i) {
        std::snprintf(line, sizeof line, "%d;%.6f;%.6f;%.6f\n", i + 1, survey.x[i], survey.y[i], survey.z[i]);
        text += line;
    }
    const std::string path = writeFile("survey.XYZ", text);
    // Must equal the interval given to GDAL, or the two maps would hold different levels.
    preferences.setF64(pref::ContourInterval, kStep);

    {
        // The file structure dialog shows the factory layout; OK keeps it.
        dialog_test::ModalScript script({[] { desktop::injectKeyPress(desktop::VK_RETURN); }});
        ASSERT_TRUE(OpenDocumentFile(path));
        EXPECT_TRUE(script.finished());
    }
    OpenDocument* opened = activeDocument();
    ASSERT_NE(opened, nullptr);
    // The import opens a document of its own instead of filling the fixture's.
    ASSERT_NE(opened, doc_);
    EXPECT_EQ(opened->untitled, 1);
    EXPECT_EQ(livePoints().size(), static_cast<std::size_t>(kPoints));
    EXPECT_TRUE(takeMessages().empty());

    // Both modifiers go down before S and come up after it, so that S arrives as Ctrl+Shift+S.
    dt::injectKey(dt::VK_CONTROL, true);
    dt::injectKey(dt::VK_SHIFT, true);
    dt::injectKey('S', true);
    dt::injectKey('S', false);
    dt::injectKey(dt::VK_SHIFT, false);
    dt::injectKey(dt::VK_CONTROL, false);
    runSteps();

    const LinesByLevel ours = documentContours();
    const LinesByLevel theirs = gdalContours(survey);
    ASSERT_FALSE(ours.empty()) << "Build Surface drew no contour lines";
    // Each vertex of our lines is measured against GDAL's lines of the same level; the mean and
    // the worst distance are limited separately, so one stray vertex can't hide in a good average.
    for (int level = 2; level <= 16; level += 2) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(ours.count(level));
        ASSERT_TRUE(theirs.count(level));
        double sum = 0.0, worst = 0.0;
        int n = 0;
        for (const Polyline& l : ours.at(level))
            for (const Point2D& p : l) {
                // The outer 5 m are left out, where GDAL's grid may hold nearest-point values.
                if (p.x < 5 || p.x > 95 || p.y < 5 || p.y > 95) continue;
                const double d = distanceToLines(p, theirs.at(level));
                sum += d;
                worst = std::max(worst, d);
                ++n;
            }
        // Guards the division below and makes sure that the level was really compared.
        ASSERT_GT(n, 0);
        EXPECT_LE(sum / n, 0.25);
        EXPECT_LE(worst, 2.0);
    }
    // From 6 m up the rings lie well inside the square (radius 38.8 m at most), so each level must
    // be a single closed line. Lower levels come close to the border or cross it and may be open.
    for (int level = 6; level <= 18; level += 2) {
        SCOPED_TRACE(level);
        ASSERT_EQ(ours.count(level), 1u);
        ASSERT_EQ(ours.at(level).size(), 1u);
        EXPECT_TRUE(isClosed(ours.at(level)[0]));
        ASSERT_EQ(theirs.count(level), 1u);
        ASSERT_EQ(theirs.at(level).size(), 1u);
        EXPECT_TRUE(isClosed(theirs.at(level)[0]));
    }

    // Saved as a height grid, the nodes inside the survey follow the hill.
    const std::string gridPath = folder_ + "/check.GRD";
    FilePath target;
    ASSERT_TRUE(target.set(gridPath, kPathWhole));
    ASSERT_TRUE(ExportDispatcher(target, kFileTypeGrid, false));
    std::ifstream grid(gridPath);
    std::string word;
    int nx = 0, ny = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
    ASSERT_TRUE(grid >> word >> nx >> ny >> xmin >> xmax >> ymin >> ymax >> zmin >> zmax);
    EXPECT_EQ(word, "SITE");
    // The node spacing divides by nx - 1 and ny - 1, so one node in either direction would not do.
    ASSERT_GT(nx, 1);
    ASSERT_GT(ny, 1);
    int inside = 0;
    // Heights are stored column by column: y runs fastest, so the second value belongs to the node
    // one step up in y, not in x.
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            double z = 0;
            ASSERT_TRUE(grid >> z) << "node " << i << ", " << j;
            const double x = xmin + i * (xmax - xmin) / (nx - 1), y = ymin + j * (ymax - ymin) / (ny - 1);
            // Every value must still be read before a border node is skipped, or the following
            // heights would shift to the wrong nodes.
            if (x < 10 || x > 90 || y < 10 || y > 90) continue;
            EXPECT_NEAR(z, hill(x, y), 0.6) << "node at " << x << ", " << y;
            ++inside;
        }
    // Keeps the height check from passing on a grid with hardly any nodes inside.
    EXPECT_GT(inside, 100);
}

}  // namespace
