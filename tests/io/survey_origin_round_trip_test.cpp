// A survey far from the world's zero point (x about 743,400 m, y about
// 4,065,000 m), read as a height grid and as a point list, saved, closed and
// opened again, then written out as DXF (plan and 3D), GRD and XYZ: every
// file carries the coordinates that were read, and the input bar shows and
// takes them. ezdxf reads the drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/file_paths.h"
#include "database/tool_input_state.h"
#include "docfile/document_save.h"
#include "import_fixture.h"
#include "io/export_dispatcher.h"
#include "io/open_by_type.h"
#include "support/pil_images.h"
#include "terrain/surface_build.h"
#include "tools/input_wcontrol.h"
#include "ui/controls/edit_field.h"

namespace {

// The grid: 9 x 7 nodes, steps and corner exact in binary, heights 236 m
// and up.
constexpr int kNx = 9, kNy = 7;
constexpr double kX0 = 743407.25, kY0 = 4065012.5;
constexpr double kDx = 76.125, kDy = 92.5;
constexpr double kShiftX = 743000.0, kShiftY = 4065000.0;
constexpr int kBuildSurface = 314;
// How far the site boundary that Build Surface lays round the points may
// reach beyond them.
constexpr double kMargin = 50.0;

double gridHeight(int i, int j) { return 236.0 + 12.5 * i + 7.25 * j + (i * j % 3) * 0.75; }

struct SurveyPoint {
    double x = 0.0, y = 0.0, z = 0.0;
};

std::vector<SurveyPoint> gridNodes() {
    std::vector<SurveyPoint> nodes;
    for (int i = 0; i < kNx; ++i)
        for (int j = 0; j < kNy; ++j) nodes.push_back({kX0 + i * kDx, kY0 + j * kDy, gridHeight(i, j)});
    return nodes;
}

std::string gridText() {
    std::string text = "SITE\n" + std::to_string(kNx) + " " + std::to_string(kNy) + "\n";
    char line[160];
    std::snprintf(line, sizeof line, "%.3f %.3f\n%.3f %.3f\n%.3f %.3f\n", kX0, kX0 + (kNx - 1) * kDx, kY0,
                  kY0 + (kNy - 1) * kDy, gridHeight(0, 0), gridHeight(kNx - 1, kNy - 1));
    text += line;
    for (const SurveyPoint& p : gridNodes()) {
        std::snprintf(line, sizeof line, "%.3f\n", p.z);
        text += line;
    }
    return text;
}

// Every fifth node of the grid as a point list ("id;x;y;z"), moved off the
// nodes by millimetres.
std::vector<SurveyPoint> listPoints() {
    std::vector<SurveyPoint> points;
    const std::vector<SurveyPoint> nodes = gridNodes();
    for (std::size_t k = 0; k < nodes.size(); k += 5)
        points.push_back({nodes[k].x + 0.001 * k, nodes[k].y - 0.003 * k, nodes[k].z + 0.125});
    return points;
}

std::string listText(const std::vector<SurveyPoint>& points) {
    std::string text;
    char line[160];
    for (std::size_t k = 0; k < points.size(); ++k) {
        std::snprintf(line, sizeof line, "%zu;%.3f;%.3f;%.3f\n", k + 1, points[k].x, points[k].y, points[k].z);
        text += line;
    }
    return text;
}

bool samePoint(const SurveyPoint& a, const SurveyPoint& b, double tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

// Every point found among the expected ones.
void expectAmong(const std::vector<SurveyPoint>& found, const std::vector<SurveyPoint>& expected,
                 const char* where) {
    for (const SurveyPoint& f : found) {
        const bool known = std::any_of(expected.begin(), expected.end(),
                                       [&](const SurveyPoint& e) { return samePoint(f, e, 1e-6); });
        EXPECT_TRUE(known) << where << ": " << f.x << " " << f.y << " " << f.z << " was not read";
    }
}

// What ezdxf reads, all in full precision: "extent x0 y0 x1 y1" from the
// header; "point x y z" for each 3D point, a POINT in the block that the
// model space inserts at the origin; and "vertex x y z" for every corner of
// the 3D faces and polyface meshes of every block.
const char kDrawingScript[] =
    "import sys, ezdxf\n"
    "doc = ezdxf.readfile(sys.argv[1])\n"
    "lo, hi = doc.header['$EXTMIN'], doc.header['$EXTMAX']\n"
    "print('extent %r %r %r %r' % (lo[0], lo[1], hi[0], hi[1]))\n"
    "for i in doc.modelspace().query('INSERT'):\n"
    "    if tuple(i.dxf.insert) != (0, 0, 0): print('moved insert %s' % i.dxf.name)\n"
    "    for e in doc.blocks[i.dxf.name].query('POINT'):\n"
    "        print('point %r %r %r' % tuple(e.dxf.location))\n"
    "for b in doc.blocks:\n"
    "    for e in b:\n"
    "        if e.dxftype() == '3DFACE':\n"
    "            for k in range(4): print('vertex %r %r %r' % tuple(e.dxf.get('vtx%d' % k)))\n"
    "        elif e.dxftype() == 'POLYLINE':\n"
    "            for v in e.vertices:\n"
    "                if v.dxf.get('flags', 0) & 64: print('vertex %r %r %r' % tuple(v.dxf.location))\n";

struct DrawingRead {
    bool ok = false;
    double extent[4] = {};
    std::vector<SurveyPoint> points, vertices;
};

DrawingRead readDrawing(const std::string& path) {
    const pil::PythonRun run = pil::runPython(kDrawingScript, path);
    DrawingRead read;
    read.ok = run.ok;
    EXPECT_TRUE(run.ok) << run.output;
    std::istringstream lines(run.output);
    std::string word;
    while (lines >> word) {
        SurveyPoint p;
        if (word == "extent") {
            lines >> read.extent[0] >> read.extent[1] >> read.extent[2] >> read.extent[3];
        } else if (word == "point" && lines >> p.x >> p.y >> p.z) {
            read.points.push_back(p);
        } else if (word == "vertex" && lines >> p.x >> p.y >> p.z) {
            read.vertices.push_back(p);
        } else if (word == "moved") {
            ADD_FAILURE() << "an item's block is inserted away from the origin";
        }
    }
    return read;
}

// The numbered points of an XYZ export: "  n  x  y  z" lines.
std::vector<SurveyPoint> readNumberedPoints(const std::string& path) {
    std::vector<SurveyPoint> points;
    std::ifstream in(path);
    int number = 0;
    SurveyPoint p;
    while (in >> number >> p.x >> p.y >> p.z) points.push_back(p);
    return points;
}

class SurveyOriginRoundTripTest : public io_test::ImportTest {
protected:
    // Saves the current document, closes it and opens the file again.
    void saveAndReopen(const std::string& name) {
        const std::string saved = folder_ + "/" + name;
        ASSERT_EQ(saveDocumentFile(saved.c_str(), false), DocumentSaveResult::Saved);
        CloseDocumentWindow();
        ASSERT_TRUE(OpenDocumentFile(saved));
        runSteps();
        ASSERT_NE(currentDocument, nullptr);
    }

    static void buildSurface() {
        DispatchMenuCommand(kBuildSurface, 0);
        runSteps();
        ASSERT_GE(currentDocument->boundaryIndex, 0);
    }

    void exportAs(const std::string& name, int type) {
        FilePath target;
        ASSERT_TRUE(target.set(folder_ + "/" + name, kPathWhole));
        ASSERT_TRUE(ExportDispatcher(target, type, false)) << name;
    }

    static void expectTheShiftKept() {
        EXPECT_DOUBLE_EQ(currentDocument->originX, kShiftX);
        EXPECT_DOUBLE_EQ(currentDocument->originY, kShiftY);
        EXPECT_DOUBLE_EQ(currentDocument->shift[0], kShiftX);
        EXPECT_DOUBLE_EQ(currentDocument->shift[1], kShiftY);
    }

    // The plan drawing's points are the points read, and its extent lies
    // where they lie.
    void expectPlanDrawingAt(const std::vector<SurveyPoint>& read) {
        exportAs("plan.DXF", kFileTypeDxfPlan);
        const DrawingRead plan = readDrawing(folder_ + "/plan.DXF");
        ASSERT_EQ(plan.points.size(), read.size());
        expectAmong(plan.points, read, "DXF plan");
        double lo[2] = {1e300, 1e300};
        for (const SurveyPoint& p : read) {
            lo[0] = std::min(lo[0], p.x);
            lo[1] = std::min(lo[1], p.y);
        }
        // The extent takes in the site boundary a margin outside the points.
        EXPECT_NEAR(plan.extent[0], lo[0], kMargin);
        EXPECT_NEAR(plan.extent[1], lo[1], kMargin);
        EXPECT_LE(plan.extent[0], lo[0] + 1e-6);
        EXPECT_LE(plan.extent[1], lo[1] + 1e-6);
    }

    // The numbered points written are the points read.
    void expectPointListAt(const std::vector<SurveyPoint>& read) {
        exportAs("back.XYZ", kFileTypePoints);
        const std::vector<SurveyPoint> written = readNumberedPoints(folder_ + "/back.XYZ");
        ASSERT_EQ(written.size(), read.size());
        expectAmong(written, read, "XYZ");
    }

    // The 3D model's corners lie on the surveyed area, in its coordinates.
    void expectModelDrawingAt(const char* name) {
        exportAs(name, kFileTypeDxf3D);
        const DrawingRead model = readDrawing(folder_ + "/" + name);
        ASSERT_FALSE(model.vertices.empty());
        const double xMax = kX0 + (kNx - 1) * kDx, yMax = kY0 + (kNy - 1) * kDy;
        for (const SurveyPoint& v : model.vertices) {
            ASSERT_GE(v.x, kX0 - kMargin) << v.x << " " << v.y;
            ASSERT_LE(v.x, xMax + kMargin) << v.x << " " << v.y;
            ASSERT_GE(v.y, kY0 - kMargin) << v.x << " " << v.y;
            ASSERT_LE(v.y, yMax + kMargin) << v.x << " " << v.y;
        }
    }

    // The height grid spans the surveyed box in its coordinates and reads
    // back as the same box.
    void expectHeightGridAt() {
        exportAs("site.GRD", kFileTypeGrid);
        std::ifstream in(folder_ + "/site.GRD");
        std::string word;
        int nx = 0, ny = 0;
        double box[4] = {};
        ASSERT_TRUE(in >> word >> nx >> ny >> box[0] >> box[1] >> box[2] >> box[3]);
        EXPECT_NEAR(box[0], kX0, kMargin);
        EXPECT_NEAR(box[1], kX0 + (kNx - 1) * kDx, kMargin);
        EXPECT_NEAR(box[2], kY0, kMargin);
        EXPECT_NEAR(box[3], kY0 + (kNy - 1) * kDy, kMargin);
    }

    // The input bar shows a point in the coordinates read, and a typed
    // coordinate is taken in them.
    static void expectInputBarInSurveyCoordinates() {
        ASSERT_NE(inputControl, nullptr);
        ToolInputState* s = currentToolInputState();
        ASSERT_NE(s, nullptr);
        s->relativeMode = 0;
        s->valueX = kX0 - kShiftX;
        s->valueY = kY0 - kShiftY;
        EXPECT_EQ(fieldText(kTypingFieldX), "743407.25");
        EXPECT_EQ(fieldText(kTypingFieldY), "4065012.50");
        inputControl->activateField(kTypingFieldY);
        for (char c : std::string("4065100.125")) inputControl->handleKey(static_cast<unsigned char>(c), 0);
        inputControl->commitActiveField();
        EXPECT_DOUBLE_EQ(s->valueY, 100.125);
    }

    static std::string fieldText(int field) {
        inputControl->showField(field, true);
        ChildEntry e;
        WControl* c = inputControl->findChild(field, &e);
        char text[256] = {};
        if (c && e.kind == kKindEdit) static_cast<EditWControl*>(c)->getText(text, sizeof text);
        return text;
    }
};

TEST_F(SurveyOriginRoundTripTest, AGridFarOffIsWrittenOutInTheCoordinatesReadAfterSaveAndReopen) {
    const std::string path = writeFile("dem.GRD", gridText());
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypeGrid), kNx * kNy);
    expectTheShiftKept();
    saveAndReopen("dem.RXQ");
    expectTheShiftKept();
    ASSERT_EQ(livePoints().size(), static_cast<std::size_t>(kNx * kNy));
    // Inside, the drawing lies near the world's zero point.
    EXPECT_NEAR(livePoints()[0].position.x, kX0 - kShiftX, 1e-9);
    EXPECT_NEAR(livePoints()[0].position.y, kY0 - kShiftY, 1e-9);
    expectInputBarInSurveyCoordinates();

