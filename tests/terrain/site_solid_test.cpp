// The closed model of the site (the 3D export's run, mode 2) judged by
// CGAL: its faces, read through the model's accessors as the exporters read
// them, must make one closed, outward-oriented surface whose volume is the
// site's volume run (mode 1) less the slab under the model's base.
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "earth_balance_site.h"
#include "database/feature_heights.h"
#include "face_corners.h"
#include "ground_faces.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model_open.h"

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using Kernel = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// What CGAL and the model's own counts say of one closed-model run.
struct Solid {
    int result = -1;
    int faces = 0;
    // Faces CGAL would not take: an edge in a third face, or a face turned
    // against a neighbour.
    int refused = 0;
    // Model edges of the faces that are not used by exactly two faces.
    int edgesNotInTwoFaces = 0;
    int unclosedLoops = -1;
    bool closed = false;
    bool valid = false;
    bool outward = false;
    std::size_t components = 0;
    double volume = 0.0;
    std::set<int> kinds;
    // The largest height difference between a corner of a road face and
    // the road there.
    double roadOffset = 0.0;
    // Wall faces standing on the line that `onJoint` tells.
    int wallsOnJoint = 0;
    // Pairs of triangles that cut or overlap each other (counted only when
    // `countSelfIntersections` is set); -1 when not counted.
    int intersectingPairs = -1;
};

// Whether readSolid counts the triangles that intersect each other.
bool countSelfIntersections = false;

// The pairs of triangles of the triangulated mesh that intersect, decided
// with exact predicates so that faces sharing an edge or a corner in one
// plane are not reported.
int intersectingPairsOf(const Mesh& triangles) {
    using Exact = CGAL::Exact_predicates_inexact_constructions_kernel;
    using ExactMesh = CGAL::Surface_mesh<Exact::Point_3>;
    ExactMesh mesh;
    std::map<Mesh::Vertex_index, ExactMesh::Vertex_index> vertices;
    for (Mesh::Vertex_index v : triangles.vertices()) {
        const Kernel::Point_3& p = triangles.point(v);
        vertices[v] = mesh.add_vertex(Exact::Point_3(p.x(), p.y(), p.z()));
    }
    for (Mesh::Face_index f : triangles.faces()) {
        std::vector<ExactMesh::Vertex_index> corners;
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(triangles.halfedge(f), triangles))
            corners.push_back(vertices[v]);
        mesh.add_face(corners);
    }
    std::vector<std::pair<ExactMesh::Face_index, ExactMesh::Face_index>> pairs;
    PMP::self_intersections(mesh, std::back_inserter(pairs));
    return static_cast<int>(pairs.size());
}

// The height of the road where the run checks its faces; none when empty.
std::function<double(double, double)> roadHeight;
// Whether a point lies on the line where two features meet and no wall may
// stand; none when empty.
std::function<bool(const Point3D&)> onJoint;

// The faces of the open model into a Surface_mesh, one mesh vertex per model
// vertex.
Solid readSolid() {
    Solid s;
    Mesh mesh;
    std::map<Site3DHandle, Mesh::Vertex_index> vertices;
    std::map<Site3DHandle, int> uses;
    s.faces = get3DFaceCount();
    for (int i = 0; i < s.faces; ++i) {
        const Handle f = get3DFace(i);
        s.kinds.insert(get3DFaceKind(f));
        const IntList edges = get3DFaceEdgeList(f);
        for (int k = 1; k <= intListCount(edges); ++k) ++uses[intListItem(edges, k)];
        std::vector<Mesh::Vertex_index> corners;
        const std::vector<Site3DHandle> outer = faceOuterCorners(f);
        if (onJoint && get3DFaceKind(f) == static_cast<int>(FaceKind::FirstWall) &&
            std::all_of(outer.begin(), outer.end(),
                        [](Site3DHandle v) { return onJoint(get3DVertexPoint(v)); }))
            ++s.wallsOnJoint;
        for (Site3DHandle v : outer) {
            const Point3D p = get3DVertexPoint(v);
            if (roadHeight && get3DFaceKind(f) == static_cast<int>(FaceKind::Road))
                s.roadOffset = std::max(s.roadOffset, std::fabs(p.z - roadHeight(p.x, p.y)));
            auto it = vertices.find(v);
            if (it == vertices.end()) {
                const Point3D p = get3DVertexPoint(v);
                it = vertices.emplace(v, mesh.add_vertex(Kernel::Point_3(p.x, p.y, p.z))).first;
            }
            corners.push_back(it->second);
        }
        if (mesh.add_face(corners) == Mesh::null_face()) ++s.refused;
    }
    for (const auto& [edge, n] : uses)
        if (n != 2) ++s.edgesNotInTwoFaces;
    s.unclosedLoops = unclosedLoopCount();
    s.closed = CGAL::is_closed(mesh);
    s.valid = mesh.is_valid(false);
    auto component = mesh.add_property_map<Mesh::Face_index, std::size_t>("f:component", 0).first;
    s.components = PMP::connected_components(mesh, component);
    if (s.closed && s.refused == 0) {
        PMP::triangulate_faces(mesh);
        s.outward = PMP::is_outward_oriented(mesh);
        s.volume = PMP::volume(mesh);
        if (countSelfIntersections) s.intersectingPairs = intersectingPairsOf(mesh);
    }
    return s;
}

class SiteSolidTest : public EarthBalanceSiteTest {
protected:
    // The site's volume run (mode 1).
    double volumeRun() {
        double v = 0.0;
        EXPECT_EQ(computeEarthBalance(1, &v), 1);
        return v;
    }

    // The 3D export's run: opens the model, builds it, reads it and closes
    // it.
    // With `ground`, the model's surface faces are read into it too.
    Solid exportRun(GroundFaces* ground = nullptr) {
        EXPECT_TRUE(open3DModel(2));
        Solid s;
        s.result = computeEarthBalance(2, nullptr);
        EXPECT_TRUE(site3DModelOpen());
        if (s.result == 1) {
            const int result = s.result;
            s = readSolid();
            s.result = result;
            if (ground) ground->read();
        }
        close3DModel();
        return s;
    }

    // What a feature adds to the site's volume: the designed terrain over
    // the model's ground (the bare site's surface faces) less that ground,
    // summed by the midpoint rule on a lattice over the outline's box
    // widened by 20 m, as far as the slopes reach.  Inside a road's outline
    // the designed height is `road` there (the test's bands have no centre
    // line to give it).
    static double designedChange(const GroundFaces& ground, const std::vector<Point2D>& outline,
                                 const std::function<double(double, double)>& road) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const Point2D& p : outline) {
            x0 = std::min(x0, p.x - 20.0), y0 = std::min(y0, p.y - 20.0);
            x1 = std::max(x1, p.x + 20.0), y1 = std::max(y1, p.y + 20.0);
        }
#ifdef LUMBRIX_SANITIZED_BUILD
        const double step = 0.25;
#else
        const double step = 0.125;
