#include "view3d/feature_passes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "database/block_model_records.h"
#include "records/feature_records.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/outline_at_elevation.h"
#include "geometry/kernel/point_lists.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "plateaus/plateau_table.h"
#include "geometry/planar_triangulation.h"
#include "view3d/point_list_helpers.h"
#include "view3d/render_state.h"

namespace {

constexpr double kEps = 1e-8;
// Plateau-table outlines are identified by record x 65536 + outline.
constexpr std::uint32_t kOutlineRecordUnit = 65536;
// The roof type of a flat roof.
constexpr std::int32_t kFlatRoof = 3;
// The roof type whose end faces are vertical gable walls.
constexpr std::int32_t kGableRoof = 1;

using Polygon = std::vector<Point3D>;

// The slope counter of the band: every plateau or road with side slopes
// takes the next number, in the volume pass and on in the surface pass.
std::int32_t slopeCounter = 0;

// ------------------------------------------------------------------ small geometry

Point3D scaled(const Point3D& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Point3D& a, const Point3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Point3D& a) { return std::sqrt(dot(a, a)); }
Point3D atLevel(const Point3D& p, double z) { return {p.x, p.y, z}; }

bool samePoint(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps && std::fabs(a.z - b.z) < kEps;
}

// The normal of a closed polygon by Newell's sums: it points to the side from
// which the polygon runs counter-clockwise, whatever its shape.
Point3D polygonNormal(const Polygon& poly) {
    Point3D n;
    for (size_t i = 0; i + 1 < poly.size(); ++i) {
        const Point3D& a = poly[i];
        const Point3D& b = poly[i + 1];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// Appends the first point when the ends differ by 1e-8 or more.
void closePolygon(Polygon& poly) {
    if (!poly.empty() && !samePoint(poly.front(), poly.back())) poly.push_back(poly.front());
}

Polygon withLevel(Polygon poly, double z) {
    for (Point3D& p : poly) p.z = z;
    return poly;
}

// How much the wall over the edge a-b turns towards the viewer; the wall
// faces the viewer from 1e-8 on.
double facingValue(const Point3D& a, const Point3D& b) {
    const Point3D& v = renderState.view.viewerDirection;
    return (b.y - a.y) * v.x - (b.x - a.x) * v.y;
}

// The normal turned to the viewer's side: a lit face is always seen from
// that side, whichever way its points run.
Point3D towardViewer(const Point3D& n) {
    return dot(n, renderState.view.viewerDirection) < 0.0 ? scaled(n, -1.0) : n;
}

// ------------------------------------------------------------------ progress

int advanceAndPoll(int steps) {
    renderState.progressStep += steps;
    return checkCancel(renderState.progressTotal, renderState.progressBase + renderState.progressStep);
}

// ------------------------------------------------------------------ levels

struct SceneLevels {
    double base = 0.0;       // min z of the scene
    double top = 0.0;        // max z of the scene
    double tolerance = 0.0;  // world depth of two integer depth units
};

bool sceneLevels(SceneLevels& out) {
    double box[6];
    if (!sceneExtent(box)) return false;
    out.base = box[2];
    out.top = box[5];
    out.tolerance = renderState.view.depthTolerance;
    return true;
}

// ------------------------------------------------------------------ feature points

void setFeaturePoints(int feature, const Polygon& points) {
    SceneFeature& f = sceneFeature(feature);
    disposeHandle(f.points);
    f.pointCount = static_cast<std::int32_t>(points.size());
    if (points.empty()) return;
    f.points = newHandle(static_cast<std::int32_t>(points.size() * sizeof(Point3D)));
    std::copy(points.begin(), points.end(), handleData<Point3D>(f.points));
    f.bounds[0] = f.bounds[2] = points[0].x;
    f.bounds[1] = f.bounds[3] = points[0].y;
    for (const Point3D& p : points) {
        f.bounds[0] = std::min(f.bounds[0], p.x);
        f.bounds[1] = std::min(f.bounds[1], p.y);
        f.bounds[2] = std::max(f.bounds[2], p.x);
        f.bounds[3] = std::max(f.bounds[3], p.y);
    }
}

// The first `count` points of a Handle; empty when it holds fewer.
Polygon handlePoints(Handle points, int count) {
    const Point3D* p = handleData<Point3D>(points);
    if (!p || count <= 0 || getHandleSize(points) < count * static_cast<int>(sizeof(Point3D))) return {};
    return Polygon(p, p + count);
}

Polygon featurePoints(int feature) {
    const SceneFeature& f = sceneFeature(feature);
    return handlePoints(f.points, f.pointCount);
}

// The item index of face `face` of slope feature s: s + face x 1048576 in
// 32 bits (the face number fills the high 12 bits).
std::int32_t slopeFaceCode(std::int32_t s, int face) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(s) +
                                     static_cast<std::uint32_t>(face) *
                                         static_cast<std::uint32_t>(kFaceNumberUnit));
}

// ------------------------------------------------------------------ triangles

// Light factors of a triangle lit by a normal; a degenerate normal (a
// triangle without area) gives 0.
void litFactors(const Point3D tri[3], const Point3D& normal, double factors[3]) {
    vertexLightFactors(tri, normal, factors);
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(factors[k])) factors[k] = 0.0;
}

