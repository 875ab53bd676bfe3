/*
 * Carries edits of lanes and crossings through to the records that depend on them. A height change
 * gathers copies of the lanes meeting at a point and of the crossings using those lanes, stores
 * the lanes, replaces the crossings with recomputed heights, and finally has updateRoadElements
 * renew the slope marks. A level change of features enters the same path once per lane end found
 * on or inside their outlines. Stored records are not edited in place: changes go into copies held
 * by an ElementList or CrossingArray, which are then inserted. The current operation's serial
 * links the steps, since the slope check uses it to select lanes and crossings.
 */
#include "roads/road_network.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/record_access.h"
#include "geometry/element_ref.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/element_list.h"
#include "roads/crossing_lists.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// Gives null for an entry without a held record or with one of another kind, so the cast is made
// only for lanes.
DBLane* heldLane(ElementList& list, int i) {
    ElementRef* e = list.at(i);
    ItemHeader* h = e ? e->held() : nullptr;
    return h && h->kind == Kind::Lane ? reinterpret_cast<DBLane*>(h) : nullptr;
}

// Compares plan position only; ends at different heights over the same place count as one point.
bool atPoint(const Point3D& p, double x, double y) {
    return std::fabs(p.x - x) < kTolerance && std::fabs(p.y - y) < kTolerance;
}

}  // namespace

bool updateRoadElements(int withRoads, int withPaths, int allLanes) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return true;
    ElementList list(5, 5);
    const std::int32_t crossingCount = doc->crossings.count;
    // The pointer to record 0 serves as the base of an array, indexed below and passed on with its
    // count; with no crossings it is null and the count 0.
    const DBCrossing* crossings = crossingCount > 0 ? keyedTableRecord<DBCrossing>(doc->crossings, 0) : nullptr;
    const bool roads = withRoads != 0, paths = withPaths != 0;

    if (allLanes) {
        for (int i = 0; i < doc->lanes.count; ++i) {
            const DBLane* lane = keyedTableRecord<DBLane>(doc->lanes, i);
            if (!lane || lane->header.state <= 0) continue;
            bool changed = false;
            std::vector<std::int32_t> results;
            // The check reads the stored lane and puts its findings in results, so a lane is
            // copied only when its marks change; the flags are then applied to that copy.
            DBLane::checkSlopes(*lane, changed, results, crossings, crossingCount, roads, paths);
            if (!changed || !list.appendRecord(&lane->header, i)) continue;
            DBLane::applySlopeFlags(*heldLane(list, list.count() - 1), results);
        }
    } else {
        const std::int32_t serial = doc->currentSerial;
        for (int i = 0; i < doc->lanes.count; ++i) {
            const DBLane* lane = keyedTableRecord<DBLane>(doc->lanes, i);
            if (lane && lane->header.state > 0 && lane->header.serial == serial)
                list.appendRecord(&lane->header, i);
        }
        for (std::int32_t k = 0; k < crossingCount; ++k) {
            const DBCrossing& c = crossings[k];
            if (c.header.state <= 0 || c.header.serial != serial) continue;
            for (std::int32_t s = 0; s < listCount(c.segmentList); ++s) {
                const std::int32_t laneId = c.segmentList.elementAt(s)->laneId;
                const std::int32_t index = findLaneById(laneId);
                // A lane may already be listed through its own serial or through another crossing.
                // The find keeps it to one copy, so it is not checked and stored twice.
                if (index < 0 || list.find(Kind::Lane, laneId) >= 0) continue;
                list.appendRecord(&keyedTableRecord<DBLane>(doc->lanes, index)->header, index);
            }
        }
        for (int i = 0; i < list.count(); ++i) {
            bool changed = false;
            DBLane* lane = heldLane(list, i);
            if (lane) DBLane::updateSlopeFlags(*lane, changed, crossings, crossingCount, roads, paths);
            // Lanes were listed before it was known whether their marks change. Releasing the
            // unchanged ones empties their entries but keeps the positions, so the loop index
            // stays right.
            if (!changed) list.at(i)->release();
        }
    }
    bool any = false;
    // Entries may all be empty after the releases above, so the count alone does not tell whether
    // there is anything to insert.
    for (int i = 0; i < list.count() && !any; ++i) any = list.at(i)->held() != nullptr;
    if (any) list.insertAll(false, true, false);
    return true;
}

