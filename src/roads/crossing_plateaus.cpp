// Point tests against a crossing's outline, the crossing's height set from a
// point, and the plateaus made from crossings.
#include "roads/crossing_plateaus.h"

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "roads/crossing_records.h"
#include "roads/crossing_sides.h"
#include "roads/lane_conversion.h"
#include "roads/road_network.h"
#include "roads/scratch_records.h"

namespace {

// The four class bits together, 1 + 2 + 4 + 8 = 15, so one mask clears or tests a point's whole
// classification and leaves its higher flag bits alone.
constexpr std::int32_t kClassBits = 0xf;
constexpr std::int32_t kInside = 1;
constexpr std::int32_t kOutside = 2;
constexpr std::int32_t kAtCutPoint = 4;
constexpr std::int32_t kOnOutline = 8;
constexpr std::uint32_t kRoadAndPath = CrossingFlag::Roads | CrossingFlag::Paths;

// The order in b is min x, min y, max x, max y, as calcBounds stores it. The box is widened by the
// tolerance, so a point exactly on its edge still goes on to the finer tests.
bool outsideBounds(const double b[4], double x, double y) {
    return x < b[0] - kTolerance || y < b[1] - kTolerance || x > b[2] + kTolerance || y > b[3] + kTolerance;
}

bool live(const DBCrossing& c) { return c.header.state > 0; }

// A crossing with both the road and the path bit needs `mixed` and also one of the two kinds asked
// for: with mixed and paths set but roads not, it passes through its path bit. With neither bit it
// never qualifies.
bool qualifiesForPlateau(const DBCrossing& c, bool roads, bool paths, bool mixed) {
    const std::uint32_t f = c.props.flags;
    if (!live(c) || (f & CrossingPlateauFlag::NoPlateau) || c.hasCurrentPlateau()) return false;
    if ((f & kRoadAndPath) == kRoadAndPath && !mixed) return false;
    return ((f & CrossingFlag::Roads) && roads) || ((f & CrossingFlag::Paths) && paths);
}

}  // namespace

// The answer is in point.flags, as the return value is true on each path. The tests run from cheap
// to costly and the first to set a class bit ends the search. A point within the bounds that no
// test claims leaves without a class bit, so callers should look for the bits they want and not
// for a missing kOutside.
bool DBCrossing::classifyPoint(ClassifiedPoint& point) const {
    point.flags &= ~kClassBits;
    if (outsideBounds(bounds, point.x, point.y)) {
        point.flags |= kOutside;
        return true;
    }
    for (std::int32_t i = 0; i < listCount(segmentList); ++i) {
        ::classifyPoint(*segmentList.elementAt(i), point);
        if (point.flags & kClassBits) return true;
    }
    for (std::int32_t i = 0; i < listCount(corners); ++i) {
        const CurveSegmentList& chain = corners.elementAt(i)->chain;
        for (int k = 0; k < chain.count(); ++k) {
            // The curve is tested with a record of its own, so that only the cut-point and outline
            // bits reach the caller's point and other bits set for this one curve are dropped.
            ChainPointRecord r;
            r.point = Point2D{point.x, point.y};
            ::classifyPoint(*chain.at(k), r);
            if (!(r.flags & (kAtCutPoint | kOnOutline))) continue;
            point.flags |= r.flags & (kAtCutPoint | kOnOutline);
            // Counts within this corner's chain and starts at 0 again for the next corner, so it
            // does not tell which corner was hit.
            point.outlineIndex = k;
            return true;
        }
    }
    if (containsPoint(point.x, point.y)) point.flags |= kInside;
    return true;
}

// The plateau is first written to after both conversions have succeeded, so a false return leaves
// it as it was. The key of the crossing is not set here; makeCrossingPlateaus does that.
bool DBCrossing::makePlateau(PlateauItem& plateau, double sampling) const {
    CurveSegmentList outline;
    buildOutline(outline);
    ScratchPolyline polygon, cleaned;
    if (convertChain2Dinamic(outline, polygon.record, sampling) == 0) return false;
    if (!compactOutlineVertices(polygon.record, cleaned.record)) return false;
    const Point3D* v = handleData<Point3D>(cleaned.record.vertices);
    const int n = cleaned.record.vertexCount;
    plateau.level = v[0].z;
    // The highest index goes first, so the loop below meets no index beyond one already set. With
    // 5 vertices the order is 4, 0, 1, 2, 3, 4, the last node being written twice with the same
    // point.
    setPlateauNode(&plateau, v[n - 1], n - 1);
    for (int i = 0; i < n; ++i) setPlateauNode(&plateau, v[i], i);
    assignItemId(&plateau.header);
    // The road and path bits are replaced by the crossing's, not added to. FromCrossing is the bit
    // getPlateauCrossing asks for before it looks for a crossing.
    plateau.props.flags = (plateau.props.flags & ~kRoadAndPath) | CrossingPlateauFlag::FromCrossing |
                          (props.flags & kRoadAndPath);
    return true;
}