// How a triangle is shaded: by its own face normal (turned to the viewer),
// by a given normal, or not at all (light factors 0).
struct Shading {
    enum class Kind { FaceNormal, GivenNormal, Unlit } kind = Kind::Unlit;
    Point3D normal;

    static Shading faceNormal() { return {Kind::FaceNormal, {}}; }
    static Shading given(const Point3D& n) { return {Kind::GivenNormal, n}; }
    static Shading unlit() { return {Kind::Unlit, {}}; }

    void factorsOf(const Point3D tri[3], double factors[3]) const {
        switch (kind) {
        case Kind::FaceNormal:
            litFactors(tri, towardViewer(::faceNormal(tri[0], tri[1], tri[2])), factors);
            return;
        case Kind::GivenNormal:
            litFactors(tri, normal, factors);
            return;
        case Kind::Unlit:
            break;
        }
        factors[0] = factors[1] = factors[2] = 0.0;
    }
};

// A fragment-rasteriser target: reference, mode and sign of the faces.
struct FragmentTarget {
    std::int32_t ref;
    FragmentMode mode;
    int sign;
    Shading shading;

    void operator()(const Point3D tri[3]) const {
        double f[3];
        shading.factorsOf(tri, f);
        rasterizeTriangle(tri, f, ref, mode, sign);
    }
};

// A surface-rasteriser target.
struct SurfaceTarget {
    std::int32_t ref;
    SurfaceMode mode;
    Shading shading;

    void operator()(const Point3D tri[3]) const {
        double f[3];
        shading.factorsOf(tri, f);
        rasterizeSurfaceTriangle(tri, f, ref, renderState.band.surfaceGroup, mode);
    }
};

// Calls draw for every triangle of the closed polygon, cut in the plane
// that the normal picks.
template <class Draw>
void forEachPolygonTriangle(const Polygon& closed, const Point3D& normal, const Draw& draw) {
    if (closed.size() < 4) return;
    Handle points = newHandle(static_cast<std::int32_t>(closed.size() * sizeof(Point3D)));
    std::copy(closed.begin(), closed.end(), handleData<Point3D>(points));
    Handle triangles = nullptr;
    int count = 0;
    triangulatePolygon(points, static_cast<int>(closed.size()), triangles, count, normal);
    const Point3D* t = handleData<Point3D>(triangles);
    for (int i = 0; t && i < count; ++i) draw(t + 3 * i);
    disposeHandle(triangles);
    disposeHandle(points);
}

// The surface of a road or path: its point list holds the two sides, point i
// facing point n - i; the quads (i, i + 1, n - i - 1, n - i) for i from 1 to
// c - 1 (c = (n - 1) / 2), each as two triangles.
template <class Draw>
void forEachRibbonTriangle(const Polygon& p, const Draw& draw) {
    const int n = static_cast<int>(p.size());
    const int c = (n - 1) / 2;
    for (int i = 1; i < c; ++i) {
        const Point3D first[3] = {p[i], p[i + 1], p[n - i - 1]};
        const Point3D second[3] = {p[i], p[n - i - 1], p[n - i]};
        draw(first);
        draw(second);
    }
}

bool isRibbonKind(int kind) { return kind == Kind::Road || kind == Kind::Path; }

// The surface of a feature top: quads for roads and paths, the triangulated
// polygon for the others.
template <class Draw>
void forEachTopTriangle(int kind, const Polygon& points, const Draw& draw) {
    if (isRibbonKind(kind))
        forEachRibbonTriangle(points, draw);
    else
        forEachPolygonTriangle(points, polygonNormal(points), draw);
}

// The vertical quad over the edge a-b between each point and the level z,
// as two triangles.
template <class Draw>
void drawWall(const Point3D& a, const Point3D& b, double z, const Draw& draw) {
    const Point3D first[3] = {b, a, atLevel(a, z)};
    const Point3D second[3] = {b, atLevel(a, z), atLevel(b, z)};
    draw(first);
    draw(second);
}

// The vertical quad over the edge a-b between two levels.
template <class Draw>
void drawWallBand(const Point3D& a, const Point3D& b, double low, double high, const Draw& draw) {
    drawWall(atLevel(a, high), atLevel(b, high), low, draw);
}

// ------------------------------------------------------------------ feature sources

// A live item of a feature table, with what the passes read of it.
struct ItemRef {
    int kind = 0;
    int index = -1;
    const PropertyBlock* props = nullptr;
};

bool liveItem(int kind, int index, ItemRef& out) {
    ItemHeader* h = itemRecordPtr(kind, index);
    if (!h || h->state <= 0) return false;
    FeatureOutlineRef outline;
    if (!featureOutlineOf(h, outline)) return false;
    out = {kind, index, outline.props};
    return true;
}

