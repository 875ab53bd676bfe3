#pragma once
// Stand-ins for the road network's crossing upkeep after lane deletion and
// for the crossing export outlines.

#include <cstdint>

struct DBCrossing;
class ElementList;

// Takes the stored lanes with these ids out of the network under the current
// operation: mode 0 before they are replaced, 1 when they are deleted.
// Stand-in: the live lanes with these ids are deleted under the current
// operation; no crossing is touched (no lane meets another yet).
void updateCrossingsForLanes(const std::int32_t* laneIds, std::int32_t count, int mode);

// Appends the outline of the crossing (its rounded corners and the lane
// ends it cuts) to the list as line and arc items, for the drawing export;
// false when the list has no storage.
// Stand-in: no crossing is built yet, so there is nothing to append: true.
bool exportCrossings(const DBCrossing& crossing, ElementList& out);
