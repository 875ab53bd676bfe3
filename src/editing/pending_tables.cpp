#include "editing/pending_tables.h"

// Placeholder until item drawing exists: nothing redrawn.
void redrawItemsOnLayer(int) {}

// Placeholder: the owner of a dimension is not looked up yet.
bool isDimensionOwnerSelected(const ItemHeader*) { return false; }
