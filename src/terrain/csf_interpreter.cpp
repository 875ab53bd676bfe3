#include "terrain/csf_interpreter.h"

#include <cmath>

#include "database/document_record.h"
#include "database/feature_conversion.h"
#include "database/point_contour_ops.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/geometry_utilities.h"
#include "plateaus/plateau_table.h"
#include "roads/road_heights.h"
#include "terrain/feature_geometry_set.h"
#include "terrain/sde_interpreter.h"
#include "terrain/terrain_model.h"

namespace {

// Sub-kind bits of the plateaus the road build made for a road or a path.
constexpr std::uint32_t kSlopePlateau = 0x60000;
constexpr std::uint32_t kRoadPlateau = 0x1000000;
constexpr std::uint32_t kPathPlateau = 0x2000000;
// Width of the bands laid beside the outlines of converted features.
constexpr double kOutlineBandWidth = 0.05;
constexpr std::int32_t kFixedNormal = 3;

bool isLive(const ItemHeader& h) { return h.state > 0; }

// The plan outline of a feature holds (x, y), its edge included.
bool outlineHolds(Handle nodes, std::int32_t count, double x, double y) {
    return pointInPolygonXY(x, y, nodes, count) >= 1;
}

bool plateauEnabled(const ConversionKinds& kinds, const PlateauItem& p) {
    const std::uint32_t flags = p.props.flags;
    if (flags & kSlopePlateau)
        return (kinds.roads && (flags & kRoadPlateau)) || (kinds.paths && (flags & kPathPlateau));
    return kinds.plateaus;
}

void fixRecord(ConstraintVertex& r, double z, const Point3D& normal) {
    r.point.z = z;
    r.vector = normal;
    r.flags = (r.flags & ~ChainFlag::NormalModeMask) | kFixedNormal;
}

// The unit normal, pointing up, of the plane through the first three points
// of an outline. A road's outline starts along one side, so for a straight
// road those three are in line; the plane then takes the first later point
// off their line. (0, 0, 1) when every point is in line.
Point3D outlinePlaneNormal(Handle nodes, std::int32_t count) {
    const Point3D* n = handleData<Point3D>(nodes);
    if (!n || count < 3 || getHandleSize(nodes) < static_cast<std::int64_t>(count) * 24)
        return Point3D{0, 0, 1};
    for (std::int32_t k = 2; k < count; ++k) {
        Point3D normal{0.0, 0.0, 0.0};
        planeNormal(normal, n[0], n[1], n[k]);
        if (normal.x == 0.0 && normal.y == 0.0 && normal.z == 0.0) continue;
        if (normal.z < 0.0) normal = Point3D{-normal.x, -normal.y, -normal.z};
        return normal;
    }
    return Point3D{0.0, 0.0, 1.0};
}

template <class Item, class F>
void forEachLiveFeature(RecordTable& table, F f) {
    for (int i = 0; i < table.count; ++i) {
        Item* item = tableRecord<Item>(table, i);
        if (item && isLive(item->header) && f(*item)) return;
    }
}

// ---- the plateau table ---------------------------------------------------------------------------

// An outline of the plateau table counts when its source is an enabled
// house plot or plateau.
bool outlineEnabled(const ConversionKinds& kinds, const LevelPolyline& outline) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    if (outline.kind == kLevelPolylineHousePlot) return kinds.housePlots;
    if (outline.kind != kLevelPolylinePlateau) return false;
    bool enabled = false;
    forEachLiveFeature<PlateauItem>(doc->plateaus, [&](const PlateauItem& p) {
        if (p.header.itemId != outline.tag) return false;
        enabled = plateauEnabled(kinds, p);
        return true;
    });
    return enabled;
}

