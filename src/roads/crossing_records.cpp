/*
 * Builds, copies, measures and frees the records that make up a crossing: its sides, corner
 * chains, centre-line crossings and side points. Copying goes list by list and passes over a list
 * that already shares its storage with the source, since refilling it would overwrite what is
 * being read. The centre-line list keeps two sizes, the room allocated and a capacity that may be
 * larger, and its room grows towards that capacity as records are appended. calcBounds and
 * boundsMeet work as a pair: the first marks a box it could not get with four zeros, and the
 * second lets such a crossing through. The rectangle tests at the end do not use that box but go
 * through the outline's pieces.
 */
#include "roads/crossing_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "database/rect_tests.h"
#include "geometry/curve_segments.h"
#include "geometry/segment_pair_intersection.h"

namespace {

bool sameSideWords(const NetEdgeSide& a, const NetEdgeSide& b) {
    return a.index == b.index && a.id == b.id && a.kind == b.kind && a.flags == b.flags;
}

// True when both lists hold storage and it is the same: the same Handle, or
// two Handles whose data is the same block.
template <typename T>
bool shareStorage(const BoundedList<T>& a, const BoundedList<T>& b) {
    // Two lists without storage do not count as sharing, so assigning an empty list still goes
    // ahead and empties the target.
    return a._handle && b._handle && (a._handle == b._handle || a._handle->data == b._handle->data);
}

// The number of entries a copy takes from a list: its capacity, at most
// 9999; none without storage.
template <typename T>
std::int32_t copiedCapacity(const BoundedList<T>& list) {
    if (!list._handle || !list._handle->data || list._limit < 1) return 0;
    return list._limit < kMaxListElements ? list._limit : kMaxListElements;
}

// The entries of a list in use: its count, never more than its capacity;
// none without storage.
template <typename T>
std::int32_t usedCount(const BoundedList<T>& list) {
    if (!list._handle || !list._handle->data || list._count < 1 || list._limit < 1) return 0;
    return list._count < list._limit ? list._count : list._limit;
}

template <typename T>
void copyCountAndStep(BoundedList<T>& to, const BoundedList<T>& from, std::int32_t capacity) {
    // The count is held between 0 and the room the target really has: a count of 7 over 5 copied
    // entries becomes 5. Called last, because sizing the target may reset its count.
    std::int32_t n = from._count < 0 ? 0 : from._count;
    to._count = n < capacity ? n : capacity;
    to._delta = from._delta;
}

// Corner list: sized to the source's capacity, every corner assigned in turn.
void assignCorners(NumberedChainList& to, const NumberedChainList& from) {
    const std::int32_t n = copiedCapacity(from);
    to.setSize(n);
    if (n > 0) {
        NumberedChain* dst = handleData<NumberedChain>(to._handle);
        const NumberedChain* src = handleData<const NumberedChain>(from._handle);
        // Each corner is assigned, not copied as bytes, because it holds a chain with storage of
        // its own; a byte copy would leave two corners releasing the same block.
        for (std::int32_t i = 0; i < n; ++i) dst[i].assign(src[i]);
    }
    copyCountAndStep(to, from, n);
}

// Centre-line crossings: reset to the source's capacity with its room, every
// record of that room copied.
void assignEdgeRecords(EdgeList& to, const EdgeList& from) {
    const std::int32_t n = copiedCapacity(from);
    // Takes over both sizes of the source: a list with capacity 100 and room for 8 gives a target
    // of the same two sizes, not one cut down to 8. The step of -1 leaves the step alone here;
    // copyCountAndStep sets it afterwards.
    to.resetHolding(n > 0 ? from.capacity() : 0, n, -1);
    if (n > 0) {
        NetEdge* dst = handleData<NetEdge>(to._handle);
        const NetEdge* src = handleData<const NetEdge>(from._handle);
        for (std::int32_t i = 0; i < n; ++i) copyRoadLinkRecord(dst + i, src + i);
    }
    copyCountAndStep(to, from, n);
}

}  // namespace

