// The section computation: the terrain curve and its pieces, what each part
// of the line draws (terrain, house plots, plateaus, paths), the transitions,
// the vertical placement, the degenerate lines, and an oracle over random
// lines that recomputes the drawing directly with GEOS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "contour_test_support.h"
#include "geos_line_parts.h"
#include "contours/section_computation.h"
#include "database/hatch_helpers.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "geometry/spline_items.h"
#include "database/view_mapping.h"
#include "terrain/surface_height.h"

namespace {

constexpr std::int32_t kPen = 5;

// z = a + b x + c y.
struct PlaneSurface : SurfaceHeightSource {
    double a = 0.0, b = 0.0, c = 0.0;
    long long queries = 0;  // heights asked for
    bool heightAt(double x, double y, double& h) override {
        ++queries;
        h = a + b * x + c * y;
        return true;
    }
    double at(Point2D p) const { return a + b * p.x + c * p.y; }
};

using Ring = std::vector<Point2D>;

Ring rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// A flat outline: a plateau or a house plot.
struct Area {
    Ring ring;
    double level;
};

class SectionComputationTest : public contour_test::ContourDocumentTest {
protected:
    void SetUp() override {
        ContourDocumentTest::SetUp();
        previousSurface_ = setSurfaceHeightSource(&plane_);
        initSectionDrawing(&section_);
        section_.props.colour = kPen;
        section_.horizontalScale = 1.0;
        section_.verticalDistortion = 1.0;
    }
    void TearDown() override {
        freeSectionDrawing(&section_);
        setSurfaceHeightSource(previousSurface_);
        ContourDocumentTest::TearDown();
    }

    template <class T>
    static void append(RecordTable& table, const T& record) {
        if (!table.storage) table.storage = newHandle(0);
        setHandleSize(table.storage, static_cast<std::int32_t>((table.count + 1) * sizeof(T)));
        handleData<T>(table.storage)[table.count++] = record;
    }
    template <class Set>
    static void closedNodes(const Ring& ring, const std::function<double(Point2D)>& z, Set set) {
        for (std::size_t i = 0; i <= ring.size(); ++i) {
            const Point2D p = ring[i % ring.size()];
            set(Point3D{p.x, p.y, z(p)}, static_cast<int>(i));
        }
    }

    // The site boundary with a height grid of `columns` columns over its box
    // and the document's elevation range.
    void installSite(const Ring& ring, int columns, double zMin, double zMax) {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        initBoundaryRecord(&b);
        closedNodes(
            ring, [](Point2D) { return 0.0; }, [&](const Point3D& p, int i) { setBoundaryNode(&b, p, i); });
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const Point2D& p : ring)
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        b.extentMin = Point3D{x0, y0, zMin};
        b.extentMax = Point3D{x1, y1, zMax};
        b.gridAColumns = columns;
        b.gridARows = columns;
        append(doc_->boundaries, b);
        doc_->boundaryIndex = doc_->boundaries.count - 1;
        doc_->minElevation = zMin;
        doc_->maxElevation = zMax;
    }
    void removeSite() {
        for (int i = 0; i < doc_->boundaries.count; ++i)
            freeBoundaryRecord(tableRecord<BoundaryItem>(doc_->boundaries, i));
        doc_->boundaries.count = 0;
        doc_->boundaryIndex = -1;
    }
    // A plateau or house plot (its outline at its level) in its table.
    template <class T>
    void addLevelArea(RecordTable& table, ItemKind kind, const Ring& ring, double level, void (*init)(T*),
                      void (*setNode)(T*, const Point3D&, int), double T::*levelField,
                      std::vector<Area>& areas) {
        T record;
        record.header.kind = kind;
        init(&record);
        closedNodes(
            ring, [level](Point2D) { return level; }, [&](const Point3D& q, int i) { setNode(&record, q, i); });
        record.*levelField = level;
        append(table, record);
        areas.push_back({ring, level});
    }
    void addPlateau(const Ring& ring, double level) {
        addLevelArea<PlateauItem>(doc_->plateaus, Kind::Plateau, ring, level, initPlateauRecord, setPlateauNode,
                                  &PlateauItem::level, plateaus_);
    }
    void addHousePlot(const Ring& ring, double level) {
        addLevelArea<HousePlotItem>(doc_->housePlots, Kind::HousePlot, ring, level, initHousePlotRecord,
                                    setHousePlotNode, &HousePlotItem::baseLevel, housePlots_);
    }
    // A path whose outline nodes lie on the plane z = 3 + 0.01 x.
    void addPath(const Ring& ring) {
        PathItem path;
        path.header.kind = Kind::Path;
        initPathRecord(&path);
        path.nodeCount = static_cast<std::int32_t>(ring.size() + 1);
        setHandleSize(path.nodes, static_cast<std::int32_t>((ring.size() + 1) * sizeof(Point3D)));
        closedNodes(
            ring, [](Point2D p) { return 3.0 + 0.01 * p.x; },
            [&](const Point3D& q, int i) { handleData<Point3D>(path.nodes)[i] = q; });
        append(doc_->paths, path);
        paths_.push_back(ring);
    }

