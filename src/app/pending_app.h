#pragma once
// Placeholders for the frame's services that later parts of the application
// build: the input window. Each does nothing; the code
// that builds them replaces it.

// Placeholder: creates the input window of the frame. Creates nothing.
void createFramePalettes();