// ------------------------------------------------------------------ NetEdge

bool ElementTraits<NetEdge>::sameKey(const NetEdge& a, const NetEdge& b) {
    // Two records are the same when they lie at the same place within the tolerance and join the
    // same two sides, in either order: A-B equals B-A.
    if (std::fabs(a.x - b.x) >= kTolerance || std::fabs(a.y - b.y) >= kTolerance) return false;
    return (sameSideWords(a.sideA, b.sideA) && sameSideWords(a.sideB, b.sideB)) ||
           (sameSideWords(a.sideA, b.sideB) && sameSideWords(a.sideB, b.sideA));
}

bool EdgeList::reset(std::int32_t capacity, std::int32_t step) {
    return resetHolding(capacity, capacity, step);
}

// `capacity` is how far the list may grow and `entries` how much of that gets memory now.
bool EdgeList::resetHolding(std::int32_t capacity, std::int32_t entries, std::int32_t step) {
    if (capacity > kMaxListElements - 1) capacity = kMaxListElements;
    if (capacity < 0) capacity = 0;
    // At least one record and never more than the capacity: with capacity 50, entries of 0 give
    // room for 1 and entries of 80 give room for 50.
    const std::int32_t room = std::clamp(entries, 1, std::max(capacity, 1));
    // With the capacity unchanged the block is used again; only the count goes back to 0, and the
    // room is enlarged if needed.
    if (capacity == this->capacity() && hasStorage()) {
        _count = 0;
        return makeRoom(room);
    }
    // The old block goes before the new one is asked for, so a failed allocation leaves an empty
    // list, not the old contents.
    release();
    if (capacity == 0) return true;
    if (step != -1) setDelta(step);
    // Empty records are all zero, which is what a new Handle holds.
    _handle = newHandle(static_cast<std::int32_t>(room * static_cast<std::int32_t>(sizeof(NetEdge))));
    if (!_handle || !_handle->data) {
        disposeHandle(_handle);
        return false;
    }
    _limit = room;
    // Kept only when it is larger than the room; 0 means that the room is the whole capacity.
    // Capacity 100 with room 8 stores 100, with room 100 it stores 0.
    _storedCapacity = capacity > room ? capacity : 0;
    _count = 0;
    return true;
}

// Never shrinks and never goes past the capacity. The list must have storage already, since the
// old block is read below; both callers check this first.
bool EdgeList::makeRoom(std::int32_t n) {
    n = std::min(n, capacity());
    if (n <= _limit) return true;
    Handle grown = newHandle(static_cast<std::int32_t>(n * static_cast<std::int32_t>(sizeof(NetEdge))));
    if (!grown || !grown->data) {
        disposeHandle(grown);
        return false;
    }
    // The whole old room is copied, not just the records in use. The old block is disposed of only
    // afterwards, so a failed allocation above leaves the list intact.
    std::memcpy(grown->data, _handle->data, static_cast<std::size_t>(_limit) * sizeof(NetEdge));
    disposeHandle(_handle);
    _handle = grown;
    _limit = n;
    return true;
}

// With capacity 10 and room 4 the room goes from 4 to 8 and then to 10, as makeRoom cuts 16 down.
// A list full to its capacity skips this and leaves the decision to the base append.
bool EdgeList::append(const NetEdge& record) {
    // Room doubles on the way to the capacity, as a vector's would.
    if (hasStorage() && _count >= _limit && _count < capacity() && !makeRoom(std::max(_count + 1, 2 * _limit)))
        return false;
    return BoundedDynList<NetEdge>::append(record);
}

EdgeList& EdgeList::assign(const EdgeList& other) {
    if (this == &other || shareStorage(*this, other)) return *this;
    BoundedDynList<NetEdge>::assign(other);
    // Set after the base assign, because _limit is then the room this list really got. A source
    // that may grow further passes that larger capacity on.
    _storedCapacity = hasStorage() && other.capacity() > _limit ? other.capacity() : 0;
    return *this;
}

