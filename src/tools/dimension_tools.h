// The tools that make dimension items: the dimension of a picked item (1000,
// and 1003 with the bearing sub-kind), between two points (1001), from a
// point to a circle or arc (1002), of an angle (1005), and the elevation
// dimension at a point (1004).
//
// Each is a state machine on the current document's ToolInputState (see
// tool_steps.h): a rubber band shows the dimension while its line is placed,
// and the last click inserts one dimension item under a new operation
// serial. How a dimension lays out and draws itself is the dimension code's
// (database/dimension_records.h); these tools fill the record. Every tool
// gives 1.
#pragma once

#include "records/item_records.h"
#include "platform/value_records.h"
#include "database/tool_input_state.h"

int itemDimensionTool(ToolEvent event);
int pointsDimensionTool(ToolEvent event);
int arcDimensionTool(ToolEvent event);
int itemDimensionTool2(ToolEvent event);
int angleDimensionTool(ToolEvent event);
int elevationLabelTool(ToolEvent event);

// Whether the item may be dimensioned: not for kind 0 or below, contour
// lines, or the fills that belong to a section drawing.
bool isDimensionableItem(ItemKind kind, int index);

// Moves the cursor point of the tool input state.
void setCursorPoint(Point2D point);

// Releases the buffers of the tools' working records (at the program's end,
// or to leave no buffer behind in a test).
void releaseDimensionToolRecords();
