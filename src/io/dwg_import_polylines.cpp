// The drawing import's polylines (POLYLINE with its VERTEX entities, and
// LWPOLYLINE), splines and multilines: arcs become arc items, the straight
// stretches between them polylines, and after Yes to the 3D question a level
// polyline or spline becomes an entered contour line.
#include <cmath>
#include <cstring>

#include "records/contour_line.h"
#include "database/item_defaults.h"
#include "geometry/spline_items.h"
#include "io/dwg_import_internal.h"
#include "platform/memory.h"
#include "platform/units_angle.h"
#include "tools/contour_tools.h"

namespace {

constexpr double kCadTolerance = 1e-8;
constexpr double kCadPi = 3.14159265359;
// A polyline keeps at most this many segments; later ones are dropped.
constexpr std::size_t kMaxSegments = 9999;

// POLYLINE flags that mark meshes, which are not imported.
constexpr int kPolygonMesh = 16;
constexpr int kMeshClosedN = 32;
constexpr int kPolyfaceMesh = 64;
// VERTEX flag of a spline frame control point.
constexpr int kSplineFrameVertex = 16;

// A direction in degrees from 0 up to 360.
double degreesFrom0To360(double radians) {
    const double degrees = radians * kRadiansToDegrees;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

// A segment of the plane of the polyline's extrusion, at the plane's
// elevation, placed in the world: an arc keeps running counter-clockwise in
// plan, so seen from below its ends swap.
CurveSegment placedSegment(const CurveSegment& s, const ObjectFrame& frame, double elevation) {
    auto place = [&](Point3D p) {
        p.z = elevation;
        return frame.toWorld(p);
    };
    CurveSegment out = s;
    out.centre = place(s.centre);
    const bool swap = s.kind == kSegmentArc && frame.mirrorsPlan();
    out.start = place(swap ? s.end : s.start);
    out.end = place(swap ? s.start : s.end);
    if (s.kind == kSegmentArc) frame.planArc(out.startAngle, out.endAngle);
    return out;
}

void appendSegment(const CurveSegment& segment) {
    PolylineCollector& c = dwgImport.collector;
    const CurveSegment& s = c.frame.world ? segment : placedSegment(segment, c.frame, c.planeElevation);
    if (c.segments.size() < kMaxSegments) {
        c.segments.push_back(s);
    } else if (!c.cut) {
        c.cut = true;
        ++dwgImport.cutPolylines;
    }
}

void resetSegments() {
    dwgImport.collector.segments.clear();
    dwgImport.collector.segments.reserve(10);
    dwgImport.collector.closed = false;
    dwgImport.collector.cut = false;
    dwgImport.collector.frame = ObjectFrame();
    dwgImport.collector.planeElevation = 0.0;
}

// The polyline's vertices lie in the plane of the extrusion at the
// elevation (metres). In the world's own plane the vertices keep the
// heights they have and the elevation is the polyline's; in any other the
// placed vertices carry their heights and a common one makes the elevation.
void setPolylinePlane(const cad::Vec3& extrusion, double elevation) {
    PolylineCollector& c = dwgImport.collector;
    c.frame = ObjectFrame(extrusion);
    c.planeElevation = elevation;
    c.elevation = c.frame.world ? elevation : 0.0;
}

CurveSegment vertexSegment(const PolylineVertex& previous, const PolylineVertex& current) {
    CurveSegment s;
    if (previous.bulge != 0.0) {
        bulgeSegment(s, previous.location, current.location, previous.bulge);
        return s;
    }
    s.kind = kSegmentLine;
    s.start = previous.location;
    s.end = current.location;
    return s;
}

// A polyline (kind 9) from the defaults with the points, not yet emitted.
void initPolyline(VertexListItem& polyline, const PropertyBlock& properties) {
    initItemFromDefaults(Kind::Polyline, &polyline.header, false);
    polyline.props = properties;
    polyline.header.state = StateNormal;
}

void setPoints(VertexListItem& list, const std::vector<Point3D>& points) {
    storeImportedPoints(list.vertices, list.vertexCount, points);
}

// The polyline as an entered contour line when 3D is on and it has an
// elevation: its own, or the one z all its points share.
bool polylineAsContour(const VertexListItem& polyline, const std::vector<Point3D>& points, double elevation,
                       TargetBlock block) {
    if (!askFor3D()) return false;
    if (elevation == 0.0) {
        if (points.empty()) return false;
        for (const Point3D& p : points)
            if (std::fabs(p.z - points[0].z) > kCadTolerance) return false;
        elevation = points[0].z;
    }
    ContourLine contour;
    initEnteredContour(contour, elevation, false);
    convertPointsToDinamic(&polyline, &contour);
    emitItem(&contour.header, block);
    freeContourLine(&contour);
    return true;
}

// Emits one run of points as a polyline or a contour line.
void emitRun(const std::vector<Point3D>& points, TargetBlock block) {
    if (points.size() < 2) {
        skipEntity(dwgImport.collector.entityType);  // no empty or one-point item
        return;
    }
    emitPointPolyline(points, dwgImport.collector.properties, dwgImport.collector.elevation, block);
}

void emitArc(const CurveSegment& s, TargetBlock block) {
    CircleItem arc;
    initItemFromDefaults(Kind::Arc, &arc.header, false);
    arc.props = dwgImport.collector.properties;
    arc.header.state = StateNormal;
    arc.centre = s.centre;
    arc.radius = s.radius;
    arc.startAngle = s.startAngle;
    arc.endAngle = s.endAngle;
    emitItem(&arc.header, block);
}

void addRunPoints(std::vector<Point3D>& run, const CurveSegment& s) {
    if (run.empty()) run.push_back(s.start);
    run.push_back(s.end);
}

void emitPolylineItems(TargetBlock block) {
    const std::vector<CurveSegment>& segs = dwgImport.collector.segments;
    std::size_t arcs = 0, first = segs.size();
    for (std::size_t i = 0; i < segs.size(); ++i)
        if (segs[i].kind == kSegmentArc) {
            emitArc(segs[i], block);
            if (arcs++ == 0) first = i;
        }
    if (arcs == 0) {
        std::vector<Point3D> run;
        for (const CurveSegment& s : segs) addRunPoints(run, s);
        emitRun(run, block);
        return;
    }
    // One run after each arc; an open polyline adds the run from its start
    // to the first arc.
    const auto n = static_cast<long>(segs.size());
    const bool closed = dwgImport.collector.closed;
    long runs = static_cast<long>(arcs), k = static_cast<long>(first);
    for (long r = 0; r < runs; ++r) {
        std::vector<Point3D> run;
        for (++k;; ++k) {
            if (k >= n) {
                k = 0;
                if (!closed) {
                    ++runs;
                    k = -1;  // the added run starts at segment 0
                    break;
                }
            }
            if (segs[static_cast<std::size_t>(k)].kind == kSegmentArc) break;
            addRunPoints(run, segs[static_cast<std::size_t>(k)]);
        }
        if (!run.empty()) emitRun(run, block);
    }
}

void finishCollector(TargetBlock block) {
    if (dwgImport.collector.segments.empty())
        skipEntity(dwgImport.collector.entityType);  // fewer than two vertices
    else
        emitPolylineItems(block);
    dwgImport.collector.segments.clear();
    dwgImport.collector.segments.shrink_to_fit();
}

}  // namespace

void storeImportedPoints(Handle& handle, std::int32_t& count, const std::vector<Point3D>& points) {
    const auto bytes = static_cast<std::int32_t>(points.size() * sizeof(Point3D));
    if (!handle) handle = newHandle(bytes);
    setHandleSize(handle, bytes);
    if (bytes > 0) std::memcpy(handleData<Point3D>(handle), points.data(), static_cast<std::size_t>(bytes));
    count = static_cast<std::int32_t>(points.size());
}

void emitPointPolyline(const std::vector<Point3D>& points, const PropertyBlock& properties, double elevation,
                       TargetBlock block) {
    VertexListItem polyline;
    initPolyline(polyline, properties);
    setPoints(polyline, points);
    if (!polylineAsContour(polyline, points, elevation, block)) emitItem(&polyline.header, block);
    disposeHandle(polyline.vertices);
}

void resetPolylineState() {
    dwgImport.inPolyline = false;
    dwgImport.polylineClosed = false;
    dwgImport.firstVertexPending = false;
    resetSegments();
}

void bulgeSegment(CurveSegment& out, Point3D a, Point3D b, double bulge) {
    const Point3D s = bulge > 0 ? a : b;
    const Point3D e = bulge > 0 ? b : a;
    const double hx = (e.x - s.x) / 2, hy = (e.y - s.y) / 2;
    const double c = std::hypot(hx, hy);
    const double d = c / std::tan(2 * std::atan(std::fabs(bulge)));
    const double nx = c <= kCadTolerance ? 0.0 : -hy / c;
    const double ny = c <= kCadTolerance ? 0.0 : hx / c;
    out = CurveSegment{};
    out.centre = {s.x + hx + d * nx, s.y + hy + d * ny, 0.0};
    out.radius = std::hypot(s.x - out.centre.x, s.y - out.centre.y);
    out.start = s;
    out.end = e;
    if (std::fabs(s.x - e.x) < kCadTolerance && std::fabs(s.y - e.y) < kCadTolerance) {
        out.kind = kSegmentCircle;
        return;
    }
    out.kind = kSegmentArc;
    out.startAngle = degreesFrom0To360(safeAtan2(s.y - out.centre.y, s.x - out.centre.x));
    out.endAngle = degreesFrom0To360(safeAtan2(e.y - out.centre.y, e.x - out.centre.x));
    if (out.endAngle < out.startAngle) out.endAngle += 360.0;
}

void startPolyline(const cad::EntityData& data, const cad::EntityHeader& header) {
    if (data.flag[0] & (kPolygonMesh | kMeshClosedN | kPolyfaceMesh)) {
        dwgImport.inPolyline = false;
        skipEntity(cad::EntityType::Polyline);  // a mesh makes no item
        return;
    }
    dwgImport.inPolyline = true;
    dwgImport.polylineClosed = data.flag[0] & 1;
    dwgImport.firstVertexPending = true;
    resetSegments();
    dwgImport.collector.entityType = cad::EntityType::Polyline;
    applyEntityProperties(dwgImport.collector.properties, header);
    // A 3D polyline's vertices are in the world already.
    constexpr int k3DPolyline = 8;
    const cad::Vec3 up{0, 0, 1};
    setPolylinePlane(data.flag[0] & k3DPolyline ? up : data.extrusion, toMetres(data.point[0].z));
    askFor3D();
}

void addPolylineVertex(const cad::EntityData& data) {
    if (!dwgImport.inPolyline || (data.flag[0] & kSplineFrameVertex)) return;
    PolylineVertex vertex{toMetres(data.point[0]), data.real[2]};
    if (dwgImport.firstVertexPending) {
        dwgImport.firstVertex = vertex;
        dwgImport.firstVertexPending = false;
    } else {
        appendSegment(vertexSegment(dwgImport.previousVertex, vertex));
    }
    dwgImport.previousVertex = vertex;
}

void endPolyline(TargetBlock block) {
    if (!dwgImport.inPolyline) return;
    if (dwgImport.polylineClosed && !dwgImport.firstVertexPending) {
        appendSegment(vertexSegment(dwgImport.previousVertex, dwgImport.firstVertex));
        dwgImport.collector.closed = true;
        dwgImport.polylineClosed = false;
    }
    finishCollector(block);
    dwgImport.inPolyline = false;
}

void importLwpolyline(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block) {
    resetSegments();
    dwgImport.collector.entityType = header.type;
    setPolylinePlane(data.extrusion, toMetres(data.elevation));
    cad::DataStream stream(data);
    PolylineVertex first, previous;
    for (int i = 0; i < data.count; ++i) {
        cad::Vec3 p;
        double bulge = 0.0, width = 0.0;
        if (!stream.readPoint2D(p)) break;
        if (data.lwBulges) stream.readDouble(bulge);
        if (data.lwWidths) stream.readDouble(width), stream.readDouble(width);
        const PolylineVertex vertex{{toMetres(p.x), toMetres(p.y), 0.0}, bulge};
        if (i == 0)
            first = vertex;
        else
            appendSegment(vertexSegment(previous, vertex));
        previous = vertex;
    }
    if ((data.flag[0] & 1) && data.count > 1) {
        appendSegment(vertexSegment(previous, first));
        dwgImport.collector.closed = true;
    }
    applyEntityProperties(dwgImport.collector.properties, header);
    finishCollector(block);
}

void readSplineEntity(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block) {
    cad::DataStream stream(data);
    double skipped = 0.0;
    cad::Vec3 p;
    for (int i = 0; i < data.flag[2]; ++i) stream.readDouble(skipped);
    for (int i = 0; i < data.flag[3]; ++i) {
        stream.readPoint3D(p);
        if (data.flag[0] & 4) stream.readDouble(skipped);
    }
    std::vector<Point3D> fits;
    for (int i = 0; i < data.flag[4] && stream.readPoint3D(p); ++i) fits.push_back(toMetres(p));
    // A spline given by its control points alone becomes a polyline along
    // the curve; one that makes no curve makes no empty item.
    if (fits.size() < 2) {
        if (!readControlPointSpline(data, header, block)) skipEntity(cad::EntityType::Spline);
        return;
    }
    VertexListItem spline;
    initItemFromDefaults(Kind::Spline, &spline.header, false);
    std::vector<CurveNode> nodes(fits.size() - 1);
    bool level = true;
    for (std::size_t i = 1; i < fits.size(); ++i) {
        nodes[i - 1].start = fits[i - 1];
        nodes[i - 1].end = fits[i];
        level = level && fits[i].z == fits[i - 1].z;
    }
    const auto bytes = static_cast<std::int32_t>(nodes.size() * sizeof(CurveNode));
    if (!spline.vertices) spline.vertices = newHandle(bytes);
    setHandleSize(spline.vertices, bytes);
    std::memcpy(handleData<CurveNode>(spline.vertices), nodes.data(), static_cast<std::size_t>(bytes));
    spline.vertexCount = static_cast<std::int32_t>(nodes.size());
    updateSplineTangents(spline, true);
    applyEntityProperties(spline.props, header);
    if (askFor3D() && level) {
        ContourLine contour;
        initEnteredContour(contour, fits[0].z, true);
        convertCurveToDinamic(&spline, &contour);
        emitItem(&contour.header, block);
        freeContourLine(&contour);
    } else {
        emitItem(&spline.header, block);
    }
    disposeHandle(spline.vertices);
}

void readMlineEntity(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block) {
    cad::DataStream stream(data);
    const double scale = data.real[0];
    std::vector<Point3D> a, b;
    for (int i = 0; i < data.flag[2]; ++i) {
        cad::Vec3 v, dir, miter;
        if (!stream.readPoint3D(v) || !stream.readPoint3D(dir) || !stream.readPoint3D(miter)) break;
        std::int16_t elements = 0, n = 0;
        double skipped = 0.0;
        stream.readInt16(elements);
        for (int e = 0; e < elements; ++e)
            for (int part = 0; part < 2; ++part) {
                stream.readInt16(n);
                for (int k = 0; k < n; ++k) stream.readDouble(skipped);
            }
        double phi = safeAtan2(miter.y, miter.x) - safeAtan2(dir.y, dir.x);
        while (phi < 0) phi += 2 * kCadPi;
        while (phi >= 2 * kCadPi) phi -= 2 * kCadPi;
        const double sine = std::sin(phi);
        const double d = std::fabs(phi - kCadPi / 2) < kCadTolerance || std::fabs(sine) < kCadTolerance
                             ? scale
                             : scale / sine;
        a.push_back({toMetres(v.x), toMetres(v.y), 0.0});
        b.push_back({toMetres(v.x + miter.x * d), toMetres(v.y + miter.y * d), 0.0});
    }
    if (a.size() < 2) {
        skipEntity(cad::EntityType::MLine);
        return;
    }
    if (data.flag[1] == 3) {
        a.push_back(a.front());
        b.push_back(b.front());
    }
    for (const std::vector<Point3D>* points : {&a, &b}) {
        VertexListItem polyline;
        initItemFromDefaults(Kind::Polyline, &polyline.header, false);
        applyEntityProperties(polyline.props, header);
        setPoints(polyline, *points);
        emitItem(&polyline.header, block);
        disposeHandle(polyline.vertices);
    }
}