// The level of the innermost enabled outline of record i holding p: the
// records nested in an outline that holds p are asked first, depth first.
// `depth` bounds the descent by the number of records.
bool innermostLevel(const ConversionKinds& kinds, int i, const Point3D& p, int depth, double& level) {
    LevelPolyline base;
    if (depth < 0 || !getPlateauBaseOutline(i, base) || base.containsPoint(p) == 0) return false;
    for (int k = 0; k < plateauOutlineCount(i); ++k) {
        LevelPolyline outline;
        if (!getPlateauOutline(i, k, outline) || outline.containsPoint(p) == 0) continue;
        for (int n = 0; n < countPlateauRecords(i, k); ++n)
            if (innermostLevel(kinds, findPlateauRecord(i, k, n), p, depth - 1, level)) return true;
        if (outlineEnabled(kinds, outline)) {
            level = outline.level;
            return true;
        }
    }
    return false;
}

bool plateauTableLevel(const ConversionKinds& kinds, const Point3D& p, double& level) {
    const int n = plateauRecordCount();
    for (int i = 0; i < n; ++i)
        if (innermostLevel(kinds, i, p, n, level)) return true;
    return false;
}

// ---- slope faces ---------------------------------------------------------------------------------

// The faces of one side of a feature that hold (x, y), each with its plane
// height there; `better` picks the one kept.
template <class Better>
void scanFaces(Handle faces, std::int32_t count, double x, double y, SlopeFaceHit& hit, Better better) {
    for (std::int32_t i = 0; i < count; ++i) {
        const SlopeFace* face = slopeFaceAt(faces, count, i);
        if (!face || !face->active || !outlineHolds(face->points, face->pointCount, x, y)) continue;
        // A vertical face has no height over a plan point.
        if (face->c == 0.0) continue;
        const double z = -(face->a * x + face->b * y + face->d) / face->c;
        if (!std::isfinite(z) || (hit.found && !better(z, hit.height))) continue;
        // The plane's normal (-a, -b, -c), as a unit vector turned upward.
        const double length = std::sqrt(face->a * face->a + face->b * face->b + face->c * face->c);
        const double s = face->c < 0.0 ? 1.0 / length : -1.0 / length;
        hit.found = true;
        hit.height = z;
        hit.normal = Point3D{-face->a * s, -face->b * s, -face->c * s};
    }
}

// side 1 holds the slant-up (cut) faces, side 0 the slant-down (fill) ones.
template <class Better>
SlopeFaceHit slopeFaceHit(const ConversionKinds& kinds, int side, double x, double y, Better better) {
    SlopeFaceHit hit;
    DocumentRecord* doc = currentDocument;
    if (!doc) return hit;
    if (kinds.slopes()) {
        forEachLiveFeature<PlateauItem>(doc->plateaus, [&](const PlateauItem& p) {
            if (p.makeSlopes && p.facesPerSide > 0 && plateauEnabled(kinds, p))
                scanFaces(side ? p.faces1 : p.faces0, p.facesPerSide, x, y, hit, better);
            return false;
        });
    }
    if (kinds.roads) {
        forEachLiveFeature<RoadItem>(doc->roads, [&](const RoadItem& r) {
            if (r.makeSlopes && r.facesPerSide > 0)
                scanFaces(side ? r.faces1 : r.faces0, r.facesPerSide, x, y, hit, better);
            return false;
        });
    }
    return hit;
}

// ---- the samples beside the outlines -------------------------------------------------------------

// A band of the outline width along one edge.
void addEdgeBand(FeatureGeometrySet& set, const Point3D& a, const Point3D& b) {
    Handle points = newHandle(2 * static_cast<std::int32_t>(sizeof(Point3D)));
    if (!points) return;
    Point3D* p = handleData<Point3D>(points);
    p[0] = a;
    p[1] = b;
    set.addBandPath(points, 2, kOutlineBandWidth);
    disposeHandle(points);
}