#endif
        double sum = 0.0;
        for (double x = x0 + step / 2; x < x1; x += step)
            for (double y = y0 + step / 2; y < y1; y += step) {
                double g = 0.0;
                if (!ground.heightAt(x, y, g)) continue;
                int kind = 0, where = 0;
                double z = heightFromFeaturesAt(x, y, g, &where, &kind, nullptr, nullptr, nullptr, false, false,
                                                nullptr);
                if (where == 2 && kind == Kind::Road) z = road(x, y);
                sum += z - g;
            }
        return sum * step * step;
    }

    static void expectClosed(const Solid& s) {
        EXPECT_EQ(s.result, 1);
        EXPECT_GT(s.faces, 0);
        EXPECT_EQ(s.refused, 0);
        EXPECT_EQ(s.edgesNotInTwoFaces, 0);
        EXPECT_EQ(s.unclosedLoops, 0);
        EXPECT_TRUE(s.closed);
        EXPECT_TRUE(s.valid);
        EXPECT_EQ(s.components, 1u);
        EXPECT_TRUE(s.outward);
    }

    // The lowest elevation of the document (the model's base lies 1 m
    // below it).
    void setLowest(double z) { doc_->minElevation = z; }

    // The area and centroid of a ring.
    static double areaAndCentroid(const std::vector<Point2D>& ring, Point2D& centroid) {
        double a = 0.0, cx = 0.0, cy = 0.0;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const Point2D& p = ring[k];
            const Point2D& q = ring[(k + 1) % ring.size()];
            const double w = p.x * q.y - q.x * p.y;
            a += w / 2.0;
            cx += (p.x + q.x) * w;
            cy += (p.y + q.y) * w;
        }
        centroid = {cx / (6.0 * a), cy / (6.0 * a)};
        return std::fabs(a);
    }

    static double ringArea(const std::vector<Point2D>& ring) {
        double a = 0.0;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const Point2D& p = ring[k];
            const Point2D& q = ring[(k + 1) % ring.size()];
            a += (p.x * q.y - q.x * p.y) / 2.0;
        }
        return std::fabs(a);
    }

    // The export run with the road at `road`, judged closed and against
    // the volume run (the base lies at 14); then the records go.
    // With `exact`, the solid's volume is judged against it instead.
    // Without `runHoldsExact` the run is not judged against `exact` (its
    // prisms miss along the slopes' feet, which the solid follows).
    void expectSolidHoldsTheRun(const std::function<double(double, double)>& road,
                                const double* exact = nullptr, bool runHoldsExact = true) {
        const double run = volumeRun();
        roadHeight = road;
        const Solid s = exportRun();
        roadHeight = nullptr;
        expectClosed(s);
        // The volume run's prisms take the mean of their corners' heights:
        // within 1e-4 of the solid over a terrain that is not a plane. The
        // sanitizer build samples the designed change at twice the step, so
        // its midpoint sums stray four times as far.
#ifdef LUMBRIX_SANITIZED_BUILD
        constexpr double kTolerance = 4e-4;
#else
        constexpr double kTolerance = 1e-4;
#endif
        const double above = exact ? *exact : run - 14.0 * ringArea(site_);
        EXPECT_NEAR(s.volume, above, kTolerance * above);
        if (exact && runHoldsExact) {
            EXPECT_NEAR(run - 14.0 * ringArea(site_), *exact, 1e-4 * *exact);
        }
        EXPECT_LT(s.roadOffset, 1e-9);
        EXPECT_EQ(s.wallsOnJoint, 0);
        if (s.intersectingPairs >= 0) {
            EXPECT_EQ(s.intersectingPairs, 0);
        }
        doc_->plateauTable.freeAll();
        for (int i = 0; i < doc_->roads.count; ++i) freeRoadRecord(tableRecord<RoadItem>(doc_->roads, i));
        doc_->roads.count = 0;
        for (int i = 0; i < doc_->boundaries.count; ++i)
            freeBoundaryRecord(tableRecord<BoundaryItem>(doc_->boundaries, i));
        doc_->boundaries.count = 0;
    }

    // Bumpy ground and a seventeen-sided site over it.
    static double bumpy(double x, double y) {
        return 3.0 + std::sin(x * 0.13) + 0.5 * std::cos(y * 0.21) + 0.001 * x * y;
    }
    static std::vector<Point2D> seventeenSides() {
        std::vector<Point2D> ring;
        for (int k = 0; k < 17; ++k) {
            const double a = 6.283185307179586 * k / 17 + 0.1, r = k % 2 ? 27.0 : 29.5;
            ring.push_back({50.0 + 1.6 * r * std::cos(a), 30.0 + r * std::sin(a)});
        }
        return ring;
    }

    // Each plateau at `level` alone over the bumpy ground in cells of
    // 8.33 x 7.5 under the seventeen-sided site, judged closed.
    void expectPlateausCloseOverBumpyGround(const std::vector<std::vector<Point2D>>& plateaus, double level) {
        for (const std::vector<Point2D>& outline : plateaus) {
            installSite(seventeenSides(), 0, 0, 100, 60, 13, 9, bumpy);
            setLowest(1.0);
            doc_->plateauTable.freeAll();
            addRecord(outline, level, kLevelPolylinePlateau, 3.0);
            expectClosed(exportRun());
        }
    }

    // Paths over the strips at the designed surface's 0 on the L site over
    // the ground (cells of 2 x 2, the base at -11), judged closed, without
    // walls on the joint line of the two jointed strips, and against the
    // volume run.  The volume run leaves paths out: the solid holds the run
    // less each path's cut, its area times the ground's height at its
    // centroid (exact for a plane).
    void expectPathsHoldTheRun(const std::vector<std::vector<Point2D>>& strips,
                               double (*ground)(double, double)) {
        installSite(site_, 0, 0, 100, 60, 51, 31, ground);
        setLowest(-10.0);
        double cuts = 0.0;
        for (const std::vector<Point2D>& strip : strips) {
            addPath(strip, 0.0, 1);
            Point2D centroid;
            cuts += areaAndCentroid(strip, centroid) * ground(centroid.x, centroid.y);
        }
        const double run = volumeRun();
        onJoint = [](const Point3D& p) { return std::fabs(6.2 * (p.x - 30.9) + 1.8 * (p.y - 40.1)) < 1e-6; };
        const Solid s = exportRun();
        onJoint = nullptr;
        expectClosed(s);
        EXPECT_EQ(s.wallsOnJoint, 0);
        const double above = run + 11.0 * ringArea(site_) - cuts;
        EXPECT_NEAR(s.volume, above, 1e-4 * above);
    }

    // Two path strips of a lane meeting on a joint line off the grid's
    // lines.
    const std::vector<std::vector<Point2D>> jointedPaths_ = {
        {{8.3, 40.1}, {30.9, 40.1}, {29.1, 46.3}, {8.3, 46.3}},
        {{30.9, 40.1}, {50.3, 52.9}, {47.1, 57.7}, {29.1, 46.3}},
    };

    // The site: an L not lined up with the grid's cells of 10 x 10.
    const std::vector<Point2D> site_ = {{0.5, 0.5},   {99.5, 0.5},  {99.5, 31.5},
                                        {63.5, 31.5}, {63.5, 59.5}, {0.5, 59.5}};
};

}  // namespace

TEST_F(SiteSolidTest, FlatSiteAtTheLowestElevationEnclosesItsAreaTimesOneMetre) {
    // The grid spans 0..100 x 0..60 in cells of 10 x 10.
    const std::vector<std::vector<Point2D>> sites = {
        site_,                                                       // inside the grid, off its lines
        {{0, 0}, {100, 0}, {100, 30}, {60, 30}, {60, 60}, {0, 60}},  // along the grid's lines
        {{50, 0}, {100, 30}, {50, 60}, {0, 30}},                     // corners on its outer lines
    };
    for (const std::vector<Point2D>& ring : sites) {
        installSite(ring, 0, 0, 100, 60, 11, 7, [](double, double) { return 4.0; });
        setLowest(4.0);
        const Solid s = exportRun();
        expectClosed(s);
        EXPECT_NEAR(s.volume, ringArea(ring), 1e-9) << ring[1].x;
        EXPECT_EQ(s.kinds, (std::set<int>{1, 6, 7}));
    }
}

// The face builders and the cell walk work in lists the store keeps while it
// is open: a run builds the same solid each time and a closed model holds
// none of them.
TEST_F(SiteSolidTest, WorkingListsGoWithTheModel) {
    installSite(site_, 0, 0, 100, 60, 11, 7, [](double x, double y) { return 4.0 + 0.03 * x - 0.02 * y; });
    const Solid first = exportRun();
    expectClosed(first);
    const std::int64_t before = handleByteCount();
    for (int i = 0; i < 2; ++i) {
        const Solid s = exportRun();
        EXPECT_EQ(s.faces, first.faces);
        EXPECT_DOUBLE_EQ(s.volume, first.volume);
        EXPECT_EQ(modelFaceScratch(), nullptr);
        EXPECT_EQ(modelCellPolygonPoints(80), nullptr);
        EXPECT_EQ(handleByteCount(), before);
    }
    ASSERT_TRUE(open3DModel(2));
    const IntList faces = modelFaceScratch();
    const Handle polygon = modelCellPolygonPoints(80);
    ASSERT_NE(faces, nullptr);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(modelFaceScratch(), faces);
    EXPECT_EQ(modelCellPolygonPoints(80), polygon);
    EXPECT_EQ(getHandleSize(polygon), 80);
    close3DModel();
    EXPECT_EQ(handleByteCount(), before);
}

