// Accessors of the records in the current document's per-kind tables.  An
// absent record (index out of range, or a kind the accessor does not serve)
// gives fixed defaults instead of failing.
#pragma once

#include <cstdint>

#include "records/feature_records.h"
#include "records/item_records.h"
#include "platform/value_records.h"

// Pointer to record `index` of the kind inside its table; null when absent
// or for a kind not served.  Kinds served: 1, 2, 4, 5, 6, 7-11, 27, 12, 13,
// 14, 15, 16, 17, 22-26, 28, 30, 32, 33 (not 21 or 3).  Valid until the next
// insertion into the table (growth moves the storage); walkers of the point,
// text and contour tables lock them.
ItemHeader* itemRecordPtr(ItemKind kind, int index);

// Writes kind into destination->kind, then copies record `index` of the
// kind's table into the destination and returns the record's state (1 or 2
// live, negative deleted, 0 free).  Returns 0 with nothing else copied when
// the index is outside the table or the kind is not served.  Kinds served:
// 1, 2, 4, 5, 6, 8-11, 27, 12, 13, 14, 15, 16, 17, 22-26, 28, 30, 32, 33.
// Lanes (32) and crossings (33) are assigned into a constructed DBLane or
// DBCrossing, reusing its lists; texts, dimensions and contour lines are
// assigned into a constructed (or, for texts, zero-filled) record; the other
// kinds with buffers get new buffers without releasing any the destination
// held: pass a record that owns nothing and release the copy's buffers when
// done.
int getItemRecord(ItemHeader* destination, ItemKind kind, int index);

// Copies the header of record `index` into out and returns &out; absent
// records give kind 0, state -1, link id -1, item id -1, tile mask 0 and
// zeros elsewhere.  Kinds served: 1, 2, 5, 6, 8-11, 14, 15, 17, 22-26, 27,
// 28, 30, 32, 33 (4, 16 and 21 are reached through 5, 15 and 6).
ItemHeader* getItemHeader(ItemHeader& out, ItemKind kind, int index);

// Copies the property block of record `index` into out and returns &out;
// absent records give the empty block (layer 111, colour 1).  Kinds served:
// 1-6, 8-11, 14, 22-26, 28, 30, 32, 33 (3 reads the site-boundary table).
PropertyBlock* getItemProperties(PropertyBlock& out, ItemKind kind, int index);

// Index of the first record of the kind whose item id is key and whose state
// is above 0 (any state with includeDeleted); -1 when none or when the kind
// is not keyed.  Keyed kinds: 3 and 30 (site boundaries), 15, 22-26, 28, 32,
// 33.  Kind 8 returns key itself.
int findItemByKey(ItemKind kind, std::int32_t key, bool includeDeleted);

// The item id of a live record of a keyed site-feature kind (22-26, 32, 33);
// 0 for kind 3; index for kind 8; -1 otherwise.
int getItemKey(ItemKind kind, int index);

// Raise or lower the lock count of the point, text or contour table (kinds
// 1, 6, 28); other kinds do nothing.
void lockKindTable(ItemKind kind);
void unlockKindTable(ItemKind kind);

// The selection category of an item kind, 0 for kinds without one.
int selectionCategoryOfKind(ItemKind kind);

// Whether (x, y) of the point lies inside (or on) the site feature: kind 3
// the site boundary; kind 8 the base outline of plateau-table record `index`
// and none of its sections; kinds 22-26 and 30 the closed node list of
// record `index`.  False for other kinds and for an absent record.
bool pointInSiteFeature(const Point3D& point, ItemKind kind, int index);

// The 16-byte per-node record `node` of plateau (25) or house plot (26)
// `index`; zeros for other kinds, an absent record or a node beyond its
// count.
void featureNodeOffsetAt(EdgeLink& out, ItemKind kind, int index, int node);
