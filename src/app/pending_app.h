#pragma once
// Placeholders for the frame's services that later parts of the application
// build: the tool palette window. Each does nothing; the code that builds it
// replaces it.

// Placeholder: creates the tool palette window of the frame. Creates nothing.
void createFramePalettes();

// Placeholder for PanelWControl::stepSelection on the tool palette: moves the
// palette's selection by the arrow code (28-31). Does nothing: the tool
// palette window does not exist yet.
void toolPaletteStepSelection(int code);
