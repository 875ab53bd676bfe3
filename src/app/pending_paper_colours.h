#pragma once
// Placeholders for the two paper colours of the command dispatcher's
// companions, which the property bar calls with a pen chosen while the
// selection tool is current (plan view) or in a 3D view. The dispatcher's
// code that builds them replaces these stand-ins.

// Placeholder for setPlanPaperColour: would store the palette index as the
// plan-view paper colour and redraw the plan view. Does nothing.
void setPlanPaperColour(int colour);

// Placeholder for set3DPaperColour: would store the palette index as the
// 3D-view paper colour and redraw a 3D view. Does nothing.
void set3DPaperColour(int colour);