// The plateau or house plot that a plateau-table outline comes from, when it
// is live and shown in 3D.
bool shownOutlineItem(const LevelPolyline& outline, ItemRef& out) {
    const int index = findItemByKey(outline.kind, outline.tag, false);
    return index >= 0 && liveItem(outline.kind, index, out) && isFeatureShown3D(out.kind, *out.props);
}

std::int32_t outlineItemIndex(int record, int outline) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(record) * kOutlineRecordUnit +
                                     static_cast<std::uint32_t>(outline));
}

Polygon levelPolylinePoints(const LevelPolyline& poly) { return handlePoints(poly.points, poly.count); }

// The points of an item's outline, each at the item's elevation there.
Polygon atFeatureElevation(Polygon points, const ItemRef& item) {
    for (Point3D& p : points) p.z = sceneFeatureElevation(item.kind, item.index, p.x, p.y);
    return points;
}

// A plateau outline without its collinear points.
Polygon plateauOutline(const PlateauItem& p) {
    Polygon points = handlePoints(p.nodes, p.nodeCount);
    if (points.size() < 3) return points;
    Handle h = newHandle(static_cast<std::int32_t>(points.size() * sizeof(Point3D)));
    std::copy(points.begin(), points.end(), handleData<Point3D>(h));
    const int kept = removeCollinearPoints(h, static_cast<int>(points.size()), nullptr);
    points.assign(handleData<Point3D>(h), handleData<Point3D>(h) + kept);
    disposeHandle(h);
    return points;
}

// ------------------------------------------------------------------ the feature tops

// The outline's top and walls, then the records nested in it: their base
// outlines cut holes into it, their sections are drawn at its level.
int drawOutlineRecord(int record) {
    const int outlines = plateauOutlineCount(record);
    for (int g = 0; g < outlines; ++g) {
        LevelPolyline outline;
        ItemRef item;
        if (!getPlateauOutline(record, g, outline) || !shownOutlineItem(outline, item)) continue;
        const std::int32_t itemIndex = outlineItemIndex(record, g);
        const int colour = item.props->colour;
        const Polygon points = atFeatureElevation(levelPolylinePoints(outline), item);
        if (points.empty()) continue;
        const int parent = addSceneFeature(kScenePlateauOutlineKind, itemIndex, colour, 0);
        setFeaturePoints(parent, points);
        int result = drawFeatureTopAndWalls(parent);
        if (result != 1) return result;
        const double level = points[0].z;
        const int children = countPlateauRecords(record, g);
        for (int k = 0; k < children; ++k) {
            const int child = findPlateauRecord(record, g, k);
            LevelPolyline base;
            if (getPlateauBaseOutline(child, base)) {
                const int hole = addSceneFeature(kScenePlateauOutlineKind, itemIndex, colour, ~child);
                setFeaturePoints(hole, withLevel(levelPolylinePoints(base), level));
                cutChildOutline(parent, hole, level, child);
            }
            const int sections = plateauSectionCount(child);
            for (int j = 0; j < sections; ++j) {
                LevelPolyline section;
                if (!getPlateauSection(child, j, section)) continue;
                const int f = addSceneFeature(kScenePlateauOutlineKind, itemIndex, colour, j + 1);
                setFeaturePoints(f, withLevel(levelPolylinePoints(section), level));
                result = drawFeatureTopAndWalls(f);
                if (result != 1) return result;
            }
        }
    }
    return 1;
}

// The plateau table is a tree: a record is drawn once its parent is, so the
// records are swept in index order until all are drawn. A sweep that draws
// nothing (a parent that can never be drawn) ends the walk.
int renderOutlineTable() {
    const int records = plateauRecordCount();
    if (records <= 0) return 1;
    std::vector<char> done(static_cast<size_t>(records), 0);
    int remaining = records;
    bool advanced = true;
    while (remaining > 0 && advanced) {
        advanced = false;
        for (int r = 0; r < records; ++r) {
            if (done[r]) continue;
            std::int32_t parentRecord = -1;
            std::int32_t parentOutline = -1;
            const bool hasParent = getPlateauRecordItem(r, parentRecord, parentOutline) && parentRecord >= 0 &&
                                   parentRecord < records;
            if (hasParent && !done[parentRecord]) continue;
            done[r] = 1;
            --remaining;
            advanced = true;
            const int result = drawOutlineRecord(r);
            if (result != 1) return result;
        }
    }
    return 1;
}

// The tops and walls of the live items of one table that `shown` accepts,
// each with the points `points` gives it.
template <class Shown, class Points>
int renderItemTops(int kind, int count, const Shown& shown, const Points& points) {
    for (int i = 0; i < count; ++i) {
        ItemRef item;
        if (!liveItem(kind, i, item) || !shown(item)) continue;
        const int f = addSceneFeature(kind, i, item.props->colour, 0);
        setFeaturePoints(f, points(item));
        const int result = drawFeatureTopAndWalls(f);
        if (result != 1) return result;
    }
    return 1;
}

