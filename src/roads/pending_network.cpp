#include "roads/pending_network.h"

#include "database/item_deletion.h"
#include "database/record_access.h"
#include "roads/lane_records.h"

// Stand-in: the lanes go, the crossings stay as they are.
void updateCrossingsForLanes(const std::int32_t* laneIds, std::int32_t count, int) {
    for (std::int32_t i = 0; i < count; ++i) {
        const int index = findItemByKey(Kind::Lane, laneIds[i], false);
        if (index >= 0) deleteItem(Kind::Lane, index, true);
    }
}

// Stand-in: no crossing has an outline yet.
bool exportCrossings(const DBCrossing&, ElementList&) { return true; }
