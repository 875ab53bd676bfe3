#include "plateaus/pending_insert.h"

// Placeholder: there is no plateau outline table to rebuild yet.
void rebuildPlateauTable() {}

// Placeholder: there are no outline records to refresh yet.
void refreshPlateauRecords(int) {}

// Placeholder: no roof is built and no failure is reported.
bool buildBlockModelRoof(BlockModelItem*) { return true; }