int renderPlateauTops() {
    return renderItemTops(
        Kind::Plateau, plateauCount(),
        [](const ItemRef& item) { return isFeatureShown3D(Kind::Plateau, *item.props); },
        [](const ItemRef& item) {
            return atFeatureElevation(plateauOutline(*plateauRecordAt(item.index)), item);
        });
}

int renderRoadTops() {
    return renderItemTops(
        Kind::Road, roadCount(), [](const ItemRef&) { return true; },
        [](const ItemRef& item) {
            const RoadItem* road = roadRecordAt(item.index);
            return atFeatureElevation(handlePoints(road->nodes, road->nodeCount), item);
        });
}

int renderPathTops() {
    return renderItemTops(
        Kind::Path, pathCount(), [](const ItemRef&) { return true; },
        [](const ItemRef& item) {
            Polygon points;
            densifyPathSides(item.index, points);
            return points;
        });
}

// ------------------------------------------------------------------ volumes

int boundaryColour() {
    const BoundaryItem* b = documentBoundary();
    return b ? b->props.colour : 0;
}

// The cut volume above the top of one feature, from the top up to a lid
// above the scene. A feature without a top in the first pass has none.
int drawCutVolume(int kind, std::int32_t itemIndex, const SceneLevels& levels) {
    const int top = findTopFeature(kind, itemIndex);
    if (top < 0) return 1;
    const Polygon points = featurePoints(top);
    const int f = addSceneFeature(kind, itemIndex, boundaryColour(), 0);
    sceneFeature(f).topFeature = top;
    setFeaturePoints(f, points);
    const double lid = levels.top + levels.tolerance;
    forEachTopTriangle(kind, withLevel(points, lid),
                       FragmentTarget{makeFeatureRef(f, 0), FragmentMode::LayeredInsert, -1, Shading::unlit()});
    int result = advanceAndPoll(4);
    if (result != 1) return result;
    for (size_t i = 1; i < points.size(); ++i) {
        const bool facing = facingValue(points[i - 1], points[i]) > kEps;
        const FragmentTarget target{makeFeatureRef(f, static_cast<int>(i)), FragmentMode::LayeredInsert,
                                    facing ? -1 : 1, facing ? Shading::unlit() : Shading::faceNormal()};
        drawWall(points[i - 1], points[i], lid, target);
    }
    return advanceAndPoll(4);
}

// A plateau or road with side slopes, with the record operations the slope
// passes need.
struct SlopedFeature {
    int kind = 0;
    int index = -1;
    PlateauItem* plateau = nullptr;
    RoadItem* road = nullptr;

    int faceCount() const { return plateau ? plateauSlopeFaceCount(index) : roadSlopeFaceCount(index); }
    // The palette colour of the plateau or road.
    int colour() const { return plateau ? plateau->props.colour : road->props.colour; }
    bool face(SlopeFace& out, int k, int side) const {
        return plateau ? plateauSlopeFaceAt(index, out, k, side) : roadSlopeFaceAt(index, out, k, side);
    }
    // The slope foot lines the slope builder stored for the side.
    const PointListList& storedFoot(int side) const {
        if (plateau) return side == 0 ? plateau->lists1 : plateau->lists2;
        return side == 0 ? road->sideLists1 : road->sideLists2;
    }
    void collectSidePoints(int side, PointListList& out) const {
        if (plateau)
            collectPlateauSideSlopePoints(plateau, side, out);
        else
            collectRoadSideSlopePoints(road, side, out);
    }
    // The feature's own surface: the plateau outline at its level, the road's
    // side points at the road's elevation.
    Polygon outline() const {
        ItemRef item{kind, index, nullptr};
        if (plateau) return atFeatureElevation(plateauOutline(*plateau), item);
        return atFeatureElevation(handlePoints(road->nodes, road->nodeCount), item);
    }
};

// The plateaus (live, shown) and, with roads shown, the roads whose side
// slopes were built, in table order.
std::vector<SlopedFeature> slopedFeatures() {
    std::vector<SlopedFeature> out;
    for (int i = 0; i < plateauCount(); ++i) {
        ItemRef item;
        PlateauItem* p = plateauRecordAt(i);
        if (liveItem(Kind::Plateau, i, item) && isFeatureShown3D(Kind::Plateau, *item.props) && p->makeSlopes)
            out.push_back({Kind::Plateau, i, p, nullptr});
    }
    if (!sceneShowOptions().roads) return out;
    for (int i = 0; i < roadCount(); ++i) {
        ItemRef item;
        RoadItem* r = roadRecordAt(i);
        if (liveItem(Kind::Road, i, item) && roadHasBuiltSlopes(r)) out.push_back({Kind::Road, i, nullptr, r});
    }
    return out;
}

