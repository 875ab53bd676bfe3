#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "contour_test_support.h"
#include "contours/contour_drivers.h"
#include "contours/contour_math.h"
#include "database/item_insertion.h"
#include "database/item_defaults.h"
#include "terrain/network_build.h"
#include "terrain/terrain_model.h"

using namespace contour_test;

namespace {

// Finder buffers written by hand: each polyline is a level, a closed flag
// and its points.
struct HandBuffers {
    ContourFinderBuffers b;
    void add(double level, bool closed, const std::vector<Point2D>& pts) {
        const int start = b.pointCount;
        b.pointCount += static_cast<int>(pts.size());
        setHandleSize(grow(b.points), b.pointCount * static_cast<std::int32_t>(sizeof(Point2D)));
        std::copy(pts.begin(), pts.end(), handleData<Point2D>(b.points) + start);
        ++b.polylineCount;
        setHandleSize(grow(b.levels), b.polylineCount * 8);
        setHandleSize(grow(b.ends), b.polylineCount * 4);
        handleData<double>(b.levels)[b.polylineCount - 1] = level;
        handleData<std::int32_t>(b.ends)[b.polylineCount - 1] = (closed ? -1 : 1) * (b.pointCount - 1);
    }
    static Handle& grow(Handle& h) {
        if (!h) h = newHandle(0);
        return h;
    }
};

class ContourDriversTest : public ContourDocumentTest {
protected:
    // A 300 x 400 site (diagonal 500) rising from 0 to 20.
    void installSite() {
        installBoundary(TestGrid(
            4, 5, [](int a, int b) { return (a + b) * 20.0 / 7.0; }, 300.0, 400.0));
    }
    int linesAt(const HandBuffers& h, double z) {
        ContourLevel level;
        traceContoursAtLevel(level, z, 500.0, h.b.points, h.b.pointCount, h.b.polylineCount, h.b.levels,
                             h.b.ends);
        return level.lineCount;
    }
};

TEST_F(ContourDriversTest, PolylinesJoinTheLevelWithin1e8) {
    installSite();
    HandBuffers h;
    h.add(10.0, false, {{0, 0}, {100, 0}});
    h.add(10.000000005, false, {{0, 50}, {100, 50}});
    h.add(10.00001, false, {{0, 90}, {100, 90}});
    EXPECT_EQ(linesAt(h, 10.0), 2);
    EXPECT_EQ(linesAt(h, 10.00001), 1);
}

TEST_F(ContourDriversTest, TwoPointsGiveOnePieceAndSmallLinesAreDropped) {
    installSite();
    struct Case {
        std::vector<Point2D> pts;
        int lines;
    };
    // 1 % of the diagonal is 5.
    const Case cases[] = {
        {{{10, 10}, {13, 14}}, 1},
        {{{10, 10}, {12.9, 13.9}}, 0},
    };
    for (const Case& c : cases) {
        HandBuffers h;
        h.add(10.0, false, c.pts);
        ContourLevel level;
        traceContoursAtLevel(level, 10.0, 500.0, h.b.points, h.b.pointCount, h.b.polylineCount, h.b.levels,
                             h.b.ends);
        ASSERT_EQ(level.lineCount, c.lines);
        if (c.lines == 0) continue;
        const ContourLine* line = level.line(0);
        EXPECT_EQ(line->pieceCount, 1);
        EXPECT_EQ(line->smooth, 1);
        EXPECT_EQ(line->level, 10.0);
        ContourPiece p;
        getContourPiece(line, 0, p);
        EXPECT_EQ(p.vertexCount, 2);
        ContourVertex v;
        getContourPieceVertex(&p, 1, v);
        EXPECT_EQ(v.t, 1.0);
        EXPECT_EQ(v.flags, 0xFF);
        EXPECT_EQ(v.kind, -1);
    }
}

TEST_F(ContourDriversTest, SmallClosedLinesAreDroppedAtTheOnePercentMark) {
    installSite();
    // Closed rings of 24 points around (100, 100); the extent of the kept
    // nodes is what is measured, so the rings are compared far from the mark.
    auto ring = [](double radius) {
        std::vector<Point2D> pts;
        for (int i = 0; i <= 24; ++i) {
            const double a = 2 * 3.14159265358979 * (i % 24) / 24.0;
            pts.push_back({100 + radius * std::cos(a), 100 + radius * std::sin(a)});
        }
        return pts;
    };
    HandBuffers small, large;
    small.add(10.0, true, ring(1.0));
    large.add(10.0, true, ring(20.0));
    EXPECT_EQ(linesAt(small, 10.0), 0);
    EXPECT_EQ(linesAt(large, 10.0), 1);
}

TEST_F(ContourDriversTest, EndIndicesOutsideThePointsDropThePolyline) {
    installSite();
    HandBuffers h;
    h.add(10.0, false, {{0, 0}, {100, 0}});
    h.add(10.0, false, {{0, 50}, {100, 50}});
    handleData<std::int32_t>(h.b.ends)[1] = 900;  // past the points
    EXPECT_EQ(linesAt(h, 10.0), 1);
    handleData<std::int32_t>(h.b.ends)[0] = -2000000000;
    EXPECT_EQ(linesAt(h, 10.0), 0);
}

TEST_F(ContourDriversTest, CalculationFillsOneLevelPerMultipleAndAFlatSiteNone) {
    installSite();
    HandBuffers h;
    h.add(5.0, false, {{0, 0}, {100, 0}});
    h.add(15.0, false, {{0, 50}, {100, 50}});
    doc_->settings.contourStep = 5.0;
    calculateContours(h.b.points, h.b.pointCount, h.b.polylineCount, h.b.levels, h.b.ends);
    ASSERT_EQ(doc_->contourSet.levelCount, 5);  // 0, 5, 10, 15, 20
    const int expected[5] = {0, 1, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(doc_->contourSet.level(i)->z, 5.0 * i);
        EXPECT_EQ(doc_->contourSet.level(i)->lineCount, expected[i]) << i;
    }

    // A site between two multiples of the interval.
    releaseDocumentDatabase();
    initDocumentDatabase();
    installBoundary(TestGrid(3, 3, [](int a, int) { return 3.2 + 0.2 * a; }));
    doc_->settings.contourStep = 1.0;
    calculateContours(h.b.points, h.b.pointCount, h.b.polylineCount, h.b.levels, h.b.ends);
    EXPECT_EQ(doc_->contourSet.levelCount, 0);
}

TEST_F(ContourDriversTest, DrawingDeletesOnlyGeneratedContoursAndTheirLabels) {
    struct Item {
        std::uint32_t flags;
        bool deleted;
    };
    const Item items[] = {{0, true}, {0x20000, false}, {0x20, true}};
    std::vector<int> contourIndex, labelIndex;
    for (const Item& it : items) {
        ContourLine c;
        makeContour(c, {{0, 0}, {10, 10}}, true, 3.0);
        c.props.flags = it.flags;
        c.header.linkId = 0;
        assignLinkId(c.header.linkId);
        contourIndex.push_back(insertItem(Kind::ContourLine, &c.header));
        DBText label;
        initItemFromDefaults(Kind::Text, &label.header, false);
        label.text.assign("3.00");
        label.header.ownerKind = Kind::ContourLine;
        label.header.linkId = c.header.linkId;
        labelIndex.push_back(insertItem(Kind::Text, &label.header));
    }
    EXPECT_EQ(drawContours(), DrawContoursResult::Done);  // no boundary: nothing to build
    for (std::size_t i = 0; i < contourIndex.size(); ++i) {
        const ContourLine* c = doc_->contours.storage.elementAt(contourIndex[i]);
        const DBText* t = doc_->texts.storage.elementAt(labelIndex[i]);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(c->header.state <= 0, items[i].deleted) << i;
        EXPECT_EQ(t->header.state <= 0, items[i].deleted) << i;
    }
}

// The smoothed lines of a traced grid against GDAL's lines: their length
// within `lengthShare` and every point of them within `distance` of GDAL's.
// GDAL's lines are chords between grid crossings, shorter than the curve
// they follow by more than 1 % on a ring only a few cells across: the
// lengths of a level are compared only when each of GDAL's lines there spans
// at least `minSpan` (the longer side of its bounding box).  The smoothed length of every
// level goes to `lengths` when given.
void compareSmoothedWithGdal(const TestGrid& g, double interval, double lengthShare, double distance,
                             double minSpan = 0.0, std::map<double, double>* lengths = nullptr) {
    DocumentRecord* doc = currentDocument;
    doc->settings.contourStep = interval;
    int status = -1;
    ASSERT_EQ(findContoursOrPonds(status, 1), 1);
    ASSERT_EQ(status, FinderStatus::Done);
    const std::vector<TracedLine> gdal = gdalContours(g, 0.0, interval);
    int compared = 0;
    for (int i = 0; i < doc->contourSet.levelCount; ++i) {
        const ContourLevel* level = doc->contourSet.level(i);
        double smoothLength = 0.0, gdalLength = 0.0;
        std::vector<Point2D> samples;
        for (int k = 0; k < level->lineCount; ++k) {
            const ContourLine* line = level->line(k);
            for (int p = 0; p < line->pieceCount; ++p) {
                ContourPiece piece;
                getContourPiece(line, p, piece);
                Point2D prev = cubicPointAt(piece, 0.0);
                for (int s = 1; s <= 50; ++s) {
                    const Point2D q = cubicPointAt(piece, s / 50.0);
                    smoothLength += std::hypot(q.x - prev.x, q.y - prev.y);
                    samples.push_back(q);
                    prev = q;
                }
            }
        }
        if (lengths) (*lengths)[level->z] = smoothLength;
        std::vector<const TracedLine*> theirs;
        double span = 1e300;
        for (const TracedLine& l : gdal)
            if (std::fabs(l.level - level->z) < 1e-9) {
                theirs.push_back(&l);
                gdalLength += l.length();
                double box[4] = {1e300, 1e300, -1e300, -1e300};
                for (const Point2D& q : l.points) {
                    box[0] = std::min(box[0], q.x);
                    box[1] = std::min(box[1], q.y);
                    box[2] = std::max(box[2], q.x);
                    box[3] = std::max(box[3], q.y);
                }
                span = std::min(span, std::max(box[2] - box[0], box[3] - box[1]));
            }
        if (gdalLength == 0.0) continue;
        ++compared;
        if (span >= minSpan) {
            EXPECT_NEAR(smoothLength, gdalLength, lengthShare * gdalLength) << level->z;
        }
        for (const Point2D& q : samples) {
            double best = 1e300;
            for (const TracedLine* l : theirs)
                for (std::size_t j = 1; j < l->points.size(); ++j) {
                    const Point2D a = l->points[j - 1], b = l->points[j];
                    const double dx = b.x - a.x, dy = b.y - a.y;
                    double u = ((q.x - a.x) * dx + (q.y - a.y) * dy) / (dx * dx + dy * dy);
                    u = std::clamp(u, 0.0, 1.0);
                    best = std::min(best, std::hypot(a.x + u * dx - q.x, a.y + u * dy - q.y));
                }
            ASSERT_LT(best, distance) << level->z;
        }
    }
    EXPECT_GE(compared, 5);
}

// Straight contours are rebuilt exactly whatever the simplification
// tolerance: as long as GDAL's within 1 %, within half a cell everywhere.
TEST_F(ContourDriversTest, SmoothedPlaneMatchesGdal) {
    const TestGrid g(
        41, 31, [](int a, int b) { return 0.8 * a + 0.3 * b + 0.013; }, 400.0, 300.0);
    installBoundary(g);
    compareSmoothedWithGdal(g, 4.0, 0.01, 5.0);
}

// Curved contours stay within the simplification tolerance, which the
// terrain's slope sets and the site's size caps (2.5 % of its width plus
// height).
TEST_F(ContourDriversTest, SmoothedConeStaysWithinTheSimplificationTolerance) {
    const TestGrid g(
        41, 41, [](int a, int b) { return 30.0 - 0.9 * std::hypot(a - 20.3, b - 19.6); }, 400.0, 400.0);
    installBoundary(g);
    compareSmoothedWithGdal(g, 4.0, 0.15, 5.0 + 0.025 * 800.0);
}

// Over a terrain surface whose slopes the smoothing reads, curved contours
// lie within half a cell (5) of GDAL's and are as long within 1 % wherever
// GDAL's lines span 6 cells or more.  The cone's top ring, about 4 cells
// across, is closer to its true circle than GDAL's chords are.
TEST_F(ContourDriversTest, SmoothedCurvedContoursMatchGdalOverTheTerrain) {
    const double ringRadius = 10.0 * 2.0 / 0.9;  // level 28 of the cone, in world units
    const struct {
        const char* name;
        TestGrid grid;
    } cases[] = {
        {"cone",
         TestGrid(
             41, 41, [](int a, int b) { return 30.0 - 0.9 * std::hypot(a - 20.3, b - 19.6); }, 400.0, 400.0)},
        {"gaussian", TestGrid(
                         41, 41,
                         [](int a, int b) {
                             return 40.0 * std::exp(-(std::pow(a - 19.7, 2) + std::pow(b - 20.4, 2)) / 120.0);
                         },
                         400.0, 400.0)},
        {"elliptic hill",
         TestGrid(
             51, 31, [](int a, int b) { return 25.0 - std::hypot((a - 24.6) / 1.6, b - 15.3); }, 500.0, 300.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        releaseDocumentDatabase();
        initDocumentDatabase();
        installBoundary(c.grid);
        buildSurfaceThroughGrid(c.grid);
        std::map<double, double> lengths;
        compareSmoothedWithGdal(c.grid, 4.0, 0.01, 5.0, 60.0, &lengths);
        if (std::string(c.name) != "cone") continue;
        double gdalRing = 0.0;
        for (const TracedLine& l : gdalContours(c.grid, 0.0, 4.0))
            if (l.level == 28.0) gdalRing += l.length();
        const double circle = 2.0 * M_PI * ringRadius;
        ASSERT_EQ(lengths.count(28.0), 1u);
        EXPECT_LT(std::fabs(lengths[28.0] - circle), std::fabs(gdalRing - circle));
        EXPECT_NEAR(lengths[28.0], circle, 0.005 * circle);
    }
}

}  // namespace
