/*
 * Holds a growing set of geometric elements, answers whether a point lies in one of them and emits
 * sample vertices along them. The builders create elements and pass them to add(), which owns
 * them, widens the common box and records which circles and bands overlap. Outline walks use those
 * recorded pairs to drop samples that lie inside an overlapping partner; primary walks deliver
 * everything. Point queries go through a grid index that is built on first use and discarded
 * whenever add() or clear() changes the set. Pairs and index both refer to elements by position,
 * so positions must stay stable while the set is filled.
 */
#include "terrain/feature_geometry_set.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "records/contour_line.h"
#include "geometry/curve_segments.h"
#include "geometry/segment_pair_intersection.h"
#include "roads/chain_runs.h"
#include "terrain/contour_band.h"
#include "terrain/surface_elements.h"

namespace {

// The element table and the pair list both start with room for five entries and grow in steps of
// five.
constexpr int32_t kFirstSlots = 5;
constexpr int32_t kSlotStep = 5;
constexpr int32_t kFirstPairs = 5;
constexpr int32_t kPairStep = 5;
constexpr int32_t kWalkListSize = 5;

// Distance from a plan point to a band's centre segment.
double distanceToCentre(const BandElement& band, const Point3D& p) {
    double x = p.x, y = p.y;
    return distanceTo(band.centre, x, y);
}

// True when the two centre segments share a point lying on both.
bool centresCross(const BandElement& a, const BandElement& b) {
    SegmentCrossing crossing;
    crossing.first = a.centre;
    crossing.second = b.centre;
    // Only the first reported crossing is examined, and its on-segment flag must be set for both
    // segments.
    return intersectItems(crossing) > 0 && (crossing.points[0].first.flags & kContactOnSegment) &&
           (crossing.points[0].second.flags & kContactOnSegment);
}

// Brings the walk's list back to exactly kWalkListSize empty records.
bool emptyWalkList(SampleVertexList& list) {
    // A list still at its usual limit is reused as it stands; one that grew for a large element is
    // released, so its storage is not carried through the rest of the walk.
    if (list.hasStorage() && list._limit == kWalkListSize) {
        list._count = 0;
        return true;
    }
    list.release();
    if (!list.setSize(kWalkListSize, kWalkListSize)) return false;
    list._count = 0;
    return true;
}

}  // namespace

// ---- overlap ------------------------------------------------------------------------------------

double elementReach(const GeometryElement& element) {
    // The distance an element extends from its centre point or centre segment: the radius for a
    // circle, the full width value for a band. Other types have no reach here.
    switch (element.typeCode()) {
    case ElementType::Circle:
        return static_cast<const CircleElement&>(element).circle.radius;
    case ElementType::Band:
        return static_cast<const BandElement&>(element).width;
    default:
        return 0.0;
    }
}

double elementDistance(const GeometryElement& older, const GeometryElement& newer) {
    const ElementType a = older.typeCode(), b = newer.typeCode();
    if (a == ElementType::Circle && b == ElementType::Circle) {
        const Point3D& p = static_cast<const CircleElement&>(older).circle.centre;
        const Point3D& q = static_cast<const CircleElement&>(newer).circle.centre;
        // Distances are taken in plan; z plays no part in whether elements overlap.
        return std::hypot(p.x - q.x, p.y - q.y);
    }
    if (a == ElementType::Circle && b == ElementType::Band)
        return distanceToCentre(static_cast<const BandElement&>(newer),
                                static_cast<const CircleElement&>(older).circle.centre);
    if (a == ElementType::Band && b == ElementType::Circle)
        return distanceToCentre(static_cast<const BandElement&>(older),
                                static_cast<const CircleElement&>(newer).circle.centre);
    if (a == ElementType::Band && b == ElementType::Band) {
        const auto& o = static_cast<const BandElement&>(older);
        const auto& n = static_cast<const BandElement&>(newer);
        // Crossing centre segments have distance zero, although their end points may lie far from
        // each other.
        if (centresCross(o, n)) return 0.0;
        return std::fmin(distanceToCentre(n, o.centre.start), distanceToCentre(n, o.centre.end));
    }
    // Any other combination counts as too far apart to matter.
    return kHugeValue;
}

