// The one-click tools that place points carrying elevations or move the
// document's reference frame: the 3D point at a typed elevation (1100), the
// hotspot at the elevation under the cursor (1101), the local zero level
// (1120, Edit > Set Zero Level) and the origin (1130, Edit > Set Origin).
//
// Each is a state machine on the current document's ToolInputState like the
// drawing tools: a cancel disables OK and Cancel, sets step -1 and idle and
// clears the feedback; the first event of a tool not yet started shows its
// prompt and sets step 0; a point event acts (also the one that starts it).
#pragma once

#include "tools/outline_tools.h"  // showDefaultLevel, which offers the typed level
#include "database/tool_input_state.h"

// 3D point (1100): a point at the cursor's x and y with the typed z (value
// z), sub-kind 0x40000. The tool stays ready for the next point. A typed z
// that is not a finite number refuses the click with one beep. Gives 1.
int point3DTool(ToolEvent event);

// Hotspot (1101): a point at the cursor with the elevation of the designed
// surface there, or the level of the plateau or house plot under it. Gives 1.
int hotspotTool(ToolEvent event);

// Set local zero level (1120): the elevation under the clicked point becomes
// 0: the old zero-level marker gives way to one at the point and every
// elevation of the document is lowered by the point's elevation. The tool
// that ran before comes back. Gives 1.
int zeroLevelTool(ToolEvent event);

// Set origin (1130): the clicked point becomes the user origin (shown as
// 0, 0). The old origin is kept as a saved-origin point on layer 103 unless
// one already stands there, and the origin marker moves to the new origin.
// The tool that ran before comes back. Gives 1.
int originTool(ToolEvent event);
