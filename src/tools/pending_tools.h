#pragma once
// Placeholders for the tool functions that the dispatcher calls before the
// tools themselves exist. Each one beeps once when it is given a point (the
// click is refused) and otherwise does nothing; those that answer give 0.
// The code that builds each tool replaces its placeholder.
#include "records/item_records.h"
#include "platform/value_records.h"
#include "tools/tool_input_state.h"

// Placeholder: template scaling by two points and a distance (705).
int templateScaleTool(ToolEvent event);

// Placeholder: section line (801).
int sectionTool(ToolEvent event);

// Placeholder: pan by a start and an end point (805).
int panTool(ToolEvent event);

// Placeholder: road (22) and path (23) centrelines (810-812, 820-822).
int centerlineTool(ToolEvent event, ItemKind itemCode, int toolCode);

// Placeholder: rotate and rotate a copy (901, 902).
int rotateTool(ToolEvent event, int copy);

// Placeholder: mirror and mirror a copy (903, 904).
int mirrorTool(ToolEvent event, int copy);

// Placeholder: free rotation of the raster template (950).
int templateRotateTool(ToolEvent event);

// Placeholder: drag of pasted items (1140).
int pasteDragTool(ToolEvent event);

// Placeholder: alignment on and perpendicular to an item (1200, 1201).
int alignTool(ToolEvent event);

// Placeholder: drawing grid origin and angles (5001).
int gridTool(ToolEvent event);

// Placeholder: placing a selected block, modes 1 and 2 (8037, 8038).
int placeBlockTool(ToolEvent event, int mode);

// Placeholder: plateau slants (8124).
int plateauSlantsTool(ToolEvent event);

// Placeholder: drag and drag a copy (905, 906); with externalStep null the
// step is the tool input state's. Gives false (not finished); with an
// external step (the selection tool drives it) true at once: finished,
// nothing moved, no beep.
bool dragTool(ToolEvent event, int copy, int* externalStep);

// Placeholder: take the settings of the item at the point (907).
void takeSettingsFromItem(Point2D point);

// Placeholder: object settings of the item at the point (908).
void objectSettingsTool(Point2D point);

// Placeholder for the centreline continuation of the constraints: with the
// road or path family's button in mode 2 or 3 and a centreline under way, the
// bend construction may move the point and the reference point. Gives 1 and
// changes nothing (no centreline is under way); 0 would refuse the point.
int applyCenterlineConstraint(ToolInputState& state, Point2D& point);