// The edges of a ring of the plateau table whose outline (the piece the
// edge lies on) is enabled.
void addRingBands(const ConversionKinds& kinds, FeatureGeometrySet& set, int record,
                  const LevelPolyline& ring) {
    for (std::int32_t e = 0; e + 1 < ring.count; ++e) {
        std::int32_t piece = -1, point = -1;
        LevelPolyline outline;
        if (!ring.getEdgeLinks(piece, point, e) || !getPlateauOutline(record, piece, outline) ||
            !outlineEnabled(kinds, outline))
            continue;
        Point3D a, b;
        if (ring.getPoint(a, e) && ring.getPoint(b, e + 1)) addEdgeBand(set, a, b);
    }
}

void addPlateauTableBands(const ConversionKinds& kinds, FeatureGeometrySet& set) {
    for (int i = 0; i < plateauRecordCount(); ++i) {
        LevelPolyline ring;
        if (getPlateauBaseOutline(i, ring)) addRingBands(kinds, set, i, ring);
        for (int j = 0; j < plateauSectionCount(i); ++j)
            if (getPlateauSection(i, j, ring)) addRingBands(kinds, set, i, ring);
        for (int j = 0; j < plateauLinkCount(i); ++j) {
            PlateauLink link;
            Point3D p1, p2;
            double upper = 0.0;
            if (!getPlateauLinkSegment(i, j, link, p1, p2, upper)) continue;
            LevelPolyline a, b;
            const bool aOn = getPlateauOutline(i, link.a, a) && outlineEnabled(kinds, a);
            const bool bOn = getPlateauOutline(i, link.b, b) && outlineEnabled(kinds, b);
            if (aOn || bOn) addEdgeBand(set, p1, p2);
        }
    }
}

void addOutlineBands(const ConversionKinds& kinds, FeatureGeometrySet& set) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (kinds.housePlots) {
        addPlateauTableBands(kinds, set);
    } else if (kinds.slopes()) {
        forEachLiveFeature<PlateauItem>(doc->plateaus, [&](const PlateauItem& p) {
            if (plateauEnabled(kinds, p)) set.addBandPath(p.nodes, p.nodeCount, kOutlineBandWidth);
            return false;
        });
    }
    if (kinds.roads) {
        forEachLiveFeature<RoadItem>(doc->roads, [&](const RoadItem& r) {
            set.addBandPath(r.nodes, r.nodeCount, kOutlineBandWidth);
            return false;
        });
    }
    if (kinds.paths) {
        forEachLiveFeature<PathItem>(doc->paths, [&](const PathItem& p) {
            set.addBandPath(p.nodes, p.nodeCount, kOutlineBandWidth);
            return false;
        });
    }
}

struct EmitContext {
    CSF_Interpreter* interpreter;
    ConstraintSet* set;
    std::int32_t link;
    bool failed = false;  // a sample the chain could not take
};

// Every outline sample becomes a record placed on its feature or the
// surface, pushed onto the context's chain.
void emitOutlineSample(SampleVertex vertex, void* context) {
    auto* c = static_cast<EmitContext*>(context);
    ConstraintVertex r;
    r.flags = 0;
    r.serial = -1;
    r.tinIndex = -1;
    r.point = vertex.position;
    r.vector = Point3D{0.0, 0.0, 0.0};
    c->interpreter->placeOnFeature(r, true);
    if (c->set->pushVertex(c->link, r) < 0) c->failed = true;
}

}  // namespace

ConversionKinds documentConversionKinds() {
    ConversionKinds kinds;
    if (const DocumentRecord* doc = currentDocument) {
        kinds.housePlots = doc->convertHousePlots != 0;
        kinds.roads = doc->convertRoads != 0;
        kinds.paths = doc->convertPaths != 0;
        kinds.plateaus = doc->convertPlateaus != 0;
    }
    return kinds;
}

SlopeFaceHit cutFaceBelow(const ConversionKinds& kinds, double x, double y) {
    return slopeFaceHit(kinds, 1, x, y, [](double z, double best) { return z < best; });
}