bool elementsInteract(const GeometryElement& older, const GeometryElement& newer) {
    const auto hasReach = [](ElementType t) { return t == ElementType::Circle || t == ElementType::Band; };
    if (!hasReach(older.typeCode()) || !hasReach(newer.typeCode())) return false;
    // Strict, so elements that merely touch do not interact. A circle of radius 3 and a band of
    // width 2 interact at distance 4 (5 > 4) but not at distance 5.
    return elementReach(older) + elementReach(newer) > elementDistance(older, newer);
}

// ---- the set ------------------------------------------------------------------------------------

FeatureGeometrySet::FeatureGeometrySet() = default;

FeatureGeometrySet::~FeatureGeometrySet() {
    pairs_.release();
    elements_.clear();
}

// Gives an empty table and pair list their first room. ready_ is set last, so a pair list that
// cannot be allocated does not mark the set as ready.
bool FeatureGeometrySet::prepare() {
    elements_.clear();
    elements_.reserve(kFirstSlots);
    // capacity_ is the set's own limit, which add() checks and raises in steps; the vector's real
    // capacity may differ.
    capacity_ = kFirstSlots;
    growthStep_ = kSlotStep;
    if (!pairs_.setLimit(kFirstPairs, kPairStep)) return false;
    pairs_.setCount(0);
    ready_ = true;
    return true;
}

// Every step runs even when the pair list reports failure, so the elements, box and flags are
// reset in any case and only the return value tells. The index goes too, because it stores
// positions in the emptied table.
bool FeatureGeometrySet::clear() {
    reach_.valid = false;
    elements_.clear();
    elements_.shrink_to_fit();
    capacity_ = 0;
    const bool ok = pairs_.setLimit(0);
    pairs_.setCount(0);
    resetBox();
    ready_ = false;
    return ok;
}

// The box starts inside out, so the first element replaces all four bounds: one spanning 2 to 5 in
// x sets minX_ to 2 and maxX_ to 5. An empty set therefore reports a minimum above its maximum.
void FeatureGeometrySet::resetBox() {
    minX_ = minY_ = kHugeValue;
    maxX_ = maxY_ = -kHugeValue;
}

void FeatureGeometrySet::getBox(double& minX, double& minY, double& maxX, double& maxY) const {
    minX = minX_;
    minY = minY_;
    maxX = maxX_;
    maxY = maxY_;
}

// Null for a position outside the table; deliverSamples relies on this when it asks for partner
// -1.
const GeometryElement* FeatureGeometrySet::element(int32_t i) const {
    return i >= 0 && i < elementCount() ? elements_[static_cast<size_t>(i)].get() : nullptr;
}

IndexPair FeatureGeometrySet::pair(int32_t i) const {
    // An index outside the list yields a pair of -1, which names no element.
    if (i < 0 || i >= pairs_._count) return IndexPair{-1, -1};
    return *pairs_.elementAt(i);
}

// Matches the two positions in either order and returns the place in the pair list, or -1 when the
// elements were not recorded as overlapping.
int32_t FeatureGeometrySet::findPair(int32_t a, int32_t b) const {
    for (int32_t i = 0; i < pairs_._count; ++i) {
        const IndexPair& p = *pairs_.elementAt(i);
        if ((p.newer == a && p.older == b) || (p.newer == b && p.older == a)) return i;
    }
    return -1;
}

// ---- builders -----------------------------------------------------------------------------------

void FeatureGeometrySet::addCircle(double x, double y, double z, double radius) {
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones. The other builders test their widths, steps and radii the same way.
    if (!(radius > 0.0) || !makeReady()) return;
    auto e = std::make_unique<CircleElement>();
    e->init(Point3D{x, y, z}, radius);
    add(std::move(e));
}

void FeatureGeometrySet::addPolygon(double x, double y, double z, Handle points, int32_t count) {
    if (!points || count <= 3 || !makeReady()) return;
    auto e = std::make_unique<PolygonElement>();
    e->init(Point3D{x, y, z}, points, count);
    add(std::move(e));
}

