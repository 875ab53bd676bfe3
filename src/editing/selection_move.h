#pragma once
// Moving the selected items by a vector inside an operation the caller has
// opened: moved copies replace the stored items, so one Undo takes the move
// back. The z of the vector raises or lowers plateaus and house plots only.
#include "platform/value_records.h"

// Result of moveSelectionBy: the moved items were inserted, or an insertion
// failed (the caller then rolls the operation back).
constexpr int kMoveInserted = 1;
constexpr int kMoveFailed = 2;

// The selection as a move takes it: attached dimensions leave it, fills and
// section drawings bring each other in, a contour label selected without its
// contour leaves it with a beep, and the labels of selected contours and
// fills join it.  moveSelectionBy begins with it.
void prepareSelectionForMove();

// Moves every selected item (roads, paths, lanes, crossings and region
// records stay) that the current operation has not written yet and whose
// layer is unlocked (any layer while the drag tool is current; block
// references always). Attached dimensions follow their owners, fills and
// section drawings drag each other along, and contour labels move only with
// their contour: a label selected alone beeps and stays.
int moveSelectionBy(const Point3D& vector);