    std::vector<Point2D> compute(Point2D p1, Point2D p2, Point2D anchor = {1000.0, 500.0}) {
        return SectionProfile(Point3D{p1.x, p1.y, 0}, Point3D{p2.x, p2.y, 0}, 0, 'A',
                              Point3D{anchor.x, anchor.y, 0}, section_);
    }

    std::vector<LineItem> lines() const {
        const LineItem* l = handleData<LineItem>(section_.lines);
        return std::vector<LineItem>(l, l + section_.lineCount);
    }
    // The profile's straight lines (pen of the record, not vertical).
    std::vector<LineItem> profileLines() const {
        std::vector<LineItem> out;
        for (const LineItem& l : lines())
            if (l.props.colour == kPen && l.start.x != l.end.x) out.push_back(l);
        return out;
    }
    std::vector<LineItem> verticals() const {
        std::vector<LineItem> out;
        for (const LineItem& l : lines())
            if (l.props.colour == kPen && l.start.x == l.end.x) out.push_back(l);
        return out;
    }
    std::vector<LineItem> baseLines() const {
        std::vector<LineItem> out;
        for (const LineItem& l : lines())
            if (l.props.colour == 1) out.push_back(l);
        return out;
    }
    // The y of the profile drawn over drawing x (straight pieces; a curve
    // node by the middle of its ends), -1e300 where nothing is drawn.
    double drawnY(double x) const {
        for (const LineItem& l : profileLines())
            if (std::min(l.start.x, l.end.x) < x && x < std::max(l.start.x, l.end.x))
                return l.start.y + (x - l.start.x) * (l.end.y - l.start.y) / (l.end.x - l.start.x);
        for (const CurveNode& n : curveNodes())
            if (n.start.x < x && x < n.end.x) return 0.5 * (n.start.y + n.end.y);
        return -1e300;
    }
    std::vector<CurveNode> curveNodes() const {
        std::vector<CurveNode> out;
        for (int i = 0; i < section_.curveCount; ++i) {
            const VertexListItem& v = handleData<VertexListItem>(section_.curves)[i];
            for (int k = 0; k < v.vertexCount; ++k) {
                CurveNode n{};
                getCurveVertex(&v, &n, k);
                out.push_back(n);
            }
        }
        return out;
    }

    PlaneSurface plane_;
    SurfaceHeightSource* previousSurface_ = nullptr;
    SectionDrawingItem section_{};
    std::vector<Area> plateaus_, housePlots_;
    std::vector<Ring> paths_;
};

// ------------------------------------------------------------------ the terrain curve

// A terrain curve sampled from f at steps h along [0, n h].
SectionTerrain curveOf(const std::function<double(double)>& f, int n, double h) {
    SectionTerrain t;
    t.step = h;
    t.zMin = -100;
    t.zMax = 100;
    initVertexList(&t.curve);
    t.curve.header.kind = Kind::Spline;
    for (int i = 0; i < n; ++i) {
        CurveNode node{};
        node.start = Point3D{i * h, f(i * h), 0};
        node.end = Point3D{(i + 1) * h, f((i + 1) * h), 0};
        setCurveVertex(&t.curve, &node, i);
    }
    updateSplineTangents(t.curve, false);
    return t;
}