namespace {

// Copies every live lane with a segment whose centre piece starts or ends at
// (x, y) into the list and gives those ends the height z, from that segment
// on.  False when a lane does not fit the list.
bool collectLaneEndsAt(double x, double y, double z, ElementList& lanes) {
    DocumentRecord* doc = currentDocument;
    for (int i = 0; i < doc->lanes.count; ++i) {
        const DBLane* stored = keyedTableRecord<DBLane>(doc->lanes, i);
        if (!stored || stored->header.state <= 0) continue;
        const std::int32_t n = stored->segments.usedCount();
        std::int32_t first = 0;
        // Searching the stored lane first means that a lane that does not touch the point is never
        // copied.
        while (first < n && !atPoint(stored->segments.elementAt(first)->centreLine.start, x, y) &&
               !atPoint(stored->segments.elementAt(first)->centreLine.end, x, y))
            ++first;
        if (first == n) continue;
        if (!lanes.appendRecord(&stored->header, i)) return false;
        DBLane& lane = *heldLane(lanes, lanes.count() - 1);
        // Neighbouring segments can share the point: where segment 2 ends and segment 3 starts at
        // (x, y), both need z, or the lane would have a step there. The centre and both sides get
        // the same height, which keeps the cross-section level.
        for (std::int32_t s = first; s < n; ++s) {
            DBLaneSegment& seg = *lane.segments.elementAt(s);
            if (atPoint(seg.centreLine.start, x, y))
                seg.centreLine.start.z = seg.leftSide.start.z = seg.rightSide.start.z = z;
            else if (atPoint(seg.centreLine.end, x, y))
                seg.centreLine.end.z = seg.leftSide.end.z = seg.rightSide.end.z = z;
        }
    }
    return true;
}

// setLaneEndElevation, in a new operation or in the current one.
bool storeLaneEndElevation(double x, double y, double z, bool newOperation) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    ElementList lanes(5, 5);
    CrossingArray crossings(5, 5);
    // Everything that changes is gathered before anything is stored: a lane
    // or crossing left out would keep its old height beside moved ones.
    if (!collectLaneEndsAt(x, y, z, lanes) || lanes.count() == 0) return false;
    std::vector<std::int32_t> slots;
    for (std::int32_t k = 0; k < doc->crossings.count; ++k) {
        const DBCrossing* c = keyedTableRecord<DBCrossing>(doc->crossings, k);
        if (!c || c->header.state <= 0) continue;
        bool touched = false;
        // One listed lane among a crossing's sides is enough, because its height is computed again
        // from its lanes.
        for (std::int32_t s = 0; s < listCount(c->segmentList) && !touched; ++s)
            touched = lanes.find(Kind::Lane, c->segmentList.elementAt(s)->laneId) >= 0;
        if (!touched) continue;
        if (!crossings.append(*c)) return false;
        // slots[i] is the table index of the stored crossing whose copy is element i of crossings;
        // both grow together, and the loop below relies on that pairing.
        slots.push_back(k);
    }
    // Lanes go in first. If none is stored, the function leaves before any crossing has been
    // deleted.
    if (lanes.insertAll(newOperation, true, false) == 0) return false;

