// The plan boxes of a document's lanes, and of its crossings, in a grid of
// square cells, so that an insertion finds the stored lanes and crossings
// near a change without reading every record of the table.
//
// An index covers every slot of its table, live or deleted: a record's box
// never changes while it is stored, and deletion, Undo and rollback only
// change states, which are read from the table when the index is asked.
// The database tells it of every lane and crossing it stores; the table's
// own code forgets it when the table is made, read, released or moved as a
// whole.  A forgotten index is built again from the table when next asked.
#pragma once

#include <cstdint>
#include <vector>

struct KeyedRecordTable;

// The lane record in slot `slot` of the table was written.
void noteLaneStored(const KeyedRecordTable* table, std::int32_t slot);
// Every lane of the table may have changed.
void forgetLaneBoxes(const KeyedRecordTable* table);

// The slots of the current document's live lanes (positive state) whose
// bounds meet the box {min x, min y, max x, max y} within 1e-8, ascending.
void lanesNear(const double box[4], std::vector<std::int32_t>& slots);

// The same for the crossing table.
void noteCrossingStored(const KeyedRecordTable* table, std::int32_t slot);
void forgetCrossingBoxes(const KeyedRecordTable* table);
// The slots of the current document's live crossings whose bounds meet the
// box within 1e-8, ascending.
void crossingsNear(const double box[4], std::vector<std::int32_t>& slots);