// The curve's elevation at t by bisection on the node holding t.
double curveAt(const SectionTerrain& t, double x) {
    CurveNode n{};
    getCurveVertex(&t.curve, &n, std::min(static_cast<int>(x / t.step), t.curve.vertexCount - 1));
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (n.pointAt(mid).x < x ? lo : hi) = mid;
    }
    return n.pointAt(0.5 * (lo + hi)).y;
}

TEST(SectionTerrainCurve, HeightsAtSamplesAndBetween) {
    SectionTerrain t = curveOf([](double x) { return std::sin(x / 3.0) * 5.0; }, 10, 2.0);
    for (double x : {0.0, 2.0, 8.0, 20.0})
        EXPECT_DOUBLE_EQ(terrainHeightOnProfile(t, x), std::sin(x / 3.0) * 5.0);
    for (double x : {0.7, 3.3, 9.9, 19.5}) EXPECT_NEAR(terrainHeightOnProfile(t, x), curveAt(t, x), 1e-9) << x;
    freeVertexList(&t.curve);
}

TEST(SectionTerrainCurve, CrossingsWithProfileSegments) {
    SectionTerrain t = curveOf([](double x) { return x; }, 5, 2.0);  // z = t on [0, 10]
    StationProfile flat(10.0);
    flat.addSegment(0.0, 2.5, 10.0, 2.5, ProfileSource::cutSlope, 0);
    std::vector<double> hits = terrainCrossings(t, flat);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0], 2.5, 1e-9);

    StationProfile two(10.0);
    two.addSegment(0.0, 7.0, 10.0, 7.0, ProfileSource::cutSlope, 0);
    two.addSegment(0.0, 10.0, 10.0, 0.0, ProfileSource::fillSlope, 0);  // crosses z = t at 5
    hits = terrainCrossings(t, two);
    std::sort(hits.begin(), hits.end());
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0], 5.0, 1e-9);
    EXPECT_NEAR(hits[1], 7.0, 1e-9);
    freeVertexList(&t.curve);
}

TEST(SectionTerrainCurve, PiecesStartAndEndWhereAsked) {
    struct Case {
        double t0, t1;
        int nodes;
    } cases[] = {
        {0.0, 10.0, 5},  // whole curve
        {2.0, 6.0, 2},   // from sample to sample
        {1.0, 6.0, 3},   // cut at the start
        {2.0, 7.0, 3},   // cut at the end
        {1.0, 7.0, 4},   // both
        {2.5, 3.5, 1},   // both cuts in one node
        {3.0, 4.0, 1},   // a cut at the start and an end on a sample
    };
    const auto f = [](double x) { return 0.3 * x * x - x; };
    SectionTerrain t = curveOf(f, 5, 2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t0 << ".." << c.t1);
        SectionDiagram d(0.0, 0.0, 1.0, 1.0, kPen);
        drawTerrainPiece(d, t, c.t0, c.t1, 0);
        const std::vector<CurveNode>& nodes = d.curveNodes();
        ASSERT_EQ(static_cast<int>(nodes.size()), c.nodes);
        EXPECT_NEAR(nodes.front().start.x, c.t0, 1e-9);
        EXPECT_NEAR(nodes.back().end.x, c.t1, 1e-9);
        EXPECT_NEAR(nodes.front().start.y, curveAt(t, c.t0), 1e-9);
        EXPECT_NEAR(nodes.back().end.y, curveAt(t, c.t1), 1e-9);
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i].start.x, nodes[i - 1].end.x);
            EXPECT_EQ(nodes[i].start.y, nodes[i - 1].end.y);
        }
    }
    freeVertexList(&t.curve);
}

// ------------------------------------------------------------------ what is drawn