bool setCrossingElevationAt(double x, double y, double z) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < doc->crossings.count && found < 0; ++i) {
        const DBCrossing* c = keyedTableRecord<DBCrossing>(doc->crossings, i);
        if (!c || !live(*c)) continue;
        ClassifiedPoint point;
        point.x = x;
        point.y = y;
        c->classifyPoint(point);
        if (point.flags & (kInside | kAtCutPoint | kOnOutline)) found = i;
    }
    if (found < 0) return false;
    const DBCrossing& stored = *keyedTableRecord<DBCrossing>(doc->crossings, found);
    // Tested before a serial is taken, so setting the same height again makes no new operation.
    if (std::fabs(stored.level - z) < kTolerance) return true;
    DBCrossing copy;
    copy.assign(stored);
    // When the copy cannot take the height, nothing has been deleted or inserted yet and the table
    // is unchanged.
    if (!copy.setElevation(z)) return true;
    // Taken once, ahead of both the deletion and the insertion, so the two count as one operation.
    newOperationSerial();
    deleteItem(Kind::Crossing, found, true);
    // The earlier setting is kept and put back, not simply switched on, so a caller that had
    // refreshing off still has it off afterwards.
    const bool refresh = autoRefreshFeatures;
    autoRefreshFeatures = false;
    insertItem(&copy.header);
    autoRefreshFeatures = refresh;
    updateRoadElements(1, 1, 0);
    return true;
}

std::int32_t findCrossingIndexById(std::int32_t itemId) {
    if (itemId <= 0) return -1;
    return findItemByKey(Kind::Crossing, itemId, false);
}

bool getPlateauCrossing(const PlateauItem* plateau, CrossingLink& link) {
    link = CrossingLink{};
    if (!plateau || plateau->header.state < 0 || !(plateau->props.flags & CrossingPlateauFlag::FromCrossing))
        return false;
    const auto roadBits = [&link](std::uint32_t flags) {
        if (flags & CrossingFlag::Roads) link.flags |= CrossingLink::Road;
        if (flags & CrossingFlag::Paths) link.flags |= CrossingLink::Path;
    };
    // Done before the lookup, so the plateau's own bits are kept even when the crossing is gone: a
    // road plateau then gives Road + NotFound = 5. When a path crossing is found for it, the bits
    // add up to Road + Path = 3.
    roadBits(plateau->props.flags);
    const std::int32_t index = findCrossingIndexById(plateau->crossingKey);
    const DBCrossing* c = index >= 0 && currentDocument
                              ? keyedTableRecord<DBCrossing>(currentDocument->crossings, index)
                              : nullptr;
    if (!c) {
        link.flags |= CrossingLink::NotFound;
        return true;
    }
    link.crossingId = c->header.itemId;
    link.crossingIndex = index;
    link.crossingState = c->header.state;
    roadBits(c->props.flags);
    return true;
}

bool makeCrossingPlateaus(const DBCrossing* crossings, std::int32_t count, ElementList& list, bool roads,
                          bool paths, bool mixed, double sampling,
                          const std::vector<std::int32_t>& skippedLanes) {
    // One side on a listed lane is enough to pass over the whole crossing.
    const auto skipped = [&skippedLanes](const DBCrossing& c) {
        for (std::int32_t k = 0; k < listCount(c.segmentList); ++k)
            if (std::find(skippedLanes.begin(), skippedLanes.end(), c.segmentList.elementAt(k)->laneId) !=
                skippedLanes.end())
                return true;
        return false;
    };
    for (std::int32_t i = 0; crossings && i < count; ++i) {
        const DBCrossing& c = crossings[i];
        if (!qualifiesForPlateau(c, roads, paths, mixed) || skipped(c)) continue;
        ScratchPlateau plateau;
        // A failure ends the run at once; plateaus appended for earlier crossings stay in the
        // list.
        if (!c.makePlateau(plateau.record, sampling)) return false;
        // The item id is stored, not the table index, because getPlateauCrossing looks the
        // crossing up by id.
        plateau.record.crossingKey = c.header.itemId;
        plateau.record.props.colour = c.props.colour;
        if (!list.appendRecord(&plateau.record.header, -1)) return false;
    }
    return true;
}

// The one live crossing passed over is that whose current plateau exists but is not in the list.
// Unlike qualifiesForPlateau, this looks at no road, path or NoPlateau bits.
std::int32_t findCrossingNeedingPlateau(const DBCrossing* crossings, std::int32_t count,
                                        const ElementList& list) {
    for (std::int32_t i = 0; crossings && i < count; ++i) {
        const DBCrossing& c = crossings[i];
        if (live(c) && (c.listHasCurrentPlateau(list) || !c.hasCurrentPlateau())) return i;
    }
    return -1;
}
