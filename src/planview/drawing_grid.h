#pragma once
// The drawing grid of the current document as the plan view shows it, snaps
// to it and keeps the menu checks in step (the grid itself is
// database/drawing_grid.h).
#include "database/drawing_grid.h"
#include "platform/value_records.h"

// On the current document's grid.
void drawDrawingGrid();
bool snapToDrawingGrid(Point2D& point);
bool setDrawingGrid(const GridSettings& settings);
void setGridFlags(bool show, bool snap, bool useGravity);
void getGridFlags(bool& show, bool& snap, bool& useGravity);
void updateGridMenuChecks();
