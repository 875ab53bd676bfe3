#include "view3d/pending_records.h"

// Placeholder: no cell index yet.
void gridCellAddEntry(int, int, GridCell*, const CellEntry&) {}

// Placeholder: no cell index yet.
void addFeatureToCells(int, int, void*, double, double) {}

// Placeholder: no cell index yet.
void removeFeatureFromCells(int, int) {}

// Placeholder: no cell index yet.
void rebuildGridIndex(int) {}
