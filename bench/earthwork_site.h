// The site of the earthwork benchmark: 3 x 4 km of steep ground surveyed by
// 40,000 scattered points, whose network answers the terrain's height
// queries, the site boundary's grids at n mesh lines, and a design on it: a
// 60 x 40 m pad with 50 % side slopes, a 2.8 km road along x and a 2 km road
// along y that crosses it, both with side slopes, and a plateau at the
// crossing.  Current while it lives.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "earth_balance_site.h"

#include "database/document_record.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"
#include "plateaus/side_slopes.h"
#include "records/vertex_lists.h"
#include "terrain/surface_height.h"
#include "terrain/tin_record.h"

namespace earthwork_site {

inline constexpr double kWidth = 3000.0;
inline constexpr double kDepth = 4000.0;

// Over the site the slopes add at most 360 and 120 m to the base of 200 and the waves swing by 25,
// so heights stay between 175 and 705, inside the 0 to 1000 range that addBoundary sets.
inline double ground(double x, double y) {
    return 200.0 + 0.12 * x + 25.0 * std::sin(x / 170.0) * std::cos(y / 230.0) + 0.03 * y;
}

using earthsite::appendRecord;

// Owns the document and the surveyed network, and registers itself as the height source, so
// outside pointers lead to doc_ and to the object itself. Construction goes from survey to
// boundary grids to design, as each plateau and road builds its slope faces as soon as it is
// appended. The grids sample the formula, while heightAt interpolates the network.
class DesignSite : public SurfaceHeightSource {
public:
    // Needs at least 2 mesh lines, because the grid spacing divides by meshLines - 1.
    explicit DesignSite(int meshLines) {
        currentDocument = &doc_;
        survey();
        // Only after survey, since heightAt reads tin_.
        previous_ = setSurfaceHeightSource(this);
        addBoundary(meshLines);
        // Set before the first plateau or road, whose slopes are built over this window.
        doc_.worldWindow[0] = 0.0, doc_.worldWindow[1] = 0.0;
        doc_.worldWindow[2] = kWidth, doc_.worldWindow[3] = kDepth;
        doc_.plateausIn3DModel = 1;
        doc_.roadsIn3DModel = 1;
        // The level is the ground at the pad's centre, about 414.5, so sloping ground leaves the
        // pad part in cut and part in fill.
        addPlateau({{1210.3, 1505.1}, {1270.3, 1505.1}, {1270.3, 1545.1}, {1210.3, 1545.1}},
                   ground(1240.3, 1525.1));
        addRoad(true, 100.0, 2900.0, 2400.0, 8.0);
        addRoad(false, 1000.0, 3000.0, 2000.0, 6.0);
        // 12 x 16 m around (2000, 2400), where the centre lines meet, reaching past the edges of
        // both roads, at the height of the road along x.
        addPlateau({{1994.0, 2392.0}, {2006.0, 2392.0}, {2006.0, 2408.0}, {1994.0, 2408.0}},
                   roadHeight(true, 2000.0, 2400.0));
        rebuildPlateauTable();
    }
    ~DesignSite() override {
        // The former source goes back first, so that no height query can reach this object while
        // its members are destroyed.
        setSurfaceHeightSource(previous_);
        earthsite::releaseSite(doc_);
    }
    // A copy would leave currentDocument and the height source pointing at the first object.
    DesignSite(const DesignSite&) = delete;
    DesignSite& operator=(const DesignSite&) = delete;

    bool heightAt(double x, double y, double& height) override {
        height = tin_.heightAt(x, y);
        return true;
    }

private:
    void survey() {
        // The fixed seed gives the same points, and so the same network, on each run.
        std::mt19937_64 rng(2718);
        std::uniform_real_distribution<double> ux(0.0, kWidth), uy(0.0, kDepth);
        std::vector<TinVertex> points(40000);
        for (TinVertex& v : points) {
            v.x = ux(rng);
            v.y = uy(rng);
            v.z = ground(v.x, v.y);
        }
        // Random points hardly ever fall on the rim; the four corners stretch the network over the
        // whole rectangle.
        for (const Point2D& c :
             {Point2D{0, 0}, Point2D{kWidth, 0}, Point2D{kWidth, kDepth}, Point2D{0, kDepth}})
            points.push_back(TinVertex{c.x, c.y, ground(c.x, c.y), {}, 0});
        std::vector<std::int32_t> indices(points.size());
        tin_.setUp();
        tin_.insertSites(points.data(), static_cast<std::int32_t>(points.size()), indices.data());
    }

