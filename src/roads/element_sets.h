// The insertion of element sets: the one way in which tools, edits, Clear,
// the lane tool and the road builder put new, changed and deleted items into
// the drawing database.  Before anything is written, the site features of
// the set are set against each other and against the live site features of
// the document: features that merely meet coexist, a feature that must give
// way is cut (a plateau or house plot at the site boundary, a road or
// crossing plateau under an ordinary plateau), and a new feature that cannot
// be placed at all is dropped from the set with a double beep.  Everything
// happens under the caller's current operation serial, so one undo takes the
// whole set back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "records/feature_records.h"
#include "records/item_records.h"
#include "roads/element_pairs.h"

class ElementList;
struct DBLane;
struct DBLaneSegment;

// Writes the set: the number of records handed to the database; status 1
// done, 2 failed (no stable resolution, or a failed database insertion, in
// which case the operation is rolled back), or the result of the site-feature
// refresh.  The set changes in place: dropped elements are emptied, pieces
// are appended and every inserted element gets its new table index.
int insertElementsResolved(ElementList& set, int& status);
// insertElementsResolved without the status.
void insertElements(ElementList& set);
// Inserts one record (replacing the item at dbIndex, -1 for a new one) as a
// set of one: the table index of the single item of the record's kind that
// resulted, -1 when none did (also after a failure), -1 - n when the record
// was cut into n pieces.
int insertItemChecked(ItemHeader* record, int dbIndex, int& status);
int insertItemChecked(ItemHeader* record, int dbIndex);
// True when the record as a new element neither conflicts with the document
// nor has contradicting lane cuts.
bool canInsertElement(const ItemHeader* record);
// Trial resolution of a new site boundary (replacing the stored one, if
// any) against the document's features: true when inserting it would not
// fail.  Changes nothing.
bool checkNewBoundary(const BoundaryItem* boundary);

// ---- pairs (element_pairing.cpp)

// Pairs every live element with every later element and every live site
// feature of the document; true when no pair conflicts.  On a conflict the
// element and the elements attached to it are dropped, the pairs emptied,
// and false returned.  `quiet` leaves out the beep and the undoing of the
// element's dimensions (for trial runs).
bool findElementPairs(ElementList& set, PairList& pairs, bool quiet = false);
// 0 the two coexist, 1 one is to be cut (its half gets PairFlag::ToCut),
// 2 they conflict.
int classifyElementPair(const ItemHeader* a, PairHalf& halfA, const ItemHeader* b, PairHalf& halfB);
// True when some segment of one lane intersects some segment of the other.
bool lanesOverlap(const DBLane& a, const DBLane& b);
// The record a half names: the element of the set or the stored item.
const ItemHeader* pairHalfRecord(const ElementList& set, const PairHalf& h);
// True when an element of the set has that kind and that table index.
bool hasDatabaseItem(const ElementList& set, std::int32_t kind, std::int32_t index);

enum class LaneCutCheck { Consistent, Released, Stuck };
// Compares the cuts of every lane segment against each other: Consistent,
// or at the first contradiction Released (the lane element was dropped) or
// Stuck (both cuts belong to stored lanes, nothing could be dropped); on a
// contradiction the pairs are emptied and, unless quiet, a double beep
// sounds.
LaneCutCheck checkLaneCuts(ElementList& set, PairList& pairs, bool quiet = false);
// Deletes the dimensions the current operation attached to the record's
// item and brings back those it deleted.
void undoAttachedDimensions(const ItemHeader* record);

// ---- pulled items and cuts (element_cutting.cpp)

// Copies every stored item a pair marks for cutting into the set (with its
// table index and the items connected to it) and points the pairs at the
// copy; then adds the companion items.
void pullMarkedItems(ElementList& set, PairList& pairs);
// Replaces every element marked for cutting by its pieces: the first piece
// takes the element's table index, the others are new items; an element cut
// away completely leaves a deleted copy.
void cutMarkedElements(PairList& pairs, ElementList& set);

// ---- overlap marks (segment_overlap_marks.cpp)

// The document's lane table: its first record and its count (0 and null
// without a document); valid until the next insertion.
const DBLane* documentLanes(int& count);

// True when the strips of the two segments overlap: a visible part of a side
// of one crosses the outline of the other (two ends meeting, as where
// segments join, do not count).
bool segmentsOverlap(const DBLaneSegment& a, const DBLaneSegment& b);
// Recomputes the overlap mark of every segment of every live lane whose box
// meets one of the `near` boxes (every live lane without them) and
// re-stores (delete and insert under the current operation) each lane whose
// marks changed.
void markOverlappingSegments(const std::vector<std::array<double, 4>>* near = nullptr);