// A closed copy of a point list without repeated points.
Polygon cleanedRing(const Point3D* points, int count) {
    if (!points || count <= 0) return {};
    Polygon poly(points, points + count);
    closePolygon(poly);
    poly.resize(static_cast<size_t>(removeDuplicatePoints(poly.data(), static_cast<int>(poly.size()))));
    return poly;
}

// Calls draw for every triangle of the pieces of a slope face that lie off
// the split level (the stretches the slope builder carried beyond the site).
template <class Draw>
void forEachSlopeFaceTriangle(const SlopeFace& face, double splitLevel, const Point3D& normal,
                              const Draw& draw) {
    PointArrayList runs;
    if (collectRunsAtElevation(face.points, face.pointCount, splitLevel, runs) <= 0) return;
    for (int i = 0; i < runs.size(); ++i) {
        const PointBuffer& run = runs.ring(i);
        if (run.count < 3) continue;
        Handle triangles = nullptr;
        int count = 0;
        triangulateClosedPolyline(run, triangles, count, normal);
        const Point3D* t = handleData<Point3D>(triangles);
        for (int k = 0; t && k < count; ++k) draw(t + 3 * k);
        disposeHandle(triangles);
    }
}

// Feature s + (k + 1) x 1048576 of every slope face k of the side; draw
// gets the face, its plane normal and the feature.
template <class DrawFace>
void forEachSlopeFace(const SlopedFeature& sf, std::int32_t s, int side, const DrawFace& drawFace) {
    const int faces = sf.faceCount();
    for (int k = 0; k < faces; ++k) {
        SlopeFace face;
        initSlopeFace(&face);
        if (sf.face(face, k, side) && face.pointCount > 0) {
            const int f = addSceneFeature(kSceneSlopeFaceKind, slopeFaceCode(s, k + 1), getModelColour(), 0);
            drawFace(face, Point3D{face.a, face.b, face.c}, f);
        }
        freeSlopeFace(&face);
    }
}

// Feature s + (faces + 2 + j) x 1048576 of every slope skirt j of the side
// (the side points the slope builder collects); drawSkirt gets the skirt's
// closed ring without repeated points and the feature. Skirts of fewer than
// three distinct points are left out.
template <class DrawSkirt>
void forEachSlopeSkirt(const SlopedFeature& sf, std::int32_t s, int side, int colour,
                       const DrawSkirt& drawSkirt) {
    const int faces = sf.faceCount();
    PointListList skirts;
    initPointListList(skirts);
    sf.collectSidePoints(side, skirts);
    for (int j = 0; j < skirts.count; ++j) {
        const PointListEntry* e = pointListEntry(skirts, j);
        const Polygon ring = e ? cleanedRing(handleData<Point3D>(e->points), e->count) : Polygon{};
        if (ring.size() < 4) continue;
        drawSkirt(ring, addSceneFeature(kSceneSlopeFaceKind, slopeFaceCode(s, faces + 2 + j), colour, 0));
    }
    freePointListList(skirts);
}

// The slope volume of one plateau or road: its surface, the volumes of its
// side-1 slope faces, its stored slope foot and its side-1 slope skirts.
int drawSlopeVolume(const SlopedFeature& sf, const SceneLevels& levels) {
    const std::int32_t s = ++slopeCounter;
    const int colour = getModelColour();
    // The volume's lid is the feature's own top: where the terrain around
    // lies above it (a pad or road in a cut) or level with it (a road on
    // the ground), the lid is what shows of the feature, so it is lit as
    // its top and takes the feature's colour.
    const int own = addSceneFeature(kSceneSlopeFaceKind, s, sf.colour(), 0);
    sceneFeature(own).topFeature = own;
    forEachTopTriangle(sf.kind, sf.outline(),
                       FragmentTarget{own, FragmentMode::LayeredInsert, 1, Shading::faceNormal()});

    const double split = levels.top + defaultGridStep();
    forEachSlopeFace(sf, s, 1, [&](const SlopeFace& face, const Point3D& n, int f) {
        const double len = length(n);
        const bool away = len > 0.0 && dot(n, renderState.view.viewerDirection) / len > 0.0;
        const FragmentTarget target{f, FragmentMode::LayeredInsert, away ? -1 : 1,
                                    away || len <= 0.0 ? Shading::unlit()
                                                       : Shading::given(scaled(n, -1.0 / len))};
        forEachSlopeFaceTriangle(face, split, n, target);
    });
    int result = advanceAndPoll(4);
    if (result != 1) return result;

    const int faces = sf.faceCount();
    const int foot = addSceneFeature(kSceneSlopeFaceKind, slopeFaceCode(s, faces + 1), colour, 0);
    const PointListList& stored = sf.storedFoot(1);
    for (int j = 0; j < stored.count; ++j) {
        const PointListEntry* e = pointListEntry(stored, j);
        if (!e) continue;
        const Polygon ring = cleanedRing(handleData<Point3D>(e->points), e->count);
        forEachPolygonTriangle(ring, polygonNormal(ring),
                               FragmentTarget{foot, FragmentMode::LayeredInsert, -1, Shading::unlit()});
    }

    forEachSlopeSkirt(sf, s, 1, colour, [](const Polygon& ring, int f) {
        const Point3D n = faceNormal(ring[ring.size() - 2], ring[0], ring[1]);
        const bool facing = dot(n, renderState.view.viewerDirection) >= 0.0;
        forEachPolygonTriangle(ring, n,
                               FragmentTarget{f, FragmentMode::LayeredInsert, facing ? 1 : -1,
                                              facing ? Shading::given(n) : Shading::unlit()});
    });
    return advanceAndPoll(4);
}