    void addBoundary(int n) {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        initBoundaryRecord(&b);
        const Point2D ring[5] = {{0, 0}, {kWidth, 0}, {kWidth, kDepth}, {0, kDepth}, {0, 0}};
        for (int i = 0; i < 5; ++i)
            setBoundaryNode(&b, Point3D{ring[i].x, ring[i].y, ground(ring[i].x, ring[i].y)}, i);
        b.extentMin = Point3D{0, 0, 0};
        b.extentMax = Point3D{kWidth, kDepth, 1000};
        earthsite::installBoundaryGrids(doc_, b, n, kWidth, kDepth, 1000,
                                        [this](double x, double y) { return ground(x, y); });
    }

    template <class T, class Set>
    static void setSlopes(T& item, Set set, int edges) {
        // A 50 % slope rises 1 in 2, which is atan(0.5) = 26.57 degrees.
        const double halfSlope = std::atan(0.5) * 180.0 / M_PI;
        for (int j = 0; j < edges; ++j)
            for (int side = 0; side < 2; ++side) {
                SlopeFace f;
                initSlopeFace(&f);
                // Side 0 is the fill face with a negative angle, side 1 the cut face with a
                // positive one.
                f.angle = side == 0 ? -halfSlope : halfSlope;
                set(&item, f, j, side);
                freeSlopeFace(&f);
            }
    }

    void addPlateau(const std::vector<Point2D>& ring, double level) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.state = 1;
        p.header.itemId = 500 + doc_.plateaus.count;
        initPlateauRecord(&p);
        // The index runs one past the last corner and wraps to corner 0, which closes the ring: 4
        // corners give 5 nodes and 4 edges.
        for (std::size_t i = 0; i <= ring.size(); ++i)
            setPlateauNode(&p, {ring[i % ring.size()].x, ring[i % ring.size()].y, level}, static_cast<int>(i));
        p.level = level;
        p.makeSlopes = 1;
        setSlopes(p, setPlateauSlopeFace, static_cast<int>(ring.size()));
        appendRecord(doc_.plateaus, p);
        // Built on the table's record, not on p, because appendRecord stored a copy and
        // releaseSite frees the plateau through the table.
        buildPlateauSlopeFaces(tableRecord<PlateauItem>(doc_.plateaus, doc_.plateaus.count - 1));
    }

    // The road's height: the ground along its centre line, eased.
    static double roadHeight(bool alongX, double along, double across) {
        return alongX ? 0.5 * (ground(along, across) + ground(along + 40.0, across)) + 0.3
                      : 0.5 * (ground(across, along) + ground(across, along + 40.0)) + 0.3;
    }

    // A band from `from` to `to` along x (or y) centred on `across`, its
    // sides noded every 20 m: the start line from node 0 to the last side
    // node, the end line across the far end.
    void addRoad(bool alongX, double from, double to, double across, double width) {
        RoadItem r;
        r.header.kind = Kind::Road;
        r.header.state = 1;
        r.header.itemId = 600 + doc_.roads.count;
        initRoadRecord(&r);
        // The length must be at least 20 m, as the node positions divide by steps.
        const int steps = static_cast<int>((to - from) / 20.0);
        std::vector<Point3D> ring;
        auto at = [&](double along, double offset) {
            // The height is taken on the centre line whatever the offset, so the band is level
            // across its width.
            const double z = roadHeight(alongX, along, across);
            // The offset changes sign for a road along y, so both rings run counterclockwise.
            return alongX ? Point3D{along, across + offset, z} : Point3D{across - offset, along, z};
        };
        for (int k = 0; k <= steps; ++k) ring.push_back(at(from + (to - from) * k / steps, -width / 2));
        for (int k = steps; k >= 0; --k) ring.push_back(at(from + (to - from) * k / steps, width / 2));
        ring.push_back(ring.front());
        const int n = static_cast<int>(ring.size());
        setHandleSize(r.nodes, n * static_cast<std::int32_t>(sizeof(Point3D)));
        setHandleSize(r.edgeAngles, n * 8);
        setHandleSize(r.edgeFlags, n);
        for (int k = 0; k < n; ++k) handleData<Point3D>(r.nodes)[k] = ring[static_cast<std::size_t>(k)];
        r.nodeCount = n;
        r.end1NodeA = 0;
        r.end1NodeB = n - 2;
        r.end2NodeA = steps + 1;
        r.end2NodeB = steps;
        r.makeSlopes = 1;
        setSlopes(r, setRoadSlopeFace, n - 1);
        appendRecord(doc_.roads, r);
        buildRoadSlopeFaces(tableRecord<RoadItem>(doc_.roads, doc_.roads.count - 1));
    }

    DocumentRecord doc_;
    TinRecord tin_;
    // The source in force before this site, put back by the destructor.
    SurfaceHeightSource* previous_ = nullptr;
};

}  // namespace earthwork_site
