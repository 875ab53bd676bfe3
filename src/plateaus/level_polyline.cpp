/*
 * Stores closed outlines in Handles, keeps lists of them and compares them as polygons. Assigning
 * a LevelPolyline copies only the Handle values, so append and replaceEntry go through ownCopy to
 * give the list its own points, while setEntry and getEntry share Handles with the caller. Freeing
 * an outline takes two calls, release for the points and releaseEdgeArrays for the edge data, and
 * releaseEntries makes both. The comparisons drop the closing point of each ring before
 * classifyPolygonPair sees it.
 */
#include "plateaus/level_polyline.h"

#include <algorithm>
#include <cstring>

#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/polygon_boolean.h"

namespace {

int32_t bytesOf(int64_t n, size_t size) { return static_cast<int32_t>(n * static_cast<int64_t>(size)); }

// Grows (or makes) the Handle to hold n elements of the given size.
void sizeHandle(Handle& h, int64_t n, size_t size) {
    if (!h)
        h = newHandle(bytesOf(n, size));
    else
        setHandleSize(h, bytesOf(n, size));
}

}  // namespace

// ---------------------------------------------------------------------------
// LevelPolyline.

void LevelPolyline::release() {
    // The -1 marks a released outline; appendPoint and ownCopy turn it into 0 before they count on
    // from it.
    count = -1;
    kind = kLevelPolylineNoKind;
    level = kHugeValue;
    disposeHandle(points);
    edgeCount = 0;
}

void LevelPolyline::clear() {
    count = 0;
    kind = kLevelPolylineNoKind;
    level = kHugeValue;
    if (points) setHandleSize(points, 0);
    // This alone makes the edge getters return false; the edge Handles stay allocated until
    // releaseEdgeArrays.
    edgeCount = 0;
}

void LevelPolyline::appendPoint(const Point3D& p) {
    if (count < 0) count = 0;
    sizeHandle(points, count + 1, sizeof(Point3D));
    handleData<Point3D>(points)[count++] = p;
}

void LevelPolyline::setPoint(const Point3D& p, int32_t i) {
    if (i < 0) return;
    // Holds for a released outline too: with count -1, index 0 takes this branch and the Handle is
    // made for one point.
    if (i >= count) {
        sizeHandle(points, i + 1, sizeof(Point3D));
        count = i + 1;
    }
    handleData<Point3D>(points)[i] = p;
}

bool LevelPolyline::getPoint(Point3D& p, int32_t i) const {
    if (i < 0 || i >= count || !points) return false;
    p = pointData()[i];
    return true;
}

int LevelPolyline::containsPoint(const Point3D& p) const { return pointInPolygon(toPoint2D(p), points, count); }

bool LevelPolyline::getEdgeLinks(int32_t& outline, int32_t& point, int32_t i) const {
    if (i < 0 || i >= edgeCount || !edgeOutline || !edgePoint) return false;
    outline = handleData<int32_t>(edgeOutline)[i];
    point = handleData<int32_t>(edgePoint)[i];
    return true;
}

bool LevelPolyline::getEdgePair(int32_t i, double& angle) const {
    if (i < 0 || i >= edgeCount || !edgeAngle) return false;
    angle = handleData<double>(edgeAngle)[i];
    return true;
}

void LevelPolyline::setEdgeFlag(int32_t i, uint8_t b) {
    if (i < 0) return;
    // The resize also shrinks: writing flag 2 after flag 5 would leave 3 bytes and lose flags 3 to
    // 5, hence the ascending order.
    sizeHandle(edgeFlag, i + 1, 1);
    handleData<uint8_t>(edgeFlag)[i] = b;
}

bool LevelPolyline::getEdgeFlag(int32_t i, uint8_t& b) const {
    // Only the flags written so far exist: the array is as long as the
    // highest edge written plus one.
    if (i < 0 || i >= edgeCount || !edgeFlag || i >= getHandleSize(edgeFlag)) return false;
    b = handleData<uint8_t>(edgeFlag)[i];
    return true;
}

void LevelPolyline::initEdgeArrays() {
    // The four Handles are overwritten, not disposed, so an outline that already has edge arrays
    // needs releaseEdgeArrays first.
    edgeCount = 0;
    edgeOutline = newHandle(0);
    edgePoint = newHandle(0);
    edgeAngle = newHandle(0);
    edgeFlag = newHandle(0);
}

void LevelPolyline::appendEdgeSource(int32_t outline, int32_t point, double angle) {
    // The three source arrays grow in step with edgeCount. The flag array does not, which is why
    // getEdgeFlag also checks that array's own size.
    const int32_t n = edgeCount + 1;
    sizeHandle(edgeOutline, n, sizeof(int32_t));
    sizeHandle(edgePoint, n, sizeof(int32_t));
    sizeHandle(edgeAngle, n, sizeof(double));
    handleData<int32_t>(edgeOutline)[edgeCount] = outline;
    handleData<int32_t>(edgePoint)[edgeCount] = point;
    handleData<double>(edgeAngle)[edgeCount] = angle;
    edgeCount = n;
}

void LevelPolyline::releaseEdgeArrays() {
    edgeCount = 0;
    disposeHandle(edgeOutline);
    disposeHandle(edgePoint);
    disposeHandle(edgeAngle);
    disposeHandle(edgeFlag);
}