    buildSurface();
    expectPointListAt(gridNodes());
    expectPlanDrawingAt(gridNodes());
    expectModelDrawingAt("model.DXF");
    expectHeightGridAt();
}

TEST_F(SurveyOriginRoundTripTest, APointListFarOffIsWrittenOutInTheCoordinatesReadAfterSaveAndReopen) {
    const std::vector<SurveyPoint> points = listPoints();
    const std::string path = writeFile("dem.XYZ", listText(points));
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypePoints), static_cast<int>(points.size()));
    expectTheShiftKept();
    saveAndReopen("list.RXQ");
    expectTheShiftKept();
    buildSurface();
    expectPointListAt(points);
    expectPlanDrawingAt(points);
    expectModelDrawingAt("list.DXF");
}

// A document written before the drawing's origin was kept holds zeros where
// it is now stored: it opens with no origin, and its exports are as before.
TEST_F(SurveyOriginRoundTripTest, ADocumentNearTheOriginKeepsItsCoordinates) {
    const std::vector<SurveyPoint> points{{10.5, 20.25, 5.0},
                                          {30.0, 40.0, 6.0},
                                          {50.5, 10.0, 7.0},
                                          {20.0, 60.75, 8.0}};
    const std::string path = writeFile("near.XYZ", listText(points));
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 4);
    saveAndReopen("near.RXQ");
    EXPECT_EQ(currentDocument->originX, 0.0);
    EXPECT_EQ(currentDocument->originY, 0.0);
    buildSurface();
    expectPointListAt(points);
}

}  // namespace
