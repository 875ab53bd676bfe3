// Insertion of items into the per-kind tables of the current document: slot
// choice (free slots of older operations first, else a new slot at the end,
// growing the table), a deep copy of the caller's record in the slot, the
// operation serial, the tile mask, the per-kind follow-up steps, drawing in
// the plan view and the refreshes that depend on site features.
#pragma once

#include <cstdint>

#include "records/item_records.h"
#include "platform/containers.h"

// The most records one item table holds: an array's 1,000,000 elements less
// the spare slot a table read from a file keeps after its records.  Insertion
// refuses a record beyond it and the reader accepts a table up to it, so a
// document the program saved always opens again.
inline constexpr std::int32_t kMaxTableRecords = kMaxArrayElements - 1;

// Items are drawn in the plan view as they are inserted (cleared by bulk
// inserters and restored afterwards).
extern bool drawOnInsert;
// Inserting a site feature runs the dependent refreshes (plateau outline
// table, terrain refresh); cleared and restored by the same bulk callers.
extern bool autoRefreshFeatures;

// While one lives, a point stored with flag 0x40000 finds the marked point
// at its place (see DBaseInsert) through an index of the points table by
// place, built at its first use, instead of a walk over the table: for the
// insertion of many points in one go (a move of the selection). Stored
// points must not be moved by anything but insertion meanwhile.
class PointPlaceIndexScope {
public:
    PointPlaceIndexScope();
    ~PointPlaceIndexScope();
    PointPlaceIndexScope(const PointPlaceIndexScope&) = delete;
    PointPlaceIndexScope& operator=(const PointPlaceIndexScope&) = delete;
};

// Inserts a copy of the record into its kind's table and returns the slot
// index, or -1 (after a warning box, see insertionRefusalRun) for a kind that is not stored or a
// table that is full (kMaxTableRecords) or cannot grow.  outFlag is 1, or 2 when the insertion
// failed or when the terrain refresh that followed it failed (the index is
// then valid and the record stays inserted).
//
// The caller's record may change in two ways: an item id of 0 is replaced
// by a new one, and the change bit 0x40 is set when the flags of a point,
// plateau, house plot, contour line, site boundary or lane carry neither 0x40
// nor 0x80.  The caller keeps its record and its buffers; the slot owns the
// copies.  A record inserted selected (state 2) becomes the document's
// single-selection record.
//
// Points: flag 0x80000 appends without a slot search and is stored as
// 0x40000 with every other bit above 0xFFFF dropped; flag 0x40000 first
// deletes the live marked point (0x10000, 0x20000 or 0x40000) at the same
// plan position, within the current operation.  Texts inserted while
// drawOnInsert is set lose their paper-size flag and are laid out again.
long DBaseInsert(ItemHeader* record, long& outFlag);

// Refusals in a row of one kind within one operation of the current
// document show the warning box once, for the first of them.  The number of
// insertions refused in the current run (0 when the last insertion stored
// its record); ending the run makes the next refusal warn again.  A new or
// released document ends it.
long insertionRefusalRun();
void endInsertionRefusalRun();

// While a scope lives, refusals show no warning box: its owner (an import
// that stops at a full table) tells the user itself, in its own words and
// with its own counts. Refusals are still counted as above.
class QuietRefusalsScope {
public:
    QuietRefusalsScope();
    ~QuietRefusalsScope();
    QuietRefusalsScope(const QuietRefusalsScope&) = delete;
    QuietRefusalsScope& operator=(const QuietRefusalsScope&) = delete;
};

// DBaseInsert without the out-flag: the slot index, or -1.
long insertItem(ItemHeader* record);
// The same for a record that may not carry its kind yet: a record of kind 0
// is given the kind first.
int insertItem(ItemKind kind, ItemHeader* record);

// Tells the slot search that slot `index` of the kind's table may have become
// free within the current operation: a record created by this operation got
// serial 0 again (deleted by the operation that made it, or wiped by a
// rollback).  Every code that frees a slot that way must call it; without
// the call such a slot is only reused from the next operation on.
void noteSlotFreed(ItemKind kind, int index);
