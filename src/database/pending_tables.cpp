#include "database/pending_tables.h"

// Placeholder until insertion and undo exist: nothing to renumber.
void renumberOperationSerials() {}

// insertItem lives with the insertion code (item_insertion.cpp).