// ---------------------------------------------------------------------------
// LevelPolylineList.

void LevelPolylineList::initInPlace() {
    // Placement new builds the array without destroying what was there, so storage the list
    // already held would be lost.
    new (&storage_) DDynArray<LevelPolyline>();
    storage_.resize(1);
    count_ = 0;
}

void LevelPolylineList::reset() {
    // The entries' Handles are not freed here; clear calls releaseEntries first, while the count
    // still says how many there are.
    count_ = 0;
    storage_.setCount(0);
    if (storage_._data.data && storage_._limit == 1) return;
    storage_.release();
    storage_.resize(1);
}

void LevelPolylineList::releaseEntries() {
    lock();
    // A list already released has count -1, so the loop does not run.
    for (int32_t i = 0; i < count_; ++i) {
        at(i).releaseEdgeArrays();
        at(i).release();
    }
    unlock();
}

void LevelPolylineList::clear() {
    releaseEntries();
    reset();
}

void LevelPolylineList::release() {
    releaseEntries();
    storage_.release();
    storage_.setCount(0);
    count_ = -1;
}

Handle copyPointHandle(const LevelPolyline& source) {
    // A released outline or one without points counts as zero points here, so nothing is read from
    // its Handle.
    const int32_t n = source.count > 0 && source.points ? source.count : 0;
    Handle h = newHandle(bytesOf(n, sizeof(Point3D)));
    if (n > 0) std::memcpy(h->data, source.points->data, static_cast<size_t>(bytesOf(n, sizeof(Point3D))));
    return h;
}

namespace {

LevelPolyline ownCopy(const LevelPolyline& entry) {
    // The edge fields keep their defaults, so the copy has no edges and shares no Handle with the
    // entry.
    LevelPolyline copy;
    copy.count = entry.count < 0 ? 0 : entry.count;
    copy.kind = entry.kind;
    copy.tag = entry.tag;
    copy.level = entry.level;
    copy.points = copyPointHandle(entry);
    return copy;
}

}  // namespace

bool LevelPolylineList::append(const LevelPolyline& entry) {
    if (count_ < 0) count_ = 0;
    if (count_ >= kMaxArrayElements) return false;
    // Grow in doubling steps: the capacity the list reports is always the
    // count, the storage behind it may be larger.
    if (count_ + 1 > storage_._limit) {
        // Below 8 entries room is taken for one more; from 8 on the count is doubled, so 8 asks
        // for 16 and 20 for 40.
        const int32_t want = count_ < 8 ? count_ + 1 : std::min<int32_t>(kMaxArrayElements, count_ * 2);
        if (!storage_.resize(want)) return false;
    }
    storage_.setCount(count_ + 1);
    at(count_) = ownCopy(entry);
    ++count_;
    return true;
}

void LevelPolylineList::setEntry(const LevelPolyline& entry, int32_t i) {
    if (i < 0 || i >= count_) return;
    // The Handles entry i held are overwritten without being freed; the caller has to keep or
    // release them.
    at(i) = entry;
}

void LevelPolylineList::replaceEntry(const LevelPolyline& entry, int32_t i) {
    if (i < 0 || i >= count_) return;
    // Copied before entry i is released, because the argument may share its Handles, as a flat
    // copy from getEntry does.
    LevelPolyline copy = ownCopy(entry);
    at(i).releaseEdgeArrays();
    at(i).release();
    at(i) = copy;
}

bool LevelPolylineList::getEntry(LevelPolyline& out, int32_t i) const {
    if (i < 0 || i >= count_) return false;
    out = at(i);
    return true;
}

// ---------------------------------------------------------------------------
// Relations.

void levelPolylineRing(const LevelPolyline& poly, PointBuffer& ring) {
    ring.clear();
    // A closed square has count 5 and gives 4 ring points; counts of 1, 0 or -1 leave the ring
    // empty.
    const int32_t n = poly.count - 1;
    if (n < 1 || !poly.points) return;
    ring.reserve(n);
    for (int32_t i = 0; i < n; ++i) ring.append(poly.pointData()[i]);
}

int classifyPointRings(const Point3D* pointsA, int32_t countA, const Point3D* pointsB, int32_t countB) {
    PointBuffer a, b;
    a.init();
    b.init();
    for (int32_t i = 0; i + 1 < countA; ++i) a.append(pointsA[i]);
    for (int32_t i = 0; i + 1 < countB; ++i) b.append(pointsB[i]);
    const int code = static_cast<int>(classifyPolygonPair(a, b));
    a.release();
    b.release();
    return code;
}

int classifyLevelPolylines(const LevelPolyline& a, const LevelPolyline& b) {
    // The count is passed as 0 when there is no point Handle, so the copy loops never read through
    // a missing array.
    return classifyPointRings(a.pointData(), a.points ? a.count : 0, b.pointData(), b.points ? b.count : 0);
}

bool isInsideOrCoincident(const LevelPolyline& a, const LevelPolyline& b) {
    const int code = classifyLevelPolylines(a, b);
    return code == static_cast<int>(PolygonRelation::kEqual) ||
           code == static_cast<int>(PolygonRelation::kFirstInside);
}