TEST_F(SectionComputationTest, ALineShorterThanACellIsSampledOnce) {
    installSite(rect(0, 0, 100, 100), 10, 0.0, 50.0);
    plane_.a = 10.0;
    plane_.b = 0.1;
    compute({50, 50}, {55, 50});
    const std::vector<CurveNode> nodes = curveNodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].start.x, 1000.0);
    EXPECT_EQ(nodes[0].end.x, 1005.0);
    EXPECT_NEAR(nodes[0].end.y - nodes[0].start.y, 0.5, 1e-9);
    EXPECT_TRUE(profileLines().empty());
}

TEST_F(SectionComputationTest, ALineInsideAPlateauIsOneLineBetweenTwoTransitions) {
    installSite(rect(0, 0, 100, 100), 10, 0.0, 50.0);
    plane_.a = 10.0;
    addPlateau(rect(20, 20, 80, 80), 15.0);
    compute({30, 50}, {70, 50});
    const std::vector<LineItem> profile = profileLines();
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile[0].start.y, profile[0].end.y);
    EXPECT_EQ(profile[0].start.x, 1000.0);
    EXPECT_EQ(profile[0].end.x, 1040.0);
    const std::vector<LineItem> v = verticals();
    ASSERT_EQ(v.size(), 2u);
    for (const LineItem& l : v) {
        EXPECT_EQ(std::min(l.start.y, l.end.y), 500.0);  // from the base line
        EXPECT_EQ(std::max(l.start.y, l.end.y), profile[0].start.y);
    }
    EXPECT_EQ(section_.curveCount, 0);
}

// The elevation drawn over the middle of each part of a line along y = 50.
TEST_F(SectionComputationTest, HousePlotsBeatPlateausAndPlateausBeatPaths) {
    installSite(rect(0, 0, 100, 100), 10, 0.0, 50.0);
    plane_.a = 10.0;
    addPlateau(rect(20, 20, 60, 80), 15.0);
    addHousePlot(rect(30, 40, 40, 60), 25.0);
    addPath(rect(50, 45, 70, 55));  // half over the plateau
    compute({10, 50}, {90, 50});
    // Elevations relative to the terrain at x = 15, which lies at 10.
    auto drawnAt = [&](double x) { return drawnY(1000.0 + x - 10.0) - drawnY(1005.0) + 10.0; };
    struct Case {
        double x;
        double z;
    } cases[] = {{15, 10.0}, {25, 15.0}, {35, 25.0}, {45, 15.0}, {55, 15.0}, {65, 3.65}, {85, 10.0}};
    for (const Case& c : cases) {
        if (c.x == 65) {
            // The path surface is the path service's elevation.
            EXPECT_NEAR(drawnAt(c.x), pathElevationAt(65, 50, 0), 1e-6) << c.x;
            continue;
        }
        EXPECT_NEAR(drawnAt(c.x), c.z, 1e-9) << c.x;
    }
}

// A flat slope face over the plan rectangle at elevation z.
SlopeFace flatFace(double x0, double x1, double z) {
    SlopeFace face;
    initSlopeFace(&face);
    const Ring r = rect(x0, 0, x1, 100);
    for (int i = 0; i <= 4; ++i) setSlopeFacePoint(&face, Point3D{r[i % 4].x, r[i % 4].y, z}, i);
    return face;
}

// Terrain flat at 10 under a plateau's slope faces: a fill face above the
// terrain is drawn, a cut face below it is drawn, a cut face above it lets
// the terrain show.
TEST_F(SectionComputationTest, SlopesAreDrawnWhereTheTerrainPassesThem) {
    installSite(rect(0, 0, 100, 100), 10, 0.0, 50.0);
    plane_.a = 10.0;
    addPlateau(rect(90, 90, 95, 95), 10.0);  // off the line; it carries the faces
    PlateauItem& p = *tableRecord<PlateauItem>(doc_->plateaus, 0);
    p.makeSlopes = 1;
    struct Face {
        int index, side;
        double x0, x1, z;
    } faces[] = {{0, 0, 20, 40, 15.0}, {0, 1, 60, 80, 5.0}, {1, 1, 45, 55, 30.0}};
    for (const Face& f : faces) {
        SlopeFace face = flatFace(f.x0, f.x1, f.z);
        ASSERT_TRUE(storeSideSlopeFace(p.faces0, p.faces1, p.facesPerSide, face, f.index, f.side));
        freeSlopeFace(&face);
    }
    compute({10, 50}, {90, 50});
    auto drawnAt = [&](double x) { return drawnY(1000.0 + x - 10.0) - drawnY(1005.0) + 10.0; };
    struct Case {
        double x, z;
    } cases[] = {{15, 10.0}, {30, 15.0}, {48, 10.0}, {70, 5.0}, {85, 10.0}};
    for (const Case& c : cases) EXPECT_NEAR(drawnAt(c.x), c.z, 1e-9) << c.x;
    // Vertical steps join the pieces where the drawn elevation jumps.
    int steps = 0;
    for (const LineItem& l : verticals()) steps += std::min(l.start.y, l.end.y) != 500.0;
    EXPECT_EQ(steps, 4);
}