// Makes one band per pair of consecutive points, so four points give three bands. Each band is a
// separate element, and neighbours that overlap are recorded as pairs like any others.
void FeatureGeometrySet::addBandPath(Handle points, int32_t count, double width) {
    if (!points || count < 2 || !(width > 0.0) || !makeReady()) return;
    // Only the points the Handle really holds are read.
    const int64_t held = getHandleSize(points) / static_cast<int64_t>(sizeof(Point3D));
    if (count > held) count = static_cast<int32_t>(held);
    for (int32_t i = 0; i + 1 < count; ++i) {
        // The data pointer is fetched anew on every pass and so is never held across add(), which
        // can allocate memory.
        const auto* p = handleData<Point3D>(points);
        auto e = std::make_unique<BandElement>();
        e->init(p[i], p[i + 1], width);
        add(std::move(e));
    }
}

void FeatureGeometrySet::addContourChanges(const ContourLine& unedited, const ContourLine& edited, double width,
                                           double step) {
    if (!(width > 0.0) || !(step > 0.0) || !makeReady()) return;
    DDynArray<ContourChange> changes;
    // When the search for changes fails, nothing is added; otherwise each change becomes an
    // element of its own.
    if (!findContourChanges(unedited, edited, changes)) return;
    for (int32_t i = 0; i < changes._count; ++i) {
        auto e = std::make_unique<ContourBandElement>();
        e->init(unedited, edited, *changes.elementAt(i), width, step);
        add(std::move(e));
    }
}

void FeatureGeometrySet::addPointPair(const PointItem& unedited, const PointItem& moved, double radius) {
    if (!(radius > 0.0) || !makeReady()) return;
    auto e = std::make_unique<PointPairElement>();
    e->init(unedited, moved, radius);
    add(std::move(e));
}

// Takes ownership in every case: a refused element is destroyed with the parameter. On success the
// new element's position is the count from before the call.
bool FeatureGeometrySet::add(std::unique_ptr<GeometryElement> element) {
    if (!element || !makeReady()) return false;
    const int32_t count = elementCount();
    if (count >= capacity_) {
        // The table grows to count + 1 rounded up to its step, never past
        // kMaxElements; without a step, or full at that size, it refuses.
        if (capacity_ >= kMaxElements || growthStep_ <= 0) return false;
        // With five elements and a step of 5 this gives (5 + 1 + 5 - 1) / 5 * 5 = 10.
        int32_t grown = (count + 1 + growthStep_ - 1) / growthStep_ * growthStep_;
        if (grown > kMaxElements) grown = kMaxElements;
        elements_.reserve(static_cast<size_t>(grown));
        capacity_ = grown;
    }
    double minX, minY, maxX, maxY;
    element->getBox(minX, minY, maxX, maxY);
    // The bounds are tested independently because, with the box still inside out, a single element
    // must be able to move both the minimum and the maximum.
    if (minX < minX_) minX_ = minX;
    if (minY < minY_) minY_ = minY;
    if (maxX > maxX_) maxX_ = maxX;
    if (maxY > maxY_) maxY_ = maxY;
    elements_.push_back(std::move(element));
    reach_.valid = false;
    // Runs after push_back, since recordPairs reads the new element from the table.
    recordPairs(count);
    return true;
}

// Compares the new element with all earlier ones. As this happens once per element, each
// overlapping pair is stored once, with newer always the higher position.
void FeatureGeometrySet::recordPairs(int32_t newIndex) {
    const GeometryElement& added = *elements_[static_cast<size_t>(newIndex)];
    for (int32_t j = 0; j < newIndex; ++j) {
        const GeometryElement* older = elements_[static_cast<size_t>(j)].get();
        if (!older || !elementsInteract(*older, added)) continue;
        // A pair list that cannot grow records no further pairs of this
        // element; its outline then keeps samples the filter would drop.
        if (!pairs_.append(IndexPair{newIndex, j})) return;
    }
}

// ---- walks --------------------------------------------------------------------------------------

void FeatureGeometrySet::emitPrimarySamples(double step, SampleVertexCallback callback, void* context) {
    walk(false, step, callback, context);
}

void FeatureGeometrySet::emitOutlineSamples(double step, SampleVertexCallback callback, void* context) {
    walk(true, step, callback, context);
}

void FeatureGeometrySet::walk(bool outline, double step, SampleVertexCallback callback, void* context) {
    // One list serves every element and is kept small between elements.
    SampleVertexList list;
    for (int32_t i = 0; i < elementCount(); ++i) {
        GeometryElement* e = elements_[static_cast<size_t>(i)].get();
        // If the small list cannot be allocated, this element is skipped and the walk goes on with
        // the next.
        if (!e || !emptyWalkList(list)) continue;
        const int n = outline ? e->emitOutline(step, list) : e->emitPrimary(step, list);
        if (n > 0) deliverSamples(outline, i, list, callback, context);
    }
    list.release();
}