// The visible slope surface of one plateau or road: its surface marks the
// volumes it crosses, its side-0 slope faces and skirts are drawn where no
// volume hides them.
int drawSlopeSurface(const SlopedFeature& sf, const SceneLevels& levels) {
    const std::int32_t s = ++slopeCounter;
    const int colour = getModelColour();
    const int own = addSceneFeature(kSceneSlopeFaceKind, s, colour, 0);
    forEachTopTriangle(sf.kind, sf.outline(), SurfaceTarget{own, SurfaceMode::MarkOnly, Shading::unlit()});

    const double split = levels.base - defaultGridStep();
    forEachSlopeFace(sf, s, 0, [&](const SlopeFace& face, const Point3D& n, int f) {
        const double len = length(n);
        const Shading shading = len > 0.0 ? Shading::given(towardViewer(scaled(n, 1.0 / len)))
                                          : Shading::unlit();
        forEachSlopeFaceTriangle(face, split, n, SurfaceTarget{f, SurfaceMode::OutsideVolumes, shading});
    });
    int result = advanceAndPoll(4);
    if (result != 1) return result;

    forEachSlopeSkirt(sf, s, 0, colour, [](const Polygon& ring, int f) {
        forEachPolygonTriangle(ring, polygonNormal(ring),
                               SurfaceTarget{f, SurfaceMode::OutsideVolumes, Shading::unlit()});
    });
    return advanceAndPoll(4);
}

// Runs a slope pass over every plateau and road with side slopes; stops at
// the first result that is not 1.
int runSlopePass(int (*draw)(const SlopedFeature&, const SceneLevels&)) {
    SceneLevels levels;
    if (!sceneLevels(levels)) return 0;
    for (const SlopedFeature& sf : slopedFeatures()) {
        const int result = draw(sf, levels);
        if (result != 1) return result;
    }
    return 1;
}

// ------------------------------------------------------------------ block models

// The outward normal of a roof face: sloped faces point up; a vertical face
// points away from the middle of the block.
Point3D roofFaceNormal(const SlopeFace& face, const Polygon& outline) {
    Point3D n{face.a, face.b, face.c};
    const double len = length(n);
    if (len <= 0.0) return {};
    n = scaled(n, 1.0 / len);
    if (std::fabs(n.z) >= kEps) return n.z < 0.0 ? scaled(n, -1.0) : n;
    Point3D middle;
    for (size_t i = 0; i + 1 < outline.size(); ++i)
        middle = {middle.x + outline[i].x, middle.y + outline[i].y, 0.0};
    middle = scaled(middle, outline.size() > 1 ? 1.0 / static_cast<double>(outline.size() - 1) : 1.0);
    const Point3D* p = handleData<Point3D>(face.points);
    if (!p || face.pointCount <= 0) return n;
    const Point3D out{p[0].x - middle.x, p[0].y - middle.y, 0.0};
    return dot(n, out) < 0.0 ? scaled(n, -1.0) : n;
}

void drawBlockModelRoof(const BlockModelItem& m, const Polygon& outline, int wall, int roof) {
    const Point3D& view = renderState.view.viewerDirection;
    if (m.roofType == kFlatRoof) {
        if (std::fabs(view.z) < kEps) return;
        const Polygon top = withLevel(outline, m.elevation);
        forEachPolygonTriangle(top, polygonNormal(top),
                               SurfaceTarget{roof, SurfaceMode::PlainZ,
                                             Shading::given(towardViewer({0, 0, 1}))});
        return;
    }
    for (int k = 0; k < m.facesPerSide; ++k) {
        SlopeFace face;
        initSlopeFace(&face);
        if (getBlockModelSlopeFace(&m, face, k, 1) && face.pointCount >= 3) {
            const Point3D n = roofFaceNormal(face, outline);
            if (dot(n, view) > 0.0) {
                const bool gableWall = m.roofType == kGableRoof && std::fabs(n.z) < kEps;
                const Polygon ring = cleanedRing(handleData<Point3D>(face.points), face.pointCount);
                forEachPolygonTriangle(ring, n,
                                       SurfaceTarget{gableWall ? wall : roof, SurfaceMode::PlainZ,
                                                     Shading::given(n)});
            }
        }
        freeSlopeFace(&face);
    }
}