TEST_F(SiteSolidTest, PlateauWithAHousePlotARoadAndAPathCloseIntoOneSolid) {
    // Flat ground at 0, the lowest elevation -2: the base at -3.  A plateau
    // at 2 with a house plot at 3.5 on it, a road and a path on the ground
    // (a path lies on the designed surface, which the document leaves at 0).
    installSite(site_, 0, 0, 100, 60, 11, 7, [](double, double) { return 0.0; });
    setLowest(-2.0);
    addPlateauHouseRoadAndPath();
    const double run = volumeRun();
    const Solid s = exportRun();
    expectClosed(s);
    EXPECT_NEAR(s.volume, run + 3.0 * ringArea(site_), 1e-9);
    for (int kind : {1, 2, 3, 4, 5, 6, 7}) EXPECT_TRUE(s.kinds.count(kind)) << kind;
}

TEST_F(SiteSolidTest, SlopedSiteMatchesTheVolumeRunWithinItsCrossedCells) {
    // Ground on a plane: the run's prisms are exact inside the site and its
    // features, so the two volumes differ only in the cells an outline
    // crosses, by at most the spread of the heights there times the cell.
    const auto plane = [](double x, double y) { return 10.0 + 0.05 * x + 0.03 * y; };
    installSite(site_, 0, 0, 100, 60, 11, 7, plane);
    setLowest(9.0);
    const std::vector<Point2D> plateau = {{12.5, 8.5}, {41.5, 8.5}, {41.5, 27.5}, {12.5, 27.5}};
    const std::vector<Point2D> house = {{18.5, 13.5}, {26.5, 13.5}, {26.5, 21.5}, {18.5, 21.5}};
    const std::vector<Point2D> road = {{5.5, 41.5}, {55.5, 41.5}, {55.5, 47.5}, {5.5, 47.5}};
    const int record = addRecord(plateau, 20.0, kLevelPolylinePlateau, 14.0);
    addRecord(house, 22.0, kLevelPolylineHousePlot, 20.0, record, 0);
    const double roadLevel = 12.0;
    addRoad(road, roadLevel, 1);
    const double run = volumeRun();
    const Solid s = exportRun();
    expectClosed(s);
    double bound = 0.0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 6; ++j) {
            const double x0 = 10.0 * i, y0 = 10.0 * j;
            double lo = std::min(plane(x0, y0), plane(x0 + 10, y0 + 10));
            double hi = std::max(plane(x0, y0), plane(x0 + 10, y0 + 10));
            // A cell that the box of an outline segment meets (every crossed
            // cell and perhaps a few more).
            bool crossed = false;
            for (const auto* ring : {&site_, &plateau, &house, &road})
                for (std::size_t k = 0; k < ring->size(); ++k) {
                    const Point2D& p = (*ring)[k];
                    const Point2D& q = (*ring)[(k + 1) % ring->size()];
                    crossed = crossed || (std::max(p.x, q.x) >= x0 && std::min(p.x, q.x) <= x0 + 10 &&
                                          std::max(p.y, q.y) >= y0 && std::min(p.y, q.y) <= y0 + 10);
                }
            if (!crossed) continue;
            lo = std::min(lo, roadLevel);
            hi = std::max(hi, roadLevel);
            bound += (hi - lo) * 100.0;
        }
    EXPECT_GT(std::fabs(s.volume - (run - 8.0 * ringArea(site_))), 1e-6);  // not flat: the bound is used
    EXPECT_LE(std::fabs(s.volume - (run - 8.0 * ringArea(site_))), bound);
}