// Returns the number of samples left after filtering, or -1 for a bad position or a list without
// storage. The list is modified in place, so the caller must not expect its original samples
// afterwards.
int FeatureGeometrySet::deliverSamples(bool filter, int32_t index, SampleVertexList& list,
                                       SampleVertexCallback callback, void* context) {
    if (index < 0 || index >= elementCount() || !list.hasStorage()) return -1;
    if (filter && pairs_._count > 0) {
        // The pair list must not grow while it is read.
        pairs_.lock();
        for (int32_t k = 0; k < pairs_._count; ++k) {
            const IndexPair p = *pairs_.elementAt(k);
            // Finds the other member of the pair; a pair that does not involve this element gives
            // -1, for which element() returns null, and is passed over.
            const int32_t partner = p.newer == index ? p.older : (p.older == index ? p.newer : -1);
            const GeometryElement* other = element(partner);
            if (!other) continue;
            // The samples the partner contains go; the others keep their order.
            int32_t kept = 0;
            for (int32_t s = 0; s < list._count; ++s) {
                // The sample is copied first, then written back at kept, which never exceeds s, so
                // no unread sample is overwritten. Of three samples with the second inside the
                // partner, the first and third remain and the count becomes 2. The next partner
                // then sees only those.
                const SampleVertex v = *list.elementAt(s);
                if (!other->contains(v.position.x, v.position.y, v.position.z)) *list.elementAt(kept++) = v;
            }
            list._count = kept;
        }
        pairs_.unlock();
    }
    // Samples are handed over only after the pair list is unlocked. Without a callback they are
    // merely counted.
    if (callback)
        for (int32_t s = 0; s < list._count; ++s) callback(*list.elementAt(s), context);
    return list._count;
}

// The surface builds ask once for every constraint of the model, so the
// question goes only to the elements whose reach box holds the point: those
// of the point's cell, and those without a box. Every element that can
// contain the point is asked, so the answer is that of asking them all.
int FeatureGeometrySet::containsPoint(double x, double y, double z) const {
    // The index is built on demand inside a const method, so the first query after a change writes
    // to reach_. Threads querying together need it built beforehand.
    if (!reach_.valid) buildReachIndex();
    const ReachIndex& r = reach_;
    for (int32_t i : r.everywhere)
        if (elements_[static_cast<size_t>(i)]->contains(x, y, z)) return 1;
    // Without boxed elements there is no grid and cellStart is empty, so the lookup must stop
    // here. The negated range test also turns away NaN coordinates before they reach cellOf.
    if (r.columns == 0 || !(x >= r.minX && x <= r.maxX && y >= r.minY && y <= r.maxY)) return 0;
    const int32_t cell = r.cellOf(y, r.minY, r.cellHeight, r.rows) * r.columns +
                         r.cellOf(x, r.minX, r.cellWidth, r.columns);
    // The cell's elements occupy cellElements from its own start up to the start of the next cell.
    for (int32_t k = r.cellStart[static_cast<size_t>(cell)]; k < r.cellStart[static_cast<size_t>(cell) + 1];
         ++k)
        if (elements_[static_cast<size_t>(r.cellElements[static_cast<size_t>(k)])]->contains(x, y, z)) return 1;
    return 0;
}

// The cell of a coordinate within the grid's span; the same function places
// the boxes, so a point inside a box falls in one of the box's cells.
int32_t FeatureGeometrySet::ReachIndex::cellOf(double v, double low, double size, int32_t n) const {
    const double c = std::floor((v - low) / size);
    // Clamping comes before the cast, so no value outside the int32_t range is converted. It also
    // puts the upper edge in the last cell: with low 0, size 2.5 and four cells, 10 gives floor 4
    // and is held to 3, while 6 gives 2.
    if (!(c > 0.0)) return 0;
    return c >= n - 1 ? n - 1 : static_cast<int32_t>(c);
}

