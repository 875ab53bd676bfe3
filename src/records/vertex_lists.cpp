/*
 * Keeps variable-length arrays in resizable Handles beside a separate count: vertices of items,
 * points of slope faces, the face arrays of two sides, and lists of point lists. Setters grow the
 * storage first, then raise the count and write the element; readers check the index against the
 * count, and often against the real storage size too. Faces and list entries own nested point
 * Handles, so these must be released before the array that holds them. The last function is
 * independent and computes an angle from two points.
 */
#include "records/vertex_lists.h"

#include "records/handle_arrays.h"

#include <cmath>
#include <algorithm>
#include <cstring>

// Callers treat 0 as "this kind has no vertex list" and return early. Polyline and MarkedPoints
// share the literal 24 because their elements, Point3D and MarkedPoint, are both 24 bytes.
std::size_t vertexElementSize(ItemKind kind) {
    switch (kind) {
    case Kind::Polyline:
    case Kind::MarkedPoints:
        return 24;
    case Kind::ArcPolyline:
        return sizeof(ArcVertex);
    case Kind::Spline:
    case Kind::Freehand:
        return sizeof(CurveNode);
    case Kind::IndexTriples:
        return sizeof(IndexTriple);
    default:
        return 0;
    }
}

void initVertexList(VertexListItem* record) {
    if (!record) return;
    record->vertexCount = 0;
    // The old field value is overwritten without being disposed, so a record that already owns a
    // list must go through freeVertexList first.
    record->vertices = newHandle(0);
}

void clearVertexList(VertexListItem* record) {
    if (!record) return;
    record->vertexCount = 0;
    setHandleSize(record->vertices, 0);
}

void freeVertexList(VertexListItem* record) {
    if (!record) return;
    record->vertexCount = 0;
    disposeHandle(record->vertices);
}

void setCurveVertex(VertexListItem* record, const void* vertex, int i) {
    if (!record || !vertex || i < 0) return;
    const std::size_t size = vertexElementSize(record->header.kind);
    if (size == 0) return;
    // Only an index at or past the count resizes the list. With 2 Polyline vertices, writing i = 4
    // asks for 5 * 24 = 120 bytes and sets the count to 5, leaving elements 2 and 3 as the resize
    // made them.
    if (i >= record->vertexCount) {
        const std::int64_t bytes = static_cast<std::int64_t>(i + 1) * static_cast<std::int64_t>(size);
        // Handle sizes are 32-bit, which caps a list of 24-byte elements at 89478485 of them.
        if (bytes > INT32_MAX) return;
        if (!record->vertices) record->vertices = newHandle(0);
        setHandleSize(record->vertices, static_cast<std::int32_t>(bytes));
        record->vertexCount = i + 1;
    }
    // Fetched after the resize, so the pointer cannot be left over from storage that the resize
    // moved.
    auto* data = handleData<unsigned char>(record->vertices);
    if (!data) return;
    std::memcpy(data + static_cast<std::size_t>(i) * size, vertex, size);
}

