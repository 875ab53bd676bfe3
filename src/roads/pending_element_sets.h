#pragma once
// Stand-ins for the insertion of element sets, which resolves how the site
// features of a set meet each other and the document before it writes the
// set into the database, while the roads subsystem does not provide it yet.
// They write what they are given as it stands, without that resolution.

#include "database/feature_records.h"
#include "database/item_records.h"

class ElementList;

// Inserts one record as a set of one, replacing the item at dbIndex (-1 for
// a new item): status 1 done, 2 failed; the table index of the item made,
// -1 when none (also after a failure).
// Stand-in: the item at dbIndex is deleted and the record inserted as it
// stands.
int insertItemChecked(ItemHeader* record, int dbIndex, int& status);

// Writes the list back: the stored item of every element goes, and the
// elements with a live state are inserted in its place.
// Stand-in: no intersection resolution.
void insertElements(ElementList& list);

// Whether a new site boundary may be inserted against the existing features.
// Stand-in: true.
bool checkNewBoundary(const BoundaryItem* boundary);