// ------------------------------------------------------------------ NumberedChain

NumberedChain::NumberedChain(const NumberedChain& source) : value(source.value), chain(source.chain) {}

NumberedChain& NumberedChain::operator=(const NumberedChain& source) {
    assign(source);
    return *this;
}

void NumberedChain::assign(const NumberedChain& source) {
    if (this == &source) return;
    value = source.value;
    chain.assign(source.chain);
}

// Adds one curve to the end of the chain. When no curve can be made from the template, the chain
// stays as it was and the result is false.
bool NumberedChain::create(const Point3D& start, const Point3D& end, const CurveSegment& templateSegment,
                           bool forward, bool fillet) {
    CurveSegment piece;
    if (!makeCurveSegment(piece, start, end, templateSegment, forward)) return false;
    // Added to the bits already in the tag, so the ones set while the curve was made are kept.
    if (fillet) piece.tag |= CornerCurveFlag::Fillet;
    // The chain's append refuses without storage and grows a full chain by
    // its step, never past 9999 curves.
    return chain.append(piece);
}

// ------------------------------------------------------------------ DBCrossing

DBCrossing::DBCrossing() : header(emptyItemHeader()), props(emptyPropertyBlock()) {
    header.kind = Kind::Crossing;
}

DBCrossing::~DBCrossing() {
    sidePoints.release();
    centerPoints.release();
    corners.release();  // destroys every corner, releasing its chain, then the list
    segmentList.release();
}

void DBCrossing::assign(const DBCrossing& source) {
    if (this == &source) return;
    header = source.header;
    ext = source.ext;
    props = source.props;

    // Each list is checked by itself, since two crossings may share some blocks and not others.
    if (!shareStorage(segmentList, source.segmentList)) segmentList.assign(source.segmentList);
    if (!shareStorage(corners, source.corners)) assignCorners(corners, source.corners);
    if (!shareStorage(centerPoints, source.centerPoints)) assignEdgeRecords(centerPoints, source.centerPoints);
    if (!shareStorage(sidePoints, source.sidePoints)) sidePoints.assign(source.sidePoints);

    sparePoint = source.sparePoint;
    for (int i = 0; i < 4; ++i) bounds[i] = source.bounds[i];
    level = source.level;
}

// Also sets the growth steps to 0. The header, properties, bounds and level are left alone.
bool DBCrossing::clearLists() {
    sidePoints.release();
    centerPoints.release();
    corners.release();
    segmentList.release();
    sidePoints.setDelta(0);
    centerPoints.setDelta(0);
    corners.setDelta(0);
    segmentList.setDelta(0);
    return true;
}

bool DBCrossing::listsHaveStorage() const {
    return segmentList.hasStorage() && corners.hasStorage() && centerPoints.hasStorage() &&
           sidePoints.hasStorage();
}

// Does nothing, without a report, unless both crossings have storage in all four lists.
void DBCrossing::copyPropertiesTo(DBCrossing& other) const {
    if (this != &other && listsHaveStorage() && other.listsHaveStorage()) other.props = props;
}

