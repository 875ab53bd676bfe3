// Shared pieces of the contour tests: a document with a site boundary that
// carries a height grid, straight and smooth contour lines built from
// points, and GDAL's contour generator as the judge of the finder.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "contours/contour_finder.h"
#include "contours/contour_set.h"
#include "records/contour_line.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/site_boundary.h"
#include "desktop/message_box.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "platform/program_resources.h"
#include "platform/memory.h"
#include "support/contour_lines.h"

namespace contour_test {

// A grid of n1 x n2 node heights given by f(a, b), with its one-node frame.
struct TestGrid {
    int n1 = 0, n2 = 0;
    std::vector<double> framed;
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;

    TestGrid(int columns, int rows, const std::function<double(int, int)>& f, double width = 0.0,
             double height = 0.0)
        : n1(columns), n2(rows), framed(static_cast<std::size_t>(columns + 2) * (rows + 2), 0.0) {
        xMax = width > 0.0 ? width : columns - 1;
        yMax = height > 0.0 ? height : rows - 1;
        for (int a = 0; a < n1; ++a)
            for (int b = 0; b < n2; ++b) framed[gridNodeIndex(a, b, n2)] = f(a, b);
    }
    double z(int a, int b) const { return framed[gridNodeIndex(a, b, n2)]; }
    ContourGrid view() const { return ContourGrid{n1, n2, framed.data(), xMin, yMin, xMax, yMax}; }
    double minZ() const {
        double m = 1e300;
        for (int a = 0; a < n1; ++a)
            for (int b = 0; b < n2; ++b) m = std::min(m, z(a, b));
        return m;
    }
    double maxZ() const {
        double m = -1e300;
        for (int a = 0; a < n1; ++a)
            for (int b = 0; b < n2; ++b) m = std::max(m, z(a, b));
        return m;
    }
};

// One traced polyline read back from the finder buffers.
struct TracedLine {
    double level = 0.0;
    int sign = 1;
    std::vector<Point2D> points;
    double length() const {
        double s = 0.0;
        for (std::size_t i = 1; i < points.size(); ++i)
            s += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        return s;
    }
    bool closed() const {
        return points.size() > 2 && points.front().x == points.back().x && points.front().y == points.back().y;
    }
};

inline std::vector<TracedLine> readBuffers(const ContourFinderBuffers& b) {
    std::vector<TracedLine> lines;
    int start = 0;
    for (int k = 0; k < b.polylineCount; ++k) {
        const int e = handleData<std::int32_t>(b.ends)[k];
        TracedLine line;
        line.level = handleData<double>(b.levels)[k];
        line.sign = e < 0 ? -1 : 1;
        for (int i = start; i <= std::abs(e); ++i) line.points.push_back(handleData<Point2D>(b.points)[i]);
        start = std::abs(e) + 1;
        lines.push_back(line);
    }
    return lines;
}

// Per level: open and closed line counts and the total length.
struct LevelSummary {
    int open = 0;
    int closed = 0;
    double length = 0.0;
};

inline std::map<long, LevelSummary> summarise(const std::vector<TracedLine>& lines, double interval) {
    std::map<long, LevelSummary> out;
    for (const TracedLine& l : lines) {
        LevelSummary& s = out[std::lround(l.level / interval)];
        (l.closed() ? s.closed : s.open) += 1;
        s.length += l.length();
    }
    return out;
}

// GDAL's contours of the grid (pixel centres on the nodes), in world units.
std::vector<TracedLine> gdalContours(const TestGrid& grid, double base, double interval);

// Appends a site boundary over the grid's box to the document's boundary
// table, carrying the grid as its surface grid, and makes it the site; the
// document's elevation range becomes the grid's.
void installGridBoundary(DocumentRecord* doc, const TestGrid& grid);

// A document that is current for the test's life, with an optional site
// boundary carrying a height grid.
class ContourDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = new DocumentRecord;
        currentDocument = doc_;
        initDocumentDatabase();
        doc_->settings.contourStep = 1.0;
    }
    void TearDown() override {
        releaseDocumentDatabase();
        currentDocument = nullptr;
        delete doc_;
    }

    // Makes a site boundary over the grid's box carrying the grid as its
    // height grid, with the elevation range of the grid.
    void installBoundary(const TestGrid& grid) { installGridBoundary(doc_, grid); }
    // The same with a terrain surface through the grid's nodes.
    void installSurface(const TestGrid& grid);

    DocumentRecord* doc_ = nullptr;
};

// A document test with the program's resources, no pending alert answers
// and an empty key queue: the contour finder runs on it.
class FinderDocumentTest : public ContourDocumentTest {
protected:
    void SetUp() override {
        ContourDocumentTest::SetUp();
        desktop::clearResources();
        registerProgramResources();
        desktop::clearMessageBoxAnswers();
        desktop::clearMessageBoxLog();
        MSG m;
        while (
            desktop::PeekMessage(&m, nullptr, desktop::WM_KEYFIRST, desktop::WM_KEYLAST, desktop::PM_REMOVE)) {
        }
    }
    void TearDown() override {
        desktop::clearMessageBoxAnswers();
        desktop::clearMessageBoxLog();
        ContourDocumentTest::TearDown();
    }
    using MSG = desktop::MSG;

    // A plane rising 1 per node along x over n nodes.
    static TestGrid ramp(int n, double top) {
        return TestGrid(n, 4, [n, top](int a, int) { return top * a / (n - 1); });
    }

    // A contour set with one recognisable level in it.
    void seedContourSet() {
        ContourLevel level;
        level.resetToOneLine();
        level.setZ(-99.0);
        doc_->contourSet.appendLevel(level);
    }
    bool seedKept() const { return doc_->contourSet.levelCount == 1 && doc_->contourSet.level(0)->z == -99.0; }
};

// The site's terrain surface: a network through the grid's nodes (placed
// over the grid's box), so that terrain heights and normals follow the grid.
void buildSurfaceThroughGrid(const TestGrid& g);

}  // namespace contour_test