SlopeFaceHit fillFaceAbove(const ConversionKinds& kinds, double x, double y) {
    return slopeFaceHit(kinds, 0, x, y, [](double z, double best) { return z > best; });
}

double CSF_Interpreter::tolerance() { return ownerBoxTolerance(); }

bool CSF_Interpreter::supersedes(ConstraintVertex& record) { return placeOnFeature(record, false); }

bool CSF_Interpreter::clampToSlopeFaces(ConstraintVertex& r) {
    const ConversionKinds kinds = documentConversionKinds();
    const SlopeFaceHit cut = cutFaceBelow(kinds, r.point.x, r.point.y);
    const SlopeFaceHit fill = fillFaceAbove(kinds, r.point.x, r.point.y);
    const double z = r.point.z;
    const SlopeFaceHit* taken = nullptr;
    if (cut.found && z > cut.height) {
        taken = &cut;
    } else if (!cut.found && fill.found && z < fill.height) {
        taken = &fill;
    } else if (cut.found && fill.found) {
        if (z < fill.height && cut.height > fill.height)
            taken = &fill;
        else if (z < cut.height && fill.height > cut.height)
            taken = &cut;
    }
    if (!taken) return false;
    fixRecord(r, taken->height, taken->normal);
    return true;
}

bool CSF_Interpreter::placeOnFeature(ConstraintVertex& r, bool useSurface) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    const ConversionKinds kinds = documentConversionKinds();
    const double x = r.point.x, y = r.point.y;
    const Point3D up{0.0, 0.0, 1.0};
    bool placed = false;

    if (!kinds.housePlots && kinds.slopes()) {
        forEachLiveFeature<PlateauItem>(doc->plateaus, [&](const PlateauItem& p) {
            if (!plateauEnabled(kinds, p) || !outlineHolds(p.nodes, p.nodeCount, x, y)) return false;
            fixRecord(r, p.level, up);
            return placed = true;
        });
    }
    if (!placed && kinds.housePlots) {
        double level = 0.0;
        if (plateauTableLevel(kinds, r.point, level)) {
            fixRecord(r, level, up);
            placed = true;
        }
    }
    if (!placed && kinds.roads) {
        forEachLiveFeature<RoadItem>(doc->roads, [&](const RoadItem& road) {
            if (!outlineHolds(road.nodes, road.nodeCount, x, y)) return false;
            fixRecord(r, roadHeightAtXY(&road.header, x, y), outlinePlaneNormal(road.nodes, road.nodeCount));
            return placed = true;
        });
    }
    if (!placed && kinds.paths) {
        forEachLiveFeature<PathItem>(doc->paths, [&](const PathItem& path) {
            if (!outlineHolds(path.nodes, path.nodeCount, x, y)) return false;
            Point3D normal = up;
            const double z = roadSurfacePointAt(&path.header, x, y, normal);
            fixRecord(r, z, normal);
            r.flags &= ~ChainFlag::Deferred;
            return placed = true;
        });
    }
    if (placed) return true;

    TerrainModel* model = doc->terrain;
    if (useSurface && model) r.point.z = model->heightAt(x, y);
    if (kinds.slopes() && clampToSlopeFaces(r)) return true;
    if (useSurface && model) {
        r.vector = model->normalAt(x, y);
        r.flags = (r.flags & ~ChainFlag::NormalModeMask) | kFixedNormal;
    }
    return false;
}

int CSF_Interpreter::interpret(double tolerance, ConstraintSet& set, double, double) {
    FeatureGeometrySet bands;
    addOutlineBands(documentConversionKinds(), bands);
    EmitContext context{this, &set, set.addLink(ChainKind::Emitted, 0)};
    if (context.link < 0) return 0;
    bands.emitOutlineSamples(tolerance, emitOutlineSample, &context);
    return context.failed ? 0 : 1;
}

int CSF_Interpreter::finish(double, double) {
    removeConvertedFeatures();
    deleteStrayGeneratedPoints(owner);
    return 1;
}
