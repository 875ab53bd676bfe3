#pragma once
// Stand-in for the export outlines of crossings.

struct DBCrossing;
class ElementList;

// Appends the outline of the crossing (its rounded corners and the lane
// ends it cuts) to the list as line and arc items, for the drawing export;
// false when the list has no storage.
// Stand-in: no crossing is built yet, so there is nothing to append: true.
bool exportCrossings(const DBCrossing& crossing, ElementList& out);
