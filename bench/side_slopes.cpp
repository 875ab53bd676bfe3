// Side slopes and roofs against CGAL's exterior straight-skeleton offset.
//   BM_RoadSlopes/<nodes>          both slope sides (45 degrees, foot 5.05 below
//                                  the road) of a road outline: centre line
//                                  y = 20 sin(x / 15), points 0.5 apart, width 7
//   BM_CgalExteriorOffset/<nodes>  CGAL: the exterior offset of the same outline
//                                  at 5.05 (the foot of one side)
//   BM_PlateauSlopes/<nodes>       both sides of a wavy round plateau
//   BM_BlockRoof/<nodes>           the hip roof of a convex block model
// The road and CGAL runs fail when the foot areas differ by more than 1e-6.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_offset_polygons_2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "database/block_model_records.h"
#include "database/document_record.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "plateaus/roof_build.h"
#include "plateaus/side_slopes.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Polygon = CGAL::Polygon_2<Kernel>;

// Grows the table's block by one T and assigns the record into the new slot, so count must equal
// the number of records already stored. A table without storage first gets a handle of size 0. The
// data pointer is fetched only after the resize, because a resize may move the block.
template <class T>
void appendRecord(RecordTable& table, const T& record) {
    if (!table.storage) table.storage = newHandle(0);
    setHandleSize(table.storage, static_cast<int32_t>((table.count + 1) * sizeof(T)));
    handleData<T>(table.storage)[table.count++] = record;
}

// The closed road outline of `nodes` points: side A along the centre line,
// then side B back.
std::vector<Point3D> roadOutline(int nodes) {
    // The integer division gives each side half the nodes, so an odd count yields one point fewer:
    // 2001 gives 2000.
    const int n = nodes / 2;
    std::vector<Point3D> a, b;
    for (int i = 0; i < n; ++i) {
        const double x = 0.5 * i, y = 20 * std::sin(x / 15);
        // dy is the derivative of 20 sin(x / 15), and dividing by l makes (-dy, 1) a unit normal.
        // At x = 0, dy is 4/3 and l is 5/3, so the normal is (-0.8, 0.6), the points are (2.8,
        // -2.1) and (-2.8, 2.1), and they lie 7 apart.
        const double dy = 20.0 / 15 * std::cos(x / 15), l = std::hypot(1.0, dy);
        const double nx = -dy / l, ny = 1.0 / l;
        a.push_back({x - 3.5 * nx, y - 3.5 * ny, 0.0});
        b.push_back({x + 3.5 * nx, y + 3.5 * ny, 0.0});
    }
    std::vector<Point3D> out = a;
    // Side b goes in backwards so that the ring does not cross itself. Side a lies to the right of
    // the direction of travel, which makes the ring counterclockwise. The first point is not
    // repeated at the end.
    out.insert(out.end(), b.rbegin(), b.rend());
    return out;
}

// Shoelace sum: positive for a counterclockwise ring, negative for a clockwise one, 0 for an empty
// one. The modulo joins the last point to the first, so the ring must come without a closing
// duplicate.
double ringArea(const std::vector<Point2D>& r) {
    double s = 0.0;
    for (size_t i = 0; i < r.size(); ++i)
        s += r[i].x * r[(i + 1) % r.size()].y - r[(i + 1) % r.size()].x * r[i].y;
    return 0.5 * s;
}

// A document whose site lies at levels -5 to 10 with a 40-wide extent (so
// the slopes run 0.05 beyond the levels) inside a wide world window.
class SlopeSite {
public:
    // Makes the member document current until the destructor runs, so the object has to outlive
    // every build that reads currentDocument. The local boundary is not freed here: its copy in
    // the table is the one that the destructor releases.
    SlopeSite() {
        currentDocument = &doc_;
        BoundaryItem b;
        initBoundaryRecord(&b);
        b.extentMin = {0.0, 0.0, -5.0};
        b.extentMax = {40.0, 40.0, 10.0};
        appendRecord(doc_.boundaries, b);
        doc_.boundaryIndex = 0;
        doc_.minElevation = -5.0;
        doc_.maxElevation = 10.0;
        const double window[4] = {-200.0, -200.0, 1200.0, 200.0};
        for (int k = 0; k < 4; ++k) doc_.worldWindow[k] = window[k];
    }
    ~SlopeSite() {
        // The record is released before the handle that holds it, since its address comes from
        // that handle.
        freeBoundaryRecord(handleData<BoundaryItem>(doc_.boundaries.storage));
        disposeHandle(doc_.boundaries.storage);
        currentDocument = nullptr;
    }

private:
    DocumentRecord doc_;
};

// Stores one face for each edge and side, with the angle negated for side 0 and positive for side
// 1.
void setAngles(Handle& f0, Handle& f1, int32_t& perSide, int edges, double angle) {
    for (int j = 0; j < edges; ++j)
        for (int side = 0; side < 2; ++side) {
            SlopeFace f;
            initSlopeFace(&f);
            f.angle = side == 0 ? -angle : angle;
            storeSideSlopeFace(f0, f1, perSide, f, j, side);
            freeSlopeFace(&f);
        }
}

// Signed plan area of the first ring in the list, or 0 when there is none. The loop stops one
// point early because the ring repeats its first point: 5 stored points make a square of 4.
double footArea(const PointListList& foot) {
    if (foot.count < 1) return 0.0;
    const PointListEntry* e = pointListEntry(foot, 0);
    const Point3D* p = handleData<Point3D>(e->points);
    std::vector<Point2D> r;
    for (int i = 0; i + 1 < e->count; ++i) r.push_back({p[i].x, p[i].y});
    return ringArea(r);
}

