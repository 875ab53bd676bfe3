#include "roads/road_network.h"

#include <vector>

#include "database/document_record.h"
#include "database/record_access.h"
#include "geometry/element_list.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

DBLane* heldLane(ElementList& list, int i) {
    ElementRef* e = list.at(i);
    ItemHeader* h = e ? e->held() : nullptr;
    return h && h->kind == Kind::Lane ? reinterpret_cast<DBLane*>(h) : nullptr;
}

}  // namespace

bool updateRoadElements(int withRoads, int withPaths, int allLanes) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return true;
    ElementList list(5, 5);
    const std::int32_t crossingCount = doc->crossings.count;
    const DBCrossing* crossings = crossingCount > 0 ? keyedTableRecord<DBCrossing>(doc->crossings, 0) : nullptr;
    const bool roads = withRoads != 0, paths = withPaths != 0;

    if (allLanes) {
        for (int i = 0; i < doc->lanes.count; ++i) {
            const DBLane* lane = keyedTableRecord<DBLane>(doc->lanes, i);
            if (!lane || lane->header.state <= 0) continue;
            bool changed = false;
            std::vector<std::int32_t> results;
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
                if (index < 0 || list.find(Kind::Lane, laneId) >= 0) continue;
                list.appendRecord(&keyedTableRecord<DBLane>(doc->lanes, index)->header, index);
            }
        }
        for (int i = 0; i < list.count(); ++i) {
            bool changed = false;
            DBLane* lane = heldLane(list, i);
            if (lane) DBLane::updateSlopeFlags(*lane, changed, crossings, crossingCount, roads, paths);
            if (!changed) list.at(i)->release();
        }
    }
    bool any = false;
    for (int i = 0; i < list.count() && !any; ++i) any = list.at(i)->held() != nullptr;
    if (any) list.insertAll(false, true, false);
    return true;
}