void drawBlockModel(int b, const BlockModelItem& m, double base) {
    const Polygon outline = handlePoints(m.nodes, m.nodeCount);
    const int wall = addSceneFeature(Kind::BlockModel, 2 * b, m.props.colour, 0);
    const int roof = addSceneFeature(Kind::BlockModel, 2 * b + 1, m.props2.colour, 0);
    setFeaturePoints(wall, outline);
    setFeaturePoints(roof, outline);
    for (size_t i = 1; i < outline.size(); ++i) {
        const Point3D& a = outline[i - 1];
        const Point3D& c = outline[i];
        if (!wallFacesViewer(a, c)) continue;
        const double len = std::hypot(c.x - a.x, c.y - a.y);
        if (len <= 0.0) continue;
        const Point3D normal{(c.y - a.y) / len, -(c.x - a.x) / len, 0.0};
        drawWallBand(a, c, base, m.elevation,
                     SurfaceTarget{makeFeatureRef(wall, static_cast<int>(i)), SurfaceMode::PlainZ,
                                   Shading::given(normal)});
    }
    drawBlockModelRoof(m, outline, wall, roof);
}

}  // namespace

// ------------------------------------------------------------------ passes

int renderFeatureVolumes() {
    slopeCounter = 0;
    int result = renderFeatureTops();
    if (result == 1) result = renderBoundaryVolume();
    if (result == 1) result = renderCutVolumes();
    if (result == 1) result = renderSlopeVolumes();
    if (result != 1) return result;
    markVolumeExits();
    return 1;
}

int renderFeatureTops() {
    SceneLevels levels;
    if (!sceneLevels(levels)) return 0;
    const SceneShowOptions show = sceneShowOptions();
    int result = show.housePlots ? renderOutlineTable() : renderPlateauTops();
    if (result == 1 && show.roads) result = renderRoadTops();
    if (result == 1 && show.paths) result = renderPathTops();
    renderState.features.firstOwnFeature = sceneFeatureCount();
    return result;
}

int renderBoundaryVolume() {
    std::int32_t count = 0;
    const Handle nodeHandle = boundaryNodes(count);
    const Polygon nodes = handlePoints(nodeHandle, count);
    SceneLevels levels;
    if (nodes.empty() || !sceneLevels(levels)) return 0;
    const int f = addSceneFeature(kSceneSiteBoundaryKind, 0, boundaryColour(), 0);
    setFeaturePoints(f, nodes);
    const double lid = levels.top + 2.0 * levels.tolerance;
    const Polygon top = withLevel(nodes, lid);
    forEachPolygonTriangle(top, polygonNormal(top),
                           FragmentTarget{makeFeatureRef(f, 0), FragmentMode::LayeredInsert, 1,
                                          Shading::unlit()});
    const int edges = static_cast<int>(nodes.size()) - 1;
    for (int i = 1; i <= edges; ++i) {
        const bool facing = facingValue(nodes[i - 1], nodes[i]) > kEps;
        drawWallBand(nodes[i - 1], nodes[i], levels.base, lid,
                     FragmentTarget{makeFeatureRef(f, i), FragmentMode::LayeredInsert, facing ? 1 : -1,
                                    facing ? Shading::faceNormal() : Shading::unlit()});
        // A poll at every quarter of the edges.
        if (i * 4 / edges > (i - 1) * 4 / edges) {
            const int result = advanceAndPoll(1);
            if (result != 1) return result;
        }
    }
    return 1;
}

int renderCutVolumes() {
    SceneLevels levels;
    if (!sceneLevels(levels)) return 0;
    const int records = plateauRecordCount();
    for (int r = 0; r < records; ++r) {
        const int outlines = plateauOutlineCount(r);
        for (int g = 0; g < outlines; ++g) {
            LevelPolyline outline;
            ItemRef item;
            if (!getPlateauOutline(r, g, outline) || !shownOutlineItem(outline, item)) continue;
            if (item.kind == Kind::Plateau && plateauRecordAt(item.index)->makeSlopes) continue;
            const int result = drawCutVolume(kScenePlateauOutlineKind, outlineItemIndex(r, g), levels);
            if (result != 1) return result;
        }
    }
    const SceneShowOptions show = sceneShowOptions();
    for (int i = 0; show.roads && i < roadCount(); ++i) {
        ItemRef item;
        // A road whose slopes could not be built is cut like a road without
        // slopes, so that the ground does not cover it.
        if (!liveItem(Kind::Road, i, item) || roadHasBuiltSlopes(roadRecordAt(i))) continue;
        const int result = drawCutVolume(Kind::Road, i, levels);
        if (result != 1) return result;
    }
    for (int i = 0; show.paths && i < pathCount(); ++i) {
        ItemRef item;
        if (!liveItem(Kind::Path, i, item)) continue;
        const int result = drawCutVolume(Kind::Path, i, levels);
        if (result != 1) return result;
    }
    return 1;
}

int renderSlopeVolumes() { return runSlopePass(drawSlopeVolume); }

int renderSlopeSurfaces() { return runSlopePass(drawSlopeSurface); }

