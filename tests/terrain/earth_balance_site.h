// A document with a site for the earth-balance tests: a site boundary ring
// over an extent whose height grids (the cell walk's and the model's, both
// the same) carry node heights, and plateau-table records made by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "database/document_record.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "desktop/message_box.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"
#include "plateaus/side_slopes.h"
#include "records/vertex_lists.h"
#include "terrain/boundary_grid.h"
#include "terrain/surface_height.h"

// A star of `points` tips round (cx, cy): tips at radius r, dents at r x
// dent.
inline std::vector<Point2D> star(double cx, double cy, double r, int points, double dent) {
    std::vector<Point2D> ring;
    for (int k = 0; k < 2 * points; ++k) {
        const double a = 3.14159265358979 * k / points + 0.1;
        const double rr = k % 2 ? r * dent : r;
        ring.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return ring;
}

inline constexpr double kDegree = 3.14159265358979323846 / 180.0;

using Ground = std::function<double(double, double)>;

// A feature whose outline runs along x and y, and its designed surface.
struct RectilinearFeature {
    std::vector<Point2D> ring;
    double level = 0.0;
    bool slopes = false;
    double fill = 45.0;
    double cut = 45.0;

    bool inside(double x, double y) const {
        bool in = false;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const Point2D& a = ring[k];
            const Point2D& b = ring[(k + 1) % ring.size()];
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
        }
        return in;
    }
    // The Chebyshev distance from the point to the outline.
    double distance(double x, double y) const {
        double d = 1e300;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const Point2D& a = ring[k];
            const Point2D& b = ring[(k + 1) % ring.size()];
            const double dx = std::max({0.0, std::min(a.x, b.x) - x, x - std::max(a.x, b.x)});
            const double dy = std::max({0.0, std::min(a.y, b.y) - y, y - std::max(a.y, b.y)});
            d = std::min(d, std::max(dx, dy));
        }
        return d;
    }
    // The designed surface at a point outside the outline (or on it, where
    // the terrain meets the feature).
    double around(double x, double y, double ground) const {
        if (!slopes) return ground;
        const double d = distance(x, y);
        return std::clamp(ground, level - std::tan(fill * kDegree) * d, level + std::tan(cut * kDegree) * d);
    }
    double designed(double x, double y, double ground) const {
        return inside(x, y) ? level : around(x, y, ground);
    }
};


// The designed surface of several such features, as the program composes
// it: inside an outline its level (the first feature's that holds the
// point); elsewhere the ground raised to the highest fill slope that
// reaches the point, then cut down to the lowest cut slope.
inline double composedDesign(const std::vector<RectilinearFeature>& features, double x, double y,
                             double ground) {
    for (const RectilinearFeature& f : features)
        if (f.inside(x, y)) return f.level;
    double z = ground;
    for (const RectilinearFeature& f : features)
        if (f.slopes) z = std::max(z, f.level - std::tan(f.fill * kDegree) * f.distance(x, y));
    for (const RectilinearFeature& f : features)
        if (f.slopes) z = std::min(z, f.level + std::tan(f.cut * kDegree) * f.distance(x, y));
    return z;
}

// The terrain surface of a test: a function of the plan position, installed
// as the surface's height query while it lives; beyond `reach` from the
// origin (when given) it has no height, as beyond a survey's data.
class FunctionSurface : public SurfaceHeightSource {
public:
    explicit FunctionSurface(std::function<double(double, double)> height, double reach = 0.0)
        : height_(std::move(height)), reach_(reach) {
        previous_ = setSurfaceHeightSource(this);
    }
    ~FunctionSurface() override { setSurfaceHeightSource(previous_); }
    FunctionSurface(const FunctionSurface&) = delete;
    FunctionSurface& operator=(const FunctionSurface&) = delete;
    bool heightAt(double x, double y, double& height) override {
        if (reach_ > 0.0 && std::hypot(x, y) > reach_) return false;
        height = height_(x, y);
        return true;
    }
    void setHeight(std::function<double(double, double)> height) { height_ = std::move(height); }

private:
    std::function<double(double, double)> height_;
    double reach_ = 0.0;
    SurfaceHeightSource* previous_ = nullptr;
};

class EarthBalanceSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::clearMessageBoxLog();
        doc_ = new DocumentRecord;
        currentDocument = doc_;
        createGridIndex();
    }

    void TearDown() override {
        releaseGridIndex();
        for (int i = 0; i < doc_->boundaries.count; ++i)
            freeBoundaryRecord(tableRecord<BoundaryItem>(doc_->boundaries, i));
        disposeHandle(doc_->boundaries.storage);
        disposeHandle(doc_->boundaryEdgeFlags);
        disposeHandle(doc_->boundaryEdgeAngles);
        doc_->plateauTable.freeAll();
        for (int i = 0; i < doc_->plateaus.count; ++i)
            freePlateauRecord(tableRecord<PlateauItem>(doc_->plateaus, i));
        disposeHandle(doc_->plateaus.storage);
        for (int i = 0; i < doc_->roads.count; ++i) freeRoadRecord(tableRecord<RoadItem>(doc_->roads, i));
        disposeHandle(doc_->roads.storage);
        for (int i = 0; i < doc_->paths.count; ++i) freePathRecord(tableRecord<PathItem>(doc_->paths, i));
        disposeHandle(doc_->paths.storage);
        currentDocument = nullptr;
        delete doc_;
    }

    // The site: the boundary ring (not closed) over the extent
    // (x0, y0)-(x1, y1) with nx x ny grid nodes at height(x, y).
    void installSite(const std::vector<Point2D>& ring, double x0, double y0, double x1, double y1, int nx,
                     int ny, const std::function<double(double, double)>& height) {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        b.header.itemId = 7;
        initBoundaryRecord(&b);
        gridX0_ = x0;
        gridY0_ = y0;
        gridDx_ = (x1 - x0) / (nx - 1);
        gridDy_ = (y1 - y0) / (ny - 1);
        nx_ = nx;
        ny_ = ny;
        heights_.assign(static_cast<size_t>(nx * ny), 0.0);
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                heights_[static_cast<size_t>(i * ny + j)] = height(x0 + gridDx_ * i, y0 + gridDy_ * j);
        // The boundary's nodes stand on the grid's surface, as after a build.
        const int count = static_cast<int>(ring.size());
        for (int i = 0; i <= count; ++i) {
            const Point2D& p = ring[static_cast<size_t>(i % count)];
            setBoundaryNode(&b, Point3D{p.x, p.y, bilinear(p.x, p.y)}, i);
        }
        b.extentMin = Point3D{x0, y0, -1000.0};
        b.extentMax = Point3D{x1, y1, 1000.0};
        std::vector<double> framed(static_cast<size_t>((nx + 2) * (ny + 2)), 0.0);
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                framed[static_cast<size_t>((i + 1) * (ny + 2) + j + 1)] = nodeHeight(i, j);
        const auto bytes = static_cast<std::int32_t>(framed.size() * sizeof(double));
        b.gridAColumns = b.gridBColumns = nx;
        b.gridARows = b.gridBRows = ny;
        setHandleSize(b.gridAData, bytes);
        setHandleSize(b.gridBData, bytes);
        std::copy(framed.begin(), framed.end(), handleData<double>(b.gridAData));
        std::copy(framed.begin(), framed.end(), handleData<double>(b.gridBData));
        RecordTable& t = doc_->boundaries;
        if (!t.storage) t.storage = newHandle(0);
        setHandleSize(t.storage, static_cast<std::int32_t>((t.count + 1) * sizeof(BoundaryItem)));
        handleData<BoundaryItem>(t.storage)[t.count] = b;
        doc_->boundaryIndex = t.count;
        ++t.count;
        doc_->minElevation = -1000.0;
        doc_->maxElevation = 1000.0;
    }

    // Takes away the pads, their plateau-table records, the roads and the
    // paths.
    void removeFeatures() {
        doc_->plateauTable.freeAll();
        for (int i = 0; i < doc_->plateaus.count; ++i)
            freePlateauRecord(tableRecord<PlateauItem>(doc_->plateaus, i));
        doc_->plateaus.count = 0;
        for (int i = 0; i < doc_->roads.count; ++i) freeRoadRecord(tableRecord<RoadItem>(doc_->roads, i));
        doc_->roads.count = 0;
        for (int i = 0; i < doc_->paths.count; ++i) freePathRecord(tableRecord<PathItem>(doc_->paths, i));
        doc_->paths.count = 0;
    }

    // On flat ground at 0 inside (0, 0)-(100, 60): a plateau at 2 with a
    // house plot at 3.5 on it, a road and a path on the ground.
    void addPlateauHouseRoadAndPath() {
        const int plateau = addRecord({{12.5, 8.5}, {41.5, 8.5}, {41.5, 27.5}, {12.5, 27.5}}, 2.0,
                                      kLevelPolylinePlateau, 0.0);
        addRecord({{18.5, 13.5}, {26.5, 13.5}, {26.5, 21.5}, {18.5, 21.5}}, 3.5, kLevelPolylineHousePlot, 2.0,
                  plateau, 0);
        addRoad({{5.5, 41.5}, {55.5, 41.5}, {55.5, 47.5}, {5.5, 47.5}}, 0.0, 1);
        addPath({{66.5, 12.5}, {94.5, 12.5}, {94.5, 15.5}, {66.5, 15.5}}, 0.0, 1);
    }

    // A plateau-table record of one outline (kind 25 plateau or 26 house
    // plot) at `level`, its points at height z, with the same ring as its
    // base outline; returns its index.
    int addRecord(const std::vector<Point2D>& outline, double level, int kind, double z, int parentRecord = -1,
                  int parentOutline = -1) {
        PlateauTable& t = doc_->plateauTable;
        const int n = t.count < 0 ? 0 : t.count;
        if (n >= t.records._limit) {
            EXPECT_TRUE(t.records.resize(n + 4));
        }
        PlateauRecord& r = *t.records.elementAt(n);
        r.reset();
        r.parentRecord = parentRecord;
        r.parentOutline = parentOutline;
        LevelPolyline line;
        line.kind = kind;
        line.tag = 100 + n;
        line.level = level;
        for (std::size_t k = 0; k <= outline.size(); ++k) {
            const Point2D& p = outline[k % outline.size()];
            line.appendPoint(Point3D{p.x, p.y, z});
        }
        EXPECT_TRUE(r.pieces.append(line));
        line.kind = kLevelPolylineNoKind;
        line.tag = 0;
        EXPECT_TRUE(r.rings.append(line));
        LevelPolyline& ring = r.rings.at(0);
        ring.initEdgeArrays();
        for (std::size_t k = 0; k < outline.size(); ++k) ring.appendEdgeSource(0, static_cast<int>(k), 0.0);
        line.release();
        t.records.setCount(n + 1);
        t.count = n + 1;
        return n;
    }

    // A pad (a plateau item, state 1) over the ring at `level`, counted in
    // the 3D model; with slopes every edge gets a fill slope falling at
    // `fill` degrees and a cut slope rising at `cut` degrees, built over the
    // grid's extent as world window.  The plateau table is rebuilt.
    void addPad(const std::vector<Point2D>& ring, double level, bool slopes, double fill = 45.0,
                double cut = 45.0) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.itemId = 400 + doc_->plateaus.count;
        p.header.state = 1;
        initPlateauRecord(&p);
        for (std::size_t i = 0; i <= ring.size(); ++i)
            setPlateauNode(&p, {ring[i % ring.size()].x, ring[i % ring.size()].y, level}, static_cast<int>(i));
        p.level = level;
        p.makeSlopes = slopes ? 1 : 0;
        if (slopes) setSlopeAngles(p, setPlateauSlopeFace, ring.size(), fill, cut);
        appendTo(doc_->plateaus, p);
        doc_->plateausIn3DModel = 1;
        if (slopes) {
            useGridAsWorldWindow();
            EXPECT_TRUE(
                buildPlateauSlopeFaces(tableRecord<PlateauItem>(doc_->plateaus, doc_->plateaus.count - 1)));
        }
        doc_->plateauTable.freeAll();
        rebuildPlateauTable();
    }

    // A road over the ring at height z (state 1) counted in the 3D model,
    // with fill and cut slopes on every edge as addPad's.
    void addSlopedRoad(const std::vector<Point2D>& ring, double z, double fill, double cut) {
        addRoad(ring, z, 1);
        RoadItem* r = tableRecord<RoadItem>(doc_->roads, doc_->roads.count - 1);
        r->makeSlopes = 1;
        setSlopeAngles(*r, setRoadSlopeFace, ring.size(), fill, cut);
        doc_->roadsIn3DModel = 1;
        useGridAsWorldWindow();
        EXPECT_TRUE(buildRoadSlopeFaces(r));
    }

    template <class T, class Set>
    static void setSlopeAngles(T& item, Set set, std::size_t edges, double fill, double cut) {
        for (std::size_t j = 0; j < edges; ++j)
            for (int side = 0; side < 2; ++side) {
                SlopeFace f;
                initSlopeFace(&f);
                f.angle = side == 0 ? -fill : cut;
                set(&item, f, static_cast<int>(j), side);
                freeSlopeFace(&f);
            }
    }

    void useGridAsWorldWindow() {
        doc_->worldWindow[0] = gridX0_;
        doc_->worldWindow[1] = gridY0_;
        doc_->worldWindow[2] = gridX0_ + gridDx_ * (nx_ - 1);
        doc_->worldWindow[3] = gridY0_ + gridDy_ * (ny_ - 1);
    }

    double nodeHeight(int i, int j) const { return heights_[static_cast<size_t>(i * ny_ + j)]; }
    // The grid's bilinear surface at (x, y) (clamped to the grid).
    double bilinear(double x, double y) const {
        const double u = std::clamp((x - gridX0_) / gridDx_, 0.0, nx_ - 1.0);
        const double v = std::clamp((y - gridY0_) / gridDy_, 0.0, ny_ - 1.0);
        const int i = std::min(static_cast<int>(u), nx_ - 2), j = std::min(static_cast<int>(v), ny_ - 2);
        const double fu = u - i, fv = v - j;
        return nodeHeight(i, j) * (1 - fu) * (1 - fv) + nodeHeight(i + 1, j) * fu * (1 - fv) +
               nodeHeight(i, j + 1) * (1 - fu) * fv + nodeHeight(i + 1, j + 1) * fu * fv;
    }

    // A road over the closed ring of the points at height z; state 1 or,
    // deleted, -1.  A band's corners: its start line runs from node 0 to the
    // last node, its end line from node 1 to node 2 (nodes 0 to 3 of a
    // rectangle walked from its start corner along its first side).
    void addRoad(const std::vector<Point2D>& outline, double z, std::int8_t state) {
        RoadItem r;
        r.header.kind = Kind::Road;
        r.header.itemId = 200 + doc_->roads.count;
        initRoadRecord(&r);
        addBand(r, outline, z, state, doc_->roads);
    }

    // A path over the closed ring, as addRoad.
    void addPath(const std::vector<Point2D>& outline, double z, std::int8_t state) {
        PathItem p;
        p.header.kind = Kind::Path;
        p.header.itemId = 300 + doc_->paths.count;
        initPathRecord(&p);
        addBand(p, outline, z, state, doc_->paths);
    }

    template <class T>
    static void addBand(T& band, const std::vector<Point2D>& outline, double z, std::int8_t state,
                        RecordTable& table) {
        band.header.state = state;
        band.nodeCount = setBand(outline, z, band.nodes, band.edgeAngles, band.edgeFlags);
        setBandCorners(band, static_cast<int>(outline.size()));
        appendTo(table, band);
    }

    template <class T>
    static void appendTo(RecordTable& t, const T& record) {
        if (!t.storage) t.storage = newHandle(0);
        setHandleSize(t.storage, static_cast<std::int32_t>((t.count + 1) * sizeof(T)));
        handleData<T>(t.storage)[t.count] = record;
        ++t.count;
    }

    // The closed node list of the ring at height z; returns its count.
    static int setBand(const std::vector<Point2D>& outline, double z, Handle nodes, Handle angles,
                       Handle flags) {
        const int n = static_cast<int>(outline.size()) + 1;
        setHandleSize(nodes, n * static_cast<std::int32_t>(sizeof(Point3D)));
        setHandleSize(angles, n * 8);
        setHandleSize(flags, n);
        for (int k = 0; k < n; ++k) {
            const Point2D& p = outline[static_cast<size_t>(k % (n - 1))];
            handleData<Point3D>(nodes)[k] = Point3D{p.x, p.y, z};
        }
        return n;
    }

    template <class T>
    static void setBandCorners(T& band, int corners) {
        band.end1NodeA = 0;
        band.end1NodeB = corners - 1;
        band.end2NodeA = 2;
        band.end2NodeB = 1;
    }

    static std::vector<Point2D> square(double x0, double y0, double size) {
        return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    }

    DocumentRecord* doc_ = nullptr;
    double gridX0_ = 0.0, gridY0_ = 0.0, gridDx_ = 1.0, gridDy_ = 1.0;
    int nx_ = 0, ny_ = 0;
    std::vector<double> heights_;
};
