// Placeholders for the spatial cell index of the 3D views, which the
// drawing database's feature queries feed before the 3D subsystem exists.
#pragma once

struct GridCell;
struct CellEntry;

// Appends a 64-byte entry to the cell's list for the kind (mode 0 first part,
// 1 appended part) after a duplicate check.
// Placeholder: does nothing.
void gridCellAddEntry(int kind, int mode, GridCell* cell, const CellEntry& entry);

// Enters the feature's outline into every cell its box touches, advancing the
// progress indicator between the two values.
// Placeholder: does nothing.
void addFeatureToCells(int kind, int idOrIndex, void* cellArgument, double progressFrom, double progressTo);

// Removes the feature's entries from every cell its box touches.
// Placeholder: does nothing.
void removeFeatureFromCells(int kind, int idOrIndex);

// Rebuilds the site boundary's cell grid from the current site boundary.
// Placeholder: does nothing.
void rebuildGridIndex(int value);
