// Storage of a Handle table that a reader fills anew.
#pragma once

#include <cstdint>

#include "platform/memory.h"

struct RecordTable;

// Makes the table's storage `bytes` long, every byte zero, for a reader that
// replaces its records (what the old records owned is released already)
// with records of `recordBytes` each.  Storage of a new table's size is set
// aside rather than resized when another size is asked for, and the
// document's renewal takes it back: a document read and renewed over and
// over keeps its tables' storage instead of freeing and allocating each
// table twice per read.  Releasing the document frees what is set aside.
void sizeTableForRead(RecordTable& table, std::int32_t bytes, std::int32_t recordBytes);
// The storage set aside for the table, or null.
Handle tableStorageSetAside(const RecordTable& table);
