#pragma once
// Tool selections that the palette makes directly, outside the tool table:
// the section tool and the plateau-slant tool.

// Makes the section tool (801, group 100) current and clears the feedback.
void selectSectionTool();

// Ends the current tool (posting its cancel), makes the plateau-slant tool
// (8124, group 700) current, clears the feedback and lets the tool start.
void selectSlantsTool();