// The distance 5.05 is the drop from the outline at z = 0 to 0.05 below the lowest level of -5; at
// 45 degrees the horizontal run equals the drop. Absolute areas are sorted, so the orientation of
// the rings does not matter. Fewer than two rings give 0.
double cgalFootArea(const std::vector<Point3D>& outline) {
    Polygon poly;
    for (const Point3D& p : outline) poly.push_back(Kernel::Point_2(p.x, p.y));
    const auto offsets = CGAL::create_exterior_skeleton_and_offset_polygons_2(5.05, poly);
    // The frame comes first by size; the offset ring is the next one.
    std::vector<double> areas;
    for (const auto& o : offsets) areas.push_back(std::fabs(CGAL::to_double(o->area())));
    std::sort(areas.rbegin(), areas.rend());
    return areas.size() >= 2 ? areas[1] : 0.0;
}

// Builds a road from scratch and frees it again, so a timed call includes filling the record and
// storing its faces.
double ourRoadFootArea(const std::vector<Point3D>& outline, bool& ok) {
    RoadItem road;
    initRoadRecord(&road);
    setHandleSize(road.nodes, static_cast<int32_t>((outline.size() + 1) * sizeof(Point3D)));
    road.nodeCount = static_cast<int32_t>(outline.size() + 1);
    // One node more than the outline has, with the modulo putting the first point again at the end
    // to close the ring.
    for (size_t i = 0; i <= outline.size(); ++i)
        handleData<Point3D>(road.nodes)[i] = outline[i % outline.size()];
    setAngles(road.faces0, road.faces1, road.facesPerSide, static_cast<int>(outline.size()), 45.0);
    ok = buildRoadSlopeFaces(&road);
    // The area has to be read before freeRoadRecord releases the lists.
    const double area = footArea(road.sideLists1);
    freeRoadRecord(&road);
    return area;
}

void compareFeet(benchmark::State& state, double ours, double cgal) {
    state.counters["foot_area"] = ours;
    // The first area is signed and CGAL's is absolute, so a clockwise foot fails even when its
    // size agrees.
    if (std::fabs(ours - cgal) > 1e-6) state.SkipWithError("foot areas differ from CGAL's offset");
}

void BM_RoadSlopes(benchmark::State& state) {
    SlopeSite site;
    const std::vector<Point3D> outline = roadOutline(static_cast<int>(state.range(0)));
    bool ok = true;
    double area = 0.0;
    for (auto _ : state) {
        area = ourRoadFootArea(outline, ok);
        benchmark::DoNotOptimize(area);
    }
    if (!ok) state.SkipWithError("road slopes not built");
    // CGAL's area is worked out after the timed loop and adds nothing to the measured time.
    compareFeet(state, area, cgalFootArea(outline));
}
BENCHMARK(BM_RoadSlopes)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_CgalExteriorOffset(benchmark::State& state) {
    // Only the road build after the loop needs the site; CGAL's offset works from the outline
    // alone.
    SlopeSite site;
    const std::vector<Point3D> outline = roadOutline(static_cast<int>(state.range(0)));
    double area = 0.0;
    for (auto _ : state) {
        area = cgalFootArea(outline);
        benchmark::DoNotOptimize(area);
    }
    bool ok = true;
    compareFeet(state, ourRoadFootArea(outline, ok), area);
}
BENCHMARK(BM_CgalExteriorOffset)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_PlateauSlopes(benchmark::State& state) {
    SlopeSite site;
    const int n = static_cast<int>(state.range(0));
    PlateauItem p;
    initPlateauRecord(&p);
    for (int i = 0; i <= n; ++i) {
        // Nine waves round the ring take the radius between 56 and 64. With i % n, node n falls
        // exactly on node 0, without the rounding of sin and cos at a full turn.
        const double a = 2 * M_PI * (i % n) / n, r = 60 + 4 * std::sin(9 * a);
        setPlateauNode(&p, {300 + r * std::cos(a), r * std::sin(a), 3.0}, i);
    }
    p.level = 3.0;
    setAngles(p.faces0, p.faces1, p.facesPerSide, n, 40.0);
    bool ok = true;
    // The build stands to the left of && so that it runs in every iteration, even after a failure.
    // The same record is built again each time, so only the slope build is timed.
    for (auto _ : state) ok = buildPlateauSlopeFaces(&p) && ok;
    if (!ok) state.SkipWithError("plateau slopes not built");
    state.counters["foot_area"] = footArea(p.lists1);
    freePlateauRecord(&p);
}
BENCHMARK(BM_PlateauSlopes)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BlockRoof(benchmark::State& state) {
    SlopeSite site;
    const int n = static_cast<int>(state.range(0));
    BlockModelItem m;
    initBlockModelRecord(&m);
    for (int i = 0; i <= n; ++i) {
        // The nodes lie on an ellipse with half axes 20 and 12, and i % n repeats the first node
        // as the last.
        const double a = 2 * M_PI * (i % n) / n;
        setBlockModelNode(&m, {20 * std::cos(a), 12 * std::sin(a), 0.0}, i);
    }
    m.roofType = 2;
    m.elevation = 3.0;
    m.pitchAngle = 35.0;
    bool ok = true;
    // As with the plateau, the build is called before ok is tested, so no iteration is skipped.
    for (auto _ : state) ok = buildBlockModelRoof(&m) && ok;
    if (!ok) state.SkipWithError("roof not built");
    state.counters["faces"] = m.facesPerSide;
    freeBlockModelRecord(&m);
}
BENCHMARK(BM_BlockRoof)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