TEST_F(SectionComputationTest, TheDrawingIsLiftedOnlyWhenItsLowestPointIsNotCloseAboveTheBase) {
    const double d = deviceToWorldLengthView(20.0);
    struct Case {
        double terrain;  // flat terrain elevation, z min 0
        double lowestY;  // of the drawing above the anchor
        std::int32_t baseStyle;
    } cases[] = {{d / 2, d / 2, 0}, {5 * d, d, 3}, {d, d, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terrain);
        clearSectionDrawing(&section_);
        removeSite();
        installSite(rect(0, 0, 100, 100), 10, 0.0, 50.0 * d);
        plane_.a = c.terrain;
        compute({10, 50}, {90, 50});
        const std::vector<CurveNode> nodes = curveNodes();
        ASSERT_FALSE(nodes.empty());
        for (const CurveNode& n : nodes) EXPECT_NEAR(n.start.y - 500.0, c.lowestY, 1e-9);
        const std::vector<LineItem> base = baseLines();
        ASSERT_EQ(base.size(), 1u);
        EXPECT_EQ(base[0].start.y, 500.0);
        EXPECT_EQ(base[0].props.lineStyle, c.baseStyle);
        // The transition lines reach the moved profile.
        for (const LineItem& l : verticals())
            EXPECT_NEAR(std::max(l.start.y, l.end.y) - 500.0, c.lowestY, 1e-9);
    }
}

TEST_F(SectionComputationTest, EveryBoundaryCrossingGetsATransitionLine) {
    // A U-shaped site: a line along y = 80 crosses its boundary four times.
    installSite({{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 40}, {30, 40}, {30, 100}, {0, 100}}, 20, 0.0,
                50.0);
    plane_.a = 10.0;
    struct Case {
        Point2D p1, p2;
        std::vector<double> at;  // drawing x of the transitions
    } cases[] = {
        {{-10, 80}, {110, 80}, {10, 40, 80, 110}},
        {{10, 80}, {50, 80}, {0, 20}},
        {{10, 20}, {90, 20}, {0, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.size());
        clearSectionDrawing(&section_);
        compute(c.p1, c.p2);
        std::vector<double> xs;
        for (const LineItem& l : verticals())
            if (std::min(l.start.y, l.end.y) == 500.0) xs.push_back(l.start.x - 1000.0);
        std::sort(xs.begin(), xs.end());
        ASSERT_EQ(xs.size(), c.at.size());
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.at[i], 1e-9);
    }
}

TEST_F(SectionComputationTest, WithPondsHiddenTheFlagIsClearAndThereAreNoSeeds) {
    installSite(rect(0, 0, 100, 100), 10, 0.0, 50.0);
    section_.props.flags |= kPondWaterShown;
    EXPECT_TRUE(compute({10, 50}, {90, 50}).empty());
    EXPECT_EQ(section_.props.flags & kPondWaterShown, 0u);
    EXPECT_EQ(section_.anchorPoint.x, 1000.0);
    EXPECT_EQ(section_.anchorPoint.y, 500.0);
}