    for (std::size_t i = 0; i < slots.size(); ++i) {
        deleteItem(Kind::Crossing, slots[i], true);
        DBCrossing& copy = *crossings.elementAt(static_cast<std::int32_t>(i));
        // The copy takes its lanes from the list holding the new heights, so the list must stay
        // filled until this loop has finished.
        copy.collectLanes(lanes);
        copy.computeElevation(lanes);
    }
    lanes.release();
    const bool refresh = autoRefreshFeatures;
    // Automatic feature refresh is held off while the crossings go back in one by one, then set
    // back to the caller's setting rather than simply switched on.
    autoRefreshFeatures = false;
    for (std::int32_t c = 0; c < listCount(crossings); ++c) insertItem(&crossings.elementAt(c)->header);
    autoRefreshFeatures = refresh;
    // New end heights change the slopes, so the marks are checked again for roads and paths. With
    // allLanes 0 the check is limited to lanes and crossings of the current operation.
    updateRoadElements(1, 1, 0);
    return true;
}

// A lane end to be given a new height.
struct LaneEndHeight {
    double x = 0.0, y = 0.0, z = 0.0;
};

// The ends of live lanes (segment ends that end their lane) that lie on the
// closed outline or inside it, each at its height plus dz: an end snapped
// to the outline and one that runs into the feature alike. An end at a
// point already listed is left to that entry.
void listLaneEndsOnOutline(const Point3D* outline, std::int32_t count, double dz,
                           std::vector<LaneEndHeight>& out) {
    const DocumentRecord* doc = currentDocument;
    for (int i = 0; i < doc->lanes.count; ++i) {
        const DBLane* lane = keyedTableRecord<DBLane>(doc->lanes, i);
        if (!lane || lane->header.state <= 0) continue;
        for (std::int32_t s = 0; s < lane->segments.usedCount(); ++s) {
            const DBLaneSegment& segment = *lane->segments.elementAt(s);
            for (int e = 0; e < 2; ++e) {
                // The cap flag of the matching end marks where the lane stops; joints between
                // segments do not carry it and are passed over.
                const std::uint32_t cap = e == 0 ? LaneSegmentFlag::CapAtStart : LaneSegmentFlag::CapAtEnd;
                const Point3D& end = e == 0 ? segment.centreLine.start : segment.centreLine.end;
                // The outline repeats its first point at the end, and count - 1 leaves that out
                // for the open-ring test. A point on the border passes.
                if (!(segment.props.flags & cap) ||
                    rayTestOpenRing({end.x, end.y}, outline, count - 1) == PointLocation::kOutside)
                    continue;
                // The list is shared by all the changes of one call, so the first entry for a
                // point wins. An end at height 10 inside two features raised by 2 and by 3 is
                // listed once, at 12.
                const bool listed = std::any_of(out.begin(), out.end(),
                                                [&](const LaneEndHeight& h) { return atPoint(end, h.x, h.y); });
                if (!listed) out.push_back({end.x, end.y, end.z + dz});
            }
        }
    }
}

}  // namespace

bool setLaneEndElevation(double x, double y, double z) { return storeLaneEndElevation(x, y, z, true); }

FeatureLevelChange featureLevelChange(const ItemHeader& feature, double dz) {
    FeatureLevelChange change;
    change.dz = dz;
    const Point3D* outline = nullptr;
    std::int32_t count = 0;
    // A feature without a usable outline leaves the vector empty, and liftLaneEndsWithFeatures
    // then skips the change.
    if (featureOutline(&feature, outline, count) && outline && count > 0)
        change.outline.assign(outline, outline + count);
    return change;
}

bool liftLaneEndsWithFeatures(const std::vector<FeatureLevelChange>& changes) {
    if (!currentDocument) return false;
    // Every end is found before any lane is stored again.
    std::vector<LaneEndHeight> ends;
    for (const FeatureLevelChange& c : changes) {
        const std::int32_t count = static_cast<std::int32_t>(c.outline.size());
        // Four points are the least a closed outline needs: three corners and the repeated first
        // one.
        if (c.dz != 0.0 && count >= 4) listLaneEndsOnOutline(c.outline.data(), count, c.dz, ends);
    }
    bool moved = false;
    // The call stands before the || so that it runs for each end, even after one has moved. The
    // heights were worked out beforehand, so storing one end cannot add dz again to another.
    for (const LaneEndHeight& end : ends) moved = storeLaneEndElevation(end.x, end.y, end.z, false) || moved;
    return moved;
}
