// Placeholders for drawing-database services (insertion, serial renumbering)
// that the tables need before their owners provide them.  Each is marked with
// the result it gives until then.
#pragma once

#include <cstdint>

#include "database/item_records.h"

// Every record's operation serial 0, the current serial 1, the next link id
// one more than the largest link id in use.
// Placeholder: does nothing.
void renumberOperationSerials();

// Inserts a new item record of the kind into the current document; the
// table index of the inserted record, -1 when nothing was inserted
// (DBaseInsert without its out-flag; defined in item_insertion.cpp).
int insertItem(ItemKind kind, ItemHeader* record);