// Without a site boundary, for a line of zero length and over a grid without
// columns only the base line and the two labels are made.
TEST_F(SectionComputationTest, DegenerateSectionsGetTheBaseLineAndLabelsOnly) {
    struct Case {
        const char* name;
        bool site;
        int columns;
        Point2D p1, p2;
    } cases[] = {
        {"no site boundary", false, 10, {10, 50}, {90, 50}},
        {"zero-length line", true, 10, {50, 50}, {50, 50}},
        {"grid without columns", true, 0, {10, 50}, {90, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSectionDrawing(&section_);
        removeSite();
        if (c.site) installSite(rect(0, 0, 100, 100), c.columns, 0.0, 50.0);
        plane_.a = 10.0;
        EXPECT_TRUE(compute(c.p1, c.p2).empty());
        ASSERT_EQ(section_.lineCount, 1);
        const LineItem base = lines()[0];
        const double length = std::hypot(c.p2.x - c.p1.x, c.p2.y - c.p1.y);
        EXPECT_EQ(base.props.colour, 1);
        EXPECT_EQ(base.props.lineStyle, 3);
        EXPECT_EQ(base.start.x, 1000.0);
        EXPECT_EQ(base.end.x, 1000.0 + length);
        EXPECT_EQ(base.start.y, 500.0);
        EXPECT_TRUE(std::isfinite(base.end.x));
        EXPECT_EQ(section_.curveCount, 0);
        EXPECT_EQ(section_.textCount, 2);
    }
}

// ------------------------------------------------------------------ the oracle

// The parts of a-b inside the ring, joined where they touch.
std::vector<section_oracle::Interval> inside(const section_oracle::Geos& geos, const Ring& ring, Point2D a,
                                             Point2D b) {
    PlanPolygon polygon;
    for (const Point2D& p : ring) polygon.push_back(Point3D{p.x, p.y, 0.0});
    polygon.push_back(polygon.front());
    return section_oracle::geosCovered(geos.ctx, polygon, a, b);
}

bool within(const std::vector<std::pair<double, double>>& parts, double t) {
    for (const auto& [lo, hi] : parts)
        if (lo <= t && t <= hi) return true;
    return false;
}

// The designed elevation along one line, computed directly: GEOS says which
// outlines hold each distance; house plots come before plateaus, plateaus
// before paths, and the plane terrain fills the rest of the site.
struct DirectSection {
    enum class Surface { outside, terrain, level, path };
    std::vector<std::pair<double, double>> site;
    std::vector<std::pair<std::vector<std::pair<double, double>>, double>>
        levels;  // house plots, then plateaus
    std::vector<std::vector<std::pair<double, double>>> paths;
    std::vector<double> crossings;  // every end of every part
    Point2D a, unit;
    const PlaneSurface* plane = nullptr;

    Point2D at(double t) const { return Point2D{a.x + t * unit.x, a.y + t * unit.y}; }
    Surface surface(double t, double& z, int& path) const {
        if (!within(site, t)) return Surface::outside;
        for (const auto& [parts, level] : levels)
            if (within(parts, t)) {
                z = level;
                return Surface::level;
            }
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (within(paths[i], t)) {
                path = static_cast<int>(i);
                z = pathElevationAt(at(t).x, at(t).y, path);
                return Surface::path;
            }
        z = plane->at(at(t));
        return Surface::terrain;
    }
};

TEST_F(SectionComputationTest, RandomLinesAgreeWithADirectComputation) {
    section_oracle::Geos geos;
    const Ring site = {{0, 0}, {60, -10}, {110, 20}, {100, 90}, {55, 60}, {10, 100}, {-10, 50}};
    installSite(site, 25, 0.0, 60.0);
    plane_.a = 8.0;
    plane_.b = 0.07;
    plane_.c = 0.11;  // 6.9 .. 26.7 over the site
    addPlateau({{10, 10}, {40, 5}, {45, 35}, {15, 40}}, 30.0);
    addPlateau(rect(60, 20, 95, 45), 12.5);
    addPlateau({{20, 60}, {45, 55}, {30, 85}}, 18.0);
    addHousePlot(rect(25, 15, 35, 25), 40.0);  // inside the first plateau
    addHousePlot(rect(70, 50, 85, 70), 22.0);
    addPath({{0, 45}, {105, 45}, {105, 52}, {0, 52}});  // crosses two plateaus' edges
    addPath({{50, -5}, {56, -5}, {56, 80}, {50, 80}});

    std::mt19937 rng(77);
    std::uniform_real_distribution<double> coord(-20.0, 120.0);
    const double scales[] = {1.0, 0.5, 2.0};
    const double distortions[] = {1.0, 2.0, 0.5};
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const Point2D p1{coord(rng), coord(rng)}, p2{coord(rng), coord(rng)};
        const double L = std::hypot(p2.x - p1.x, p2.y - p1.y);
        if (L < 1.0) continue;
        clearSectionDrawing(&section_);
        const double sc = scales[round % 3], v = distortions[(round / 3) % 3];
        section_.horizontalScale = sc;
        section_.verticalDistortion = v;
        const Point2D anchor{300.0, -200.0};
        compute(p1, p2, anchor);

        DirectSection direct;
        direct.a = p1;
        direct.unit = Point2D{(p2.x - p1.x) / L, (p2.y - p1.y) / L};
        direct.plane = &plane_;
        direct.site = inside(geos, site, p1, p2);
        for (const Area& h : housePlots_) direct.levels.emplace_back(inside(geos, h.ring, p1, p2), h.level);
        for (const Area& p : plateaus_) direct.levels.emplace_back(inside(geos, p.ring, p1, p2), p.level);
        for (const Ring& r : paths_) direct.paths.push_back(inside(geos, r, p1, p2));
        auto collect = [&](const std::vector<std::pair<double, double>>& parts) {
            for (const auto& [lo, hi] : parts) direct.crossings.insert(direct.crossings.end(), {lo, hi});
        };
        collect(direct.site);
        for (const auto& l : direct.levels) collect(l.first);
        for (const auto& p : direct.paths) collect(p);
        direct.crossings.push_back(0.0);
        direct.crossings.push_back(L);
        std::sort(direct.crossings.begin(), direct.crossings.end());

        // The vertical placement from the lowest designed elevation.
        double lowest = 1e300;
        bool any = false;
        for (std::size_t k = 0; k + 1 < direct.crossings.size(); ++k) {
            const double lo = direct.crossings[k], hi = direct.crossings[k + 1];
            if (hi - lo < 1e-9) continue;
            for (double t : {lo + 1e-9, 0.5 * (lo + hi), hi - 1e-9}) {
                double z = 0;
                int path = -1;
                if (direct.surface(t, z, path) == DirectSection::Surface::outside) continue;
                any = true;
                lowest = std::min(lowest, z);
            }
        }
        const double d = deviceToWorldLengthView(20.0);
        double shift = 0.0;
        if (any) {
            const double reference = 0.0 * v * sc + anchor.y;
            const double gap = anchor.y + lowest * v * sc - reference;
            const double lift = (gap > d || gap <= 0.0) ? d - gap : 0.0;
            shift = anchor.y - reference + lift;
        }

        // Every drawn piece lies on the designed surface of its part, and the
        // pieces together cover exactly the parts inside the site.
        auto check = [&](Point2D from, Point2D to, auto pointAt) {
            const double t0 = (from.x - anchor.x) / sc, t1 = (to.x - anchor.x) / sc;
            double z = 0;
            int path = -1;
            const DirectSection::Surface s = direct.surface(0.5 * (t0 + t1), z, path);
            EXPECT_NE(s, DirectSection::Surface::outside) << t0 << ".." << t1;
            for (double u : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                const Point2D p = pointAt(u);
                const double t = (p.x - anchor.x) / sc;
                double expected = z;
                if (s == DirectSection::Surface::terrain) expected = plane_.at(direct.at(t));
                if (s == DirectSection::Surface::path)
                    expected = pathElevationAt(direct.at(t).x, direct.at(t).y, path);
                EXPECT_NEAR(p.y, anchor.y + shift + expected * v * sc, 1e-6) << "t " << t;
            }
        };
        std::vector<std::pair<double, double>> covered;
        for (const LineItem& l : profileLines()) {
            const Point2D a{l.start.x, l.start.y}, b{l.end.x, l.end.y};
            check(a, b, [&](double u) { return Point2D{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)}; });
            covered.emplace_back((std::min(a.x, b.x) - anchor.x) / sc, (std::max(a.x, b.x) - anchor.x) / sc);
        }
        for (const CurveNode& n : curveNodes()) {
            check(Point2D{n.start.x, n.start.y}, Point2D{n.end.x, n.end.y},
                  [&](double u) { return n.pointAt(u); });
            covered.emplace_back((n.start.x - anchor.x) / sc, (n.end.x - anchor.x) / sc);
        }
        std::sort(covered.begin(), covered.end());
        std::vector<std::pair<double, double>> joined;
        for (const auto& c : covered) {
            if (!joined.empty() && c.first - joined.back().second < 1e-7)
                joined.back().second = std::max(joined.back().second, c.second);
            else
                joined.push_back(c);
        }
        std::vector<std::pair<double, double>> site;
        for (const auto& s : direct.site)
            if (s.second - s.first > 1e-9) site.push_back(s);
        ASSERT_EQ(joined.size(), site.size());
        for (std::size_t i = 0; i < site.size(); ++i) {
            EXPECT_NEAR(joined[i].first, site[i].first, 1e-6);
            EXPECT_NEAR(joined[i].second, site[i].second, 1e-6);
        }
        // A transition line where the line enters or leaves the site.
        int transitions = 0;
        for (const LineItem& l : verticals()) transitions += std::min(l.start.y, l.end.y) == anchor.y;
        EXPECT_EQ(transitions, static_cast<int>(2 * site.size()));
        EXPECT_EQ(section_.textCount, 2);
    }
}