void renderBlockModels() {
    SceneLevels levels;
    if (!sceneShowOptions().blockModels || !sceneLevels(levels)) return;
    for (int b = 0; b < blockModelCount(); ++b) {
        ItemRef item;
        if (!liveItem(Kind::BlockModel, b, item)) continue;
        drawBlockModel(b, *blockModelRecordAt(b), levels.base);
        ++renderState.band.surfaceGroup;
    }
}

int drawFeatureTopAndWalls(int feature) {
    SceneLevels levels;
    if (!sceneLevels(levels)) return 0;
    const int kind = sceneFeature(feature).kind;
    const Polygon points = featurePoints(feature);
    forEachTopTriangle(kind, points,
                       FragmentTarget{makeFeatureRef(feature, 0), FragmentMode::ZInsert, -1,
                                      Shading::faceNormal()});
    int result = advanceAndPoll(4);
    if (result != 1) return result;
    for (size_t i = 1; i < points.size(); ++i) {
        if (!wallFacesViewer(points[i - 1], points[i])) continue;
        drawWall(points[i - 1], points[i], levels.base,
                 FragmentTarget{makeFeatureRef(feature, static_cast<int>(i)), FragmentMode::ZInsert, -1,
                                Shading::faceNormal()});
    }
    return advanceAndPoll(4);
}

void cutChildOutline(int parentFeature, int childFeature, double parentLevel, int childRecord) {
    SceneLevels levels;
    if (!sceneLevels(levels)) return;
    const Polygon points = featurePoints(childFeature);
    forEachPolygonTriangle(points, polygonNormal(points),
                           [&](const Point3D tri[3]) { eraseFeatureInTriangle(tri, parentFeature); });
    LevelPolyline base;
    if (!getPlateauBaseOutline(childRecord, base)) return;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        std::int32_t outline = -1;
        std::int32_t point = -1;
        LevelPolyline linked;
        if (!base.getEdgeLinks(outline, point, static_cast<std::int32_t>(k)) ||
            !getPlateauOutline(childRecord, outline, linked) || linked.level > parentLevel)
            continue;
        if (facingValue(points[k], points[k + 1]) > -kEps) continue;
        drawWall(points[k], points[k + 1], levels.base,
                 FragmentTarget{makeFeatureRef(childFeature, static_cast<int>(k + 1)), FragmentMode::ZInsert,
                                -1, Shading::faceNormal()});
    }
}

int removeDuplicatePoints(Point3D* points, int count) {
    if (!points || count <= 0) return 0;
    int kept = 1;
    for (int i = 1; i < count; ++i) {
        if (samePoint(points[i], points[kept - 1])) continue;
        points[kept++] = points[i];
    }
    points[kept - 1] = points[0];
    return kept;
}

void densifyPathSides(int pathIndex, std::vector<Point3D>& out) {
    out.clear();
    const PathItem* path = pathRecordAt(pathIndex);
    if (!path) return;
    const Polygon p = handlePoints(path->nodes, path->nodeCount);
    const int n = static_cast<int>(p.size());
    const int c = (n - 1) / 2;
    if (c < 1) return;
    // Half the larger side of a terrain grid cell; no grid, no cutting.
    double step = HUGE_VAL;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    double box[6];
    if (terrainHeightGrid(columns, rows) && sceneExtent(box))
        step = std::max((box[3] - box[0]) / (2.0 * columns - 2.0), (box[4] - box[1]) / (2.0 * rows - 2.0));
    // Side A is points 1 .. c, side B the points facing them, n - 1 .. n - c.
    Polygon sideA;
    Polygon sideB;
    for (int i = 1; i < c; ++i) {
        const Point3D& a0 = p[i];
        const Point3D& a1 = p[i + 1];
        const Point3D& b0 = p[n - i];
        const Point3D& b1 = p[n - i - 1];
        const double longer = std::max(std::hypot(a1.x - a0.x, a1.y - a0.y),
                                       std::hypot(b1.x - b0.x, b1.y - b0.y));
        const int pieces = longer > step ? static_cast<int>(std::ceil(longer / step)) : 1;
        for (int j = 0; j < pieces; ++j) {
            const double t = static_cast<double>(j) / pieces;
            sideA.push_back({a0.x + t * (a1.x - a0.x), a0.y + t * (a1.y - a0.y), 0.0});
            sideB.push_back({b0.x + t * (b1.x - b0.x), b0.y + t * (b1.y - b0.y), 0.0});
        }
    }
    sideA.push_back(p[c]);
    sideB.push_back(p[n - c]);
    const int m = static_cast<int>(sideA.size());
    out.resize(static_cast<size_t>(2 * m + 1));
    for (int j = 1; j <= m; ++j) {
        out[j] = sideA[j - 1];
        out[2 * m + 1 - j] = sideB[j - 1];
    }
    out[0] = out[2 * m];
    for (Point3D& q : out) q.z = pathElevationAt(q.x, q.y, pathIndex);
}
