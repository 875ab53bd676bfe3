#pragma once
// Placeholders for the tool selections and the input-point history that the
// tool palette's handler calls before the tools subsystem provides them.
// Each does nothing; the code that builds them replaces it.

// Placeholder for selectSectionTool: makes the section tool ready. Does nothing.
void selectSectionTool();

// Placeholder for selectSlantsTool: would make the plateau-slant tool (8124,
// previous 700) current. Does nothing.
void selectSlantsTool();

// Placeholder for the shift of the input point history after a cancelled
// construction. Does nothing (no history is kept yet).
void shiftInputPointHistory();