// The terrain is sampled where the line crosses the site, a cell apart,
// however far the line runs beyond it: the samples of a line two million
// metres long are those of one across the site, and so is the drawing.
TEST_F(SectionComputationTest, ALongLineIsSampledOnlyWhereItCrossesTheSite) {
    installSite(rect(0, 0, 100, 100), 10, 0.0, 50.0);
    plane_.a = 10.0;
    plane_.b = 0.1;
    plane_.c = 0.02;
    const Point2D anchor{1000.0, 500.0};
    compute({-100, 50}, {200, 50}, anchor);
    const long long acrossTheSite = plane_.queries;
    const std::vector<CurveNode> shortNodes = curveNodes();
    ASSERT_FALSE(shortNodes.empty());

    freeSectionDrawing(&section_);
    initSectionDrawing(&section_);
    section_.props.colour = kPen;
    section_.horizontalScale = 1.0;
    section_.verticalDistortion = 1.0;
    plane_.queries = 0;
    const double before = 1e6 - 100.0;  // how much farther the long line starts
    compute({-1e6, 50}, {1e6, 50}, {anchor.x - before, anchor.y});
    EXPECT_LE(plane_.queries, acrossTheSite + 4);
    const std::vector<CurveNode> longNodes = curveNodes();
    ASSERT_EQ(longNodes.size(), shortNodes.size());
    for (std::size_t i = 0; i < shortNodes.size(); ++i) {
        EXPECT_NEAR(longNodes[i].start.x, shortNodes[i].start.x, 1e-6) << i;
        EXPECT_NEAR(longNodes[i].start.y, shortNodes[i].start.y, 1e-9) << i;
        EXPECT_NEAR(longNodes[i].end.x, shortNodes[i].end.x, 1e-6) << i;
        EXPECT_NEAR(longNodes[i].end.y, shortNodes[i].end.y, 1e-9) << i;
    }

    // A line that passes the site by samples next to nothing and draws no
    // terrain.
    freeSectionDrawing(&section_);
    initSectionDrawing(&section_);
    plane_.queries = 0;
    compute({-1e6, 500}, {1e6, 500}, anchor);
    EXPECT_LE(plane_.queries, 4);
    EXPECT_TRUE(curveNodes().empty());
    EXPECT_TRUE(profileLines().empty());
}

}  // namespace