bool DBCrossing::calcBounds() {
    // Starts as an inside-out box, so the first point replaces all four values. fmin and fmax pass
    // over a NaN coordinate when the other value is a number.
    double minX = kHugeValue, minY = kHugeValue, maxX = -kHugeValue, maxY = -kHugeValue;
    const std::int32_t n = usedCount(segmentList);
    const CrossingSide* sides = n > 0 ? handleData<const CrossingSide>(segmentList._handle) : nullptr;
    for (std::int32_t i = 0; i < n; ++i) {
        const Point3D* groups[2] = {sides[i].laneEnds, sides[i].cutPoints};
        for (const Point3D* points : groups) {
            for (int k = 0; k < 3; ++k) {
                minX = std::fmin(minX, points[k].x);
                minY = std::fmin(minY, points[k].y);
                maxX = std::fmax(maxX, points[k].x);
                maxY = std::fmax(maxY, points[k].y);
            }
        }
    }
    // The corner chains: a rounded corner's arc may reach beyond the points
    // of the sides.
    const std::int32_t nCorners = usedCount(corners);
    const NumberedChain* chains = nCorners > 0 ? handleData<const NumberedChain>(corners._handle) : nullptr;
    for (std::int32_t i = 0; i < nCorners; ++i) {
        Point2D lower, upper;
        if (!chains[i].chain.getBox(lower, upper)) {
            // Four zeros are what boundsMeet reads as unset, so a crossing whose box failed is not
            // left out of a search.
            for (double& b : bounds) b = 0.0;
            return false;
        }
        minX = std::fmin(minX, lower.x);
        minY = std::fmin(minY, lower.y);
        maxX = std::fmax(maxX, upper.x);
        maxY = std::fmax(maxY, upper.y);
    }
    // Without sides and corners the box is still inside out here and the result is true;
    // boundsMeet sees that minimum exceeds maximum and lets the crossing through.
    bounds[0] = minX;
    bounds[1] = minY;
    bounds[2] = maxX;
    bounds[3] = maxY;
    return true;
}

// A coarse test that answers true in doubt. Boxes that just touch also meet: with bounds up to x =
// 10, a rectangle starting at 10 is accepted.
bool DBCrossing::boundsMeet(double minX, double minY, double maxX, double maxY) const {
    const bool unset = bounds[0] == 0.0 && bounds[1] == 0.0 && bounds[2] == 0.0 && bounds[3] == 0.0;
    // Written so that a NaN bound counts as unset too.
    const bool box = bounds[0] <= bounds[2] && bounds[1] <= bounds[3];
    if (unset || !box) return true;
    return !(bounds[0] > maxX + kTolerance || bounds[2] < minX - kTolerance || bounds[1] > maxY + kTolerance ||
             bounds[3] < minY - kTolerance);
}

void resetListFields(DBCrossing& crossing) {
    resetListFields(crossing.segmentList);
    resetListFields(crossing.corners);
    resetListFields(crossing.centerPoints);
    resetListFields(crossing.sidePoints);
}

// Builds in place, so the memory must not hold live crossings: their lists would be overwritten
// without being released.
void constructEmptyCrossings(DBCrossing* first, int n) {
    if (!first) return;
    for (int i = 0; i < n; ++i) new (first + i) DBCrossing();
}

// Releases what the crossings own but not the memory they lie in, which stays with the caller.
void destroyCrossings(DBCrossing* first, int n) {
    if (!first) return;
    for (int i = 0; i < n; ++i) first[i].~DBCrossing();
}

// ------------------------------------------------------------------ rectangle tests

bool crossingElementInRect(const CrossingSide& element, double x1, double y1, double x2, double y2) {
    return segmentInRect(element.cutPoints[1], element.cutPoints[2], x1, y1, x2, y2);
}

// True at the first outline piece that passes. The area within the outline is not tested, only the
// side lines and the corner curves.
bool crossingInRect(const DBCrossing& crossing, double x1, double y1, double x2, double y2) {
    const std::int32_t nSides = usedCount(crossing.segmentList);
    const CrossingSide* sides = nSides > 0 ? handleData<const CrossingSide>(crossing.segmentList._handle)
                                           : nullptr;
    for (std::int32_t i = 0; i < nSides; ++i)
        if (crossingElementInRect(sides[i], x1, y1, x2, y2)) return true;

    const std::int32_t nCorners = usedCount(crossing.corners);
    const NumberedChain* corners = nCorners > 0 ? handleData<const NumberedChain>(crossing.corners._handle)
                                                : nullptr;
    for (std::int32_t i = 0; i < nCorners; ++i) {
        const CurveSegmentList& chain = corners[i].chain;
        for (int k = 0; k < chain.count(); ++k) {
            const CurveSegment* piece = chain.at(k);
            if (piece && inRect(*piece, x1, y1, x2, y2)) return true;
        }
    }
    return false;
}