void FeatureGeometrySet::buildReachIndex() const {
    ReachIndex& r = reach_;
    r = ReachIndex{};
    // Set before the early return below, so that a set with no boxed elements is not indexed again
    // on every query.
    r.valid = true;
    struct Boxed {
        int32_t index;
        double minX, minY, maxX, maxY;
    };
    std::vector<Boxed> boxed;
    for (int32_t i = 0; i < elementCount(); ++i) {
        const GeometryElement* e = elements_[static_cast<size_t>(i)].get();
        if (!e) continue;
        Boxed b{i, 0.0, 0.0, 0.0, 0.0};
        // Only finite boxes with ordered bounds can be placed in the grid. The rest go to the
        // everywhere list and are asked on each query, which costs time but never loses an answer.
        if (e->reachBox(b.minX, b.minY, b.maxX, b.maxY) && std::isfinite(b.minX) && std::isfinite(b.minY) &&
            std::isfinite(b.maxX) && std::isfinite(b.maxY) && b.minX <= b.maxX && b.minY <= b.maxY)
            boxed.push_back(b);
        else
            r.everywhere.push_back(i);
    }
    if (boxed.empty()) return;
    r.minX = r.minY = kHugeValue;
    r.maxX = r.maxY = -kHugeValue;
    for (const Boxed& b : boxed) {
        r.minX = std::fmin(r.minX, b.minX);
        r.minY = std::fmin(r.minY, b.minY);
        r.maxX = std::fmax(r.maxX, b.maxX);
        r.maxY = std::fmax(r.maxY, b.maxY);
    }
    // About one box per cell across a square grid, at most 64 x 64 cells.
    const auto side = static_cast<int32_t>(std::clamp(std::ceil(std::sqrt(double(boxed.size()))), 1.0, 64.0));
    // Ten boxes give ceil(3.16) = 4, a grid of 4 x 4; the cap of 64 is reached just above 3969
    // boxes.
    r.columns = r.rows = side;
    r.cellWidth = (r.maxX - r.minX) / side;
    r.cellHeight = (r.maxY - r.minY) / side;
    // When all boxes share a single x or y the span is zero. A cell size of 1 avoids dividing by
    // it, and everything falls in the first column or row.
    if (!(r.cellWidth > 0.0)) r.cellWidth = 1.0;
    if (!(r.cellHeight > 0.0)) r.cellHeight = 1.0;
    // Counted, then filled in element order (compressed rows).
    r.cellStart.assign(static_cast<size_t>(side) * side + 1, 0);
    // Visits each cell a box overlaps, so a large box is listed many times. Counting and filling
    // both go through this helper, which keeps the counts equal to the entries written.
    auto forCells = [&](const Boxed& b, auto f) {
        const int32_t x0 = r.cellOf(b.minX, r.minX, r.cellWidth, side),
                      x1 = r.cellOf(b.maxX, r.minX, r.cellWidth, side);
        const int32_t y0 = r.cellOf(b.minY, r.minY, r.cellHeight, side),
                      y1 = r.cellOf(b.maxY, r.minY, r.cellHeight, side);
        for (int32_t cy = y0; cy <= y1; ++cy)
            for (int32_t cx = x0; cx <= x1; ++cx) f(cy * side + cx);
    };
    // Counts are stored one place ahead so that the running sum turns them into starts: cells
    // holding 2, 0 and 1 entries give 0, 2, 0, 1 and then 0, 2, 2, 3.
    for (const Boxed& b : boxed) forCells(b, [&](int32_t c) { ++r.cellStart[static_cast<size_t>(c) + 1]; });
    for (size_t c = 1; c < r.cellStart.size(); ++c) r.cellStart[c] += r.cellStart[c - 1];
    r.cellElements.resize(static_cast<size_t>(r.cellStart.back()));
    // A separate copy of the starts serves as write positions, because cellStart itself must stay
    // intact for the queries.
    std::vector<int32_t> fill(r.cellStart.begin(), r.cellStart.end() - 1);
    for (const Boxed& b : boxed)
        forCells(b, [&](int32_t c) {
            r.cellElements[static_cast<size_t>(fill[static_cast<size_t>(c)]++)] = b.index;
        });
}

// ---- the document's set -------------------------------------------------------------------------

FeatureGeometrySet* newFeatureGeometrySet() { return new (std::nothrow) FeatureGeometrySet(); }

// Counterpart of newFeatureGeometrySet, which returns null when memory runs out. Deleting null
// does nothing, so that result may be passed here unchecked.
void deleteFeatureGeometrySet(FeatureGeometrySet* set) { delete set; }