TEST_F(SiteSolidTest, RecordInsideOneCellEnclosesWhatItDoesAcrossCells) {
    installSite(site_, 0, 0, 100, 60, 11, 7, [](double, double) { return 4.0; });
    setLowest(4.0);
    std::vector<double> volumes;
    for (double x0 : {22.0, 27.0}) {
        doc_->plateauTable.freeAll();
        addRecord(square(x0, 22.0, 6.0), 9.0, kLevelPolylinePlateau, 4.0);
        const Solid s = exportRun();
        expectClosed(s);
        volumes.push_back(s.volume);
    }
    EXPECT_NEAR(volumes[0], ringArea(site_) + 36.0 * 5.0, 1e-9);
    EXPECT_NEAR(volumes[1], volumes[0], 1e-9);
}
TEST_F(SiteSolidTest, ARecordWhoseOutlineRunsOnGridLinesClosesOnItsWalls) {
    // Flat ground at 4 in cells of 10 x 10, a record at 9: its outline runs
    // on the grid's lines, as whole cell sides, parts of sides, corners on
    // grid nodes or the site's own edge.  The cell inside the record takes
    // the outline's edges on its sides, the terrain of the cell across them
    // meets the record's walls there: one closed solid holding the site's
    // area over the base at 3 and the record's 5 m over its area.
    const std::vector<Point2D> onGrid = {{0, 0}, {100, 0}, {100, 30}, {60, 30}, {60, 60}, {0, 60}};
    struct Case {
        const char* name;
        std::vector<Point2D> site;
        std::vector<Point2D> record;
    };
    const Case cases[] = {
        {"on whole cell sides", site_, square(10.0, 20.0, 20.0)},
        {"an L on grid lines", site_, {{10, 10}, {30, 10}, {30, 30}, {20, 30}, {20, 20}, {10, 20}}},
        {"on parts of cell sides", site_, {{10, 20}, {35.5, 20}, {35.5, 40}, {10, 40}}},
        {"along the site's edge", onGrid, {{0, 10}, {20, 10}, {20, 30}, {0, 30}}},
        {"in the site's corner", onGrid, {{70, 0}, {100, 0}, {100, 20}, {70, 20}}},
        {"along the site's top edge", onGrid, {{20, 40}, {40, 40}, {40, 60}, {20, 60}}},
        {"on the site's top edge, off the grid's lines",
         onGrid,
         {{21.5, 43.5}, {38.5, 43.5}, {38.5, 60}, {21.5, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installSite(c.site, 0, 0, 100, 60, 11, 7, [](double, double) { return 4.0; });
        setLowest(4.0);
        doc_->plateauTable.freeAll();
        addRecord(c.record, 9.0, kLevelPolylinePlateau, 4.0);
        const double exact = ringArea(c.site) + 5.0 * ringArea(c.record);
        EXPECT_NEAR(volumeRun() - 3.0 * ringArea(c.site), exact, 1e-9);
        const Solid s = exportRun();
        expectClosed(s);
        EXPECT_NEAR(s.volume, exact, 1e-9);
    }
    // Outside the site nothing is cut and nothing is missing.
    doc_->plateauTable.freeAll();
    addRecord(square(70.0, 40.0, 20.0), 9.0, kLevelPolylinePlateau, 4.0);
    expectClosed(exportRun());
}
TEST_F(SiteSolidTest, ARecordOutsideTheSiteLeavesNothingOutsideIt) {
    // Cells of 10 x 10 under the L site, a record at 9 beyond the L's inner
    // corner (63.5, 31.5).  Whatever of the record lies outside the site
    // gets no walls and no top there; a record the site cuts closes on the
    // site's wall.  On flat ground at 4 the solid holds the site's area over
    // the base at 3 and the record's 5 m over its part in the site; on a
    // plane it holds the site's area times the plane's height over the base
    // at the site's centroid, plus the record's part in the site times the
    // level's height over the plane at that part's centroid.  The volume run
    // holds the same, exactly on flat ground; on the plane its prisms in the
    // cells an outline crosses take the mean of their corners' heights
    // (a record wholly inside the site is off by as much there).
    struct Case {
        const char* name;
        double (*ground)(double, double);
        double lowest;
        std::vector<Point2D> record;
        std::vector<Point2D> partInSite;
    };
    auto flat = [](double, double) { return 4.0; };
    // Through the level at y = 45 along the site's inner side.
    auto rising = [](double x, double y) { return 9.0 + 0.5 * (y - 45.0) + 0.02 * (x - 50.0); };
    const std::vector<Point2D> across = square(55.5, 35.5, 19.0);
    const std::vector<Point2D> acrossInSite = {{55.5, 35.5}, {63.5, 35.5}, {63.5, 54.5}, {55.5, 54.5}};
    const Case cases[] = {
        {"wholly outside on the grid's lines", +flat, 4.0, square(70.0, 40.0, 20.0), {}},
        {"wholly outside off the grid's lines", +flat, 4.0, square(70.5, 40.5, 19.0), {}},
        {"wholly outside across a grid line", +flat, 4.0, square(66.5, 36.5, 7.0), {}},
        {"wholly outside over a plane", +rising, -14.0, square(70.5, 40.5, 19.0), {}},
        {"partly outside off the grid's lines", +flat, 4.0, across, acrossInSite},
        {"partly outside, the plane passing through its level on the site's side", +rising, -14.0, across,
         acrossInSite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installSite(site_, 0, 0, 100, 60, 11, 7, c.ground);
        setLowest(c.lowest);
        doc_->plateauTable.freeAll();
        addRecord(c.record, 9.0, kLevelPolylinePlateau, c.ground(c.record[0].x, c.record[0].y));
        const double base = c.lowest - 1.0;
        Point2D centroid;
        double exact = areaAndCentroid(site_, centroid) * (c.ground(centroid.x, centroid.y) - base);
        if (!c.partInSite.empty()) {
            Point2D middle;
            exact += areaAndCentroid(c.partInSite, middle) * (9.0 - c.ground(middle.x, middle.y));
        }
        const bool plane = c.ground != +flat;
        EXPECT_NEAR(volumeRun() - base * ringArea(site_), exact, (plane ? 5e-4 : 1e-9) * exact);
        const Solid s = exportRun();
        expectClosed(s);
        EXPECT_NEAR(s.volume, exact, 1e-9 * exact);
    }
}
TEST_F(SiteSolidTest, AHousePlotOutsideTheSiteOnACutPlateauLeavesNothingOutsideIt) {
    // Flat ground at 4, a plateau at 9 that the L's inner side cuts and a
    // house plot at 10.5 on it, inside the site or wholly outside it: the
    // one outside gets no walls, no top and no hole in the plateau's top.
    // The solid holds the site's area over the base at 3, the plateau's 5 m
    // over its part in the site and the plot's 1.5 m where it lies inside.
    installSite(site_, 0, 0, 100, 60, 11, 7, [](double, double) { return 4.0; });
    setLowest(4.0);
    for (const auto& [x0, plotInSite] : {std::pair{56.5, true}, std::pair{66.5, false}}) {
        SCOPED_TRACE(x0);
        doc_->plateauTable.freeAll();
        const int record = addRecord(square(55.5, 35.5, 19.0), 9.0, kLevelPolylinePlateau, 4.0);
        addRecord(square(x0, 40.5, 6.0), 10.5, kLevelPolylineHousePlot, 9.0, record, 0);
        const double exact = ringArea(site_) + 5.0 * 8.0 * 19.0 + (plotInSite ? 1.5 * 36.0 : 0.0);
        EXPECT_NEAR(volumeRun() - 3.0 * ringArea(site_), exact, 1e-9 * exact);
        const Solid s = exportRun();
        expectClosed(s);
        EXPECT_NEAR(s.volume, exact, 1e-9 * exact);
    }
}
TEST_F(SiteSolidTest, AHousePlotTheSiteCutsOnACutPlateauClosesOnTheSitesWall) {
    // Cells of 10 x 10 under the L site, a plateau at 9 that the L's inner
    // side (x = 63.5) cuts and a 6 x 6 house plot on it that the same side
    // cuts, 3 x 6 of it inside.  The plot's walls stop at the site's wall,
    // which takes the step between its top and the plateau's.  Against the
    // same run without the plot, the solid and the volume run gain the
    // plot's height over the plateau times its part in the site.  No two
    // faces cut or overlap each other: a plot lower than the plateau steps
    // down on the site's wall, which does not run up over it to the
    // plateau's level, and where the plateau lies below the ground on the
    // site's wall (over the plane), the site's wall rises only to the
    // plateau's level instead of running up over the plateau's wall.
    struct Case {
        const char* name;
        double (*ground)(double, double);
        double lowest;
        double plotLevel;
        // The plateau's and the plot's lower left corners and the plot's
        // area in the site.
        double plateauY;
        Point2D plot;
        double plotInSite;
    };
    auto flat = [](double, double) { return 4.0; };
    // Through the plateau's level at y = 44.46 on the site's inner side.
    auto rising = [](double x, double y) { return 9.0 + 0.5 * (y - 45.0) + 0.02 * (x - 50.0); };
    const Case cases[] = {
        {"flat ground", +flat, 4.0, 10.5, 35.5, {60.5, 40.5}, 18.0},
        {"a plane through the plateau's level under the plot", +rising, -14.0, 10.5, 35.5, {60.5, 40.5}, 18.0},
        {"bumpy ground", +bumpy, 1.0, 10.5, 35.5, {60.5, 40.5}, 18.0},
        {"bumpy ground, the plot across a grid line", +bumpy, 1.0, 11.0, 35.5, {60.5, 37.0}, 18.0},
        {"flat ground, the plot below the plateau", +flat, 4.0, 7.5, 35.5, {60.5, 40.5}, 18.0},
        {"bumpy ground, the plot below the plateau", +bumpy, 1.0, 8.0, 35.5, {60.5, 37.0}, 18.0},
        {"flat ground, around the site's inner corner", +flat, 4.0, 10.5, 25.5, {60.5, 28.5}, 27.0},
        {"bumpy ground, around the site's inner corner", +bumpy, 1.0, 10.5, 25.5, {60.5, 28.5}, 27.0},
    };
    countSelfIntersections = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installSite(site_, 0, 0, 100, 60, 11, 7, c.ground);
        setLowest(c.lowest);
        doc_->plateauTable.freeAll();
        const int record = addRecord(square(55.5, c.plateauY, 19.0), 9.0, kLevelPolylinePlateau,
                                     c.ground(55.5, c.plateauY));
        const double runWithout = volumeRun();
        const Solid without = exportRun();
        expectClosed(without);
        EXPECT_EQ(without.intersectingPairs, 0);
        addRecord(square(c.plot.x, c.plot.y, 6.0), c.plotLevel, kLevelPolylineHousePlot, 9.0, record, 0);
        const double plot = (c.plotLevel - 9.0) * c.plotInSite;
        EXPECT_NEAR(volumeRun() - runWithout, plot, 1e-9 * std::fabs(runWithout));
        const Solid s = exportRun();
        expectClosed(s);
        EXPECT_NEAR(s.volume - without.volume, plot, 1e-9 * without.volume);
        EXPECT_EQ(s.intersectingPairs, 0);
    }
    countSelfIntersections = false;
}
TEST_F(SiteSolidTest, TwoCutPlateausOfDifferentLevelsTouchingOnTheSitesWallClose) {
    // Cells of 10 x 10 under the L site, flat ground at 12 over two
    // plateaus, at 9 and at 8, that touch at one point on the site's inner
    // side (x = 63.5, y = 45.5).  The solid closes and holds the volume
    // run.
    const auto ground = [](double, double) { return 12.0; };
    installSite(site_, 0, 0, 100, 60, 11, 7, +ground);
    setLowest(4.0);
    addRecord({{55.5, 35.5}, {74.5, 35.5}, {74.5, 45.5}, {55.5, 45.5}}, 9.0, kLevelPolylinePlateau, 12.0);
    addRecord({{63.5, 45.5}, {74.5, 47.5}, {74.5, 55.5}, {55.5, 55.5}, {55.5, 47.5}}, 8.0,
              kLevelPolylinePlateau, 12.0);
    const double run = volumeRun();
    const Solid s = exportRun();
    expectClosed(s);
    const double above = run - 3.0 * ringArea(site_);
    EXPECT_NEAR(s.volume, above, 1e-9 * above);
}
TEST_F(SiteSolidTest, TwoCutPlateausSharingASideTheSitesWallCrossesClose) {
    // Cells of 10 x 10 under the L site, flat ground at 12 over two
    // plateaus, at 9 and at 8, that share their whole side y = 45.5, which
    // the site's inner side (x = 63.5) crosses.  The solid closes and
    // holds the volume run.
    const auto ground = [](double, double) { return 12.0; };
    installSite(site_, 0, 0, 100, 60, 11, 7, +ground);
    setLowest(4.0);
    addRecord({{55.5, 35.5}, {74.5, 35.5}, {74.5, 45.5}, {55.5, 45.5}}, 9.0, kLevelPolylinePlateau, 12.0);
    addRecord({{55.5, 45.5}, {74.5, 45.5}, {74.5, 55.5}, {55.5, 55.5}}, 8.0, kLevelPolylinePlateau, 12.0);
    const double run = volumeRun();
    const Solid s = exportRun();
    expectClosed(s);
    const double above = run - 3.0 * ringArea(site_);
    EXPECT_NEAR(s.volume, above, 1e-9 * above);
}
TEST_F(SiteSolidTest, TwoPlateausOfDifferentLevelsSharingASideStepOnIt) {
    // Cells of 2 x 2 under the L site: a plateau and a lower one that share
    // a side off the grid's lines (the whole side, or a part of the higher
    // one's side between the lower one's corners).  No wall of either
    // stands on the shared side: the higher one steps down there to the
    // lower one's top, so no two faces cut or overlap each other, and the
    // solid holds the volume run.
    struct Case {
        const char* name;
        double (*ground)(double, double);
        double high, low;
        std::vector<Point2D> lower;
    };
    auto flat = [](double, double) { return 20.0; };
    // From 24.1 to 25.4 under the plateaus.
    auto tilted = [](double x, double y) { return 20.0 + 0.1 * x + 0.05 * y; };
    const std::vector<Point2D> higher = {{20.3, 12.7}, {41.1, 12.7}, {41.1, 24.9}, {20.3, 24.9}};
    const std::vector<Point2D> whole = {{20.3, 24.9}, {41.1, 24.9}, {41.1, 35.3}, {20.3, 35.3}};
    const std::vector<Point2D> part = {{25.7, 24.9}, {36.1, 24.9}, {36.1, 35.3}, {25.7, 35.3}};
    const Case cases[] = {
        {"in fill on flat ground", +flat, 23.0, 21.5, whole},
        {"in cut in flat ground", +flat, 17.0, 15.5, whole},
        {"the lower one level with flat ground", +flat, 21.5, 20.0, whole},
        {"in fill on a plane", +tilted, 27.5, 26.0, whole},
        {"in cut in a plane", +tilted, 22.5, 21.0, whole},
        {"on a plane between the levels", +tilted, 26.0, 23.5, whole},
        {"along part of the higher one's side, in fill on flat ground", +flat, 23.0, 21.5, part},
        {"along part of the higher one's side, in cut in a plane", +tilted, 22.5, 21.0, part},
    };
    countSelfIntersections = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installSite(site_, 0, 0, 100, 60, 51, 31, c.ground);
        setLowest(15.0);
        addRecord(higher, c.high, kLevelPolylinePlateau, c.ground(30.0, 20.0));
        addRecord(c.lower, c.low, kLevelPolylinePlateau, c.ground(30.0, 30.0));
        expectSolidHoldsTheRun(nullptr);
    }
    countSelfIntersections = false;
}
TEST_F(SiteSolidTest, PlateausTheSiteCutsCloseOverBumpyGround) {
    // Cells of 8.33 x 7.5 over bumpy ground under a seventeen-sided site:
    // plateaus at 3.5 whose outlines cross the site's sides at slants, the
    // ground passing through their level on both sides of the boundary.
    const std::vector<std::vector<Point2D>> plateaus = {
        {{80.5, 18.5}, {101.5, 20.5}, {103.5, 37.5}, {78.5, 35.5}},
        {{30.5, 40.5}, {60.5, 45.5}, {55.5, 65.5}, {28.5, 62.5}},
    };
    expectPlateausCloseOverBumpyGround(plateaus, 3.5);
}
TEST_F(SiteSolidTest, RecordCornersOnGridLinesCloseOverBumpyGround) {
    // Cells of 8.33 x 7.5 over bumpy ground inside a seventeen-sided site:
    // a plateau with a corner on a grid line (the cell below splits its top
    // side there, the cell above takes the parts) and one with a corner on a
    // grid node.
    const std::vector<std::vector<Point2D>> plateaus = {
        {{32.5, 18.5}, {51.5, 20.5}, {53.5, 37.5}, {30.5, 35.5}},
        {{100.0 / 3.0, 15.0}, {50.0, 22.5}, {41.0, 37.5}},
    };
    expectPlateausCloseOverBumpyGround(plateaus, 7.0);
}
TEST_F(SiteSolidTest, AFixedSiteKeepsItsFacesAndVolume) {
    // Bumpy ground in cells of 2.5 x 2.5 under a seventeen-sided site with a
    // plateau, a house plot, a road and a path: the model's counts and
    // volume as built, pinned so that a change of the cell walk that alters
    // a single face shows here.
    const std::vector<Point2D> ring = seventeenSides();
    installSite(ring, 0, 0, 100, 60, 41, 25, bumpy);
    setLowest(1.0);
    const int record = addRecord({{32.5, 18.5}, {51.5, 20.5}, {53.5, 37.5}, {30.5, 35.5}}, 7.0,
                                 kLevelPolylinePlateau, 3.0);
    addRecord({{38.5, 24.5}, {44.5, 24.5}, {44.5, 30.5}, {38.5, 30.5}}, 8.5, kLevelPolylineHousePlot, 7.0,
              record, 0);
    addRoad({{20.5, 41.5}, {75.5, 41.5}, {75.5, 45.5}, {20.5, 45.5}}, 6.0, 1);
    addPath({{60.5, 14.5}, {80.5, 14.5}, {80.5, 16.5}, {60.5, 16.5}}, 4.0, 1);
    ASSERT_TRUE(open3DModel(2));
    const int result = computeEarthBalance(2, nullptr);
    // Vertices include the faces' normals.
    const int vertices = site3DVertexCount(), edges = site3DEdgeCount();
    Solid s = readSolid();
    s.result = result;
    close3DModel();
    expectClosed(s);
    // The road stands at 6 m on its walls, over the ground and in a cut
    // where the ground rises above it.
    // The terrain of every cell lies on the cell's two ground triangles:
    // the cells the site's edge or a feature crosses are cut along the
    // ground's diagonal too.
    EXPECT_EQ(s.faces, 2623);
    EXPECT_EQ(vertices, 4260);
    EXPECT_EQ(edges, 4650);
    EXPECT_NEAR(s.volume, 18754.106568062656, 1e-7);
}

TEST_F(SiteSolidTest, SlopedPadsAndRoadsCloseAndEncloseTheirDesignedTerrain) {
    // Cells of 2 x 2.  The terrain meets a feature with side slopes at the
    // feature's own height and follows its slopes to the ground: against the
    // solid of the bare site, the solid gains what the designed terrain adds
    // to it, and the road's faces lie on the road, not on the ground where
    // its outline crosses a grid line.
    struct Case {
        const char* name;
        double (*ground)(double, double);
        std::vector<Point2D> outline;
        double level;
        bool road;
        double fill, cut;
    };
    const std::vector<Point2D> lPad = {{20.3, 10.7}, {45.1, 10.7}, {45.1, 20.3},
                                       {32.9, 20.3}, {32.9, 40.1}, {20.3, 40.1}};
    const std::vector<Point2D> square = {{20.3, 12.7}, {41.1, 12.7}, {41.1, 35.3}, {20.3, 35.3}};
    const std::vector<Point2D> band = {{8.3, 40.1}, {55.7, 40.1}, {55.7, 46.3}, {8.3, 46.3}};
    const std::vector<Point2D> squareOnGrid = {{20.0, 12.0}, {42.0, 12.0}, {42.0, 36.0}, {20.0, 36.0}};
    const std::vector<Point2D> bandOnGrid = {{8.3, 40.0}, {50.0, 40.0}, {50.0, 46.3}, {8.3, 46.3}};
    auto flat = [](double, double) { return 20.0; };
    auto tilted = [](double x, double y) { return 20.0 + 0.1 * x + 0.05 * y; };
    // Curved ground: the terrain's faces are cut along each cell's diagonal
    // and along the slopes' feet.
    auto wavy = [](double x, double y) {
        return 20.0 + std::sin(x * 0.13) + 0.5 * std::cos(y * 0.21) + 0.02 * x;
    };
    const Case cases[] = {
        {"sloped L pad", +flat, lPad, 23.0, false, 30.0, 60.0},
        {"sloped L pad on curved ground", +wavy, lPad, 21.5, false, 30.0, 45.0},
        {"road on a sloped embankment over curved ground", +wavy, band, 22.5, true, 30.0, 30.0},
        {"sloped pad across a plane", +tilted, square, 23.5, false, 45.0, 45.0},
        {"road on a sloped embankment", +flat, band, 22.0, true, 30.0, 30.0},
        {"sloped road along a plane", +tilted, band, 0.0, true, 30.0, 30.0},
        // Outlines on the grid's lines.
        {"sloped pad on grid lines across a plane", +tilted, squareOnGrid, 23.5, false, 45.0, 45.0},
        {"road ending on the grid line x = 50 on a sloped embankment", +flat, bandOnGrid, 22.0, true, 30.0,
         30.0},
    };
    for (const Case& c : cases) {
        removeFeatures();
        installSite(site_, 0, 0, 100, 60, 51, 31, c.ground);
        setLowest(15.0);
        GroundFaces bareGround;
        const Solid bare = exportRun(&bareGround);
        if (!c.road) {
            addPad(c.outline, c.level, true, c.fill, c.cut);
        } else if (c.level == 0.0) {
            // The road follows the ground: its nodes lie on it.
            addRoad(c.outline, 0.0, 1);
            RoadItem* r = tableRecord<RoadItem>(doc_->roads, 0);
            for (int k = 0; k < r->nodeCount; ++k) {
                Point3D& p = handleData<Point3D>(r->nodes)[k];
                p.z = c.ground(p.x, p.y);
            }
            r->makeSlopes = 1;
            setSlopeAngles(*r, setRoadSlopeFace, c.outline.size(), c.fill, c.cut);
            doc_->roadsIn3DModel = 1;
            useGridAsWorldWindow();
            EXPECT_TRUE(buildRoadSlopeFaces(r));
        } else {
            addSlopedRoad(c.outline, c.level, c.fill, c.cut);
        }
        roadHeight = [&c](double x, double y) { return c.level != 0.0 ? c.level : c.ground(x, y); };
        const Solid s = exportRun();
        roadHeight = nullptr;
        expectClosed(s);
        // The terrain follows the slopes down or up to the ground; its
        // faces take the designed terrain's planes at their corners, so
        // within the slopes' hips and valleys they miss it a little.
        const double change = designedChange(bareGround, c.outline, [&c](double x, double y) {
            return c.level != 0.0 ? c.level : c.ground(x, y);
        });
        EXPECT_NEAR(s.volume - bare.volume, change, 1e-2 * std::fabs(change) + 1e-6) << c.name;
        EXPECT_LT(s.roadOffset, 1e-9) << c.name;
    }
}

TEST_F(SiteSolidTest, FeaturesOffTheGroundWithoutSlopesCloseOnWalls) {
    // Cells of 2 x 2.  A road without side slopes keeps its own height on
    // its whole outline, so a wall stands between it and the ground; a pad
    // whose level the ground crosses along its outline has walls of two
    // triangles there, and the terrain face takes the same split edge.
    struct Case {
        const char* name;
        double (*ground)(double, double);
        double level;  // 0: a road whose nodes lie on the ground
        bool road;
        bool housePlot;
        std::vector<Point2D> outline{};  // the band's or the pad's when empty
    };
    const std::vector<Point2D> band = {{8.3, 40.1}, {55.7, 40.1}, {55.7, 46.3}, {8.3, 46.3}};
    const std::vector<Point2D> pad = {{20.3, 12.7}, {41.1, 12.7}, {41.1, 35.3}, {20.3, 35.3}};
    auto flat = [](double, double) { return 20.0; };
    auto tilted = [](double x, double y) { return 20.0 + 0.1 * x + 0.05 * y; };
    auto rough = [](double x, double y) {
        return 21.0 + std::sin(x * 0.37) * std::cos(y * 0.23) + 0.3 * std::sin(x * y * 0.011);
    };
    const std::vector<Point2D> endOnGrid = {{30.3, 40.1}, {50.0, 40.1}, {50.0, 46.3}, {30.3, 46.3}};
    const std::vector<Point2D> sideOnGrid = {{30.3, 40.0}, {50.0, 40.0}, {50.0, 46.3}, {30.3, 46.3}};
    const std::vector<Point2D> padOnGrid = {{20.0, 12.0}, {41.1, 12.0}, {41.1, 36.0}, {20.0, 36.0}};
    const std::vector<Point2D> lOnGrid = {{20.0, 10.0}, {46.0, 10.0}, {46.0, 20.0},
                                          {32.0, 20.0}, {32.0, 40.0}, {20.0, 40.0}};
    const Case cases[] = {
        {"road on a 2 m embankment", +flat, 22.0, true, false},
        {"road in a 1.5 m cut", +tilted, 0.0, true, false},
        {"road along a plane", +tilted, 0.0, true, false},
        {"pad across a plane", +tilted, 23.5, false, false},
        {"pad with a house plot on rough ground", +rough, 21.2, false, true},
        // Outlines on the grid's lines: the cell inside the feature takes
        // the edges there, the terrain across meets its walls on them.
        {"road ending on the grid line x = 50 on a 2 m embankment", +flat, 22.0, true, false, endOnGrid},
        {"road ending on x = 50 along a plane", +tilted, 0.0, true, false, endOnGrid},
        {"road with its side on the grid line y = 40 on a 2 m embankment", +flat, 22.0, true, false,
         sideOnGrid},
        {"road with its side on y = 40 in a 1.5 m cut", +tilted, 0.0, true, false, sideOnGrid},
        {"pad on grid lines across a plane", +tilted, 23.5, false, false, padOnGrid},
        {"L pad on grid lines on rough ground", +rough, 21.2, false, false, lOnGrid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installSite(site_, 0, 0, 100, 60, 51, 31, c.ground);
        setLowest(15.0);
        const bool cut = std::string(c.name).find("cut") != std::string::npos;
        std::function<double(double, double)> road;
        if (c.road) {
            addRoad(c.outline.empty() ? band : c.outline, c.level, 1);
            if (c.level == 0.0) {
                RoadItem* r = tableRecord<RoadItem>(doc_->roads, 0);
                for (int k = 0; k < r->nodeCount; ++k) {
                    Point3D& p = handleData<Point3D>(r->nodes)[k];
                    p.z = c.ground(p.x, p.y) - (cut ? 1.5 : 0.0);
                }
            }
            doc_->roadsIn3DModel = 1;
            road = [&c, cut](double x, double y) {
                return c.level != 0.0 ? c.level : c.ground(x, y) - (cut ? 1.5 : 0.0);
            };
        } else {
            const int record = addRecord(c.outline.empty() ? pad : c.outline, c.level, kLevelPolylinePlateau,
                                         c.level);
            if (c.housePlot)
                addRecord({{26.5, 18.5}, {34.5, 18.5}, {34.5, 26.5}, {26.5, 26.5}}, c.level + 1.3,
                          kLevelPolylineHousePlot, c.level, record, 0);
        }
        expectSolidHoldsTheRun(road);
    }
}

TEST_F(SiteSolidTest, ARoadStartingOnAPadsSideSharesItsEdge) {
    // Cells of 2 x 2.  The road's start line lies on the pad's right side
    // at the pad's level: the pad's top and the road's face meet on that
    // line without a wall, on one top edge, so no two faces cut each other;
    // walls stand on the other sides where the ground lies below.
    struct Case {
        const char* name;
        double (*ground)(double, double);
        double level;
        std::vector<Point2D> pad;
    };
    auto flat = [](double, double) { return 20.0; };
    auto tilted = [](double x, double y) { return 20.0 + 0.1 * x + 0.05 * y; };
    // The pad's side has the road's corners as nodes, as a crossing
    // plateau's sides have those of the roads that start on them.
    const std::vector<Point2D> noded = {{20.3, 12.7}, {41.1, 12.7}, {41.1, 20.1},
                                        {41.1, 26.3}, {41.1, 35.3}, {20.3, 35.3}};
    // Its right side without them: the pad's outline edge there is split at
    // the road's corners where the model is built.
    const std::vector<Point2D> plain = {{20.3, 12.7}, {41.1, 12.7}, {41.1, 35.3}, {20.3, 35.3}};
    const Case cases[] = {
        {"on a pad with the road's corners, above flat ground", +flat, 21.0, noded},
        {"on a pad across a plane", +tilted, 26.5, noded},
        {"on a pad without nodes at the road's corners", +flat, 21.0, plain},
        {"on a plane, on a pad without nodes at the road's corners", +tilted, 26.5, plain},
    };
    countSelfIntersections = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installSite(site_, 0, 0, 100, 60, 51, 31, c.ground);
        setLowest(15.0);
        addRecord(c.pad, c.level, kLevelPolylinePlateau, c.level);
        addRoad({{41.1, 20.1}, {70.7, 20.1}, {70.7, 26.3}, {41.1, 26.3}}, c.level, 1);
        doc_->roadsIn3DModel = 1;
        const double level = c.level;
        expectSolidHoldsTheRun([level](double, double) { return level; });
    }
    countSelfIntersections = false;
}

TEST_F(SiteSolidTest, RoadsMeetingAtAJointShareTheirEdgesThere) {
    // Cells of 2 x 2.  Two strips of a lane meet on a joint line off the
    // grid's lines: nothing of the terrain lies on it, so no wall stands
    // there and the two roads' tops share its edges; where the roads stand
    // off the ground their walls meet on the joint's end points.
    struct Case {
        const char* name;
        double (*ground)(double, double);
        double (*road)(double, double);  // the roads' heights, planes on either side of the joint
    };
    auto flat = [](double, double) { return 20.0; };
    auto tilted = [](double x, double y) { return 20.0 + 0.1 * x + 0.05 * y; };
    // Rising along the first strip (left of the joint from (30.9, 40.1) to
    // (29.1, 46.3)), and more steeply and sideways along the second: the two
    // planes meet on the joint line, where the grid's designed heights,
    // taken across it, do not reach them.
    auto bent = [](double x, double y) {
        return x < 30.9 - 1.8 * (y - 40.1) / 6.2 ? 21.0 + 0.05 * (x - 8.3)
                                                 : 22.13 + 0.112 * (x - 30.9) + 0.018 * (y - 40.1);
    };
    const Case cases[] = {
        {"on a 2 m embankment over flat ground", +flat, [](double, double) { return 22.0; }},
        {"along a plane", +tilted, +tilted},
        {"in a 1.5 m cut in a plane", +tilted, [](double x, double y) { return 18.5 + 0.1 * x + 0.05 * y; }},
        {"rising and bending at the joint over flat ground", +flat, +bent},
        {"level, with a plane crossing that level on the joint", +tilted, [](double, double) { return 25.15; }},
    };
    const std::vector<std::vector<Point2D>> strips = {
        {{8.3, 40.1}, {30.9, 40.1}, {29.1, 46.3}, {8.3, 46.3}},
        {{30.9, 40.1}, {50.3, 52.9}, {47.1, 57.7}, {29.1, 46.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installSite(site_, 0, 0, 100, 60, 51, 31, c.ground);
        setLowest(15.0);
        for (std::size_t i = 0; i < strips.size(); ++i) {
            addRoad(strips[i], 0.0, 1);
            RoadItem* r = tableRecord<RoadItem>(doc_->roads, static_cast<int>(i));
            for (int k = 0; k < r->nodeCount; ++k) {
                Point3D& p = handleData<Point3D>(r->nodes)[k];
                p.z = c.road(p.x, p.y);
            }
        }
        doc_->roadsIn3DModel = 1;
        onJoint = [](const Point3D& p) { return std::fabs(6.2 * (p.x - 30.9) + 1.8 * (p.y - 40.1)) < 1e-6; };
        expectSolidHoldsTheRun(c.road);
        onJoint = nullptr;
    }
}

TEST_F(SiteSolidTest, RoadsCutByTheSiteBoundaryCloseOnTheBoundaryWall) {
    // Cells of 2 x 2 over a grid wider than the L site.  A road that starts outside the site,
    // crosses all of it, ends on its boundary or covers one of its corners
    // keeps its faces inside the site; the site's wall stands under the
    // road where the road meets the boundary, so the road closes on it.
    struct Case {
        const char* name;
        double (*ground)(double, double);
        double level;  // 0: the road's nodes lie on the ground
        bool slopes;
        std::vector<Point2D> road;
        bool pad;
    };
    auto flat = [](double, double) { return 20.0; };
    auto tilted = [](double x, double y) { return 20.0 + 0.1 * x + 0.05 * y; };
    // From outside the site's left side to a pad's left side, noded at the
    // road's corners.
    const std::vector<Point2D> toPad = {{-10.3, 20.1}, {20.3, 20.1}, {20.3, 26.3}, {-10.3, 26.3}};
    const std::vector<Point2D> pad = {{20.3, 12.7}, {41.1, 12.7}, {41.1, 35.3},
                                      {20.3, 35.3}, {20.3, 26.3}, {20.3, 20.1}};
    // From outside the left side to inside, ending off the grid's lines.
    const std::vector<Point2D> fromOutside = {{-10.3, 40.1}, {37.7, 40.1}, {37.7, 46.3}, {-10.3, 46.3}};
    // Across the L from its left side out through the inner side at 63.5.
    const std::vector<Point2D> across = {{-5.3, 40.1}, {105.7, 40.1}, {105.7, 46.3}, {-5.3, 46.3}};
    // Ending with its end line on the inner side.
    const std::vector<Point2D> onBoundary = {{30.3, 40.1}, {63.5, 40.1}, {63.5, 46.3}, {30.3, 46.3}};
    // Over the L's inner corner (63.5, 31.5): the boundary enters through
    // the end line and leaves through the second side, its corner inside.
    const std::vector<Point2D> innerCorner = {{55.3, 26.1}, {75.7, 26.1}, {75.7, 37.3}, {55.3, 37.3}};
    // Running at 45 degrees past the inner corner, which lies inside it
    // near its first side: the boundary enters and leaves through the
    // second side.
    const std::vector<Point2D> notched = {{52.540, 41.754},
                                          {73.754, 20.540},
                                          {77.996, 24.782},
                                          {56.782, 45.996}};
    // Ending at 45 degrees just past the inner corner: the boundary enters
    // and leaves through the end line.
    const std::vector<Point2D> notchedEnd = {{52.893, 16.651},
                                             {67.035, 30.793},
                                             {62.793, 35.035},
                                             {48.651, 20.893}};
    // Over the site's outer corner (99.5, 31.5): the boundary enters
    // through the start line and leaves through the first side.
    const std::vector<Point2D> outerCorner = {{90.3, 26.1}, {110.7, 26.1}, {110.7, 37.3}, {90.3, 37.3}};
    const Case cases[] = {
        {"from outside to a pad above flat ground", +flat, 21.0, false, toPad, true},
        {"from outside to a pad across a plane", +tilted, 26.5, false, toPad, true},
        {"from outside on a 2 m embankment", +flat, 22.0, false, fromOutside, false},
        {"from outside on an embankment with side slopes", +flat, 22.0, true, fromOutside, false},
        {"across the site on a 2 m embankment", +flat, 22.0, false, across, false},
        {"across the site along a plane", +tilted, 0.0, false, across, false},
        {"across the site on an embankment with side slopes", +flat, 22.0, true, across, false},
        {"ending on the boundary on a 2 m embankment", +flat, 22.0, false, onBoundary, false},
        {"ending on the boundary along a plane", +tilted, 0.0, false, onBoundary, false},
        {"ending on the boundary on an embankment with side slopes", +flat, 22.0, true, onBoundary, false},
        {"over the inner corner along a plane", +tilted, 0.0, false, innerCorner, false},
        {"over the inner corner on flat ground", +flat, 20.0, false, innerCorner, false},
        {"over the inner corner on a 2 m embankment", +flat, 22.0, false, innerCorner, false},
        {"over the inner corner on an embankment with side slopes", +flat, 22.0, true, innerCorner, false},
        {"past the inner corner along a plane", +tilted, 0.0, false, notched, false},
        {"past the inner corner on a 2 m embankment", +flat, 22.0, false, notched, false},
        {"ending past the inner corner along a plane", +tilted, 0.0, false, notchedEnd, false},
        {"ending past the inner corner on a 2 m embankment", +flat, 22.0, false, notchedEnd, false},
        {"over an outer corner along a plane", +tilted, 0.0, false, outerCorner, false},
        {"over an outer corner on a 2 m embankment", +flat, 22.0, false, outerCorner, false},
        {"from outside in a 2 m cut", +flat, 18.0, false, fromOutside, false},
        {"across the site in a 2 m cut", +flat, 18.0, false, across, false},
        {"over the inner corner in a 2 m cut", +flat, 18.0, false, innerCorner, false},
        {"past the inner corner in a 2 m cut", +flat, 18.0, false, notched, false},
    };
    // No two faces cut each other; a road in cut closes on the site's wall,
    // which rises only to the road there, and a road ending on the pad's
    // side meets the pad's top there on one edge.
    countSelfIntersections = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installSite(site_, -20, 0, 120, 60, 71, 31, c.ground);
        setLowest(15.0);
        if (c.pad) addRecord(pad, c.level, kLevelPolylinePlateau, c.level);
        GroundFaces bareGround;
        double bare = 0.0;
        if (c.slopes) {
            bare = exportRun(&bareGround).volume;
            addSlopedRoad(c.road, c.level, 30.0, 30.0);
        } else {
            addRoad(c.road, c.level, 1);
            if (c.level == 0.0) {
                RoadItem* r = tableRecord<RoadItem>(doc_->roads, 0);
                for (int k = 0; k < r->nodeCount; ++k) {
                    Point3D& p = handleData<Point3D>(r->nodes)[k];
                    p.z = c.ground(p.x, p.y);
                }
            }
            doc_->roadsIn3DModel = 1;
        }
        const double level = c.level;
        const auto ground = c.ground;
        // A road that follows the plane leaves the plane as the site's top:
        // the solid and the volume run hold the site's area times the
        // plane's height over the base at the site's centroid.
        Point2D centroid;
        const auto road = [level, ground](double x, double y) { return level != 0.0 ? level : ground(x, y); };
        if (c.slopes) {
            // The solid of the bare site and what the road with its slopes
            // adds to it.
            const double exact = bare + designedChange(bareGround, c.road, road);
            expectSolidHoldsTheRun(road, &exact, false);
            continue;
        }
        const double exact = areaAndCentroid(site_, centroid) * (ground(centroid.x, centroid.y) - 14.0);
        expectSolidHoldsTheRun(road, level == 0.0 ? &exact : nullptr);
    }
    countSelfIntersections = false;
}

TEST_F(SiteSolidTest, VolumeRunIntegratesARoadOverTheSitesInnerCorner) {
    // The L's inner corner (63.5, 31.5) lies inside a road that follows a
    // plane: the road's part in the site is not a rectangle, and its
    // centroid is not the road's.  The run holds the site's area times the
    // plane's height over the base at the site's centroid.
    auto tilted = [](double x, double y) { return 20.0 + 0.1 * x + 0.05 * y; };
    installSite(site_, -20, 0, 120, 60, 71, 31, tilted);
    setLowest(15.0);
    addRoad({{55.3, 26.1}, {75.7, 26.1}, {75.7, 37.3}, {55.3, 37.3}}, 0.0, 1);
    RoadItem* r = tableRecord<RoadItem>(doc_->roads, 0);
    for (int k = 0; k < r->nodeCount; ++k) {
        Point3D& p = handleData<Point3D>(r->nodes)[k];
        p.z = tilted(p.x, p.y);
    }
    doc_->roadsIn3DModel = 1;
    Point2D centroid;
    const double exact = areaAndCentroid(site_, centroid) * (tilted(centroid.x, centroid.y) - 14.0);
    EXPECT_NEAR(volumeRun() - 14.0 * ringArea(site_), exact, 1e-4 * exact);
}

TEST_F(SiteSolidTest, PathsMeetingAtAJointShareTheirEdgesThere) {
    // Cells of 2 x 2.  Two path strips of a lane meet on a joint line off
    // the grid's lines.  A path lies on the designed surface, which this
    // document leaves at 0: the paths stand in a 2 m cut in flat ground.  No
    // wall stands on the joint, the two paths' tops share its edges.
    expectPathsHoldTheRun(jointedPaths_, [](double, double) { return 2.0; });
}

TEST_F(SiteSolidTest, APathBelowTheGroundThatTheSiteCutsClosesOnTheSitesWall) {
    // Cells of 2 x 2 under the L site, flat ground 0.5 m above a path at 0
    // that runs out through the site's inner side (x = 63.5): the site's
    // wall there rises only to the path, so no two faces cut each other,
    // and the solid holds the volume run less the path's cut in the site.
    const auto ground = [](double, double) { return 0.5; };
    installSite(site_, 0, 0, 100, 60, 51, 31, +ground);
    setLowest(-10.0);
    addPath({{40.1, 40.1}, {80.7, 40.1}, {80.7, 46.3}, {40.1, 46.3}}, 0.0, 1);
    const double run = volumeRun();
    countSelfIntersections = true;
    const Solid s = exportRun();
    countSelfIntersections = false;
    expectClosed(s);
    EXPECT_EQ(s.intersectingPairs, 0);
    const double above = run + 11.0 * ringArea(site_) - 0.5 * (63.5 - 40.1) * (46.3 - 40.1);
    EXPECT_NEAR(s.volume, above, 1e-4 * above);
    freePathRecord(tableRecord<PathItem>(doc_->paths, 0));
    doc_->paths.count = 0;
}
TEST_F(SiteSolidTest, PathsOffTheGroundCloseOnTheirWalls) {
    // Cells of 2 x 2.  A path lies on the designed surface, which this
    // document leaves at 0; the ground around it lies above or below that
    // level, or is a plane that crosses it under the path's outline, where
    // the wall ends in two triangles and the terrain takes the same split
    // edge.
    struct Case {
        const char* name;
        double (*ground)(double, double);
        bool joint;
    };
    auto plane = [](double x, double y) { return -3.1 + 0.1 * x + 0.02 * y; };
    const Case cases[] = {
        {"a single path on a plane crossing its level", +plane, false},
        {"a single path 0.5 m above flat ground", [](double, double) { return -0.5; }, false},
        {"a single path 0.5 m below flat ground", [](double, double) { return 0.5; }, false},
        {"two paths meeting at a joint on a plane crossing their level", +plane, true},
    };
    const std::vector<std::vector<Point2D>> single = {{{8.3, 40.1}, {55.7, 40.1}, {55.7, 46.3}, {8.3, 46.3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPathsHoldTheRun(c.joint ? jointedPaths_ : single, c.ground);
        for (int i = 0; i < doc_->paths.count; ++i) freePathRecord(tableRecord<PathItem>(doc_->paths, i));
        doc_->paths.count = 0;
        for (int i = 0; i < doc_->boundaries.count; ++i)
            freeBoundaryRecord(tableRecord<BoundaryItem>(doc_->boundaries, i));
        doc_->boundaries.count = 0;
    }
}