void getCurveVertex(const VertexListItem* record, void* out, int i) {
    if (!record || !out) return;
    const ItemKind kind = record->header.kind;
    const std::size_t size = vertexElementSize(kind);
    if (size == 0) return;
    const unsigned char* data = handleData<unsigned char>(record->vertices);
    // The count alone is not trusted. If it says 5 but a Polyline's storage holds 100 bytes, i = 4
    // would need 120, so the fallback value below is returned instead.
    if (i >= 0 && i < record->vertexCount && data &&
        static_cast<std::int64_t>(i + 1) * static_cast<std::int64_t>(size) <= getHandleSize(record->vertices)) {
        std::memcpy(out, data + static_cast<std::size_t>(i) * size, size);
        return;
    }
    switch (kind) {
    case Kind::Polyline:
        *static_cast<Point3D*>(out) = Point3D{};
        break;
    case Kind::MarkedPoints: {
        auto* p = static_cast<MarkedPoint*>(out);
        p->x = 0.0;
        p->y = 0.0;
        p->marker = 1;
        break;
    }
    case Kind::ArcPolyline: {
        auto* v = static_cast<ArcVertex*>(out);
        v->radius = -1.0;
        v->turn = 1.0;
        v->centre = Point3D{};
        v->point = Point3D{};
        v->directionPoint = Point3D{};
        break;
    }
    case Kind::Spline:
    case Kind::Freehand:
        *static_cast<CurveNode*>(out) = CurveNode{};
        break;
    case Kind::IndexTriples: {
        auto* t = static_cast<IndexTriple*>(out);
        t->first = -1;
        t->second = -1;
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------------ slope faces

void initSlopeFace(SlopeFace* face) {
    if (!face) return;
    face->active = 0;
    face->reserved[0] = face->reserved[1] = face->reserved[2] = 0;
    face->pointCount = 0;
    face->points = newHandle(0);
    face->angle = 45.0;
    // With c = 0, slopeFacePlaneHeight returns its fallback until a real plane is stored.
    face->a = face->b = face->c = face->d = 0.0;
}

void clearSlopeFacePoints(SlopeFace* face) {
    if (!face) return;
    face->pointCount = 0;
    setHandleSize(face->points, 0);
}

void freeSlopeFace(SlopeFace* face) {
    if (!face) return;
    face->pointCount = 0;
    disposeHandle(face->points);
}

void setSlopeFacePoint(SlopeFace* face, const Point3D& point, int i) {
    if (!face || i < 0) return;
    if (i >= face->pointCount) {
        const std::int64_t bytes = static_cast<std::int64_t>(i + 1) * 24;
        if (bytes > INT32_MAX) return;
        if (!face->points) face->points = newHandle(0);
        setHandleSize(face->points, static_cast<std::int32_t>(bytes));
        face->pointCount = i + 1;
    }
    Point3D* pts = handleData<Point3D>(face->points);
    if (pts) pts[i] = point;
}

void getSlopeFacePoint(const SlopeFace* face, Point3D& out, int i) {
    // Zeroing the output first means that every early return below, a null face included, yields
    // the origin.
    out = Point3D{};
    if (!face || i < 0 || i >= face->pointCount) return;
    const Point3D* pts = handleData<Point3D>(face->points);
    if (!pts || static_cast<std::int64_t>(i + 1) * 24 > getHandleSize(face->points)) return;
    out = pts[i];
}

void setSlopeFaceAngle(SlopeFace* face, double angle, int side) {
    if (!face || (side != 0 && side != 1)) return;
    // The sign of the input is dropped; side alone decides the stored sign. An angle of -120 on
    // side 0 becomes 120, is clamped to 89.9 and is stored as -89.9.
    double v = std::fabs(angle);
    if (v < 0.00999999) v = 0.01;
    if (v > 89.90000001) v = 89.9;
    face->angle = side == 0 ? -v : v;
}

void getSlopeFaceAngle(const SlopeFace* face, double& out) {
    if (face) out = face->angle;
}

void translateSlopeFace(SlopeFace* face, double dx, double dy, double dz) {
    if (!face) return;
    Point3D* pts = handleData<Point3D>(face->points);
    const std::int64_t room = getHandleSize(face->points) / 24;
    // The loop is limited by both the count and the points that really fit in storage, so a count
    // that is too large cannot run past the end.
    const int n = pts ? static_cast<int>(std::min<std::int64_t>(face->pointCount, room)) : 0;
    for (int i = 0; i < n; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
        pts[i].z += dz;
    }
    // Keeps a x + b y + c z + d = 0 true for the moved points. The level plane z = 5 has c = 1 and
    // d = -5; with dz = 2, d becomes -7 and the height 7.
    face->d = face->d - face->a * dx - face->b * dy - face->c * dz;
}

double slopeFacePlaneHeight(const SlopeFace& face, double x, double y, double fallback) {
    // Written as a negated comparison so that a NaN c also takes the fallback. A tiny c can still
    // overflow the division, which the isfinite test below catches.
    if (!(std::fabs(face.c) > 0.0)) return fallback;
    const double z = -(face.a * x + face.b * y + face.d) / face.c;
    return std::isfinite(z) ? z : fallback;
}

// This is a deep copy: points are copied by value into dst's own Handle, so freeing one face
// leaves the other intact. The reserved bytes of dst are not changed.
void copySlopeFace(SlopeFace* dst, const SlopeFace& src) {
    if (!dst || dst == &src) return;
    dst->active = src.active;
    dst->angle = src.angle;
    dst->a = src.a;
    dst->b = src.b;
    dst->c = src.c;
    dst->d = src.d;
    const int n = src.pointCount > 0 ? src.pointCount : 0;
    if (!dst->points) dst->points = newHandle(0);
    setHandleSize(dst->points, n * 24);
    dst->pointCount = n;
    const Point3D* from = handleData<Point3D>(src.points);
    Point3D* to = handleData<Point3D>(dst->points);
    const std::int64_t room = getHandleSize(src.points) / 24;
    // Points that src counts but does not hold in storage are filled with the origin, so dst has n
    // defined points.
    for (int i = 0; i < n; ++i) to[i] = (from && i < room) ? from[i] : Point3D{};
}

SlopeFace* slopeFaceArray(Handle faces) { return handleData<SlopeFace>(faces); }

SlopeFace* slopeFaceAt(Handle faces, int count, int i) { return handleElement<SlopeFace>(faces, i, count); }

bool growSlopeFaceArrays(Handle& faces0, Handle& faces1, std::int32_t& facesPerSide, int i) {
    if (i < 0) return false;
    if (i < facesPerSide) return true;
    const int old = facesPerSide > 0 ? facesPerSide : 0;
    // Both sides are resized together because a single count describes them both.
    if (!sizeHandleArray<SlopeFace>(faces0, i + 1) || !sizeHandleArray<SlopeFace>(faces1, i + 1)) return false;
    // Existing faces are skipped, since initialising them again would lose their point Handles.
    // Growing from 2 faces with i = 4 initialises faces 2, 3 and 4 on each side.
    for (int k = old; k <= i; ++k) {
        initSlopeFace(handleData<SlopeFace>(faces0) + k);
        initSlopeFace(handleData<SlopeFace>(faces1) + k);
    }
    // Raised last, so a failed resize leaves the count covering only initialised faces.
    facesPerSide = i + 1;
    return true;
}

// The face array and its count stay as they are. Call this before disposing the array, because the
// point Handles are reachable only through its faces.
void freeSlopeFaceArrayPoints(Handle faces, int count) {
    for (int k = 0; k < count; ++k)
        if (SlopeFace* f = slopeFaceAt(faces, count, k)) freeSlopeFace(f);
}

void clearSlopeFaceArrayPoints(Handle faces, int count) {
    for (int k = 0; k < count; ++k)
        if (SlopeFace* f = slopeFaceAt(faces, count, k)) clearSlopeFacePoints(f);
}

bool storeSideSlopeFace(Handle& faces0, Handle& faces1, std::int32_t& facesPerSide, const SlopeFace& face,
                        int i, int side) {
    if (i < 0 || (side != 0 && side != 1)) return false;
    if (!growSlopeFaceArrays(faces0, faces1, facesPerSide, i)) return false;
    // Looked up after growing, because the resize may have moved the array.
    SlopeFace* target = slopeFaceAt(side == 0 ? faces0 : faces1, facesPerSide, i);
    if (!target) return false;
    copySlopeFace(target, face);
    return true;
}

bool loadSideSlopeFace(Handle faces0, Handle faces1, std::int32_t facesPerSide, SlopeFace& out, int i,
                       int side) {
    if (side != 0 && side != 1) return false;
    const SlopeFace* f = slopeFaceAt(side == 0 ? faces0 : faces1, facesPerSide, i);
    if (!f) return false;
    // The copy resizes the Handle already in out.points, which is why out has to be initialised
    // beforehand.
    copySlopeFace(&out, *f);
    return true;
}

// ------------------------------------------------------------------ lists of point lists

void initPointListList(PointListList& list) {
    list.capacity = PointListListInitialCapacity;
    list.count = 0;
    list.entries = newHandle(0);
    sizeHandleArray<PointListEntry>(list.entries, PointListListInitialCapacity);
}

void clearPointListList(PointListList& list) {
    for (int k = 0; k < list.count; ++k)
        if (PointListEntry* e = pointListEntry(list, k)) {
            disposeHandle(e->points);
            e->count = 0;
            e->capacity = 0;
        }
    // Reset only after the loop, since pointListEntry uses the count as its bound and would find
    // no entries to dispose.
    list.count = 0;
}

void freePointListList(PointListList& list) {
    // Entries hold their own point Handles, so these are disposed while the entry array still
    // exists.
    clearPointListList(list);
    disposeHandle(list.entries);
    list.capacity = 0;
    list.count = 0;
}

PointListEntry* pointListEntry(const PointListList& list, int i) {
    return handleElement<PointListEntry>(list.entries, i, list.count);
}

bool appendPointList(PointListList& list, const Point3D* points, int count) {
    if (count < 0 || (count > 0 && !points) || list.count < 0) return false;
    if (list.count >= list.capacity || !list.entries) {
        // Room is added for ten more entries than are in use: a full list of 5 grows to 15.
        const int capacity = list.count + 10;
        if (!sizeHandleArray<PointListEntry>(list.entries, capacity)) return false;
        list.capacity = capacity;
    }
    // The new slot lies at index count, which pointListEntry would still reject, so it is
    // addressed directly.
    PointListEntry* e = handleData<PointListEntry>(list.entries) + list.count;
    *e = PointListEntry{};
    // Short lists get room for 40 points and longer ones exactly what they need: 3 points give 40,
    // 100 points give 100.
    e->capacity = std::max(40, count);
    e->points = newHandle(0);
    sizeHandleArray<Point3D>(e->points, e->capacity);
    Point3D* to = handleData<Point3D>(e->points);
    for (int k = 0; k < count; ++k) to[k] = points[k];
    e->count = count;
    ++list.count;
    return true;
}

// ------------------------------------------------------------------ edge angles

double edgeNormalAngleDeg(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // Without this case, 0 / 0 in the slope would be NaN.
    if (dx == 0.0 && dy == 0.0) return 90.0;
    // A vertical edge takes exactly +-90 degrees, so that -y gives 360 and not
    // a rounding residue near 0.
    const double t = dx == 0.0 ? (dy > 0.0 ? 90.0 : -90.0) : std::atan(dy / dx) * 57.29577951307855;
    double a;
    // atan covers only -90 to 90 degrees, so the signs of dx and dy choose the offset that brings
    // the direction into 0 to 360.
    if (dx >= 0 && dy >= 0)
        a = t;
    else if (dx < 0 && dy >= 0)
        a = t + 180.0;
    else if (dx < 0 && dy < 0)
        a = t + 180.0;
    else
        a = t + 360.0;
    a += 90.0;
    // The strict comparison keeps 360 itself. An edge along -y has direction 270 and gives 360,
    // while one from (0, 0) to (1, -1) has direction 315, reaches 405 and wraps to 45.
    if (a > 360.0) a -= 360.0;
    return a;
}
